// The replay recorder and its writer thread. The frame-running thread only
// formats short lines and copies them (and one checkpoint per segment) into a
// bounded ring; the writer thread does every file operation. A full ring stops
// the recording, never the game.
#include "host/replay.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "core/event_ring.h"
#include "core/file_io.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/run_loop.h"
#include "core/text_escape.h"
#include "host/cheats.h"
#include "host/diag.h"
#include "host/game_module.h"
#include "host/mods.h"
#include "host/present/present.h"
#include "host/save_files.h"
#include "host/state.h"

namespace {

constexpr u32 kMask = REPLAY_QUEUE_BYTES - 1;
constexpr u32 kSlots = 360;
constexpr u32 kDefaultSegmentFrames = 600;
constexpr u64 kMiB = 1024 * 1024;
constexpr u64 kDefaultHistory = 256 * kMiB;
constexpr size_t kPendingBytes = 262144;
constexpr size_t kFolderCap = 1100;
constexpr size_t kBaseCap = 1300;
constexpr size_t kOptionsCap = 2048;
// Segment path field, record heads and slack: a checkpoint bigger than the
// record limit minus this can never be queued.
constexpr size_t kCheckpointOverhead = 1352;

u64 now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<u64>(ts.tv_sec) * 1000000000ull + static_cast<u64>(ts.tv_nsec);
}

