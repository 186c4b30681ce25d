#!/usr/bin/env python3
"""A test program killed while a test that starts children runs (kill -9,
SIGTERM, or the SIGINT a terminal's Ctrl-C sends; to the program alone or to
its whole process group; at the moment its first child appears or once the
processes a row waits for run under it) takes with it every process of its
run: once the program is gone, each process seen under it (X servers, games,
fixture hosts, tools, the children that play a user and theirs, a line of
processes forked without starting a program) ends, nothing of the process
groups its children were in runs (the run's own group, which its guard
ends), no socket of its X servers is left without a listener, no folder
it made (named for a process of the run) is left, and no file of
GoogleTest's captured output that a process of the run held is left. So too
when ctest alone is killed while it runs a test, and when ctest's own time
limit ends a test. A last row kills the game a window test drives (the test
goes on and fails) and looks for its X server and game afterwards. Every
process that carries the run's mark in its environment (the run's guard, in a
session of its own, among them) ends too, and a run folder of this user's
made during the run that is left is the run's whether its run is dead or its
lock cannot be judged (only a live run's stays).

Each program is killed three times in a row, each time by another signal, to
another target, at another moment: over the programs every signal meets each
target at each moment (not every program every way, which would take too
long for `make test`).

The program is killed as soon as the processes a row waits for run under it,
and every wait is counted in looks 50 ms apart with a bound far above what a
loaded machine needs; the time the processes took to end is printed. A
process's end is the kernel's word, by a pidfd taken when it is first seen;
which processes run (a zombie does not), where the run's folders may lie and
whether a run lives are the run-facts command's word (scripts/run-facts.sh),
the suite's one judge of them; a process it cannot judge (the kernel knows
it, /proc does not show it) that was not there before the run may be the
run's, and counts as left. A program that is not built is named, and fails
the run.

    python3 tests/scripts/killed_run_test.py BUILD/tests [PROGRAM...]

With programs named, only their rows run.
"""
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

LOOK = 0.05
START_LOOKS = 6000  # for the children a row waits for to appear
END_LOOKS = 1200  # for what was started to end once the program is gone

