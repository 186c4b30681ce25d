// Creating a blank memory card: the launcher's ports call it, the memory-card
// module provides it.
#pragma once

// Creates a new, formatted, empty card image at path with an exclusive create.
// 0 on success; -1 for a null or empty path, an existing file, or any failure.
int memcard_create_blank(const char* path);
