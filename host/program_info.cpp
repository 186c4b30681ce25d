// The program's identity values; the entry (app/main.cpp) fills in the game
// build's own before the run starts.
#include "host/program_info.h"

const char runtime_version[] = "0.1.0";
const char* runtime_default_content = nullptr;
const char* runtime_supported_image_sha256 = nullptr;
