// Players, ports and what is plugged into them, the input devices of each
// player and the binding-capture state machine. Out-of-range players, ports,
// slots and indexes are clamped or ignored; host callbacks fill zeroed records.
#include "launcher/core/launcher_ports.h"

#include <cstring>

#include "launcher/core/launcher_util.h"
#include "launcher/core/memcard_blank.h"
#include "launcher/core/netplay_service.h"

namespace {

// The Multitap and map-all rules hang on this test. A model without a profile counts as not PSX,
// which keeps those features off. The comparison is exact, including case.
bool is_psx(const LauncherModel* m) { return m->profile && !std::strcmp(m->profile->id, "psx"); }

// Checks the table and its count together, so callers can loop over controller_types on a true
// answer without testing the pointer again.
bool profile_has_types(const LauncherModel* m) {
    return m->profile && m->profile->controller_types && m->profile->controller_type_count > 0;
}

// Bounds where a capture may start. It uses the profile's general count and does not look at the
// controller type; store_captured applies the per-type count later. Without a profile the 12
// buttons of zui_pad_button_name apply.
int capture_button_limit(const LauncherModel* m) {
    if (!m->profile) return 12;
    return lc_clamp(m->profile->button_count, 0, LAUNCHER_MAX_BUTTONS);
}

// A keyboard player takes the second of the two built-in controller types, a
// pad player the first, when the host offers analog types but the profile
// lists none of its own.
void apply_source_type(LauncherModel* m, int player) {
    if (!m->controller_types_offered || !m->analog_offered || profile_has_types(m)) return;
    int32_t source = m->settings.input_source[player];
    // Source 0 matches neither branch, so a player with no input keeps the controller type stored
    // earlier.
    if (source == 1)
        m->settings.controller_type[player] = 2;
    else if (source == 2)
        m->settings.controller_type[player] = 1;
}

// The four fields mark "no pad" in different ways: -1 in pad_instance, 0 in pad_attach and empty
// text in the name and GUID. They have to change together, or one would still point at a pad that
// another says is gone.
void clear_pad(LauncherModel* m, int player) {
    m->pad_instance[player] = -1;
    m->settings.pad_attach[player] = 0;
    m->pad_name[player][0] = '\0';
    m->settings.pad_guid[player][0] = '\0';
}

// Decides which device the map-all walk listens to. Source 2 alone is not enough: with an empty
// GUID the walk captures keys instead.
bool player_uses_pad(const LauncherModel* m) {
    int p = lc_clamp(m->selected_player, 0, 7);
    return m->settings.input_source[p] == 2 && m->settings.pad_guid[p][0];
}

// Clears the slot and the shortcut flag, so that what an earlier shortcut capture left behind
// cannot send the next code to the shortcut tables. The map_all fields are left alone on purpose,
// because zui_map_all_next comes through here in the middle of a walk.
void start_capture(LauncherModel* m, int button, bool from_pad) {
    BindingCapture& c = m->capture;
    c.capturing = 1;
    c.capture_index = button;
    c.capture_slot = 0;
    c.wait_release = 1;
    c.capture_from_pad = from_pad ? 1 : 0;
    c.shortcut_capture = 0;
    c.armed = 1;
}

// Ends one capture but keeps map_all and its step, so a map-all walk survives each stored input.
// zui_cancel_capture is the one that drops the walk as well.
void end_key_capture(BindingCapture& c) {
    c.capturing = 0;
    c.shortcut_capture = 0;
    c.capture_from_pad = 0;
}

// Clears the mask before anything can fail, so a missing callback, an empty path or a refused card
// leaves 0. It does not clear card_inspected on those paths; zui_set_memcard_path has to do that
// before the call.
void inspect_card(LauncherModel* m, int slot) {
    m->card_block_mask[slot] = 0;
    const char* path = m->settings.memory_card_path[slot];
    if (!m->inspect_memory_card || !path[0]) return;
    ZindelLauncherCCardInfo info;
    std::memset(&info, 0, sizeof info);
    if (!m->inspect_memory_card(path, &info)) return;
    uint16_t mask = 0;
    // Block k sits in byte k - 1 and goes to bit k - 1. With blocks 1 and 3 in use the mask is 1 +
    // 4 = 5.
    for (int k = 1; k <= 15; ++k)
        if (info.blocks[k - 1]) mask = uint16_t(mask | (1u << (k - 1)));
    m->card_block_mask[slot] = mask;
    m->card_inspected[slot] = 1;
    m->card_formatted[slot] = info.formatted ? 1 : 0;
}

// Limits by the ports offered now rather than by the array length. zui_port_count gives at most 4,
// so an accepted port also fits the four-entry pak arrays.
bool pak_port_ok(const LauncherModel* m, int port) { return port >= 0 && port < zui_port_count(m); }

}  // namespace

