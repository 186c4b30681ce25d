// The settings screen and its panels drawn on a hidden window: the column
// rule, which sections and rows each offer set shows and in what order, clicks
// reaching the option operations, the locked and greyed rows, the audio buffer
// slider's steps, the audio panel's rows and buffer block, and the system page.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/core/console_profiles.h"
#include "launcher/core/debug_script.h"
#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/setting_widgets.h"
#include "launcher/ui/pickers/picker_requests.h"
#include "launcher/ui/settings/settings_panels.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/theme_in_use.h"
#include "tests/launcher/ui/settings/buffer_provider.h"

namespace {

struct Row {
    std::string label;
    float x, y, w, h;
};
std::vector<Row> g_rows;
void observe(const char* label, float x, float y, float w, float h) { g_rows.push_back({label, x, y, w, h}); }

// Records the setting rows of the frames drawn while it lives.
struct RowSpy {
    RowSpy() {
        g_rows.clear();
        setting_row_observer = observe;
    }
    ~RowSpy() { setting_row_observer = nullptr; }
    void clear() { g_rows.clear(); }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const Row& r : g_rows) out.push_back(r.label);
        return out;
    }
    const Row* find(const std::string& label) const {
        for (const Row& r : g_rows)
            if (r.label == label) return &r;
        return nullptr;
    }
};

// The draw inside a window of the test's own at the origin, no padding, so
// content coordinates are screen coordinates.
void in_window(float w, float h, const std::function<void()>& fn) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(w, h));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    fn();
    ImGui::End();
}

// Runs a debug script over a number of frames of a draw. The script's end
// closes the model, so the action is cleared before and after.
void play(lt::GuiRig& rig, const std::string& script, const std::function<void()>& draw, int frames) {
    rig.model().action = LAUNCHER_ACTION_NONE;
    dbg_script_load(script.c_str());
    for (int k = 0; k < frames; ++k) rig.frame(draw);
    dbg_script_load(nullptr);  // nothing left over for the next test
    rig.model().action = LAUNCHER_ACTION_NONE;
}

std::string click_at(const ImVec2& p) {
    char step[64];
    std::snprintf(step, sizeof step, "click:%d,%d", int(std::lround(p.x)), int(std::lround(p.y)));
    return step;
}

// Clicks the given points one after another against a draw.
void click_run(lt::GuiRig& rig, const std::vector<ImVec2>& points, const std::function<void()>& draw) {
    std::string script = "wait:1";
    for (const ImVec2& p : points) script += ";" + click_at(p) + ";wait:2";
    play(rig, script, draw, 3 + 4 * int(points.size()));
}

ImVec2 control_point(const Row& r) {
    float dx = r.w < 24.0f ? r.w * 0.5f : 12.0f;
    return ImVec2(r.x + dx, r.y + r.h * 0.5f);
}

bool window_active(const char* part) {
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->Active && std::strstr(w->Name, part)) return true;
    return false;
}

ImGuiWindow* active_window(const char* part) {
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->Active && std::strstr(w->Name, part)) return w;
    return nullptr;
}

