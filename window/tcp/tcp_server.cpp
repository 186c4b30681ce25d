// The control port's server: one listener on 127.0.0.1 and one client at a
// time, read a line at a time from the window's frame loop, each complete
// line handed to the first command of its name. Replies wait in a bounded
// buffer that every poll flushes, so a client never makes the game wait.
#include "window/tcp/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr size_t kChunk = 2048;
constexpr int kCloseFlushMs = 1000;  // what a last reply may take at shutdown

struct TcpServer {
    int listener = -1;
    int client = -1;
    int port = 0;
    char line[TCP_LINE_SIZE];
    int length = 0;
    bool too_long = false;  // the current line has lost characters
    char* pending = nullptr;  // replies not yet taken by the socket
    size_t pending_length = 0;
    size_t pending_capacity = 0;
};

TcpServer server;
u64 client_serial = 0;
TcpCommand commands[TCP_MAX_COMMANDS];
int command_count = 0;

void close_client() {
    if (server.client >= 0) close(server.client);
    server.client = -1;
    server.length = 0;
    server.too_long = false;
    server.pending_length = 0;
}

// Sends what the socket takes now; false when the client was lost.
bool flush_pending() {
    size_t sent = 0;
    while (sent < server.pending_length) {
        const ssize_t n = send(server.client, server.pending + sent, server.pending_length - sent,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        close_client();
        return false;
    }
    if (sent) {
        std::memmove(server.pending, server.pending + sent, server.pending_length - sent);
        server.pending_length -= sent;
    }
    return true;
}

// Queues a whole reply line and sends what the socket takes.
void send_line(const char* text, size_t length) {
    if (server.client < 0) return;
    const size_t need = server.pending_length + length + 1;
    if (need > TCP_PENDING_LIMIT) {
        std::fprintf(stderr,
                     "[cyc tcp] client dropped: it left more than %zu bytes of replies unread\n",
                     TCP_PENDING_LIMIT);
        close_client();
        return;
    }
    if (need > server.pending_capacity) {
        size_t cap = server.pending_capacity ? server.pending_capacity : 4096;
        while (cap < need) cap *= 2;
        auto* grown = static_cast<char*>(std::realloc(server.pending, cap));
        if (!grown) return;  // no memory: this reply is lost, the server goes on
        server.pending = grown;
        server.pending_capacity = cap;
    }
    std::memcpy(server.pending + server.pending_length, text, length);
    server.pending[server.pending_length + length] = '\n';
    server.pending_length = need;
    flush_pending();
}

// A browser page may send requests to any local port; its requests start with
// a method word or carry a Host line, and such a client is never served.
bool looks_like_http(const char* line) {
    static const char* const methods[] = {"GET ",    "POST ",    "PUT ",   "DELETE ", "HEAD ",
                                          "OPTIONS ", "PATCH ", "CONNECT ", "TRACE "};
    for (const char* m : methods)
        if (std::strncmp(line, m, std::strlen(m)) == 0) return true;
    return strncasecmp(line, "Host:", 5) == 0;
}

void handle_line() {
    char* line = server.line;
    int n = server.length;
    const bool too_long = server.too_long;
    server.length = 0;
    server.too_long = false;
    line[n] = 0;
    if (looks_like_http(line)) {
        std::fprintf(stderr, "[cyc tcp] a client spoke HTTP; it was dropped unanswered\n");
        close_client();
        return;
    }
    if (too_long) {
        tcp_reply_error(0, "request line too long");
        return;
    }
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == ' ')) line[--n] = 0;
    if (n == 0) return;
    char name[TCP_NAME_SIZE];
    name[0] = 0;
    const char* cmd = tcp_json_find(line, "cmd");
    if (cmd && *cmd == '"') {
        tcp_json_string(line, "cmd", name, sizeof name);
    } else if (n < TCP_NAME_SIZE) {
        // A bare line such as help is a request too; a longer one names nothing.
        std::memcpy(name, line, static_cast<size_t>(n) + 1);
    }
    i64 id = 0;
    if (!tcp_json_int(line, "id", &id)) id = 0;
    const i32 id32 = static_cast<i32>(static_cast<u32>(static_cast<u64>(id)));
    for (int i = 0; i < command_count; ++i) {
        if (name[0] && std::strcmp(commands[i].name, name) == 0) {
            commands[i].handler(id32, line);
            return;
        }
    }
    tcp_reply_error(id32, "unknown command (try help)");
}

void take_bytes(const char* bytes, size_t count) {
    for (size_t i = 0; i < count && server.client >= 0; ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            handle_line();
        } else if (server.length < TCP_LINE_SIZE - 1) {
            server.line[server.length++] = c;
        } else {
            server.too_long = true;
        }
    }
}

bool is_blank_text(const char* s) { return !s || !*s; }

}  // namespace

void tcp_register(const char* name, const char* summary, TcpHandler handler) {
    if (!name || !handler) return;
    if (command_count >= TCP_MAX_COMMANDS) {
        std::fprintf(stderr, "[cyc tcp] command table full: %s is not served\n", name);
        return;
    }
    commands[command_count++] = TcpCommand{name, summary ? summary : "", handler};
}

