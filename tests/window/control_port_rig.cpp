// The in-process control port rig: a free port, and a client that polls the
// server between its reads until what it waits for comes or the deadline passes.
#include "tests/window/control_port_rig.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "tests/support/control_client.h"
#include "window/tcp/tcp_server.h"

namespace port_rig {

namespace {

using Clock = std::chrono::steady_clock;

// How long one read waits between two polls of the server.
constexpr int kPollMs = 5;

Clock::time_point deadline() { return Clock::now() + std::chrono::milliseconds(kReplyWaitMs); }

void reply_counted(void*, i32 id, const char*) {
    ++count_calls;
    tcp_reply_ok(id, nullptr);
}

}  // namespace

int count_calls = 0;

// Reset at both ends, so commands registered by one test do not reach the next.
Server::Server() { tcp_reset(); }

Server::~Server() { tcp_reset(); }

bool Server::listen() {
    // A port found free can be taken by another process before tcp_listen gets it, so a failure
    // moves on to a fresh port, five tries in all.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = kt::free_loopback_port();
        if (port && tcp_listen(port)) {
            port_ = port;
            return true;
        }
    }
    return false;
}

bool Server::listen_counting() {
    tcp_register("count", "counted", reply_counted);
    return listen();
}

Client::Client(int port, int receive_buffer) : fd_(kt::loopback_connect(port, kReplyWaitMs, receive_buffer)) {
    // Each request goes out at once, not held back for the peer's acknowledgement.
    const int one = 1;
    if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

Client::~Client() { close_now(); }

void Client::close_now() {
    if (fd_ >= 0) close(fd_);
    // With -1 here a second call closes nothing, as when the destructor follows an explicit
    // close_now().
    fd_ = -1;
}

bool Client::send(const std::string& bytes) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // The socket may take only part of the bytes, so the loop goes on from `sent`.
        // MSG_NOSIGNAL turns a write to a closed connection into an error return, where SIGPIPE
        // would end the test process.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

std::string Client::reply() {
    const auto until = deadline();
    std::string line;
    do {
        tcp_poll();
        if (kt::read_line_from(fd_, &pending_, &line, kPollMs)) return line;
    } while (Clock::now() < until);
    return "";
}

std::string Client::reply_within_polls(int polls) {
    std::string line;
    for (int i = 0; i < polls; ++i) {
        tcp_poll();
        // Only the last read gets the long wait: with 3 polls the reads wait up to 5 ms, 5 ms and
        // kReplyWaitMs, as no further poll follows that could answer.
        if (kt::read_line_from(fd_, &pending_, &line, i + 1 < polls ? kPollMs : kReplyWaitMs)) return line;
    }
    if (polls == 0 && kt::read_line_from(fd_, &pending_, &line, kReplyWaitMs)) return line;
    return "";
}

bool Client::unanswered_for_polls(int polls) {
    std::string line;
    // One read more than there are polls: for 2 it goes read, poll, read, poll, read, so a line
    // that came before the first poll is noticed too.
    for (int i = 0;; ++i) {
        if (kt::read_line_from(fd_, &pending_, &line, kPollMs)) {
            // Put back in front, with a newline again, so the next read gets this line first and
            // whole.
            pending_ = line + "\n" + pending_;
            return false;
        }
        if (i == polls) return true;
        tcp_poll();
    }
}

nlohmann::json parse_reply(const std::string& line, const std::string& what) {
    // With exceptions off, bad text gives a discarded value, which is no object and so takes the
    // failure path below.
    nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    if (parsed.is_object()) return parsed;
    const std::string message = line.empty()
                                    ? "no reply to " + what + " within " + std::to_string(kReplyWaitMs / 1000) + " s"
                                    : "the reply to " + what + " is no JSON object: " + line;
    ADD_FAILURE() << message;
    // ADD_FAILURE only records the failure; the throw is what stops the caller.
    throw kt::NoReply(message);
}

nlohmann::json Client::ask(const std::string& line) {
    if (!send(line + "\n")) {
        ADD_FAILURE() << "cannot send " << line;
        throw kt::NoReply("cannot send " + line);
    }
    return parse_reply(reply(), line);
}

bool Client::closed_by_server(size_t* received) {
    // Bytes an earlier read left over have arrived too, so the count starts from them.
    if (received) *received = pending_.size();
    const auto until = deadline();
    do {
        tcp_poll();
        pollfd p{fd_, POLLIN, 0};
        // In a do-while, continue goes to the condition, so the deadline still holds when nothing
        // arrives.
        if (poll(&p, 1, kPollMs) <= 0) continue;
        char chunk[4096];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0 && received) *received += static_cast<size_t>(n);
        // A reset connection counts as ended just like an orderly close (0); an interrupted or
        // empty read does not.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return true;
    } while (Clock::now() < until);
    return false;
}

}  // namespace port_rig