// The middle of item k of a popup holding n items of one line each.
float item_y(ImGuiWindow* popup, int k, int n) {
    float sp = GImGui->Style.ItemSpacing.y;
    float pitch = (popup->ContentSize.y + sp) / float(n);
    return popup->DC.CursorStartPos.y + pitch * float(k) + ImGui::GetTextLineHeight() * 0.5f;
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A model with only the display offers a case names.
void clear_offers(LauncherModel& m) {
    m.window_size_offered = m.renderer_offered = m.internal_resolution_offered = 0;
    m.antialiasing_offered = m.texture_filter_offered = m.fmv_filter_offered = m.screen_model_offered = 0;
    m.scanlines_offered = m.frame_interpolation_offered = m.rewind_offered = m.skip_fmv_offered = 0;
    m.vsync_offered = m.vrr_offered = m.integer_scale_offered = m.hd_textures_offered = 0;
    m.sharp_filter_offered = m.display_flag = m.affine_smoothing_offered = m.frame_blend_offered = 0;
    m.run_ahead_offered = m.custom_shader_offered = 0;
    m.layout_count = 0;
    m.aspect_labels = nullptr;
    m.aspect_count = 0;
    m.aspect_mask = 0;
    m.renderer_count = 0;
    m.render_thread_offered = 0;
}

// This game's offers: rewind, VSync and integer scaling.
void game_offers(LauncherModel& m) {
    clear_offers(m);
    m.rewind_offered = m.vsync_offered = m.integer_scale_offered = 1;
    m.settings.rewind_enabled = 1;
    m.settings.rewind_depth = 50;
    m.settings.rewind_interval = 15;
    m.settings.vsync = 1;
    m.settings.window_scale = 3;
}

LauncherTheme nes_theme() { return launcher_theme_for("nes"); }

// ---- settings screen --------------------------------------------------------

TEST(SettingsScreen, TwoColumnsExactlyWhenHalfTheWidthHoldsTheWidestRow) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(1400, 900));
    LauncherModel& m = rig.model();
    m.profile = &launcher_profile_nes;
    game_offers(m);
    float need = 0.0f;
    rig.frame([&] { in_window(10, 10, [&] { need = ImGui::CalcTextSize("Affine background smoothing").x; }); });
    float edge = 2.0f * (need + 198.0f) + t.space_md;  // H = (W - gap) / 2 >= text + 150 + 3 gap
    struct Case {
        float width;
        bool two;
    } cases[] = {{std::ceil(edge), true}, {std::floor(edge) - 1.0f, false}, {1300.0f, true}, {600.0f, false}};
    for (const Case& c : cases) {
        RowSpy spy;
        for (int k = 0; k < 3; ++k) {
            spy.clear();
            rig.frame([&] { in_window(c.width, 880, [&] { draw_settings_screen(&m, t); }); });
        }
        EXPECT_EQ(settings_two_columns, c.two) << c.width;
        const Row* scale = spy.find("Window scale");
        const Row* volume = spy.find("Volume");
        ASSERT_TRUE(scale && volume) << c.width << ": a panel was not drawn";
        if (c.two) {
            EXPECT_GT(volume->x, c.width * 0.5f) << c.width;
            EXPECT_LT(volume->y, scale->y + 60.0f) << "audio beside display at " << c.width;
        } else {
            EXPECT_LT(volume->x, c.width) << c.width;
            const Row* last = spy.find("Rewind interval");
            ASSERT_TRUE(last);
            EXPECT_GT(volume->y, last->y) << "audio under display at " << c.width;
        }
    }
}

TEST(SettingsScreen, SectionsDrawnPerProfileList) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(1280, 800));
    LauncherModel& m = rig.model();
    game_offers(m);
    m.bios_required = 1;
    m.bios_label = "FDS BIOS";
    LauncherConsoleProfile custom = launcher_profile_nes;
    const char* const no_audio[] = {"video", "system", nullptr};
    const char* const neither[] = {"system", "hotkeys", nullptr};
    const char* const with_system[] = {"video", "audio", "system", "hotkeys", nullptr};
    LauncherConsoleProfile psx = launcher_profile_psx;
    struct Case {
        const char* name;
        const LauncherConsoleProfile* profile;
        const char* const* list;
        bool display, audio, system, set_r_system, set_r_hotkeys;
    } cases[] = {
        {"nes", &launcher_profile_nes, nullptr, true, true, true, true, false},
        {"video+system", &custom, no_audio, true, false, true, false, false},
        {"system+hotkeys", &custom, neither, false, false, true, false, false},
        {"video+audio+system", &custom, with_system, true, true, true, true, false},
        {"psx", &psx, nullptr, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        if (c.list) custom.sections[1] = c.list;
        m.profile = c.profile;
        std::string text;
        for (int k = 0; k < 2; ++k) text = rig.frame_text([&] { draw_settings_screen(&m, t); });
        // Section headers are drawn letter by letter: their first rows stand in.
        EXPECT_EQ(has(text, "Window scale"), c.display) << c.name << "\n" << text;
        EXPECT_EQ(has(text, "Volume"), c.audio) << c.name << "\n" << text;
        EXPECT_EQ(has(text, "BIOS"), c.system) << c.name << "\n" << text;
        EXPECT_EQ(window_active("/set_r_system"), c.set_r_system) << c.name;
        // The disc console draws its hotkeys in the right column, the others
        // once below everything, without a child region.
        EXPECT_EQ(window_active("/set_r_hotkeys"), c.set_r_hotkeys) << c.name;
        EXPECT_EQ(window_active("/set_l"), c.display) << c.name;
    }
    m.settings_flag = 1;
    m.profile = &launcher_profile_nes;
    std::string text = rig.frame_text([&] { draw_settings_screen(&m, t); });
    EXPECT_TRUE(has(text, "Changes are saved when you press Play or close the launcher.")) << text;
}

// ---- display panel ----------------------------------------------------------

