// Child processes of the tests: started with a cleaned environment, and a
// wait that follows the child's processor time and ends in a kill only when
// the child has stopped working (or never stops).
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "tests/support/child_start.h"

// Starts programs as children, follows them through /proc, and ends them together with what they
// started. The launch functions hand back a process id; wait_while_working then alternates a
// non-blocking waitpid with WorkWatch, which sums the ticks of the child's whole tree, and calls
// end_child_tree once a limit is passed. The HeldProcess functions tie an id to one process
// through a pidfd, so that a later signal or check cannot land on another that took the number.
// Descendants must be collected while their parent still lives, because orphans get a new parent
// and drop out of the tree.
extern char** environ;

namespace kt {

// The fixed settings come first and every inherited SDL_ or TARVIK_ variable is dropped, so an
// SDL_VIDEODRIVER=x11 in the caller's environment cannot stand beside the dummy one.
std::vector<std::string> headless_environment() {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TARVIK_NO_LAUNCHER=1",
                                    "TARVIK_REPLAY_RECORD=0"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "SDL_", 4) != 0 && std::strncmp(*e, "TARVIK_", 7) != 0) env.push_back(*e);
    return env;
}

// Changes are applied in order: "NAME=value" replaces a variable, and a bare "NAME" only removes
// it, the fixed settings included.
std::vector<std::string> headless_environment(const std::vector<std::string>& changes) {
    std::vector<std::string> env = headless_environment();
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        // The "=" belongs to the compared prefix, so a change of HOME leaves HOMEPAGE alone.
        std::erase_if(env, [&](const std::string& v) { return v.rfind(name + "=", 0) == 0; });
        if (change.find('=') != std::string::npos) env.push_back(change);
    }
    return env;
}

