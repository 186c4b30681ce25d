// The per-frame analysis of the finished frame: scroll bands and screen shake
// from the line copies, the eased camera of every band, and the sprite tracker
// that groups sprites into objects and eases their motion. Fixed tables only.
#include "game/analysis.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/bounded.h"
#include "game/game_module.h"
#include "host/present/present.h"

namespace {

FrameAnalysisState initial_state() {
    FrameAnalysisState s{};
    s.first_frame = 1;
    s.main_band = -1;
    std::memset(s.run, 255, sizeof s.run);
    return s;
}

i8 to_i8(int v) { return static_cast<i8>(cyc_clamp<int>(v, -128, 127)); }

int sign_of(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

bool shows_bg(int line) { return (ppu_line_mask(line) & 0x08) != 0; }

i32 scroll_x(int line) { return static_cast<i32>(ppu_line_scroll_x(line, nullptr)); }

i32 scroll_y(int line) { return static_cast<i32>(ppu_line_scroll_y(line)); }

void fill_history(CameraEase* f, double v) {
    for (double& h : f->history) h = v;
}

// Shake per line: a step that exactly undoes the one before starts a shake, and
// the scroll then shown is held until the game stays on it for over 60 frames.
void shake_lines() {
    FrameAnalysisState& a = frame_analysis;
    for (int line = 0; line < ANALYSIS_LINES; ++line) {
        const i32 x = scroll_x(line);
        LineShake& s = a.shake[line];
        if (a.first_frame) {
            s = LineShake{x, x, 0, 0, 0, x, x, 0};
            continue;
        }
        const i32 d = scroll_step_fold(x - s.prev_x);
        s.held_prev = s.held_x;
        s.started = 0;
        if (!s.shaking) {
            if (s.prev_step != 0 && s.prev_step + d == 0 && std::abs(d) != 1 && d >= -8 && d <= 8) {
                s.shaking = 1;
                s.anchor_x = s.prev_x;
                s.hold_count = 0;
                s.started = 1;
            }
            s.held_x = x;
        } else if (x == s.anchor_x) {
            s.hold_count = 0;
        } else if (x == s.held_x) {
            if (++s.hold_count > 60) s.shaking = 0;
        } else {
            s.shaking = 0;
            s.held_x = x;
        }
        s.prev_step = d;
        s.prev_x = x;
    }
}

// Lines that start a band this frame; false when there are more than 8.
bool split_bands() {
    FrameAnalysisState& a = frame_analysis;
    a.start_count = 0;
    for (int line = 0; line < ANALYSIS_LINES; ++line) {
        const bool bg = shows_bg(line);
        bool start = false, seam = false;
        u8& run = a.run[line];
        if (line == 0) {
            start = true;
            run = 0;
        } else if (!bg) {
            if (shows_bg(line - 1)) {
                start = seam = true;
                run = 0;
            } else if (run < 255) {
                ++run;
            }
        } else if (!band_lines_continue(line)) {
            start = seam = true;
            run = 0;
        } else {
            if (run < 255) ++run;
            // A seam that went away still splits the picture for 30 frames.
            start = run <= 30;
        }
        if (line == 56) {
            if (seam) a.line56_seam = 1;
            if (a.line56_seam) start = true;
        }
        if (start) a.starts[a.start_count++] = line;
    }
    return a.start_count <= ANALYSIS_MAX_BANDS;
}

int predecessor(int first) {
    const FrameAnalysisState& a = frame_analysis;
    for (int p = 0; p < a.prev_band_count; ++p)
        if (a.prev_bands[p].bg && a.prev_bands[p].first == first) return p;
    return -1;
}

// --- Sprites.

int visible_line(int y) { return y + 1 > 239 ? 239 : y + 1; }

u16 sprite_row_address(u8 tile, bool tall, u16 table, int row) {
    if (tall) return static_cast<u16>(((tile & 1) ? 0x1000 : 0) + ((tile & 0xFE) + (row >> 3)) * 16 + (row & 7));
    return static_cast<u16>(table + tile * 16 + row);
}

int opaque_pixels(u8 tile, int first_line) {
    const bool tall = ppu_line_tall_sprites(first_line);
    const u16 table = ppu_line_sprite_table(first_line);
    int count = 0;
    for (int row = 0; row < (tall ? 16 : 8); ++row) {
        const u16 at = sprite_row_address(tile, tall, table, row);
        count += __builtin_popcount(
            static_cast<unsigned>(ppu_pattern_read(at) | ppu_pattern_read(static_cast<u16>(at + 8))));
    }
    return count;
}

struct UnionFind {
    int parent[64];
    void init() {
        for (int i = 0; i < 64; ++i) parent[i] = i;
    }
    int find(int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    void join(int a, int b) {
        a = find(a);
        b = find(b);
        if (a != b) parent[b > a ? b : a] = b > a ? a : b;
    }
};

bool special_tile(u8 tile) { return tile >= 0xED && tile <= 0xFB; }

struct TrackContext {
    bool bands;
    int cx, cy;
    int target;
    bool votes_may_change;
};

// The cheapest track within 10 pixels either way (after the camera's step) that
// passes the filter; -1 when none.
template <typename Accept>
int cheapest_track(const u8* s, const TrackContext& c, Accept accept, int* dx_out, int* dy_out) {
    const FrameAnalysisState& a = frame_analysis;
    int best = -1, best_cost = 0;
    for (int t = 0; t < a.track_count; ++t) {
        const SpriteTrack& tr = a.tracks[t];
        if (!accept(tr)) continue;
        const int dx = s[3] + c.cx - tr.x;
        const int dy = s[0] + c.cy - tr.y;
        if (dx < -10 || dx > 10 || dy < -10 || dy > 10) continue;
        const int cost = std::abs(dx) + std::abs(dy) + 4 * tr.missing;
        if (best < 0 || cost < best_cost) {
            best = t;
            best_cost = cost;
            *dx_out = dx;
            *dy_out = dy;
        }
    }
    return best;
}

// The anchor vote of the sprite's tile and palette moves towards the reading
// (scenery or screen) whose step changed less since the record; the class and
// the glide step follow from it.
void vote_and_glide(u8 tile, u8 attr, int dx, int dy, bool class_now, const TrackContext& c, SpriteMotion* rec,
                    SpriteGlide* g) {
    FrameAnalysisState& a = frame_analysis;
    i8& vote = a.votes[tile][attr & 3];
    const int scenery = dx - c.cx + c.target;
    if (c.votes_may_change && rec->valid) {
        const int d_scenery = std::abs(scenery - rec->scenery_dx);
        const int d_screen = std::abs(dx - rec->screen_dx);
        if (d_scenery < d_screen && vote < 6)
            ++vote;
        else if (d_screen < d_scenery && vote > -6)
            --vote;
    }
    bool with = class_now;
    if (vote > 2)
        with = true;
    else if (vote < -2)
        with = false;
    else if (rec->valid)
        with = rec->with_scenery != 0;
    g->with_scenery = with;
    g->glide_x = with ? scenery : dx;
    g->glide_y = dy;
    *rec = SpriteMotion{vote, to_i8(dx), to_i8(scenery), 1, static_cast<u8>(with)};
}

void step_filters(SpriteGlide* g) {
    camera_ease_step(&g->fx, false, g->glide_x, EASE_QUICK);
    camera_ease_step(&g->fy, false, g->glide_y, EASE_QUICK);
    g->tracked = 1;
}

void jitter_step(bool bands, int s) {
    FrameAnalysisState& a = frame_analysis;
    bool has_target = false;
    int target = 0;
    if (bands && s != 0) {
        if (a.cam_prev1 == 0 && a.cam_prev2 == 0) {
            // A camera starting at 1 or 2 pixels a frame is heading for 3 in two.
            if (std::abs(s) <= 2) {
                target = sign_of(s) * 3 - s;
                has_target = true;
            }
        } else {
            target = a.cam_prev1;
            has_target = true;
        }
    } else if (bands && a.cam_prev1 != 0 && a.cam_prev2 == 0) {
        target = a.cam_prev1;
        has_target = true;
    }
    if (!bands || (s == 0 && !has_target)) {
        a.jitter_target = 0;
        a.jitter = 0;
    } else {
        a.jitter_target = target;
        a.jitter = cyc_clamp<int>(target + a.jitter - s, -3, 3);
    }
    a.cam_prev2 = a.cam_prev1;
    a.cam_prev1 = s;
}

// Motion of one object (its members in sprite-memory order).
void object_motion(const int* members, int n, const int* match, const bool* cls, const TrackContext& c) {
    FrameAnalysisState& a = frame_analysis;
    const u8* oam = ppu_sprite_memory();
    SpriteGlide* sg = a.sprites;
    int matched = 0, agreement = 0, leader = -1;
    int min_dx = 0, max_dx = 0, min_dy = 0, max_dy = 0;
    for (int i = 0; i < n; ++i) {
        const int e = members[i];
        if (!sg[e].matched) continue;
        if (matched == 0) {
            min_dx = max_dx = sg[e].dx;
            min_dy = max_dy = sg[e].dy;
        }
        ++matched;
        if (sg[e].dx < min_dx) min_dx = sg[e].dx;
        if (sg[e].dx > max_dx) max_dx = sg[e].dx;
        if (sg[e].dy < min_dy) min_dy = sg[e].dy;
        if (sg[e].dy > max_dy) max_dy = sg[e].dy;
        int same = 0;
        for (int j = 0; j < n; ++j) {
            const int f = members[j];
            if (sg[f].matched && sg[f].dx == sg[e].dx && sg[f].dy == sg[e].dy) ++same;
        }
        if (same > agreement) {
            agreement = same;
            leader = e;
        }
    }
    const bool most_matched = matched * 2 > n;
    if (most_matched && agreement * 10 >= matched * 7) {
        // The object moves as one, by the motion most of its matched sprites agree on.
        const int ldx = sg[leader].dx, ldy = sg[leader].dy;
        int source = -1, first_same = -1;
        for (int i = 0; i < n; ++i) {
            const int e = members[i];
            if (!sg[e].matched || sg[e].dx != ldx || sg[e].dy != ldy) continue;
            if (first_same < 0) first_same = e;
            if (a.tracks[match[e]].fx.started) {
                source = e;
                break;
            }
        }
        SpriteGlide g{};
        SpriteMotion rec;
        if (source >= 0) {
            g.fx = a.tracks[match[source]].fx;
            g.fy = a.tracks[match[source]].fy;
            rec = a.tracks[match[source]].motion;
        } else {
            rec = a.tracks[match[first_same]].motion;
        }
        const u8* s = oam + leader * 4;
        vote_and_glide(s[1], s[2], ldx, ldy, cls[leader], c, &rec, &g);
        step_filters(&g);
        for (int i = 0; i < n; ++i) {
            SpriteGlide& m = sg[members[i]];
            m.tracked = 1;
            m.with_scenery = g.with_scenery;
            m.glide_x = g.glide_x;
            m.glide_y = g.glide_y;
            m.fx = g.fx;
            m.fy = g.fy;
            m.motion = rec;
        }
        return;
    }
    if (most_matched && max_dx - min_dx <= 4 && max_dy - min_dy <= 4) {
        // Close but not agreeing: each matched sprite keeps its own motion.
        for (int i = 0; i < n; ++i) {
            const int e = members[i];
            if (!sg[e].matched) continue;
            const SpriteTrack& t = a.tracks[match[e]];
            SpriteGlide& m = sg[e];
            m.fx = t.fx;
            m.fy = t.fy;
            m.motion = t.motion;
            const u8* s = oam + e * 4;
            vote_and_glide(s[1], s[2], m.dx, m.dy, cls[e], c, &m.motion, &m);
            step_filters(&m);
        }
        return;
    }
    // Relaxed: any tile of the same palette, as an animation frame may change it.
    int found[64];
    int started = 0, present = 0, first_started = -1;
    int fdx[64], fdy[64];
    for (int i = 0; i < n; ++i) {
        const u8* s = oam + members[i] * 4;
        const u8 palette = s[2] & 3;
        found[i] = cheapest_track(
            s, c, [palette](const SpriteTrack& t) { return (t.attr & 3) == palette; }, &fdx[i], &fdy[i]);
        if (found[i] < 0) continue;
        if (a.tracks[found[i]].fx.started) {
            ++started;
            if (first_started < 0) first_started = found[i];
        }
        if (a.tracks[found[i]].missing == 0) ++present;
    }
    if (started * 2 < n || first_started < 0) return;
    const SpriteTrack& t = a.tracks[first_started];
    SpriteGlide g{};
    g.fx = t.fx;
    g.fy = t.fy;
    const SpriteMotion rec = t.motion;
    double mx = camera_ease_predicted(t.fx);
    double my = t.fy.started ? camera_ease_predicted(t.fy) : 0.0;
    if (present * 2 > n) {
        int best = 0, bdx = 0, bdy = 0;
        for (int i = 0; i < n; ++i) {
            if (found[i] < 0 || a.tracks[found[i]].missing != 0) continue;
            int same = 0;
            for (int j = 0; j < n; ++j)
                if (found[j] >= 0 && a.tracks[found[j]].missing == 0 && fdx[j] == fdx[i] && fdy[j] == fdy[i]) ++same;
            if (same > best) {
                best = same;
                bdx = fdx[i];
                bdy = fdy[i];
            }
        }
        if (best * 10 >= present * 7) {
            mx = rec.with_scenery ? bdx - c.cx + c.target : bdx;
            my = bdy;
        }
    }
    g.glide_x = mx;
    g.glide_y = my;
    step_filters(&g);
    for (int i = 0; i < n; ++i) {
        if (found[i] >= 0) a.tracks[found[i]].used = 1;
        SpriteGlide& m = sg[members[i]];
        m.tracked = 1;
        m.with_scenery = rec.with_scenery;
        m.glide_x = mx;
        m.glide_y = my;
        m.fx = g.fx;
        m.fy = g.fy;
        m.motion = rec;
    }
}

}  // namespace

FrameAnalysisState frame_analysis = initial_state();

i32 scroll_step_fold(i32 d) {
    const i32 d9 = ((d % 512) + 512 + 256) % 512 - 256;
    const i32 d8 = ((d % 256) + 256 + 128) % 256 - 128;
    return std::abs(d8) < std::abs(d9) ? d8 : d9;
}

i32 band_shake_offset(const ScrollBand& band) { return scroll_step_fold(band.scroll_x - band.held_x); }

void camera_ease_step(CameraEase* f, bool reset, double x, int level) {
    if (!f) return;
    const int e = cyc_clamp<int>(level, EASE_QUICK, EASE_SOFTEST);
    if (reset) {
        f->game = f->eased = 0.0;
        fill_history(f, 0.0);
        f->started = 1;
        f->step = 0.0;
        return;
    }
    bool quick = false;
    if (!f->started) {
        // Begin as if the filter had been following this motion for a while.
        f->game = f->eased = 0.0;
        if (e == EASE_QUICK) {
            const double mag = std::fabs(x) <= 2.0 ? 1.5 : std::fabs(x);
            fill_history(f, x == 0.0 ? 0.0 : sign_of(x) * mag);
            quick = true;
        } else {
            fill_history(f, x);
            const double k = e == EASE_GENTLE ? 5.0 : 7.0;
            f->eased = -x * k / 2.0;
        }
        f->started = 1;
    } else {
        f->eased += f->step;
        if (e == EASE_QUICK && f->history[7] == 0.0 && std::fabs(f->game - f->eased) < 0.01) {
            // At rest: a new motion starts at the speed seen last.
            if (x != 0.0) {
                double mag = f->speed;
                if (mag <= 0.0) mag = std::fabs(x) <= 2.0 && std::fabs(x) < 1.5 ? 1.5 : std::fabs(x);
                fill_history(f, sign_of(x) * mag);
            }
            quick = true;
        }
    }
    f->game += x;
    for (int i = 0; i < 7; ++i) f->history[i] = f->history[i + 1];
    f->history[7] = x;
    const int n = quick || e == EASE_QUICK ? 4 : e == EASE_GENTLE ? 6 : 8;
    double average = 0.0;
    for (int i = 8 - n; i < 8; ++i) average += f->history[i];
    average /= n;
    if (x != 0.0) {
        bool steady = true;
        for (int i = 4; i < 7; ++i)
            if (sign_of(f->history[i]) != sign_of(x)) steady = false;
        if (steady) f->speed = std::fabs((f->history[4] + f->history[5] + f->history[6] + x) / 4.0);
    }
    const double lag = f->game - f->eased;
    if (e == EASE_QUICK) average += (lag - average) * 0.15;
    double step = average;
    const double lo = lag < 0.0 ? lag : 0.0, hi = lag > 0.0 ? lag : 0.0;
    if (step < lo) step = lo;
    if (step > hi) step = hi;
    if (lag - step > 8.0)
        step = lag - 8.0;
    else if (lag - step < -8.0)
        step = lag + 8.0;
    f->step = step;
}

double camera_ease_offset(const CameraEase& f, double phase) {
    const double off = f.game - (f.eased + phase * f.step);
    return off < -8.0 ? -8.0 : off > 8.0 ? 8.0 : off;
}

double camera_ease_predicted(const CameraEase& f) {
    return (f.history[4] + f.history[5] + f.history[6] + f.history[7]) / 4.0;
}

bool band_lines_continue(int line) {
    if (line <= 0 || line >= ANALYSIS_LINES) return false;
    if (!shows_bg(line) || !shows_bg(line - 1)) return false;
    if (scroll_x(line) != scroll_x(line - 1)) return false;
    const i32 y = scroll_y(line), above = scroll_y(line - 1);
    if (y == (above + 1) % 480) return true;
    // The wrap from the last line of a nametable back to its first.
    return above % 240 == 239 && y == above - 239;
}

void analyse_bands(int level) {
    FrameAnalysisState& a = frame_analysis;
    const bool first = a.first_frame != 0;
    shake_lines();
    a.first_frame = 0;

    a.prev_band_count = a.band_count;
    std::memcpy(a.prev_bands, a.bands, sizeof a.bands);
    std::memcpy(a.prev_fx, a.band_fx, sizeof a.band_fx);
    std::memcpy(a.prev_fy, a.band_fy, sizeof a.band_fy);
    std::memset(a.line_band, ANALYSIS_NO_BAND, sizeof a.line_band);
    a.camera_x = a.camera_y = 0;
    if (!split_bands()) {
        a.band_count = 0;
        a.main_band = -1;
        return;
    }
    a.band_count = a.start_count;
    int main = -1, main_lines = 0;
    for (int b = 0; b < a.band_count; ++b) {
        const int g = a.starts[b];
        const int end = b + 1 < a.band_count ? a.starts[b + 1] - 1 : ANALYSIS_LINES - 1;
        ScrollBand& band = a.bands[b];
        const LineShake& s = a.shake[g];
        band = ScrollBand{g, 0, 0, s.held_x, s.started, 0};
        CameraEase& fx = a.band_fx[b];
        CameraEase& fy = a.band_fy[b];
        fx = CameraEase{};
        fy = CameraEase{};
        a.band_step_x[b] = a.band_step_y[b] = 0;
        if (shows_bg(g)) {
            band.bg = 1;
            band.scroll_x = scroll_x(g);
            band.scroll_y = scroll_y(g);
            const int p = first ? -1 : predecessor(g);
            if (p >= 0) {
                fx = a.prev_fx[p];
                fy = a.prev_fy[p];
                i32 sx = scroll_step_fold(s.held_x - s.held_prev);
                i32 sy = ((band.scroll_y - a.prev_bands[p].scroll_y) % 240 + 240 + 120) % 240 - 120;
                if (sx > 8 || sx < -8 || s.started) {
                    camera_ease_step(&fx, true, 0.0, level);
                    sx = 0;
                } else {
                    camera_ease_step(&fx, false, sx, level);
                }
                if (sy > 8 || sy < -8) {
                    camera_ease_step(&fy, true, 0.0, level);
                    sy = 0;
                } else {
                    camera_ease_step(&fy, false, sy, level);
                }
                a.band_step_x[b] = sx;
                a.band_step_y[b] = sy;
            } else {
                camera_ease_step(&fx, false, 0.0, level);
                camera_ease_step(&fy, false, 0.0, level);
            }
        }
        std::memset(a.line_band + g, b, static_cast<size_t>(end - g + 1));
        if (end - g + 1 > main_lines) {
            main_lines = end - g + 1;
            main = b;
        }
    }
    a.main_band = main;
    if (main >= 0) {
        a.camera_x = a.band_step_x[main];
        a.camera_y = a.band_step_y[main];
    }
}

void track_sprites(bool bands, int cx, int cy) {
    FrameAnalysisState& a = frame_analysis;
    jitter_step(bands, cx);
    TrackContext c{bands, cx, cy, a.jitter_target, (cx != 0 && bands) || a.jitter_target != 0};

    const u8* oam = ppu_sprite_memory();
    SpriteGlide* sg = a.sprites;
    std::memset(sg, 0, sizeof a.sprites);
    for (SpriteTrack& t : a.tracks) t.used = 0;
    int match[64];
    bool cls[64];
    for (int e = 0; e < 64; ++e) {
        match[e] = -1;
        cls[e] = false;
        const u8* s = oam + e * 4;
        if (s[0] > 238) continue;
        SpriteGlide& g = sg[e];
        g.visible = 1;
        const u8 tile = s[1], look = s[2] & 0xC3;
        int dx = 0, dy = 0;
        const int t = cheapest_track(
            s, c, [tile, look](const SpriteTrack& tr) { return tr.tile == tile && (tr.attr & 0xC3) == look; }, &dx,
            &dy);
        if (t >= 0) {
            const SpriteTrack& tr = a.tracks[t];
            // Seen again after missing frames: the motion of one frame.
            if (tr.missing > 0 && !tr.fx.started) {
                dx /= tr.missing + 1;
                dy /= tr.missing + 1;
            }
            g.matched = 1;
            g.dx = dx;
            g.dy = dy;
            match[e] = t;
            a.tracks[t].used = 1;
        }
        g.big = opaque_pixels(tile, visible_line(s[0])) > 19;
        if (g.matched && a.tracks[t].motion.valid)
            cls[e] = a.tracks[t].motion.with_scenery != 0;
        else
            cls[e] = a.votes[tile][s[2] & 3] > 2;
    }

    // Objects: big sprites side by side of one kind move together.
    const int height = ppu_line_tall_sprites(120) ? 16 : 8;
    UnionFind uf;
    uf.init();
    for (int i = 0; i < 64; ++i) {
        if (!sg[i].visible || !sg[i].big) continue;
        const u8* si = oam + i * 4;
        for (int j = i + 1; j < 64; ++j) {
            if (!sg[j].visible || !sg[j].big || cls[i] != cls[j]) continue;
            const u8* sj = oam + j * 4;
            if (special_tile(si[1]) != special_tile(sj[1]) || (si[2] & 3) != (sj[2] & 3)) continue;
            if (std::abs(si[3] - sj[3]) > 8 || std::abs(si[0] - sj[0]) > height) continue;
            uf.join(i, j);
        }
    }
    bool done[64] = {};
    for (int e = 0; e < 64; ++e) {
        if (!sg[e].visible || done[e]) continue;
        int members[64], n = 0;
        const int root = uf.find(e);
        for (int f = e; f < 64; ++f) {
            if (!sg[f].visible || done[f] || uf.find(f) != root) continue;
            if (!sg[f].big && f != e) continue;
            members[n++] = f;
            done[f] = true;
            if (!sg[e].big) break;  // small sprites stay alone
        }
        object_motion(members, n, match, cls, c);
    }

    a.gliding = 0;
    for (const SpriteGlide& g : a.sprites)
        if (g.tracked && (g.glide_x != 0.0 || g.glide_y != 0.0)) ++a.gliding;

    // Tracks for the next frame: this frame's sprites, then the recently missed.
    static SpriteTrack next[ANALYSIS_MAX_TRACKS];
    int count = 0;
    for (int e = 0; e < 64; ++e) {
        const SpriteGlide& g = sg[e];
        if (!g.visible) continue;
        const u8* s = oam + e * 4;
        SpriteTrack& t = next[count++];
        t = SpriteTrack{};
        t.y = s[0];
        t.x = s[3];
        t.tile = s[1];
        t.attr = s[2];
        t.small = !g.big;
        if (g.matched) {
            const SpriteTrack& old = a.tracks[match[e]];
            t.blinking = t.small && (old.missing > 0 || old.blinking);
            t.motion = old.motion;
        }
        if (g.tracked) {
            t.fx = g.fx;
            t.fy = g.fy;
            t.motion = g.motion;
        }
    }
    a.shot_count = 0;
    for (int i = 0; i < a.track_count && count < ANALYSIS_MAX_TRACKS; ++i) {
        SpriteTrack t = a.tracks[i];
        if (t.used || t.missing >= 2 || !(t.fx.started || t.small)) continue;
        const double px = camera_ease_predicted(t.fx), py = camera_ease_predicted(t.fy);
        t.fx.game += px;
        t.fx.eased += t.fx.step;
        t.fy.game += py;
        t.fy.eased += t.fy.step;
        t.x += static_cast<i32>(std::lround(px)) - cx;
        t.y += static_cast<i32>(std::lround(py)) - cy;
        ++t.missing;
        t.used = 0;
        next[count++] = t;
        // A small blinking shot missing this frame is drawn where it would be.
        if (t.missing == 1 && t.small && t.blinking && t.fx.started && t.y <= 238 && t.x >= -7 && t.x <= 255 &&
            a.shot_count < ANALYSIS_MAX_SHOTS)
            a.shots[a.shot_count++] = SteadyShot{t.y, t.x, t.tile, t.attr, t.fx, t.fy};
    }
    std::memcpy(a.tracks, next, sizeof(SpriteTrack) * static_cast<size_t>(count));
    a.track_count = count;
}

void game_analysis_reset() {
    FrameAnalysisState& a = frame_analysis;
    std::memset(a.band_fx, 0, sizeof a.band_fx);
    std::memset(a.band_fy, 0, sizeof a.band_fy);
    std::memset(a.prev_fx, 0, sizeof a.prev_fx);
    std::memset(a.prev_fy, 0, sizeof a.prev_fy);
    a.band_count = a.prev_band_count = 0;
    a.first_frame = 1;
    a.main_band = -1;
    a.camera_x = a.camera_y = 0;
    std::memset(a.band_step_x, 0, sizeof a.band_step_x);
    std::memset(a.band_step_y, 0, sizeof a.band_step_y);
    a.track_count = 0;
    a.shot_count = 0;
    a.jitter = a.jitter_target = 0;
    a.cam_prev1 = a.cam_prev2 = 0;
    std::memset(a.sprites, 0, sizeof a.sprites);
    a.gliding = 0;
    game_layer.phase = 0.0;
}

void game_analysis_fresh_run() {
    frame_analysis = initial_state();
    game_layer.phase = 0.0;
}