void sleep_ms(long ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

void set_error(ReplayWriterQueue* q, i32 code) {
    i32 none = REPLAY_QUEUE_OK;
    if (q->error.compare_exchange_strong(none, code, std::memory_order_acq_rel)) {
        q->wake.fetch_add(1, std::memory_order_release);
        q->wake.notify_one();
    }
}

// A file write failed, meeting `error` (0: no reason the system gave).
void file_failed(ReplayWriterQueue* q, int error) {
    q->file_errno.store(error, std::memory_order_relaxed);
    set_error(q, REPLAY_QUEUE_FILE);
}

void ring_write(ReplayWriterQueue* q, u32 at, const void* data, size_t size) {
    const u8* src = static_cast<const u8*>(data);
    size_t first = REPLAY_QUEUE_BYTES - at;
    if (first > size) first = size;
    std::memcpy(q->ring + at, src, first);
    std::memcpy(q->ring, src + first, size - first);
}

void ring_read(const ReplayWriterQueue* q, u32 at, void* out, size_t size) {
    u8* dst = static_cast<u8*>(out);
    size_t first = REPLAY_QUEUE_BYTES - at;
    if (first > size) first = size;
    std::memcpy(dst, q->ring + at, first);
    std::memcpy(dst + first, q->ring, size - first);
}

// Writes `size` ring bytes from `at` to a stream, in at most two pieces.
bool ring_fwrite(const ReplayWriterQueue* q, u32 at, size_t size, FILE* f) {
    size_t first = REPLAY_QUEUE_BYTES - at;
    if (first > size) first = size;
    if (std::fwrite(q->ring + at, 1, first, f) != first) return false;
    return std::fwrite(q->ring, 1, size - first, f) == size - first;
}

// ---- writer thread ----

struct Writer {
    ReplayWriterQueue* q;
    int folder;  // what the queued names are in: the recorder's held folder, or AT_FDCWD for paths
    FILE* file;
    char* buffer;  // the segment stream's buffer
    u64 last_flush;
    u8 open_payload[REPLAY_OPEN_PAYLOAD];
    char path[REPLAY_DELETE_PATH_MAX + 32];
    char segment[REPLAY_PATH_FIELD];  // the open segment's name
    size_t header_bytes;              // its header's length
};

// What a failed write leaves of a segment is cut back to its whole lines, each
// line being whole in itself: the file holds a prefix of what its one stream
// wrote, so the last line end on disk ends the part that is whole. A segment
// whose header did not reach the disk whole is no segment and goes. `fd` is
// the segment's own (open for writing only); the text is read through its
// name in the held folder, once that is seen to be the same file.
void keep_whole_lines(const Writer* w, int fd) {
    struct stat st = {}, named = {};
    const int text = openat(w->folder, w->segment, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool same = text >= 0 && fstat(fd, &st) == 0 && fstat(text, &named) == 0 && st.st_dev == named.st_dev &&
                      st.st_ino == named.st_ino;
    off_t whole = 0;
    char block[4096];
    for (off_t end = same ? st.st_size : 0; end > 0;) {
        const off_t from = end > static_cast<off_t>(sizeof block) ? end - static_cast<off_t>(sizeof block) : 0;
        const ssize_t n = pread(text, block, static_cast<size_t>(end - from), from);
        if (n != end - from) break;
        if (const void* line_end = memrchr(block, '\n', static_cast<size_t>(n))) {
            whole = from + (static_cast<const char*>(line_end) - block) + 1;
            break;
        }
        end = from;
    }
    if (text >= 0) close(text);
    // Whatever took the name meanwhile is not the recorder's to cut or remove.
    if (!same) return;
    if (whole < static_cast<off_t>(w->header_bytes) || (whole < st.st_size && ftruncate(fd, whole) != 0))
        unlinkat(w->folder, w->segment, 0);
}

// Closes the open segment; when a write to it failed before (`failed`) or
// fails now, what it holds is cut back to what is whole.
bool close_segment_file(Writer* w, bool failed = false) {
    if (!w->file) return true;
    // A descriptor of its own outlives the stream, whose close may still write
    // part of its buffer: the cut comes after every write.
    const int fd = dup(fileno(w->file));
    bool ok = !failed && !std::ferror(w->file) && std::fflush(w->file) == 0;
    ok = std::fclose(w->file) == 0 && ok;
    w->file = nullptr;
    if (fd >= 0) {
        if (!ok) keep_whole_lines(w, fd);
        close(fd);
    }
    return ok;
}

bool join(char* out, size_t cap, const char* a, const char* b) {
    const size_t na = std::strlen(a), nb = std::strlen(b);
    if (na + nb + 1 > cap) return false;
    std::memcpy(out, a, na);
    std::memcpy(out + na, b, nb + 1);
    return true;
}

// A field of a fixed-size record must hold its terminating zero.
bool field_text(const u8* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

// A copy of a settings file beside the recording, private like the file it
// copies. The file is read as the settings reader reads it (without waiting,
// through no link another user placed, a regular file of settings size): a run
// that could not read its settings file ran without it, and so does the
// replay, which goes on without the copy.
bool copy_file(const Writer* w, const char* source, const char* target) {
    if (!source[0]) return true;
    size_t size = 0;
    bool missing = false;
    u8* bytes = file_read_whole(source, &size, &missing, FILE_SETTINGS_LIMIT);
    if (!bytes) return true;
    // A new file of mode 0600 that replaces whatever stood at that name.
    const bool ok = cyc_write_file_atomic_at(w->folder, target, bytes, size);
    std::free(bytes);
    return ok;
}

// A segment file, named predictably in a folder that may be shared: made
// afresh, private (it holds the player's machine and inputs), and
// never through a link someone else put at its name.
FILE* fresh_file(const Writer* w, const char* name) {
    const int fd = file_create_fresh_at(w->folder, name);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "wb");
    if (!f) close(fd);
    return f;
}

bool writer_open_segment(Writer* w, u32 at, u32 length) {
    if (length != REPLAY_OPEN_PAYLOAD) return false;
    ring_read(w->q, at, w->open_payload, REPLAY_OPEN_PAYLOAD);
    const u8* p = w->open_payload;
    const char* segment = reinterpret_cast<const char*>(p);
    const char* config = reinterpret_cast<const char*>(p + REPLAY_PATH_FIELD);
    const char* mods = reinterpret_cast<const char*>(p + 2 * REPLAY_PATH_FIELD);
    const char* header = reinterpret_cast<const char*>(p + 3 * REPLAY_PATH_FIELD);
    if (!field_text(p, REPLAY_PATH_FIELD) || !field_text(p + REPLAY_PATH_FIELD, REPLAY_PATH_FIELD) ||
        !field_text(p + 2 * REPLAY_PATH_FIELD, REPLAY_PATH_FIELD) ||
        !field_text(p + 3 * REPLAY_PATH_FIELD, REPLAY_HEADER_FIELD) || !segment[0])
        return false;
    if (!close_segment_file(w)) return false;
    w->file = fresh_file(w, segment);
    if (!w->file) return false;
    std::memcpy(w->segment, segment, std::strlen(segment) + 1);
    w->header_bytes = std::strlen(header);
    std::setvbuf(w->file, w->buffer, _IOFBF, 65536);
    if (std::fputs(header, w->file) < 0) return false;
    char sidecar[REPLAY_PATH_FIELD + 16];
    return join(sidecar, sizeof sidecar, segment, ".config.ini") && copy_file(w, config, sidecar) &&
           join(sidecar, sizeof sidecar, segment, ".mods.toml") && copy_file(w, mods, sidecar);
}

bool writer_checkpoint(Writer* w, u32 at, u32 length) {
    if (length < REPLAY_PATH_FIELD) return false;
    u8 field[REPLAY_PATH_FIELD];
    ring_read(w->q, at, field, sizeof field);
    if (!field_text(field, sizeof field) || !field[0]) return false;
    char path[REPLAY_PATH_FIELD + 16];
    if (!join(path, sizeof path, reinterpret_cast<const char*>(field), ".state")) return false;
    // A checkpoint has no name until it is whole: a full disk, or a writer
    // killed meanwhile, leaves no cut one under a whole one's name.
    const int fd = file_fresh_begin_at(w->folder);
    if (fd < 0) return false;
    const u32 from = (at + static_cast<u32>(REPLAY_PATH_FIELD)) & kMask;
    const size_t size = length - REPLAY_PATH_FIELD;
    size_t first = REPLAY_QUEUE_BYTES - from;
    if (first > size) first = size;
    if (!file_write_all(fd, w->q->ring + from, first) || !file_write_all(fd, w->q->ring, size - first)) {
        file_fresh_drop_at(w->folder, fd);
        return false;
    }
    return file_fresh_name_at(w->folder, fd, path);
}

bool writer_delete(Writer* w, u32 at, u32 length) {
    if (length == 0 || length >= REPLAY_DELETE_PATH_MAX) return false;
    ring_read(w->q, at, w->path, length);
    w->path[length] = '\0';
    if (std::strlen(w->path) == 0) return false;
    return unlinkat(w->folder, w->path, 0) == 0 || errno == ENOENT;
}

void* writer_main(void* arg) {
    Writer* w = static_cast<Writer*>(arg);
    ReplayWriterQueue* q = w->q;
    for (u32 waited = 0; waited < q->stall_ms && !q->stop.load(std::memory_order_acquire); waited += 10) sleep_ms(10);

    u32 at = q->consumer.load(std::memory_order_relaxed);
    for (;;) {
        // Read before the checks: a publish or stop after them changes it, so
        // the wait below cannot miss one.
        const u32 woken = q->wake.load(std::memory_order_acquire);
        u32 end = q->published.load(std::memory_order_acquire);
        if (at == end) {
            if (q->stop.load(std::memory_order_acquire) || q->error.load(std::memory_order_acquire)) {
                if (at == q->published.load(std::memory_order_acquire)) break;
                continue;
            }
            q->wake.wait(woken, std::memory_order_acquire);
            continue;
        }
        u8 head[8];
        ring_read(q, at, head, sizeof head);
        const u32 type = static_cast<u32>(head[0]) | head[1] << 8 | head[2] << 16 | static_cast<u32>(head[3]) << 24;
        const u32 length = static_cast<u32>(head[4]) | head[5] << 8 | head[6] << 16 | static_cast<u32>(head[7]) << 24;
        const u32 waiting = (end - at) & kMask;
        const u32 payload = (at + 8) & kMask;
        bool ok = waiting >= 8 && length <= waiting - 8;
        bool wrote_segment = false;
        errno = 0;
        if (ok) {
            switch (type) {
            case REPLAY_RECORD_OPEN_SEGMENT:
                ok = writer_open_segment(w, payload, length);
                wrote_segment = true;
                break;
            case REPLAY_RECORD_CHECKPOINT: ok = writer_checkpoint(w, payload, length); break;
            case REPLAY_RECORD_APPEND:
                ok = w->file && ring_fwrite(q, payload, length, w->file);
                wrote_segment = true;
                break;
            case REPLAY_RECORD_DELETE: ok = writer_delete(w, payload, length); break;
            case REPLAY_RECORD_CLOSE: ok = close_segment_file(w); break;
            default: ok = false; break;
            }
        }
        if (ok && wrote_segment && w->file) {
            u64 now = now_ns();
            if (now - w->last_flush >= 100000000ull) {
                ok = std::fflush(w->file) == 0;
                w->last_flush = now;
            }
        }
        if (!ok) {
            file_failed(q, errno);
            close_segment_file(w, true);
            return nullptr;
        }
        at = (payload + length) & kMask;
        q->consumer.store(at, std::memory_order_release);
    }
    if (!close_segment_file(w)) file_failed(q, errno);
    return nullptr;
}

}  // namespace

// ---- queue ----

ReplayWriterQueue* replay_queue_new() {
    void* memory = std::calloc(1, sizeof(ReplayWriterQueue));
    if (!memory) return nullptr;
    // The atomics start at zero in the zeroed block; constructing them in place
    // keeps that and makes them objects.
    ReplayWriterQueue* q = static_cast<ReplayWriterQueue*>(memory);
    new (&q->stop) std::atomic<i32>(0);
    new (&q->error) std::atomic<i32>(0);
    new (&q->consumer) std::atomic<u32>(0);
    new (&q->published) std::atomic<u32>(0);
    new (&q->wake) std::atomic<u32>(0);
    new (&q->file_errno) std::atomic<i32>(0);
    return q;
}

void replay_queue_free(ReplayWriterQueue* q) {
    if (!q) return;
    replay_writer_stop(q);
    std::free(q);
}

bool replay_queue_push(ReplayWriterQueue* q, u32 type, const void* first, size_t first_size, const void* second,
                       size_t second_size) {
    if (!q || q->stop.load(std::memory_order_acquire) || q->error.load(std::memory_order_acquire)) return false;
    const size_t length = first_size + second_size;
    if (length > REPLAY_RECORD_MAX - 8) {
        set_error(q, REPLAY_QUEUE_INVALID);
        return false;
    }
    const u32 consumer = q->consumer.load(std::memory_order_acquire);
    const u32 free_bytes = (consumer - q->producer - 1) & kMask;
    if (length + 8 > free_bytes) {
        set_error(q, REPLAY_QUEUE_FULL);
        return false;
    }
    u8 head[8];
    const u32 n = static_cast<u32>(length);
    for (int i = 0; i < 4; ++i) {
        head[i] = static_cast<u8>(type >> (8 * i));
        head[4 + i] = static_cast<u8>(n >> (8 * i));
    }
    u32 at = q->producer;
    ring_write(q, at, head, 8);
    at = (at + 8) & kMask;
    if (first_size) ring_write(q, at, first, first_size);
    at = (at + static_cast<u32>(first_size)) & kMask;
    if (second_size) ring_write(q, at, second, second_size);
    at = (at + static_cast<u32>(second_size)) & kMask;
    q->producer = at;
    const u32 fill = (at - consumer) & kMask;
    if (fill > q->peak) q->peak = fill;
    q->published.store(at, std::memory_order_release);
    q->wake.fetch_add(1, std::memory_order_release);
    q->wake.notify_one();
    return true;
}

const char* replay_queue_error_text(i32 error) {
    switch (error) {
    case REPLAY_QUEUE_FULL: return "the replay disk writer fell behind (bounded queue full)";
    case REPLAY_QUEUE_INVALID: return "an invalid or oversized replay write";
    case REPLAY_QUEUE_FILE: return "a replay file write failed";
    default: return nullptr;
    }
}

const char* replay_queue_error_said(const ReplayWriterQueue* q, char* out, size_t size) {
    if (!q) return nullptr;
    const i32 error = q->error.load(std::memory_order_acquire);
    const char* text = replay_queue_error_text(error);
    const int reason = error == REPLAY_QUEUE_FILE ? q->file_errno.load(std::memory_order_relaxed) : 0;
    if (!text || !reason || !out || !size) return text;
    std::snprintf(out, size, "%s: %s", text, std::strerror(reason));
    return out;
}

bool replay_writer_start(ReplayWriterQueue* q, int folder_fd) {
    if (!q || q->thread_started) return false;
    Writer* w = static_cast<Writer*>(std::calloc(1, sizeof(Writer)));
    char* buffer = static_cast<char*>(std::malloc(65536));
    if (!w || !buffer) {
        std::free(w);
        std::free(buffer);
        return false;
    }
    w->q = q;
    w->folder = folder_fd >= 0 ? folder_fd : AT_FDCWD;
    w->buffer = buffer;
    w->last_flush = now_ns();
    if (pthread_create(&q->thread, nullptr, writer_main, w) != 0) {
        std::free(buffer);
        std::free(w);
        return false;
    }
    // The system keeps at most 15 characters of a thread's name, and refuses a
    // longer one; the writer runs whether or not it got its name.
    static const char kName[] = "cyc-replay-writer";
    char name[16];
    std::memcpy(name, kName, sizeof name - 1);
    name[sizeof name - 1] = '\0';
    pthread_setname_np(q->thread, name);
    q->thread_started = 1;
    // The writer's own record is freed after the join.
    q->writer = w;
    return true;
}

void replay_writer_stop(ReplayWriterQueue* q) {
    if (!q || !q->thread_started) return;
    q->stop.store(1, std::memory_order_release);
    q->wake.fetch_add(1, std::memory_order_release);
    q->wake.notify_one();
    pthread_join(q->thread, nullptr);
    q->thread_started = 0;
    Writer* w = static_cast<Writer*>(q->writer);
    if (w) {
        std::free(w->buffer);
        std::free(w);
    }
    q->writer = nullptr;
}

// ---- recorder ----

namespace {

struct Recorder {
    bool configured;
    bool stopped;
    bool started;
    bool paused_by_caller;
    bool segment_open;
    bool frame_open;
    char folder[kFolderCap];
    char tag[64];
    char base[kBaseCap];
    char segment[kBaseCap + 32];
    u32 segment_count;
    u32 oldest;
    u32 frames_in_segment;
    u32 segment_frames;
    u64 history_limit;
    u64 checkpoint_bytes;
    u64 slot_size[kSlots];
    // What the open segment was recorded under.
    u64 load_count;
    u64 mod_changes;
    u32 segment_policy;
    int segment_present_mode;
    int segment_present_width;
    int segment_drawable_width;
    int segment_drawable_height;
    u32 expected_frame;
    u64 expected_cycles;
    u32 policy;
    u32 frame;  // N of the open frame
    struct {
        i32 x, y;
        u8 trigger;
        bool known;
    } gun;
    char* pending;
    size_t pending_length;
    bool pending_overflow;
    u64 frames;
    u64 checkpoints;
    u64 begin_ns;
    u64 end_ns;
    u64 checkpoint_ns;
    u64 worst_checkpoint_ns;
    u32 stall_ms;
    ReplayWriterQueue* q;
};

Recorder rec;
// The recording's folder, held open from its choice to the end of the session:
// every file is made and removed in it by name, so a folder swapped for a link
// meanwhile (by whoever owns the folder above) takes nothing. -1 when none.
int rec_folder = -1;
// Where the names of the session's files start in rec.base and rec.segment.
size_t rec_name_at;
// Set before replay_init and kept through it.
char config_path[REPLAY_PATH_FIELD];
bool config_path_set;

// A message on `stream` and the same text (without its newline) in the session log.
void say(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say(FILE* stream, const char* format, ...) {
    char text[1600];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    std::fputs(text, stream);
    std::fputc('\n', stream);
    std::fflush(stream);
    diag_log("%s", text);
}

void event(u16 sub, u32 segment, u32 frame) { cyc_event_record_value(CYC_EV_REPLAY, sub, segment, frame); }

void stop_recording(const char* text) {
    if (rec.stopped) return;
    rec.stopped = true;
    rec.segment_open = false;
    rec.frame_open = false;
    diag_warn("[replay] recording stopped: %s\n", text);
    event(3, rec.segment_count, cyc_event_ring.frame);
}

// The queue's error, when there is one, stops the recording; true while it runs.
bool queue_check() {
    if (rec.stopped) return false;
    if (rec.q) {
        char said[256];
        const char* text = replay_queue_error_said(rec.q, said, sizeof said);
        if (text) stop_recording(text);
    }
    return !rec.stopped;
}

bool push(u32 type, const void* first, size_t first_size, const void* second = nullptr, size_t second_size = 0) {
    if (replay_queue_push(rec.q, type, first, first_size, second, second_size)) return true;
    char said[256];
    const char* text = replay_queue_error_said(rec.q, said, sizeof said);
    stop_recording(text ? text : "queue refused a write");
    return false;
}

bool whole_number(const char* text, u32 low, u32 high, u32* out) {
    if (!text || !*text) return false;
    u64 value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + static_cast<u64>(*p - '0');
        if (value > high) return false;
    }
    if (value < low) return false;
    *out = static_cast<u32>(value);
    return true;
}

const char* env_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

void folder_close() {
    if (rec_folder >= 0) close(rec_folder);
    rec_folder = -1;
}

// Opens the folder into rec_folder when a file can be made in it. The folder
// is found and made as the player's kept files are: each part of its path,
// the folder itself included, is opened without following it, and a link on
// the way is followed only under the link rule, so another user's link at the
// folder's name in a shared folder (/tmp) leads no file and no pruning into a
// folder of the player's. The walk is taken to the probe's name inside the
// folder: that way the folder is a part on the way, made when missing and
// reached through the player's own link however that link is written (a
// trailing slash included), and a path ending in "." or ".." names it too.
// A refused link is said, as the next candidate may be taken instead.
bool folder_writable(const char* folder) {
    if (std::strlen(folder) + 1 > kFolderCap) return false;
    char probe[40];
    std::snprintf(probe, sizeof probe, ".cyc-replay-%ld", static_cast<long>(getpid()));
    const std::string path = std::string(folder) + "/" + probe;
    FileTarget t;
    char reason[512] = "";
    if (!file_target_make(path.c_str(), &t, reason, sizeof reason)) {
        if (t.link_refused) diag_warn("[replay] %s\n", text_escaped(reason).c_str());
        return false;
    }
    // A name that stands there (a link followed to some other folder among
    // them) is no probe of ours: the walk's folder is the recording's folder
    // only when the probe's name led nowhere else.
    const bool taken = t.exists || t.links > 0;
    const int dir = taken ? -1 : openat(t.folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(t.folder_fd);
    if (dir < 0) return false;
    // A file can be made there: one begun and given up again, which nobody
    // sees (it has no name, or the file layer's own that goes with it).
    const int fd = file_fresh_begin_at(dir);
    if (fd < 0) {
        close(dir);
        return false;
    }
    file_fresh_drop_at(dir, fd);
    folder_close();
    rec_folder = dir;
    return true;
}

void strip_separators(char* path) {
    size_t n = std::strlen(path);
    while (n > 1 && (path[n - 1] == '/' || path[n - 1] == '\\')) path[--n] = '\0';
}

// The per-user data folder of the application (made on the way, as the
// recording's folder is, by folder_writable).
bool user_folder(char* out, size_t cap) {
    char root[kFolderCap];
    if (const char* data = env_set("XDG_DATA_HOME")) {
        std::snprintf(root, sizeof root, "%s", data);
    } else if (const char* home = env_set("HOME")) {
        int n = std::snprintf(root, sizeof root, "%s/.local/share", home);
        if (n < 0 || static_cast<size_t>(n) >= sizeof root) return false;
    } else {
        return false;
    }
    strip_separators(root);
    const int n = std::snprintf(out, cap, "%s/Tarvik/diagnostics", root);
    return n >= 0 && static_cast<size_t>(n) < cap;
}

// The folders a recording may go to, in the order they are tried.
std::vector<std::string> folder_choices() {
    std::vector<std::string> out;
    if (const char* only = env_set("TARVIK_REPLAY_DIR")) {
        if (std::strlen(only) < kFolderCap) out.push_back(only);
        return out;
    }
    if (const char* diag = env_set("TARVIK_DIAGNOSTICS_DIR"))
        if (std::strlen(diag) < kFolderCap) out.push_back(diag);
    char candidate[kFolderCap + 32];
    char exe[EXE_LINK_MAX + 1];
    if (host_exe_folder(exe, sizeof exe)) {
        strip_separators(exe);
        int n = std::snprintf(candidate, sizeof candidate, "%s/diagnostics", exe);
        if (n > 0 && static_cast<size_t>(n) < kFolderCap) out.push_back(candidate);
    }
    if (user_folder(candidate, sizeof candidate)) out.push_back(candidate);
    return out;
}

bool choose_folder() {
    for (const std::string& folder : folder_choices()) {
        if (!folder_writable(folder.c_str())) continue;
        std::snprintf(rec.folder, sizeof rec.folder, "%s", folder.c_str());
        return true;
    }
    diag_warn("[replay] no writable diagnostics folder; replay recording is off\n");
    folder_close();
    rec.configured = false;
    return false;
}

void cheat_observer(u16 address, u8 value) { replay_cheat_write(address, value); }

void leave_off(const char* why) {
    diag_warn("[replay] %s; replay recording is off\n", why);
    folder_close();
    std::free(rec.pending);
    rec.pending = nullptr;
    replay_queue_free(rec.q);
    rec.q = nullptr;
    rec.configured = false;
}

bool start_writer() {
    if (!choose_folder()) return false;
    if (rec.folder[0] != '/') {
        char cwd[kFolderCap];
        char absolute[2 * kFolderCap];
        if (!getcwd(cwd, sizeof cwd)) {
            leave_off("the current folder cannot be read");
            return false;
        }
        if (std::strlen(cwd) + std::strlen(rec.folder) + 2 > sizeof rec.folder) {
            leave_off("the replay folder's path is too long");
            return false;
        }
        int n = std::snprintf(absolute, sizeof absolute, "%s/%s", cwd, rec.folder);
        if (n < 0 || static_cast<size_t>(n) >= sizeof rec.folder) {
            leave_off("the replay folder's path is too long");
            return false;
        }
        std::memcpy(rec.folder, absolute, static_cast<size_t>(n) + 1);
    }
    for (char* p = rec.folder; *p; ++p)
        if (*p == '\\') *p = '/';
    // Earlier sessions' recordings are kept only up to a count and a size.
    const int pruned = replay_prune_recordings(rec_folder, REPLAY_KEEP_RECORDINGS, REPLAY_KEEP_BYTES);
    if (pruned > 0)
        say(stdout, "[replay] removed %d older recording%s from %s (the newest %u, at most %u MiB, are kept)", pruned,
            pruned == 1 ? "" : "s", text_escaped(rec.folder).c_str(), REPLAY_KEEP_RECORDINGS,
            static_cast<unsigned>(REPLAY_KEEP_BYTES / kMiB));

    char when[32];
    time_t t = std::time(nullptr);
    tm local;
    if (!localtime_r(&t, &local) || std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &local) == 0)
        std::snprintf(when, sizeof when, "session");
    int n = std::snprintf(rec.base, sizeof rec.base, "%s/%s-replay-%s-%ld", rec.folder, rec.tag, when,
                          static_cast<long>(getpid()));
    rec_name_at = std::strlen(rec.folder) + 1;
    // Every segment path must fit the writer's path field.
    if (n < 0 || static_cast<size_t>(n) + sizeof "-000000.cycreplay" > REPLAY_PATH_FIELD) {
        leave_off("the replay folder's path is too long");
        return false;
    }
    rec.pending = static_cast<char*>(std::malloc(kPendingBytes));
    rec.q = replay_queue_new();
    if (!rec.pending || !rec.q) {
        leave_off("out of memory");
        return false;
    }
    rec.q->stall_ms = rec.stall_ms;
    if (!replay_writer_start(rec.q, rec_folder)) {
        leave_off("the writer thread cannot be started");
        return false;
    }
    cheat_write_observer = cheat_observer;
    rec.oldest = 1;
    rec.started = true;
    rec.load_count = cyc_state_load_count;
    rec.mod_changes = mods_selection_change_count();
    rec.segment_policy = rec.policy;
    say(stdout,
        "[replay] recording to %s-NNNNNN.cycreplay (background writer; one hour or %u MiB of checkpoints; attach "
        "every segment and sidecar)",
        text_escaped(rec.base).c_str(), static_cast<unsigned>(rec.history_limit / kMiB));
    return true;
}

// Appends one header item when it fits whole.
void header_item(char* header, size_t* length, const char* format, ...) __attribute__((format(printf, 3, 4)));
void header_item(char* header, size_t* length, const char* format, ...) {
    char item[kOptionsCap + kBaseCap + 64];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(item, sizeof item, format, ap);
    va_end(ap);
    if (n < 0 || static_cast<size_t>(n) >= sizeof item) return;
    if (*length + static_cast<size_t>(n) > REPLAY_HEADER_FIELD - 1) return;
    std::memcpy(header + *length, item, static_cast<size_t>(n) + 1);
    *length += static_cast<size_t>(n);
}

void build_header(char* header, u32 segment, u32 first_frame, int why) {
    size_t length = 0;
    header[0] = '\0';
    const GeneratedProgram* program = cyc_program;
    header_item(header, &length, "CYCREPLAY 2\n");
    header_item(header, &length, "SEGMENT %u\n", segment);
    header_item(header, &length, "SESSION %s\n", rec.base);
    header_item(header, &length, "FIRST_FRAME %u\n", first_frame);
    header_item(header, &length, "WHY %s\n", replay_why_text(why));
    header_item(header, &length, "PROGRAM %s prg=%08X cart=%08X\n", program->program_name ? program->program_name : "",
                program->info->native_prg_hash, program->info->cart_constant);
    header_item(header, &length, "REGION %s\n", cyc_region_now() ? "pal" : "ntsc");
    header_item(header, &length, "FDS %d\n", 0);
    header_item(header, &length, "EXTRA_SCANLINES %u\n", static_cast<unsigned>(cyc_extra_scanlines()));
    header_item(header, &length, "NATIVE %d\n", cyc_native_enabled && program->program_name ? 1 : 0);
    header_item(header, &length, "POLICY %08X\n", rec.policy);
    header_item(header, &length, "MODS %d\n", mods_supported() ? 1 : 0);
    int dw = 0, dh = 0;
    present_window_size(&dw, &dh);
    header_item(header, &length, "VIDEO %d %d %d %d\n", present_mode(), present_width(), dw, dh);
    const GameModuleInterface* m = game_module_get();
    if (m && m->get_view_mode) header_item(header, &length, "VIEW_MODE %d\n", m->get_view_mode(m->ctx));
    char options[kOptionsCap + 1];
    if (game_options_text(options, sizeof options) > 0) header_item(header, &length, "%s", options);
    header_item(header, &length, "BEGIN\n");
}

void reset_segment_memory() {
    rec.frames_in_segment = 0;
    rec.gun.known = false;
    rec.pending_length = 0;
    rec.pending_overflow = false;
}

bool open_segment(int why, u32 first_frame) {
    const u64 t0 = now_ns();
    if (rec.segment_open) {
        rec.segment_open = false;
        if (!push(REPLAY_RECORD_CLOSE, nullptr, 0)) return false;
    }
    if (rec.segment_count > 0) event(why == REPLAY_WHY_SEGMENT_LENGTH ? 1 : 2, rec.segment_count, first_frame);

    u8* checkpoint = nullptr;
    size_t size = 0;
    char message[256] = "";
    if (!cyc_state_save(&checkpoint, &size, message, sizeof message)) {
        char text[320];
        std::snprintf(text, sizeof text, "cannot serialize the machine checkpoint: %s", message);
        stop_recording(text);
        return false;
    }
    if (size + kCheckpointOverhead > REPLAY_RECORD_MAX) {
        std::free(checkpoint);
        stop_recording("the machine checkpoint is larger than the bounded writer queue allows");
        return false;
    }

    const u32 n = ++rec.segment_count;
    while ((n - rec.oldest > kSlots - 1 || rec.checkpoint_bytes + size > rec.history_limit) && rec.oldest < n) {
        static const char* const suffixes[] = {"", ".state", ".config.ini", ".mods.toml"};
        for (const char* suffix : suffixes) {
            char path[REPLAY_DELETE_PATH_MAX];
            int len = std::snprintf(path, sizeof path, "%s-%06u.cycreplay%s", rec.base, rec.oldest, suffix);
            if (len > 0 && static_cast<size_t>(len) < sizeof path &&
                !push(REPLAY_RECORD_DELETE, path + rec_name_at, static_cast<size_t>(len) - rec_name_at)) {
                std::free(checkpoint);
                return false;
            }
        }
        u64& slot = rec.slot_size[rec.oldest % kSlots];
        rec.checkpoint_bytes -= slot < rec.checkpoint_bytes ? slot : rec.checkpoint_bytes;
        slot = 0;
        event(5, rec.oldest, first_frame);
        ++rec.oldest;
        if (!queue_check()) {
            std::free(checkpoint);
            return false;
        }
    }
    rec.checkpoint_bytes += size;
    rec.slot_size[n % kSlots] = size;

    std::snprintf(rec.segment, sizeof rec.segment, "%s-%06u.cycreplay", rec.base, n);
    static u8 payload[REPLAY_OPEN_PAYLOAD];
    std::memset(payload, 0, sizeof payload);
    if (std::strlen(rec.segment) >= REPLAY_PATH_FIELD) {
        std::free(checkpoint);
        stop_recording("the segment path is too long");
        return false;
    }
    // The writer makes the files by name in the held folder.
    std::memcpy(payload, rec.segment + rec_name_at, std::strlen(rec.segment + rec_name_at) + 1);
    const char* config = config_path_set ? config_path : config_ini_path();
    std::snprintf(reinterpret_cast<char*>(payload + REPLAY_PATH_FIELD), REPLAY_PATH_FIELD, "%s", config);
    // Without mod support there is no mod state file to copy.
    build_header(reinterpret_cast<char*>(payload + 3 * REPLAY_PATH_FIELD), n, first_frame, why);
    bool ok = push(REPLAY_RECORD_OPEN_SEGMENT, payload, sizeof payload) &&
              push(REPLAY_RECORD_CHECKPOINT, payload, REPLAY_PATH_FIELD, checkpoint, size);
    std::free(checkpoint);
    if (!ok || !queue_check()) return false;

    rec.segment_open = true;
    rec.load_count = cyc_state_load_count;
    rec.mod_changes = mods_selection_change_count();
    rec.segment_policy = rec.policy;
    rec.segment_present_mode = present_mode();
    rec.segment_present_width = present_width();
    present_window_size(&rec.segment_drawable_width, &rec.segment_drawable_height);
    rec.expected_frame = first_frame;
    rec.expected_cycles = cyc_cpu_cycles();
    reset_segment_memory();
    event(0, n, first_frame);

    const u64 spent = now_ns() - t0;
    ++rec.checkpoints;
    rec.checkpoint_ns += spent;
    if (spent > rec.worst_checkpoint_ns) rec.worst_checkpoint_ns = spent;
    return true;
}

bool settings_changed() {
    int dw = 0, dh = 0;
    present_window_size(&dw, &dh);
    // This build has no disk add-on, so no load-acceleration settings can change.
    return mods_selection_change_count() != rec.mod_changes || rec.policy != rec.segment_policy ||
           present_mode() != rec.segment_present_mode || present_width() != rec.segment_present_width ||
           dw != rec.segment_drawable_width || dh != rec.segment_drawable_height;
}

void pending_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void pending_line(const char* format, ...) {
    if (!rec.segment_open || rec.stopped || !rec.pending) return;
    char line[96];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    if (n <= 0 || n > 95) return;
    if (rec.pending_length + static_cast<size_t>(n) > kPendingBytes) {
        rec.pending_overflow = true;
        return;
    }
    std::memcpy(rec.pending + rec.pending_length, line, static_cast<size_t>(n));
    rec.pending_length += static_cast<size_t>(n);
}

void frame_begin(const u8 pads_before[2], const u8 input[4], const u8 pads_after[2]) {
    rec.frame_open = false;
    if (!rec.configured || rec.stopped) return;
    if (!rec.started && !start_writer()) return;
    if (!queue_check()) return;

    const u32 n = cyc_event_ring.frame;
    int why = 0;
    if (rec.paused_by_caller) {
        rec.paused_by_caller = false;
        why = REPLAY_WHY_RESUMED;
    } else if (!rec.segment_open) {
        why = REPLAY_WHY_START;
    } else if (rec.frames_in_segment >= rec.segment_frames) {
        why = REPLAY_WHY_SEGMENT_LENGTH;
    } else if (cyc_state_load_count != rec.load_count) {
        why = REPLAY_WHY_STATE_LOADED;
    } else if (settings_changed()) {
        why = REPLAY_WHY_SETTINGS;
    } else if (n != rec.expected_frame || cyc_cpu_cycles() != rec.expected_cycles) {
        why = REPLAY_WHY_DISCONTINUITY;
    }
    if (why && !open_segment(why, n)) return;
    if (rec.pending_overflow && !open_segment(REPLAY_WHY_SETTINGS, n)) return;
    if (rec.pending_length) {
        if (!push(REPLAY_RECORD_APPEND, rec.pending, rec.pending_length)) return;
        rec.pending_length = 0;
    }

    char lines[256];
    size_t length = 0;
    ZapperInfo gun;
    cyc_zapper_state(&gun);
    if (gun.port != 0 &&
        (!rec.gun.known || gun.x != rec.gun.x || gun.y != rec.gun.y || gun.trigger != rec.gun.trigger)) {
        length += static_cast<size_t>(
            std::snprintf(lines + length, sizeof lines - length, "Z %u %d %d %d\n", n, gun.x, gun.y, gun.trigger));
        rec.gun = {gun.x, gun.y, gun.trigger, true};
    }
    length +=
        static_cast<size_t>(std::snprintf(lines + length, sizeof lines - length, "E %u %08X %08X %08X %08X\n", n,
                                          ext_input_get(1), ext_input_get(2), ext_input_get(3), ext_input_get(4)));
    length += static_cast<size_t>(std::snprintf(
        lines + length, sizeof lines - length, "I %u %02X %02X %02X %02X %02X %02X %02X %02X\n", n, pads_before[0],
        pads_before[1], input[0], input[1], input[2], input[3], pads_after[0], pads_after[1]));
    if (!push(REPLAY_RECORD_APPEND, lines, length)) return;
    rec.frame_open = true;
    rec.frame = n;
}

}  // namespace

const char* replay_why_text(int why) {
    switch (why) {
    case REPLAY_WHY_START: return "start";
    case REPLAY_WHY_SEGMENT_LENGTH: return "segment length";
    case REPLAY_WHY_DISCONTINUITY: return "frames skipped or machine replaced";
    case REPLAY_WHY_STATE_LOADED: return "save state loaded";
    case REPLAY_WHY_SETTINGS: return "settings changed";
    case REPLAY_WHY_RESUMED: return "recording resumed";
    default: return "";
    }
}

void replay_set_config_path(const char* path) {
    // A path cut to fit would name some other file: such a path copies nothing.
    config_path_set = path != nullptr;
    config_path[0] = '\0';
    if (path && std::strlen(path) < sizeof config_path) std::memcpy(config_path, path, std::strlen(path) + 1);
}

namespace {

// The part of a recorder file's name before "-NNNNNN.cycreplay" and its
// sidecar suffix: the recording (one session) it belongs to.
bool recording_base(const char* name, std::string* base) {
    const char* at = std::strstr(name, ".cycreplay");
    if (!at) return false;
    const char* suffix = at + 10;
    static const char* const suffixes[] = {"", ".state", ".config.ini", ".mods.toml"};
    bool known = false;
    for (const char* s : suffixes) known = known || std::strcmp(suffix, s) == 0;
    if (!known || at - name < 8 || at[-7] != '-') return false;
    for (const char* p = at - 6; p < at; ++p)
        if (*p < '0' || *p > '9') return false;
    base->assign(name, static_cast<size_t>(at - 7 - name));
    return base->find("-replay-") != std::string::npos;
}

// The process a recording of this user's ends with, when that process still
// runs: one of this user's own (a process of another user with that number
// came after the recorder).
bool recording_running(const std::string& base) {
    const size_t dash = base.rfind('-');
    if (dash == std::string::npos || dash + 1 >= base.size() || base.size() - dash > 10) return false;
    long pid = 0;
    for (size_t i = dash + 1; i < base.size(); ++i) {
        if (base[i] < '0' || base[i] > '9') return false;
        pid = pid * 10 + (base[i] - '0');
    }
    return pid > 0 && (pid == static_cast<long>(getpid()) || kill(static_cast<pid_t>(pid), 0) == 0);
}

}  // namespace

std::vector<std::string> replay_folder_choices() {
    const char* record = std::getenv("TARVIK_REPLAY_RECORD");
    if (record && record[0] == '0') return {};
    return folder_choices();
}

bool replay_recording_file(const char* name) {
    std::string base, of;
    return recording_base(file_dead_temporary(name, &of) ? of.c_str() : name, &base);
}

int replay_prune_recordings(int folder_fd, u32 keep, u64 keep_bytes) {
    struct Recording {
        std::string base;
        std::vector<std::string> files;
        u64 bytes = 0;
        i64 newest = 0;
    };
    std::vector<Recording> recordings;
    // A listing of its own (the folder's descriptor stays the caller's).
    const int listing = folder_fd >= 0 ? openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0) close(listing);
        return 0;
    }
    const uid_t me = geteuid();
    while (dirent* e = readdir(d)) {
        // A writer killed between a sidecar's link and its rename left the
        // sidecar's temporary, which no later write has the name of: it is
        // the recording's, counted and removed with it. A temporary whose
        // writer still runs is none of the recording's yet.
        std::string base, of;
        const char* name = file_dead_temporary(e->d_name, &of) ? of.c_str() : e->d_name;
        if (!recording_base(name, &base)) continue;
        struct stat st;
        if (fstatat(folder_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me)
            continue;
        auto it =
            std::find_if(recordings.begin(), recordings.end(), [&](const Recording& r) { return r.base == base; });
        if (it == recordings.end()) {
            recordings.emplace_back();
            it = recordings.end() - 1;
            it->base = base;
        }
        it->files.push_back(e->d_name);
        it->bytes += static_cast<u64>(st.st_size);
        it->newest = std::max<i64>(it->newest, static_cast<i64>(st.st_mtime));
    }
    closedir(d);
    // Newest first (the name, which holds the start time, breaks a tie).
    std::sort(recordings.begin(), recordings.end(), [](const Recording& a, const Recording& b) {
        return a.newest != b.newest ? a.newest > b.newest : a.base > b.base;
    });
    int removed = 0;
    u32 kept = 0;
    u64 kept_bytes = 0;
    bool full = false;
    for (const Recording& r : recordings) {
        // Past the first that does not fit, every older one goes too.
        full = full || kept >= keep || kept_bytes + r.bytes > keep_bytes;
        // Another game writing to the same folder keeps its recording.
        if (!full || recording_running(r.base)) {
            ++kept;
            kept_bytes += r.bytes;
            continue;
        }
        for (const std::string& file : r.files) unlinkat(folder_fd, file.c_str(), 0);
        ++removed;
    }
    return removed;
}

