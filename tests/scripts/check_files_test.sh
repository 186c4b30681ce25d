#!/usr/bin/env bash
# The file-call check (scripts/check-files.sh) on a tree of its own: the calls
# planted there are reported at their lines and nothing else is, not a name in
# a comment, a string or a directive, not a declaration where it is in scope,
# not a member of another class or another namespace's function, not the file
# layer, the tests or a named exception; a further call beside an exception,
# and an exception that matches fewer calls than it names, fail. One call of
# every name the check lists is planted from a table of this test's own, kept
# the same as the check's lists. A tree with no such call passes.
#
#   bash tests/scripts/check_files_test.sh
set -euo pipefail
. "$(dirname "$0")/../../scripts/prelude.sh"
here="$(cd "$(dirname "$0")" && pwd)"
scripts="$here/../../scripts"
check="$scripts/check-files.sh"
python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{core,host,launcher/input,launcher/ui/kit,launcher/ui/pickers,launcher/ui/assets_gen,window,app,tests/host}
fail=0

# Every name the check looks for, by how it is planted: the system's and the
# libraries' functions, the loaders called on an object, std::filesystem's,
# the streams. The check's own lists must say the same, so that a name dropped
# there (or added without a row here) fails.
calls=(open open64 openat openat64 openat2 creat creat64 fopen fopen64 freopen freopen64
       mkdir mkdirat rmdir mkfifo mkfifoat mknod mknodat link linkat symlink symlinkat
       rename renameat renameat2 unlink unlinkat remove truncate truncate64 chmod chown lchown
       mkstemp mkstemps mkostemp mkostemps mkdtemp opendir scandir scandirat
       SDL_RWFromFile SDL_LoadBMP SDL_SaveBMP SDL_LoadFile IMG_Load stbi_load stbi_load_16 stbi_loadf
       stbi_info stbi_is_hdr stbi_write_png stbi_write_bmp stbi_write_tga stbi_write_jpg stbi_write_hdr)
members=(AddFontFromFileTTF)
filesystem=(create_directory create_directories create_directory_symlink create_symlink create_hard_link
            copy copy_file copy_symlink remove remove_all rename resize_file permissions
            directory_iterator recursive_directory_iterator)
streams=(ifstream ofstream fstream basic_ifstream basic_ofstream basic_fstream filebuf basic_filebuf
         wifstream wofstream wfstream)
same_list() {  # the check's list $1 and this table's names
  local listed table
  listed="$("$python" -B -c 'import sys; sys.path.insert(0, sys.argv[1]); import check_files as c
print("\n".join(sorted(eval(sys.argv[2], vars(c)))))' "$scripts" "$1")"
  table="$(printf '%s\n' "${@:2}" | sort)"
  if [[ "$listed" != "$table" ]]; then
    echo "check_files_test: the check's $1 and this test's table differ (- the check's, + the table's):"
    diff <(printf '%s\n' "$listed") <(printf '%s\n' "$table") | grep '^[<>]' | sed 's/^</-/; s/^>/+/' || true
    fail=1
  fi
}
same_list "CALLS - MEMBER_CALLS" "${calls[@]}"
same_list "MEMBER_CALLS" "${members[@]}"
same_list "FS_CALLS" "${filesystem[@]}"
same_list "STREAMS" "${streams[@]}"
{
  echo 'namespace fs = std::filesystem;'
  for n in "${calls[@]}"; do echo "int c_$n(const char* p) { return ::$n(p, p); }  // CALL ::$n"; done
  for n in "${members[@]}"; do echo "void m_$n(ImFontAtlas* a, const char* p) { a->$n(p, 1.0f); }  // CALL $n"; done
  for n in "${filesystem[@]}"; do echo "void f_$n(const char* p) { fs::$n(p); }  // CALL std::filesystem::$n"; done
  for n in "${streams[@]}"; do echo "void s_$n(const char* p) { std::$n f(p); }  // CALL std::$n"; done
} >"$root/host/every.cpp"

