// Building the model: one table of (description, settings) -> fields covering
// the defaults, the profile caps, the rewind sets, the disc table, the input
// clean-up and the display rules, plus this game's own description.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "launcher/core/launcher_model.h"
#include "stubs/netplay_service_stub.h"

namespace {

std::unique_ptr<LauncherModel> build(const ZindelLauncherCGameDesc* d, const LauncherSettings* s = nullptr) {
    auto m = std::make_unique<LauncherModel>();
    zui_model_init(m.get(), s, d, nullptr);
    return m;
}

struct InitCase {
    const char* what;
    bool has_desc;
    std::function<void(ZindelLauncherCGameDesc&, LauncherSettings&)> setup;
    std::function<void(const LauncherModel&)> check;
};

const ZindelLauncherCDisc three_discs[] = {
    {1, "One", "/d/1.cue"}, {2, "Two", "/d/2.cue"}, {3, "Three", ""}, {4, "Four", "/d/4.cue"}, {5, "Five", "/d/5.cue"}};

TEST(LauncherModel, InitTable) {
    const InitCase cases[] = {
        {"null description", false, nullptr,
         [](const LauncherModel& m) {
             EXPECT_STREQ(m.title, "Unknown Game");
             EXPECT_STREQ(m.subtitle, "");
             EXPECT_EQ(m.max_players, 2);
             EXPECT_STREQ(m.content_noun, "ROM");
             EXPECT_STREQ(m.profile->id, "snes");
             EXPECT_EQ(m.bitmask_player, -1);
             EXPECT_EQ(m.settings.rewind_depth, 50);
             EXPECT_EQ(m.settings.rewind_interval, 15);
             EXPECT_EQ(m.settings.settings_count, 2);
             EXPECT_EQ(m.current_disc, -1);
             EXPECT_EQ(m.screen, 0);
         }},
        {"famicom disk system caps 6 players at 4", true,
         [](ZindelLauncherCGameDesc& d, LauncherSettings&) {
             d.system_name = "famicom disk system";
             d.max_players = 6;
         },
         [](const LauncherModel& m) {
             EXPECT_STREQ(m.profile->id, "nes");
             EXPECT_EQ(m.max_players, 4);
         }},
        {"no system name, no psx trigger", true,
         [](ZindelLauncherCGameDesc& d, LauncherSettings&) { d.max_players = 12; },
         [](const LauncherModel& m) {
             EXPECT_STREQ(m.profile->id, "snes");
             EXPECT_EQ(m.max_players, 8);
         }},
        {"no system name, BIOS required", true,
         [](ZindelLauncherCGameDesc& d, LauncherSettings&) {
             d.bios_required = 1;
             d.max_players = 0;
         },
         [](const LauncherModel& m) {
             EXPECT_STREQ(m.profile->id, "psx");
             EXPECT_EQ(m.max_players, 2);
         }},
        {"rewind 120/10 -> 50/15", true,
         [](ZindelLauncherCGameDesc&, LauncherSettings& s) {
             s.rewind_depth = 120;
             s.rewind_interval = 10;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.settings.rewind_depth, 50);
             EXPECT_EQ(m.settings.rewind_interval, 15);
         }},
        {"rewind 200/30 kept", true,
         [](ZindelLauncherCGameDesc&, LauncherSettings& s) {
             s.rewind_depth = 200;
             s.rewind_interval = 30;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.settings.rewind_depth, 200);
             EXPECT_EQ(m.settings.rewind_interval, 30);
         }},
        {"disc table with an empty third row", true,
         [](ZindelLauncherCGameDesc& d, LauncherSettings& s) {
             d.discs = three_discs;
             d.disc_count = 5;
             s.disc_number = 7;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.disc_count, 2);
             EXPECT_EQ(m.discs, three_discs);
             EXPECT_EQ(m.current_disc, 1);
         }},
        {"disc table whose first row has no path", true,
         [](ZindelLauncherCGameDesc& d, LauncherSettings&) {
             d.discs = three_discs + 2;
             d.disc_count = 3;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.disc_count, 0);
             EXPECT_EQ(m.discs, nullptr);
             EXPECT_EQ(m.current_disc, -1);
         }},
        {"deadzone 37 -> 35 for players 1 and 2", true,
         [](ZindelLauncherCGameDesc& d, LauncherSettings& s) {
             d.deadzone_option = 1;
             s.deadzone[0] = 37;
             s.deadzone[1] = 90;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.settings.deadzone[0], 35);
             EXPECT_EQ(m.settings.deadzone[1], 35);
         }},
        {"deadzone 80 -> 50", true,
         [](ZindelLauncherCGameDesc& d, LauncherSettings& s) {
             d.deadzone_option = 1;
             s.deadzone[0] = 80;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.deadzone[1], 50); }},
        {"deadzone untouched without the option", true,
         [](ZindelLauncherCGameDesc&, LauncherSettings& s) { s.deadzone[0] = 37; },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.deadzone[0], 37); }},
        {"mouse sensitivity 0 resets the mouse block; gyro 0 -> 1", true,
         [](ZindelLauncherCGameDesc& d, LauncherSettings& s) {
             d.keyboard_mouse_option = 1;
             d.gyro_option = 1;
             s.mouse_sensitivity = 0;
             s.invert_x = 1;
             s.mouse_buttons[2] = 7;
             s.input_source[0] = 2;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.settings.input_source[0], 1);
             EXPECT_EQ(m.settings.mouse_enabled, 1);
             EXPECT_FLOAT_EQ(m.settings.mouse_sensitivity, 0.06f);
             EXPECT_EQ(m.settings.invert_x, 0);
             EXPECT_EQ(m.settings.mouse_buttons[0], 0);
             EXPECT_EQ(m.settings.mouse_buttons[2], -1);
             EXPECT_FLOAT_EQ(m.settings.gyro_sensitivity, 1.0f);
         }},
        {"mouse 0.7 -> 0.5; gyro 9 -> 4", true,
         [](ZindelLauncherCGameDesc& d, LauncherSettings& s) {
             d.keyboard_mouse_option = 1;
             d.gyro_option = 1;
             s.mouse_sensitivity = 0.7f;
             s.gyro_sensitivity = 9;
             s.invert_x = 1;
         },
         [](const LauncherModel& m) {
             EXPECT_FLOAT_EQ(m.settings.mouse_sensitivity, 0.5f);
             EXPECT_FLOAT_EQ(m.settings.gyro_sensitivity, 4.0f);
             EXPECT_EQ(m.settings.invert_x, 1);
         }},
        {"width 1000 -> 960 with the window-size row", true,
         [](ZindelLauncherCGameDesc& d, LauncherSettings& s) {
             d.window_size_option = 1;
             s.window_width = 1000;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.window_width, 960); }},
        {"width 1000 kept without it", true,
         [](ZindelLauncherCGameDesc&, LauncherSettings& s) { s.window_width = 1000; },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.window_width, 1000); }},
        {"counts, hotkeys and the bitmask player", true,
         [](ZindelLauncherCGameDesc& d, LauncherSettings& s) {
             d.shortcut_count = 40;
             d.pak_ports = 9;
             d.analog_mode = 5;
             d.bitmask_player_default = 3;
             d.count_floor = 0;
             d.count_cap = 6;
             d.hotkey_limit = 1001;
             s.settings_count = 9;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.shortcut_count, 16);
             EXPECT_EQ(m.pak_ports, 4);
             EXPECT_EQ(m.analog_mode, 2);
             EXPECT_EQ(m.bitmask_player, 2);
             EXPECT_EQ(m.count_floor, 2);
             EXPECT_EQ(m.count_cap, 6);
             EXPECT_EQ(m.hotkey_limit, 1);
             EXPECT_EQ(m.settings.settings_count, 6);
         }},
        {"patch settings without the patch option; netplay flag 0/1; cards", true,
         [](ZindelLauncherCGameDesc&, LauncherSettings& s) {
             s.patch_enabled = 1;
             std::strcpy(s.patch_path, "/p.ips");
             std::strcpy(s.patched_crc32_text, "12345678");
             s.netplay_flag = 5;
             s.memory_card_enabled[0] = -2;
             s.memory_card_enabled[1] = 3;
             s.adaptive_aspect = 1;
             s.netplay_session[10] = 9;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.settings.patch_enabled, 0);
             EXPECT_STREQ(m.settings.patch_path, "");
             EXPECT_STREQ(m.settings.patched_crc32_text, "");
             EXPECT_EQ(m.settings.netplay_flag, 1);
             EXPECT_EQ(m.settings.memory_card_enabled[0], 0);
             EXPECT_EQ(m.settings.memory_card_enabled[1], 1);
             EXPECT_EQ(m.settings.adaptive_aspect, 0);
             EXPECT_EQ(m.settings.netplay_session[10], 0);
         }},
        {"display values brought into range", true,
         [](ZindelLauncherCGameDesc& d, LauncherSettings& s) {
             static const char* const aspects[] = {"A", "B"};
             d.aspect_labels = aspects;
             d.aspect_count = 2;
             d.frame_interpolation_option = 1;
             d.vsync_option = 1;
             d.fmv_filter_option = 1;
             d.screen_model_option = 1;
             d.internal_resolution_option = 1;
             d.texture_filter_option = 1;
             d.sharp_filter_option = 1;
             d.frame_blend_option = 1;
             d.run_ahead_option = 1;
             s.aspect = 5;
             s.screen_layout = 3;
             s.present_target = 100;
             s.vsync = 4;
             s.fmv_filter = 9;
             s.screen_model = 9;
             s.supersampling = 0;
             s.texture_filter = 7;
             s.linear_filtering = 3;
             s.sharp_filtering = 1;
             s.frame_blend = 2;
             s.run_ahead = 9;
             s.language = 3;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.settings.aspect, 1);
             EXPECT_EQ(m.settings.screen_layout, 0);
             EXPECT_EQ(m.settings.present_target, 0);
             EXPECT_EQ(m.settings.vsync, 1);
             EXPECT_EQ(m.settings.fmv_filter, 4);
             EXPECT_EQ(m.settings.screen_model, 3);
             EXPECT_EQ(m.settings.supersampling, 1);
             EXPECT_EQ(m.settings.texture_filter, 1);
             EXPECT_EQ(m.settings.linear_filtering, 1);
             EXPECT_EQ(m.settings.sharp_filtering, 0);
             EXPECT_EQ(m.settings.frame_blend, 1);
             EXPECT_EQ(m.settings.run_ahead, 4);
             EXPECT_EQ(m.settings.language, 0);
         }},
        {"controller types: profile list, keyboard without a list", true,
         [](ZindelLauncherCGameDesc& d, LauncherSettings& s) {
             d.system_name = "SEGA GENESIS";
             d.controller_type_option = 1;
             d.analog_option = 1;
             s.controller_type[0] = 7;
             s.controller_type[1] = 1;
         },
         [](const LauncherModel& m) {
             // Genesis lists ids 0 and 1: an unknown 7 becomes the first id, 0, then 1.
             EXPECT_EQ(m.settings.controller_type[0], 1);
             EXPECT_EQ(m.settings.controller_type[1], 1);
         }},
        {"controller types without analog follow the analog mode", true,
         [](ZindelLauncherCGameDesc& d, LauncherSettings& s) {
             d.system_name = "SUPER NINTENDO";
             d.controller_type_option = 1;
             d.analog_mode = 0;
             s.input_source[1] = 1;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.settings.controller_type[0], 1);
             EXPECT_EQ(m.settings.controller_type[1], 2);
         }},
        {"host shortcut defaults fill unbound entries", true,
         [](ZindelLauncherCGameDesc& d, LauncherSettings& s) {
             static const int32_t keys[16] = {41, 42, 43};
             static const int32_t pads[16] = {1001, 1002, 1003};
             d.default_shortcut_keys = keys;
             d.default_shortcut_pads = pads;
             d.shortcut_count = 2;
             s.shortcut_keys[0] = 7;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.settings.shortcut_keys[0], 7);
             EXPECT_EQ(m.settings.shortcut_keys[1], 42);
             EXPECT_EQ(m.settings.shortcut_keys[2], 0);
             EXPECT_EQ(m.settings.shortcut_pads[0], 1001);
             EXPECT_EQ(m.default_shortcut_keys[2], 43);
         }},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.what);
        ZindelLauncherCGameDesc d{};
        LauncherSettings s{};
        if (c.setup) c.setup(d, s);
        auto m = build(c.has_desc ? &d : nullptr, &s);
        c.check(*m);
    }
}

