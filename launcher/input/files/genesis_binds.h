// The bindings kept in the Genesis port's settings.ini: [input.p1]..[input.p4],
// a key and a pad source per button of a six-button pad. A change rewrites only
// that player's section, in place.
#pragma once

constexpr int GENESIS_PLAYERS = 4;
constexpr int GENESIS_BUTTONS = 12;

void genesis_binds_load(const char* path);
int genesis_binds_get_key(const char* path, int player, int button);
void genesis_binds_get_pad(const char* path, int player, int button, int* type, int* code, int* direction);
// Codes outside 0..511 are refused.
void genesis_binds_set_key(const char* path, int player, int button, int code);
// type 1 button, 2 axis (direction by sign), else none.
void genesis_binds_set_pad(const char* path, int player, int button, int type, int code, int direction);
void genesis_binds_reset_player(const char* path, int player);
const char* genesis_binds_button_name(int button);

// Lower-level steps, public for the tests and the fuzz targets.
void genesis_binds_parse(const char* path);
bool genesis_binds_write_player(const char* path, int player);
// Back to the defaults, not loaded (tests).
void genesis_binds_reset();
