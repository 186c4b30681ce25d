// The control port's file worker: one thread that writes pictures, save states
// and ring dumps through the writer of kept files (a temporary name, fsync,
// rename; a link followed only where no other user can have placed it) and
// reads save states whole, so that a slow or full disk never holds the frame
// loop. Jobs sit in a small fixed table; the frame loop delivers the finished
// ones in the order they came.
#include "window/tcp/tcp_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "core/bounded.h"
#include "core/file_io.h"
#include "host/save_files.h"
#include "host/writers.h"
#include "menu/state_slots.h"
#include "window/tcp/tcp_server.h"

static_assert(TCP_FILE_LIMIT == STATE_FILE_LIMIT, "a state the port reads is one a slot could hold");

namespace {

// A job held by every client (its requests wait for it) and a window picture
// for each: the table never fills while the port keeps to its clients.
constexpr int kJobs = 2 * TCP_MAX_CLIENTS + 2;

enum SlotState : u8 { SLOT_FREE, SLOT_QUEUED, SLOT_RUNNING, SLOT_DONE };

struct Slot {
    SlotState state = SLOT_FREE;
    u64 order = 0;
    TcpFileJob job;
};

Slot slots[kJobs];
std::mutex lock;
std::condition_variable wake;     // the worker: a job came, or stop
std::condition_variable settled;  // the frame loop: a job finished
std::thread* worker = nullptr;    // never destroyed at exit while running: it is ended by tcp_files_stop
bool stopping = false;
u64 next_order = 1;

void run(TcpFileJob& j) {
    j.ok = false;
    switch (j.kind) {
    case TCP_FILE_PNG: {
        size_t size = 0;
        u8* png = j.pixels.empty() ? nullptr : png_encode_rgb(j.pixels.data(), j.width, j.height, &size);
        j.ok = png && size <= TCP_FILE_LIMIT && cyc_write_file_keeping(j.path, png, size);
        std::free(png);
        if (!j.ok) cyc_copy_text(j.message, sizeof j.message, "cannot write the file");
        break;
    }
    case TCP_FILE_WRITE:
        j.ok = j.bytes.size() <= TCP_FILE_LIMIT && cyc_write_file_keeping(j.path, j.bytes.data(), j.bytes.size());
        if (!j.ok) cyc_copy_text(j.message, sizeof j.message, "cannot write the file");
        break;
    case TCP_FILE_READ:
        // Regular files only, opened without waiting, at most the limit, and
        // the header checked before the rest is read.
        j.ok = state_read_save_state(j.path, j.bytes, TCP_FILE_LIMIT, j.message, sizeof j.message);
        break;
    }
    // What was written is no longer needed; what was read goes to the frame loop.
    std::vector<u32>().swap(j.pixels);
    if (j.kind != TCP_FILE_READ) std::vector<u8>().swap(j.bytes);
}

Slot* first_queued() {
    Slot* first = nullptr;
    for (Slot& s : slots)
        if (s.state == SLOT_QUEUED && (!first || s.order < first->order)) first = &s;
    return first;
}

void work() {
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        Slot* next = first_queued();
        if (!next) {
            if (stopping) return;
            wake.wait(held);
            continue;
        }
        next->state = SLOT_RUNNING;
        held.unlock();
        run(next->job);
        held.lock();
        next->state = SLOT_DONE;
        settled.notify_all();
    }
}

bool busy_locked() {
    for (const Slot& s : slots)
        if (s.state == SLOT_QUEUED || s.state == SLOT_RUNNING) return true;
    return false;
}

}  // namespace

bool tcp_file_write_target(const char* path, char* out, size_t size, char* message, size_t message_size) {
    if (std::strlen(path) >= size) {
        cyc_copy_text(message, message_size, "cannot write the file");
        return false;
    }
    // Where the write would go, following only links another user cannot have
    // placed; the worker finds it again the same way when it writes.
    FileTarget t;
    char why[TCP_FILE_MESSAGE_SIZE] = "";
    if (!file_target_find(path, &t, why, sizeof why)) {
        if (t.link_refused) {
            cyc_copy_text(message, message_size, why);
            return false;
        }
        // A folder that is missing fails at the write.
        cyc_copy_text(out, size, path);
        return true;
    }
    close(t.folder_fd);
    // A regular file, or a new one at a name that is no link.
    if (t.exists ? !S_ISREG(t.st.st_mode) : t.links > 0) {
        cyc_copy_text(message, message_size, "not a regular file");
        return false;
    }
    cyc_copy_text(out, size, path);
    return true;
}

bool tcp_file_read_target(const char* path, char* message, size_t message_size) {
    struct stat st;
    char why[TCP_FILE_MESSAGE_SIZE] = "";
    const int fd = file_open_kept(path, TCP_FILE_LIMIT, &st, why, sizeof why);
    if (fd < 0) {
        const char* text = errno == ENOENT                      ? "no save state there"
                           : errno == EFBIG                     ? "larger than 64 MiB: no save state"
                           : errno == EISDIR || errno == EINVAL ? "not a regular file"
                           : errno == EACCES && why[0]          ? why
                                                                : "cannot read the save state file";
        cyc_copy_text(message, message_size, text);
        return false;
    }
    close(fd);
    if (st.st_size <= 0) {
        cyc_copy_text(message, message_size, "cannot read the save state file");
        return false;
    }
    return true;
}

bool tcp_file_submit(TcpFileJob* job) {
    std::lock_guard<std::mutex> held(lock);
    Slot* free_slot = nullptr;
    for (Slot& s : slots)
        if (s.state == SLOT_FREE) {
            free_slot = &s;
            break;
        }
    if (!free_slot) return false;
    if (!worker) {
        stopping = false;
        worker = new std::thread(work);
    }
    free_slot->job = std::move(*job);
    free_slot->job.ok = false;
    free_slot->job.message[0] = 0;
    free_slot->order = next_order++;
    free_slot->state = SLOT_QUEUED;
    wake.notify_one();
    return true;
}

void tcp_files_finish() {
    for (;;) {
        Slot* first = nullptr;
        {
            std::lock_guard<std::mutex> held(lock);
            for (Slot& s : slots)
                if (s.state == SLOT_DONE && (!first || s.order < first->order)) first = &s;
        }
        if (!first) return;
        // A done slot is the frame loop's alone: the worker takes only queued ones.
        if (first->job.done) first->job.done(&first->job);
        std::vector<u8>().swap(first->job.bytes);
        std::vector<u32>().swap(first->job.pixels);
        std::lock_guard<std::mutex> held(lock);
        first->state = SLOT_FREE;
    }
}

void tcp_files_stop() {
    std::thread* ending = nullptr;
    {
        std::unique_lock<std::mutex> held(lock);
        settled.wait(held, [] { return !busy_locked(); });
        stopping = true;
        ending = worker;
        worker = nullptr;
        wake.notify_all();
    }
    if (ending) {
        ending->join();
        delete ending;
    }
    tcp_files_finish();
}
