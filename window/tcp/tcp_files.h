// The control port's files: what a path offers before anything is written or
// read (a regular file only, through no link another user placed, at most
// 64 MiB), and the writes themselves, through a temporary name and a rename.
// What is written has no size cap of its own: its size is the picture's or the
// state's.
// All of it runs in the command's handler, on the frame loop.
#pragma once
#include <cstddef>

#include "core/types.h"

constexpr size_t TCP_FILE_PATH_SIZE = 1024;   // paths of up to 1,023 characters
constexpr size_t TCP_FILE_LIMIT = 64u << 20;  // 64 MiB, as a save-state slot
// A refusal names the path: as long as the reply's quoted message may be (512
// bytes), less its command's name, so that the reason is not cut off.
constexpr size_t TCP_FILE_MESSAGE_SIZE = 448;

// Writing: true for a missing file, a regular file, or a link to one (or to
// where one is to be made) that the link rule follows (the link's target is
// written, so the link stays), links standing for folders on the way
// included. False, with the reason in message, for anything else; another
// user's link with a message naming it; *folder tells that the path names a
// folder (through a link or not). A folder that is missing is left for the
// write to fail on.
bool tcp_file_write_target(const char* path, bool* folder, char* message, size_t message_size);
// Reading: a regular file of 1..TCP_FILE_LIMIT bytes, links as for writing.
bool tcp_file_read_target(const char* path, char* message, size_t message_size);
// Writes the bytes as a file the user keeps (pictures, ring dumps): a
// temporary name, fsync and a rename, through trusted links only; an old file
// of this user's own keeps its mode.
bool tcp_file_write(const char* path, const void* data, size_t size);
