// A polite end asked of the run by a signal: the terminal it was started from
// closed (SIGHUP), Ctrl-C (SIGINT), a desktop's or a service manager's
// SIGTERM. The handler only notes the signal; the frame loops (the headless
// run's, the window's, the launcher's) read the note and end at their next
// frame, so the saves and the exit dump are written as at any other end.
//
// The programs the game starts (an error box, a file picker, the desktop's URL
// opener) are not the game: they begin with the end signals at their defaults,
// so that a signal sent to one ends it, and while the game waits for one the
// end signals it gets are passed on to it.
#pragma once
#include <spawn.h>

#include <csignal>

// The first such signal's number; 0 while none came.
inline volatile std::sig_atomic_t end_signal_received = 0;

// Catches the three for the whole process, each where it is not ignored (a
// run under nohup keeps its SIGHUP ignored). Called by the program's entry
// only: a test's own run of the start-up keeps its signals as they are.
void end_signals_catch();

// In a child the game forked, before anything else (it calls only what is
// safe there): the end signals back at their defaults, SIGPIPE and SIGXFSZ
// (which the game ignores, its writes failing instead) too, and no signal
// blocked. An end signal ignored when the game started stays ignored: the
// programs of a run under nohup are under it too.
void end_signals_child_reset();

// The same for a program started by posix_spawn: sets `attr`'s signals to
// default and its empty mask. False when the attributes could not be set.
bool end_signals_spawn_attr(posix_spawnattr_t* attr);

// How a child of end_signals_child_run ended.
struct ChildRunEnd {
    bool started = false;
    int code = -1;   // its exit code, when it exited
    int signal = 0;  // the signal that ended it, when one did
};

// Runs `body(ctx)` in a forked child, its signals as end_signals_child_reset
// leaves them, and waits for it; the child's exit code is what `body`
// returns. A program `body` starts that is ended by a signal ends the child by
// the same signal at once: what the program showed was closed, and `body`
// tries nothing after it. While the game waits, an end signal it gets is
// passed to the child. The child ends with the game (a kill -9 too), and the
// programs it starts end with it. A run already asked to end starts no child.
ChildRunEnd end_signals_child_run(int (*body)(void* ctx), void* ctx);
