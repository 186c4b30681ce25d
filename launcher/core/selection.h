// Where the remembered selection is kept beside the executable. Tests point
// the executable's folder elsewhere; null goes back to /proc/self/exe.
#pragma once
#include <cstddef>

void zui_selection_set_exe_folder(const char* folder);
// The folder of the running executable (or the override); false when unknown.
bool zui_selection_exe_folder(char* out, size_t size);
