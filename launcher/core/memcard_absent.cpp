// Stand-in for a build without the memory-card module: creating a card always
// fails, so the launcher leaves the slot as it was.
#include "launcher/core/memcard_blank.h"

int memcard_create_blank(const char*) { return -1; }