bool replay_init(const char* program_name) {
    const char* record = std::getenv("TARVIK_REPLAY_RECORD");
    if (record && record[0] == '0') {
        say(stdout, "[replay] recording off (TARVIK_REPLAY_RECORD=0)");
        return false;
    }
    // A second start without a shutdown must not leave the first writer running.
    if (rec.q) replay_shutdown();
    std::memset(&rec, 0, sizeof rec);
    rec.segment_frames = kDefaultSegmentFrames;
    rec.history_limit = kDefaultHistory;
    u32 value = 0;
    if (whole_number(std::getenv("TARVIK_REPLAY_HISTORY_MIB"), 2, 256, &value)) rec.history_limit = value * kMiB;
    if (whole_number(std::getenv("TARVIK_REPLAY_SEGMENT_FRAMES"), 2, 600, &value)) rec.segment_frames = value;
    if (whole_number(std::getenv("TARVIK_REPLAY_TEST_STALL_MS"), 0, 86400000, &value)) rec.stall_ms = value;

    if (!program_name || !program_name[0]) {
        std::snprintf(rec.tag, sizeof rec.tag, "game");
    } else {
        size_t i = 0;
        for (; program_name[i] && i < sizeof rec.tag - 1; ++i) {
            char c = program_name[i];
            bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            rec.tag[i] = keep ? c : '-';
        }
        rec.tag[i] = '\0';
    }
    rec.configured = true;
    // Replay capture is a switch of the mod host; without mods it is always allowed.
    return start_writer();
}

