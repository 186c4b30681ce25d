// The disc console's keybinds.ini: five players, each of the pad's 24 inputs
// with a primary and an alternate key (SDL scancodes, 513..517 for the mouse
// buttons). The whole file is written after every change.
#pragma once

constexpr int PSX_KEYBINDS_PLAYERS = 5;
constexpr int PSX_KEYBINDS_INPUTS = 24;

void psx_keybinds_load(const char* path);
// slot 1 is the alternate; any other slot the primary.
int psx_keybinds_get(const char* path, int player, int input, int slot);
int psx_keybinds_get_primary(const char* path, int player, int input);
// Codes outside 0..511 and 513..517 are refused.
void psx_keybinds_set(const char* path, int player, int input, int slot, int code);
void psx_keybinds_set_primary(const char* path, int player, int input, int code);
void psx_keybinds_reset_player(const char* path, int player);
bool psx_keybinds_save(const char* path);
// The alias list: "enter", "esc", "mouse3", "rmb", ... -> key code, else 0.
int psx_keybinds_parse_key(const char* text);
const char* psx_keybinds_input_name(int input);
// Back to the state before the first load (tests).
void psx_keybinds_reset();
