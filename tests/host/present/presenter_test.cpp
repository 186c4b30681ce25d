// The presenter: widths from modes, explicit widths and the window's aspect,
// deferred width changes and their video events, replay geometry refusals, the
// compose cache and its counters, a test composer's origin, margins and stock
// width, and the demo cartridge's frame pillarboxed into a PNG.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/event_ring.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "host/present/present.h"
#include "host/writers.h"
#include "tests/support/scratch_dir.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

// Packs the coordinates into the colour, so a copied pixel names the place it came from: (7, 5)
// gives 0xFF000507. This holds because x stays below 256 and y below 240. Pixel (0, 0) equals
// kBlack, so telling the picture from a bar at its left edge takes another row, such as 239.
u32 frame_pixel(int x, int y) { return 0xFF000000u | static_cast<u32>(y) << 8 | static_cast<u32>(x); }

// Stands in for the machine's frame. It writes the native picture row by row with no padding, so
// the caller's buffer must hold PRESENT_NATIVE_WIDTH * PRESENT_HEIGHT pixels.
void synthetic_frame(u32* out) {
    for (int y = 0; y < PRESENT_HEIGHT; ++y)
        for (int x = 0; x < PRESENT_NATIVE_WIDTH; ++x) out[y * PRESENT_NATIVE_WIDTH + x] = frame_pixel(x, y);
}

// Only the last entry, the frame function, is set. The presenter tests need whole frames and no
// line copies, sprite memory or tables. It has static storage, so the pointer handed over in SetUp
// stays valid.
const PpuViewSource kSyntheticSource = {nullptr, nullptr, nullptr, nullptr,        nullptr,
                                        nullptr, nullptr, nullptr, synthetic_frame};

constexpr u32 kBlack = 0xFF000000u;
// Differs from kBlack and from every frame_pixel value, whose bits 16-23 are 0, so a pixel of this
// colour can only come from the test composer.
constexpr u32 kScenery = 0xFF336699u;

// Passed as the composer's user pointer. A test sets result and report_origin before composing,
// and reads the call count and last arguments afterwards.
struct TestComposer {
    int calls = 0;
    i32 result = 1;
    int report_origin = -1;  // -1: reports nothing
    int width = 0, x0 = -1;
    const u32* frame = nullptr;
};

// Fills the whole destination even when it is going to return 0, so a test can tell that a
// declined picture is replaced and not shown.
i32 test_composer(u32* dst, i32 width, i32 height, i32 native_x0, const u32* frame, void* user) {
    TestComposer* c = static_cast<TestComposer*>(user);
    ++c->calls;
    c->width = width;
    c->x0 = native_x0;
    c->frame = frame;
    for (i32 i = 0; i < width * height; ++i) dst[i] = kScenery;
    // The origin is reported from inside the call, while the composition it belongs to is being
    // made.
    if (c->report_origin >= 0) present_set_native_origin(c->report_origin);
    return c->result;
}

// Presenter state is global, so each test starts and ends with a reset. That returns it to stock
// width and ends any deferral left by the test before.
class Presenter : public testing::Test {
protected:
    void SetUp() override {
        present_reset();
        ppu_view_set_source(&kSyntheticSource);
    }
    void TearDown() override {
        present_reset();
        ppu_view_set_source(nullptr);
    }
    static PresentStats stats() {
        PresentStats s;
        present_stats(&s);
        return s;
    }
};

