// Content picker requests: the title, the host's or the console's patterns
// and a start file (the selected content, else ZINDEL_DISC_HINT).
#include "launcher/ui/pickers/content_pickers.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "launcher/ui/pickers/picker_completions.h"

namespace {

bool regular_file(const char* path) {
    std::error_code ec;
    return path && *path && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

void build_game_picker_request(FilePickerRequest& out, LauncherModel* model, const char* title,
                               const char* const* patterns, int32_t count, const char* filter_label, bool in_wizard) {
    out = FilePickerRequest{};
    out.title = title && *title ? title : "Select game file";
    if (patterns)
        for (int32_t i = 0; i < count; ++i)
            if (patterns[i]) out.filters.push_back(patterns[i]);
    if (filter_label) out.filter_label = filter_label;
    const char* hint = std::getenv("ZINDEL_DISC_HINT");
    if (model && regular_file(model->content_path))
        out.start_path = model->content_path;
    else if (regular_file(hint))
        out.start_path = hint;
    out.in_wizard = in_wizard;
}

void request_rom_picker(LauncherModel* model, const char* title, const char* const* patterns, int32_t count,
                        const char* filter_label, bool in_wizard) {
    FilePickerRequest r;
    build_game_picker_request(r, model, title, patterns, count, filter_label, in_wizard);
    r.on_done = completion_identify_content(model);
    run_file_picker(model, r);
}

void request_content_picker(LauncherModel* model) {
    const char* noun = model && model->content_noun && *model->content_noun ? model->content_noun : "ROM";
    char title[64];
    std::snprintf(title, sizeof title, "Select %s", noun);
    const char* const* patterns = nullptr;
    int32_t count = 0;
    const char* label = nullptr;
    if (model && model->content_patterns && model->content_pattern_count > 0) {
        patterns = model->content_patterns;
        count = model->content_pattern_count;
        label = model->content_filter_label;
    } else if (model && model->profile && model->profile->patterns && model->profile->pattern_count > 0) {
        patterns = model->profile->patterns;
        count = model->profile->pattern_count;
        label = model->profile->filter_label;
    }
    request_rom_picker(model, title, patterns, count, label, false);
}
