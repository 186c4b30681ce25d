// The control port's limits in this process: a poll runs requests only within
// its time and byte budget and leaves the rest for the next one; a client that
// sent nothing keeps its place until another waits for one, then gives it up.
// Who may drive the game: the owner of the peer's socket read from the
// kernel's tables (the IPv4 table, the IPv6 one for a mapped address, an
// entry whose program closed it), and the game build itself closing a client
// of another user unanswered while its own user is served; such connections
// never count as waiting for a place, and a flood of them is said in a few lines.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/control_client.h"
#include "tests/window/control_port_rig.h"
#include "tests/window/game_window_rig.h"
#include "window/tcp/tcp_server.h"

using nlohmann::json;
using port_rig::Client;
using port_rig::Server;

namespace {

int slow_calls = 0;
int count_calls = 0;

// Takes a millisecond of the poll's time.
void reply_slowly(void*, i32 id, const char*) {
    ++slow_calls;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < until) {}
    tcp_reply_ok(id, nullptr);
}

void reply_counted(void*, i32 id, const char*) {
    ++count_calls;
    tcp_reply_ok(id, nullptr);
}

using Clock = std::chrono::steady_clock;

Clock::time_point deadline() { return Clock::now() + std::chrono::milliseconds(port_rig::kReplyWaitMs); }

// Reads every reply line that has arrived (a few milliseconds' wait); how many.
int drain_lines(Client& c, std::string* pending, std::vector<int>* ids = nullptr) {
    int lines = 0;
    std::string line;
    while (kt::read_line_from(c.fd(), pending, &line, 5)) {
        ++lines;
        if (ids) {
            const json r = json::parse(line, nullptr, false);
            ids->push_back(r.is_object() && r["id"].is_number() ? r["id"].get<int>() : -1);
        }
    }
    return lines;
}

// The command of a long file job: holds its client, owed a reply, until the test ends the job.
u64 held_serial = 0;
i32 held_id = 0;
void hold_for_later(void*, i32 id, const char*) {
    held_serial = tcp_client_serial();
    held_id = id;
    tcp_hold_client();
}

// Whether the server ended the connection (end of stream or reset), without polling it.
bool ended(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char byte;
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
}

}  // namespace

TEST(ControlPortBudget, APollRunsRequestsForItsTimeAndLeavesTheRest) {
    Server s;
    tcp_register("slow", "a millisecond", reply_slowly);
    ASSERT_TRUE(s.listen());
    Client c(s.port());
    ASSERT_TRUE(c.ok());
    // 100 requests in one write, as a script that asks for 100 screenshots at once.
    std::string burst;
    for (int i = 1; i <= 100; ++i) burst += "{\"cmd\":\"slow\",\"id\":" + std::to_string(i) + "}\n";
    ASSERT_TRUE(c.send(burst));
    // The first poll that runs any of them stops when its time is spent.
    slow_calls = 0;
    const auto until = deadline();
    while (slow_calls == 0 && Clock::now() < until) tcp_poll();
    const int first_poll = slow_calls;
    EXPECT_GE(first_poll, 1);
    EXPECT_LE(first_poll, TCP_POLL_BUDGET_US / 1000 + 1) << "one poll ran past its time";
    // The rest is answered by the polls that follow, in order.
    std::string pending;
    std::vector<int> ids;
    drain_lines(c, &pending, &ids);
    while (ids.size() < 100 && Clock::now() < until) {
        tcp_poll();
        drain_lines(c, &pending, &ids);
    }
    ASSERT_EQ(ids.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ids[i], i + 1);
}

