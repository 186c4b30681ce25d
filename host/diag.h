// The diagnostics log as the start-up and the game bridge use it: log lines
// (written only while a session log is open), warnings that always reach stderr,
// the last frame seen, and the exit record.
#pragma once
#include "core/types.h"

struct DiagSession {
    void* log;              // FILE*, null while closed
    u8 exit_code_recorded;
    u64 last_frame;
    u64 last_cycles;
    u16 last_pc;
};
extern DiagSession diag_session;

bool diag_is_open();
void diag_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void diag_warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void diag_heartbeat(u64 frame, u64 cycles, u16 pc);
void diag_exit_code(int code);

// The launcher's mod-provider table (36 pointer-sized slots); this program has
// no provider, so the table handed over is null and so is the result.
void* const* diag_wrap_host_callbacks(void* const* table);
