// Boot-timing marks on stderr, from the monotonic clock. The decision whether
// timing is on is taken once per process, at the first mark.
#include "launcher/core/boot_timing.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

enum BootTiming { BOOT_UNDECIDED, BOOT_ON, BOOT_OFF };

BootTiming g_state = BOOT_UNDECIDED;
double g_start_ms = 0.0;
double g_prev_ms = 0.0;

bool now_ms(double* out) {
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
    *out = double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1.0e6;
    return true;
}

void decide() {
    const char* v = std::getenv("PSX_LAUNCHER_BOOT_TIMING");
    if (!v || !*v) v = std::getenv("TVQ_BOOT_TIMING");
    if (!v || !*v || v[0] == '0') {
        g_state = BOOT_OFF;
        return;
    }
    double t;
    if (!now_ms(&t)) {
        g_state = BOOT_OFF;
        return;
    }
    g_start_ms = g_prev_ms = t;
    g_state = BOOT_ON;
}

}  // namespace

void boot_mark(const char* label) {
    if (g_state == BOOT_UNDECIDED) decide();
    if (g_state != BOOT_ON) return;
    double t;
    if (!now_ms(&t)) return;
    std::fprintf(stderr, "[boot-timing] +%7.1f ms  total %7.1f ms  %s\n", t - g_prev_ms, t - g_start_ms,
                 label && *label ? label : "?");
    g_prev_ms = t;
    std::fflush(stderr);
}