bool tcp_listen(int port) {
    if (server.listener >= 0 || port < 1 || port > 65535) return false;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int one = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u16>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
        close(fd);
        return false;
    }
    server.listener = fd;
    server.port = port;
    bool have_help = false;
    for (int i = 0; i < command_count; ++i) have_help = have_help || std::strcmp(commands[i].name, "help") == 0;
    if (!have_help) tcp_register("help", "list the commands", tcp_cmd_help);
    return true;
}

int tcp_port() { return server.listener >= 0 ? server.port : 0; }

void tcp_poll() {
    if (server.listener < 0) return;
    if (server.client >= 0 && server.pending_length && !flush_pending()) return;
    if (server.client < 0) {
        const int fd = accept4(server.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        server.client = fd;
        ++client_serial;
        server.length = 0;
        server.too_long = false;
        server.pending_length = 0;
    }
    char chunk[kChunk];
    while (server.client >= 0) {
        const ssize_t n = recv(server.client, chunk, sizeof chunk, 0);
        if (n > 0) {
            take_bytes(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        close_client();  // end of stream or a failed read
    }
    if (server.client >= 0 && server.pending_length) flush_pending();
}

void tcp_close() {
    // The last replies (quit's among them) still reach a client that reads.
    int waited = 0;
    while (server.client >= 0 && server.pending_length && waited < kCloseFlushMs) {
        pollfd p{server.client, POLLOUT, 0};
        if (poll(&p, 1, 50) < 0 && errno != EINTR) break;
        waited += 50;
        if (!flush_pending()) break;
    }
    close_client();
    if (server.listener >= 0) close(server.listener);
    server.listener = -1;
    server.port = 0;
}

void tcp_reset() {
    tcp_close();
    std::free(server.pending);
    server.pending = nullptr;
    server.pending_capacity = 0;
    command_count = 0;
}

int tcp_command_count() { return command_count; }

u64 tcp_client_serial() { return server.client >= 0 ? client_serial : 0; }

const TcpCommand* tcp_command(int index) {
    return index >= 0 && index < command_count ? &commands[index] : nullptr;
}

void tcp_reply_text(i32 id, const TcpText* fields) {
    if (fields && fields->failed) return;
    TcpText t;
    tcp_text_init(&t);
    tcp_text_addf(&t, "{\"id\":%d,\"ok\":true", id);
    if (fields && fields->length) {
        tcp_text_add(&t, ",");
        tcp_text_add(&t, fields->data);
    }
    tcp_text_add(&t, "}");
    if (!t.failed) send_line(t.data, t.length);
    tcp_text_free(&t);
}

void tcp_reply_ok(i32 id, const char* fields) {
    TcpText f;
    tcp_text_init(&f);
    if (!is_blank_text(fields)) tcp_text_add(&f, fields);
    tcp_reply_text(id, &f);
    tcp_text_free(&f);
}

void tcp_reply_error(i32 id, const char* message) {
    TcpText t;
    tcp_text_init(&t);
    tcp_text_addf(&t, "{\"id\":%d,\"ok\":false,\"err\":", id);
    tcp_text_quote(&t, message);
    tcp_text_add(&t, "}");
    if (!t.failed) send_line(t.data, t.length);
    tcp_text_free(&t);
}

void tcp_cmd_help(i32 id, const char*) {
    TcpText f;
    tcp_text_init(&f);
    tcp_text_add(&f, "\"commands\":[");
    for (int i = 0; i < command_count; ++i) {
        tcp_text_add(&f, i ? ",{\"name\":" : "{\"name\":");
        tcp_text_quote(&f, commands[i].name);
        tcp_text_add(&f, ",\"summary\":");
        tcp_text_quote(&f, commands[i].summary);
        tcp_text_add(&f, "}");
    }
    tcp_text_add(&f, "]");
    tcp_reply_text(id, &f);
    tcp_text_free(&f);
}

int tcp_choose_port(i64 option, const char* env, bool debug_ini, const char** opened_by) {
    if (opened_by) *opened_by = nullptr;
    if (option < 0) return 0;  // --tcp 0: no control port, whatever else says
    if (option > 0) return option <= 65535 ? static_cast<int>(option) : 0;
    if (env && *env) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(env, &end, 10);
        const bool digits = env[0] >= '0' && env[0] <= '9';
        if (digits && errno == 0 && end && *end == 0 && value >= 1 && value <= 65535) {
            if (opened_by) *opened_by = "TARVIK_CYC_TCP";
            return static_cast<int>(value);
        }
        std::fprintf(stderr, "[cyc tcp] TARVIK_CYC_TCP=%s is not a port (1-65535); it is ignored\n", env);
    }
    if (debug_ini) {
        if (opened_by) *opened_by = "debug.ini";
        return TCP_DEFAULT_DEBUG_PORT;
    }
    return 0;
}