// ---- players and ports ----

int zui_active_players(const LauncherModel* m) {
    if (!m) return 1;
    int n = lc_clamp(m->max_players, 1, 8);
    // Without a Multitap the console has two controller ports: a four-player game gives 2 here,
    // and 4 once the Multitap is on.
    if (is_psx(m) && !m->settings.multitap && n > 2) n = 2;
    return n;
}

// Asks the netplay service first and falls back on the game's own player count. The result stays
// within 2..8, since a lobby needs at least two players.
int zui_lobby_max_players(const LauncherModel* m, int32_t kind) {
    if (!m) return 2;
    if (m->netplay_available && m->netplay->max_players_for_kind) {
        int32_t answer = m->netplay->max_players_for_kind(m->netplay->context, kind ? 1 : 0);
        // An answer of 0 or 1 counts as no answer. If the service says 1 and the game takes 4
        // players, the result is 4; an answer of 12 becomes 8.
        if (answer > 1) return answer > 8 ? 8 : answer;
    }
    if (m->max_players <= 1) return 2;
    return m->max_players > 8 ? 8 : m->max_players;
}

int zui_port_count(const LauncherModel* m) {
    if (!m) return 0;
    int n = lc_clamp(m->max_players, 1, 8);
    if (is_psx(m) && !m->settings.multitap && n > 2) n = 2;
    // A profile that takes paks in its ports is not held to pak_ports. For others the smaller
    // number wins, so 4 players with pak_ports 2 give 2 ports, and pak_ports 0 gives none.
    if (!m->profile || !m->profile->ports_take_paks) n = n < m->pak_ports ? n : m->pak_ports;
    // Four is the length of the tpak and pak_mode arrays that these ports index. The lower bound
    // turns a negative pak_ports into 0.
    return lc_clamp(n, 0, 4);
}

bool zui_multitap_available(const LauncherModel* m) { return m && is_psx(m) && m->max_players > 2; }

bool zui_multitap_enabled(const LauncherModel* m) { return m && m->settings.multitap; }

void zui_multitap_toggle(LauncherModel* m) {
    if (!m || !is_psx(m) || m->max_players < 3) return;
    m->settings.multitap = m->settings.multitap ? 0 : 1;
    // Switching the Multitap off can take the selected player away. With player index 4 selected,
    // the count drops to 2 and the selection moves to index 1, the last one left.
    int count = m->settings.multitap ? (m->max_players > 8 ? 8 : m->max_players) : 2;
    if (m->selected_player >= count) m->selected_player = count - 1;
}

bool zui_multitap_analog_available(const LauncherModel* m) {
    if (!m || !is_psx(m) || m->max_players <= 2) return false;
    // Only one combination is refused: analog_mode 2 while no analog option is offered. Mode 2
    // with the option offered still passes.
    return !(!m->analog_offered && m->analog_mode == 2);
}

bool zui_multitap_analog_enabled(const LauncherModel* m) { return m && m->settings.multitap_analog; }

void zui_multitap_analog_toggle(LauncherModel* m) {
    if (zui_multitap_analog_available(m)) m->settings.multitap_analog = m->settings.multitap_analog ? 0 : 1;
}

bool zui_virtual_stylus_available(const LauncherModel* m) { return m && m->stylus_offered; }

// Zero counts as on, so a zeroed settings record has the stylus enabled and the first toggle takes
// it to -1.
bool zui_virtual_stylus_enabled(const LauncherModel* m) { return m && m->settings.virtual_stylus >= 0; }

void zui_virtual_stylus_toggle(LauncherModel* m) {
    if (!zui_virtual_stylus_available(m)) return;
    m->settings.virtual_stylus = m->settings.virtual_stylus < 0 ? 1 : -1;
}