TEST(ControlPortBudget, WorkOutsideThePollIsPaidFromItsBudget) {
    Server s;
    tcp_register("count", "counted", reply_counted);
    ASSERT_TRUE(s.listen());
    Client c(s.port());
    ASSERT_TRUE(c.ok());
    std::string burst;
    for (int i = 1; i <= 20; ++i) burst += "{\"cmd\":\"count\",\"id\":" + std::to_string(i) + "}\n";
    ASSERT_TRUE(c.send(burst));
    usleep(20000);
    // Three polls' worth spent elsewhere (a screenshot's read-back): three polls run one request each.
    tcp_charge_poll(3 * TCP_POLL_BUDGET_US);
    EXPECT_FALSE(tcp_poll_budget_left());
    count_calls = 0;
    for (int i = 0; i < 3; ++i) tcp_poll();
    EXPECT_EQ(count_calls, 3);
    EXPECT_TRUE(tcp_poll_budget_left());
    tcp_poll();
    EXPECT_EQ(count_calls, 20) << "the debt paid, a poll runs what came";
}

TEST(ControlPortBudget, APollTakesABoundedNumberOfBytes) {
    Server s;
    tcp_register("count", "counted", reply_counted);
    ASSERT_TRUE(s.listen());
    // Lines of 100 bytes from three clients, 40,000 bytes each.
    const std::string line = "{\"cmd\":\"count\",\"pad\":\"" + std::string(100 - 25, 'x') + "\"}\n";
    ASSERT_EQ(line.size(), 100u);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Client>(s.port()));
        ASSERT_TRUE(clients.back()->ok());
    }
    std::string burst;
    for (int i = 0; i < 400; ++i) burst += line;
    for (auto& c : clients) ASSERT_TRUE(c->send(burst));
    // The first poll that takes any of it (the clients are accepted there).
    count_calls = 0;
    const auto until = deadline();
    while (count_calls == 0 && Clock::now() < until) tcp_poll();
    // Each client's share of a poll is TCP_CLIENT_POLL_BYTES: 163 whole lines.
    EXPECT_LE(count_calls, 3 * static_cast<int>(TCP_CLIENT_POLL_BYTES / line.size()));
    EXPECT_GE(count_calls, 1);
    // Clients take turns at being first: within as many polls as there are
    // places, each has been answered.
    std::vector<std::string> pending(3);
    std::vector<int> answered(3, 0);
    for (int round = 1; round < TCP_MAX_CLIENTS; ++round) tcp_poll();
    for (int i = 0; i < 3; ++i) answered[i] = drain_lines(*clients[i], &pending[i]);
    for (int i = 0; i < 3; ++i) EXPECT_GE(answered[i], 1) << "client " << i << " had no turn";
    while (Clock::now() < until) {
        bool all = true;
        for (int i = 0; i < 3; ++i) all = all && answered[i] == 400;
        if (all) break;
        tcp_poll();
        for (int i = 0; i < 3; ++i) answered[i] += drain_lines(*clients[i], &pending[i]);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(answered[i], 400) << "client " << i;
}

// A client's share of a poll is TCP_CLIENT_POLL_BYTES even when the poll has
// room and time for more: a line that ends exactly at the share is answered,
// the line after it waits for the next poll. (A poll may end sooner when its
// time is spent, so it is tried a few times: the share never gives more.)
TEST(ControlPortBudget, AClientsShareOfAPollEndsAtItsByteCap) {
    Server s;
    tcp_register("count", "counted", reply_counted);
    ASSERT_TRUE(s.listen());
    Client c(s.port());
    ASSERT_TRUE(c.ok());
    ASSERT_EQ(c.ask(R"({"cmd":"count","id":1})")["id"], 1);
    // An over-long line that fills the share to its last byte, then a request.
    const std::string share = std::string(TCP_CLIENT_POLL_BYTES - 1, 'x') + "\n";
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(c.send(share + "{\"cmd\":\"count\",\"id\":2}\n"));
        const json first = port_rig::parse_reply(c.reply(), "the long line");
        EXPECT_EQ(first["err"], "request line too long");
        EXPECT_TRUE(c.unanswered_for_polls(0)) << "round " << round << ": a poll read past the client's share";
        EXPECT_EQ(port_rig::parse_reply(c.reply(), "the request after it")["id"], 2);
    }
}

