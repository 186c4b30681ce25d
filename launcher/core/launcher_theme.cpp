// The per-console themes and the choice of one from the console id: only the
// first letters of the id are looked at, so "psx" and "ps2" share a theme.
#include "launcher/core/launcher_theme.h"

namespace {

// Turns a console id into a filled LauncherTheme and lets callers read a theme's colours and
// spacings by number. family_of reduces the id to a ThemeFamily, whose value is the row index into
// kFamilies; launcher_theme_for copies that row's thirteen colours and adds the values shared by
// the whole set of families. T_FAMILIES is the row count and not a family, so a new family needs
// its enumerator before it and a row at the same position in kFamilies. The two accessors go
// through tables of member pointers, whose order gives k its meaning.
enum ThemeFamily { T_NES, T_PS, T_GBA, T_GBC, T_GB, T_GE, T_N64, T_NDS, T_OTHER, T_FAMILIES };

// Per family: bg, bg_alt, panel, card, control, control_hover, border, accent,
// accent_dark, on_accent, accent_alt, text, text_muted (RGB), then scanlines.
struct FamilyRow {
    // Position alone ties a triple to its field: rgb[i] goes to named[i] in launcher_theme_for, so
    // rgb[7] becomes accent. Reordering one side without the other still compiles and swaps
    // colours.
    float rgb[13][3];
    int32_t scanlines;
};

// clang-format off
const FamilyRow kFamilies[T_FAMILIES] = {
    {{{0.051f, 0.055f, 0.063f}, {0.086f, 0.094f, 0.106f}, {0.098f, 0.106f, 0.118f}, {0.149f, 0.161f, 0.18f},
      {0.125f, 0.137f, 0.153f}, {0.173f, 0.188f, 0.212f}, {0.2f, 0.216f, 0.239f}, {0.898f, 0.196f, 0.153f},
      {0.659f, 0.118f, 0.09f}, {1, 1, 1}, {0.898f, 0.196f, 0.153f}, {0.925f, 0.925f, 0.933f},
      {0.541f, 0.557f, 0.588f}},
     1},
    {{{0.039f, 0.047f, 0.078f}, {0.063f, 0.078f, 0.122f}, {0.071f, 0.094f, 0.149f}, {0.11f, 0.153f, 0.251f},
      {0.086f, 0.114f, 0.18f}, {0.129f, 0.176f, 0.271f}, {0.157f, 0.196f, 0.282f}, {0.18f, 0.49f, 1},
      {0.102f, 0.353f, 0.839f}, {1, 1, 1}, {0.18f, 0.49f, 1}, {0.91f, 0.925f, 0.961f}, {0.494f, 0.541f, 0.639f}},
     0},
    {{{0.047f, 0.043f, 0.09f}, {0.082f, 0.075f, 0.145f}, {0.094f, 0.086f, 0.165f}, {0.145f, 0.133f, 0.247f},
      {0.118f, 0.11f, 0.2f}, {0.161f, 0.149f, 0.271f}, {0.204f, 0.188f, 0.325f}, {0.463f, 0.427f, 0.945f},
      {0.325f, 0.29f, 0.741f}, {1, 1, 1}, {0.463f, 0.427f, 0.945f}, {0.922f, 0.918f, 0.957f},
      {0.525f, 0.51f, 0.647f}},
     0},
    {{{0.055f, 0.039f, 0.063f}, {0.09f, 0.063f, 0.102f}, {0.102f, 0.071f, 0.114f}, {0.157f, 0.106f, 0.176f},
      {0.129f, 0.09f, 0.145f}, {0.18f, 0.125f, 0.204f}, {0.235f, 0.161f, 0.263f}, {0.859f, 0.239f, 0.616f},
      {0.643f, 0.157f, 0.451f}, {1, 1, 1}, {0.604f, 0.361f, 1}, {0.937f, 0.918f, 0.945f}, {0.596f, 0.541f, 0.62f}},
     0},
    {{{0.043f, 0.055f, 0.031f}, {0.071f, 0.09f, 0.051f}, {0.082f, 0.102f, 0.059f}, {0.122f, 0.153f, 0.086f},
      {0.098f, 0.125f, 0.071f}, {0.141f, 0.176f, 0.098f}, {0.18f, 0.22f, 0.125f}, {0.545f, 0.675f, 0.059f},
      {0.376f, 0.51f, 0.098f}, {0.043f, 0.055f, 0.031f}, {0.604f, 0.361f, 1}, {0.914f, 0.929f, 0.878f},
      {0.545f, 0.573f, 0.475f}},
     0},
    {{{0.035f, 0.047f, 0.075f}, {0.059f, 0.082f, 0.129f}, {0.067f, 0.094f, 0.149f}, {0.106f, 0.153f, 0.235f},
      {0.082f, 0.114f, 0.176f}, {0.122f, 0.173f, 0.263f}, {0.149f, 0.204f, 0.298f}, {0.09f, 0.635f, 0.902f},
      {0.055f, 0.451f, 0.702f}, {1, 1, 1}, {0.09f, 0.635f, 0.902f}, {0.914f, 0.929f, 0.961f},
      {0.498f, 0.545f, 0.643f}},
     1},
    {{{0.075f, 0.078f, 0.086f}, {0.106f, 0.11f, 0.122f}, {0.098f, 0.102f, 0.114f}, {0.145f, 0.153f, 0.169f},
      {0.125f, 0.129f, 0.145f}, {0.176f, 0.184f, 0.204f}, {0.204f, 0.212f, 0.235f}, {0.878f, 0.227f, 0.184f},
      {0.686f, 0.145f, 0.114f}, {1, 1, 1}, {0.204f, 0.451f, 0.878f}, {0.929f, 0.933f, 0.945f},
      {0.541f, 0.557f, 0.596f}},
     0},
    {{{0.035f, 0.043f, 0.055f}, {0.059f, 0.071f, 0.086f}, {0.075f, 0.086f, 0.102f}, {0.114f, 0.133f, 0.157f},
      {0.094f, 0.11f, 0.129f}, {0.133f, 0.165f, 0.192f}, {0.204f, 0.235f, 0.267f}, {0.078f, 0.788f, 0.886f},
      {0.047f, 0.553f, 0.667f}, {0.02f, 0.043f, 0.055f}, {0.329f, 0.573f, 0.929f}, {0.925f, 0.941f, 0.957f},
      {0.557f, 0.596f, 0.639f}},
     0},
    {{{0.039f, 0.051f, 0.086f}, {0.071f, 0.09f, 0.145f}, {0.078f, 0.102f, 0.157f}, {0.125f, 0.165f, 0.243f},
      {0.106f, 0.137f, 0.208f}, {0.145f, 0.188f, 0.278f}, {0.169f, 0.208f, 0.314f}, {0.604f, 0.361f, 1},
      {0.431f, 0.247f, 0.812f}, {1, 1, 1}, {0.604f, 0.361f, 1}, {0.925f, 0.933f, 0.965f}, {0.529f, 0.565f, 0.659f}},
     1},
};
// clang-format on

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Each further letter is read only if the one before it was not the terminator, so an empty or
// one-letter id is not read past its end. "n64" gives N, 6, 4 and so T_N64; "ne" matches nothing
// and ends at T_OTHER.
ThemeFamily family_of(const char* id) {
    if (!id) return T_OTHER;
    char c0 = upper(id[0]);
    char c1 = c0 ? upper(id[1]) : '\0';
    char c2 = c1 ? upper(id[2]) : '\0';
    if (c0 == 'P' && c1 == 'S') return T_PS;
    // The third letter only refines the match: "gba" and "gbc" have their own rows, while "gb" and
    // "gbx" both end at T_GB.
    if (c0 == 'G' && c1 == 'B') {
        if (c2 == 'A') return T_GBA;
        if (c2 == 'C') return T_GBC;
        return T_GB;
    }
    if (c0 == 'G' && c1 == 'E') return T_GE;
    if (c0 == 'N') {
        if (c1 == 'D' && c2 == 'S') return T_NDS;
        if (c1 == '6' && c2 == '4') return T_N64;
        if (c1 == 'E' && c2 == 'S') return T_NES;
    }
    return T_OTHER;
}

// The table holds no alpha, so the thirteen family colours are made fully opaque here.
LauncherColour opaque(const float rgb[3]) { return {rgb[0], rgb[1], rgb[2], 1.0f}; }

}  // namespace