// ---- memory cards ----

uint16_t zui_memcard_block_mask(const LauncherModel* m, int slot) {
    if (!m || slot < 0 || slot > 1) return 0;
    // A successful inspection wins over the other sources. Below it come the empty answer, the
    // profile's hook and last the fixed picture, so the order of these tests decides what the user
    // sees.
    if (m->card_inspected[slot]) return m->card_block_mask[slot];
    // A card just created is blank. Where the host can inspect cards, a missing result means there
    // was no card or it could not be read, and showing 0 is better than showing blocks nobody
    // found.
    if (m->card_created[slot] || m->inspect_memory_card) return 0;
    if (m->profile && m->profile->memory_card_hook) {
        uint16_t mask = 0;
        m->profile->memory_card_hook(m, slot, &mask);
        return mask;
    }
    // Without any way to look inside a card the slots show a fixed picture.
    return slot == 0 ? 37 : 9;
}

void zui_set_memcard_path(LauncherModel* m, int slot, const char* path) {
    if (!m || slot < 0 || slot > 1) return;
    lc_copy(m->settings.memory_card_path[slot], path);
    // The three flags describe the previous file. inspect_card sets them again only on success, so
    // without this reset an unreadable new card would show the old card's state.
    m->card_created[slot] = 0;
    m->card_inspected[slot] = 0;
    m->card_formatted[slot] = 0;
    inspect_card(m, slot);
}

void zui_create_memcard(LauncherModel* m, int slot, const char* path) {
    if (!m || slot < 0 || slot > 1 || lc_empty(path)) return;
    // On failure the slot keeps its previous path and flags, because nothing has been written to
    // the model yet.
    if (memcard_create_blank(path) != 0) return;
    zui_set_memcard_path(m, slot, path);
    // This must come last, since zui_set_memcard_path clears the flag. It makes
    // zui_memcard_block_mask answer 0 for the new card when no inspection succeeded.
    m->card_created[slot] = 1;
}

void zui_toggle_memcard_slot(LauncherModel* m, int slot) {
    if (!m || slot < 0 || slot > 1) return;
    m->settings.memory_card_enabled[slot] = m->settings.memory_card_enabled[slot] ? 0 : 1;
}

int zui_clamp_card_slots(const LauncherModel* m, int count) {
    // A limit below 1 means no limit, and without a model the count comes back unchanged.
    if (m && m->card_slot_limit >= 1 && count > m->card_slot_limit) return m->card_slot_limit;
    return count;
}

// ---- Transfer Paks ----

void zui_inspect_pak(LauncherModel* m, int port) {
    // Checks against the fixed four entries instead of pak_port_ok, so a port that is not offered
    // at the moment can still be refreshed.
    if (!m || port < 0 || port > 3) return;
    // The old result goes first, so a missing callback, an empty ROM path or a failed inspection
    // leaves the port marked invalid.
    std::memset(&m->pak_info[port], 0, sizeof m->pak_info[port]);
    m->pak_info_valid[port] = 0;
    const char* rom = m->settings.tpak_rom[port];
    if (!m->inspect_pak || !rom[0]) return;
    // The callback gets null, not an empty string, when no save is chosen.
    const char* save = m->settings.tpak_save[port][0] ? m->settings.tpak_save[port] : nullptr;
    ZindelLauncherCPakInfo info;
    std::memset(&info, 0, sizeof info);
    if (!m->inspect_pak(rom, save, &info)) return;
    // The host filled a local record, and it is copied only after success. Whatever a failing
    // callback wrote does not reach the model.
    m->pak_info[port] = info;
    m->pak_info_valid[port] = 1;
}

void zui_set_tpak_rom(LauncherModel* m, int port, const char* path) {
    if (!m || !pak_port_ok(m, port)) return;
    lc_copy(m->settings.tpak_rom[port], path);
    // Choosing a ROM inserts the pak even if the port was set to -1. An empty path leaves the mode
    // as it was.
    if (m->settings.tpak_rom[port][0]) m->settings.pak_mode[port] = 1;
    zui_inspect_pak(m, port);
}

