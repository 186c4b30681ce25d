// png_probe: checks a PNG screenshot from the command line.
//   png_probe FILE [--size WxH] [--region X,Y,W,H=RRGGBB[~TOL]]...
// Exits 0 when every check holds, 1 with the first failure on stderr, 2 on
// bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/launcher/support/png_probe.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: png_probe FILE [--size WxH] [--region X,Y,W,H=RRGGBB[~TOL]]...\n", stderr);
        return 2;
    }
    lt::PngPicture pic = lt::png_load(argv[1]);
    if (!pic.ok()) {
        std::fprintf(stderr, "png_probe: cannot read %s as a PNG\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            int w = 0, h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2) return 2;
            if (w != pic.width || h != pic.height) {
                std::fprintf(stderr, "png_probe: %s is %dx%d, not %dx%d\n", argv[1], pic.width, pic.height, w, h);
                return 1;
            }
        } else if (std::strcmp(argv[i], "--region") == 0 && i + 1 < argc) {
            int x, y, w, h, tol = 0;
            char colour[16] = "";
            const char* spec = argv[++i];
            if (std::sscanf(spec, "%d,%d,%d,%d=%8[#0-9a-fA-F]", &x, &y, &w, &h, colour) != 5) return 2;
            if (const char* t = std::strchr(spec, '~')) tol = std::atoi(t + 1);
            lt::Rgb want;
            if (!lt::png_parse_colour(colour, &want)) return 2;
            std::string why;
            if (!lt::png_region_is(pic, x, y, w, h, want, tol, &why)) {
                std::fprintf(stderr, "png_probe: %s: %s\n", spec, why.c_str());
                return 1;
            }
        } else {
            std::fprintf(stderr, "png_probe: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    return 0;
}