// clang-format off
LauncherTheme launcher_theme_for(const char* console_id) {
    const FamilyRow& f = kFamilies[family_of(console_id)];
    LauncherTheme t{};
    // Must list the fields in the order of FamilyRow::rgb; the loop below writes through these
    // pointers.
    LauncherColour* named[13] = {&t.bg,     &t.bg_alt,      &t.panel,      &t.card,       &t.control,
                                 &t.control_hover, &t.border, &t.accent,   &t.accent_dark, &t.on_accent,
                                 &t.accent_alt,    &t.text,   &t.text_muted};
    for (int i = 0; i < 13; ++i) *named[i] = opaque(f.rgb[i]);
    // From here to focus_width the values do not depend on the family, which is why FamilyRow has
    // no column for them.
    t.ok = {0.275f, 0.89f, 0.608f, 1.0f};
    t.warn = {0.961f, 0.698f, 0.235f, 1.0f};
    t.focus = {0.22f, 0.882f, 0.902f, 1.0f};
    // The one translucent colour: alpha is 0.18 where the others have 1.
    t.shadow = {0.0f, 0.0f, 0.0f, 0.18f};
    t.space_xs = 4;
    t.space_sm = 8;
    t.space_md = 16;
    t.space_lg = 24;
    t.radius_sm = 6;
    t.radius_lg = 14;
    t.font_size = 18;
    t.focus_width = 2.5f;
    t.scanlines = f.scanlines;
    return t;
}
// clang-format on

