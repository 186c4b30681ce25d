// The launcher entry's hand-back, driven through a fake window: which result
// each ending gives, what goes back into the settings record and the content
// buffer, and when the window size is written.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/core/launcher_entry.h"
#include "launcher/core/launcher_util.h"
#include "launcher/core/snes_config.h"
#include "tests/launcher/support/scratch.h"

namespace {

struct FakeWindow {
    bool open_ok = true;
    int opened = 0, closed = 0, selftest = 0;
    int32_t width = 1000, height = 700;  // logical size at the end
    int32_t asked_w = 0, asked_h = 0;
    std::string title;
    std::string theme_bg;
    std::function<int32_t(LauncherModel*)> run;
    // What the entry handed to the icon and binding slots ("null" for none).
    std::vector<std::string> icons, bound;
};

std::string or_null(const char* s) { return s ? s : "null"; }

LauncherWindowOps ops_for(FakeWindow& w) {
    LauncherWindowOps ops{};
    ops.ctx = &w;
    ops.open = [](void* c, const char* title, int32_t width, int32_t height) {
        auto* f = static_cast<FakeWindow*>(c);
        ++f->opened;
        f->title = title;
        f->asked_w = width;
        f->asked_h = height;
        return f->open_ok;
    };
    ops.set_icon = [](void* c, const char* path) { static_cast<FakeWindow*>(c)->icons.push_back(or_null(path)); };
    ops.bind_inputs = [](void* c, LauncherModel*, const char* config, const char* keybinds) {
        static_cast<FakeWindow*>(c)->bound.push_back(or_null(config) + " " + or_null(keybinds));
    };
    ops.run = [](void* c, LauncherModel* m, const LauncherTheme* t) {
        auto* f = static_cast<FakeWindow*>(c);
        f->theme_bg = std::to_string(t->bg.r);
        return f->run ? f->run(m) : int32_t(LAUNCHER_ACTION_CLOSE);
    };
    ops.logical_size = [](void* c, int32_t* w, int32_t* h) {
        *w = static_cast<FakeWindow*>(c)->width;
        *h = static_cast<FakeWindow*>(c)->height;
    };
    ops.close = [](void* c) { ++static_cast<FakeWindow*>(c)->closed; };
    return ops;
}

class LauncherEntryCore : public testing::Test {
protected:
    lt::TempDir dir;
    std::string config = dir.file("config.ini");
    std::string selection = dir.file("rom.cfg");
    ZindelLauncherCGameDesc desc{};
    LauncherSettings settings{};
    FakeWindow window;
    char out[64];
    void SetUp() override {
        desc.console_id = "nes";
        desc.config_path = config.c_str();
        desc.selection_file = selection.c_str();
        settings.volume = 40;
        std::memset(settings.netplay_session, 0x5A, sizeof settings.netplay_session);
        std::strcpy(out, "unchanged");
    }
    int32_t run(const char* content = nullptr, int32_t out_size = 64) {
        LauncherWindowOps ops = ops_for(window);
        return launcher_run_with(&ops, nullptr, &settings, &desc, ".", content, out, out_size);
    }
};

TEST_F(LauncherEntryCore, PlayHandsBackTheContentToStart) {
    struct PlayCase {
        const char* name;
        const char* model_path;    // what the launcher selected
        const char* patched_path;  // a prepared patched copy
        const char* argument;
        const char* expected;
    };
    const PlayCase cases[] = {
        {"effective path", "/roms/chosen.nes", "", "/roms/arg.nes", "/roms/chosen.nes"},
        {"patched copy first", "/roms/chosen.nes", "/cache/patched.nes", nullptr, "/cache/patched.nes"},
        {"argument", "", "", "/roms/arg.nes", "/roms/arg.nes"},
        {"nothing", "", "", nullptr, ""},
    };
    for (const PlayCase& c : cases) {
        window.run = [&](LauncherModel* m) {
            lc_copy(m->content_path, c.model_path);
            lc_copy(m->patched_rom_path, c.patched_path);
            m->settings.volume = 90;
            m->settings.netplay_session[0] = 0x33;
            return int32_t(LAUNCHER_ACTION_PLAY);
        };
        EXPECT_EQ(run(c.argument), LAUNCHER_RESULT_PLAY) << c.name;
        EXPECT_STREQ(out, c.expected) << c.name;
        EXPECT_EQ(settings.volume, 90) << c.name;
        EXPECT_EQ(settings.netplay_session[0], 0x33) << c.name << ": only a close clears the session";
    }
    EXPECT_EQ(window.title, "Launcher");
}

TEST_F(LauncherEntryCore, ContentThatDoesNotFitIsRefusedNotCut) {
    window.run = [](LauncherModel* m) {
        lc_copy(m->content_path, "/a/path/of/thirty/characters.x");
        return int32_t(LAUNCHER_ACTION_PLAY);
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(nullptr, 16), LAUNCHER_RESULT_UNAVAILABLE);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(out, "");
    EXPECT_NE(err.find("does not fit the caller's buffer (16 bytes)"), std::string::npos) << err;
}

TEST_F(LauncherEntryCore, RestartKeepsTheRebuiltProgram) {
    window.run = [](LauncherModel* m) {
        lc_copy(m->rebuilt_exe_path, "/build/kestrova-new");
        return int32_t(LAUNCHER_ACTION_RESTART);
    };
    EXPECT_EQ(run("/roms/a.nes"), LAUNCHER_RESULT_RESTART);
    EXPECT_STREQ(out, "/roms/a.nes");
    char target[64];
    EXPECT_EQ(launcher_restart_target(target, sizeof target), 1);
    EXPECT_STREQ(target, "/build/kestrova-new");
    char small[8] = "x";
    testing::internal::CaptureStderr();
    EXPECT_EQ(launcher_restart_target(small, sizeof small), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("does not fit"), std::string::npos);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(launcher_restart_target(nullptr, 64), 0);
    EXPECT_EQ(launcher_restart_target(target, 0), 0);

    window.run = [](LauncherModel*) { return int32_t(LAUNCHER_ACTION_RESTART); };
    EXPECT_EQ(run("/roms/a.nes"), LAUNCHER_RESULT_RESTART) << "restart without a rebuilt program";
    EXPECT_EQ(launcher_restart_target(target, sizeof target), 0) << "each run starts with no restart path";
}

TEST_F(LauncherEntryCore, QuitHandsNothingBack) {
    window.run = [](LauncherModel* m) {
        m->quit_requested = 1;
        m->settings.volume = 99;
        lc_copy(m->content_path, "/roms/x.nes");
        return int32_t(LAUNCHER_ACTION_PLAY);
    };
    LauncherSettings before = settings;
    EXPECT_EQ(run("/roms/a.nes"), LAUNCHER_RESULT_QUIT);
    EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0);
    EXPECT_STREQ(out, "unchanged");
    EXPECT_EQ(window.closed, 1);
}

