#include "x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "tests/support/child_start.h"
#include "tests/support/run_facts.h"
#include "tests/support/run_guard.h"

namespace kt {
namespace {

// Whether a client can connect to display n's socket (abstract name first, as
// the X client library tries it, then the file).
bool accepts_clients(const std::string& number) {
    const std::string path = "/tmp/.X11-unix/X" + number;
    return socket_listener(("@" + path).c_str()) == Listener::listens ||
           socket_listener(path.c_str()) == Listener::listens;
}

}  // namespace

XStartLock::XStartLock() {
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    const char name[] = "kestrova-test-xvfb-start";
    std::memcpy(addr.sun_path + 1, name, sizeof name - 1);
    const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + sizeof name - 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    while (fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&addr), size) != 0) {
        if (errno != EADDRINUSE) {
            close(fd_);
            fd_ = -1;
            break;
        }
        usleep(20000);  // another test program is starting its server
    }
}

XStartLock::~XStartLock() {
    if (fd_ >= 0) close(fd_);  // lets the name go
}

TestXServer::TestXServer(int width, int height) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    XStartLock lock;
    remove_dead_x_sockets();
    for (int attempt = 0; attempt < 5 && display_.empty(); ++attempt) {
        if (!start(width, height)) stop();
    }
}

TestXServer::~TestXServer() { stop(); }

bool TestXServer::start(int width, int height) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // Said before it starts: a run killed at this moment has its guard look
    // for the socket a killed server leaves.
    guard_server(0, true);
    // SIGTERM when the test's process ends: the server then removes its socket.
    pid_ = start_child(SIGTERM);
    if (pid_ == 0) {
        close(fds[0]);
        int fd = dup(fds[1]);  // without close-on-exec, for the server
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        const std::string fd_text = std::to_string(fd);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // Never a reset when the last client leaves: the probe below is a client
        // that leaves at once, and a server resetting while the test's own
        // client connects turns that client away. The server lives for one test.
        // No key repeats unless a test sets a rate (xset r rate): a press held
        // past the repeat delay because the machine ran xdotool late would
        // reach the program twice.
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
              "tcp", "-noreset", "-r", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return false;
    }
    guard_server(pid_, true);
    // The server writes its display number once it accepts clients.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty() || !accepts_clients(number)) return false;
    display_ = ":" + number;
    return true;
}

void TestXServer::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        guard_server(pid_, false);
    }
    pid_ = -1;
    display_.clear();
}

pid_t start_xdotool(const std::vector<std::string>& steps) {
    std::vector<char*> argv;
    static char name[] = "xdotool";
    argv.push_back(name);
    for (const std::string& a : steps) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = start_child();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

}  // namespace kt
