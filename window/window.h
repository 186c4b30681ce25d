// The game window: its state (one set of globals), the block of services it
// hands the in-game overlay, and the operations of its frame loop, display,
// input devices, sound and quick state.
#pragma once
#include <SDL.h>

#include <cstddef>

#include "core/types.h"
#include "host/game_module.h"
#include "window/input_bindings.h"
#include "window/settings.h"
#include "window/window_entry.h"

struct ZindelLauncherCModProvider;

constexpr int WINDOW_HELD_BUTTONS = 21;
constexpr int WINDOW_HELD_ACTIONS = 24;  // 0..3 game buttons, 8..15 player 1, 16..23 player 2
constexpr int WINDOW_STATE_PATH_SIZE = 1200;
constexpr int WINDOW_TITLE_SIZE = 256;
constexpr u64 WINDOW_TOAST_MS = 2500;

// One timed state of the virtual controller.
struct VirtualPadStep {
    i64 frame;
    u32 buttons;  // bit i = SDL controller button i (21 buttons)
    i16 axes[INPUT_AXIS_COUNT];
};

// What the window hands the overlay once; everything it points to lives for
// the whole run of the window. Every operation takes `ctx` first; a null
// operation is absent and is tested before every call.
struct WindowHostCallbacks {
    void* ctx;  // handed to every operation below
    RuntimeSettings* settings;
    const GameModuleInterface* game;
    u8 is_disk_game;
    void (*apply_display)(void* ctx);
    void (*save_config)(void* ctx);
    void (*request_stop)(void* ctx);
    i64 (*frame_counter)(void* ctx);
    u64 (*ticks)(void* ctx);
    const char* title;
    bool (*save_state)(void* ctx);
    bool (*load_state)(void* ctx);
    const ZindelLauncherCModProvider* mod_host;
    WindowOptions* options;
    void (*settings_changed)(void* ctx);
    const char* state_path;
    bool (*save_to_memory)(void* ctx, u8** data, size_t* size, char* message, size_t message_size);
    bool (*load_from_memory)(void* ctx, const u8* data, size_t size, char* message, size_t message_size);
    bool (*states_available)(void* ctx);
    double seconds_per_frame;
};

struct GameWindow {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    int picture_width, picture_height;        // texture size
    int remembered_width, remembered_height;  // the last size the window set itself
    i64 frame;                                // window frame counter
    u64 passes;                               // passes since the loop began
    u64 presents;                             // passes that drew and presented
    u64 view_stamp;                           // the overlay's view when the last paused pass looked
    u64 pass_counter;                         // the pacing clock when the last pass began, 0 before the first
    u8 was_paused;                            // the last pass was paused
    u8 redraw_passes;                         // paused passes still to draw after a change
    u8 running;
    const GameModuleInterface* game;
    u8 is_disk;
    u8 overlay;
    u8 picture_from_presenter;
    u8 vsync_available, vsync_active;
    SDL_AudioDeviceID audio_device;
    int audio_rate;
    u64 produced_samples, queued_samples;
    i32 held_keys[INPUT_KEY_COUNT];
    // Keys pressed since the last input snapshot: a press let go again before
    // the next frame still counts as down for that one frame.
    u8 key_presses[INPUT_KEY_COUNT];
    // Alt+Enter went down since the last input snapshot, as the key event's
    // own modifiers tell: a chord let go before the next frame still toggles.
    u8 alt_enter_pressed;
    // Left and right Alt down as their own key events tell, by scancode: on
    // layouts where right Alt is AltGr, SDL may give it the Mode key's code
    // and modifier (KMOD_MODE), and no Alt modifier.
    u8 alt_keys_down[2];
    i32 held_buttons[WINDOW_HELD_BUTTONS];
    i32 held_actions[WINDOW_HELD_ACTIONS];
    i32 held_shortcuts[SHORTCUT_COUNT];
    SDL_GameController* controllers[INPUT_MAX_CONTROLLERS];
    char guids[INPUT_MAX_CONTROLLERS][DEVICE_GUID_SIZE];
    int controller_count;
    SDL_Joystick* virtual_joystick;
    VirtualPadStep* steps;
    size_t step_count, step_capacity, step_next;
    u8 script_failed;  // the script was refused: no controller is attached
    char toast_title[64];
    char toast_text[128];
    u64 toast_expiry;
    u8 status_visible;
    char status_title[64];
    char status_body[256];
    u8 zapper_override;
    u8 mouse_trigger_latch;
    i32 mouse_picture_x, mouse_picture_y;
    i64 ui_shot_id;  // -1 none
    char ui_shot_path[1024];
    u8 post_menu_hold;
    u8 overlay_was_active;
    u8 shortcut_was_down[SHORTCUT_COUNT];
    u8 shortcut_pressed[SHORTCUT_COUNT];
    i32 shot_number;  // screenshot attempts of this run
    u8 output_failed;  // a periodic shot could not be written: the run ends with 2
    // The video driver shows nothing (zui_driver_shows_nothing): no player
    // sees the window, gives it focus or closes its menu.
    u8 unseen;
    char title[WINDOW_TITLE_SIZE];
    char state_path[WINDOW_STATE_PATH_SIZE];
    char state_path_error[160];  // why no quick state path exists ("" when it does)
    WindowHostCallbacks host;
};
extern GameWindow game_window;

