// The bridge from the game window to the launcher: fills the game description
// (title, console, content and BIOS pickers, the hotkey rows of the window's
// shortcuts), exchanges the settings record both ways and maps the result.
#include "window/launcher_bridge.h"

#include <strings.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/bounded.h"
#include "core/native.h"
#include "core/text_escape.h"
#include "disk/fds.h"
#include "host/diag.h"
#include "host/game_module.h"
#include "host/program_info.h"
#include "host/save_files.h"
#include "launcher/core/content.h"

namespace {

// Bounds the hotkey rows in both directions. A disk game uses 9 of them (seven shortcuts and two
// game buttons), a cartridge 8.
constexpr int kMaxHotkeys = 16;
constexpr int kContentOutSize = 1024;

// The launcher's slots 0..7 of a player: up, down, left, right, A, B, Start,
// Select; the window's order is A, B, Select, Start, Up, Down, Left, Right.
constexpr int kSlotButton[8] = {4, 5, 7, 6, 0, 1, 2, 3};

// g_desc holds bare pointers into these buffers, so they have static storage and stay valid for
// the whole launcher run. A second run overwrites them.
char g_title[256];
// The longest title is 255 characters and " - Launcher" adds 11, so 300 bytes hold the text uncut.
char g_window_title[300];
char g_rom_cfg[1100];
// The caller's BIOS sources with config_path cleared; launch_bios_check gets this copy back as its
// cookie.
FdsBiosSources g_bios_cookie;
u8 g_sha256[32];
char g_game_labels[2][96];
// The record lent to the launcher: filled from the runtime settings before the run and read back
// into them after it.
LauncherSettings g_live;
LauncherSettings g_defaults;
// Receives the content path chosen in the launcher. The caller's *content_path may point here
// after the run, so the text must outlive the call.
char g_content_out[kContentOutSize];
// Null means this program has no launcher, and run_launcher_from_game then goes straight on to the
// game.
const LauncherEntryOps* g_entry = nullptr;
ZindelLauncherCGameDesc g_desc;
// Three parallel arrays: row k of each describes the same hotkey, and must also match row k of
// shortcut_keys and shortcut_pads in the settings records.
const char* g_hotkey_labels[kMaxHotkeys];
int32_t g_hotkey_keys[kMaxHotkeys];
int32_t g_hotkey_pads[kMaxHotkeys];

// The lengths of these two lists are written out as 2 and 3 where g_desc is filled; change both
// places together.
const char* const kDiskPatterns[] = {"*.fds", "*.qd"};
const char* const kBiosPatterns[] = {"*.rom", "*.bin", "*.*"};

// How the launcher's record holds a setting of the window's.
enum LauncherForm : u8 {
    FORM_AS_IS,   // the same number: taken back through its row (clamped, or 0/1)
    FORM_VSYNC,   // 1 on, 2 off; 3 (adaptive) comes back on, anything else off
    FORM_SIGNED,  // 1 on, -1 off; 0 comes back on
};

// The settings both records hold, each by its row: copied forward and taken
// back in the launcher's form. A per-player row's slots are `stride` apart.
const struct {
    SettingId id;
    size_t offset;
    LauncherForm form;
    // In bytes. It is 0 for a row with one value, where only player index 0 is visited;
    // input_source uses 4, so the second player's value lies 4 bytes past the first.
    size_t stride;
} kSharedSettings[] = {
    {SETTING_WINDOW_SCALE, offsetof(LauncherSettings, window_scale), FORM_AS_IS, 0},
    {SETTING_FULLSCREEN, offsetof(LauncherSettings, fullscreen), FORM_AS_IS, 0},
    {SETTING_INTEGER_SCALE, offsetof(LauncherSettings, integer_scaling), FORM_AS_IS, 0},
    {SETTING_LINEAR_FILTER, offsetof(LauncherSettings, linear_filtering), FORM_AS_IS, 0},
    {SETTING_VSYNC, offsetof(LauncherSettings, vsync), FORM_VSYNC, 0},
    {SETTING_AUDIO_ENABLED, offsetof(LauncherSettings, enable_audio), FORM_AS_IS, 0},
    {SETTING_VOLUME, offsetof(LauncherSettings, volume), FORM_AS_IS, 0},
    {SETTING_INPUT_SOURCE, offsetof(LauncherSettings, input_source), FORM_AS_IS, sizeof(int32_t)},
    {SETTING_INPUT_DEADZONE, offsetof(LauncherSettings, deadzone), FORM_AS_IS, sizeof(int32_t)},
    {SETTING_SKIP_LAUNCHER, offsetof(LauncherSettings, skip_launcher), FORM_AS_IS, 0},
    {SETTING_REWIND_ENABLED, offsetof(LauncherSettings, rewind_enabled), FORM_AS_IS, 0},
    {SETTING_REWIND_DEPTH, offsetof(LauncherSettings, rewind_depth), FORM_AS_IS, 0},
    {SETTING_REWIND_INTERVAL, offsetof(LauncherSettings, rewind_interval), FORM_AS_IS, 0},
    {SETTING_HD_PACK_ENABLED, offsetof(LauncherSettings, hd_textures), FORM_AS_IS, 0},
    {SETTING_ZAPPER_MOUSE, offsetof(LauncherSettings, zapper_mouse_setting), FORM_SIGNED, 0},
    {SETTING_ZAPPER_CROSSHAIR, offsetof(LauncherSettings, zapper_crosshair_setting), FORM_SIGNED, 0},
};

// The text settings both records hold: a field of `size` bytes, a per-player
// row's slots `stride` apart.
const struct {
    SettingTextId id;
    size_t offset;
    size_t size;
    size_t stride;
} kSharedTexts[] = {
    {SETTING_HD_PACK_DIR, offsetof(LauncherSettings, hd_pack_dir), sizeof LauncherSettings::hd_pack_dir, 0},
    {SETTING_INPUT_DEVICE, offsetof(LauncherSettings, pad_guid), sizeof LauncherSettings::pad_guid[0],
     sizeof LauncherSettings::pad_guid[0]},
    {SETTING_PLAYER_NAME, offsetof(LauncherSettings, player_name), sizeof LauncherSettings::player_name, 0},
    {SETTING_DISK_BIOS, offsetof(LauncherSettings, bios_path), sizeof LauncherSettings::bios_path, 0},
};

// Off is never written as 0 in the two special forms: vsync 0 becomes 2 and a signed 0 becomes -1.
// For the signed form this matters, since a 0 would be read back as on.
int32_t launcher_to_form(LauncherForm form, i32 v) {
    switch (form) {
    case FORM_VSYNC: return v ? 1 : 2;
    case FORM_SIGNED: return v ? 1 : -1;
    case FORM_AS_IS: break;
    }
    return v;
}

// Inverse of launcher_to_form, but it also accepts values that function never writes: vsync 3
// gives 1 and vsync 0 gives 0, while a signed 0 gives 1. Only FORM_AS_IS needs setting_take,
// because the other two can yield nothing but 0 or 1.
i32 launcher_from_form(SettingId id, LauncherForm form, int32_t v) {
    switch (form) {
    case FORM_VSYNC: return v == 1 || v == 3;
    case FORM_SIGNED: return v >= 0;
    case FORM_AS_IS: break;
    }
    return setting_take(id, v);
}

int players_of(bool per_player) { return per_player ? BINDING_PLAYERS : 1; }

// The offset counts bytes, hence the step through char*. The field there must be an int32_t, so
// kSharedSettings may list only fields of that type.
int32_t* launcher_field(LauncherSettings* l, size_t offset) {
    return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(l) + offset);
}
int32_t launcher_value(const LauncherSettings* l, size_t offset) {
    return *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(l) + offset);
}
char* launcher_text(LauncherSettings* l, size_t offset) { return reinterpret_cast<char*>(l) + offset; }
const char* launcher_text(const LauncherSettings* l, size_t offset) {
    return reinterpret_cast<const char*>(l) + offset;
}

