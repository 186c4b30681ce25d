// The 16-bit console's pad layouts in its config.ini: the per-player
// [GamepadMap] lists, one [Controller.<guid>] profile per physical pad, and the
// per-frame attachment of connected pads to players.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/core/launcher_ports.h"
#include "launcher/input/binds.h"
#include "launcher/input/binds_family.h"
#include "launcher/input/binds_internal.h"
#include "launcher/input/binds_io.h"
#include "launcher/input/ini_file.h"

using namespace binds_detail;

namespace {

// The position in this list is the position in the comma-separated value in config.ini, so
// reordering it would change the meaning of saved lists.
const char* const default_map[BINDS_SNES_MAP] = {"DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Back", "Start",
                                                 "B",      "A",        "Y",        "X",         "Lb",   "Rb"};
// Indexed by SDL's game controller button number, 0 for A up to 14 for D-pad right.
const char* const button_names[15] = {"A",  "B",  "X",  "Y",      "Back",     "Guide",    "Start",    "L3",
                                      "R3", "Lb", "Rb", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};
// Turns a button's index in the model into its position in the stored list. Button 4 is at
// position 6 (B by default), and buttons 10 and 11 are at 5 and 4 (Start and Back).
const int order[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};

void map_key(int player_index, char* out, size_t size) {
    if (player_index >= 1 && player_index <= 7)
        std::snprintf(out, size, "ControlsP%d", player_index + 1);
    else
        copy(out, size, "Controls");
}

// Whole strings must match, ignoring case; the length test keeps a name from matching a longer one
// that starts with it.
bool same(const std::string& a, const std::string& b) {
    return a.size() == b.size() && binds_iequal_n(a.c_str(), b.c_str(), a.size());
}

// Expects a line that starts with '['. Text after the bracket is dropped, and when the closing
// bracket is missing the rest of the line is the name.
std::string section_of(const std::string& line) {
    size_t close = line.find(']');
    return line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
}

std::string profile_section(const char* guid) { return std::string("Controller.") + guid; }

// An empty name still gets its comma, as in "A, , B", so the names after it keep their positions
// when read back.
void join(const char names[BINDS_SNES_MAP][BINDS_SNES_NAME], char* out, size_t size) {
    std::string text;
    for (int i = 0; i < BINDS_SNES_MAP; ++i) {
        if (i) text += ", ";
        text += names[i];
    }
    copy(out, size, text.c_str());
}

// The player number is checked before has_guid, which indexes by it.
bool snes_player(const LauncherModel* m, int player) {
    return binds_family_is(m, binds_family_snes) && player_ok(player) && has_guid(m, player - 1);
}

}  // namespace

