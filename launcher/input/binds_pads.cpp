// The disc and 64-bit consoles' remembered pads: names restored at start-up,
// pads attached to players every frame and committed before play, and the
// record, rename and forget operations of the controller pages.
#include <cstdio>

#include "launcher/core/launcher_ports.h"
#include "launcher/input/binds.h"
#include "launcher/input/binds_family.h"
#include "launcher/input/binds_internal.h"
#include "launcher/input/files/pad_binds.h"
#include "launcher/input/files/pad_layouts.h"
#include "launcher/input/files/psx_keybinds.h"

using namespace binds_detail;

namespace {

// The two family checks gate the functions below: for another family they return before touching
// the model or a store, so callers can call them without checking the console first.
bool on_psx(const LauncherModel* m) { return binds_family_is(m, binds_family_psx); }
bool on_n64(const LauncherModel* m) { return binds_family_is(m, binds_family_n64); }

// Keeps a deadzone within 0..100 before it is stored, so -5 becomes 0 and 250 becomes 100.
int clamp_dz(int v) { return v < 0 ? 0 : v > 100 ? 100 : v; }

void store_name(const char* guid, char* out, int size) { psx_pads_device_name(psx_store(), guid, out, size); }

// The name to show for a pad: the one given when set, else the default.
void name_or_default(const char* name, const char* guid, char (&out)[64]) {
    if (!name_unset(name))
        copy(out, name);
    else
        binds_default_pad_name(guid, out, sizeof out);
}

// Looks at the players below limit that are on a pad, leaving out self. Two empty GUIDs would
// compare equal, so callers test that the GUID is not empty first.
bool guid_used_by_other(const LauncherModel* m, int self, int limit, const char* guid) {
    for (int o = 0; o < limit; ++o)
        if (o != self && on_pad(m, o) && std::strcmp(m->settings.pad_guid[o], guid) == 0) return true;
    return false;
}

// Returns the first entry with this GUID, so of two pads of one model it finds the one listed
// first. A null list gives nullptr, as does a GUID that is not listed.
const LauncherPadInfo* listed(const LauncherPadInfo* pads, int count, const char* guid) {
    for (int i = 0; pads && i < count; ++i)
        if (std::strcmp(pads[i].guid, guid) == 0) return &pads[i];
    return nullptr;
}

// Moves each player holding this GUID to source 1 with no instance, name or GUID, since several
// players can share one pad. The guid argument must not point into the settings, because the loop
// changes the entries it is compared with.
void forget_everywhere(LauncherModel* m, const char* guid) {
    for (int o = 0; o < LAUNCHER_MAX_PLAYERS; ++o)
        if (on_pad(m, o) && std::strcmp(m->settings.pad_guid[o], guid) == 0) zui_assign_input(m, o, 1, -1, "", "");
    binds_refresh_all_players(m);
}

}  // namespace

// Fills only names still unset, from the store or else with the default name, so a name the model
// already has survives. It needs no list of connected pads.
void binds_psx_restore_pad_names(LauncherModel* m) {
    if (!on_psx(m)) return;
    char name[64];
    for (int p = 0; p < LAUNCHER_MAX_PLAYERS; ++p) {
        if (!on_pad(m, p) || !has_guid(m, p) || !name_unset(m->pad_name[p])) continue;
        store_name(m->settings.pad_guid[p], name, sizeof name);
        name_or_default(name, m->settings.pad_guid[p], m->pad_name[p]);
    }
}