void zui_set_tpak_save(LauncherModel* m, int port, const char* path) {
    if (!m || !pak_port_ok(m, port)) return;
    lc_copy(m->settings.tpak_save[port], path);
    // The inspector is given the save along with the ROM, so its answer may change with either.
    zui_inspect_pak(m, port);
}

void zui_clear_tpak(LauncherModel* m, int port) {
    if (!m || !pak_port_ok(m, port)) return;
    m->settings.tpak_rom[port][0] = '\0';
    m->settings.tpak_save[port][0] = '\0';
    // Automatic mode without a ROM reads as no pak in zui_port_has_pak, so the port ends up empty
    // without being forced to -1.
    m->settings.pak_mode[port] = 0;
    // With the ROM path now empty, this call just wipes the stored pak info.
    zui_inspect_pak(m, port);
}

bool zui_port_has_pak(const LauncherModel* m, int port) {
    if (!m || !pak_port_ok(m, port)) return false;
    int32_t mode = m->settings.pak_mode[port];
    if (mode == 1) return true;
    // Automatic mode follows the ROM path: a chosen ROM counts as an inserted pak.
    return mode == 0 && m->settings.tpak_rom[port][0];
}

void zui_port_pak_cycle(LauncherModel* m, int port) {
    if (!m || !pak_port_ok(m, port)) return;
    // Flips what zui_port_has_pak reports. From automatic, a port with a ROM goes to -1 and one
    // without goes to 1; after that the mode alternates between the two and does not return to 0
    // by cycling.
    int32_t& mode = m->settings.pak_mode[port];
    if (mode > 0)
        mode = -1;
    else if (mode < 0)
        mode = 1;
    else
        mode = m->settings.tpak_rom[port][0] ? -1 : 1;
}

// ---- input devices ----

void zui_assign_input(LauncherModel* m, int player, int source, int32_t instance_id, const char* name,
                      const char* guid) {
    if (!m) return;
    player = lc_clamp(player, 0, 7);
    source = lc_clamp(source, 0, 2);
    m->settings.input_source[player] = source;
    if (source == 2) {
        // SDL numbers the first pad 0, so the instance is kept as is; only the
        // attached-pad field shifts by one to keep 0 for "none".
        m->pad_instance[player] = instance_id;
        m->settings.pad_attach[player] = instance_id + 1;
        // The placeholder matters later: zui_input_source_label treats the text "Gamepad" as no
        // real name and shows the GUID if there is one.
        lc_copy(m->pad_name[player], name ? name : "Gamepad");
        lc_copy(m->settings.pad_guid[player], guid);
    } else {
        clear_pad(m, player);
    }
    // Has to follow the assignment above, because it picks the controller type from the stored
    // source.
    apply_source_type(m, player);
}

void zui_cycle_input_source(LauncherModel* m, int player) {
    if (!m) return;
    player = lc_clamp(player, 0, 7);
    int32_t& source = m->settings.input_source[player];
    // Steps 0, 1, 2 and back to 0; a stored value outside that range also restarts at 0. The pad
    // fields are not cleared, so cycling round to 2 finds the pad assigned earlier.
    source = (source >= 0 && source < 2) ? source + 1 : 0;
    apply_source_type(m, player);
}

void zui_reset_input_assignments(LauncherModel* m, int with_mouse) {
    if (!m || !m->keyboard_mouse_offered) return;
    // Only player 0 is reset; the other players keep their devices.
    m->settings.input_source[0] = 1;
    clear_pad(m, 0);
    apply_source_type(m, 0);
    m->settings.mouse_enabled = with_mouse ? 1 : 0;
}

void zui_set_controller_type(LauncherModel* m, int port, int32_t type) {
    if (!m || !m->controller_types_offered || !m->analog_offered) return;
    // Two ports carry a selectable type, so a higher port number changes port 1.
    port = lc_clamp(port, 0, 1);
    // With its own list, a profile accepts an id only if the list has it. An unknown id leaves the
    // stored type unchanged.
    if (profile_has_types(m)) {
        const LauncherConsoleProfile* p = m->profile;
        for (int i = 0; i < p->controller_type_count; ++i)
            if (p->controller_types[i].id == type) {
                m->settings.controller_type[port] = type;
                return;
            }
        return;
    }
    // A keyboard player may have type 2 and no other, the same type apply_source_type gives. A
    // request for type 1 is ignored rather than clamped.
    if (m->settings.input_source[port] == 1) {
        if (type == 2) m->settings.controller_type[port] = 2;
        return;
    }
    m->settings.controller_type[port] = lc_clamp(type, 1, 2);
}

