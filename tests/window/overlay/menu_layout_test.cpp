// The in-game menu and the state panels at the game window's sizes for a
// 240x224 picture (the default crop at PresentScale 1) at 1x, 2x and 3x, drawn
// by the overlay with its own font on a hidden window: the theme's metrics
// wherever they show a whole row and shrunk only at 1x; every page and every
// row reached by the keys alone and scrolled into view, no help line longer
// than the width it wraps at, no value over its label, the footer's text
// fitting and nothing drawn outside the menu's window (by the menu's layout
// record and by the pixels of the shot); the panels inside the window.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/options.h"
#include "menu/rewind.h"
#include "menu/state_panel.h"
#include "tests/window/overlay/sdl_ui_rig.h"
#include "window/overlay/cyc_ui.h"
#include "window/overlay/menu_front_end.h"
#include "window/window.h"

namespace {

using sdl_ui_rig::Picture;
using sdl_ui_rig::Rig;

RuntimeSettings settings;
WindowOptions options;

bool save_memory(void*, u8**, size_t*, char*, size_t) { return false; }
bool load_memory(void*, const u8*, size_t, char*, size_t) { return false; }

// The game's own option rows, "Overlapping sprites" among them.
GameModuleInterface game_rows() {
    GameModuleInterface g{};
    g.menu_options = GameOptionTable;
    g.menu_option_count = game_option_row_count;
    g.menu_option_ops = &game_option_ops;
    return g;
}
GameModuleInterface game = game_rows();

WindowHostCallbacks host_block() {
    WindowHostCallbacks h{};
    runtime_settings_reset(&settings);
    h.settings = &settings;
    h.options = &options;
    h.game = &game;
    h.title = "Kestrova";
    h.save_to_memory = save_memory;
    h.load_from_memory = load_memory;
    return h;
}

constexpr u32 DIMMED = 0x690069;  // the clear colour under the menu's 150/255 dimming

// The overlay on a rig's window; each shot clears to the rig's colour first.
struct Stage {
    Rig rig;
    int width, height;
    Stage(int w, int h) : rig(w, h), width(w), height(h) {}
    ~Stage() { cyc_ui_shutdown(); }
    bool start() {
        const WindowHostCallbacks h = host_block();
        return rig.error().empty() && cyc_ui_init(SDL_RenderGetWindow(rig.renderer()), rig.renderer(), &h);
    }
    void draw() {
        SDL_Renderer* r = rig.renderer();
        SDL_SetRenderDrawColor(r, 0xFF, 0x00, 0xFF, 255);
        SDL_RenderClear(r);
        cyc_ui_render();
    }
    Picture shot(const std::string& name) {
        draw();
        Picture p;
        p.width = width, p.height = height;
        p.rgb.resize(static_cast<size_t>(width) * height);
        if (SDL_RenderReadPixels(rig.renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, p.rgb.data(), width * 4) != 0)
            return Picture{};
        for (u32& c : p.rgb) c &= 0xFFFFFF;
        (void)name;
        return p;
    }
    // Two frames: the second shows what the first scrolled to.
    const RuntimeMenuDrawn& settle() {
        draw();
        draw();
        return *runtime_menu_drawn();
    }
    ImGuiWindow* window(const char* name) {
        ImGui::SetCurrentContext(cyc_ui.context);
        return ImGui::FindWindowByName(name);
    }
};

// The entry the keys selected lies wholly in the visible list, and every
// recorded entry keeps its texts apart and inside itself.
void check_entries(const RuntimeMenuDrawn& d, const std::string& where) {
    int selected = 0;
    for (u32 i = 0; i < d.row_count; ++i) {
        const RuntimeMenuDrawnRow& r = d.rows[i];
        SCOPED_TRACE(where + " entry " + std::to_string(i));
        if (r.selected) {
            ++selected;
            EXPECT_GE(r.y0, d.list[1] - 0.5f) << "selected entry above the list";
            // At 1x a row with a long help text is taller than the list left
            // between the header and the footer: its top shows.
            if (r.y1 - r.y0 > d.list[3] - d.list[1])
                EXPECT_LT(r.y0, d.list[3]) << "selected entry below the list";
            else
                EXPECT_LE(r.y1, d.list[3] + 0.5f) << "selected entry below the list";
        }
        EXPECT_LE(r.x1, d.list[2] + 0.5f);
        EXPECT_LE(r.help_width, r.help_wrap + 0.5f) << "help line cut";
        EXPECT_LE(r.text_bottom, r.y1 + 0.5f) << "text below its row";
        if (r.value_right > r.value_left) {
            EXPECT_TRUE(r.label_right + 1.0f <= r.value_left || r.value_top >= r.label_bottom)
                << "value over its label";
        }
    }
    EXPECT_EQ(selected, 1) << where;
}

class MenuLayout : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { rewind_settings.enabled = 0; }
};

