#!/usr/bin/env python3
"""The rows that use a helper, for the soak (scripts/soak.sh uses:NAME,
uses:FILE): every test row (a GoogleTest test of a test program of BUILD) and
every script row (a self-test of tests/scripts) that calls it, directly or
through other helpers that call it, however many lie between.

What is read: the checkout's own C and C++ sources, shell scripts and Python
scripts (git's list of them, new files too; not the build trees). Each is cut
into its top-level parts: in C and C++ a definition or declaration at
namespace level (a function with its body, a class with its members, a
constant, a macro), in a script a function or the code outside functions.
A part uses a name it mentions (in a C or C++ part its code, not its comments;
a script's name, as in "scripts/make-run.sh", is also found in strings). A
part that uses a helper makes what it defines a helper in turn:

- in C and C++, a name defined in an anonymous namespace, static, or in a
  file no other file includes (a test file) is the file's own, and reaches
  only the file's other parts; one defined in a header, or in a source file
  beside its header, reaches every file that includes that header, however
  deeply (a name that only looks the same in a file that cannot see it is
  another);
- in a script, a function reaches the files that source the script (that
  name it), and a script whose own code (outside its functions) uses a
  helper is a helper itself, by its file's name: what runs it or sources it
  uses it.

A test row is used when the part that defines it (TEST, TEST_F, TEST_P, or a
macro that makes tests, at the line the test program says it lies on) uses
the helper; a script row when any part of it does. A GoogleTest row is
`gtest:PROGRAM:FILTER`; a script row its path, or `ctest:^NAME$` where the
build's ctest runs it (a Python self-test that takes the build's folder).

A helper named by FILE: every name the file defines for other files (and, a
script, its own name). Where the name is defined nowhere in the checkout, it
is looked for in every file. What runs around every row (a test program's
entry) is used by no row by name: soak the programs whole for it.

    python3 scripts/soak_rows.py --build BUILD --scratch DIR [--why] WHAT...

WHAT is a name or a path from the checkout's root (a path when it names a
file). Prints one row a line (with --why, a tab and the helpers it uses the
first of the WHATs through, nearest first); says on stderr a WHAT that names
nothing, and a test file whose rows no program of BUILD holds. Exit code: 0,
1 when a WHAT names nothing, 2 for a usage error. DIR takes the programs'
lists of their tests (a list already there is taken again).
"""
import argparse
import json
import os
import re
import subprocess
import sys

C_EXT = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp")
SHEBANG = re.compile(rb"^#![^\n]*\b(?:(?:ba|da|k|z)?sh|python3?)\b")
IDENT = re.compile(r"[A-Za-z_]\w*")
# Macros that make tests, not definitions of the names before their '('.
TEST_MACROS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P", "INSTANTIATE_TEST_SUITE_P",
               "TYPED_TEST_SUITE", "REGISTER_TYPED_TEST_SUITE_P", "INSTANTIATE_TYPED_TEST_SUITE_P"}
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype", "static_assert",
            "operator", "noexcept", "requires", "throw", "new", "delete", "template", "typename", "const",
            "constexpr", "consteval", "constinit", "inline", "static", "extern", "virtual", "explicit",
            "unsigned", "signed", "int", "long", "short", "char", "bool", "void", "float", "double", "auto",
            "struct", "class", "union", "enum", "namespace", "using", "typedef", "friend", "public",
            "private", "protected", "override", "final", "volatile", "mutable", "default"}


class Part:
    """A top-level part of a file: the lines it spans, what it defines, what
    it mentions."""

    def __init__(self, path, first, last, code, raw, names, own):
        self.path = path
        self.first = first  # 1-based lines
        self.last = last
        self.code = code  # its code, comments and (C, C++) strings blanked
        self.raw = raw  # as written
        self.names = names  # what it defines
        self.own = own  # whether those are the file's own
        self.words = set(IDENT.findall(code))


