// The eleven consoles the launcher knows: buttons, pad pictures, player cap,
// controller types, sections per page, screen models and content patterns.
// The model points at the one the host's system name chooses.
#pragma once
#include <cstdint>

#include "launcher/core/launcher_records.h"

struct LauncherModel;

struct LauncherButtonDef {
    const char* name;
    int32_t index;
};

struct LauncherControllerType {
    int32_t id;
    const char* name;
    int32_t button_count;
};

// What the System page says of a console that runs only on its maker's BIOS.
struct LauncherRetailBios {
    const char* placeholder;   // the BIOS line while none is chosen
    const char* picker_title;  // the title of the BIOS file picker
    const char* clear_tip;     // the tooltip of Clear
};

typedef void (*LauncherMemcardHook)(const LauncherModel* m, int slot, uint16_t* mask);
typedef int32_t (*LauncherDiscIdentifyHook)(LauncherModel* m);

struct LauncherConsoleProfile {
    const char* id;
    const char* system_title;
    const char* id2;  // the id again for the consoles that have binding files
    const char* noun;
    const LauncherButtonDef* buttons;
    int32_t button_count;
    const char* pad_images[3];
    int32_t max_players;
    int32_t profile_flag_a;
    int32_t profile_flag_b;
    const LauncherControllerType* controller_types;
    int32_t controller_type_count;
    const int32_t* map_all_order;  // 24 button indexes, null for none
    int32_t profile_small_a;
    int32_t profile_small_b;
    int32_t ports_take_paks;
    int32_t card_slots;
    int32_t card_slots_b;
    LauncherMemcardHook memory_card_hook;
    int32_t flags[16];  // flags[k - 1] is flag k
    int32_t cells_option;
    int32_t reserved_a;
    int32_t disc_console;
    int32_t reserved_b;
    LauncherDiscIdentifyHook disc_identify_hook;
    int32_t shortcut_mask;           // bit k: host shortcut k is offered
    const char* const* sections[3];  // null-terminated section ids of pages 0, 1, 2
    const char* const* screen_models;
    int32_t screen_model_count;
    const char* const* patterns;
    int32_t pattern_count;
    const char* filter_label;
    const char* const* renderer_names;  // two names, or null
    int32_t audio_page_flag;
    const char* brand_image;
    const char* wordmark_image;
    const LauncherRetailBios* retail_bios;  // null: the bundled BIOS will do
};

constexpr int LAUNCHER_PROFILE_COUNT = 11;
constexpr int LAUNCHER_MAP_ALL_STEPS = 24;

// The rows in table order: smsgg, vb, nds, gbc, gb, genesis, nes, n64, gba, psx, snes.
extern const LauncherConsoleProfile* const launcher_profiles[LAUNCHER_PROFILE_COUNT];
extern const LauncherConsoleProfile launcher_profile_nes;
extern const LauncherConsoleProfile launcher_profile_psx;
extern const LauncherConsoleProfile launcher_profile_snes;

// The screen models of a profile without its own list.
extern const char* const launcher_default_screen_models[4];
constexpr int LAUNCHER_DEFAULT_SCREEN_MODEL_COUNT = 4;

// The Map All order of the disc console's pad.
extern const int32_t launcher_map_all_order[LAUNCHER_MAP_ALL_STEPS];

// Profile by id ("nes", "psx", ...); null when unknown.
const LauncherConsoleProfile* launcher_profile_by_id(const char* id);

// The profile the description's system name chooses (whole names, any case);
// without a name or a match, psx when the description offers controller types,
// window sizes, renderers, a BIOS or internal resolutions, else snes. *cap
// receives the player cap when given. A null description chooses snes.
const LauncherConsoleProfile* launcher_profile_choose(const ZindelLauncherCGameDesc* desc, int32_t* cap);
