// The facts about a test run that the tests, the run's guard and the scripts
// all decide, each decided here alone (the scripts ask through the run-facts
// command, built from this file):
//
// - A run folder's name: "kestrova-run-" and six letters or digits, in the
//   base folder the run was handed; its lock is the file beside it named as
//   the folder with ".lock" added.
// - Whether the run that made a run folder lives: it holds an exclusive flock
//   on the lock for as long as any of its processes has it open (the test
//   program and what it forked without starting a program), and the kernel
//   lets it go when the last of them ends, whatever pid namespace it ran in.
//   The lock is held before it has its name and the folder is made after it,
//   and a run removes its folder before its lock: there is no moment at which
//   a live run's folder has a free lock or none. A folder with no lock beside
//   it is therefore a dead run's. No process id or start time is looked at.
//   The lock is the run's user's alone (0600): no other user can open it to
//   hold it (root's check judges it; another user's cannot: unknown).
// - Whether a unix socket has a listener.
// - Whether a process runs: the kernel knows it and /proc shows it in a state
//   other than a zombie's (ended, its parent yet to take its status) or a
//   dead one's; one the kernel no longer knows, or a zombie, is gone; one the
//   kernel knows that /proc does not show (no /proc, or one that hides other
//   users' processes) cannot be judged, and is never taken for gone: nothing
//   is removed on its account, a wait for its end goes on, and a check counts
//   it as left.
// - Whether a folder is one no one else may change (kept_from_others): the
//   one rule for every place that judges a base (the guarded base, the
//   default base, test-as-user's player's home, the players' places).
// - How a folder is removed (remove_folder_tree), where a run's folders may
//   lie (its default base, the build tree's scratch folder, the players'
//   places) and which file names are GoogleTest's captured output.
//
// Everything but what is named below as allocating keeps to system calls on
// the caller's buffers, with no allocation (make_run_folder's callback is the
// caller's): a process forked from one that has threads (the run's guard) may
// call them.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kt {

inline constexpr char kRunFolderPrefix[] = "kestrova-run-";
inline constexpr char kRunLockSuffix[] = ".lock";
inline constexpr int kRunTagLength = 6;

// Whether the last part of `path` is a run folder's name.
bool is_run_folder_name(const char* path);
// Whether the last part of `path` is a run folder's lock's name.
bool is_run_lock_name(const char* path);
// The path of the lock of run folder `folder` (a lock's own path gives the
// folder's, with `folder_of`), into `out` of `size` bytes; false when it does
// not fit or the name is no run folder's (no lock's).
bool run_lock_path(const char* folder, char* out, size_t size);
bool run_folder_of_lock(const char* lock, char* out, size_t size);

enum class RunState {
    lives,    // its lock is held
    dead,     // its lock is free, or there is none (nor a folder)
    unknown,  // the lock cannot be opened or locked (another user's that is
              // closed to this one, a file system without locks): left alone
};
// The state of the run that made run folder `folder` (which need not be
// there: a lock left with no folder is judged alike).
RunState run_state(const char* folder);

// Takes the lock of a dead run's folder `folder` for its removal: a
// descriptor holding it, checked to be still the file at the lock's name
// once held (so that one removed and made anew meanwhile is not taken for
// it); kNoRunLock when the folder has none (a dead run's all the same);
// -1 when the run lives or its state is unknown. Whoever holds it removes
// the folder, then calls drop_run_lock.
inline constexpr int kNoRunLock = -2;
int hold_dead_run(const char* folder);
// Ends a run's hold of its lock `held` (a descriptor of make_run_folder's or
// hold_dead_run's, or kNoRunLock): removes the lock when the folder is gone
// (one the removal left keeps its lock, for a later sweep to judge), and
// closes it.
void drop_run_lock(const char* folder, int held);

// Removes run folder `folder` (a folder of this user's, not a link) and then
// its lock when its run is dead, the folder's contents by `remove` (the
// caller's, which may be the guard's); false (nothing done) when the run lives,
// cannot be judged, or the folder or its lock is no file of this user's.
bool remove_dead_run(const char* folder, void (*remove)(const char* folder));

