// The main page's controller section (player tabs and the selected player's
// slot panel), the Settings page's solar sensor section and what they keep
// between frames.
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/textures.h"

// The player tab shown; lives for the whole process and falls back to 0 when
// the active players drop to it or below.
extern int32_t controller_selected_tab;

// The slot panel's title: "PLAYER n", or for player 1 while the model's seat
// flag is set "PLAYER s / NETPLAY" with the local netplay seat s.
void player_slot_title(const LauncherModel* model, int player, char* out, size_t size);
void draw_player_slot(LauncherModel* model, const LauncherTheme& theme, int player, float width);
// The pad picture of a player's slot, chosen among the three loaded ones.
const LauncherTexture& player_pad_picture(const LauncherModel* model, int player);

// The solar section's edit state: the buffers being typed and whether each
// field is open for editing. Survives frames and screens until Save, Enter or
// Cancel.
struct SolarEditState {
    char postal[16];
    bool postal_editing;
    char country[8];
    bool country_editing;
};
extern SolarEditState solar_edit;