# Every line that calls is marked CALL; the expected report is read off them.
cat >"$root/host/planted.cpp" <<'CPP'
#include <fcntl.h>
#include <fstream>
#include "host/fs_name.h"
#include "launcher/input/helpers.h"
namespace fs = std::filesystem;
int a(const char* p) { return open(p, O_RDONLY); }  // CALL open
int b(const char* p) { return ::openat(AT_FDCWD, p, O_RDONLY); }  // CALL ::openat
bool c(const char* p) { return std::remove(p) == 0; }  // CALL std::remove
void d(const char* p) { std::ifstream in(p); }  // CALL std::ifstream
void e(const char* p) {
    if (true) unlink(  // CALL unlink
        p);
}
void f() { fs::create_directories("x"); }  // CALL std::filesystem::create_directories
void g(const char* p) { char c = '"'; FILE* f = fopen(p, "r"); (void)c; (void)f; }  // CALL fopen
void h(void* atlas, const char* p) { static_cast<ImFontAtlas*>(atlas)->AddFontFromFileTTF(p, 1.0f); }  // CALL AddFontFromFileTTF
const char* quoted = "\"" ; int i(const char* p) { return unlink(p); }  // CALL unlink
const char quote = '\''; int j(const char* p) { return unlink(p); }  // CALL unlink
// A name declared is the file's own only where it is in scope.
void k1() { bool open = false; (void)open; }
int k2(const char* p) { return open(p, O_RDONLY); }  // CALL open
void k3() { char link[8]; (void)link; }
int k4(const char* p, const char* q) { return link(p, q); }  // CALL link
void k5(int open) { (void)open; }
int k6(const char* p) { return open(p, O_RDONLY); }  // CALL open
void k7() { for (int rename = 0; rename < 2; ++rename) {} ::rename("a", "b"); rename("a", "b"); }  // CALL ::rename CALL rename
// The system's function declared again is still the system's.
FILE* fopen(const char* path, const char* mode);
void k8(const char* p) { fopen(p, "r"); }  // CALL fopen
// An expression's operator before a call is no declaration.
int l1(int x, const char* p) { return x * unlink(p); }  // CALL unlink
int l2(int a, const char* p, const char* q) { return a & link(p, q); }  // CALL link
bool l3(int a, const char* p) { return a > unlink(p); }  // CALL unlink
void l4(int x, int y, const char* p) { x * unlink(y * p); }  // CALL unlink
void l5(const char* p) {
    int r = 2 * remove(p);  // CALL remove
    (void)r;
}
// std::filesystem's reached by their argument or a using-directive, or by a
// name a header gives it; streams reached through "using namespace std".
void m1(const std::filesystem::path& p) { remove_all(p); }  // CALL remove_all
void m2(const fs::path& p) { std_fs::copy_file(p, p); }  // CALL std::filesystem::copy_file
void m3(const fs::path& p) { copy(p, p); }  // CALL copy
using namespace std::filesystem;
void m4(const path& p) { create_directories(p); }  // CALL create_directories
void m5(const path& p) { for (directory_iterator it(p); false;) {} }  // CALL directory_iterator
using namespace std;
void m6(const char* p) { ifstream in(p); }  // CALL ifstream
// A directive's words are no type before a call, and a brace opened in
// each branch of a conditional is opened once.
void n1(const char* p) {
#ifdef KESTROVA_TRACE
    trace();
#endif
    unlink(p);  // CALL unlink
}
#if KESTROVA_WIDE
void n2(int open) {
#else
void n2(int open, int wide) {
#endif
    (void)open;
}
int n3(const char* p) { return open(p, O_RDONLY); }  // CALL open
void n4(const char* p) {
#define PLAIN_NAME plain
    unlink(p);  // CALL unlink
}
#define REMOVE_IT(p) unlink(p)  // CALL unlink
#define REMOVE_LOG unlink(log_path)  // CALL unlink
CPP
echo 'namespace std_fs = std::filesystem;' >"$root/host/fs_name.h"
cat >"$root/host/mentions.cpp" <<'CPP'
// open(path, O_RDONLY) and fopen(path, "r") in a comment
/* unlink(path);
   rename(a, b); */
#include "launcher/input/helpers.h"
#error cannot open(file) here
const char* m1 = "cannot open(%s); fopen(\"x\") failed";
const char* m2 = R"raw(remove(path) "mkdir(x)")raw";
const char c1 = '(', c2 = '\'';
const int big = 1'000'000;
bool remove(int slot) { return slot > 0; }
void use(Stream& s, Stream* t) { s.open("x"); t->unlink("y"); other::rename("a", "b"); }
void later() { remove(3); }
auto ok = sizeof(m1);
void local() {
    auto open = [](int fd) { return fd; };
    open(3);
    std::string copy(m1, 3);
    copy.size();
}
void algorithms(int* a, int* b) { std::copy(a, b, a); }
using namespace helpers;
void labels(char* out) { copy(out, "x"); }
namespace helpers {
void more(char* out) { copy(out, "y"); }
}
struct Pane { bool open; void show() { if (open) {} } void link(int); void tie() { link(1); } };
CPP
cat >"$root/launcher/input/helpers.h" <<'CPP'
#pragma once
namespace helpers {
inline void copy(char* out, const char* text) { (void)out; (void)text; }
}
CPP
# A listing of the file browser, excused by its entry (two rows: a loop).
cat >"$root/launcher/ui/pickers/file_browser.cpp" <<'CPP'
namespace fs = std::filesystem;
void rows(const char* p) {
    std::error_code ec;
    fs::directory_iterator it(fs::path(p), fs::directory_options::skip_permission_denied, ec);
    for (; it != fs::directory_iterator(); it.increment(ec)) {}
    fs::directory_iterator again(fs::path(p));  // CALL std::filesystem::directory_iterator
}
CPP
# An excused call with one more of the same text beside it; an exception of
# the file whose line is gone; one of two calls an exception names.
cat >"$root/window/thread_pin.cpp" <<'CPP'
bool read_number(const char* path) {
    FILE* f = std::fopen(path, "r");
    FILE* g = std::fopen(path, "r");  // CALL std::fopen
    return f && g;
}
CPP
cat >"$root/window/settings.cpp" <<'CPP'
bool keep_aside() { return false; }
CPP
cat >"$root/launcher/ui/kit/textures.cpp" <<'CPP'
bool picture(const char* path) {
    FILE* f = nullptr;
    f = std::fopen(path, "rb");
    return f != nullptr;
}
CPP
# Not the program's, or the file layer itself: never read.
for f in core/file_io.cpp tests/host/save_test.cpp launcher/ui/assets_gen/gen.cpp; do
  echo 'int x(const char* p) { return open(p, 0) + unlink(p); }' >"$root/$f"
done

expected="$(cd "$root" && grep -rn '// CALL ' --include='*.cpp' host launcher window |
  while IFS= read -r hit; do
    rest="${hit#*:}" marks="${hit##*// CALL }"
    while IFS= read -r call; do
      echo "${hit%%:*}:${rest%%:*}: $call"
    done <<<"${marks// CALL /$'\n'}"
  done)
