// The launcher's question for the game file, built the same way for the game
// panel, the setup wizard and the lobby.
#pragma once
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/ui/pickers/picker_requests.h"

void build_game_picker_request(FilePickerRequest& out, LauncherModel* model, const char* title,
                               const char* const* patterns, int32_t count, const char* filter_label, bool in_wizard);
void request_rom_picker(LauncherModel* model, const char* title, const char* const* patterns, int32_t count,
                        const char* filter_label, bool in_wizard);
void request_content_picker(LauncherModel* model);
