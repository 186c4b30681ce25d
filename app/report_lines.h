// Where the run's own lines go (its report, its notes on what it loaded): on
// standard output, unless an output of the run is sent there, which then holds
// the output's bytes alone and the lines go to standard error.
#pragma once
#include "app/options.h"

// Whether an output the command line or the exit dump names, or the
// window's settings file, reaches the process's standard output: by a name for its descriptor (/dev/stdout,
// /dev/fd/1, /proc/self/fd/1), or as the same file, pipe or FIFO.
bool report_outputs_reach_stdout(const RunOptions& o, const char* exit_dump);
// Sends what the run prints on standard output to standard error instead,
// until report_lines_restore.
void report_lines_to_stderr();
void report_lines_restore();