TEST(DisplayPanel, RowsInOrderPerOfferSet) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(900, 1000));
    LauncherModel& m = rig.model();
    m.profile = &launcher_profile_nes;
    using Set = std::function<void(LauncherModel&)>;
    struct Case {
        const char* name;
        Set offers;
        std::vector<std::string> rows;
        std::vector<const char*> texts;
    } cases[] = {
        {"this game (full layout through rewind)",
         [](LauncherModel& mm) { game_offers(mm); },
         {"Window scale", "Integer scaling", "Fullscreen", "Linear filtering", "VSync", "Rewind", "Rewind buffer",
          "Rewind interval"},
         {"3x", "On"}},
        {"nothing offered (compact)",
         [](LauncherModel& mm) { clear_offers(mm); },
         {"Window scale", "Fullscreen", "Linear filtering"},
         {}},
        {"compact with VSync, blend, run-ahead and hidden linear filter",
         [](LauncherModel& mm) {
             clear_offers(mm);
             mm.vsync_offered = mm.frame_blend_offered = mm.run_ahead_offered = 1;
             mm.display_flag = 1;
             mm.hd_textures_offered = 1;
         },
         {"Window scale", "Fullscreen", "Frame blending", "Run-ahead", "VSync"},
         {"HD texture pack", "(not set)", "Browse"}},
        {"full with sharp filter, AA, FMV, scanlines, skip FMV and HD",
         [](LauncherModel& mm) {
             clear_offers(mm);
             mm.sharp_filter_offered = mm.antialiasing_offered = mm.fmv_filter_offered = 1;
             mm.scanlines_offered = mm.skip_fmv_offered = mm.hd_textures_offered = 1;
             mm.settings.antialiasing = 2;
             mm.settings.fmv_filter = 1;
             std::snprintf(mm.settings.hd_pack_dir, sizeof mm.settings.hd_pack_dir, "%s", "/packs/zelda/");
         },
         {"Window scale", "Fullscreen", "Scaling filter", "Antialiasing", "FMV filtering", "Skip FMVs"},
         {"Scanlines", "HD textures", "zelda/"}},
    };
    for (const Case& c : cases) {
        c.offers(m);
        RowSpy spy;
        std::string text;
        for (int k = 0; k < 2; ++k) {
            spy.clear();
            text = rig.frame_text([&] { draw_display_controls(&m, t); });
        }
        EXPECT_EQ(spy.labels(), c.rows) << c.name << "\n" << text;
        for (const char* s : c.texts) EXPECT_TRUE(has(text, s)) << c.name << ": " << s << "\n" << text;
    }
}

TEST(DisplayPanel, ClicksStepTheOptionsAndUntickingRewindGreysItsRows) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(700, 700));
    LauncherModel& m = rig.model();
    m.profile = &launcher_profile_nes;
    game_offers(m);
    auto draw = [&] { in_window(700, 700, [&] { draw_display_controls(&m, t); }); };
    RowSpy spy;
    rig.frame(draw);
    rig.frame(draw);
    const Row* intscale = spy.find("Integer scaling");
    const Row* filter = spy.find("Linear filtering");
    const Row* buffer = spy.find("Rewind buffer");
    const Row* interval = spy.find("Rewind interval");
    const Row* rewind = spy.find("Rewind");
    ASSERT_TRUE(intscale && filter && buffer && interval && rewind);
    ImVec2 p_int = control_point(*intscale), p_filter = control_point(*filter), p_buf = control_point(*buffer),
           p_int2 = control_point(*interval), p_rew = control_point(*rewind);
    setting_row_observer = nullptr;
    click_run(rig, {p_int, p_filter, p_buf, p_int2}, draw);
    EXPECT_EQ(m.settings.integer_scaling, 1);
    EXPECT_EQ(m.settings.linear_filtering, 1);
    EXPECT_EQ(m.settings.rewind_depth, 100);
    EXPECT_EQ(m.settings.rewind_interval, 30);
    // Unticked, the two rows below no longer react.
    click_run(rig, {p_rew, p_buf, p_int2}, draw);
    EXPECT_EQ(m.settings.rewind_enabled, 0);
    EXPECT_EQ(m.settings.rewind_depth, 100);
    EXPECT_EQ(m.settings.rewind_interval, 30);
}

