// The built-in console profiles and the choice of one by the host's system
// name. Each row is a separate constant object; the launcher never changes them.
#include "launcher/core/console_profiles.h"

#include <cstring>

namespace {

// The profiles are laid out as tables, one console a block.
// clang-format off

#define BTN(n, i) {n, i}

// Shared by the smsgg, nds and snes profiles, so a change to a name or its place reaches all
// three. Each index equals the row's position, which keeps lookups by index and walks in table
// order in step.
const LauncherButtonDef buttons_twelve[] = {
    BTN("Up", 0), BTN("Down", 1), BTN("Left", 2),  BTN("Right", 3),  BTN("A", 4),      BTN("B", 5),
    BTN("X", 6),  BTN("Y", 7),    BTN("L", 8),     BTN("R", 9),      BTN("Start", 10), BTN("Select", 11),
};
const LauncherButtonDef buttons_vb[] = {
    BTN("Left Up", 0),    BTN("Left Down", 1),   BTN("Left Left", 2),  BTN("Left Right", 3), BTN("Right Up", 4),
    BTN("Right Down", 5), BTN("Right Left", 6),  BTN("Right Right", 7), BTN("A", 8),         BTN("B", 9),
    BTN("L", 10),         BTN("R", 11),          BTN("Start", 12),     BTN("Select", 13),
};
// Serves gbc, gb and nes alike.
const LauncherButtonDef buttons_eight[] = {
    BTN("Up", 0), BTN("Down", 1), BTN("Left", 2), BTN("Right", 3),
    BTN("A", 4),  BTN("B", 5),    BTN("Start", 6), BTN("Select", 7),
};
// The first eight entries, Up to Start, are the whole 3-button pad, and X, Y, Z and Mode follow.
// That matches the counts 8 and 12 in types_genesis, so an entry moved across that border would
// change what the smaller pad has.
const LauncherButtonDef buttons_genesis[] = {
    BTN("Up", 0), BTN("Down", 1), BTN("Left", 2),  BTN("Right", 3), BTN("A", 4),  BTN("B", 5),
    BTN("C", 6),  BTN("Start", 7), BTN("X", 8),    BTN("Y", 9),     BTN("Z", 10), BTN("Mode", 11),
};
// Starts with A, B, Z and Start, not the d-pad, which begins at 4. This is why map_all_n64 opens
// with 4, 5, 6, 7 and comes to Start, index 3, only after the stick.
const LauncherButtonDef buttons_n64[] = {
    BTN("A", 0),           BTN("B", 1),           BTN("Z", 2),           BTN("Start", 3),
    BTN("D-Pad Up", 4),    BTN("D-Pad Down", 5),  BTN("D-Pad Left", 6),  BTN("D-Pad Right", 7),
    BTN("L", 8),           BTN("R", 9),           BTN("C-Up", 10),       BTN("C-Down", 11),
    BTN("C-Left", 12),     BTN("C-Right", 13),    BTN("Stick Up", 14),   BTN("Stick Down", 15),
    BTN("Stick Left", 16), BTN("Stick Right", 17),
};
const LauncherButtonDef buttons_gba[] = {
    BTN("Up", 0), BTN("Down", 1), BTN("Left", 2), BTN("Right", 3), BTN("A", 4),
    BTN("B", 5),  BTN("L", 6),    BTN("R", 7),    BTN("Start", 8), BTN("Select", 9),
};
// Uses all 24 indexes that a Map All order can hold: 0 to 15 are digital buttons, 16 to 19 the
// left stick and 20 to 23 the right stick.
const LauncherButtonDef buttons_psx[] = {
    BTN("Up", 0),              BTN("Down", 1),            BTN("Left", 2),             BTN("Right", 3),
    BTN("Triangle", 4),        BTN("Circle", 5),          BTN("Cross", 6),            BTN("Square", 7),
    BTN("L1", 8),              BTN("L2", 9),              BTN("R1", 10),              BTN("R2", 11),
    BTN("L3", 12),             BTN("R3", 13),             BTN("Start", 14),           BTN("Select", 15),
    BTN("L-Stick Up", 16),     BTN("L-Stick Down", 17),   BTN("L-Stick Left", 18),    BTN("L-Stick Right", 19),
    BTN("R-Stick Up", 20),     BTN("R-Stick Down", 21),   BTN("R-Stick Left", 22),    BTN("R-Stick Right", 23),
};
#undef BTN

// Takes the length from the array itself, so a row added to a table reaches its profile without a
// second edit. It needs a true array: on a pointer it would divide the pointer's size by the
// element's size and give a wrong number.
#define COUNT(a) int32_t(sizeof(a) / sizeof((a)[0]))

// Each row is the id, the name and the button count. The counts are typed by hand and have to
// follow buttons_genesis if that table changes.
const LauncherControllerType types_genesis[] = {{0, "3-Button", 8}, {1, "6-Button", 12}};
// A single type whose 24 is the full length of buttons_psx. Its id is 1 and not its position 0, so
// ids and positions must not be mixed up.
const LauncherControllerType types_psx[] = {{1, "Auto", 24}};

// Map All walks the buttons of the consoles with a binding screen of their own
// in pad order: the d-pad, the face buttons, the shoulders, then start and select.
const int32_t map_all_n64[LAUNCHER_MAP_ALL_STEPS] = {4,  5,  6,  7,  0,  1,  2,  8,  9,  10, 11, 12,
                                                     13, 14, 15, 16, 17, 3,  18, 19, 20, 21, 22, 23};
// The identity order fits because buttons_twelve is already laid out in pad order. Steps 12 to 23
// only fill the fixed length of 24: the snes table ends at index 11, so a walk has to stop at the
// profile's button count.
const int32_t map_all_snes[LAUNCHER_MAP_ALL_STEPS] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                      12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

// The section lists end in a null pointer because the profile stores no count for them. Leaving it
// out would send a walk past the end of the array.
const char* const sec_game_controller[] = {"game", "controller", nullptr};
const char* const sec_nds0[] = {"game", "controller", "identity", nullptr};
const char* const sec_n64_0[] = {"game", "controller", "tpak", nullptr};
const char* const sec_psx0[] = {"game", "controller", "save", nullptr};
const char* const sec_va_hotkeys[] = {"video", "audio", "hotkeys", nullptr};
const char* const sec_nds1[] = {"video", "audio", "input", nullptr};
const char* const sec_va_system[] = {"video", "audio", "system", nullptr};
const char* const sec_va[] = {"video", "audio", nullptr};
const char* const sec_gba1[] = {"video", "audio", "system", "solar", "hotkeys", nullptr};
const char* const sec_psx1[] = {"video", "audio", "input", "system", "hotkeys", nullptr};
// The third page of all eleven profiles, so an id added here appears for every console.
const char* const sec_page2[] = {"controller_config", nullptr};

// Used by both gbc and gb. Unlike the section lists, it has no null at the end; its length of
// seven travels beside it through COUNT.
const char* const models_gb[] = {"DMG",           "Game Boy Pocket", "Game Boy Light",          "Black & White",
                                 "Amber (Phosphor)", "Super Game Boy", "Super Game Boy (No Border)"};
const char* const models_gba[] = {"Raw", "Unlit", "Frontlit", "Backlit", "Classic"};

// The patterns overlap between consoles: "*.bin" appears for vb, genesis, gba and psx. An
// extension therefore narrows the file picker but cannot tell which console a file belongs to.
const char* const pat_vb[] = {"*.vb", "*.vboy", "*.bin"};
const char* const pat_nds[] = {"*.nds", "*.srl"};
const char* const pat_gb[] = {"*.gb", "*.gbc", "*.sgb"};
const char* const pat_genesis[] = {"*.bin", "*.md", "*.gen", "*.smd"};
const char* const pat_nes[] = {"*.nes"};
const char* const pat_n64[] = {"*.z64", "*.n64", "*.v64"};
const char* const pat_gba[] = {"*.gba", "*.agb", "*.bin"};
const char* const pat_psx[] = {"*.cue", "*.bin", "*.car", "*.sbi", "*.chd"};
const char* const pat_snes[] = {"*.sfc", "*.smc", "*.fig", "*.swc"};

// Must hold exactly two names, since the profile carries no count for renderers. Only the nes row
// points here.
const char* const renderers_nes[] = {"Accelerated", "Software"};

}  // namespace

