// The BIOS file picker of the system page and the setup wizard: the host's
// patterns (or the plain image kinds), the stored path to start from, and the
// completion that checks the chosen file.
#include "launcher/ui/pickers/picker_completions.h"
#include "launcher/ui/pickers/picker_requests.h"

void build_bios_picker_request(FilePickerRequest& r, LauncherModel* m, const char* title, bool in_wizard) {
    r = FilePickerRequest{};
    r.kind = 0;
    r.title = (title && *title) ? title : "Select BIOS file";
    if (m && m->bios_patterns && m->bios_pattern_count > 0) {
        for (int i = 0; i < m->bios_pattern_count; ++i)
            if (m->bios_patterns[i]) r.filters.push_back(m->bios_patterns[i]);
        r.filter_label = m->bios_filter_label ? m->bios_filter_label : "BIOS image";
    } else {
        r.filters = {"*.bin", "*.rom"};
        r.filter_label = "BIOS image (.bin .rom)";
    }
    if (m && m->settings.bios_path[0]) r.start_path = m->settings.bios_path;
    r.in_wizard = in_wizard;
    r.on_done = completion_pick_bios(m);
}

void request_bios_picker(LauncherModel* m, const char* title, bool in_wizard) {
    if (!m) return;
    FilePickerRequest r;
    build_bios_picker_request(r, m, title, in_wizard);
    run_file_picker(m, r);
}
