// The binding operations of one console family: which files it keeps, how it
// labels, edits and resets a player's bindings, the capture rules of its pad
// and what the controller screens offer for it. binds_family chooses the row by
// the profile's console id once per call; the adapters and the screens call
// through it, each family's operations live in its own file.
#pragma once

#include "launcher/core/launcher_model.h"

// The controller screen's buttons for the chosen pad's stored profile, in the
// family's own words. Players are 1..8.
struct BindPadProfile {
    void (*save)(LauncherModel* m, int player);  // null: no Save button
    bool save_notice;                            // a save shows "Input Profile Saved!"
    void (*rename)(LauncherModel* m, int player, const char* name);
    void (*remove)(LauncherModel* m, int player);  // forgets the pad or clears its profile
    const char* rename_label;                      // the buttons
    const char* remove_label;
    const char* rename_title;  // the rename popup's title, prompt and name field
    const char* rename_prompt;
    const char* rename_field;
    const char* remove_help;  // null: none
};

struct BindFamily {
    const char* keybinds_name = "keybinds.ini";  // the keybinds file beside the executable
    int key_slots = 1;                           // keys per button (primary, alternate)
    // The family's files loaded at start-up (the model is null without one).
    void (*load)(LauncherModel* m) = nullptr;
    // After every player's labels: the family's own labels and defaults. Null: none.
    void (*start)(LauncherModel* m) = nullptr;
    // One [KeyMap] entry of config.ini beyond the hotkeys. Null: none.
    void (*keymap_entry)(LauncherModel* m, const char* key, const char* value) = nullptr;
    // The labels of player 1..8. Null: no labels to build.
    void (*refresh)(LauncherModel* m, int player) = nullptr;
    // A key in slot 0/1 (two-slot files). Null: the family has no slots.
    void (*set_key)(LauncherModel* m, int player, int button, int slot, int code) = nullptr;
    // A key in the primary slot; player is valid and button >= 0. Null: none.
    void (*set_player_key)(LauncherModel* m, int player, int button, int code) = nullptr;
    // A pad button (1) or stick half (2) or nothing (0); player is valid and
    // button >= 0. Null: the family keeps no pad bindings of its own.
    void (*set_pad_source)(LauncherModel* m, int player, int button, int type, int index, int direction) = nullptr;
    // A valid player's bindings back to the defaults. Null: none.
    void (*reset_player)(LauncherModel* m, int player) = nullptr;
    // A captured key (0 clears). Null: set_player_key.
    void (*capture_key)(LauncherModel* m, int player, int button, int slot, int code) = nullptr;
    // Capture writes this family's files even when the host keeps bindings.
    bool files_over_host_bindings = false;
    // Pad capture takes only the player's own pad, never any pad.
    bool own_pad_only = false;
    // Whether a pad button (button) or stick half (axis) cannot bind input
    // `index`. Null: every one can.
    bool (*pad_capture_refuses)(int index, bool button, int code) = nullptr;
    // The pad button whose held state binds input `index` (the pad sends no
    // event for it), or -1. Null: none.
    int (*held_button)(int index) = nullptr;

    // ---- what the controller screens offer ----
    // The Save / Rename / Delete buttons of the chosen pad. Null: none.
    const BindPadProfile* pad_profile = nullptr;
    // The screen edits the keys (two slots) and the chosen pad's bindings as
    // two separate tables, the pad's while one is chosen, not one general list.
    bool separate_pad_table = false;
    // Before the screen draws a pad player without a name: the stored names
    // back into the model. Null: none.
    void (*restore_pad_names)(LauncherModel* m) = nullptr;
    // The input-source list holds only the connected pads, by their own names.
    bool lists_connected_pads_only = false;
    // The pads the family remembers, by index (false past the end), and whether
    // a pad's stored name was given by the user. Null: pads are told apart by
    // instance and only connected ones listed; set, the input-source list holds
    // the remembered pads too, one entry per GUID, and a choice matches by GUID.
    int (*known_pad_count)() = nullptr;
    bool (*known_pad_at)(int index, char* guid, int guid_size, char* name, int name_size) = nullptr;
    bool (*pad_name_is_custom)(const char* guid) = nullptr;
    // After the input-source list set player 1..8's source (0 none, 1 keys,
    // 2 pad): the family's own profile and labels. Null: nothing.
    void (*source_chosen)(LauncherModel* m, int player, int source) = nullptr;
    // The pad button held to fire a single-button shortcut ("select"). Null: a
    // single button fires alone.
    const char* shortcut_pad_modifier = nullptr;
    // The pad shortcuts are read from player 1's own pad: the shortcut tables
    // show their controller column only while it is connected.
    bool shortcuts_on_player1_pad = false;
};

// The row of the model's console; the "none" row without a console and the
// generic Controller keybinds row for a console no family claims.
const BindFamily* binds_family(const LauncherModel* m);

extern const BindFamily binds_family_none;
extern const BindFamily binds_family_ctrl;
extern const BindFamily binds_family_gba;
extern const BindFamily binds_family_snes;
extern const BindFamily binds_family_nes;
extern const BindFamily binds_family_genesis;
extern const BindFamily binds_family_gb;
extern const BindFamily binds_family_n64;
extern const BindFamily binds_family_psx;

// For the operations only one family has (its pads, its camera keys).
inline bool binds_family_is(const LauncherModel* m, const BindFamily& family) { return binds_family(m) == &family; }