// Frame loop (window.cpp).
void window_reset();
void window_title_from(const char* text, char* out, size_t size);
// Writes config.ini now, on the calling thread ("cannot write the settings file
// %s" on stderr when that fails); false only when a write failed (true when
// this run writes none).
bool window_save_config();
// Pass steps 4 to 6: the held counters count down, held keys are let go.
void window_count_down_holds();
// Pass steps 9 and 10: the snapshot, the binding map and the held actions.
void window_map_input(PadFrame* out);
// Pass step 16: the state browser (which 0) or rewind (1) opens, the picture the
// window shows now its current thumbnail.
void window_open_state_panel(int which);
// Pass step 18: whether the overlay pauses this pass (queued sound dropped);
// the pass in which it closes sets the mouse trigger latch and the input hold.
// Where no one sees the window, the overlay's pause holds only while the
// control port listens: a program can close the menu through it, and nothing
// else could, so the run would never reach its frame count.
bool window_overlay_pause();
// Pass step 19: the disk notice while the swap assistant has one, else the toast.
void window_show_notices(u64 now);
// Pass step 20: paused for lack of input focus (--pause-unfocused, not hidden,
// and not where no one sees the window: there it never has focus).
bool window_focus_paused();
// Pass step 22.2: while the post-menu hold lasts, pads and words are forced to 0;
// it ends in the first pass in which they were all 0 already.
void window_post_menu_hold(u8 pads[2], u32 words[2]);
// Pass step 22.7: the light gun's trigger from the left mouse button; 0 while the
// latch set by the menu's close lasts, which ends once the button is up.
u8 window_zapper_trigger(bool left_button);
// Pass step 22.14, after the machine frame: a rewind snapshot when one is due,
// with the picture of its moment, the one the pass then draws.
void window_rewind_capture();
// The player (0 or 1) whose bound controller sent a controller's axis motion,
// as the binding map assigns the open controllers now; -1 for other events and
// while the game module has no controller-event hook.
i32 window_controller_event_player(const SDL_Event& e);
// Pass step 8: every waiting SDL event.
// True when any event arrived.
bool window_handle_events(bool overlay_active);

// Display, drawing, screenshots and quick states (display.cpp).
void apply_display();
void window_fit_size(int display, int* width, int* height);
void window_update_integer_scale();
bool window_ensure_texture(int width, int height);
const u32* window_current_picture(int* width, int* height);
void window_draw();
// False when a shot was due and could not be written (said on stderr).
bool window_periodic_screenshot();
bool window_shortcut_screenshot();
int window_picture_left_margin(int width);
void window_to_picture(int wx, int wy, int* cx, int* cy, int* px, int* py);
bool window_state_path(char out[WINDOW_STATE_PATH_SIZE], char* reason, size_t reason_size);
// The same inside a given folder (created when the path fits); false, with the
// reason, when the path would not fit: a shortened path is never used.
bool window_state_path_in(const char* folder, const char* rom, bool disk, char out[WINDOW_STATE_PATH_SIZE],
                          char* reason, size_t reason_size);
bool window_save_state();
bool window_load_state();
bool window_load_state_memory(const u8* data, size_t size, char* message, size_t message_size);
void window_toast(const char* title, const char* text);

// Input devices and the virtual pad (devices.cpp).
void input_snapshot_take(InputSnapshot* out);
void window_open_controllers();
void window_close_controllers();
// Reads a script; false (with the message printed) when it was refused.
bool virtual_pad_load(const char* path);
bool virtual_pad_attach();
// Pass step 2.
void virtual_pad_apply_due();
void virtual_pad_free();

// Sound (sound.cpp).
void window_sound_open();
void window_sound_drain(bool queue_on);
void window_sound_clear();
void window_sound_close();
// Samples scaled by Volume (0..100), truncated toward zero.
void window_sound_scale(i16* samples, size_t count, int volume);