def blank_c(text):
    """C or C++ text with comments, strings and character literals turned to
    spaces (their line feeds kept); a string keeps its quotes."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif c == "/" and text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^()\\\s]{0,16})\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = ")" + m.group(1) + '"'
            j = text.find(end, i + m.end())
            j = n if j < 0 else j + len(end)
            out.append('"' + re.sub(r"[^\n]", " ", text[i + 1:j - 1]) + '"')
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # a digit separator (1'000)
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + re.sub(r"[^\n]", " ", text[i + 1:j - 1]) + c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def c_defined(head, is_class_body):
    """The names a C or C++ part's head defines."""
    head = re.sub(r"\s+", " ", head).strip()
    head = re.sub(r"^template ?<[^{;]*?> ?(?=[A-Za-z_])", "", head)
    m = re.match(r"^(?:typedef\b.*\b(\w+) ?;?$)", head)
    if m and head.startswith("typedef"):
        return [m.group(1)]
    m = re.match(r"^using (\w+) ?=", head)
    if m:
        return [m.group(1)]
    if head.startswith("using ") or head.startswith("static_assert") or not head:
        return []
    m = re.search(r"\b(?:class|struct|union|enum)\b(?: (?:class|struct)\b)?(?: \[\[[^\]]*\]\])? (\w+)", head)
    if m and "(" not in head[:m.start()] and (is_class_body or "(" not in head):
        return [m.group(1)]
    # A function: the name before the first '(' at the head's level, with a
    # return type (or a qualified name: a member, a constructor) before it.
    depth = 0
    for i, ch in enumerate(head):
        if ch in "<[":
            depth += 1
        elif ch in ">]":
            depth = max(0, depth - 1)
        elif ch == "=" and depth == 0:
            break
        elif ch == "(" and depth == 0:
            before = head[:i].rstrip()
            m = re.search(r"((?:\w+ ?:: ?)*)(~?\w+)$", before)
            if not m:
                return []
            qual = [q for q in re.split(r" ?:: ?", m.group(1)) if q]
            name = m.group(2)
            rest = before[:m.start()].strip()
            if name in TEST_MACROS:
                return []
            if qual:
                # A member: its class is what others name.
                return [q for q in qual[-1:] if q not in KEYWORDS]
            if not rest or name in KEYWORDS or name == "operator":
                return []  # a macro's call, or no definition
            return [name]
    # A variable or constant: the last name before '=', '[', '{' or its end.
    m = re.match(r"^(.*?)(?:=|\{|\[|;|$)", head)
    words = IDENT.findall(m.group(1) if m else head)
    return words[-1:] if len(words) >= 2 and words[-1] not in KEYWORDS else []


def c_parts(path, text):
    """The top-level parts of a C or C++ file."""
    code = blank_c(text)
    lines_at = [0]
    for i, ch in enumerate(code):
        if ch == "\n":
            lines_at.append(i + 1)

    def line_of(pos):
        lo, hi = 0, len(lines_at) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if lines_at[mid] <= pos:
                lo = mid
            else:
                hi = mid - 1
        return lo + 1

    parts = []
    header = path.endswith((".h", ".hh", ".hpp"))
    n = len(code)
    # Preprocessor lines are parts of their own (a macro), never code.
    spans = []  # (start, end) of preprocessor lines
    for m in re.finditer(r"(?m)^[ \t]*#(?:[^\n\\]|\\.)*", code, re.S):
        spans.append((m.start(), m.end()))
        d = re.match(r"[ \t]*#[ \t]*define[ \t]+(\w+)", code[m.start():m.end()])
        if d:
            parts.append(Part(path, line_of(m.start()), line_of(m.end()), code[m.start():m.end()],
                              text[m.start():m.end()], [d.group(1)], not header))
    clean = list(code)
    for a, b in spans:
        for k in range(a, b):
            if clean[k] != "\n":
                clean[k] = " "
    code = "".join(clean)
    spaces = []  # namespaces open: whether each is anonymous
    start = 0
    i = 0

    def add(a, b, names):
        while a < b and code[a].isspace():
            a += 1
        if a >= b:
            return
        own = any(spaces) or (not header and bool(re.match(r"\s*static\b", code[a:b])))
        parts.append(Part(path, line_of(a), line_of(b - 1), code[a:b], text[a:b], names, own))

    while i < n:
        ch = code[i]
        if ch == "{":
            head = code[start:i]
            m = re.match(r"^\s*(?:inline\s+)?namespace\b\s*([\w:]*)\s*$", head)
            if m or re.match(r'^\s*extern\s*""\s*$', head.replace('"C"', '""')):
                spaces.append(bool(m) and not m.group(1))
                i += 1
                start = i
                continue
            depth, j = 1, i + 1
            while j < n and depth:
                if code[j] == "{":
                    depth += 1
                elif code[j] == "}":
                    depth -= 1
                j += 1
            is_class = bool(re.search(r"\b(?:class|struct|union|enum)\b", head)) and "(" not in head.split("{")[0]
            if is_class or re.search(r"=\s*$", head) or (not re.search(r"\)", head) and head.strip()):
                k = code.find(";", j)
                j = n if k < 0 else k + 1
            add(start, j, c_defined(head, is_class))
            i = start = j
        elif ch == ";":
            add(start, i + 1, c_defined(code[start:i], False))
            i += 1
            start = i
        elif ch == "}":
            if spaces:
                spaces.pop()
            i += 1
            start = i
        else:
            i += 1
    return parts