TEST(ControlPortPlaces, AnIdleClientGivesItsPlaceUpOnlyToOneThatWaits) {
    Server s;
    tcp_register("count", "counted", reply_counted);
    ASSERT_TRUE(s.listen());
    Client idle(s.port());
    ASSERT_TRUE(idle.ok());
    ASSERT_EQ(idle.ask(R"({"cmd":"count","id":1})")["id"], 1);
    std::vector<std::unique_ptr<Client>> busy;
    for (int i = 1; i < TCP_MAX_CLIENTS; ++i) {
        busy.push_back(std::make_unique<Client>(s.port()));
        ASSERT_TRUE(busy.back()->ok());
    }
    auto keep_busy = [&] {
        for (auto& c : busy) EXPECT_EQ(c->ask(R"({"cmd":"count","id":5})")["id"], 5);
    };
    // Past the stall time with nobody waiting: the idle client stays.
    const auto quiet_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TCP_STALL_MS + 500);
    while (std::chrono::steady_clock::now() < quiet_until) {
        keep_busy();
        usleep(50000);
    }
    EXPECT_FALSE(ended(idle.fd())) << "dropped with nobody waiting";
    // Now one waits: the idle client goes, the busy ones stay, the new one is served.
    Client next(s.port());
    ASSERT_TRUE(next.ok());
    ASSERT_TRUE(next.send("{\"cmd\":\"count\",\"id\":9}\n"));
    testing::internal::CaptureStderr();
    const auto until = deadline();
    while (next.unanswered_for_polls(2) && Clock::now() < until) keep_busy();
    const std::string reply = next.reply();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(json::parse(reply, nullptr, false)["id"], 9) << reply;
    EXPECT_TRUE(ended(idle.fd()));
    EXPECT_NE(err.find("[cyc tcp] client dropped: it sent no request for 3 s while another client waited"),
              std::string::npos)
        << err;
    for (auto& c : busy) EXPECT_FALSE(ended(c->fd()));
}

// A client whose file job took longer than the stall time is, once answered,
// as fresh as one that just asked: it keeps its place while another waits.
TEST(ControlPortPlaces, AClientReleasedFromALongJobKeepsItsPlace) {
    Server s;
    tcp_register("count", "counted", reply_counted);
    tcp_register("long", "a job that takes its time", hold_for_later);
    ASSERT_TRUE(s.listen());
    Client slow(s.port());
    ASSERT_TRUE(slow.ok());
    held_serial = 0;
    ASSERT_TRUE(slow.send("{\"cmd\":\"long\",\"id\":3}\n"));
    const auto until = deadline();
    while (!held_serial && Clock::now() < until) tcp_poll();
    ASSERT_NE(held_serial, 0u);
    std::vector<std::unique_ptr<Client>> busy;
    for (int i = 1; i < TCP_MAX_CLIENTS; ++i) {
        busy.push_back(std::make_unique<Client>(s.port()));
        ASSERT_TRUE(busy.back()->ok());
    }
    auto keep_busy = [&] {
        for (auto& c : busy) EXPECT_EQ(c->ask(R"({"cmd":"count","id":5})")["id"], 5);
    };
    keep_busy();
    // Another waits for a place all along.
    Client next(s.port());
    ASSERT_TRUE(next.ok());
    ASSERT_TRUE(next.send("{\"cmd\":\"count\",\"id\":9}\n"));
    testing::internal::CaptureStderr();
    const auto job_ends = Clock::now() + std::chrono::milliseconds(TCP_STALL_MS + 500);
    while (Clock::now() < job_ends) keep_busy();
    // The job is done: its reply, then the client is let go.
    ASSERT_TRUE(tcp_late_begin(held_serial));
    tcp_reply_ok(held_id, "\"done\":true");
    tcp_late_end();
    tcp_release_client(held_serial);
    EXPECT_EQ(port_rig::parse_reply(slow.reply(), "the long job")["id"], 3);
    keep_busy();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(ended(slow.fd())) << "dropped as soon as it was answered\n" << err;
    EXPECT_EQ(slow.ask(R"({"cmd":"count","id":4})")["id"], 4);
    EXPECT_TRUE(next.unanswered_for_polls(2)) << "a place was given up";
}

