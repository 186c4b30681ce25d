#!/usr/bin/env python3
"""The file layer is the only room that calls the system's file functions.

Every reader and writer of the program finds its file through core/file_io
(one walk, one link rule, one writer: core/file_io.h says which verb each kind
of file takes). A call that opens, makes, renames or removes by name anywhere
else steps around that rule, so this check reads the program's sources and
fails on each such call outside core/file_io.cpp, but for the few named in
EXCEPTIONS below, each with its reason.

Which sources: every C and C++ source of the rooms the shipped programs are
built from (core/, cart/, disk/, host/, game/, menu/, launcher/, window/,
app/). Not read: tests/ and bench/ (they make and break files on purpose, in
folders of their own), tools/ and launcher/ui/assets_gen/ (build-time tools,
run by the build on the project's own files, never by a player), generated/
(the demo's program as the translator writes it: machine code turned into C++,
which touches no file) and demo/ (the cartridge's own 6502 source).

What counts as a call: the name as a word, called (followed by "("),
unqualified or qualified by std:: or the global ::, and neither a member of
some object (".open(", "->remove(", but for the loaders in MEMBER_CALLS) nor
the program's own name where the call stands: a variable, parameter or
function declared in the block, parameter list or class around it ("bool
open = ...", "void f(int open)"), or a function the file, or a header of the
program it includes, defines in its namespace or declares in a named one that
the call is in or uses ("void link(...) {", "using namespace binds_detail;").
A function declared without its body in the global namespace or in a function
is the system's own declared again; a name after an expression's operator
("x * unlink(p)", "a & link(p, q)") is called, not declared. std::filesystem's
are caught through std::filesystem:: and any name the file or its headers give
it, and called unqualified too (a path argument or "using namespace
std::filesystem" reaches them); the stream classes and the listings wherever
they are named, since naming one is opening by name. Comments, string and
character literals are blanked first, and directives but for a macro's body,
so a name in a message, a comment or an #error is no call; each branch of a
conditional is read from the scopes before it.

    python3 scripts/check_files.py [--root DIR]

Prints each call as FILE:LINE: call, and exits 1 when there is one, or when an
exception matches fewer calls than it names in a file that is there (the list
stays true).
"""
import argparse
import bisect
import os
import re
import sys

# The rooms read, from the project root, and the folders below them that are
# not the program (see above).
ROOMS = ("core/", "cart/", "disk/", "host/", "game/", "menu/", "launcher/", "window/", "app/")
NOT_PROGRAM = ("launcher/ui/assets_gen/",)
SOURCE = re.compile(r"\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inc|inl|ipp|tcc|tpp)$")
# The file layer itself.
FILE_LAYER = ("core/file_io.cpp",)

# The system's functions that open, make, rename or remove a file or folder
# by its name, and the libraries' that do so for them. Calls on a descriptor
# or a stream already open (fdopen, ftruncate, fstat, fdopendir, read, write)
# are not listed: what they reach was found by the walk.
CALLS = {
    # Opening.
    "open", "open64", "openat", "openat64", "openat2", "creat", "creat64",
    "fopen", "fopen64", "freopen", "freopen64",
    # Making, naming and removing.
    "mkdir", "mkdirat", "rmdir", "mkfifo", "mkfifoat", "mknod", "mknodat",
    "link", "linkat", "symlink", "symlinkat",
    "rename", "renameat", "renameat2", "unlink", "unlinkat", "remove",
    "truncate", "truncate64", "chmod", "chown", "lchown",
    "mkstemp", "mkstemps", "mkostemp", "mkostemps", "mkdtemp",
    # Folder listings.
    "opendir", "scandir", "scandirat",
    # SDL's and the image libraries' loaders and writers that take a path.
    "SDL_RWFromFile", "SDL_LoadBMP", "SDL_SaveBMP", "SDL_LoadFile",
    "IMG_Load", "stbi_load", "stbi_load_16", "stbi_loadf", "stbi_info", "stbi_is_hdr",
    "stbi_write_png", "stbi_write_bmp", "stbi_write_tga", "stbi_write_jpg", "stbi_write_hdr",
}
# Loaders that take a path and are called on an object: caught as members too.
MEMBER_CALLS = {"AddFontFromFileTTF"}
CALLS |= MEMBER_CALLS
# std::filesystem's, called through std::filesystem::, a name given to it
# ("namespace fs = std::filesystem;") or unqualified: those that make, rename
# or remove, and its folder listings.
FS_CALLS = {"create_directory", "create_directories", "create_directory_symlink", "create_symlink",
            "create_hard_link", "copy", "copy_file", "copy_symlink", "remove", "remove_all", "rename",
            "resize_file", "permissions", "directory_iterator", "recursive_directory_iterator"}