// The window's launcher bridge fills these fields for a cartridge program.
TEST(LauncherModel, ThisGamesDescription) {
    static const uint8_t digest[32] = {0xAB};
    static const char* const hotkey_labels[] = {"Fullscreen", "Menu", "A", "B"};
    static const int32_t keys[16] = {68, 41, 29, 27};
    static const int32_t pads[16] = {0, 1006, 1001, 1002};
    static const char* const bios_patterns[] = {"*.rom", "*.bin", "*.*"};
    LauncherSettings defaults{};
    defaults.rewind_depth = 120;  // a depth the launcher does not offer
    defaults.rewind_interval = 4;
    ZindelLauncherCGameDesc d{};
    d.title = "Kestrova";
    d.expected_sha256 = digest;
    d.expected_sha256_count = 1;
    d.max_players = 1;
    d.system_name = "NINTENDO ENTERTAINMENT SYSTEM";
    d.console_id = "nes";
    d.config_path = "config.ini";
    d.bios_required = 1;
    d.content_noun = "ROM";
    d.integer_scale_option = 1;
    d.selection_file = "rom.cfg";
    d.rewind_option = 1;
    d.vsync_option = 1;
    d.default_settings = &defaults;
    d.bindings_in_settings = 1;
    d.shortcut_aux = hotkey_labels;
    d.shortcut_count = 4;
    d.default_shortcut_keys = keys;
    d.default_shortcut_pads = pads;
    d.bios_label = "FDS BIOS";
    d.bios_patterns = bios_patterns;
    d.bios_pattern_count = 3;
    d.bios_filter_label = "Famicom Disk System BIOS";

    LauncherSettings live{};
    live.rewind_depth = 120;
    live.rewind_interval = 10;
    live.vsync = 0;
    live.window_width = 1000;
    auto m = build(&d, &live);
    EXPECT_STREQ(m->title, "Kestrova");
    EXPECT_STREQ(m->profile->id, "nes");
    EXPECT_EQ(m->max_players, 1);
    EXPECT_EQ(m->expected_sha256_count, 1);
    EXPECT_EQ(m->bios_required, 1);
    EXPECT_STREQ(m->bios_label, "FDS BIOS");
    EXPECT_EQ(m->bios_pattern_count, 3);
    EXPECT_EQ(m->rewind_offered, 1);
    EXPECT_EQ(m->integer_scale_offered, 1);
    EXPECT_EQ(m->bindings_in_settings, 1);
    EXPECT_EQ(m->has_default_settings, 1);
    EXPECT_EQ(m->shortcut_count, 4);
    EXPECT_EQ(m->settings.shortcut_keys[0], 68);
    EXPECT_EQ(m->settings.shortcut_pads[1], 1006);
    EXPECT_EQ(m->window_size_offered, 0);
    EXPECT_EQ(m->settings.window_width, 1000);
    EXPECT_EQ(m->settings.vsync, 1);
    // A rewind depth outside the launcher's set comes back as 50: the game's
    // 120 is not kept through a launcher run.
    EXPECT_EQ(m->settings.rewind_depth, 50);
    EXPECT_EQ(m->settings.rewind_interval, 15);
    EXPECT_EQ(m->default_settings.rewind_depth, 120);
    EXPECT_EQ(m->netplay_available, 0);
    EXPECT_EQ(m->mod_provider, nullptr);
    EXPECT_EQ(m->lobby_size, 2);
    EXPECT_EQ(m->jobs_offered, 0);
    for (int p = 0; p < LAUNCHER_MAX_PLAYERS; ++p) EXPECT_EQ(m->pad_instance[p], -1);
    EXPECT_STREQ(m->key_labels[7][23], "(unbound)");
    EXPECT_STREQ(m->pad_labels[0][0], "(unbound)");
    EXPECT_STREQ(m->camera_labels[11], "(unbound)");
}

