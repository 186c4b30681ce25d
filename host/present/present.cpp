// The present width and the presented picture: the width follows the chosen mode
// or the window's aspect, changes wait for the window's safe point once deferred
// and are recorded in the event ring; the picture is cached per change.
#include "host/present/present.h"

#include <cstring>

#include "core/event_ring.h"

namespace {

constexpr u32 kBlack = 0xFF000000u;

struct ComposerRegistration {
    WidescreenComposer composer = nullptr;
    void* user = nullptr;
    u8 compose_stock = 0;
    i32 margin_left = -1;  // below 0: no limit on that side
    i32 margin_right = -1;
    i32 reported_origin = 0;
    u8 origin_reported = 0;
};

struct PresentState {
    int mode = PRESENT_STOCK;
    i32 width = PRESENT_NATIVE_WIDTH;
    i32 drawable_width = 0;
    i32 drawable_height = 0;
    u8 defer = 0;
    i32 pending_width = PRESENT_NATIVE_WIDTH;
    u8 pending = 0;
    u64 changes = 1;
    ComposerRegistration reg;
    PresentStats stats{};
    i32 cache_width = 0;  // 0 before the first composition
    u64 cache_changes = 0;
    u8 cache_composed = 0;  // the last composition at width 256 was the composer's
    i32 cache_origin = 0;
    u64 machine_at = 0;  // change count and source the machine copy was taken with
    const PpuViewSource* machine_source = nullptr;
    u8 machine_valid = 0;
    u32 machine[PRESENT_NATIVE_WIDTH * PRESENT_HEIGHT]{};
    u32 out[PRESENT_MAX_WIDTH * PRESENT_HEIGHT]{};
};

PresentState ps;

void state_init() {
    ps.mode = PRESENT_STOCK;
    ps.width = PRESENT_NATIVE_WIDTH;
    ps.drawable_width = ps.drawable_height = 0;
    ps.defer = 0;
    ps.pending_width = PRESENT_NATIVE_WIDTH;
    ps.pending = 0;
    ps.changes = 1;
    ps.reg = ComposerRegistration{};
    ps.stats = {};
    ps.cache_width = 0;
    ps.cache_changes = 0;
    ps.cache_composed = 0;
    ps.cache_origin = 0;
    ps.machine_valid = 0;
}

void record_width() {
    const u32 value = ps.mode == PRESENT_FIT && ps.drawable_width > 0 ? static_cast<u32>(ps.drawable_width) : 0;
    cyc_event_record_value(CYC_EV_VIDEO, static_cast<u16>(ps.width), static_cast<u32>(ps.mode), value);
}

void change_width(i32 width) {
    if (ps.defer) {
        ps.pending_width = width;
        ps.pending = width != ps.width;
        return;
    }
    if (width != ps.width) {
        ps.width = width;
        record_width();
    }
    ps.pending = 0;
}

i32 fit_width(i32 w, i32 h) {
    if (w < 1 || h < 1) return PRESENT_NATIVE_WIDTH;
    const double aspect = static_cast<double>(w) / static_cast<double>(h);
    if (aspect < 16.0 / 15.0) return PRESENT_NATIVE_WIDTH;
    if (aspect > 32.0 / 9.0) return 854;
    double half = 120.0 * aspect + 0.5;
    i32 width = 2 * static_cast<i32>(half);  // positive: truncation is floor
    if (width > PRESENT_MAX_WIDTH) width = PRESENT_MAX_WIDTH;
    if (width < PRESENT_NATIVE_WIDTH) width = PRESENT_NATIVE_WIDTH;
    return width;
}

i32 mode_width(int mode) {
    switch (mode) {
    case PRESENT_16_9: return 426;
    case PRESENT_21_9: return 560;
    case PRESENT_32_9: return 854;
    case PRESENT_FIT: return fit_width(ps.drawable_width, ps.drawable_height);
    default: return PRESENT_NATIVE_WIDTH;
    }
}

// The machine's finished frame as colours, taken again only after a change.
const u32* machine_frame() {
    const PpuViewSource* src = ppu_view_source();
    if (!ps.machine_valid || ps.machine_at != ps.changes || ps.machine_source != src) {
        if (src->frame_argb)
            src->frame_argb(ps.machine);
        else
            std::memset(ps.machine, 0, sizeof ps.machine);
        ps.machine_at = ps.changes;
        ps.machine_source = src;
        ps.machine_valid = 1;
    }
    return ps.machine;
}

void fill_black(i32 count) {
    for (i32 i = 0; i < count; ++i) ps.out[i] = kBlack;
}

void paint_black(i32 width, i32 from, i32 to) {
    if (from < 0) from = 0;
    if (to > width) to = width;
    if (from >= to) return;
    for (i32 y = 0; y < PRESENT_HEIGHT; ++y) {
        u32* row = ps.out + static_cast<size_t>(y) * width;
        for (i32 x = from; x < to; ++x) row[x] = kBlack;
    }
}

void apply_margins(i32 width, i32 origin) {
    if (ps.reg.margin_left >= 0) paint_black(width, 0, origin - ps.reg.margin_left);
    if (ps.reg.margin_right >= 0) {
        i32 from = origin + PRESENT_NATIVE_WIDTH + ps.reg.margin_right;
        paint_black(width, from < width ? from : width, width);
    }
}

void cache_take(i32 width) {
    ps.cache_changes = ps.changes;
    ps.cache_width = width;
}

const u32* compose_native() {
    const u32* frame = machine_frame();
    if (!ps.reg.composer || !ps.reg.compose_stock) {
        if (ps.cache_changes != ps.changes || ps.cache_width != PRESENT_NATIVE_WIDTH) {
            ++ps.stats.frames_native;
            cache_take(PRESENT_NATIVE_WIDTH);
            ps.cache_composed = 0;
            ps.cache_origin = 0;
        }
        return frame;
    }
    if (ps.cache_changes == ps.changes && ps.cache_width == PRESENT_NATIVE_WIDTH)
        return ps.cache_composed ? ps.out : frame;
    fill_black(PRESENT_NATIVE_WIDTH * PRESENT_HEIGHT);
    ps.reg.origin_reported = 0;
    i32 drew = ps.reg.composer(ps.out, PRESENT_NATIVE_WIDTH, PRESENT_HEIGHT, 0, frame, ps.reg.user);
    ps.cache_origin = 0;
    cache_take(PRESENT_NATIVE_WIDTH);
    if (drew == 0) {
        ++ps.stats.frames_native;
        ps.cache_composed = 0;
        return frame;
    }
    ++ps.stats.frames_composed;
    ps.cache_composed = 1;
    return ps.out;
}

const u32* compose_wide(i32 width) {
    if (ps.cache_changes == ps.changes && ps.cache_width == width) return ps.out;
    const u32* frame = machine_frame();
    const i32 count = width * PRESENT_HEIGHT;
    fill_black(count);
    ps.reg.origin_reported = 0;
    const i32 x0 = (width - PRESENT_NATIVE_WIDTH) / 2;
    if (ps.reg.composer) {
        if (ps.reg.composer(ps.out, width, PRESENT_HEIGHT, x0, frame, ps.reg.user) != 0) {
            ++ps.stats.frames_composed;
            ps.cache_origin = ps.reg.origin_reported ? ps.reg.reported_origin : x0;
            apply_margins(width, ps.cache_origin);
            cache_take(width);
            return ps.out;
        }
        // It drew nothing it stands by: whatever it left goes.
        fill_black(count);
    }
    for (i32 y = 0; y < PRESENT_HEIGHT; ++y)
        std::memcpy(ps.out + static_cast<size_t>(y) * width + x0, frame + static_cast<size_t>(y) * PRESENT_NATIVE_WIDTH,
                    PRESENT_NATIVE_WIDTH * sizeof(u32));
    ps.cache_origin = x0;
    ++ps.stats.frames_pillarboxed;
    cache_take(width);
    return ps.out;
}

}  // namespace

