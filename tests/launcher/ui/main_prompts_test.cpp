// The main window's confirmations on a hidden launcher window, each opened the
// way a user opens it (PLAY with a BIOS the build lacks, the footer's skip box
// and Restore Defaults) or by its launcher operation (the FMV rebuilds), read
// back from the frame's text and picture, and answered by its buttons.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/core/jobs.h"
#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/core/selection.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/shell/launcher_shell.h"
#include "tests/launcher/stubs/job_callbacks_stub.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/scratch.h"
#include "tests/launcher/support/theme_in_use.h"

namespace {

constexpr int kWidth = 1100;
constexpr int kHeight = 880;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

lt::Rgb rgb(const LauncherColour& c) { return lt::png_colour_of(c.r, c.g, c.b); }

using Tweak = std::function<void(ZindelLauncherCGameDesc&)>;

// The real main window over a host description of the job stubs; the
// remembered-selection files go to a folder of the test's own.
class MainWindowRig {
public:
    explicit MainWindowRig(const Tweak& tweak = nullptr) {
        char cwd[4096];
        saved_cwd_ = getcwd(cwd, sizeof cwd) ? cwd : "";
        if (chdir(home_.path().c_str()) != 0) ADD_FAILURE() << "chdir " << home_.path();
        zui_selection_set_exe_folder(home_.path().c_str());
        JobCallbackStub::reset();
        desc_ = JobCallbackStub::description();
        if (tweak) tweak(desc_);
        opened_ = rig_.open(kWidth, kHeight);
        zui_model_init(&rig_.model(), nullptr, &desc_, nullptr);
    }
    ~MainWindowRig() {
        JobCallbackStub::release_all();
        zui_job_wait(&rig_.model());
        zui_selection_set_exe_folder(nullptr);
        if (!saved_cwd_.empty() && chdir(saved_cwd_.c_str()) != 0) ADD_FAILURE() << "chdir back";
    }
    bool opened() const { return opened_; }
    LauncherModel& m() { return rig_.model(); }
    lt::GuiRig& rig() { return rig_; }

    // Every frame draws the main window inside a covering window of the
    // test's own that takes no input; with `log`, its text goes to `out`.
    void frame(bool log = false, std::string* out = nullptr) {
        auto draw = [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("##prompts_cover", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
            draw_launcher_window(&rig_.model(), theme, float(kWidth));
            ImGui::End();
        };
        if (log)
            *out = rig_.logged(draw, false);
        else
            rig_.frame(draw);
    }
    void frames(int n) {
        for (int k = 0; k < n; ++k) frame();
    }
    // The text of one frame: the window and the first popup drawn in it.
    std::string text() {
        std::string t;
        frame(true, &t);
        return t;
    }

    void move(ImVec2 at) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(rig_.platform().window);
        e.motion.x = int(at.x);
        e.motion.y = int(at.y);
        rig_.push(e);
    }
    void button(bool down, ImVec2 at) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(rig_.platform().window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = int(at.x);
        e.button.y = int(at.y);
        rig_.push(e);
    }
    void click(ImVec2 at) {
        move(at);
        frame();
        button(true, at);
        frame();
        button(false, at);
        frames(3);
    }

    // The centre of the footer's control row (46 high, 22.25 under the bar's
    // 1.5 line, which follows the page body ending 92 above the content's end).
    float footer_y() const {
        const ImGuiStyle& st = ImGui::GetStyle();
        return float(kHeight) - st.WindowPadding.y - 92.0f + st.ItemSpacing.y + 1.5f + 22.25f + 23.0f;
    }
    ImVec2 play() const { return ImVec2(float(kWidth) - ImGui::GetStyle().WindowPadding.x - 105.0f, footer_y()); }
    ImVec2 footer_left(float dx) const { return ImVec2(ImGui::GetStyle().WindowPadding.x + dx, footer_y()); }