window/settings.cpp: the exception for 1 linkat
window/settings.cpp: the exception for 1 renameat2
launcher/ui/kit/textures.cpp: the exception for 2 std::fopen"
expected="$(printf '%s\n' "$expected" | sort)"
set +e
got="$(bash "$check" --root "$root" 2>/dev/null)"
status=$?
set -e
got="$(printf '%s\n' "$got" | sed -E 's/(the exception for [0-9]+ [^ ]+).*/\1/' | sort)"
if [[ $status -ne 1 ]]; then
  echo "check_files_test: the planted tree exited $status, not 1"
  fail=1
fi
if [[ "$got" != "$expected" ]]; then
  echo "check_files_test: the planted tree's report differs (- expected, + reported):"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$got") | grep '^[<>]' | sed 's/^</-/; s/^>/+/' || true
  fail=1
fi

# The same tree without its calls passes.
rm "$root/host/planted.cpp" "$root/host/every.cpp" "$root/window/thread_pin.cpp" "$root/window/settings.cpp" \
  "$root/launcher/ui/kit/textures.cpp"
sed -i '/CALL/d' "$root/launcher/ui/pickers/file_browser.cpp"
if ! out="$(bash "$check" --root "$root" 2>&1)"; then
  echo "check_files_test: a tree with no call failed:"
  echo "$out"
  fail=1
fi
[[ $fail -eq 0 ]] && echo "check_files_test: passed"
exit $fail