// args[0] must be a path, since execve searches no PATH. The pointer arrays borrow from the local
// strings and are built before the child starts. A file that cannot be opened or a failed exec
// shows as exit code 127.
pid_t spawn_headless(const std::vector<std::string>& args, const std::string& err_path) {
    std::vector<std::string> words = args;
    std::vector<std::string> env = headless_environment();
    std::vector<char*> argv, envp;
    for (std::string& a : words) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = start_child();
    if (pid == 0) {
        const int out = open("/dev/null", O_WRONLY);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
        // otherwise be run or written twice.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Exit code 126 means `before` refused, 127 that a file, the directory or the exec failed.
// `before` runs in the child, ahead of the redirection, so what it prints still goes to the
// parent's files.
pid_t launch_in(const std::string& dir, std::vector<std::string> words, const std::vector<std::string>& env,
                const std::function<bool()>& before) {
    std::vector<std::string> settings = headless_environment(env);
    auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> out;
        for (std::string& text : texts) out.push_back(text.data());
        out.push_back(nullptr);
        return out;
    };
    const std::vector<char*> argv = pointers(words), envp = pointers(settings);
    // Its three standard files, named before the fork: the child allocates
    // nothing.
    const std::string files[3] = {"/dev/null", dir + "/out.txt", dir + "/err.txt"};
    // Unwritten stdio text would be copied into the child and could come out a second time from
    // there.
    std::fflush(nullptr);
    const pid_t pid = start_child();
    if (pid != 0) return pid;
    if (before && !before()) _exit(126);
    for (int fd = 0; fd < 3; ++fd) {
        // Close-on-exec drops the extra descriptor at the exec, while the copy dup2 makes does not
        // carry the flag.
        const int opened =
            open(files[fd].c_str(), (fd == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC) | O_CLOEXEC, 0600);
        if (opened < 0 || dup2(opened, fd) < 0) _exit(127);
    }
    // The directory changes only after the files are open, so a relative `dir` means the same
    // place in both steps; a relative argv[0] is then looked up inside `dir`.
    if (chdir(dir.c_str()) == 0) execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// The negative values cannot clash with an exit code: -1 for a child not seen to end by itself, -2
// for one ended by a signal.
int ChildEnd::code() const {
    if (!ended) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// `*out` is written only on success, so a caller's earlier value survives a false.
bool process_stat(pid_t pid, ProcessStat* out) {
    ProcessStat st;
    if (process_state(pid, &st) != ProcessState::runs) return false;
    *out = st;
    return true;
}

std::vector<ProcessStat> processes_now() {
    std::vector<ProcessStat> all;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename();
        // Only all-digit names in /proc are processes. One that ends between the listing and the
        // read fails process_stat and is left out.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        ProcessStat p;
        if (process_stat(static_cast<pid_t>(std::stol(name)), &p)) all.push_back(p);
    }
    return all;
}

// Walks down from `top`, which is itself left out, within one snapshot. With 11 and 12 under 10,
// and 13 under 12, the answer for 10 is 11, 12, 13: a parent comes before its children.
std::vector<pid_t> processes_under(pid_t top, const std::vector<ProcessStat>& all) {
    std::multimap<pid_t, pid_t> children;
    for (const ProcessStat& p : all) children.emplace(p.parent, p.pid);
    std::vector<pid_t> found;
    std::vector<pid_t> next = {top};
    while (!next.empty()) {
        const pid_t at = next.back();
        next.pop_back();
        const auto range = children.equal_range(at);
        for (auto it = range.first; it != range.second; ++it) {
            found.push_back(it->second);
            next.push_back(it->second);
        }
    }
    return found;
}

namespace {

// Whether a thread of process `pid` is ready to run (or running): the state
// in each thread's stat.
bool ready_to_run(pid_t pid) {
    std::error_code ec;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        const int fd = open((task.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
        // A thread may end between the listing and the open; the others still count.
        if (fd < 0) continue;
        char buf[1024];
        const ssize_t n = read(fd, buf, sizeof buf - 1);
        close(fd);
        if (n <= 0) continue;
        buf[n] = '\0';
        // "tid (name) state ...": the name may hold spaces and parentheses.
        const char* at = std::strrchr(buf, ')');
        // The last parenthesis closes the name: in "7 (a) b) R 1" it is the one before " R".
        if (at && at[1] == ' ' && at[2] == 'R') return true;
    }
    return false;
}

}  // namespace

// Ticks and tree come from the same snapshot, so each process found below has an entry in the map.
// The sum can fall from one call to the next, when a process below ends and its ticks leave it.
Work work_of(pid_t pid) {
    const std::vector<ProcessStat> all = processes_now();
    std::map<pid_t, long long> ticks;
    for (const ProcessStat& p : all) ticks[p.pid] = p.ticks;
    Work work;
    const auto own = ticks.find(pid);
    if (own == ticks.end()) return work;
    work.ticks = own->second;
    work.ready = ready_to_run(pid);
    // A child that waits for programs of its own (a shell) works through them.
    for (pid_t below : processes_under(pid, all)) {
        work.ticks += ticks[below];
        work.ready = work.ready || ready_to_run(below);
    }
    return work;
}

long long cpu_ticks(pid_t pid) { return work_of(pid).ticks; }

// Later members are set from earlier ones, so their order of declaration matters. Processor time
// is counted from this moment, not from the child's start.
WorkWatch::WorkWatch(pid_t pid, const ChildWait& wait)
    : pid_(pid),
      wait_(wait),
      began_(Clock::now()),
      last_work_(began_),
      last_look_(began_),
      first_ticks_(cpu_ticks(pid)),
      ticks_(first_ticks_) {}

// Empty means keep waiting; otherwise the text is the reason to stop. It is meant to be called
// again and again, as time is judged only during a call.
std::string WorkWatch::given_up() {
    const auto now = Clock::now();
    const auto ms = [&](Clock::time_point since) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
    };
    // The work is read (a walk of /proc) a few times a second, not at every
    // look; the child is judged idle only at a read, never by an older one.
    if (now - last_look_ >= std::chrono::milliseconds(250)) {
        last_look_ = now;
        const Work work = work_of(pid_);
        // Ready to run, it waits for a processor, not on something for ever.
        if (work.ticks < 0 || work.ticks != ticks_ || work.ready) last_work_ = now;
        ticks_ = work.ticks;
        if (ms(last_work_) >= wait_.idle_ms)
            return "child " + std::to_string(pid_) + " used no processor time for " + std::to_string(ms(last_work_)) +
                   " ms, nor was ready to run";
        // A work_ms of 0 turns this limit off. It also needs a valid first reading and a sum not
        // below it.
        if (wait_.work_ms > 0 && first_ticks_ >= 0 && work.ticks >= first_ticks_) {
            // At 100 ticks a second, 250 ticks since the first reading make 2500 ms.
            const long long worked = (work.ticks - first_ticks_) * 1000 / sysconf(_SC_CLK_TCK);
            if (worked >= wait_.work_ms)
                return "child " + std::to_string(pid_) + " still ran after " + std::to_string(worked) +
                       " ms of processor time";
        }
    }
    // The limit on elapsed time needs no /proc walk, so it is checked at every call, even for a
    // child that is busy.
    if (ms(began_) >= wait_.limit_ms)
        return "child " + std::to_string(pid_) + " still ran after " + std::to_string(ms(began_)) + " ms";
    return "";
}

// Returns the wait status of `pid`, which is reaped here, so no one may wait for it again. Ids of
// 0 or below are refused because kill would take them for a whole group or more.
int end_child_tree(pid_t pid) {
    if (pid <= 0) return 0;
    // What it started goes with it: a program left waiting holds what it waits on.
    kill(pid, SIGSTOP);
    // The stopped parent can start nothing more while its tree is listed, and it is killed last,
    // since its death would give its children another parent and hide them from the walk. SIGKILL
    // works on a stopped process too.
    for (const HeldProcess& below : hold_processes_under(pid)) below.signal(SIGKILL);
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

// Either `ended` is true and `status` is the child's own, or `why` says what stopped the wait.
// After giving up, the child has been killed and reaped.
ChildEnd wait_while_working(pid_t pid, const ChildWait& wait, const std::function<void()>& between) {
    ChildEnd end;
    if (pid <= 0) {
        end.why = "no child to wait for";  // a waitpid of -1 would take any child
        return end;
    }
    WorkWatch watch(pid, wait);
    for (;;) {
        const pid_t r = waitpid(pid, &end.status, WNOHANG);
        if (r == pid) {
            end.ended = true;
            return end;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            end.why = "child " + std::to_string(pid) + " cannot be waited for: " + std::strerror(errno);
            return end;
        }
        end.why = watch.given_up();
        if (!end.why.empty()) {
            // `ended` stays false although the status is filled in, so code() answers -1 rather
            // than -2 for a child killed here.
            end.status = end_child_tree(pid);
            return end;
        }
        // `between` replaces the sleep, so it sets the pace of the loop and has to return for the
        // child to be looked at again.
        if (between)
            between();
        else
            usleep(20000);
    }
}

int wait_exit_code(pid_t pid) { return wait_while_working(pid).code(); }

// Ends in one of three ways: `line` for a newline, which is not kept in the text, `ended` for end
// of file, or a reason in `given_up`. Text read before the end is kept in each case.
Heard read_within(int fd, bool to_line, const ReadWait& wait) {
    using Clock = std::chrono::steady_clock;
    const auto ms_since = [](Clock::time_point then) {
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then).count());
    };
    Heard heard;
    const auto began = Clock::now();
    auto last_byte = began;
    for (;;) {
        // Each arrival restarts the quiet time but not the total. With quiet_ms 1000, limit_ms
        // 3000 and a byte every 600 ms, the quiet time never runs out and the total ends the read
        // at about 3000 ms.
        const long quiet_left = wait.quiet_ms - ms_since(last_byte), limit_left = wait.limit_ms - ms_since(began);
        if (quiet_left <= 0 || limit_left <= 0) {
            std::string shown = heard.text.substr(0, 400);
            for (char& c : shown)
                if (c == '\n') c = ' ';
            heard.given_up = (quiet_left <= 0 ? "no byte came for " + std::to_string(ms_since(last_byte)) + " ms"
                                              : "bytes still came after " + std::to_string(ms_since(began)) + " ms") +
                             (to_line ? " of a line" : " of a text to its end") + "; what came: \"" + shown +
                             (heard.text.size() > shown.size() ? "...\"" : "\"");
            return heard;
        }
        pollfd p = {fd, POLLIN, 0};
        // Both remainders are above zero here, so the timeout cannot be negative, which would make
        // poll wait without end.
        const int ready = poll(&p, 1, static_cast<int>(std::min(quiet_left, limit_left)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            heard.given_up = std::string("no read could be waited for: ") + std::strerror(errno);
            return heard;
        }
        if (ready == 0) continue;
        char part[4096];
        // A line is read byte by byte so that whatever follows the newline stays in the descriptor
        // for the next call.
        const ssize_t n = read(fd, part, to_line ? 1 : sizeof part);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            heard.given_up = std::string("the read failed: ") + std::strerror(errno);
            return heard;
        }
        if (n == 0) {
            heard.ended = true;
            return heard;
        }
        last_byte = Clock::now();
        if (to_line && part[0] == '\n') {
            heard.line = true;
            return heard;
        }
        heard.text.append(part, static_cast<size_t>(n));
    }
}

// Returns how many 10 ms pauses passed before all were gone, 0 if they already were, or -1 if some
// still ran after kPromptEndLooks looks.
int looks_until_gone(const std::vector<pid_t>& pids) {
    for (int look = 0; look < kPromptEndLooks; ++look) {
        bool left = false;
        for (const pid_t pid : pids) left = left || process_runs(pid);
        if (!left) return look;
        usleep(10000);
    }
    return -1;
}

void end_left(const std::vector<pid_t>& pids) {
    for (const pid_t pid : pids)
        if (pid > 0 && process_runs(pid)) kill(pid, SIGKILL);
}

HeldProcess::HeldProcess(pid_t pid, unsigned long long start) : pid_(pid) {
    if (pid <= 0) return;
    fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd_ < 0) {
        // ESRCH means no such process. Any other failure, such as a kernel without the call, falls
        // back to working by the bare id.
        how_ = errno == ESRCH ? How::gone : How::id;
        return;
    }
    how_ = How::pidfd;
    // The process of that id now, which the pidfd holds, is the one meant
    // only if it started when that one did.
    ProcessStat st;
    // The pidfd is opened before the start time is read; the other way round, the id could change
    // hands in between. A start of 0 skips the check, and an unreadable state leaves the pidfd in
    // use.
    if (start != 0 && process_state(pid, &st) != ProcessState::unknown && st.start != start) {
        close(fd_);
        fd_ = -1;
        how_ = How::gone;
    }
}

