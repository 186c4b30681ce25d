// The tests' scratch folder: made by mkdtemp, so no other user sees into it and
// two tests running at once never share one; in the run folder its process
// holds the lock of, so that whatever is left of a killed run is told from a
// live one's by the kernel's word alone, in any pid namespace.
#include "tests/support/scratch_dir.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "tests/support/child_start.h"
#include "tests/support/run_facts.h"

namespace kt {

namespace {

namespace fs = std::filesystem;

// The scratch folders this process has made and not yet removed.
std::mutex live_mutex;
std::set<std::string>& live_scratch_dirs() {
    static std::set<std::string> live;
    return live;
}

// Whether `path` is `dir` or lies in it (both lexically normal).
bool lies_in(const std::string& path, const std::string& dir) {
    return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/');
}

std::string normal(const std::string& path) {
    std::string n = fs::absolute(path).lexically_normal().string();
    while (n.size() > 1 && n.back() == '/') n.pop_back();
    return n;
}

// The run folders held, by the base each was made for: the process's own,
// and those a process forked from their maker holds with it (its own go
// inside them).
struct HeldRun {
    std::string base, path;
    int lock;
    unsigned long maker;  // the process's generation that made it
};
// Which process this is, counted by forks: a process id is the wrong key
// where a forked child may be given its maker's id in a pid namespace of its
// own.
unsigned long generation = 0;
void count_fork() { ++generation; }
std::vector<HeldRun>& held_runs() {
    static std::vector<HeldRun> held;
    return held;
}

// A scratch folder's name in the folder it is made in, its last six letters
// mkdtemp's.
constexpr char kScratchPattern[] = "/scratch-XXXXXX";

// The process's own run folders, at its exit: the innermost first, each
// before its lock. Those of the process it was forked from stay theirs.
void remove_own_runs() {
    std::lock_guard<std::mutex> hold(live_mutex);
    std::vector<HeldRun>& held = held_runs();
    for (auto r = held.rbegin(); r != held.rend(); ++r) {
        if (r->maker != generation || r->lock < 0) continue;
        remove_folder_tree(r->path.c_str());
        struct stat st;
        const bool gone = lstat(r->path.c_str(), &st) != 0 && errno == ENOENT;
        drop_run_lock(r->path.c_str(), r->lock);
        r->lock = -1;
        if (gone) guard_folder(r->path, false);
    }
}

void tell_guard(const char* folder, bool made, void*) { guard_folder(folder, made); }

// The bases this process has swept.
std::set<std::string>& swept_folders() {
    static std::set<std::string> swept;
    return swept;
}

// The process's run folder for `base` (normal), made (mode `mode`) when it
// has none: in the run folder of the same base that it holds from the process
// it was forked from, else in `base`, which is swept first. "" with the
// reason when none could be made. The caller holds live_mutex.
std::string own_run_locked(const std::string& base, mode_t mode, std::string* why) {
    const unsigned long self = generation;
    std::string in = base;
    for (const HeldRun& r : held_runs()) {
        if (r.base != base || r.lock < 0) continue;
        if (r.maker == self) return r.path;
        in = r.path;
    }
    if (swept_folders().insert(in).second) remove_dead_runs(in);
    std::vector<char> path(in.size() + 64);
    const int lock = make_run_folder(in.c_str(), mode, path.data(), path.size(), tell_guard);
    if (lock < 0) {
        *why = "no run folder can be made in " + in + ": " + std::strerror(errno);
        return "";
    }
    static bool removal_set = false;  // a forked child keeps its maker's
    if (!removal_set) {
        pthread_atfork(nullptr, nullptr, count_fork);
        std::atexit(remove_own_runs);
    }
    removal_set = true;
    held_runs().push_back({base, path.data(), lock, self});
    return path.data();
}

// Whether `base` (normal) lies in a run folder of this process's. The caller
// holds live_mutex.
bool in_own_run_locked(const std::string& base) {
    for (const HeldRun& r : held_runs())
        if (r.maker == generation && r.lock >= 0 && lies_in(base, r.path)) return true;
    return false;
}

// Where a scratch folder under `under` is made: `under` itself where it lies
// in a run folder of this process's, else the process's run folder there.
std::string scratch_place(const std::string& under, std::string* why) {
    const std::string base = normal(under);
    std::lock_guard<std::mutex> hold(live_mutex);
    if (in_own_run_locked(base)) return base;
    return own_run_locked(base, 0711, why);
}

// The base scratch folders go to by default (default_run_base), as the
// process found it, and what was said of it: the test programs hand their run
// folder on as TEST_TMPDIR.
struct DefaultBase {
    std::string path, said;
};
const DefaultBase& default_base() {
    static const DefaultBase base = [] {
        DefaultBase b;
        b.path = default_run_base(nullptr, &b.said);
        return b;
    }();
    return base;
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
    // A type named, though none is read: a tool that checks the call's
    // arguments (valgrind) reads it.
    if (mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = std::string("its mounts cannot be kept from the machine's: ") + std::strerror(errno);
        return false;
    }
    if (mount("kestrova-players", folder.c_str(), "tmpfs", MS_NOSUID, "mode=0755,uid=0,gid=0") != 0) {
        *why = "no tmpfs over " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string private_place(std::string* why) {
    if (std::string no; !fits_players_place("/", &no)) {
        *why = no;
        return "";
    }
    const std::vector<std::string> in_use = paths_in_use();
    std::vector<std::string> covers;
    for (bool empty_only : {true, false})
        for (const char* c : kPlayerPlaces)
            if (std::string no; fits_players_place(c, &no) && !on_the_way(c, in_use) && empty_folder(c) == empty_only) covers.push_back(c);
    std::string tried;
    if (!covers.empty()) {
        std::string no;
        if (cover_privately(covers.front(), &no)) return covers.front();
        tried = covers.front() + " not covered (" + no + ")";
    } else {
        tried = "no folder of root's under / that is off the tests' paths to cover";
    }
    for (const char* c : kPlayerPlaces) {
        if (std::string no; !fits_players_place(c, &no)) continue;
        std::lock_guard<std::mutex> hold(live_mutex);
        std::string no;
        const std::string made = own_run_locked(c, 0755, &no);
        if (!made.empty()) return made;
    }
    *why = tried + "; no folder could be made under " + kPlayerPlaces[0] + " and the like";
    return "";
}

}  // namespace

std::string players_base(bool others_enter, std::string* why) {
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

std::string socket_base(size_t name_bytes, std::string* why) {
    // The bytes of a path the kernel takes in a unix socket's address.
    constexpr size_t kAddressBytes = sizeof(sockaddr_un{}.sun_path) - 1;
    constexpr size_t kRunName = 1 + sizeof kRunFolderPrefix - 1 + kRunTagLength;
    std::vector<std::string> bases;
    if (!default_base().path.empty()) bases.push_back(default_base().path);
    std::string no;
    if (const std::string guarded = guarded_base(&no); !guarded.empty()) bases.push_back(guarded);
    if (kept_from_others("/tmp", &no)) bases.push_back("/tmp");
    std::string tried;
    for (const std::string& b : bases) {
        const std::string base = normal(b);
        bool in_run;
        {
            std::lock_guard<std::mutex> hold(live_mutex);
            in_run = in_own_run_locked(base);
        }
        // The scratch folder's path, then "/" and the name.
        const size_t bytes = base.size() + (in_run ? 0 : kRunName) + sizeof kScratchPattern - 1 + 1 + name_bytes;
        if (bytes <= kAddressBytes) return base;
        tried += "\n  " + base + ": a path of " + std::to_string(bytes) + " bytes";
    }
    *why = "no base of the run's gives a path of at most " + std::to_string(kAddressBytes) +
           " bytes, as a unix socket's address holds, for a name of " + std::to_string(name_bytes) + " bytes:" + tried;
    return "";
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
    const std::string build = build_scratch(KESTROVA_TESTS_BUILD_DIR);
    if (geteuid() == 0 || access(KESTROVA_TESTS_BUILD_DIR, W_OK) == 0) {
        mkdir(build.c_str(), 0755);
    }
    for (const std::string& candidate : guarded_candidates(KESTROVA_TESTS_BUILD_DIR)) {
        const fs::path real = fs::canonical(candidate, ec);
        if (ec || !fs::is_directory(real, ec) || access(real.c_str(), W_OK | X_OK) != 0) {
            tried.push_back(candidate + ": no folder this user may add to");
            continue;
        }
        // Judged as named (a link on the way, and the folder holding it,
        // too), and no one else adds to the base itself.
        std::string no;
        if (!kept_from_others(candidate, &no, false)) {
            tried.push_back(candidate + ": " + no);
            continue;
        }
        return real.string();
    }
    *why = "no folder to run in that no one but root and this user may change, nor any folder above it:";
    for (const std::string& t : tried) *why += "\n  " + t;
    return "";
}

ScratchDir::ScratchDir() {
    if (default_base().path.empty())
        ADD_FAILURE() << "no base to make a scratch folder in: " << default_base().said;
    else
        make(default_base().path);
}

ScratchDir::ScratchDir(const std::string& under) {
    if (under.empty())
        ADD_FAILURE() << "no folder to make a scratch folder under";
    else
        make(under);
}

void remove_dead_runs(const std::string& folder) { sweep_dead_runs(folder.c_str(), remove_folder_tree); }

void ScratchDir::make(const std::string& under) {
    std::string why;
    const std::string place = scratch_place(under, &why);
    if (place.empty()) {
        ADD_FAILURE() << "cannot make a scratch folder under " << under << ": " << why;
        return;
    }
    std::string pattern = place + kScratchPattern;
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) {
        path_ = buf.data();
        std::lock_guard<std::mutex> hold(live_mutex);
        live_scratch_dirs().insert(path_);
    } else
        ADD_FAILURE() << "cannot make a scratch folder under " << place << ": " << std::strerror(errno);
}

ScratchDir::~ScratchDir() {
    if (path_.empty()) return;
    {
        std::lock_guard<std::mutex> hold(live_mutex);
        live_scratch_dirs().erase(path_);
    }
    // By descriptors: no link another user swaps in for a folder of theirs
    // in a shared folder here is followed.
    remove_folder_tree(path_.c_str());
    struct stat st;
    if (lstat(path_.c_str(), &st) == 0)
        ADD_FAILURE() << "cannot remove " << path_ << ": what is left in it is another user's, or lies deeper than "
                      << "the removal goes";
}

std::string run_folder(std::string* why, std::string* said) {
    const DefaultBase& base = default_base();
    if (said) *said = base.said;
    if (base.path.empty()) {
        if (why) *why = base.said;
        return "";
    }
    std::string no;
    std::lock_guard<std::mutex> hold(live_mutex);
    const std::string made = own_run_locked(normal(base.path), 0711, &no);
    if (why) *why = no;
    return made;
}

}  // namespace kt