TEST(DisplayPanel, VsyncComboListsVrrOnlyWhenAllowed) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(700, 700));
    LauncherModel& m = rig.model();
    m.profile = &launcher_profile_nes;
    auto draw = [&] { in_window(700, 700, [&] { draw_display_controls(&m, t); }); };
    float heights[2] = {0, 0};
    for (int vrr = 0; vrr < 2; ++vrr) {
        game_offers(m);
        m.vrr_offered = uint8_t(vrr);
        RowSpy spy;
        rig.frame(draw);
        rig.frame(draw);
        const Row* vs = spy.find("VSync");
        ASSERT_TRUE(vs);
        ImVec2 p = control_point(*vs);
        setting_row_observer = nullptr;
        play(rig, "wait:1;" + click_at(p) + ";wait:3", draw, 6);
        ImGuiWindow* popup = active_window("##Combo_");
        ASSERT_TRUE(popup) << "combo did not open";
        heights[vrr] = popup->Size.y;
        // The last item: VRR when allowed, Adaptive otherwise.
        float y = item_y(popup, 3 + vrr - 1, 3 + vrr);
        play(rig, click_at(ImVec2(popup->Pos.x + 30, y)) + ";wait:2", draw, 5);
        EXPECT_EQ(m.settings.vsync, vrr ? 4 : 3) << "vrr " << vrr;
    }
    EXPECT_GT(heights[1], heights[0] + 5.0f);
    // A stored VRR without the offer still names itself in the preview.
    m.vrr_offered = 0;
    m.settings.vsync = 4;
    std::string text = rig.frame_text([&] { draw_display_controls(&m, t); });
    EXPECT_TRUE(has(text, "VRR")) << text;
}

TEST(DisplayPanel, FmvFilteringLockedToNearestWhileAntialiasingIsOff) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(700, 700));
    LauncherModel& m = rig.model();
    clear_offers(m);
    m.antialiasing_offered = m.fmv_filter_offered = 1;
    m.settings.fmv_filter = 3;
    auto draw = [&] { in_window(700, 700, [&] { draw_display_controls(&m, t); }); };
    struct Case {
        int aa;
        bool nearest;
        int after_click;
    } cases[] = {{0, true, 3}, {2, false, 4}};
    for (const Case& c : cases) {
        m.settings.antialiasing = c.aa;
        m.settings.fmv_filter = 3;
        std::string text;
        for (int k = 0; k < 2; ++k) text = rig.frame_text([&] { draw_display_controls(&m, t); });
        EXPECT_EQ(has(text, "Nearest"), c.nearest) << text;
        RowSpy spy;
        rig.frame(draw);
        const Row* fmv = spy.find("FMV filtering");
        ASSERT_TRUE(fmv);
        ImVec2 p = control_point(*fmv);
        setting_row_observer = nullptr;
        click_run(rig, {p}, draw);
        EXPECT_EQ(m.settings.fmv_filter, c.after_click) << "aa " << c.aa;
    }
}

// ---- display rows -----------------------------------------------------------

TEST(DisplayRows, WindowScaleOffersOneToSixAndWritesBackEveryFrame) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(600, 500));
    LauncherModel& m = rig.model();
    struct Case {
        int stored;
        const char* preview;  // in the first frame; null: none
        int after;
    } cases[] = {{0, "1x", 1}, {-3, "1x", 1}, {3, "3x", 3}, {6, "6x", 6}, {7, nullptr, 6}, {9, nullptr, 6}};
    const char* const all[] = {"1x", "2x", "3x", "4x", "5x", "6x", "7x", "8x", "9x"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        m.settings.window_scale = c.stored;
        std::string text = rig.frame_text([&] { draw_window_scale_combo(&m, t); });
        ASSERT_TRUE(has(text, "Window scale")) << text;
        if (c.preview) {
            EXPECT_TRUE(has(text, c.preview)) << text;
        } else {
            for (const char* shown : all) EXPECT_FALSE(has(text, shown)) << text;
        }
        EXPECT_EQ(m.settings.window_scale, c.after) << "the first frame writes the scale back";
        text = rig.frame_text([&] { draw_window_scale_combo(&m, t); });
        char now[8];
        std::snprintf(now, sizeof now, "%dx", c.after);
        EXPECT_TRUE(has(text, now)) << text;
    }
    // Picking an item writes it: open the combo, click its second item.
    m.settings.window_scale = 5;
    auto draw = [&] { in_window(600, 500, [&] { draw_window_scale_combo(&m, t); }); };
    RowSpy spy;
    rig.frame(draw);
    const Row* r = spy.find("Window scale");
    ASSERT_TRUE(r);
    ImVec2 p = control_point(*r);
    setting_row_observer = nullptr;
    play(rig, "wait:1;" + click_at(p) + ";wait:3", draw, 6);
    ImGuiWindow* popup = active_window("##Combo_");
    ASSERT_TRUE(popup);
    float y = item_y(popup, 1, 6);
    play(rig, click_at(ImVec2(popup->Pos.x + 30, y)) + ";wait:2", draw, 5);
    EXPECT_EQ(m.settings.window_scale, 2);
}

