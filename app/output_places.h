// Each output of a run in a place of its own: two outputs that reach one
// file, pipe or FIFO would mix their bytes, or one would put its file in
// place of the one the other writes into; an output that reaches standard
// error while the run's report goes there would take its lines among its
// bytes. Such a run is refused before it starts.
#pragma once
#include "app/options.h"

// Whether every output the command line and the exit dump name, and every
// save, has a place of its own; false with one line for each two that share
// one (or an output and standard error, where `lines_to_stderr` says the
// report goes) said on stderr, naming both.
bool output_places_apart(const RunOptions& o, const char* exit_dump, bool lines_to_stderr);
