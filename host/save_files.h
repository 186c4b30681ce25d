// Battery saves as raw files, the default save location beside the executable
// and the same-file check that keeps every save away from the content image.
// The whole-file reads and crash-safe writes they use are in core/file_io.h.
#pragma once
#include <cstddef>
#include <string>

#include "core/file_io.h"
#include "core/types.h"

// Says a refusal of a save on stderr, one line (`line` without its line
// feed), and copies it into `said` where one is given: for a caller that
// shows it where the player looks too (the window's box).
void save_refusal_say(const std::string& line, char* said = nullptr, size_t said_size = 0);
// Whether `path` names what a process holds open (/dev/stdout, /dev/fd/N,
// /proc/PID/fd/N) rather than a file: no place for a save, which is read back
// at the next start. Says so (save_refusal_say: "cannot use WHAT PATH: ...")
// when it does.
bool save_path_refused(const char* what, const char* path, char* said = nullptr, size_t said_size = 0);
// Loads a battery save into the board's save region; a missing file is
// success. A save that cannot be loaded is said (save_refusal_say).
bool battery_save_load(const char* path, u32 region, char* said = nullptr, size_t said_size = 0);
// Writes the board's current battery data of `region` to `path` atomically.
bool battery_save_write(const char* path, u32 region);
// "<exe folder>/saves/<content stem>.<extension>" into out (1,024 bytes); creates
// the saves folder. False with the reason in `why`.
constexpr size_t BATTERY_PATH_CAP = 1024;
bool battery_save_default_path(const char* content_path, const char* extension, char* out, char* why = nullptr,
                               size_t why_size = 0);

// True only when both paths resolve and name different files.
bool paths_differ(const char* a, const char* b);
// Whether the folder a save's path names is there, as its writer will find it;
// where not, says so on stderr ("WHAT PATH: its folder FOLDER is missing:
// REASON") and returns false. Asked before paths_differ, which cannot tell a
// missing folder from the content's own file.
bool save_folder_found(const char* what, const char* path);

// The executable's folder from /proc/self/exe, "." when the link cannot be read.
// False when the link is too long for the 899 bytes kept of it: a cut path would
// name some other folder.
constexpr size_t EXE_LINK_MAX = 899;
bool host_exe_folder(char* out, size_t cap);
// "<executable's folder>/config.ini", the settings file; "" when the folder
// cannot be read or the path would not fit.
const char* config_ini_path();
// The folder of the files kept beside the settings file `config` (the
// launcher's own), with its separator at the end ("" for a name without a
// folder): the folder `config` is named in; or, where `config` names a device
// (/dev/null) or what a process holds open (/dev/stdout, /dev/fd/N), whose
// folder is the system's and no player's, where the player's files live
// without one, the executable's folder. False when that does not fit `cap`.
bool player_files_folder(const char* config, char* out, size_t cap);