TEST(DisplayRows, ControlWidthsFollowTheRoomLeft) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(900, 400));
    LauncherModel& m = rig.model();
    m.run_ahead_offered = 1;
    struct Case {
        float region;
        bool at_min;
    } cases[] = {{800, false}, {200, true}};
    for (const Case& c : cases) {
        float natural = 0, got = 0;
        rig.frame([&] {
            in_window(c.region, 300, [&] {
                natural =
                    ImGui::CalcTextSize("4 frames").x + 2 * ImGui::GetStyle().FramePadding.x + ImGui::GetFrameHeight();
                got = combo_value_width("Run-ahead", t, true, ImGui::CalcTextSize("4 frames").x);
            });
        });
        EXPECT_FLOAT_EQ(got, c.at_min ? 150.0f : std::max(150.0f, natural)) << c.region;
    }
}

TEST(DisplayRows, VsyncLockAndAspectRowDrawNothingWithoutTheirCause) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(600, 400));
    LauncherModel& m = rig.model();
    clear_offers(m);
    bool drew = true;
    std::string text = rig.frame_text([&] {
        drew = draw_vsync_mod_lock(&m, t);
        draw_aspect_ratio_row(&m, t);
    });
    EXPECT_FALSE(drew);
    EXPECT_FALSE(has(text, "Aspect ratio")) << text;
    m.aspect_mask = 3;
    text = rig.frame_text([&] { draw_aspect_ratio_row(&m, t); });
    EXPECT_TRUE(has(text, "Aspect ratio")) << text;
    m.aspect_list_flag = 1;
    m.aspect_note = "Picture shape";
    text = rig.frame_text([&] { draw_aspect_ratio_row(&m, t); });
    EXPECT_TRUE(has(text, "Picture shape")) << text;
    EXPECT_TRUE(has(text, "EXPERIMENTAL")) << text;
}

// ---- audio buffer slider ----------------------------------------------------

TEST(AudioBuffer, StepsRatingsAndReset) {
    struct Case {
        int ms, step;
        const char* text;
    } cases[] = {{10, 0, "10 ms - Experimental"},    {20, 0, "20 ms - Experimental / Unstable"},
                 {70, 10, "70 ms - Recommended"},    {73, 10, "73 ms - More reserve"},
                 {250, 32, "250 ms - More reserve"}, {45, 5, "45 ms - Experimental"}};
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(400, 200));
    const float x0 = 20, y0 = 20, w = 150;
    for (const Case& c : cases) {
        EXPECT_EQ(audio_buffer_step(c.ms), c.step) << c.ms;
        int32_t ms = c.ms;
        std::string text = rig.frame_text([&] {
            ImGui::SetNextItemWidth(w);
            draw_audio_buffer_slider("##buffer", &ms);
        });
        EXPECT_TRUE(has(text, c.text)) << text;
        EXPECT_EQ(ms, c.ms) << "drawing alone changed the target";
    }
    // Clicking a step sets step * 5 + 20; clicking the step already shown
    // leaves an out-of-range target alone; Reset always reports a change.
    float grab = std::max((w - 4.0f) / 33.0f, ImGui::GetStyle().GrabMinSize);
    auto step_x = [&](int k) { return x0 + 2.0f + grab * 0.5f + (w - 4.0f - grab) * float(k) / 32.0f; };
    struct Click {
        int from;
        int to_step;
        int expect;
        bool changed;
    } clicks[] = {{73, 11, 75, true}, {73, 9, 65, true}, {250, 32, 250, false}, {250, 20, 120, true}};
    for (const Click& c : clicks) {
        int32_t ms = c.from;
        bool changed = false;
        auto draw = [&] {
            in_window(400, 200, [&] {
                ImGui::SetCursorScreenPos(ImVec2(x0, y0));
                ImGui::SetNextItemWidth(w);
                changed = draw_audio_buffer_slider("##buffer", &ms) || changed;
            });
        };
        rig.frame(draw);
        float fh = ImGui::GetFrameHeight();
        click_run(rig, {ImVec2(step_x(c.to_step), y0 + fh * 0.5f)}, draw);
        EXPECT_EQ(ms, c.expect) << c.from << " -> step " << c.to_step;
        EXPECT_EQ(changed, c.changed) << c.from << " -> step " << c.to_step;
    }
    int32_t ms = 70;
    bool changed = false;
    auto draw = [&] {
        in_window(400, 200, [&] {
            ImGui::SetCursorScreenPos(ImVec2(x0, y0));
            ImGui::SetNextItemWidth(w);
            changed = draw_audio_buffer_slider("##buffer", &ms) || changed;
        });
    };
    rig.frame(draw);
    float fh = ImGui::GetFrameHeight();
    click_run(rig, {ImVec2(x0 + 10, y0 + fh + ImGui::GetStyle().ItemSpacing.y + 6)}, draw);
    EXPECT_EQ(ms, 70);
    EXPECT_TRUE(changed) << "Reset reports a change even at 70";
}

