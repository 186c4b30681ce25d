// An X server (Xvfb) of a test's own, for tests that drive a real window.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace kt {

class TestXServer {
public:
    // The server keeps its resource database when a client leaves (-noreset),
    // so xrdb's settings survive for the next client. Its keys do not repeat
    // until a test sets a rate (xset r rate DELAY RATE).
    TestXServer(int width, int height);
    ~TestXServer();
    TestXServer(const TestXServer&) = delete;
    TestXServer& operator=(const TestXServer&) = delete;

    // ":N", or "" when Xvfb is missing or would not start.
    const std::string& display() const { return display_; }

private:
    bool start(int width, int height);
    void stop();

    pid_t pid_ = -1;
    std::string display_;
};

// The X servers' start-up lock, held while alive. Servers started at the same
// moment by parallel test programs may pick the same display number: one of
// them loses and leaves the other's socket unusable; and a sweep of dead
// sockets would take a starting server's, bound but not yet listened on.
// Start-ups, and the sweeps, are therefore taken one at a time by each user
// (a server may remove only its own user's socket from the sticky
// /tmp/.X11-unix). The lock is a file of the user's alone (0600) in the
// guarded base (guarded_base: no folder up to the root another user may
// change), locked with flock and removed by its holder as it lets it go: no
// other user may open it, so no other user's process can stop the tests.
// Another process of the same user holds it while its server starts; it is
// waited for x_start_wait() seconds at most, and one not had is said and
// fails the running test, naming the lock.
class XStartLock {
public:
    XStartLock();
    ~XStartLock();
    XStartLock(const XStartLock&) = delete;
    XStartLock& operator=(const XStartLock&) = delete;
    bool held() const { return fd_ >= 0; }
    // The lock's file ("" when there is no place for it).
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    int wait_ = 0;
    std::string path_;
};

// How long the start lock is waited for, in seconds: KESTROVA_TEST_X_START_WAIT
// when set (a row that holds the lock on purpose), else five minutes, ample
// for the server starts of every other test program of a loaded machine; -1
// with the reason in `why` when the variable is set to no whole number of
// seconds from 0 to a day (the lock is then not taken, and the test fails).
int x_start_wait(std::string* why = nullptr);

// The lock itself, shared with the run's guard (system calls alone, on the
// caller's buffers): takes the lock at `path`, waiting `seconds` at most for
// the process that holds it; a descriptor that holds it, or -1 with errno
// (ETIMEDOUT: held all that time, `seconds` to the nanosecond; EPERM: the
// file there is another user's; EINVAL, EISDIR, ELOOP: no plain file stands
// there). Let go
// with drop_x_start_lock, which removes the file first.
int take_x_start_lock(const char* path, int seconds);
void drop_x_start_lock(const char* path, int fd);
// Why the lock at `path` was not had, from take_x_start_lock's errno `err`
// after a wait of `seconds`: " in N s: ..." or ": " and what stands at its name.
std::string x_start_lock_refusal(const std::string& path, int err, int seconds);

// xdotool with these steps, as a player's keyboard and mouse, on the process's
// own DISPLAY, left running; its id, or -1 when it could not be started.
pid_t start_xdotool(const std::vector<std::string>& steps);

}  // namespace kt
