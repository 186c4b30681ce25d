#!/usr/bin/env python3
"""The house's order of rooms, checked (docs/design.md, "Where things live").

Includes (the default): every C and C++ source under the project root (any
extension a compiler reads), the tests and the rigs of the tests, and the
sources a build tree generates, in one pass. A file may include from its own
room and from rooms below it, never from a room above; a file in no room, and an
include through a macro, fail. Quoted includes are read beside the file, then
from the project root (or its build-tree twin, for generated files); angle
includes from the project root. Includes that name no project file (the system's
and the libraries' headers) are not the house's concern.

Links (--links BUILD): every object of BUILD's libraries and tests, read with
nm: a symbol an object needs and the project defines must be defined in the
object's own room or below.

    python3 scripts/check_layers.py [--root DIR] [--build DIR]...
    python3 scripts/check_layers.py [--root DIR] --links BUILD

Prints each offence and exits 1 when there is one.
"""
import argparse
import os
import re
import subprocess
import sys

# Rooms bottom to top; rooms on one line share a level (and may include each
# other). The longest matching path prefix names a file's room.
LEVELS = [
    # The machine (one library), and the demo cartridge's own source it runs.
    "core/ cart/ disk/ demo/",
    "launcher/api/",
    "host/",
    # The game layer, and the committed translation of the demo's program.
    "game/ generated/",
    "menu/",
    "launcher/core/ launcher/input/",
    "launcher/mods/",
    # The launcher's screens, in sub-levels: the kit (widgets, fonts, textures,
    # the GUI host, the shared header and the ImGui compatibility header), the
    # pickers, the families of screens, and the shell on top (main window,
    # section table, frame loop, footer, prompts and the run entry), the one
    # part that calls into every family.
    "launcher/ui/kit/",
    "launcher/ui/pickers/",
    "launcher/ui/controllers/ launcher/ui/dashboard/ launcher/ui/mods/ launcher/ui/netplay/ "
    "launcher/ui/settings/ launcher/ui/setup/",
    "launcher/ui/shell/",
    "window/",
    # The entries: the program, the build-time tools (the launcher's art is
    # drawn by its own), the benchmarks, and the fuzz targets (each drives one
    # reader, from whichever room it lives in).
    "app/ tools/ launcher/ui/assets_gen/ bench/ tests/fuzz/",
]

# Rooms on one level that must not see each other: the families of screens
# talk through the kit and the shell, never directly.
APART = set(LEVELS[9].split())
assert "launcher/ui/setup/" in APART

# Tests that run the whole program from a lower room's folder today, each to
# move into tests/app/ when the two in-process runs of the start-up become one.
KNOWN_UPWARD_TESTS = {
    ("tests/window/startup_rig.cpp", "app/runtime.h"),
    ("tests/launcher/ui/launcher_entry_window_test.cpp", "app/launcher_entry.h"),
    ("tests/launcher/ui/launcher_entry_window_test.cpp", "window/launcher_bridge.h"),
    ("tests/launcher/ui/launcher_entry_window_test.cpp", "window/window_entry.h"),
}

# The tests: tests/<room>/... is the test of that room, with these folders
# named after what they test rather than a room.
TEST_ROOMS = {
    "tests/clock/": "core/",
    "tests/cpu/": "core/",
    "tests/launcher/": "launcher/core/",
    # The base's tests drive the whole launcher window.
    "tests/launcher/ui/": "launcher/ui/shell/",
    "tests/fuzz/": "tests/fuzz/",
    # The translations of the fixture cartridges run on the machine alone.
    "tests/fixtures/": "core/",
}
# The rigs: shared helpers a test may include when they reach no room above
# the test's own (a rig's level is the highest room it reaches).
RIGS = ("tests/support/", "tests/launcher/support/", "tests/launcher/stubs/")
# Sources of these kinds are read; files the tests keep as data are not.
SOURCE = re.compile(r"\.(c|cc|cpp|cxx|c\+\+|h|hh|hpp|hxx|h\+\+|inc|inl|ipp|tcc|tpp)$")
DATA = ("tests/fixtures/", "tests/fuzz/corpus/", "tests/core/golden/", "tests/window/fixtures/")

ROOMS = {}
for level, line in enumerate(LEVELS):
    for room in line.split():
        ROOMS[room] = level
BY_LENGTH = sorted(ROOMS, key=len, reverse=True)
INCLUDE = re.compile(rb'^[ \t]*#[ \t]*include[ \t]*(?:"([^"\n]*)"|<([^>\n]*)>|(.*))', re.M)


def room_of(path):
    """The room a project path lies in (tests: the room they test), or None."""
    if path.startswith("tests/"):
        for prefix, room in TEST_ROOMS.items():
            if path.startswith(prefix) and (room == prefix or prefix == "tests/fixtures/"
                                            or "/" not in path[len(prefix):]):
                return room
        path = path[len("tests/"):]
    for room in BY_LENGTH:
        if path.startswith(room):
            return room
    return None


def is_rig(path):
    return path.startswith(RIGS)


def is_test(path):
    return path.startswith("tests/")


