// What the SAVES section and the battery-save row decide before drawing: the
// grid of memory-card cells for the width at hand, and the save file's line
// with its Import and Clear actions (refused while the game runs, since the
// game would write its battery memory over an import or recreate a cleared
// file).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct LauncherModel;

struct SaveGridLayout {
    int32_t slots;  // memory-card slot cells
    int32_t cells;  // slots plus the Quick Mods cell
    int32_t columns;
    float cell_width;
};

SaveGridLayout save_grid_layout(const LauncherModel* m, bool quick_mods_offered, float width, float gap);

// The battery-save row's line.
struct SaveRowState {
    bool has_file = false;
    std::string name;  // the save file's name, at most 127 bytes, whole characters
    int64_t size = 0;
    bool import_enabled = false;
    bool clear_enabled = false;
    const char* disabled_reason = nullptr;  // tooltip while the actions are held back
};

extern const char kSaveRowGameRunning[];

SaveRowState save_row_state(const LauncherModel* m, bool game_running);

// The name cut from the end at whole UTF-8 characters with "…" appended until
// it fits `width` as measured; "…" alone when nothing fits.
std::string save_row_fit_name(const std::string& name, float width,
                              const std::function<float(const std::string&)>& measure);

// Import replaces the save with `chosen`, Clear removes it; both keep a
// ".bak" of the old save and both refuse while the game runs.
bool save_row_import(LauncherModel* m, bool game_running, const char* chosen);
bool save_row_clear(LauncherModel* m, bool game_running);

// A memory-card slot cell's figures.
struct MemcardSlotLayout {
    int32_t used;  // blocks in use, 0..15 (bit 15 of the mask never counts)
    float picture_height;
    float picture_width;  // for the picture's aspect ratio (texture or the card's own 37:41)
    float block_side;     // side of one block square, at most 18
};

// The name shown for a slot's card: the path's last component (at most 39
// characters), or `fallback` followed by " " and slot + 1 when there is none.
std::string memcard_slot_name(const char* path, int32_t slot, const char* fallback);

// fill: the section fills the remaining height; texture_ratio: width / height
// of the card picture, 0 without one.
MemcardSlotLayout memcard_slot_layout(uint16_t mask, bool fill, float avail_width, float avail_height,
                                      float texture_ratio);
