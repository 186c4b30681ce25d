// The frame end and the game picture: the analysis after every machine frame,
// the copy of the finished frame with its redraw (every sprite, checked against
// the machine's own picture), the glide composition between two frames, and the
// scroll, PPU and OAM logs.
#include "game/compositor.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bounded.h"
#include "core/ppu.h"
#include "game/analysis.h"
#include "game/game_module.h"
#include "game/options.h"
#include "host/game_module.h"
#include "host/present/present.h"
#include "host/services.h"

// Holds the copied picture, the captured background, the draw list and the machine state that the
// picture functions share. A comparison in sprite_redraw_check overwrites parts of it, so a copy
// made earlier in the same frame can't be used after one.
GameFrameCopy game_frame;

namespace {

constexpr int W = GAME_FRAME_WIDTH;
constexpr int H = GAME_FRAME_HEIGHT;

// Rows are packed at the width of the current picture, not at the maximum. The values and the mask
// are filled only when bands glide: the values tell which background pixels are transparent, the
// mask which pixels a sprite has already claimed.
struct PictureOut {
    u32 pixels[GAME_PICTURE_MAX_PIXELS];
    u8 values[GAME_PICTURE_MAX_PIXELS];
    u8 mask[GAME_PICTURE_MAX_PIXELS];
};

// Made on the first composition: a run that composes no picture (a headless
// run, a refusal at start) keeps none of it, and the leak check of a
// sanitized build, which reads every global at exit, has none to read.
PictureOut* out = nullptr;

// Rounds towards minus infinity for a positive k, where plain division rounds towards zero. With k
// 3, -1 gives -1 and -4 gives -2, so positions left of or above the picture fall into the right
// game pixel.
int floor_div(int a, int k) { return a >= 0 ? a / k : -((-a + k - 1) / k); }

int nearest(double z) { return static_cast<int>(std::lround(z)); }

double clamp8(double v) { return v < -8.0 ? -8.0 : v > 8.0 ? 8.0 : v; }

// Bit 7 is the leftmost pixel of a pattern row, and the second plane supplies the upper bit of the
// value. With 0x80 in both planes, column 0 gives 3; flipped, that pixel appears at column 7.
u8 pixel_of(u8 lo, u8 hi, int column, bool flip) {
    const int bit = flip ? column : 7 - column;
    return static_cast<u8>(((lo >> bit) & 1) | (((hi >> bit) & 1) << 1));
}

// A tall sprite takes its pattern table from bit 0 of the tile and ignores the table argument;
// rows 8 to 15 come from the following tile. Tile 0x43, row 9 gives 0x1000 + 0x43 * 16 + 1 =
// 0x1431.
u16 sprite_row_address(u8 tile, bool tall, u16 table, int row) {
    if (tall) return static_cast<u16>(((tile & 1) ? 0x1000 : 0) + ((tile & 0xFE) + (row >> 3)) * 16 + (row & 7));
    return static_cast<u16>(table + tile * 16 + row);
}

int sprite_height(int line) { return ppu_line_tall_sprites(line) ? 16 : 8; }

// Visible sprites (Y at most 238) covering one line.
int sprites_on_line(const u8* oam, int line) {
    const int height = sprite_height(line);
    int n = 0;
    for (int e = 0; e < 64; ++e) {
        const int y = oam[e * 4];
        if (y <= 238 && line >= y + 1 && line <= y + height) ++n;
    }
    return n;
}

// Bands as the lines split them this frame, without the hold of vanished seams.
int bands_without_hold() {
    int n = 1;
    for (int line = 1; line < H; ++line) {
        const bool bg = (ppu_line_mask(line) & 0x08) != 0;
        const bool above = (ppu_line_mask(line - 1) & 0x08) != 0;
        if (bg ? !band_lines_continue(line) : above) ++n;
    }
    return n;
}

// Whether pictures of this frame move the bands: with in-between pictures
// whenever there are bands, otherwise only to take the game's shake out.
bool band_work_needed() {
    const FrameAnalysisState& a = frame_analysis;
    const GameOptionValues& o = game_options.live;
    if (a.band_count == 0) return false;
    if (o.PresentRate > 60) return true;
    if (o.ScreenShake) return false;
    for (int b = 0; b < a.band_count; ++b)
        if (a.bands[b].bg && band_shake_offset(a.bands[b]) != 0) return true;
    return false;
}

bool take_presenter_picture() {
    int w = 0, h = 0;
    const u32* pic = present_compose(&w, &h);
    // On a missing picture or another size the old copy is left untouched, and the caller must
    // treat it as stale.
    if (!pic || w != W || h != H) return false;
    std::memcpy(game_frame.picture, pic, sizeof game_frame.picture);
    return true;
}

void take_snapshot() {
    // Keeps what the sprite drawing needs from the machine, because in-between pictures may be
    // composed while the next frame is already changing it. The draw list and the background are
    // not taken here; sprite_redraw and its callers have filled them by then. The sprite colours
    // are one set for the whole frame.
    GameFrameCopy& c = game_frame;
    std::memcpy(c.oam, ppu_sprite_memory(), sizeof c.oam);
    for (u32 a = 0; a < sizeof c.chr; ++a) c.chr[a] = ppu_pattern_read(static_cast<u16>(a));
    for (int line = 0; line < H; ++line) {
        c.line_mask[line] = ppu_line_mask(line);
        c.line_tall[line] = ppu_line_tall_sprites(line) ? 1 : 0;
        c.line_sprite_table[line] = ppu_line_sprite_table(line);
    }
    for (int i = 0; i < 16; ++i) c.sprite_colours[i] = ppu_palette_colour(16 + i);
}

// --- Pictures.

void enlarge(const u32* src, int top, int left, int k, int width, int height) {
    for (int y = 0; y < height; ++y) {
        u32* row = out->pixels + static_cast<size_t>(y) * width;
        // Only the first of each k output rows is built from the source; the others copy the row
        // above. The width must be a multiple of k, since the loop below writes k pixels at a
        // time.
        if (y % k != 0) {
            std::memcpy(row, row - width, sizeof(u32) * static_cast<size_t>(width));
            continue;
        }
        const u32* s = src + (top + y / k) * W + left;
        for (int x = 0; x < width; x += k) {
            const u32 p = s[x / k];
            for (int i = 0; i < k; ++i) row[x + i] = p;
        }
    }
}

// The main band's offsets are worked out once per picture, after the other members are set,
// because band_offset_x and band_offset_y read the phase and the glide flag from here. Without a
// main band they stay 0.
struct GlideView {
    double phase;
    bool glide;  // pictures between frames: the eased offsets apply
    int main;
    double main_x, main_y;
};

double band_offset_x(const GlideView& v, int b) {
    const CameraEase& f = frame_analysis.band_fx[b];
    return v.glide && f.started ? camera_ease_offset(f, v.phase) : 0.0;
}

double band_offset_y(const GlideView& v, int b) {
    const CameraEase& f = frame_analysis.band_fy[b];
    return v.glide && f.started ? camera_ease_offset(f, v.phase) : 0.0;
}

// Relies on the bands being stored from top to bottom: a band ends just above the next one's first
// line, and the last one reaches the bottom of the screen.
int band_last_line(int b) {
    const FrameAnalysisState& a = frame_analysis;
    return b + 1 < a.band_count ? a.bands[b + 1].first - 1 : H - 1;
}

void glide_background(const GlideView& v, int top, int left, int k, int width, int height) {
    const FrameAnalysisState& a = frame_analysis;
    const GameFrameCopy& c = game_frame;
    const bool hold_shake = !game_options.live.ScreenShake;
    int prev_src = -1, prev_shift = INT_MIN;
    for (int y = 0; y < height; ++y) {
        const int s = top + y / k;
        const u8 b = a.line_band[s];
        int src = s;
        double u = 0.0;
        if (b != ANALYSIS_NO_BAND) {
            const double dv = band_offset_y(v, b);
            src = floor_div(top * k + y - nearest(dv * k), k);
            // A shifted row must not fetch a line of a neighbouring band, such as a status bar;
            // the band's edge line is repeated instead.
            src = cyc_clamp<int>(src, a.bands[b].first, band_last_line(b));
            src = cyc_clamp<int>(src, 0, H - 1);
            u = band_offset_x(v, b);
            if (hold_shake && a.bands[b].bg) u += band_shake_offset(a.bands[b]);
        }
        const int shift = nearest(u * k);
        u32* row = out->pixels + static_cast<size_t>(y) * width;
        u8* vals = out->values + static_cast<size_t>(y) * width;
        // Neighbouring output rows often show the same line at the same shift. The values are
        // copied along with the colours because glide_sprites tests them for every output pixel.
        if (y > 0 && src == prev_src && shift == prev_shift) {
            std::memcpy(row, row - width, sizeof(u32) * static_cast<size_t>(width));
            std::memcpy(vals, vals - width, static_cast<size_t>(width));
            continue;
        }
        prev_src = src;
        prev_shift = shift;
        const u32* colours = c.bg_colours + src * W;
        const u8* values = c.bg_values + src * W;
        // One shift for the whole row, kept inside the line. Columns the game
        // hides hold in the plane what its picture shows there, the backdrop.
        const int base = left * k - shift;
        int col = floor_div(base, k);
        // The first game pixel may be only partly in view. With k 3, left 0 and shift 4, base is
        // -4, col -2 and run 1: one pixel, then three of column -1, both showing column 0 by the
        // clamp, and the real column 0 starts at x 4.
        int run = k - (base - col * k);
        for (int x = 0; x < width; ++col, run = k) {
            const int from = cyc_clamp<int>(col, 0, W - 1);
            const u32 colour = colours[from];
            const u8 value = values[from];
            for (; run > 0 && x < width; --run, ++x) {
                row[x] = colour;
                vals[x] = value;
            }
        }
    }
}

// One sprite from the snapshot, each pixel a k x k block, over what is not yet
// covered; behind the background it colours only transparent background.
void glide_sprite(int y, u8 tile, u8 attr, int x, double h, double o, int top, int left, int k, int width, int height) {
    const GameFrameCopy& c = game_frame;
    PictureOut& pic = *out;
    // The first visible line decides the sprite's height and pattern table for all its rows. The
    // clamp keeps the lookup inside the line arrays.
    const int first = y + 1 > H - 1 ? H - 1 : y + 1;
    const bool tall = c.line_tall[first] != 0;
    const u16 table = c.line_sprite_table[first];
    const int rows = tall ? 16 : 8;
    // The offsets arrive in game pixels and are rounded after scaling, so a sprite can stand
    // between two game pixels: with k 4, h 0.4 becomes 2 output pixels.
    const int ox = k * x + nearest(h * k) - k * left;
    const int oy = k * (y + 1 - top) + nearest(o * k);
    for (int r = 0; r < rows; ++r) {
        const int row = (attr & 0x80) ? rows - 1 - r : r;
        const u16 at = sprite_row_address(tile, tall, table, row);
        const u8 lo = c.chr[at & 0x1FFF], hi = c.chr[(at + 8) & 0x1FFF];
        if (!(lo | hi)) continue;
        for (int col = 0; col < 8; ++col) {
            const u8 p = pixel_of(lo, hi, col, (attr & 0x40) != 0);
            if (!p) continue;
            const u32 colour = c.sprite_colours[(attr & 3) * 4 + p];
            for (int by = 0; by < k; ++by) {
                const int py = oy + r * k + by;
                if (py < 0 || py >= height) continue;
                for (int bx = 0; bx < k; ++bx) {
                    const int px = ox + col * k + bx;
                    if (px < 0 || px >= width) continue;
                    const size_t i = static_cast<size_t>(py) * width + px;
                    if (pic.mask[i]) continue;
                    // The pixel is claimed before the test against the background. A sprite hidden
                    // behind scenery therefore still covers the sprites drawn after it, the same
                    // priority that sprite_redraw keeps with its marks.
                    pic.mask[i] = 1;
                    if ((attr & 0x20) && pic.values[i]) continue;
                    pic.pixels[i] = colour;
                }
            }
        }
    }
}

int jitter_for(const SpriteGlide& g) { return g.with_scenery ? frame_analysis.jitter : 0; }

// A tracked sprite moves with the main band's scenery less its own eased motion.
void tracked_offsets(const GlideView& v, const SpriteGlide& g, double* h, double* o) {
    // Until its filter has started, a sprite's remaining distance shrinks evenly over the frame:
    // glide_x 4 at phase 0.25 leaves 3. Both ways the result stays within 8 pixels.
    const double own_x = g.fx.started ? camera_ease_offset(g.fx, v.phase) : clamp8(g.glide_x * (1.0 - v.phase));
    const double own_y = g.fy.started ? camera_ease_offset(g.fy, v.phase) : clamp8(g.glide_y * (1.0 - v.phase));
    *h = jitter_for(g) + (v.main_x - own_x);
    *o = v.main_y - own_y;
}

void glide_sprites(const GlideView& v, int top, int left, int k, int width, int height) {
    const FrameAnalysisState& a = frame_analysis;
    const GameFrameCopy& c = game_frame;
    const GameOptionValues& opt = game_options.live;
    // The claims belong to one picture only. The draw list runs from front to back, so the first
    // sprite to claim a pixel keeps it.
    std::memset(out->mask, 0, static_cast<size_t>(width) * height);
    const bool glide = opt.CharGlide && v.glide;
    for (int i = 0; i < c.draw_count; ++i) {
        const int e = c.draw_list[i];
        const u8* s = c.oam + e * 4;
        const int first = s[0] + 1 > H - 1 ? H - 1 : s[0] + 1;
        if (!(c.line_mask[first] & 0x10)) continue;
        double h = 0.0, o = 0.0;
        if (glide) {
            const SpriteGlide& g = a.sprites[e];
            const int below = s[0] + 9 > H - 1 ? H - 1 : s[0] + 9;
            const u8 b = a.line_band[below];
            // Votes run from -6 to 6 for each tile and palette; from 3 up, an untracked sprite
            // counts as part of the scenery and gets the camera jitter.
            const bool anchored = a.votes[s[1]][s[2] & 3] >= 3;
            if (b == ANALYSIS_NO_BAND) {
                if (g.tracked)
                    tracked_offsets(v, g, &h, &o);
                else
                    h = anchored ? a.jitter : 0;
            } else if (static_cast<int>(b) == v.main) {
                if (g.tracked) {
                    tracked_offsets(v, g, &h, &o);
                } else {
                    h = v.main_x + (anchored ? a.jitter : 0);
                    o = v.main_y;
                }
            } else {
                // Over a band other than the main one, the sprite takes that band's offset alone;
                // its own track and the jitter are left out.
                h = band_offset_x(v, b);
                o = band_offset_y(v, b);
            }
        }
        glide_sprite(s[0], s[1], s[2], s[3], h, o, top, left, k, width, height);
    }
    // The steady shots come after the sprites of this frame, so the mask places them behind. They
    // are drawn with the current snapshot's patterns and line settings.
    if (!(opt.SteadyShots && glide)) return;
    for (int i = 0; i < a.shot_count; ++i) {
        const SteadyShot& shot = a.shots[i];
        const int first = shot.y + 1 > H - 1 ? H - 1 : shot.y + 1;
        if (!(c.line_mask[first] & 0x10)) continue;
        const double h = v.main_x - camera_ease_offset(shot.fx, v.phase);
        const double o = v.main_y - (shot.fy.started ? camera_ease_offset(shot.fy, v.phase) : 0.0);
        glide_sprite(shot.y, shot.tile, shot.attr, shot.x, h, o, top, left, k, width, height);
    }
}

// --- Logs.

u32 fnv1a_window(u16 base) {
    // 32-bit FNV-1a over 1 KiB of pattern memory, so the log can show that graphics changed
    // without writing them out. Eight such windows cover 0x0000 to 0x1FFF.
    u32 h = 2166136261u;
    for (u32 i = 0; i < 1024; ++i) {
        h ^= ppu_pattern_read(static_cast<u16>(base + i));
        h *= 16777619u;
    }
    return h;
}

void ppu_log_write(FILE* f, i64 frame) {
    std::fprintf(f, "%ld pal ", static_cast<long>(frame));
    for (int i = 0; i < 32; ++i) std::fprintf(f, "%02x", ppu_palette_entry(i));
    std::fputs(" chr", f);
    for (int w = 0; w < 8; ++w) std::fprintf(f, " %08x", fnv1a_window(static_cast<u16>(w * 1024)));
    std::fputs(" lines", f);
    for (int line = 0; line < H; ++line) {
        const u16 bg = ppu_line_bg_table(line), spr = ppu_line_sprite_table(line);
        const bool tall = ppu_line_tall_sprites(line);
        const u8 mask = ppu_line_mask(line);
        if (line > 0 && bg == ppu_line_bg_table(line - 1) && spr == ppu_line_sprite_table(line - 1) &&
            tall == ppu_line_tall_sprites(line - 1) && mask == ppu_line_mask(line - 1))
            continue;
        std::fprintf(f, " %d:%c%c%c%02x", line, bg ? 'B' : 'b', spr ? 'S' : 's', tall ? 'T' : 't', mask);
    }
    std::fputc('\n', f);
}

void oam_log_write(FILE* f, i64 frame) {
    const u8* oam = ppu_sprite_memory();
    std::fprintf(f, "%ld", static_cast<long>(frame));
    for (int e = 0; e < 64; ++e)
        std::fprintf(f, " %02x%02x%02x%02x", oam[e * 4], oam[e * 4 + 1], oam[e * 4 + 2], oam[e * 4 + 3]);
    std::fputc('\n', f);
}

}  // namespace

