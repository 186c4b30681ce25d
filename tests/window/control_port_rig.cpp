// The in-process control port rig: a free port, and a client that polls the
// server between its reads. Every loop has a bounded number of steps.
#include "tests/window/control_port_rig.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/control_client.h"
#include "window/tcp/tcp_server.h"

namespace port_rig {

namespace {

constexpr int kPollMs = 5;

}  // namespace

Server::Server() { tcp_reset(); }

Server::~Server() { tcp_reset(); }

bool Server::listen() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = kt::free_loopback_port();
        if (port && tcp_listen(port)) {
            port_ = port;
            return true;
        }
    }
    return false;
}

Client::Client(int port, int receive_buffer) : fd_(kt::loopback_connect(port, 2000, receive_buffer)) {
    // Each request goes out at once, not held back for the peer's acknowledgement.
    const int one = 1;
    if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

Client::~Client() { close_now(); }

void Client::close_now() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

bool Client::send(const std::string& bytes) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

std::string Client::reply(int polls) {
    for (int i = 0; i < polls; ++i) {
        tcp_poll();
        std::string line;
        if (kt::read_line_from(fd_, &pending_, &line, kPollMs)) return line;
    }
    return "";
}

nlohmann::json Client::ask(const std::string& line) {
    if (!send(line + "\n")) return nullptr;
    const std::string text = reply();
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

bool Client::closed_by_server(size_t* received, int polls) {
    if (received) *received = pending_.size();
    for (int i = 0; i < polls; ++i) {
        tcp_poll();
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, kPollMs) <= 0) continue;
        char chunk[4096];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0 && received) *received += static_cast<size_t>(n);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return true;
    }
    return false;
}

}  // namespace port_rig
