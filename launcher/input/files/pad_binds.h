// The pad binding store: the launcher's copy of one console's input.ini (a
// global [mapping], remembered pads in [gamepads] and one [mapping.<guid>]
// layout per pad), bound to a spec, written back whole after every change.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int ZUI_PAD_MAX_STORES = 4;
constexpr int PAD_BINDS_MAX_DEVICES = 16;
constexpr int PAD_BINDS_MAX_KEYS = 24;
constexpr int PAD_BINDS_SOURCE_SIZE = 48;
constexpr int PAD_BINDS_PATH_SIZE = 1024;

struct PadBindsSpec {
    const char* const* keys;            // input names as written, lower case, in file order
    const char* const* defaults;        // default source per input (null or "" = unbound)
    int32_t key_count;                  // only the first 24 are used
    int32_t direction_key_count;        // run checked by the duplicate fix
    int32_t default_deadzone;           // percent, for a newly remembered pad
    int32_t key_column_width;           // 0 = longest name, at least 11
    const char* header;                 // comment text of a new file (null = none)
    const char* const* stick_prefixes;  // null-terminated; a file without them is rewritten
    int32_t first_direction_key;        // negative counts as 0
};

struct PadBindsDevice {
    char guid[40];
    char name[64];
    int32_t name_custom;
    int32_t deadzone;
    char mapping[PAD_BINDS_MAX_KEYS][PAD_BINDS_SOURCE_SIZE];
    int32_t used;
};

struct PadBindsStore {
    const PadBindsSpec* spec;
    char mapping[PAD_BINDS_MAX_KEYS][PAD_BINDS_SOURCE_SIZE];
    PadBindsDevice devices[PAD_BINDS_MAX_DEVICES];
    int32_t loaded;
    char path[PAD_BINDS_PATH_SIZE];
};

// A null path means "input.ini" in the executable's folder.
PadBindsStore* pad_binds_open(const PadBindsSpec* spec, const char* path);
PadBindsStore* pad_binds_reload(const PadBindsSpec* spec, const char* path);
void pad_binds_note_device(const PadBindsSpec* spec, const char* path, const char* guid, const char* name,
                           int deadzone);
void pad_binds_store_device(const PadBindsSpec* spec, const char* path, const char* guid, const char* name,
                            int name_custom, int deadzone);
void pad_binds_rename_device(const PadBindsSpec* spec, const char* path, const char* guid, const char* name);
void pad_binds_forget_device(const PadBindsSpec* spec, const char* path, const char* guid);
void pad_binds_binding_text(const PadBindsSpec* spec, const char* path, const char* guid, int input, char* out,
                            int out_size);
// type 1: SDL controller button `code`; type 2: axis `code` in `direction`; else unbound.
void pad_binds_set_source(const PadBindsSpec* spec, const char* path, const char* guid, int input, int type, int code,
                          int direction);
void pad_binds_reset_device(const PadBindsSpec* spec, const char* path, const char* guid);
int pad_binds_device_count(const PadBindsSpec* spec, const char* path);
int pad_binds_device_at(const PadBindsSpec* spec, const char* path, int n, char* guid_out, int guid_size,
                        char* name_out, int name_size);
void pad_binds_device_name(const PadBindsSpec* spec, const char* path, const char* guid, char* out, int size);
int pad_binds_device_name_is_custom(const PadBindsSpec* spec, const char* path, const char* guid);
int pad_binds_device_deadzone(const PadBindsSpec* spec, const char* path, const char* guid);

// "<folder of base_path>/<file_name>"; the file name alone when the base has no
// "/", and beside the executable when the base is null. Empty when it does not fit.
void path_beside(const char* base_path, const char* file_name, char* out, size_t size);

// Lower-level steps, public for the tests and the fuzz targets.
void pad_binds_load(PadBindsStore* store, const char* path);
bool pad_binds_save(PadBindsStore* store, const char* path);
bool pad_binds_fix_duplicates(const PadBindsSpec* spec, char (*mapping)[PAD_BINDS_SOURCE_SIZE]);
// Frees all four stores (tests).
void pad_binds_reset();
