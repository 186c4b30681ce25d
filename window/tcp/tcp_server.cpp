// The control port's server: one listener on 127.0.0.1 and one client at a
// time, of the game's own user, read a line at a time from the window's frame
// loop, each complete line handed to the first command of its name. A poll
// spends a bounded time and takes a bounded number of bytes, so no traffic
// slows the game; replies wait in a bounded buffer that every poll flushes.
// Connections of other users are closed as they are taken from the backlog.
#include "window/tcp/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/bounded.h"

namespace {

constexpr int kCloseFlushMs = 1000;  // what a last reply may take at shutdown
constexpr size_t kReadSize = 2048;   // one read from the client
constexpr size_t kFlushAt = 64 * 1024;

struct TcpServer {
    int listener = -1;
    int port = 0;
    int client = -1;
    u64 serial = 0;  // of the client; counts accepted clients
    char line[TCP_LINE_SIZE];
    int length = 0;
    char in[kReadSize];  // bytes received and not yet taken into lines
    size_t in_start = 0, in_end = 0;
    bool ended = false;       // the peer sent its last byte
    char* pending = nullptr;  // replies not yet taken by the socket
    size_t pending_length = 0;
    size_t pending_capacity = 0;
    // Refusals since the last line said about them, and when that line was.
    u64 refused_unsaid = 0;
    u64 refusal_said_ms = 0;
    bool refusal_said = false;
};

TcpServer server;
bool in_poll = false;
TcpCommand commands[TCP_MAX_COMMANDS];
int command_count = 0;
// Time the port took beyond its polls' budgets (a command that crossed it, a
// drawn picture read back and written for a screenshot): the polls that follow
// pay it from their budget.
u64 poll_debt_us = 0;

u64 now_us() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<u64>(t.tv_sec) * 1000000u + static_cast<u64>(t.tv_nsec) / 1000u;
}

u64 now_ms() { return now_us() / 1000u; }

void close_client() {
    if (server.client >= 0) close(server.client);
    server.client = -1;
    server.length = 0;
    server.in_start = server.in_end = 0;
    server.ended = false;
    server.pending_length = 0;
}

