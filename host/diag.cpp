// Diagnostics lines. No code path of this program opens a session log yet, so
// log lines go nowhere while warnings still go to stderr; the last frame, cycle
// count and PC are kept for the exit record all the same.
#include "host/diag.h"

#include <cstdarg>
#include <cstdio>

DiagSession diag_session;

bool diag_is_open() { return diag_session.log != nullptr; }

void diag_log(const char* format, ...) {
    FILE* log = static_cast<FILE*>(diag_session.log);
    if (!log) return;
    std::fputs("[diagnostics] ", log);
    va_list ap;
    va_start(ap, format);
    std::vfprintf(log, format, ap);
    va_end(ap);
    std::fputc('\n', log);
    std::fflush(log);
}

void diag_warn(const char* format, ...) {
    FILE* log = static_cast<FILE*>(diag_session.log);
    if (log) {
        va_list ap;
        va_start(ap, format);
        std::vfprintf(log, format, ap);
        va_end(ap);
        std::fflush(log);
    }
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fflush(stderr);
}

void diag_heartbeat(u64 frame, u64 cycles, u16 pc) {
    if (!diag_session.log) return;
    diag_session.last_frame = frame;
    diag_session.last_cycles = cycles;
    diag_session.last_pc = pc;
    if (frame == 1 || frame % 300 == 0)
        diag_log("heartbeat frame=%llu cycles=%llu pc=%04X", static_cast<unsigned long long>(frame),
                 static_cast<unsigned long long>(cycles), pc);
}

void diag_exit_code(int code) {
    diag_session.exit_code_recorded = 1;
    diag_log("exit code=%d frame=%llu cycles=%llu pc=%04X", code,
             static_cast<unsigned long long>(diag_session.last_frame),
             static_cast<unsigned long long>(diag_session.last_cycles), diag_session.last_pc);
}

void* const* diag_wrap_host_callbacks(void* const* table) {
    // The wrappers only add log lines, and no log can be open in this program, so
    // a provider passes through as it is (null in this program).
    return table;
}