TEST(LauncherModel, NetplayServiceNamesTheLobby) {
    NetplayStub service;
    service.name = "Ada";
    ZindelLauncherCGameDesc d{};
    d.netplay = &service.ops;
    d.max_players = 4;
    LauncherSettings s{};
    std::strcpy(s.player_name, "old");
    auto without_option = build(&d, &s);
    EXPECT_EQ(without_option->netplay_available, 0);
    EXPECT_EQ(without_option->netplay, nullptr);
    EXPECT_STREQ(without_option->settings.player_name, "old");

    d.netplay_option = 1;
    auto m = build(&d, &s);
    EXPECT_EQ(m->netplay_available, 1);
    EXPECT_STREQ(m->settings.player_name, "Ada");
    EXPECT_STREQ(m->lobby_name, "Ada's Lobby");
    EXPECT_STREQ(m->preferred_port, "7777");
    EXPECT_STREQ(m->lobby_status, "Detecting...");
    EXPECT_STREQ(m->advertised_ip, "127.0.0.1");
    EXPECT_EQ(m->lobby_selected, -1);
    EXPECT_EQ(m->lobby_size, 4);
}

TEST(LauncherModel, ScreenNamesAndAccessors) {
    const char* names[] = {"Dashboard", "Settings",     "Controller", "Netplay",
                           "Mods",      "Assist Tools", "Credits",    "Lobby"};
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(zui_screen_name(i), names[i]);
    EXPECT_STREQ(zui_screen_name(8), "?");
    EXPECT_STREQ(zui_screen_name(-1), "?");

    auto m = build(nullptr);
    EXPECT_EQ(zui_rom_path_ptr(m.get()), m->content_path);
    std::strcpy(m->content_path, "/g/game.nes");
    EXPECT_STREQ(zui_effective_rom_path(m.get()), "/g/game.nes");
    std::strcpy(m->patched_rom_path, "/cache/patched.nes");
    EXPECT_STREQ(zui_effective_rom_path(m.get()), "/cache/patched.nes");
    EXPECT_FALSE(zui_rom_verified(m.get()));
    m->content_selected = 1;
    m->verdict = CONTENT_VERIFIED;
    EXPECT_TRUE(zui_rom_verified(m.get()));
    EXPECT_FALSE(zui_rom_verified(nullptr));
    EXPECT_EQ(zui_rom_path_ptr(nullptr), nullptr);
    zui_model_init(nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