// Sends what the socket takes now; false when the client was lost.
bool flush_pending() {
    size_t sent = 0;
    while (sent < server.pending_length) {
        const ssize_t n =
            send(server.client, server.pending + sent, server.pending_length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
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

// Queues a whole reply line for the client and sends what its socket takes.
void send_line(const char* text, size_t length) {
    if (server.client < 0) return;
    const size_t need = server.pending_length + length + 1;
    if (need > TCP_PENDING_LIMIT) {
        std::fprintf(stderr, "[cyc tcp] client dropped: it left more than %zu bytes of replies unread\n",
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
    // Within a poll the replies leave together at its end, unless they pile up.
    if (!in_poll || server.pending_length >= kFlushAt) flush_pending();
}

// A browser page may send requests to any local port; its requests start with
// a method word or carry a Host line, and such a client is never served.
bool looks_like_http(const char* line) {
    static const char* const methods[] = {"GET ",     "POST ",  "PUT ",     "DELETE ", "HEAD ",
                                          "OPTIONS ", "PATCH ", "CONNECT ", "TRACE "};
    for (const char* m : methods)
        if (std::strncmp(line, m, std::strlen(m)) == 0) return true;
    return strncasecmp(line, "Host:", 5) == 0;
}

void handle_line() {
    char* line = server.line;
    int n = server.length;
    server.length = 0;
    line[n] = 0;
    if (looks_like_http(line)) {
        std::fprintf(stderr, "[cyc tcp] a client spoke HTTP; it was dropped unanswered\n");
        close_client();
        return;
    }
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == ' ')) line[--n] = 0;
    if (n == 0) return;
    // A bare line such as help is a request too: the line itself is the name.
    char name[TCP_NAME_SIZE];
    if (!tcp_json_string(line, "cmd", name, sizeof name)) cyc_copy_text(name, line);
    // The id as the replies print it: the number's low 32 bits, 0 without one.
    i64 id = 0;
    if (!tcp_json_int(line, "id", &id)) id = 0;
    const i32 id32 = static_cast<i32>(static_cast<u32>(static_cast<u64>(id)));
    for (int i = 0; i < command_count; ++i) {
        if (std::strcmp(commands[i].name, name) == 0) {
            if (commands[i].handler) commands[i].handler(commands[i].ctx, id32, line);
            return;
        }
    }
    tcp_reply_error(id32, "unknown command (try help)");
}

// Takes the buffered bytes into lines and runs each complete one, until the
// buffer is empty or the poll's time is spent; false when the time is spent.
bool take_lines(u64 deadline_us) {
    while (server.client >= 0 && server.in_start < server.in_end) {
        const char ch = server.in[server.in_start++];
        if (ch == '\n') {
            handle_line();
            if (now_us() >= deadline_us) return false;
        } else if (server.length < TCP_LINE_SIZE - 1) {
            server.line[server.length++] = ch;
        }  // past that the line is cut: the rest up to its newline is dropped
    }
    return true;
}

// Reads and runs the client's requests within the poll's bytes and time.
void serve_client(u64 deadline_us) {
    size_t read_now = 0;
    for (;;) {
        if (!take_lines(deadline_us)) break;
        if (server.client < 0 || server.ended || read_now >= TCP_POLL_BYTES) break;
        size_t room = TCP_POLL_BYTES - read_now;
        if (room > kReadSize) room = kReadSize;
        const ssize_t n = recv(server.client, server.in, room, MSG_DONTWAIT);
        if (n > 0) {
            server.in_start = 0;
            server.in_end = static_cast<size_t>(n);
            read_now += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n == 0) {
            server.ended = true;  // the requests that came before the end are still answered
            break;
        }
        close_client();  // a failed read
    }
}

// A refusal is said in full the first time; those that follow within a second
// of the last line are counted and said as one line a second, so that a flood
// of connections writes a few lines, not one each.
void say_refused_count() {
    if (!server.refused_unsaid) return;
    std::fprintf(stderr, "[cyc tcp] %llu more clients of other users were refused\n",
                 static_cast<unsigned long long>(server.refused_unsaid));
    server.refused_unsaid = 0;
}

void say_refusals(u64 now) {
    if (!server.refused_unsaid || now - server.refusal_said_ms < 1000u) return;
    say_refused_count();
    server.refusal_said_ms = now;
}

void refuse(long owner) {
    const u64 now = now_ms();
    if (server.refusal_said && (server.refused_unsaid || now - server.refusal_said_ms < 1000u)) {
        ++server.refused_unsaid;
        say_refusals(now);
        return;
    }
    if (owner < 0)
        std::fprintf(stderr, "[cyc tcp] a client was refused: the user it runs as cannot be told\n");
    else
        std::fprintf(stderr,
                     "[cyc tcp] a client of user %ld was refused: only user %u, who runs the game, "
                     "may drive it\n",
                     owner, static_cast<unsigned>(geteuid()));
    server.refusal_said = true;
    server.refusal_said_ms = now;
}

// One connection from the backlog, as one client at a time needs: its owner
// is checked before it counts for anything, and another user's is closed at
// once. A flood of connections thus costs a poll one accept and one lookup.
void accept_client() {
    const int fd = accept4(server.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    const long owner = tcp_peer_owner(fd);
    if (owner != static_cast<long>(geteuid())) {
        close(fd);
        refuse(owner);
        return;
    }
    close_client();
    server.client = fd;
    ++server.serial;
}

}  // namespace

void tcp_register(const char* name, const char* summary, TcpHandler handler, void* ctx) {
    if (!name || !handler) return;
    if (command_count >= TCP_MAX_COMMANDS) {
        std::fprintf(stderr, "[cyc tcp] command table full: %s is not served\n", name);
        return;
    }
    commands[command_count++] = TcpCommand{name, summary ? summary : "", handler, ctx};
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
    close_client();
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
    if (server.client >= 0 && server.pending_length) flush_pending();
    // Time the port took beyond its budget, in earlier polls or outside them,
    // is paid first: a poll whose whole budget it takes runs nothing, so that
    // slow commands (a file written and synced) leave the frame loop its pace.
    if (poll_debt_us >= static_cast<u64>(TCP_POLL_BUDGET_US)) {
        poll_debt_us -= TCP_POLL_BUDGET_US;
        return;
    }
    const u64 budget = TCP_POLL_BUDGET_US - poll_debt_us;
    poll_debt_us = 0;
    // The owner check of a new connection is paid from the budget too; the
    // request that crosses it completes.
    const u64 started = now_us();
    const u64 deadline = started + budget;
    in_poll = true;
    if (server.client < 0) accept_client();
    if (server.client >= 0) serve_client(deadline);
    if (server.client >= 0 && server.pending_length) flush_pending();
    in_poll = false;
    // A client that ended its side is closed once its requests are answered;
    // the next poll takes the next connection.
    if (server.client >= 0 && server.ended && server.in_start >= server.in_end) close_client();
    say_refusals(now_ms());
    const u64 spent = now_us() - started;
    if (spent > budget) poll_debt_us += spent - budget;
}

void tcp_close() {
    // The last replies (quit's among them) still reach a client that reads.
    for (int waited = 0; waited < kCloseFlushMs && server.client >= 0 && server.pending_length; waited += 50) {
        if (!flush_pending() || !server.pending_length) break;
        poll(nullptr, 0, 50);
    }
    close_client();
    say_refused_count();
    server.refusal_said = false;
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
    poll_debt_us = 0;
}

void tcp_charge_poll(u64 us) { poll_debt_us += us; }

bool tcp_poll_budget_left() { return poll_debt_us < static_cast<u64>(TCP_POLL_BUDGET_US); }

int tcp_command_count() { return command_count; }

u64 tcp_client_serial() { return server.client >= 0 ? server.serial : 0; }

const TcpCommand* tcp_command(int index) { return index >= 0 && index < command_count ? &commands[index] : nullptr; }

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
    if (fields && *fields) tcp_text_add(&f, fields);
    tcp_reply_text(id, &f);
    tcp_text_free(&f);
}

void tcp_reply_error(i32 id, const char* message) {
    char quoted[512];
    tcp_json_quote(message, quoted, sizeof quoted);
    char line[600];
    const int n = std::snprintf(line, sizeof line, "{\"id\":%d,\"ok\":false,\"err\":%s}", id, quoted);
    if (n > 0) send_line(line, std::strlen(line));
}

void tcp_cmd_help(void*, i32 id, const char*) {
    TcpText f;
    tcp_text_init(&f);
    tcp_text_add(&f, "\"commands\":[");
    char summary[512];
    for (int i = 0; i < command_count; ++i) {
        tcp_json_quote(commands[i].summary, summary, sizeof summary);
        tcp_text_addf(&f, "%s{\"name\":\"%s\",\"summary\":%s}", i ? "," : "", commands[i].name, summary);
    }
    tcp_text_add(&f, "]");
    tcp_reply_text(id, &f);
    tcp_text_free(&f);
}

int tcp_choose_port(i64 option, const char* env, bool debug_ini) {
    // A number past the last port would listen on another one once cut to 16
    // bits: such a source gives no port.
    i64 port = option;
    if (port > 65535) {
        std::fprintf(stderr, "[cyc tcp] --tcp %lld is not a port (1-65535); it is ignored\n",
                     static_cast<long long>(port));
        port = 0;
    }
    if (port == 0 && env) {
        port = static_cast<i64>(std::strtoll(env, nullptr, 10));
        if (port > 65535) {
            std::fprintf(stderr, "[cyc tcp] TARVIK_CYC_TCP %lld is not a port (1-65535); it is ignored\n",
                         static_cast<long long>(port));
            port = 0;
        }
    }
    if (port == 0 && debug_ini) port = TCP_DEFAULT_DEBUG_PORT;
    return port < 1 ? 0 : static_cast<int>(port);
}
