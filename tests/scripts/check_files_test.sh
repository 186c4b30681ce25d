#!/usr/bin/env bash
# The file-call check (scripts/check-files.sh) on a tree of its own: the calls
# planted there are reported at their lines and nothing else is, not a name in
# a comment, a string or a declaration, not a member of another class, not the
# file layer, the tests or a named exception; a further call beside an
# exception, and an exception that no longer matches, fail. A tree with no such
# call passes.
#
#   bash tests/scripts/check_files_test.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/../../scripts/check-files.sh"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{core,host,launcher/ui/pickers,launcher/ui/assets_gen,window,app,tests/host}

# Every line that calls is marked CALL; the expected report is read off them.
cat >"$root/host/planted.cpp" <<'CPP'
#include <fcntl.h>
#include <fstream>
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
CPP
cat >"$root/host/mentions.cpp" <<'CPP'
// open(path, O_RDONLY) and fopen(path, "r") in a comment
/* unlink(path);
   rename(a, b); */
const char* m1 = "cannot open(%s); fopen(\"x\") failed";
const char* m2 = R"raw(remove(path) "mkdir(x)")raw";
const char c1 = '(', c2 = '\'';
const int big = 1'000'000;
bool remove(int slot);
void use(Stream& s, Stream* t) { s.open("x"); t->unlink("y"); other::rename("a", "b"); }
void later() { remove(3); }
auto ok = sizeof(m1);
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
# An excused call with one more of the same text beside it, and an exception
# of the file whose line is gone.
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
# Not the program's, or the file layer itself: never read.
for f in core/file_io.cpp tests/host/save_test.cpp launcher/ui/assets_gen/gen.cpp; do
  echo 'int x(const char* p) { return open(p, 0) + unlink(p); }' >"$root/$f"
done

expected="$(cd "$root" && grep -rn 'CALL ' --include='*.cpp' host launcher window |
  sed -E 's/^([^:]+):([0-9]+):.*CALL (.*)$/\1:\2: \3/' | sort)
window/settings.cpp: the exception for 1 linkat
window/settings.cpp: the exception for 1 renameat2"
expected="$(printf '%s\n' "$expected" | sort)"
set +e
got="$(bash "$check" --root "$root" 2>/dev/null)"
status=$?
set -e
got="$(printf '%s\n' "$got" | sed -E 's/(the exception for [0-9]+ [^ ]+).*/\1/' | sort)"
fail=0
if [[ $status -ne 1 ]]; then
  echo "check_files_test: the planted tree exited $status, not 1"
  fail=1
fi
if [[ "$got" != "$expected" ]]; then
  echo "check_files_test: the planted tree's report differs (- expected, + reported):"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$got") | grep '^[<>]' | sed 's/^</-/; s/^>/+/'
  fail=1
fi

# The same tree without its calls passes.
rm "$root/host/planted.cpp" "$root/window/thread_pin.cpp" "$root/window/settings.cpp"
sed -i '/CALL/d' "$root/launcher/ui/pickers/file_browser.cpp"
if ! out="$(bash "$check" --root "$root" 2>&1)"; then
  echo "check_files_test: a tree with no call failed:"
  echo "$out"
  fail=1
fi
[[ $fail -eq 0 ]] && echo "check_files_test: passed"
exit $fail
