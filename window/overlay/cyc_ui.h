// The game's in-game menu and overlay: the row table built once from the
// window's services (disk drive, load acceleration, shortcut labels, the game
// module's options, mod options, light gun, quit, save states, rewind), the
// callbacks that read and change them by key, the window's entry points, and
// the overlay's own Dear ImGui context on the game window's renderer.
#pragma once
#include <SDL.h>

#include "core/types.h"
#include "menu/runtime_menu.h"
#include "window/overlay.h"
#include "window/window.h"

struct ImGuiContext;

constexpr u64 CYC_UI_ROW_CAP = 128;
constexpr int CYC_UI_DISK_SIDES = 16;
constexpr int CYC_UI_HLE_OPTIONS = 2;
constexpr int CYC_UI_MOD_CAP = 48;
constexpr int CYC_UI_MOD_CHOICES = 16;
constexpr u64 CYC_UI_QUIT_WINDOW_MS = 2999;  // the second press must come within this

// One mod row's record: the provider's identifiers and texts, copied bounded.
struct CycUiModOption {
    char key[24];  // "cyc.mod.<index>"
    char label[160];
    char help[512];
    char package_id[96];
    char feature_id[96];
    char option_id[96];
    i32 kind;  // -1 feature switch, 0 on/off, 1 choice, 2 number
    char choice_values[CYC_UI_MOD_CHOICES][128];
    char choice_labels[CYC_UI_MOD_CHOICES][128];
    const char* choice_label_ptrs[CYC_UI_MOD_CHOICES];
    i32 choice_count;
};

struct CycUi {
    WindowHostCallbacks host;  // copied when the menu is built; every service is called through it
    RuntimeMenu* menu;
    RuntimeMenuItem rows[CYC_UI_ROW_CAP];
    u64 row_count;
    // Live texts the rows point to.
    char side_labels[CYC_UI_DISK_SIDES + 1][24];
    const char* side_label_ptrs[CYC_UI_DISK_SIDES + 1];
    i32 side_values[CYC_UI_DISK_SIDES + 1];
    char disk_status[128];
    char eject_label[48];
    char hle_keys[CYC_UI_HLE_OPTIONS][24];
    char hle_help[CYC_UI_HLE_OPTIONS][160];
    u32 hle_count;
    char shortcut_keys[SHORTCUT_COUNT][24];
    char shortcut_labels[SHORTCUT_COUNT][96];
    u64 quit_first_press;  // ticks of the first Quit press, 0 none
    CycUiModOption mods[CYC_UI_MOD_CAP];
    i32 mod_count;
    // The overlay.
    const GameModuleInterface* game;
    u8 initialised;
    SDL_Renderer* renderer;
    ImGuiContext* context;
};
extern CycUi cyc_ui;

// The menu's life (the overlay calls these).
RuntimeMenu* cyc_ui_build_menu(const WindowHostCallbacks* host);
void cyc_ui_destroy_menu();
void cyc_ui_refresh();
void cyc_ui_refresh_texts();
RuntimeMenu* cyc_ui_menu();

// The engine's callbacks (user is not read).
bool cyc_ui_get(void* user, const RuntimeMenuItem* row, i32* out);
bool cyc_ui_set(void* user, const RuntimeMenuItem* row, i32 value);
bool cyc_ui_activate(void* user, const RuntimeMenuItem* row);
bool cyc_ui_enabled(void* user, const RuntimeMenuItem* row);
void cyc_ui_changed(void* user);
void cyc_ui_opened(void* user, bool open);

// Key tests.
int cyc_ui_hle_index(const char* key);
bool cyc_ui_is_game_key(const char* key);
CycUiModOption* cyc_ui_mod_option(const char* key);

// Mod rows (cyc_ui_mods.cpp): built from the host block's provider, read and
// changed through it.
void cyc_ui_build_mod_rows();
bool cyc_ui_mod_get(const CycUiModOption* mod, i32* out);
bool cyc_ui_mod_set(const CycUiModOption* mod, i32 value);
bool cyc_ui_mod_enabled(const CycUiModOption* mod);
// Appends a row while the table has room; false when it was dropped.
bool cyc_ui_add_row(const RuntimeMenuItem& row);

// The overlay's renderer-backend start, replaceable for tests (null restores
// Dear ImGui's own).
void cyc_ui_set_renderer_backend_init(bool (*init)(SDL_Renderer* renderer));
