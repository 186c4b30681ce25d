// The run's guard and the holder of its process group, and what they share
// with the test's process (tests/support/child_start.cpp starts them). Their
// code keeps to system calls on buffers of its own: they are forked from a
// process that may have threads, and no allocation or stdio lock is safe there.
#pragma once
#include <sys/types.h>

namespace kt {

// An X server of this user's that was killed leaves its socket, which no one
// listens on, and its lock (where it keeps one), which names a process that no
// longer runs: both are removed. Another user's, and a live server's (or one
// whose life cannot be judged), stay. The caller holds the X servers' start
// lock. The guard's code, which the tests call too.
void remove_dead_x_sockets();

}  // namespace kt

namespace kt::guard {

// The folders the run made (scratch folders, a players' place, a file of
// GoogleTest's captured output, kt::is_capture_file): a slot is a path, ""
// when free.
inline constexpr int kFolderSlots = 256;
inline constexpr int kFolderPath = 512;
// The X servers the run started, which the guard waits for before it looks
// at the sockets: a server ended with its run may still be ending, its
// listening socket open, when the guard finds the run gone.
inline constexpr int kServerSlots = 16;

// In memory shared by the test's process and its guard (folders and servers
// come after the guard started).
struct Shared {
    char path[kFolderSlots][kFolderPath];
    long server[kServerSlots];  // 0 when free
    int servers_starting;       // a server's start is under way, its id not yet in `server`
    // The X servers' start lock, once the run has taken it ("" before), and
    // whether it holds it now: the guard takes it to sweep dead sockets
    // (waiting x_lock_wait seconds at most) where the run may have left some
    // or left the lock's file, a server not ended, a start or a hold under
    // way; a run that ended its servers and let the lock go left neither.
    char x_lock[kFolderPath];
    int x_lock_wait;
    int x_lock_held;
    long guard;                 // the guard's id, once it runs
    long group;                 // the run's process group (its holder's id); 0 when none
};

// What the guard watches: descriptors inherited from the test's process.
struct Watch {
    int program;        // a pidfd of the test's process, or the read end of a pipe only it writes (-1: none)
    bool program_pipe;  // `program` is that pipe (no pidfd here)
    long program_pid;
    int starter;        // a pidfd of the process that started it, -1 when none could be had
    int holder;         // the write end of the holder's pipe: the holder ends when the guard does
};

// In the child forked to start them, every signal blocked: forks the guard
// (in a session of its own, in no group it ends), which forks the holder of
// the run's process group first (in the test's session, a group of its own,
// so that the test's children can join it; the guard's child, so that its id
// stays the group's until the guard has waited for it), writes their ids into
// `shared` and exits.
[[noreturn]] void start(Shared* shared, Watch watch, int holder_read);

}  // namespace kt::guard
