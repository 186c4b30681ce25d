// The debug script's window commands. Releases of keys and pad buttons are
// held back one tick so that the UI sees the press in a frame of its own.
#include "launcher/ui/kit/debug_script_ui.h"

#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/file_io.h"
#include "core/text_escape.h"
#include "launcher/ui/kit/gl_table.h"

namespace {

// Turns the debug script's commands into SDL events, so that the UI handles them like real input,
// and saves the window's picture as PNG. Each tick or step first queues the releases held in
// g_held, then runs the script with a table of callbacks bound to the platform. The callbacks for
// keys and pad buttons queue the press and put the release into g_held for the next call. The
// fixed pad id here marks the script's pad events.
constexpr SDL_JoystickID kScriptPad = 42;
constexpr int kHeld = 16;

SDL_Event g_held[kHeld];
int g_held_count = 0;

// When the list is full the release goes out at once: press and release may then share a frame,
// but the key does not stay down.
void hold(const SDL_Event& e) {
    if (g_held_count < kHeld)
        g_held[g_held_count++] = e;
    else
        SDL_PushEvent(const_cast<SDL_Event*>(&e));
}

Uint32 window_id(const LauncherPlatform* p) { return p && p->window ? SDL_GetWindowID(p->window) : 0; }

void push_key(LauncherPlatform* p, SDL_Keycode key) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.windowID = window_id(p);
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    hold(e);
}

void host_resize(void* ctx, int32_t w, int32_t h) {
    auto* p = static_cast<LauncherPlatform*>(ctx);
    if (!p->window) return;
    SDL_SetWindowSize(p->window, w, h);
    zui_platform_update_scale(p);
}

void host_click(void* ctx, float x, float y) {
    auto* p = static_cast<LauncherPlatform*>(ctx);
    int ix = int(x), iy = int(y);
    if (p->window) SDL_WarpMouseInWindow(p->window, ix, iy);
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window_id(p);
    e.motion.x = ix;
    e.motion.y = iy;
    SDL_PushEvent(&e);
    // The event is a union, so what the motion wrote is cleared before the button fields are set.
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = window_id(p);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = ix;
    e.button.y = iy;
    SDL_PushEvent(&e);
    // Unlike a key, the mouse release is queued at once, behind motion and press.
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

bool host_key(void* ctx, const char* name) {
    SDL_Keycode key = std::strcmp(name, "escape") == 0 ? SDLK_ESCAPE : SDL_GetKeyFromName(name);
    // An unknown name queues nothing and is reported by the false result.
    if (key == SDLK_UNKNOWN) return false;
    push_key(static_cast<LauncherPlatform*>(ctx), key);
    return true;
}

void host_text(void* ctx, const char* text) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window_id(static_cast<LauncherPlatform*>(ctx));
    // Longer text is cut to the event's fixed buffer and stays terminated.
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
}

void host_shot(void* ctx, const char* path) {
    auto* p = static_cast<LauncherPlatform*>(ctx);
    // The shot is measured in drawable pixels, which can differ from the window's size in points.
    if (p->drawable_width > 0 && p->drawable_height > 0)
        dbg_script_screenshot(path, p->drawable_width, p->drawable_height);
}

void host_pad_button(void*, int32_t button) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = kScriptPad;
    e.cbutton.button = Uint8(button);
    e.cbutton.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    e.type = SDL_CONTROLLERBUTTONUP;
    e.cbutton.state = SDL_RELEASED;
    hold(e);
}

// An axis has no release: it keeps its value until another one is sent. The value must fit a
// signed 16-bit number.
void host_pad_axis(void*, int32_t axis, int32_t value) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = kScriptPad;
    e.caxis.axis = Uint8(axis);
    e.caxis.value = Sint16(value);
    SDL_PushEvent(&e);
}

DbgScriptHost host_for(LauncherPlatform* p) {
    DbgScriptHost h = {};
    h.ctx = p;
    // Without a platform no callback is set, since the callbacks rely on ctx being one.
    if (!p) return h;
    h.resize = host_resize;
    h.click = host_click;
    h.key = host_key;
    h.text = host_text;
    h.shot = host_shot;
    h.pad_button = host_pad_button;
    h.pad_axis = host_pad_axis;
    return h;
}

