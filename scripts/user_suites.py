#!/usr/bin/env python3
"""Which test suites scripts/test-as-user.sh runs as an ordinary user, and in
which program each lives.

A suite is taken when the test source that defines it plays a user: it
includes tests/support/other_user.h or tests/support/file_cases.h (itself or
through a header of the tests' that does), calls umask( or takes on other ids
(setuid, setgid, setgroups). Suites named with --also (shell patterns: tests
that touch files or /proc without playing a user) are taken as well. Each
taken suite is placed in the program that holds it by that program's
--gtest_list_tests, for every program ctest runs in the build tree; a table
of cases (KT_FILE_CASES) is the suite ROOM/FileCases.

    python3 scripts/user_suites.py --sources DIR --build BUILD
        [--also PATTERN]... [--leave SUITE=REASON]...

Prints one line per program, "PROGRAM FILTER": the program's path as ctest
runs it, and a gtest filter of its taken suites. Exits 1, naming each, when a suite so taken is in no program, or an
--also pattern matches no suite: the list would be short of a suite without
anyone seeing it. --leave names a suite that is taken but not run this way,
with the reason, which is printed.
"""
import argparse
import fnmatch
import json
import os
import re
import subprocess
import sys

PLAYS = re.compile(r"\bumask\s*\(|\bset(?:e?uid|e?gid|groups|resuid|resgid)\s*\(")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SUITE = re.compile(r"^\s*(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(\s*(\w+)\s*,", re.M)
TABLE = re.compile(r"^\s*KT_FILE_CASES\s*\(", re.M)
PLAYER_HEADERS = ("tests/support/other_user.h", "tests/support/file_cases.h")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def sources(root):
    found = {}
    tests = os.path.join(root, "tests")
    for folder, _, names in os.walk(tests):
        for name in names:
            if name.endswith((".cpp", ".h")):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    found[os.path.relpath(path, root)] = strip_comments(f.read())
    return found


def playing_files(root, files):
    """The sources that play a user, the headers that do included."""
    plays = {p for p, text in files.items() if PLAYS.search(text)} | set(PLAYER_HEADERS)
    includes = {}
    for path, text in files.items():
        named = set()
        for inc in INCLUDE.findall(text):
            for candidate in (inc, os.path.normpath(os.path.join(os.path.dirname(path), inc))):
                if candidate in files:
                    named.add(candidate)
        includes[path] = named
    grew = True
    while grew:
        grew = False
        for path, named in includes.items():
            if path not in plays and named & plays:
                plays.add(path)
                grew = True
    return {p for p in plays if p.endswith(".cpp") and not p.startswith(("tests/support/", "tests/fuzz/"))}


def taken_suites(files, playing):
    taken = {}
    for path in sorted(playing):
        text = files[path]
        for suite in SUITE.findall(text):
            taken.setdefault(suite, path)
        if TABLE.search(text):
            taken.setdefault("FileCases", path)
    return taken


def programs(build):
    """The test programs of the build tree that ctest runs; an entry that runs
    a script through an interpreter of the machine's (python3, sh) holds no
    suite of gtest's."""
    out = subprocess.run(["ctest", "-N", "--show-only=json-v1"], cwd=build, capture_output=True, text=True,
                         check=True).stdout
    tree = os.path.realpath(build) + os.sep
    seen = []
    for test in json.loads(out).get("tests", []):
        command = test.get("command") or []
        if command and command[0] not in seen and os.path.realpath(command[0]).startswith(tree):
            seen.append(command[0])
    return seen


def listed_suites(program):
    if not os.access(program, os.X_OK):
        sys.exit(f"user_suites: {program} is not built; build the tests first")
    out = subprocess.run([program, "--gtest_list_tests"], capture_output=True, text=True, check=True).stdout
    return [line.split()[0].rstrip(".") for line in out.splitlines() if line and not line[0].isspace()]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--sources", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--also", action="append", default=[])
    ap.add_argument("--leave", action="append", default=[])
    args = ap.parse_args()
    leave = dict(item.split("=", 1) for item in args.leave)
    files = sources(args.sources)
    taken = taken_suites(files, playing_files(args.sources, files))
    placed, matched, lines = set(), set(), []
    for program in programs(args.build):
        patterns = []
        for suite in listed_suites(program):
            own = suite.rsplit("/", 1)[-1]
            also = [p for p in args.also if fnmatch.fnmatchcase(suite, p)]
            matched.update(also)
            if own in taken:
                placed.add(own)
                if own in leave:
                    continue
            elif not also:
                continue
            patterns.append(suite + ".*")
        if patterns:
            lines.append(f"{program} {':'.join(patterns)}")
    missing = sorted(set(taken) - placed)
    for suite in missing:
        print(f"user_suites: suite {suite} ({taken[suite]}) plays a user but no program ctest runs holds it",
              file=sys.stderr)
    for pattern in args.also:
        if pattern not in matched:
            print(f"user_suites: --also {pattern} matches no suite", file=sys.stderr)
    for suite, reason in sorted(leave.items()):
        if suite in placed:
            print(f"user_suites: {suite} not run as the user: {reason}", file=sys.stderr)
    if missing or set(args.also) - matched:
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
