// The rewind history: a snapshot every few frames while the game runs, each
// with the picture of its moment, bounded by count and by total bytes, oldest
// dropped first; resuming from an entry forgets everything after it.
#pragma once
#include <cstddef>

#include "core/types.h"
#include "menu/state_slots.h"

struct SnapshotStore;

constexpr i32 REWIND_DEPTH_MIN = 4;
constexpr i32 REWIND_DEPTH_MAX = 240;
constexpr i32 REWIND_INTERVAL_MIN = 1;
constexpr i32 REWIND_INTERVAL_MAX = 60;
constexpr u64 REWIND_TOTAL_LIMIT = 134217728;  // 128 MiB of snapshots in all

struct RewindSettings {
    u8 enabled;
    i32 depth;               // entries kept
    i32 interval;            // frames between snapshots
    i64 last_capture_frame;  // -1 none
};
extern RewindSettings rewind_settings;

struct RewindEntry {
    u32 key;  // the frame truncated to 32 bits: the snapshot's key in the store
    i64 frame;
    u64 size;
    StateThumbnail thumb;
};

void rewind_configure(int enabled, int depth, int interval);
void rewind_clear_history();
bool rewind_capture_due(i64 frame);
// Called after every machine frame; captures when due.
void rewind_capture(i64 frame);
// Resumes from the entry the rewind panel has selected.
void rewind_resume_selected();

// The history, oldest first, and the store behind it (null before the module
// starts and after it stops).
size_t rewind_count();
RewindEntry* rewind_entry(size_t position);
SnapshotStore* rewind_store();
// The module's start and end make and destroy the store.
void rewind_store_start();
void rewind_store_stop();
