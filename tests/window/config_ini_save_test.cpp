// Settings are written when they change, on the thread that changes them (the
// frame loop), and are in config.ini when the call returns: the window's save
// called in this process, and the in-game menu of the game build itself
// changing a setting over the control port.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/other_user.h"
#include "tests/window/game_window_rig.h"
#include "tests/window/port_e2e.h"
#include "tests/window/startup_rig.h"
#include "window/settings.h"
#include "window/window.h"
#include "window/window_entry.h"

namespace {

using startup_rig::ScratchDir;

// Runs `act` on a thread of its own whose file credentials are another
// user's. They are the thread's alone (setfsuid): a file this thread makes is
// that user's, and a file only root may read is out of its reach, while any
// other thread of the process works as root.
void on_a_thread_as(const kt::OtherUser& user, const std::function<void()>& act) {
    std::thread([&] {
        setfsgid(user.gid);
        setfsuid(user.uid);
        act();
    }).join();
}

}  // namespace

TEST(ConfigIniSave, TheWindowsSaveWritesOnTheCallingThreadBeforeItReturns) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    ScratchDir dir;
    ASSERT_EQ(chown(dir.path().c_str(), other.uid, other.gid), 0);
    const std::string path = dir.file("config.ini");
    window_options_reset();
    runtime_settings_reset(&runtime_settings);
    ASSERT_EQ(window_parse_option("--config", path.c_str()), 0);

    // A new file: made by the calling thread, so it is the other user's, and
    // holds the change when the save returns.
    bool saved = false;
    std::string text;
    on_a_thread_as(other, [&] {
        runtime_settings.Volume = 37;
        saved = window_save_config();
        text = startup_rig::read_text(path);
    });
    EXPECT_TRUE(saved);
    EXPECT_NE(text.find("\nVolume = 37\n"), std::string::npos) << text;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other.uid) << "written by another thread";

    // A file only root may read: the calling thread cannot read it to keep the
    // user's text, so it is left as it is and the save fails.
    ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const std::string before = startup_rig::read_text(path);
    testing::internal::CaptureStderr();
    on_a_thread_as(other, [&] {
        runtime_settings.Volume = 38;
        saved = window_save_config();
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot write the settings file " + path + ": " + std::strerror(EACCES) + "\n");
    EXPECT_FALSE(saved) << "read by another thread";
    EXPECT_EQ(startup_rig::read_text(path), before);
    window_options_reset();
    runtime_settings_reset(&runtime_settings);
}

// The in-game menu switches VSync: by the time the control port answers the
// key that switched it, config.ini holds the new value.
TEST(ConfigIniSave, AMenuChangeIsInConfigIniWhenItsAnswerComes) {
    using namespace port_e2e;
    const std::vector<std::string> path = menu_path_to_vsync_row();
    ASSERT_FALSE(path.empty()) << "no VSync row on the menu's Graphics page";
    window_rig::Scratch s;
    const std::string config = s.file("config.ini");
    window_rig::write_text(config, "[Display]\nVSync = 0\n");
    kt::ControlClient game(KESTROVA_GAME_EXE, s.path());
    ASSERT_TRUE(game.start()) << game.why();
    EXPECT_EQ(ask(game, R"({"cmd":"menu","open":true})")["open"], true);
    for (const std::string& nav : path) EXPECT_EQ(ask(game, R"({"cmd":"menu","nav":")" + nav + "\"}")["ok"], true);
    for (const char* want : {"\nVSync = 1\n", "\nVSync = 0\n", "\nVSync = 1\n"}) {
        EXPECT_EQ(ask(game, R"({"cmd":"menu","nav":"accept"})")["open"], true);
        const std::string text = window_rig::read_text(config);
        EXPECT_NE(text.find(want), std::string::npos) << want << "--- in ---\n" << text;
    }
    EXPECT_EQ(game.quit(), 0) << game.err();
}
