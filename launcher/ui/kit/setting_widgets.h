// Small drawing helpers the settings panels, the netplay screens and the mods'
// options share: list items and button captions that show outside text
// exactly as it is, combos with such a preview, muted notes, and the audio
// buffer slider.
#pragma once
#include <imgui.h>

#include <cstdint>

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

// The audio buffer slider: a target of 20-180 ms in 5 ms steps, with its
// rating after the number and a reset to 70 ms; true when it changed *ms.
bool draw_audio_buffer_slider(const char* id, int32_t* ms);
// The slider's arithmetic: the step shown for a target and the rating.
int32_t audio_buffer_step(int32_t ms);
const char* audio_buffer_rating(int32_t ms);
