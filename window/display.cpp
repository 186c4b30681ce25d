// The window's display: its size and fullscreen mode, the drawing of one
// picture with the light-gun crosshair and the overlay, screenshots, the
// mapping of window points to the picture, and the quick state with its toast.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/audio_out.h"
#include "core/event_ring.h"
#include "core/file_io.h"
#include "core/machine.h"
#include "core/text_escape.h"
#include "host/game_module.h"
#include "host/player_files.h"
#include "host/screenshot.h"
#include "host/state.h"
#include "host/writers.h"
#include "window/overlay.h"
#include "window/tcp/chat.h"
#include "window/tcp/tcp_commands.h"
#include "window/window.h"
#include "window/window_entry.h"

namespace {

// This is also the range of machine coordinates in window_to_picture. A wider picture carries this
// area inside it, shifted right by window_picture_left_margin.
constexpr int kMachineWidth = 256;
constexpr int kMachineHeight = 240;

// One buffer kept between reads and only ever grown. capacity counts pixels, not bytes, and the
// pointer handed out by read_output is good only until the next read, which may move or overwrite
// the buffer.
struct ReadBack {
    u32* pixels;
    size_t capacity;
};
ReadBack read_back = {nullptr, 0};

// The whole renderer output as ARGB8888, the logical viewport lifted for the
// read; null when it cannot be had.
const u32* read_output(int* width, int* height) {
    GameWindow& g = game_window;
    if (!g.renderer) return nullptr;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(g.renderer, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
    const size_t need = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (need > read_back.capacity) {
        // The result goes to a temporary first. When realloc fails the old block is still valid,
        // so pixels and capacity stay a matching pair for the next, perhaps smaller, read.
        auto* grown = static_cast<u32*>(std::realloc(read_back.pixels, need * sizeof(u32)));
        if (!grown) return nullptr;
        read_back.pixels = grown;
        read_back.capacity = need;
    }
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(g.renderer, &lw, &lh);
    SDL_RenderSetLogicalSize(g.renderer, 0, 0);
    const int rc = SDL_RenderReadPixels(g.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, read_back.pixels, w * 4);
    // Restored before the read's result is looked at, so a failed read cannot leave the renderer
    // without its picture coordinates. A saved size of 0 by 0 means none was set, and then there
    // is nothing to put back.
    if (lw > 0 && lh > 0) SDL_RenderSetLogicalSize(g.renderer, lw, lh);
    if (rc != 0) return nullptr;
    *width = w;
    *height = h;
    return read_back.pixels;
}

void crosshair(int x, int y) {
    SDL_Renderer* r = game_window.renderer;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_Rect across = {x - 5, y - 1, 11, 3};
    SDL_Rect down = {x - 1, y - 5, 3, 11};
    SDL_RenderFillRect(r, &across);
    SDL_RenderFillRect(r, &down);
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderDrawLine(r, x - 4, y, x + 4, y);
    SDL_RenderDrawLine(r, x, y - 4, x, y + 4);
}

// Prints what the toast fields hold now, so it must run after window_toast. The colon appears only
// when there is a text. The flush lets a program reading the output through a pipe see the line at
// once.
void state_line() {
    GameWindow& g = game_window;
    std::printf("[cyc state] f=%ld %s%s%s\n", static_cast<long>(g.frame), g.toast_title, g.toast_text[0] ? ": " : "",
                text_escaped(g.toast_text).c_str());
    std::fflush(stdout);
}

}  // namespace

// A new toast replaces the one before it. Null counts as empty, and text too long for its field is
// cut but stays terminated. The expiry is an absolute tick time, not a duration.
void window_toast(const char* title, const char* text) {
    GameWindow& g = game_window;
    std::snprintf(g.toast_title, sizeof g.toast_title, "%s", title ? title : "");
    std::snprintf(g.toast_text, sizeof g.toast_text, "%s", text ? text : "");
    g.toast_expiry = SDL_GetTicks64() + WINDOW_TOAST_MS;
}

// The game module's picture is preferred. Without a module, a picture function, pixels or a
// plausible size, the presenter composes the frame instead. The pixels are borrowed: callers here
// read them and never free them.
const u32* window_current_picture(int* width, int* height) {
    GameWindow& g = game_window;
    const GameModuleInterface* m = g.game;
    if (m && m->picture) {
        i32 w = 0, h = 0;
        const u32* pixels = m->picture(m->ctx, &w, &h);
        if (pixels && w >= 1 && w <= 8192 && h >= 1 && h <= 8192) {
            // Remembers who made the picture. window_picture_left_margin reads this flag, so a
            // margin belongs to the picture asked for last.
            g.picture_from_presenter = 0;
            *width = w;
            *height = h;
            return pixels;
        }
    }
    g.picture_from_presenter = 1;
    return present_compose(width, height);
}

// Finds the largest whole scale, no higher than the setting, that fits the display. With a 256 by
// 240 picture, scale 4 and a usable area of 1280 by 720, the height limit is 672: scales 4 and 3
// need 960 and 720, so the result is 512 by 480. A negative display, or one whose bounds cannot be
// read, skips the fitting.
void window_fit_size(int display, int* width, int* height) {
    const GameWindow& g = game_window;
    int scale = runtime_settings.WindowScale;
    if (scale < 1) scale = 1;
    const int pw = g.picture_width > 0 ? g.picture_width : kMachineWidth;
    const int ph = g.picture_height > 0 ? g.picture_height : kMachineHeight;
    int w = scale * pw, h = scale * ph;
    SDL_Rect usable;
    if (display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const int uw = usable.w, uh = usable.h - 48;
        while (scale > 1 && (w > uw || h > uh)) {
            --scale;
            w = scale * pw;
            h = scale * ph;
        }
        // Even scale 1 is too large here, so the size shrinks by a fraction. Taking the smaller
        // ratio keeps the proportions: 1024 by 960 in 800 by 600 gives ratios 0.78 and 0.625,
        // hence 640 by 600.
        if (w > uw || h > uh) {
            const double fw = static_cast<double>(uw) / w, fh = static_cast<double>(uh) / h;
            const double f = fw < fh ? fw : fh;
            w = static_cast<int>(w * f);
            h = static_cast<int>(h * f);
        }
    }
    *width = w;
    *height = h;
}

void window_update_integer_scale() {
    GameWindow& g = game_window;
    if (!g.renderer) return;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(g.renderer, &w, &h) != 0) return;
    // Whole-number scaling cannot shrink, so an output smaller than the picture falls back to
    // fractional scaling to show all of it.
    const bool on = runtime_settings.IntegerScale && w >= g.picture_width && h >= g.picture_height;
    if ((SDL_RenderGetIntegerScale(g.renderer) == SDL_TRUE) != on)
        SDL_RenderSetIntegerScale(g.renderer, on ? SDL_TRUE : SDL_FALSE);
}