void present_reset() { state_init(); }

int present_mode() { return ps.mode; }

int present_width() { return ps.width; }

void present_set_mode(int mode) {
    if (mode < PRESENT_STOCK || mode > PRESENT_FIT) return;
    ps.mode = mode;
    change_width(mode_width(mode));
}

void present_set_width(int width) {
    if (width < PRESENT_NATIVE_WIDTH) width = PRESENT_NATIVE_WIDTH;
    if (width > PRESENT_MAX_WIDTH) width = PRESENT_MAX_WIDTH;
    ps.mode = PRESENT_STOCK;
    change_width(width & ~1);
}

void present_set_window_size(int width, int height) {
    ps.drawable_width = width;
    ps.drawable_height = height;
    if (ps.mode == PRESENT_FIT) change_width(fit_width(width, height));
}

void present_window_size(int* width, int* height) {
    if (width) *width = ps.drawable_width;
    if (height) *height = ps.drawable_height;
}

void present_defer_changes() { ps.defer = 1; }

bool present_apply_pending() {
    if (!ps.pending) return false;
    ps.pending = 0;
    if (ps.pending_width == ps.width) return false;
    ps.width = ps.pending_width;
    record_width();
    return true;
}

bool present_set_replay_video(int mode, int width, int drawable_width, int drawable_height) {
    if (mode < PRESENT_STOCK || mode > PRESENT_FIT) return false;
    if (width < PRESENT_NATIVE_WIDTH || width > PRESENT_MAX_WIDTH || (width & 1)) return false;
    if (drawable_width < 0 || drawable_height < 0) return false;
    if ((drawable_width == 0) != (drawable_height == 0)) return false;
    ps.mode = mode;
    ps.drawable_width = drawable_width;
    ps.drawable_height = drawable_height;
    ps.pending = 0;
    if (width != ps.width) {
        ps.width = width;
        record_width();
    }
    return true;
}

