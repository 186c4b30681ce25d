// The launcher's kit: what every screen draws with — the host's description
// of the run, the screens' shared state and textures, the shared widgets,
// fonts and asset paths, emoji text and country flags, the section rows the
// pages place, and the mod status line.
#pragma once
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/api/mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/textures.h"

// What the host describes that the model does not carry: a running game behind
// the launcher, its credits text and box art, and whether netplay is on. The
// game fills nothing here, so all of it stays in its empty state.
struct LauncherShellState {
    uint8_t game_running;
    uint8_t netplay_enabled;
    uint8_t assist_offered;
    const char* credits_text;
    const char* boxart_path;
};
LauncherShellState& launcher_shell();

// Globals of the screens (main thread only).
extern const LauncherTheme* current_theme;
extern bool gamepad_nav_seen;
struct LauncherTextures {
    LauncherTexture boxart, pad, pad_analog, pad_digital, brand, wordmark;
    LauncherTexture carts[5];
    LauncherTexture tpak_empty;
    LauncherTexture verdict_ok, verdict_warn, verdict_bad, verdict_none;
    LauncherTexture memcard;
};
extern LauncherTextures launcher_textures;

// The font rebuilds since start (the loop rebuilds only on a new scale or glyph).
int32_t launcher_font_builds();

// The mod status line: the provider's last error, or a plain failure.
void set_mod_error_text(LauncherModel* model);

// How a page places a section: asked to fill what is left of its column.
struct LauncherSectionLayout {
    bool fill_height;
};
// A row of the section table (the shell's): the page and column it sits in,
// whether the console's state offers it, and how it draws; a section whose
// drawing follows the page's layout has draw_placed too, which a page that
// places it calls instead of draw.
using LauncherSectionAvailableFn = bool (*)(LauncherModel* model);
using LauncherSectionDrawFn = void (*)(LauncherModel* model, const LauncherTheme& theme);
using LauncherSectionPlacedFn = void (*)(LauncherModel* model, const LauncherTheme& theme,
                                         const LauncherSectionLayout& layout);
struct LauncherSection {
    const char* id;
    int32_t page;
    int32_t column;
    LauncherSectionAvailableFn available;
    LauncherSectionDrawFn draw;
    LauncherSectionPlacedFn draw_placed;
};
// The row named id when the profile's list names it and it is available, else null.
const LauncherSection* find_offered_section(const char* const* profile_list, const char* id, LauncherModel* model);

// Child flags of begin_transparent_child (the installed ImGui predates them).
enum : int32_t {
    ZUI_CHILD_BORDER = 1,
    ZUI_CHILD_AUTO_Y = 2,
};
// A child region without a background of its own; close it with
// end_transparent_child whether or not it is visible.
bool begin_transparent_child(const char* id, ImVec2 size, int32_t child_flags, ImGuiWindowFlags window_flags);
void end_transparent_child();

// The battery-save row (the game's password, the save file's Import and
// Clear); true on the frame Import is pressed, for the caller to ask for the
// file with request_save_import.
bool draw_save_row(LauncherModel* model, const LauncherTheme& theme);

// Widgets.
void draw_backdrop(const LauncherTheme& theme);
void draw_section_header(const char* title);
void draw_row_label(const char* label, const LauncherTheme& theme);
float draw_setting_label(const char* label);
// The large accent button with a soft glow (and a play mark when asked), in
// the launcher-wide theme; true on the frame it is pressed while enabled.
bool draw_glow_button(const char* id, const char* label, bool enabled, bool play_mark, ImVec2 size);
// The footer's buttons: primary is the glow button with its play mark in the
// given theme, otherwise a plain framed button.
bool draw_action_button(const char* id, const char* label, const LauncherTheme& theme, float width, float height,
                        bool enabled, bool primary);
bool draw_mode_card(const char* id, const char* title, const char* text, const LauncherTheme& theme, float width,
                    float height, bool enabled, bool primary);
void draw_boxart(const LauncherTexture& tex, float width, float height, const LauncherTheme& theme);
// The picture scaled to fit width x max_height keeping its aspect, centred in
// that box; the box is reserved with or without a picture.
void draw_image_fit(const LauncherTexture& tex, float width, float max_height);
// A single-line field that can be selected and copied but not edited.
void draw_readonly_field(const char* id, char* text, int32_t size, const LauncherTheme& theme);
void draw_verdict_mark(bool verified, const LauncherTheme& theme);
void draw_meta_row(const char* label, const char* value, const LauncherTheme& theme, bool with_mark, bool verified);
void ellipsize_left(const char* text, char* out, size_t out_size, float width);
void draw_country_flag(const LauncherTheme& theme, const char* code);

// Fonts and asset paths.
void theme_rebuild_fonts(const LauncherTheme& theme, const char* main_font, const char* japanese_font,
                         const char* symbols_font, const char* emoji_font, float scale);
void theme_apply_style(const LauncherTheme& theme);
std::string resolve_asset_path(const char* name);
bool shader_path_matches(const std::string& preset_path, const char* stored);

// Emoji text: runs with a picture become U+E000 + their cache index.
constexpr uint32_t EMOJI_GLYPH_BASE = 0xE000;
constexpr int32_t EMOJI_GLYPH_MAX = 1024;
constexpr int64_t EMOJI_GLYPH_BYTES_MAX = 8388607;
void emoji_text(const char* text, char* out, size_t out_size);
void emoji_text_restore(const char* text, char* out, size_t out_size);
extern int32_t emoji_glyph_size;
extern bool emoji_atlas_dirty;
int32_t emoji_glyph_count();
// The cached picture of glyph k (null for a failed run or k out of range).
const uint8_t* emoji_glyph_pixels(int32_t k, int32_t* width, int32_t* height);
// Draws every cached run again at a new height; the pixel budget starts over.
void emoji_glyphs_rerender(int32_t height);
void emoji_glyph_cache_reset_for_tests();
