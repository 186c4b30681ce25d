// The launcher's command-line switches at the window's start-up: --launcher
// brings the launcher back over "Skip launcher on boot" and the no-launcher
// variable, --skip-launcher and --no-launcher skip it whatever the settings say,
// and a content error offers no way back while no box can be shown on a
// headless driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/startup_rig.h"
#include "window/settings.h"
#include "window/window_entry.h"

namespace {

using startup_rig::EnvVar;
using startup_rig::ScratchDir;

class LauncherEntrySwitch : public ::testing::Test {
protected:
    void SetUp() override {
        fake_launcher::reset();
        window_options_reset();
        config_ = dir_.file("config.ini");
        ASSERT_EQ(window_parse_option("--config", config_.c_str()), 0);
        cart_ = dir_.file("game.nes");
        startup_rig::write_cartridge(cart_);
    }

    ScratchDir dir_;
    std::string config_;
    std::string cart_;
};

TEST_F(LauncherEntrySwitch, SwitchWinsOverTheSettingAndTheVariable) {
    struct Case {
        int launcher_switch;   // 0 none, 1 --launcher, 2 --skip-launcher / --no-launcher
        const char* variable;  // TARVIK_NO_LAUNCHER, null: unset
        bool skip_setting;
        bool launcher_runs;
    };
    const std::vector<Case> cases = {
        {0, nullptr, false, true}, {0, nullptr, true, false},  {0, "1", false, false}, {1, nullptr, true, true},
        {1, "1", true, true},      {2, nullptr, false, false}, {2, "0", false, false},
    };
    for (const Case& c : cases) {
        EnvVar env("TARVIK_NO_LAUNCHER", c.variable);
        fake_launcher::reset();
        window_options_reset();
        ASSERT_EQ(window_parse_option("--config", config_.c_str()), 0);
        window_options.launcher_switch = c.launcher_switch;
        startup_rig::write_text(config_, c.skip_setting ? "[Launcher]\nSkipLauncher = 1\n" : "");
        const char* content = cart_.c_str();
        WindowHleSettings hle;
        const char* bios = nullptr;
        testing::internal::CaptureStderr();
        EXPECT_EQ(window_startup(&content, nullptr, &hle, &bios), 0);
        testing::internal::GetCapturedStderr();
        const std::string where =
            std::to_string(c.launcher_switch) + (c.variable ? c.variable : "-") + (c.skip_setting ? "skip" : "");
        EXPECT_EQ(fake_launcher::calls().size(), c.launcher_runs ? 1u : 0u) << where;
        EXPECT_EQ(window_options.launcher_shown, c.launcher_runs ? 1 : 0) << where;
        // The switch is for this run: the skip setting is written back as it was.
        EXPECT_EQ(startup_rig::read_text(config_).find("\nSkipLauncher = 1\n") != std::string::npos, c.skip_setting)
            << where;
    }
}

TEST_F(LauncherEntrySwitch, NoWayBackWithoutABox) {
    EnvVar driver("SDL_VIDEODRIVER", "dummy");
    for (int shown : {0, 1}) {
        window_options.launcher_shown = static_cast<u8>(shown);
        EXPECT_EQ(window_load_error("Cannot start game", "no"), 0) << shown;
    }
}

}  // namespace