// The defaults go in first, so a missing file, section or key leaves a complete map, and a short
// list replaces only the positions it has. The first matching key in a [GamepadMap] section wins.
void binds_snes_read_map(int player_index, char out[BINDS_SNES_MAP][BINDS_SNES_NAME]) {
    for (int i = 0; i < BINDS_SNES_MAP; ++i) copy(out[i], BINDS_SNES_NAME, default_map[i]);
    std::string text;
    if (binds_read_text(binds_config_path(), &text) != BINDS_READ_OK) return;
    char key[16];
    map_key(player_index, key, sizeof key);
    bool in_section = false, done = false;
    binds_for_each_line(text, BINDS_WIDE_LINE_MAX, [&](const std::string& line) {
        if (done || line.empty() || line[0] == '#') return;
        if (line[0] == '[') {
            in_section = same(section_of(line), "GamepadMap");
            return;
        }
        if (!in_section) return;
        size_t eq = line.find('=');
        if (eq == std::string::npos || !same(binds_trim(line.substr(0, eq)), key)) return;
        done = true;
        std::string value = line.substr(eq + 1);
        // Text after '#' in the value is a comment. It is cut before splitting, so it cannot end
        // up in the last name.
        size_t hash = value.find('#');
        if (hash != std::string::npos) value.resize(hash);
        // For " A, ,B" the pieces are "A" from offset 0, an empty one from 3 and "B" from 5, where
        // no comma follows and the loop stops. Position 1 is then unbound, since an empty piece
        // overwrites its default, while positions 3 to 11 keep theirs. Pieces past the twelfth are
        // ignored.
        size_t at = 0;
        for (int i = 0; i < BINDS_SNES_MAP; ++i) {
            size_t comma = value.find(',', at);
            std::string piece =
                binds_trim(value.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            copy(out[i], BINDS_SNES_NAME, piece.c_str());
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    });
}

void binds_snes_write_map(int player_index, const char names[BINDS_SNES_MAP][BINDS_SNES_NAME]) {
    char key[16];
    char text[768];
    map_key(player_index, key, sizeof key);
    join(names, text, sizeof text);
    ini_set_value(binds_config_path(), "GamepadMap", key, text);
}

void binds_snes_reset_map(int player_index) {
    char names[BINDS_SNES_MAP][BINDS_SNES_NAME];
    for (int i = 0; i < BINDS_SNES_MAP; ++i) copy(names[i], BINDS_SNES_NAME, default_map[i]);
    binds_snes_write_map(player_index, names);
}

// Returns false both for a missing value and for an empty one, with out empty in either case;
// binds_snes_clear_pad_profile relies on this. Unlike the map reader, it also skips lines starting
// with ';' and keeps a '#' inside the value, so a pad name may contain one.
bool binds_snes_read_profile_value(const char* guid, const char* key, char* out, int size) {
    if (!out || size < 1) return false;
    out[0] = '\0';
    if (!guid || !guid[0] || !key) return false;
    std::string text;
    if (binds_read_text(binds_config_path(), &text) != BINDS_READ_OK) return false;
    std::string wanted = profile_section(guid);
    bool in_section = false, found = false;
    binds_for_each_line(text, BINDS_WIDE_LINE_MAX, [&](const std::string& line) {
        if (found || line.empty() || line[0] == '#' || line[0] == ';') return;
        if (line[0] == '[') {
            in_section = same(section_of(line), wanted);
            return;
        }
        if (!in_section) return;
        size_t eq = line.find('=');
        if (eq == std::string::npos || !same(binds_trim(line.substr(0, eq)), key)) return;
        // Set even when the value is empty, so a later duplicate of the key is not used in its
        // place.
        found = true;
        copy(out, static_cast<size_t>(size), binds_trim(line.substr(eq + 1)).c_str());
    });
    return out[0] != '\0';
}

// clang-format off
void binds_snes_pad_name_label(const char* name, char* out, int size) {
    if (!out || size < 1) return;
    struct Form {
        const char* name;
        const char* shown;
    };
    // Shoulder buttons have two spellings that share one label: "Lb" and "L1" both show as "L1".
    // The comparison ignores case, so "DpadUp" from the default list finds "dpadup".
    static const Form forms[] = {{"L1", "L1"},         {"Lb", "L1"},           {"R1", "R1"},
                                 {"Rb", "R1"},         {"L2", "L2"},           {"R2", "R2"},
                                 {"L3", "L3"},         {"R3", "R3"},           {"back", "Back"},
                                 {"guide", "Guide"},   {"start", "Start"},     {"dpadup", "D-Pad Up"},
                                 {"dpaddown", "D-Pad Down"}, {"dpadleft", "D-Pad Left"}, {"dpadright", "D-Pad Right"}};
    std::string n = name ? name : "";
    for (const Form& f : forms)
        if (same(n, f.name)) {
            copy(out, static_cast<size_t>(size), f.shown);
            return;
        }
    // A name not in the table, such as "A", is shown as it stands, cut to the label size even when
    // the caller's buffer is larger.
    copy(out, static_cast<size_t>(size < LAUNCHER_LABEL_SIZE ? size : LAUNCHER_LABEL_SIZE), n.c_str());
}
// clang-format on

namespace binds_detail {
// Labels are in the model's button order and the map is in file order, so label 4 shows map
// position 6. The index is zero-based and not checked here, so callers must pass a valid player.
void snes_map_labels(LauncherModel* m, int player_index) {
    char map[BINDS_SNES_MAP][BINDS_SNES_NAME];
    binds_snes_read_map(player_index, map);
    for (int i = 0; i < 12; ++i) {
        const char* name = map[order[i]];
        if (name[0])
            binds_snes_pad_name_label(name, m->pad_labels[player_index][i], LAUNCHER_LABEL_SIZE);
        else
            copy(m->pad_labels[player_index][i], "(unbound)");
    }
}
}  // namespace binds_detail

void binds_snes_set_pad_source(LauncherModel* m, int player_index, int button, int type, int index, int direction) {
    if (!m || player_index < 0 || player_index > 7 || button < 0 || button > 11) return;
    // Null means the source cannot be bound and nothing is changed, while an empty name is a real
    // choice that unbinds the button. Type 1 is a pad button; type 2 is an axis, of which only 4
    // and 5, the triggers, are accepted, and only in the positive direction.
    const char* name = nullptr;
    if (type == 0)
        name = "";
    else if (type == 1 && index >= 0 && index < 15)
        name = button_names[index];
    else if (type == 2 && direction >= 0 && (index == 4 || index == 5))
        name = index == 4 ? "L2" : "R2";
    if (!name) return;
    // The file holds one list per player, so the whole list is read, one name replaced and all of
    // it written back. Pad button 6 for model button 10 puts "Start" at position 5.
    char map[BINDS_SNES_MAP][BINDS_SNES_NAME];
    binds_snes_read_map(player_index, map);
    copy(map[order[button]], BINDS_SNES_NAME, name);
    binds_snes_write_map(player_index, map);
    if (name[0])
        binds_snes_pad_name_label(name, m->pad_labels[player_index][button], LAUNCHER_LABEL_SIZE);
    else
        copy(m->pad_labels[player_index][button], "(unbound)");
}

// The bindings come from the player's current list in config.ini, while the deadzone and the name
// come from the model. An empty name, or one that fails name_ok, is not written, so a stored name
// stays.
void binds_snes_save_pad_profile(LauncherModel* m, int player) {
    if (!snes_player(m, player)) return;
    int p = player - 1;
    std::string section = profile_section(m->settings.pad_guid[p]);
    char map[BINDS_SNES_MAP][BINDS_SNES_NAME];
    char text[768];
    binds_snes_read_map(p, map);
    join(map, text, sizeof text);
    ini_set_value(binds_config_path(), section.c_str(), "Controls", text);
    int dz = m->settings.deadzone[p];
    std::snprintf(text, sizeof text, "%d", dz < 0 ? 0 : dz > 100 ? 100 : dz);
    ini_set_value(binds_config_path(), section.c_str(), "Deadzone", text);
    if (m->pad_name[p][0] && name_ok(m->pad_name[p]))
        ini_set_value(binds_config_path(), section.c_str(), "Name", m->pad_name[p]);
}

// The reverse of binds_snes_save_pad_profile: the stored list is copied as text over the player's
// own list. Without stored bindings the player's list stays as it is.
void binds_snes_apply_pad_profile(LauncherModel* m, int player) {
    if (!snes_player(m, player)) return;
    int p = player - 1;
    const char* guid = m->settings.pad_guid[p];
    char text[768];
    if (binds_snes_read_profile_value(guid, "Controls", text, sizeof text)) {
        char key[16];
        map_key(p, key, sizeof key);
        ini_set_value(binds_config_path(), "GamepadMap", key, text);
    }
    // A pad without a stored deadzone gets 10, whatever the model held before. Stored text is
    // clamped to 0..100, so "250" gives 100, and text that is not a number gives 0.
    int dz = 10;
    if (binds_snes_read_profile_value(guid, "Deadzone", text, sizeof text)) {
        long v = std::strtol(text, nullptr, 10);
        dz = v < 0 ? 0 : v > 100 ? 100 : static_cast<int>(v);
    }
    m->settings.deadzone[p] = dz;
    if (binds_snes_read_profile_value(guid, "Name", text, sizeof text)) copy(m->pad_name[p], text);
    // Comes last, when both config.ini and the model hold the profile's values.
    binds_refresh_player(m, player);
}

void binds_snes_rename_pad(LauncherModel* m, int player, const char* name) {
    // A name with a line break would end the config.ini line early.
    if (!snes_player(m, player) || !name_ok(name)) return;
    int p = player - 1;
    std::string section = profile_section(m->settings.pad_guid[p]);
    // The name has to reach the file as well as the model, because binds_snes_sync_pads takes the
    // stored name on each call and would put the old one back.
    ini_set_value(binds_config_path(), section.c_str(), "Name", name);
    ini_set_value(binds_config_path(), section.c_str(), "NameCustom", "1");
    copy(m->pad_name[p], name);
}

void binds_snes_clear_pad_profile(LauncherModel* m, int player) {
    if (!snes_player(m, player)) return;
    std::string section = profile_section(m->settings.pad_guid[player - 1]);
    // Empty values make binds_snes_read_profile_value report the entries as missing, so the
    // profile no longer counts as present. The player's own list and the model's deadzone are not
    // touched.
    ini_set_value(binds_config_path(), section.c_str(), "Controls", "");
    ini_set_value(binds_config_path(), section.c_str(), "Name", "");
    ini_set_value(binds_config_path(), section.c_str(), "NameCustom", "0");
    ini_set_value(binds_config_path(), section.c_str(), "Deadzone", "");
}

bool binds_snes_has_pad_profile(const LauncherModel* m, int player) {
    if (!snes_player(m, player)) return false;
    char text[768];
    const char* guid = m->settings.pad_guid[player - 1];
    // Bindings or a name make a profile; a stored deadzone alone does not.
    return binds_snes_read_profile_value(guid, "Controls", text, sizeof text) ||
           binds_snes_read_profile_value(guid, "Name", text, sizeof text);
}

namespace {
// Whether another gamepad player holds the pad attached (instance id + 1).
bool attached_elsewhere(const LauncherModel* m, int self, int n, int32_t attach) {
    for (int o = 0; o < n; ++o)
        if (o != self && on_pad(m, o) && m->settings.pad_attach[o] == attach) return true;
    return false;
}
}  // namespace

// Works in three passes whose order matters: players without a pad get one, players whose instance
// is gone are attached again by GUID, then names are set using those attachments. Players past
// max_players, or past the eighth, are not served.
void binds_snes_sync_pads(LauncherModel* m, const LauncherPadInfo* pads, int pad_count) {
    if (!binds_family_is(m, binds_family_snes) || m->max_players < 1) return;
    int n = m->max_players < 8 ? m->max_players : 8;
    if (!pads) pad_count = 0;
    if (pad_count > 0) {
        for (int p = 0; p < n; ++p) {
            if (!on_pad(m, p) || has_guid(m, p)) continue;
            for (int i = 0; i < pad_count; ++i) {
                // Pads are told apart by instance and not by GUID, so two pads of one model go to
                // two players. When every pad is taken the player stays without one; none is
                // shared here.
                if (!pads[i].guid[0] || attached_elsewhere(m, p, LAUNCHER_MAX_PLAYERS, pads[i].instance_id + 1))
                    continue;
                char shown[64];
                listed_pad_name(pads[i].name, pads[i].guid, shown);
                zui_assign_input(m, p, 2, pads[i].instance_id, shown, pads[i].guid);
                // Needs the GUID that the assignment just gave the player, so it cannot come
                // earlier.
                binds_snes_apply_pad_profile(m, p + 1);
                break;
            }
        }
    }
    // Without a list nothing is known about the pads, so attachments stay. An empty list means no
    // pad is connected, and players are detached.
    if (pads) {
        for (int p = 0; p < n; ++p) {
            if (!on_pad(m, p) || !has_guid(m, p)) continue;
            bool listed = false;
            // A player whose attached instance is still listed is left alone, so a second pad of
            // the same model cannot take its place. Attachment 0 means none and does not match.
            for (int i = 0; i < pad_count && !listed; ++i)
                listed = m->settings.pad_attach[p] != 0 && pads[i].instance_id + 1 == m->settings.pad_attach[p];
            if (listed) continue;
            // Detaches first, then looks for a free pad with the same GUID. A pad unplugged as
            // instance 0 and back as instance 3 goes from attachment 1 to 0 and then to 4. If none
            // is found, the player keeps the GUID but stays detached.
            m->settings.pad_attach[p] = 0;
            m->pad_instance[p] = -1;
            for (int i = 0; i < pad_count; ++i) {
                if (std::strcmp(pads[i].guid, m->settings.pad_guid[p]) != 0 ||
                    attached_elsewhere(m, p, LAUNCHER_MAX_PLAYERS, pads[i].instance_id + 1))
                    continue;
                m->settings.pad_attach[p] = pads[i].instance_id + 1;
                m->pad_instance[p] = pads[i].instance_id;
                break;
            }
        }
    }
    char name[64];
    for (int p = 0; p < n; ++p) {
        if (!on_pad(m, p) || !has_guid(m, p)) continue;
        // A name stored in the profile wins over the one the pad reports, and is used even while
        // the pad is not connected.
        if (binds_snes_read_profile_value(m->settings.pad_guid[p], "Name", name, sizeof name)) {
            copy(m->pad_name[p], name);
            continue;
        }
        // The pad this player is attached to names it; two pads of one model
        // (same GUID) keep their own instances rather than both taking the first.
        const LauncherPadInfo* pick = nullptr;
        for (int i = 0; pads && i < pad_count && !pick; ++i)
            if (pads[i].instance_id + 1 == m->settings.pad_attach[p] &&
                std::strcmp(pads[i].guid, m->settings.pad_guid[p]) == 0)
                pick = &pads[i];
        // With no attached match, any listed pad with the GUID can still supply the name.
        for (int i = 0; pads && i < pad_count && !pick; ++i)
            if (std::strcmp(pads[i].guid, m->settings.pad_guid[p]) == 0) pick = &pads[i];
        if (!pick) continue;
        // An SDL name with a line break is not taken (it would reach config.ini).
        if (name_ok(pick->name)) copy(m->pad_name[p], pick->name);
        // Attachment 0 here means that the pads with this GUID are attached to other players. The
        // instance is then filled in from the pad found, while the attachment stays 0.
        if (m->settings.pad_attach[p] == 0) m->pad_instance[p] = pick->instance_id;
    }
}