// The expected width is 240 * w / h rounded to the nearest even number, then held to 256..854. For
// 3840 x 1080 that is 853.3, giving 854; for 1920 x 1080 it is 426.7, giving 426. A zero width or
// height gives 256.
TEST_F(Presenter, FitWidthFollowsTheDrawablesAspect) {
    struct Case {
        int w, h, width;
    };
    // clang-format off
    const Case cases[] = {
        {1920, 1080, 426}, {2560, 1080, 568}, {1280, 1024, 300}, {3840, 1080, 854}, {4000, 1000, 854},
        {1000, 1000, 256}, {0, 1080, 256},    {1024, 768, 320},  {800, 700, 274},   {3500, 1000, 840},
        {1000, 940, 256},  {1920, 0, 256},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Back to stock, so every case starts from 256 and the event count below depends on this
        // case alone.
        present_reset();
        present_set_window_size(c.w, c.h);
        EXPECT_EQ(present_width(), 256) << "outside fit mode the size is only remembered";
        // Event totals are compared as differences, since events from earlier cases and tests may
        // already be counted.
        u64 events = cyc_event_total(CYC_EV_VIDEO);
        present_set_mode(PRESENT_FIT);
        EXPECT_EQ(present_width(), c.width) << c.w << "x" << c.h;
        EXPECT_EQ(cyc_event_total(CYC_EV_VIDEO), events + (c.width != 256 ? 1 : 0)) << c.w << "x" << c.h;
    }
}

TEST_F(Presenter, ModesAndExplicitWidths) {
    const int mode_widths[] = {256, 426, 560, 854};
    // The loop index is the mode number, so the table above has to follow the order of the mode
    // constants.
    for (int m = 0; m < 4; ++m) {
        present_set_mode(m);
        EXPECT_EQ(present_mode(), m);
        EXPECT_EQ(present_width(), mode_widths[m]);
    }
    // Modes out of range are ignored: the last mode the loop set, with its width of 854, stays in
    // force.
    present_set_mode(5);
    present_set_mode(-1);
    EXPECT_EQ(present_mode(), PRESENT_32_9);
    EXPECT_EQ(present_width(), 854);

    struct Case {
        int asked, width;
    };
    // Explicit widths are held to 256..864 and odd ones go down to even: 427 becomes 426 and 1000
    // becomes 864. The upper limit is higher than the 854 of fit mode.
    const Case cases[] = {{300, 300}, {255, 256}, {-4, 256}, {1000, 864}, {427, 426}, {864, 864}};
    for (const Case& c : cases) {
        // Leaves stock mode before each case, so the check below shows that present_set_width
        // itself goes back to it.
        present_set_mode(PRESENT_16_9);
        present_set_width(c.asked);
        EXPECT_EQ(present_mode(), PRESENT_STOCK);
        EXPECT_EQ(present_width(), c.width) << c.asked;
    }
    // An explicit width records mode 0 and value 0.
    present_set_window_size(1920, 1080);
    present_set_width(600);
    CycEvent e;
    // The newest event sits at count minus one. The window size was set just before, yet extra
    // stays 0 because the mode is not fit.
    ASSERT_TRUE(cyc_event_get(cyc_event_count() - 1, &e));
    EXPECT_EQ(e.kind, CYC_EV_VIDEO);
    EXPECT_EQ(e.a, 600);
    EXPECT_EQ(e.b, 0u);
    EXPECT_EQ(e.extra, 0u);

    int x0 = -1, extra = -1;
    present_native_x0(&x0, &extra);
    // 600 - 256 leaves 344 extra columns, half of them, 172, on the left.
    EXPECT_EQ(x0, 172);
    EXPECT_EQ(extra, 344);
}

