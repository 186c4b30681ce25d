// The pad layouts of the four consoles that keep their pads in input.ini, and
// the per-console entry points that spare the binding adapters the layout.
#include "launcher/input/files/pad_layouts.h"

#include <cstring>

#include "launcher/input/binds_io.h"

namespace {

// Names and defaults are paired by position in each of these tables, and that position is the
// `input` number the entry points take. Here input 6, "l", starts on "leftshoulder" and input 9,
// "select", on "back". Moving an entry in one array means moving its partner, and the four
// directions must stay together because the spec marks them as one run.
const char* const gba_keys[] = {"up", "down", "left", "right", "a", "b", "l", "r", "start", "select"};
const char* const gba_defaults[] = {"dpup", "dpdown",       "dpleft",        "dpright", "a",
                                    "b",    "leftshoulder", "rightshoulder", "start",   "back"};

// clang-format off
const char* const psx_keys[] = {"up",    "down",    "left",    "right",    "triangle", "circle",
                                "cross", "square",  "l1",      "l2",       "r1",       "r2",
                                "l3",    "r3",      "start",   "select",   "ls_up",    "ls_down",
                                "ls_left", "ls_right", "rs_up", "rs_down", "rs_left",  "rs_right"};
// clang-format on
const char* const psx_defaults[] = {
    "dpup",         "dpdown",      "dpleft",        "dpright",      "y",         "b",          "a",       "x",
    "leftshoulder", "lefttrigger", "rightshoulder", "righttrigger", "leftstick", "rightstick", "start",   "back",
    "lefty-",       "lefty+",      "leftx-",        "leftx+",       "righty-",   "righty+",    "rightx-", "rightx+"};
// These prefixes match inputs 16 to 23 of psx_keys, "ls_up" to "rs_right". The spec carries no
// count for this list, so the closing nullptr is what ends it.
const char* const psx_sticks[] = {"ls_", "rs_", nullptr};

// Select and start sit at 4 and 5, ahead of the face buttons, unlike in the GBA table, so an input
// number from one console means nothing on another.
const char* const snes_keys[] = {"up", "down", "left", "right", "select", "start", "a", "b", "x", "y", "l", "r"};
// The face buttons are crossed on purpose: SDL names them by the Xbox layout, where "a" is the
// bottom button, while the SNES has B there. Input 6, "a", therefore starts on SDL "b", and "x" on
// SDL "y", which keeps each button in its physical place.
const char* const snes_defaults[] = {"dpup", "dpdown", "dpleft", "dpright", "back",         "start",
                                     "b",    "a",      "y",      "x",       "leftshoulder", "rightshoulder"};

// clang-format off
const char* const n64_keys[] = {"a",        "b",        "z",       "start",    "dpad_up",  "dpad_down",
                                "dpad_left", "dpad_right", "l",     "r",        "c_up",     "c_down",
                                "c_left",   "c_right",  "stick_up", "stick_down", "stick_left", "stick_right"};
// The sign at the end of an axis name picks one half of its travel. SDL's Y axes grow downwards,
// so "c_up" starts on "righty-" and "stick_down" on "lefty+".
const char* const n64_defaults[] = {"a",       "b",       "lefttrigger+", "start",  "dpup",    "dpdown",
                                    "dpleft",  "dpright", "leftshoulder", "rightshoulder", "righty-", "righty+",
                                    "rightx-", "rightx+", "lefty-",  "lefty+",  "leftx-",  "leftx+"};
// clang-format on

const char disc_header[] =
    "; Morvane input mapping. PSX buttons are active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n";

// Holds just comment lines and a closing blank line, whereas disc_header also brings a
// [controller] section with live values.
const char snes_header[] =
    "; Quillet input mapping. A SNES button is active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>],\n"
    "; keyed by SDL joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n";

// The three escaped bytes are a UTF-8 dash. The space after \x94 has to stay, because a hex escape
// swallows every hex digit that follows it.
const char n64_header[] =
    "; Ostrel input mapping. An N64 input is active when its listed source is\n"
    "; pressed. Per-device overrides live in [mapping.<guid>], keyed by SDL\n"
    "; joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "; Keyboard binds are NOT here \xE2\x80\x94 they stay in the runners' own input.cfg.\n"
    "\n";

// One row of the lookup in psx_pad_alias; several aliases may share a target, as "l1" and "lb" do.
struct Alias {
    // Must be lower case and at most 23 characters, or the lookup can't match it.
    const char* alias;
    const char* sdl;
};
// clang-format off
const Alias pad_aliases[] = {
    {"dpadup", "dpup"},   {"dpaddown", "dpdown"},   {"dpadleft", "dpleft"},     {"dpadright", "dpright"},
    {"a", "a"},           {"b", "b"},               {"x", "x"},                 {"y", "y"},
    {"back", "back"},     {"start", "start"},       {"guide", "guide"},         {"l1", "leftshoulder"},
    {"lb", "leftshoulder"}, {"r1", "rightshoulder"}, {"rb", "rightshoulder"},   {"l2", "lefttrigger"},
    {"r2", "righttrigger"}, {"l3", "leftstick"},     {"r3", "rightstick"},
};
// clang-format on

const int remap[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};

}  // namespace