bool sprite_redraw(int order) {
    // The caller must have filled bg_colours for this frame, as only the background values are
    // fetched here. Order 0 keeps sprite-memory order, in which the lower entry is in front.
    GameFrameCopy& c = game_frame;
    std::memcpy(c.bg_values, ppu_background_values(), sizeof c.bg_values);
    const u8* oam = ppu_sprite_memory();
    c.draw_count = 0;
    for (int e = 0; e < 64; ++e)
        if (oam[e * 4] <= 238) c.draw_list[c.draw_count++] = static_cast<u8>(e);
    if (order == 1) {
        // Lower on the screen in front; ties by X, tile and attributes.
        auto before = [oam](int a, int b) {
            const u8* p = oam + a * 4;
            const u8* q = oam + b * 4;
            if (p[0] != q[0]) return p[0] > q[0];
            if (p[3] != q[3]) return p[3] < q[3];
            if (p[1] != q[1]) return p[1] < q[1];
            return p[2] < q[2];
        };
        // An insertion sort keeps fully equal sprites in memory order, so the same sprite memory
        // gives the same picture. A sprite at Y 120 comes before one at Y 100.
        for (int i = 1; i < c.draw_count; ++i) {
            const u8 e = c.draw_list[i];
            int j = i;
            for (; j > 0 && before(e, c.draw_list[j - 1]); --j) c.draw_list[j] = c.draw_list[j - 1];
            c.draw_list[j] = e;
        }
    }
    std::memset(c.marks, 0, sizeof c.marks);
    for (int line = 1; line < H; ++line) {
        const u8 mask = ppu_line_mask(line);
        if (!(mask & 0x10)) continue;
        const bool tall = ppu_line_tall_sprites(line);
        const u16 table = ppu_line_sprite_table(line);
        const int height = tall ? 16 : 8;
        // With this mask bit clear, sprites are cut from the leftmost 8 pixels: at X 5, columns 0
        // to 2 vanish and column 3 onward shows.
        const bool hide_left = !(mask & 0x04);
        u8* marks = c.marks + line * W;
        u32* layer = c.sprite_layer + line * W;
        for (int i = 0; i < c.draw_count; ++i) {
            const u8* s = oam + c.draw_list[i] * 4;
            int row = line - (s[0] + 1);
            if (row < 0 || row >= height) continue;
            if (s[2] & 0x80) row = height - 1 - row;
            const u16 at = sprite_row_address(s[1], tall, table, row);
            const u8 lo = ppu_pattern_read(at), hi = ppu_pattern_read(static_cast<u16>(at + 8));
            for (int col = 0; col < 8; ++col) {
                const u8 p = pixel_of(lo, hi, col, (s[2] & 0x40) != 0);
                const int x = s[3] + col;
                // Transparent pixels claim nothing, and the first opaque one in list order keeps
                // its place even if it lies behind the background.
                if (!p || x >= W || (hide_left && x < 8) || marks[x]) continue;
                marks[x] = (s[2] & 0x20) ? 2 : 1;
                // The colour is read for this very line, so a palette changed partway down the
                // screen is followed.
                layer[x] = ppu_line_palette_colour(line, 16 + (s[2] & 3) * 4 + p);
            }
        }
    }
    for (int i = 0; i < GAME_FRAME_PIXELS; ++i) {
        const bool sprite = c.marks[i] == 1 || (c.marks[i] == 2 && c.bg_values[i] == 0);
        c.redrawn[i] = sprite ? c.sprite_layer[i] : c.bg_colours[i];
    }
    return true;
}