# The standard library's streams on a file: named at all, they open by name.
STREAMS = {"ifstream", "ofstream", "fstream", "basic_ifstream", "basic_ofstream", "basic_fstream",
           "filebuf", "basic_filebuf", "wifstream", "wofstream", "wfstream"}
# Names before a call's name that make it an expression, not a declaration.
EXPRESSION_WORDS = {"return", "co_return", "co_yield", "co_await", "throw", "else", "do", "case", "new",
                    "delete", "sizeof", "not", "and", "or", "bitand", "bitor", "xor", "compl", "not_eq",
                    "and_eq", "or_eq", "xor_eq"}

# The calls that stay outside the file layer, each for its reason, of these
# kinds only:
# - what a process reads of /proc and /sys: the system's own files, where no
#   user can plant a link or a FIFO;
# - the program's own assets beside its executable (fonts, pictures, shaders,
#   the covers of artwork/): the program's install, put there with it;
# - folder listings of the file browser: a listing opens no file, and what the
#   player picks from it is then read through the walk;
# - what is done inside a folder the program holds open: the *at calls on the
#   descriptor of a folder the walk found (or made), on names the program
#   chose there, which no link on the way can redirect.
# An entry is (file, call, text, count, reason): it excuses at most `count`
# calls of that name in that file, each on a line whose text (as written,
# strings and all) matches the regular expression `text`; a further call, or
# one on another line, is still caught.
PROC_SYS = "what a process reads of /proc and /sys"
ASSETS = "the program's own assets beside its executable"
LISTING = "a folder listing of the file browser"
HELD = "inside a folder the program holds open"
EXCEPTIONS = [
    # The replay recorder: its folder is found and made by the walk and held
    # open for the whole recording (rec_folder); every name is the recorder's.
    ("host/replay.cpp", "openat", r'openat\(t\.folder_fd, "\.", O_RDONLY \| O_DIRECTORY', 1,
     HELD + ": the recording's folder, reopened from the walk's descriptor to be held"),
    ("host/replay.cpp", "openat", r"openat\(w->folder, w->segment, O_RDONLY \| O_NOFOLLOW", 1,
     HELD + ": the open segment read back to cut it to whole lines, once seen to be the same file"),
    ("host/replay.cpp", "unlinkat", r"unlinkat\(w->folder, w->segment, 0\)", 1,
     HELD + ": a segment whose header never reached the disk goes"),
    ("host/replay.cpp", "unlinkat", r"unlinkat\(w->folder, w->path, 0\)", 1,
     HELD + ": the recorder's own old segments, removed as they fall out of the window it keeps"),
    ("host/replay.cpp", "openat", r'openat\(folder_fd, "\.", O_RDONLY \| O_DIRECTORY', 1,
     HELD + ": a listing of the recordings' folder, of its own descriptor"),
    ("host/replay.cpp", "unlinkat", r"unlinkat\(folder_fd, file\.c_str\(\), 0\)", 1,
     HELD + ": the files of the oldest recordings (the player's own regular files, seen by fstatat), pruned"),
    # A settings file that cannot be read is set aside in the folder the walk
    # found it in, under a name never taken before.
    ("window/settings.cpp", "linkat", r"linkat\(t\.folder_fd, t\.name\.c_str\(\), t\.folder_fd, name\.c_str\(\), 0\)", 1,
     HELD + ": a second name for the unreadable settings file, beside it"),
    ("window/settings.cpp", "renameat2",
     r"renameat2\(t\.folder_fd, t\.name\.c_str\(\), t\.folder_fd, name\.c_str\(\), RENAME_NOREPLACE\)", 1,
     HELD + ": the same, where links cannot be made, replacing nothing"),
    # The processor topology, for pinning the emulation thread.
    ("window/thread_pin.cpp", "std::fopen", r'std::fopen\(path, "r"\)', 1,
     PROC_SYS + ": one number of /sys/devices/system/cpu/cpuN/topology"),
    # The launcher's and the overlay's own files, beside the executable.
    ("launcher/ui/kit/fonts.cpp", "AddFontFromFileTTF", r"atlas->AddFontFromFileTTF\((main_font|f\.path), px", 2,
     ASSETS + ": the launcher's fonts, assets/fonts/"),
    ("window/overlay/state_ui.cpp", "AddFontFromFileTTF", r"Fonts->AddFontFromFileTTF\(path\.c_str\(\), 20\.0f\)", 1,
     ASSETS + ": the overlay's font, assets/fonts/"),
    ("launcher/core/emoji_flags.cpp", "std::fopen", r'FILE\* f = std::fopen\(path, "rb"\)', 1,
     ASSETS + ": the flag sheet, assets/img/flags.png"),
    ("launcher/ui/kit/textures.cpp", "std::fopen", r'f = std::fopen\(path, "rb"\)', 2,
     ASSETS + ": the launcher's pictures (its art, the box art, the window's icon, the covers of artwork/), "
     "looked at for their size and then decoded"),
    ("launcher/ui/shell/frame_loop.cpp", "std::fopen", r'std::fopen\(path\.c_str\(\), "rb"\)', 1,
     ASSETS + ": the header of a pad picture of assets/img/, which says whether it carries transparency"),
    ("launcher/ui/dashboard/cover_gallery.cpp", "stbi_info", r"stbi_info\(path, w, h, &comp\)", 1,
     ASSETS + ": a cover's size, of a picture in artwork/ (or the game build's own cover folder)"),
    ("launcher/ui/dashboard/cover_gallery.cpp", "std::filesystem::directory_iterator", r"fs::directory_iterator", 2,
     ASSETS + ": the listing of a disc's folder of covers in artwork/"),
    ("launcher/ui/settings/shader_presets.cpp", "std::filesystem::recursive_directory_iterator",
     r"fs::recursive_directory_iterator (it|end)", 2,
     ASSETS + ": the listing of the shader presets, assets/shaders/"),
    # The file browser's rows.
    ("launcher/ui/pickers/file_browser.cpp", "std::filesystem::directory_iterator", r"fs::directory_iterator", 2,
     LISTING + ": the rows of the folder the picker shows"),
]