// Makes a run folder in `base` (mode `mode`, whatever the umask), its path
// into `folder` of `size` bytes; returns the descriptor holding its lock
// (close-on-exec: a program the run starts does not hold it, a process it
// forks does), or -1 with errno. `guard(folder, made)`, when given, is called
// with the folder's path before its lock is made (made: true), so that a kill
// at any moment leaves nothing its guard does not know of, and with false for
// a name given up. Not for the guard itself (the callback may allocate).
int make_run_folder(const char* base, mode_t mode, char* folder, size_t size,
                    void (*guard)(const char* folder, bool made, void* with) = nullptr, void* with = nullptr);

// The one removal of a folder the tests made: removes folder `path` of this
// user's with all in it, by descriptors, no link in it followed whoever swaps
// one in. Where this process is not root, a folder of its own closed to its
// owner (a test may leave one so) gets its owner's rights back on the folder
// opened, by its descriptor; root needs none and changes no mode. Another
// user's entries may stay, and a tree deeper than a few dozen folders is left
// in part (the caller sees the folder still there).
void remove_folder_tree(const char* path);

// Not for the guard (it allocates):
// Removes from `base` every run folder of this user's whose run is dead, with
// its lock (a lock left with no folder too), by remove_dead_run with `remove`.
void sweep_dead_runs(const char* base, void (*remove)(const char* folder));

enum class Listener {
    listens,  // a connection is accepted or queued (a full queue is a listener's too)
    none,     // a socket no one listens on: the connection is refused
    unknown,  // no socket there, or it cannot be tried (no right to it)
};
// Whether unix socket `path` has a listener; a name starting with '@' is an
// abstract one (the rest is its name). Never blocks.
Listener socket_listener(const char* path);

// Text put together in a caller's buffer, as the guard may: `text`, or the
// decimal digits of `n` (not negative), appended at `at` within `end`; the
// new end, or null when it does not fit or `at` is null (so that a chain of
// them fails as a whole).
char* append_text(char* at, const char* text, const char* end);
char* append_number(char* at, long n, const char* end);

// One process as /proc/PID/stat shows it.
struct ProcessStat {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;               // its process group
    char state = 0;                // the kernel's letter: 'R', 'S', ..., 'Z' for a zombie
    long long ticks = 0;           // processor time of it and its waited-for children
    unsigned long long start = 0;  // its start, in clock ticks since the machine started
    char name[16] = {};            // the kernel's name for it (its first 15 bytes)
};
enum class ProcessState {
    runs,     // /proc shows it, neither a zombie nor dead
    gone,     // the kernel knows it no more, or it is a zombie
    unknown,  // the kernel knows it, /proc does not show it
};
// Whether process `pid` runs; `out` (when given) gets what /proc says of it
// where it shows it (a zombie's too).
ProcessState process_state(pid_t pid, ProcessStat* out = nullptr);
// Whether process `pid` may still run: it runs, or cannot be judged.
inline bool process_runs(pid_t pid) { return process_state(pid) != ProcessState::gone; }

// A test program's guard and the holder of its run's process group, by the
// names /proc gives them (tests/support/run_guard.cpp names them so). A guard
// keeps what tells it its program's end at descriptor 3: a pidfd of the
// program, or the read end of a pipe only the program writes (none: it had
// no program to watch); the holder keeps the read end of a pipe only its
// guard writes at descriptor 3.
inline constexpr char kGuardProcessName[] = "kestrova-guard";
inline constexpr char kGroupHolderName[] = "kestrova-group";
enum class GuardWork {
    at_work,  // a guard whose program has ended, at its last work (ending the
              // run's group, removing its folders, sweeping dead X sockets),
              // which it ends by itself; or the holder of such a guard's
              // group (or of a guard that has gone), which ends with it
    none,     // no guard or holder, or a guard whose program still runs (or
              // its holder)
    unknown,  // a guard or holder whose descriptors cannot be read
};
// Not for the guard (it allocates): what process `pid` is of these.
GuardWork guard_at_work(pid_t pid);

