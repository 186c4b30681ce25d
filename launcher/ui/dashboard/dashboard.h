// The Dashboard and its sections: where the page places them and what it tells
// them, the game panel with the cover gallery of disc consoles, the disc block,
// the accessory pak rows and the identity, input and hotkeys sections.
#pragma once
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/textures.h"

// Set by the Dashboard every frame before it draws the sections: the height the
// page has, whether the game panel fills its column (drawn compact), and
// whether the section drawn now should fill what is left of its column.
extern float game_panel_height;
extern bool game_panel_compact;
extern bool section_fill_height;

// Child flags of begin_transparent_child (the installed ImGui predates them).
enum : int32_t {
    ZUI_CHILD_BORDER = 1,
    ZUI_CHILD_AUTO_Y = 2,
};
// A child region without a background of its own; close it with
// end_transparent_child whether or not it is visible.
bool begin_transparent_child(const char* id, ImVec2 size, int32_t child_flags, ImGuiWindowFlags window_flags);
void end_transparent_child();

// Sections of the Dashboard and Settings pages, each drawn from the model.
void draw_game_panel(LauncherModel* model, const LauncherTheme& theme, bool compact);

// Accessory paks of the controller ports.
using AccessoryPakBodyFn = void (*)(LauncherModel* model, const LauncherTheme& theme, int port);
struct AccessoryPakKind {
    int32_t kind;
    const char* label;
    AccessoryPakBodyFn body;
};
extern const AccessoryPakKind accessory_pak_kinds[2];
// The port's row of accessory_pak_kinds (kind 1 while it holds a pak).
const AccessoryPakKind& accessory_pak_kind_of(const LauncherModel* model, int port);
void pak_body_transfer(LauncherModel* model, const LauncherTheme& theme, int port);
void draw_pak_kind_combo(LauncherModel* model, int port, float width);
// "PLAYER <n> - <KIND>", ASCII letters upper-cased.
void pak_row_title(const LauncherModel* model, int port, char* out, size_t size);
void draw_pak_port_row(LauncherModel* model, const LauncherTheme& theme, int port, float width);
// The pak grid: columns for the width, at most as many as rows, and the width
// of one row.
struct PakGrid {
    int32_t columns;
    float row_width;
};
PakGrid pak_grid_layout(int32_t rows, float width, float gap);

// The hotkeys table's columns for a region width.
int32_t hotkey_columns(float width);
// The first other offered shortcut bound to the same key as shortcut i, or -1
// (empty and "(unbound)" labels are never shared).
int32_t hotkey_duplicate_of(const LauncherModel* model, int i);

// The disc block of disc consoles and the wizard's plain text tests.
void draw_disc_checklist(LauncherModel* model, const LauncherTheme& theme, float width);
bool text_equals_nocase(const char* a, const char* b);
bool text_contains_nocase(const char* text, const char* needle);

// The cover gallery: pictures of the disc's case under artwork/<serial>.
constexpr uintmax_t COVER_FILE_MAX_BYTES = 33554432;
constexpr int64_t COVER_PIXEL_BUDGET = 33554432;
struct CoverGallery {
    std::string serial;
    std::vector<std::filesystem::path> paths;
    std::vector<LauncherTexture> textures;
    size_t index = 0;
    bool enlarged = false;
};
extern CoverGallery cover_gallery;
// How the gallery reads pictures: the size from the header, the texture, and
// its release. Tests count the calls.
struct CoverTextureOps {
    bool (*info)(const char* path, int* width, int* height);
    LauncherTexture (*load)(const char* path);
    void (*release)(LauncherTexture* texture);
};
const CoverTextureOps& cover_texture_ops_default();
extern const CoverTextureOps* cover_texture_ops;  // null: the default

std::vector<std::filesystem::path> scan_cover_gallery(const std::filesystem::path& base, const std::string& id);
int32_t cover_rank(const std::filesystem::path& file);
bool cover_less(const std::filesystem::path& a, const std::filesystem::path& b);
void cover_gallery_refresh(LauncherModel* model);
void cover_gallery_release();
