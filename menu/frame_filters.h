// Two filters over 32-bit pixel frames, processed in place: a blender that
// averages each picture with the previous one, and a flash reducer that limits
// how fast the picture's average colour may swing after rapid reversals.
#pragma once
#include "core/types.h"

// Frames are width x height pixels of 4 bytes, rows `pitch` bytes apart (at least
// 4 x width). Calls with a null record or frame, a side below 1 or a short pitch
// are refused (false) and change nothing.

struct FrameBlend {
    u32* previous;  // the previous frame, rows packed
    u64 capacity;   // pixels the buffer holds; only grows
    i32 width, height;
    u8 has_previous;
};

FrameBlend* frame_blend_create();
void frame_blend_destroy(FrameBlend* blend);
void frame_blend_reset(FrameBlend* blend);
// Blends with the previous frame and keeps this frame, unblended, as the next
// one's partner; true when the frame was blended.
bool frame_blend_push(FrameBlend* blend, u32* pixels, int width, int height, int pitch);
// Blends with the stored frame and leaves the store alone; false (nothing
// blended) without a stored frame or after a size change.
bool frame_blend_apply(FrameBlend* blend, u32* pixels, int width, int height, int pitch);

constexpr i32 FLASH_REDUCER_DEFAULT_THRESHOLD = 12;
constexpr i32 FLASH_REDUCER_COOLDOWN = 44;  // a window of 45 frames counting the reversal

struct FlashReducer {
    u32* previous;  // the last output frame, rows packed
    u64 capacity;   // pixels the buffer holds; only grows
    i32 width, height;
    i32 has_previous;
    i32 threshold;          // 0..255; 0 switches the filter off
    i32 output_average[3];  // bytes 0, 1, 2 of the last output frame
    i32 input_average[3];   // bytes 0, 1, 2 of the last input frame
    i32 consecutive_limited;
    i32 last_direction;  // 0 none, +1 brighter, -1 darker
    i32 cooldown;        // frames left in which every strong change is limited
    u64 frames;
    u64 limited_frames;
    u64 flash_events;  // reversals that started a cooldown
    i32 peak_change;   // largest channel-average change between two input frames
};

struct FlashReducerStats {
    u64 frames;
    u64 limited_frames;
    u64 flash_events;
    i32 peak_change;
    i32 cooldown_active;
};

FlashReducer* flash_reducer_create();
void flash_reducer_destroy(FlashReducer* reducer);
void flash_reducer_set_threshold(FlashReducer* reducer, int value);
int flash_reducer_threshold(const FlashReducer* reducer);
// Starts over with the next frame; the counters and the peak survive.
void flash_reducer_reset(FlashReducer* reducer);
// True when the frame was limited.
bool flash_reducer_apply(FlashReducer* reducer, u32* pixels, int width, int height, int pitch);
void flash_reducer_stats(const FlashReducer* reducer, FlashReducerStats* out);
