// The control port's server: one listener on 127.0.0.1 and one client at a
// time, of the game's own user, read a line at a time from the window's frame
// loop, each complete line handed to the first command of its name at once.
// Replies are sent whole as they are made: while the client's socket takes no
// more, the frame loop waits for it. Connections of other users are closed as
// they are taken from the backlog.
#include "window/tcp/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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

constexpr size_t kReadSize = 2048;  // one read from the client

struct TcpServer {
    int listener = -1;
    int port = 0;
    int client = -1;
    u64 serial = 0;  // of the client; counts accepted clients
    char line[TCP_LINE_SIZE];
    int length = 0;
    // Refusals since the last line said about them, and when that line was:
    // other users' clients, and clients gone before they were taken.
    u64 refused_unsaid = 0;
    u64 gone_unsaid = 0;
    u64 refusal_said_ms = 0;
    bool refusal_said = false;
};

TcpServer server;
TcpCommand commands[TCP_MAX_COMMANDS];
int command_count = 0;

u64 now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<u64>(t.tv_sec) * 1000u + static_cast<u64>(t.tv_nsec) / 1000000u;
}

void close_client() {
    if (server.client >= 0) close(server.client);
    server.client = -1;
    server.length = 0;
}

// Sends the bytes whole: while the socket would block, the send is tried again
// as soon as it can take more (the frame loop waits). A failed send loses the
// client and the rest of the reply.
void send_all(const char* bytes, size_t length) {
    size_t sent = 0;
    while (server.client >= 0 && sent < length) {
        const ssize_t n = send(server.client, bytes + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{server.client, POLLOUT, 0};
            while (poll(&p, 1, -1) < 0 && errno == EINTR) {}
            continue;
        }
        close_client();
    }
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

// Reads what the client sent until nothing more is waiting, running each
// complete line as its newline comes.
void serve_client() {
    char in[kReadSize];
    while (server.client >= 0) {
        const ssize_t n = recv(server.client, in, sizeof in, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            close_client();  // the end of the stream, or a failed read
            return;
        }
        for (ssize_t i = 0; i < n && server.client >= 0; ++i) {
            if (in[i] == '\n')
                handle_line();
            else if (server.length < TCP_LINE_SIZE - 1)
                server.line[server.length++] = in[i];
            // past that the line is cut: the rest up to its newline is dropped
        }
    }
}

// A refusal is said in full the first time; those that follow within a second
// of the last line are counted and said as one line a second, so that a flood
// of connections writes a few lines, not one each.
void say_refused_count() {
    if (server.refused_unsaid)
        std::fprintf(stderr, "[cyc tcp] %llu more clients of other users were refused\n",
                     static_cast<unsigned long long>(server.refused_unsaid));
    if (server.gone_unsaid)
        std::fprintf(stderr,
                     "[cyc tcp] %llu more clients were refused that closed before the game took their connection\n",
                     static_cast<unsigned long long>(server.gone_unsaid));
    server.refused_unsaid = server.gone_unsaid = 0;
}

void say_refusals(u64 now) {
    if ((!server.refused_unsaid && !server.gone_unsaid) || now - server.refusal_said_ms < 1000u) return;
    say_refused_count();
    server.refusal_said_ms = now;
}

// owner -1: the client's program closed its socket before the connection was
// taken, so whose it was can no longer be told.
void refuse(long owner) {
    const u64 now = now_ms();
    if (server.refusal_said && (server.refused_unsaid || server.gone_unsaid || now - server.refusal_said_ms < 1000u)) {
        ++(owner < 0 ? server.gone_unsaid : server.refused_unsaid);
        say_refusals(now);
        return;
    }
    if (owner < 0)
        std::fprintf(stderr,
                     "[cyc tcp] a client was refused: it closed before the game took its connection, so the user "
                     "it runs as cannot be told (a client keeps its connection open until the reply comes)\n");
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
    // Each reply leaves as it is made, not held back for the acknowledgement
    // of the one before.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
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
    if (server.client < 0) accept_client();
    if (server.client >= 0) serve_client();
    say_refusals(now_ms());
}

void tcp_close() {
    close_client();
    say_refused_count();
    server.refusal_said = false;
    if (server.listener >= 0) close(server.listener);
    server.listener = -1;
    server.port = 0;
}

void tcp_reset() {
    tcp_close();
    command_count = 0;
}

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
    // The line and its newline in one send: a lone newline sent after it could
    // wait for the client to acknowledge the line.
    tcp_text_add(&t, "}\n");
    if (!t.failed) send_all(t.data, t.length);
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
    char line[601];  // the reply cut to 599 characters, and its newline
    const int n = std::snprintf(line, 600, "{\"id\":%d,\"ok\":false,\"err\":%s}", id, quoted);
    if (n <= 0) return;
    const size_t length = std::strlen(line);
    line[length] = '\n';
    send_all(line, length + 1);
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

int tcp_choose_port(i64 option, const char* env, bool debug_ini, bool quiet) {
    // A number past the last port would listen on another one once cut to 16
    // bits: such a source gives no port.
    i64 port = option;
    if (port > 65535) {
        if (!quiet)
            std::fprintf(stderr, "[cyc tcp] --tcp %lld is not a port (1-65535); it is ignored\n",
                         static_cast<long long>(port));
        port = 0;
    }
    if (port == 0 && env) {
        port = static_cast<i64>(std::strtoll(env, nullptr, 10));
        if (port > 65535) {
            if (!quiet)
                std::fprintf(stderr, "[cyc tcp] TARVIK_CYC_TCP %lld is not a port (1-65535); it is ignored\n",
                             static_cast<long long>(port));
            port = 0;
        }
    }
    if (port == 0 && debug_ini) port = TCP_DEFAULT_DEBUG_PORT;
    return port < 1 ? 0 : static_cast<int>(port);
}
