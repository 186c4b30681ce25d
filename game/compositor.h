// The game layer's output side: the frame end (analysis, the copy of the
// finished frame, the logs), the redraw with every sprite, and the picture the
// window presents, cropped, enlarged and placed at a phase between two frames.
#pragma once
#include "core/types.h"

constexpr int GAME_FRAME_WIDTH = 256;
constexpr int GAME_FRAME_HEIGHT = 240;
constexpr int GAME_FRAME_PIXELS = GAME_FRAME_WIDTH * GAME_FRAME_HEIGHT;
constexpr int GAME_MAX_SCALE = 6;
constexpr int GAME_PICTURE_MAX_PIXELS = GAME_FRAME_PIXELS * GAME_MAX_SCALE * GAME_MAX_SCALE;

// Everything a picture of this frame is drawn from; the frame number of the copy
// is GameLayer::copy_frame.
struct GameFrameCopy {
    u32 picture[GAME_FRAME_PIXELS];     // the presenter's picture
    u32 bg_colours[GAME_FRAME_PIXELS];  // the background plane as colours
    u8 bg_values[GAME_FRAME_PIXELS];    // 0 = transparent background
    u32 redrawn[GAME_FRAME_PIXELS];
    u32 sprite_layer[GAME_FRAME_PIXELS];
    u8 marks[GAME_FRAME_PIXELS];  // 0 none, 1 sprite in front, 2 sprite behind the background
    u8 draw_list[64];
    i32 draw_count;
    u8 redraw_ready;
    // Snapshot for pictures drawn while the next frame runs.
    u8 oam[256];
    u8 chr[0x2000];
    u8 line_mask[GAME_FRAME_HEIGHT];
    u8 line_tall[GAME_FRAME_HEIGHT];
    u16 line_sprite_table[GAME_FRAME_HEIGHT];
    u32 sprite_colours[16];
    i32 cooldown;  // frames the redraw stays off after a failed self-check
};

extern GameFrameCopy game_frame;

void game_frame_end(void* ctx);
const u32* game_picture(void* ctx, i32* width, i32* height);
void game_frame_copy();
// order 0: the game's order; 1: sprites lower on the screen in front.
bool sprite_redraw(int order);
// Differing pixels between the redraw and the machine's picture on the lines of
// 8 or fewer sprites, or -1 when no check was possible.
int sprite_redraw_check(int* lines_compared);
void scroll_log_write(i64 frame);
// As at the start of a run (the redraw cooldown too, which state loads keep).
void game_compositor_fresh_run();