// The descriptor has one owner: the source gives it up, then counts as ended and ignores signals.
HeldProcess::HeldProcess(HeldProcess&& other) noexcept : pid_(other.pid_), fd_(other.fd_), how_(other.how_) {
    other.fd_ = -1;
    other.how_ = How::none;
}

HeldProcess& HeldProcess::operator=(HeldProcess&& other) noexcept {
    // Without this test, assigning an object to itself would close the descriptor it goes on
    // holding.
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        pid_ = other.pid_;
        fd_ = other.fd_;
        how_ = other.how_;
        other.fd_ = -1;
        other.how_ = How::none;
    }
    return *this;
}

HeldProcess::~HeldProcess() {
    if (fd_ >= 0) close(fd_);
}

// An object that holds nothing, or whose process was already gone, counts as ended.
bool HeldProcess::ended() const {
    switch (how_) {
        case How::pidfd: {
            // Readable once the process has ended.
            pollfd p = {fd_, POLLIN, 0};
            return poll(&p, 1, 0) == 1;
        }
        case How::id:
            return !process_runs(pid_);
        case How::none:
        case How::gone:
            break;
    }
    return true;
}

bool HeldProcess::ends(int looks) const {
    for (int look = 0; look < looks; ++look) {
        if (ended()) return true;
        usleep(10000);
    }
    return false;
}