// After present_defer_changes a new width is only noted. The width and its video event both take
// effect in present_apply_pending, which returns whether there was anything to apply.
TEST_F(Presenter, DeferredChangeWaitsForApply) {
    present_set_window_size(2560, 1080);
    present_defer_changes();
    const u64 before = cyc_event_total(CYC_EV_VIDEO);
    present_set_mode(PRESENT_16_9);
    EXPECT_EQ(present_width(), 256);
    EXPECT_EQ(cyc_event_total(CYC_EV_VIDEO), before);

    EXPECT_TRUE(present_apply_pending());
    EXPECT_EQ(present_width(), 426);
    EXPECT_EQ(cyc_event_total(CYC_EV_VIDEO), before + 1);
    CycEvent e;
    ASSERT_TRUE(cyc_event_get(cyc_event_count() - 1, &e));
    EXPECT_EQ(e.kind, CYC_EV_VIDEO);
    EXPECT_EQ(e.a, 426);
    EXPECT_EQ(e.b, static_cast<u32>(PRESENT_16_9));
    EXPECT_EQ(e.extra, 0u);
    EXPECT_FALSE(present_apply_pending());

    // Fit mode records the drawable width as the value.
    present_set_mode(PRESENT_FIT);
    EXPECT_TRUE(present_apply_pending());
    ASSERT_TRUE(cyc_event_get(cyc_event_count() - 1, &e));
    EXPECT_EQ(e.a, 568);
    EXPECT_EQ(e.b, static_cast<u32>(PRESENT_FIT));
    EXPECT_EQ(e.extra, 2560u);

    // A change there and back before the apply leaves nothing pending.
    present_set_mode(PRESENT_STOCK);
    present_set_mode(PRESENT_FIT);
    EXPECT_FALSE(present_apply_pending());
    EXPECT_EQ(cyc_event_total(CYC_EV_VIDEO), before + 2);
}

// Events follow the width and not the calls: changes of mode, explicit width and window size that
// all end at 426 leave the total alone.
TEST_F(Presenter, ChoosingTheCurrentWidthRecordsNothing) {
    present_set_mode(PRESENT_16_9);
    const u64 before = cyc_event_total(CYC_EV_VIDEO);
    present_set_mode(PRESENT_16_9);
    present_set_width(426);
    present_set_window_size(1920, 1080);
    present_set_mode(PRESENT_FIT);  // 1920 x 1080 fits at 426 too
    EXPECT_EQ(present_width(), 426);
    EXPECT_EQ(cyc_event_total(CYC_EV_VIDEO), before);
}

TEST_F(Presenter, ReplayGeometryRefusalsChangeNothing) {
    struct Case {
        int mode, width, dw, dh;
        bool ok;
    };
    // Accepted are modes 0 to 4, even widths from 256 to 864, and drawable sizes that are both
    // zero or both positive. The width is taken as given and not worked out from the drawable: 10
    // x 10 with width 864 passes.
    const Case cases[] = {
        {1, 426, 1280, 720, true}, {0, 256, 0, 0, true},     {4, 864, 10, 10, true},  {5, 426, 1280, 720, false},
        {-1, 426, 0, 0, false},    {1, 254, 0, 0, false},    {1, 866, 0, 0, false},   {1, 427, 0, 0, false},
        {1, 426, -1, 720, false},  {1, 426, 1920, 0, false}, {1, 426, 0, 720, false},
    };
    for (const Case& c : cases) {
        present_reset();
        // A starting state that no case asks for, so a refusal that changed only part of it would
        // show. Each accepted width also differs from 560, hence exactly one event.
        present_set_mode(PRESENT_21_9);
        present_set_window_size(640, 480);
        const u64 events = cyc_event_total(CYC_EV_VIDEO);
        EXPECT_EQ(present_set_replay_video(c.mode, c.width, c.dw, c.dh), c.ok)
            << c.mode << "," << c.width << "," << c.dw << "," << c.dh;
        int w = -1, h = -1;
        present_window_size(&w, &h);
        if (c.ok) {
            EXPECT_EQ(present_mode(), c.mode);
            EXPECT_EQ(present_width(), c.width);
            EXPECT_EQ(w, c.dw);
            EXPECT_EQ(h, c.dh);
            EXPECT_EQ(cyc_event_total(CYC_EV_VIDEO), events + 1);
        } else {
            EXPECT_EQ(present_mode(), PRESENT_21_9);
            EXPECT_EQ(present_width(), 560);
            EXPECT_EQ(w, 640);
            EXPECT_EQ(h, 480);
            EXPECT_EQ(cyc_event_total(CYC_EV_VIDEO), events);
        }
    }
    // Either output pointer may be null.
    present_window_size(nullptr, nullptr);
}

