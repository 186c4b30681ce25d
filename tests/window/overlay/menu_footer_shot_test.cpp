// The menu's footer, shot with and without its message ("Saved", "Press again
// to quit"): the message only adds its own line of text, so Resume and every
// part of the menu above the footer stay where the pointer found them.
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

TEST(MenuFooterShot, ResumeStaysWhenTheMessageShows) {
    kt::ScratchDir scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string& dir = scratch.path();
    for (u32 style : {0u, 1u}) {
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
        runtime_menu_toast(menu, "Press again to quit");
        const sdl_ui_rig::Picture message = rig.frame(draw, dir + "/message.png", 1);
        runtime_menu_destroy(menu);
        ASSERT_EQ(plain.width, 640);
        ASSERT_EQ(message.width, 640);
        // Where the two shots differ: the message's own text, left of Resume.
        int x0 = plain.width, y0 = plain.height, x1 = -1, y1 = -1;
        for (int y = 0; y < plain.height; ++y)
            for (int x = 0; x < plain.width; ++x)
                if (plain.at(x, y) != message.at(x, y)) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0) << "the message does not show (style " << style << ")";
        EXPECT_LT(x1 - x0, plain.width * 6 / 10) << "style " << style;
        EXPECT_LT(y1 - y0, 40) << "more than the message's line moved (style " << style << ")";
        EXPECT_LT(x1, plain.width * 6 / 10) << "Resume moved (style " << style << ")";
    }
}

}  // namespace
