// The capture log file: merged with what earlier runs left in it, then written
// anew in one piece so that a failed write never leaves half a log behind.
#pragma once
#include "core/types.h"

// The largest log read or written: 32,768 instruction lines, 256 code records
// of each of the 34 RAM chunks (a data line of 2,052 digits and up to 1,024
// starts) take some 64 MiB; the rest is room for the volatile stores. A bigger
// file is no capture log, and reading it would take the run's time and memory.
constexpr u64 CYC_CAPTURE_LOG_LIMIT = u64{128} << 20;

// Merges the file at `path` into the capture tables and rewrites it (what is
// no file of the log's own, a pipe or standard output, takes this run's log
// alone, unread); the number of instruction-variant lines, or -1 when capturing is off or the file cannot be
// read or written, with the reason in `why` (an earlier log that cannot be
// read, or a log that would grow too large, is also said on stderr). Lines of
// the old file that cannot be taken are reported one by one. A log that would
// grow past the limit is not written: the old one stays as it is.
long cyc_capture_log_write(const char* path, const char* program_name, char* why = nullptr, size_t why_size = 0);
