// The Mods screen in the real frame loop with the scripted provider
// ("view:mods"), checked by the theme's colours: the Features tab with two
// groups and a selected feature's details, the Installed packages tab as the
// only tab when the provider lacks the feature slots, and the ROM PATCH panel
// with a path too long for its line.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "launcher/core/debug_script.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/core/patch.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/kit/platform.h"
#include "launcher/ui/mods/mods_ui.h"
#include "tests/launcher/mods/test_mod_provider.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/support/scratch_dir.h"

namespace {

void set(char* dst, size_t size, const char* text) { std::snprintf(dst, size, "%s", text); }
#define SET(field, text) set(field, sizeof field, text)

lt::Rgb rgb(const LauncherColour& c) { return lt::png_colour_of(c.r, c.g, c.b); }

// A style colour as the theme sets it.
lt::Rgb style_colour(const LauncherTheme& t, ImGuiCol which) {
    ImGuiContext* ctx = ImGui::CreateContext();
    theme_apply_style(t);
    ImVec4 c = ImGui::GetStyle().Colors[which];
    ImGui::DestroyContext(ctx);
    return lt::png_colour_of(c.x, c.y, c.z);
}

// Where a screenshot goes: the shot's own scratch folder, or with
// KESTROVA_KEEP_SHOTS set one folder for the whole run that is left in place
// for a person to look at and named on standard output.
std::string shot_folder(const kt::ScratchDir& scratch) {
    if (!std::getenv("KESTROVA_KEEP_SHOTS")) return scratch.path();
    static const kt::ScratchDir* kept = [] {
        auto* dir = new kt::ScratchDir;  // never destroyed, so never removed
        std::printf("mods shots kept in %s\n", dir->path().c_str());
        return dir;
    }();
    return kept->path();
}

// One run of the launcher on the Mods screen; the screenshot, or an empty
// picture when the run failed.
lt::PngPicture mods_shot(const char* name, const LauncherTheme& theme, TestModProvider* provider,
                         const std::function<void(LauncherModel*)>& setup) {
    kt::ScratchDir scratch;
    std::string path = shot_folder(scratch) + "/mods_shot_" + name + ".png";
    std::string script = "view:mods;wait:4;shot:" + path + ";quit";
    setenv("TVQ_SCRIPT", script.c_str(), 1);
    LauncherPlatform platform{};
    auto model = std::make_unique<LauncherModel>();
    ZindelLauncherCGameDesc desc{};
    desc.title = "Kestrova";
    desc.system_name = "nes";
    zui_model_init(model.get(), nullptr, &desc, nullptr);
    model->mod_provider = provider ? &provider->table : nullptr;
    if (setup) setup(model.get());
    lt::PngPicture pic;
    if (zui_platform_open(&platform, "mods", 1100, 700)) {
        backend_run(&platform, model.get(), theme);
        zui_platform_close(&platform);
        pic = lt::png_load(path);
    }
    // The run's script lives on in the process after it ended; a later rig
    // would be closed by it on its first frame.
    dbg_script_load(nullptr);
    unsetenv("TVQ_SCRIPT");
    return pic;
}

// Pixels of a colour in a region.
int count(const lt::PngPicture& pic, int x0, int y0, int x1, int y1, lt::Rgb c, int tol = 6) {
    int n = 0;
    for (int y = y0; y < y1 && y < pic.height; ++y)
        for (int x = x0; x < x1 && x < pic.width; ++x) n += lt::png_region_share(pic, x, y, 1, 1, c, tol) > 0.5;
    return n;
}

// The first and last columns and rows of a region holding the colour.
struct Extent {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool any() const { return x1 >= 0; }
};
Extent extent(const lt::PngPicture& pic, int rx0, int ry0, int rx1, int ry1, lt::Rgb c, int tol = 6) {
    Extent e;
    for (int y = ry0; y < ry1 && y < pic.height; ++y)
        for (int x = rx0; x < rx1 && x < pic.width; ++x)
            if (lt::png_region_share(pic, x, y, 1, 1, c, tol) > 0.5) {
                e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x);
                e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y);
            }
    return e;
}

