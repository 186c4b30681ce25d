#!/usr/bin/env python3
"""A test program killed a few seconds into a test that starts children (kill
-9, SIGTERM, or the SIGINT a terminal's Ctrl-C sends, to the program alone)
takes with it every process it started: once the program is gone, each
process seen under it (X servers, games, fixture hosts, tools, the children
that play a user and theirs) ends, no process carries its run's mark, and no
socket of its X servers is left without a listener. Each program is killed
three times in a row, so the second and third runs show that one more run
leaves nothing either. A last row kills the game a window test drives (the
test goes on and fails) and looks for its X server and game afterwards.

The program is killed as soon as the processes a row waits for run under it,
and every wait is counted in looks 50 ms apart with a bound far above what a
loaded machine needs; the time the processes took to end is printed.

    python3 tests/scripts/killed_run_test.py BUILD/tests [PROGRAM...]

With programs named, only their rows run.
"""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

MARK = b"KESTROVA_TEST_RUN="
LOOK = 0.05
START_LOOKS = 6000  # for the children a row waits for to appear
END_LOOKS = 1200  # for what was started to end once the program is gone

# Program, filter, and the processes (names as /proc shows them, a prefix)
# that run under it before it is killed; "*" is any child besides the run's
# guard.
ROWS = [
    ("window_tests", "MenuStillSpellWindow.*", ["Xvfb", "kestrova_counte"]),
    ("launcher_ui_tests", "LauncherKeys.*", ["Xvfb"]),
    ("app_tests", "NativeGame.NativeRunsMatchTheInterpreterAndMostlyRunNatively", ["kestrova"]),
    ("core_tests", "AsPlayer.EndsAGrandchildThatWaitsOnAFifo", ["*", "*"]),
    ("host_tests", "ReplayCheckpoint*", ["kestrova-interp"]),
    ("menu_tests", "*NameSwappedForALinkWhileWritten*", ["*"]),
    ("launcher_input_tests", "*NameSwappedForALinkWhileWritten*", ["*"]),
]
SIGNALS = [("SIGKILL", signal.SIGKILL), ("SIGTERM", signal.SIGTERM), ("SIGINT", signal.SIGINT)]


def processes():
    """pid -> (parent, start, state, name) of every process now."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                text = f.read()
        except OSError:
            continue
        close = text.rfind(b")")
        name = text[text.find(b"(") + 1:close].decode(errors="replace")
        fields = text[close + 2:].split()
        found[int(entry)] = (int(fields[1]), int(fields[19]), fields[0].decode(), name)
    return found


def under(top, procs):
    children = {}
    for pid, (parent, _, _, _) in procs.items():
        children.setdefault(parent, []).append(pid)
    found, todo = [], [top]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def runs(pid, start):
    """Whether the process (by id and start) still runs (a zombie does not)."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            text = f.read()
    except OSError:
        return False
    fields = text[text.rfind(b")") + 2:].split()
    return int(fields[19]) == start and fields[0] != b"Z"


def carrying_mark(part):
    """The processes whose environment carries the run's mark `part`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                env = f.read()
        except OSError:
            continue
        for item in env.split(b"\0"):
            if item.startswith(MARK) and part in item[len(MARK):].split(b":"):
                found.append(int(entry))
    return found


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


def dead_socket(path):
    """Whether the socket file is there with no one listening on it."""
    if not os.path.exists(path):
        return False
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.setblocking(False)  # a listener whose queue is full is a listener too
    try:
        s.connect(path)
        return False
    except ConnectionRefusedError:
        return True
    except OSError:
        return False
    finally:
        s.close()


class Run:
    """One test program run, watched: what runs under it, and its sockets."""

    def __init__(self, program, gtest_filter, log):
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        # SIGINT as a terminal leaves it, also where this script was started
        # with it ignored (in the background of a shell script).
        self.proc = subprocess.Popen([program, "--gtest_filter=" + gtest_filter], stdout=log,
                                     stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env,
                                     preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        self.pid = self.proc.pid
        self.mark = f"{self.pid}-{processes()[self.pid][1]}".encode()
        self.seen = {}  # (pid, start) -> name
        self.sockets = set()

    def look(self):
        procs = processes()
        below = under(self.pid, procs)
        for pid in below:
            _, start, _, name = procs[pid]
            self.seen[(pid, start)] = name
            if name == "Xvfb":
                self.sockets |= x_sockets(pid)
        return [procs[p][3] for p in below if procs[p][2] != "Z"]

    def wait_for(self, wants):
        """True once every process named in `wants` runs under the program."""
        for _ in range(START_LOOKS):
            if self.proc.poll() is not None:
                return False
            names = self.look()
            left = list(names)
            ok = True
            for want in wants:
                match = next((n for n in left if want == "*" or n.startswith(want)), None)
                if match is None:
                    ok = False
                    break
                left.remove(match)
            # The run's guard is one of its children and no child of the test's.
            if ok and (wants.count("*") == 0 or len(left) >= 1):
                return True
            time.sleep(LOOK)
        return False

    def left_behind(self):
        """What still runs of what was started, and sockets left unheard."""
        running = [f"{name} ({pid})" for (pid, start), name in self.seen.items() if runs(pid, start)]
        marked = [f"process {pid} carrying the run's mark" for pid in carrying_mark(self.mark)
                  if (pid, processes().get(pid, (0, 0))[1]) not in self.seen]
        sockets = [f"socket {path}" for path in sorted(self.sockets) if dead_socket(path)]
        return running + marked + sockets

    def cleanup(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for (pid, start) in self.seen:
            if runs(pid, start):
                os.kill(pid, signal.SIGKILL)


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
    names = sorted(set(run.seen.values()))
    print(f"killed_run_test: {what}: {len(run.seen)} processes ({', '.join(names)}) gone {took:.1f} s after", flush=True)
    return True


def killed_row(folder, program, gtest_filter, wants, signame, sig, log):
    what = f"{program} --gtest_filter='{gtest_filter}' sent {signame}"
    run = Run(os.path.join(folder, program), gtest_filter, log)
    try:
        if not run.wait_for(wants):
            print(f"killed_run_test: {what}: {wants} never ran under it", file=sys.stderr, flush=True)
            return False
        os.kill(run.pid, sig)
        run.proc.wait()
        return ends_clean(run, what)
    finally:
        run.cleanup()


def child_killed_row(folder, log):
    """The game a window test drives is killed: the test fails on, and its X
    server and everything else it started are gone once it has ended."""
    program, gtest_filter = "window_tests", "MenuStillSpellWindow.*"
    what = f"{program} --gtest_filter='{gtest_filter}' whose game was killed"
    run = Run(os.path.join(folder, program), gtest_filter, log)
    try:
        if not run.wait_for(["Xvfb", "kestrova_counte"]):
            print(f"killed_run_test: {what}: the game never ran", file=sys.stderr, flush=True)
            return False
        procs = processes()
        game = next(p for p in under(run.pid, procs) if procs[p][3].startswith("kestrova_counte"))
        os.kill(game, signal.SIGKILL)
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
    folder, only = sys.argv[1], set(sys.argv[2:])
    failed = False
    with tempfile.TemporaryFile(mode="w+", prefix="killed_run_test-") as log:
        for program, gtest_filter, wants in ROWS:
            if only and program not in only:
                continue
            for signame, sig in SIGNALS:
                failed |= not killed_row(folder, program, gtest_filter, wants, signame, sig, log)
        if not only or "window_tests" in only:
            failed |= not child_killed_row(folder, log)
        if failed:
            log.seek(0)
            sys.stderr.write(log.read()[-20000:])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
