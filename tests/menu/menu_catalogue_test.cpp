// The standard catalogue: which rows a capability mask gives, in which order and
// on which pages, the configured ranges and view-mode choices, host rows after
// them, the second press of the two leaving actions, and the null results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu_catalogue.h"
#include "tests/menu/menu_fake.h"

namespace {

// Builds standard menus from capability masks and checks the rows that come out. The case table
// feeds one parameterised test, which turns a case into a RuntimeMenuConfig, creates the menu and
// compares its pages, keys, ranges and view choices with the expected lists. Two further tests fix
// the wording of three rows and drive an action through its confirmation with the recording host.
// The rows here are appended by cases that ask for two host rows, so they come last in the
// expected order.
const RuntimeMenuItem HOST_ROWS[] = {
    {"game.speed", "Game", "Speed", nullptr, RUNTIME_MENU_RANGE, 1, 4, 1},
    {"game.hud", "Game/HUD", "Show HUD", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1},
};

// Expected limits for the row with this key. Rows left out of a case's list are not checked for
// limits, so a case names just the ones it is about.
struct Range {
    const char* key;
    i32 min, max, step;
};

struct CatalogueCase {
    const char* name;
    u64 caps;
    u32 view_flags;
    const char* fixed_label;  // view label for the fixed widescreen mode (null: default)
    // Zero or a negative number asks for the built-in maximum: DefaultMaxima passes 0, -5 and 0
    // and expects 8, 8 and 10.
    i32 window_max, resolution_max, slot_max;
    u64 host_rows;
    bool made;
    std::vector<std::string> pages;
    std::vector<std::string> keys;
    std::vector<Range> ranges;
    std::vector<std::string> view_choices;  // labels of display.view_mode with their values 0.. in order given
    // Runs parallel to view_choices and is read by the same index, so both lists need the same
    // length. The value is not the position: with Native and Adaptive alone the values are 0 and
    // 2.
    std::vector<i32> view_values;
};

void PrintTo(const CatalogueCase& c, std::ostream* os) { *os << c.name; }

// Compared as a whole, so the order counts as much as the keys; the last two are the host's rows.
// CASES copies this list while it is being initialised, so the definition has to stay above it.
const std::vector<std::string> ALL_KEYS = {"display.fullscreen",
                                           "display.window_scale",
                                           "display.view_mode",
                                           "display.widescreen_hud",
                                           "display.menu_dim",
                                           "display.menu_opacity",
                                           "graphics.integer_scale",
                                           "graphics.linear_filter",
                                           "graphics.texture_filter",
                                           "graphics.fmv_filter",
                                           "graphics.resolution_scale",
                                           "graphics.color_correction",
                                           "graphics.lcd_ghosting",
                                           "audio.enabled",
                                           "audio.volume",
                                           "system.resume",
                                           "system.state_slot",
                                           "system.save_state",
                                           "system.load_state",
                                           "system.pause_in_menu",
                                           "system.reset",
                                           "system.return_to_launcher",
                                           "system.quit",
                                           "game.speed",
                                           "game.hud"};

// The view flags add modes beside Native: 4 alone adds Adaptive, 2 adds just the fixed mode and 6
// adds both. An empty mask without host rows makes no menu, and a mask of high bits alone does the
// same: 0xFFFFF shifted by 22 covers bits 22 to 41. Beside a known bit, high bits add no row.
const CatalogueCase CASES[] = {
    {"NullWithoutRows", 0, 0, nullptr, 0, 0, 0, 0, false, {}, {}, {}, {}, {}},
    {"HostRowsAlone", 0, 0, nullptr, 0, 0, 0, 2, true, {"Game"}, {"game.speed", "game.hud"}, {}, {}, {}},
    {"MenuLookGivesTwoRows",
     RUNTIME_MENU_CAP_MENU_LOOK,
     0,
     nullptr,
     0,
     0,
     0,
     0,
     true,
     {"Display"},
     {"display.menu_dim", "display.menu_opacity"},
     {{"display.menu_dim", 0, 100, 10}, {"display.menu_opacity", 0, 100, 10}},
     {},
     {}},
    {"NativeOnly",
     RUNTIME_MENU_CAP_VIEW_MODE,
     0,
     nullptr,
     0,
     0,
     0,
     0,
     true,
     {"Display"},
     {"display.view_mode"},
     {},
     {"Native"},
     {0}},
    {"AllViewModes",
     RUNTIME_MENU_CAP_VIEW_MODE,
     6,
     "Wide",
     0,
     0,
     0,
     0,
     true,
     {"Display"},
     {"display.view_mode"},
     {},
     {"Native", "Wide", "Adaptive"},
     {0, 1, 2}},
    {"AdaptiveWithoutFixed",
     RUNTIME_MENU_CAP_VIEW_MODE,
     4,
     nullptr,
     0,
     0,
     0,
     0,
     true,
     {"Display"},
     {"display.view_mode"},
     {},
     {"Native", "Adaptive"},
     {0, 2}},
    {"DefaultMaxima",
     RUNTIME_MENU_CAP_WINDOW_SCALE | RUNTIME_MENU_CAP_RESOLUTION_SCALE | RUNTIME_MENU_CAP_STATE_SLOT,
     0,
     nullptr,
     0,
     -5,
     0,
     0,
     true,
     {"Display", "Graphics", "System"},
     {"display.window_scale", "graphics.resolution_scale", "system.state_slot"},
     {{"display.window_scale", 1, 8, 1}, {"graphics.resolution_scale", 1, 8, 1}, {"system.state_slot", 1, 10, 1}},
     {},
     {}},
    {"GivenMaxima",
     RUNTIME_MENU_CAP_WINDOW_SCALE | RUNTIME_MENU_CAP_RESOLUTION_SCALE | RUNTIME_MENU_CAP_STATE_SLOT,
     0,
     nullptr,
     3,
     16,
     4,
     0,
     true,
     {"Display", "Graphics", "System"},
     {"display.window_scale", "graphics.resolution_scale", "system.state_slot"},
     {{"display.window_scale", 1, 3, 1}, {"graphics.resolution_scale", 1, 16, 1}, {"system.state_slot", 1, 4, 1}},
     {},
     {}},
    {"EveryRowThenHostRows",
     ~0ull,
     2,
     nullptr,
     0,
     0,
     0,
     2,
     true,
     {"Display", "Graphics", "Audio", "System", "Game"},
     ALL_KEYS,
     {{"audio.volume", 0, 100, 5}, {"system.resume", 0, 0, 0}, {"graphics.lcd_ghosting", 0, 1, 1}},
     {"Native", "16:9 fixed"},
     {0, 1}},
    {"HighBitsAddNothing", 0xFFFFFull << 22, 0, nullptr, 0, 0, 0, 0, false, {}, {}, {}, {}, {}},
    {"HighBitsBesideRows",
     (0xFFull << 40) | RUNTIME_MENU_CAP_QUIT,
     0,
     nullptr,
     0,
     0,
     0,
     0,
     true,
     {"System"},
     {"system.quit"},
     {},
     {},
     {}},
};

class MenuCatalogue : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(MenuCatalogue, BuildsTheChosenRows) {
    const CatalogueCase& c = GetParam();
    menu_fake::Host host;
    RuntimeMenuConfig config{};
    config.desc = menu_fake::desc(&host, nullptr, 99);  // ignored: replaced by the built table
    config.caps = c.caps;
    config.view_flags = c.view_flags;
    config.view_labels[1] = c.fixed_label;
    config.window_scale_max = c.window_max;
    config.resolution_scale_max = c.resolution_max;
    config.state_slot_max = c.slot_max;
    config.host_items = HOST_ROWS;
    config.host_item_count = c.host_rows;
    RuntimeMenu* m = runtime_menu_create_standard(&config);
    // Checks both outcomes at once: a null where a menu was expected, or a menu where null was,
    // ends the test here. The return below then covers the cases that rightly have no menu.
    ASSERT_EQ(m != nullptr, c.made);
    if (!m) return;

