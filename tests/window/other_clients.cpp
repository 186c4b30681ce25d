// Clients of the control port run as another user in child processes (see
// other_clients.h). The children allocate nothing after the fork: the test
// process may have other threads.
#include "tests/window/other_clients.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "tests/support/child_start.h"
#include "tests/support/control_client.h"

namespace other_clients {

namespace {

// Closes what the child took over from the test but does not use (a client
// socket of the test's own would stay open in it), all but `a` and `b`.
void close_others(int a, int b) {
    // Sorting lets one upward pass close the gaps between the kept descriptors. Keeping 5 and 9
    // closes 3 to 4, then 6 to 8, then 10 and up. An argument of -1 keeps nothing and is skipped
    // by the loop, as are the standard streams.
    if (a > b) std::swap(a, b);
    unsigned from = 3;
    for (int keep : {a, b}) {
        if (keep < static_cast<int>(from)) continue;
        if (static_cast<unsigned>(keep) > from) close_range(from, static_cast<unsigned>(keep) - 1, 0);
        from = static_cast<unsigned>(keep) + 1;
    }
    close_range(from, ~0u, 0);
}

// Groups go first and the user id after them: once the user id is given up, the process may no
// longer change its groups.
bool become(const kt::OtherUser& user) {
    const pid_t parent = getppid();
    return setgroups(0, nullptr) == 0 && setresgid(user.gid, user.gid, user.gid) == 0 &&
           setresuid(user.uid, user.uid, user.uid) == 0 && kt::ends_with_parent(parent);
}

// Returns a connected socket that the caller owns, or -1 with nothing left open. The v6 path uses
// the IPv4-mapped form of loopback, so an IPv6 socket reaches an IPv4 listener.
int connect_to(int port, bool v6) {
    if (v6) {
        const int fd = socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET6, "::ffff:127.0.0.1", &a.sin6_addr);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        if (fd >= 0) close(fd);
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = kt::loopback_address(port);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// The limit applies to each wait, not to the whole read: data arriving in two pieces may take
// nearly twice as long. On false the buffer may be partly filled.
bool read_all(int fd, void* data, size_t size, int limit_ms) {
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, limit_ms) <= 0) return false;
        const ssize_t n = read(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The flood's child: see Flood. Writes 'r' once ready, then its two counts.
[[noreturn]] void run_flood(const kt::OtherUser& user, int port, int in_flight, int idle, int stop, int report) {
    close_others(stop, report);
    // Each failing step has its own exit code from 100 to 105, and child_result() hands it to the
    // parent.
    if (!become(user)) _exit(100);
    constexpr int kMaxFlight = 1024, kMaxIdle = 4000;
    if (in_flight > kMaxFlight) in_flight = kMaxFlight;
    if (idle > kMaxIdle) idle = kMaxIdle;
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        // An idle connection costs two descriptors, as both its ends live in this process. 1000
        // idle and 100 in flight ask for 2164, with 64 to spare included.
        const rlim_t want = static_cast<rlim_t>(2 * idle + in_flight + 64);
        if (files.rlim_cur < want) {
            files.rlim_cur = files.rlim_max < want ? files.rlim_max : want;
            setrlimit(RLIMIT_NOFILE, &files);
        }
        // The same sum solved for idle, in case the hard limit was lower: a limit of 1024 with 100
        // in flight leaves room for 430.
        const long room = (static_cast<long>(files.rlim_cur) - in_flight - 64) / 2;
        if (idle > room) idle = room > 0 ? static_cast<int>(room) : 0;
    }
    // The idle connections, to a listener of the child's own.
    const int own = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel choose; getsockname() then fills in the real port, which the connects
    // below need.
    sockaddr_in own_address = kt::loopback_address(0);
    socklen_t size = sizeof own_address;
    if (own < 0 || bind(own, reinterpret_cast<sockaddr*>(&own_address), sizeof own_address) != 0 ||
        listen(own, idle + 1) != 0 || getsockname(own, reinterpret_cast<sockaddr*>(&own_address), &size) != 0)
        _exit(101);
    for (int i = 0; i < idle; ++i) {
        const int c = socket(AF_INET, SOCK_STREAM, 0);
        if (c < 0 || connect(c, reinterpret_cast<sockaddr*>(&own_address), sizeof own_address) != 0) _exit(102);
        // The accepted descriptor is dropped on purpose: it stays open until the process exits,
        // which keeps the connection idle.
        if (accept(own, nullptr, nullptr) < 0) _exit(103);
    }
    // Sent only after the idle connections stand, so a true running() means they are all there.
    if (write(report, "r", 1) != 1) _exit(104);
    static pollfd fds[1 + kMaxFlight];
    static bool connected[1 + kMaxFlight];
    const sockaddr_in target = kt::loopback_address(port);
    // The connect does not block; its outcome shows later as POLLOUT. If no socket was to be had,
    // the descriptor is negative and poll() passes over the slot.
    auto launch = [&](int i) {
        fds[i].fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        fds[i].events = POLLOUT;
        connected[i] = false;
        if (fds[i].fd >= 0) connect(fds[i].fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    };
    fds[0] = pollfd{stop, POLLIN, 0};
    for (int i = 1; i <= in_flight; ++i) launch(i);
    long ended = 0, answered = 0;
    for (;;) {
        if (poll(fds, static_cast<nfds_t>(in_flight + 1), 100) < 0 && errno != EINTR) break;
        // Nothing is ever written to this pipe. The parent closes its end, and the hangup alone
        // ends the loop.
        if (fds[0].revents) break;
        for (int i = 1; i <= in_flight; ++i) {
            if (!fds[i].revents) continue;
            if (!connected[i] && (fds[i].revents & POLLOUT)) {
                int error = 0;
                socklen_t length = sizeof error;
                // POLLOUT also follows a failed connect, so the socket's error decides. A failed
                // one is closed and replaced without being counted.
                getsockopt(fds[i].fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error == 0) {
                    connected[i] = true;
                    fds[i].events = POLLIN;
                    continue;
                }
            } else if (connected[i]) {
                char byte;
                const ssize_t n = recv(fds[i].fd, &byte, 1, MSG_DONTWAIT);
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                // Any end of an established connection counts here, and one that brought a byte
                // counts as answered too, so answered never exceeds ended.
                ++ended;
                if (n > 0) ++answered;
            }
            close(fds[i].fd);
            launch(i);
        }
    }
    const long counts[2] = {ended, answered};
    _exit(write(report, counts, sizeof counts) == static_cast<ssize_t>(sizeof counts) ? 0 : 105);
}

}  // namespace

// The parent gets the child's pid, or the negative result of a failed start. The child never
// returns: its exit code carries the outcome to child_result().
pid_t request_as(const kt::OtherUser& user, int port, bool v6) {
    const pid_t pid = kt::start_child();
    if (pid != 0) return pid;
    close_others(-1, -1);
    if (!become(user)) _exit(NO_USER);
    const int fd = connect_to(port, v6);
    if (fd < 0) _exit(NO_CONNECTION);
    static const char kPing[] = "{\"cmd\":\"ping\",\"id\":1}\n";
    // MSG_NOSIGNAL turns a send to a closed connection into an error; a SIGPIPE would kill the
    // child before it could give its code.
    if (send(fd, kPing, sizeof kPing - 1, MSG_NOSIGNAL) < 0) _exit(CLOSED_UNANSWERED);
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kt::kWaitMs) <= 0) _exit(NO_END);
    char byte;
    const ssize_t n = recv(fd, &byte, 1, 0);
    _exit(n > 0 ? ANSWERED : CLOSED_UNANSWERED);
}