// ---- audio panel ------------------------------------------------------------

TEST(AudioPanel, RowsPerProfileAndVolumeLimits) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(700, 600));
    LauncherModel& m = rig.model();
    struct Case {
        const LauncherConsoleProfile* profile;
        bool sample_rate;
    } cases[] = {{&launcher_profile_nes, false}, {&launcher_profile_psx, false}, {&launcher_profile_snes, true}};
    for (const Case& c : cases) {
        m.profile = c.profile;
        RowSpy spy;
        rig.frame_text([&] { draw_audio_controls(&m, t); });
        std::vector<std::string> want = {"Volume"};
        if (c.sample_rate) want.insert(want.begin(), "Sample rate");
        EXPECT_EQ(spy.labels(), want) << c.profile->id;
    }
    m.profile = &launcher_profile_nes;
    auto draw = [&] { in_window(700, 600, [&] { draw_audio_controls(&m, t); }); };
    RowSpy spy;
    rig.frame(draw);
    const Row* vol = spy.find("Volume");
    ASSERT_TRUE(vol);
    setting_row_observer = nullptr;
    ImVec2 minus(vol->x + 16, vol->y + 15), plus(vol->x + 32 + 6 + 74 + 6 + 16, vol->y + 15);
    struct VolCase {
        int from;
        ImVec2 at;
        int to;
    } vcs[] = {{0, minus, 0}, {100, plus, 100}, {50, plus, 55}, {50, minus, 45}};
    for (const VolCase& v : vcs) {
        m.settings.volume = v.from;
        click_run(rig, {v.at}, draw);
        EXPECT_EQ(m.settings.volume, v.to) << v.from;
    }
    m.settings.volume = 37;
    std::string text = rig.frame_text([&] { draw_audio_controls(&m, t); });
    EXPECT_TRUE(has(text, "37%")) << text;
}

TEST(AudioPanel, DeviceNamesShownAsGivenAndUnknownStoredDevicePreviewed) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(700, 600));
    LauncherModel& m = rig.model();
    m.profile = &launcher_profile_nes;
    const char* const devices[] = {"Speakers %s %n", "Head##phones"};
    m.audio_devices = devices;
    m.audio_device_count = 2;
    std::snprintf(m.settings.audio_device, sizeof m.settings.audio_device, "%s", "Gone ## Device %d");
    std::string text = rig.frame_text([&] { draw_audio_controls(&m, t); });
    EXPECT_TRUE(has(text, "Output device")) << text;
    EXPECT_TRUE(has(text, "Gone ## Device %d")) << text;
}

TEST(AudioPanel, BufferBlockOnlyForTheLowLatencyFeatureAndGreyedWhenModsAreNotAllowed) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(700, 600));
    LauncherModel& m = rig.model();
    m.profile = &launcher_profile_nes;
    BufferProvider p;
    m.mod_provider = &p.table;
    struct Case {
        int64_t min, max, step;
        bool shown;
    } cases[] = {{20, 180, 5, true}, {20, 180, 10, false}, {10, 180, 5, false}, {20, 200, 5, false}};
    for (const Case& c : cases) {
        p.min = c.min;
        p.max = c.max;
        p.step = c.step;
        std::string text = rig.frame_text([&] { draw_audio_controls(&m, t); });
        EXPECT_EQ(has(text, "Audio Buffer"), c.shown) << c.min << " " << c.max << " " << c.step << "\n" << text;
        EXPECT_TRUE(has(text, "Applies at next game start.")) << text;
    }
    p.min = 20;
    p.max = 180;
    p.step = 5;
    auto draw = [&] { in_window(700, 600, [&] { draw_audio_controls(&m, t); }); };
    for (int busy = 1; busy >= 0; --busy) {
        m.busy = uint8_t(busy);  // a running job forbids mod changes
        p.value = "70";
        p.last_set.clear();
        RowSpy spy;
        rig.frame(draw);
        const Row* r = spy.find("Audio Buffer");
        ASSERT_TRUE(r);
        setting_row_observer = nullptr;
        // The slider's right end: the largest target.
        click_run(rig, {ImVec2(r->x + 148, r->y + 10)}, draw);
        if (busy)
            EXPECT_EQ(p.last_set, "") << "greyed block changed the option";
        else
            EXPECT_EQ(p.last_set, "psx.audio.low-latency/low-latency-audio/target_ms=180");
    }
    m.mod_provider = nullptr;
}