TEST_P(MenuLayout, EveryRowReachableByKeysAndNoTextCut) {
    const int scale = GetParam();
    Stage stage(240 * scale, 224 * scale);
    ASSERT_TRUE(stage.start()) << stage.rig.error();
    RuntimeMenu* m = cyc_ui_menu();
    ASSERT_NE(m, nullptr);
    cyc_ui_toggle_menu();
    ASSERT_TRUE(runtime_menu_is_open(m));
    const RuntimeMenuDrawn* d = &stage.settle();
    const float display[4] = {0.0f, 0.0f, static_cast<float>(stage.width), static_cast<float>(stage.height)};
    EXPECT_GE(d->window[0], display[0]);
    EXPECT_GE(d->window[1], display[1]);
    EXPECT_LE(d->window[2], display[2]);
    EXPECT_LE(d->window[3], display[3]);
    EXPECT_LE(d->footer_text_height, d->footer_height);

    bool saw_sprites = false;
    for (u64 page = 0; page < m->page_count; ++page) {
        const std::string name = m->pages[page];
        ASSERT_EQ(m->page, page);
        ASSERT_EQ(m->in_page, 0u);
        check_entries(stage.settle(), "pages at " + name);
        cyc_ui_nav_input(RUNTIME_MENU_NAV_ACCEPT, 0);
        ASSERT_EQ(m->in_page, 1u) << name;
        const u64 rows = runtime_menu_row_count(m);
        for (u64 row = 0; row < rows; ++row) {
            ASSERT_EQ(m->row, row) << name;
            d = &stage.settle();
            ASSERT_EQ(d->in_page, 1u);
            check_entries(*d, name + " row " + std::to_string(row));
            const RuntimeMenuItem* item = runtime_menu_row_item(m, row, nullptr, 0);
            saw_sprites = saw_sprites || (item && item->label && std::string(item->label) == "Overlapping sprites");
            cyc_ui_nav_input(RUNTIME_MENU_NAV_DOWN, 0);
        }
        // Down from the last row comes back to the first, in view again.
        EXPECT_EQ(m->row, 0u) << name;
        check_entries(stage.settle(), name + " after the wrap");
        if (name == "System") {
            // Up from the first row: the last, scrolled into view.
            cyc_ui_nav_input(RUNTIME_MENU_NAV_UP, 0);
            EXPECT_EQ(m->row, rows - 1);
            check_entries(stage.settle(), "System, up from the top");
            // Nothing of the menu outside its window: only the dimmed game.
            const Picture p = stage.shot("system.png");
            ASSERT_EQ(p.width, stage.width);
            const RuntimeMenuDrawn& at = *runtime_menu_drawn();
            long outside = 0;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    // The window's edge is smoothed over one pixel around it.
                    const bool in =
                        x >= at.window[0] - 1 && x < at.window[2] + 1 && y >= at.window[1] - 1 && y < at.window[3] + 1;
                    if (!in && p.at(x, y) != DIMMED) ++outside;
                }
            EXPECT_EQ(outside, 0) << "pixels drawn outside the menu at " << scale << "x";
            // The selected row's highlight is in the shot, inside the list.
            const sdl_ui_rig::Box lit = sdl_ui_rig::find_colour(p, 0x2C3036);
            ASSERT_FALSE(lit.empty());
            EXPECT_GE(lit.y0, at.list[1] - 1);
            EXPECT_LE(lit.y1, at.list[3] + 1);
            cyc_ui_nav_input(RUNTIME_MENU_NAV_DOWN, 0);
        }
        cyc_ui_nav_input(RUNTIME_MENU_NAV_BACK, 0);
        cyc_ui_nav_input(RUNTIME_MENU_NAV_DOWN, 0);
    }
    EXPECT_EQ(m->page, 0u) << "Down from the last page comes back to the first";
    EXPECT_TRUE(saw_sprites);
}

