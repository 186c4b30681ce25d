// The snapshot table behind the rewind history. It is small (at most 512
// entries) and touched once per capture, so plain linear searches serve.
#include "menu/snapshot_store.h"

#include <cstdlib>

namespace {

SnapshotEntry* find(const SnapshotStore* store, u32 frame) {
    for (u32 i = 0; i < store->capacity; ++i)
        if (store->entries[i].valid && store->entries[i].frame == frame) return &store->entries[i];
    return nullptr;
}

void put_at(SnapshotStore* store, u32 index, u32 frame, u8* data, u64 size) {
    SnapshotEntry& e = store->entries[index];
    e.valid = 1;
    e.frame = frame;
    e.data = data;
    e.size = size;
    store->cursor = (index + 1) % store->capacity;
}

void release(SnapshotStore* store, SnapshotEntry* e) {
    std::free(e->data);
    *e = SnapshotEntry{};
    if (store->used > 0) --store->used;
}

}  // namespace

SnapshotStore* snapshot_store_create(u32 capacity) {
    if (capacity == 0) capacity = SNAPSHOT_STORE_DEFAULT_CAPACITY;
    if (capacity > SNAPSHOT_STORE_MAX_CAPACITY) capacity = SNAPSHOT_STORE_MAX_CAPACITY;
    auto* store = static_cast<SnapshotStore*>(std::calloc(1, sizeof(SnapshotStore)));
    if (!store) return nullptr;
    store->entries = static_cast<SnapshotEntry*>(std::calloc(capacity, sizeof(SnapshotEntry)));
    if (!store->entries) {
        std::free(store);
        return nullptr;
    }
    store->capacity = capacity;
    return store;
}

void snapshot_store_destroy(SnapshotStore* store) {
    if (!store) return;
    snapshot_store_clear(store);
    std::free(store->entries);
    std::free(store);
}

void snapshot_store_clear(SnapshotStore* store) {
    if (!store) return;
    for (u32 i = 0; i < store->capacity; ++i) {
        std::free(store->entries[i].data);
        store->entries[i] = SnapshotEntry{};
    }
    store->used = 0;
    store->cursor = 0;
}

u32 snapshot_store_capacity(const SnapshotStore* store) { return store ? store->capacity : 0; }
u32 snapshot_store_count(const SnapshotStore* store) { return store ? store->used : 0; }

bool snapshot_store_contains(const SnapshotStore* store, u32 frame) { return store && find(store, frame); }

bool snapshot_store_put(SnapshotStore* store, u32 frame, u8* data, u64 size) {
    if (!store || !data || size == 0) return false;
    if (SnapshotEntry* e = find(store, frame)) {
        std::free(e->data);
        e->data = data;
        e->size = size;
        return true;
    }
    if (store->used < store->capacity) {
        for (u32 step = 0; step < store->capacity; ++step) {
            const u32 index = (store->cursor + step) % store->capacity;
            if (!store->entries[index].valid) {
                put_at(store, index, frame, data, size);
                ++store->used;
                return true;
            }
        }
        return false;  // the count disagrees with the table: refuse rather than overwrite
    }
    // Full: the oldest frame goes; of equal frames the later entry.
    u32 oldest = store->capacity;
    for (u32 i = 0; i < store->capacity; ++i) {
        const SnapshotEntry& e = store->entries[i];
        if (e.valid && (oldest == store->capacity || e.frame <= store->entries[oldest].frame)) oldest = i;
    }
    if (oldest == store->capacity) return false;
    std::free(store->entries[oldest].data);
    put_at(store, oldest, frame, data, size);
    return true;
}

const u8* snapshot_store_get(const SnapshotStore* store, u32 frame, u64* size) {
    const SnapshotEntry* e = store ? find(store, frame) : nullptr;
    if (size) *size = e ? e->size : 0;
    return e ? e->data : nullptr;
}

bool snapshot_store_remove(SnapshotStore* store, u32 frame) {
    SnapshotEntry* e = store ? find(store, frame) : nullptr;
    if (!e) return false;
    release(store, e);
    return true;
}

u32 snapshot_store_drop_after(SnapshotStore* store, u32 frame) {
    if (!store) return 0;
    u32 removed = 0;
    for (u32 i = 0; i < store->capacity; ++i) {
        SnapshotEntry* e = &store->entries[i];
        if (e->valid && e->frame > frame) {
            release(store, e);
            ++removed;
        }
    }
    return removed;
}

u32 snapshot_store_min_frame(const SnapshotStore* store) {
    bool any = false;
    u32 low = 0;
    for (u32 i = 0; store && i < store->capacity; ++i) {
        const SnapshotEntry& e = store->entries[i];
        if (e.valid && (!any || e.frame < low)) low = e.frame, any = true;
    }
    return low;
}

u32 snapshot_store_max_frame(const SnapshotStore* store) {
    u32 high = 0;
    for (u32 i = 0; store && i < store->capacity; ++i)
        if (store->entries[i].valid && store->entries[i].frame > high) high = store->entries[i].frame;
    return high;
}

bool snapshot_store_capture(SnapshotStore* store, u32 frame, const SnapshotHooks* hooks) {
    if (!store || !hooks || !hooks->capture) return false;
    u8* data = nullptr;
    u64 size = 0;
    if (!hooks->capture(hooks->ctx, frame, &data, &size)) return false;
    if (!data || size == 0) {
        std::free(data);  // an empty capture still hands its buffer over
        return false;
    }
    if (snapshot_store_put(store, frame, data, size)) return true;
    std::free(data);
    return false;
}

int snapshot_store_restore(const SnapshotStore* store, u32 frame, const SnapshotHooks* hooks) {
    if (!store || !hooks || !hooks->restore) return 0;
    const SnapshotEntry* e = find(store, frame);
    if (!e || !e->data || e->size == 0) return 0;
    return hooks->restore(hooks->ctx, frame, e->data, e->size);
}
