// A polite end asked of the run by a signal: the terminal it was started from
// closed (SIGHUP), Ctrl-C (SIGINT), a desktop's or a service manager's
// SIGTERM. The handler only notes the signal; the frame loops (the headless
// run's, the window's, the launcher's) read the note and end at their next
// frame, so the saves and the exit dump are written as at any other end.
#pragma once
#include <csignal>

// The first such signal's number; 0 while none came.
inline volatile std::sig_atomic_t end_signal_received = 0;

// Catches the three for the whole process, each where it is not ignored (a
// run under nohup keeps its SIGHUP ignored). Called by the program's entry
// only: a test's own run of the start-up keeps its signals as they are.
void end_signals_catch();
