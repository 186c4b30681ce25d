// Shared launcher widgets as pictures on a hidden window, checked by pixel:
// the glow button's rings, body, border, focus ring and play mark; the
// read-only field's frame and text, also where the lobby dialog shows the
// room's address; a picture fitted into a box keeping its aspect.
#include <gtest/gtest.h>

#include <imgui.h>

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/core/debug_script.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/kit/textures.h"
#include "launcher/ui/shell/launcher_shell.h"
#include "tests/launcher/stubs/netplay_scripted_service.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/scratch.h"

namespace {

lt::Rgb rgb(const LauncherColour& c) { return lt::png_colour_of(c.r, c.g, c.b); }

bool near(lt::Rgb a, lt::Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

std::string show(lt::Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

// A picture of `draw` on black, inside a window of its own without a
// background, so every pixel is what the widget put there.
lt::PngPicture shot_on_black(lt::GuiRig& rig, const std::function<void()>& draw) {
    rig.clear = {0.0f, 0.0f, 0.0f, 1.0f};
    return rig.shot(
        [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin(
                "##widget_shot", nullptr,
                ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings);
            draw();
            ImGui::End();
        },
        3, false);
}

// ---- Glow button -------------------------------------------------------------

// A white accent on black turns each pixel of the glow into its alpha; the
// other colours are chosen so that the body, the mark and the focus ring can
// be told apart.
LauncherTheme glow_theme() {
    LauncherTheme t = launcher_theme_for("nes");
    t.accent = {1.0f, 1.0f, 1.0f, 1.0f};
    t.accent_dark = {0.4f, 0.0f, 0.0f, 1.0f};
    t.on_accent = {0.0f, 1.0f, 0.0f, 1.0f};
    t.focus = {1.0f, 0.0f, 1.0f, 1.0f};
    return t;
}

// The button's rectangle in the pictures.
constexpr int kX = 100, kY = 60, kW = 200, kH = 46;

struct GlowShot {
    bool enabled = true;
    bool focused = false;
    bool hovered = false;
    bool play_mark = true;
    const char* label = "";
    float font_scale = 1.0f;
    float* label_width = nullptr;  // receives the label's width as drawn
};

lt::PngPicture glow_shot(const LauncherTheme& t, const GlowShot& g) {
    lt::GuiRig rig;
    EXPECT_TRUE(rig.open(400, 200));
    current_theme = &t;
    if (g.hovered) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = kX + kW / 2;
        e.motion.y = kY + 4;
        rig.push(e);
    }
    lt::PngPicture pic = shot_on_black(rig, [&] {
        // A first item far from the button takes the window's default focus.
        ImGui::SetCursorScreenPos(ImVec2(360, 170));
        ImGui::InvisibleButton("##first", ImVec2(20, 20));
        ImGui::SetCursorScreenPos(ImVec2(kX, kY));
        if (g.focused) ImGui::SetKeyboardFocusHere();
        ImGui::SetWindowFontScale(g.font_scale);
        if (g.label_width) *g.label_width = ImGui::CalcTextSize(g.label).x;
        draw_glow_button("##glow", g.label, g.enabled, g.play_mark, ImVec2(kW, kH));
        ImGui::SetWindowFontScale(1.0f);
    });
    current_theme = nullptr;
    return pic;
}

// The grey level of glow band k (pixels 2k-2 to 2k outside the button): rings
// k..6 laid over black, ring n at alpha (7 - n) x f / 6, all scaled by dim.
int glow_level(int k, float f, float dim) {
    double clear = 1.0;
    for (int n = k; n <= 6; ++n) clear *= 1.0 - dim * (7 - n) * f / 6.0;
    return int(std::lround(255.0 * (1.0 - clear)));
}

// Six rings that strengthen towards the button; hovering raises the strength
// from 0.1 to 0.16; a disabled button keeps 0.1 under the mouse and is dimmed
// by the style's disabled alpha.
TEST(LauncherWidgets, GlowButtonRingsRampTowardsTheButton) {
    const LauncherTheme t = glow_theme();
    const float dim = ImGuiStyle().DisabledAlpha;
    struct Case {
        const char* name;
        GlowShot shot;
        float f, dim;
    } cases[] = {
        {"resting", {}, 0.1f, 1.0f},
        {"hovered", {true, false, true}, 0.16f, 1.0f},
        {"disabled under the mouse", {false, false, true}, 0.1f, dim},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lt::PngPicture pic = glow_shot(t, c.shot);
        ASSERT_TRUE(pic.ok());
        int yc = kY + kH / 2;
        for (int k = 1; k <= 6; ++k) {
            // Both pixels of band k left of the button and below it.
            int want = glow_level(k, c.f, c.dim);
            const lt::Rgb band[] = {pic.at(kX - 2 * k, yc), pic.at(kX - 2 * k + 1, yc),
                                    pic.at(kX + kW / 2, kY + kH + 2 * k - 1)};
            for (lt::Rgb px : band)
                EXPECT_TRUE(near(px, lt::Rgb{want, want, want}, 3))
                    << "band " << k << ": " << show(px) << " want " << want;
        }
        EXPECT_TRUE(near(pic.at(kX - 13, yc), lt::Rgb{0, 0, 0}, 1)) << "nothing beyond 12 outside";
    }
}

// The body: accent_dark under a gradient from the accent at the top to
// accent_dark at the bottom, square to the button's edges; its one-pixel
// border is the accent at half strength (0.9 while hovered).
TEST(LauncherWidgets, GlowButtonBodyGradientAndBorder) {
    const LauncherTheme t = glow_theme();
    const lt::Rgb top = rgb(t.accent), bottom = rgb(t.accent_dark);
    auto mix = [&](lt::Rgb a, lt::Rgb b, double s) {
        return lt::Rgb{int(std::lround(a.r + (b.r - a.r) * s)), int(std::lround(a.g + (b.g - a.g) * s)),
                       int(std::lround(a.b + (b.b - a.b) * s))};
    };
    auto body = [&](double s) { return mix(top, bottom, s); };
    for (bool hovered : {false, true}) {
        SCOPED_TRACE(hovered);
        GlowShot g;
        g.hovered = hovered;
        lt::PngPicture pic = glow_shot(t, g);
        ASSERT_TRUE(pic.ok());
        for (int y : {kY + 2, kY + kH / 2, kY + kH - 3}) {
            lt::Rgb want = body((y + 0.5 - kY) / kH);
            for (int x : {kX + 10, kX + 40, kX + kW - 11})
                EXPECT_TRUE(near(pic.at(x, y), want, 4))
                    << x << "," << y << ": " << show(pic.at(x, y)) << " want " << show(want);
        }
        // The gradient is square: it fills the corners outside the rounded border.
        EXPECT_TRUE(near(pic.at(kX, kY + kH - 1), body((kH - 0.5) / kH), 4)) << show(pic.at(kX, kY + kH - 1));
        EXPECT_TRUE(near(pic.at(kX + kW - 1, kY), body(0.5 / kH), 4)) << show(pic.at(kX + kW - 1, kY));
        // The border on the bottom edge: the accent at 0.5 (0.9 hovered) over the body.
        lt::Rgb edge = pic.at(kX + kW / 2, kY + kH - 1);
        lt::Rgb want = mix(body((kH - 0.5) / kH), top, hovered ? 0.9 : 0.5);
        EXPECT_TRUE(near(edge, want, 8)) << show(edge) << " want " << show(want);
    }
}

// The focus ring, 2 outside the button in the focus colour, only while the
// button has keyboard focus.
TEST(LauncherWidgets, GlowButtonFocusRingOnlyWhenFocused) {
    const LauncherTheme t = glow_theme();
    for (bool focused : {true, false}) {
        SCOPED_TRACE(focused);
        lt::PngPicture pic = glow_shot(t, {true, focused});
        ASSERT_TRUE(pic.ok());
        int hits = 0;
        const int points[][2] = {
            {kX - 2, kY + kH / 2}, {kX + kW + 1, kY + kH / 2}, {kX + kW / 2, kY - 2}, {kX + kW / 2, kY + kH + 1}};
        for (const auto& p : points) hits += near(pic.at(p[0], p[1]), rgb(t.focus), 12) ? 1 : 0;
        EXPECT_EQ(hits, focused ? 4 : 0);
    }
}

// The play mark: a triangle 11 wide and 12.1 high in on_accent, pointing
// right, whatever the font's size, placed so that mark, gap of 10 and label
// are centred together.
TEST(LauncherWidgets, GlowButtonPlayMarkIsElevenWide) {
    const LauncherTheme t = glow_theme();
    struct Case {
        bool play_mark;
        const char* label;
        float font_scale;
    } cases[] = {{true, "", 1.0f}, {true, "GO", 1.0f}, {true, "GO", 2.0f}, {false, "", 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.play_mark ? "mark " : "no mark ") + c.label + " x" + std::to_string(c.font_scale));
        float tw = 0.0f;
        GlowShot g;
        g.play_mark = c.play_mark;
        g.label = c.label;
        g.font_scale = c.font_scale;
        g.label_width = &tw;
        lt::PngPicture pic = glow_shot(t, g);
        ASSERT_TRUE(pic.ok());
        // The mark's own pixels, left of the label: on_accent with none of
        // the body's red.
        float x = kX + (kW - 21.0f - tw) * 0.5f;
        float yc = kY + kH * 0.5f;
        int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
        for (int y = kY; y < kY + kH; ++y)
            for (int px = kX; px < (c.play_mark ? int(x) + 19 : kX + kW); ++px) {
                lt::Rgb p = pic.at(px, y);
                if (p.r < 60 && p.g > 200 && p.b < 60) {
                    left = std::min(left, px), right = std::max(right, px);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        if (!c.play_mark) {
            EXPECT_EQ(right, -1) << "no mark";
            continue;
        }
        ASSERT_GE(right, 0) << "the mark";
        // Edges within a pixel of the triangle's, its soft edge included.
        EXPECT_NEAR(left, x, 1.0);
        EXPECT_NEAR(right + 1, x + 11.0f, 1.0) << "11 wide";
        EXPECT_NEAR(top, yc - 6.05f, 1.0);
        EXPECT_NEAR(bottom + 1, yc + 6.05f, 1.0) << "12.1 high";
    }
}

// ---- Read-only field ---------------------------------------------------------

lt::Rgb readonly_frame(const LauncherTheme& t) {
    return lt::png_colour_of(t.control.r * 0.65f, t.control.g * 0.65f, t.control.b * 0.65f);
}

// The field is framed in the control colour at 0.65 and shows its text in the
// muted colour; typing into it changes nothing.
TEST(LauncherWidgets, ReadonlyFieldFrameTextAndNoEdits) {
    const LauncherTheme t = launcher_theme_for("nes");
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(400, 120));
    char text[32] = "192.168.1.20";
    auto draw = [&] {
        ImGui::SetCursorScreenPos(ImVec2(20, 20));
        ImGui::SetNextItemWidth(300);
        draw_readonly_field("##ro", text, sizeof text, t);
    };
    lt::PngPicture pic = shot_on_black(rig, draw);
    ASSERT_TRUE(pic.ok());
    float fh = 0.0f, tw = 0.0f;
    rig.frame([&] { fh = ImGui::GetFrameHeight(), tw = ImGui::CalcTextSize(text).x; });
    // The frame right of the text, over its whole height.
    std::string why;
    EXPECT_TRUE(lt::png_region_is(pic, 40 + int(tw), 22, 300 - 30 - int(tw), int(fh) - 4, readonly_frame(t), 2, &why))
        << why;
    int muted = 0;
    for (int y = 20; y < 20 + int(fh); ++y)
        for (int x = 20; x < 40 + int(tw); ++x) muted += near(pic.at(x, y), rgb(t.text_muted), 24) ? 1 : 0;
    EXPECT_GT(muted, 20) << "the text in text_muted";
    int plain = 0;
    for (int y = 20; y < 20 + int(fh); ++y)
        for (int x = 20; x < 40 + int(tw); ++x) plain += near(pic.at(x, y), rgb(t.text), 24) ? 1 : 0;
    EXPECT_EQ(plain, 0) << "not in the plain text colour";

    dbg_script_load("wait:1;click:60,30;wait:2;text:9;wait:2;key:backspace;wait:2;quit");
    rig.run(
        [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("##ro_edit", nullptr, ImGuiWindowFlags_NoDecoration);
            draw();
            ImGui::End();
        },
        30);
    dbg_script_load(nullptr);
    EXPECT_STREQ(text, "192.168.1.20") << "typing changes nothing";
}

// The room address in "Lobby Settings" is shown in read-only fields.
TEST(LauncherWidgets, LobbySettingsAddressesAreReadonlyFields) {
    const LauncherTheme t = launcher_theme_for("nes");
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(900, 700));
    LauncherModel& m = rig.model();
    ScriptedNetplay svc;
    m.netplay = &svc.ops;
    m.netplay_available = 1;
    svc.in_lobby_flag = 1;
    m.content_selected = 1;
    std::strcpy(m.size_text, "40 KiB");
    m.lobby_is_lan = 1;
    std::strcpy(m.lan_lobby_address, "192.168.1.20:7777");
    std::strcpy(m.public_address, "Unavailable");
    m.public_address_asked = 1;
    m.room_info_open = 1;
    lt::PngPicture pic = shot_on_black(rig, [&] { draw_lobby_room_screen(&m, t); });
    ASSERT_TRUE(pic.ok());
    // Three fields (address, port, public address) of at least 100 x 12 each.
    int frame = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) frame += near(pic.at(x, y), readonly_frame(t), 2) ? 1 : 0;
    EXPECT_GT(frame, 3 * 100 * 12);
}

