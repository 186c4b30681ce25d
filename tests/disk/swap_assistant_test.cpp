// The disk swap assistant against a fake drive: press sequences with the frames
// their ejects and inserts land on, the texts the hosts show, and the "HOST"
// section's refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "disk/fds_swap.h"

namespace {

struct FakeDrive {
    i32 side = 0;
    i32 count = 2;
    bool motor = false;
    bool transfer = false;
    const char* save_text = nullptr;
    std::string log;  // "E" for an eject, "I<side>" for an insert
};

DiskHostCallbacks callbacks_for(FakeDrive* d) {
    DiskHostCallbacks cb{};
    cb.context = d;
    cb.current_side = [](void* c) { return static_cast<FakeDrive*>(c)->side; };
    cb.side_count = [](void* c) { return static_cast<FakeDrive*>(c)->count; };
    cb.eject = [](void* c) {
        auto* d = static_cast<FakeDrive*>(c);
        d->side = -1;
        d->log += "E ";
    };
    cb.insert = [](void* c, i32 s) {
        auto* d = static_cast<FakeDrive*>(c);
        if (d->side >= 0) return false;
        d->side = s;
        d->log += "I" + std::to_string(s) + " ";
        return true;
    };
    cb.motor_on = [](void* c) { return static_cast<FakeDrive*>(c)->motor; };
    cb.transfer_active = [](void* c) { return static_cast<FakeDrive*>(c)->transfer; };
    cb.save_text = [](void* c) { return static_cast<FakeDrive*>(c)->save_text; };
    return cb;
}

// Runs frames first..last, a tick each, noting the frame of each drive change.
std::string run_frames(DiskAssistant* a, FakeDrive* d, i64 first, i64 last) {
    std::string out;
    for (i64 f = first; f <= last; ++f) {
        d->log.clear();
        disk_assistant_tick(a, static_cast<u64>(f) * 16, f);
        if (!d->log.empty()) out += std::to_string(f) + ":" + d->log;
    }
    return out;
}

TEST(DiskAssistant, PressSequences) {
    FakeDrive d;
    DiskAssistant a;
    const DiskHostCallbacks cb = callbacks_for(&d);
    disk_assistant_init(&a, &cb);

    EXPECT_EQ(disk_assistant_action(&a, 1000, 10), DISK_ACTION_PEEK);
    EXPECT_EQ(disk_assistant_action(&a, 2000, 11), DISK_ACTION_SWAP);  // within the hold time
    EXPECT_EQ(d.side, -1);
    EXPECT_EQ(a.target_side, 1);
    // A third press before the insert chooses the side after 1, wrapping to 0.
    EXPECT_EQ(disk_assistant_action(&a, 2500, 20), DISK_ACTION_NEXT_SIDE);
    EXPECT_EQ(a.target_side, 0);
    EXPECT_EQ(run_frames(&a, &d, 21, 60), "50:I0 ");

    // After the hold window with nothing pending, a press only peeks again.
    EXPECT_EQ(disk_assistant_action(&a, 9000, 100), DISK_ACTION_PEEK);
    EXPECT_EQ(a.peeks, 2u);
}

TEST(DiskAssistant, WaitsForAnOpenWrite) {
    FakeDrive d;
    DiskAssistant a;
    const DiskHostCallbacks cb = callbacks_for(&d);
    disk_assistant_init(&a, &cb);
    disk_assistant_action(&a, 0, 0);
    d.transfer = true;
    EXPECT_EQ(disk_assistant_action(&a, 10, 1), DISK_ACTION_SWAP);
    EXPECT_EQ(d.side, 0);
    EXPECT_EQ(a.waiting_for_write, 1);
    EXPECT_EQ(run_frames(&a, &d, 2, 40), "");  // the transfer stays open
    d.transfer = false;
    EXPECT_EQ(run_frames(&a, &d, 41, 100), "41:E 71:I1 ");
}

TEST(DiskAssistant, InsertFromAnEmptyDriveAndDroppedTargets) {
    FakeDrive d;
    d.side = -1;
    DiskAssistant a;
    const DiskHostCallbacks cb = callbacks_for(&d);
    disk_assistant_init(&a, &cb);
    disk_assistant_action(&a, 0, 0);
    // Empty drive and no side seen yet: the first side, without an eject.
    EXPECT_EQ(disk_assistant_action(&a, 10, 5), DISK_ACTION_INSERT);
    EXPECT_EQ(a.target_side, 0);
    EXPECT_EQ(a.swaps, 0u);
    // A disk put in by other means before the insert: the target is dropped.
    d.side = 1;
    EXPECT_EQ(run_frames(&a, &d, 6, 50), "");
    EXPECT_EQ(a.target_side, -1);
    EXPECT_EQ(a.last_side, 1);
    // Going to a chosen side that is already in only shows it.
    EXPECT_EQ(disk_assistant_swap_to(&a, 100, 60, 1), DISK_ACTION_PEEK);
    EXPECT_EQ(disk_assistant_swap_to(&a, 100, 60, 2), DISK_ACTION_NONE);
    EXPECT_EQ(disk_assistant_swap_to(&a, 100, 60, 0), DISK_ACTION_SWAP);
    EXPECT_EQ(run_frames(&a, &d, 61, 100), "90:I0 ");
}

TEST(DiskAssistant, StatusTexts) {
    struct Case {
        const char* what;
        i32 side, count, target;
        u8 waiting, motor;
        const char* save;
        const char* key;
        const char* title;
        const char* body;
    };
    const Case cases[] = {
        {"one side in", 0, 1, -1, 0, 0, nullptr, nullptr, "DISK 1 SIDE A",
         "MOTOR OFF\nDISK AGAIN: REINSERT DISK 1 SIDE A"},
        {"motor on with a save text", 3, 4, -1, 0, 1, "SAVED F12", "F9", "DISK 2 SIDE B",
         "MOTOR ON\nSAVE: SAVED F12\nF9 AGAIN: DISK 1 SIDE A"},
        {"swap pending", -1, 2, 1, 0, 0, nullptr, "", "SWAPPING TO DISK 1 SIDE B",
         "DRIVE EMPTY\nDISK AGAIN: DISK 1 SIDE A"},
        {"waiting for the write", 0, 2, 1, 1, 1, nullptr, "DISK", "DISK 1 SIDE A",
         "WAITING FOR THE DISK WRITE\nTHEN SWAPPING TO DISK 1 SIDE B\nDISK AGAIN: DISK 1 SIDE A"},
        {"empty drive", -1, 2, -1, 0, 0, nullptr, "DISK", "DRIVE EMPTY",
         "NO DISK IN THE DRIVE\nDISK AGAIN: DISK 1 SIDE A"},
    };
    for (const Case& c : cases) {
        FakeDrive d;
        d.side = c.side;
        d.count = c.count;
        d.motor = c.motor;
        d.save_text = c.save;
        DiskAssistant a;
        const DiskHostCallbacks cb = callbacks_for(&d);
        disk_assistant_init(&a, &cb);
        a.target_side = c.target;
        a.waiting_for_write = c.waiting;
        if (c.side < 0) a.last_side = -1;
        DiskAssistantStatus st;
        disk_assistant_status(&a, 0, &st);
        char title[48], body[160];
        disk_assistant_status_text(&st, c.key, title, sizeof title, body, sizeof body);
        EXPECT_STREQ(title, c.title) << c.what;
        EXPECT_STREQ(body, c.body) << c.what;
    }
}

TEST(DiskAssistant, HostSectionRefusals) {
    u8 good[DISK_HOST_SECTION_SIZE];
    ASSERT_EQ(disk_host_state_save(good, sizeof good), DISK_HOST_SECTION_SIZE);
    EXPECT_TRUE(disk_host_state_load(good, 40, 0));
    u8 longer[41] = {};
    std::memcpy(longer, good, 40);
    EXPECT_FALSE(disk_host_state_load(longer, 41, 0));
    EXPECT_FALSE(disk_host_state_load(good, 39, 0));
    u8 v2[40];
    std::memcpy(v2, good, 40);
    v2[0] = 2;
    EXPECT_FALSE(disk_host_state_load(v2, 40, 0));
    u8 negative[40];
    std::memcpy(negative, good, 40);
    negative[15] = 0x80;
    EXPECT_FALSE(disk_host_state_load(negative, 40, 0));

    // A pending swap travels: selected side, target, last side, insert frame, wait.
    u8 carried[40] = {1, 0, 0, 0, 3, 0, 0, 0, 200};
    carried[16] = 230;
    carried[24] = 1;
    carried[28] = 3;
    carried[32] = 1;
    ASSERT_TRUE(disk_host_state_load(carried, 40, 1));
    const DiskAssistant* a = disk_assistant_get();
    EXPECT_EQ(disk_selected_side(), 3);
    EXPECT_EQ(a->target_side, 1);
    EXPECT_EQ(a->last_side, 3);
    EXPECT_EQ(a->insert_frame, 230);
    EXPECT_EQ(a->waiting_for_write, 1);
    EXPECT_EQ(disk_host_loaded_frame, 200);
}

}  // namespace