// The exit code is the number of connections that received a byte or did not end in time, so 0
// means every one was closed unanswered. At most 64 are held, which keeps that number clear of the
// failure codes from 100 up.
pid_t hold_as(const kt::OtherUser& user, int port, int count, int ready) {
    const pid_t pid = kt::start_child();
    if (pid != 0) return pid;
    close_others(ready, -1);
    if (!become(user)) _exit(100);
    int fds[64];
    const int n = count < 64 ? count : 64;
    for (int i = 0; i < n; ++i)
        if ((fds[i] = connect_to(port, false)) < 0) _exit(101);
    if (ready >= 0 && write(ready, "c", 1) != 1) _exit(102);
    int bad = 0;
    for (int i = 0; i < n; ++i) {
        pollfd p{fds[i], POLLIN, 0};
        char byte;
        if (poll(&p, 1, kt::kWaitMs) <= 0 || recv(fds[i], &byte, 1, 0) > 0) ++bad;
        close(fds[i]);
    }
    _exit(bad);
}

bool hold_as_connected(const kt::OtherUser& user, int port, int count, pid_t* child) {
    *child = -1;
    int ready[2];
    if (pipe(ready) != 0) return false;
    *child = hold_as(user, port, count, ready[1]);
    // With the parent's write end closed, a child that dies early shows as end of file instead of
    // using up the whole wait.
    close(ready[1]);
    char byte = 0;
    pollfd p{ready[0], POLLIN, 0};
    const bool connected = poll(&p, 1, kt::kWaitMs) > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    return connected;
}