SH_FUNC = re.compile(r"^[ \t]*(?:function[ \t]+)?([A-Za-z_][\w-]*)[ \t]*\(\)[ \t]*(\{?)")
PY_DEF = re.compile(r"^(?:def|class)[ \t]+(\w+)")


def blank_sh_comments(line):
    if re.match(r"^\s*#", line):
        return ""
    return re.sub(r"(?<=\s)#.*$", "", line)


def script_parts(path, text, python):
    """A script's functions, each a part, and its own code (the rest)."""
    lines = text.split("\n")
    parts, rest = [], []
    i = 0
    while i < len(lines):
        line = lines[i]
        m = PY_DEF.match(line) if python else SH_FUNC.match(line)
        if not m:
            rest.append(i)
            i += 1
            continue
        first = i
        if python:
            i += 1
            while i < len(lines) and (not lines[i].strip() or lines[i][0] in " \t#" or lines[i].startswith(")")):
                i += 1
        else:
            indent = re.match(r"^[ \t]*", line).group(0)
            body = line[m.end():]
            if body.count("{") + (1 if m.group(2) else 0) <= body.count("}") and "}" in body:
                i += 1  # a function on one line
            else:
                i += 1
                while i < len(lines) and not re.match("^" + re.escape(indent) + r"\}", lines[i]):
                    i += 1
                i += 1
        chunk = lines[first:i]
        code = "\n".join(line if python else blank_sh_comments(line) for line in chunk)
        parts.append(Part(path, first + 1, i, code, "\n".join(chunk), [m.group(1)], False))
    code = "\n".join(lines[k] if python else blank_sh_comments(lines[k]) for k in rest)
    parts.append(Part(path, 1, len(lines), code, code, [], False))
    parts[-1].whole = True
    return parts


class Tree:
    """The checkout's sources, cut into parts, with what each file includes."""

    def __init__(self, root):
        self.root = root
        listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                capture_output=True, check=True).stdout.split(b"\0")
        self.files = {}  # path -> kind: "c", "sh", "py"
        for name in listed:
            path = name.decode("utf-8", "surrogateescape")
            if not path or path.startswith(("build/", "build-")) or "/fuzz/corpus/" in path:
                continue
            full = os.path.join(root, path)
            if not os.path.isfile(full) or os.path.islink(full):
                continue
            if path.endswith(C_EXT):
                self.files[path] = "c"
            elif path.endswith((".sh", ".bash")):
                self.files[path] = "sh"
            elif path.endswith(".py"):
                self.files[path] = "py"
            elif "." not in os.path.basename(path):
                with open(full, "rb") as f:
                    m = SHEBANG.match(f.read(200))
                if m:
                    self.files[path] = "py" if b"python" in m.group(0) else "sh"
        self.parts = {}
        self.text = {}
        for path, kind in self.files.items():
            with open(os.path.join(root, path), encoding="utf-8", errors="surrogateescape") as f:
                text = f.read()
            self.text[path] = text
            self.parts[path] = c_parts(path, text) if kind == "c" else script_parts(path, text, kind == "py")
        self.by_base = {}
        for path in self.files:
            self.by_base.setdefault(os.path.basename(path), []).append(path)
        self.includes = {path: self.direct_includes(path) for path in self.files}
        self.seen_from = {}
        # A script's functions are its own unless another file sources it.
        sourced = set().union(*self.includes.values())
        for path, kind in self.files.items():
            if kind != "c" and path not in sourced:
                for part in self.parts[path]:
                    part.own = True

    def direct_includes(self, path):
        """The checkout's files `path` includes (C, C++) or sources or runs by
        name (a script)."""
        found = set()
        text = self.text[path]
        if self.files[path] == "c":
            for m in re.finditer(r'(?m)^[ \t]*#[ \t]*include[ \t]*["<]([^">]+)[">]', text):
                name = m.group(1)
                for cand in (os.path.normpath(os.path.join(os.path.dirname(path), name)), os.path.normpath(name)):
                    if cand in self.files:
                        found.add(cand)
                        break
                else:
                    tails = [p for p in self.by_base.get(os.path.basename(name), []) if p.endswith("/" + name)]
                    if len(tails) == 1:
                        found.add(tails[0])
        else:
            for base, paths in self.by_base.items():
                if self.files[paths[0]] in ("sh", "py") and base in text and mentions_file(text, base):
                    found.update(p for p in paths if self.files[p] in ("sh", "py"))
        found.discard(path)
        return found

    def sees(self, path):
        """Every file `path` includes, however deeply, and itself."""
        if path not in self.seen_from:
            seen, todo = {path}, [path]
            while todo:
                for nxt in self.includes.get(todo.pop(), ()):
                    if nxt not in seen:
                        seen.add(nxt)
                        todo.append(nxt)
            self.seen_from[path] = seen
        return self.seen_from[path]