// The values fill PadBindsSpec by position, so a field added in the middle of the struct shifts
// them all. The header's extern declarations must be seen first, since a namespace-scope const
// would otherwise be private to this source.
const PadBindsSpec pad_spec_gba = {gba_keys, gba_defaults, 10, 4, 20, 0, nullptr, nullptr, 0};
// Its 24 inputs fill PAD_BINDS_MAX_KEYS exactly, leaving no room for another. The width of 9 is
// one more than the longest names, such as "triangle"; 0 would give at least 11.
const PadBindsSpec pad_spec_psx = {psx_keys, psx_defaults, 24, 4, 10, 9, disc_header, psx_sticks, 0};
const PadBindsSpec pad_spec_snes = {snes_keys, snes_defaults, 12, 4, 10, 0, snes_header, nullptr, 0};
// The direction run starts at 4 because a, b, z and start come first, so it covers inputs 4 to 7,
// "dpad_up" to "dpad_right", and leaves out the C buttons and the stick.
const PadBindsSpec pad_spec_n64 = {n64_keys, n64_defaults, 18, 4, 15, 0, n64_header, nullptr, 4};

// Defines the functions that KESTROVA_PAD_FAMILY declares, each passing the console's spec ahead
// of its own arguments: psx_pads_device_count(path) becomes pad_binds_device_count(&pad_spec_psx,
// path). The two macros must change together, or a declared function has no definition to link to.
#define KESTROVA_PAD_FAMILY_IMPL(prefix, spec)                                                                        \
    PadBindsStore* prefix##_reload(const char* path) { return pad_binds_reload(&spec, path); }                        \
    void prefix##_binding_text(const char* path, const char* guid, int input, char* out, int out_size) {              \
        pad_binds_binding_text(&spec, path, guid, input, out, out_size);                                              \
    }                                                                                                                 \
    void prefix##_set_source(const char* path, const char* guid, int input, int type, int code, int direction) {      \
        pad_binds_set_source(&spec, path, guid, input, type, code, direction);                                        \
    }                                                                                                                 \
    void prefix##_reset_device(const char* path, const char* guid) { pad_binds_reset_device(&spec, path, guid); }     \
    void prefix##_note_device(const char* path, const char* guid, const char* name, int deadzone) {                   \
        pad_binds_note_device(&spec, path, guid, name, deadzone);                                                     \
    }                                                                                                                 \
    void prefix##_store_device(const char* path, const char* guid, const char* name, int name_custom, int deadzone) { \
        pad_binds_store_device(&spec, path, guid, name, name_custom, deadzone);                                       \
    }                                                                                                                 \
    void prefix##_rename_device(const char* path, const char* guid, const char* name) {                               \
        pad_binds_rename_device(&spec, path, guid, name);                                                             \
    }                                                                                                                 \
    void prefix##_forget_device(const char* path, const char* guid) { pad_binds_forget_device(&spec, path, guid); }   \
    int prefix##_device_count(const char* path) { return pad_binds_device_count(&spec, path); }                       \
    int prefix##_device_at(const char* path, int n, char* guid_out, int guid_size, char* name_out, int name_size) {   \
        return pad_binds_device_at(&spec, path, n, guid_out, guid_size, name_out, name_size);                         \
    }                                                                                                                 \
    void prefix##_device_name(const char* path, const char* guid, char* out, int size) {                              \
        pad_binds_device_name(&spec, path, guid, out, size);                                                          \
    }                                                                                                                 \
    int prefix##_device_name_is_custom(const char* path, const char* guid) {                                          \
        return pad_binds_device_name_is_custom(&spec, path, guid);                                                    \
    }                                                                                                                 \
    int prefix##_device_deadzone(const char* path, const char* guid) {                                                \
        return pad_binds_device_deadzone(&spec, path, guid);                                                          \
    }

// These lines must stay outside the unnamed namespace, or the functions would not be the ones the
// header declares. The GBA has no family, so its spec is passed to the pad_binds functions
// directly.
KESTROVA_PAD_FAMILY_IMPL(psx_pads, pad_spec_psx)
KESTROVA_PAD_FAMILY_IMPL(snes_pads, pad_spec_snes)
KESTROVA_PAD_FAMILY_IMPL(n64_pads, pad_spec_n64)

void n64_pads_input_ini_path(const char* base_path, char* out, size_t size) {
    // A base of "cfg/input.cfg" gives "cfg/input.ini".
    path_beside(base_path, "input.ini", out, size);
}

const char* psx_pad_alias(const char* name) {
    // The limit of 23 leaves room for the terminator in lower[24], and the null test has to come
    // before strlen.
    if (!name || !*name || std::strlen(name) > 23) return nullptr;
    char lower[24];
    size_t n = 0;
    for (; name[n]; ++n) lower[n] = binds_lower(name[n]);
    lower[n] = '\0';
    // Only whole names match: "LB" is lowered to "lb" and gives "leftshoulder", while "lbx" gives
    // nothing. The result points to a string literal, so the caller must not free it.
    for (const Alias& a : pad_aliases)
        if (std::strcmp(lower, a.alias) == 0) return a.sdl;
    // SDL's own names count as unknown unless the table lists them: "a" is found, but
    // "leftshoulder" is not.
    return nullptr;
}

// The result indexes psx_keys. Positions 0 to 3 are the directions and map to themselves, 4 gives
// 6 ("cross"), 10 gives 5 ("circle") and 11 gives 4 ("triangle").
int psx_pad_remap_index(int position) { return position >= 0 && position < 12 ? remap[position] : -1; }

// The arrays take their size from their entries, so a forgotten name or default stops the build
// here instead of leaving the store to read past the end. The numbers repeat each spec's key_count
// and must change with it; the order of entries is not checked.
static_assert(sizeof gba_keys / sizeof *gba_keys == 10 && sizeof gba_defaults / sizeof *gba_defaults == 10);
static_assert(sizeof psx_keys / sizeof *psx_keys == 24 && sizeof psx_defaults / sizeof *psx_defaults == 24);
static_assert(sizeof snes_keys / sizeof *snes_keys == 12 && sizeof snes_defaults / sizeof *snes_defaults == 12);
static_assert(sizeof n64_keys / sizeof *n64_keys == 18 && sizeof n64_defaults / sizeof *n64_defaults == 18);
