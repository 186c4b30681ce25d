// The accessory paks of the controller ports: the kinds a port can hold, the
// row of each port with its kind combo and body, and the grid the rows sit in.
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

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
