// The four consoles whose pads live in an input.ini store, and the entry points
// that bind the store's operations to the disc, 16-bit and 64-bit consoles.
#pragma once
#include <cstddef>

#include "launcher/input/files/pad_binds.h"

extern const PadBindsSpec pad_spec_gba;
extern const PadBindsSpec pad_spec_psx;
extern const PadBindsSpec pad_spec_snes;
extern const PadBindsSpec pad_spec_n64;

#define KESTROVA_PAD_FAMILY(prefix)                                                                                  \
    PadBindsStore* prefix##_reload(const char* path);                                                                \
    void prefix##_binding_text(const char* path, const char* guid, int input, char* out, int out_size);              \
    void prefix##_set_source(const char* path, const char* guid, int input, int type, int code, int direction);      \
    void prefix##_reset_device(const char* path, const char* guid);                                                  \
    void prefix##_note_device(const char* path, const char* guid, const char* name, int deadzone);                   \
    void prefix##_store_device(const char* path, const char* guid, const char* name, int name_custom, int deadzone); \
    void prefix##_rename_device(const char* path, const char* guid, const char* name);                               \
    void prefix##_forget_device(const char* path, const char* guid);                                                 \
    int prefix##_device_count(const char* path);                                                                     \
    int prefix##_device_at(const char* path, int n, char* guid_out, int guid_size, char* name_out, int name_size);   \
    void prefix##_device_name(const char* path, const char* guid, char* out, int size);                              \
    int prefix##_device_name_is_custom(const char* path, const char* guid);                                          \
    int prefix##_device_deadzone(const char* path, const char* guid);

KESTROVA_PAD_FAMILY(psx_pads)
KESTROVA_PAD_FAMILY(snes_pads)
KESTROVA_PAD_FAMILY(n64_pads)
#undef KESTROVA_PAD_FAMILY

// input.ini beside the 64-bit console's input.cfg.
void n64_pads_input_ini_path(const char* base_path, char* out, size_t size);
// SDL controller name of a disc-console pad alias ("LB" -> "leftshoulder"), or null.
const char* psx_pad_alias(const char* name);
// Disc-console input index of a capture position 0..11, else -1.
int psx_pad_remap_index(int position);
