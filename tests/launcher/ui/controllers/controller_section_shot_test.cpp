// Screenshots of the controller section and the Transfer Pak body on a hidden
// launcher window, checked by colour: this game's single slot with its pad
// picture and the connection ring or dot, the selected player tab of a
// four-player console, the pak row beside or below the slot, and the
// cartridge picture of an inserted cartridge.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "launcher/core/console_profiles.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/controllers/controller_section.h"
#include "launcher/ui/controllers/pak_rows.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/kit/textures.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/png_probe.h"

namespace {

lt::Rgb rgb(const LauncherColour& c) { return lt::png_colour_of(c.r, c.g, c.b); }
lt::Rgb rgb(int r, int g, int b) { return lt::Rgb{r, g, b}; }

// The project's pictures as the frame loop loads them; released (and the
// globals cleared) before the rig's window goes.
struct LoadedPictures {
    LoadedPictures() {
        LauncherTextures& t = launcher_textures;
        t = LauncherTextures{};
        std::string pad = resolve_asset_path("assets/img/pad_nes.tga");
        t.pad = zui_load_texture_with_key(pad.c_str(), 24);
        t.pad_analog = zui_load_texture_with_key(pad.c_str(), 24);
        t.pad_digital = zui_load_texture_with_key(pad.c_str(), 24);
        const char* carts[5] = {"cart_empty.tga", "cart_red.tga", "cart_blue.tga", "cart_yellow.tga", "cart_green.tga"};
        for (int k = 0; k < 5; ++k)
            t.carts[k] = zui_load_texture(resolve_asset_path((std::string("assets/img/") + carts[k]).c_str()).c_str());
        t.tpak_empty = zui_load_texture(resolve_asset_path("assets/img/tpak_empty.tga").c_str());
    }
    ~LoadedPictures() {
        LauncherTextures& t = launcher_textures;
        for (LauncherTexture* x : {&t.pad, &t.pad_analog, &t.pad_digital, &t.tpak_empty}) zui_delete_texture(x);
        for (LauncherTexture& c : t.carts) zui_delete_texture(&c);
        t = LauncherTextures{};
    }
    bool ok() const {
        return launcher_textures.pad.id && launcher_textures.tpak_empty.id && launcher_textures.carts[3].id;
    }
};

// The section's screenshot once its auto-height rows have settled.
lt::PngPicture shot_of(lt::GuiRig& rig, const LauncherTheme& theme, const std::function<void()>& draw) {
    rig.clear = theme.bg;
    current_theme = &theme;
    lt::PngPicture pic = rig.shot(draw, 6);
    current_theme = nullptr;
    return pic;
}

bool near(lt::Rgb a, lt::Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

int count_colour(const lt::PngPicture& pic, lt::Rgb colour, int tol) {
    int n = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) n += near(pic.at(x, y), colour, tol) ? 1 : 0;
    return n;
}

// The top-left corner of the first size x size block (row by row) all within
// tol of colour; x is -1 when there is none.
struct Spot {
    int x = -1, y = -1;
    bool found() const { return x >= 0; }
};
Spot find_block(const lt::PngPicture& pic, lt::Rgb colour, int tol, int size) {
    for (int y = 0; y + size <= pic.height; ++y)
        for (int x = 0; x + size <= pic.width; ++x) {
            bool all = true;
            for (int dy = 0; dy < size && all; ++dy)
                for (int dx = 0; dx < size && all; ++dx) all = near(pic.at(x + dx, y + dy), colour, tol);
            if (all) return {x, y};
        }
    return {};
}

// The last row holding colour, -1 when none does.
int last_row_of(const lt::PngPicture& pic, lt::Rgb colour, int tol) {
    for (int y = pic.height - 1; y >= 0; --y)
        for (int x = 0; x < pic.width; ++x)
            if (near(pic.at(x, y), colour, tol)) return y;
    return -1;
}

// The longest horizontal run of colour on any row, and where it starts.
struct ColourRun {
    int length = 0, x = -1;
};
ColourRun longest_run(const lt::PngPicture& pic, lt::Rgb colour, int tol) {
    ColourRun best;
    for (int y = 0; y < pic.height; ++y) {
        int run = 0;
        for (int x = 0; x <= pic.width; ++x) {
            if (x < pic.width && near(pic.at(x, y), colour, tol)) {
                ++run;
                continue;
            }
            if (run > best.length) best = {run, x - run};
            run = 0;
        }
    }
    return best;
}

const lt::Rgb kPadGrey = rgb(190, 190, 196);    // pad_nes.tga's body
const lt::Rgb kPakGrey = rgb(110, 110, 120);    // tpak_empty.tga's face
const lt::Rgb kCartYellow = rgb(230, 200, 40);  // cart_yellow.tga, picture 3
const lt::Rgb kCartEmpty = rgb(90, 90, 96);     // cart_empty.tga, picture 0

// This game's one player: no tab row, the pad picture, and the hollow ring
// in colour 12 that becomes a filled colour-13 dot once a pad (SDL instance 0)
// is the player's input.
TEST(ControllerSectionShot, NesSlotRingBecomesDot) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(600, 420));
    LoadedPictures pictures;
    ASSERT_TRUE(pictures.ok());
    const LauncherTheme t = launcher_theme_for("nes");
    LauncherModel& m = rig.model();
    m.profile = launcher_profile_by_id("nes");
    m.max_players = 1;
    m.settings.input_source[0] = 0;
    const lt::Rgb ring = rgb(launcher_theme_colour(t, 12)), dot = rgb(launcher_theme_colour(t, 13));
    auto draw = [&] { section_draw_controller(&m, t); };

    lt::PngPicture before = shot_of(rig, t, draw);
    ASSERT_TRUE(before.ok());
    EXPECT_TRUE(find_block(before, kPadGrey, 8, 3).found()) << "the pad picture";
    EXPECT_LT(longest_run(before, rgb(t.accent), 10).length, 40) << "no selected tab";
    EXPECT_GT(count_colour(before, ring, 10), 20) << "the ring and \"not assigned\"";
    EXPECT_FALSE(find_block(before, ring, 10, 5).found()) << "the ring is hollow";
    EXPECT_FALSE(find_block(before, dot, 10, 5).found());

    zui_assign_input(&m, 0, 2, 0, "Virtual pad", "03000000virtual");
    lt::PngPicture after = shot_of(rig, t, draw);
    ASSERT_TRUE(after.ok());
    Spot filled = find_block(after, dot, 10, 5);
    ASSERT_TRUE(filled.found()) << "the filled dot";
    EXPECT_GT(filled.x, after.width / 2) << "beside the Configure button";
}

