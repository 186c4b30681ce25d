// The 16-bit console's settings keys in its config.ini: read into the settings
// record before the launcher's model is built, and written back key by key, only
// where the user changed something, when the launcher closes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/core/launcher_records.h"

enum SnesConfigKind : int32_t {
    SNES_KIND_INT = 0,
    SNES_KIND_BOOL = 1,
    SNES_KIND_TEXT = 2,
    SNES_KIND_OUTPUT_METHOD = 3,
    SNES_KIND_VSYNC = 4,
    SNES_KIND_ASPECT = 5,
};

constexpr int32_t SNES_NO_OPTION = -1;

struct SnesConfigField {
    const char* section;
    const char* key;
    size_t offset;          // of the field in LauncherSettings
    size_t size;            // of the field in bytes
    int32_t option_offset;  // of the description's int32 option flag, or SNES_NO_OPTION
    SnesConfigKind kind;
    int32_t min;
    int32_t max;
};

constexpr int SNES_CONFIG_FIELD_COUNT = 26;
extern const SnesConfigField snes_config_fields[SNES_CONFIG_FIELD_COUNT];

bool zui_str_iequal(const char* a, const char* b);
bool zui_is_16bit_console(const ZindelLauncherCGameDesc* desc);

void snes_config_load(LauncherSettings* settings, const ZindelLauncherCGameDesc* desc);
void snes_config_save(const LauncherSettings* live, const LauncherSettings* snapshot,
                      const ZindelLauncherCGameDesc* desc);