int zui_button_count(const LauncherModel* m, int port) {
    if (!m || !m->profile) return 12;
    const LauncherConsoleProfile* p = m->profile;
    // The profile's count is the starting value, so a stored type that the list does not have
    // still gives a usable number.
    int n = p->button_count;
    if (profile_has_types(m)) {
        // Reads the same two entries that zui_set_controller_type writes, so players above index 1
        // get the count of port 1's type.
        int32_t type = m->settings.controller_type[lc_clamp(port, 0, 1)];
        for (int i = 0; i < p->controller_type_count; ++i)
            if (p->controller_types[i].id == type) {
                n = p->controller_types[i].button_count;
                break;
            }
    }
    return lc_clamp(n, 0, LAUNCHER_MAX_BUTTONS);
}

void zui_step_deadzone(LauncherModel* m, int player, int delta) {
    if (!m) return;
    int32_t& dz = m->settings.deadzone[lc_clamp(player, 0, 7)];
    // Adding in 64 bits keeps a very large delta from overflowing before the clamp. 95 + 10 ends
    // at 100 and 5 - 20 at 0.
    int64_t v = int64_t(dz) + delta;
    dz = v < 0 ? 0 : (v > 100 ? 100 : int32_t(v));
}

void zui_set_deadzone(LauncherModel* m, int player, int value) {
    if (m) m->settings.deadzone[lc_clamp(player, 0, 7)] = lc_clamp(value, 0, 100);
}

void zui_set_mouse_sensitivity(LauncherModel* m, float value) {
    if (!m) return;
    // The test is written as a negation to catch NaN: each comparison with NaN is false, so it
    // falls to 0.01 here. A plain value < 0.01f would let it through.
    m->settings.mouse_sensitivity = !(value >= 0.01f) ? 0.01f : (value > 0.5f ? 0.5f : value);
}

void zui_invert_x_toggle(LauncherModel* m) {
    if (m) m->settings.invert_x = m->settings.invert_x ? 0 : 1;
}

void zui_invert_y_toggle(LauncherModel* m) {
    if (m) m->settings.invert_y = m->settings.invert_y ? 0 : 1;
}

void zui_set_mouse_button(LauncherModel* m, int mouse_button, int32_t pad_button) {
    if (!m || mouse_button < 0 || mouse_button > 2) return;
    // Any negative button is stored as -1, the single marker for unassigned.
    m->settings.mouse_buttons[mouse_button] = pad_button < 0 ? -1 : pad_button;
}

void zui_set_gyro_sensitivity(LauncherModel* m, float value) {
    if (!m || !m->gyro_offered) return;
    // The same negated test as for the mouse, so NaN becomes 0.25.
    m->settings.gyro_sensitivity = !(value >= 0.25f) ? 0.25f : (value > 4.0f ? 4.0f : value);
}

const char* zui_input_source_label(const LauncherModel* m, int player) {
    if (!m) return "None";
    player = lc_clamp(player, 0, 7);
    int32_t source = m->settings.input_source[player];
    if (source <= 0) return "None";
    if (source == 1)
        return (player == 0 && m->keyboard_mouse_offered && m->settings.mouse_enabled) ? "Keyboard + Mouse"
                                                                                       : "Keyboard";
    const char* name = m->pad_name[player];
    // Prefers a real device name, then the GUID, then the generic word, so two unnamed pads can
    // still be told apart by their GUIDs.
    if (name[0] && std::strcmp(name, "Gamepad")) return name;
    if (m->settings.pad_guid[player][0]) return m->settings.pad_guid[player];
    return "Gamepad";
}

const char* zui_pad_button_name(int index) {
    static const char* const names[] = {"Up", "Down", "Left", "Right", "A", "B", "X", "Y", "L", "R", "Start", "Select"};
    // Anything outside the table gives "?", so callers can print the result without checking the
    // index.
    return (index >= 0 && index < 12) ? names[index] : "?";
}

