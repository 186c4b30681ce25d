// Whole-file reads and crash-safe whole-file writes, battery saves as raw files,
// the default save location beside the executable and the same-file check that
// keeps every save away from the content image.
#pragma once
#include <cstddef>
#include <string>

#include "core/types.h"

// Writes `length` bytes so that `path` afterwards holds either its old contents
// or exactly the new ones (temporary name, fsync, rename).
bool cyc_write_file_atomic(const char* path, const void* data, size_t length);
// The same for a file the user keeps and may have linked elsewhere or given
// other permission bits: a symbolic link is followed and its target replaced,
// and the new file takes the old one's permission bits (0600 for a new file).
bool cyc_write_file_keeping(const char* path, const void* data, size_t length);
// The file a path names once its symbolic links are followed (the path itself
// when it is no link, also when the target does not exist yet).
bool file_link_target(const char* path, std::string* out);

// Removes what the atomic writes of a run that is gone left in `folder`:
// regular files named "<name>.tmp-<pid>-<n>" (any name when `name` is null)
// whose process no longer exists. Returns how many were removed.
int stale_temporaries_remove(const char* folder, const char* name);
// The same for one file's own temporaries, beside it and beside its link target.
int stale_temporaries_remove_for(const char* path);

// Loads a battery save into the board's save region; a missing file is success.
bool battery_save_load(const char* path, u32 region);
// Writes the board's current battery data of `region` to `path` atomically.
bool battery_save_write(const char* path, u32 region);
// "<exe folder>/saves/<content stem>.<extension>" into out (1,024 bytes); creates
// the saves folder.
constexpr size_t BATTERY_PATH_CAP = 1024;
bool battery_save_default_path(const char* content_path, const char* extension, char* out);

// True only when both paths resolve and name different files.
bool paths_differ(const char* a, const char* b);

// Reads a whole file into a new buffer the caller frees; null on failure, with
// *missing set when the file does not exist.
u8* file_read_whole(const char* path, size_t* size, bool* missing);

// The executable's folder from /proc/self/exe, "." when the link cannot be read.
// False when the link is too long for the 899 bytes kept of it: a cut path would
// name some other folder.
constexpr size_t EXE_LINK_MAX = 899;
bool host_exe_folder(char* out, size_t cap);