def program_sources(root):
    """The program's source files under root, as paths relative to it."""
    for room in ROOMS:
        top = os.path.join(root, room)
        for dirpath, dirnames, filenames in os.walk(top):
            rel = os.path.relpath(dirpath, root) + "/"
            dirnames[:] = sorted(d for d in dirnames if not d.startswith(".")
                                 and not (rel + d + "/").startswith(NOT_PROGRAM))
            for f in sorted(filenames):
                if SOURCE.search(f):
                    yield rel + f


# Comments, and string and character literals (their prefixes and raw forms
# too), each found where it begins; a number is taken whole so that its digit
# separators (1'000'000) open no character literal.
LITERAL = re.compile(
    r"(?=[/\"'0-9uULR])(?://(?:\\\n|[^\n])*"
    r"|/\*.*?(?:\*/|\Z)"
    r'|(?:(?<![\w])(?:u8|[uUL])?R)"(?P<d>[^()\\ \t\n]{0,16})\(.*?(?:\)(?P=d)"|\Z)'
    r'|(?:(?<![\w])(?:u8|[uUL]))?"(?:\\.|[^"\\\n])*"?'
    r"|(?:(?<![\w])(?:u8|[uUL]))?'(?:\\.|[^'\\\n])*'?"
    r"|(?<![\w.])[0-9][\w.]*'(?=\w)(?:'(?=\w)|[\w.])*)",
    re.S)
