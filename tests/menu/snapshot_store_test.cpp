// The rewind snapshot store: capacity rules, replacing a frame in place, the
// oldest frame giving way in a full table, removal, dropping newer frames,
// minimum and maximum, the capture and restore hooks and null stores.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "menu/snapshot_store.h"

namespace {

// A buffer whose one byte tells which put made it.
u8* tagged(u8 tag) {
    // Allocated with malloc because a put that succeeds takes the buffer over, while a refused one
    // is handed to std::free by the test.
    u8* b = static_cast<u8*>(std::malloc(1));
    *b = tag;
    return b;
}

// One step of a scripted case; a clear reads neither `frame` nor `result`.
struct Op {
    char kind;  // p put, r remove, d drop_after, c clear
    u32 frame;
    u64 result;  // put/remove: 1 true; drop_after: entries removed
    u8 tag = 0;  // put: the buffer's byte
};

struct Case {
    const char* name;
    u32 capacity;
    std::vector<Op> ops;
    u32 want_capacity;
    std::set<u32> want_frames;
    u32 want_min, want_max;
    std::vector<std::pair<u32, u8>> want_tags;  // frame -> byte its bytes hold
};

// Each case plays its steps on a fresh store, checking every put, remove and drop_after result on
// the way, then compares the final contents. In the unsigned case frame 0xFFFFFFF0 would be -16 as
// a signed key, so drop_after(3) would remove nothing; unsigned it is newer than 3 and the
// expected count is 1. In the removal case frames 5 and 6 fill both entries, the first remove of 5
// succeeds, the second finds nothing, and putting 4 must then leave 6 in place.
TEST(SnapshotStore, OperationsByTable) {
    // clang-format off
    const Case cases[] = {
        {"capacity 0 becomes 40", 0, {}, 40, {}, 0, 0, {}},
        {"capacity 1000 becomes 512", 1000, {}, 512, {}, 0, 0, {}},
        {"a full store gives up its oldest frame", 2,
         {{'p', 1, 1, 1}, {'p', 2, 1, 2}, {'p', 3, 1, 3}}, 2, {2, 3}, 2, 3, {{2, 2}, {3, 3}}},
        {"the oldest frame goes even when it was put last", 2,
         {{'p', 9, 1, 9}, {'p', 4, 1, 4}, {'p', 7, 1, 7}}, 2, {7, 9}, 7, 9, {{9, 9}, {7, 7}}},
        {"putting a frame again replaces its bytes", 3,
         {{'p', 1, 1, 1}, {'p', 2, 1, 2}, {'p', 2, 1, 22}}, 3, {1, 2}, 1, 2, {{2, 22}}},
        {"drop_after removes every newer frame", 4,
         {{'p', 1, 1}, {'p', 2, 1}, {'p', 3, 1}, {'d', 1, 2}}, 4, {1}, 1, 1, {}},
        {"removing frees the entry for the next put", 2,
         {{'p', 5, 1}, {'p', 6, 1}, {'r', 5, 1}, {'r', 5, 0}, {'p', 4, 1, 4}}, 2, {4, 6}, 4, 6, {{4, 4}}},
        {"keys compare unsigned", 4,
         {{'p', 0xFFFFFFF0u, 1}, {'p', 3, 1}, {'d', 3, 1}}, 4, {3}, 3, 3, {}},
        {"clear empties everything", 3, {{'p', 1, 1}, {'p', 2, 1}, {'c', 0, 0}}, 3, {}, 0, 0, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapshotStore* s = snapshot_store_create(c.capacity);
        ASSERT_NE(s, nullptr);
        for (const Op& op : c.ops) {
            switch (op.kind) {
            case 'p': {
                u8* b = tagged(op.tag);
                const bool ok = snapshot_store_put(s, op.frame, b, 1);
                EXPECT_EQ(ok, op.result != 0) << "put " << op.frame;
                // Freed only on refusal: after a successful put the buffer belongs to the store,
                // and freeing it here would leave the store a dangling pointer.
                if (!ok) std::free(b);
                break;
            }
            case 'r': EXPECT_EQ(snapshot_store_remove(s, op.frame), op.result != 0) << "remove " << op.frame; break;
            case 'd': EXPECT_EQ(snapshot_store_drop_after(s, op.frame), op.result) << "drop_after " << op.frame; break;
            case 'c': snapshot_store_clear(s); break;
            }
        }
        EXPECT_EQ(snapshot_store_capacity(s), c.want_capacity);
        // An equal count together with every wanted frame being present proves that no extra frame
        // is held.
        EXPECT_EQ(snapshot_store_count(s), c.want_frames.size());
        for (u32 f : c.want_frames) EXPECT_TRUE(snapshot_store_contains(s, f)) << f;
        // An empty store reports 0 for both ends, so 0 alone does not tell it from a store holding
        // frame 0.
        EXPECT_EQ(snapshot_store_min_frame(s), c.want_min);
        EXPECT_EQ(snapshot_store_max_frame(s), c.want_max);
        for (const auto& [frame, byte] : c.want_tags) {
            u64 size = 0;
            const u8* data = snapshot_store_get(s, frame, &size);
            // Fatal rather than an EXPECT, because the byte is dereferenced below.
            ASSERT_NE(data, nullptr) << frame;
            EXPECT_EQ(size, 1u);
            EXPECT_EQ(*data, byte) << frame;
        }
        // Starts non-zero so that the check for 0 proves a missed get writes the size; no case
        // uses frame 123456.
        u64 size = 7;
        EXPECT_EQ(snapshot_store_get(s, 123456, &size), nullptr);
        EXPECT_EQ(size, 0u);
        snapshot_store_destroy(s);
    }
}

// Passed to both hooks as their context: `size` and `hand_null` steer what the capture hook hands
// out, the other fields record what the hooks saw.
struct HookLog {
    int captures = 0, restores = 0;
    u64 size = 4;
    bool hand_null = false;
    u32 restored_frame = 0;
    u8 restored_byte = 0;
};

// Reports success even with a null buffer or size 0, so those refusals must come from the store's
// own check of the outputs.
int capture(void* ctx, u32 frame, u8** data, u64* size) {
    auto* log = static_cast<HookLog*>(ctx);
    ++log->captures;
    *data = log->hand_null ? nullptr : tagged(static_cast<u8>(frame));
    *size = log->size;
    return 1;
}

int restore(void* ctx, u32 frame, const u8* data, u64) {
    auto* log = static_cast<HookLog*>(ctx);
    ++log->restores;
    log->restored_frame = frame;
    log->restored_byte = *data;
    // A value other than 0 or 1, which shows that the store passes the hook's own result on.
    return 7;
}

TEST(SnapshotStore, HooksRefusalsAndNullStores) {
    SnapshotStore* s = snapshot_store_create(2);
    HookLog log;
    const SnapshotHooks hooks = {&log, capture, restore};
    const SnapshotHooks no_hooks = {&log, nullptr, nullptr};

    EXPECT_TRUE(snapshot_store_capture(s, 5, &hooks));
    EXPECT_EQ(snapshot_store_restore(s, 5, &hooks), 7);
    EXPECT_EQ(log.restored_frame, 5u);
    EXPECT_EQ(log.restored_byte, 5);
    EXPECT_EQ(snapshot_store_restore(s, 6, &hooks), 0);  // not held
    log.size = 0;                                        // an empty capture is refused
    EXPECT_FALSE(snapshot_store_capture(s, 6, &hooks));
    // Restored so that the null buffer is the only reason for the next refusal.
    log.size = 4;
    log.hand_null = true;
    EXPECT_FALSE(snapshot_store_capture(s, 6, &hooks));
    EXPECT_FALSE(snapshot_store_capture(s, 6, &no_hooks));
    EXPECT_FALSE(snapshot_store_capture(s, 6, nullptr));
    // Frame 5 is still held, so the 0 comes from the missing restore function and not from a
    // missing frame.
    EXPECT_EQ(snapshot_store_restore(s, 5, &no_hooks), 0);
    EXPECT_EQ(snapshot_store_count(s), 1u);

    // Lives on the stack, so a store that kept or freed it after refusing would be in error.
    u8 byte = 1;  // a refused put leaves the buffer with the caller
    EXPECT_FALSE(snapshot_store_put(s, 8, nullptr, 1));
    EXPECT_FALSE(snapshot_store_put(s, 8, &byte, 0));
    EXPECT_EQ(snapshot_store_count(s), 1u);
    snapshot_store_destroy(s);

    // Every operation takes a null store.
    EXPECT_EQ(snapshot_store_capacity(nullptr), 0u);
    EXPECT_EQ(snapshot_store_count(nullptr), 0u);
    EXPECT_FALSE(snapshot_store_contains(nullptr, 1));
    EXPECT_FALSE(snapshot_store_put(nullptr, 1, &byte, 1));
    // Non-zero beforehand, so the null store must clear it too.
    u64 size = 9;
    EXPECT_EQ(snapshot_store_get(nullptr, 1, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(snapshot_store_remove(nullptr, 1));
    EXPECT_EQ(snapshot_store_drop_after(nullptr, 0), 0u);
    EXPECT_EQ(snapshot_store_min_frame(nullptr), 0u);
    EXPECT_EQ(snapshot_store_max_frame(nullptr), 0u);
    EXPECT_FALSE(snapshot_store_capture(nullptr, 1, &hooks));
    EXPECT_EQ(snapshot_store_restore(nullptr, 1, &hooks), 0);
    snapshot_store_clear(nullptr);
    snapshot_store_destroy(nullptr);
    // The three calls are the good capture, the empty one and the null one; missing hooks and the
    // null store are refused without reaching the hook.
    EXPECT_EQ(log.captures, 3);
}

}  // namespace
