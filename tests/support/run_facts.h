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
//
// Everything but the two removers named below keeps to system calls on the
// caller's buffers, with no allocation (make_run_folder's callback is the
// caller's): a process forked from one that has threads (the run's guard) may
// call them.
#pragma once
#include <sys/types.h>

#include <cstddef>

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

// Not for the guard (they allocate):
// Removes folder `path` with all in it, by descriptors, never through a link;
// a folder of this user's closed to its owner gets its owner's rights back
// first (a test may leave one so). Another user's entries may stay.
void remove_folder_tree(const char* path);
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

}  // namespace kt
