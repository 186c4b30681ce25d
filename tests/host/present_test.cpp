// The presenter: replay geometry refusals, the fit-mode width from the window's
// aspect, the video event on a width change, and wide pictures composed around
// the machine's picture.
#include <gtest/gtest.h>

#include "core/event_ring.h"
#include "host/window.h"

namespace {

TEST(HostPresent, ReplayGeometryRefusals) {
    struct Case {
        int mode, width, dw, dh;
        bool ok;
    };
    // Taken widths here are even, from 256 to 864; 254, 866 and the odd 427 are refused, as are
    // modes -1 and 5. A window size of 0x0 is taken, but not a negative side or a single zero one.
    const Case cases[] = {
        {1, 426, 1280, 720, true}, {0, 256, 0, 0, true},      {4, 864, 10, 10, true},  {5, 426, 1280, 720, false},
        {-1, 426, 0, 0, false},    {1, 254, 0, 0, false},     {1, 866, 0, 0, false},   {1, 427, 0, 0, false},
        {1, 426, -1, 720, false},  {1, 426, 1280, 0, false},  {1, 426, 0, 720, false},
    };
    for (const Case& c : cases) {
        // Presenter state outlives a case, so without this a refused case could show the width of
        // the one before.
        present_reset();
        EXPECT_EQ(present_set_replay_video(c.mode, c.width, c.dw, c.dh), c.ok)
            << c.mode << "," << c.width << "," << c.dw << "," << c.dh;
        if (c.ok) {
            EXPECT_EQ(present_mode(), c.mode);
            EXPECT_EQ(present_width(), c.width);
            // Starting from -1 shows that a 0x0 size is really written out.
            int w = -1, h = -1;
            present_window_size(&w, &h);
            EXPECT_EQ(w, c.dw);
            EXPECT_EQ(h, c.dh);
        } else {
            EXPECT_EQ(present_width(), 256);
        }
    }
    present_reset();
}

TEST(HostPresent, FitWidthFollowsTheAspect) {
    struct Case {
        int w, h, width;
    };
    // The width is 240 * w / h, brought down to an even number and held within 256 to 854:
    // 1920x1080 gives 426.67, so 426; 1000x1000 gives 240, raised to 256; 5000x1000 gives 1200,
    // cut to 854.
    const Case cases[] = {
        {1920, 1080, 426}, {1024, 768, 320}, {800, 700, 274}, {1000, 1000, 256}, {5000, 1000, 854}, {3500, 1000, 840},
    };
    for (const Case& c : cases) {
        present_reset();
        ASSERT_TRUE(present_set_replay_video(PRESENT_FIT, 256, 0, 0));
        // The total is cumulative, so it is read after the setup call to count only what the
        // resize adds.
        u64 events = cyc_event_total(CYC_EV_VIDEO);
        present_set_window_size(c.w, c.h);
        EXPECT_EQ(present_width(), c.width) << c.w << "x" << c.h;
        // The square window leaves the width at 256, so it must add no event.
        EXPECT_EQ(cyc_event_total(CYC_EV_VIDEO), events + (c.width != 256 ? 1 : 0));
    }
    // Outside fit mode the size is only remembered.
    present_reset();
    present_set_window_size(1920, 1080);
    EXPECT_EQ(present_width(), 256);
    // Either output may be null.
    present_window_size(nullptr, nullptr);
    present_reset();
}

TEST(HostPresent, WidePictureIsComposedAroundTheMachinesPicture) {
    present_reset();
    int w = 0, h = 0;
    present_compose(&w, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 240);
    ASSERT_TRUE(present_set_replay_video(PRESENT_16_9, 426, 0, 0));
    const u32* wide = present_compose(&w, &h);
    EXPECT_EQ(w, 426);
    EXPECT_EQ(h, 240);
    // The machine's 256 columns leave 170 to fill; both ends of the top row must be opaque black.
    EXPECT_EQ(wide[0], 0xFF000000u);
    EXPECT_EQ(wide[425], 0xFF000000u);
    present_compose(&w, &h);  // unchanged presentation: the cached picture
    PresentStats s;
    present_stats(&s);
    // Three calls but two compositions, one native and one pillarboxed: the cached call counts
    // nowhere.
    EXPECT_EQ(s.frames_composed, 2u);
    EXPECT_EQ(s.frames_native, 1u);
    EXPECT_EQ(s.frames_pillarboxed, 1u);
    // Drops the cached picture, so the same geometry is composed again.
    present_mark_changed();
    present_compose(&w, &h);
    present_stats(&s);
    EXPECT_EQ(s.frames_pillarboxed, 2u);
    present_reset();
}

}  // namespace