void replay_set_policy(u32 word) { rec.policy = word; }

void replay_frame_begin(const u8 pads_before[2], const u8 input[4], const u8 pads_after[2]) {
    const u64 t0 = now_ns();
    frame_begin(pads_before, input, pads_after);
    rec.begin_ns += now_ns() - t0;
}

void replay_frame_end() {
    const u64 t0 = now_ns();
    if (rec.frame_open && replay_is_recording()) {
        CpuSnapshot s;
        cyc_cpu_snapshot(&s);
        const u64 cycles = cyc_cpu_cycles();
        char line[160];
        int n = std::snprintf(line, sizeof line, "H %u %016llX %016llX %04X %02X %02X %02X %02X %02X %llu\n", rec.frame,
                              static_cast<unsigned long long>(cyc_state_hash()),
                              static_cast<unsigned long long>(cyc_hw_hash()), s.pc, s.a, s.x, s.y, s.s, s.status & 0xFF,
                              static_cast<unsigned long long>(cycles));
        if (push(REPLAY_RECORD_APPEND, line, static_cast<size_t>(n))) {
            ++rec.frames_in_segment;
            rec.expected_frame = rec.frame + 1;
            rec.expected_cycles = cycles;
        }
    }
    if (rec.frame_open) ++rec.frames;
    rec.frame_open = false;
    rec.end_ns += now_ns() - t0;
}