// Returns the number of differing pixels, or -1 when the picture or the background can't be had.
// It redraws in the game's own order, since that is what the machine's picture shows, and it
// invalidates the frame copy on every path.
int sprite_redraw_check(int* lines_compared) {
    if (lines_compared) *lines_compared = 0;
    GameFrameCopy& c = game_frame;
    int result = -1;
    if (take_presenter_picture() && ppu_background_argb(c.bg_colours) && sprite_redraw(0)) {
        const u8* oam = ppu_sprite_memory();
        int differing = 0, lines = 0;
        for (int line = 0; line < H; ++line) {
            // The machine drops sprites past 8 on a line; the redraw does not.
            if (sprites_on_line(oam, line) > 8) continue;
            ++lines;
            const u32* a = c.redrawn + line * W;
            const u32* b = c.picture + line * W;
            for (int x = 0; x < W; ++x)
                if ((a[x] ^ b[x]) & 0x00FFFFFFu) ++differing;
        }
        if (lines_compared) *lines_compared = lines;
        result = differing;
    }
    game_frame_copy_invalidate();
    return result;
}

void game_frame_copy() {
    GameFrameCopy& c = game_frame;
    const i64 frame = game_layer.frame;
    // Cleared first, so that a frame whose redraw is refused further down is shown as the
    // machine's own picture.
    c.redraw_ready = 0;
    // A picture wider than the machine's is the presenter's to show: no copy.
    if (!take_presenter_picture()) {
        game_frame_copy_invalidate();
        return;
    }
    const GameOptionValues& o = game_options.live;
    // With more bands than the analysis can hold, the band data can't describe the frame, so the
    // machine's picture is kept.
    const bool few_bands = bands_without_hold() <= ANALYSIS_MAX_BANDS;
    const bool work = few_bands && band_work_needed();
    bool redraw = few_bands && (work || o.NoSpriteLimit);
    bool bg_taken = false;
    if (redraw) {
        int lines = 0;
        const int differing = sprite_redraw_check(&lines);
        bg_taken = differing >= 0;
        if (differing > 0) {
            // One mismatch suspends the redraw. Later frames that ask for it and report no
            // difference count 30 down to 0, and the thirtieth uses it again; another mismatch
            // restarts the count. This prevents flicker between the two pictures.
            c.cooldown = 30;
            redraw = false;
        } else if (c.cooldown > 0) {
            --c.cooldown;
            redraw = c.cooldown == 0;
        }
    }
    const int order = o.NoSpriteLimit ? o.SpriteOrder : 0;
    if (redraw && (bg_taken || ppu_background_argb(c.bg_colours))) {
        // The check has just redrawn in the game's order.
        if (order != 0 || !bg_taken) sprite_redraw(order);
        c.redraw_ready = 1;
        // Needed only when bands move; otherwise the redrawn picture is already complete and is
        // merely enlarged.
        if (work) take_snapshot();
    }
    // Must come last: the check above has invalidated the copy, and this number marks it as
    // belonging to the current frame.
    game_layer.copy_frame = frame;
}

