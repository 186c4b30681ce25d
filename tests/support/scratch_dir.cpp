// The tests' scratch folder: made by mkdtemp, so no other user sees into it and
// two tests running at once never share one; named for the process that made
// it, so that a later run tells a killed run's folders from a running one's.
#include "tests/support/scratch_dir.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/child_start.h"

namespace kt {

namespace {

namespace fs = std::filesystem;

// A test may leave a folder it made unreadable or unwritable (to show a refusal);
// the owner's rights come back before the removal, on each folder as opened
// (never by its name, never through a link: another user may swap a link to
// a file of this user's in for a folder of theirs in a shared folder in it).
// Root needs none given back, and changes no mode.
void open_up_below(int fd) {
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return;
    }
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
        const int sub = open_own_folder(dirfd(d), e->d_name);
        if (sub >= 0) open_up_below(sub);
    }
    closedir(d);
}

void open_up(const fs::path& dir) {
    if (geteuid() == 0) return;
    const int fd = open_own_folder(AT_FDCWD, dir.c_str());
    if (fd >= 0) open_up_below(fd);
}

// The first folder from `path` up to the root that its group or others may
// change, "" when none is.
std::string open_folder_above(const std::string& path) {
    for (fs::path at = path;; at = at.parent_path()) {
        struct stat st;
        if (stat(at.c_str(), &st) != 0) return at.string() + " (cannot be looked at)";
        if (st.st_mode & (S_IWGRP | S_IWOTH)) return at.string();
        if (at == at.root_path() || at.empty()) return "";
    }
}

// The scratch folders this process has made and not yet removed.
std::mutex live_mutex;
std::set<std::string>& live_scratch_dirs() {
    static std::set<std::string> live;
    return live;
}

// The start of process `pid` in clock ticks since the machine started, which
// tells it from a later process given the same id; 0 when it cannot be read
// (no such process, or no /proc).
unsigned long long started_at(pid_t pid) {
    ProcessStat p;
    return process_stat(pid, &p) ? p.start : 0;
}

// "PID-START" of this process, for the names of the folders it makes.
std::string run_tag() {
    const pid_t pid = getpid();
    return std::to_string(pid) + "-" + std::to_string(started_at(pid));
}

const char* const kMadeNames[] = {"kestrova-test-", "kestrova-players-"};

// The process a folder's name says made it: "PREFIX" PID "-" START "-" and the
// six characters mkdtemp adds; false for any other name.
bool made_by_run(const char* name, pid_t* pid, unsigned long long* start) {
    // Digits up to `end`, into `out`; false for none or too many.
    auto number = [](const char*& at, char end, unsigned long long* out) {
        const char* from = at;
        *out = 0;
        while (std::isdigit(static_cast<unsigned char>(*at)) && at - from < 19) *out = *out * 10 + (*at++ - '0');
        return at != from && *at++ == end;
    };
    for (const char* prefix : kMadeNames) {
        const size_t n = std::strlen(prefix);
        if (std::strncmp(name, prefix, n) != 0) continue;
        const char* at = name + n;
        unsigned long long p = 0, s = 0;
        if (!number(at, '-', &p) || !number(at, '-', &s) || p == 0 || p > 4194304 || std::strlen(at) != 6) return false;
        for (const char* c = at; *c; ++c)
            if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
        *pid = static_cast<pid_t>(p);
        *start = s;
        return true;
    }
    return false;
}

// Whether the process that made a folder so named still runs: one of that id
// runs and, where its start can be read, started when the name says (an id
// given again to a later process is not the maker's).
bool maker_runs(pid_t pid, unsigned long long start) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return false;
    const unsigned long long now = started_at(pid);
    return now == 0 || start == 0 || now == start;
}

// The folders this process has looked through for dead runs' folders.
std::set<std::string>& swept_folders() {
    static std::set<std::string> swept;
    return swept;
}

// Looks through `folder` for dead runs' folders, once in this process.
void sweep(const std::string& folder) {
    {
        std::lock_guard<std::mutex> hold(live_mutex);
        if (!swept_folders().insert(folder).second) return;
    }
    remove_dead_runs(folder);
}

// Folders directly under the root that may be covered by the players' place,
// in the order they are tried: root's and empty on a machine as it comes.
const char* const kCoverable[] = {"/srv", "/media", "/mnt", "/opt"};

// Every folder a run makes scratch folders or its players' place in: a killed
// run's go at the next run's first, whichever rows it runs.
void sweep_bases() {
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    sweep(ec ? "/tmp" : tmp.string());
    sweep("/tmp");
    sweep(std::string(KESTROVA_TESTS_BUILD_DIR) + "/scratch");
    if (const char* home = getenv("HOME"))
        if (*home) sweep(home);
    for (const char* c : kCoverable) sweep(c);
}