void present_native_x0(int* x0, int* extra) {
    if (x0) *x0 = (ps.width - PRESENT_NATIVE_WIDTH) / 2;
    if (extra) *extra = ps.width - PRESENT_NATIVE_WIDTH;
}

int present_native_origin(int picture_width) {
    if (picture_width <= PRESENT_NATIVE_WIDTH) return 0;
    if (ps.cache_width != 0 && picture_width == ps.cache_width) return ps.cache_origin;
    return (picture_width - PRESENT_NATIVE_WIDTH) / 2;
}

void present_mark_changed() { ++ps.changes; }

u64 present_change_count() { return ps.changes; }

void present_stats(PresentStats* out) {
    if (out) *out = ps.stats;
}

const u32* present_compose(int* width, int* height) {
    const i32 w = ps.width <= PRESENT_NATIVE_WIDTH ? PRESENT_NATIVE_WIDTH : ps.width;
    if (width) *width = w;
    if (height) *height = PRESENT_HEIGHT;
    return w == PRESENT_NATIVE_WIDTH ? compose_native() : compose_wide(w);
}

void present_set_composer(WidescreenComposer composer, void* user) {
    ps.reg.composer = composer;
    ps.reg.user = user;
    present_mark_changed();
}

bool present_has_composer() { return ps.reg.composer != nullptr; }

void present_set_compose_stock(bool on) {
    if (ps.reg.compose_stock == static_cast<u8>(on)) return;
    ps.reg.compose_stock = on;
    present_mark_changed();
}

bool present_compose_stock() { return ps.reg.compose_stock != 0; }

void present_set_composer_margins(int left, int right) {
    if (ps.reg.margin_left == left && ps.reg.margin_right == right) return;
    ps.reg.margin_left = left;
    ps.reg.margin_right = right;
    present_mark_changed();
}

void present_set_native_origin(int column) {
    ps.reg.reported_origin = column;
    ps.reg.origin_reported = 1;
}