const u32* game_picture(void*, i32* width, i32* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    const GameOptionValues& o = game_options.live;
    if (o.Plain) return nullptr;
    // A wider present width is shown by the presenter, also for a frame copied
    // before the width changed.
    if (present_width() != W) {
        game_frame_copy_invalidate();
        return nullptr;
    }
    // At 60 pictures or fewer game_frame_end makes no copy, so the first request makes it here.
    // Further requests in the same frame reuse it and differ only in phase.
    if (game_layer.copy_frame != game_layer.frame) {
        game_frame_copy();
        if (game_layer.copy_frame != game_layer.frame) return nullptr;
    }
    const int k = cyc_clamp<int>(o.PresentScale, 1, GAME_MAX_SCALE);
    const int top = o.OverscanTop, left = o.OverscanLeft;
    // Overscan is cut in game pixels before scaling: 8 lines at the top and 8 at the bottom with k
    // 3 take 48 output rows away. Both sizes are thus multiples of k, as enlarge requires.
    const int w = (W - left - o.OverscanRight) * k;
    const int h = (H - top - o.OverscanBottom) * k;
    if (w <= 0 || h <= 0 || top < 0 || left < 0) return nullptr;
    // Allocated once and kept. The returned pixels live in this buffer, so the next composition
    // overwrites them.
    if (!out) out = static_cast<PictureOut*>(std::calloc(1, sizeof(PictureOut)));
    if (!out) return nullptr;
    const GameFrameCopy& c = game_frame;
    if (!c.redraw_ready) {
        enlarge(c.picture, top, left, k, w, h);
    } else if (band_work_needed()) {
        const FrameAnalysisState& a = frame_analysis;
        GlideView v{game_layer.phase, o.PresentRate > 60, a.main_band, 0.0, 0.0};
        if (v.main >= 0) {
            v.main_x = band_offset_x(v, v.main);
            v.main_y = band_offset_y(v, v.main);
        }
        // The background goes first, because it writes the values that sprites behind the scenery
        // are tested against.
        glide_background(v, top, left, k, w, h);
        glide_sprites(v, top, left, k, w, h);
    } else {
        enlarge(c.redrawn, top, left, k, w, h);
    }
    if (width) *width = w;
    if (height) *height = h;
    return out->pixels;
}

