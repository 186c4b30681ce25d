// The project's programs run as child processes of a test: started as a
// headless run wants them, and waited for while they still work.
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/run_facts.h"

namespace kt {

// Starts the program args[0] (args: its whole command line) under SDL's dummy
// drivers, with no launcher and no replay recording, and with none of the
// test's own SDL_ or TARVIK_ settings; its stdout goes to /dev/null and its
// stderr to `err_path`. The child's id, -1 when it could not be started.
pid_t spawn_headless(const std::vector<std::string>& args, const std::string& err_path);
// Starts the program words[0] (words: its whole command line) in `dir`, its
// working folder, with headless_environment(env): its standard input
// /dev/null, its standard output and error the files out.txt and err.txt
// there, its signals as start_child leaves them. `before`, when given, runs in
// the child first (a player taken on, say); false from it ends the child with
// 126. The child's id, -1 when it could not be started.
pid_t launch_in(const std::string& dir, std::vector<std::string> words, const std::vector<std::string>& env,
                const std::function<bool()>& before = {});
// The environment spawn_headless gives its child: the test's own, less its
// SDL_ and TARVIK_ settings, with the dummy drivers, no launcher and no replay
// recording.
std::vector<std::string> headless_environment();
// The same with `changes`: each "NAME=VALUE" in place of NAME's setting, and
// each "NAME" alone (no '=') taking NAME's setting away.
std::vector<std::string> headless_environment(const std::vector<std::string>& changes);

// A wait on a child follows its work, not the clock: a child that still uses
// processor time is waited for, however slowly a loaded machine under the
// sanitizers runs it, and one that ended is seen at once. It is given up (the
// child killed) only when the child used no processor time at all for
// `idle_ms` (it waits for ever on something), or has kept working for
// `limit_ms` (a loop that never ends; the test's own time limit is longer).
// A child ready to run but given no processor (a busy machine's doing) is not
// idle. The child's work counts that of the programs it started; those go
// with it when it is ended. A bound on the work a run may take is `work_ms`
// of processor time (0: none): a loaded machine stretches the time the run
// takes, not the work it does.
struct ChildWait {
    int idle_ms = 120000;
    int limit_ms = 600000;
    int work_ms = 0;
};

// How a waited-for child ended.
struct ChildEnd {
    bool ended = false;  // by itself; otherwise the wait ended it, and `why` says why
    int status = 0;      // waitpid's status
    std::string why;
    // Its exit code; -2 when a signal ended it, -1 when the wait had to.
    int code() const;
};

// What /proc says of process `pid` where it runs (process_state of
// tests/support/run_facts.h); false when it is gone (a zombie too) or cannot
// be judged.
bool process_stat(pid_t pid, ProcessStat* out);
// Every process /proc lists now that runs.
std::vector<ProcessStat> processes_now();
// The processes under `top` (its children, theirs, ...) in `all`; not `top`.
std::vector<pid_t> processes_under(pid_t top, const std::vector<ProcessStat>& all);

// Processor time (user and system, in clock ticks) the process and every
// process under it have used; -1 when it cannot be read (no /proc).
long long cpu_ticks(pid_t pid);

// The work of a process and of every process under it at one look: the
// processor time they used (cpu_ticks), and whether a thread of theirs is ready
// to run (or running).
struct Work {
    long long ticks = -1;
    bool ready = false;
};
Work work_of(pid_t pid);

// The look a wait on a child takes between its other looks (for its end, or
// for what it should say): whether to give the child up, as ChildWait says.
// Its work is read a few times a second, and the child is judged idle only by
// those reads: `idle_ms` apart, with its processor time unchanged, and none
// finding it ready to run.
class WorkWatch {
public:
    explicit WorkWatch(pid_t pid, const ChildWait& wait = {});
    // "" while the child is to be waited for; else why not.
    std::string given_up();

private:
    using Clock = std::chrono::steady_clock;
    pid_t pid_;
    ChildWait wait_;
    Clock::time_point began_, last_work_, last_look_;
    long long first_ticks_, ticks_;
};

// Kills the child and every process under it, and waits for the child; its
// waitpid status.
int end_child_tree(pid_t pid);

// Waits for the child as ChildWait says, looking every 20 ms, or between two
// calls of `between` when one is given (a frame drawn while a tool types, say).
// Where its processor time cannot be read only `limit_ms` applies.
ChildEnd wait_while_working(pid_t pid, const ChildWait& wait = {}, const std::function<void()>& between = {});

// wait_while_working(pid).code().
int wait_exit_code(pid_t pid);

// A read of what a child writes (a pipe, a FIFO) follows the writer, not the
// clock: it waits as long as bytes keep coming, and is given up only when none
// came for `quiet_ms` (a writer that hangs, or waits on something for ever),
// or after `limit_ms` in all (one that never stops).
struct ReadWait {
    int quiet_ms = 180000;
    int limit_ms = 600000;
};

// What a bounded read heard.
struct Heard {
    std::string text;        // what came (a line without its line feed)
    bool line = false;       // the line's feed came
    bool ended = false;      // the end of the file came (every writer has gone)
    std::string given_up;    // why it was given up, with what came; "" when it was not
};

// Reads `fd` to its first line feed (`to_line`, a byte at a time: what
// follows stays for the next read) or to its end of file, as ReadWait says.
// The caller says `given_up` and ends the writer when the read was given up.
Heard read_within(int fd, bool to_line, const ReadWait& wait = {});

// A process the test did not wait for itself (a grandchild, a guard, a
// program under a game), held by a pidfd so that a signal the test sends
// reaches that process or none: never one given its id after it ended and
// another process waited for it (ids come back within minutes on a busy
// machine). It is held by its id while the id is known to be its: a child of
// the test's not yet waited for, one whose parent has just named it and waits
// for it, or one whose start (ProcessStat::start) is known, which the process
// of that id must then have. Where no pidfd can be had (a kernel without
// them) the id alone is used, as before pidfds.
class HeldProcess {
public:
    HeldProcess() = default;
    explicit HeldProcess(pid_t pid, unsigned long long start = 0);
    HeldProcess(HeldProcess&& other) noexcept;
    HeldProcess& operator=(HeldProcess&& other) noexcept;
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;
    ~HeldProcess();
    pid_t pid() const { return pid_; }
    // Whether it has ended (a zombie has), the kernel's word; a process whose
    // id was another's by the time it was to be held has.
    bool ended() const;
    // Whether it ends within `looks` looks of 10 ms (minutes of them unless
    // told).
    bool ends(int looks = 18000) const;
    // Sends `sig` to it unless it has ended.
    void signal(int sig = SIGKILL) const;

private:
    enum class How { none, pidfd, id, gone };
    pid_t pid_ = 0;
    int fd_ = -1;
    How how_ = How::none;
};

// Each process under `top` now (processes_under), held by its id and start.
std::vector<HeldProcess> hold_processes_under(pid_t top);

// The looks of 10 ms a wait gives an end that comes at once (a kill's, a
// death signal's: milliseconds, even on a loaded machine): a minute's worth,
// so that an end that never comes fails its row within about a minute
// instead of holding it.
constexpr int kPromptEndLooks = 6000;

// Looks of 10 ms until none of `pids` runs (process_runs: a zombie counts as
// gone), for an end that comes at once: kPromptEndLooks of them at most. How
// many it took, -1 when some is still there then.
int looks_until_gone(const std::vector<pid_t>& pids);
// The same for processes held.
int looks_until_gone(const std::vector<HeldProcess>& held);
// What is left of the processes held, for a row to say: each one's id, name,
// state and parent, and whether a SIGKILL waits for it (one sent that it has
// not yet taken); "" when none is left.
std::string left_of(const std::vector<HeldProcess>& held);
// What a row found left of `pids`: ended with SIGKILL, so that no process
// outlives the test. A process not held may have ended and its id been given
// to another by now: only the test's own children not yet waited for are
// safe here; the others are held (below).
void end_left(const std::vector<pid_t>& pids);
// What a row found left of the processes held: ended with SIGKILL.
void end_left(const std::vector<HeldProcess>& held);

}  // namespace kt
