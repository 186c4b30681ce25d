// The menu's footer, shot with and without its message ("Press again to
// quit"), in both layout forms: the footer is as tall as its wrapped hints,
// and while a message shows it grows by the item spacing and the message's
// own line, so Resume moves up by just that much and the message shows in the
// accent colour above it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.h"
#include "tests/window/overlay/sdl_ui_rig.h"
#include "window/overlay/menu_front_end.h"

namespace {

const RuntimeMenuItem ROWS[] = {
    {"0", "Display", "Scale", nullptr, RUNTIME_MENU_RANGE, 1, 8, 1, nullptr, 0, nullptr},
    {"1", "Sound", "Audio", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
};

bool get(void*, const RuntimeMenuItem*, i32* out) {
    *out = 1;
    return true;
}
bool set(void*, const RuntimeMenuItem*, i32) { return true; }

// The "nes" theme's button and accent colours as drawn.
constexpr u32 BUTTON = 0x202327, ACCENT = 0xE53227;

TEST(MenuFooterShot, TheMessageAddsItsLineAndResumeMovesUp) {
    kt::ScratchDir scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string& dir = scratch.path();
    for (u32 style : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "style " << style);
        sdl_ui_rig::Rig rig(640, 480);
        ASSERT_EQ(rig.error(), "");
        RuntimeMenuDesc d{};
        d.title = "Kestrova";
        d.items = ROWS;
        d.item_count = 2;
        d.get = get;
        d.set = set;
        d.console = "nes";
        d.style = style;
        RuntimeMenu* menu = runtime_menu_create(&d);
        ASSERT_NE(menu, nullptr);
        runtime_menu_open(menu);
        auto draw = [&] { runtime_menu_draw(menu); };
        const sdl_ui_rig::Picture plain = rig.frame(draw, dir + "/plain.png", 3);
        const RuntimeMenuDrawn before = *runtime_menu_drawn();
        runtime_menu_toast(menu, "Press again to quit");
        const sdl_ui_rig::Picture message = rig.frame(draw, dir + "/message.png", 1);
        const RuntimeMenuDrawn after = *runtime_menu_drawn();
        runtime_menu_destroy(menu);
        ASSERT_EQ(plain.width, 640);
        ASSERT_EQ(message.width, 640);

        // The hints take one line at this width, as does the message: the
        // footer adds the spacing and that line to them, and nothing without it.
        const float line = before.footer_text_height;
        const float spacing = after.layout.theme.spacing;
        EXPECT_FLOAT_EQ(after.footer_text_height, line);
        EXPECT_FLOAT_EQ(after.footer_height, line + spacing + line);
        EXPECT_LT(before.footer_height, after.footer_height) << "at least Resume's height without the message";
        const float grown = after.footer_height - before.footer_height;

        // Resume (the lowest button) moves up by what the footer grew.
        const sdl_ui_rig::Box resume_before = sdl_ui_rig::find_colour(plain, BUTTON);
        const sdl_ui_rig::Box resume_after = sdl_ui_rig::find_colour(message, BUTTON);
        ASSERT_FALSE(resume_before.empty() || resume_after.empty());
        EXPECT_NEAR(resume_before.y1 - resume_after.y1, grown, 1.0f);
        // The message's accent text lies in the footer, below the body (the
        // title above it has the accent colour too), left of Resume.
        int x0 = message.width, y0 = message.height, x1 = -1, y1 = -1;
        for (int y = static_cast<int>(after.list[3]) + 1; y < message.height; ++y)
            for (int x = 0; x < message.width; ++x)
                if (message.at(x, y) == ACCENT) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0) << "the message does not show";
        EXPECT_GE(y0, resume_after.y0);
        EXPECT_LE(y1, static_cast<int>(after.window[3]));
        EXPECT_LT(x1, plain.width * 6 / 10);
    }
}

}  // namespace