void game_frame_end(void*) {
    // The logs use the number before the increment, while the copy is matched against the one
    // after it.
    const i64 n = game_layer.frame++;
    game_layer.phase = 0.0;
    GameModuleInterface* m = game_module_interface();
    const GameOptionValues& o = game_options.live;
    m->present_rate = o.PresentRate;
    // The bands come first: the sprite tracking takes the camera steps found here.
    analyse_bands(o.CameraEasing);
    const FrameAnalysisState& a = frame_analysis;
    track_sprites(a.band_count > 0, a.camera_x, a.camera_y);
    // The redraws take the background the picture processor captures as it draws:
    // switched on here when it is off, it stays on (and its state section with it).
    if (!ppu_bg_capture.entries) bg_capture_enable(true);
    // The scroll log must run before the copy below, because its redraw check invalidates the
    // frame copy.
    if (game_layer.scroll_log) {
        scroll_log_write(n);
        std::fflush(game_layer.scroll_log);
    }
    // The next frame may run beside the in-between pictures only while they are
    // drawn from this copy: never for the plain picture or a wider one, which
    // the window takes from the machine.
    const bool rate = o.PresentRate > 60;
    m->emu_thread_ok = o.EmuThread && rate && !o.Plain && present_width() == W ? 1 : 0;
    if (rate) {
        game_frame_copy();
        // If the copy failed, later pictures would have to read the machine itself, so the next
        // frame must not run beside them.
        if (game_layer.copy_frame != game_layer.frame) m->emu_thread_ok = 0;
    }
    if (game_layer.ppu_log) ppu_log_write(game_layer.ppu_log, n);
    if (game_layer.oam_log) oam_log_write(game_layer.oam_log, n);
}