// Polls about once a millisecond so that `meanwhile` can run between checks. A child killed by a
// signal and one that outlasts the limit both give -1; the latter is killed and reaped here.
int child_result(pid_t pid, const std::function<void()>& meanwhile) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kt::kWaitMs);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (meanwhile) meanwhile();
        usleep(1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

Flood::Flood(const kt::OtherUser& user, int port, int in_flight, int idle) {
    int stop[2], report[2];
    // Close-on-exec keeps the write end out of programs the test starts later; a copy there would
    // hold the pipe open and hide the hangup that stops the flood.
    if (pipe2(stop, O_CLOEXEC) != 0) return;
    if (pipe2(report, O_CLOEXEC) != 0) {
        close(stop[0]);
        close(stop[1]);
        return;
    }
    pid_ = kt::start_child();
    if (pid_ == 0) {
        close(stop[1]);
        close(report[0]);
        run_flood(user, port, in_flight, idle, stop[0], report[1]);
    }
    close(stop[0]);
    close(report[1]);
    stop_ = stop[1];
    report_ = report[0];
    if (pid_ < 0) {
        close(stop_);
        close(report_);
        stop_ = report_ = -1;
    }
}

Flood::~Flood() {
    if (pid_ > 0) stop();
}

// The first successful call consumes the ready byte and remembers it; later calls return at once.
bool Flood::running() {
    if (!ready_ && report_ >= 0) {
        char byte = 0;
        ready_ = read_all(report_, &byte, 1, kt::kWaitMs) && byte == 'r';
    }
    return ready_;
}

Flood::Result Flood::stop() {
    Result r;
    if (pid_ <= 0) return r;
    close(stop_);
    stop_ = -1;
    // running() must come before the counts: if nobody asked earlier, the ready byte is still in
    // the pipe and would shift them by one byte.
    if (running()) {
        long counts[2] = {0, 0};
        r.ok = read_all(report_, counts, sizeof counts, kt::kWaitMs);
        r.connections = counts[0];
        r.answered = counts[1];
    }
    close(report_);
    report_ = -1;
    // child_result() stands first so that the child is reaped even when the counts did not arrive.
    r.ok = child_result(pid_) == 0 && r.ok;
    pid_ = -1;
    return r;
}

// Adds one for each "was refused" and the number from each summary line: two single lines and a
// summary of 5 give 7.
size_t refusals_said(const std::string& err) {
    static const char kFull[] = "was refused";
    static const char kLine[] = "[cyc tcp] ";
    static const char kTail[] = " more clients of other users were refused";
    size_t sum = 0;
    for (size_t at = err.find(kFull); at != std::string::npos; at = err.find(kFull, at + 1)) ++sum;
    for (size_t at = err.find(kTail); at != std::string::npos; at = err.find(kTail, at + 1)) {
        const size_t start = err.rfind(kLine, at);
        // The piece cut out runs on past the number; stoul() stops at the space after it.
        if (start != std::string::npos) sum += std::stoul(err.substr(start + sizeof kLine - 1, at - start));
    }
    return sum;
}

Swapper::Swapper(const kt::OtherUser& user, const std::string& a, const std::string& b) : first_(a) {
    const char* first = a.c_str();
    const char* second = b.c_str();
    pid_ = kt::start_child();
    if (pid_ != 0) return;
    close_others(-1, -1);
    if (!become(user)) _exit(2);
    // The exchange is atomic, so both names exist at every moment and only what they refer to
    // changes. The loop runs until the process is killed.
    for (;;) renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE);
}

bool Swapper::swapping() {
    struct stat at_start;
    if (pid_ <= 0 || lstat(first_.c_str(), &at_start) != 0) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kt::kWaitMs);
    struct stat now;
    do {
        // A new inode number under the same name proves an exchange took place.
        if (lstat(first_.c_str(), &now) == 0 && now.st_ino != at_start.st_ino) return true;
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

Swapper::~Swapper() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

}  // namespace other_clients