TEST_F(LauncherEntryCore, CloseHandsSettingsBackAndClearsTheSession) {
    window.run = [](LauncherModel* m) {
        m->settings.volume = 12;
        std::memset(m->settings.netplay_session, 0x33, sizeof m->settings.netplay_session);
        return int32_t(LAUNCHER_ACTION_CLOSE);
    };
    EXPECT_EQ(run("/roms/a.nes"), LAUNCHER_RESULT_CLOSED);
    EXPECT_EQ(settings.volume, 12);
    for (uint8_t b : settings.netplay_session) ASSERT_EQ(b, 0);
    EXPECT_STREQ(out, "unchanged");
}

TEST_F(LauncherEntryCore, WindowSizeFileAroundTheRun) {
    lt::write_file(dir.file("launcher-window.ini"), "logical_width=900\nlogical_height=700\n");
    window.width = 1300;
    window.height = 850;
    run();
    EXPECT_EQ(window.asked_w, 900);
    EXPECT_EQ(window.asked_h, 700);
    EXPECT_EQ(lt::read_file(dir.file("launcher-window.ini")),
              "# Launcher dimensions in logical UI units.\nlogical_width=1300\nlogical_height=850\n");
    EXPECT_EQ(window.theme_bg, std::to_string(0.051f)) << "the nes theme";

    window.width = 150;
    run();
    EXPECT_NE(lt::read_file(dir.file("launcher-window.ini")).find("logical_width=1300"), std::string::npos)
        << "a window under 200 units is not written back";
}

