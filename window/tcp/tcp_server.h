// The control port: a line server on the loopback address that the window
// polls once per frame, the table of commands it serves, its replies, and the
// small JSON readers and writers the commands use. One client is served at a
// time, only of the user who runs the game; every request it sent is answered
// in the poll that reads it.
#pragma once
#include <cstddef>

#include "core/types.h"

constexpr int TCP_MAX_COMMANDS = 128;
constexpr int TCP_LINE_SIZE = 8192;  // a request line holds at most 8,191 characters
constexpr int TCP_NAME_SIZE = 64;    // a command name holds at most 63 characters
constexpr int TCP_DEFAULT_DEBUG_PORT = 4370;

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
// 127.0.0.1 only, a backlog of one, non-blocking; adds "help" last. False when
// the socket cannot be had (the listener stays closed).
bool tcp_listen(int port);
int tcp_port();
// Without a client, takes one connection from the backlog: another user's (or
// one whose owner cannot be told) is closed unanswered and said on stderr (the
// first in full, then at most a line a second with the count). Then reads
// what the client sent until nothing more is waiting and runs every complete
// request line at once, each reply sent whole before the next line is run.
// Further connections wait in the backlog until the client is gone.
void tcp_poll();
void tcp_close();
// Forgets every command and closes (a fresh run in the same process, as the
// tests make).
void tcp_reset();
int tcp_command_count();
// The connected client: a number counting accepted clients, never reused; 0
// when there is none. A reply completed later goes to the client only while
// this is still the one that asked.
u64 tcp_client_serial();
const TcpCommand* tcp_command(int index);

// The user that owns the socket at the far end of a loopback connection, asked
// of the kernel for that one socket (an IPv4 one, or an IPv6 one that reached
// us at a mapped address). -1 when there is no such socket, its program closed
// it, or the kernel cannot be asked.
long tcp_peer_owner(int fd);

// fields: JSON members without braces, inserted as they are; null or "" for none.
void tcp_reply_ok(i32 id, const char* fields);
void tcp_reply_error(i32 id, const char* message);
void tcp_cmd_help(void* ctx, i32 id, const char* line);

// Which port the window opens: the --tcp value; when that is 0, the number
// TARVIK_CYC_TCP (env, may be null) starts with; when still 0, 4370 if
// debug.ini lies beside the executable. 0 (no control port) for anything below
// 1. A source naming a number past 65535 gives no port, said on stderr
// (unless `quiet`).
int tcp_choose_port(i64 option, const char* env, bool debug_ini, bool quiet = false);

// JSON readers. The line is not parsed: a member is found by the first double
// quote that is followed by the key, a closing quote, blanks or tabs, a colon
// and blanks or tabs, wherever it stands (inside another member's text too).
// The result of find is the value's first character, or null.
const char* tcp_json_find(const char* line, const char* key);
// A value that begins with a double quote, copied up to the closing quote, the
// end of the line or size-1 characters (cut, still true); backslash n gives a
// newline, a backslash before any other character gives that character.
bool tcp_json_string(const char* line, const char* key, char* out, size_t size);
// One leading double quote skipped, then a number in decimal, 0x hexadecimal
// or 0 octal with an optional sign, as far as its digits go; false without a
// digit.
bool tcp_json_int(const char* line, const char* key, i64* out);
// A value beginning with true or 1 gives 1, with false or 0 gives 0; anything
// else is false and leaves *out alone.
bool tcp_json_bool(const char* line, const char* key, u8* out);
// The text as a JSON string literal into a fixed buffer, always closed: a
// backslash before quotes and backslashes, \n, \u00XX for other control bytes,
// the rest as it is; input stops once fewer than 8 bytes of room would remain.
// Size 1 or 2 gives "" (no quotes), size 0 nothing.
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
// Appends the text as a JSON string literal, quoted as tcp_json_quote does
// (null gives "").
void tcp_text_quote(TcpText* t, const char* text);
// The ok reply with the text's members; nothing is sent when the text failed.
void tcp_reply_text(i32 id, const TcpText* fields);