NOT_NEWLINE = re.compile(r"[^\n]")
NEWLINE = re.compile(r"\n")


def blank(text):
    """The text with comments blanked and string and character literals
    emptied (to spaces, newlines kept; a literal keeps its quotes), so that
    line numbers and columns stay."""

    def wipe(m):
        s = m.group(0)
        if s[0] == "/":
            return NOT_NEWLINE.sub(" ", s)
        if s[0] in "0123456789":
            return s
        first = min(k for k in (s.find('"'), s.find("'")) if k >= 0)
        quote = s[first]
        out = NOT_NEWLINE.sub(" ", s)
        out = out[:first] + quote + out[first + 1:]
        if len(s) > first + 1 and s[-1] == quote:
            out = out[:-1] + quote
        return out

    return LITERAL.sub(wipe, text)


NAMES = CALLS | FS_CALLS | STREAMS
# Of std::filesystem's, the listings: types, opened by being named.
FS_TYPES = {"directory_iterator", "recursive_directory_iterator"}
TOKEN = re.compile(r"[{}();\x01-\x03]|[A-Za-z_]\w*")
DIRECTIVE = re.compile(r"(?m)^[ \t]*#[ \t]*(\w*)(?:\\\n|[^\n])*")
DEFINE_HEAD = re.compile(r"[ \t]*#[ \t]*define[ \t]+\w+(?:\([^)]*\))?")
INCLUDE = re.compile(r'[ \t]*#[ \t]*include[ \t]*"([^"\n]+)"')
# The marks a conditional directive leaves in the code read: its branches.
IF, ELSE, ENDIF = "\x01", "\x02", "\x03"
UNMARKED = str.maketrans(IF + ELSE + ENDIF, "   ")
ALIAS = re.compile(r"\bnamespace\s+(\w+)\s*=\s*(?:::\s*)?(\w+(?:\s*::\s*\w+)*)\s*;")
USING_NAMESPACE = re.compile(r"using\s+namespace\s+(?:::\s*)?(\w+(?:\s*::\s*\w+)*)\s*;")
NAMESPACE_HEAD = re.compile(
    r"\s*(inline\s+)?namespace\b\s*((?:::\s*)?\w+(?:\s*::\s*(?:inline\s+)?\w+)*)?\s*(?:\[\[[^\]]*\]\]\s*)?")
EXTERN_HEAD = re.compile(r'\s*extern\s*"[^"\n]*"\s*')
QUALIFIER = re.compile(r"(?:\b([A-Za-z_]\w*)\s*)?::$")
# What ends the text before a declared name: its type's last word, or the ">"
# of a template's arguments, and then any declarator's "*" and "&".
DECLARED_AFTER = re.compile(r"(?:\b([A-Za-z_]\w*)|(>))\s*([*&][*&\s]*)?$")
SPECIFIERS = {"const", "volatile", "static", "inline", "extern", "constexpr", "constinit", "consteval",
              "thread_local", "mutable", "register", "struct", "class", "enum", "union", "typename",
              "unsigned", "signed", "long", "short", "friend", "virtual", "explicit"}
TYPE_WORDS = {"void", "bool", "char", "char8_t", "char16_t", "char32_t", "wchar_t", "short", "int", "long",
              "float", "double", "signed", "unsigned", "auto", "size_t", "ssize_t", "mode_t", "off_t"}
