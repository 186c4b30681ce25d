// The 8-bit console's Zapper flags in its keybinds file, written when a Zapper
// toggle changes, and the game password record kept inside a battery save.
#pragma once
#include <cstddef>

#include "core/types.h"

// The keybinds file the binding writers use ("keybinds.ini" when none is bound).
void binds_bind_keybinds_path(const char* path);
const char* binds_keybinds_path();
// Sets [zapper] mouse and crosshair to "true" or "false", one key at a time.
void binds_nes_set_zapper(bool mouse, bool crosshair);

// The 22-byte record: "GVDPASS\0", version 1, twelve digits 1..8, check byte.
constexpr size_t GAME_PASSWORD_RECORD_SIZE = 22;
constexpr int GAME_PASSWORD_DIGITS = 12;
struct GamePasswordRecord {
    u8 magic[8];
    u8 version;
    u8 digits[GAME_PASSWORD_DIGITS];
    u8 check;
};
static_assert(sizeof(GamePasswordRecord) == GAME_PASSWORD_RECORD_SIZE);
static_assert(offsetof(GamePasswordRecord, version) == 8);
static_assert(offsetof(GamePasswordRecord, digits) == 9);
static_assert(offsetof(GamePasswordRecord, check) == 21);

u8 game_password_check(const u8 digits[GAME_PASSWORD_DIGITS]);