// A null list and an empty one mean different things here. With null, a player without a GUID gets
// a remembered pad from the store; with an empty list that player is left as is. Players who have
// a GUID are then attached or detached again on every call.
void binds_psx_sync_pads(LauncherModel* m, const LauncherPadInfo* pads, int pad_count) {
    if (!on_psx(m)) return;
    if (!pads) pad_count = 0;
    int active = zui_active_players(m);
    char name[64];
    for (int p = 0; p < active && p < LAUNCHER_MAX_PLAYERS; ++p) {
        if (!on_pad(m, p)) continue;
        if (!has_guid(m, p)) {
            if (pads && pad_count > 0) {
                // Takes the first pad with a GUID that no other player holds, and shares the first
                // listed pad when there is none. With pads A and B and player 1 on A, player 2
                // gets B and player 3 falls back to A.
                const LauncherPadInfo* pick = nullptr;
                for (int i = 0; i < pad_count && !pick; ++i)
                    if (pads[i].guid[0] && !guid_used_by_other(m, p, LAUNCHER_MAX_PLAYERS, pads[i].guid))
                        pick = &pads[i];
                if (!pick) pick = &pads[0];
                char shown[64];
                listed_pad_name(pick->name, pick->guid, shown);
                zui_assign_input(m, p, 2, pick->instance_id, shown, pick->guid);
            } else if (!pads) {
                // With no list at hand, the first remembered pad that no other player holds stands
                // in, so the player still has a name and a GUID to look bindings up by.
                char guid[40];
                int known = psx_pads_device_count(psx_store());
                for (int k = 0; k < known; ++k) {
                    if (!psx_pads_device_at(psx_store(), k, guid, sizeof guid, name, sizeof name)) continue;
                    if (!guid[0] || guid_used_by_other(m, p, LAUNCHER_MAX_PLAYERS, guid)) continue;
                    char shown[64];
                    name_or_default(name, guid, shown);
                    // Known but not connected: no instance.
                    zui_assign_input(m, p, 2, -1, shown, guid);
                    break;
                }
            }
            // The assigned pad may have had an empty GUID, or nothing was assigned; without a GUID
            // there is no record to look up.
            if (!has_guid(m, p)) continue;
        }
        const char* guid = m->settings.pad_guid[p];
        const LauncherPadInfo* pad = listed(pads, pad_count, guid);
        store_name(guid, name, sizeof name);
        if (pad) {
            // The attachment is the instance id plus one, so that 0 can mean not attached:
            // instance 0 is kept as 1.
            m->pad_instance[p] = pad->instance_id;
            m->settings.pad_attach[p] = pad->instance_id + 1;
            // A name the user gave wins over the one the pad reports, and an empty custom name
            // leaves the shown name alone.
            if (psx_pads_device_name_is_custom(psx_store(), guid)) {
                if (name[0]) copy(m->pad_name[p], name);
            } else if (!name_unset(pad->name) && name_ok(pad->name)) {
                // The store is written only when the name changed, as this runs every frame. Just
                // 63 characters are compared, as many as the 64-byte pad_name holds, so a longer
                // name does not look changed each time. The stored deadzone is read and passed
                // back, so only the name is new.
                bool changed = std::strncmp(m->pad_name[p], pad->name, 63) != 0;
                copy(m->pad_name[p], pad->name);
                if (changed)
                    psx_pads_store_device(psx_store(), guid, m->pad_name[p], 0,
                                          psx_pads_device_deadzone(psx_store(), guid));
            }
        } else {
            // A pad that is not listed shows its stored name, else the name already in the model,
            // else the default. Its GUID stays with the player, so the pad is attached again once
            // it is listed.
            if (!name_unset(name))
                copy(m->pad_name[p], name);
            else if (name_unset(m->pad_name[p]))
                binds_default_pad_name(guid, m->pad_name[p], sizeof m->pad_name[p]);
            m->pad_instance[p] = -1;
            m->settings.pad_attach[p] = 0;
        }
    }
}

// Writes a store record for every player on a pad with a GUID, going through all player slots
// where binds_psx_sync_pads stops at the active ones.
void binds_psx_commit_pads(LauncherModel* m, const LauncherPadInfo* pads, int pad_count) {
    if (!on_psx(m)) return;
    if (!pads) pad_count = 0;
    char name[64];
    for (int p = 0; p < LAUNCHER_MAX_PLAYERS; ++p) {
        if (!on_pad(m, p)) continue;
        if (!has_guid(m, p)) {
            if (pad_count < 1) continue;
            const LauncherPadInfo* pick = nullptr;
            for (int i = 0; i < pad_count && !pick; ++i) {
                // Only lower-numbered players count as holders here, as slots are filled in order.
                // If they hold every listed pad, the first one is shared.
                bool taken = false;
                for (int o = 0; o < p && !taken; ++o)
                    taken = on_pad(m, o) && std::strcmp(m->settings.pad_guid[o], pads[i].guid) == 0;
                if (!taken) pick = &pads[i];
            }
            if (!pick) pick = &pads[0];
            char shown[64];
            listed_pad_name(pick->name, pick->guid, shown);
            zui_assign_input(m, p, 2, pick->instance_id, shown, pick->guid);
            if (!has_guid(m, p)) continue;
        }
        const char* guid = m->settings.pad_guid[p];
        // The custom flag is written back as it was read. A custom name is taken from the store
        // and not from the model, so a pad's own name cannot replace it.
        int custom = psx_pads_device_name_is_custom(psx_store(), guid);
        char shown[64];
        if (custom) {
            store_name(guid, name, sizeof name);
            if (name[0])
                copy(shown, name);
            else
                binds_default_pad_name(guid, shown, sizeof shown);
        } else {
            name_or_default(m->pad_name[p], guid, shown);
            // For a pad without a custom name, the connected pad's name replaces the model's, and
            // its instance is attached at the same time.
            const LauncherPadInfo* pad = listed(pads, pad_count, guid);
            if (pad && pad->name[0] && name_ok(pad->name)) {
                copy(shown, pad->name);
                copy(m->pad_name[p], pad->name);
                m->pad_instance[p] = pad->instance_id;
                m->settings.pad_attach[p] = pad->instance_id + 1;
            }
        }
        // Last check before writing: a name with a line break would end the store's line early, so
        // the default name goes in instead.
        if (!name_ok(shown)) binds_default_pad_name(guid, shown, sizeof shown);
        psx_pads_store_device(psx_store(), guid, shown, custom, clamp_dz(m->settings.deadzone[p]));
    }
}