// Root's own, which no one else may change and everyone may pass through.
bool roots_and_passable(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 0 &&
           !(st.st_mode & (S_IWGRP | S_IWOTH)) && (st.st_mode & S_IXOTH);
}

bool empty_folder(const std::string& path) {
    DIR* d = opendir(path.c_str());
    if (!d) return false;
    bool empty = true;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
    closedir(d);
    return empty;
}

// The paths the tests read and write through, as named and as they resolve:
// a folder covered on the way to one of them would hide it.
std::vector<std::string> paths_in_use() {
    std::vector<std::string> named = {KESTROVA_TESTS_DIR, KESTROVA_TESTS_BUILD_DIR, KESTROVA_TESTROMS_DIR};
    char at[PATH_MAX];
    if (getcwd(at, sizeof at)) named.push_back(at);
    const ssize_t n = readlink("/proc/self/exe", at, sizeof at - 1);
    if (n > 0) named.push_back(std::string(at, static_cast<size_t>(n)));
    for (const char* var : {"HOME", "TMPDIR"})
        if (const char* v = getenv(var)) named.push_back(v);
    std::vector<std::string> all;
    for (const std::string& p : named) {
        if (p.empty()) continue;
        all.push_back(fs::absolute(p).lexically_normal().string());
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(p, ec);
        if (!ec) all.push_back(real.string());
    }
    return all;
}

bool on_the_way(const std::string& folder, const std::vector<std::string>& paths) {
    for (const std::string& p : paths)
        if (p == folder || p.rfind(folder + "/", 0) == 0) return true;
    return false;
}

// A tmpfs of root's (0755) over `folder`, in a mount namespace of this
// thread's own, whose mounts reach no other namespace.
bool cover_privately(const std::string& folder, std::string* why) {
    if (syscall(SYS_gettid) != getpid()) {
        *why = "not the main thread";
        return false;
    }
    if (unshare(CLONE_NEWNS) != 0) {
        *why = std::string("no mount namespace of its own: ") + std::strerror(errno);
        return false;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = std::string("its mounts cannot be kept from the machine's: ") + std::strerror(errno);
        return false;
    }
    if (mount("kestrova-players", folder.c_str(), "tmpfs", MS_NOSUID, "mode=0755,uid=0,gid=0") != 0) {
        *why = "no tmpfs over " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The folder made where no namespace can be had, and the process that made
// it (a forked child that exits leaves it alone).
std::string made_place;
pid_t made_by = 0;

void remove_made_place() {
    if (made_place.empty() || getpid() != made_by) return;
    open_up(made_place);
    std::error_code ec;
    fs::remove_all(made_place, ec);
}

std::string private_place(std::string* why) {
    if (!roots_and_passable("/")) {
        *why = "/ may be changed by others or not be passed through";
        return "";
    }
    const std::vector<std::string> in_use = paths_in_use();
    std::vector<std::string> covers;
    for (bool empty_only : {true, false})
        for (const char* c : kCoverable)
            if (roots_and_passable(c) && !on_the_way(c, in_use) && empty_folder(c) == empty_only) covers.push_back(c);
    std::string tried;
    if (!covers.empty()) {
        std::string no;
        if (cover_privately(covers.front(), &no)) return covers.front();
        tried = covers.front() + " not covered (" + no + ")";
    } else {
        tried = "no folder of root's under / that is off the tests' paths to cover";
    }
    for (const char* c : kCoverable) {
        if (!roots_and_passable(c)) continue;
        std::string pattern = std::string(c) + "/kestrova-players-" + run_tag() + "-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data()) || chmod(buf.data(), 0755) != 0) continue;
        made_place = buf.data();
        made_by = getpid();
        guard_folder(made_place, true);
        std::atexit(remove_made_place);
        return made_place;
    }
    *why = tried + "; no folder could be made under " + kCoverable[0] + " and the like";
    return "";
}

}  // namespace

std::string players_base(bool others_enter, std::string* why) {
    // A killed run's place, on the machine itself, goes before one is chosen
    // (or covered).
    sweep_bases();
    if (geteuid() != 0) return guarded_base(why);
    static std::string place, no_place;
    static std::once_flag once;
    std::call_once(once, [] { place = private_place(&no_place); });
    if (!place.empty()) return place;
    // The candidates as before: root's own rows still run there; the rows
    // of other users are not played where they cannot reach it.
    std::string base = guarded_base(why), closed;
    if (!base.empty() && others_enter && !open_to_pass(base, &closed)) {
        *why = closed;
        base.clear();
    }
    if (base.empty()) *why = "no place of the run's own (" + no_place + "); " + *why;
    return base;
}

bool open_to_pass(const std::string& path, std::string* why) {
    for (fs::path at = path;; at = at.parent_path()) {
        struct stat st;
        if (stat(at.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) {
            *why = at.string() + " may not be passed through by other users";
            return false;
        }
        if (at == at.root_path() || at.empty()) return true;
    }
}

bool in_scratch_dir(const std::string& path) {
    std::lock_guard<std::mutex> hold(live_mutex);
    for (const std::string& dir : live_scratch_dirs())
        if (path == dir || path.rfind(dir + "/", 0) == 0) return true;
    return false;
}

std::string guarded_base(std::string* why) {
    std::vector<std::string> tried;
    std::error_code ec;
    const char* tmp = getenv("TMPDIR");
    const char* home = getenv("HOME");
    const std::string build = std::string(KESTROVA_TESTS_BUILD_DIR) + "/scratch";
    if (geteuid() == 0 || access(KESTROVA_TESTS_BUILD_DIR, W_OK) == 0) {
        mkdir(build.c_str(), 0755);
    }
    for (const std::string& candidate : {std::string(tmp ? tmp : ""), build, std::string(home ? home : "")}) {
        if (candidate.empty()) continue;
        const fs::path real = fs::canonical(candidate, ec);
        if (ec || !fs::is_directory(real, ec) || access(real.c_str(), W_OK | X_OK) != 0) {
            tried.push_back(candidate + ": no folder this user may add to");
            continue;
        }
        const std::string open = open_folder_above(real.string());
        if (!open.empty()) {
            tried.push_back(candidate + ": " + open + " may be changed by its group or by others");
            continue;
        }
        return real.string();
    }
    *why = "no folder to run in whose folders above may not be changed by others:";
    for (const std::string& t : tried) *why += "\n  " + t;
    return "";
}

ScratchDir::ScratchDir() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    make(tmp.string());
}

ScratchDir::ScratchDir(const std::string& under) {
    if (under.empty())
        ADD_FAILURE() << "no folder to make a scratch folder under";
    else
        make(under);
}

void remove_dead_runs(const std::string& folder) {
    // Without /proc no start can be read, and a living maker could not be
    // told from a dead one's successor.
    if (started_at(getpid()) == 0) return;
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> dead;
    while (dirent* e = readdir(d)) {
        pid_t pid = 0;
        unsigned long long start = 0;
        struct stat st;
        if (made_by_run(e->d_name, &pid, &start) && fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode) && st.st_uid == geteuid() && !maker_runs(pid, start))
            dead.push_back(folder + "/" + e->d_name);
    }
    closedir(d);
    for (const std::string& path : dead) {
        open_up(path);
        std::error_code ec;
        fs::remove_all(path, ec);
    }
}

