// libFuzzer target for the launcher's config.ini readers: the [KeyMap] hotkey
// labels read at start-up, the [GamepadMap] lists and the [Controller.<guid>]
// profile values. Every label and name stays a terminated text of its size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "launcher/core/console_profiles.h"
#include "launcher/input/binds.h"
#include "tests/fuzz/bindfile_fuzz_rig.h"

namespace {
void require_text(const char* text, size_t size) {
    if (std::memchr(text, '\0', size) == nullptr) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string config = bindfile_fuzz::path("a.ini");
    std::string keybinds = bindfile_fuzz::path("b.ini");
    bindfile_fuzz::write_file(config, data, size);
    std::unique_ptr<LauncherModel> m(new LauncherModel{});
    m->profile = launcher_profile_by_id("gb");
    binds_init(m.get(), config.c_str(), keybinds.c_str());
    for (int i = 0; i < BINDS_HOTKEY_COUNT; ++i) require_text(binds_hotkey_label(i), LAUNCHER_LABEL_SIZE);
    for (int player = 0; player < 3; ++player) {
        char map[BINDS_SNES_MAP][BINDS_SNES_NAME];
        binds_snes_read_map(player, map);
        for (auto& name : map) {
            require_text(name, sizeof name);
            char label[LAUNCHER_LABEL_SIZE];
            binds_snes_pad_name_label(name, label, sizeof label);
            require_text(label, sizeof label);
        }
    }
    static const char* const guids[] = {"030000005e0400008e02000010010000", "abc", "x]"};
    for (const char* guid : guids) {
        char value[8];
        bool found = binds_snes_read_profile_value(guid, "Name", value, sizeof value);
        if (found != (value[0] != '\0')) std::abort();
    }
    return 0;
}