    std::vector<std::string> pages, keys;
    for (u64 p = 0; p < m->page_count; ++p) pages.push_back(m->pages[p]);
    for (u64 i = 0; i < m->desc.item_count; ++i) keys.push_back(m->desc.items[i].key);
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(keys, c.keys);
    // The row table in the description must be the one the menu owns, not the null table with its
    // count of 99 passed in above.
    EXPECT_EQ(m->desc.items, m->owned_items);
    for (const Range& r : c.ranges) {
        const RuntimeMenuItem* row = nullptr;
        for (u64 i = 0; i < m->desc.item_count; ++i)
            if (keys[i] == r.key) row = &m->desc.items[i];
        // keys was filled from the same items, so index i means the same row in both. A key that
        // is not found leaves row null, and the assertion stops before it is read.
        ASSERT_NE(row, nullptr) << r.key;
        EXPECT_EQ(row->min, r.min) << r.key;
        EXPECT_EQ(row->max, r.max) << r.key;
        EXPECT_EQ(row->step, r.step) << r.key;
    }
    if (!c.view_choices.empty()) {
        const RuntimeMenuItem* row = nullptr;
        for (u64 i = 0; i < m->desc.item_count; ++i)
            if (keys[i] == "display.view_mode") row = &m->desc.items[i];
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->kind, RUNTIME_MENU_CHOICE);
        // A wrong count has to stop the test, since the loop below reads choices and choice_values
        // up to the expected length.
        ASSERT_EQ(row->choice_count, c.view_choices.size());
        for (size_t i = 0; i < c.view_choices.size(); ++i) {
            EXPECT_STREQ(row->choices[i], c.view_choices[i].c_str());
            EXPECT_EQ(row->choice_values[i], c.view_values[i]);
        }
    }
    runtime_menu_destroy(m);
}