// Bands of rows in which at least `min_pixels` of the band's columns have
// the colour, or on the theme's scanline rows the colour under the scanline's
// shade: {first row, height} each, top to bottom.
std::vector<std::pair<int, int>> bands(const lt::PngPicture& pic, int x0, int y0, int x1, int y1, lt::Rgb c,
                                       int min_pixels, const LauncherTheme& t) {
    lt::Rgb shaded = c;
    if (t.scanlines) {
        float a = t.shadow.a;
        auto mix = [&](int v, float s) { return int(float(v) * (1.0f - a) + s * 255.0f * a + 0.5f); };
        shaded = {mix(c.r, t.shadow.r), mix(c.g, t.shadow.g), mix(c.b, t.shadow.b)};
    }
    std::vector<std::pair<int, int>> out;
    int start = -1;
    for (int y = y0; y <= y1; ++y) {
        bool on = y < y1 && (count(pic, x0, y, x1, y + 1, c, 8) >= min_pixels ||
                             count(pic, x0, y, x1, y + 1, shaded, 8) >= min_pixels);
        if (on && start < 0) start = y;
        if (!on && start >= 0) {
            out.push_back({start, y - start});
            start = -1;
        }
    }
    return out;
}

float item_spacing_y(const LauncherTheme& t) {
    ImGuiContext* ctx = ImGui::CreateContext();
    theme_apply_style(t);
    float v = ImGui::GetStyle().ItemSpacing.y;
    ImGui::DestroyContext(ctx);
    return v;
}

// 1100 x 700 window: the toolbar under the title, the list child on the left
// (330 wide, 300 on the packages tab) and the details filling the rest.
TEST(ModsScreenShot, FeaturesTabTwoGroupsAndDetails) {
    LauncherTheme theme = launcher_theme_for("nes");
    TestModProvider p;
    ZindelLauncherCModFeature& wide = p.add_feature("pkg.video", "wide", "Wide screen");
    SET(wide.category, "Video");
    SET(wide.description, "Shows more of the playfield on both sides.");
    wide.enabled = 1;
    ZindelLauncherCModFeature& crt = p.add_feature("pkg.video", "crt", "CRT glow");
    SET(crt.category, "Video");
    ZindelLauncherCModFeature& boost = p.add_feature("pkg.audio", "boost", "Bass boost");
    SET(boost.category, "Audio");
    boost.stability = 1;
    p.last_error_text = "The package is read-only.";
    p.setter_answer = 0;
    lt::PngPicture pic = mods_shot("features", theme, &p, [&](LauncherModel* m) {
        m->selected_feature = 0;
        // A refused switch leaves the provider's reason on the status line.
        set_mod_feature_enabled(m, p.features[1], true);
    });
    ASSERT_TRUE(pic.ok());
    ASSERT_EQ(pic.width, 1100);
    EXPECT_EQ(p.count("set_feature_enabled(pkg.video/crt,1)"), 1);

    // In the list: the Audio and Video headers, then the selected Wide screen
    // row (44 high and the item spacing), all in the header colour.
    lt::Rgb header = style_colour(theme, ImGuiCol_Header);
    // Inside the list's border, which is close to the header colour.
    auto rows = bands(pic, 100, 233, 330, 582, header, 150, theme);
    ASSERT_EQ(rows.size(), 3u);
    int sp = int(item_spacing_y(theme));
    EXPECT_LT(rows[0].second, 40);
    EXPECT_LT(rows[1].second, 40);
    EXPECT_GE(rows[2].second, 44);
    EXPECT_LE(rows[2].second, 44 + sp + 2);
    EXPECT_GT(rows[1].first - rows[0].first, 60) << "the Audio group's row lies between the headers";
    // The selection starts right of the feature's checkbox, not at the list's edge.
    int mid = rows[2].first + rows[2].second / 2;
    EXPECT_LT(count(pic, 30, mid, 46, mid + 1, header, 8), 3);

    // The details: the selected feature's name in colour 10.
    lt::Rgb title = rgb(launcher_theme_colour(theme, 10));
    EXPECT_GT(count(pic, 371, 240, 1070, 290, title, 20), 30);
    // The status line in colour 14 between the toolbar and the list.
    lt::Rgb warn = rgb(launcher_theme_colour(theme, 14));
    EXPECT_GT(count(pic, 20, 195, 400, 225, warn, 20), 60);
    EXPECT_LT(count(pic, 20, 130, 1080, 190, warn, 20), 5) << "nothing of it in the toolbar";
}

