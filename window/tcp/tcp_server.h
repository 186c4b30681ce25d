// The control port: a line server on the loopback address that the window
// polls once per frame, the table of commands it serves, its replies, and the
// small JSON readers and writers the commands use. One client at a time.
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

// A handler receives the request id and the whole request line and sends
// exactly one reply itself (or none, for a reply it completes later).
using TcpHandler = void (*)(i32 id, const char* line);

struct TcpCommand {
    const char* name;     // the caller's text, never copied
    const char* summary;  // "" when none was given
    TcpHandler handler;
};

// Appends a row; a full table drops it with a message on stderr.
void tcp_register(const char* name, const char* summary, TcpHandler handler);
// 127.0.0.1 only, backlog 1, non-blocking; adds "help" last. False when the
// socket cannot be had (the listener stays closed).
bool tcp_listen(int port);
int tcp_port();
void tcp_poll();
void tcp_close();
// Forgets every command and closes (a fresh run in the same process, as the
// tests make).
void tcp_reset();
int tcp_command_count();
// Counts accepted clients: a reply completed later goes only to the client
// that asked for it.
u64 tcp_client_serial();
const TcpCommand* tcp_command(int index);

// fields: JSON members without braces, inserted as they are; null or "" for none.
void tcp_reply_ok(i32 id, const char* fields);
void tcp_reply_error(i32 id, const char* message);
void tcp_cmd_help(i32 id, const char* line);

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
