// The capture log file: merged with what earlier runs left in it, then written
// anew in one piece so that a failed write never leaves half a log behind.
#pragma once
#include "core/types.h"

// The largest log read or written. The RAM snapshots alone, at their most (256
// for each 1 KB chunk of RAM), come to about 63 MB; past this a log is none of
// ours, and reading it would take the run's time and memory.
constexpr u64 CYC_CAPTURE_LOG_LIMIT = u64{128} << 20;

// Merges the file at `path` into the capture tables and rewrites it; the number of
// instruction-variant lines, or -1 when capturing is off or the file cannot be
// read or written (the reason is printed). Lines of the old file that cannot be
// taken are reported one by one. A log that would grow past the limit is not
// written: the old one stays as it is.
long cyc_capture_log_write(const char* path, const char* program_name);
