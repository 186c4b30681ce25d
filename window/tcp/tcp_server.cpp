// The control port's server: one listener on 127.0.0.1 and up to eight clients
// of the game's own user, read a line at a time from the window's frame loop,
// each complete line handed to the first command of its name. A poll spends a
// bounded time and takes a bounded number of bytes, so no traffic slows the
// game; replies wait in a bounded buffer per client that every poll flushes,
// and a client that stalls gives its place up to one of the same user that
// waits. Connections of other users are closed as they arrive.
#include "window/tcp/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "window/tcp/tcp_files.h"

namespace {

constexpr int kCloseFlushMs = 1000;  // what a last reply may take at shutdown
constexpr size_t kInSize = TCP_CLIENT_POLL_BYTES;
constexpr size_t kFlushAt = 64 * 1024;

struct TcpClient {
    int fd;
    u64 serial;
    char line[TCP_LINE_SIZE];
    int length;
    bool too_long;     // the current line has lost characters
    char in[kInSize];  // bytes received and not yet taken into lines
    size_t in_start, in_end;
    char* pending;  // replies not yet taken by the socket
    size_t pending_length;
    size_t pending_capacity;
    u64 last_request_ms;  // last complete request (or accept, or late reply)
    u64 last_taken_ms;    // last time the socket took reply bytes (or none waited)
    bool held;            // a reply is owed: further requests wait
    bool ended;           // the peer sent its last byte
};

struct TcpServer {
    int listener = -1;
    int port = 0;
    TcpClient clients[TCP_MAX_CLIENTS];
    int current = -1;    // the client replies go to
    int next_first = 0;  // the client served first in the next poll
    // Connections of the game's own user taken from the backlog while every
    // place was taken, oldest first: only these count as waiting.
    int waiting[TCP_LISTEN_BACKLOG];
    int waiting_count = 0;
    // Refusals since the last line said about them, and when that line was.
    u64 refused_unsaid = 0;
    u64 refusal_said_ms = 0;
    bool refusal_said = false;
};

TcpServer server;
bool in_poll = false;
u64 client_serial = 0;
TcpCommand commands[TCP_MAX_COMMANDS];
int command_count = 0;
void (*poll_work)() = nullptr;
// Time the frame loop spent for the port outside its polls (reading a drawn
// picture back for a screenshot): the polls that follow pay it from their budget.
u64 poll_debt_us = 0;

u64 now_us() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<u64>(t.tv_sec) * 1000000u + static_cast<u64>(t.tv_nsec) / 1000u;
}

u64 now_ms() { return now_us() / 1000u; }

void clear_client(TcpClient& c) {
    c.fd = -1;
    c.length = 0;
    c.too_long = false;
    c.in_start = c.in_end = 0;
    c.pending_length = 0;
    c.held = false;
    c.ended = false;
}

void close_client(TcpClient& c) {
    if (c.fd >= 0) close(c.fd);
    clear_client(c);
}