// Copies a text that came back from the launcher when it ends inside its field,
// holds at most `max_chars` and no control byte; otherwise the old value stays.
void text_back(char* dst, size_t max_chars, const char* src, size_t src_size) {
    // strnlen stops at the field's end, so a result equal to src_size means no terminator was
    // found and the text is refused.
    size_t n = strnlen(src, src_size);
    if (n == src_size || n > max_chars) return;
    // n is below src_size here, so a field of up to 1024 bytes fits with its terminator. A larger
    // field in kSharedTexts would need a larger buffer.
    char tmp[1024];
    std::memcpy(tmp, src, n);
    tmp[n] = '\0';
    if (!settings_text_ok(tmp)) return;
    // Writes up to max_chars + 1 bytes, so each destination must have room for its row's max_chars
    // and the terminator.
    std::memcpy(dst, tmp, n + 1);
}

// Every text the window holds fits the launcher's field (Bios keeps at most 511
// characters), so nothing is cut here.
void text_forward(char* dst, size_t dst_size, const char* src) {
    if (std::snprintf(dst, dst_size, "%s", src) < 0) dst[0] = '\0';
}

// The game's title, else the program's name, else the content file's name
// without its folder and extension, else the console's. A content file that is
// not there names nothing: the launcher shows the cartridge it remembers, or
// none, in its place.
void describe_title(const char* content) {
    // cyc_program may be null, and an empty title counts the same as a missing one at each step.
    const char* title = cyc_program ? cyc_program->game_title : nullptr;
    if (!title || !*title) title = cyc_program ? cyc_program->program_name : nullptr;
    if (title && *title) {
        text_forward(g_title, sizeof g_title, title);
        return;
    }
    if (content && *content && zui_look_at_file(content, nullptr)) {
        const char* base = content;
        // Either slash counts as a separator on any platform. "roms/Game.v1.nes" leaves
        // "Game.v1.nes", and cutting at the last dot then gives "Game.v1".
        for (const char* p = content; *p; ++p) {
            if (*p == '/' || *p == '\\') base = p + 1;
        }
        text_forward(g_title, sizeof g_title, base);
        char* dot = std::strrchr(g_title, '.');
        // A dot in first place is kept, so a file called ".nes" does not end up with an empty
        // title.
        if (dot && dot != g_title) *dot = '\0';
        // Empty when the path ends in a separator; the console's name is used then.
        if (g_title[0]) return;
    }
    text_forward(g_title, sizeof g_title, "NES");
}

