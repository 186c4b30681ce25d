// When the window shows its pictures: the main present (aligned to the last one
// when frames run beside their in-between pictures), the in-between pictures
// made earlier by their smoothed cost so they appear on time, the wait for the
// next frame with its catch-up, and the pacing log of CYC_PACING_LOG.
#include "window/pacing.h"

#include <cstdarg>
#include <cstdlib>

#include "core/file_io.h"
#include "core/machine.h"
#include "core/text_escape.h"
#include "window/emu_thread.h"
#include "window/overlay.h"
#include "window/window.h"

InbetweenSchedule inbetween_schedule;
PacingState window_pacing;

namespace {

// The light gun as it was when the machine was handed over.
ZapperInfo handoff_zapper;

u64 now() {
    const FrameClock* c = window_pacing.pacer.clock;
    return c->counter(c->ctx);
}

double ms(u64 later, u64 earlier) { return frame_ticks_ms(later, earlier, window_pacing.pacer.frequency); }

void draw() {
    const PacingHooks* h = window_pacing.hooks;
    if (h && h->draw) h->draw(h->ctx);
}

void present() {
    const PacingHooks* h = window_pacing.hooks;
    if (h && h->present) h->present(h->ctx);
}

// A requested log that cannot be written is said once; the run goes on without it.
void open_log() {
    PacingState& s = window_pacing;
    if (s.log_checked) return;
    s.log_checked = 1;
    const char* path = std::getenv("CYC_PACING_LOG");
    if (!path || !path[0]) return;
    // Found by the walk and opened without waiting: a FIFO no one reads at
    // the name holds no start.
    s.log = file_create_out_stream(path);
    if (!s.log) std::fprintf(stderr, "cannot write %s\n", text_escaped(path).c_str());
}

void log_entry(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_entry(const char* format, ...) {
    FILE* log = window_pacing.log;
    if (!log) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(log, format, args);
    va_end(args);
    std::fflush(log);
}

bool aligned(const PacingPass& pass) {
    const GameModuleInterface* g = window_pacing.game;
    return g && g->emu_thread_ok && g->present_rate != 0 && !pass.vsync_active && !pass.paused && !pass.fast_forward &&
           !pass.uncapped;
}

// The window's hooks.
void window_present(void*) {
    if (game_window.renderer) SDL_RenderPresent(game_window.renderer);
}

// The same crosshair as the main picture's, from the light gun's state at the
// hand-off.
void handed_off_crosshair(int width) {
    GameWindow& g = game_window;
    const ZapperInfo& z = handoff_zapper;
    if (z.port == 0 || !runtime_settings.ZapperCrosshair || (g.overlay && cyc_ui_is_active())) return;
    int x = g.mouse_picture_x, y = g.mouse_picture_y;
    if (g.zapper_override) {
        if (z.x < 0) return;
        x = z.x + (width > 256 ? window_picture_left_margin(width) : 0);
        y = z.y;
    }
    if (x < 0 || x >= width) return;
    SDL_Renderer* r = g.renderer;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_Rect across = {x - 5, y - 1, 11, 3};
    SDL_Rect down = {x - 1, y - 5, 3, 11};
    SDL_RenderFillRect(r, &across);
    SDL_RenderFillRect(r, &down);
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderDrawLine(r, x - 4, y, x + 4, y);
    SDL_RenderDrawLine(r, x, y - 4, x, y + 4);
}

// While the next frame runs, only the game layer's picture may be read: the
// presenter would compose from the machine. Without one the last uploaded
// picture is shown again.
void window_draw_handed_off() {
    GameWindow& g = game_window;
    const GameModuleInterface* m = g.game;
    i32 w = 0, h = 0;
    const u32* pixels = m && m->picture ? m->picture(m->ctx, &w, &h) : nullptr;
    if (pixels && w >= 1 && w <= 8192 && h >= 1 && h <= 8192 && window_ensure_texture(w, h)) {
        state_thumbnail_from_frame(pixels, w, h);
        SDL_UpdateTexture(g.texture, nullptr, pixels, w * 4);
    }
    if (!g.renderer || !g.texture) return;
    SDL_SetRenderDrawColor(g.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g.renderer);
    SDL_Rect target = {0, 0, g.picture_width, g.picture_height};
    SDL_RenderCopy(g.renderer, g.texture, nullptr, &target);
    handed_off_crosshair(g.picture_width);
    cyc_ui_render();
}

void window_draw_any(void*) {
    if (emu_thread_busy())
        window_draw_handed_off();
    else
        window_draw();
}

const PacingHooks kWindowHooks = {nullptr, window_draw_any, window_present};

}  // namespace

const PacingHooks* pacing_window_hooks() { return &kWindowHooks; }

void pacing_handoff_snapshot() { cyc_zapper_state(&handoff_zapper); }

void pacing_start(const FrameClock* clock, const PacingHooks* hooks, const GameModuleInterface* game,
                  double seconds_per_frame) {
    PacingState& s = window_pacing;
    pacing_finish();
    frame_pacer_start(&s.pacer, clock, seconds_per_frame);
    s.next_present = 0;
    s.start = s.pacer.deadline;
    s.stamp_late = s.stamp_emu = s.stamp_extras = s.pacer.deadline;
    s.hooks = hooks;
    s.game = game;
    s.log_checked = 0;
    inbetween_schedule = InbetweenSchedule{};
}

void pacing_finish() {
    PacingState& s = window_pacing;
    if (s.log) std::fclose(s.log);
    s.log = nullptr;
}

i64 pacing_periods() {
    const PacingState& s = window_pacing;
    if (!s.pacer.clock || !s.pacer.period) return 0;
    return static_cast<i64>((now() - s.start) / s.pacer.period);
}

void pacing_stamp_late() { window_pacing.stamp_late = now(); }
void pacing_stamp_emu() { window_pacing.stamp_emu = now(); }
void pacing_stamp_extras() { window_pacing.stamp_extras = now(); }

void pacing_present_main(const PacingPass& pass) {
    PacingState& s = window_pacing;
    FramePacer& p = s.pacer;
    const u64 target = p.deadline + p.period * 4 / 5;
    const bool align = aligned(pass);
    if (align) {
        if (s.next_present > target) s.next_present = target;
        if (s.next_present && s.next_present < p.deadline + p.period) {
            const u64 t = now();
            if (t < s.next_present && s.next_present - t < p.period / 2) frame_wait_until(p.clock, s.next_present);
        }
    }
    const u64 t0 = now();
    present();
    p.last_present_end = now();
    s.next_present = align ? t0 + p.period - p.frequency / 5000 : 0;

    open_log();
    log_entry("\n%ld frame: work %.2f present %.2f vsync %d (late %.2f emu+ib %.2f extras %.2f draw+hold %.2f) |",
              static_cast<long>(pass.frame), ms(t0, p.deadline), ms(p.last_present_end, t0), pass.vsync_active ? 1 : 0,
              ms(s.stamp_late, p.deadline), ms(s.stamp_emu, s.stamp_late), ms(s.stamp_extras, s.stamp_emu),
              ms(t0, s.stamp_extras));
}

void pacing_end_pass(const PacingPass& pass) {
    PacingState& s = window_pacing;
    FramePacer& p = s.pacer;
    InbetweenSchedule& ib = inbetween_schedule;
    // A schedule never outlives its pass's pacing: what was not shown is dropped.
    ib.pending = 0;
    if (pass.fast_forward || pass.uncapped) {
        frame_pacer_end_pass(&p, true);
        return;
    }
    const u64 next = p.deadline + p.period;
    const GameModuleInterface* g = s.game;
    if (g && g->set_phase && g->present_rate > 0 && !pass.paused && !pass.fast_load && now() < next) {
        // Without VSync the pictures follow the main present; a pass that did
        // not present has nothing to follow.
        bool have_start = true;
        u64 start = p.deadline;
        if (!pass.vsync_active) {
            start = p.last_present_end;
            have_start = p.last_present_end >= p.deadline;
        }
        if (have_start) {
            ib.pending = 1;
            ib.k = 1;
            ib.period = p.frequency / static_cast<u64>(g->present_rate);
            ib.frame_period = p.period;
            ib.start = start;
            inbetween_present(next);
        }
    }
    frame_pacer_end_pass(&p, false);
}

void inbetween_present(u64 limit) {
    InbetweenSchedule& ib = inbetween_schedule;
    const PacingState& s = window_pacing;
    while (ib.pending && ib.period) {
        const u64 offset = ib.k * ib.period;
        if (offset + ib.period / 2 >= ib.frame_period) break;
        u64 due = ib.start + offset;
        if (ib.cost < due) due -= ib.cost;
        const u64 t = now();
        if ((t > due ? t : due) >= limit) {
            log_entry(" [%llu later]", static_cast<unsigned long long>(ib.k));
            return;
        }
        if (t < due) frame_wait_until(s.pacer.clock, due);
        const u64 shown_at = now();
        const GameModuleInterface* g = s.game;
        if (g && g->set_phase) g->set_phase(g->ctx, static_cast<double>(offset) / static_cast<double>(ib.frame_period));
        draw();
        present();
        const u64 end = now();
        log_entry(" [%llu at %+.2f shown %+.2f]", static_cast<unsigned long long>(ib.k), ms(shown_at, ib.start),
                  ms(end, ib.start));
        u64 sample = end - shown_at;
        if (sample > ib.period / 2) sample = ib.period / 2;
        ib.cost = ib.cost == 0 ? sample : (7 * ib.cost + sample) / 8;
        ++ib.k;
    }
    ib.pending = 0;
}