void ScratchDir::make(const std::string& under) {
    sweep_bases();
    sweep(under);
    std::string pattern = under + "/kestrova-test-" + run_tag() + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) {
        path_ = buf.data();
        guard_folder(path_, true);
        std::lock_guard<std::mutex> hold(live_mutex);
        live_scratch_dirs().insert(path_);
    } else
        ADD_FAILURE() << "cannot make a scratch folder under " << under;
}

ScratchDir::~ScratchDir() {
    if (path_.empty()) return;
    {
        std::lock_guard<std::mutex> hold(live_mutex);
        live_scratch_dirs().erase(path_);
    }
    // By descriptors first: no link another user swaps in for a folder of
    // theirs in a shared folder here is followed; a deeper tree by name.
    remove_own_folder(path_.c_str());
    struct stat st;
    std::error_code ec;
    if (lstat(path_.c_str(), &st) == 0) {
        open_up(path_);
        fs::remove_all(path_, ec);
    }
    if (ec) ADD_FAILURE() << "cannot remove " << path_ << ": " << ec.message();
    // One left stays the guard's to remove.
    if (lstat(path_.c_str(), &st) != 0 && errno == ENOENT) guard_folder(path_, false);
}

namespace {
std::string run_folder_path;
pid_t run_folder_maker = 0;
void remove_run_folder() {
    if (run_folder_path.empty() || getpid() != run_folder_maker) return;
    open_up(run_folder_path);
    std::error_code ec;
    fs::remove_all(run_folder_path, ec);
    struct stat st;
    if (lstat(run_folder_path.c_str(), &st) != 0 && errno == ENOENT) guard_folder(run_folder_path, false);
}
}  // namespace

std::string run_folder() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    sweep_bases();
    std::string pattern = tmp.string() + "/kestrova-test-" + run_tag() + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return "";
    run_folder_path = buf.data();
    run_folder_maker = getpid();
    guard_folder(run_folder_path, true);
    std::atexit(remove_run_folder);
    return run_folder_path;
}

}  // namespace kt