// Sends what the socket takes now; false when the client was lost.
bool flush_pending(TcpClient& c) {
    size_t sent = 0;
    while (sent < c.pending_length) {
        const ssize_t n = send(c.fd, c.pending + sent, c.pending_length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        close_client(c);
        return false;
    }
    if (sent) {
        std::memmove(c.pending, c.pending + sent, c.pending_length - sent);
        c.pending_length -= sent;
        c.last_taken_ms = now_ms();
    }
    return true;
}

// Queues a whole reply line for the current client and sends what its socket takes.
void send_line(const char* text, size_t length) {
    if (server.current < 0) return;
    TcpClient& c = server.clients[server.current];
    if (c.fd < 0) return;
    const size_t need = c.pending_length + length + 1;
    if (need > TCP_PENDING_LIMIT) {
        std::fprintf(stderr, "[cyc tcp] client dropped: it left more than %zu bytes of replies unread\n",
                     TCP_PENDING_LIMIT);
        close_client(c);
        return;
    }
    if (need > c.pending_capacity) {
        size_t cap = c.pending_capacity ? c.pending_capacity : 4096;
        while (cap < need) cap *= 2;
        auto* grown = static_cast<char*>(std::realloc(c.pending, cap));
        if (!grown) return;  // no memory: this reply is lost, the server goes on
        c.pending = grown;
        c.pending_capacity = cap;
    }
    if (c.pending_length == 0) c.last_taken_ms = now_ms();
    std::memcpy(c.pending + c.pending_length, text, length);
    c.pending[c.pending_length + length] = '\n';
    c.pending_length = need;
    // Within a poll the replies leave together after the client's turn, unless
    // they pile up.
    if (!in_poll || c.pending_length >= kFlushAt) flush_pending(c);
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

void handle_line(TcpClient& c) {
    char* line = c.line;
    int n = c.length;
    const bool too_long = c.too_long;
    c.length = 0;
    c.too_long = false;
    line[n] = 0;
    if (looks_like_http(line)) {
        std::fprintf(stderr, "[cyc tcp] a client spoke HTTP; it was dropped unanswered\n");
        close_client(c);
        return;
    }
    c.last_request_ms = now_ms();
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
    // An id is one 32-bit number as the replies print it; a number past that
    // (4294967297, 1e400, 2.5) is refused, never answered under another id.
    i64 id = 0;
    const char* id_value = tcp_json_find(line, "id");
    const bool numeric = id_value && (*id_value == '-' || (*id_value >= '0' && *id_value <= '9'));
    const bool whole = tcp_json_int(line, "id", &id);
    if (!whole) id = 0;
    if ((numeric && !whole) || id < INT32_MIN || id > INT32_MAX) {
        tcp_reply_error(0, "id: a whole number from -2147483648 to 2147483647");
        return;
    }
    const i32 id32 = static_cast<i32>(id);
    for (int i = 0; i < command_count; ++i) {
        if (name[0] && std::strcmp(commands[i].name, name) == 0) {
            if (commands[i].handler) commands[i].handler(commands[i].ctx, id32, line);
            return;
        }
    }
    tcp_reply_error(id32, "unknown command (try help)");
}

// Takes the buffered bytes into lines and runs each complete one, until the
// buffer is empty, the client waits for a reply owed, or the poll's time is
// spent; false when the time is spent.
bool take_lines(TcpClient& c, u64 deadline_us) {
    while (c.fd >= 0 && !c.held && c.in_start < c.in_end) {
        const char ch = c.in[c.in_start++];
        if (ch == '\n') {
            handle_line(c);
            if (now_us() >= deadline_us) return false;
        } else if (c.length < TCP_LINE_SIZE - 1) {
            c.line[c.length++] = ch;
        } else {
            c.too_long = true;
        }
    }
    return true;
}

// One client's share of a poll: at most `budget` bytes read and taken.
// Returns the bytes read; *out_of_time when the poll's time is spent.
size_t serve_client(int index, size_t budget, u64 deadline_us, bool* out_of_time) {
    TcpClient& c = server.clients[index];
    server.current = index;
    size_t read_now = 0;
    *out_of_time = false;
    for (;;) {
        if (!take_lines(c, deadline_us)) {
            *out_of_time = true;
            break;
        }
        if (c.fd < 0 || c.held || c.ended || read_now >= budget) break;
        size_t room = budget - read_now;
        if (room > kInSize) room = kInSize;
        const ssize_t n = recv(c.fd, c.in, room, MSG_DONTWAIT);
        if (n > 0) {
            c.in_start = 0;
            c.in_end = static_cast<size_t>(n);
            read_now += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n == 0) {
            c.ended = true;  // the requests that came before the end are still answered
            break;
        }
        close_client(c);  // a failed read
    }
    if (c.fd >= 0 && c.pending_length) flush_pending(c);
    server.current = -1;
    return read_now;
}

int free_place() {
    for (int i = 0; i < TCP_MAX_CLIENTS; ++i)
        if (server.clients[i].fd < 0) return i;
    return -1;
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

void seat(int place, int fd) {
    TcpClient& c = server.clients[place];
    clear_client(c);
    c.fd = fd;
    c.serial = ++client_serial;
    c.last_request_ms = c.last_taken_ms = now_ms();
}

// Every connection is taken from the backlog and its owner checked before it
// counts for anything: another user's is closed at once; the game user's
// takes a free place, or waits in the server's own queue when none is free.
void accept_clients() {
    // Those that waited take the places that came free, in order.
    while (server.waiting_count > 0) {
        const int place = free_place();
        if (place < 0) break;
        seat(place, server.waiting[0]);
        --server.waiting_count;
        std::memmove(server.waiting, server.waiting + 1, sizeof(int) * static_cast<size_t>(server.waiting_count));
    }
    // A bounded number a poll: a connect flood costs each frame a few owner checks.
    for (int tries = 0; tries < TCP_ACCEPTS_PER_POLL; ++tries) {
        if (server.waiting_count >= TCP_LISTEN_BACKLOG) break;  // the rest stay in the kernel's backlog
        const int fd = accept4(server.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        const long owner = tcp_peer_owner(fd);
        if (owner != static_cast<long>(geteuid())) {
            close(fd);
            refuse(owner);
            continue;
        }
        const int place = free_place();
        if (place >= 0)
            seat(place, fd);
        else
            server.waiting[server.waiting_count++] = fd;
    }
    say_refusals(now_ms());
}

// Ends what is over: a client whose peer finished and that has nothing more to
// take or to answer, and, while a new client waits for a place, one that sent
// no request or took no reply for TCP_STALL_MS.
void end_finished_and_stalled() {
    const bool waiting = server.waiting_count > 0 && free_place() < 0;
    const u64 now = now_ms();
    for (TcpClient& c : server.clients) {
        if (c.fd < 0) continue;
        if (c.ended && !c.held && c.in_start >= c.in_end) {
            if (c.pending_length == 0 || now - c.last_taken_ms > static_cast<u64>(TCP_STALL_MS)) close_client(c);
            continue;
        }
        if (!waiting) continue;
        if (c.pending_length && now - c.last_taken_ms > static_cast<u64>(TCP_STALL_MS)) {
            std::fprintf(stderr, "[cyc tcp] client dropped: it took no reply for %d s while another client waited\n",
                         TCP_STALL_MS / 1000);
            close_client(c);
        } else if (!c.held && now - c.last_request_ms > static_cast<u64>(TCP_STALL_MS)) {
            std::fprintf(stderr, "[cyc tcp] client dropped: it sent no request for %d s while another client waited\n",
                         TCP_STALL_MS / 1000);
            close_client(c);
        }
    }
}

int find_client(u64 serial) {
    if (!serial) return -1;
    for (int i = 0; i < TCP_MAX_CLIENTS; ++i)
        if (server.clients[i].fd >= 0 && server.clients[i].serial == serial) return i;
    return -1;
}

// Late replies nest inside a poll (file work delivered there): the client
// before is restored at the end.
int late_saved = -1;

// An address and port as the kernel's tables print them: the four bytes of an
// IPv4 address as one native-order word, an IPv6 address as four such words.
void table_address(const sockaddr_in& a, bool v6, char* out, size_t size) {
    // The IPv4-mapped form ::ffff:a.b.c.d: bytes 10 and 11 are 0xFF.
    if (v6)
        std::snprintf(out, size, "0000000000000000%08X%08X:%04X", static_cast<unsigned>(htonl(0x0000FFFFu)),
                      static_cast<unsigned>(a.sin_addr.s_addr), ntohs(a.sin_port));
    else
        std::snprintf(out, size, "%08X:%04X", static_cast<unsigned>(a.sin_addr.s_addr), ntohs(a.sin_port));
}

// The owner and inode of the table's entry from `local` to `remote`; false when none.
bool find_entry(const char* table, const char* local, const char* remote, unsigned long* uid, unsigned long* inode) {
    FILE* f = std::fopen(table, "re");
    if (!f) return false;
    char row[512];
    bool found = false;
    while (!found && std::fgets(row, sizeof row, f)) {
        char l[64], r[64];
        unsigned long u = 0, i = 0;
        if (std::sscanf(row, " %*u: %63s %63s %*x %*x:%*x %*x:%*x %*x %lu %*d %lu", l, r, &u, &i) != 4) continue;
        if (strcasecmp(l, local) == 0 && strcasecmp(r, remote) == 0) {
            *uid = u;
            *inode = i;
            found = true;
        }
    }
    std::fclose(f);
    return found;
}

}  // namespace

long tcp_peer_owner(int fd, const char* const* tables) {
    static const char* const kernel[] = {"/proc/net/tcp", "/proc/net/tcp6"};
    const char* const* paths = tables ? tables : kernel;
    sockaddr_in peer{}, self{};
    socklen_t peer_size = sizeof peer, self_size = sizeof self;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&self), &self_size) != 0 || peer.sin_family != AF_INET ||
        self.sin_family != AF_INET)
        return -1;
    for (int v6 = 0; v6 < 2; ++v6) {
        char local[64], remote[64];
        table_address(peer, v6 != 0, local, sizeof local);
        table_address(self, v6 != 0, remote, sizeof remote);
        unsigned long uid = 0, inode = 0;
        if (!find_entry(paths[v6], local, remote, &uid, &inode)) continue;
        // A socket whose program closed it lingers with no inode and user 0.
        return inode ? static_cast<long>(uid) : -1;
    }
    return -1;
}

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
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, TCP_LISTEN_BACKLOG) != 0) {
        close(fd);
        return false;
    }
    for (TcpClient& c : server.clients) clear_client(c);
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
    u64 budget = TCP_POLL_BUDGET_US;
    const u64 paid = poll_debt_us < budget ? poll_debt_us : budget;
    poll_debt_us -= paid;
    budget -= paid;
    // With the budget spent each client still has one request run.
    const u64 deadline = now_us() + budget;
    in_poll = true;
    tcp_files_finish();
    if (poll_work) poll_work();
    for (TcpClient& c : server.clients)
        if (c.fd >= 0 && c.pending_length) flush_pending(c);
    accept_clients();
    // Clients take turns at being served first, each to its share of the bytes.
    size_t bytes = 0;
    const int first = server.next_first;
    server.next_first = (first + 1) % TCP_MAX_CLIENTS;
    for (int k = 0; k < TCP_MAX_CLIENTS && bytes < TCP_POLL_BYTES; ++k) {
        const int i = (first + k) % TCP_MAX_CLIENTS;
        if (server.clients[i].fd < 0) continue;
        size_t share = TCP_POLL_BYTES - bytes;
        if (share > TCP_CLIENT_POLL_BYTES) share = TCP_CLIENT_POLL_BYTES;
        bool out_of_time = false;
        bytes += serve_client(i, share, deadline, &out_of_time);
        if (out_of_time) break;
    }
    for (TcpClient& c : server.clients)
        if (c.fd >= 0 && c.pending_length) flush_pending(c);
    in_poll = false;
    end_finished_and_stalled();
}

