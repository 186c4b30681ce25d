// Crash-safe whole-file writes and whole-file reads, shared by every room that
// keeps files: saves, states, settings, binding files and the launcher's data.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "core/types.h"

// The largest settings or binding file read: anything bigger is no such file.
constexpr u64 FILE_SETTINGS_LIMIT = 1u << 20;

// Writes `length` bytes so that `path` afterwards holds either its old contents
// or exactly the new ones (temporary name, fsync, rename). The temporary is made
// in the path's folder without following any link, and a link at `path` is
// replaced, never followed.
bool cyc_write_file_atomic(const char* path, const void* data, size_t length);
// The same for the file `name` in the open folder `folder_fd`.
bool cyc_write_file_atomic_at(int folder_fd, const char* name, const void* data, size_t length);
// The same for a file the user keeps and may have linked elsewhere or given
// other permission bits or another owner: a link is followed where it is
// trusted (see file_target_find) and its target replaced; the new file takes
// the old one's permission bits and, where this process may give it, its owner
// and group (`new_mode` for a file that did not exist). A refusal is written to
// `why` (a link not followed names the link).
bool cyc_write_file_keeping(const char* path, const void* data, size_t length, char* why = nullptr, size_t why_size = 0,
                            unsigned new_mode = 0600);
// The same for a saved file (battery and disk saves, states): through a
// trusted link as above, but the file is the temporary as made, mode 0600 and
// this process's own, whatever stood there before.
bool cyc_write_file_saved(const char* path, const void* data, size_t length, char* why = nullptr, size_t why_size = 0);

// Where a path really leads, one part and one trusted link at a time. A link,
// for the file or for any folder on the way, is followed only when it belongs
// to this process's user, or to the owner of its folder while that folder is
// not world-writable: the system's own protected-links rule, applied before
// anything is opened, so that no other user's link placed in a shared folder
// chooses which file is written or read. `folder_fd` is the open folder the
// file's `name` is in (opened for paths only; the caller closes it); `exists`
// says whether the name is there, and `st` describes it (never a link).
struct FileTarget {
    int folder_fd = -1;
    std::string folder;
    std::string name;
    bool exists = false;
    struct stat st = {};
    int links = 0;              // how many links stood for the file itself
    bool link_refused = false;  // failed on a link it may not follow
    // The name is the system's link to a pipe or socket a process holds open
    // (/proc/<pid>/fd/N, where /dev/stderr leads): it has no path, and only an
    // open through the link reaches it.
    bool open_file_link = false;
};
bool file_target_find(const char* path, FileTarget* out, char* why, size_t why_size);
// The same, making each missing folder on the way (as mkdir does) where the
// walk stands: never through a link the walk would not follow.
bool file_target_make(const char* path, FileTarget* out, char* why, size_t why_size);
// The path a found file is shown by: its folder as the walk saw it, and its name.
std::string file_target_path(const FileTarget& t);
// Opens a file the user keeps for reading through file_target_find, without
// waiting (a FIFO would block), regular files of at most `limit` bytes only.
// -1 on refusal with errno set (ENOENT when missing) and the reason in `why`.
int file_open_kept(const char* path, u64 limit, struct stat* st, char* why, size_t why_size);
// Opens what stands at a path the user names for writing, as "w" opens it
// (truncated, made 0666 less the umask when missing; a FIFO or a device
// included), once file_target_find has found it: a link another user placed
// in a shared folder is refused. -1 with errno set and the reason in `why`.
int file_open_kept_for_writing(const char* path, char* why = nullptr, size_t why_size = 0);
// The file a path names once its symbolic links are followed (the path itself
// when it is no link, also when the target does not exist yet).
bool file_link_target(const char* path, std::string* out);

// Creates the file `path` names afresh and returns a descriptor open for
// writing, or -1 with errno set. The file is made under a new temporary name
// beside it (exclusively, never through a link, mode 0600) and then renamed to
// `path`, so whatever stood at that name, a link included, is replaced: never
// followed, never truncated. For files written by name in a folder that may be
// shared.
int file_create_fresh(const char* path);
// The same for the file `name` in the open folder `folder_fd`: for a writer
// that holds its folder, which no rename or link swapped in later can redirect.
int file_create_fresh_at(int folder_fd, const char* name);

// Opens an outside file for reading without waiting and takes only a regular
// file of at most `limit` bytes: -1 otherwise, with errno set (ENOENT when it is
// missing, EISDIR for a folder, EINVAL for another kind, EFBIG when too large)
// and the reason in `why`.
int file_open_regular(const char* path, u64 limit, struct stat* st, char* why, size_t why_size);
// Reads a whole file (as file_open_regular takes it) into a new buffer the
// caller frees; null on failure, with *missing set when the file does not exist
// and the reason in `why`.
u8* file_read_whole(const char* path, size_t* size, bool* missing, u64 limit = FILE_SETTINGS_LIMIT, char* why = nullptr,
                    size_t why_size = 0);
// The same for a file the user keeps, opened as file_open_kept opens it: no
// link is followed that file_target_find would not follow (*missing is then
// false and errno EACCES).
u8* file_read_kept(const char* path, size_t* size, bool* missing, u64 limit = FILE_SETTINGS_LIMIT, char* why = nullptr,
                   size_t why_size = 0);
// The whole of a file read as file_read_whole reads it (or, with `kept`, as
// file_read_kept does), as a stream over a copy of its bytes that fclose frees:
// for the readers that take an outside file line by line. Null as those fail.
FILE* file_read_stream(const char* path, bool kept, bool* missing, u64 limit = FILE_SETTINGS_LIMIT,
                       char* why = nullptr, size_t why_size = 0);
