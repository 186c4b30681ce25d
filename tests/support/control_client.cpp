// The control-port driver of the tests: the game as a child process with its
// own environment and working folder, waited for while it works, and a
// loopback client with deadlines.
#include "tests/support/control_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/child_start.h"

namespace kt {

namespace {

using Clock = std::chrono::steady_clock;

// Never below 0: poll() takes a negative timeout as no limit at all. Part milliseconds are
// dropped, so 0.9 ms left counts as 0.
int ms_left(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A file that is not there or cannot be opened reads as "", so a wait can look before the child
// has created it.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

constexpr int kStartTries = 3;

}  // namespace

sockaddr_in loopback_address(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Binds to port 0, for which the kernel picks a free port, and reads the choice back. The port is
// free again once the socket is closed, so another program may take it first; start() tries again
// for that. 0 on failure.
int free_loopback_port() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in a = loopback_address(0);
    socklen_t size = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// Each try has a socket of its own, and the limit is looked at only after a failed try, so even a
// limit of 0 tries once.
int loopback_connect(int port, int limit_ms, int receive_buffer) {
    const auto until = Clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        // Set before connect(), since TCP settles its window scaling from the buffer size in the
        // handshake.
        if (receive_buffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        sockaddr_in a = loopback_address(port);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        close(fd);
        if (ms_left(until) == 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// `pending` carries what came after the line feed over to the next call: with "a\nb" in it, the
// line is "a" and "b" stays. A whole line already there is given even when `fd` is -1. On false,
// `line` is untouched and a part line stays in `pending`.
bool read_line_from(int fd, std::string* pending, std::string* line, int limit_ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        const size_t newline = pending->find('\n');
        if (newline != std::string::npos) {
            *line = pending->substr(0, newline);
            pending->erase(0, newline + 1);
            return true;
        }
        if (fd < 0) return false;
        pollfd p{fd, POLLIN, 0};
        // Only the time still left is given, so neither signals nor a line that comes in pieces
        // stretches the deadline.
        const int ready = poll(&p, 1, ms_left(until));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char chunk[4096];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending->append(chunk, static_cast<size_t>(n));
    }
}

// The two paths are built from folder_, as the parameter has been moved from by then; folder_ must
// therefore stay declared before them in the class.
ControlClient::ControlClient(std::string exe, std::string folder)
    : exe_(std::move(exe)),
      folder_(std::move(folder)),
      out_path_(folder_ + "/game.out"),
      err_path_(folder_ + "/game.err") {}

ControlClient::~ControlClient() {
    disconnect();
    end_child();
}

void ControlClient::end_child() {
    if (pid_ <= 0) return;
    int status = 0;
    // 0 means it still runs. One that has ended is reaped by this very call and must not be
    // signalled, as its id may then be another's.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

bool ControlClient::launch(const std::vector<std::string>& extra) {
    std::vector<std::string> words = {exe_, "--config", folder_ + "/config.ini", "--no-save"};
    if (hidden_) words.insert(words.begin() + 1, "--hidden");
    words.insert(words.end(), args_.begin(), args_.end());
    words.insert(words.end(), extra.begin(), extra.end());
    std::vector<std::pair<std::string, std::string>> env = {{"SDL_VIDEODRIVER", "dummy"},
                                                            {"SDL_AUDIODRIVER", "dummy"},
                                                            {"TARVIK_NO_LAUNCHER", "1"},
                                                            {"TARVIK_REPLAY_RECORD", "0"}};
    pid_ = kt::start_child();
    if (pid_ < 0) {
        why_ = "fork failed";
        return false;
    }
    if (pid_ == 0) {
        unsetenv("TARVIK_CYC_TCP");
        for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
        // After the defaults, so that a test's own setting wins over them, or brings back the
        // variable just removed. All of it is set in the child, leaving the test's environment as
        // it was.
        for (const auto& [key, value] : env_) setenv(key.c_str(), value.c_str(), 1);
        // Opened before the chdir, so a relative path here is taken from the test's working
        // folder.
        const int o = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || chdir(folder_.c_str()) != 0) _exit(127);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return true;
}

// 1 once the game says it listens, 0 when it was refused the port or exited, -1 when the watch
// gave it up. Only an exit reaps the child here; after the other failures it is still the caller's
// to end.
int ControlClient::wait_listening(int port) {
    // The line feed keeps port 4000 from matching a line about 40001, and a half-written line from
    // counting.
    const std::string listening = "[cyc tcp] listening on 127.0.0.1:" + std::to_string(port) + "\n";
    const std::string refused = "[cyc tcp] cannot listen on port " + std::to_string(port);
    WorkWatch watch(pid_);
    for (;;) {
        if (out().find(listening) != std::string::npos) return 1;
        if (err().find(refused) != std::string::npos) {
            why_ = "the game cannot listen on port " + std::to_string(port);
            return 0;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
            why_ = "the game exited before it listened: " + err();
            return 0;
        }
        const std::string given_up = watch.given_up();
        if (!given_up.empty()) {
            why_ = "the game did not say it listens on port " + std::to_string(port) + ": " + given_up;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool ControlClient::start(bool connect_now) {
    for (int attempt = 0; attempt < kStartTries; ++attempt) {
        const int port = free_loopback_port();
        if (!port) {
            why_ = "no free loopback port";
            return false;
        }
        if (!launch({"--tcp", std::to_string(port)})) return false;
        const int state = wait_listening(port);
        if (state == 1) {
            port_ = port;
            return !connect_now || connect();
        }
        end_child();
        // Another program took the port between asking and listening: try again.
        if (state < 0 || why_.find("cannot listen") == std::string::npos) return false;
    }
    return false;
}

// The port is not passed to the game: its settings must already name it. It is the caller's
// choice, so a refusal is not tried again with another.
bool ControlClient::start_expecting(int port) {
    if (!launch({})) return false;
    if (wait_listening(port) != 1) return false;
    port_ = port;
    return connect();
}

int ControlClient::run() {
    if (!launch({})) return -1;
    return wait_exit();
}

bool ControlClient::connect(int limit_ms) {
    disconnect();
    fd_ = loopback_connect(port_, limit_ms);
    if (fd_ < 0) why_ = "cannot connect to 127.0.0.1:" + std::to_string(port_);
    return fd_ >= 0;
}

void ControlClient::disconnect() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    // Bytes left from the old connection must not be read as the start of the next one's first
    // line.
    pending_.clear();
}

// send() may take only part of the bytes, so it goes on from there. MSG_NOSIGNAL turns a peer that
// has gone into a false, where SIGPIPE would end the test.
bool ControlClient::send_raw(const std::string& bytes) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

bool ControlClient::send(const std::string& line) { return send_raw(line + "\n"); }

// "" stands for a failure as well as for an empty line.
std::string ControlClient::read_line(int limit_ms) {
    std::string line;
    return read_line_from(fd_, &pending_, &line, limit_ms) ? line : std::string();
}

// The answer is simply the next line: one that came after its request's limit would be taken for
// the next request's.
std::string ControlClient::request(const std::string& line, int limit_ms) {
    return send(line) ? read_line(limit_ms) : std::string();
}

int ControlClient::quit() {
    // The answer does not matter, as the game may go without one; its exit is what counts.
    request("{\"cmd\":\"quit\"}");
    return wait_exit();
}

// The connection stays open until the child is gone. A later call finds pid_ at -1 and gives the
// stored code again; -1 stands for a signal or a wait given up.
int ControlClient::wait_exit() {
    if (pid_ > 0) {
        const ChildEnd end = wait_while_working(pid_);
        pid_ = -1;
        exit_code_ = end.ended && WIFEXITED(end.status) ? WEXITSTATUS(end.status) : -1;
        if (!end.ended) why_ = "the game did not exit: " + end.why;
    }
    disconnect();
    return exit_code_;
}

std::string ControlClient::out() const { return slurp(out_path_); }
std::string ControlClient::err() const { return slurp(err_path_); }

}  // namespace kt