// ---- Fitted picture ----------------------------------------------------------

struct Picture {
    lt::TempDir dir;
    LauncherTexture tex{};
    // A solid red picture of w x h, loaded as a texture (the rig must be open).
    Picture(int w, int h) {
        std::vector<unsigned char> px(size_t(w) * size_t(h) * 3, 0);
        for (size_t i = 0; i < px.size(); i += 3) px[i] = 255;
        std::string path = dir.file("pic.png");
        EXPECT_NE(stbi_write_png(path.c_str(), w, h, 3, px.data(), w * 3), 0);
        tex = zui_load_texture(path.c_str());
    }
    ~Picture() { zui_delete_texture(&tex); }
};

// The picture is scaled to the box keeping its aspect and centred in it; the
// whole box is kept, with a picture or without one.
TEST(LauncherWidgets, ImageFitKeepsAspectCentredInTheBox) {
    struct Case {
        int w, h;          // the picture (0: none)
        int x, y, dw, dh;  // where it lands in the 100 x 100 box at (20, 20)
    } cases[] = {
        {200, 100, 20, 45, 100, 50},
        {100, 200, 45, 20, 50, 100},
        {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(200, 200));
        std::unique_ptr<Picture> pic_src;
        LauncherTexture tex{};
        if (c.w) {
            pic_src = std::make_unique<Picture>(c.w, c.h);
            tex = pic_src->tex;
            ASSERT_NE(tex.id, 0u);
        }
        ImVec2 reserved, after;
        lt::PngPicture pic = shot_on_black(rig, [&] {
            ImGui::SetCursorScreenPos(ImVec2(20, 20));
            draw_image_fit(tex, 100, 100);
            reserved = ImGui::GetItemRectSize();
            after = ImGui::GetCursorScreenPos();
        });
        ASSERT_TRUE(pic.ok());
        EXPECT_FLOAT_EQ(reserved.x, 100.0f);
        EXPECT_FLOAT_EQ(reserved.y, 100.0f);
        EXPECT_GE(after.y, 120.0f) << "the cursor moves below the box";
        const lt::Rgb red{255, 0, 0};
        std::string why;
        if (!c.w) {
            EXPECT_EQ(lt::png_region_share(pic, 20, 20, 100, 100, red, 40), 0.0);
            continue;
        }
        EXPECT_TRUE(lt::png_region_is(pic, c.x, c.y, c.dw, c.dh, red, 8, &why)) << why;
        // Nothing of it outside that rectangle.
        EXPECT_EQ(lt::png_region_share(pic, c.x - 2, c.y, 1, c.dh, red, 100), 0.0);
        EXPECT_EQ(lt::png_region_share(pic, c.x + c.dw + 1, c.y, 1, c.dh, red, 100), 0.0);
        EXPECT_EQ(lt::png_region_share(pic, c.x, c.y - 2, c.dw, 1, red, 100), 0.0);
        EXPECT_EQ(lt::png_region_share(pic, c.x, c.y + c.dh + 1, c.dw, 1, red, 100), 0.0);
    }
}

}  // namespace