// Makes the texture match the picture size and does nothing when it already does, so it can be
// called for every frame. True means g.texture is usable.
bool window_ensure_texture(int width, int height) {
    GameWindow& g = game_window;
    if (g.texture && g.picture_width == width && g.picture_height == height) return true;
    if (g.texture) SDL_DestroyTexture(g.texture);
    // Cleared before the steps that can fail, so no destroyed texture stays reachable. A null
    // texture also makes the next call try again.
    g.texture = nullptr;
    if (!g.renderer) return false;
    g.texture = SDL_CreateTexture(g.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!g.texture) return false;
    g.picture_width = width;
    g.picture_height = height;
    SDL_SetTextureScaleMode(g.texture, runtime_settings.LinearFilter ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // From here on drawing coordinates are picture pixels whatever the window's size, which
    // window_draw and crosshair rely on.
    SDL_RenderSetLogicalSize(g.renderer, width, height);
    // Must follow the storing of picture_width and picture_height, which it compares with the
    // output size.
    window_update_integer_scale();
    return true;
}

// Brings sound, fullscreen mode, window size and scaling in line with runtime_settings. Each part
// first compares with the present state, so calling it with nothing changed does not switch modes
// or resize.
void apply_display() {
    GameWindow& g = game_window;
    const i32 wanted = runtime_settings.Synthesis == 1 ? 1 : 0;
    if (audio_mode() != wanted) {
        audio_set_mode(wanted);
        if (g.audio_device != 0 && g.audio_rate != 0) {
            audio_start(g.audio_rate);
            window_sound_clear();
        }
    }
    // Sound is settled above this return, so a synthesis change takes effect even without a
    // window.
    if (!g.window) return;
    const Uint32 flags = SDL_GetWindowFlags(g.window);
    // The desktop flag contains the plain fullscreen bit, so the whole mask must match. Testing
    // for any common bit would take exclusive fullscreen for desktop fullscreen.
    const bool desktop = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    const bool exclusive = (flags & SDL_WINDOW_FULLSCREEN) && !desktop;
    if (runtime_settings.Fullscreen == 1) {
        if (!desktop) SDL_SetWindowFullscreen(g.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else if (runtime_settings.Fullscreen == 2) {
        if (!exclusive) SDL_SetWindowFullscreen(g.window, SDL_WINDOW_FULLSCREEN);
    } else {
        const bool was_fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
        if (was_fullscreen) SDL_SetWindowFullscreen(g.window, 0);
        int w = 0, h = 0;
        window_fit_size(SDL_GetWindowDisplayIndex(g.window), &w, &h);
        // Compared with the size last applied, not with the window's present size: an unchanged
        // fit leaves the window as it is. Leaving fullscreen forces the size to be set again.
        if (was_fullscreen || w != g.remembered_width || h != g.remembered_height) {
            SDL_SetWindowSize(g.window, w, h);
            g.remembered_width = w;
            g.remembered_height = h;
        }
    }
    if (g.renderer) {
        SDL_RenderSetLogicalSize(g.renderer, g.picture_width, g.picture_height);
        window_update_integer_scale();
        if (g.texture)
            SDL_SetTextureScaleMode(g.texture,
                                    runtime_settings.LinearFilter ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
}

// Column of the picture where the machine's 256 columns begin. A module's wider picture is taken
// as centred: a width of 426 gives (426 - 256) / 2 = 85. The presenter is asked for its own
// origin.
int window_picture_left_margin(int width) {
    if (width <= kMachineWidth) return 0;
    if (game_window.picture_from_presenter) return present_native_origin(width);
    return (width - kMachineWidth) / 2;
}

void window_draw() {
    GameWindow& g = game_window;
    int w = 0, h = 0;
    const u32* pixels = window_current_picture(&w, &h);
    if (!pixels) return;
    // Taken from the source pixels before anything is drawn, so the thumbnail has no crosshair or
    // overlay and is handed over even when no texture can be made.
    state_thumbnail_from_frame(pixels, w, h);
    if (!window_ensure_texture(w, h)) return;
    SDL_UpdateTexture(g.texture, nullptr, pixels, w * 4);
    SDL_SetRenderDrawColor(g.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g.renderer);
    SDL_Rect target = {0, 0, w, h};
    SDL_RenderCopy(g.renderer, g.texture, nullptr, &target);
    ZapperInfo z;
    cyc_zapper_state(&z);
    if (z.port != 0) {
        int x = g.mouse_picture_x, y = g.mouse_picture_y;
        bool shown = true;
        // An overriding position is in machine coordinates and needs the left margin added for a
        // wide picture; a negative x hides the crosshair. The mouse position is already in picture
        // pixels and is used as it stands.
        if (g.zapper_override) {
            x = z.x + (w > kMachineWidth ? window_picture_left_margin(w) : 0);
            y = z.y;
            shown = z.x >= 0;
        }
        const bool overlay_active = g.overlay && cyc_ui_is_active();
        if (shown && runtime_settings.ZapperCrosshair && x >= 0 && x < w && !overlay_active) crosshair(x, y);
    }
    // The order is the stacking order: chat lies over the picture and crosshair, and the menu is
    // rendered after it. tcp_window_drawn comes when all drawing is done.
    chat_overlay_draw();
    cyc_ui_render();
    tcp_window_drawn();
}

// True also when no shot is due or the output could not be read; only a name that does not fit or
// a failed write gives false. The shot is the renderer's output, so it has the window's size and
// whatever was drawn over the picture.
bool window_periodic_screenshot() {
    GameWindow& g = game_window;
    const WindowOptions& o = window_options;
    // Passes decide when a shot is due, but the file is numbered by the frame. With an interval of
    // 60, passes 0, 60 and 120 are due.
    if (!o.shot_path || o.shot_interval <= 0 || g.passes % static_cast<u64>(o.shot_interval) != 0) return true;
    int w = 0, h = 0;
    const u32* pixels = read_output(&w, &h);
    if (!pixels) return true;
    char name[SCREENSHOT_NAME_CAP];
    if (!screenshot_numbered_name(o.shot_path, g.frame, name, sizeof name)) {
        std::fprintf(stderr, "cannot write %s (numbered name too long)\n", text_escaped(o.shot_path).c_str());
        return false;
    }
    char why[1024] = "";
    if (png_write_rgb(name, pixels, w, h, why, sizeof why)) return true;
    std::fprintf(stderr, "cannot write %s: %s\n", text_escaped(name).c_str(),
                 text_escaped(why[0] ? why : std::strerror(errno)).c_str());
    return false;
}

namespace {

// Whether nothing at all stands at `name` in the working folder: no file, no
// folder, no link (a dangling one included, wherever it leads, and another
// user's). The name is looked at as itself, never followed. False with
// *failed set, and the reason in `why`, when the folder cannot be looked at.
bool shot_name_free(const char* name, bool* failed, char* why, size_t why_size) {
    FileTarget t;
    *failed = false;
    if (!file_name_find(name, &t, why, why_size)) {
        *failed = true;
        if (!why[0]) std::snprintf(why, why_size, "%s", std::strerror(errno));
        return false;
    }
    // A successful lookup hands over an open folder descriptor. Only the answer is needed here, so
    // it is closed at once; otherwise each number tried would leak one.
    close(t.folder_fd);
    return !t.exists;
}

}  // namespace

// Saves the source picture at its own size, without crosshair, overlay or window scaling, unlike
// window_periodic_screenshot.
bool window_shortcut_screenshot() {
    GameWindow& g = game_window;
    int w = 0, h = 0;
    const u32* pixels = window_current_picture(&w, &h);
    char name[32];
    char why[1024] = "";
    // The next free number, found by looking, not by making files: an earlier
    // run's shot is never written over.
    for (;;) {
        std::snprintf(name, sizeof name, "%s", numbered_name(kShotFamily, static_cast<unsigned>(g.shot_number), 4).c_str());
        bool failed = false;
        if (shot_name_free(name, &failed, why, sizeof why)) break;
        // A folder that cannot be looked at ends the search, since every further number would fail
        // too. The upper limit keeps a full range from looping forever.
        if (failed || g.shot_number >= 999999) {
            std::fprintf(stderr, "cannot write %s: %s\n", name,
                         failed ? text_escaped(why).c_str() : "every number up to 999999 is taken in this folder");
            return false;
        }
        ++g.shot_number;
    }
    // The number counts as used even if the write below fails. If 3 and 4 are taken, this shot
    // becomes 5 and the next search starts at 6.
    ++g.shot_number;
    // The whole picture takes the name or nothing does (a full disk leaves
    // no file behind).
    size_t size = 0;
    u8* bytes = pixels ? png_encode_rgb(pixels, w, h, &size) : nullptr;
    if (!pixels)
        std::snprintf(why, sizeof why, "no picture has been drawn yet");
    else if (!bytes)
        std::snprintf(why, sizeof why, "the picture could not be made into a PNG");
    const bool written = bytes && cyc_write_file_atomic(name, bytes, size, 0644 | FILE_LESS_UMASK, why, sizeof why);
    std::free(bytes);
    if (!written) {
        std::fprintf(stderr, "cannot write %s: %s\n", name, text_escaped(why[0] ? why : std::strerror(EIO)).c_str());
        return false;
    }
    std::printf("saved %s\n", name);
    std::fflush(stdout);
    return true;
}

// Gives one window point in two systems: px, py in the whole picture and cx, cy in the machine's
// 256 by 240 area. Each pair is -1, -1 when the point lies outside its area, and both are without
// a renderer.
void window_to_picture(int wx, int wy, int* cx, int* cy, int* px, int* py) {
    GameWindow& g = game_window;
    float lx = -1.0f, ly = -1.0f;
    if (g.renderer) SDL_RenderWindowToLogical(g.renderer, wx, wy, &lx, &ly);
    int w = 0, h = 0;
    window_current_picture(&w, &h);
    *px = *py = -1;
    if (lx >= 0 && lx < w && ly >= 0 && ly < h) {
        *px = static_cast<int>(lx);
        *py = static_cast<int>(ly);
    }
    float x = lx;
    // In a picture 426 wide with a margin of 85, a logical x of 100.6 gives px 100 and cx 15. The
    // range is tested before the cast, because -0.5 would truncate to 0 and pass for the first
    // column.
    if (w > kMachineWidth) x -= static_cast<float>(window_picture_left_margin(w));
    *cx = *cy = -1;
    if (x >= 0 && x < kMachineWidth && ly >= 0 && ly < kMachineHeight) {
        *cx = static_cast<int>(x);
        *cy = static_cast<int>(ly);
    }
}

// Builds folder, file stem and extension into out, which is empty on failure. "games/Foo.v1.nes"
// gives "Foo.v1.cycstate", or "Foo.v1.state" for a disk. reason may be null.
bool window_state_path_in(const char* folder, const char* rom, bool disk, char out[WINDOW_STATE_PATH_SIZE],
                          char* reason, size_t reason_size) {
    out[0] = 0;
    if (reason && reason_size) reason[0] = 0;
    const char* base = rom;
    for (const char* p = rom; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    int stem = static_cast<int>(std::strlen(base));
    const char* dot = std::strrchr(base, '.');
    // Only the last dot cuts, and a leading one does not: ".nes" keeps its whole name as the stem.
    if (dot && dot != base) stem = static_cast<int>(dot - base);
    if (stem == 0) {
        base = "game";
        stem = 4;
    }
    const int n = folder ? std::snprintf(out, WINDOW_STATE_PATH_SIZE, "%s/%.*s.%s", folder, stem, base,
                                         disk ? "state" : "cycstate")
                         : -1;
    // snprintf returns the length it needed, so a value of the buffer size or more means the path
    // was cut. A null folder arrives here as -1 and is refused the same way.
    if (n < 0 || n >= WINDOW_STATE_PATH_SIZE) {
        out[0] = 0;
        if (reason && reason_size)
            std::snprintf(reason, reason_size, "the quick state path does not fit %d bytes", WINDOW_STATE_PATH_SIZE);
        return false;
    }
    file_folder_make(folder);
    return true;
}

namespace {

// The saves folder beside the program, null when its path does not fit.
const char* state_folder(char folder[WINDOW_STATE_PATH_SIZE]) {
    if (char* sdl_base = SDL_GetBasePath()) {
        // SDL's base path already ends in a separator, so none is added. The string belongs to the
        // caller and must go back through SDL_free.
        const int n = std::snprintf(folder, WINDOW_STATE_PATH_SIZE, "%ssaves", sdl_base);
        SDL_free(sdl_base);
        return n >= 0 && n < WINDOW_STATE_PATH_SIZE ? folder : nullptr;
    }
    return exe_dir_file("saves", folder, WINDOW_STATE_PATH_SIZE) ? folder : nullptr;
}

}  // namespace

bool window_state_path(char out[WINDOW_STATE_PATH_SIZE], char* reason, size_t reason_size) {
    char folder[WINDOW_STATE_PATH_SIZE];
    return window_state_path_in(state_folder(folder), window_options.rom_path, game_window.is_disk != 0, out, reason,
                                reason_size);
}

// Like window_state_path, but for any ROM name and a buffer of the caller's size. False when rom
// is null, no path can be built or the copy would be cut.
bool window_quick_state_file(const char* rom, bool disk, char* out, size_t size) {
    char folder[WINDOW_STATE_PATH_SIZE];
    char path[WINDOW_STATE_PATH_SIZE];
    if (size) out[0] = 0;
    if (!rom || !window_state_path_in(state_folder(folder), rom, disk, path, nullptr, 0)) return false;
    const int n = std::snprintf(out, size, "%s", path);
    return n >= 0 && static_cast<size_t>(n) < size;
}

bool window_save_state() {
    GameWindow& g = game_window;
    char message[256] = "";
    bool ok = false;
    // An empty path means none could be built; the stored reason, if there is one, becomes the
    // toast's text.
    if (!g.state_path[0]) {
        SDL_strlcpy(message, g.state_path_error[0] ? g.state_path_error : "no quick state path", sizeof message);
    } else {
        ok = cyc_state_save_file(g.state_path, message, sizeof message);
    }
    window_toast(ok ? "STATE SAVED" : "STATE NOT SAVED", ok ? "" : message);
    state_line();
    return ok;
}

bool window_load_state() {
    GameWindow& g = game_window;
    char message[256] = "";
    bool ok = false;
    if (!g.state_path[0]) {
        SDL_strlcpy(message, g.state_path_error[0] ? g.state_path_error : "no quick state path", sizeof message);
    } else {
        ok = cyc_state_load_file(g.state_path, message, sizeof message);
    }
    if (ok) {
        // The loaded state brings its own frame number, so the window's count follows it. This
        // comes before state_line, which prints that count.
        g.frame = cyc_event_ring.frame;
        game_module_state_loaded();
        // The history belongs to the run that was left by loading; rewinding into it would mix two
        // runs.
        rewind_clear_history();
        window_sound_clear();
    }
    window_toast(ok ? "STATE LOADED" : "STATE NOT LOADED", ok ? "" : message);
    state_line();
    return ok;
}

// Loads from memory with no toast and no state line, and leaves the rewind history alone. On
// failure the window's frame count is untouched and the caller has the message.
bool window_load_state_memory(const u8* data, size_t size, char* message, size_t message_size) {
    if (!cyc_state_load(data, size, message, message_size)) return false;
    game_window.frame = cyc_event_ring.frame;
    game_module_state_loaded();
    window_sound_clear();
    return true;
}