// Takes a zero-based index, unlike the functions below that take a player number from 1, and
// clamps it to 0..7. The stored deadzone replaces the model's, while the name is replaced only
// when the store has one.
void binds_psx_load_pad_profile(LauncherModel* m, int player_index) {
    if (!on_psx(m)) return;
    int p = player_index < 0 ? 0 : player_index > 7 ? 7 : player_index;
    if (!on_pad(m, p) || !has_guid(m, p)) return;
    char name[64];
    store_name(m->settings.pad_guid[p], name, sizeof name);
    if (!name_unset(name)) copy(m->pad_name[p], name);
    m->settings.deadzone[p] = psx_pads_device_deadzone(psx_store(), m->settings.pad_guid[p]);
    binds_refresh_player(m, p + 1);
}

void binds_psx_rename_pad(LauncherModel* m, int player, const char* name) {
    // A name with a line break would end the store's line early.
    if (!on_psx(m) || !player_ok(player) || !name_ok(name) || !has_guid(m, player - 1)) return;
    psx_pads_rename_device(psx_store(), m->settings.pad_guid[player - 1], name);
    copy(m->pad_name[player - 1], name);
}

void binds_psx_store_pad_device(LauncherModel* m, int player) {
    if (!on_psx(m) || !player_ok(player)) return;
    int p = player - 1;
    if (!on_pad(m, p) || !has_guid(m, p)) return;
    const char* guid = m->settings.pad_guid[p];
    char shown[64];
    // A name that fails name_ok is passed as empty, which makes name_or_default choose the
    // default. The chosen name is copied back below, so the model and the record agree.
    name_or_default(name_ok(m->pad_name[p]) ? m->pad_name[p] : "", guid, shown);
    psx_pads_store_device(psx_store(), guid, shown, psx_pads_device_name_is_custom(psx_store(), guid),
                          clamp_dz(m->settings.deadzone[p]));
    copy(m->pad_name[p], shown);
    binds_refresh_player(m, player);
}

void binds_psx_write_keybinds(LauncherModel* m, int player) {
    if (!on_psx(m) || !player_ok(player)) return;
    // The save is not limited to one player; the player number only picks whose labels are
    // rebuilt.
    psx_keybinds_save(keybinds());
    binds_refresh_player(m, player);
}

void binds_psx_forget_pad(LauncherModel* m, int player) {
    if (!on_psx(m) || !player_ok(player) || !has_guid(m, player - 1)) return;
    // The GUID is copied first because forget_everywhere clears the settings entry it came from
    // while still comparing against it.
    char guid[40];
    copy(guid, m->settings.pad_guid[player - 1]);
    psx_pads_forget_device(psx_store(), guid);
    forget_everywhere(m, guid);
}

int binds_psx_known_pad_count() { return psx_pads_device_count(psx_store()); }

bool binds_psx_known_pad_at(int index, char* guid, int guid_size, char* name, int name_size) {
    return psx_pads_device_at(psx_store(), index, guid, guid_size, name, name_size) != 0;
}

bool binds_psx_pad_name_is_custom(const char* guid) {
    if (!guid || !guid[0]) return false;
    return psx_pads_device_name_is_custom(psx_store(), guid) != 0;
}

void binds_n64_store_pad_device(LauncherModel* m, int player) {
    if (!on_n64(m) || !player_ok(player)) return;
    int p = player - 1;
    if (!on_pad(m, p) || !has_guid(m, p)) return;
    const char* guid = m->settings.pad_guid[p];
    char shown[64];
    name_or_default(name_ok(m->pad_name[p]) ? m->pad_name[p] : "", guid, shown);
    // Uses the 64-bit console's own store, and refreshes all players' labels afterwards where
    // binds_psx_store_pad_device refreshes one.
    n64_pads_store_device(n64_store(), guid, shown, n64_pads_device_name_is_custom(n64_store(), guid),
                          clamp_dz(m->settings.deadzone[p]));
    copy(m->pad_name[p], shown);
    binds_refresh_all_players(m);
}

void binds_n64_rename_pad(LauncherModel* m, int player, const char* name) {
    if (!on_n64(m) || !player_ok(player) || !name_ok(name) || !has_guid(m, player - 1)) return;
    n64_pads_rename_device(n64_store(), m->settings.pad_guid[player - 1], name);
    copy(m->pad_name[player - 1], name);
}

void binds_n64_forget_pad(LauncherModel* m, int player) {
    if (!on_n64(m) || !player_ok(player) || !has_guid(m, player - 1)) return;
    char guid[40];
    // Copied for the same reason as in binds_psx_forget_pad: the player's own entry is cleared
    // during the loop.
    copy(guid, m->settings.pad_guid[player - 1]);
    n64_pads_forget_device(n64_store(), guid);
    forget_everywhere(m, guid);
}