// "rom.cfg" where the player's files live: in the folder of the config path,
// or beside the program where that names a device or a descriptor; false
// when it would not fit.
bool rom_cfg_path(const char* config) {
    char folder[sizeof g_rom_cfg];
    // sizeof "rom.cfg" is 8 and includes the terminator, so a folder of up to 1092 characters
    // passes. The two parts are joined with nothing between them, so the folder text has to bring
    // its own trailing separator.
    if (!player_files_folder(config, folder, sizeof folder) ||
        std::strlen(folder) + sizeof "rom.cfg" > sizeof g_rom_cfg) {
        g_rom_cfg[0] = '\0';
        return false;
    }
    std::snprintf(g_rom_cfg, sizeof g_rom_cfg, "%s%s", folder, "rom.cfg");
    return true;
}

}  // namespace

// Keeps the pointer, not a copy: the table must stay alive until the last launcher run, and must
// be installed before that run to have an effect.
void launcher_entry_install(const LauncherEntryOps* ops) { g_entry = ops; }

// Accepts exactly 64 hex digits in either case, with no prefix or spaces. On any failure it
// returns false and leaves `out` untouched, since the bytes are gathered in a local array first.
bool sha256_from_hex(const char* hex, u8 out[32]) {
    if (!hex || std::strlen(hex) != 64) return false;
    u8 bytes[32];
    for (int i = 0; i < 64; ++i) {
        char c = hex[i];
        int v = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (v < 0) return false;
        // The even digit assigns the whole byte and the odd one is merged into it, which is why
        // the local array needs no clearing: "a7" gives 0xa0, then 0xa7.
        if (i % 2 == 0)
            bytes[i / 2] = static_cast<u8>(v << 4);
        else
            bytes[i / 2] |= static_cast<u8>(v);
    }
    std::memcpy(out, bytes, sizeof bytes);
    return true;
}

bool console_id_is_nes(const char* text) { return text && strcasecmp(text, "nes") == 0; }

