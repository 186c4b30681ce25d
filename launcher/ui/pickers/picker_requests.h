// One question for a file or folder, answered by the desktop picker when one
// is installed and by the launcher's built-in browser otherwise; either way
// the request's completion gets the chosen path, or null for nothing chosen.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"

struct FilePickerRequest {
    int32_t kind = 0;  // 0 open a file, 1 save a file, 2 select a folder
    std::string title;
    std::vector<std::string> filters;
    std::string filter_label;
    std::string start_path;
    bool in_wizard = false;
    std::function<void(const char*)> on_done;
};

// The desktop picker's last answer; completions get a pointer into it.
extern char picker_result_path[512];
// Set once the desktop picker failed to answer; never cleared.
extern bool file_picker_failed;

// Answers the request now (desktop picker) or on a later frame (built-in
// browser, which then holds the request's filters, label and completion).
void run_file_picker(LauncherModel* model, FilePickerRequest& request);
void request_file_picker(LauncherModel* model, const char* title, std::vector<std::string>&& filters,
                         const char* filter_label, std::function<void(const char*)>&& on_done);
void request_folder_picker(LauncherModel* model, const char* title, std::function<void(const char*)>&& on_done);

// The BIOS file picker of the system page and the setup wizard, and the
// request it makes.
void request_bios_picker(LauncherModel* model, const char* title, bool in_wizard);
void build_bios_picker_request(FilePickerRequest& out, LauncherModel* model, const char* title, bool in_wizard);
// The battery save to import for the content (the save row's Import).
void request_save_import(LauncherModel* model);

// True when ZINDEL_UI_BUILTIN_FILE_PICKER sends every request to the browser.
bool picker_builtin_forced();
