// The controller configuration screen (input source, profile, deadzone, pak,
// mouse, motion, camera, bindings with Auto Map, light gun, host shortcuts),
// the input-source list it shares with the player cards, the shortcut table it
// shares with the Assist Tools page, and the launcher-wide state they keep.
#pragma once
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/input/launcher_pads.h"

// The screen for the model's selected player.
void draw_controller_config(LauncherModel* model, const LauncherTheme& theme);
void section_draw_controller_config(LauncherModel* model, const LauncherTheme& theme);
void draw_assist_tools_page(LauncherModel* model, const LauncherTheme& theme);

// The entries of an input-source combo the caller has opened; the first form
// reads this frame's connected pads.
void draw_input_source_combo(LauncherModel* model, int player);
void draw_input_source_combo(LauncherModel* model, int player, const LauncherPadInfo* pads, int pad_count);

// One row of a gamepad list of a family that lists more than the connected pads.
struct InputSourceCandidate {
    char guid[40];
    char name[64];
    int32_t instance_id;
    bool connected;
};
constexpr int INPUT_SOURCE_MAX_CANDIDATES = 32;
// Builds the candidate list for player p (families whose input-source list is
// not the connected pads alone); the count.
int input_source_candidates(LauncherModel* model, int player, const LauncherPadInfo* pads, int pad_count,
                            InputSourceCandidate* out, int capacity);

// The muted hint under a shortcut table on the disc console when a shortcut
// uses a single button (fired with Select held).
void draw_shortcut_mode_hint(const LauncherModel* model, const LauncherTheme& theme);

// The two forms of the shortcut table: the controller screen's and the Assist
// Tools page's, each with its own ids, widths and texts.
enum ShortcutTableForm : int32_t {
    SHORTCUT_TABLE_CONTROLLER = 0,
    SHORTCUT_TABLE_ASSIST = 1,
};
void draw_shortcut_table(LauncherModel* model, const LauncherTheme& theme, ShortcutTableForm form,
                         const LauncherPadInfo* pads, int pad_count);

// The fast-forward speed as the screen shows it (value / scale) and the store
// of a typed or dragged speed: ignored when not finite, else clamped to the
// bounds and kept as the nearest whole multiple of 1 / scale.
float controller_ff_speed(const LauncherModel* model);
void controller_ff_store_speed(LauncherModel* model, float speed);

// Launcher-wide state of the screen: Auto Map's player and next step (both -1
// while idle), the pad rename popup and the "Input Profile Saved!" notices.
struct ControllerConfigState {
    int32_t auto_map_player;
    int32_t auto_map_step;
    char rename_buf[64];
    bool rename_open;
    double notice_until[3];  // 64-bit profile, disc keyboard, disc pad
};
ControllerConfigState& controller_config_state();
void controller_config_reset();