// Four players: the selected tab is min(120, (width - 12) / 4) wide, all of
// it in the accent colour, at its place in the row.
TEST(ControllerSectionShot, PsxSelectedTabFillsItsWidth) {
    for (int width : {900, 400}) {
        SCOPED_TRACE(width);
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(width, 420));
        LoadedPictures pictures;
        const LauncherTheme t = launcher_theme_for("psx");
        LauncherModel& m = rig.model();
        m.profile = launcher_profile_by_id("psx");
        m.max_players = 4;
        m.settings.multitap = 1;
        controller_selected_tab = 1;
        lt::PngPicture pic = shot_of(rig, t, [&] { section_draw_controller(&m, t); });
        controller_selected_tab = 0;
        ASSERT_TRUE(pic.ok());
        float pad = ImGui::GetStyle().WindowPadding.x;
        float avail = float(width) - 2.0f * pad;
        float tab = std::min(120.0f, (avail - 12.0f) / 4.0f);
        ColourRun run = longest_run(pic, rgb(t.accent), 10);
        EXPECT_NEAR(run.length, tab, 2.0);
        EXPECT_NEAR(run.x, pad + tab + 4.0f, 2.0) << "the second tab";
    }
}

// The n64 port's pak row sits beside the slot on a wide page and under it on
// a narrow one.
TEST(ControllerSectionShot, N64PakRowBesideOrBelow) {
    struct Case {
        int width;
        bool beside;
    } cases[] = {{900, true}, {500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(c.width, 640));
        LoadedPictures pictures;
        ASSERT_TRUE(pictures.ok());
        const LauncherTheme t = launcher_theme_for("n64");
        LauncherModel& m = rig.model();
        m.profile = launcher_profile_by_id("n64");
        m.max_players = 1;
        m.settings.pak_mode[0] = 1;
        ASSERT_TRUE(zui_port_has_pak(&m, 0));
        lt::PngPicture pic = shot_of(rig, t, [&] { section_draw_controller(&m, t); });
        ASSERT_TRUE(pic.ok());
        Spot pad = find_block(pic, kPadGrey, 8, 3);
        Spot pak = find_block(pic, kPakGrey, 6, 6);
        ASSERT_TRUE(pad.found() && pak.found());
        int pad_bottom = last_row_of(pic, kPadGrey, 8);
        if (c.beside) {
            EXPECT_GT(pak.x, c.width / 2) << "the right half";
            EXPECT_LT(pak.y, pad_bottom + 60) << "level with the slot's top";
        } else {
            EXPECT_LT(pak.x, c.width / 2) << "the left column";
            EXPECT_GT(pak.y, pad_bottom + 100) << "under the slot";
        }
    }
}

// An inserted cartridge whose host reports picture 3 shows that picture; an
// empty pak the empty one.
TEST(ControllerSectionShot, TransferPakCartridgePicture) {
    struct Case {
        bool inserted;
        lt::Rgb shown, absent;
    } cases[] = {{true, kCartYellow, kCartEmpty}, {false, kCartEmpty, kCartYellow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inserted);
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(600, 400));
        LoadedPictures pictures;
        ASSERT_TRUE(pictures.ok());
        const LauncherTheme t = launcher_theme_for("n64");
        LauncherModel& m = rig.model();
        m.profile = launcher_profile_by_id("n64");
        m.max_players = 1;
        m.settings.pak_mode[0] = 1;
        m.pak_info_valid[0] = 1;
        m.pak_info[0].picture = 3;
        std::snprintf(m.pak_info[0].title, sizeof m.pak_info[0].title, "POCKET");
        if (c.inserted) std::snprintf(m.settings.tpak_rom[0], sizeof m.settings.tpak_rom[0], "/roms/pocket.gbc");
        lt::PngPicture pic = shot_of(rig, t, [&] { pak_body_transfer(&m, t, 0); });
        ASSERT_TRUE(pic.ok());
        EXPECT_TRUE(find_block(pic, kPakGrey, 6, 6).found()) << "the pak picture";
        EXPECT_TRUE(find_block(pic, c.shown, 8, 2).found());
        EXPECT_FALSE(find_block(pic, c.absent, 8, 2).found());
    }
}

}  // namespace
