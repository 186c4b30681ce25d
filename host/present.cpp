// The presenter's width and frame composition: the machine's 256-pixel picture
// shown as it is, or centred in a wider picture for the wide present modes.
// A width change is recorded in the event ring so replays can follow it.
#include <cmath>
#include <cstring>

#include "core/event_ring.h"
#include "core/ppu.h"
#include "host/window.h"

namespace {

constexpr int kMachineWidth = 256;
constexpr int kHeight = 240;
constexpr int kMaxWidth = 864;

struct Presenter {
    int mode;
    int width;
    int drawable_width;
    int drawable_height;
    u64 changes;
    PresentStats stats;
    u64 composed_at;     // change count of the cached picture
    int composed_width;  // 0 = nothing cached
    u32 machine[kMachineWidth * kHeight];
    u32 picture[kMaxWidth * kHeight];
};

Presenter presenter = {0, kMachineWidth, 0, 0, 0, {}, 0, 0, {}, {}};

void set_width(int width) {
    if (width == presenter.width) return;
    presenter.width = width;
    cyc_event_record_value(CYC_EV_VIDEO, static_cast<u16>(width), static_cast<u32>(presenter.mode),
                           static_cast<u32>(presenter.drawable_width));
}

int fit_width(int w, int h) {
    if (w <= 0 || h <= 0) return presenter.width;
    double aspect = static_cast<double>(w) / h;
    if (aspect < 16.0 / 15.0) return kMachineWidth;
    if (aspect > 32.0 / 9.0) return 854;
    int width = 2 * static_cast<int>(std::lround(aspect * kHeight / 2.0));
    if (width < kMachineWidth) width = kMachineWidth;
    if (width > kMaxWidth) width = kMaxWidth;
    return width;
}

}  // namespace

void present_reset() {
    presenter.mode = PRESENT_STOCK;
    presenter.width = kMachineWidth;
    presenter.drawable_width = 0;
    presenter.drawable_height = 0;
    presenter.changes = 0;
    presenter.stats = {};
    presenter.composed_width = 0;
}

int present_mode() { return presenter.mode; }

int present_width() { return presenter.width; }

void present_set_window_size(int width, int height) {
    presenter.drawable_width = width;
    presenter.drawable_height = height;
    if (presenter.mode == PRESENT_FIT) set_width(fit_width(width, height));
}

void present_window_size(int* width, int* height) {
    if (width) *width = presenter.drawable_width;
    if (height) *height = presenter.drawable_height;
}

bool present_set_replay_video(int mode, int width, int drawable_width, int drawable_height) {
    if (mode < 0 || mode > PRESENT_FIT) return false;
    if (width < kMachineWidth || width > kMaxWidth || (width & 1)) return false;
    if (drawable_width < 0 || drawable_height < 0) return false;
    if ((drawable_width == 0) != (drawable_height == 0)) return false;
    presenter.mode = mode;
    presenter.drawable_width = drawable_width;
    presenter.drawable_height = drawable_height;
    set_width(width);
    present_mark_changed();
    return true;
}

void present_mark_changed() { ++presenter.changes; }

u64 present_change_count() { return presenter.changes; }

void present_stats(PresentStats* out) { *out = presenter.stats; }

const u32* present_compose(int* width, int* height) {
    int w = presenter.width <= kMachineWidth ? kMachineWidth : presenter.width;
    *width = w;
    *height = kHeight;
    bool cached = presenter.composed_width == w && presenter.composed_at == presenter.changes;
    if (w == kMachineWidth) {
        if (!cached) {
            cyc_frame_argb(presenter.machine);
            ++presenter.stats.frames_composed;
            ++presenter.stats.frames_native;
        }
    } else if (!cached) {
        cyc_frame_argb(presenter.machine);
        // No composer for the side areas in this build: they stay black.
        int left = (w - kMachineWidth) / 2;
        for (int y = 0; y < kHeight; ++y) {
            u32* row = presenter.picture + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x) row[x] = 0xFF000000u;
            std::memcpy(row + left, presenter.machine + y * kMachineWidth, kMachineWidth * sizeof(u32));
        }
        ++presenter.stats.frames_composed;
        ++presenter.stats.frames_pillarboxed;
    }
    presenter.composed_width = w;
    presenter.composed_at = presenter.changes;
    return w == kMachineWidth ? presenter.machine : presenter.picture;
}
