// The launcher theme chosen by console id, and colours and spacings by index.
#include <gtest/gtest.h>

#include "launcher/core/launcher_theme.h"

namespace {

// One console id with the background, accent and scanline setting its theme must have.
struct ThemeCase {
    const char* id;
    LauncherColour bg;
    LauncherColour accent;
    int32_t scanlines;
};

// Compares each channel with gtest's float tolerance. The text in what is added to a failure, so a
// shared check still tells which console it was for.
void expect_rgb(const LauncherColour& c, float r, float g, float b, float a, const char* what) {
    EXPECT_FLOAT_EQ(c.r, r) << what;
    EXPECT_FLOAT_EQ(c.g, g) << what;
    EXPECT_FLOAT_EQ(c.b, b) << what;
    EXPECT_FLOAT_EQ(c.a, a) << what;
}

// Ids are matched without regard to case, as "N64" shows. An unknown id beginning with gb, such as
// "GBx", gets the gb theme, while "gbc" and "gba" have their own. An empty, unlisted or cut-off id
// such as "n6" falls back to the default theme, which "snes" also gets.
TEST(LauncherTheme, ConsoleIdChoosesTheFamily) {
    const ThemeCase cases[] = {
        {"nes", {0.051f, 0.055f, 0.063f, 1}, {0.898f, 0.196f, 0.153f, 1}, 1},
        {"N64", {0.075f, 0.078f, 0.086f, 1}, {0.878f, 0.227f, 0.184f, 1}, 0},
        {"psx", {0.039f, 0.047f, 0.078f, 1}, {0.18f, 0.49f, 1, 1}, 0},
        {"genesis", {0.035f, 0.047f, 0.075f, 1}, {0.09f, 0.635f, 0.902f, 1}, 1},
        {"gb", {0.043f, 0.055f, 0.031f, 1}, {0.545f, 0.675f, 0.059f, 1}, 0},
        {"gbc", {0.055f, 0.039f, 0.063f, 1}, {0.859f, 0.239f, 0.616f, 1}, 0},
        {"gba", {0.047f, 0.043f, 0.09f, 1}, {0.463f, 0.427f, 0.945f, 1}, 0},
        {"GBx", {0.043f, 0.055f, 0.031f, 1}, {0.545f, 0.675f, 0.059f, 1}, 0},
        {"nds", {0.035f, 0.043f, 0.055f, 1}, {0.078f, 0.788f, 0.886f, 1}, 0},
        {"", {0.039f, 0.051f, 0.086f, 1}, {0.604f, 0.361f, 1, 1}, 1},
        {"snes", {0.039f, 0.051f, 0.086f, 1}, {0.604f, 0.361f, 1, 1}, 1},
        {"n6", {0.039f, 0.051f, 0.086f, 1}, {0.604f, 0.361f, 1, 1}, 1},
    };
    for (const ThemeCase& c : cases) {
        LauncherTheme t = launcher_theme_for(c.id);
        // The alpha is given as a plain 1, so the fourth number in the table's colours is not used
        // by the comparison.
        expect_rgb(t.bg, c.bg.r, c.bg.g, c.bg.b, 1, c.id);
        expect_rgb(t.accent, c.accent.r, c.accent.g, c.accent.b, 1, c.id);
        EXPECT_EQ(t.scanlines, c.scanlines) << c.id;
        // The same in every theme.
        expect_rgb(t.ok, 0.275f, 0.89f, 0.608f, 1, c.id);
        expect_rgb(t.warn, 0.961f, 0.698f, 0.235f, 1, c.id);
        expect_rgb(t.focus, 0.22f, 0.882f, 0.902f, 1, c.id);
        expect_rgb(t.shadow, 0, 0, 0, 0.18f, c.id);
        EXPECT_FLOAT_EQ(t.font_size, 18.0f) << c.id;
    }
    // A null id must give the same default background as the empty one.
    LauncherTheme none = launcher_theme_for(nullptr);
    expect_rgb(none.bg, 0.039f, 0.051f, 0.086f, 1, "null id");
}

// clang-format off
TEST(LauncherTheme, ColoursAndSpacingsByIndex) {
    LauncherTheme t = launcher_theme_for("gb");
    // The index order that callers of launcher_theme_colour depend on. Moving a colour here means
    // changing the numbers they use.
    const LauncherColour* order[] = {&t.bg,     &t.bg_alt,      &t.panel,      &t.card,       &t.control,
                                     &t.control_hover, &t.border, &t.accent,   &t.accent_dark, &t.on_accent,
                                     &t.accent_alt,    &t.text,   &t.text_muted, &t.ok,         &t.warn,
                                     &t.focus,         &t.shadow};
    // Addresses are compared, so the function must return a reference into the theme it was given
    // and not a copy. That reference is valid only as long as the theme is.
    for (int k = 0; k < LAUNCHER_THEME_COLOURS; ++k) EXPECT_EQ(&launcher_theme_colour(t, k), order[k]) << k;
    // The 17 colours use indexes 0 to 16. An index off either end gives the background, so the
    // result always refers to a real colour.
    EXPECT_EQ(&launcher_theme_colour(t, 17), &t.bg);
    EXPECT_EQ(&launcher_theme_colour(t, -1), &t.bg);
    // The spacings by index, which do not run in order of size.
    const float spacing[] = {4, 8, 16, 24, 6, 14, 18, 2.5f};
    for (int k = 0; k < LAUNCHER_THEME_SPACINGS; ++k) EXPECT_FLOAT_EQ(launcher_theme_spacing(t, k), spacing[k]) << k;
    // Index 8 is one past the last spacing and gives 0.
    EXPECT_FLOAT_EQ(launcher_theme_spacing(t, 8), 0.0f);
    // The handheld theme writes dark text on its green accent.
    expect_rgb(t.on_accent, 0.043f, 0.055f, 0.031f, 1, "gb on_accent");
}
// clang-format on

}  // namespace
