// The quick state: its file name from the content path, the toasts and
// "[cyc state]" lines of saving and loading, and a path too long for its
// buffer refused rather than cut.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/event_ring.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "tests/support/testing.h"
#include "tests/window/game_window_rig.h"
#include "window/window.h"

using namespace window_rig;

namespace {

std::string saves_folder() {
    char* base = SDL_GetBasePath();
    std::string folder = std::string(base ? base : "") + "saves";
    SDL_free(base);
    return folder;
}

}  // namespace

TEST(QuickState, FileNameFromTheContentPath) {
    struct Case {
        const char* rom;
        bool disk;
        const char* name;
    };
    const Case cases[] = {
        {"/games/Kestrova.nes", false, "Kestrova.cycstate"},
        {"/games/Kestrova.fds", true, "Kestrova.state"},
        {"C:\\games\\kes.trova.nes", false, "kes.trova.cycstate"},
        {"/games/", false, "game.cycstate"},
        {"", false, "game.cycstate"},
        {"/games/.hidden", false, ".hidden.cycstate"},
        {"Kestrova", false, "Kestrova.cycstate"},
    };
    const std::string folder = saves_folder();
    const bool had_folder = exists(folder);
    for (const Case& c : cases) {
        window_reset();
        window_set_rom_path(c.rom);
        game_window.is_disk = c.disk;
        char path[WINDOW_STATE_PATH_SIZE];
        char reason[160];
        ASSERT_TRUE(window_state_path(path, reason, sizeof reason)) << c.rom;
        EXPECT_EQ(std::string(path), folder + "/" + c.name) << c.rom;
        EXPECT_STREQ(reason, "");
    }
    EXPECT_TRUE(exists(folder));
    if (!had_folder) rmdir(folder.c_str());
    window_reset();
    window_set_rom_path("");
}

TEST(QuickState, SaveAndLoadLinesAndToasts) {
    ASSERT_TRUE(load_demo());
    Scratch s;
    window_reset();
    snprintf(game_window.state_path, sizeof game_window.state_path, "%s", s.file("Kestrova.cycstate").c_str());
    game_window.frame = 7;

    const u64 asked_at = SDL_GetTicks64();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(window_load_state());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("[cyc state] f=7 STATE NOT LOADED: ", 0), 0u) << out;
    EXPECT_GT(out.size(), std::string("[cyc state] f=7 STATE NOT LOADED: \n").size()) << out;
    EXPECT_STREQ(game_window.toast_title, "STATE NOT LOADED");
    EXPECT_GE(game_window.toast_expiry, asked_at + WINDOW_TOAST_MS);

    for (int i = 0; i < 3; ++i) cyc_run_frame();
    const u32 saved_at = cyc_event_ring.frame;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(window_save_state());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[cyc state] f=7 STATE SAVED\n");
    EXPECT_STREQ(game_window.toast_text, "");
    EXPECT_TRUE(exists(s.file("Kestrova.cycstate")));

    for (int i = 0; i < 5; ++i) cyc_run_frame();
    game_window.frame = 40;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(window_load_state());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[cyc state] f=" + std::to_string(saved_at) + " STATE LOADED\n");
    EXPECT_EQ(game_window.frame, static_cast<i64>(saved_at));
    EXPECT_EQ(cyc_event_ring.frame, saved_at);

    // The same state from memory: no toast, the frame counter follows.
    std::vector<u8> bytes = kt::read_file(s.file("Kestrova.cycstate"));
    game_window.frame = 99;
    game_window.toast_title[0] = 0;
    char message[256] = "";
    EXPECT_TRUE(window_load_state_memory(bytes.data(), bytes.size(), message, sizeof message)) << message;
    EXPECT_EQ(game_window.frame, static_cast<i64>(saved_at));
    EXPECT_STREQ(game_window.toast_title, "");
    EXPECT_FALSE(window_load_state_memory(bytes.data(), 10, message, sizeof message));
    window_reset();
}

// A path that does not fit is refused whole: no state is written under a
// shortened name.
TEST(QuickState, PathTooLongIsNotSaved) {
    window_reset();
    Scratch s;
    const std::string stem(600, 'k'), rom = "/games/" + stem + ".nes";
    char path[WINDOW_STATE_PATH_SIZE];
    char reason[160];
    // Paths of 1,199 characters (and the terminating zero) fit; 1,200 do not.
    for (size_t total : {size_t{1199}, size_t{1200}}) {
        const size_t fill = total - s.path().size() - 1 - 1 - stem.size() - std::strlen(".cycstate");
        const std::string folder = s.file(std::string(fill, 'f'));
        const bool fits = window_state_path_in(folder.c_str(), rom.c_str(), false, path, reason, sizeof reason);
        EXPECT_EQ(fits, total == 1199) << total;
        EXPECT_EQ(std::strlen(path), fits ? total : 0u) << total;
    }
    EXPECT_STREQ(reason, "the quick state path does not fit 1200 bytes");
    std::snprintf(game_window.state_path_error, sizeof game_window.state_path_error, "%s", reason);
    game_window.frame = 3;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(window_save_state());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[cyc state] f=3 STATE NOT SAVED: the quick state path does not fit 1200 bytes\n");
    window_reset();
    window_set_rom_path("");
}
