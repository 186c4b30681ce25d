// Small drawing helpers the settings panels share: list items and button
// captions that show outside text exactly as it is, and muted notes.
#pragma once
#include <imgui.h>

#include "launcher/core/launcher_theme.h"

// A combo or list item showing text as it is, its id pushed by index.
bool settings_text_item(int index, const char* text, bool selected, bool enabled);
// A button whose caption is drawn as it is (the id names the button).
bool settings_caption_button(const char* id, const char* caption, const ImVec2& size);
void settings_muted_text(const LauncherTheme& theme, const char* text, bool wrap);
// A combo whose preview is outside text: open it with settings_combo_begin,
// and after the combo (closed, or after EndCombo) draw the preview with
// settings_combo_preview, which shows the text as it is.
bool settings_combo_begin(const char* id);
void settings_combo_preview(const char* text);
