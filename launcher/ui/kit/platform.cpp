// Opening, sizing, scaling and closing the launcher window. The window opens
// at a size that fits the usable desktop, then, once the context exists and
// the scale is known, is sized again in logical units and centred.
#include "launcher/ui/kit/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text_escape.h"
#include "launcher/core/boot_timing.h"
#include "launcher/ui/kit/gl_table.h"
#include "launcher/ui/kit/textures.h"

namespace {

bool g_owns_sdl = true;
bool g_desktop_known = false;
float g_desktop_scale = 1.0f;

float clamp_scale(double v) { return float(v < 1.0 ? 1.0 : (v > 4.0 ? 4.0 : v)); }

bool usable_area(SDL_Window* window, int32_t* w, int32_t* h, int32_t* x, int32_t* y) {
    *x = *y = 0;
    if (zui_parse_usable_bounds(std::getenv("TVQ_FORCE_USABLE_BOUNDS"), w, h)) return true;
    int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (display < 0) display = 0;
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) return false;
    *w = r.w;
    *h = r.h;
    *x = r.x;
    *y = r.y;
    return true;
}

void quit_if_owned() {
    if (g_owns_sdl) SDL_Quit();
}

// Sizing in logical units once the scale is known: fits the usable area less
// the borders and a margin, maximising when the wanted size does not fit.
void second_sizing(LauncherPlatform* p, int32_t lw, int32_t lh) {
    float u = p->coordinate_scale > 0.0f ? p->coordinate_scale : 1.0f;
    int32_t want_w = int32_t(float(lw) * u);
    int32_t want_h = int32_t(float(lh) * u);
    int32_t uw = 0, uh = 0, ux = 0, uy = 0;
    if (!usable_area(p->window, &uw, &uh, &ux, &uy)) {
        if (u != 1.0f) {
            SDL_SetWindowSize(p->window, want_w, want_h);
            SDL_SetWindowPosition(p->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            zui_platform_update_scale(p);
        }
        return;
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(p->window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    int32_t margin = 2 * int32_t(16.0f * u);
    int32_t room_w = uw - left - right - margin;
    int32_t room_h = uh - top - bottom - margin;
    bool maximise = false;
    int32_t w = want_w, h = want_h;
    if (room_w > 0 && room_h > 0 && (want_w > room_w || want_h > room_h)) {
        w = want_w < room_w ? want_w : room_w;
        h = want_h < room_h ? want_h : room_h;
        maximise = true;
    }
    SDL_SetWindowSize(p->window, w, h);
    int32_t x = ux + left + (uw - w - left - right) / 2;
    if (x < ux + left) x = ux + left;
    int32_t y = uy + top + (uh - h - top - bottom) / 2;
    if (y < uy + top) y = uy + top;
    SDL_SetWindowPosition(p->window, x, y);
    if (maximise) SDL_MaximizeWindow(p->window);
    zui_platform_update_scale(p);
}

}  // namespace

bool zui_parse_usable_bounds(const char* text, int32_t* width, int32_t* height) {
    if (!text || !*text) return false;
    int w = 0, h = 0;
    if (std::sscanf(text, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return false;
    *width = w;
    *height = h;
    return true;
}

bool zui_parse_forced_scale(const char* text, float* scale) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || errno == ERANGE || !(v > 1.0 && v <= 4.0)) return false;
    *scale = float(v);
    return true;
}

float zui_forced_scale() {
    float s = 0.0f;
    return zui_parse_forced_scale(std::getenv("TVQ_FORCE_SCALE"), &s) ? s : 0.0f;
}

LauncherWindowSize zui_first_window_size(int32_t lw, int32_t lh, bool usable_ok, int32_t uw, int32_t uh) {
    LauncherWindowSize keep = {lw, lh};
    if (lw <= 0 || lh <= 0 || !usable_ok) return keep;
    int64_t rw = int64_t(uw) - 64, rh = int64_t(uh) - 64;
    if (rw <= 0 || rh <= 0 || (lw <= rw && lh <= rh)) return keep;
    // s = min(rw / lw, rh / lh), kept as a fraction so truncation is exact.
    bool by_width = rw * lh <= rh * lw;
    int64_t w = by_width ? rw : int64_t(lw) * rh / lh;
    int64_t h = by_width ? int64_t(lh) * rw / lw : rh;
    if (w < 820 && rw > 819) w = 820;
    if (w > rw) w = rw;
    if (w <= 0) w = lw;
    if (h < 600 && rh > 599)
        h = 600;
    else if (h > rh)
        h = rh;
    if (h <= 0) h = lh;
    return {int32_t(w), int32_t(h)};
}

float zui_desktop_scale_from(const char* driver, const char* xft_dpi, const char* gdk_scale, const char** label) {
    const char* unused;
    if (!label) label = &unused;
    if (!driver) {
        *label = "no video driver";
        return 1.0f;
    }
    if (std::strcmp(driver, "x11") != 0) {
        *label = driver;
        return 1.0f;
    }
    if (xft_dpi) {
        char* end = nullptr;
        double dpi = std::strtod(xft_dpi, &end);
        if (end != xft_dpi && dpi > 0.0) {
            *label = "Xft.dpi";
            return clamp_scale(dpi / 96.0);
        }
    }
    if (gdk_scale && *gdk_scale) {
        char* end = nullptr;
        long v = std::strtol(gdk_scale, &end, 10);
        if (end != gdk_scale && v > 0) {
            *label = "GDK_SCALE";
            return clamp_scale(double(v));
        }
    }
    *label = "default";
    return 1.0f;
}

float zui_desktop_scale() {
    if (g_desktop_known) return g_desktop_scale;
    const char* driver = SDL_GetCurrentVideoDriver();
    char dpi_text[64];
    const char* dpi = nullptr;
    if (driver && std::strcmp(driver, "x11") == 0) {
        // libX11 is opened at run time: the launcher must start where it is missing.
        void* lib = SDL_LoadObject("libX11.so.6");
        if (lib) {
            using OpenFn = void* (*)(const char*);
            using DefaultFn = char* (*)(void*, const char*, const char*);
            using CloseFn = int (*)(void*);
            auto open = reinterpret_cast<OpenFn>(SDL_LoadFunction(lib, "XOpenDisplay"));
            auto get = reinterpret_cast<DefaultFn>(SDL_LoadFunction(lib, "XGetDefault"));
            auto close = reinterpret_cast<CloseFn>(SDL_LoadFunction(lib, "XCloseDisplay"));
            if (open && get && close) {
                if (void* display = open(nullptr)) {
                    const char* v = get(display, "Xft", "dpi");
                    if (v) {
                        std::snprintf(dpi_text, sizeof dpi_text, "%s", v);
                        dpi = dpi_text;
                    }
                    close(display);
                }
            }
            SDL_UnloadObject(lib);
        }
    }
    const char* label = "default";
    g_desktop_scale = zui_desktop_scale_from(driver, dpi, std::getenv("GDK_SCALE"), &label);
    g_desktop_known = true;
    std::printf("[launcher] desktop scale %.2f (%s)\n", double(g_desktop_scale), text_escaped(label).c_str());
    std::fflush(stdout);
    return g_desktop_scale;
}

void zui_platform_set_owns_sdl(bool owns) { g_owns_sdl = owns; }
bool zui_platform_owns_sdl() { return g_owns_sdl; }

bool zui_driver_shows_nothing(const char* driver) {
    if (!driver) return false;
    for (const char* nothing : {"offscreen", "dummy", "evdev"})
        if (SDL_strcasecmp(driver, nothing) == 0) return true;
    return false;
}

bool zui_driver_named(const char* named, const char* driver) {
    if (!named || !driver) return false;
    const size_t length = std::strlen(driver);
    for (const char* at = named; *at;) {
        const char* comma = std::strchr(at, ',');
        const size_t word = comma ? size_t(comma - at) : std::strlen(at);
        if (word == length && SDL_strncasecmp(at, driver, length) == 0) return true;
        if (!comma) break;
        at = comma + 1;
    }
    return false;
}

const char* zui_no_display(bool ended_otherwise) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!zui_driver_shows_nothing(driver)) return nullptr;
    // SDL reads the driver's names from its hint, which SDL_VIDEODRIVER sets.
    if (ended_otherwise && zui_driver_named(SDL_GetHint(SDL_HINT_VIDEODRIVER), driver)) return nullptr;
    return driver;
}

