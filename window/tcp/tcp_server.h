// The control port: a line server on the loopback address that the window
// polls once per frame, the table of commands it serves, its replies, and the
// small JSON readers and writers the commands use. Only the user who runs the
// game is served, several clients at once, within a budget per poll.
#pragma once
#include <cstddef>

#include "core/types.h"

constexpr int TCP_MAX_COMMANDS = 128;
constexpr int TCP_LINE_SIZE = 8192;  // a request line holds at most 8,191 characters
constexpr int TCP_NAME_SIZE = 64;    // a command name holds at most 63 characters
// Replies waiting for a client that does not read them; past this the client
// is dropped so that the game never waits on it.
constexpr size_t TCP_PENDING_LIMIT = 256 * 1024;
constexpr int TCP_DEFAULT_DEBUG_PORT = 4370;
constexpr int TCP_MAX_CLIENTS = 8;       // served at once, each with its own buffers
constexpr int TCP_LISTEN_BACKLOG = 16;   // connections the kernel keeps, and the game user's that wait for a place
constexpr int TCP_ACCEPTS_PER_POLL = 8;  // connections taken from the backlog and checked in one poll
// A client that sent no request, or left its replies untaken, this long gives
// its place up to a client that waits for one.
constexpr int TCP_STALL_MS = 3000;
// What one poll spends at most: commands are run until this much time has gone
// (the command that crosses it completes), and no more bytes are taken from
// the clients than these; the rest waits for the next poll.
constexpr int TCP_POLL_BUDGET_US = 4000;
constexpr size_t TCP_POLL_BYTES = 64 * 1024;
constexpr size_t TCP_CLIENT_POLL_BYTES = 16 * 1024;

// A handler receives its row's context, the request id and the whole request
// line and sends exactly one reply itself (or none, for a reply it completes
// later).
using TcpHandler = void (*)(void* ctx, i32 id, const char* line);

struct TcpCommand {
    const char* name;     // the caller's text, never copied
    const char* summary;  // "" when none was given
    TcpHandler handler;   // never null in the table
    void* ctx;            // handed first to the handler
};

// Appends a row; a full table drops it with a message on stderr, a null
// handler is not taken.
void tcp_register(const char* name, const char* summary, TcpHandler handler, void* ctx = nullptr);
// 127.0.0.1 only, non-blocking; adds "help" last. False when the socket
// cannot be had (the listener stays closed).
bool tcp_listen(int port);
int tcp_port();
// Takes new clients, refusing those of any other user than the game's own
// (closed unanswered, said on stderr: the first in full, then at most a line
// a second with the count), runs the requests that arrived within
// the poll's budget, sends what replies the sockets take, delivers the file
// work that finished and drops clients that stall while another waits.
void tcp_poll();
// Finishes the file work, gives the last replies a moment to leave, closes.
void tcp_close();
// Forgets every command and closes (a fresh run in the same process, as the
// tests make).
void tcp_reset();
int tcp_command_count();
// Work each poll does first, as the file work is delivered: answers that
// waited on other threads (null for none; tcp_reset forgets it).
void tcp_set_poll_work(void (*work)());
// Work for the port done on the frame loop outside a poll (a screenshot's
// read-back) is charged to the polls that follow, which run that much less;
// no budget is left while the charge is at least one poll's.
void tcp_charge_poll(u64 us);
bool tcp_poll_budget_left();
// The client whose request is being handled (or whom tcp_late_begin chose):
// a number counting accepted clients, never reused; 0 when there is none.
u64 tcp_client_serial();
bool tcp_client_connected(u64 serial);
// Called by a handler that answers later: the current client's further
// requests wait until tcp_release_client, so its replies keep their order.
void tcp_hold_client();
void tcp_release_client(u64 serial);
// Directs the replies that follow to the client `serial` (a request answered
// later); false when it has gone, and replies go nowhere. tcp_late_end goes
// back to the client before.
bool tcp_late_begin(u64 serial);
void tcp_late_end();
const TcpCommand* tcp_command(int index);

// The user that owns the socket at the far end of a loopback connection, from
// the kernel's tables of TCP sockets (/proc/net/tcp, and /proc/net/tcp6 for a
// peer that connected through an IPv6 socket): the entry whose local end is
// the peer's address and whose remote end is ours. -1 when no entry matches or
// the socket has no owner any more (its program closed it). `tables` replaces
// the two paths (tests); null for the kernel's.
long tcp_peer_owner(int fd, const char* const* tables = nullptr);

// fields: JSON members without braces, inserted as they are; null or "" for none.
void tcp_reply_ok(i32 id, const char* fields);
void tcp_reply_error(i32 id, const char* message);
void tcp_cmd_help(void* ctx, i32 id, const char* line);

// Which port the window opens: the --tcp value (-1 means none was wanted),
// else TARVIK_CYC_TCP (env, may be null), else 4370 when debug.ini lies beside
// the executable; 0 for none. *opened_by names the source ("TARVIK_CYC_TCP" or
// "debug.ini") when the port was not asked for on the command line, else null.
int tcp_choose_port(i64 option, const char* env, bool debug_ini, const char** opened_by);

// JSON readers. The line must be one well-formed JSON object; a key matches
// only a member of that object (the first of its name), never text inside a
// value. Numbers are decimal or 0x hexadecimal integers; texts take every
// JSON escape and are refused, not cut, when they do not fit.
const char* tcp_json_find(const char* line, const char* key);
bool tcp_json_string(const char* line, const char* key, char* out, size_t size);
bool tcp_json_int(const char* line, const char* key, i64* out);
bool tcp_json_bool(const char* line, const char* key, u8* out);
// The text as a JSON string literal into a fixed buffer, always closed: input
// stops at a whole character once fewer than 8 bytes of room would remain.
void tcp_json_quote(const char* text, char* out, size_t size);
// As tcp_json_quote for size above 2; size 1 or 2 gives "" (no quotes).
void tcp_json_quote_n(const char* text, char* out, size_t size);

// A reply text that grows as needed; a failed allocation marks it failed and
// the reply is then not sent.
struct TcpText {
    char* data;
    size_t length;
    size_t capacity;
    bool failed;
};
void tcp_text_init(TcpText* t);
void tcp_text_free(TcpText* t);
void tcp_text_add(TcpText* t, const char* text);
void tcp_text_addf(TcpText* t, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends the text as a JSON string literal (null gives "").
void tcp_text_quote(TcpText* t, const char* text);
// The ok reply with the text's members; nothing is sent when the text failed.
void tcp_reply_text(i32 id, const TcpText* fields);
