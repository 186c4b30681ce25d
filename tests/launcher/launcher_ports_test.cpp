// Players, ports, cards and paks, input devices and the binding capture: the
// disc console's Multitap, binding codes, the Map All walk, the pak cycle, the
// fixed card masks, host inspection through stub callbacks and pad labels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "launcher/core/launcher_ports.h"
#include "stubs/netplay_service_stub.h"
#include "tests/support/scratch_dir.h"

namespace {

// Builds a model from a zeroed description that carries just the console name and the player
// limit; extra may then edit that description. The description is a local that is gone once the
// model is returned, so whatever extra stores in it must outlive the call, as string literals and
// capture-free lambdas do. Since extra is a plain function pointer, a lambda passed here cannot
// capture anything.
std::unique_ptr<LauncherModel> console(const char* system_name, int32_t players,
                                       void (*extra)(ZindelLauncherCGameDesc&) = nullptr) {
    ZindelLauncherCGameDesc d{};
    d.system_name = system_name;
    d.max_players = players;
    // The edits have to come before zui_model_init, because the description is gone by the time
    // the test holds the model.
    if (extra) extra(d);
    auto m = std::make_unique<LauncherModel>();
    zui_model_init(m.get(), nullptr, &d, nullptr);
    return m;
}

TEST(LauncherPorts, MultitapOnTheDiscConsole) {
    auto m = console("PLAYSTATION", 6);
    // The host allows 6 players, but the disc console starts with its 2 built-in ports until the
    // Multitap is on.
    EXPECT_EQ(zui_active_players(m.get()), 2);
    EXPECT_TRUE(zui_multitap_available(m.get()));
    zui_multitap_toggle(m.get());
    EXPECT_TRUE(zui_multitap_enabled(m.get()));
    EXPECT_EQ(zui_active_players(m.get()), 6);
    // Index 4 is valid only while six players are active. Switching the Multitap off brings the
    // count back to 2, so the selection must move to the last remaining index, 1.
    m->selected_player = 4;
    zui_multitap_toggle(m.get());
    EXPECT_EQ(zui_active_players(m.get()), 2);
    EXPECT_EQ(m->selected_player, 1);

    // The Multitap is off again here, so the analog hack can be offered and toggled without it.
    EXPECT_TRUE(zui_multitap_analog_available(m.get()));
    zui_multitap_analog_toggle(m.get());
    EXPECT_TRUE(zui_multitap_analog_enabled(m.get()));
    // Analog mode 2 without analog controllers withholds the hack.
    auto digital = console("PLAYSTATION", 6, [](ZindelLauncherCGameDesc& d) { d.analog_mode = 2; });
    EXPECT_FALSE(zui_multitap_analog_available(digital.get()));

    auto nes = console("NINTENDO", 4);
    EXPECT_FALSE(zui_multitap_available(nes.get()));
    // On a console without a Multitap the toggle does nothing, and the player count stays at the
    // host's 4.
    zui_multitap_toggle(nes.get());
    EXPECT_FALSE(zui_multitap_enabled(nes.get()));
    EXPECT_EQ(zui_active_players(nes.get()), 4);
    EXPECT_EQ(zui_active_players(nullptr), 1);
}

TEST(LauncherPorts, LobbyLimitAndPortCount) {
    auto one = console("NINTENDO", 1);
    // A lobby needs at least two players, so a one-player game is raised to 2, while a limit of 4
    // passes unchanged.
    EXPECT_EQ(zui_lobby_max_players(one.get(), 0), 2);
    auto four = console("NINTENDO", 4);
    EXPECT_EQ(zui_lobby_max_players(four.get(), 1), 4);

    // Declared ahead of the model so that it is destroyed after it, since the description points
    // at service.ops.
    NetplayStub service;
    service.lobby_players = 12;
    ZindelLauncherCGameDesc d{};
    d.netplay_option = 1;
    d.netplay = &service.ops;
    auto m = std::make_unique<LauncherModel>();
    zui_model_init(m.get(), nullptr, &d, nullptr);
    // The service answers 12 and the limit is capped at 8. The changed answer below takes effect
    // without a new init, so the service is asked at the time of the call.
    EXPECT_EQ(zui_lobby_max_players(m.get(), 3), 8);
    service.lobby_players = 1;  // an answer of 1 is not used
    // With that answer discarded and max_players left at 0, the two-player minimum is what
    // remains.
    EXPECT_EQ(zui_lobby_max_players(m.get(), 0), 2);

    // Paks: ports limited by the host's pak ports unless the profile takes paks.
    auto nes = console("NINTENDO", 4, [](ZindelLauncherCGameDesc& d) { d.pak_ports = 1; });
    EXPECT_EQ(zui_port_count(nes.get()), 1);
    auto n64 = console("NINTENDO 64", 4);
    // pak_ports is 0 here, yet the four ports stay, because this profile takes paks itself.
    EXPECT_EQ(zui_port_count(n64.get()), 4);
    auto psx = console("PLAYSTATION", 8, [](ZindelLauncherCGameDesc& d) { d.pak_ports = 4; });
    // Neither the 8 players nor the 4 pak ports lift the disc console above 2 while the Multitap
    // is off.
    EXPECT_EQ(zui_port_count(psx.get()), 2);
}

// The player at bitmask_player gets 1000 plus the button's bit, and another player gets the button
// index plus one. Button 3 therefore gives 1000 + 8 = 1008 for player 1 and 4 for player 0. Code 0
// means no valid binding.
TEST(LauncherPorts, BindingCodes) {
    auto m = console("SUPER NINTENDO", 2, [](ZindelLauncherCGameDesc& d) {
        d.shortcut_count = 4;
        d.bitmask_player_default = 2;
    });
    // The description's default of 2 arrives as index 1. The table below relies on that, so the
    // test stops here if it differs.
    ASSERT_EQ(m->bitmask_player, 1);
    const struct {
        int player, button;
        // Bit 30 is the highest that fits a signed 32-bit code, so button 31 gives 0 for the
        // bitmask player but still 32 for the other. Buttons 32 and -1 are out of range for both.
        int32_t code;
    } cases[] = {{1, 3, 1008}, {0, 3, 4},  {1, 0, 1001}, {1, 30, 1000 + (1 << 30)}, {1, 31, 0}, {0, 31, 32},
                 {1, 32, 0},   {0, 32, 0}, {0, -1, 0}};
    for (const auto& c : cases) EXPECT_EQ(zui_binding_code(m.get(), c.player, c.button), c.code) << c.button;
}

TEST(LauncherPorts, MapAllWalksTheOrderTable) {
    auto m = console("PLAYSTATION", 2);
    std::vector<int32_t> visited;
    zui_begin_map_all(m.get());
    ASSERT_TRUE(m->capture.map_all);
    // The bound of 30 ends the loop even if map_all never clears; a correct walk stops earlier by
    // itself.
    for (int i = 0; i < 30 && m->capture.map_all; ++i) {
        ASSERT_TRUE(m->capture.capturing);
        EXPECT_FALSE(m->capture.capture_from_pad);
        visited.push_back(m->capture.capture_index);
        // Each button gets its own key, 100 plus its index, so the check after the walk can tell a
        // binding that landed on the wrong button.
        zui_store_captured_key(m.get(), 100 + m->capture.capture_index);
        zui_map_all_next(m.get());
    }
    // This must be an assertion that stops the test, because the loop below indexes visited by
    // step.
    ASSERT_EQ(visited.size(), size_t(LAUNCHER_MAP_ALL_STEPS));
    for (int i = 0; i < LAUNCHER_MAP_ALL_STEPS; ++i) EXPECT_EQ(visited[size_t(i)], launcher_map_all_order[i]);
    EXPECT_FALSE(m->capture.capturing);
    EXPECT_EQ(m->capture.map_all_step, 0);
    // Passing for each index up to LAUNCHER_MAX_BUTTONS also proves that the order table leaves no
    // button out.
    for (int b = 0; b < LAUNCHER_MAX_BUTTONS; ++b) EXPECT_EQ(m->settings.key_bindings[0][b], 100 + b);

    // A pad player's Map All takes the pad.
    zui_assign_input(m.get(), 0, 2, 0, "Pad", "030000005e040000");
    zui_begin_map_all(m.get());
    EXPECT_TRUE(m->capture.capture_from_pad);
    // Moving on without storing anything is allowed: the walk goes to its second step and still
    // listens to the pad.
    zui_map_all_next(m.get());
    EXPECT_TRUE(m->capture.map_all_pad);
    EXPECT_EQ(m->capture.capture_index, launcher_map_all_order[1]);
    // Cancelling ends the whole walk, not just the current step.
    zui_cancel_capture(m.get());
    EXPECT_FALSE(m->capture.map_all);

    // Only the disc console has Map All.
    auto snes = console("SUPER NINTENDO", 2);
    zui_begin_map_all(snes.get());
    EXPECT_FALSE(snes->capture.map_all);
}

// Starts each kind of capture in turn and checks that its result lands in its own table, that bad
// indexes start nothing, and that starting one kind ends the one before it.
TEST(LauncherPorts, CapturesStoreWhereTheyBelong) {
    auto m = console("NINTENDO", 2, [](ZindelLauncherCGameDesc& d) { d.shortcut_count = 3; });
    // Button captures write to the selected player, which is why the key below is expected in row
    // 1.
    m->selected_player = 1;
    zui_begin_key_capture(m.get(), 8);  // the 8-bit pad has 8 buttons
    EXPECT_FALSE(m->capture.capturing);
    zui_begin_key_capture_slot(m.get(), 5, 1);
    EXPECT_EQ(m->capture.capture_slot, 1);
    EXPECT_TRUE(m->capture.wait_release);
    zui_store_captured_pad_input(m.get(), 77);  // a keyboard capture ignores pad input
    EXPECT_TRUE(m->capture.capturing);
    // A matching input is stored and closes the capture, unlike the pad input just before it.
    zui_store_captured_key(m.get(), 44);
    EXPECT_EQ(m->settings.key_bindings[1][5], 44);
    EXPECT_FALSE(m->capture.capturing);

    zui_begin_shortcut_capture(m.get(), 3, 1);  // beyond the host's shortcuts
    EXPECT_FALSE(m->capture.capturing);
    // Index 2 is the last of the host's three shortcuts. The final argument of 1 asks for a pad
    // input, so the code goes to shortcut_pads and the player's own pad binding with the same
    // index stays 0.
    zui_begin_shortcut_capture(m.get(), 2, 1);
    zui_store_captured_pad_input(m.get(), 1004);
    EXPECT_EQ(m->settings.shortcut_pads[2], 1004);
    EXPECT_EQ(m->settings.pad_bindings[1][2], 0);

    zui_begin_pad_capture(m.get(), 40);  // out of range, nothing running
    EXPECT_FALSE(m->capture.capture_from_pad);
    zui_begin_key_capture(m.get(), 1);
    // The key capture started just before is still open; starting a hotkey capture closes it, so
    // two captures never compete for one input.
    zui_begin_hotkey_capture(m.get(), 19);
    EXPECT_FALSE(m->capture.capturing);
    EXPECT_TRUE(m->capture.hotkey_capture);
    EXPECT_EQ(m->capture.hotkey_index, 19);
    // The pad button capture replaces the hotkey capture in the same way.
    zui_begin_pad_button_capture(m.get(), 11);
    EXPECT_FALSE(m->capture.hotkey_capture);
    EXPECT_TRUE(m->capture.camera_capture);
    zui_end_pad_button_capture(m.get());
    EXPECT_FALSE(m->capture.camera_capture);

    // The current key and the default are given different values so that the reset is seen to copy
    // the default, 41, over the 9.
    m->settings.shortcut_keys[0] = 9;
    m->default_shortcut_keys[0] = 41;
    zui_reset_host_shortcuts(m.get());
    EXPECT_EQ(m->settings.shortcut_keys[0], 41);

    // Both flags are set on the model directly because the description did not ask for them. With
    // them on, the reset takes its bindings from default_settings, and 12 replaces the 44 captured
    // earlier.
    m->bindings_in_settings = 1;
    m->has_default_settings = 1;
    m->default_settings.key_bindings[1][5] = 12;
    zui_reset_player_bindings(m.get(), 1);
    EXPECT_EQ(m->settings.key_bindings[1][5], 12);
}

// One recorded call of the pak inspection callback: the ROM path, and whether the save path came
// as null.
struct PakCall {
    std::string rom;
    bool save_null;
};
// Kept at namespace scope because the callback is a capture-free lambda and has no other way to
// report its calls. The test clears it before use.
std::vector<PakCall> pak_calls;

TEST(LauncherPorts, PaksCycleAndInspect) {
    auto m = console("NINTENDO 64", 4, [](ZindelLauncherCGameDesc& d) {
        d.inspect_pak = [](const char* rom, const char* save, ZindelLauncherCPakInfo* out) -> int32_t {
            pak_calls.push_back({rom, save == nullptr});
            // The title is written even when the call then reports failure, so the test can show
            // that the model does not keep output from a failed inspection.
            std::snprintf(out->title, sizeof out->title, "%s", "POKEMON");
            return std::strstr(rom, "bad") ? 0 : 1;
        };
    });
    pak_calls.clear();
    // Setting a ROM switches the port's pak mode to 1 and inspects the pak at once, with a null
    // save path because none has been chosen yet.
    zui_set_tpak_rom(m.get(), 1, "/gb/red.gb");
    EXPECT_EQ(m->settings.pak_mode[1], 1);
    ASSERT_EQ(pak_calls.size(), 1u);
    EXPECT_TRUE(pak_calls[0].save_null);
    EXPECT_TRUE(m->pak_info_valid[1]);
    EXPECT_STREQ(m->pak_info[1].title, "POKEMON");
    // Choosing a save inspects again, now with the save path passed along.
    zui_set_tpak_save(m.get(), 1, "/gb/red.sav");
    EXPECT_FALSE(pak_calls.back().save_null);
    // The path contains "bad", so the callback returns 0. The earlier valid result must go as
    // well, or the port would still show the old title.
    zui_set_tpak_rom(m.get(), 1, "/gb/bad.gb");
    EXPECT_FALSE(m->pak_info_valid[1]);
    EXPECT_STREQ(m->pak_info[1].title, "");

    m->settings.pak_mode[1] = 0;
    // The step out of mode 0 depends on the pak: after a ROM was set it goes to -1, and from there
    // the cycle alternates between 1 and -1. After the clear below, the same step goes from 0 to
    // 1.
    const int32_t cycle[] = {-1, 1, -1};
    for (int32_t mode : cycle) {
        zui_port_pak_cycle(m.get(), 1);
        EXPECT_EQ(m->settings.pak_mode[1], mode);
    }
    zui_clear_tpak(m.get(), 1);
    EXPECT_EQ(m->settings.pak_mode[1], 0);
    EXPECT_FALSE(zui_port_has_pak(m.get(), 1));
    zui_port_pak_cycle(m.get(), 1);
    EXPECT_EQ(m->settings.pak_mode[1], 1);
    EXPECT_TRUE(zui_port_has_pak(m.get(), 1));
    // The console has four ports, so index 4 is one past the last and reports no pak.
    EXPECT_FALSE(zui_port_has_pak(m.get(), 4));
    zui_set_tpak_rom(m.get(), 7, "/gb/red.gb");  // no such port
}

TEST(LauncherPorts, MemoryCards) {
    auto plain = console("PLAYSTATION", 2);
    // Without an inspection callback the masks are fixed: 37 is bits 0, 2 and 5, and 9 is bits 0
    // and 3. There is no third slot, so index 2 gives 0.
    EXPECT_EQ(zui_memcard_block_mask(plain.get(), 0), 37);
    EXPECT_EQ(zui_memcard_block_mask(plain.get(), 1), 9);
    EXPECT_EQ(zui_memcard_block_mask(plain.get(), 2), 0);

    auto m = console("PLAYSTATION", 2, [](ZindelLauncherCGameDesc& d) {
        d.inspect_memory_card = [](const char* path, ZindelLauncherCCardInfo* out) -> int32_t {
            if (std::strstr(path, "broken")) return 0;
            out->formatted = 1;
            out->blocks[0] = 1;
            // A value other than 1 shows that the mask tests for nonzero and sets a single bit per
            // block. The expected mask is 1 + 4 + 16384 = 16389.
            out->blocks[2] = 5;
            out->blocks[14] = 1;
            return 1;
        };
    });
    EXPECT_EQ(zui_memcard_block_mask(m.get(), 0), 0) << "a host that inspects cards shows nothing until it has";
    zui_set_memcard_path(m.get(), 1, "/cards/one.mcr");
    EXPECT_EQ(zui_memcard_block_mask(m.get(), 1), (1 << 0) | (1 << 2) | (1 << 14));
    EXPECT_TRUE(m->card_formatted[1]);
    // A failed inspection also discards the result of the card that was there before, so the mask
    // falls back to 0.
    zui_set_memcard_path(m.get(), 1, "/cards/broken.mcr");
    EXPECT_FALSE(m->card_inspected[1]);
    EXPECT_EQ(zui_memcard_block_mask(m.get(), 1), 0);

    // Creating a card selects it only when the blank card was written; an
    // existing file is never overwritten, so a second create leaves the slot alone.
    kt::ScratchDir scratch;
    // The name is new in the scratch directory, so the first create finds no file and can write
    // the blank card.
    std::string target = scratch.file("new_card.mcr");
    zui_create_memcard(m.get(), 0, target.c_str());
    EXPECT_STREQ(m->settings.memory_card_path[0], target.c_str());
    EXPECT_TRUE(m->card_created[0]);
    zui_create_memcard(m.get(), 1, target.c_str());
    EXPECT_STREQ(m->settings.memory_card_path[1], "/cards/broken.mcr");
    EXPECT_FALSE(m->card_created[1]);
    // An out-of-range slot and an empty path: no result is checked, the calls just have to return.
    zui_create_memcard(m.get(), 2, target.c_str());
    zui_create_memcard(m.get(), 0, "");

    // A limit of 1 cuts two slots down to one, while a limit of 0 means no limit.
    m->card_slot_limit = 1;
    EXPECT_EQ(zui_clamp_card_slots(m.get(), 2), 1);
    m->card_slot_limit = 0;
    EXPECT_EQ(zui_clamp_card_slots(m.get(), 2), 2);
    zui_toggle_memcard_slot(m.get(), 0);
    EXPECT_EQ(m->settings.memory_card_enabled[0], 0);
}

TEST(LauncherPorts, InputDevicesAndLabels) {
    auto m = console("SUPER NINTENDO", 2, [](ZindelLauncherCGameDesc& d) {
        d.controller_type_option = 1;
        d.analog_option = 1;
        d.keyboard_mouse_option = 1;
    });
    // Instance 0 is SDL's first pad, not "none".
    zui_assign_input(m.get(), 1, 2, 0, "Gamepad", "03000000de280000ff11000001000000");
    EXPECT_EQ(m->pad_instance[1], 0);
    EXPECT_EQ(m->settings.pad_attach[1], 1);
    EXPECT_STREQ(zui_input_source_label(m.get(), 1), "03000000de280000ff11000001000000");
    EXPECT_EQ(m->settings.controller_type[1], 1);
    // The label prefers the GUID, then the device name, then the plain word "Gamepad". Null or
    // empty text counts as missing, so this call falls through to the last choice.
    zui_assign_input(m.get(), 1, 2, 3, nullptr, nullptr);
    EXPECT_STREQ(zui_input_source_label(m.get(), 1), "Gamepad");
    zui_assign_input(m.get(), 1, 2, 3, "Arcade Stick", "");
    EXPECT_STREQ(zui_input_source_label(m.get(), 1), "Arcade Stick");
    // Source 1 is the keyboard. The pad details passed with it are dropped, and the previous pad's
    // instance, attachment and GUID are cleared so that the port no longer refers to it.
    zui_assign_input(m.get(), 1, 1, 5, "ignored", "ignored");
    EXPECT_EQ(m->pad_instance[1], -1);
    EXPECT_EQ(m->settings.pad_attach[1], 0);
    EXPECT_STREQ(m->settings.pad_guid[1], "");
    EXPECT_EQ(m->settings.controller_type[1], 2);
    EXPECT_STREQ(zui_input_source_label(m.get(), 1), "Keyboard");

    // Switched off first so that the label checked after the reset does not rest on the mouse's
    // starting value.
    m->settings.mouse_enabled = 0;
    zui_reset_input_assignments(m.get(), 1);
    EXPECT_STREQ(zui_input_source_label(m.get(), 0), "Keyboard + Mouse");
    // The cycle goes from the keyboard to the pad, which is source 2, and then to no device.
    zui_cycle_input_source(m.get(), 0);
    EXPECT_EQ(m->settings.input_source[0], 2);
    zui_cycle_input_source(m.get(), 0);
    EXPECT_STREQ(zui_input_source_label(m.get(), 0), "None");

    // Type 9 is out of range and ends up as 2. With the keyboard as source, a request for type 1
    // also leaves 2 in place.
    zui_set_controller_type(m.get(), 0, 9);
    EXPECT_EQ(m->settings.controller_type[0], 2);
    m->settings.input_source[0] = 1;
    zui_set_controller_type(m.get(), 0, 1);
    EXPECT_EQ(m->settings.controller_type[0], 2);
    EXPECT_EQ(zui_button_count(m.get(), 0), 12);
    auto genesis = console("GENESIS", 2, [](ZindelLauncherCGameDesc& d) {
        d.controller_type_option = 1;
        d.analog_option = 1;
    });
    // Player 5 does not exist here, so the call applies to the last player, index 1.
    zui_set_controller_type(genesis.get(), 5, 0);
    EXPECT_EQ(genesis->settings.controller_type[1], 0);
    EXPECT_EQ(zui_button_count(genesis.get(), 1), 8);
    EXPECT_EQ(zui_button_count(nullptr, 0), 12);

    // Both arguments are clamped: index 9 to the last entry, 7, and 140 to 100. The step below
    // then takes 100 down by 300 and stops at 0.
    zui_set_deadzone(m.get(), 9, 140);
    EXPECT_EQ(m->settings.deadzone[7], 100);
    zui_step_deadzone(m.get(), 7, -300);
    EXPECT_EQ(m->settings.deadzone[7], 0);
    // Sensitivity is capped at 0.5, and a negative mouse button becomes -1.
    zui_set_mouse_sensitivity(m.get(), 2.0f);
    EXPECT_FLOAT_EQ(m->settings.mouse_sensitivity, 0.5f);
    zui_set_mouse_button(m.get(), 2, -7);
    EXPECT_EQ(m->settings.mouse_buttons[2], -1);
    zui_set_gyro_sensitivity(m.get(), 3.0f);  // no gyro offered
    EXPECT_FLOAT_EQ(m->settings.gyro_sensitivity, 0.0f);

    m->stylus_offered = 1;
    // The toggle switches between -1 for off and 1 for on; it does not pass through 0.
    m->settings.virtual_stylus = -1;
    EXPECT_FALSE(zui_virtual_stylus_enabled(m.get()));
    zui_virtual_stylus_toggle(m.get());
    EXPECT_EQ(m->settings.virtual_stylus, 1);
    zui_virtual_stylus_toggle(m.get());
    EXPECT_EQ(m->settings.virtual_stylus, -1);

    // 11 and 19 are the last named indexes of their tables. One past the end gives "?" and not a
    // null pointer, so a label can be printed without a check.
    EXPECT_STREQ(zui_pad_button_name(11), "Select");
    EXPECT_STREQ(zui_pad_button_name(12), "?");
    EXPECT_STREQ(zui_shortcut_name(19), "Quick load");
    EXPECT_STREQ(zui_shortcut_name(20), "?");
}

}  // namespace