def walk(top, base, skip_builds):
    """Source files under top, as paths relative to base."""
    for dirpath, dirnames, filenames in os.walk(top):
        rel = os.path.relpath(dirpath, base)
        rel = "" if rel == "." else rel + "/"
        keep = []
        for d in dirnames:
            full = os.path.join(dirpath, d)
            if d.startswith(".") or d == "CMakeFiles" or (rel + d + "/").startswith(DATA):
                continue
            if skip_builds and os.path.exists(os.path.join(full, "CMakeCache.txt")):
                continue
            keep.append(d)
        dirnames[:] = keep
        for f in filenames:
            if SOURCE.search(f):
                yield rel + f


def check_includes(root, builds):
    offences = []
    # (project path, file, the build tree its generated includes are read from)
    sources = [(path, os.path.join(root, path), builds[0] if builds else None)
               for path in walk(root, root, True)]
    for build in builds:
        sources += [(path, os.path.join(build, path), build) for path in walk(build, build, False)]

    in_root = {path for path, full, _ in sources if full == os.path.join(root, path)}
    in_build = {}
    for path, full, build in sources:
        if full != os.path.join(root, path):
            in_build.setdefault(build, set()).add(path)

    def resolve(path, name, angle, build):
        generated = in_build.get(build, ())
        if not angle:
            here = os.path.normpath(os.path.join(os.path.dirname(path), name))
            if here in in_root or here in generated:
                return here
        there = os.path.normpath(name)
        if there in in_root or (not angle and there in generated):
            return there
        return None

    edges = {}
    for path, full, build in sources:
        with open(full, "rb") as fh:
            text = fh.read()
        out = []
        for m in INCLUDE.finditer(text):
            quoted, angled, other = m.group(1), m.group(2), m.group(3)
            if other is not None:
                line = text[: m.start()].count(b"\n") + 1
                offences.append("%s:%d: an include through a macro (%s) cannot be checked"
                                % (path, line, other.decode(errors="replace").strip()))
                continue
            name = (quoted if quoted is not None else angled).decode(errors="replace")
            target = resolve(path, name, angled is not None, build)
            if target is not None:
                out.append((target, name))
        edges[path] = out

    # A rig's level: the highest room it reaches, through other rigs too.
    rig_level = {}

    def level_of_rig(path, seen=()):
        if path in rig_level:
            return rig_level[path]
        best = 0
        for target, _ in edges.get(path, ()):
            if target in seen or target == path:
                continue
            if is_rig(target):
                best = max(best, level_of_rig(target, seen + (path,)))
            else:
                room = room_of(target)
                if room is not None:
                    best = max(best, ROOMS[room])
        rig_level[path] = best
        return best

    checked = 0
    for path, out in sorted(edges.items()):
        if is_rig(path):
            checked += 1
            for target, name in out:
                if is_test(target) and not is_rig(target):
                    offences.append("%s includes %s, a test (a rig serves tests, never uses one)"
                                    % (path, name))
            continue
        room = room_of(path)
        if room is None:
            offences.append("%s lies in no room (docs/design.md, \"Where things live\")" % path)
            continue
        checked += 1
        level = ROOMS[room]
        for target, name in out:
            if is_rig(target):
                if not is_test(path):
                    offences.append("%s includes %s, a rig of the tests" % (path, name))
                elif level_of_rig(target) > level:
                    offences.append("%s includes %s, a rig reaching a room above %s"
                                    % (path, name, room))
                continue
            if is_test(target) and not is_test(path):
                offences.append("%s includes %s, a test" % (path, name))
                continue
            to = room_of(target)
            if to is None:
                continue  # reported as a file in no room
            if ROOMS[to] > level and (path, target) not in KNOWN_UPWARD_TESTS:
                offences.append("%s includes %s, from %s above its room %s" % (path, name, to, room))
            elif to != room and to in APART and room in APART:
                offences.append("%s includes %s, from the family %s beside its own %s"
                                % (path, name, to, room))
    return checked, offences


NM_DEFINED = set("TtDdBbRrVvWwGgSsiu")


# The sub-levels of launcher/ui above the kit, one room to the link check: the
# pages find the rows of the sections they place (a family's drawing) in the
# shell's table, whose lookups the kit declares. Their order is kept by the
# includes; the kit below them is checked as a room of its own.
UI_ABOVE_KIT = ("launcher/ui/pickers/",) + tuple(sorted(APART)) + ("launcher/ui/shell/",)


def link_room(path):
    """A file's room as the link check sees it (UI_ABOVE_KIT as one room)."""
    room = room_of(path)
    if room in UI_ABOVE_KIT:
        return "launcher/ui/shell/"
    return room