// Fills only the fields both records share, so the caller clears `out` first. shortcuts[k] names
// the window shortcut shown in launcher row k; the way back needs the same list and count.
void launcher_settings_from_runtime(const RuntimeSettings* s, LauncherSettings* out, const int* shortcuts, int count) {
    for (const auto& shared : kSharedSettings) {
        for (int p = 0; p < players_of(setting_row(shared.id).per_player); ++p)
            *launcher_field(out, shared.offset + p * shared.stride) =
                launcher_to_form(shared.form, runtime_setting_value(s, shared.id, p));
    }
    for (const auto& shared : kSharedTexts) {
        for (int p = 0; p < players_of(setting_text_row(shared.id).per_player); ++p)
            text_forward(launcher_text(out, shared.offset + p * shared.stride), shared.size,
                         runtime_setting_text(s, shared.id, p));
    }
    const InputBindings& b = s->Bindings;
    for (int p = 0; p < BINDING_PLAYERS; ++p) {
        for (int i = 0; i < PLAYER_BUTTON_COUNT; ++i) {
            // Reorders between the two button layouts: A, index 0 here, goes to slot 4, and Up,
            // index 4, goes to slot 0.
            out->key_bindings[p][kSlotButton[i]] = b.buttons[p][i].key;
            out->pad_bindings[p][kSlotButton[i]] = b.buttons[p][i].pad;
        }
    }
    if (count < 0) count = 0;
    if (count > kMaxHotkeys) count = kMaxHotkeys;
    for (int k = 0; k < count; ++k) {
        int i = shortcuts[k];
        // An unknown shortcut index skips its row but does not close the gap, so later rows keep
        // their numbers.
        if (i < 0 || i >= SHORTCUT_COUNT) continue;
        out->shortcut_keys[k] = b.shortcuts[i].key;
        out->shortcut_pads[k] = b.shortcuts[i].pad;
    }
    // The first player's game buttons follow directly after the shortcuts: with a count of 7 they
    // take rows 7 and 8. The second player's are not exchanged and keep their runtime values.
    for (int g = 0; g < GAME_BUTTON_COUNT && count + g < kMaxHotkeys; ++g) {
        out->shortcut_keys[count + g] = b.game_buttons[0][g].key;
        out->shortcut_pads[count + g] = b.game_buttons[0][g].pad;
    }
}

// Mirror of launcher_settings_from_runtime. Whatever has no row, such as a shortcut absent from
// the list, keeps its value in `s`.
void runtime_settings_from_launcher(const LauncherSettings* in, RuntimeSettings* s, const int* shortcuts, int count) {
    for (const auto& shared : kSharedSettings) {
        for (int p = 0; p < players_of(setting_row(shared.id).per_player); ++p)
            *runtime_setting_field(s, shared.id, p) =
                launcher_from_form(shared.id, shared.form, launcher_value(in, shared.offset + p * shared.stride));
    }
    for (const auto& shared : kSharedTexts) {
        const SettingTextRow& row = setting_text_row(shared.id);
        // A refused text leaves the runtime's old one in place, so one bad field does not disturb
        // the others.
        for (int p = 0; p < players_of(row.per_player); ++p)
            text_back(runtime_setting_text(s, shared.id, p), row.max_chars,
                      launcher_text(in, shared.offset + p * shared.stride), shared.size);
    }
    InputBindings& b = s->Bindings;
    for (int p = 0; p < BINDING_PLAYERS; ++p) {
        for (int i = 0; i < PLAYER_BUTTON_COUNT; ++i) {
            b.buttons[p][i].key = in->key_bindings[p][kSlotButton[i]];
            b.buttons[p][i].pad = in->pad_bindings[p][kSlotButton[i]];
        }
    }
    if (count < 0) count = 0;
    if (count > kMaxHotkeys) count = kMaxHotkeys;
    for (int k = 0; k < count; ++k) {
        int i = shortcuts[k];
        if (i < 0 || i >= SHORTCUT_COUNT) continue;
        b.shortcuts[i].key = in->shortcut_keys[k];
        b.shortcuts[i].pad = in->shortcut_pads[k];
    }
    for (int g = 0; g < GAME_BUTTON_COUNT && count + g < kMaxHotkeys; ++g) {
        b.game_buttons[0][g].key = in->shortcut_keys[count + g];
        b.game_buttons[0][g].pad = in->shortcut_pads[count + g];
    }
}

