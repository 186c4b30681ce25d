// The standard rows every host of the menu engine shares (display, graphics,
// audio and system), chosen by capability bits, with the host's own rows after
// them. The catalogue never reads or stores a value: the host's callbacks do, by key.
#pragma once
#include "core/types.h"
#include "menu/runtime_menu.h"

// One bit per standard row; RUNTIME_MENU_CAP_MENU_LOOK adds two rows.
enum RuntimeMenuCaps : u64 {
    RUNTIME_MENU_CAP_FULLSCREEN = 1ull << 0,
    RUNTIME_MENU_CAP_WINDOW_SCALE = 1ull << 1,
    RUNTIME_MENU_CAP_VIEW_MODE = 1ull << 2,
    RUNTIME_MENU_CAP_WIDESCREEN_HUD = 1ull << 3,
    RUNTIME_MENU_CAP_INTEGER_SCALE = 1ull << 4,
    RUNTIME_MENU_CAP_LINEAR_FILTER = 1ull << 5,
    RUNTIME_MENU_CAP_TEXTURE_FILTER = 1ull << 6,
    RUNTIME_MENU_CAP_RESOLUTION_SCALE = 1ull << 7,
    RUNTIME_MENU_CAP_COLOR_CORRECTION = 1ull << 8,
    RUNTIME_MENU_CAP_LCD_GHOSTING = 1ull << 9,
    RUNTIME_MENU_CAP_AUDIO_ENABLED = 1ull << 10,
    RUNTIME_MENU_CAP_AUDIO_VOLUME = 1ull << 11,
    RUNTIME_MENU_CAP_RESUME = 1ull << 12,
    RUNTIME_MENU_CAP_SAVE_STATE = 1ull << 13,
    RUNTIME_MENU_CAP_LOAD_STATE = 1ull << 14,
    RUNTIME_MENU_CAP_RESET = 1ull << 15,
    RUNTIME_MENU_CAP_FMV_FILTER = 1ull << 16,
    RUNTIME_MENU_CAP_RETURN_TO_LAUNCHER = 1ull << 17,
    RUNTIME_MENU_CAP_QUIT = 1ull << 18,
    RUNTIME_MENU_CAP_MENU_LOOK = 1ull << 19,  // game dimming and menu opacity
    RUNTIME_MENU_CAP_PAUSE_IN_MENU = 1ull << 20,
    RUNTIME_MENU_CAP_STATE_SLOT = 1ull << 21,
};

// View-mode flags: "Native" is always offered.
constexpr u32 RUNTIME_MENU_VIEW_FIXED_WIDE = 1u << 1;  // "16:9 fixed"
constexpr u32 RUNTIME_MENU_VIEW_ADAPTIVE = 1u << 2;    // "Adaptive"

struct RuntimeMenuConfig {
    RuntimeMenuDesc desc;               // items and item_count are ignored: the built table replaces them
    u64 caps;                           // RuntimeMenuCaps
    u32 view_flags;                     // RUNTIME_MENU_VIEW_*
    const char* view_labels[3];         // native, fixed widescreen, adaptive; null takes the default
    i32 window_scale_max;               // below 1 means 8
    i32 resolution_scale_max;           // below 1 means 8
    const RuntimeMenuItem* host_items;  // copied after the standard rows
    u64 host_item_count;
    i32 state_slot_max;  // below 1 means 10
};

// A menu of the chosen standard rows and the host's rows, or null for a null
// config, nothing to show, or lack of memory. The menu owns the built table.
RuntimeMenu* runtime_menu_create_standard(const RuntimeMenuConfig* config);
