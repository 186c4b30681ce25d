// Helpers shared by the binding adapters' files: the bound paths and the
// stores beside them, and the model's per-player fields. The console family
// of a model is binds_family (binds_family.h).
#pragma once
#include <cstring>

#include "core/bounded.h"
#include "launcher/core/launcher_model.h"

namespace binds_detail {

inline bool player_ok(int player) { return player >= 1 && player <= LAUNCHER_MAX_PLAYERS; }
inline bool on_pad(const LauncherModel* m, int p) { return m->settings.input_source[p] == 2; }
inline bool has_guid(const LauncherModel* m, int p) { return m->settings.pad_guid[p][0] != '\0'; }
// A pad name SDL-less pads get, or none at all.
inline bool name_unset(const char* name) { return !name[0] || std::strcmp(name, "Gamepad") == 0; }

inline void copy(char* out, size_t size, const char* text) { cyc_copy_text(out, size, text); }
template <size_t N>
void copy(char (&out)[N], const char* text) {
    cyc_copy_text(out, N, text);
}
// A name that fits a line of a binding file.
bool name_ok(const char* name);

// The pad's SDL name, or its default display name when that name holds a
// control character (it would break a line of a binding file).
void listed_pad_name(const char* sdl_name, const char* guid, char (&out)[64]);

const char* keybinds();   // the keybinds path bound by binds_init
const char* psx_store();  // input.ini beside it
const char* n64_store();  // input.ini beside input.cfg
const char* gba_store();  // input.ini beside the keybinds path
void set_key_label(LauncherModel* m, int p, int button, int code);
// The 16-bit console's pad labels of player index `p` from its gamepad map.
void snes_map_labels(LauncherModel* m, int p);

}  // namespace binds_detail

// Sets [KeyMap] hotkey label `index` (capture's hotkey writer).
void binds_detail_set_hotkey_label(int index, const char* text);