// clang-format off
const char* zui_shortcut_name(int index) {
    // The position in this table is the shortcut's index, so reordering entries would put names on
    // the wrong bindings. The array size is fixed by ZUI_HOTKEY_COUNT: raising that without adding
    // a name leaves a null pointer at the end.
    static const char* const names[ZUI_HOTKEY_COUNT] = {
        "Fullscreen",   "Reset",          "Pause",          "Pause (dimmed)",    "Fast-forward",
        "Window bigger", "Window smaller", "Volume up",      "Volume down",       "FPS readout",
        "Toggle renderer", "Solar level up", "Solar level down", "Resume live solar", "Rewind",
        "Save states menu", "Open launcher", "Fast-forward toggle", "Quick save",   "Quick load"};
    return (index >= 0 && index < ZUI_HOTKEY_COUNT) ? names[index] : "?";
}
// clang-format on

// ---- binding capture ----

void zui_begin_key_capture(LauncherModel* m, int button) {
    if (!m || button < 0 || button >= capture_button_limit(m)) return;
    start_capture(m, button, false);
}

void zui_begin_key_capture_slot(LauncherModel* m, int button, int slot) {
    if (!m || button < 0 || button >= capture_button_limit(m)) return;
    start_capture(m, button, false);
    // Must follow start_capture, which resets the slot to 0. Any slot other than 1 is taken as 0.
    m->capture.capture_slot = slot == 1 ? 1 : 0;
}

void zui_begin_pad_capture(LauncherModel* m, int button) {
    if (!m) return;
    // A button in range starts a new pad capture. One outside it, such as -1, switches a capture
    // already running over to the pad and keeps its target.
    if (button >= 0 && button < capture_button_limit(m))
        start_capture(m, button, true);
    else if (m->capture.capturing)
        m->capture.capture_from_pad = 1;
}

// Starts a walk over the buttons. Storing an input ends the single capture but does not move the
// walk on, so the caller has to call zui_map_all_next after each one.
void zui_begin_map_all(LauncherModel* m) {
    if (!m || !is_psx(m)) return;
    BindingCapture& c = m->capture;
    c.map_all_step = 0;
    c.map_all = 1;
    c.map_all_pad = 0;
    if (capture_button_limit(m) >= 1) {
        if (player_uses_pad(m))
            zui_begin_pad_capture(m, 0);
        else
            zui_begin_key_capture(m, 0);
    }
}

void zui_map_all_next(LauncherModel* m) {
    if (!m || !m->capture.map_all) return;
    BindingCapture& c = m->capture;
    ++c.map_all_step;
    // Past the last step the walk and the capture flags are cleared together, so no capture is
    // left waiting for input.
    if (c.map_all_step >= LAUNCHER_MAP_ALL_STEPS) {
        c.map_all = 0;
        c.map_all_pad = 0;
        c.map_all_step = 0;
        c.capturing = 0;
        c.capture_from_pad = 0;
        return;
    }
    // A profile's own order replaces the shared one. It is indexed up to LAUNCHER_MAP_ALL_STEPS -
    // 1, so it needs that many entries.
    const int32_t* order =
        (m->profile && m->profile->map_all_order) ? m->profile->map_all_order : launcher_map_all_order;
    int button = order[c.map_all_step];
    // The device is looked up again at each step, so a change to the player's input takes effect
    // from the next button.
    if (player_uses_pad(m)) {
        c.map_all_pad = 1;
        zui_begin_pad_capture(m, button);
    } else {
        zui_begin_key_capture(m, button);
    }
}

void zui_begin_shortcut_capture(LauncherModel* m, int shortcut, int from_pad) {
    // The limit is the number of shortcuts the host declares, not the number of names in
    // zui_shortcut_name.
    if (!m || shortcut < 0 || shortcut >= m->shortcut_count) return;
    BindingCapture& c = m->capture;
    c.capturing = 1;
    c.shortcut_capture = 1;
    c.armed = 0;  // the click on the shortcut's button must not bind itself
    c.capture_from_pad = from_pad ? 1 : 0;
    c.capture_index = shortcut;
    c.capture_slot = 0;
}