// Through the pidfd the signal reaches the held process or nobody, even if the id has been reused
// since.
void HeldProcess::signal(int sig) const {
    if (ended()) return;
    if (how_ == How::pidfd)
        syscall(SYS_pidfd_send_signal, fd_, sig, nullptr, 0);
    else if (how_ == How::id)
        kill(pid_, sig);
}

std::vector<HeldProcess> hold_processes_under(pid_t top) {
    const std::vector<ProcessStat> all = processes_now();
    std::map<pid_t, unsigned long long> start;
    for (const ProcessStat& p : all) start[p.pid] = p.start;
    std::vector<HeldProcess> held;
    // The start time from the snapshot goes along, so an id that passed to a new process before
    // the pidfd was opened is marked gone.
    for (const pid_t pid : processes_under(top, all)) held.emplace_back(pid, start[pid]);
    return held;
}

int looks_until_gone(const std::vector<HeldProcess>& held) {
    for (int look = 0; look < kPromptEndLooks; ++look) {
        bool left = false;
        for (const HeldProcess& p : held) left = left || !p.ended();
        if (!left) return look;
        usleep(10000);
    }
    return -1;
}

namespace {

// Whether a SIGKILL waits for process `pid`, as its status's pending masks
// (its own and its threads' shared one) say.
bool kill_pending(pid_t pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return false;
    bool pending = false;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "SigPnd:", 7) != 0 && std::strncmp(line, "ShdPnd:", 7) != 0) continue;
        const unsigned long long mask = std::strtoull(line + 7, nullptr, 16);
        // Signal n is bit n-1 of the hexadecimal mask: SIGKILL is 9, so a mask of 100 shifted
        // right by 8 leaves 1.
        pending = pending || ((mask >> (SIGKILL - 1)) & 1u);
    }
    std::fclose(f);
    return pending;
}

}  // namespace

// Builds text for a failure message, such as "41 (sleep) state S, parent 1, no SIGKILL pending",
// with entries joined by "; ". It is empty when all have ended; a process whose stat cannot be
// read is named by its id alone.
std::string left_of(const std::vector<HeldProcess>& held) {
    std::string said;
    for (const HeldProcess& p : held) {
        if (p.ended()) continue;
        ProcessStat st;
        const bool seen = process_stat(p.pid(), &st);
        said += (said.empty() ? "" : "; ") + std::to_string(p.pid());
        if (seen) said += std::string(" (") + st.name + ") state " + st.state + ", parent " + std::to_string(st.parent);
        said += kill_pending(p.pid()) ? ", SIGKILL pending" : ", no SIGKILL pending";
    }
    return said;
}

void end_left(const std::vector<HeldProcess>& held) {
    for (const HeldProcess& p : held) p.signal(SIGKILL);
}

}  // namespace kt