def mentions_file(text, base):
    """Whether `text` names the file `base` (one with no dot in its name only
    as the end of a path, as ".ci/run": else it is a word like any other)."""
    before = r"(?<=/)" if "." not in base else r"(?<![\w.-])"
    return re.search(before + re.escape(base) + r"(?![\w.-])", text) is not None


def homes_of(tree, path):
    """Where a name defined for other files in `path` is seen from: the file,
    and beside a source file its header."""
    homes = {path}
    stem, ext = os.path.splitext(path)
    if tree.files[path] == "c" and ext not in (".h", ".hh", ".hpp"):
        for h in (".h", ".hh", ".hpp"):
            if stem + h in tree.files:
                homes.add(stem + h)
    return homes


def is_name(what):
    return IDENT.fullmatch(what) is not None


class Uses:
    """The parts that use one helper, found to their fixed point."""

    def __init__(self, tree, what):
        self.tree = tree
        self.marked = {}  # (path, index) -> the chain of helpers it uses the helper through
        self.names = {}  # (name, kind) -> (homes or None, chain)
        self.todo = []
        if what in tree.files:
            self.seed_file(what)
        else:
            self.seed_name(what)
        self.run()

    def helper(self, name, homes, chain, kind="word"):
        key = (name, kind)
        if key in self.names:
            old_homes, old_chain = self.names[key]
            if old_homes is None or homes is None:
                merged = None
            else:
                merged = old_homes | homes
            if merged == old_homes:
                return
            self.names[key] = (merged, old_chain)
        else:
            self.names[key] = (homes, chain)
        self.todo.append(key)

    def seed_name(self, name):
        homes = set()
        for path, parts in self.tree.parts.items():
            for part in parts:
                if name in part.names and not part.own:
                    homes |= homes_of(self.tree, path)
        self.helper(name, homes or None, [name])
        self.found = bool(homes) or any(name in part.words for parts in self.tree.parts.values() for part in parts)

    def seed_file(self, path):
        # Every part of the file is the helper: what each defines is one.
        self.found = True
        for index in range(len(self.tree.parts[path])):
            self.mark(path, index, [path])
        if self.tree.files[path] != "c":
            self.helper(os.path.basename(path), None, [path], "file")

    def mark(self, path, index, chain):
        if (path, index) in self.marked:
            return
        self.marked[(path, index)] = chain
        part = self.tree.parts[path][index]
        kind = self.tree.files[path]
        for name in part.names:
            via = [f"{name} ({path}:{part.first})"] + chain
            if part.own:
                self.local(path, name, via)
            else:
                self.helper(name, homes_of(self.tree, path), via)
        if getattr(part, "whole", False) and kind != "c":
            self.helper(os.path.basename(path), None, [path] + chain, "file")

    def local(self, path, name, chain):
        for index, part in enumerate(self.tree.parts[path]):
            if name in part.words and name not in part.names:
                self.mark(path, index, chain)

    def run(self):
        while self.todo:
            name, kind = self.todo.pop()
            homes, chain = self.names[(name, kind)]
            for path, parts in self.tree.parts.items():
                text = self.tree.text[path]
                if name not in text:
                    continue
                if kind == "word" and homes is not None and not (homes & self.tree.sees(path)):
                    continue
                for index, part in enumerate(parts):
                    if kind == "file":
                        hit = mentions_file(part.raw, name)
                    else:
                        hit = name in part.words and name not in part.names
                    if hit:
                        self.mark(path, index, chain)


