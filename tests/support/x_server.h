// An X server (Xvfb) of a test's own, for tests that drive a real window.
#pragma once
#include <sys/types.h>

#include <string>

namespace kt {

class TestXServer {
public:
    // The server keeps its resource database when a client leaves (-noreset),
    // so xrdb's settings survive for the next client.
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

}  // namespace kt