namespace {
// The position here is the k of launcher_theme_colour. Too many entries would not compile, but a
// missing one would leave a null member pointer at the end, so a new colour needs the field, the
// constant and an entry together.
constexpr LauncherColour LauncherTheme::*kColourOrder[LAUNCHER_THEME_COLOURS] = {
    &LauncherTheme::bg,         &LauncherTheme::bg_alt,     &LauncherTheme::panel,
    &LauncherTheme::card,       &LauncherTheme::control,    &LauncherTheme::control_hover,
    &LauncherTheme::border,     &LauncherTheme::accent,     &LauncherTheme::accent_dark,
    &LauncherTheme::on_accent,  &LauncherTheme::accent_alt, &LauncherTheme::text,
    &LauncherTheme::text_muted, &LauncherTheme::ok,         &LauncherTheme::warn,
    &LauncherTheme::focus,      &LauncherTheme::shadow};
// Radii, font size and focus width count as spacings too: k = 4 reads radius_sm, which is 6.
constexpr float LauncherTheme::*kSpacingOrder[LAUNCHER_THEME_SPACINGS] = {
    &LauncherTheme::space_xs,  &LauncherTheme::space_sm,  &LauncherTheme::space_md,  &LauncherTheme::space_lg,
    &LauncherTheme::radius_sm, &LauncherTheme::radius_lg, &LauncherTheme::font_size, &LauncherTheme::focus_width};
}  // namespace

// The result refers into t, so it must not outlive the theme it was given. Because a reference has
// to name something, a bad k is turned into 0 and yields bg.
const LauncherColour& launcher_theme_colour(const LauncherTheme& t, int k) {
    if (k < 0 || k >= LAUNCHER_THEME_COLOURS) k = 0;
    return t.*kColourOrder[k];
}

// Returns a copy, so a bad k can be answered with a zero that belongs to no field.
float launcher_theme_spacing(const LauncherTheme& t, int k) {
    if (k < 0 || k >= LAUNCHER_THEME_SPACINGS) return 0.0f;
    return t.*kSpacingOrder[k];
}