std::string zui_no_display_said(const char* driver) {
    if (zui_driver_named(SDL_GetHint(SDL_HINT_VIDEODRIVER), driver)) {
        char line[160];
        std::snprintf(line, sizeof line, ZUI_NO_DISPLAY, text_escaped(driver).c_str());
        return line;
    }
    // SDL tried its drivers on each display the environment names and took
    // none; a name given but empty names none, for SDL as here.
    std::string names;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (!value || !value[0]) continue;
        names += (names.empty() ? "" : " or ") + std::string(name) + "=" + text_escaped(value);
    }
    if (names.empty()) return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return "no display (nothing answers at " + names + ")";
}

bool zui_platform_open(LauncherPlatform* p, const char* title, int32_t lw, int32_t lh) {
    return zui_platform_open(p, title, lw, lh, true);
}

bool zui_platform_open(LauncherPlatform* p, const char* title, int32_t lw, int32_t lh, bool ended_otherwise) {
    if (!p) return false;
    std::memset(p, 0, sizeof *p);
    if (!title) title = "Launcher";
    boot_mark("zui:platform_open:begin");
    SDL_SetMainReady();
    SDL_SetHint("SDL_JOYSTICK_HIDAPI_PS5", "1");
    SDL_SetHint("SDL_JOYSTICK_HIDAPI_PS5_RUMBLE", "1");
    SDL_SetHint("SDL_GAMECONTROLLER_USE_BUTTON_LABELS", "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
        // SDL's reason may name what the environment gave it (a driver's name).
        std::fprintf(stderr, "[launcher] " ZUI_NO_DISPLAY_START "\n", text_escaped(SDL_GetError()).c_str());
        return false;
    }
    // Without a display SDL falls back to a driver that shows nothing, and one
    // may be named: a launcher nobody can see or close would wait for ever.
    // Judged before its window is made (an OpenGL one, which the dummy
    // driver cannot make), so that the run says why it ends.
    if (const char* driver = zui_no_display(ended_otherwise)) {
        std::fprintf(stderr, "[launcher] %s\n", zui_no_display_said(driver).c_str());
        quit_if_owned();
        return false;
    }
    SDL_version v;
    SDL_GetVersion(&v);
    std::printf("[launcher] SDL runtime %u.%u.%u (%s)\n", unsigned(v.major), unsigned(v.minor), unsigned(v.patch),
                text_escaped(SDL_GetRevision()).c_str());
    std::fflush(stdout);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    bool sized = lw > 0 && lh > 0;
    LauncherWindowSize size = {lw, lh};
    if (sized) {
        int32_t uw = 0, uh = 0, ux, uy;
        bool ok = usable_area(nullptr, &uw, &uh, &ux, &uy);
        size = zui_first_window_size(lw, lh, ok, uw, uh);
    }
    if (float forced = zui_forced_scale(); forced > 0.0f) {
        size.width = int32_t(float(lw) * forced);
        size.height = int32_t(float(lh) * forced);
    }

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    bool hidden = std::getenv("TVQ_SCRIPT") && std::getenv("TVQ_TEST_HIDDEN");
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    p->window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height, flags);
    if (!p->window) {
        std::fprintf(stderr, "[launcher] SDL_CreateWindow failed: %s\n", text_escaped(SDL_GetError()).c_str());
        quit_if_owned();
        return false;
    }
    p->gl = SDL_GL_CreateContext(p->window);
    if (!p->gl) {
        std::fprintf(stderr, "[launcher] SDL_GL_CreateContext failed: %s\n", text_escaped(SDL_GetError()).c_str());
        SDL_DestroyWindow(p->window);
        p->window = nullptr;
        quit_if_owned();
        return false;
    }
    SDL_GL_MakeCurrent(p->window, p->gl);
    SDL_GL_SetSwapInterval(1);
    if (!hidden) SDL_RaiseWindow(p->window);
    zui_platform_update_scale(p);
    if (sized) second_sizing(p, lw, lh);
    boot_mark("zui:platform_open:window+gl_ready");
    return true;
}