void append(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(ctx);
    auto* bytes = static_cast<unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// The result is always false, so a failing path can report and return in one statement.
bool shot_failed(const char* path) {
    std::fprintf(stderr, "[dbg] shot FAILED -> %s\n", text_escaped(path).c_str());
    std::fflush(stderr);
    return false;
}

}  // namespace

void dbg_script_flush_releases() {
    for (int i = 0; i < g_held_count; ++i) SDL_PushEvent(&g_held[i]);
    g_held_count = 0;
}

// Forgets the held releases without sending them.
void dbg_script_drop_releases() { g_held_count = 0; }

void dbg_script_tick(LauncherPlatform* p, LauncherModel* m) {
    // The last tick's releases enter the queue before the script adds new presses, which keeps the
    // two in separate ticks.
    dbg_script_flush_releases();
    DbgScriptHost h = host_for(p);
    dbg_script_tick_with(&h, m);
}

bool dbg_script_tick_early(LauncherPlatform* p) {
    dbg_script_flush_releases();
    DbgScriptHost h = host_for(p);
    return dbg_script_tick_early_with(&h);
}

bool dbg_script_step(LauncherPlatform* p, LauncherModel* m) {
    dbg_script_flush_releases();
    DbgScriptHost h = host_for(p);
    return dbg_script_run_step(&h, m);
}

void dbg_push_key(LauncherPlatform* p, SDL_Keycode key) { push_key(p, key); }

bool dbg_script_screenshot(const char* path, int width, int height) {
    const LauncherGl* gl = launcher_gl();
    if (!path || !*path || width <= 0 || height <= 0 || !gl) return shot_failed(path);
    size_t w = size_t(width), h = size_t(height);
    size_t row = w * 4;
    // The PNG writer takes the row length as an int, so 3 * w must fit one.
    if (w * 3 > size_t(INT32_MAX)) return shot_failed(path);
    unsigned char* px = static_cast<unsigned char*>(std::malloc(row * h));
    if (!px) return shot_failed(path);
    gl->PixelStorei(LG_PACK_ALIGNMENT, 1);
    // The shot has to be taken before the buffers are swapped, after which the back buffer's
    // contents are undefined.
    gl->ReadBuffer(LG_BACK);
    gl->ReadPixels(0, 0, width, height, LG_RGBA, LG_UNSIGNED_BYTE, px);
    // Drop alpha in place: RGB rows of 3 * w bytes.
    for (size_t i = 0, n = w * h; i < n; ++i) {
        // Going forwards, the write position never passes the read position: pixel 2 is read from
        // byte 8 and written to byte 6.
        px[i * 3 + 0] = px[i * 4 + 0];
        px[i * 3 + 1] = px[i * 4 + 1];
        px[i * 3 + 2] = px[i * 4 + 2];
    }
    size_t rgb_row = w * 3;
    std::vector<unsigned char> line(rgb_row);
    // GL delivers the bottom row first and PNG wants the top one first. With 5 rows, 0 and 4, then
    // 1 and 3 change places and row 2 stays.
    for (size_t y = 0; y < h / 2; ++y) {
        unsigned char* a = px + y * rgb_row;
        unsigned char* b = px + (h - 1 - y) * rgb_row;
        std::memcpy(line.data(), a, rgb_row);
        std::memcpy(a, b, rgb_row);
        std::memcpy(b, line.data(), rgb_row);
    }
    std::vector<unsigned char> png;
    int ok = stbi_write_png_to_func(append, &png, width, height, 3, px, int(rgb_row));
    // Freed before the result is tested, so no later return has to do it.
    std::free(px);
    if (!ok || png.empty()) return shot_failed(path);
    // A picture the player keeps: whole or not at all, never through another
    // user's link.
    if (!cyc_write_file_atomic(path, png.data(), png.size(), 0644 | FILE_KEEP_OWN_MODE | FILE_LESS_UMASK))
        return shot_failed(path);
    std::fprintf(stderr, "[dbg] shot -> %s (%dx%d)\n", text_escaped(path).c_str(), width, height);
    std::fflush(stderr);
    return true;
}

bool dbg_script_shot(const char* path, int width, int height) {
    if (width < 1 || height < 1) return shot_failed(path);
    return dbg_script_screenshot(path, width, height);
}
