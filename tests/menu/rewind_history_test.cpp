// The rewind history on a fake window whose snapshots carry their frame
// number: settings clamps, the capture schedule and time going back, eviction
// by depth and by the 128 MiB total, oversized snapshots, unavailable states,
// and resuming from an entry in the middle.
#include <gtest/gtest.h>

#include <vector>

#include "menu/rewind.h"
#include "menu/snapshot_store.h"
#include "tests/menu/state_fake.h"

namespace {

using state_fake::fake;

std::vector<i64> history_frames() {
    std::vector<i64> out;
    for (size_t i = 0; i < rewind_count(); ++i) out.push_back(rewind_entry(i)->frame);
    return out;
}

// The window's pass: the frame counter moves on, then a capture when due.
void run_to(i64 frame) {
    fake.frame = frame;
    rewind_capture(frame);
}

class RewindHistory : public ::testing::Test {
protected:
    void TearDown() override { state_module_stop(); }
};

TEST_F(RewindHistory, SettingsAreClampedAndAChangeEmptiesTheHistory) {
    struct Case {
        int enabled, depth, interval;
        u8 want_enabled;
        i32 want_depth, want_interval;
    };
    const Case cases[] = {
        {1, 3, 0, 1, 4, 1},     {1, 500, 61, 1, 240, 60}, {7, -5, -9, 1, 4, 1},
        {0, 100, 4, 0, 100, 4}, {1, 240, 60, 1, 240, 60},
    };
    for (const Case& c : cases) {
        rewind_configure(c.enabled, c.depth, c.interval);
        EXPECT_EQ(rewind_settings.enabled, c.want_enabled) << c.depth;
        EXPECT_EQ(rewind_settings.depth, c.want_depth) << c.depth;
        EXPECT_EQ(rewind_settings.interval, c.want_interval) << c.interval;
    }

    state_fake::start(nullptr, 10, 1);
    EXPECT_EQ(snapshot_store_capacity(rewind_store()), 10u);
    const int changes[][3] = {{1, 10, 1}, {0, 10, 1}, {1, 11, 1}, {1, 10, 2}};
    for (const auto& change : changes) {
        rewind_configure(1, 10, 1);
        if (rewind_count() == 0) {
            run_to(1);
            run_to(2);
        }
        ASSERT_EQ(rewind_count(), 2u);
        rewind_configure(change[0], change[1], change[2]);
        const bool same = change[0] == 1 && change[1] == 10 && change[2] == 1;
        EXPECT_EQ(rewind_count(), same ? 2u : 0u) << change[0] << " " << change[1] << " " << change[2];
        EXPECT_EQ(snapshot_store_count(rewind_store()), same ? 2u : 0u);
        EXPECT_EQ(snapshot_store_capacity(rewind_store()), static_cast<u32>(rewind_settings.depth));
    }
}

TEST_F(RewindHistory, CapturesEveryIntervalAndStartsOverWhenTimeGoesBack) {
    state_fake::start(nullptr, 100, 4);
    for (i64 f = 100; f <= 109; ++f) run_to(f);
    EXPECT_EQ(history_frames(), (std::vector<i64>{100, 104, 108}));
    EXPECT_EQ(fake.saves, 3);
    EXPECT_FALSE(rewind_capture_due(111));
    EXPECT_TRUE(rewind_capture_due(112));

    // A state load put the counter back: captured at once, after emptying.
    run_to(50);
    EXPECT_EQ(history_frames(), (std::vector<i64>{50}));
    EXPECT_EQ(snapshot_store_count(rewind_store()), 1u);

    // No capture is due while a panel is open, or with rewind off.
    state_panel.panel = STATE_PANEL_REWIND;
    EXPECT_FALSE(rewind_capture_due(60));
    state_panel.panel = STATE_PANEL_CLOSED;
    EXPECT_TRUE(rewind_capture_due(60));
    rewind_configure(0, 100, 4);
    EXPECT_FALSE(rewind_capture_due(60));
}

TEST_F(RewindHistory, OldestEntriesGoFirstByDepthAndByTotalSize) {
    state_fake::start(nullptr, 4, 1);
    for (i64 f = 1; f <= 5; ++f) run_to(f);
    EXPECT_EQ(history_frames(), (std::vector<i64>{2, 3, 4, 5}));
    EXPECT_FALSE(snapshot_store_contains(rewind_store(), 1));
    EXPECT_EQ(snapshot_store_count(rewind_store()), 4u);

    // 50 + 50 + 50 MiB is above 128 MiB: the third capture evicts the first.
    state_fake::start(nullptr, 100, 1);
    fake.size = 50ull << 20;
    for (i64 f = 1; f <= 3; ++f) run_to(f);
    EXPECT_EQ(history_frames(), (std::vector<i64>{2, 3}));
    EXPECT_EQ(snapshot_store_count(rewind_store()), 2u);
}

TEST_F(RewindHistory, RefusedSnapshotsLeaveTheHistoryAsItWas) {
    state_fake::start(nullptr, 100, 1);
    run_to(1);
    struct Case {
        u64 size;
        bool save_ok;
        const char* message;
    };
    const Case cases[] = {
        {STATE_FILE_LIMIT + 1, true, "Rewind snapshot exceeds the memory limit"},
        {0, true, "Rewind snapshot exceeds the memory limit"},
        {64, false, "save refused"},
    };
    i64 frame = 1;
    for (const Case& c : cases) {
        fake.size = c.size;
        fake.save_ok = c.save_ok;
        testing::internal::CaptureStdout();
        run_to(++frame);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(state_panel.message, c.message);
        EXPECT_EQ(out, "[cyc states] f=" + std::to_string(frame) + " " + c.message + "\n");
        EXPECT_EQ(history_frames(), (std::vector<i64>{1}));
        // The failed capture left the schedule alone: the next frame tries again.
        EXPECT_TRUE(rewind_capture_due(frame + 1));
    }
}

TEST_F(RewindHistory, UnavailableStatesEmptyTheHistoryEveryFrame) {
    state_fake::start(nullptr, 100, 1);
    run_to(1);
    run_to(2);
    fake.available = false;
    for (i64 f = 3; f <= 5; ++f) {
        run_to(f);
        EXPECT_EQ(rewind_count(), 0u) << f;
        EXPECT_EQ(snapshot_store_count(rewind_store()), 0u);
        EXPECT_FALSE(rewind_capture_due(f + 1));
    }
    fake.available = true;
    run_to(6);
    EXPECT_EQ(history_frames(), (std::vector<i64>{6}));
    // Without the memory services nothing is captured either.
    state_module_stop();
    run_to(7);
    EXPECT_EQ(rewind_count(), 0u);
}

TEST_F(RewindHistory, ResumingFromTheMiddleDropsTheNewerEntries) {
    state_fake::start(nullptr, 100, 10);
    for (i64 f = 0; f <= 40; f += 10) run_to(f);
    ASSERT_EQ(rewind_count(), 5u);

    // A load the machine refuses changes nothing.
    state_panel.panel = STATE_PANEL_REWIND;
    state_panel.rewind_selection = 2;
    fake.load_ok = false;
    rewind_resume_selected();
    EXPECT_STREQ(state_panel.message, "load refused");
    EXPECT_EQ(rewind_count(), 5u);
    EXPECT_EQ(state_panel.panel, STATE_PANEL_REWIND);

    fake.load_ok = true;
    fake.frame = 45;
    rewind_resume_selected();
    EXPECT_EQ(fake.loaded_tag, 20);
    EXPECT_EQ(history_frames(), (std::vector<i64>{0, 10, 20}));
    EXPECT_EQ(snapshot_store_max_frame(rewind_store()), 20u);
    EXPECT_EQ(snapshot_store_count(rewind_store()), 3u);
    EXPECT_EQ(rewind_settings.last_capture_frame, 20);
    EXPECT_EQ(state_panel.panel, STATE_PANEL_CLOSED);
    EXPECT_STREQ(state_panel.message, "Resumed from rewind");
    EXPECT_TRUE(rewind_capture_due(30));
    EXPECT_FALSE(rewind_capture_due(29));

    // An entry whose bytes the store lost.
    state_panel.rewind_selection = 1;
    snapshot_store_remove(rewind_store(), 10);
    const int loads = fake.loads;
    rewind_resume_selected();
    EXPECT_STREQ(state_panel.message, "History entry unavailable");
    EXPECT_EQ(fake.loads, loads);

    rewind_clear_history();
    EXPECT_EQ(rewind_count(), 0u);
    EXPECT_EQ(state_panel.rewind_selection, 0);
    EXPECT_EQ(rewind_settings.last_capture_frame, -1);
    rewind_resume_selected();  // nothing to resume: silent
    EXPECT_EQ(fake.loads, loads);
}

}  // namespace