// Returns 0 only when there is no status to fill or no cookie to judge by; otherwise 1, with the
// verdict in status->usable. The status is cleared first, so an early return reads as not usable.
int32_t launch_bios_check(void* cookie, const char* bios_path, const char* content_path,
                          ZindelLauncherCBiosStatus* status) {
    if (!status) return 0;
    std::memset(status, 0, sizeof *status);
    if (!cookie) return 0;
    const FdsBiosSources* src = static_cast<const FdsBiosSources*>(cookie);
    const char* candidate = bios_path ? bios_path : "";
    // A non-zero CRC override demands a BIOS check whatever the content is. Without one, missing
    // content or an image that needs no BIOS passes at once.
    if (src->expected_crc_override == 0 && !(content_path && *content_path && fds_image_needs_bios(content_path))) {
        status->usable = 1;
        status->not_required = 1;
        return 1;
    }
    static FdsBiosCheck check;  // large; the launcher calls this from its one thread
    std::memset(&check, 0, sizeof check);
    if (!src->cli_path || !*src->cli_path) {
        // The launcher's candidate stands in for the config path in a copy, so the cookie stays
        // unchanged for the next check.
        FdsBiosSources copy = *src;
        copy.config_path = candidate;
        status->usable = fds_bios_select(&copy, false, &check) == FDS_BIOS_OK;
        std::snprintf(status->message, sizeof status->message, "%s", check.message);
        return 1;
    }
    // With a command-line BIOS the final selection below does not look at the candidate, so a bad
    // one is tested and reported here on its own. An empty candidate skips this test.
    if (*candidate && fds_bios_check_file(candidate, src->expected_crc_override, false, &check) != FDS_BIOS_OK) {
        std::snprintf(status->message, sizeof status->message, "%s", check.message);
        return 1;
    }
    // The candidate's test has written to the shared result, so it is cleared before the selection
    // that decides.
    std::memset(&check, 0, sizeof check);
    status->usable = fds_bios_select(src, false, &check) == FDS_BIOS_OK;
    // A display text: cutting it is harmless.
    if (std::snprintf(status->message, sizeof status->message, "%s (--fds-bios, this run)", check.message) < 0)
        status->message[0] = '\0';
    return 1;
}

