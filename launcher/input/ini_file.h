// The two primitives behind every binding-file edit: a whole-file reader and a
// setter that changes one "key = value" line inside one section while every
// other line of the file is written back as it stood.
#pragma once
#include <cstddef>

// Reads a whole file into a new NUL-terminated buffer the caller frees with
// std::free; null (and *out_length 0) when it cannot be read.
char* binds_read_file(const char* path, size_t* out_length);

// Sets `key` in the first block of `section` to "key = value" (value null counts
// as empty): the live line is replaced, else a "#"-commented line of the key,
// else the line is inserted after the section's last non-blank line, else the
// section is appended. The file is replaced atomically. Refused (false, nothing
// written) when a text holds a line break, the line would exceed 767 characters
// or the section 95, or the file exists but cannot be read.
bool ini_set_value(const char* path, const char* section, const char* key, const char* value);
