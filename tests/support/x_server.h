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
// them loses and leaves the other's socket unusable. Start-ups, and the
// sweeps of dead sockets, are therefore taken one at a time, machine-wide:
// the lock is a name in the abstract socket space, which needs no file and is
// let go when its holder closes it or ends.
class XStartLock {
public:
    XStartLock();
    ~XStartLock();
    XStartLock(const XStartLock&) = delete;
    XStartLock& operator=(const XStartLock&) = delete;

private:
    int fd_ = -1;
};

// xdotool with these steps, as a player's keyboard and mouse, on the process's
// own DISPLAY, left running; its id, or -1 when it could not be started.
pid_t start_xdotool(const std::vector<std::string>& steps);

}  // namespace kt
