// The colour table behind the picture: each 6-bit colour with its three emphasis
// bits is generated as the composite signal the console puts out and decoded as
// an ideal television would, then the frame buffer is mapped through it.
#include <cmath>

#include "core/ppu.h"

u32 cyc_palette_argb[512];

namespace {

bool palette_built;

inline u32 channel(double x) {
    if (x <= 0.0) return 0;
    if (x >= 1.0) return 255;
    return static_cast<u32>(x * 255.0 + 0.5);
}

}  // namespace

void ppu_build_palette() {
    static const double high[4] = {1.094, 1.506, 1.962, 1.962};
    static const double low[4] = {0.350, 0.518, 0.962, 1.550};
    const double black = 0.518, span = 1.444, attenuation = 0.746;
    const double pi = 3.14159265358979323846;
    for (u32 i = 0; i < 512; ++i) {
        const u32 h = i & 15, l = (i >> 4) & 3, e = i >> 6;
        double in_phase, out_phase;
        if (h >= 14) {
            in_phase = out_phase = black;
        } else {
            in_phase = high[l];
            out_phase = low[l];
            if (h == 0)
                out_phase = high[l];
            else if (h == 13)
                in_phase = low[l];
        }
        double y = 0.0, u = 0.0, v = 0.0;
        for (u32 k = 0; k < 12; ++k) {
            double s = (h + k) % 12 <= 5 ? in_phase : out_phase;
            if (((e & 1) && k <= 5) || ((e & 2) && (k + 4) % 12 <= 5) || ((e & 4) && (k + 8) % 12 <= 5))
                s *= attenuation;
            double m = (s - black) / span;
            double c, sn;
            if (k == 0) {
                c = 0.9659258262890683;
                sn = -0.25881904510252074;
            } else {
                double a = (k - 0.5) * pi / 6.0;
                c = std::cos(a);
                sn = std::sin(a);
            }
            y += m;
            u += m * c;
            v -= m * sn;
        }
        u *= 1.0 / 6.0;
        v *= 1.0 / 6.0;
        y /= 12.0;
        double r = y + 1.14 * v;
        double g = y - 0.395 * u - 0.581 * v;
        double b = y + 2.032 * u;
        cyc_palette_argb[i] = 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
    }
    palette_built = true;
}

void cyc_frame_argb(u32* out) {
    if (!palette_built) ppu_build_palette();
    for (u32 i = 0; i < PPU_WIDTH * PPU_HEIGHT; ++i) out[i] = cyc_palette_argb[cyc_frame[i] & 0x1FF];
}
