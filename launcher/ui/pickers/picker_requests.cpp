// The request layer between the launcher's screens and the two pickers: the
// desktop picker answers inside the call, the built-in browser later.
#include "launcher/ui/pickers/picker_requests.h"

#include <cstdlib>
#include <cstring>

#include "host/end_signal.h"
#include "launcher/mods/saves_section.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/pickers/desktop_picker.h"
#include "launcher/ui/pickers/file_browser.h"

char picker_result_path[512];
bool file_picker_failed = false;

bool picker_builtin_forced() {
    const char* v = std::getenv("ZINDEL_UI_BUILTIN_FILE_PICKER");
    if (!v) return false;
    return *v && std::strcmp(v, "0") != 0 && std::strcmp(v, "false") != 0 && std::strcmp(v, "FALSE") != 0;
}

void run_file_picker(LauncherModel* model, FilePickerRequest& request) {
    if (picker_builtin_forced() || !picker_native_available()) {
        builtin_picker_open(model, request);
        return;
    }
    std::vector<const char*> patterns;
    for (const std::string& f : request.filters) patterns.push_back(f.c_str());
    const char* const* list = patterns.empty() ? nullptr : patterns.data();
    int count = static_cast<int>(patterns.size());
    const char* title = request.title.empty() ? nullptr : request.title.c_str();
    const char* label = request.filter_label.empty() ? nullptr : request.filter_label.c_str();
    PickerResult r;
    switch (request.kind) {
    case 0: r = picker_open_file(title, list, count, label, picker_result_path, sizeof picker_result_path); break;
    case 1: r = picker_save_file(title, list, count, label, picker_result_path, sizeof picker_result_path); break;
    case 2:
        r = picker_select_folder(title, request.start_path.empty() ? nullptr : request.start_path.c_str(),
                                 picker_result_path, sizeof picker_result_path);
        break;
    default:
        file_picker_failed = true;
        builtin_picker_open(model, request);
        return;
    }
    if (r == 1) {
        if (request.on_done) request.on_done(picker_result_path);
        return;
    }
    if (r == 0) {
        if (request.on_done) request.on_done(nullptr);
        return;
    }
    // A run asked to end (its picker ended with it) falls back to nothing:
    // the launcher closes at its next frame.
    if (end_signal_received) return;
    file_picker_failed = true;
    builtin_picker_open(model, request);
}

void request_file_picker(LauncherModel* model, const char* title, std::vector<std::string>&& filters,
                         const char* filter_label, std::function<void(const char*)>&& on_done) {
    FilePickerRequest r;
    r.kind = 0;
    r.title = title ? title : "";
    r.filters = std::move(filters);
    r.filter_label = filter_label ? filter_label : "";
    r.on_done = std::move(on_done);
    run_file_picker(model, r);
}

void request_save_import(LauncherModel* model) {
    request_file_picker(model, "Import SRAM save", {"*.srm", "*.sav"}, "Battery save (.srm .sav)",
                        [model](const char* chosen) {
                            if (chosen && *chosen) save_row_import(model, launcher_shell().game_running != 0, chosen);
                        });
}

void request_folder_picker(LauncherModel* model, const char* title, std::function<void(const char*)>&& on_done) {
    FilePickerRequest r;
    r.kind = 2;
    r.title = title ? title : "";
    r.on_done = std::move(on_done);
    run_file_picker(model, r);
}
