// The eleven built-in console profiles and the choice of one by system name:
// whole names in any case, the first match, the player caps, and the psx/snes
// fallback for hosts that name no known console.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/console_profiles.h"

namespace {

// The helpers turn a profile's columns into plain values: set flags become text such as "1,3",
// numbered from one, and null-terminated section lists become vectors. The tests then feed host
// descriptors to launcher_profile_choose, compare the whole profile table row by row, spot-check
// columns that only some consoles fill, and prove the mapping orders complete. Profiles are
// reached through launcher_profiles by position or launcher_profile_by_id by name, and both must
// lead to the same objects.
std::string set_flags(const LauncherConsoleProfile* p) {
    std::string s;
    for (int k = 1; k <= 16; ++k)
        if (p->flags[k - 1]) s += (s.empty() ? "" : ",") + std::to_string(k);
    return s;
}

// A null list and a list holding only its terminator both come out as an empty vector.
std::vector<std::string> section_list(const char* const* list) {
    std::vector<std::string> v;
    for (; list && *list; ++list) v.push_back(*list);
    return v;
}

// A known name decides alone, as "VIRTUAL BOY" with the BIOS option still gives vb. Only an
// unknown, empty or null name falls back, to psx when one of the five options is set and to snes
// when none is.
TEST(ConsoleProfiles, ChoiceBySystemName) {
    struct Case {
        const char* name;
        int option;  // 0 none, 1 controller types, 2 window size, 3 renderer, 4 BIOS, 5 internal resolution
        const char* id;
        int32_t cap;
    } cases[] = {
        {"PLAYSTATION", 0, "psx", 8},
        {"super nintendo", 0, "snes", 8},
        {"Nintendo 64", 0, "n64", 4},
        {"GENESIS", 0, "genesis", 4},
        {"SEGA GENESIS", 0, "genesis", 4},
        {"game boy advance", 0, "gba", 1},
        {"NINTENDO", 0, "nes", 4},
        {"famicom disk system", 0, "nes", 4},
        {"FAMICOM", 0, "nes", 4},
        {"GAME BOY COLOR", 0, "gbc", 1},
        {"GAME BOY", 0, "gb", 1},
        {"NINTENDO DS", 0, "nds", 1},
        {"MASTER SYSTEM", 0, "smsgg", 2},
        {"VIRTUAL BOY", 4, "vb", 4},
        {"NINTENDO ENTERTAINMENT SYSTEM", 1, "nes", 4},
        // Whole names only: a longer or shorter name falls back.
        {"GAME BOY ADVANCE SP", 0, "snes", 8},
        {"NINTEND", 3, "psx", 8},
        {nullptr, 0, "snes", 8},
        {nullptr, 1, "psx", 8},
        {nullptr, 2, "psx", 8},
        {nullptr, 3, "psx", 8},
        {nullptr, 4, "psx", 8},
        {nullptr, 5, "psx", 8},
        {"", 0, "snes", 8},
    };
    for (const Case& c : cases) {
        // The descriptor starts zeroed for each case, and option matches at most one of the five
        // comparisons, so no two options are ever set together.
        ZindelLauncherCGameDesc d{};
        d.system_name = c.name;
        d.controller_type_option = c.option == 1;
        d.window_size_option = c.option == 2;
        d.renderer_option = c.option == 3;
        d.bios_required = c.option == 4;
        d.internal_resolution_option = c.option == 5;
        // No case expects -1, so a cap that was never written fails the comparison.
        int32_t cap = -1;
        const LauncherConsoleProfile* p = launcher_profile_choose(&d, &cap);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->id, c.id) << (c.name ? c.name : "(null)") << " option " << c.option;
        EXPECT_EQ(cap, c.cap) << (c.name ? c.name : "(null)");
    }
    // A null descriptor must act like one with no name and no options; cap starts at 0 so that the
    // 8 has to come from the call.
    int32_t cap = 0;
    EXPECT_STREQ(launcher_profile_choose(nullptr, &cap)->id, "snes");
    EXPECT_EQ(cap, 8);
}

