// The control port in this process on a real loopback socket: the server is
// polled between the test's sends and reads, as the window's frame loop does.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace port_rig {

// Clears the command table, registers what the test asks for (before) and
// listens on a free loopback port; closes everything at the end.
class Server {
public:
    Server();
    ~Server();
    // Listens (after the test registered its commands); false when no port.
    bool listen();
    int port() const { return port_; }

private:
    int port_ = 0;
};

// One client of the server in this process.
class Client {
public:
    explicit Client(int port, int receive_buffer = 0);
    ~Client();
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool send(const std::string& bytes);
    // Polls the server until a reply line arrives; "" when none came within the
    // polls given (by default a generous deadline, some 20 s: work off the
    // frame loop may take long on a loaded machine).
    std::string reply(int polls = 4000);
    // The reply parsed; a null value when it was missing or not JSON.
    nlohmann::json ask(const std::string& line);
    // Polls the server until this connection ends (bounded); whether it did.
    // What arrived before the end is counted into *received.
    bool closed_by_server(size_t* received = nullptr, int polls = 200);
    void close_now();

private:
    int fd_;
    std::string pending_;
};

}  // namespace port_rig