    // The centre of button `index` of a popup's last row, the buttons `widths`
    // wide (a height of 0 is the frame height).
    static ImVec2 row_button(const char* title, const std::vector<float>& widths, int index, float height) {
        ImGuiWindow* w = ImGui::FindWindowByName(title);
        if (!w) {
            ADD_FAILURE() << "no popup " << title;
            return ImVec2(-1, -1);
        }
        const ImGuiStyle& st = ImGui::GetStyle();
        float h = height > 0.0f ? height : ImGui::GetFrameHeight();
        float x = w->Pos.x + st.WindowPadding.x;
        for (int i = 0; i < index; ++i) x += widths[size_t(i)] + st.ItemSpacing.x;
        return ImVec2(x + widths[size_t(index)] * 0.5f, w->Pos.y + w->Size.y - st.WindowPadding.y - h * 0.5f);
    }
    // The popup's rectangle, clipped to the window.
    static ImRect popup_rect(const char* title) {
        ImGuiWindow* w = ImGui::FindWindowByName(title);
        if (!w) return ImRect();
        ImRect r(w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y));
        r.ClipWith(ImRect(0, 0, float(kWidth), float(kHeight)));
        return r;
    }

    LauncherTheme theme = launcher_theme_for("nes");

private:
    lt::ThemeInUse theme_in_use_{theme};
    lt::TempDir home_;
    std::string saved_cwd_;
    lt::GuiRig rig_;
    ZindelLauncherCGameDesc desc_{};
    bool opened_ = false;
};

// A selected ROM of known size and a chosen retail BIOS the build does not
// contain: PLAY is lit and asks about the BIOS first.
void unbuilt_bios(LauncherModel& m, const char* content_path) {
    m.bios_required = 1;
    m.bios_needs_build = 1;
    m.bios_usable = 0;
    m.content_selected = 1;
    std::snprintf(m.content_path, sizeof m.content_path, "%s", content_path);
    std::snprintf(m.size_text, sizeof m.size_text, "%s", "1.00 MB (8 Mbit)");
    std::snprintf(m.settings.bios_path, sizeof m.settings.bios_path, "%s", "/bios/retail-v2.bin");
    std::snprintf(m.bios_message, sizeof m.bios_message, "%s",
                  "This retail BIOS is not compiled into the current build. Generate & rebuild to add it (or Use "
                  "OpenBIOS).");
}

const char* const kPlayTitle = "BIOS not ready to Play";
const std::vector<float> kBiosButtons = {200.0f, 130.0f, 100.0f};

// ---- "BIOS not ready to Play" ------------------------------------------------