TEST(ConsoleProfiles, RowsInTableOrderWithTheirColumns) {
    struct Row {
        const char* id;
        const char* title;
        // True means that the profile's id2 repeats its id, false that id2 is null.
        bool id2;
        const char* noun;
        int buttons;
        const char* pad;
        int players;
        int flag_a, flag_b;
        int cards;
        // Written the way set_flags prints it: one-based numbers in rising order, joined by commas
        // without blanks.
        const char* flags;
        // Bits count from zero: 0x7FF sets bits 0 to 10, and the gba value sets bits 0, 2 and 4 to
        // 9, which makes 0x3F5.
        int32_t shortcut_mask;
        std::vector<std::string> page0, page1;
        int patterns;
        int audio_flag;
        // clang-format off
    } rows[] = {
        {"smsgg", "MASTER SYSTEM", false, "ROM", 12, "pad.tga", 2, 0, 0, 0, "1,3", 0x7FF,
         {"game", "controller"}, {"video", "audio", "hotkeys"}, 0, 0},
        {"vb", "VIRTUAL BOY", false, "ROM", 14, "pad.tga", 4, 0, 1, 1, "1,2,3", 0x7FF,
         {"game", "controller"}, {"video", "audio", "hotkeys"}, 3, 0},
        {"nds", "NINTENDO DS", true, "ROM", 12, "pad_nds.tga", 1, 0, 0, 0, "1,2,6,11,15", 0,
         {"game", "controller", "identity"}, {"video", "audio", "input"}, 2, 1},
        {"gbc", "GAME BOY COLOR", true, "ROM", 8, "pad_gbc.tga", 1, 0, 2, 1, "1,2,3,15", 0,
         {"game", "controller"}, {"video", "audio", "system"}, 3, 0},
        {"gb", "GAME BOY", true, "ROM", 8, "pad_gb.tga", 1, 0, 2, 1, "1,2,3,15", 0,
         {"game", "controller"}, {"video", "audio", "system"}, 3, 0},
        {"genesis", "SEGA GENESIS", true, "ROM", 12, "pad_genesis.tga", 4, 1, 1, 1, "1,2,3,4", 0,
         {"game", "controller"}, {"video", "audio"}, 4, 0},
        {"nes", "NINTENDO ENTERTAINMENT SYSTEM", true, "ROM", 8, "pad_nes.tga", 4, 0, 0, 1, "1,2,3,4", 0,
         {"game", "controller"}, {"video", "audio", "system"}, 1, 1},
        {"n64", "NINTENDO 64", true, "ROM", 18, "pad_n64.tga", 4, 0, 1, 1, "2,4,5,6,11", 0,
         {"game", "controller", "tpak"}, {"video", "audio"}, 3, 0},
        {"gba", "GAME BOY ADVANCE", true, "ROM", 10, "pad_gba.tga", 1, 0, 1, 1, "1,2,3,4,7,15",
         (1 << 0) | (1 << 2) | (0x3F << 4), {"game", "controller"},
         {"video", "audio", "system", "solar", "hotkeys"}, 3, 0},
        {"psx", "PLAYSTATION", true, "Disc", 24, "pad.tga", 8, 1, 2, 2, "2,5,8,9,13,14,15,16",
         (1 << 0) | (1 << 4) | (1 << 7) | (1 << 8) | (1 << 9) | (1 << 14) | (1 << 15) | (1 << 17) | (1 << 18) |
             (1 << 19),
         {"game", "controller", "save"}, {"video", "audio", "input", "system", "hotkeys"}, 5, 1},
        {"snes", "SUPER NINTENDO", false, "ROM", 12, "pad.tga", 8, 0, 1, 1, "1,2,3,4", 0x7FF | (1 << 14) | (1 << 15),
         {"game", "controller"}, {"video", "audio", "hotkeys"}, 4, 0},
        // clang-format on
    };
    // Rows and profiles are paired by position, so a profile added to or moved in the table needs
    // the same change in rows, or later rows are compared with the wrong console.
    for (int i = 0; i < LAUNCHER_PROFILE_COUNT; ++i) {
        const LauncherConsoleProfile* p = launcher_profiles[i];
        const Row& r = rows[i];
        SCOPED_TRACE(r.id);
        EXPECT_STREQ(p->id, r.id);
        EXPECT_STREQ(p->system_title, r.title);
        if (r.id2)
            EXPECT_STREQ(p->id2, r.id);
        else
            EXPECT_EQ(p->id2, nullptr);
        EXPECT_STREQ(p->noun, r.noun);
        EXPECT_EQ(p->button_count, r.buttons);
        // A button's index must equal its place in the array, so either can be used to find the
        // other.
        for (int b = 0; b < p->button_count; ++b) EXPECT_EQ(p->buttons[b].index, b);
        EXPECT_STREQ(p->pad_images[0], r.pad);
        EXPECT_EQ(p->max_players, r.players);
        EXPECT_EQ(p->profile_flag_a, r.flag_a);
        EXPECT_EQ(p->profile_flag_b, r.flag_b);
        EXPECT_EQ(p->card_slots, r.cards);
        // Both slot columns are held to the one number in the row; a console where they differ
        // would need a second column here.
        EXPECT_EQ(p->card_slots_b, r.cards);
        EXPECT_EQ(p->memory_card_hook, nullptr);
        EXPECT_EQ(p->disc_identify_hook, nullptr);
        EXPECT_EQ(set_flags(p), r.flags);
        EXPECT_EQ(p->shortcut_mask, r.shortcut_mask);
        EXPECT_EQ(section_list(p->sections[0]), r.page0);
        EXPECT_EQ(section_list(p->sections[1]), r.page1);
        // The third page is the same for all consoles, so it has no column in Row.
        EXPECT_EQ(section_list(p->sections[2]), std::vector<std::string>{"controller_config"});
        EXPECT_EQ(p->pattern_count, r.patterns);
        EXPECT_EQ(p->audio_page_flag, r.audio_flag);
        // This and the next three columns mark one or two consoles, so the expected value is
        // worked out from the id instead of being listed in each row.
        EXPECT_EQ(p->disc_console, std::strcmp(r.id, "psx") == 0);
        EXPECT_EQ(p->cells_option, std::strcmp(r.id, "genesis") == 0);
        EXPECT_EQ(p->ports_take_paks, std::strcmp(r.id, "n64") == 0);
        EXPECT_EQ(p->map_all_order != nullptr, !std::strcmp(r.id, "n64") || !std::strcmp(r.id, "snes"));
        // Compares pointers, not contents: the lookup has to return the table's own entry.
        EXPECT_EQ(launcher_profile_by_id(r.id), p);
    }
}