void scroll_log_write(i64 frame) {
    FILE* f = game_layer.scroll_log;
    if (!f) return;
    const FrameAnalysisState& a = frame_analysis;
    const u8* oam = ppu_sprite_memory();
    int visible = 0, busiest = 0;
    for (int e = 0; e < 64; ++e)
        if (oam[e * 4] <= 238) ++visible;
    for (int line = 0; line < H; ++line) {
        const int n = sprites_on_line(oam, line);
        if (n > busiest) busiest = n;
    }
    char list[32 * 24 + 1];
    size_t used = 0;
    list[0] = '\0';
    // At most 32 band starts are listed, though the line also prints the full count. An entry
    // reads 96:40,0 for scroll X and Y, or 96:off where the background is off.
    for (int i = 0; i < a.start_count && i < 32; ++i) {
        const int line = a.starts[i];
        const int room = static_cast<int>(sizeof list - used);
        int wrote;
        if (ppu_line_mask(line) & 0x08)
            wrote = std::snprintf(list + used, static_cast<size_t>(room), " %d:%u,%u", line,
                                  ppu_line_scroll_x(line, nullptr), ppu_line_scroll_y(line));
        else
            wrote = std::snprintf(list + used, static_cast<size_t>(room), " %d:off", line);
        if (wrote < 0 || wrote >= room) break;
        used += static_cast<size_t>(wrote);
    }
    // Twelve characters hold the longest 32-bit step, 11 with its sign, and a comma, so eight
    // bands fit and the write position stays inside the buffer.
    char steps[ANALYSIS_MAX_BANDS * 12 + 2];
    if (a.band_count == 0) {
        std::snprintf(steps, sizeof steps, "-");
    } else {
        size_t at = 0;
        for (int b = 0; b < a.band_count; ++b)
            at += static_cast<size_t>(std::snprintf(steps + at, sizeof steps - at, b ? ",%d" : "%d", a.band_step_x[b]));
    }
    int lines = 0;
    // Logged as differing pixels over lines compared; -1/0 means that no comparison was possible.
    const int differing = sprite_redraw_check(&lines);
    std::fprintf(f, "%6ld  %2d  %2d  %2d %s  check %d/%d  steps %s  cam %d  glide %d\n", static_cast<long>(frame),
                 visible, busiest, a.start_count, list, differing, lines, steps, a.camera_x, a.gliding);
}

void game_compositor_fresh_run() {
    // A mismatch from the previous run must not hold back the redraw in the new one, and its copy
    // must not be shown. The output buffer is kept for reuse.
    game_frame.cooldown = 0;
    game_frame.redraw_ready = 0;
    game_frame.draw_count = 0;
    game_frame_copy_invalidate();
}