// PLAY opens the prompt; each answer does what its button says and the
// prompt closes; a flag cleared elsewhere (a finished wizard step) closes it too.
TEST(MainPagePrompts, PlayWithAnUnbuiltBiosAsksAndEachAnswerActs) {
    struct Case {
        const char* name;
        bool host_prepares;  // the host can prepare the BIOS itself
        int button;          // -1: the flag is cleared by another operation
        std::string bios_after;
        const char* job_call;  // the host job the answer started, "" none
    };
    const Case cases[] = {
        {"Cancel keeps the selection", false, 2, "/bios/retail-v2.bin", ""},
        {"Use OpenBIOS", false, 1, "", ""},
        {"Generate & rebuild prepares the disc", false, 0, "/bios/retail-v2.bin", "discp:/games/kestrova.nes"},
        {"the host's prepare button", true, 0, "/bios/retail-v2.bin", "bios:/bios/retail-v2.bin"},
        {"another step clears the flag", false, -1, "/bios/retail-v2.bin", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowRig w([&](ZindelLauncherCGameDesc& d) {
            if (!c.host_prepares) {
                d.bios_prepare = nullptr;
            } else {
                d.bios_prepare_text = "Compile the BIOS you chose, once, on this machine.";
                d.bios_prepare_button = "Build my BIOS";
            }
        });
        ASSERT_TRUE(w.opened());
        LauncherModel& m = w.m();
        unbuilt_bios(m, "/games/kestrova.nes");
        w.frames(2);
        EXPECT_FALSE(has(w.text(), kPlayTitle));
        w.click(w.play());
        ASSERT_EQ(m.bios_play_prompt, 1) << "PLAY asks first";
        EXPECT_EQ(m.action, LAUNCHER_ACTION_NONE) << "and does not start the game";
        std::string text = w.text();
        EXPECT_TRUE(has(text, kPlayTitle)) << text;
        if (c.host_prepares) {
            EXPECT_TRUE(has(text, "Compile the BIOS you chose, once, on this machine.")) << text;
            EXPECT_TRUE(has(text, "Build my BIOS")) << text;
            EXPECT_FALSE(has(text, "Generate & rebuild\xE2\x80\xA6")) << text;
        } else {
            EXPECT_TRUE(has(text,
                            "The selected retail BIOS is not compiled into this build. Generate & rebuild with "
                            "it (same disc and toolchain), switch to OpenBIOS to Play without rebuilding, or "
                            "cancel and keep the current selection."))
                << text;
            EXPECT_TRUE(has(text, "Generate & rebuild\xE2\x80\xA6")) << text;
        }
        EXPECT_TRUE(has(text, "Current selection: /bios/retail-v2.bin")) << text;
        EXPECT_TRUE(has(text, "This retail BIOS is not compiled into the current build.")) << "the BIOS message";
        EXPECT_TRUE(has(text, "Use OpenBIOS")) << text;
        EXPECT_TRUE(has(text, "Cancel")) << text;

        if (c.button >= 0)
            w.click(MainWindowRig::row_button(kPlayTitle, kBiosButtons, c.button, 32.0f));
        else
            zui_close_bios_prompt(&m);
        zui_job_wait(&m);
        EXPECT_EQ(m.bios_play_prompt, 0);
        EXPECT_EQ(std::string(m.settings.bios_path), c.bios_after);
        std::string calls;
        for (const std::string& call : JobCallbackStub::calls) calls += call;
        EXPECT_EQ(calls, c.job_call);
        EXPECT_EQ(m.action, LAUNCHER_ACTION_NONE);
        w.frames(2);
        EXPECT_FALSE(has(w.text(), kPlayTitle)) << "the prompt closed";
    }
}

// "Generate & rebuild…" needs a disc preparation callback (either form) and a
// chosen content path; greyed, it says why and a click starts nothing.
TEST(MainPagePrompts, BiosPromptGreysGenerateWithItsReason) {
    struct Case {
        const char* name;
        bool disc_prepare;
        const char* content_path;
        const char* tip;
    };
    const Case cases[] = {
        {"no disc preparation (a rebuild alone generates nothing)", false, "/games/kestrova.nes",
         "Generate is unavailable (project/SDK not found).\nLaunch from Halden, or run the game from its source tree "
         "(src/current)."},
        {"no content path", true, "", "Select a disc image first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowRig w([&](ZindelLauncherCGameDesc& d) {
            d.bios_prepare = nullptr;
            if (!c.disc_prepare) d.disc_prepare_progress = nullptr;
        });
        ASSERT_TRUE(w.opened());
        LauncherModel& m = w.m();
        unbuilt_bios(m, c.content_path);
        w.frames(2);
        w.click(w.play());
        ASSERT_EQ(m.bios_play_prompt, 1);
        w.frames(1);
        ImVec2 generate = MainWindowRig::row_button(kPlayTitle, kBiosButtons, 0, 32.0f);
        w.move(generate);
        w.frames(2);
        std::string text = w.text();
        EXPECT_TRUE(has(text, c.tip)) << text;
        w.click(generate);
        zui_job_wait(&m);
        EXPECT_EQ(m.bios_play_prompt, 1) << "the greyed button does nothing";
        EXPECT_TRUE(JobCallbackStub::calls.empty());
        EXPECT_EQ(m.bios_rebuild_route, 0);
    }
    // With no BIOS file chosen the selection reads OpenBIOS.
    MainWindowRig w;
    ASSERT_TRUE(w.opened());
    zui_open_bios_prompt(&w.m());
    w.frames(2);
    EXPECT_TRUE(has(w.text(), "Current selection: OpenBIOS"));
}

// ---- FMV rebuilds ------------------------------------------------------------

