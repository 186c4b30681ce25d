// This console's keybinds.ini: four players of eight keys, the Zapper flags the
// game window also reads, and twelve camera keys. Single changes are written
// with ini_set_value so that the user's own lines stay.
#pragma once

constexpr int NES_KEYBINDS_PLAYERS = 4;
constexpr int NES_KEYBINDS_BUTTONS = 8;
constexpr int NES_KEYBINDS_CAMERA_KEYS = 12;

void nes_keybinds_load(const char* path);
int nes_keybinds_get_key(const char* path, int player, int button);
// Codes outside 0..511 are refused.
void nes_keybinds_set_key(const char* path, int player, int button, int code);
void nes_keybinds_reset_player(const char* path, int player);
void nes_keybinds_get_zapper(const char* path, int* mouse, int* crosshair);
void nes_keybinds_set_zapper(const char* path, int mouse, int crosshair);
int nes_keybinds_get_camera_key(const char* path, int index);
void nes_keybinds_set_camera_key(const char* path, int index, int code);
void nes_keybinds_reset_camera_keys(const char* path);
int nes_keybinds_parse_key(const char* text);
const char* nes_keybinds_button_name(int button);
const char* nes_keybinds_camera_name(int index);
// Back to the defaults, not loaded (tests).
void nes_keybinds_reset();
