// The launcher's own file and folder chooser: one global state opened from a
// picker request, drawn each frame by its host, ended by builtin_picker_finish.
// The listing and the buttons' actions are plain functions so they can be
// used and tested without a window.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/pickers/picker_requests.h"

struct BuiltinPickerState {
    bool open = false;
    bool in_wizard = false;
    bool focus_name = false;
    int32_t kind = 0;
    char title[96] = "Select file";
    char folder[1024] = {};
    char name[1024] = {};
    char status[256] = {};
    bool overwrite_armed = false;
    std::vector<std::string> filters;
    std::string filter_label;
    std::function<void(const char*)> on_done;
};
extern BuiltinPickerState builtin_picker;

struct BuiltinPickerEntry {
    std::filesystem::path path;
    bool folder;
};

bool builtin_picker_entry_less(const BuiltinPickerEntry& a, const BuiltinPickerEntry& b);
bool builtin_picker_filter_match(const char* path);
// Closes the browser, then hands the path (the caller's own copy) or null to
// the completion, which may open a new request.
void builtin_picker_finish(const char* path);
void builtin_picker_open(LauncherModel* model, FilePickerRequest& request);
// The end of a launcher run: the state back to its defaults and the pending
// completion, which holds that run's model, dropped without a call.
void builtin_picker_reset();

// This frame's rows of `folder`, filtered by kind and sorted; sets the status
// line when the folder cannot be read and no other message is showing.
std::vector<BuiltinPickerEntry> builtin_picker_list();
void builtin_picker_folder_entered();
void builtin_picker_up();
void builtin_picker_home();
void builtin_picker_row_clicked(const BuiltinPickerEntry& row);
void builtin_picker_name_edited();
// The action button: true with the answer in `answer`, false with a message
// in the status line.
bool builtin_picker_action(std::string* answer);
const char* builtin_picker_action_label();

// Draws the browser's body into the current window; `in_popup` closes the
// popup it sits in when it finishes.
void draw_builtin_picker(const LauncherTheme& theme, bool in_popup);
// The main window's host: the "##builtin_picker_modal" popup while the
// browser is open outside the wizard. Called once per frame in the main
// window's modal order; the model is not needed to draw it.
void draw_builtin_picker_host(LauncherModel* model, const LauncherTheme& theme);