// The settings screen's "saved when you press Play" notice belongs to the
// 16-bit console, whose config.ini keys the launcher writes back itself.
TEST_F(LauncherEntryCore, SaveOnPlayNoticeOnlyForThe16BitConsole) {
    struct Case {
        const char* system_name;
        bool with_desc;
        uint8_t flag;
    };
    const Case cases[] = {{"SUPER NINTENDO", true, 1},
                          {"super nintendo", true, 1},
                          {"NINTENDO ENTERTAINMENT SYSTEM", true, 0},
                          {nullptr, true, 0},
                          {nullptr, false, 0}};
    for (const Case& c : cases) {
        desc.system_name = c.system_name;
        int32_t flag = -1;
        window.run = [&](LauncherModel* m) {
            flag = m->settings_flag;
            return int32_t(LAUNCHER_ACTION_CLOSE);
        };
        LauncherWindowOps ops = ops_for(window);
        launcher_run_with(&ops, nullptr, &settings, c.with_desc ? &desc : nullptr, ".", nullptr, out, 64);
        EXPECT_EQ(flag, c.flag) << or_null(c.system_name) << (c.with_desc ? "" : " without a description");
    }
}

// The description's icon and binding file reach the window and the binding
// layer; without them (and without a description) both get null.
TEST_F(LauncherEntryCore, IconAndKeybindsPathsFromTheDescription) {
    std::string keybinds = dir.file("pads.ini");
    desc.icon_path = "/assets/icon.png";
    desc.keybinds_path = keybinds.c_str();
    run();
    desc.icon_path = nullptr;
    desc.keybinds_path = nullptr;
    run();
    LauncherWindowOps ops = ops_for(window);
    launcher_run_with(&ops, nullptr, &settings, nullptr, ".", nullptr, out, 64);
    EXPECT_EQ(window.icons, (std::vector<std::string>{"/assets/icon.png", "null", "null"}));
    EXPECT_EQ(window.bound, (std::vector<std::string>{config + " " + keybinds, config + " null", "null null"}));
}

// A host that has already read its config.ini asks the launcher not to read it
// again over the settings it hands in.
TEST_F(LauncherEntryCore, SkipConfigLoadKeepsTheHandedSettings) {
    lt::write_file(config, "[Sound]\nVolume = 80\n");
    desc.system_name = "SUPER NINTENDO";
    int32_t seen = -1;
    window.run = [&](LauncherModel* m) {
        seen = m->settings.volume;
        return int32_t(LAUNCHER_ACTION_CLOSE);
    };
    struct Case {
        int32_t skip;
        int32_t volume;
    };
    for (const Case& c : {Case{1, 40}, Case{0, 80}}) {
        settings.volume = 40;
        desc.skip_config_load = c.skip;
        run();
        EXPECT_EQ(seen, c.volume) << "skip_config_load " << c.skip;
    }
}

TEST_F(LauncherEntryCore, NoWindowNoModelNoFile) {
    window.open_ok = false;
    bool ran = false;
    window.run = [&](LauncherModel*) {
        ran = true;
        return int32_t(LAUNCHER_ACTION_PLAY);
    };
    LauncherSettings before = settings;
    EXPECT_EQ(run("/roms/a.nes"), LAUNCHER_RESULT_UNAVAILABLE);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(lt::file_exists(dir.file("launcher-window.ini")));
    EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0);

    window.open_ok = true;
    LauncherWindowOps ops = ops_for(window);
    ops.picker_selftest = [](void* c) -> int32_t { return ++static_cast<FakeWindow*>(c)->selftest; };
    int opened = window.opened;
    EXPECT_EQ(launcher_run_with(&ops, "t", &settings, &desc, ".", nullptr, out, 64), LAUNCHER_RESULT_UNAVAILABLE);
    EXPECT_EQ(window.opened, opened) << "the picker self test ends the run before the window";
}

}  // namespace
