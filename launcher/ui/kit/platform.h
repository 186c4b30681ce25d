// The launcher's platform window: one SDL window with an OpenGL 3.3 core
// context, sized to the desktop, with the UI scale worked out per frame.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

struct LauncherPlatform {
    SDL_Window* window;
    SDL_GLContext gl;
    int32_t width;  // logical UI units
    int32_t height;
    int32_t drawable_width;  // GL pixels
    int32_t drawable_height;
    float ui_scale;          // drawable pixels per logical unit, at least 1
    float coordinate_scale;  // window coordinates per logical unit
    bool close_requested;
    uint8_t loop_flags[4];  // the frame loop's own
};

// `ended_otherwise`: something other than a player ends this run (see
// zui_no_display); the launcher's run says whether. The form without it is for
// callers that end the window themselves, a test's rig: a driver that shows
// nothing is taken there when it is named.
bool zui_platform_open(LauncherPlatform* p, const char* title, int32_t logical_width, int32_t logical_height,
                       bool ended_otherwise);
bool zui_platform_open(LauncherPlatform* p, const char* title, int32_t logical_width, int32_t logical_height);
void zui_platform_update_scale(LauncherPlatform* p);
void zui_platform_set_icon(LauncherPlatform* p, const char* image_path);
void zui_platform_swap(LauncherPlatform* p);
void zui_platform_close(LauncherPlatform* p);
// When the launcher owns SDL, closing its window (or failing to open it) quits SDL.
void zui_platform_set_owns_sdl(bool owns);
bool zui_platform_owns_sdl();

// Where nothing can be seen, nothing waits for a player: the one judge of
// whether a run, the launcher's or the game window's, has a display. SDL's
// video drivers "offscreen", "dummy" and "evdev" (the dummy one with evdev
// input) show nothing. With SDL started on one of them the run has no display
// when SDL fell back to it, having found no display, and also when
// SDL_VIDEODRIVER named it, unless something else really ends the run
// (`ended_otherwise`: a frame count, a control port that listens, through
// which a program can quit it; not a script that runs out and leaves the run
// going, nor a port that did not open). Returns the
// driver's name then, which the run says through zui_no_display_said; null
// where the run can be seen.
const char* zui_no_display(bool ended_otherwise);
// The line a run with no display says, without its line feed, for the driver
// zui_no_display returned. Where SDL_VIDEODRIVER named that driver it is the
// driver the player chose, said in the words of ZUI_NO_DISPLAY; where SDL fell
// back to it, the player chose none, and the line says what SDL found: no
// display named ("neither DISPLAY nor WAYLAND_DISPLAY is set"), or nothing
// that answers at the names given ("nothing answers at DISPLAY=:99"), each
// name's value with its control bytes written out.
std::string zui_no_display_said(const char* driver);
// Where SDL's video start fails, no driver it was given (SDL_VIDEODRIVER's, or
// its own when none is named) has a display to open: no X server or
// compositor answers at the name, or the name is no driver of SDL's. The run
// has no display then as well, said with SDL's reason.
// Every no-display run says one line that begins "no display (" (the
// launcher's with its "[launcher] " before it), which `make run` looks for,
// and ends with exit code 2.
#define ZUI_NO_DISPLAY "no display (the %s video driver shows nothing)"
#define ZUI_NO_DISPLAY_START "no display (SDL starts no video driver: %s)"
// Its two parts, on names: whether `driver` is one that shows nothing, and
// whether `named` (SDL_VIDEODRIVER's value, null when unset) names it. Names
// are matched as SDL matches them: in any case, `named` a list split at its
// commas.
bool zui_driver_shows_nothing(const char* driver);
bool zui_driver_named(const char* named, const char* driver);

// The pieces of the sizing and scale rules that need no window.
struct LauncherWindowSize {
    int32_t width;
    int32_t height;
};
// "%dx%d" with both numbers positive.
bool zui_parse_usable_bounds(const char* text, int32_t* width, int32_t* height);
// A decimal fraction above 1 and at most 4.
bool zui_parse_forced_scale(const char* text, float* scale);
// TVQ_FORCE_SCALE when it is valid, else 0.
float zui_forced_scale();
// The first window size for a logical size on a usable area (usable_ok false:
// none known).
LauncherWindowSize zui_first_window_size(int32_t logical_width, int32_t logical_height, bool usable_ok,
                                         int32_t usable_width, int32_t usable_height);
// The desktop scale from its sources: the video driver's name (null: none),
// the X resource Xft.dpi as text (null: not there) and GDK_SCALE (null: unset).
float zui_desktop_scale_from(const char* driver, const char* xft_dpi, const char* gdk_scale, const char** label);
// Worked out once per process, with the line that says where it came from.
float zui_desktop_scale();