def check_links(root, build):
    objects = []
    for dirpath, dirnames, filenames in os.walk(build):
        dirnames[:] = [d for d in dirnames if not d.startswith(".")]
        for f in filenames:
            if f.endswith(".o") and "/CMakeFiles/" in dirpath + "/":
                objects.append(os.path.join(dirpath, f))
    if not objects:
        return 0, ["%s holds no objects: build it first" % build]

    def source_of(obj):
        # <build>/<dir>/CMakeFiles/<target>.dir/<source below dir, ".." as "__">.o
        head, _, tail = ("/" + os.path.relpath(obj, build)).partition("/CMakeFiles/")
        tail = tail.split("/", 1)[1][: -len(".o")]
        parts = [".." if p == "__" else p for p in tail.split("/")]
        return os.path.normpath(os.path.join(head.lstrip("/"), *parts))

    # A unity batch's object (<target>.dir/Unity/unity_<group>_cxx.cxx.o) is
    # the sources its generated file includes, which the build keeps to one
    # room: the object stands for the first of them.
    unity_include = re.compile(r'^#include "([^"]+)"', re.M)
    offences = []

    def unity_sources(obj):
        with open(obj[: -len(".o")]) as fh:
            return [os.path.relpath(os.path.realpath(p), root) for p in unity_include.findall(fh.read())]

    rooms = {}
    for obj in objects:
        if "/Unity/unity_" not in obj:
            rooms[obj] = source_of(obj)
            continue
        members = unity_sources(obj) if os.path.exists(obj[: -len(".o")]) else []
        if not members:
            rooms[obj] = source_of(obj)  # its batch is gone: stale
            continue
        kinds = {(link_room(m), is_rig(m), any(m == known for known, _ in KNOWN_UPWARD_TESTS)) for m in members}
        if len(kinds) > 1:
            offences.append("%s brings together sources of different rooms (%s)"
                            % (os.path.relpath(obj, build), " ".join(members)))
        rooms[obj] = members[0]
    # An object whose source is gone (moved or removed since that build) is
    # stale: no program links it any more.
    objects = [o for o in objects
               if os.path.exists(os.path.join(root, rooms[o])) or os.path.exists(os.path.join(build, rooms[o]))]
    if not objects:
        return 0, ["%s holds no objects of this tree's sources: build it first" % build]
    result = subprocess.run(["nm", "--plugin", "/dev/null", "-P", "-A"] + objects,
                            capture_output=True, text=True)
    if result.returncode != 0 and not result.stdout:
        result = subprocess.run(["nm", "-P", "-A"] + objects, capture_output=True, text=True)
    defined = {}
    needed = {}
    for line in result.stdout.splitlines():
        # "<object>: <symbol> <type> [value size]"
        obj, _, rest = line.partition(": ")
        fields = rest.split()
        if len(fields) < 2:
            continue
        sym, kind = fields[0], fields[1]
        if kind == "U":
            needed.setdefault(obj, set()).add(sym)
        elif kind in NM_DEFINED:
            if kind.islower() and kind not in "uvw":
                continue  # local to its object
            defined.setdefault(sym, set()).add(obj)
    for obj, syms in sorted(needed.items()):
        src = rooms[obj]
        if is_rig(src):
            continue  # a rig's includes are checked; what it links is its tests'
        if any(src == known for known, _ in KNOWN_UPWARD_TESTS):
            continue  # the whole program's runs named above
        room = link_room(src)
        if room is None:
            offences.append("%s (from %s) lies in no room" % (os.path.relpath(obj, build), src))
            continue
        level = ROOMS[room]
        for sym in sorted(syms):
            owners = defined.get(sym)
            if not owners:
                continue  # the system's or a library's
            if is_test(src) and any(is_test(rooms[o]) for o in owners):
                continue  # the test's own program and rigs
            ok = False
            where = set()
            for o in owners:
                osrc = rooms[o]
                if is_test(osrc):
                    continue
                oroom = link_room(osrc)
                if oroom is None:
                    continue
                if ROOMS[oroom] <= level and not (oroom != room and oroom in APART and room in APART
                                                  and ROOMS[oroom] == level):
                    ok = True
                    break
                where.add(oroom)
            if not ok and where:
                offences.append("%s needs %s, defined only in %s above its room %s"
                                % (src, demangle(sym), " ".join(sorted(where)), room))
    return len(objects), offences


def demangle(sym):
    try:
        return subprocess.run(["c++filt", sym], capture_output=True, text=True).stdout.strip() or sym
    except OSError:
        return sym


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--root", default=os.path.dirname(here))
    ap.add_argument("--build", action="append", default=[],
                    help="a build tree whose generated sources are checked too")
    ap.add_argument("--links", metavar="BUILD", help="check the objects of this build tree instead")
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    if args.links:
        count, offences = check_links(root, os.path.abspath(args.links))
        what = "%d objects, every symbol resolves in its own room or below" % count
    else:
        builds = [os.path.abspath(b) for b in args.build]
        if not builds:
            builds = [os.path.join(root, d) for d in sorted(os.listdir(root))
                      if os.path.exists(os.path.join(root, d, "CMakeCache.txt"))]
        count, offences = check_includes(root, builds)
        what = "%d files, every include points down" % count
    for o in offences:
        print(o)
    sys.stdout.flush()
    if offences:
        print("check-layers: %d offences against the order of rooms (see docs/design.md, \"Where things live\")"
              % len(offences), file=sys.stderr)
        return 1
    print("check-layers: " + what)
    return 0


if __name__ == "__main__":
    sys.exit(main())
