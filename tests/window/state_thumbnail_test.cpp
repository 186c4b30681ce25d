// The pictures the save-state slots and the rewind history keep are the ones
// the window presented: at a rewind capture, when a state panel opens and when
// a slot is saved, on the demo's game picture with its status line split from
// the playfield, with one picture a frame and with in-between pictures.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/dma.h"
#include "core/run_loop.h"
#include "game/analysis.h"
#include "game/game_module.h"
#include "game/options.h"
#include "host/game_module.h"
#include "host/state.h"
#include "menu/rewind.h"
#include "menu/state_panel.h"
#include "menu/state_slots.h"
#include "tests/window/game_window_rig.h"
#include "window/window.h"

using namespace window_rig;

namespace {

i64 frame_counter() { return game_window.frame; }

// What the renderer holds to be presented, read back whole; the window is the
// picture's size, so it is the picture as the player sees it.
std::vector<u32> presented(int width, int height) {
    std::vector<u32> pixels(static_cast<size_t>(width) * height);
    if (SDL_RenderReadPixels(game_window.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) != 0)
        pixels.clear();
    return pixels;
}

// The thumbnail reduction of a picture, leaving the current thumbnail as it was.
std::vector<u32> reduction_of(const std::vector<u32>& picture, int width, int height) {
    auto kept = std::make_unique<StateThumbnail>(state_current_thumbnail);
    state_thumbnail_from_frame(picture.data(), width, height);
    std::vector<u32> out(std::begin(state_current_thumbnail.pixels), std::end(state_current_thumbnail.pixels));
    state_current_thumbnail = *kept;
    return out;
}

std::vector<u32> pixels_of(const StateThumbnail& t) { return {std::begin(t.pixels), std::end(t.pixels)}; }

// Whether a kept thumbnail is the reduction of the picture shown; the rows
// that differ when it is not.
::testing::AssertionResult reduction_shown(const std::vector<u32>& kept, const std::vector<u32>& shown, int width,
                                           int height) {
    const std::vector<u32> wanted = reduction_of(shown, width, height);
    if (kept == wanted) return ::testing::AssertionSuccess();
    std::string rows;
    for (int y = 0; y < STATE_THUMB_HEIGHT && kept.size() == wanted.size(); ++y)
        if (!std::equal(kept.begin() + y * STATE_THUMB_WIDTH, kept.begin() + (y + 1) * STATE_THUMB_WIDTH,
                        wanted.begin() + y * STATE_THUMB_WIDTH))
            rows += " " + std::to_string(y);
    return ::testing::AssertionFailure() << "thumbnail rows differing from the picture shown:" << rows;
}

}  // namespace

TEST(StateThumbnails, AreThePicturesTheWindowPresented) {
    Scratch scratch;
    const std::string base_path = scratch.file("game.cycstate");
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_VideoInit("dummy"), 0) << SDL_GetError();
    const RewindSettings rewind_before = rewind_settings;
    const GameModuleInterface* module_before = game_module_get();
    for (const int rate : {60, 240}) {
        SCOPED_TRACE("PresentRate " + std::to_string(rate));
        window_reset();
        runtime_settings_reset(&runtime_settings);
        game_module_reset();
        game_module_install(game_module_interface());
        ASSERT_TRUE(load_demo());
        present_reset();
        game_options_reset();
        game_options.live.PresentRate = rate;
        game_power_on(nullptr);
        GameWindow& g = game_window;
        g.game = game_module_get();
        StateServices services = {};
        services.frame_counter = frame_counter;
        services.state_path = base_path.c_str();
        services.save_to_memory = cyc_state_save;
        services.load_from_memory = window_load_state_memory;
        state_module_start(&services);
        rewind_configure(0, 4, 1);

        // A pass with a machine frame, as far as pictures go: the frame, its
        // end, the rewind capture, the picture drawn (once there is a window).
        auto frame_pass = [&](u8 pad) {
            input_set_port(0, pad);
            cyc_run_frame();
            game_module_frame_end();
            ++g.frame;
            window_rewind_capture();
            window_draw();
        };
        // Start on the title, then running right (Right and B): the playfield
        // scrolls under the status line, which stands still. The window and
        // the rewind history join for the last pass, the one looked at.
        for (int i = 0; i < 6; ++i) frame_pass(i >= 4 ? 0x10 : 0);
        for (int i = 0; i < 34; ++i) frame_pass(0x41);
        int width = 0, height = 0;
        ASSERT_NE(window_current_picture(&width, &height), nullptr);
        g.window = SDL_CreateWindow("thumbnails", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        ASSERT_NE(g.window, nullptr) << SDL_GetError();
        g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(g.renderer, nullptr) << SDL_GetError();
        rewind_configure(1, 4, 1);
        frame_pass(0x41);
        EXPECT_GE(frame_analysis.band_count, 2);

        // The rewind capture of this frame holds the picture the pass drew.
        std::vector<u32> shown = presented(width, height);
        ASSERT_FALSE(shown.empty()) << SDL_GetError();
        ASSERT_GT(rewind_count(), 0u);
        const std::vector<u32> captured = pixels_of(rewind_entry(rewind_count() - 1)->thumb);
        EXPECT_TRUE(reduction_shown(captured, shown, width, height)) << "rewind capture";

        if (rate > 60) {
            // An in-between picture after the frame's own, as the pacing shows it.
            game_module_interface()->set_phase(nullptr, 0.5);
            window_draw();
            const std::vector<u32> between = presented(width, height);
            EXPECT_TRUE(between != shown) << "the in-between picture is a picture of its own";
            shown = between;
        }
        // The panel opens on the picture shown last.
        std::fill(std::begin(state_current_thumbnail.pixels), std::end(state_current_thumbnail.pixels), 0u);
        state_current_thumbnail.valid = 0;
        window_open_state_panel(0);
        const std::vector<u32> opened = pixels_of(state_current_thumbnail);
        EXPECT_TRUE(state_current_thumbnail.valid);
        EXPECT_TRUE(reduction_shown(opened, shown, width, height)) << "panel opening";

        // Under the open panel the paused passes draw the same picture; a save
        // into the first slot keeps it beside the slot.
        window_draw();
        shown = presented(width, height);
        state_panel.selected_slot = 0;
        state_slot_save();
        EXPECT_STREQ(state_panel.message, "State saved");
        ASSERT_TRUE(state_slots[0].thumb.valid);
        const std::vector<u32> saved = pixels_of(state_slots[0].thumb);
        EXPECT_TRUE(reduction_shown(saved, shown, width, height)) << "slot save";

        state_module_stop();
        SDL_DestroyRenderer(g.renderer);
        SDL_DestroyWindow(g.window);
        g.renderer = nullptr;
        g.window = nullptr;
        g.texture = nullptr;  // went with its renderer
    }
    rewind_configure(rewind_before.enabled, rewind_before.depth, rewind_before.interval);
    game_module_reset();
    game_module_install(module_before);
    game_options_reset();
    present_reset();
    window_reset();
    SDL_VideoQuit();
}