struct FmvCase {
    const char* title;
    void (*open)(LauncherModel*);
    const uint8_t LauncherModel::*flag;
    const char* lines[3];
    const char* confirm;
    float confirm_width;
    const char* job_call;
};

const FmvCase kFmv[] = {
    {"Optimize FMV Playback?",
     zui_open_fmv_optimize_prompt,
     &LauncherModel::fmv_optimize_prompt,
     {"This will rebuild an instrumented binary, run the intro FMV in PGO training mode (video window open "
      "\xE2\x80\x94 do not close or interact with it), then rebuild the game with those profiles. Existing "
      "generated C is reused; the setup wizard is not run.",
      "Expect several minutes. Keep this launcher open until training finishes, then the optimized binary relaunches.",
      "Each peer may run this independently for rollback netplay. Digests must still match."},
     "Start training",
     160.0f,
     "fmvopt:/games/disc.cue"},
    {"Apply FMV Timing Opt?",
     zui_open_fmv_timing_prompt,
     &LauncherModel::fmv_timing_prompt,
     {"This regenerates game C from game.toml (including load_charge_batch for VLC leaves), then rebuilds. It does not "
      "disable load-delay and does not run PGO training.",
      "Expect a few minutes for generate + rebuild. The launcher will relaunch the new binary when done.",
      "Both peers need the same load_charge_batch setting for matching rollback digests."},
     "Generate & rebuild",
     180.0f,
     "fmvtime:/games/disc.cue"},
};

// Text wrapped over lines comes back from the log with line breaks for spaces.
std::string unwrapped(std::string text) {
    for (char& ch : text)
        if (ch == '\n') ch = ' ';
    return text;
}

TEST(MainPagePrompts, FmvPromptsStartTheirRebuildOrCancelWithNothingStarted) {
    for (const FmvCase& f : kFmv) {
        for (bool confirm : {true, false}) {
            SCOPED_TRACE(std::string(f.title) + (confirm ? " confirmed" : " cancelled"));
            MainWindowRig w;
            ASSERT_TRUE(w.opened());
            LauncherModel& m = w.m();
            m.content_selected = 1;
            std::snprintf(m.content_path, sizeof m.content_path, "%s", "/games/disc.cue");
            std::snprintf(m.size_text, sizeof m.size_text, "%s", "512 MB");
            f.open(&m);
            ASSERT_EQ(m.*f.flag, 1);
            w.frames(2);
            std::string text = unwrapped(w.text());
            EXPECT_TRUE(has(text, f.title)) << text;
            for (const char* line : f.lines) EXPECT_TRUE(has(text, line)) << line << "\n" << text;
            EXPECT_TRUE(has(text, f.confirm)) << text;
            w.click(MainWindowRig::row_button(f.title, {f.confirm_width, 100.0f}, confirm ? 0 : 1, 32.0f));
            zui_job_wait(&m);
            EXPECT_EQ(m.*f.flag, 0);
            std::string calls;
            for (const std::string& call : JobCallbackStub::calls) calls += call;
            EXPECT_EQ(calls, confirm ? f.job_call : "");
            EXPECT_EQ(m.disc_message[0], '\0') << m.disc_message;
            w.frames(2);
            EXPECT_FALSE(has(w.text(), f.title)) << "the prompt closed";
        }
    }
}

// ---- Colours -----------------------------------------------------------------

// Rows of the region holding at least two pixels near the colour.
std::vector<int> rows_with(const lt::PngPicture& pic, const ImRect& r, lt::Rgb colour) {
    std::vector<int> rows;
    for (int y = int(r.Min.y); y < int(r.Max.y); ++y)
        if (lt::png_region_share(pic, int(r.Min.x), y, int(r.GetWidth()), 1, colour, 24) * r.GetWidth() >= 2.0)
            rows.push_back(y);
    return rows;
}