PARAMETER = re.compile(
    r"\s*(?:\[\[[^\]]*\]\]\s*)?(?:(?:const|volatile|struct|class|enum|union|typename|unsigned|signed|long"
    r"|short|register)\s+)*(?:::\s*)?[A-Za-z_]\w*(?:\s*::\s*[A-Za-z_]\w*)*(?:\s*<[^()]*>)?"
    r"(?:\s*(?:[*&]|\bconst\b|\bvolatile\b))*\s*(?:[A-Za-z_]\w*)?\s*(?:\[[^\]]*\]\s*)*(?:=.*)?|\s*\.\.\.\s*",
    re.S)
# What follows a function's parameter list, up to its body ("{", or ":" of a
# constructor's initializers; "=" of "= default"), or ";" when it has none.
DECLARATION_END = re.compile(r"(?:[^{};:=,]|::)*([{};:=,])")
CLASS_HEAD = re.compile(r"\s*(?:template\s*<[^{};]*>\s*)?(?:struct|class|union)\b[^(){};=]*")


def matching(code, at, opening, closing, step, stops):
    """Where the bracket at `at` is closed (step 1) or opened (step -1), or -1
    when a stop character or the text's end comes first."""
    depth, i, n = 0, at, len(code)
    while 0 <= i < n:
        c = code[i]
        if c == opening:
            depth += 1
        elif c == closing:
            depth -= 1
            if depth == 0:
                return i
        elif c in stops:
            return -1
        i += step
    return -1


def type_at_start(s):
    """Whether s ends with a type (a name, qualified or with template
    arguments, after any specifiers) that begins a declaration: nothing before
    it but the end of a statement or a block, an access label, a template's
    head or a directive line."""
    i = len(s.rstrip())
    while True:
        if i > 0 and s[i - 1] == ">":
            lt = matching(s, i - 1, ">", "<", -1, ";{}()")
            if lt < 0:
                return False
            i = len(s[:lt].rstrip())
        m = re.search(r"[A-Za-z_]\w*$", s[:i])
        if not m:
            return False
        i = len(s[:m.start()].rstrip())
        if s[:i].endswith("::"):
            i = len(s[:i - 2].rstrip())
            if i > 0 and (s[i - 1] == ">" or s[i - 1] == "_" or s[i - 1].isalnum()):
                continue
        break
    while True:
        m = re.search(r"(?:\b([A-Za-z_]\w*)|\[\[[^\]]*\]\])\s*$", s[:i])
        if not m or (m.group(1) and m.group(1) not in SPECIFIERS):
            break
        i = m.start()
    rest = s[:i].rstrip()
    return (rest == "" or rest[-1] in ";{}" or re.search(r"\b(public|private|protected)\s*:$", rest) is not None
            or re.search(r"\btemplate\s*<[^;{}]*>$", rest) is not None)


def parameters_at(code, lp):
    """Whether the parentheses at lp hold a parameter list (none, or each item
    a type and perhaps a name), not a call's arguments."""
    rp = matching(code, lp, "(", ")", 1, ";{}")
    if rp < 0:
        return False
    inside = code[lp + 1: rp]
    if inside.strip() in ("", "void"):
        return True
    items, depth, begin = [], 0, 0
    for k, c in enumerate(inside):
        if c in "(<[":
            depth += 1
        elif c in ")>]":
            depth -= 1
        elif c == "," and depth == 0:
            items.append(inside[begin:k])
            begin = k + 1
    items.append(inside[begin:])
    for item in items:
        word = item.strip()
        if re.fullmatch(r"\w+", word):
            if word not in TYPE_WORDS:
                return False
        elif not PARAMETER.fullmatch(item):
            return False
    return True