TEST(AudioPanel, RegionGrowsUnlessNothingTallIsOfferedBesideAnotherColumn) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(700, 600));
    LauncherModel& m = rig.model();
    m.profile = &launcher_profile_nes;
    struct Case {
        bool two;
        int devices;
        bool fixed;
    } cases[] = {{true, 0, true}, {false, 0, false}, {true, 1, false}};
    const char* const devices[] = {"Speakers"};
    for (const Case& c : cases) {
        m.audio_devices = devices;
        m.audio_device_count = c.devices;
        for (int k = 0; k < 2; ++k)
            rig.frame([&] {
                in_window(600, 500, [&] {
                    settings_two_columns = c.two;
                    ImGui::BeginChild("holder", ImVec2(300, 240));
                    section_draw_audio(&m, t);
                    ImGui::EndChild();
                });
            });
        ImGuiWindow* w = active_window("/audio_");
        ASSERT_TRUE(w);
        bool fixed = (w->Flags & ImGuiWindowFlags_NoScrollWithMouse) && w->Size.y > 230.0f;
        EXPECT_EQ(fixed, c.fixed) << c.two << " " << c.devices;
    }
    m.audio_device_count = 0;
    settings_two_columns = true;
}

// Bounding box of the pixels in `colour` in `with` that are not in `colour`
// at the same place in `without`; w == 0 when there are none.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
    int w() const { return count ? x1 - x0 + 1 : 0; }
};
bool near(const lt::Rgb& a, const lt::Rgb& b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
Box new_pixels(const lt::PngPicture& with, const lt::PngPicture& without, lt::Rgb colour, int tol) {
    Box b;
    for (int y = 0; y < with.height && y < without.height; ++y)
        for (int x = 0; x < with.width && x < without.width; ++x) {
            if (!near(with.at(x, y), colour, tol) || near(without.at(x, y), colour, tol)) continue;
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
            ++b.count;
        }
    return b;
}

void mouse_to(lt::GuiRig& rig, float x, float y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = int(x);
    e.motion.y = int(y);
    rig.push(e);
}

TEST(AudioPanel, Msu1NoteIsAHeadingColouredMarkWhoseTooltipWrapsAt360) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(700, 300));
    LauncherModel& m = rig.model();
    m.profile = &launcher_profile_nes;
    m.msu1_offered = 1;
    m.settings.msu1_enabled = 0;  // no tick mark in the accent colour
    const char* long_note =
        "Put the MSU-1 pack's numbered .pcm tracks and its .msu file in one folder; the game plays them instead "
        "of the cartridge's music when the patched copy runs.";
    struct Case {
        const char* note;
        bool mark;
    } cases[] = {{nullptr, false}, {"", false}, {long_note, true}};
    for (const Case& c : cases) {
        m.msu1_note = c.note;
        std::string text = rig.frame_text([&] { draw_audio_controls(&m, t); });
        EXPECT_TRUE(has(text, "Enable MSU-1 music")) << text;
        EXPECT_EQ(has(text, "(?)"), c.mark) << (c.note ? c.note : "null") << "\n" << text;
    }
    auto draw = [&] { in_window(700, 300, [&] { draw_audio_controls(&m, t); }); };
    m.msu1_note = nullptr;
    lt::PngPicture without = rig.shot(draw, 2, false);
    m.msu1_note = long_note;
    lt::PngPicture with = rig.shot(draw, 2, false);
    ASSERT_TRUE(without.ok() && with.ok());
    lt::Rgb heading = lt::png_colour_of(t.accent.r, t.accent.g, t.accent.b);
    Box mark = new_pixels(with, without, heading, 40);
    ASSERT_GT(mark.count, 10) << "no \"(?)\" in the heading colour";
    EXPECT_LT(mark.w(), 40) << "one short mark, not a line of text";
    // Hovering the mark shows the note, wrapped within 360 px of the tooltip's edge.
    mouse_to(rig, float(mark.x0 + mark.x1) * 0.5f, float(mark.y0 + mark.y1) * 0.5f);
    for (int k = 0; k < 3; ++k) rig.frame(draw);
    ImGuiWindow* tip = active_window("##Tooltip");
    ASSERT_TRUE(tip) << "no tooltip over the mark";
    EXPECT_LE(tip->Size.x, 360.0f + tip->WindowPadding.x) << "not wrapped at 360 px";
    EXPECT_GT(tip->Size.y, ImGui::GetTextLineHeight() * 2.5f) << "the long note takes several lines";
    mouse_to(rig, 690, 290);
    rig.frame(draw);
    m.msu1_note = nullptr;
    m.msu1_offered = 0;
}

// ---- system page ------------------------------------------------------------

