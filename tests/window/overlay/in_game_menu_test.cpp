// The game's menu adapter on a fake window block and a stub game module: the
// pages of a cartridge and of a 20-side disk image, the light-gun page fixed
// at build time, clamped and refused changes, which rows can change, the
// two-press Quit, the live shortcut texts, and mod rows through a stub
// provider with hostile and unterminated texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/loader.h"
#include "core/machine.h"
#include "disk/fds.h"
#include "disk/fds_hle.h"
#include "tests/disk/disk_rig.h"
#include "tests/support/testing.h"
#include "tests/window/overlay/mod_provider_stub.h"
#include "window/overlay/cyc_ui.h"

namespace {

// Drives the cyc_ui menu through a host block whose callbacks count calls or hand back plain
// globals, so a test can set the time, the settings or the support for states by assignment.
// host_block() ties `fake`, `game` and the callbacks together, build() makes the menu from it, and
// the fixture's helpers look rows up by key in whatever menu is current. SetUp() puts the shared
// state back, so what shapes the menu (zapper port, loaded disk, bindings, features) has to be set
// after SetUp() and before build(). The tests then compare the menu's answers with the counters
// and settings in `fake` and with what the game and mod stubs recorded.
struct Fake {
    RuntimeSettings settings{};
    WindowOptions options{};
    int applies = 0, saves = 0, stops = 0, changes = 0;
    u64 ticks = 1000;
    i64 frame = 10;
    bool available = true;
};
// A global because the callbacks ignore their context pointer. host_block() hands out the
// addresses of its settings and options, so tests reset it by assignment, which keeps those
// addresses valid.
Fake fake;

void apply_display(void*) { ++fake.applies; }
void save_config(void*) { ++fake.saves; }
void request_stop(void*) { ++fake.stops; }
void settings_changed(void*) { ++fake.changes; }
i64 frame_counter(void*) { return fake.frame; }
u64 ticks(void*) { return fake.ticks; }
// Saving and loading fail whenever they are called. The rows are judged by whether these pointers
// are set: "cyc.states" is expected to be enabled although no save could succeed.
bool save_memory(void*, u8**, size_t*, char*, size_t) { return false; }
bool load_memory(void*, const u8*, size_t, char*, size_t) { return false; }
bool states_available(void*) { return fake.available; }

// The game module's two option rows and what its operations saw.
struct GameStub {
    // Starts at 1 so that storing 0 through the menu is a visible change.
    i32 smooth = 1;
    int activations = 0;
    bool wants_input = false;
};
GameStub game_stub;

// Answers for one key and returns false for the others, leaving *out untouched.
bool game_get(void*, const RuntimeMenuItem* row, i32* out) {
    if (std::string(row->key) != "game.smooth") return false;
    *out = game_stub.smooth;
    return true;
}
// Stores the value as given, with no range check of its own.
bool game_set(void*, const RuntimeMenuItem* row, i32 v) {
    if (std::string(row->key) != "game.smooth") return false;
    game_stub.smooth = v;
    return true;
}
bool game_activate(void*, const RuntimeMenuItem*) {
    ++game_stub.activations;
    return true;
}
bool game_wants(void*) { return game_stub.wants_input; }

const GameOptionOps GAME_OPS = {nullptr, game_get, game_set, game_activate, nullptr};
// The second string is the page and the third the label. The two rows name different pages, so the
// game adds two pages, "Smooth motion" and "Picture".
const RuntimeMenuItem GAME_ROWS[] = {
    {"game.smooth", "Smooth motion", "Glide", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"game.show", "Picture", "Show", nullptr, RUNTIME_MENU_ACTION, 0, 0, 0, nullptr, 0, nullptr},
};

// A function rather than a constant so that SetUp() can restore the whole struct; members not set
// here stay null.
GameModuleInterface game_module() {
    GameModuleInterface g{};
    g.menu_options = GAME_ROWS;
    // Has to match the number of entries in GAME_ROWS.
    g.menu_option_count = 2;
    g.menu_option_ops = &GAME_OPS;
    g.ui_wants_input = game_wants;
    return g;
}
GameModuleInterface game = game_module();
// Filled in by the mod test; the host block holds just its address, so it must outlive the menu
// built from it.
ZindelLauncherCModProvider provider;

// `disk` sets the flag and loads nothing; a disk test loads its image first. Without `memory` both
// state callbacks stay null. mod_host is null too, so there is no "Mods" page unless a test sets
// it.
WindowHostCallbacks host_block(bool disk = false, bool memory = true) {
    WindowHostCallbacks h{};
    h.settings = &fake.settings;
    h.game = &game;
    h.is_disk_game = disk ? 1 : 0;
    h.apply_display = apply_display;
    h.save_config = save_config;
    h.request_stop = request_stop;
    h.frame_counter = frame_counter;
    h.ticks = ticks;
    h.title = "Kestrova";
    h.options = &fake.options;
    h.settings_changed = settings_changed;
    if (memory) {
        h.save_to_memory = save_memory;
        h.load_from_memory = load_memory;
    }
    h.states_available = states_available;
    return h;
}

class InGameMenu : public ::testing::Test {
protected:
    // Also called by hand at the start of each case in the table tests, so it must work with a
    // menu from the previous case still present.
    void SetUp() override {
        fake = Fake{};
        // Has to come after the assignment of Fake{}, which would wipe these defaults. One test
        // relies on AutoSwap being -1 afterwards.
        runtime_settings_reset(&fake.settings);
        // The mod test expects this path back in the provider's commit.
        std::snprintf(fake.options.rom_path, sizeof fake.options.rom_path, "/games/kestrova.nes");
        game_stub = GameStub{};
        game = game_module();
        mod_stub::stub = mod_stub::Stub{};
        kt::machine_reset_bare();
        // hle_settings is global, and cases of WhichRowsCanChange write its src_cli and
        // src_settings flags, so it is initialised again for each case.
        hle_settings_init();
        cyc_zapper_set_port(0);
    }
    void TearDown() override {
        cyc_ui_destroy_menu();
        cyc_zapper_set_port(0);
        hle_settings_init();
        kt::machine_reset_bare();
    }
    // Callers pass a temporary block that is gone when their statement ends; what it points to
    // (`fake`, `game`, `provider`) lives on. EXPECT is used because ASSERT cannot return from a
    // function with a result.
    RuntimeMenu* build(const WindowHostCallbacks& h) {
        RuntimeMenu* m = cyc_ui_build_menu(&h);
        EXPECT_NE(m, nullptr);
        return m;
    }
    // Page names in menu order; an empty list when there is no menu.
    static std::vector<std::string> pages() {
        std::vector<std::string> out;
        const RuntimeMenu* m = cyc_ui_menu();
        for (u64 p = 0; m && p < m->page_count; ++p) out.push_back(m->pages[p]);
        return out;
    }
    // A row without a label is listed as an empty string, so sizes and positions still count it.
    static std::vector<std::string> labels(const char* page) {
        std::vector<std::string> out;
        const RuntimeMenu* m = cyc_ui_menu();
        for (u64 p = 0; m && p < m->page_count; ++p) {
            if (std::string(m->pages[p]) != page) continue;
            for (u64 n = 0; const RuntimeMenuItem* r = runtime_menu_page_item(m, p, n); ++n)
                out.push_back(r->label ? r->label : "");
        }
        return out;
    }
    // Null when there is no menu or no such key. The pointer leads into the current menu's items,
    // so look the row up again after another build(). Rows without a key are passed over, since
    // std::string must not be made from null.
    static const RuntimeMenuItem* row(const char* key) {
        const RuntimeMenu* m = cyc_ui_menu();
        for (u64 i = 0; m && i < m->desc.item_count; ++i)
            if (m->desc.items[i].key && std::string(m->desc.items[i].key) == key) return &m->desc.items[i];
        return nullptr;
    }
    // Goes straight to cyc_ui_set without the engine's stepping, so a test can offer values
    // outside a row's range.
    static bool set(const char* key, i32 v) { return cyc_ui_set(nullptr, row(key), v); }
    static i32 get(const char* key) {
        // No test expects -99, so a read that stores nothing also fails the caller's comparison.
        i32 v = -99;
        EXPECT_TRUE(cyc_ui_get(nullptr, row(key), &v)) << key;
        return v;
    }
    static bool enabled(const char* key) { return cyc_ui_enabled(nullptr, row(key)); }
    static bool activate(const char* key) { return cyc_ui_activate(nullptr, row(key)); }
};

TEST_F(InGameMenu, CartridgePages) {
    build(host_block());
    EXPECT_EQ(pages(), (std::vector<std::string>{"Display", "Graphics", "Audio", "System", "Controls", "Smooth motion",
                                                 "Picture"}));
    EXPECT_EQ(labels("System"), (std::vector<std::string>{"Resume game", "Quit", "Save states", "Rewind"}));
    EXPECT_EQ(labels("Graphics").back(), "VSync");
    EXPECT_EQ(labels("Audio").back(), "Audio synthesis");
    const std::vector<std::string> controls = labels("Controls");
    // ASSERT, because the next line indexes the list.
    ASSERT_EQ(controls.size(), 6u);
    EXPECT_EQ(controls[0], "Menu: ESCAPE / RB");
    EXPECT_EQ(row("cyc.shortcut.0"), nullptr);
    EXPECT_STREQ(cyc_ui_menu()->desc.subtitle, "NES");
    // A light gun attached after the menu was built brings no page.
    cyc_zapper_set_port(2);
    // Opening rewrites the live texts but must not add rows: the set of pages is the one fixed by
    // build().
    runtime_menu_open(cyc_ui_menu());
    EXPECT_EQ(row("cyc.zapper.mouse"), nullptr);
    // Built with the gun attached, the page is there, after the game's pages.
    build(host_block());
    EXPECT_EQ(pages().back(), "Zapper");
    EXPECT_EQ(labels("Zapper"), (std::vector<std::string>{"Mouse aiming", "Crosshair"}));
}

TEST_F(InGameMenu, DiskImageOfTwentySides) {
    const disk_rig::Bytes side = disk_rig::side_of(disk_rig::one_file_blocks(), 65500, false);
    const disk_rig::Bytes image = disk_rig::fwnes_image(std::vector<disk_rig::Bytes>(20, side), 20);
    static const u8 bios[FDS_BIOS_SIZE] = {};
    const DiskLoadOptions o = disk_rig::options(0);
    ASSERT_TRUE(cart_load_disk(bios, sizeof bios, image.data(), image.size(), &o));
    // Shows that the loader kept all 20 sides, so the shorter list below is the menu's own limit.
    ASSERT_EQ(fds_side_count(), 20u);
    build(host_block(true));
    EXPECT_EQ(pages(), (std::vector<std::string>{"Display", "Graphics", "Audio", "System", "Disk Drive", "Controls",
                                                 "Smooth motion", "Picture"}));
    EXPECT_STREQ(cyc_ui_menu()->desc.subtitle, "FAMICOM DISK SYSTEM");
    const RuntimeMenuItem* sides = row("cyc.disk.side");
    ASSERT_NE(sides, nullptr);
    // "Empty" plus 16 sides. Choice i stands for value i - 1: choice 1 is side 0, Disk 1 Side A,
    // and choice 16 is side 15, Disk 8 Side B. Sides 16 to 19 of the image get no choice.
    ASSERT_EQ(sides->choice_count, 17u);
    EXPECT_EQ(sides->min, -1);
    EXPECT_EQ(sides->max, 15);
    EXPECT_STREQ(sides->choices[0], "Empty");
    EXPECT_EQ(sides->choice_values[0], -1);
    EXPECT_STREQ(sides->choices[1], "Disk 1 Side A");
    EXPECT_STREQ(sides->choices[16], "Disk 8 Side B");
    EXPECT_EQ(sides->choice_values[16], 15);
    // One row more than the six of a cartridge.
    EXPECT_EQ(labels("Controls").size(), 7u);
    EXPECT_EQ(labels("Disk Drive").size(), 5u);
    ASSERT_NE(row("cyc.hle.1"), nullptr);
    EXPECT_STREQ(row("cyc.hle.1")->label, "Fast disk loading");
}

TEST_F(InGameMenu, ChangesAreClampedOrRefused) {
    build(host_block());
    struct Case {
        const char* key;
        i32 value;
        bool accepted;
        // A pointer to member, so that one loop can check any setting.
        i32 RuntimeSettings::*field;
        i32 stored;
    };
    // The order matters: the refused synthesis value 2 must leave the 1 stored by the row before
    // it.
    const Case cases[] = {
        {"audio.synthesis", 1, true, &RuntimeSettings::Synthesis, 1},
        {"audio.synthesis", 2, false, &RuntimeSettings::Synthesis, 1},
        {"audio.volume", 150, true, &RuntimeSettings::Volume, 100},
        {"audio.volume", -5, true, &RuntimeSettings::Volume, 0},
        {"display.window_scale", 0, true, &RuntimeSettings::WindowScale, 1},
        {"display.window_scale", 9, true, &RuntimeSettings::WindowScale, 8},
        {"display.fullscreen", 5, true, &RuntimeSettings::Fullscreen, 2},
        {"display.fullscreen", -1, true, &RuntimeSettings::Fullscreen, 0},
        {"cyc.vsync", 7, true, &RuntimeSettings::VSync, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " = " << c.value);
        // The menu is shared by the cases and the counter keeps growing, so each case checks the
        // difference. A clamped value counts as accepted and is applied once; a refused one is not
        // applied.
        const int applies = fake.applies;
        EXPECT_EQ(set(c.key, c.value), c.accepted);
        EXPECT_EQ(fake.settings.*(c.field), c.stored);
        EXPECT_EQ(get(c.key), c.stored);
        EXPECT_EQ(fake.applies, applies + (c.accepted ? 1 : 0));
    }
    // Out of the row's three choices, a load-acceleration byte is left alone.
    RuntimeMenuItem hle{};
    hle.key = "cyc.hle.0";
    EXPECT_FALSE(cyc_ui_set(nullptr, &hle, 5));
    EXPECT_EQ(fake.settings.AutoSwap, -1);
    // The game's own rows go to its operations; a stored change saves config.ini.
    EXPECT_TRUE(set("game.smooth", 0));
    EXPECT_EQ(game_stub.smooth, 0);
    runtime_menu_open(cyc_ui_menu());
    ASSERT_EQ(runtime_menu_open_page(cyc_ui_menu(), "Audio"), 1);
    runtime_menu_input(cyc_ui_menu(), RUNTIME_MENU_NAV_RIGHT, 1, 0);  // "Audio" toggles off
    EXPECT_EQ(fake.settings.AudioEnabled, 0);
    // Counted from the start of the test, so 1 also means that the direct set() calls above saved
    // nothing.
    EXPECT_EQ(fake.saves, 1);
}

TEST_F(InGameMenu, WhichRowsCanChange) {
    RuntimeMenuItem hle{};
    hle.key = "cyc.hle.0";
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture and have to reach their state
        // through globals.
        void (*arrange)();
        bool memory;
        const char* key;
        bool enabled;
    };
    const Case cases[] = {
        {"window scale, windowed", [] { fake.settings.Fullscreen = 0; }, true, "display.window_scale", true},
        {"window scale, fullscreen", [] { fake.settings.Fullscreen = 1; }, true, "display.window_scale", false},
        {"shortcut row", [] {}, true, "cyc.shortcut.1", false},
        {"states with memory services", [] {}, true, "cyc.states", true},
        {"states without memory services", [] {}, false, "cyc.states", false},
        {"rewind without memory services", [] {}, false, "cyc.rewind", false},
        {"states unavailable", [] { fake.available = false; }, true, "cyc.states", false},
        {"load acceleration by default", [] { fds_hle_settings_update(); }, true, "cyc.hle.0", true},
        {"load acceleration from the command line",
         [] {
             // Index 0 is the one that the key "cyc.hle.0" names.
             hle_settings.src_cli[0] = 1;
             fds_hle_settings_update();
         },
         true, "cyc.hle.0", false},
        {"load acceleration refused, user setting off",
         [] {
             hle_settings.src_settings[0] = 1;  // asked for on a cartridge: refused
             fds_hle_settings_update();
             fake.settings.AutoSwap = 0;
         },
         true, "cyc.hle.0", false},
        {"load acceleration refused, user setting on",
         [] {
             // The same refusal as in the case before; AutoSwap alone differs. With 0 the row is
             // locked, with 1 it can still be changed.
             hle_settings.src_settings[0] = 1;
             fds_hle_settings_update();
             fake.settings.AutoSwap = 1;
         },
         true, "cyc.hle.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Before arrange(), whose changes it would wipe; build() comes last so that the menu sees
        // the arranged state.
        SetUp();
        c.arrange();
        build(host_block(false, c.memory));
        const RuntimeMenuItem* r = row(c.key);
        // These menus are built for a cartridge, so a key without a row falls back to the
        // hand-made load-acceleration row.
        EXPECT_EQ(cyc_ui_enabled(nullptr, r ? r : &hle), c.enabled);
    }
}

TEST_F(InGameMenu, QuitNeedsTwoPressesWithinThreeSeconds) {
    struct Case {
        const char* name;
        u64 second_at;
        bool reopen;
        bool stops;
    };
    // The first press is at 1000. A second at 3999 is 2999 ms later and quits; at 4000 the full
    // 3000 ms have passed and it counts as a first press again. At 1500 it would be in time, but
    // closing the menu has cancelled the first.
    const Case cases[] = {
        {"2,999 ms apart", 3999, false, true},
        {"3,000 ms apart", 4000, false, false},
        {"menu closed and opened between", 1500, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        build(host_block());
        runtime_menu_open(cyc_ui_menu());
        fake.ticks = 1000;
        EXPECT_FALSE(activate("cyc.quit"));
        EXPECT_STREQ(cyc_ui_menu()->toast, "Press again to quit");
        if (c.reopen) {
            // The first toggle closes the menu and the second opens it again.
            cyc_ui_toggle_menu();
            cyc_ui_toggle_menu();
            ASSERT_TRUE(runtime_menu_is_open(cyc_ui_menu()));
        }
        fake.ticks = c.second_at;
        EXPECT_EQ(activate("cyc.quit"), c.stops);
        EXPECT_EQ(fake.stops, c.stops ? 1 : 0);
    }
}

TEST_F(InGameMenu, ActiveTogglesAndNavigation) {
    build(host_block());
    EXPECT_FALSE(cyc_ui_is_active());
    cyc_ui_nav_input(RUNTIME_MENU_NAV_MENU, 0);  // the engine opens on the menu code
    EXPECT_TRUE(cyc_ui_is_active());
    cyc_ui_toggle_menu();
    EXPECT_FALSE(cyc_ui_is_active());
    // The game's own UI takes the input: the menu ignores navigation.
    game_stub.wants_input = true;
    // Active although the menu is closed, because the game's UI wants the input.
    EXPECT_TRUE(cyc_ui_is_active());
    cyc_ui_nav_input(RUNTIME_MENU_NAV_MENU, 0);
    EXPECT_FALSE(runtime_menu_is_open(cyc_ui_menu()));
    // A game action that hands over to the game's UI closes the menu.
    runtime_menu_open(cyc_ui_menu());
    // wants_input is still true from above, and that is what makes the menu close after the
    // action.
    EXPECT_TRUE(activate("game.show"));
    EXPECT_FALSE(runtime_menu_is_open(cyc_ui_menu()));
    // Notices reach the menu; without a menu nothing happens.
    cyc_ui_notice("DRIVE EMPTY", "100% ##done");
    EXPECT_STREQ(cyc_ui_menu()->notice_text, "100% ##done");
    cyc_ui_destroy_menu();
    cyc_ui_notice("x", "y");
    cyc_ui_toggle_menu();
    EXPECT_FALSE(cyc_ui_open_state_panel(0));
}

TEST_F(InGameMenu, ShortcutLabelsFollowTheBindings) {
    // Scancode 0 is SDL's "unknown" key, so with BINDING_NONE beside it nothing is bound.
    fake.settings.Bindings.shortcuts[SHORTCUT_SCREENSHOT] = {0, BINDING_NONE};
    build(host_block());
    EXPECT_STREQ(row("cyc.shortcut.3")->label, "Screenshot: unbound");
    fake.settings.Bindings.shortcuts[SHORTCUT_SCREENSHOT] = {SDL_SCANCODE_F12, BINDING_NONE};
    runtime_menu_open(cyc_ui_menu());  // live texts are rewritten on opening
    EXPECT_STREQ(row("cyc.shortcut.3")->label, "Screenshot: F12");
}

// clang-format off
TEST_F(InGameMenu, KeyTests) {
    struct Case {
        const char* key;
        int hle;
        bool game;
    };
    // An index needs at least one digit and nothing after it, so "cyc.hle." and "cyc.hle.1x" give
    // -1. "cycling" is a game key because the menu's own prefix includes the dot. A null key is
    // neither.
    const Case cases[] = {{"cyc.hle.0", 0, false},  {"cyc.hle.12", 12, false},   {"cyc.hle.", -1, false},
                          {"cyc.hle.1x", -1, false}, {"display.fullscreen", -1, false}, {"system.quit", -1, false},
                          {"smooth.glide", -1, true}, {"cycling", -1, true},     {nullptr, -1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(cyc_ui_hle_index(c.key), c.hle) << (c.key ? c.key : "(null)");
        EXPECT_EQ(cyc_ui_is_game_key(c.key), c.game) << (c.key ? c.key : "(null)");
    }
}
// clang-format on

TEST_F(InGameMenu, ModRowsThroughAProvider) {
    using mod_stub::Feature;
    using mod_stub::Option;
    // The printf conversions and the ## in the name have to reach labels and help texts unchanged.
    Feature camera{"pkg", "camera", "Camera %s%n ##x", "Smooth camera", true, false, false, {}};
    camera.options.push_back(Option{"ease", "Ease", "How it eases", "true", 0, 0, 0, 0, {}, false});
    camera.options.push_back(
        Option{"speed", "Speed", "", "mid", 1, 0, 0, 0, {{"lo", "Low"}, {"mid", "Middle"}, {"hi", "High"}}, false});
    camera.options.push_back(Option{"zoom", "Zoom", "", "4", 2, 1, 9, 0, {}, false});
    camera.options.push_back(Option{"note", "Note", "", "text", 3, 0, 0, 0, {}, false});  // no row for text
    Feature locked{"pkg", "locked", "Locked", "", false, true, false, {}};                // lockable, off: skipped
    Feature full{"pkg", "full", "", "", true, false, true, {}};                           // name without terminator
    mod_stub::stub.features = {camera, locked, full};
    provider = mod_stub::provider();
    WindowHostCallbacks h = host_block();
    h.mod_host = &provider;
    build(h);

    EXPECT_EQ(pages().back(), "Mods");
    // Rows are numbered in order across features: 0 camera's switch, 1 Ease, 2 Speed, 3 Zoom, 4
    // the switch of "full". The text option and the locked feature take no number.
    ASSERT_EQ(cyc_ui.mod_count, 5);
    // The last name has no terminator, so its label must stop at 128 characters.
    EXPECT_EQ(labels("Mods"),
              (std::vector<std::string>{"Camera %s%n ##x", "Ease", "Speed", "Zoom", std::string(128, 'N')}));
    // An option's help is the feature's name, a colon and the option's own text, or just the name
    // when that text is empty.
    EXPECT_STREQ(cyc_ui.mods[1].help, "Camera %s%n ##x: How it eases");
    EXPECT_STREQ(cyc_ui.mods[2].help, "Camera %s%n ##x");
    const RuntimeMenuItem* zoom = row("cyc.mod.3");
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->kind, RUNTIME_MENU_RANGE);
    // The option gives a step of 0, which must become 1 for the row to move.
    EXPECT_EQ(zoom->step, 1);
    EXPECT_EQ(zoom->max, 9);

    // The provider's texts as numbers: the switch is on, "true" is 1, "mid" is index 1 of lo, mid,
    // hi, and "4" is 4.
    EXPECT_EQ(get("cyc.mod.0"), 1);
    EXPECT_EQ(get("cyc.mod.1"), 1);
    EXPECT_EQ(get("cyc.mod.2"), 1);
    EXPECT_EQ(get("cyc.mod.3"), 4);

    EXPECT_TRUE(set("cyc.mod.2", 2));
    // The provider gets the id of the choice, not its index or its label: index 2 is "hi".
    EXPECT_EQ(mod_stub::stub.sets.back(), "pkg/camera/speed=hi");
    EXPECT_EQ(mod_stub::stub.commits.back(), "/games/kestrova.nes");
    EXPECT_EQ(fake.changes, 1);
    EXPECT_STREQ(cyc_ui_menu()->toast, "Mod setting applied");
    EXPECT_EQ(get("cyc.mod.2"), 2);

    const size_t sets = mod_stub::stub.sets.size();
    EXPECT_FALSE(set("cyc.mod.2", 3));  // no fourth choice: refused before the provider
    EXPECT_EQ(mod_stub::stub.sets.size(), sets);

    mod_stub::stub.accept = false;
    // The provider's own error becomes the toast; once it is cleared, the menu's general text is
    // shown instead.
    mod_stub::stub.error = "the pack is read-only";
    EXPECT_FALSE(set("cyc.mod.1", 0));
    EXPECT_STREQ(cyc_ui_menu()->toast, "the pack is read-only");
    mod_stub::stub.error.clear();
    EXPECT_FALSE(set("cyc.mod.3", 5));
    EXPECT_STREQ(cyc_ui_menu()->toast, "The mod setting was not applied");

    // Options of a switched-off feature cannot change; its switch always can.
    mod_stub::stub.accept = true;
    EXPECT_TRUE(enabled("cyc.mod.1"));
    EXPECT_TRUE(set("cyc.mod.0", 0));
    EXPECT_EQ(mod_stub::stub.sets.back(), "pkg/camera enabled=0");
    EXPECT_FALSE(enabled("cyc.mod.1"));
    EXPECT_TRUE(enabled("cyc.mod.0"));
    // One past the last row, 4.
    EXPECT_EQ(cyc_ui_mod_option("cyc.mod.5"), nullptr);
}

}  // namespace