INSTANTIATE_TEST_SUITE_P(MenuCatalogue, MenuCatalogue, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<CatalogueCase>& i) { return std::string(i.param.name); });

TEST(MenuCatalogue, StandardRowsReadAsListed) {
    RuntimeMenuConfig config{};
    config.caps = RUNTIME_MENU_CAP_FULLSCREEN | RUNTIME_MENU_CAP_FMV_FILTER | RUNTIME_MENU_CAP_RETURN_TO_LAUNCHER;
    RuntimeMenu* m = runtime_menu_create_standard(&config);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->desc.item_count, 3u);
    const RuntimeMenuItem& full = m->desc.items[0];
    EXPECT_STREQ(full.label, "Fullscreen");
    EXPECT_STREQ(full.help, "Choose windowed or fullscreen output.");
    ASSERT_EQ(full.choice_count, 3u);
    EXPECT_STREQ(full.choices[1], "Borderless");
    // Without a value array a choice stands for its position counted from min, so the four FMV
    // choices below end at max 3.
    EXPECT_EQ(full.choice_values, nullptr);
    const RuntimeMenuItem& fmv = m->desc.items[1];
    EXPECT_STREQ(fmv.page, "Graphics");
    ASSERT_EQ(fmv.choice_count, 4u);
    EXPECT_STREQ(fmv.choices[3], "Bicubic");
    EXPECT_EQ(fmv.max, 3);
    const RuntimeMenuItem& back = m->desc.items[2];
    EXPECT_STREQ(back.label, "Return to launcher");
    EXPECT_EQ(back.kind, RUNTIME_MENU_ACTION);
    // Has the same index as the items. A null entry, as for the fullscreen row, means no
    // confirmation.
    ASSERT_NE(m->confirm_texts, nullptr);
    EXPECT_STREQ(m->confirm_texts[2], "Press again for the launcher");
    EXPECT_EQ(m->confirm_texts[0], nullptr);
    runtime_menu_destroy(m);
    EXPECT_EQ(runtime_menu_create_standard(nullptr), nullptr);
}

TEST(MenuCatalogue, LeavingActionsNeedASecondPress) {
    menu_fake::Host host;
    RuntimeMenuConfig config{};
    // The description matters here although it has no rows: it carries the callbacks through which
    // the host writes its log.
    config.desc = menu_fake::desc(&host, nullptr, 0);
    config.caps = RUNTIME_MENU_CAP_RESUME | RUNTIME_MENU_CAP_QUIT;
    RuntimeMenu* m = runtime_menu_create_standard(&config);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(runtime_menu_open_page(m, "System"), 1);
    runtime_menu_input(m, RUNTIME_MENU_NAV_ACCEPT, 1, 0);  // resume: no confirmation
    EXPECT_EQ(host.log, "open;act system.resume;");
    runtime_menu_input(m, RUNTIME_MENU_NAV_DOWN, 1, 0);
    runtime_menu_input(m, RUNTIME_MENU_NAV_ACCEPT, 1, 0);
    // The first accept on quit only raises the question; the log compared below is still the one
    // from resume. The second accept runs the action because it comes while that toast is up.
    EXPECT_STREQ(m->toast, "Press again to quit");
    EXPECT_EQ(m->toast_frames, 180u);
    EXPECT_EQ(host.log, "open;act system.resume;");
    runtime_menu_input(m, RUNTIME_MENU_NAV_ACCEPT, 1, 0);
    EXPECT_EQ(host.log, "open;act system.resume;act system.quit;");
    runtime_menu_destroy(m);
}

}  // namespace
