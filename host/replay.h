// The replay recorder: a rolling record of a window session as segment files,
// each a checkpoint (a save state) plus a text header and one line per input
// event and frame. All file work happens on the writer thread, fed through a
// bounded ring the frame-running thread never waits on.
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "core/types.h"

enum ReplayRecordType : u32 {
    REPLAY_RECORD_OPEN_SEGMENT = 0,
    REPLAY_RECORD_CHECKPOINT = 1,
    REPLAY_RECORD_APPEND = 2,
    REPLAY_RECORD_DELETE = 3,
    REPLAY_RECORD_CLOSE = 4,
};

enum ReplayWhy : int {
    REPLAY_WHY_START = 1,
    REPLAY_WHY_SEGMENT_LENGTH = 2,
    REPLAY_WHY_DISCONTINUITY = 3,
    REPLAY_WHY_STATE_LOADED = 4,
    REPLAY_WHY_SETTINGS = 5,
    REPLAY_WHY_RESUMED = 6,
};
const char* replay_why_text(int why);

enum ReplayQueueError : i32 {
    REPLAY_QUEUE_OK = 0,
    REPLAY_QUEUE_FULL = 1,
    REPLAY_QUEUE_INVALID = 2,
    REPLAY_QUEUE_FILE = 3,
};

constexpr u32 REPLAY_QUEUE_BYTES = 1u << 24;
constexpr u32 REPLAY_RECORD_MAX = 8388607;  // head and payload of one record
constexpr size_t REPLAY_PATH_FIELD = 1280;
constexpr size_t REPLAY_HEADER_FIELD = 6144;
// Record 0: segment path, config source, mods source, header text.
constexpr size_t REPLAY_OPEN_PAYLOAD = 3 * REPLAY_PATH_FIELD + REPLAY_HEADER_FIELD;
static_assert(REPLAY_OPEN_PAYLOAD == 9984);
constexpr size_t REPLAY_DELETE_PATH_MAX = 1400;

// Single producer (the frame-running thread), single consumer (the writer).
// Positions are byte offsets reduced modulo the ring size; one byte always
// stays free so that equal positions mean empty.
struct ReplayWriterQueue {
    pthread_t thread;
    u8 thread_started;
    std::atomic<i32> stop;
    std::atomic<i32> error;
    std::atomic<u32> consumer;   // published by the writer after a record is done
    std::atomic<u32> published;  // producer position, published by the producer
    std::atomic<u32> wake;       // bumped with every publish and the stop: the idle writer waits on it
    std::atomic<i32> file_errno; // what the failed file write met (an errno value), set before the error
    u32 producer;                // the producer's own copy
    u32 peak;                    // most bytes ever waiting
    u32 stall_ms;                // the writer waits this long before draining
    void* writer;                // the writer thread's own record
    u8 ring[REPLAY_QUEUE_BYTES];
};

// One zeroed allocation; null when out of memory.
ReplayWriterQueue* replay_queue_new();
// Stops and joins the writer when it runs, then frees.
void replay_queue_free(ReplayWriterQueue* q);
// Producer side; never blocks. The payload is the concatenation of the two
// parts (the second may be empty). False when refused (see the error word).
bool replay_queue_push(ReplayWriterQueue* q, u32 type, const void* first, size_t first_size,
                       const void* second = nullptr, size_t second_size = 0);
// The text of an error code, or null for none.
const char* replay_queue_error_text(i32 error);
// The queue's error as the player is told it: its text and, for a failed
// file write, the system's reason ("a replay file write failed: No space left
// on device"); null while there is none.
const char* replay_queue_error_said(const ReplayWriterQueue* q, char* out, size_t size);
// Starts the writer thread ("cyc-replay-writer", cut to what the system allows).
// With an open folder (which the caller keeps open until the writer stops),
// the names queued are names in it, and every file is made and removed there;
// with -1 they are paths.
bool replay_writer_start(ReplayWriterQueue* q, int folder_fd = -1);
// Sets stop and joins; the writer drains what is queued first.
void replay_writer_stop(ReplayWriterQueue* q);

// At the start of a recording, the earlier recordings in its open folder (one
// per session: its segments and their sidecars) are removed, oldest first,
// until at most REPLAY_KEEP_RECORDINGS of them holding at most
// REPLAY_KEEP_BYTES are left. Only this user's own files count and go: in a
// shared folder another user's files, whatever their names, sizes and times,
// are theirs. A recording of a process that still runs is never removed.
// Returns how many recordings were removed.
constexpr u32 REPLAY_KEEP_RECORDINGS = 8;
constexpr u64 REPLAY_KEEP_BYTES = 512ull * 1024 * 1024;
int replay_prune_recordings(int folder_fd, u32 keep, u64 keep_bytes);

// The folders a window's recording may go to, in the order it tries them
// (none made or looked into here); none where recording is off
// (TARVIK_REPLAY_RECORD=0).
std::vector<std::string> replay_folder_choices();
// Whether a folder's entry is a recording's file: a segment or a sidecar, one
// a recording writes, or removes at its start as an earlier recording's.
bool replay_recording_file(const char* name);

// Recorder interface, called by the window's frame loop.
void replay_set_config_path(const char* path);
bool replay_init(const char* program_name);
void replay_set_policy(u32 word);
void replay_frame_begin(const u8 pads_before[2], const u8 input[4], const u8 pads_after[2]);
void replay_frame_end();
void replay_pause(const char* reason);
bool replay_is_recording();
const char* replay_segment_path();
void replay_shutdown();

// Receivers of the cheat write and disk change reports; they only add lines
// while a segment is open.
void replay_cheat_write(u16 address, u8 value);
void replay_disk_change(char kind, u32 side);
