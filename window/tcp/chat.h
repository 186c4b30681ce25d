// The chat layer of the control port: chat lines, a banner, polls and chat
// effects on the first player's pad or on RAM. This program keeps the chat
// features switched off: their commands refuse, the per-frame hook only clears
// the effect tables and nothing is drawn. The panel's settings, the state
// report, clearing and the drawing routines are kept with their formats.
#pragma once
#include <cstddef>

#include "core/types.h"

constexpr int CHAT_LINE_COUNT = 48;
constexpr int CHAT_PAD_EFFECTS = 8;
constexpr int CHAT_RAM_EFFECTS = 16;
constexpr int CHAT_POLL_OPTIONS = 3;

struct ChatPanel {
    u8 show;
    u8 side;       // 0 left, 1 right
    u8 top;        // 0 bottom, 1 top
    i32 lines;     // 1..16
    i32 scale;     // 0..8
    i32 offset;    // percent of the height, 0..80
    u32 duration;  // ms, 500..600,000
};

struct ChatLine {
    char user[32];  // "" = no user
    char text[256];
    u32 colour;  // 0xRRGGBB
    u32 start;   // ms since start-up
    u32 duration;
};

struct ChatBanner {
    char text[128];
    u32 colour;
    u32 start;
    u32 duration;  // 0 = none
};

struct ChatPoll {
    char title[96];
    char options[CHAT_POLL_OPTIONS][48];
    i32 votes[CHAT_POLL_OPTIONS];
    u32 duration;
    i32 countdown;
    i32 winner;
    i32 y_percent;
};

enum ChatPadMode : i32 { CHAT_PAD_PRESS = 0, CHAT_PAD_TAP = 1, CHAT_PAD_BLOCK = 2, CHAT_PAD_INVERT = 3 };

struct ChatPadEffect {
    u8 active;
    u8 buttons;
    i32 mode;
    i32 frames;
    char label[32];
};

enum ChatRamOp : i32 { CHAT_RAM_SET = 0, CHAT_RAM_ADD = 1, CHAT_RAM_OR = 2, CHAT_RAM_AND = 3 };

struct ChatRamEffect {
    u8 active;
    u16 address;
    i32 op;
    i32 value, min, max;
    i32 frames;
    i32 every;
    i64 if_address;  // -1 none
    u8 if_value;
    char label[32];
};

// Where the drawing routines draw: 0xAARRGGBB pixels, rows of `width`.
struct ChatTarget {
    u32* pixels;
    int width;
    int height;
};

struct ChatLayer {
    ChatPanel panel;
    ChatLine lines[CHAT_LINE_COUNT];
    int head;   // the next slot to write
    int count;  // lines held
    ChatBanner banner;
    ChatPoll poll;
    ChatPadEffect pad[CHAT_PAD_EFFECTS];
    ChatRamEffect ram[CHAT_RAM_EFFECTS];
    ChatTarget target;
};
extern ChatLayer chat_layer;

// The nine chat commands, after the window's own.
void chat_register_commands();
// Back to the state at start-up: default panel, nothing held.
void chat_reset();
// Runs once per frame before the pad reaches the machine.
u8 chat_pad_filter(u8 pad);
// Runs before the overlay each time a picture is presented.
void chat_overlay_draw();

// Drawing and effect routines of the dormant features.
void chat_ram_effect_apply(const ChatRamEffect* effect);
void chat_draw_glyph(int x, int y, char c, u32 colour, int alpha);
void chat_draw_glyph_scaled(int x, int y, int scale, char c, int alpha);
void chat_draw_text(int x, int y, const char* text, size_t length, u32 colour, int alpha);
void chat_draw_lines(u32 now, int width, int height);
// The 8 x 8 glyph of a character 32..126 (row per byte, bit 0 the leftmost
// pixel); other characters get the glyph of '?'.
const u8* chat_glyph(char c);