// The save-state browser and the rewind panel with rewind off at the game
// window's sizes: the panel's window inside the display, on its own
// background, with the line of its opening.
TEST_P(MenuLayout, StatePanelsInsideTheWindow) {
    const int scale = GetParam();
    Stage stage(240 * scale, 224 * scale);
    ASSERT_TRUE(stage.start()) << stage.rig.error();
    rewind_settings.enabled = 0;
    for (int which : {0, 1}) {
        SCOPED_TRACE(which ? "rewind" : "browser");
        ASSERT_TRUE(cyc_ui_open_state_panel(which));
        EXPECT_STREQ(state_panel.message, which ? "Rewind opened" : "Save-state browser opened");
        stage.draw();
        const Picture p = stage.shot("panel.png");
        ASSERT_EQ(p.width, stage.width);
        ImGuiWindow* w = stage.window(which ? "Rewind" : "Save states");
        ASSERT_NE(w, nullptr);
        EXPECT_GE(w->Pos.x, 0.0f);
        EXPECT_GE(w->Pos.y, 0.0f);
        EXPECT_LE(w->Pos.x + w->Size.x, stage.width);
        EXPECT_LE(w->Pos.y + w->Size.y, stage.height);
        EXPECT_FALSE(sdl_ui_rig::find_colour(p, 0x0E121A).empty()) << "the panel's background";
        EXPECT_TRUE(sdl_ui_rig::find_colour(p, 0x0D0E10).empty()) << "the menu's background";
        state_panel_close();
    }
}

// The menu's layout record at the game window's sizes. At 2x and 3x the fixed
// window keeps the theme's metrics and font: 48 of margin, min(display - 48,
// 780 x 680), centred, one column below 640 pixels, page entries of the row
// height (44, with the item spacing the selectables take), rows with one help
// line 8 taller. At 1x those metrics would leave no whole row between the
// header and the wrapped footer: there, and only there, they shrink with the
// display (half the metrics, two thirds of the font).
TEST(MenuFrontEndAtWindowSizes, TheThemesMetricsWhereARowFits) {
    struct Case {
        int scale;
        float width, height, margin, font_scale;
        bool compact, two_columns;
        float row, spacing, inset, padding, rounding, window_rounding;
    };
    // clang-format off
    const Case cases[] = {
        {1, 231.04f, 215.04f, 8.96f, 2.0f / 3.0f, true, false, 22, 4, 8, 12, 3, 7},
        {2, 432, 400, 48, 1, false, false, 44, 8, 16, 24, 6, 14},
        {3, 672, 624, 48, 1, false, true, 44, 8, 16, 24, 6, 14},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << "x");
        Stage stage(240 * c.scale, 224 * c.scale);
        ASSERT_TRUE(stage.start()) << stage.rig.error();
        RuntimeMenu* m = cyc_ui_menu();
        ASSERT_NE(m, nullptr);
        cyc_ui_toggle_menu();
        const RuntimeMenuDrawn& d = stage.settle();
        const RuntimeMenuLayout& l = d.layout;
        EXPECT_FLOAT_EQ(l.width, c.width);
        EXPECT_FLOAT_EQ(l.height, c.height);
        EXPECT_FLOAT_EQ(l.margin, c.margin);
        EXPECT_FLOAT_EQ(l.font_scale, c.font_scale);
        EXPECT_EQ(l.compact != 0, c.compact);
        EXPECT_EQ(l.two_columns != 0, c.two_columns);
        EXPECT_FLOAT_EQ(l.theme.row_height, c.row);
        EXPECT_FLOAT_EQ(l.theme.spacing, c.spacing);
        EXPECT_FLOAT_EQ(l.theme.inset, c.inset);
        EXPECT_FLOAT_EQ(l.theme.padding, c.padding);
        EXPECT_FLOAT_EQ(l.theme.rounding, c.rounding);
        EXPECT_FLOAT_EQ(l.theme.window_rounding, c.window_rounding);
        EXPECT_FLOAT_EQ(d.window[0], std::floor((stage.width - c.width) / 2));
        EXPECT_FLOAT_EQ(d.window[2] - d.window[0], std::floor(c.width));
        ASSERT_GT(d.row_count, 0u);
        for (u32 i = 0; i < d.row_count; ++i)
            EXPECT_FLOAT_EQ(d.rows[i].y1 - d.rows[i].y0, c.row + c.spacing) << "page " << i;
        if (c.compact) continue;
        // The Display page: two rows with one line of help each.
        cyc_ui_nav_input(RUNTIME_MENU_NAV_ACCEPT, 0);
        ASSERT_STREQ(m->pages[m->page], "Display");
        const RuntimeMenuDrawn& page = stage.settle();
        ASSERT_EQ(page.row_count, 2u);
        for (u32 i = 0; i < page.row_count; ++i) {
            EXPECT_GT(page.rows[i].help_width, 0.0f) << i;
            EXPECT_FLOAT_EQ(page.rows[i].y1 - page.rows[i].y0, c.row + c.spacing + c.spacing) << "row " << i;
        }
    }
}

