// Keyboard and controller bindings of the game window: the binding record and
// its defaults, the text forms config.ini, the control port and the virtual pad
// script use, the labels shown to the user, a game module's default profile,
// and the per-pass mapping from an input snapshot to pad bytes and shortcuts.
#pragma once
#include <cstddef>

#include "core/types.h"

constexpr int BINDING_PLAYERS = 2;
constexpr int PLAYER_BUTTON_COUNT = 8;  // A, B, Select, Start, Up, Down, Left, Right
constexpr int SHORTCUT_COUNT = 7;
constexpr int GAME_BUTTON_COUNT = 2;  // written l and r
constexpr int INPUT_KEY_COUNT = 512;
constexpr int INPUT_MAX_CONTROLLERS = 8;
constexpr int INPUT_AXIS_COUNT = 6;
constexpr int INPUT_BUTTON_COUNT = 21;
constexpr int DEVICE_GUID_SIZE = 40;

// Indexes of the shortcuts in InputBindings::shortcuts.
enum ShortcutIndex : int {
    SHORTCUT_DISK = 0,
    SHORTCUT_MENU = 1,
    SHORTCUT_FAST_FORWARD = 2,
    SHORTCUT_SCREENSHOT = 3,
    SHORTCUT_FULLSCREEN = 4,
    SHORTCUT_STATE_MENU = 5,
    SHORTCUT_REWIND = 6,
};

// Player source values.
enum PlayerSource : int {
    SOURCE_NONE = 0,
    SOURCE_KEYBOARD = 1,  // player 1 also takes the first free controller
    SOURCE_CONTROLLER = 2,
};

// A controller binding: 0 none; 1..99 button (value - 1); 100..999 half of
// axis (value - 100) / 2, positive when odd; above 999 a chord, the mask
// (value - 1000) of buttons that must all be held.
using BindingCode = i32;
constexpr BindingCode BINDING_NONE = 0;
constexpr BindingCode BINDING_AXIS_BASE = 100;
constexpr BindingCode BINDING_CHORD_BASE = 1000;

// One key (an SDL scancode, 1..511; 0 none) and one controller binding.
struct KeyPadBinding {
    i32 key;
    BindingCode pad;
};

struct InputBindings {
    i32 source[BINDING_PLAYERS];
    char device[BINDING_PLAYERS][DEVICE_GUID_SIZE];
    i32 deadzone[BINDING_PLAYERS];  // percent, 0..100 stored; 5..95 used
    KeyPadBinding buttons[BINDING_PLAYERS][PLAYER_BUTTON_COUNT];
    KeyPadBinding shortcuts[SHORTCUT_COUNT];
    KeyPadBinding game_buttons[BINDING_PLAYERS][GAME_BUTTON_COUNT];
};

// A game module's default bindings; any text may be null.
struct GameBindingProfile {
    const char* name;
    const char* label_l;
    const char* label_r;
    const char* key_l;
    const char* key_r;
    const char* pad_l;
    const char* pad_r;
    const char* shortcut_pads[SHORTCUT_COUNT];
};

// One pass's keyboard and controller state.
struct InputSnapshot {
    const u8* keys;  // one byte per scancode, non-zero = down
    int key_count;
    int controller_count;
    u32 buttons[INPUT_MAX_CONTROLLERS];  // bit i = SDL controller button i
    i16 axes[INPUT_MAX_CONTROLLERS][INPUT_AXIS_COUNT];
    const char* guid[INPUT_MAX_CONTROLLERS];
};

// What one pass of the mapping produced.
struct PadFrame {
    u8 pad[BINDING_PLAYERS];  // bit 7 A, 6 B, 5 Select, 4 Start, 3 Up, 2 Down, 1 Left, 0 Right
    u8 shortcut_down[SHORTCUT_COUNT];
    i32 controller[BINDING_PLAYERS];    // -1 none
    u32 game_buttons[BINDING_PLAYERS];  // bit 0 first, bit 1 second
};

struct RuntimeSettings;

void bindings_reset(InputBindings* b);

// Table texts; an out-of-range index gives "".
const char* button_key_name(int index);
const char* button_label(int index);
const char* shortcut_key_name(int index);
const char* shortcut_label(int index);
const char* game_button_key_name(int index);
const char* game_button_label(int index);

void key_text(i32 scancode, char* buffer, size_t size);
bool key_parse(const char* text, i32* scancode);
void pad_text(BindingCode code, char* buffer, size_t size);
bool pad_parse(const char* text, BindingCode* code);
void binding_describe(KeyPadBinding binding, char* buffer, size_t size);

void binding_profile_apply(InputBindings* b, const GameBindingProfile* profile);
void binding_profile_migrate(RuntimeSettings* settings, const GameBindingProfile* profile);

// The controller index (-1 none) each player uses for this snapshot.
void controllers_for_players(const InputBindings* b, const InputSnapshot* snap, i32 out[BINDING_PLAYERS]);
void input_map_bindings(const InputBindings* b, const InputSnapshot* snap, PadFrame* out);
