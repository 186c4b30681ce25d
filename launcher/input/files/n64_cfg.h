// The 64-bit console's input.cfg: for the keyboard and the shared pad layout,
// two bindings {kind, code} per input, one "dev.input.slot=field" line each.
#pragma once
#include <cstddef>

constexpr int N64_CFG_DEVICES = 2;
constexpr int N64_CFG_INPUTS = 18;
constexpr int N64_CFG_SLOTS = 2;

enum N64CfgKind {
    N64_KIND_NONE = 0,
    N64_KIND_KEY = 1,
    N64_KIND_BUTTON = 2,
    N64_KIND_AXIS_POS = 3,
    N64_KIND_AXIS_NEG = 4,
    N64_KIND_JOYBTN = 5,
    N64_KIND_JOYAXIS_POS = 6,
    N64_KIND_JOYAXIS_NEG = 7,
};

struct N64CfgBinding {
    int kind;
    int code;
};

// A null or empty path means "input.cfg" beside the executable.
void n64_cfg_load(const char* path);
void n64_cfg_get(const char* path, int device, int input, int slot, int* kind, int* code);
void n64_cfg_set(const char* path, int device, int input, int slot, int kind, int code);
void n64_cfg_reset_device(const char* path, int device);
void n64_cfg_source_name(int kind, int code, char* out, size_t size);
const char* n64_cfg_input_name(int input);

// Lower-level steps, public for the tests and the fuzz targets.
void n64_cfg_read(const char* path);
bool n64_cfg_write(const char* path);
// Back to the defaults, not loaded (tests).
void n64_cfg_reset();