// At 1x, in the shrunk form, the footer still shows its key hints in the dim
// text colour and the Resume button with its label, below the list and inside
// the window: the hints left of Resume, the button against the window's right
// padding.
TEST(MenuFrontEndAtWindowSizes, TheSmallestWindowShowsTheHintsAndResume) {
    Stage stage(240, 224);
    ASSERT_TRUE(stage.start()) << stage.rig.error();
    cyc_ui_toggle_menu();
    const RuntimeMenuDrawn d = stage.settle();
    ASSERT_EQ(d.layout.compact, 1u);
    const Picture p = stage.shot("footer.png");
    ASSERT_EQ(p.width, stage.width);
    const int list_bottom = static_cast<int>(d.list[3]);
    const int window_right = static_cast<int>(d.window[2]), window_bottom = static_cast<int>(d.window[3]);

    // The "nes" theme's button colour: Resume is the only button on the page list.
    const sdl_ui_rig::Box resume = sdl_ui_rig::find_colour(p, 0x202327);
    ASSERT_FALSE(resume.empty()) << "no Resume button";
    EXPECT_GT(resume.y0, list_bottom);
    EXPECT_LE(resume.y1, window_bottom);
    EXPECT_GT(resume.x0, window_right - stage.width / 2) << "Resume sits on the right";
    EXPECT_LE(resume.x1, window_right);
    // Its label: light text pixels inside the button.
    int label = 0;
    for (int y = resume.y0; y <= resume.y1; ++y)
        for (int x = resume.x0; x <= resume.x1; ++x) {
            const u32 c = p.at(x, y);
            if (((c >> 16) & 0xFF) > 0x80 && ((c >> 8) & 0xFF) > 0x80 && (c & 0xFF) > 0x80) ++label;
        }
    EXPECT_GT(label, 10) << "Resume without its label";

    // The hints: grey text pixels (the dim text colour 0x8A8E96, smoothed
    // against the dark window) in the footer's band left of Resume.
    int hints = 0, x_max = -1;
    for (int y = list_bottom + 2; y < window_bottom; ++y)
        for (int x = 0; x < resume.x0; ++x) {
            const u32 c = p.at(x, y);
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            if (r > 0x40 && std::abs(r - g) < 0x18 && std::abs(g - b) < 0x18) {
                ++hints;
                x_max = std::max(x_max, x);
            }
        }
    EXPECT_GT(hints, 100) << "no key hints in the footer";
    EXPECT_LT(x_max, resume.x0);
    EXPECT_GT(d.footer_text_height, 0.0f);
    EXPECT_LE(d.footer_text_height, d.footer_height);
}

INSTANTIATE_TEST_SUITE_P(Scales, MenuLayout, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "x"; });

}  // namespace