def test_lists(build, scratch):
    """Each test program of BUILD (as its ctest entries run them) and its
    tests: {program: [(full name, file, line)]}."""
    said = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True, text=True)
    if said.returncode != 0:
        sys.exit(f"soak_rows: ctest cannot list {build}'s tests: {said.stderr.strip()}")
    tree = os.path.realpath(build) + os.sep
    programs, scripts = set(), {}
    for t in json.loads(said.stdout).get("tests", []):
        command = t.get("command") or []
        if not command:
            continue
        exe = os.path.realpath(command[0])
        if exe.startswith(tree) and os.path.basename(os.path.dirname(exe)) == "tests":
            programs.add(exe)
        for word in command[1:]:
            scripts.setdefault(os.path.realpath(word), []).append(t["name"])
    listed = {}
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    for exe in sorted(programs):
        # A list made earlier in the same scratch folder (the same soak's) is
        # taken again.
        out = os.path.join(scratch, os.path.basename(exe) + ".json")
        if not os.path.isfile(out):
            run = subprocess.run([exe, "--gtest_list_tests", "--gtest_output=json:" + out], capture_output=True,
                                 text=True, env=env)
            if run.returncode != 0 or not os.path.isfile(out):
                print(f"soak_rows: {exe} did not list its tests: {run.stderr.strip()[:300]}", file=sys.stderr)
                continue
        try:
            with open(out, encoding="utf-8") as f:
                report = json.load(f)
        except ValueError as e:
            print(f"soak_rows: {exe}'s list of its tests cannot be read: {e}", file=sys.stderr)
            continue
        rows = []
        for suite in report.get("testsuites", []):
            for test in suite.get("testsuite", []):
                rows.append((suite["name"] + "." + test["name"], test.get("file", ""), test.get("line", 0)))
        listed[os.path.basename(exe)] = rows
    return listed, scripts


def gtest_filter(names):
    """A filter for one definition's tests: a name, or PREFIX/SUITE.TEST/* for
    the instances of a parameterised one."""
    if len(names) == 1:
        return names[0]
    pats = []
    for n in names:
        suite, _, test = n.partition(".")
        base = test.split("/")[0]
        pat = f"{suite}.{base}/*" if "/" in test else n
        if pat not in pats:
            pats.append(pat)
    return ":".join(pats)


def main():
    ap = argparse.ArgumentParser(description="the rows that use a helper")
    ap.add_argument("--build", required=True)
    ap.add_argument("--scratch", required=True)
    ap.add_argument("--why", action="store_true")
    ap.add_argument("what", nargs="+")
    args = ap.parse_args()
    root = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    tree = Tree(root)
    uses, missing = [], False
    for what in args.what:
        rel = what
        if what not in tree.files and "/" in what and os.path.exists(what):
            rel = os.path.relpath(os.path.realpath(what), root)
        if rel not in tree.files and not is_name(rel):
            print(f"soak_rows: '{what}' is no file of the checkout's sources and no name", file=sys.stderr)
            missing = True
            continue
        u = Uses(tree, rel)
        if not u.found:
            print(f"soak_rows: '{what}' is used nowhere (no file mentions it)", file=sys.stderr)
            missing = True
        uses.append(u)
    listed, ctest_scripts = test_lists(args.build, args.scratch)
    rows, why = [], {}

    def chain_of(path, line):
        for u in uses:
            for index, part in enumerate(tree.parts.get(path, [])):
                if part.first <= line <= part.last and (path, index) in u.marked:
                    return u.marked[(path, index)]
        return None

    held = set()
    for program, tests in sorted(listed.items()):
        groups = {}
        for name, file, line in tests:
            path = os.path.relpath(os.path.realpath(file), root) if file else ""
            held.add(path)
            groups.setdefault((path, line), []).append(name)
        for (path, line), names in sorted(groups.items()):
            chain = chain_of(path, line)
            if chain is not None:
                row = f"gtest:{program}:{gtest_filter(names)}"
                rows.append(row)
                why[row] = chain
    # Test files a helper reaches that no program here holds.
    for u in uses:
        for path, index in sorted(u.marked):
            if tree.files[path] == "c" and path not in held and re.search(
                    r"(?m)^\s*(?:TEST|TEST_F|TEST_P)\s*\(", tree.text[path]) and path.endswith(".cpp"):
                print(f"soak_rows: {path}'s rows use it, and no test program of {args.build} holds them",
                      file=sys.stderr)
                held.add(path)
    for path in sorted(tree.files):
        if not (path.startswith("tests/scripts/") and re.search(r"_test\.(?:sh|py)$", path)):
            continue
        chains = [u.marked[(path, i)] for u in uses for i in range(len(tree.parts[path])) if (path, i) in u.marked]
        if not chains:
            continue
        names = ctest_scripts.get(os.path.join(root, path))
        row = "ctest:" + "|".join("^" + re.escape(n) + "$" for n in names) if names else path
        if row.endswith(".py") and not names:
            print(f"soak_rows: {path} uses it, and no ctest entry of {args.build} runs it", file=sys.stderr)
            continue
        rows.append(row)
        why[row] = min(chains, key=len)
    for row in dict.fromkeys(rows):
        print(row + ("\t" + " <- ".join(why[row]) if args.why else ""))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
