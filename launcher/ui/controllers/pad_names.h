// Short texts for game-controller buttons and binding codes on the launcher's
// binding buttons ("l1", "select + start", "leftx+"), and whether the shortcut
// tables show their controller column.
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/input/launcher_pads.h"

// Never null: SDL's name with the launcher's short forms, "button" for none.
const char* pad_button_short_name(int button);
// Code 1..99 a button + 1, 100..999 a half axis, 1000+ a mask of held buttons.
void pad_binding_text(int32_t code, char* out, size_t size);
// A shortcut's pad code as its button reads: the plain text, with the binding
// family's shortcut modifier in front of a single button ("select + " on the
// disc console). `out` holds at least 112 bytes.
constexpr int SHORTCUT_PAD_TEXT_SIZE = 112;
void shortcut_pad_text(const LauncherModel* m, int32_t code, char* out);
// Whether the shortcut tables show their controller column: always but where
// the binding family reads the shortcuts from player 1's own pad (the disc
// console), there only while that pad is connected. Over an explicit pad list;
// the second form reads this frame's list.
bool assist_pad_column_shown(const LauncherModel* m, const LauncherPadInfo* pads, int pad_count);
bool assist_pad_column_shown(const LauncherModel* m);
