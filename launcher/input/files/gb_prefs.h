// The handheld port's runtime_prefs.ini bindings: two keys per button as
// "keyboard.<button>.<slot>=key:<code>" lines among the port's other
// preferences; one key drives at most one button slot.
#pragma once

constexpr int GB_PREFS_BUTTONS = 8;
constexpr int GB_PREFS_SLOTS = 2;

void gb_prefs_load(const char* path);
int gb_prefs_get(const char* path, int button, int slot);
int gb_prefs_get_primary(const char* path, int button);
void gb_prefs_set(const char* path, int button, int slot, int code);
void gb_prefs_set_primary(const char* path, int button, int code);
void gb_prefs_reset(const char* path);
const char* gb_prefs_button_name(int button);

// Lower-level steps, public for the tests and the fuzz targets.
void gb_prefs_parse(const char* path);
void gb_prefs_resolve_duplicates();
bool gb_prefs_write(const char* path);
// Back to the defaults, not loaded (tests).
void gb_prefs_reset_state();