const char* const launcher_default_screen_models[4] = {"Raw", "CRT", "Composite", "Trinitron"};

// Read against buttons_psx, this walks the d-pad (0 to 3), the left stick (16 to 19), Cross,
// Circle, Square, Triangle (6, 5, 7, 4), the right stick, the four shoulders, Start and Select,
// then L3 and R3. Each index occurs once, so no button is asked for twice.
const int32_t launcher_map_all_order[LAUNCHER_MAP_ALL_STEPS] = {0,  1,  2,  3,  16, 17, 18, 19, 6,  5,  7,  4,
                                                                20, 21, 22, 23, 8,  9,  10, 11, 14, 15, 12, 13};

// Wraps the sixteen flag values in braces for flags[16]; the value at place k is flag k, stored at
// flags[k - 1]. Writing fewer than sixteen still compiles and leaves the rest at zero, so count
// them after an edit.
#define F(...) {__VA_ARGS__}

// The rows are positional: values follow the member order of LauncherConsoleProfile, and a member
// inserted in the middle of the struct shifts each row from there on. The mask 0x7FF sets bits 0
// to 10. This row has neither content patterns nor a filter label.
static const LauncherConsoleProfile profile_smsgg = {
    "smsgg", "MASTER SYSTEM", nullptr, "ROM", buttons_twelve, COUNT(buttons_twelve), {"pad.tga", nullptr, nullptr},
    2, 0, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0, nullptr,
    F(1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0, 0, 0, 0, nullptr, 0x7FF,
    {sec_game_controller, sec_va_hotkeys, sec_page2}, nullptr, 0, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
    nullptr};

static const LauncherConsoleProfile profile_vb = {
    "vb", "VIRTUAL BOY", nullptr, "ROM", buttons_vb, COUNT(buttons_vb), {"pad.tga", nullptr, nullptr},
    4, 0, 1, nullptr, 0, nullptr, 0, 0, 0, 1, 1, nullptr,
    F(1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0, 0, 0, 0, nullptr, 0x7FF,
    {sec_game_controller, sec_va_hotkeys, sec_page2}, nullptr, 0, pat_vb, COUNT(pat_vb),
    "Virtual Boy ROM (.vb .vboy .bin)", nullptr, 0, nullptr, nullptr, nullptr};

// Its shortcut mask is 0, so no host shortcut is offered, and neither of its section pages lists
// "hotkeys". Flags 1, 2, 6, 11 and 15 are set.
static const LauncherConsoleProfile profile_nds = {
    "nds", "NINTENDO DS", "nds", "ROM", buttons_twelve, COUNT(buttons_twelve), {"pad_nds.tga", nullptr, nullptr},
    1, 0, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0, nullptr,
    F(1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0), 0, 0, 0, 0, nullptr, 0,
    {sec_nds0, sec_nds1, sec_page2}, nullptr, 0, pat_nds, COUNT(pat_nds), "Nintendo DS ROM (.nds .srl)", nullptr, 1,
    "brand_nds.tga", nullptr, nullptr};

// Matches the gb row in buttons, flags, player count, models and patterns. The ids, title, pad and
// brand pictures and filter label differ, so a change to shared behaviour belongs in both rows.
static const LauncherConsoleProfile profile_gbc = {
    "gbc", "GAME BOY COLOR", "gbc", "ROM", buttons_eight, COUNT(buttons_eight), {"pad_gbc.tga", nullptr, nullptr},
    1, 0, 2, nullptr, 0, nullptr, 0, 0, 0, 1, 1, nullptr,
    F(1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0), 0, 0, 0, 0, nullptr, 0,
    {sec_game_controller, sec_va_system, sec_page2}, models_gb, COUNT(models_gb), pat_gb, COUNT(pat_gb),
    "Game Boy Color ROM (.gbc/.gb)", nullptr, 0, "brand_gbc.tga", nullptr, nullptr};

static const LauncherConsoleProfile profile_gb = {
    "gb", "GAME BOY", "gb", "ROM", buttons_eight, COUNT(buttons_eight), {"pad_gb.tga", nullptr, nullptr},
    1, 0, 2, nullptr, 0, nullptr, 0, 0, 0, 1, 1, nullptr,
    F(1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0), 0, 0, 0, 0, nullptr, 0,
    {sec_game_controller, sec_va_system, sec_page2}, models_gb, COUNT(models_gb), pat_gb, COUNT(pat_gb),
    "Game Boy ROM (.gb/.gbc)", nullptr, 0, "brand_gb.tga", nullptr, nullptr};

// The only row with cells_option set, and the only one that offers two controller types.
static const LauncherConsoleProfile profile_genesis = {
    "genesis", "SEGA GENESIS", "genesis", "ROM", buttons_genesis, COUNT(buttons_genesis),
    {"pad_genesis.tga", nullptr, nullptr},
    4, 1, 1, types_genesis, COUNT(types_genesis), nullptr, 0, 0, 0, 1, 1, nullptr,
    F(1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1, 0, 0, 0, nullptr, 0,
    {sec_game_controller, sec_va, sec_page2}, nullptr, 0, pat_genesis, COUNT(pat_genesis),
    "Sega Genesis ROM (.bin/.md/.gen/.smd)", nullptr, 0, "brand_genesis.tga", nullptr, nullptr};

// Not static, because the header declares this object extern, as it does the psx and snes rows.
// The other eight are reachable from outside only through launcher_profiles or the two lookup
// functions.
const LauncherConsoleProfile launcher_profile_nes = {
    "nes", "NINTENDO ENTERTAINMENT SYSTEM", "nes", "ROM", buttons_eight, COUNT(buttons_eight),
    {"pad_nes.tga", nullptr, nullptr},
    4, 0, 0, nullptr, 0, nullptr, 0, 0, 0, 1, 1, nullptr,
    F(1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0, 0, 0, 0, nullptr, 0,
    {sec_game_controller, sec_va_system, sec_page2}, nullptr, 0, pat_nes, COUNT(pat_nes), "NES ROM (.nes)",
    renderers_nes, 1, "brand_nes.tga", nullptr, nullptr};

// The only row with ports_take_paks set and the only one with a wordmark picture.
static const LauncherConsoleProfile profile_n64 = {
    "n64", "NINTENDO 64", "n64", "ROM", buttons_n64, COUNT(buttons_n64), {"pad_n64.tga", nullptr, nullptr},
    4, 0, 1, nullptr, 0, map_all_n64, 3, 6, 1, 1, 1, nullptr,
    F(0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0), 0, 0, 0, 0, nullptr, 0,
    {sec_n64_0, sec_va, sec_page2}, nullptr, 0, pat_n64, COUNT(pat_n64), "N64 ROM (.z64 .n64 .v64)", nullptr, 0, "",
    "wordmark_n64.tga", nullptr};

static const LauncherRetailBios retail_bios_gba = {
    "Retail GBA BIOS required", "Select Game Boy Advance BIOS (gba_bios.bin)",
    "Remove this selection. A retail GBA BIOS is required before the game can launch."};

// The mask 0x3F5 is binary 11 1111 0101, so shortcuts 0, 2 and 4 to 9 are offered and 1 and 3 are
// not. A non-null last member marks the console as needing the retail BIOS, with the texts just
// above.
static const LauncherConsoleProfile profile_gba = {
    "gba", "GAME BOY ADVANCE", "gba", "ROM", buttons_gba, COUNT(buttons_gba), {"pad_gba.tga", nullptr, nullptr},
    1, 0, 1, nullptr, 0, nullptr, 0, 0, 0, 1, 1, nullptr,
    F(1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0), 0, 0, 0, 0, nullptr, 0x3F5,
    {sec_game_controller, sec_gba1, sec_page2}, models_gba, COUNT(models_gba), pat_gba, COUNT(pat_gba),
    "Game Boy Advance ROM (.gba)", nullptr, 0, nullptr, nullptr, &retail_bios_gba};

// The only row with disc_console set, which makes zui_identify_content skip the whole-file hashes
// and identify the disc instead. Both hooks are null. The mask 0xEC391 has bits 0, 4, 7, 8, 9, 14,
// 15, 17, 18 and 19 set.
const LauncherConsoleProfile launcher_profile_psx = {
    "psx", "PLAYSTATION", "psx", "Disc", buttons_psx, COUNT(buttons_psx),
    {"pad.tga", "pad_analog.tga", "pad_digital.tga"},
    8, 1, 2, types_psx, COUNT(types_psx), nullptr, 0, 0, 0, 2, 2, nullptr,
    F(0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1), 0, 0, 1, 0, nullptr, 0xEC391,
    {sec_psx0, sec_psx1, sec_page2}, nullptr, 0, pat_psx, COUNT(pat_psx),
    "PlayStation disc / SBI (.cue/.bin/.car/.sbi/.chd)", nullptr, 1, "brand_psx.tga", nullptr, nullptr};

// Also the fallback of launcher_profile_choose, so its values serve hosts that name no known
// system. The mask 0xC7FF sets bits 0 to 10, 14 and 15.
const LauncherConsoleProfile launcher_profile_snes = {
    "snes", "SUPER NINTENDO", nullptr, "ROM", buttons_twelve, COUNT(buttons_twelve), {"pad.tga", nullptr, nullptr},
    8, 0, 1, nullptr, 0, map_all_snes, 3, 4, 0, 1, 1, nullptr,
    F(1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0, 0, 0, 0, nullptr, 0xC7FF,
    {sec_game_controller, sec_va_hotkeys, sec_page2}, nullptr, 0, pat_snes, COUNT(pat_snes),
    "SNES ROM (.sfc .smc .fig .swc)", nullptr, 0, nullptr, nullptr, nullptr};

#undef F

// Eleven rows for an array of LAUNCHER_PROFILE_COUNT. If the constant grew without a new row, the
// last slot would be null and launcher_profile_by_id would dereference it.
const LauncherConsoleProfile* const launcher_profiles[LAUNCHER_PROFILE_COUNT] = {
    &profile_smsgg,       &profile_vb,  &profile_nds, &profile_gbc,          &profile_gb,           &profile_genesis,
    &launcher_profile_nes, &profile_n64, &profile_gba, &launcher_profile_psx, &launcher_profile_snes,
};
// clang-format on

namespace {

// Folds ASCII letters only, independent of the locale. Neither argument may be null;
// launcher_profile_choose tests the host's name before it calls.
bool same_name(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        if (x >= 'a' && x <= 'z') x = (unsigned char)(x - 32);
        if (y >= 'a' && y <= 'z') y = (unsigned char)(y - 32);
        if (x != y) return false;
        // Reached only when both characters are equal, so a zero means both names end together.
        // "GAME BOY" against "GAME BOY COLOR" fails one step earlier, at the end against the
        // space, so the order of those two rows does not matter.
        if (!x) return true;
    }
}

// The cap is kept beside the profile and is what launcher_profile_choose hands out; max_players is
// not read there. The two agree in each row today, so change them together.
struct SystemChoice {
    const char* name;
    const LauncherConsoleProfile* profile;
    int32_t cap;
};

// Several names may lead to one profile: two reach genesis and four reach nes. The first equal row
// wins.
const SystemChoice system_choices[] = {
    {"PLAYSTATION", &launcher_profile_psx, 8},
    {"SUPER NINTENDO", &launcher_profile_snes, 8},
    {"NINTENDO 64", &profile_n64, 4},
    {"SEGA GENESIS", &profile_genesis, 4},
    {"GENESIS", &profile_genesis, 4},
    {"GAME BOY ADVANCE", &profile_gba, 1},
    {"NINTENDO ENTERTAINMENT SYSTEM", &launcher_profile_nes, 4},
    {"NINTENDO", &launcher_profile_nes, 4},
    {"FAMICOM", &launcher_profile_nes, 4},
    {"FAMICOM DISK SYSTEM", &launcher_profile_nes, 4},
    {"GAME BOY COLOR", &profile_gbc, 1},
    {"GAME BOY", &profile_gb, 1},
    {"NINTENDO DS", &profile_nds, 1},
    {"MASTER SYSTEM", &profile_smsgg, 2},
    {"VIRTUAL BOY", &profile_vb, 4},
};

}  // namespace

// Ids are compared exactly, unlike system names: "psx" is found and "PSX" gives null.
const LauncherConsoleProfile* launcher_profile_by_id(const char* id) {
    if (!id) return nullptr;
    for (const LauncherConsoleProfile* p : launcher_profiles)
        if (std::strcmp(p->id, id) == 0) return p;
    return nullptr;
}

const LauncherConsoleProfile* launcher_profile_choose(const ZindelLauncherCGameDesc* desc, int32_t* cap) {
    // These defaults answer for a null description, a null name and a name without a match. The
    // cap of 8 also suits the psx fallback below, which leaves it alone because that profile
    // allows 8 players too.
    const LauncherConsoleProfile* chosen = &launcher_profile_snes;
    int32_t chosen_cap = 8;
    bool matched = false;
    if (desc && desc->system_name) {
        for (const SystemChoice& c : system_choices) {
            if (same_name(desc->system_name, c.name)) {
                chosen = c.profile;
                chosen_cap = c.cap;
                matched = true;
                break;
            }
        }
    }
    // Tested only without a match, so a host that names its console keeps it whatever options it
    // offers: "SUPER NINTENDO" with a renderer option stays snes.
    if (!matched && desc &&
        (desc->controller_type_option || desc->window_size_option || desc->renderer_option || desc->bios_required ||
         desc->internal_resolution_option))
        chosen = &launcher_profile_psx;
    if (cap) *cap = chosen_cap;
    return chosen;
}
