// The Dashboard and its sections: where the page places them and what it tells
// them, the game panel with the cover gallery of disc consoles (and the kit's
// disc block), and the
// identity, input and hotkeys sections.
#pragma once
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/textures.h"

// Set by the Dashboard every frame before it draws the sections: the height the
// page has, and whether the game panel fills its column (drawn compact).
extern float game_panel_height;
extern bool game_panel_compact;

// Sections of the Dashboard and Settings pages, each drawn from the model.
void draw_game_panel(LauncherModel* model, const LauncherTheme& theme, bool compact);

// The hotkeys table's columns for a region width.
int32_t hotkey_columns(float width);
// The first other offered shortcut bound to the same key as shortcut i, or -1
// (empty and "(unbound)" labels are never shared).
int32_t hotkey_duplicate_of(const LauncherModel* model, int i);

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