namespace {

// The kernel's way of printing one end of a connection in its tables.
std::string table_end(const sockaddr_in& a, bool v6) {
    char text[64];
    if (v6)
        std::snprintf(text, sizeof text, "0000000000000000%08X%08X:%04X", static_cast<unsigned>(htonl(0xFFFF)),
                      static_cast<unsigned>(a.sin_addr.s_addr), ntohs(a.sin_port));
    else
        std::snprintf(text, sizeof text, "%08X:%04X", static_cast<unsigned>(a.sin_addr.s_addr), ntohs(a.sin_port));
    return text;
}

std::string table_row(const std::string& local, const std::string& remote, unsigned uid, unsigned long inode) {
    return "   3: " + local + " " + remote + " 01 00000000:00000000 00:00000000 00000000 " + std::to_string(uid) +
           "        0 " + std::to_string(inode) + " 1 0000000000000000 20 4 30 10 -1\n";
}

const char kHeader[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// A listener, a client connected to it and the accepted end; -1s when not had.
struct Connection {
    int listener = -1, client = -1, accepted = -1;
    ~Connection() {
        for (int fd : {listener, client, accepted})
            if (fd >= 0) close(fd);
    }
};

bool connect_pair(Connection* c, bool client_v6) {
    c->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (c->listener < 0 || bind(c->listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(c->listener, 4) != 0 || getsockname(c->listener, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return false;
    if (client_v6) {
        c->client = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 b{};
        b.sin6_family = AF_INET6;
        b.sin6_port = a.sin_port;
        if (c->client < 0 || inet_pton(AF_INET6, "::ffff:127.0.0.1", &b.sin6_addr) != 1 ||
            connect(c->client, reinterpret_cast<sockaddr*>(&b), sizeof b) != 0)
            return false;
    } else {
        c->client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (c->client < 0 || connect(c->client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    }
    c->accepted = accept(c->listener, nullptr, nullptr);
    return c->accepted >= 0;
}

}  // namespace

TEST(ControlPortOwner, ThePeersEntryInTheKernelsTables) {
    Connection c;
    ASSERT_TRUE(connect_pair(&c, false));
    // The real tables: this process owns the client's socket.
    EXPECT_EQ(tcp_peer_owner(c.accepted), static_cast<long>(geteuid()));

    sockaddr_in peer{}, self{};
    socklen_t size = sizeof peer;
    ASSERT_EQ(getpeername(c.accepted, reinterpret_cast<sockaddr*>(&peer), &size), 0);
    size = sizeof self;
    ASSERT_EQ(getsockname(c.accepted, reinterpret_cast<sockaddr*>(&self), &size), 0);
    const std::string p4 = table_end(peer, false), s4 = table_end(self, false);
    const std::string p6 = table_end(peer, true), s6 = table_end(self, true);
    sockaddr_in another = peer;
    another.sin_port = htons(static_cast<uint16_t>(ntohs(peer.sin_port) ^ 1));
    const std::string other = table_end(another, false);
    struct Case {
        const char* what;
        std::string tcp, tcp6;
        long owner;
    };
    const Case cases[] = {
        {"the peer's own entry", table_row(s4, p4, 0, 11) + table_row(p4, s4, 1234, 12), "", 1234},
        {"only the accepted end's entry", table_row(s4, p4, 1234, 11), "", -1},
        {"a closed socket lingering without inode or user", table_row(p4, s4, 0, 0), "", -1},
        {"another connection's entry", table_row(other, s4, 77, 5), "", -1},
        {"an IPv6 socket's mapped address", table_row(s4, p4, 0, 11), table_row(p6, s6, 4321, 13), 4321},
        {"the same in lower case", "", table_row(std::string(p6).replace(16, 4, "ffff"), s6, 55, 14), 55},
        {"no entry at all", "", "", -1},
    };
    window_rig::Scratch dir;
    for (const Case& k : cases) {
        window_rig::write_text(dir.file("tcp"), kHeader + k.tcp);
        window_rig::write_text(dir.file("tcp6"), kHeader + k.tcp6);
        const std::string tcp = dir.file("tcp"), tcp6 = dir.file("tcp6");
        const char* tables[] = {tcp.c_str(), tcp6.c_str()};
        EXPECT_EQ(tcp_peer_owner(c.accepted, tables), k.owner) << k.what;
    }
    const char* missing[] = {"/nonexistent/tcp", "/nonexistent/tcp6"};
    EXPECT_EQ(tcp_peer_owner(c.accepted, missing), -1) << "tables that cannot be read";

    // A client on an IPv6 socket is found in the kernel's IPv6 table.
    Connection mapped;
    if (connect_pair(&mapped, true)) {
        EXPECT_EQ(tcp_peer_owner(mapped.accepted), static_cast<long>(geteuid()));
    } else
        std::printf("no IPv6 sockets here: the mapped-address case was not run\n");
}

namespace {

// The clients counted in the summary lines of refusals.
size_t refusals_summed(const std::string& err) {
    static const char kLine[] = "[cyc tcp] ";
    static const char kTail[] = " more clients of other users were refused";
    size_t sum = 0;
    for (size_t at = err.find(kTail); at != std::string::npos; at = err.find(kTail, at + 1)) {
        const size_t start = err.rfind(kLine, at);
        if (start != std::string::npos) sum += std::stoul(err.substr(start + sizeof kLine - 1, at - start));
    }
    return sum;
}

enum ChildResult { CLOSED_UNANSWERED = 0, ANSWERED = 1, NO_END = 2, NO_CONNECTION = 3, NO_USER = 4 };

// A client run as another user in a child process: connects (through an IPv6
// socket when asked), sends a ping and waits up to five seconds for the end.
int client_as(uid_t uid, gid_t gid, int port, bool v6) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)
            _exit(NO_USER);
        int fd;
        int rc;
        if (v6) {
            fd = socket(AF_INET6, SOCK_STREAM, 0);
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(static_cast<uint16_t>(port));
            inet_pton(AF_INET6, "::ffff:127.0.0.1", &a.sin6_addr);
            rc = fd < 0 ? -1 : connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        } else {
            fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            rc = fd < 0 ? -1 : connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        if (rc != 0) _exit(NO_CONNECTION);
        static const char kPing[] = "{\"cmd\":\"ping\",\"id\":1}\n";
        if (send(fd, kPing, sizeof kPing - 1, MSG_NOSIGNAL) < 0) _exit(CLOSED_UNANSWERED);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) _exit(NO_END);
        char byte;
        const ssize_t n = recv(fd, &byte, 1, 0);
        _exit(n > 0 ? ANSWERED : CLOSED_UNANSWERED);
    }
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

}  // namespace

TEST(ControlPortOwner, AnotherUsersClientIsClosedUnanswered) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user (nobody)";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    window_rig::Scratch s;
    kt::ControlClient c(KESTROVA_GAME_EXE, s.path());
    ASSERT_TRUE(c.start(false)) << c.why();
    size_t refused = 0;
    for (bool v6 : {false, true}) {
        const int result = client_as(uid, gid, c.port(), v6);
        if (v6 && result == NO_CONNECTION) {
            std::printf("no IPv6 sockets here: the mapped-address case was not run\n");
            continue;
        }
        EXPECT_EQ(result, CLOSED_UNANSWERED) << (v6 ? "IPv6 socket" : "IPv4 socket");
        ++refused;
    }
    // The game's own user is served, through either kind of socket.
    for (bool v6 : {false, true}) {
        const int result = client_as(geteuid(), getegid(), c.port(), v6);
        if (v6 && result == NO_CONNECTION) continue;
        EXPECT_EQ(result, ANSWERED) << (v6 ? "IPv6 socket" : "IPv4 socket");
    }
    ASSERT_TRUE(c.connect()) << c.why();
    EXPECT_EQ(json::parse(c.request(R"({"cmd":"ping","id":4})"), nullptr, false)["id"], 4);
    EXPECT_EQ(c.quit(), 0);
    const std::string err = c.err();
    const std::string line = "[cyc tcp] a client of user " + std::to_string(uid) +
                             " was refused: only user 0, who runs the game, may drive it\n";
    size_t count = 0;
    for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1)) ++count;
    EXPECT_GE(count, 1u) << err;
    EXPECT_EQ(count + refusals_summed(err), refused) << "every refused client said, in full or counted\n" << err;
}

namespace {

// A child run as `uid` that opens `total` connections to the port, `batch` at
// a time, keeps each open until the server ends it, and writes a byte to
// `ready` once each batch is connected. Exits with the number of connections
// that were answered or never ended (0 when all were closed unanswered).
pid_t connect_as(uid_t uid, gid_t gid, int port, int total, int batch, int ready) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) _exit(100);
    int bad = 0;
    for (int done = 0; done < total; done += batch) {
        int fds[64];
        const int n = batch < 64 ? batch : 64;
        for (int i = 0; i < n; ++i) {
            fds[i] = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fds[i] < 0 || connect(fds[i], reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(101);
        }
        if (ready >= 0 && write(ready, "c", 1) != 1) _exit(102);
        for (int i = 0; i < n; ++i) {
            pollfd p{fds[i], POLLIN, 0};
            char byte;
            if (poll(&p, 1, 30000) <= 0 || recv(fds[i], &byte, 1, 0) > 0) ++bad;
            close(fds[i]);
        }
    }
    _exit(bad > 99 ? 99 : bad);
}

// Waits for the child while polling the server; its exit code, -1 when it
// did not end within the generous deadline.
int wait_polling(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 60000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        tcp_poll();
        usleep(1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

const passwd* second_user() { return geteuid() == 0 ? getpwnam("nobody") : nullptr; }

}  // namespace

TEST(ControlPortOwner, AnotherUsersConnectionsNeverCountAsWaiting) {
    const passwd* nobody = second_user();
    if (!nobody) GTEST_SKIP() << "needs root to run clients as another user (nobody)";
    Server s;
    tcp_register("count", "counted", reply_counted);
    ASSERT_TRUE(s.listen());
    // Every place taken by an idle client of the game's own user.
    std::vector<std::unique_ptr<Client>> own;
    for (int i = 0; i < TCP_MAX_CLIENTS; ++i) {
        own.push_back(std::make_unique<Client>(s.port()));
        ASSERT_TRUE(own.back()->ok());
        ASSERT_EQ(own.back()->ask(R"({"cmd":"count","id":1})")["id"], 1);
    }
    // Eight connections of another user, all held open by their program.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    testing::internal::CaptureStderr();
    const pid_t child = connect_as(nobody->pw_uid, nobody->pw_gid, s.port(), 8, 8, ready[1]);
    close(ready[1]);
    char byte = 0;
    pollfd p{ready[0], POLLIN, 0};
    const bool connected = poll(&p, 1, 30000) > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    // One poll closes all eight: they never wait for a place.
    tcp_poll();
    const int result = wait_polling(child);
    // Past the stall time: the game's own idle clients keep their places.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TCP_STALL_MS + 1000);
    while (std::chrono::steady_clock::now() < until) {
        tcp_poll();
        usleep(10000);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(connected) << err;
    EXPECT_EQ(result, 0) << "connections of another user answered or left open\n" << err;
    for (auto& c : own) EXPECT_FALSE(ended(c->fd())) << "an own client dropped for another user's connection\n" << err;
    for (auto& c : own) EXPECT_EQ(c->ask(R"({"cmd":"count","id":2})")["id"], 2);
    EXPECT_EQ(err.find("client dropped"), std::string::npos) << err;
}

TEST(ControlPortOwner, AFloodOfRefusalsWritesALineASecond) {
    const passwd* nobody = second_user();
    if (!nobody) GTEST_SKIP() << "needs root to run clients as another user (nobody)";
    Server s;
    tcp_register("count", "counted", reply_counted);
    ASSERT_TRUE(s.listen());
    Client own(s.port());
    ASSERT_TRUE(own.ok());
    constexpr int kFlood = 320;
    testing::internal::CaptureStderr();
    const auto began = std::chrono::steady_clock::now();
    const pid_t child = connect_as(nobody->pw_uid, nobody->pw_gid, s.port(), kFlood, 16, -1);
    const int result = wait_polling(child);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // The game's own client is served through the flood.
    EXPECT_EQ(own.ask(R"({"cmd":"count","id":3})")["id"], 3);
    tcp_close();  // says what is still unsaid
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0) << err;
    size_t lines = 0, full = 0;
    for (size_t at = err.find("[cyc tcp]"); at != std::string::npos; at = err.find("[cyc tcp]", at + 1)) ++lines;
    for (size_t at = err.find("was refused:"); at != std::string::npos; at = err.find("was refused:", at + 1)) ++full;
    EXPECT_EQ(full + refusals_summed(err), static_cast<size_t>(kFlood)) << err;
    // The first in full, then a line for each second begun, and the last count at the close.
    EXPECT_LE(lines, static_cast<size_t>(seconds) + 3) << seconds << " s\n" << err;
    EXPECT_LT(lines, static_cast<size_t>(kFlood) / 4) << err;
}

namespace {

// The kernel's connection tables as this program reads them: while a test
// names its own files here, an open of /proc/net/tcp or /proc/net/tcp6 opens
// those instead. Lets the owner check meet a client of another user however
// the tests are run.
const char* fake_tcp = nullptr;
const char* fake_tcp6 = nullptr;

}  // namespace

extern "C" FILE* fopen(const char* path, const char* mode) {
    using Open = FILE* (*)(const char*, const char*);
    static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen"));
    if (path && fake_tcp && std::strcmp(path, "/proc/net/tcp") == 0)
        path = fake_tcp;
    else if (path && fake_tcp6 && std::strcmp(path, "/proc/net/tcp6") == 0)
        path = fake_tcp6;
    return real(path, mode);
}

// The server closes, unanswered, a client the tables give to another user,
// and serves one they give to the user that runs it.
TEST(ControlPortOwner, TheServerServesOnlyItsOwnUser) {
    Server s;
    tcp_register("count", "counted", reply_counted);
    ASSERT_TRUE(s.listen());
    window_rig::Scratch dir;
    const std::string tcp = dir.file("tcp"), tcp6 = dir.file("tcp6");
    const unsigned self = geteuid();
    for (const unsigned owner : {self + 1, self}) {
        Client c(s.port());
        ASSERT_TRUE(c.ok());
        sockaddr_in client_end{}, server_end{};
        socklen_t size = sizeof client_end;
        ASSERT_EQ(getsockname(c.fd(), reinterpret_cast<sockaddr*>(&client_end), &size), 0);
        size = sizeof server_end;
        ASSERT_EQ(getpeername(c.fd(), reinterpret_cast<sockaddr*>(&server_end), &size), 0);
        window_rig::write_text(
            tcp, kHeader + table_row(table_end(client_end, false), table_end(server_end, false), owner, 4242));
        window_rig::write_text(tcp6, kHeader);
        fake_tcp = tcp.c_str();
        fake_tcp6 = tcp6.c_str();
        ASSERT_TRUE(c.send("{\"cmd\":\"count\",\"id\":1}\n"));
        testing::internal::CaptureStderr();
        if (owner == self) {
            EXPECT_EQ(port_rig::parse_reply(c.reply(), "the own user's request")["id"], 1);
        } else {
            size_t received = 0;
            EXPECT_TRUE(c.closed_by_server(&received)) << "another user's client was kept";
            EXPECT_EQ(received, 0u) << "another user's client was answered";
        }
        const std::string err = testing::internal::GetCapturedStderr();
        fake_tcp = fake_tcp6 = nullptr;
        const std::string refused = "[cyc tcp] a client of user " + std::to_string(owner) + " was refused";
        EXPECT_EQ(err.find(refused) != std::string::npos, owner != self) << err;
    }
}
