// The control port in this process on a real loopback socket: the server is
// polled between the test's sends and reads, as the window's frame loop does.
// A reply the test waits for is polled for until it comes, for up to
// kReplyWaitMs; "at once" is counted in the server's polls, never in time.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/control_client.h"

namespace port_rig {

constexpr int kReplyWaitMs = kt::kWaitMs;

// Clears the command table, registers what the test asks for (before) and
// listens on a free loopback port; closes everything at the end.
class Server {
public:
    Server();
    ~Server();
    // Listens (after the test registered its commands); false when no port.
    bool listen();
    // Registers "count" beside the test's own commands, then listens.
    bool listen_counting();
    int port() const { return port_; }

private:
    int port_ = 0;
};

// The calls "count" has had; a test sets it to 0 before it counts.
extern int count_calls;

// One client of the server in this process.
class Client {
public:
    explicit Client(int port, int receive_buffer = 0);
    ~Client();
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool send(const std::string& bytes);
    // Polls the server until a reply line arrives; "" when none came in kReplyWaitMs.
    std::string reply();
    // The reply that the next `polls` polls of the server sent, and no later
    // one: after the last poll no other is made, and what it sent is waited for.
    // "" when none of them answered. With 0, a reply that polls made already
    // is waited for, and no poll is made.
    std::string reply_within_polls(int polls);
    // Whether no line came before, nor in, the next `polls` polls of the
    // server (0: whether none has come so); a line that came is kept for the
    // next read.
    bool unanswered_for_polls(int polls);
    // The reply parsed. A reply that does not come, or is no JSON object, fails
    // the test with the request in the message and ends it (kt::NoReply).
    nlohmann::json ask(const std::string& line);
    // Polls the server until this connection ends (for up to kReplyWaitMs);
    // whether it did. What arrived before the end is counted into *received.
    bool closed_by_server(size_t* received = nullptr);
    void close_now();

private:
    int fd_;
    std::string pending_;
};

// The parsed line; a failure naming `what` (and an end of the test) when it is
// no JSON object.
nlohmann::json parse_reply(const std::string& line, const std::string& what);

}  // namespace port_rig