TEST_F(Presenter, ReplayVideoIsNeverDeferred) {
    present_defer_changes();
    present_set_mode(PRESENT_32_9);  // pending 854
    ASSERT_TRUE(present_set_replay_video(PRESENT_16_9, 426, 0, 0));
    EXPECT_EQ(present_width(), 426);
    EXPECT_FALSE(present_apply_pending()) << "the replay cleared the pending width";
    EXPECT_EQ(present_width(), 426);
}

// At 426 the bars take 170 columns, 85 on each side, so the native picture covers columns 85 to
// 340. The checks look at both sides of each edge.
TEST_F(Presenter, PillarboxedPictureIsCachedUntilAChange) {
    int w = 0, h = 0;
    const u32* native = present_compose(&w, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(native[5 * 256 + 7], frame_pixel(7, 5));

    present_set_mode(PRESENT_16_9);
    const u32* wide = present_compose(&w, &h);
    EXPECT_EQ(w, 426);
    EXPECT_EQ(h, 240);
    present_compose(&w, &h);
    PresentStats s = stats();
    EXPECT_EQ(s.frames_composed, 0u) << "no composer drew";
    EXPECT_EQ(s.frames_native, 1u);
    EXPECT_EQ(s.frames_pillarboxed, 1u) << "two composes without a change count once";
    for (int y : {0, 239}) {
        EXPECT_EQ(wide[y * 426 + 84], kBlack);
        EXPECT_EQ(wide[y * 426 + 85], frame_pixel(0, y));
        EXPECT_EQ(wide[y * 426 + 340], frame_pixel(255, y));
        EXPECT_EQ(wide[y * 426 + 341], kBlack);
    }
    EXPECT_EQ(present_native_origin(426), 85);
    // Nothing in the picture differs here; the mark alone is enough to make the next compose build
    // it again.
    present_mark_changed();
    present_compose(&w, &h);
    EXPECT_EQ(stats().frames_pillarboxed, 2u);
}

// The centred origin is (width - 256) / 2 rounded down, so 426 and 427 both give 85. Widths below
// 256 give 0, not a negative column.
TEST_F(Presenter, NativeOriginBeforeAnyComposition) {
    EXPECT_EQ(present_native_origin(256), 0);
    EXPECT_EQ(present_native_origin(100), 0);
    EXPECT_EQ(present_native_origin(426), 85);
    EXPECT_EQ(present_native_origin(427), 85);
}

TEST_F(Presenter, ComposerDrawsOncePerChangeAndReportsItsOrigin) {
    TestComposer c;
    c.report_origin = 40;
    present_set_composer(test_composer, &c);
    EXPECT_TRUE(present_has_composer());
    present_set_mode(PRESENT_16_9);
    int w, h;
    const u32* out = present_compose(&w, &h);
    present_compose(&w, &h);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.width, 426);
    // The composer is handed the centred origin, (426 - 256) / 2 = 85. The 40 it reports replaces
    // that only for later queries at this width.
    EXPECT_EQ(c.x0, 85);
    ASSERT_NE(c.frame, nullptr);
    // The pointer saved in the callback is read after present_compose has returned, so the frame
    // buffer has to outlive the call.
    EXPECT_EQ(c.frame[3 * 256 + 2], frame_pixel(2, 3)) << "the composer gets the machine's frame";
    EXPECT_EQ(out[0], kScenery);
    EXPECT_EQ(stats().frames_composed, 1u);
    EXPECT_EQ(present_native_origin(426), 40);
    EXPECT_EQ(present_native_origin(560), 152) << "another width than the cached one is centred";

    // Without a report the origin is the centred one; a composer that draws
    // nothing leaves the plain pillarboxed picture.
    c.report_origin = -1;
    present_mark_changed();
    present_compose(&w, &h);
    EXPECT_EQ(present_native_origin(426), 85);
    c.result = 0;
    present_mark_changed();
    out = present_compose(&w, &h);
    EXPECT_EQ(out[10], kBlack);
    EXPECT_EQ(out[85], frame_pixel(0, 0));
    PresentStats s = stats();
    // Three compositions ran in all. The one that returned 0 counts as pillarboxed and not as
    // composed.
    EXPECT_EQ(s.frames_composed, 2u);
    EXPECT_EQ(s.frames_pillarboxed, 1u);
}