TEST(SystemPage, PickerRequestFields) {
    LauncherModel m{};
    zui_model_init(&m, nullptr, nullptr, nullptr);
    const char* const host[] = {"*.bin", nullptr, "*.fds"};
    struct Case {
        const char* name;
        const char* const* patterns;
        int count;
        const char* label;
        const char* title;
        const char* bios_path;
        std::vector<std::string> filters;
        const char* want_label;
        const char* want_title;
        const char* want_start;
        // clang-format off
    } cases[] = {
        {"host patterns and label", host, 3, "Disk BIOS", "Select FDS BIOS", "", {"*.bin", "*.fds"}, "Disk BIOS",
         "Select FDS BIOS", ""},
        {"host patterns without label", host, 3, nullptr, "", "/x/bios.rom", {"*.bin", "*.fds"}, "BIOS image",
         "Select BIOS file", "/x/bios.rom"},
        {"no patterns", nullptr, 0, "ignored", nullptr, "", {"*.bin", "*.rom"}, "BIOS image (.bin .rom)",
         "Select BIOS file", ""},
        // clang-format on
        {"count 0 with a list", host, 0, "Disk BIOS", "T", "", {"*.bin", "*.rom"}, "BIOS image (.bin .rom)", "T", ""},
    };
    for (const Case& c : cases) {
        m.bios_patterns = c.patterns;
        m.bios_pattern_count = c.count;
        m.bios_filter_label = c.label;
        std::snprintf(m.settings.bios_path, sizeof m.settings.bios_path, "%s", c.bios_path);
        FilePickerRequest r;
        build_bios_picker_request(r, &m, c.title, true);
        EXPECT_EQ(r.kind, 0) << c.name;
        EXPECT_EQ(r.filters, c.filters) << c.name;
        EXPECT_EQ(r.filter_label, c.want_label) << c.name;
        EXPECT_EQ(r.title, c.want_title) << c.name;
        EXPECT_EQ(r.start_path, c.want_start) << c.name;
        EXPECT_TRUE(r.in_wizard) << c.name;
        EXPECT_TRUE(bool(r.on_done)) << c.name;
    }
}

TEST(SystemPage, TextsPerLayout) {
    LauncherTheme t = nes_theme();
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(700, 500));
    LauncherModel& m = rig.model();
    const LauncherConsoleProfile& gba = *launcher_profile_by_id("gba");
    struct Case {
        const char* name;
        const LauncherConsoleProfile* profile;
        const char* noun;
        bool usable;
        const char* path;
        const char* message;
        bool fmv;
        std::vector<const char*> shown;
        std::vector<const char*> absent;
        // clang-format off
    } cases[] = {
        {"named, found", &launcher_profile_nes, "FDS BIOS", true, "", "", false,
         {"Found automatically", "FDS BIOS OK", "Select BIOS..."}, {"Clear"}},
        {"named, missing", &launcher_profile_nes, "FDS BIOS", false, "", "", false,
         {"Not selected", "FDS BIOS required"}, {"Clear"}},
        {"named, chosen", &launcher_profile_nes, "FDS BIOS", true, "/bios/disksys.rom", "Verified %s BIOS", false,
         {"/bios/disksys.rom", "Verified %s BIOS", "Clear"}, {"Found automatically"}},
        {"gba without path", &gba, nullptr, false, "", "", false, {"Retail GBA BIOS required", "Browse"}, {"Clear"}},
        {"gba with path", &gba, nullptr, true, "/b/gba_bios.bin", "", false, {"/b/gba_bios.bin", "Clear"}, {}},
        {"psx without path", &launcher_profile_psx, nullptr, true, "", "", true,
         {"OpenBIOS", "Use OpenBIOS", "Optimize FMV Playback", "Train this PC"}, {"Clear"}},
        {"psx without FMV build", &launcher_profile_psx, nullptr, true, "", "", false, {"Use OpenBIOS"},
         {"Optimize FMV Playback"}},
        // clang-format on
    };
    for (const Case& c : cases) {
        m.profile = c.profile;
        m.bios_label = c.noun;
        m.bios_usable = c.usable;
        std::snprintf(m.settings.bios_path, sizeof m.settings.bios_path, "%s", c.path);
        std::snprintf(m.bios_message, sizeof m.bios_message, "%s", c.message);
        const LauncherBuildFn built = [](const char*, char*, int32_t, char*, int32_t, LauncherJobProgressFn,
                                         void*) -> int32_t { return 0; };
        m.jobs.fmv_optimize = c.fmv ? built : nullptr;
        std::string text = rig.frame_text([&] { draw_system_controls(&m, t); });
        for (const char* s : c.shown) EXPECT_TRUE(has(text, s)) << c.name << ": " << s << "\n" << text;
        for (const char* s : c.absent) EXPECT_FALSE(has(text, s)) << c.name << ": " << s << "\n" << text;
    }
    m.jobs.fmv_optimize = nullptr;
}

}  // namespace
