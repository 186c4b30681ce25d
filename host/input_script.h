// Input scripts (which buttons are held from which frame on, per port) and the
// light-gun schedule of a headless run; the game window plays scripts through
// two small per-frame entry points.
#pragma once
#include <cstddef>

#include "core/types.h"

struct InputScriptStep {
    i64 frame;
    u8 port;     // 0..3
    u8 buttons;  // A 0x80, B 0x40, SELECT 0x20, START 0x10, UP 0x08, DOWN 0x04, LEFT 0x02, RIGHT 0x01
    u8 kind;     // 0 pad byte, 1 latch on, 2 latch off, 3 extended word
    u8 reserved;
    u32 ext;  // bit 0 L, bit 1 R
};
static_assert(sizeof(InputScriptStep) == 16);

enum InputStepKind : u8 { STEP_PAD = 0, STEP_LATCH_ON = 1, STEP_LATCH_OFF = 2, STEP_EXT = 3 };

// The largest input script, light-gun schedule or virtual-pad file read: an
// hour of a different input every frame is a few MiB.
constexpr u64 INPUT_SCRIPT_FILE_LIMIT = u64{64} << 20;

// Appends the script's steps; prints the summary line or the failure.
bool input_script_load(const char* path);
// Forgets every step and the playback state.
void input_script_reset();
size_t input_script_step_count();
const InputScriptStep* input_script_steps();

// Headless playback for frame k: applies the due steps, then hands the game
// module its four bytes and words and the machine its two controller ports.
void input_script_headless_frame(i64 frame);
// What the game module is shown for a port (latched byte when the latch is on).
u8 input_script_game_byte(int port);
u8 input_script_pad_byte(int port);
u32 input_script_ext_word(int port);

bool input_script_window_pads(i64 frame, u8* pads, size_t count);
void input_script_window_ext(u32* words, size_t count);
void input_script_window_activate();
// Whether a script feeds the window's frames (activated, not yet reset).
bool input_script_window_active();

struct ZapperScriptStep {
    i64 frame;
    i32 x, y, trigger;
    i32 reserved;
};
static_assert(sizeof(ZapperScriptStep) == 24);

// Reads a light-gun schedule, skipping the steps before `start_frame`. False
// with the message (newline included) in `message`.
bool zapper_script_load(const char* path, i64 start_frame, char* message, size_t message_size);
// Applies every step due at `frame` or earlier.
void zapper_script_frame(i64 frame);
void zapper_script_free();
size_t zapper_script_step_count();