// GoogleTest's captured output: the files it makes in the system's temporary
// folder whatever TEST_TMPDIR says, named with this prefix.
inline constexpr char kCaptureFilePrefix[] = "/tmp/gtest_captured_stream.";
bool is_capture_file(const char* path);

// The folders under / that a players' place may cover or be made in, in the
// order they are tried: root's and empty on a machine as it comes.
inline constexpr const char* kPlayerPlaces[] = {"/srv", "/media", "/mnt", "/opt"};

// Takes the file at `path` (made, 0600 whatever the umask, where `flags` holds
// O_CREAT; opened with `flags`, never through a link, never waiting on a
// FIFO) for this process alone: a plain file, of user `owner` where that is
// not (uid_t)-1, locked with flock without waiting, and still the file at that
// name once held (one removed and made anew meanwhile is tried again, a few
// rounds at most; more is a holder coming and going, taken as held). The
// descriptor, or -1 with errno: ENOENT none there, EWOULDBLOCK another holds
// it, EINVAL what stands there is no plain file, EPERM it is another user's.
// The one routine for a run's lock and the X servers' start lock.
int hold_file_at(const char* path, int flags, uid_t owner);

// Not for the guard (they allocate):
// Whether no one but root and this process's user may change folder `path` or
// any folder its name is looked up through, from / down (a link followed, the
// folder holding it judged as well): each is owned by root or this user, and
// one its group or others may write to is sticky, so that they may add to it
// but neither remove nor rename what is not theirs (an ordinary user's own
// group, which no one else is in, neither named a member in its entry nor
// another account's primary group, is not others: Debian gives each user one,
// and a umask of 002 lets it write to the user's folders). With `others_add` false,
// no one else may write to `path` itself at all, sticky or not (a file of a
// fixed name is kept there). false with the first folder that fails, and
// why, in `why` (the folder alone in `failing`, when given).
bool kept_from_others(const std::string& path, std::string* why, bool others_add = true,
                      std::string* failing = nullptr);
// Whether every user may pass through each folder from the root down to
// `path`; false with the first folder that is closed to them in `why`.
bool open_to_pass(const std::string& path, std::string* why);
// Whether a players' place may cover folder `path` or be made in it: a folder
// (no link) of root's that no one else may change (kept_from_others, with no
// one else writing to it) and every user may pass through to. false with why.
bool fits_players_place(const std::string& path, std::string* why);
// The base a test program's folders go to by default: TEST_TMPDIR (which
// ctest hands each program, and a test program hands what it starts), else
// TMPDIR, else the system's temporary folder; "" when the one named is no
// folder that is kept from others (kept_from_others): nothing is made there,
// and `said` (when given) says why. Run as root, the tests play other users in
// their folders too: a TEST_TMPDIR those may not pass through to gives way to
// the next, which `said` says. `handed` (when given) says whether the base is
// TEST_TMPDIR's.
std::string default_run_base(bool* handed = nullptr, std::string* said = nullptr);
// The build tree's scratch folder, in its tests' folder `tests_build`: the
// base ctest hands the test programs (CMake reads its name here), the guarded
// candidate and the home of the ordinary player of scripts/test-as-user.sh.
inline constexpr char kBuildScratch[] = "scratch";
std::string build_scratch(const std::string& tests_build);
// The folders a guarded base is looked for in, in order: TMPDIR, the build
// tree's scratch folder (`tests_build` its tests' folder), HOME; unset ones
// left out.
std::vector<std::string> guarded_candidates(const std::string& tests_build);
// Every folder a test program of build tree `tests_build` may make a run
// folder in, each once: its default base, the folders that base gives way to,
// the guarded candidates and the players' places.
std::vector<std::string> run_bases(const std::string& tests_build);

}  // namespace kt
