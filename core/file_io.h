// Crash-safe whole-file writes and whole-file reads, shared by every room that
// keeps files: saves, states, settings, binding files and the launcher's data.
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

// Reads a whole file into a new buffer the caller frees; null on failure, with
// *missing set when the file does not exist.
u8* file_read_whole(const char* path, size_t* size, bool* missing);
