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
the file's own function or variable of that name ("void link(...)", "auto open
= ...": a later unqualified call is of that). std::filesystem's are caught
through std::filesystem:: and any name the file gives it; the stream classes
wherever they are named, since naming one is opening by name. Comments, string
and character literals are blanked first, so a name in a message or a comment
is no call.

    python3 scripts/check_files.py [--root DIR]

Prints each call as FILE:LINE: call, and exits 1 when there is one, or when an
exception matches fewer calls than it names in a file that is there (the list
stays true).
"""
import argparse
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
# std::filesystem's, called through std::filesystem:: or a name given to it
# ("namespace fs = std::filesystem;"): those that make, rename or remove, and
# its folder listings.
FS_CALLS = {"create_directory", "create_directories", "create_directory_symlink", "create_symlink",
            "create_hard_link", "copy", "copy_file", "copy_symlink", "remove", "remove_all", "rename",
            "resize_file", "permissions", "directory_iterator", "recursive_directory_iterator"}
# The standard library's streams on a file: named at all, they open by name.
STREAMS = {"ifstream", "ofstream", "fstream", "basic_ifstream", "basic_ofstream", "basic_fstream",
           "filebuf", "basic_filebuf", "wifstream", "wofstream", "wfstream"}
# Names before a call's name that make it an expression, not a declaration.
EXPRESSION_WORDS = {"return", "co_return", "co_yield", "throw", "else", "do", "case", "not", "and", "or",
                    "new", "delete", "co_await", "sizeof"}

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
    ("host/replay.cpp", "openat", r"openat\(dir, probe, O_WRONLY \| O_CREAT \| O_EXCL \| O_NOFOLLOW", 1,
     HELD + ": a new file of the recorder's own name in it, proving it can be written"),
    ("host/replay.cpp", "unlinkat", r"unlinkat\(dir, probe, 0\)", 1,
     HELD + ": that probe, which the recorder made, goes again"),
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


RAW_STRING = re.compile(r'(?:u8|[uUL])?R"([^()\\ \t\n]{0,16})\(')


def blank(text):
    """The text with comments and string and character literals blanked (to
    spaces, newlines kept), so that line numbers and columns stay."""
    out = list(text)
    i, n = 0, len(text)

    def wipe(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if c == "/" and text.startswith("//", i):
            j = i
            # A line comment ends at a newline not escaped by a backslash.
            while j < n and text[j] != "\n":
                j += 2 if text[j] == "\\" and j + 1 < n else 1
            wipe(i, j)
            i = j
        elif c == "/" and text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            wipe(i, j)
            i = j
        elif c == '"' or c == "R" or c in "uUL":
            m = RAW_STRING.match(text, i)
            if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
                end = text.find(")" + m.group(1) + '"', m.end())
                end = n if end < 0 else end + len(m.group(1)) + 2
                wipe(i, end)
                i = end
            elif c == '"':
                j = i + 1
                while j < n and text[j] != '"' and text[j] != "\n":
                    j += 2 if text[j] == "\\" else 1
                wipe(i, min(j + 1, n))
                i = j + 1
            else:
                i += 1
        elif c == "'":
            # A digit separator (1'000'000) is no character literal.
            if i > 0 and text[i - 1].isalnum() and re.match(r"[0-9A-Fa-f]", text[i + 1: i + 2] or " ") \
                    and re.search(r"\b(0[xXbB])?[0-9A-Fa-f']+$", text[max(0, i - 40): i]):
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != "'" and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            wipe(i, min(j + 1, n))
            i = j + 1
        else:
            i += 1
    return "".join(out)


WORD = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")


def calls_in(text):
    """(line, call) for each call of the system's file functions in text."""
    code = blank(text)
    # The names an #include brings in are no calls (a macro's body is read).
    code = re.sub(r"(?m)^[ \t]*#[ \t]*include\b.*$", lambda m: " " * len(m.group(0)), code)
    fs_names = {"filesystem"} | set(re.findall(r"\bnamespace\s+(\w+)\s*=\s*(?:::)?std::filesystem\s*;", code))
    std_in_scope = re.search(r"\busing\s+namespace\s+std\s*;", code) is not None
    found = []
    own = set()
    for m in WORD.finditer(code):
        name = m.group(0)
        if name not in CALLS and name not in STREAMS and name not in FS_CALLS:
            continue
        before = code[: m.start()].rstrip()
        # The name's qualifier: none, "::", or the last namespace or class.
        q = re.search(r"(?:\b([A-Za-z_]\w*)\s*)?::$", before)
        qualifier = None
        if q and q.group(1) in EXPRESSION_WORDS:
            qualifier = ""  # "return ::open(": the global one
            before = before[:-2].rstrip()
        elif q:
            qualifier = q.group(1) or ""
            before = before[: q.start()].rstrip()
        line = code.count("\n", 0, m.start()) + 1
        if before.endswith(".") or before.endswith("->"):
            if name in MEMBER_CALLS and code[m.end():].lstrip().startswith("("):
                found.append((line, name))
            continue  # a member of some object
        if qualifier in fs_names:
            if name in FS_CALLS:
                found.append((line, "std::filesystem::" + name))
            continue
        if name in STREAMS:
            # Named at all (a variable, a member, a parameter), it is opened.
            if qualifier == "std" or (qualifier is None and std_in_scope):
                found.append((line, "std::" + name))
            continue
        if name not in CALLS or qualifier not in (None, "", "std"):
            continue  # another namespace's or class's name
        if qualifier is None:
            # "bool remove(int)", "FILE* fopen(", "auto open = ...": a function
            # or variable of that name declared, and what the file calls by
            # that name unqualified afterwards is its own.
            word = re.search(r"(\b[A-Za-z_]\w*|>)\s*[*&]?$", before)
            if word and word.group(1) not in EXPRESSION_WORDS:
                own.add(name)
                continue
            if name in own:
                continue
        if not code[m.end():].lstrip().startswith("("):
            continue  # not called here
        found.append((line, {None: "", "": "::", "std": "std::"}[qualifier] + name))
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--root", default=os.path.dirname(here))
    args = ap.parse_args()
    root = os.path.abspath(args.root)

    offences = []
    used = [0] * len(EXCEPTIONS)
    count = 0
    for path in program_sources(root):
        if path in FILE_LAYER:
            continue
        count += 1
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as fh:
            text = fh.read()
        lines = text.split("\n")
        for line, call in calls_in(text):
            excused = False
            for k, (file, name, pattern, most, _why) in enumerate(EXCEPTIONS):
                if file == path and name == call and used[k] < most and re.search(pattern, lines[line - 1]):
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