// Covers columns that differ too much between consoles to fit the row table. Where an array's
// length is asserted first, a short array ends the test before an element past its end is read.
TEST(ConsoleProfiles, ColumnsOfSingleRows) {
    const LauncherConsoleProfile* psx = launcher_profile_by_id("psx");
    EXPECT_STREQ(psx->pad_images[1], "pad_analog.tga");
    EXPECT_STREQ(psx->pad_images[2], "pad_digital.tga");
    ASSERT_EQ(psx->controller_type_count, 1);
    EXPECT_EQ(psx->controller_types[0].id, 1);
    EXPECT_STREQ(psx->controller_types[0].name, "Auto");
    EXPECT_EQ(psx->controller_types[0].button_count, 24);
    EXPECT_STREQ(psx->filter_label, "PlayStation disc / SBI (.cue/.bin/.car/.sbi/.chd)");
    // Index 23 is the last of the 24 buttons that the psx row declares.
    EXPECT_STREQ(psx->buttons[23].name, "R-Stick Right");

    const LauncherConsoleProfile* genesis = launcher_profile_by_id("genesis");
    ASSERT_EQ(genesis->controller_type_count, 2);
    EXPECT_STREQ(genesis->controller_types[1].name, "6-Button");
    // The first genesis controller type has 8 buttons, fewer than the 12 of the profile itself, so
    // the two counts are not interchangeable.
    EXPECT_EQ(genesis->controller_types[0].button_count, 8);

    const LauncherConsoleProfile* nes = launcher_profile_by_id("nes");
    EXPECT_STREQ(nes->renderer_names[0], "Accelerated");
    EXPECT_STREQ(nes->renderer_names[1], "Software");
    EXPECT_STREQ(nes->patterns[0], "*.nes");
    EXPECT_STREQ(nes->brand_image, "brand_nes.tga");
    EXPECT_EQ(nes->screen_models, nullptr);

    const LauncherConsoleProfile* n64 = launcher_profile_by_id("n64");
    // An empty image name and a null one are different values: n64 holds "", while snes below
    // holds null. Code that reads brand_image has to cope with both.
    EXPECT_STREQ(n64->brand_image, "");
    EXPECT_STREQ(n64->wordmark_image, "wordmark_n64.tga");
    EXPECT_EQ(n64->profile_small_a, 3);
    EXPECT_EQ(n64->profile_small_b, 6);
    EXPECT_EQ(launcher_profile_by_id("snes")->profile_small_b, 4);
    EXPECT_EQ(launcher_profile_by_id("snes")->brand_image, nullptr);

    EXPECT_EQ(launcher_profile_by_id("gb")->screen_model_count, 7);
    // Index 6 is the last of seven names if gbc has as many as gb.
    EXPECT_STREQ(launcher_profile_by_id("gbc")->screen_models[6], "Super Game Boy (No Border)");
    EXPECT_STREQ(launcher_profile_by_id("gba")->screen_models[4], "Classic");
    EXPECT_STREQ(launcher_default_screen_models[3], "Trinitron");
    // An id outside the table gives null and no fallback, unlike the choice by system name.
    EXPECT_EQ(launcher_profile_by_id("ps2"), nullptr);
}

TEST(ConsoleProfiles, MapAllOrderCoversEveryButtonOnce) {
    // The default order is pinned value by value; it holds each number from 0 to 23 once, in
    // groups of four.
    const int32_t expected[] = {0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4, 20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};
    for (int i = 0; i < LAUNCHER_MAP_ALL_STEPS; ++i) EXPECT_EQ(launcher_map_all_order[i], expected[i]);
    for (const char* id : {"n64", "snes"}) {
        const int32_t* order = launcher_profile_by_id(id)->map_all_order;
        // As many entries as there are steps, all in range and none repeated, can only be every
        // step exactly once.
        bool seen[LAUNCHER_MAP_ALL_STEPS] = {};
        for (int i = 0; i < LAUNCHER_MAP_ALL_STEPS; ++i) {
            // The range checks must stop the test, since the value indexes seen on the lines that
            // follow.
            ASSERT_GE(order[i], 0);
            ASSERT_LT(order[i], LAUNCHER_MAP_ALL_STEPS);
            EXPECT_FALSE(seen[order[i]]) << id << " repeats " << order[i];
            seen[order[i]] = true;
        }
    }
}

}  // namespace
