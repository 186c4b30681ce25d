// libFuzzer target for the pad binding store's reader: any input.ini opens into
// a store without fault, and what the store writes opens into the same store.
// The first byte picks one of the four consoles' specs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/input/files/pad_layouts.h"
#include "tests/fuzz/bindfile_fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const PadBindsSpec* const specs[] = {&pad_spec_gba, &pad_spec_psx, &pad_spec_snes, &pad_spec_n64};
    if (size == 0) return 0;
    const PadBindsSpec* spec = specs[data[0] & 3];
    std::string a = bindfile_fuzz::path("a.ini"), b = bindfile_fuzz::path("b.ini");
    bindfile_fuzz::write_file(a, data + 1, size - 1);
    unlink(b.c_str());
    pad_binds_reset();
    PadBindsStore* first = pad_binds_open(spec, a.c_str());
    if (!first) std::abort();
    static PadBindsStore kept;
    std::memcpy(&kept, first, sizeof kept);
    if (!pad_binds_save(first, b.c_str())) std::abort();
    pad_binds_reset();
    PadBindsStore* again = pad_binds_open(spec, b.c_str());
    if (!again) std::abort();
    // Text fields compare as texts: bytes after the terminator are not data.
    auto same_mapping = [](const char(*x)[PAD_BINDS_SOURCE_SIZE], const char(*y)[PAD_BINDS_SOURCE_SIZE]) {
        for (int i = 0; i < PAD_BINDS_MAX_KEYS; ++i)
            if (std::strcmp(x[i], y[i]) != 0) return false;
        return true;
    };
    bool same = same_mapping(kept.mapping, again->mapping);
    if (!same) std::fprintf(stderr, "the global mapping differs after a round trip\n");
    // Pads are matched by GUID: [gamepads] lists only named pads, so a named pad
    // may come back ahead of an unnamed one.
    int kept_count = 0, again_count = 0;
    for (int i = 0; i < PAD_BINDS_MAX_DEVICES; ++i) {
        kept_count += kept.devices[i].used ? 1 : 0;
        again_count += again->devices[i].used ? 1 : 0;
    }
    same = same && kept_count == again_count;
    for (int i = 0; i < PAD_BINDS_MAX_DEVICES && same; ++i) {
        const PadBindsDevice& x = kept.devices[i];
        if (!x.used) continue;
        const PadBindsDevice* match = nullptr;
        for (const PadBindsDevice& y : again->devices)
            if (y.used && std::strcmp(x.guid, y.guid) == 0) match = &y;
        same = match && std::strcmp(x.name, match->name) == 0 && x.name_custom == match->name_custom &&
               x.deadzone == match->deadzone && same_mapping(x.mapping, match->mapping);
        if (!same) std::fprintf(stderr, "pad %s differs after a round trip\n", x.guid);
    }
    if (!same) std::abort();
    pad_binds_reset();
    return 0;
}
