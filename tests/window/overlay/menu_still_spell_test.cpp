// The in-game menu's messages after the menu sat still: a paused window draws
// only when something changes, so the overlay's first frame after a still
// spell of seconds comes long after the last. Drawn by the overlay on a hidden
// window, a pass of 1/60 s at a time as the window tells it (each at least
// that long in real time too), the message of a press made after four still
// seconds is drawn and runs its whole count of drawn frames: "Press again to
// quit" stays up and a second press within it quits; "Saved" lasts 90 frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/window/overlay/sdl_ui_rig.h"
#include "window/overlay/cyc_ui.h"
#include "window/overlay/menu_front_end.h"
#include "window/window.h"

namespace {

RuntimeSettings settings;
WindowOptions options;
int stops = 0;
u64 ticks_now = 1000;

void request_stop(void*) { ++stops; }
u64 ticks(void*) { return ticks_now; }
void quiet(void*) {}

WindowHostCallbacks host_block() {
    WindowHostCallbacks h{};
    runtime_settings_reset(&settings);
    h.settings = &settings;
    h.options = &options;
    h.title = "Kestrova";
    h.request_stop = request_stop;
    h.ticks = ticks;
    h.apply_display = quiet;
    h.save_config = quiet;
    h.settings_changed = quiet;
    return h;
}

constexpr double kPass = 1.0 / 60.0;

struct Stage {
    sdl_ui_rig::Rig rig{640, 480};
    ~Stage() { cyc_ui_shutdown(); }
    bool start() {
        const WindowHostCallbacks h = host_block();
        return rig.error().empty() && cyc_ui_init(SDL_RenderGetWindow(rig.renderer()), rig.renderer(), &h);
    }
    // One pass of the window that draws: the overlay is told the pass's time,
    // which the real time since the last drawn frame is never below.
    std::vector<u32> pass() {
        SDL_Delay(17);
        cyc_ui_pass_time(kPass);
        SDL_Renderer* r = rig.renderer();
        SDL_SetRenderDrawColor(r, 0xFF, 0x00, 0xFF, 255);
        SDL_RenderClear(r);
        cyc_ui_render();
        std::vector<u32> pixels(640u * 480u);
        if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 640 * 4) != 0) pixels.clear();
        return pixels;
    }
    // The row of that key selected through the menu's own keys.
    bool select(const char* page, const char* key) {
        RuntimeMenu* m = cyc_ui.menu;
        if (!runtime_menu_open_page(m, page)) return false;
        for (int i = 0; i < 32; ++i) {
            const RuntimeMenuItem* item = runtime_menu_row_item(m, runtime_menu_selection(m), nullptr, 0);
            if (item && item->key && std::strcmp(item->key, key) == 0) return true;
            cyc_ui_nav_input(RUNTIME_MENU_NAV_DOWN, 0);
        }
        return false;
    }
};

TEST(MenuStillSpell, AMessageMadeAfterStillSecondsRunsItsWholeCount) {
    struct Case {
        const char* page;
        const char* key;
        const char* message;
        u32 frames;
    };
    const Case cases[] = {
        {"System", "cyc.quit", "Press again to quit", 180},
        {"Graphics", "cyc.vsync", "Saved", 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        stops = 0;
        ticks_now = 1000;
        Stage stage;
        ASSERT_TRUE(stage.start());
        ASSERT_TRUE(stage.select(c.page, c.key));
        stage.pass();
        const std::vector<u32> still = stage.pass();
        ASSERT_FALSE(still.empty());
        // Nothing changes, so nothing is drawn, for four seconds.
        SDL_Delay(4000);
        cyc_ui_nav_input(RUNTIME_MENU_NAV_ACCEPT, 0);
        ASSERT_STREQ(cyc_ui.menu->toast, c.message);
        ASSERT_EQ(cyc_ui.menu->toast_frames, c.frames);
        const std::vector<u32> pressed = stage.pass();
        EXPECT_NE(pressed, still) << "the message was not drawn";
        EXPECT_EQ(cyc_ui.menu->toast_frames, c.frames - 1);
        if (std::strcmp(c.key, "cyc.quit") == 0) {
            for (int i = 0; i < 29; ++i) stage.pass();  // half a second of passes
            EXPECT_GT(cyc_ui.menu->toast_frames, 0u);
            EXPECT_NE(stage.pass(), still) << "the message is still up";
            ticks_now += 500;
            cyc_ui_nav_input(RUNTIME_MENU_NAV_ACCEPT, 0);
            EXPECT_EQ(stops, 1) << "the second press quits";
        } else {
            for (u32 i = 1; i < c.frames - 1; ++i) stage.pass();
            EXPECT_EQ(cyc_ui.menu->toast_frames, 1u);
            stage.pass();
            EXPECT_EQ(cyc_ui.menu->toast_frames, 0u);
        }
    }
}

}  // namespace