// The notes of the BIOS and FMV prompts stand in their theme colours, in the
// order the prompt gives them: secondary text (12) and warning (14).
TEST(MainPagePrompts, NotesInTheirThemeColoursInOrder) {
    struct Case {
        const char* title;
        std::function<void(LauncherModel&)> open;
        bool warning_first;
    };
    const Case cases[] = {
        {kPlayTitle,
         [](LauncherModel& m) {
             unbuilt_bios(m, "/games/kestrova.nes");
             zui_open_bios_prompt(&m);
         },
         false},
        {kFmv[0].title,
         [](LauncherModel& m) {
             m.content_selected = 1;
             zui_open_fmv_optimize_prompt(&m);
         },
         true},
        {kFmv[1].title,
         [](LauncherModel& m) {
             m.content_selected = 1;
             zui_open_fmv_timing_prompt(&m);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MainWindowRig w;
        ASSERT_TRUE(w.opened());
        c.open(w.m());
        lt::PngPicture pic = w.rig().shot([&] { draw_launcher_window(&w.m(), w.theme, float(kWidth)); }, 3, false);
        ASSERT_TRUE(pic.ok());
        ImRect r = MainWindowRig::popup_rect(c.title);
        ASSERT_GT(r.GetWidth(), 300.0f);
        std::vector<int> warn = rows_with(pic, r, rgb(w.theme.warn));
        std::vector<int> muted = rows_with(pic, r, rgb(w.theme.text_muted));
        ASSERT_GE(warn.size(), 6u) << "a line in the warning colour";
        ASSERT_GE(muted.size(), 6u) << "a line in the secondary-text colour";
        if (c.warning_first)
            EXPECT_LT(warn.back(), muted.front());
        else
            EXPECT_LT(muted.back(), warn.front());
    }
}

// ---- Placement ---------------------------------------------------------------

// Every prompt opens centred on the window; once open it stays where the user
// drags it by its title.
TEST(MainPagePrompts, OpenCentredAndStayWhereDragged) {
    struct Case {
        const char* title;
        void (*open)(LauncherModel*);
    };
    const Case cases[] = {
        {kPlayTitle, zui_open_bios_prompt},
        {kFmv[0].title, zui_open_fmv_optimize_prompt},
        {kFmv[1].title, zui_open_fmv_timing_prompt},
        {"Skip the launcher on boot?", zui_toggle_skip_launcher},
        {"Restore default settings?",
         [](LauncherModel* m) {
             m->has_default_settings = 1;
             zui_request_restore_defaults(m);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MainWindowRig w;
        ASSERT_TRUE(w.opened());
        c.open(&w.m());
        w.frames(3);
        ImGuiWindow* win = ImGui::FindWindowByName(c.title);
        ASSERT_NE(win, nullptr);
        EXPECT_NEAR(win->Pos.x + win->Size.x * 0.5f, kWidth * 0.5f, 1.5f);
        EXPECT_NEAR(win->Pos.y + win->Size.y * 0.5f, kHeight * 0.5f, 1.5f);
        ImVec2 before = win->Pos;
        // The SDL back end holds a button only while press events keep coming.
        ImVec2 from(win->Pos.x + 40.0f, win->Pos.y + ImGui::GetFrameHeight() * 0.5f);
        w.move(from);
        w.frame();
        for (int k = 0; k <= 4; ++k) {
            ImVec2 at(from.x - 15.0f * float(k), from.y + 10.0f * float(k));
            w.move(at);
            w.button(true, at);
            w.frame();
        }
        w.button(false, ImVec2(from.x - 60.0f, from.y + 40.0f));
        w.frames(3);
        win = ImGui::FindWindowByName(c.title);
        EXPECT_NEAR(win->Pos.x, before.x - 60.0f, 2.0f) << "dragged left";
        EXPECT_NEAR(win->Pos.y, before.y + 40.0f, 2.0f) << "and down";
    }
}

// ---- Skip the launcher and Restore Defaults -----------------------------------

// The footer's control opens the confirmation; its confirm button changes the
// setting, Cancel leaves every setting as it was; both close the dialog.
TEST(MainPagePrompts, FooterConfirmationsChangeTheSettingOnlyWhenConfirmed) {
    struct Case {
        const char* title;
        int screen;
        float opener_dx;  // the footer control's centre from the content's left edge
        const char* text;
        const char* confirm;
        float confirm_width;
    };
    const Case cases[] = {
        {"Skip the launcher on boot?", LAUNCHER_SCREEN_DASHBOARD, 16.0f,
         "The launcher will no longer appear - the game boots straight in. Run with \"--launcher\" or set "
         "\"SkipLauncher = 0\" in config.ini to bring it back.",
         "Skip on Boot", 140.0f},
        {"Restore default settings?", LAUNCHER_SCREEN_SETTINGS, 75.0f,
         "This resets display, audio, controller, and launcher choices. Your selected ROM, SRAM, and save states are "
         "not changed.",
         "Restore Defaults", 150.0f},
    };
    LauncherSettings defaults{};
    defaults.volume = 77;
    defaults.rewind_depth = 120;   // not a step of the depth cycle: restored as 50
    defaults.rewind_interval = 7;  // restored as 15
    defaults.run_ahead = 9;        // clamped to 4
    for (const Case& c : cases) {
        for (bool confirm : {true, false}) {
            SCOPED_TRACE(std::string(c.title) + (confirm ? " confirmed" : " cancelled"));
            MainWindowRig w([&](ZindelLauncherCGameDesc& d) { d.default_settings = &defaults; });
            ASSERT_TRUE(w.opened());
            LauncherModel& m = w.m();
            ASSERT_TRUE(zui_has_default_settings(&m));
            zui_set_screen(&m, c.screen);
            m.settings.volume = 10;
            m.settings.skip_launcher = 0;
            // The settings screen brings its rows' values into range as it
            // draws them; the footer's control is measured after that.
            w.frames(2);
            LauncherSettings before = m.settings;
            w.click(w.footer_left(c.opener_dx));
            std::string text = unwrapped(w.text());
            ASSERT_TRUE(has(text, c.title)) << text;
            EXPECT_TRUE(has(text, c.text)) << text;
            EXPECT_TRUE(has(text, c.confirm)) << text;
            EXPECT_EQ(std::memcmp(&before, &m.settings, sizeof before), 0) << "opening changes nothing";
            w.click(MainWindowRig::row_button(c.title, {120.0f, c.confirm_width}, confirm ? 1 : 0, 0.0f));
            EXPECT_EQ(m.skip_launcher_prompt, 0);
            EXPECT_EQ(m.restore_defaults_prompt, 0);
            if (!confirm) {
                EXPECT_EQ(std::memcmp(&before, &m.settings, sizeof before), 0) << "Cancel changes nothing";
            } else if (c.screen == LAUNCHER_SCREEN_DASHBOARD) {
                EXPECT_EQ(m.settings.skip_launcher, 1);
            } else {
                EXPECT_EQ(m.settings.volume, 77);
                EXPECT_EQ(m.settings.rewind_depth, 50);
                EXPECT_EQ(m.settings.rewind_interval, 15);
                EXPECT_EQ(m.settings.run_ahead, 4);
            }
            w.frames(2);
            EXPECT_FALSE(has(w.text(), c.title)) << "the dialog closed";
        }
    }
}

// With the setting on, the skip box turns it off at once; without host
// defaults Settings offers no Restore Defaults.
TEST(MainPagePrompts, SkipBoxTurnsOffWithoutAskingAndRestoreNeedsHostDefaults) {
    MainWindowRig w;
    ASSERT_TRUE(w.opened());
    LauncherModel& m = w.m();
    m.settings.skip_launcher = 1;
    w.frames(2);
    w.click(w.footer_left(16.0f));
    EXPECT_EQ(m.settings.skip_launcher, 0);
    EXPECT_EQ(m.skip_launcher_prompt, 0);
    EXPECT_FALSE(has(w.text(), "Skip the launcher on boot?"));
    ASSERT_FALSE(zui_has_default_settings(&m));
    zui_set_screen(&m, LAUNCHER_SCREEN_SETTINGS);
    w.frames(2);
    EXPECT_FALSE(has(w.text(), "Restore Defaults"));
    w.click(w.footer_left(75.0f));
    EXPECT_EQ(m.restore_defaults_prompt, 0);
}

}  // namespace