void zui_platform_update_scale(LauncherPlatform* p) {
    if (!p || !p->window) return;
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(p->window, &w, &h);
    SDL_GL_GetDrawableSize(p->window, &dw, &dh);
    p->drawable_width = dw;
    p->drawable_height = dh;
    float ratio = (w > 0 && dw > 0) ? float(dw) / float(w) : 1.0f;
    float scale = ratio > 1.001f ? ratio : (ratio > zui_desktop_scale() ? ratio : zui_desktop_scale());
    float forced = zui_forced_scale();
    if (forced > 0.0f) scale = forced;
    p->ui_scale = scale;
    p->coordinate_scale = 1.0f;
    p->width = w;
    p->height = h;
    if (w > 0 && scale > 1.0f && (dw == w || forced > 0.0f)) {
        p->width = int32_t(float(dw) / scale);
        p->height = int32_t(float(dh) / scale);
        if (p->width > 0) p->coordinate_scale = float(w) / float(p->width);
    }
}

void zui_platform_set_icon(LauncherPlatform* p, const char* image_path) {
    if (!p || !p->window || !image_path || !*image_path) return;
    int w = 0, h = 0;
    unsigned char* pixels = zui_load_image_rgba(image_path, &w, &h);
    if (!pixels) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, 4 * w, SDL_PIXELFORMAT_RGBA32);
    if (s) {
        SDL_SetWindowIcon(p->window, s);
        SDL_FreeSurface(s);
    }
    zui_free_image(pixels);
}

void zui_platform_swap(LauncherPlatform* p) {
    if (p && p->window) SDL_GL_SwapWindow(p->window);
}

void zui_platform_close(LauncherPlatform* p) {
    if (p) {
        if (p->gl) SDL_GL_DeleteContext(p->gl);
        p->gl = nullptr;
        if (p->window) SDL_DestroyWindow(p->window);
        p->window = nullptr;
    }
    SDL_GL_ResetAttributes();
    quit_if_owned();
}
