// The rewind history's snapshot bytes: a fixed-capacity table of malloc'ed
// buffers keyed by frame number, full tables giving up their oldest frame.
// Every operation accepts a null store and then does nothing.
#pragma once
#include <cstddef>

#include "core/types.h"

constexpr u32 SNAPSHOT_STORE_DEFAULT_CAPACITY = 40;
constexpr u32 SNAPSHOT_STORE_MAX_CAPACITY = 512;

struct SnapshotEntry {
    i32 valid;
    u32 frame;
    u8* data;  // owned by the store
    u64 size;
};

struct SnapshotStore {
    SnapshotEntry* entries;  // capacity records, zeroed at creation
    u32 capacity;
    u32 used;
    u32 cursor;  // where the search for a free entry starts
};

// Capture and restore through the owner's own functions; capture hands over a
// malloc'ed buffer. Both return non-zero on success.
struct SnapshotHooks {
    void* ctx;
    int (*capture)(void* ctx, u32 frame, u8** data, u64* size);
    int (*restore)(void* ctx, u32 frame, const u8* data, u64 size);
};

// 0 becomes 40, above 512 becomes 512; null when memory is short.
SnapshotStore* snapshot_store_create(u32 capacity);
void snapshot_store_destroy(SnapshotStore* store);
void snapshot_store_clear(SnapshotStore* store);
u32 snapshot_store_capacity(const SnapshotStore* store);
u32 snapshot_store_count(const SnapshotStore* store);
bool snapshot_store_contains(const SnapshotStore* store, u32 frame);
// On true the store owns `data`; on false it stays with the caller.
bool snapshot_store_put(SnapshotStore* store, u32 frame, u8* data, u64 size);
// The bytes stay the store's; null and size 0 when the frame is not held.
const u8* snapshot_store_get(const SnapshotStore* store, u32 frame, u64* size);
bool snapshot_store_remove(SnapshotStore* store, u32 frame);
// Removes every entry above `frame`; the number removed.
u32 snapshot_store_drop_after(SnapshotStore* store, u32 frame);
// 0 when empty.
u32 snapshot_store_min_frame(const SnapshotStore* store);
u32 snapshot_store_max_frame(const SnapshotStore* store);
bool snapshot_store_capture(SnapshotStore* store, u32 frame, const SnapshotHooks* hooks);
int snapshot_store_restore(const SnapshotStore* store, u32 frame, const SnapshotHooks* hooks);
