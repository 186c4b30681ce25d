// The launcher's colour and spacing set, one per console family, handed
// read-only to every draw function. Screens may name a colour by its field or
// by its place in the record (colour k, spacing k).
#pragma once
#include <cstdint>

struct LauncherColour {
    float r, g, b, a;
};

struct LauncherTheme {
    LauncherColour bg;
    LauncherColour bg_alt;
    LauncherColour panel;
    LauncherColour card;
    LauncherColour control;
    LauncherColour control_hover;
    LauncherColour border;
    LauncherColour accent;
    LauncherColour accent_dark;
    LauncherColour on_accent;
    LauncherColour accent_alt;
    LauncherColour text;
    LauncherColour text_muted;
    LauncherColour ok;
    LauncherColour warn;
    LauncherColour focus;
    LauncherColour shadow;
    float space_xs;
    float space_sm;
    float space_md;
    float space_lg;
    float radius_sm;
    float radius_lg;
    float font_size;
    float focus_width;
    int32_t scanlines;
};

constexpr int LAUNCHER_THEME_COLOURS = 17;
constexpr int LAUNCHER_THEME_SPACINGS = 8;

static_assert(sizeof(LauncherColour) == 16, "four floats");
static_assert(sizeof(LauncherTheme) == LAUNCHER_THEME_COLOURS * 16 + LAUNCHER_THEME_SPACINGS * 4 + 4,
              "colours, spacings and the scanline flag, packed");

// The theme of a console id ("nes", "psx", "N64", ...); null or unknown ids
// get the shared one.
LauncherTheme launcher_theme_for(const char* console_id);
// Colour k (0 = bg ... 16 = shadow); out of range reads as colour 0.
const LauncherColour& launcher_theme_colour(const LauncherTheme& t, int k);
// Spacing k (0 = space_xs ... 7 = focus_width); out of range reads as 0.
float launcher_theme_spacing(const LauncherTheme& t, int k);
