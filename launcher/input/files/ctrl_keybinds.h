// The generic Controller keybinds.ini of every console without a binding file of
// its own: up to eight players of sixteen keys; also turns a keyboard state
// into one player's 12-bit pad word.
#pragma once
#include <cstdint>

constexpr int CTRL_KEYBINDS_PLAYERS = 8;
constexpr int CTRL_KEYBINDS_BUTTONS = 16;
constexpr int CTRL_KEYBINDS_PATH_SIZE = 512;

// Reads "keybinds.ini" beside the base path (beside the executable when the base
// is null or has no folder); writes it from memory when missing. False when the
// base path is too long or the file exists but cannot be read.
bool ctrl_keybinds_load(const char* base_path);
bool ctrl_keybinds_save();
int ctrl_keybinds_get(int player, int button);
// Codes outside 0..511 are refused.
void ctrl_keybinds_set(int player, int button, int code);
void ctrl_keybinds_reset_player(int player);
int ctrl_keybinds_button_count();
const char* ctrl_keybinds_button_name(int index);
const int32_t* ctrl_keybinds_player1_keys();
// `state` is indexed by scancode as SDL's keyboard state (512 entries).
uint16_t ctrl_keybinds_pad_word(const uint8_t* state, int player);
void ctrl_keybinds_trim(char* text);
// Presence mask of players 3..8 (bit n-3) and the current path (tests).
unsigned ctrl_keybinds_presence();
const char* ctrl_keybinds_path();
// Back to the defaults, no path (tests).
void ctrl_keybinds_reset();