def declares(code, m, tail):
    """Whether the name matched at m is declared there, and how: None (it is
    used, not declared), "function" (a function's declaration alone, which
    may be the system's own function declared again), or "own" (a variable, a
    parameter, a function with its body)."""
    d = DECLARED_AFTER.search(tail)
    if not d:
        return None
    word, ops = d.group(1), (d.group(3) or "").strip()
    if word in EXPRESSION_WORDS:
        return None
    after = code[m.end(): m.end() + 200].lstrip()
    if word and not ops:
        pass  # "bool open", "FILE fopen(": two names side by side are no expression
    elif not type_at_start(tail[: d.start(3)] if d.group(3) else tail[: d.end()]):
        # "x * unlink(p)", "a & link(p, q)", "a > unlink(p)": an expression's
        # operator, where no type begins a declaration.
        return None
    if not after.startswith("("):
        return "own"
    lp = m.end() + code[m.end():].index("(")
    if not parameters_at(code, lp):
        # "std::string copy(path, n)": a variable made from arguments; "T*
        # unlink(p)": the operator multiplies a call.
        return "own" if not ops else None
    rp = matching(code, lp, "(", ")", 1, ";{}")
    end = DECLARATION_END.match(code, rp + 1)
    return "own" if end and end.group(1) in "{:=" else "function"


def directives(code, text):
    """The blanked code with its directives read: a macro's body stays code,
    set apart from what is around it by ";" where its head and its line's end
    were (so that no word of it reads as a type before a later name); a
    conditional leaves its mark; any other directive is blanked. And the
    files it includes by "name"."""
    out, includes, last = [], [], 0
    for d in DIRECTIVE.finditer(code):
        kind, a, b = d.group(1), d.start(), d.end()
        out.append(code[last:a])
        span = NOT_NEWLINE.sub(" ", code[a:b])
        head = DEFINE_HEAD.match(code, a) if kind == "define" else None
        if head:
            span = ";" + span[1: head.end() - a] + code[head.end():b]
            if b < len(code):
                span += ";"
                b += 1
        elif kind in ("if", "ifdef", "ifndef"):
            span = IF + span[1:]
        elif kind in ("elif", "elifdef", "elifndef", "else"):
            span = ELSE + span[1:]
        elif kind == "endif":
            span = ENDIF + span[1:]
        elif kind == "include":
            inc = INCLUDE.match(text, a)
            if inc:
                includes.append(inc.group(1))
        out.append(span)
        last = b
    out.append(code[last:])
    return "".join(out), includes


