// Shared launcher widgets as pictures on a hidden window, checked by pixel:
// the glow button's rings, body, border, focus ring and play mark.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "launcher/core/launcher_theme.h"
#include "launcher/ui/launcher_shell.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/png_probe.h"

namespace {

lt::Rgb rgb(const LauncherColour& c) { return lt::png_colour_of(c.r, c.g, c.b); }

bool near(lt::Rgb a, lt::Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

std::string show(lt::Rgb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// A picture of `draw` on black, inside a window of its own without a
// background, so every pixel is what the widget put there.
lt::PngPicture shot_on_black(lt::GuiRig& rig, const std::function<void()>& draw) {
    rig.clear = {0.0f, 0.0f, 0.0f, 1.0f};
    return rig.shot(
        [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("##widget_shot", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                             ImGuiWindowFlags_NoSavedSettings);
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
                EXPECT_TRUE(near(px, lt::Rgb{want, want, want}, 3)) << "band " << k << ": " << show(px) << " want "
                                                                     << want;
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
        const int points[][2] = {{kX - 2, kY + kH / 2}, {kX + kW + 1, kY + kH / 2}, {kX + kW / 2, kY - 2},
                                 {kX + kW / 2, kY + kH + 1}};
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

}  // namespace
