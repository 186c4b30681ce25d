// The in-between pictures on their own: a picture not due before the limit
// stays pending for later, and the smoothed cost (weight 1/8, samples capped at
// half a picture period).
#include <gtest/gtest.h>

#include "tests/window/pacing_rig.h"
#include "window/pacing.h"

using namespace pacing_rig;

TEST(Inbetween, CutAtTheLimitStaysPending) {
    Fake f;
    start(f, 240, false);
    const u64 period = kFrequency / 240;
    const u64 t = f.now;
    inbetween_schedule = {1, t, period, kP, 1, 0};
    inbetween_present(t + period + period / 2);
    EXPECT_EQ(inbetweens(f).size(), 1u);
    EXPECT_EQ(inbetween_schedule.pending, 1);
    EXPECT_EQ(inbetween_schedule.k, 2u);
    // Without a limit the rest is shown, each at its own phase.
    inbetween_present(FRAME_COUNTER_NONE);
    const std::vector<Present> ib = inbetweens(f);
    ASSERT_EQ(ib.size(), 3u);
    EXPECT_NEAR(ib[1].phase, 0.5, 1e-3);
    EXPECT_NEAR(ib[2].phase, 0.75, 1e-3);
    EXPECT_EQ(inbetween_schedule.pending, 0);
    // A picture whose due time has passed is shown at once rather than skipped.
    inbetween_schedule = {1, f.now - kP / 2, period, kP, 1, 0};
    const u64 before = f.now;
    inbetween_present(FRAME_COUNTER_NONE);
    EXPECT_EQ(inbetweens(f).size(), 6u);
    EXPECT_LT(inbetweens(f)[3].at - before, f.draw_cost + 100);
    finish();
}

TEST(Inbetween, SmoothedCost) {
    const u64 period = kFrequency / 240;
    struct Case {
        const char* name;
        u64 cost_before;
        u64 draw, present;
        u64 pictures;  // room for this many
        u64 cost_after;
    };
    const Case cases[] = {
        {"the first sample is taken whole", 0, ms_ticks(1), ms_ticks(0.5), 1, ms_ticks(1.5)},
        {"a sample weighs 1/8", 8000, ms_ticks(1), ms_ticks(0.6), 1, (7 * 8000 + 16000) / 8},
        {"samples are capped at half a period", 0, ms_ticks(3), ms_ticks(1), 3, period / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fake f;
        f.draw_cost = c.draw;
        f.present_cost = c.present;
        start(f, 240, false);
        // A frame period with room for exactly `pictures` pictures.
        const u64 frame_period = (c.pictures + 1) * period;
        inbetween_schedule = {1, f.now, period, frame_period, 1, c.cost_before};
        inbetween_present(FRAME_COUNTER_NONE);
        EXPECT_EQ(inbetweens(f).size(), c.pictures);
        // The counter moves one tick per read: a sample is a few ticks over its cost.
        EXPECT_GE(inbetween_schedule.cost, c.cost_after);
        EXPECT_LE(inbetween_schedule.cost, c.cost_after + 10);
        finish();
    }
}