TEST_F(Presenter, MarginsBlackenTheColumnsOutside) {
    struct Case {
        int left, right, origin;  // origin -1: the centred one
        int black_left_end, black_right_start;
    };
    // Margins count outward from the native picture: origin - left to origin + 256 + right. With
    // 10, 20 and origin 85 the scenery spans 75 to 360; with origin 30 it spans 20 to 305. A
    // margin of -1 means no limit, and results outside 0..426 are cut to the picture.
    const Case cases[] = {
        {10, 20, -1, 75, 361}, {-1, -1, -1, 0, 426},   {0, 0, -1, 85, 341},   {-1, 5, -1, 0, 346},
        {100, -1, -1, 0, 426}, {10, 200, -1, 75, 426}, {10, 20, 30, 20, 306},
    };
    TestComposer c;
    present_set_composer(test_composer, &c);
    present_set_mode(PRESENT_16_9);
    for (const Case& k : cases) {
        c.report_origin = k.origin;
        present_set_composer_margins(k.left, k.right);
        // Needed for cases where only the origin differs: c.report_origin is a test field the
        // presenter cannot see change.
        present_mark_changed();
        int w, h;
        const u32* out = present_compose(&w, &h);
        ASSERT_EQ(w, 426);
        for (int y : {0, 120, 239}) {
            for (int x = 0; x < 426; ++x) {
                const bool black = x < k.black_left_end || x >= k.black_right_start;
                ASSERT_EQ(out[y * 426 + x], black ? kBlack : kScenery)
                    << "margins " << k.left << "," << k.right << " origin " << k.origin << " x " << x;
            }
        }
    }
}

// At 256 the composer runs only with the compose-at-stock switch on. When it then returns 0, the
// machine's frame is shown and counted as native.
TEST_F(Presenter, ComposeAtStockWidth) {
    TestComposer c;
    present_set_composer(test_composer, &c);
    int w, h;
    const u32* out = present_compose(&w, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(c.calls, 0) << "stock width without compose-at-stock shows the machine's frame";
    EXPECT_EQ(out[0], frame_pixel(0, 0));
    EXPECT_EQ(stats().frames_native, 1u);

    present_set_compose_stock(true);
    EXPECT_TRUE(present_compose_stock());
    out = present_compose(&w, &h);
    present_compose(&w, &h);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.width, 256);
    EXPECT_EQ(c.x0, 0);
    EXPECT_EQ(out[0], kScenery);
    EXPECT_EQ(present_compose(&w, &h), out) << "cached: the composer's picture again";
    EXPECT_EQ(stats().frames_composed, 1u);

    c.result = 0;
    present_mark_changed();
    out = present_compose(&w, &h);
    EXPECT_EQ(out[0], frame_pixel(0, 0));
    // A declined composition is cached as well. This compose does not call the composer again,
    // which the total of 3 calls at the end relies on.
    EXPECT_EQ(present_compose(&w, &h)[0], frame_pixel(0, 0));
    EXPECT_EQ(stats().frames_native, 2u);

    present_set_compose_stock(false);
    present_set_mode(PRESENT_16_9);
    c.result = 1;
    present_compose(&w, &h);
    EXPECT_EQ(c.calls, 3) << "wider than stock the composer draws whatever the switch says";
}