TEST(ModsScreenShot, PackagesTabWithoutFeatureSlots) {
    LauncherTheme theme = launcher_theme_for("nes");
    TestModProvider p;
    p.table.feature_count = nullptr;
    p.table.get_feature = nullptr;
    p.table.get_feature_option = nullptr;
    p.table.set_feature_enabled = nullptr;
    p.table.set_feature_option = nullptr;
    ZindelLauncherCModPackage& a = p.add_package("art.bright", "Bright Colours");
    SET(a.version, "1.2");
    a.enabled = 1;
    a.removable = 1;
    p.versions["art.bright"] = {ZindelLauncherCModVersion{"1.2", 1, 0}, ZindelLauncherCModVersion{"1.1", 0, 0}};
    p.add_package("snd.pack", "Sound Pack");
    lt::PngPicture pic = mods_shot("packages", theme, &p, nullptr);
    ASSERT_TRUE(pic.ok());

    // The selected package's row, 52 high and the item spacing; one row only.
    lt::Rgb header = style_colour(theme, ImGuiCol_Header);
    // Inside the list's border, which is close to the header colour.
    auto rows = bands(pic, 40, 157, 310, 582, header, 150, theme);
    ASSERT_EQ(rows.size(), 1u);
    int sp = int(item_spacing_y(theme));
    EXPECT_GE(rows[0].second, 52);
    EXPECT_LE(rows[0].second, 52 + sp + 2);
    // The ticked Enabled box under the package's title, its mark in the style's colour.
    lt::Rgb mark = style_colour(theme, ImGuiCol_CheckMark);
    Extent tick = extent(pic, 345, 205, 460, 320, mark, 10);
    ASSERT_TRUE(tick.any());
    EXPECT_LT(tick.x1 - tick.x0, 40);
    // The version combo (170 wide) on the same line: its frame colour runs
    // right of the box's label.
    lt::Rgb frame = style_colour(theme, ImGuiCol_FrameBg);
    int y = (tick.y0 + tick.y1) / 2;
    int run = 0, best = 0;
    for (int x = tick.x1 + 10; x < 1070; ++x) {
        run = lt::png_region_share(pic, x, y, 1, 1, frame, 8) > 0.5 ? run + 1 : 0;
        best = std::max(best, run);
    }
    EXPECT_GT(best, 100) << "the combo's frame beside the Enabled box";
    EXPECT_LT(best, 170);
}

TEST(ModsScreenShot, RomPatchPanelLongPath) {
    LauncherTheme theme = launcher_theme_for("nes");
    std::string path = "/home/player/games/patches/a/very/long/folder/name/that/keeps/going/on/and/on/and/on/";
    for (int i = 0; i < 4; ++i) path += "more-folders-" + std::to_string(i) + "/";
    path += "kestrova-translation-v2.ips";
    lt::PngPicture pic = mods_shot("patch", theme, nullptr, [&](LauncherModel* m) {
        m->patch_offered = 1;
        zui_set_patch_file(m, path.c_str());
    });
    ASSERT_TRUE(pic.ok());
    // The panel (170 high) under the title: its ticked box...
    lt::Rgb mark = style_colour(theme, ImGuiCol_CheckMark);
    Extent tick = extent(pic, 30, 100, 300, 270, mark, 10);
    ASSERT_TRUE(tick.any()) << "the chosen patch is switched on";
    // ...and under it the path line in colour 12, filling the panel's width:
    // shortened to fit, not cut at the edge.
    lt::Rgb muted = rgb(launcher_theme_colour(theme, 12));
    Extent line = extent(pic, 0, tick.y1 + 8, pic.width, tick.y1 + 50, muted, 10);
    ASSERT_TRUE(line.any());
    EXPECT_LT(line.x0, 90);
    EXPECT_GT(line.x1 - line.x0, pic.width * 8 / 10) << line.x0 << ".." << line.x1;
    EXPECT_LT(line.x1, pic.width - 24) << "the line ends inside the panel";
}

// A screenshot run leaves nothing behind that decides a later window's
// frames: the next rig in the process draws without being closed.
TEST(ModsScreenShot, LeavesNoScriptForLaterWindows) {
    LauncherTheme t = launcher_theme_for("nes");
    TestModProvider p;
    lt::PngPicture pic = mods_shot("leftover", t, &p, nullptr);
    ASSERT_TRUE(pic.ok());
    EXPECT_FALSE(dbg_script_active());
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(320, 200));
    rig.frame_text([] { ImGui::TextUnformatted("x"); });
    EXPECT_EQ(rig.model().action, LAUNCHER_ACTION_NONE);
}

}  // namespace
