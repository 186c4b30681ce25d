// The diagnostics log: one text file per session that, once opened, takes the
// program's own terminal output, every diagnostic line the host reports, a
// heartbeat, the exit code and a line for an abort. Warnings always reach
// stderr, whether a log is open or not.
#pragma once
#include <csignal>
#include <cstdio>

#include "core/types.h"

constexpr int DIAG_PROVIDER_SLOTS = 36;

struct DiagSession {
    FILE* log;              // unbuffered, null while closed
    volatile int crash_fd;  // the log's descriptor while open, else -1 (read by the abort handler)
    int saved_stdout;       // the descriptors as they were while redirected into the log, else -1
    int saved_stderr;
    u32 session_counter;  // incremented before every attempt to open a log
    u8 enabled;
    u8 exit_code_recorded;
    u8 exit_handler_registered;
    u8 stderr_redirected;
    u8 stdout_redirected;
    u64 last_frame;
    u64 last_cycles;
    u16 last_pc;
    struct sigaction previous_abort;
    void* provider_copy[DIAG_PROVIDER_SLOTS];
    void* const* wrapped;
};
extern DiagSession diag_session;

// Switches the log on, opens it and records that the program started.
void diag_startup();
// Opens a log when none is open; true when one is open afterwards.
bool diag_open();
bool diag_open_if_enabled();
bool diag_is_open();
void diag_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text as given (the caller supplies the newline), always on stderr.
void diag_warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void diag_heartbeat(u64 frame, u64 cycles, u16 pc);
void diag_exit_code(int code);
// Closes the log and gives stdout and stderr back.
void diag_stop();

// One feature of the launcher's mod provider, as the provider fills it.
#include "launcher/api/mod_provider.h"

// The launcher's mod-provider table (36 pointer-sized slots, slot 0 its
// context). Returns a copy whose commit and feature-toggle slots also log what
// they do, or null for a null table (always null in this program).
void* const* diag_wrap_host_callbacks(void* const* table);
