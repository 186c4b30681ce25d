// The desktop's own open, save and folder dialogs, got by running zenity or
// kdialog as a child and reading the chosen path from its standard output.
// Plain functions without state: every call reads PATH and the desktop afresh.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// 1 chosen (copied into the caller's buffer), 0 cancelled or refused, -1 failed.
using PickerResult = int;

extern const char* const picker_env_strip_prefixes[28];

bool picker_native_available();
PickerResult picker_open_file(const char* title, const char* const* patterns, int count, const char* filter_name,
                              char* out, size_t size);
PickerResult picker_save_file(const char* title, const char* const* patterns, int count, const char* filter_name,
                              char* out, size_t size);
PickerResult picker_select_folder(const char* title, const char* start_folder, char* out, size_t size);
PickerResult picker_select_folder_default(const char* title, char* out, size_t size);
bool picker_open_file_ok(const char* title, const char* const* patterns, int count, const char* filter_name, char* out,
                         size_t size);
bool picker_save_file_ok(const char* title, const char* const* patterns, int count, const char* filter_name, char* out,
                         size_t size);
bool picker_select_folder_default_ok(const char* title, char* out, size_t size);
bool picker_select_game_file(char* out, size_t size);
// False when ZINDEL_UI_PICKER_SELFTEST leaves it off; otherwise prints its
// three lines on standard output and returns true.
bool picker_selftest();

// The pieces, for the tests.
enum PickerKind : int32_t { PICKER_KIND_OPEN = 0, PICKER_KIND_SAVE = 1, PICKER_KIND_FOLDER = 2 };
// The absolute path of an executable name on PATH (empty fields skipped).
bool picker_find_program(const char* name, std::string* path_out);
bool picker_kde_like_desktop();
// Patterns joined by spaces into at most 255 characters; a pattern that does
// not fit whole is dropped with those after it; "*" when nothing is left.
std::string picker_join_patterns(const char* const* patterns, int count);
// kdialog reads a leading '-' as an option, so such patterns are left out.
std::string picker_join_patterns_kdialog(const char* const* patterns, int count);
std::vector<std::string> picker_zenity_args(PickerKind kind, const char* title, const char* const* patterns, int count,
                                            const char* filter_name, const char* start_folder);
std::vector<std::string> picker_kdialog_args(PickerKind kind, const char* title, const char* const* patterns, int count,
                                             const char* filter_name, const char* start_folder);
// Runs argv[0] found on PATH (never through a shell) and captures its answer.
PickerResult picker_spawn_capture(const std::vector<std::string>& argv, char* out, size_t size);
bool picker_check_chosen_file(const char* path, const char* const* patterns, int count);

// The warning box; SDL's simple message box unless a test sets its own.
using PickerMessageBoxFn = void (*)(const char* title, const char* message);
void picker_set_message_box_hook(PickerMessageBoxFn fn);
void picker_message_box(const char* title, const char* message);

constexpr const char* PICKER_TYPE_REFUSED_MESSAGE =
    "That file type is not allowed for this picker.\nPlease choose a file matching the filter (for PlayStation "
    "discs, select the .cue sheet).";
constexpr const char* PICKER_TOO_LONG_MESSAGE = "The chosen path is too long.";
