// A polite end asked of the run by a signal: the terminal it was started from
// closed (SIGHUP), Ctrl-C (SIGINT), a desktop's or a service manager's
// SIGTERM. The handler only notes the signal; the frame loops (the headless
// run's, the window's, the launcher's) read the note and end at their next
// frame, so the saves and the exit dump are written as at any other end.
//
// The programs the game starts (an error box, a file picker, the desktop's URL
// opener) are not the game: they begin with the end signals at their defaults,
// so that a signal sent to one ends it, and while the game waits for one the
// end signals it gets are passed on to it, and one that does not end by it is
// killed soon after. Each ends with the game however the game ends, kill -9
// too: none is left showing what the game showed.
#pragma once
#include <sys/types.h>

#include <csignal>
#include <string>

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

// The file of program `name` on PATH: the first folder of it (empty fields,
// which would mean the current folder, skipped) where "folder/name" is 1 to
// 511 characters and executable. False without PATH, a name, or such a file.
bool program_on_path(const char* name, std::string* path_out);

// A program the game starts.
struct ProgramStart {
    const char* path = nullptr;   // its file (program_on_path's)
    char* const* argv = nullptr;  // its command line, null-terminated
    char* const* envp = nullptr;  // its environment; the game's own when null
    int fds[3] = {-1, -1, -1};    // its standard input, output and error; -1: the game's own
    // It leads a process group of its own: a terminal's Ctrl-C or hang-up
    // reaches the game alone, which passes it on, and what the game sends it
    // reaches whatever it started too.
    bool own_group = false;
};

// Starts the program in a forked child: its signals as end_signals_child_reset
// leaves them, no other descriptor of the game's, and sent SIGKILL when the
// game ends. The kernel sends that when the *thread* that started it ends,
// so it is started only from a thread that waits for it (end_signals_wait)
// or lives as long as the game. Its id; -1 with errno when it could not be
// started (the exec's own error when the file would not run; ECANCELED once
// the run is asked to end, when no program starts).
pid_t end_signals_spawn(const ProgramStart& start);

// A program that outlives the end signal passed on to it (one that ignores
// it would hold the run's end for ever) is killed this long after it.
constexpr int END_SIGNAL_GRACE_MS = 3000;

// The run's end signal as a wait on one program has passed it on.
struct EndPassOn {
    int passed = 0;       // the signal passed on; 0 while none was
    bool killed = false;  // killed once it outlived END_SIGNAL_GRACE_MS
    long long since_ms = 0;
};

// One look of a wait on child `pid` (not yet waited for): once the run is
// asked to end, its signal is passed on to it once, and SIGKILL follows when
// it is still there END_SIGNAL_GRACE_MS later; both go to its process group
// where it leads one.
void end_signals_pass_on(pid_t pid, EndPassOn* pass);

// Waits for child `pid` (a wait cut short by a signal goes on), passing the
// end signal on as end_signals_pass_on does; `pass`, when given, is what an
// earlier wait on it passed on, and is kept up. Its waitpid status into
// `status`; false when it cannot be waited for.
bool end_signals_wait(pid_t pid, int* status, EndPassOn* pass = nullptr);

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
