// The presenter: how wide the presented picture is (the present width and its
// modes), the picture itself (native, pillarboxed or drawn by a widescreen
// composer), and the read-only views of the picture processor composers draw from.
#pragma once
#include <cstddef>

#include "core/types.h"

struct CartState;

enum PresentMode : int {
    PRESENT_STOCK = 0,
    PRESENT_16_9 = 1,
    PRESENT_21_9 = 2,
    PRESENT_32_9 = 3,
    PRESENT_FIT = 4,
};

constexpr int PRESENT_NATIVE_WIDTH = 256;
constexpr int PRESENT_HEIGHT = 240;
constexpr int PRESENT_MAX_WIDTH = 864;

struct PresentStats {
    u64 frames_composed;
    u64 frames_pillarboxed;
    u64 frames_native;
};

int present_mode();
int present_width();
void present_set_mode(int mode);
void present_set_width(int width);
void present_set_window_size(int width, int height);
void present_window_size(int* width, int* height);
// From now on width changes wait for present_apply_pending (the window applies
// them at one point of its frame).
void present_defer_changes();
bool present_apply_pending();
bool present_set_replay_video(int mode, int width, int drawable_width, int drawable_height);
// x0: where the native picture begins when pillarboxed; extra: width - 256.
void present_native_x0(int* x0, int* extra);
int present_native_origin(int picture_width);
void present_mark_changed();
u64 present_change_count();
void present_stats(PresentStats* out);
const u32* present_compose(int* width, int* height);
// Back to the state at start of a run (a fresh run in the same process).
void present_reset();

// A widescreen composer draws width x 240 pixels (already opaque black) with the
// native picture at native_x0; non-zero means it drew the picture.
typedef i32 (*WidescreenComposer)(u32* dst, i32 width, i32 height, i32 native_x0, const u32* frame, void* user);

void present_set_composer(WidescreenComposer composer, void* user);
bool present_has_composer();
void present_set_compose_stock(bool on);
bool present_compose_stock();
void present_set_composer_margins(int left, int right);
// Called by a composer during its call when it placed the native picture at
// another column than the centred one.
void present_set_native_origin(int column);

// Where the views read the machine. The default reads the running machine; a
// test installs a snapshot of its own. Null fields read as zeros.
struct PpuViewSource {
    const u8* scanline_regs;  // 240 rows of 6 bytes: v (LE), fine X, control bits, mask, 0
    const u8* sprite_memory;  // 256 bytes
    const u8* palette;        // 32 bytes
    const u8* nametables;     // 4 KB of nametable memory
    const u32* colours;       // 512 colours: 64 for each emphasis combination
    const CartState* cart;
    u32 (*pattern_translate)(u16 address);  // the board with its own pattern banking
    u16 (*nametable_map)(u16 address);      // the boards with their own nametable mapping
    void (*frame_argb)(u32* out);           // the finished 256 x 240 frame
    // The frame's background without sprites, as colours; false when the plane
    // of this frame is not complete.
    bool (*background_argb)(u32* out) = nullptr;
    const u8* background_values = nullptr;  // 256 x 240, 0 = transparent background
};

// Null restores the running machine.
void ppu_view_set_source(const PpuViewSource* source);
const PpuViewSource* ppu_view_source();

u32 ppu_line_scroll_x(int line, u8* fine_x);
u32 ppu_line_scroll_y(int line);
u16 ppu_line_bg_table(int line);
u16 ppu_line_sprite_table(int line);
bool ppu_line_tall_sprites(int line);
u8 ppu_line_mask(int line);
const u8* ppu_sprite_memory();
u8 ppu_pattern_read(u16 address);
u8 ppu_nametable_read(u16 address);
u8 ppu_palette_entry(int index);
u32 ppu_palette_colour(int index);
u32 ppu_colour(int colour);
// A palette entry as the machine drew it on that line: the line's greyscale and
// colour emphasis applied.
u32 ppu_line_palette_colour(int line, int index);
// The source's background plane as colours (false when it has none complete).
bool ppu_background_argb(u32* out);
// The source's per-pixel background values, 256 x 240; zeros when it has none.
const u8* ppu_background_values();

// Flag bits of composer_draw_tile.
constexpr u32 COMPOSER_FLIP_H = 1u << 0;
constexpr u32 COMPOSER_FLIP_V = 1u << 1;
constexpr u32 COMPOSER_RESPECT_MASK = 1u << 2;

void composer_draw_tile(u32* dst, int width, int height, int x, int y, u16 pattern_address, int palette, u32 flags,
                        const u8* respect_mask, u8* mark_mask);

// Sees each sprite before it is drawn; may move it by changing *draw_x; false
// skips it. line_regs is the 6-byte register copy of the sprite's first line.
typedef bool (*ComposerSpriteFilter)(int entry, int x, int first_line, int* draw_x, void* user, const u8* line_regs);

void composer_draw_sprites(u32* dst, int width, int height_limit, int native_x0, const u8* bg_mask,
                           ComposerSpriteFilter filter, void* user);