namespace {
void store_captured(LauncherModel* m, int32_t code, bool pad) {
    BindingCapture& c = m->capture;
    // Input from the other device is ignored and the capture goes on waiting: a key press does not
    // end a pad capture.
    if (!c.capturing || (c.capture_from_pad != 0) != pad) return;
    int index = c.capture_index;
    if (c.shortcut_capture) {
        if (index >= 0 && index < m->shortcut_count)
            (pad ? m->settings.shortcut_pads : m->settings.shortcut_keys)[index] = code;
    } else {
        int player = lc_clamp(m->selected_player, 0, 7);
        // Uses the count for the player's controller type. An index beyond it is not stored, but
        // the capture still ends below.
        if (index >= 0 && index < zui_button_count(m, player))
            (pad ? m->settings.pad_bindings : m->settings.key_bindings)[player][index] = code;
    }
    // A stored input ends the capture.
    end_key_capture(c);
}
}  // namespace

void zui_store_captured_key(LauncherModel* m, int32_t code) {
    if (m) store_captured(m, code, false);
}

void zui_store_captured_pad_input(LauncherModel* m, int32_t code) {
    if (m) store_captured(m, code, true);
}

int32_t zui_binding_code(const LauncherModel* m, int player, int button) {
    if (!m || button < 0 || button > 31) return 0;
    // One player's buttons are coded as bit masks above 1000: button 4 gives 1000 + 16 = 1016. For
    // the other players it gives 5. The + 1 keeps 0 free to mean no code.
    if (player == m->bitmask_player) {
        // 1000 + 2^31 does not fit in 32 bits: the last bit has no mask code.
        if (button >= 31) return 0;
        return 1000 + (int32_t(1) << button);
    }
    return button + 1;
}

void zui_reset_player_bindings(LauncherModel* m, int player) {
    // Needs both the bindings kept in the settings and a stored set of defaults; without the flag,
    // a reset would copy from defaults that were never supplied.
    if (!m || !m->bindings_in_settings || !m->has_default_settings) return;
    player = lc_clamp(player, 0, 7);
    std::memcpy(m->settings.key_bindings[player], m->default_settings.key_bindings[player],
                sizeof m->settings.key_bindings[player]);
    std::memcpy(m->settings.pad_bindings[player], m->default_settings.pad_bindings[player],
                sizeof m->settings.pad_bindings[player]);
}

void zui_reset_host_shortcuts(LauncherModel* m) {
    if (!m) return;
    // The size comes from the settings array, so the model's default array must be at least as
    // long. All entries are restored, whatever shortcut_count says.
    std::memcpy(m->settings.shortcut_keys, m->default_shortcut_keys, sizeof m->settings.shortcut_keys);
    std::memcpy(m->settings.shortcut_pads, m->default_shortcut_pads, sizeof m->settings.shortcut_pads);
}

// Drops the current capture and any map-all walk. Hotkey and camera captures have their own end
// functions and are not touched.
void zui_cancel_capture(LauncherModel* m) {
    if (!m) return;
    BindingCapture& c = m->capture;
    c.capturing = 0;
    c.shortcut_capture = 0;
    c.capture_from_pad = 0;
    c.map_all = 0;
    c.map_all_pad = 0;
    c.map_all_step = 0;
}

void zui_begin_hotkey_capture(LauncherModel* m, int index) {
    if (!m || index < 0 || index >= ZUI_HOTKEY_COUNT) return;
    // The running key capture and the camera capture are ended first, so the next input has one
    // target. With capturing at 0, store_captured ignores what it is given.
    end_key_capture(m->capture);
    m->capture.camera_capture = 0;
    m->capture.hotkey_capture = 1;
    m->capture.hotkey_index = index;
}

void zui_end_hotkey_capture(LauncherModel* m) {
    if (m) m->capture.hotkey_capture = 0;
}

void zui_begin_pad_button_capture(LauncherModel* m, int index) {
    if (!m || index < 0 || index >= LAUNCHER_CAMERA_KEYS) return;
    // Mirrors zui_begin_hotkey_capture: starting either of the two ends the other.
    end_key_capture(m->capture);
    m->capture.hotkey_capture = 0;
    m->capture.camera_capture = 1;
    m->capture.camera_index = index;
}

void zui_end_pad_button_capture(LauncherModel* m) {
    if (m) m->capture.camera_capture = 0;
}