# Program, filter, and the processes (names as /proc shows them, a prefix)
# that run under it before it is killed; "*" is any child besides the run's
# guard.
ROWS = [
    ("window_tests", "MenuStillSpellWindow.*", ["Xvfb", "kestrova_counte"]),
    # SDL runs in the test's own process, which ends on SIGINT and SIGTERM.
    ("overlay_tests", "OverlayKeys.*", ["Xvfb", "xdotool"]),
    ("launcher_ui_tests", "LauncherKeys.*", ["Xvfb"]),
    ("app_tests", "NativeGame.NativeRunsMatchTheInterpreterAndMostlyRunNatively", ["kestrova"]),
    ("core_tests", "AsPlayer.EndsAGrandchildThatWaitsOnAFifo", ["*", "*"]),
    ("host_tests", "ReplayCheckpoint*", ["kestrova-interp"]),
    ("menu_tests", "*NameSwappedForALinkWhileWritten*", ["*"]),
    ("launcher_input_tests", "*NameSwappedForALinkWhileWritten*", ["*"]),
]
SIGNALS = [("SIGKILL", signal.SIGKILL), ("SIGTERM", signal.SIGTERM), ("SIGINT", signal.SIGINT)]
# Each signal to each target (the program alone, its process group) at each
# moment (its first child appearing, later): program i takes ways 3i, 3i+1
# and 3i+2 (modulo their number), each another signal, target or moment, so
# that the programs cover all twelve.
WAYS = [(SIGNALS[k % 3], k % 2 == 1, (k // 2) % 2 == 1) for k in range(12)]
# A line of processes forked without starting a program below a test
# program, its last waiting for ever (in pause(): its name and PAUSED): once
# the program is gone only the run's process group, which they are in, tells
# them.
PAUSED = " in pause()"
BARE_FORK_ROW = ("app_tests", "ChildWait.CountsAndEndsEveryProgramBelow", ["app_tests"] * 4 + ["app_tests" + PAUSED])
PAUSE_CALL = "34"  # pause's number on x86-64
# GoogleTest's capture of a test's output: the files it makes at this prefix
# whatever temporary folder it is handed (kCaptureFilePrefix of
# tests/support/run_facts.h, which no run-facts verb names yet).
CAPTURE_PREFIX = "/tmp/gtest_captured_stream."
# The command that says which processes run, where a run's folders may lie,
# whether a run folder's run lives (by its lock) and whether a socket has a
# listener: the suite's one judge of them. Built once by its script, then
# asked directly (it is asked many times a second).
RUN_FACTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "run-facts.sh")
FACTS = []
# The environment variable that marks every process of one watched run.
MARK = "KESTROVA_KILLED_RUN_TEST"


def facts(*args):
    """run-facts' answer: its exit status and what it printed."""
    if not FACTS:
        built = subprocess.run(["bash", RUN_FACTS, "which"], capture_output=True, text=True)
        if built.returncode != 0:
            raise RuntimeError(f"no run-facts command: {built.stderr.strip()}")
        FACTS.append(built.stdout.strip())
    done = subprocess.run([FACTS[0], *args], capture_output=True, text=True)
    return done.returncode, done.stdout


def listing():
    """pid -> (parent, start, name, group) of every process that runs now (a
    zombie does not), and the ids of those run-facts cannot judge (the kernel
    knows them, /proc does not show them), as run-facts lists them."""
    rc, out = facts("processes")
    if rc != 0:
        raise RuntimeError("run-facts cannot list the processes")
    found, unknown = {}, set()
    for line in out.splitlines():
        fields = line.split(" ")
        if fields[0] == "runs" and len(fields) >= 7:
            found[int(fields[1])] = (int(fields[2]), int(fields[4]), fields[5], int(fields[3]))
        elif fields[0] == "unknown" and len(fields) == 2:
            unknown.add(int(fields[1]))
        else:
            raise RuntimeError(f"run-facts listed a process in a way not known here: {line}")
    return found, unknown


def processes():
    """The processes that run, as listing() gives them."""
    return listing()[0]


def under(top, procs):
    children = {}
    for pid, (parent, *_) in procs.items():
        children.setdefault(parent, []).append(pid)
    found, todo = [], [top]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def started_at(pid):
    """The start of process `pid` now (clock ticks since the machine
    started, as /proc's stat gives it), None when /proc shows none."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rpartition(")")[2].split()[19])
    except (OSError, IndexError, ValueError):
        return None


def hold(key):
    """A pidfd of the process `key` (pid, start) names, None when it has
    ended: the process of that id when the pidfd is taken is the one meant
    only if it started when that one did (a listing is a moment old, and an
    id comes back once its process has gone)."""
    try:
        fd = os.pidfd_open(key[0])
    except OSError:
        return None  # gone already
    if started_at(key[0]) != key[1]:
        os.close(fd)
        return None
    return fd


def ended(fd):
    """Whether the process a pidfd refers to has ended (the kernel's word)."""
    p = select.poll()
    p.register(fd, select.POLLIN)
    return bool(p.poll(0))


def group_runs(group, procs):
    """The processes of process group `group` that run."""
    return [pid for pid, (_, _, _, g) in procs.items() if g == group]


def x_sockets(pid):
    """The display sockets (files) process `pid` listens on."""
    inodes = set()
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
            if target.startswith("socket:["):
                inodes.add(target[8:-1])
        with open("/proc/net/unix") as f:
            lines = f.readlines()[1:]
    except OSError:
        return set()
    paths = set()
    for line in lines:
        fields = line.split()
        if len(fields) >= 8 and fields[6] in inodes and fields[7].startswith("/tmp/.X11-unix/X"):
            paths.add(fields[7])
    return paths


def same_file(path, inode):
    try:
        return os.lstat(path).st_ino == inode
    except OSError:
        return False


def dead_socket(path):
    """Whether the socket file is there with no one listening on it (1 is a
    socket no one listens on)."""
    return facts("listens", path)[0] == 1


def folder_bases(tests_dir):
    """The folders a run of the build tree's test programs may make its run
    folders in (its scratch folders and players' place lie in those)."""
    rc, out = facts("bases", tests_dir)
    if rc != 0:
        raise RuntimeError("run-facts names no bases")
    return out.splitlines()


def own(path):
    """Whether run folder `path` (or, where it has gone, its lock) is this
    user's."""
    for p in (path, path + ".lock"):
        try:
            return os.lstat(p).st_uid == os.geteuid()
        except OSError:
            pass
    return False


def run_folders(bases):
    """The run folders and lone locks there, each with whether its run lives:
    path -> "lives", "dead" or "unknown"."""
    found = {}
    for base in bases:
        if not os.path.isdir(base):
            continue
        for line in facts("run-folders", base)[1].splitlines():
            state, _, path = line.partition(" ")
            if path:
                found[path] = state
    return found


def marked(pid, mark):
    """Whether process `pid` carries `mark` in its environment."""
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return f"{MARK}={mark}".encode() in f.read().split(b"\0")
    except OSError:
        return False


class Run:
    """One test program run, watched: what runs of it, its sockets, its
    folders and its captured output's files."""

    def __init__(self, argv, log, tests_dir, env=None):
        self.mark = f"{os.getpid()}-{time.monotonic_ns()}"
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", **{MARK: self.mark}, **(env or {}))
        self.bases = folder_bases(tests_dir)
        self.folders_before = set(run_folders(self.bases))
        # Those that could not be judged before the run are not the run's.
        self.unknown_before = listing()[1]

        def own_group():
            # A process group of its own, as a terminal's job has; the end
            # signals as a terminal leaves them, also where this script was
            # started with one ignored (in the background of a shell script,
            # under nohup).
            os.setpgid(0, 0)
            for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                signal.signal(sig, signal.SIG_DFL)

        self.proc = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env,
                                     preexec_fn=own_group)
        self.pid = self.proc.pid
        self.program = None  # (pid, start) of the test program, found under ctest when ctest runs it
        self.program_group = None
        self.seen = {}  # (pid, start) -> name
        self.pidfds = {}  # (pid, start) -> a pidfd of the process, which tells its end
        self.groups = set()  # the process groups the program's children are in
        self.sockets = set()  # (path, inode)
        self.captures = set()
        self.looked = set()  # (pid, start) of the processes whose mark was looked for
        self.marked = {}  # (pid, start) -> name, of those that carry the run's (its guard among them)

    def watch_program(self, pid):
        """The test program is `pid` (the run's own, or the one ctest started)."""
        procs = processes()
        self.program = (pid, procs[pid][1])
        self.program_group = procs[pid][3]
        self.watch(self.program)

    def look_for_marked(self, procs):
        """Every process of the run's, by its mark, wherever it went: the
        run's guard, in a session of its own and no child of the program, too."""
        for pid, (_, start, name, _) in procs.items():
            key = (pid, start)
            if key in self.looked:
                continue
            self.looked.add(key)
            if pid != os.getpid() and marked(pid, self.mark):
                self.marked[key] = name
                self.watch(key)

    def watch(self, key):
        if key in self.pidfds:
            return
        self.pidfds[key] = hold(key)

    def runs(self, key):
        fd = self.pidfds.get(key)
        return fd is not None and not ended(fd)

    def look(self):
        procs = processes()
        below = under(self.pid, procs)
        if self.program is None and self.pid in procs:
            self.watch_program(self.pid)
        children = set(below)
        self.look_for_marked(procs)
        for pid in below:
            group = procs[pid][3]
            if group not in (self.program_group, procs.get(self.pid, (0, 0, "", 0))[3]):
                self.groups.add(group)
        # The run's group holds what was started below its children, also
        # once the program is gone and they are no longer under it.
        for group in self.groups:
            below += [pid for pid in group_runs(group, procs) if pid not in children]
        for pid in below:
            if pid not in procs:
                continue
            _, start, name, _ = procs[pid]
            self.seen[(pid, start)] = name
            self.watch((pid, start))
            if name == "Xvfb":
                for path in x_sockets(pid) - {p for p, _ in self.sockets}:
                    try:
                        self.sockets.add((path, os.lstat(path).st_ino))
                    except OSError:
                        pass
            try:
                for fd in os.listdir(f"/proc/{pid}/fd"):
                    target = os.readlink(f"/proc/{pid}/fd/{fd}")
                    if target.startswith(CAPTURE_PREFIX):
                        self.captures.add(target.replace(" (deleted)", ""))
            except OSError:
                pass
        return [procs[p][2] for p in children if p in procs and p != self.pid]

    def wait_for(self, wants, first=False):
        """True once every process named in `wants` runs under the program
        (with `first`, once any child does, looked for without a pause)."""
        for _ in range(START_LOOKS * (40 if first else 1)):
            if self.proc.poll() is not None:
                return False
            names = self.look()
            if first:
                if names:
                    return True
                time.sleep(LOOK / 40)
                continue
            left = list(names)
            ok = True
            for want in wants:
                if want.endswith(PAUSED):
                    want = want[:-len(PAUSED)]
                    left_paused = [n for n in self.paused() if n in left]
                    match = next((n for n in left_paused if n.startswith(want)), None)
                    if match is None:
                        ok = False
                        break
                    left.remove(match)
                    continue
                match = next((n for n in left if want == "*" or n.startswith(want)), None)
                if match is None:
                    ok = False
                    break
                left.remove(match)
            if ok:
                return True
            time.sleep(LOOK)
        return False

    def paused(self):
        """The names of the processes under the program waiting in pause()."""
        procs = processes()
        found = []
        for pid in under(self.pid, procs):
            try:
                with open(f"/proc/{pid}/syscall") as f:
                    if f.read().split(" ")[0] == PAUSE_CALL:
                        found.append(procs[pid][2])
            except (OSError, KeyError):
                pass
        return found

    def left_behind(self):
        """What still runs of the run, sockets left unheard, its folders and
        captured output's files left."""
        running = [f"{name} ({pid})" for (pid, start), name in self.seen.items() if self.runs((pid, start))]
        procs, unknown = listing()
        # One that cannot be judged, new since the run began, may be of the
        # run's (its group and mark cannot be read): it counts as left.
        running += [f"process {pid}, which run-facts cannot judge" for pid in sorted(unknown - self.unknown_before)]
        # What carries the run's mark: its guard, and whatever else left the
        # program's tree and its group.
        self.look_for_marked(procs)
        running += [f"{name} ({pid}) of the run's, by its mark" for (pid, start), name in sorted(self.marked.items())
                    if (pid, start) not in self.seen and self.runs((pid, start))]
        for group in sorted(self.groups):
            running += [f"{procs[pid][2]} ({pid}) of the run's process group {group}" for pid in group_runs(group, procs)
                        if (pid, procs[pid][1]) not in self.seen]
        # The file its server made (a server started since may have made
        # another of that name, which is not the run's).
        sockets = [f"socket {path}" for path, inode in sorted(self.sockets) if same_file(path, inode) and dead_socket(path)]
        # A run folder of this user's made since the start that is not a live
        # run's: its lock free, or one that cannot be judged (another run's
        # live one is held).
        folders = [f"folder {path} ({'its run is dead' if state == 'dead' else 'its lock cannot be judged'})"
                   for path, state in sorted(run_folders(self.bases).items())
                   if path not in self.folders_before and state != "lives" and own(path)]
        captures = [f"file {path}" for path in sorted(self.captures) if os.path.exists(path)]
        return running + sockets + folders + captures

    def cleanup(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for key, fd in self.pidfds.items():
            if fd is not None:
                if not ended(fd):
                    signal.pidfd_send_signal(fd, signal.SIGKILL)
                os.close(fd)


def ends_clean(run, what):
    """Waits, in looks, until nothing of the run is left; False (said) if it stays."""
    began = time.monotonic()
    left = run.left_behind()
    for _ in range(END_LOOKS):
        if not left:
            break
        time.sleep(LOOK)
        left = run.left_behind()
    took = time.monotonic() - began
    if left:
        print(f"killed_run_test: {what}: left after {took:.1f} s: {', '.join(left)}", file=sys.stderr, flush=True)
        return False
    every = {**run.marked, **run.seen}
    names = sorted(set(every.values()))
    print(f"killed_run_test: {what}: {len(every)} processes ({', '.join(names)}) gone {took:.1f} s after", flush=True)
    return True


def killed_row(folder, program, gtest_filter, wants, way, log):
    (signame, sig), group, first = way
    what = (f"{program} --gtest_filter='{gtest_filter}' sent {signame} "
            f"{'to its process group' if group else 'alone'} {'as its first child appeared' if first else 'later'}")
    run = Run([os.path.join(folder, program), "--gtest_filter=" + gtest_filter], log, folder)
    try:
        if not run.wait_for(wants, first):
            print(f"killed_run_test: {what}: {wants} never ran under it", file=sys.stderr, flush=True)
            return False
        # The program is this script's child, not yet waited for (poll() takes
        # its end first if it came): its id, and its group's, are no other's.
        if run.proc.poll() is None:
            if group:
                os.killpg(run.pid, sig)
            else:
                run.proc.send_signal(sig)
        run.proc.wait()
        # Ended by the signal, not by the test's own end (a handler that took
        # the signal for a request to quit).
        if run.proc.returncode != -sig:
            print(f"killed_run_test: {what}: the program ended with {run.proc.returncode}, not by the signal",
                  file=sys.stderr, flush=True)
            ends_clean(run, what)
            return False
        return ends_clean(run, what)
    finally:
        run.cleanup()


def ctest_row(folder, program, gtest_filter, wants, how, log):
    """ctest runs the test: ctest alone is killed (`how` a signal), or its own
    time limit ends the test (`how` None)."""
    what = f"ctest running {program} --gtest_filter='{gtest_filter}' " + (
        f"sent {how[0]} alone" if how else "ended at its time limit")
    with tempfile.TemporaryDirectory(prefix="killed_run_test-") as tree:
        with open(os.path.join(tree, "CTestTestfile.cmake"), "w") as f:
            f.write(f'add_test(killed "{os.path.join(folder, program)}" "--gtest_filter={gtest_filter}")\n'
                    f'set_tests_properties(killed PROPERTIES TIMEOUT {6 if how else 4})\n')
        run = Run(["ctest", "--test-dir", tree, "--output-on-failure"], log, folder)
        try:
            program_pid = None
            for _ in range(START_LOOKS):
                if run.proc.poll() is not None:
                    break
                procs = processes()
                program_pid = next((p for p in under(run.pid, procs) if procs[p][2] == program[:15]), None)
                if program_pid:
                    run.watch_program(program_pid)
                    break
                time.sleep(LOOK)
            if not program_pid:
                print(f"killed_run_test: {what}: ctest never started the program", file=sys.stderr, flush=True)
                return False
            if how:
                if not run.wait_for(wants):
                    print(f"killed_run_test: {what}: {wants} never ran under it", file=sys.stderr, flush=True)
                    return False
                run.proc.send_signal(how[1])  # not yet waited for: poll() takes an end that came
                run.proc.wait()
            else:
                for _ in range(START_LOOKS):
                    if run.proc.poll() is not None:
                        break
                    run.look()
                    time.sleep(LOOK)
                run.proc.wait()
                log.flush()
                log.seek(0)
                if "Timeout" not in log.read()[-4000:]:
                    print(f"killed_run_test: {what}: the test was not ended by its time limit", file=sys.stderr,
                          flush=True)
                    return False
            return ends_clean(run, what)
        finally:
            run.cleanup()


def child_killed_row(folder, log):
    """The game a window test drives is killed: the test fails on, and its X
    server and everything else it started are gone once it has ended."""
    program, gtest_filter = "window_tests", "MenuStillSpellWindow.*"
    what = f"{program} --gtest_filter='{gtest_filter}' whose game was killed"
    run = Run([os.path.join(folder, program), "--gtest_filter=" + gtest_filter], log, folder)
    try:
        if not run.wait_for(["Xvfb", "kestrova_counte"]):
            print(f"killed_run_test: {what}: the game never ran", file=sys.stderr, flush=True)
            return False
        procs = processes()
        game = next(p for p in under(run.pid, procs) if procs[p][2].startswith("kestrova_counte"))
        # Held by its id and start: it may have ended since the listing.
        held = hold((game, procs[game][1]))
        if held is None:
            print(f"killed_run_test: {what}: the game ended before it was killed", file=sys.stderr, flush=True)
            return False
        signal.pidfd_send_signal(held, signal.SIGKILL)
        os.close(held)
        for _ in range(START_LOOKS):
            if run.proc.poll() is not None:
                break
            run.look()
            time.sleep(LOOK)
        if run.proc.poll() is None:
            print(f"killed_run_test: {what}: the test never ended", file=sys.stderr, flush=True)
            return False
        return ends_clean(run, what)
    finally:
        run.cleanup()


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr, flush=True)
        return 2
    folder, only = os.path.abspath(sys.argv[1]), set(sys.argv[2:])
    failed = False
    # A program that is not built fails its rows, named.
    missing = set()
    for program in sorted({row[0] for row in ROWS + [BARE_FORK_ROW]}):
        if (not only or program in only) and not os.access(os.path.join(folder, program), os.X_OK):
            print(f"killed_run_test: {program} is not built in {folder} (its rows cannot run)", file=sys.stderr,
                  flush=True)
            missing.add(program)
            failed = True
    with tempfile.TemporaryFile(mode="w+", prefix="killed_run_test-") as log:
        for i, (program, gtest_filter, wants) in enumerate(ROWS):
            if (only and program not in only) or program in missing:
                continue
            for k in range(3):
                way = WAYS[(3 * i + k) % len(WAYS)]
                failed |= not killed_row(folder, program, gtest_filter, wants, way, log)
        if (not only or BARE_FORK_ROW[0] in only) and BARE_FORK_ROW[0] not in missing:
            program, gtest_filter, wants = BARE_FORK_ROW
            failed |= not killed_row(folder, program, gtest_filter, wants, (SIGNALS[0], False, False), log)
        if (not only or "window_tests" in only) and "window_tests" not in missing:
            failed |= not child_killed_row(folder, log)
            program, gtest_filter, wants = ROWS[0]
            for how in (SIGNALS[2], SIGNALS[0], None):
                failed |= not ctest_row(folder, program, gtest_filter, wants, how, log)
        if failed:
            log.seek(0)
            sys.stderr.write(log.read()[-20000:])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
