"""Stands in for a test program's guard and the holder of its run's group
(tests/support/run_guard.cpp) as /proc shows them, for the scripts' rows that
judge them: a process named as a guard that watches a program (a pidfd of it
at its descriptor 3) and keeps the pipe of a holder (named as one, the pipe's
read end at its descriptor 3), which ends once the guard has. The program is
a sleep with no end of its own, the guard's child, which a row ends: the guard
is then at its last work until GATE is gone (and ends its program then, should
the row not have).

    python3 tests/scripts/stand_in_guard.py READY GATE

"PROGRAM GUARD HOLDER" (their ids) is written to READY once all are in place.
"""
import ctypes
import fcntl
import os
import signal
import sys
import time

PR_SET_NAME = 15
libc = ctypes.CDLL(None, use_errno=True)
ready, gate = sys.argv[1], sys.argv[2]


def high(fd):
    """The descriptor moved out of the way of 3 to 5."""
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD, 10)
    os.close(fd)
    return moved


program = os.fork()
if program == 0:
    os.execvp("sleep", ["sleep", "infinity"])
watch = high(os.pidfd_open(program))
read_end, write_end = (high(fd) for fd in os.pipe())
holder = os.fork()
if holder == 0:
    os.close(write_end)
    os.dup2(read_end, 3)
    libc.prctl(PR_SET_NAME, b"kestrova-group", 0, 0, 0)
    while os.read(3, 16):
        pass
    os._exit(0)
os.close(read_end)
os.dup2(watch, 3)
os.dup2(write_end, 5)
os.close(watch)
os.close(write_end)
libc.prctl(PR_SET_NAME, b"kestrova-guard", 0, 0, 0)
with open(ready + ".part", "w") as f:
    f.write(f"{program} {os.getpid()} {holder}\n")
os.rename(ready + ".part", ready)
while os.path.exists(gate):
    time.sleep(0.05)
# Its program, should a row not have ended it: its child, not yet waited for.
os.kill(program, signal.SIGKILL)
