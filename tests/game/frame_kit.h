// A synthetic machine frame for the game layer's tests: scanline rows (scroll,
// tables, 8x16, mask), sprite entries, tiles, palette, the picture and the
// background planes, and steps from one frame to the next, all seen by the game
// layer through the picture-processor views' replaceable source. Also a real
// cartridge started for the tests that run the machine itself.
#pragma once
#include <vector>

#include "cart/cart.h"
#include "core/types.h"

namespace frame_kit {

constexpr int kWidth = 256;
constexpr int kHeight = 240;
constexpr int kPixels = kWidth * kHeight;
constexpr u8 kMaskAll = 0x1E;  // background and sprites, also in the leftmost 8 pixels
constexpr u8 kControlTall = 0x20;
constexpr u8 kControlSpriteHigh = 0x08;
constexpr u8 kControlBgHigh = 0x10;

struct Frame {
    u8 rows[kHeight][6];
    u8 oam[256];
    u8 palette[32];
    u8 nametables[4096];
    u32 colours[512];
    std::vector<u8> chr;
    u32 picture[kPixels];     // what the machine showed
    u32 bg_colours[kPixels];  // the background plane as colours
    u8 bg_values[kPixels];
    bool bg_complete;
    u8 hidden_y[64];  // Y of a sprite while it blinks off
};

// A fresh frame (palette entry i holds colour i, colour i of the table is
// 0xFF000000 | i, every line with background and sprites at scroll 0, every
// sprite hidden, blank tiles) installed as the views' source; the game layer's
// options, analysis and frame copy as at the start of a run.
Frame& install();
// The running machine again.
void uninstall();
// The cartridge image at `path` loaded into `image` (which the machine reads
// on) and powered on afresh with the game layer on it: the views on the
// running machine, the presenter and the game layer's options as at the start
// of a run. False when it cannot be read or is refused.
bool power_on_cartridge(const char* path, std::vector<u8>* image);
Frame& frame();

// Scanline rows: the line's scroll as the views report it.
void set_line(int line, int scroll_x, int scroll_y, u8 control = 0, u8 mask = kMaskAll);
// Lines first..last of one scrolled screen: scroll Y counts on by one per line.
void set_lines(int first, int last, int scroll_x, int scroll_y, u8 control = 0, u8 mask = kMaskAll);
void set_mask(int first, int last, u8 mask);

void set_sprite(int entry, int y, int tile, int attr, int x);
void hide_sprites();

// One 8x8 tile at the pattern address, every pixel of the given value 0..3.
void solid_tile(u16 address, int value);
// One 8x8 tile with only its top-left 2x2 pixels set to value.
void dot_tile(u16 address, int value);
void set_palette(int index, u8 colour);

// The background planes from the nametables through the views, then the picture
// as the machine shows it: at most 8 sprites a line, the first opaque one in
// sprite-memory order deciding each pixel.
void render();

// Steps from one frame to the next.
void scroll_by(int first, int last, int dx);
void move_sprite(int entry, int dx, int dy);
void blink(int entry, bool shown);

// Renders the frame, then runs the game layer's frame end as after a machine frame.
void end_frame();

// Colour of palette entry index as the machine output it (no emphasis).
u32 palette_colour(int index);

}  // namespace frame_kit
