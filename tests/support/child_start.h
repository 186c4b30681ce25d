// The one way the tests start a child process: whatever a test starts ends
// with the test's process, also when that process is killed (kill -9, a
// terminal's Ctrl-C, ctest's time limit, ctest stopped alone), so that no X
// server, game or tool of a killed run is left running.
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace kt {

// fork() for the tests: 0 in the child, its id in the parent, -1 when none
// could be started. The child is sent `death_signal` when the thread that
// started it ends (a child whose parent ended before it could say so ends at
// once); an X server takes SIGTERM, on which it removes its socket and lock.
// The child begins with the end signals (SIGHUP, SIGINT, SIGQUIT, SIGTERM),
// SIGUSR1 and SIGUSR2, SIGPIPE and SIGXFSZ at their defaults and no signal
// blocked, whatever the test's process was left (nohup, a script's background
// job): a row that sends one depends on nothing its runner chose, and one
// that wants it ignored sets that in the child.
// The child is in the run's process group, as is what it starts in turn
// (unless it leaves the group): before a process's first child, it starts its
// run's guard, a process of its own that, once this process has ended however
// it ended (and ended it when the process that started it ended), ends that
// group, then removes the run's folders and, where the run started an X
// server, the X sockets killed servers left. Called from the thread that
// waits for the child, never a short-lived one.
pid_t start_child(int death_signal = SIGKILL);

// start_child for a child that must hold something from its first step on,
// whichever of it and the test's process runs first after the fork (a signal
// blocked or ignored that a row sends at once, a descriptor, a variable): the
// child does `first` itself, once it begins as above, and says so; the test's
// process is let go only then. 0 in the child (`first` done), its id in the
// test's process, -1 when none could be started or the child could not do
// `first` (false, or it ended or hung there: it is then ended and waited for,
// and why is said on standard error).
pid_t start_child(const std::function<bool()>& first, int death_signal = SIGKILL);

// In a child that has taken on another user's ids, which clears the signal
// start_child set: sets it again; false when `parent`, the child's parent
// before the change, has ended meanwhile (the child is then to end at once).
bool ends_with_parent(pid_t parent, int death_signal = SIGKILL);

// A scratch folder or players' place the run made (`made`; before it exists
// is well), or removed (!`made`): once the run has gone, however, its guard
// removes those still there with all in them. Also a file of GoogleTest's
// captured output (kt::is_capture_file), which the guard removes if it is
// left. A path the guard cannot take (512 bytes or more, or past its
// table's 256) is said, fails the running test and gives false.
bool guard_folder(const std::string& path, bool made);
// An X server the run started (`started`; with no id yet, one it is about to
// start), or one it has ended and waited for: the guard waits for those still
// running to end before it removes the dead sockets, under the X servers'
// start lock, which it takes only for a run that took that lock.
void guard_server(pid_t pid, bool started);
// The X servers' start lock (tests/support/x_server.h) the run takes, and how
// long the guard waits for it, said before it is taken (`held`) and once let
// go: the guard of a run killed while it held it, or with a server not ended,
// takes it to sweep the sockets and removes it as it lets it go, a lock's file
// the killed run left included. False when the path is too long for the guard
// (512 bytes or more); true with no guard (which was said).
bool guard_x_start_lock(const std::string& path, int seconds, bool held);

// A test program's start, before its tests: turns SDL's handlers of SIGINT
// and SIGTERM off in its own process (not in the programs it starts) and
// starts its guard. The program stays the process it was started as (under a
// tool that runs it, valgrind or a debugger, too) and in the process group it
// was started in (a terminal's Ctrl-C, a kill of its group and ctest's time
// limit reach it as they reach any program); it ends when the process that
// started it ends (ctest stopped alone), whichever thread started it.
void begin_run();

// The id of this process's guard, 0 when it has none.
pid_t run_guard();
// The process group this process's children are in, 0 when it has none.
pid_t run_group();

// This test program started afresh with only the tests `filter` names: its
// standard output to /dev/null, `said` (when not -1) as its descriptor 3,
// `env` added to the environment, GoogleTest's own settings (a shard, a
// report file) left out as this run's. Its id, or -1.
pid_t start_test_program(const std::string& filter, const std::vector<std::string>& env, int said = -1);

// Whether process `pid` ends within minutes (process_runs, of
// tests/support/run_facts.h, says it is gone), looked at in counted looks (at
// once but on a machine busy with other work).
bool process_ends(pid_t pid);

}  // namespace kt
