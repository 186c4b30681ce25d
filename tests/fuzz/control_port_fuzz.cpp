// libFuzzer target for the control port's request handling: the input as one
// request line through the JSON readers and the quoting of replies, and the
// same bytes sent by a loopback client to a listening port, whose line
// splitting, HTTP check, command lookup and replies run on them. Every reply
// line is one JSON object with an "ok" member, and the server ends the
// connection once the client has sent everything.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "window/tcp/tcp_server.h"

namespace {

int g_port = 0;

void require_terminated(const char* text, size_t size) {
    if (std::memchr(text, '\0', size) == nullptr) std::abort();
}

// The readers as a command calls them, on any line.
void read_members(const char* line) {
    static const char* const keys[] = {"cmd", "id", "text", "path", "value", "a", ""};
    for (const char* key : keys) {
        const char* found = tcp_json_find(line, key);
        if (found && (found < line || found > line + std::strlen(line))) std::abort();
        for (size_t size : {size_t{1}, size_t{2}, size_t{8}, size_t{64}, size_t{TCP_LINE_SIZE}}) {
            char out[TCP_LINE_SIZE];
            std::memset(out, 'x', sizeof out);
            if (tcp_json_string(line, key, out, size)) require_terminated(out, size);
        }
        i64 number = 0;
        tcp_json_int(line, key, &number);
        u8 flag = 7;
        if (tcp_json_bool(line, key, &flag) && flag > 1) std::abort();
    }
}

// A command that reads its members and answers with one of them quoted.
void echo(void*, i32 id, const char* line) {
    read_members(line);
    char text[256];
    if (!tcp_json_string(line, "text", text, sizeof text)) text[0] = '\0';
    TcpText t;
    tcp_text_init(&t);
    tcp_text_add(&t, "\"text\":");
    tcp_text_quote(&t, text);
    tcp_reply_text(id, &t);
    tcp_text_free(&t);
}

void fail(void*, i32 id, const char*) { tcp_reply_error(id, "failed \"as asked\"\n"); }

int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        std::abort();
    close(fd);
    return ntohs(a.sin_port);
}

// Every reply line the client read is a JSON object with an "ok" member.
void check_replies(std::string* received) {
    size_t end;
    while ((end = received->find('\n')) != std::string::npos) {
        const std::string line = received->substr(0, end);
        received->erase(0, end + 1);
        if (line.empty() || line.front() != '{' || line.back() != '}' || !tcp_json_find(line.c_str(), "ok"))
            std::abort();
    }
}

void send_through_port(const uint8_t* data, size_t size) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u16>(g_port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    size_t sent = 0;
    bool done_sending = false;
    std::string received;
    bool ended = false;
    // Bounded: the server takes what it is sent and ends the connection after
    // the client's end of stream, within a few hundred passes.
    for (int pass = 0; pass < 5000 && !ended; ++pass) {
        if (!done_sending) {
            const ssize_t n = sent < size ? send(fd, data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL) : 0;
            if (n > 0) sent += static_cast<size_t>(n);
            if (sent == size) {
                shutdown(fd, SHUT_WR);
                done_sending = true;
            }
        }
        tcp_poll();
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, pass < 100 ? 0 : 1) > 0) {
            char chunk[4096];
            const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0)
                received.append(chunk, static_cast<size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                ended = true;
        }
        check_replies(&received);
    }
    close(fd);
    if (!ended) std::abort();
    // A client that ends while the server still holds it is let go on the next pass.
    tcp_poll();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tcp_reset();
    tcp_register("echo", "answers with its text member", echo);
    tcp_register("fail", "answers with an error", fail);
    // Another program may take the free port first: a few tries.
    for (int attempt = 0; attempt < 20 && !g_port; ++attempt) {
        const int port = free_port();
        if (tcp_listen(port)) g_port = port;
    }
    if (!g_port) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input as one line, as the server hands a line to a command.
    const std::string line(reinterpret_cast<const char*>(data), size);
    read_members(line.c_str());
    for (size_t room : {size_t{1}, size_t{2}, size_t{3}, size_t{9}, size_t{100}, size_t{TCP_LINE_SIZE}}) {
        char quoted[TCP_LINE_SIZE];
        tcp_json_quote(line.c_str(), quoted, room);
        require_terminated(quoted, room);
        if (room > 2) {
            const size_t n = std::strlen(quoted);
            if (n < 2 || quoted[0] != '"' || quoted[n - 1] != '"') std::abort();
            // What was quoted reads back as a text.
            const std::string member = "{\"k\":" + std::string(quoted) + "}";
            char back[TCP_LINE_SIZE];
            if (!tcp_json_string(member.c_str(), "k", back, sizeof back)) std::abort();
        }
    }
    TcpText t;
    tcp_text_init(&t);
    tcp_text_quote(&t, line.c_str());
    if (!t.failed && (t.length < 2 || t.data[0] != '"' || t.data[t.length - 1] != '"')) std::abort();
    tcp_text_free(&t);

    send_through_port(data, size);
    return 0;
}