void replay_pause(const char* reason) {
    if (!rec.configured || rec.stopped || rec.paused_by_caller) return;
    if (rec.segment_open && rec.started) push(REPLAY_RECORD_CLOSE, nullptr, 0);
    rec.segment_open = false;
    rec.frame_open = false;
    rec.paused_by_caller = true;
    say(stderr, "[replay] recording paused: %s (it resumes with a new segment afterwards)",
        reason ? reason : "unsupported mode");
    event(4, rec.segment_count, cyc_event_ring.frame);
}

bool replay_is_recording() { return rec.segment_open && !rec.stopped && !rec.paused_by_caller; }

const char* replay_segment_path() { return rec.segment_open ? rec.segment : ""; }

void replay_cheat_write(u16 address, u8 value) {
    pending_line("P %u %04X %02X\n", cyc_event_ring.frame, address, value);
}

void replay_disk_change(char kind, u32 side) {
    if (kind == 'E')
        pending_line("D %u E\n", cyc_event_ring.frame);
    else if (kind == 'I')
        pending_line("D %u I %u\n", cyc_event_ring.frame, side);
}

void replay_shutdown() {
    if (rec.started) {
        if (cheat_write_observer == cheat_observer) cheat_write_observer = nullptr;
        if (rec.segment_open) push(REPLAY_RECORD_CLOSE, nullptr, 0);
        rec.segment_open = false;
        replay_writer_stop(rec.q);
        const double frames = rec.frames ? static_cast<double>(rec.frames) : 1.0;
        const double checkpoints = rec.checkpoints ? static_cast<double>(rec.checkpoints) : 1.0;
        say(stdout,
            "[replay] %llu frames in %llu segments; recording cost per frame: %.1f us total (begin %.1f, hashes "
            "%.1f; checkpoints are %.1f of begin); %llu checkpoints, mean %.2f ms, worst %.2f ms; writer queue peak "
            "%u KiB",
            static_cast<unsigned long long>(rec.frames), static_cast<unsigned long long>(rec.checkpoints),
            static_cast<double>(rec.begin_ns + rec.end_ns) / 1000.0 / frames,
            static_cast<double>(rec.begin_ns) / 1000.0 / frames, static_cast<double>(rec.end_ns) / 1000.0 / frames,
            static_cast<double>(rec.checkpoint_ns) / 1000.0 / frames, static_cast<unsigned long long>(rec.checkpoints),
            static_cast<double>(rec.checkpoint_ns) / 1e6 / checkpoints,
            static_cast<double>(rec.worst_checkpoint_ns) / 1e6, rec.q->peak / 1024);
        char said[256];
        const char* text = replay_queue_error_said(rec.q, said, sizeof said);
        if (text && !rec.stopped) diag_warn("[replay] %s; the last frames may be missing\n", text);
    }
    replay_queue_free(rec.q);
    folder_close();
    std::free(rec.pending);
    std::memset(&rec, 0, sizeof rec);
}
