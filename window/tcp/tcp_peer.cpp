// Who is at the far end of a loopback connection: the kernel is asked, over a
// socket-diagnostics netlink socket, for the one socket whose ends are the
// peer's address and ours, and tells its owner. An exact lookup by the four
// addresses and ports: its cost does not grow with the number of sockets on
// the machine, so no other user's connections can make it slow.
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "window/tcp/tcp_server.h"

namespace {

// One netlink socket for the run, opened at the first question.
int diag_fd = -1;
u32 diag_seq = 0;

struct DiagRequest {
    nlmsghdr header;
    inet_diag_req_v2 request;
};

// The owner of the TCP socket bound to `local` and connected to `remote`
// (addresses and ports in network order; IPv4 as one word, or as the IPv6
// mapped form for a socket of that family): 1 found (its owner in *uid, -1
// when its program has closed it), 0 no such socket, -1 the kernel could not
// be asked.
int ask_kernel(int family, const u32 local[4], u16 local_port, const u32 remote[4], u16 remote_port, long* uid) {
    if (diag_fd < 0) {
        diag_fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_SOCK_DIAG);
        if (diag_fd < 0) return -1;
    }
    DiagRequest q;
    std::memset(&q, 0, sizeof q);
    q.header.nlmsg_len = sizeof q;
    q.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    q.header.nlmsg_flags = NLM_F_REQUEST;  // one socket, not a dump of the table
    q.header.nlmsg_seq = ++diag_seq;
    q.request.sdiag_family = static_cast<u8>(family);
    q.request.sdiag_protocol = IPPROTO_TCP;
    q.request.idiag_states = ~0u;
    q.request.id.idiag_sport = local_port;
    q.request.id.idiag_dport = remote_port;
    std::memcpy(q.request.id.idiag_src, local, sizeof q.request.id.idiag_src);
    std::memcpy(q.request.id.idiag_dst, remote, sizeof q.request.id.idiag_dst);
    q.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    q.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do sent = sendto(diag_fd, &q, sizeof q, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
    while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(sizeof q)) return -1;
    // The kernel answers within the send; nothing is waited for. Answers to
    // earlier questions that were left unread are passed over.
    alignas(nlmsghdr) char answer[8192];
    for (;;) {
        const ssize_t n = recv(diag_fd, answer, sizeof answer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        const auto* h = reinterpret_cast<const nlmsghdr*>(answer);
        if (!NLMSG_OK(h, static_cast<unsigned>(n)) || h->nlmsg_seq != q.header.nlmsg_seq) continue;
        if (h->nlmsg_type == NLMSG_ERROR) {
            if (h->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return -1;
            const auto* e = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
            return e->error == -ENOENT ? 0 : -1;
        }
        if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return -1;
        const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
        if (m->id.idiag_sport != local_port || m->id.idiag_dport != remote_port) return -1;
        // A socket whose program closed it lingers with no inode: nobody owns it now.
        *uid = m->idiag_inode ? static_cast<long>(m->idiag_uid) : -1;
        return 1;
    }
}

}  // namespace

long tcp_peer_owner(int fd) {
    sockaddr_in peer{}, self{};
    socklen_t peer_size = sizeof peer, self_size = sizeof self;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&self), &self_size) != 0 || peer.sin_family != AF_INET ||
        self.sin_family != AF_INET)
        return -1;
    // The peer's socket is bound to its address and connected to ours. A peer
    // on an IPv6 socket reached us at the mapped form of the IPv4 address.
    const u32 v4_local[4] = {peer.sin_addr.s_addr, 0, 0, 0};
    const u32 v4_remote[4] = {self.sin_addr.s_addr, 0, 0, 0};
    const u32 mapped = htonl(0x0000FFFFu);
    const u32 v6_local[4] = {0, 0, mapped, peer.sin_addr.s_addr};
    const u32 v6_remote[4] = {0, 0, mapped, self.sin_addr.s_addr};
    long uid = -1;
    int found = ask_kernel(AF_INET, v4_local, peer.sin_port, v4_remote, self.sin_port, &uid);
    if (found == 0) found = ask_kernel(AF_INET6, v6_local, peer.sin_port, v6_remote, self.sin_port, &uid);
    return found > 0 ? uid : -1;
}
