#include "x_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/child_start.h"
#include "tests/support/run_facts.h"
#include "tests/support/run_guard.h"
#include "tests/support/scratch_dir.h"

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

int x_start_wait(std::string* why) {
    const char* v = getenv("KESTROVA_TEST_X_START_WAIT");
    if (!v || !*v) return 300;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(v, &end, 10);
    if (*end == '\0' && errno == 0 && n >= 0 && n <= 86400) return static_cast<int>(n);
    if (why) *why = std::string("KESTROVA_TEST_X_START_WAIT=") + v + " is no whole number of seconds from 0 to 86400";
    return -1;
}

int take_x_start_lock(const char* path, int seconds) {
    const uid_t self = geteuid();
    timespec start = {}, now = {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const long long limit = static_cast<long long>(seconds) * 1000000000LL;
    for (;;) {
        const int fd = hold_file_at(path, O_RDWR | O_CREAT, self);
        if (fd >= 0) {
            // Made under a narrower umask: the next taker of this user's opens it.
            struct stat held;
            if (fstat(fd, &held) == 0 && (held.st_mode & 07777) != 0600) fchmod(fd, 0600);
            return fd;
        }
        if (errno != EWOULDBLOCK) return -1;
        // The whole wait, to the nanosecond: "in N s" is said after N seconds.
        clock_gettime(CLOCK_MONOTONIC, &now);
        if ((now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec) >= limit) {
            errno = ETIMEDOUT;
            return -1;
        }
        timespec nap = {0, 20000000};
        nanosleep(&nap, nullptr);
    }
}

void drop_x_start_lock(const char* path, int fd) {
    if (fd < 0) return;
    unlink(path);  // before its lock goes: no one takes a file that is going
    close(fd);
}

std::string x_start_lock_refusal(const std::string& path, int err, int seconds) {
    if (err == ETIMEDOUT)
        return " in " + std::to_string(seconds) + " s: another process of this user's held it all that time";
    // What stands at the name, said as what it is.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        const char* what = S_ISFIFO(st.st_mode)   ? "a FIFO"
                           : S_ISLNK(st.st_mode)  ? "a link"
                           : S_ISDIR(st.st_mode)  ? "a folder"
                           : S_ISSOCK(st.st_mode) ? "a socket"
                                                  : "a device";
        return std::string(": ") + what + " stands at its name, not the lock's file";
    }
    if (err == EPERM && lstat(path.c_str(), &st) == 0 && st.st_uid != geteuid())
        return ": a file of user id " + std::to_string(st.st_uid) + " stands at its name, not one of this user's";
    return std::string(": ") + std::strerror(err);
}

XStartLock::XStartLock() {
    std::string why;
    const std::string base = guarded_base(&why);
    wait_ = x_start_wait(&why);
    if (wait_ < 0) {
        why = "the X servers' start lock is not waited for: " + why;
    } else if (base.empty()) {
        why = "no folder of this user's to keep the X servers' start lock in: " + why;
    } else {
        path_ = base + "/kestrova-x-start.lock";
        // Said to the guard first: a run killed while it holds the lock has
        // its guard take it and remove it.
        if (guard_x_start_lock(path_, wait_, true)) {
            fd_ = take_x_start_lock(path_.c_str(), wait_);
            const int err = errno;
            if (fd_ < 0) guard_x_start_lock(path_, wait_, false);
            if (fd_ < 0) why = "the X servers' start lock " + path_ + " could not be had" + x_start_lock_refusal(path_, err, wait_);
        } else {
            why = "the X servers' start lock " + path_ + " is too long a path for the run's guard";
        }
    }
    if (fd_ >= 0) return;
    std::fprintf(stderr, "XStartLock: %s\n", why.c_str());
    ADD_FAILURE() << why;
}

XStartLock::~XStartLock() {
    if (path_.empty()) return;
    drop_x_start_lock(path_.c_str(), fd_);
    // Once its file has gone: a kill before this leaves the guard to look.
    guard_x_start_lock(path_, wait_, false);
}

TestXServer::TestXServer(int width, int height) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    XStartLock lock;
    if (!lock.held()) return;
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