void tcp_close() {
    // File work still running is finished and answered.
    tcp_files_stop();
    // The last replies (quit's among them) still reach a client that reads.
    for (int waited = 0; waited < kCloseFlushMs; waited += 50) {
        bool left = false;
        for (TcpClient& c : server.clients)
            if (c.fd >= 0 && c.pending_length && flush_pending(c) && c.pending_length) left = true;
        if (!left) break;
        poll(nullptr, 0, 50);
    }
    for (TcpClient& c : server.clients) close_client(c);
    for (int i = 0; i < server.waiting_count; ++i) close(server.waiting[i]);
    server.waiting_count = 0;
    say_refused_count();
    server.refusal_said = false;
    if (server.listener >= 0) close(server.listener);
    server.listener = -1;
    server.port = 0;
    server.current = -1;
}

void tcp_reset() {
    tcp_close();
    for (TcpClient& c : server.clients) {
        std::free(c.pending);
        c.pending = nullptr;
        c.pending_capacity = 0;
    }
    command_count = 0;
    poll_work = nullptr;
    poll_debt_us = 0;
}

void tcp_set_poll_work(void (*work)()) { poll_work = work; }

void tcp_charge_poll(u64 us) { poll_debt_us += us; }

bool tcp_poll_budget_left() { return poll_debt_us < static_cast<u64>(TCP_POLL_BUDGET_US); }

int tcp_command_count() { return command_count; }

u64 tcp_client_serial() {
    if (server.current < 0) return 0;
    const TcpClient& c = server.clients[server.current];
    return c.fd >= 0 ? c.serial : 0;
}

bool tcp_client_connected(u64 serial) { return find_client(serial) >= 0; }

void tcp_hold_client() {
    if (server.current >= 0) server.clients[server.current].held = true;
}

void tcp_release_client(u64 serial) {
    const int i = find_client(serial);
    if (i < 0) return;
    server.clients[i].held = false;
    server.clients[i].last_request_ms = now_ms();
}

bool tcp_late_begin(u64 serial) {
    late_saved = server.current;
    server.current = find_client(serial);
    return server.current >= 0;
}

void tcp_late_end() {
    server.current = late_saved;
    late_saved = -1;
}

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
    TcpText t;
    tcp_text_init(&t);
    tcp_text_addf(&t, "{\"id\":%d,\"ok\":false,\"err\":", id);
    tcp_text_quote(&t, message);
    tcp_text_add(&t, "}");
    if (!t.failed) send_line(t.data, t.length);
    tcp_text_free(&t);
}

void tcp_cmd_help(void*, i32 id, const char*) {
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