// The change count is what makes the cache stale. Setting a composer raises it each time, while
// the switch and the margins raise it only when their value differs.
TEST_F(Presenter, RegistrationChangesForceANewComposition) {
    TestComposer c;
    u64 n = present_change_count();
    EXPECT_GE(n, 1u);
    present_set_composer(test_composer, &c);
    present_set_composer(test_composer, &c);
    EXPECT_EQ(present_change_count(), n + 2) << "the same composer twice still counts";
    present_set_compose_stock(false);
    present_set_composer_margins(-1, -1);
    EXPECT_EQ(present_change_count(), n + 2) << "unchanged switches count nothing";
    present_set_compose_stock(true);
    present_set_composer_margins(-1, 3);
    present_set_composer_margins(-1, 3);
    // Two more than before: one for the switch and one for the first new margin. The repeated
    // margin adds nothing.
    EXPECT_EQ(present_change_count(), n + 4);
    present_set_composer(nullptr, nullptr);
    EXPECT_FALSE(present_has_composer());
}

#ifdef KESTROVA_DEMO_CART
TEST_F(Presenter, DemoFramePillarboxedAt16By9) {
    std::FILE* f = std::fopen(KESTROVA_DEMO_CART, "rb");
    ASSERT_NE(f, nullptr) << KESTROVA_DEMO_CART;
    std::vector<u8> image;
    u8 buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) image.insert(image.end(), buf, buf + n);
    std::fclose(f);
    // The image has to be loaded before power-on. The 90 frames then run the demo far enough to
    // have a picture to compare.
    ASSERT_TRUE(cart_load_image(image.data(), image.size()));
    cyc_set_region(0);
    cyc_power_on(0);
    cyc_exec_power_on();
    for (int i = 0; i < 90; ++i) cyc_run_frame();

    present_reset();
    // Removes the synthetic source that SetUp installed, so the presenter takes its frame from the
    // machine.
    ppu_view_set_source(nullptr);
    static u32 machine[256 * 240];
    cyc_frame_argb(machine);
    present_set_mode(PRESENT_16_9);
    int w = 0, h = 0;
    const u32* picture = present_compose(&w, &h);
    ASSERT_EQ(w, 426);
    ASSERT_EQ(h, 240);

    kt::ScratchDir scratch;
    const std::string path = scratch.file("presenter_demo.png");
    ASSERT_TRUE(png_write_rgb(path.c_str(), picture, w, h));
    int pw = 0, ph = 0, comp = 0;
    // Asks for three channels whatever the file holds, which fixes the stride of 3 bytes per pixel
    // used below.
    unsigned char* rgb = stbi_load(path.c_str(), &pw, &ph, &comp, 3);
    ASSERT_NE(rgb, nullptr);
    ASSERT_EQ(pw, 426);
    ASSERT_EQ(ph, 240);
    int colours_seen = 0;
    u32 first = machine[0] & 0xFFFFFF;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 426; ++x) {
            const unsigned char* p = rgb + (y * 426 + x) * 3;
            const u32 got = static_cast<u32>(p[0]) << 16 | static_cast<u32>(p[1]) << 8 | p[2];
            const bool inside = x >= 85 && x <= 340;
            // The PNG carries no alpha, so the machine's pixel is cut to its low 24 bits and the
            // bars are expected as 0.
            const u32 want = inside ? machine[y * 256 + (x - 85)] & 0xFFFFFF : 0;
            ASSERT_EQ(got, want) << "x " << x << " y " << y;
            // Guards against a blank frame: a picture of one colour would pass every comparison
            // above without showing that the demo ran.
            if (inside && got != first) ++colours_seen;
        }
    }
    stbi_image_free(rgb);
    EXPECT_GT(colours_seen, 0) << "the demo's frame shows more than one colour";
    present_reset();
}
#endif

}  // namespace