def scan(text):
    """What one source declares and calls: (calls, exports, includes, aliases).
    calls: (line, call, unless) for each call of the system's file functions
    that nothing the file itself declares in scope makes its own; `unless`,
    where a header the file includes may still decide: ("own", name,
    namespace, usings), a call of the program's own function if a header
    declares that name where the call sees it, or ("alias", qualifier), no
    call of std::filesystem's unless a header gives it that name;
    exports: the names the file declares at namespace scope, by namespace;
    includes: the files it includes by "name"; aliases: the names it gives
    std::filesystem."""
    code, includes = directives(blank(text), text)
    aliases = {"filesystem"}
    given = ALIAS.findall(code)
    for _ in range(3):  # a name given to a name given to std::filesystem
        for a, target in given:
            if re.sub(r"\s", "", target) in ("std::filesystem",) or target.split("::")[-1].strip() in aliases:
                aliases.add(a)
    newlines = [n.start() for n in NEWLINE.finditer(text)]

    # Open scopes, innermost last: [kind, names, pending, namespace]. A
    # namespace's (or the file's) names are kept by namespace in `exports`
    # and stay; a block's or a parameter list's go when it closes. `pending`:
    # a closed parameter list's names, for the body that follows it.
    exports = {}
    usings = []
    scopes = [["namespace", set(), set(), ()]]
    calls = []

    def own(name, space):
        for kind, names, pending, _ in scopes:
            if name in names or name in pending:
                return True
        for key, names in exports.items():
            if name in names and (space[: len(key)] == key or any(key[-len(u):] == u for u in usings)):
                return True
        return False

    branches = []  # per open conditional: the scopes at its start, and at its first branch's end
    for m in TOKEN.finditer(code):
        tok = m.group(0)
        top = scopes[-1]
        if tok in (IF, ELSE, ENDIF):
            # Each branch starts from the scopes before the conditional, and
            # the first one's end goes on, so that a brace opened in both
            # branches is opened once.
            if tok == IF:
                branches.append([[[k, set(n), set(p), ns] for k, n, p, ns in scopes], None])
            elif branches and tok == ELSE:
                if branches[-1][1] is None:
                    branches[-1][1] = scopes
                scopes = [[k, set(n), set(p), ns] for k, n, p, ns in branches[-1][0]]
            elif branches:
                first = branches.pop()[1]
                if first is not None:
                    scopes = first
            continue
        if tok == "(":
            scopes.append(["paren", set(), set(), top[3]])
            continue
        if tok == ")":
            if len(scopes) > 1 and top[0] == "paren":
                scopes.pop()
                scopes[-1][2] |= top[1]
            continue
        if tok == ";":
            top[2] = set()
            continue
        if tok == "{":
            start = max(code.rfind(";", 0, m.start()), code.rfind("{", 0, m.start()),
                        code.rfind("}", 0, m.start()))
            head = code[start + 1: m.start()].translate(UNMARKED)
            ns = NAMESPACE_HEAD.fullmatch(head)
            if ns:
                inner = () if ns.group(1) or not ns.group(2) else tuple(
                    w for w in re.split(r"[\s:]+", ns.group(2)) if w and w != "inline")
                scopes.append(["namespace", set(), set(), top[3] + inner])
            elif EXTERN_HEAD.fullmatch(head):
                scopes.append(["namespace", set(), set(), top[3]])
            elif CLASS_HEAD.fullmatch(head):
                scopes.append(["class", set(), set(), top[3]])
            else:
                scopes.append(["block", top[2], set(), top[3]])
            top[2] = set()
            continue
        if tok == "}":
            while len(scopes) > 1:
                if scopes.pop()[0] != "paren":
                    break
            scopes[-1][2] = set()
            continue
        if tok == "using":
            u = USING_NAMESPACE.match(code, m.start())
            if u:
                usings.append(tuple(re.split(r"\s*::\s*", u.group(1))))
            continue
        if tok not in NAMES:
            continue
        name = tok
        tail = code[max(0, m.start() - 400): m.start()].rstrip()
        called = code[m.end(): m.end() + 200].lstrip().startswith("(")
        line = bisect.bisect_right(newlines, m.start()) + 1
        # The name's qualifier: none, "::", or the last namespace or class.
        q = QUALIFIER.search(tail)
        qualifier = None
        if q and q.group(1) in EXPRESSION_WORDS:
            qualifier = ""  # "return ::open(": the global one
            tail = tail[:-2].rstrip()
        elif q:
            qualifier = q.group(1) or ""
            tail = tail[: q.start()].rstrip()
        if tail.endswith(".") or tail.endswith("->"):
            if name in MEMBER_CALLS and called:
                calls.append((line, name, None))
            continue  # a member of some object
        if qualifier is not None:
            if qualifier in aliases:
                if name in FS_CALLS:
                    calls.append((line, "std::filesystem::" + name, None))
                continue
            if qualifier == "std" and name in STREAMS:
                calls.append((line, "std::" + name, None))
                continue
            if qualifier not in ("", "std"):
                # "using binds_detail::copy;" makes the name the file's own
                # where it stands; another namespace's or class's name is
                # none, unless a header gives that name to std::filesystem.
                if re.search(r"\busing\s+(?:::\s*)?(?:\w+\s*::\s*)*$", tail):
                    (top[1] if top[0] != "namespace" else exports.setdefault(top[3], set())).add(name)
                elif name in FS_CALLS:
                    calls.append((line, "std::filesystem::" + name, ("alias", qualifier)))
                continue
            if name in CALLS and called:
                calls.append((line, {"": "::", "std": "std::"}[qualifier] + name, None))
            continue
        how = declares(code, m, tail)
        if how == "function" and top[0] == "block" and name in CALLS | FS_CALLS:
            # A function declared without its body inside a function can only
            # be the system's own, declared again there to be called: read as
            # a call ("x * unlink(y * p);" reads the same).
            calls.append((line, name, None))
            continue
        if how:
            # Its own where it is declared: its block, its parameter list and
            # the body after it, its class, or its namespace. A function
            # declared without its body in the global namespace is the
            # system's own declared again.
            if top[0] == "namespace":
                if how == "own" or top[3]:
                    exports.setdefault(top[3], set()).add(name)
            else:
                top[1].add(name)
            continue
        if own(name, top[3]):
            continue
        # Unqualified: the system's function, std::filesystem's reached by
        # its argument or a using-directive, or a stream or listing named,
        # unless a header the file includes declares it.
        if called and (name in CALLS or name in FS_CALLS) or name in STREAMS or name in FS_TYPES:
            calls.append((line, name, ("own", name, top[3], tuple(usings))))
    return calls, exports, includes, aliases


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--root", default=os.path.dirname(here))
    args = ap.parse_args()
    root = os.path.abspath(args.root)

    sources = list(program_sources(root))
    scanned = {}
    for path in sources:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as fh:
            text = fh.read()
        scanned[path] = (text,) + scan(text)

    def headers(path):
        """The program's headers that path includes, themselves included."""
        seen, todo = set(), [path]
        while todo:
            p = todo.pop()
            for inc in scanned[p][3]:
                for cand in (os.path.normpath(os.path.join(os.path.dirname(p), inc)), os.path.normpath(inc)):
                    if cand in scanned and cand not in seen:
                        seen.add(cand)
                        todo.append(cand)
                        break
        return seen

    offences = []
    used = [0] * len(EXCEPTIONS)
    count = 0
    for path in sources:
        if path in FILE_LAYER:
            continue
        count += 1
        text, calls, _, _, _ = scanned[path]
        lines = text.split("\n")
        included = None
        for line, call, unless in calls:
            if unless is not None:
                if included is None:
                    included = [scanned[h] for h in headers(path)]
                if unless[0] == "alias":
                    if not any(unless[1] in h[4] for h in included):
                        continue  # another namespace's or class's name
                else:
                    _, name, space, usings = unless
                    if any(name in names and (space[: len(key)] == key or any(key[-len(u):] == u for u in usings))
                           for h in included for key, names in h[2].items()):
                        continue  # the program's own function of that name
            excused = False
            for k, (file, exc_name, pattern, most, _why) in enumerate(EXCEPTIONS):
                if file == path and exc_name == call and used[k] < most and re.search(pattern, lines[line - 1]):
                    used[k] += 1
                    excused = True
                    break
            if not excused:
                offences.append("%s:%d: %s" % (path, line, call))
    for k, (file, name, pattern, most, why) in enumerate(EXCEPTIONS):
        if used[k] < most and os.path.exists(os.path.join(root, file)):
            offences.append("%s: the exception for %d %s on /%s/ (%s) matches %d: make it true"
                            % (file, most, name, pattern, why, used[k]))
    for o in offences:
        print(o)
    sys.stdout.flush()
    if offences:
        print("check-files: %d calls of the system's file functions outside core/file_io.cpp "
              "(its verbs are listed in core/file_io.h; the exceptions in scripts/check_files.py)"
              % len(offences), file=sys.stderr)
        return 1
    print("check-files: %d files, %d named exceptions, no other call of the system's file functions "
          "outside core/file_io.cpp" % (count, len(EXCEPTIONS)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
