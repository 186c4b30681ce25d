// The headless frame loop: set-up of the outputs, one pass per frame (input,
// machine frame, per-frame outputs), the statistics report and the final files.
#pragma once
#include "app/options.h"

struct HeadlessEnd {
    bool outputs_ok;  // false: an output that must be written failed (exit 2)
    bool acccoin;     // the AccuracyCoin driver ran
    bool acccoin_timed_out;
    // Disk programs: frames spent loading and the time they took, and the run's length.
    i64 load_frames;
    double load_seconds;
    double run_seconds;
};

// Opens every output and checks every file the run will write; false (the
// message printed) ends the run with exit 2 before any frame runs.
bool headless_setup(const RunOptions& o);
// The loop, the report and the final files. False when the run must stop with
// exit 2 at once (a scheduled save state failed).
bool headless_run(const RunOptions& o, HeadlessEnd* end);
// After the final saves: the AccuracyCoin report and its exit code (0 or 1).
int headless_acccoin_verdict(const HeadlessEnd& end);
// After the final disk save: the disk add-on's two report lines (nothing for a cartridge).
void headless_disk_report(const RunOptions& o, const HeadlessEnd& end);
// Closes whatever a refused run left open.
void headless_teardown();
