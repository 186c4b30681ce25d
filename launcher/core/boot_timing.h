// Boot-timing marks: with PSX_LAUNCHER_BOOT_TIMING or TVQ_BOOT_TIMING set, each
// mark prints the time since the previous one and since the first on stderr.
#pragma once

// Decides on the first call whether timing is on (for the rest of the process).
void boot_mark(const char* label);
