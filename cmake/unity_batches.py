#!/usr/bin/env python3
"""Unity batches of the test files and of a library's files: which files of one
folder compile as one unit.

Each file keeps its fixtures and helpers file-local (an anonymous namespace,
`static`), and two files of a folder often use the same short names (`H`, `V`,
`info`, `program`). In one unit those meet, so a batch takes only files whose
file-scope names do not meet, read here with a coarse scan that names too much
rather than too little. A file that defines macros compiles alone, since its
macros would reach the files after it.

    unity_batches.py SIZE ROOT FILE... [--set NAME FILE...]...

Prints "GROUP FILE" for every file that joins a batch; groups are named after
the file's folder below ROOT (and the set's NAME, for files that one program
takes apart from the rest of their folder), so a batch never spans two folders,
and the same files always make the same batches whichever program takes them.
"""
import os
import re
import sys

WORD = re.compile(r"[A-Za-z_]\w*")
KEYWORDS = set("""alignas alignof auto bool break case catch char char8_t char16_t char32_t class const
consteval constexpr constinit const_cast continue decltype default delete do double dynamic_cast else enum
explicit export extern false float for friend goto if inline int long mutable namespace new noexcept nullptr
operator private protected public register reinterpret_cast return short signed sizeof static static_assert
static_cast struct switch template this thread_local throw true try typedef typeid typename union unsigned
using virtual void volatile wchar_t while override final""".split())
# GoogleTest's printer of a file's own case type: an overload on that type,
# whose name is read for itself.
OVERLOADS = {"PrintTo"}
# Statements at file scope that declare nothing a neighbour could meet.
HARMLESS = re.compile(r"^\s*(TEST|TEST_F|TEST_P|TYPED_TEST|INSTANTIATE_TEST_SUITE_P|static_assert|using\s+namespace)\b")


def strip(text):
    """The text without comments, string and character literals, and preprocessor lines."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            while i < n and text[i] != "\n":
                i += 2 if text[i] == "\\" else 1
            continue
        if c in " \t":
            out.append(c)
            i += 1
            continue
        line_start = c == "\n"
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c == "R" and text.startswith('R"', i):
            j = text.find("(", i)
            delim = ")" + text[i + 2:j] + '"'
            k = text.find(delim, j)
            i = n if k < 0 else k + len(delim)
            out.append('""')
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            out.append('""' if c == '"' else "0")
        else:
            out.append(c)
            i += 1
    return "".join(out)


def file_scope_names(text):
    """Names a file declares at file scope (in any namespace), over-approximated."""
    text = strip(text)
    names = set()
    depth = 0  # braces below file scope; namespace bodies count as file scope
    opened = []  # for each open brace: True when it is a namespace's
    stmt = []
    i = 0
    for m in re.finditer(r"[{};]|[^{};]+", text):
        tok = m.group(0)
        if tok == "{":
            head = "".join(stmt)
            is_ns = depth == 0 and re.search(r"\bnamespace\b[\w\s:]*$", head) is not None
            if depth == 0 and not is_ns:
                names |= declared(head)
            opened.append(is_ns)
            if not is_ns:
                depth += 1
            stmt = []
        elif tok == "}":
            if opened and not opened.pop():
                depth -= 1
            stmt = []
        elif tok == ";":
            if depth == 0:
                names |= declared("".join(stmt))
            stmt = []
        elif depth == 0:
            stmt.append(tok)
    return names


def declared(head):
    """Identifiers a file-scope declaration's head may declare."""
    if not head.strip() or HARMLESS.match(head):
        return set()
    found = set()
    m = re.search(r"\b(class|struct|union|enum(?:\s+class)?)\s+([A-Za-z_]\w*)", head)
    if m:
        found.add(m.group(2))
    m = re.match(r"\s*using\s+([A-Za-z_]\w*)\s*=", head)
    if m:
        found.add(m.group(1))
    # A declarator in parentheses: a pointer to a function, or to an array.
    for m in re.finditer(r"\(\s*[*&]\s*([A-Za-z_]\w*)", head):
        found.add(m.group(1))
    # Every identifier outside parentheses and brackets that stands before what
    # may follow a declarator (a qualified name's scopes excepted).
    while True:
        flat = re.sub(r"\([^()]*\)", "()", re.sub(r"\[[^\[\]]*\]", "[]", head))
        if flat == head:
            break
        head = flat
    for m in re.finditer(r"([A-Za-z_]\w*)\s*(?=[=(\[,;]|:(?!:)|$)", head):
        name = m.group(1)
        if name not in KEYWORDS and name not in OVERLOADS and not head[: m.start()].rstrip().endswith("::"):
            found.add(name)
    return found


def main():
    size, root = int(sys.argv[1]), sys.argv[2]
    by_folder = {}
    prefix = ""
    args = iter(sys.argv[3:])
    for a in args:
        if a == "--set":
            prefix = next(args) + "_"
            continue
        by_folder.setdefault((prefix, os.path.dirname(a)), []).append(a)
    for (prefix, folder), members in sorted(by_folder.items()):
        members.sort()
        group = prefix + re.sub(r"\W", "_", os.path.relpath(folder, root))
        batches = []  # [names, files]
        for f in members:
            with open(f, encoding="utf-8", errors="replace") as fh:
                text = fh.read()
            if re.search(r"^\s*#\s*define\b", text, re.M):
                continue
            names = file_scope_names(text)
            for batch in batches:
                if len(batch[1]) < size and not (batch[0] & names):
                    batch[0] |= names
                    batch[1].append(f)
                    break
            else:
                batches.append([set(names), [f]])
        for index, (_, batch) in enumerate(batches):
            if len(batch) < 2:
                continue
            for f in batch:
                print("%s_%d %s" % (group, index, f))
    return 0


if __name__ == "__main__":
    sys.exit(main())