// Returns 0 to start the game, 1 when the launcher itself returned 1, and 2 for any other result
// or an overlong content path. The settings are taken back in all of these cases; *content_path
// changes only on 0, and only if something was chosen.
int run_launcher_from_game(RuntimeSettings* settings, const char* config_path, const GameModuleInterface* game,
                           const char** content_path, bool is_disk, const FdsBiosSources* bios,
                           const void* mod_provider) {
    // The order here is the row order in the launcher. The cartridge list leaves out
    // SHORTCUT_DISK, whose binding therefore passes through a run unchanged.
    static const int kCartList[] = {SHORTCUT_MENU,       SHORTCUT_FAST_FORWARD, SHORTCUT_SCREENSHOT,
                                    SHORTCUT_FULLSCREEN, SHORTCUT_STATE_MENU,   SHORTCUT_REWIND};
    static const int kDiskList[] = {SHORTCUT_DISK,       SHORTCUT_MENU,       SHORTCUT_FAST_FORWARD,
                                    SHORTCUT_SCREENSHOT, SHORTCUT_FULLSCREEN, SHORTCUT_STATE_MENU,
                                    SHORTCUT_REWIND};
    const int* list = is_disk ? kDiskList : kCartList;
    // Must equal the length of the chosen list, since it also fixes where the game button rows
    // begin.
    const int count = is_disk ? 7 : 6;
    const GameBindingProfile* profile = game ? game->default_bindings : nullptr;
    const char* content = content_path && *content_path ? *content_path : "";

    std::memset(&g_live, 0, sizeof g_live);
    launcher_settings_from_runtime(settings, &g_live, list, count);

    static RuntimeSettings stock;
    runtime_settings_reset(&stock);
    // Applied after the reset, so the launcher's defaults are the stock ones with the game's own
    // on top. The user's current bindings in `settings` are not touched.
    binding_profile_apply(&stock.Bindings, profile);
    std::memset(&g_defaults, 0, sizeof g_defaults);
    launcher_settings_from_runtime(&stock, &g_defaults, list, count);

    std::memset(g_hotkey_labels, 0, sizeof g_hotkey_labels);
    std::memset(g_hotkey_keys, 0, sizeof g_hotkey_keys);
    std::memset(g_hotkey_pads, 0, sizeof g_hotkey_pads);
    for (int k = 0; k < count; ++k) {
        g_hotkey_labels[k] = shortcut_label(list[k]);
        g_hotkey_keys[k] = stock.Bindings.shortcuts[list[k]].key;
        g_hotkey_pads[k] = stock.Bindings.shortcuts[list[k]].pad;
    }
    // These rows sit at count and count + 1, the same places launcher_settings_from_runtime uses
    // for the game buttons.
    for (int g = 0; g < GAME_BUTTON_COUNT; ++g) {
        const char* label = profile ? (g == 0 ? profile->label_l : profile->label_r) : nullptr;
        if (!label) label = game_button_label(g);
        std::snprintf(g_game_labels[g], sizeof g_game_labels[g], "Player %d: %s", 1, label);
        g_hotkey_labels[count + g] = g_game_labels[g];
        g_hotkey_keys[count + g] = stock.Bindings.game_buttons[0][g].key;
        g_hotkey_pads[count + g] = stock.Bindings.game_buttons[0][g].pad;
    }

    // Clearing first leaves every option not set below at zero or null, such as the content
    // patterns for a cartridge.
    std::memset(&g_desc, 0, sizeof g_desc);
    ZindelLauncherCGameDesc& d = g_desc;
    describe_title(content);
    d.title = g_title;
    // The game build names the image it was made for; the interpreter build runs
    // any cartridge and leaves the list of expected digests empty.
    if (runtime_supported_image_sha256 && sha256_from_hex(runtime_supported_image_sha256, g_sha256)) {
        d.expected_sha256 = g_sha256;
        d.expected_sha256_count = 1;
    }
    d.max_players = 1;
    d.system_name = is_disk ? "FAMICOM DISK SYSTEM" : "NINTENDO ENTERTAINMENT SYSTEM";
    d.console_id = "nes";
    d.config_path = config_path;
    // Set for cartridges as well; launch_bios_check answers not_required for content that needs
    // none, unless a CRC override is given.
    d.bios_required = 1;
    d.content_noun = is_disk ? "Disk" : "ROM";
    d.integer_scale_option = 1;
    // When the path does not fit, selection_file stays null and the launcher still runs.
    if (rom_cfg_path(config_path)) {
        d.selection_file = g_rom_cfg;
    } else {
        std::fprintf(stderr, "the remembered-content path beside %s is too long; the choice is not remembered\n",
                     text_escaped(config_path).c_str());
    }
    d.mod_provider = reinterpret_cast<ZindelLauncherCModProvider*>(
        const_cast<void**>(diag_wrap_host_callbacks(static_cast<void* const*>(mod_provider))));
    d.rewind_option = 1;
    d.vsync_option = 1;
    d.default_settings = &g_defaults;
    d.bindings_in_settings = 1;
    d.shortcut_aux = g_hotkey_labels;
    // The 2 stands for the GAME_BUTTON_COUNT rows added above and has to change with it.
    d.shortcut_count = count + 2;
    d.default_shortcut_keys = g_hotkey_keys;
    d.default_shortcut_pads = g_hotkey_pads;
    if (is_disk) {
        d.content_patterns = kDiskPatterns;
        d.content_pattern_count = 2;
        d.content_filter_label = "Famicom Disk System image (.fds, .qd)";
    }
    d.bios_label = "FDS BIOS";
    d.bios_patterns = kBiosPatterns;
    d.bios_pattern_count = 3;
    d.bios_filter_label = "Famicom Disk System BIOS";
    if (bios)
        g_bios_cookie = *bios;
    else
        std::memset(&g_bios_cookie, 0, sizeof g_bios_cookie);
    // With a command-line BIOS the check selects from this record directly, so the verdict there
    // does not draw on a saved config path.
    g_bios_cookie.config_path = nullptr;
    d.verify_bios_ex = launch_bios_check;
    d.verify_bios_cookie = &g_bios_cookie;

    // Needs g_title, so it comes after describe_title.
    std::snprintf(g_window_title, sizeof g_window_title, "%s - Launcher", g_title);

    // Cleared so that an empty text after the run means no choice was made.
    std::memset(g_content_out, 0, sizeof g_content_out);
    int result = 0;
    // Without an entry the result stays 0: the settings make the round trip and the game starts
    // with the content it was given.
    if (g_entry && g_entry->run) {
        if (g_entry->set_embedded) g_entry->set_embedded(g_entry->ctx, 1);
        diag_log("entering launcher");
        result =
            g_entry->run(g_entry->ctx, g_window_title, &g_live, &g_desc, ".", content, g_content_out, kContentOutSize);
    } else {
        std::fputs("[launcher] none in this program: starting the game\n", stdout);
        std::fflush(stdout);
    }
    diag_log("launcher returned action=%d", result);

    // Done before the result is looked at, so changes are kept even when the player does not start
    // the game. The list and count must be those used to fill g_live.
    runtime_settings_from_launcher(&g_live, settings, list, count);

    if (result == 1) return 1;
    if (result != 0) return 2;
    // Bounded because the launcher wrote this buffer: a full one without a terminator is reported
    // instead of being read past its end.
    size_t n = strnlen(g_content_out, sizeof g_content_out);
    if (n == sizeof g_content_out) {
        std::fputs("the content path chosen in the launcher is too long\n", stderr);
        return 2;
    }
    // The caller gets a pointer into static storage, good until the next run clears it. With no
    // choice made, its old path stays.
    if (n > 0 && content_path) *content_path = g_content_out;
    return 0;
}
