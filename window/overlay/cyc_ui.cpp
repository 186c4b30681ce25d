// The game's menu adapter: its rows after the standard ones, the values they
// read and change by key (settings with their clamps, the disk drive and its
// load acceleration, the light gun, the game module's options), the actions
// (two-press Quit, disk swaps, the state panels) and the window's entry points.
#include "window/overlay/cyc_ui.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/bounded.h"
#include "core/machine.h"
#include "disk/fds.h"
#include "disk/fds_commands.h"
#include "disk/fds_hle.h"
#include "disk/fds_save.h"
#include "disk/fds_swap.h"
#include "menu/menu_catalogue.h"
#include "menu/menu_text.h"
#include "menu/rewind.h"
#include "menu/state_panel.h"
#include "menu/state_slots.h"

// Keeps one shared record, cyc_ui, holding the host callbacks, the menu handle, the rows and the
// text buffers those rows point to. cyc_ui_build_menu fills it and passes the rows, with the get,
// set, enabled and activate callbacks, to the menu library. From then on the callbacks find what a
// row means by comparing its key, trying the adapter's own keys before the game module's.
// cyc_ui_refresh_texts rewrites the buffers in place, so labels and help change without a rebuild.
// The window's entry points at the end act on the same menu and on the state panel.
CycUi cyc_ui;

namespace {

const char* const SYNTHESIS_CHOICES[] = {"Legacy (default)", "Band-limited"};
const char* const HLE_CHOICES[] = {"Game default", "On", "Off"};
// Paired by position with HLE_CHOICES: the first choice stores -1, the second 1, the third 0.
// Reordering one array without the other would store the wrong setting.
const i32 HLE_VALUES[] = {-1, 1, 0};
constexpr u64 CAPS = 7219;  // fullscreen, window scale, integer scaling, linear filter, audio, volume, resume

// A missing row or key becomes an empty text, so the comparisons below never receive null from a
// callback.
const char* key_of(const RuntimeMenuItem* row) { return row && row->key ? row->key : ""; }
bool is(const char* key, const char* name) { return std::strcmp(key, name) == 0; }
bool starts(const char* key, const char* prefix) { return std::strncmp(key, prefix, std::strlen(prefix)) == 0; }

u64 now_ms() { return cyc_ui.host.ticks ? cyc_ui.host.ticks(cyc_ui.host.ctx) : 0; }
i64 frame_now() { return cyc_ui.host.frame_counter ? cyc_ui.host.frame_counter(cyc_ui.host.ctx) : 0; }

// Returns true whatever the host provides, so a setter can end with it once its value is stored.
bool apply() {
    if (cyc_ui.host.apply_display) cyc_ui.host.apply_display(cyc_ui.host.ctx);
    return true;
}

const GameOptionOps* game_ops() {
    const GameModuleInterface* g = cyc_ui.host.game;
    return g ? g->menu_option_ops : nullptr;
}

// True while the game module's own UI takes the input; navigation, the active state and the
// animation check below all depend on it.
bool game_wants_input() {
    const GameModuleInterface* g = cyc_ui.host.game;
    return g && g->ui_wants_input && g->ui_wants_input(g->ctx);
}

// Keeps the text pointers, not copies, so a buffer passed as label or help must outlive the menu
// and can be rewritten later. A toggle gets a max and a step of 1; other kinds set their range
// after the call.
RuntimeMenuItem row_of(const char* key, const char* page, const char* label, const char* help, i32 kind) {
    RuntimeMenuItem r;
    r.key = key;
    r.page = page;
    r.label = label;
    r.help = help;
    r.kind = kind;
    if (kind == RUNTIME_MENU_TOGGLE) r.max = r.step = 1;
    return r;
}

// The C++ remainder keeps the sign of v, so a negative one is lifted by n: -1 with n = 4 gives -1,
// then 3. An n of zero or less gives 0 instead of dividing by it.
i32 positive_mod(i32 v, i32 n) {
    if (n <= 0) return 0;
    const i32 r = v % n;
    return r < 0 ? r + n : r;
}

// Option 0 is AutoSwap and other indexes fall to FastLoad, so callers check n against
// CYC_UI_HLE_OPTIONS first.
i8* hle_byte(RuntimeSettings* s, int n) { return n == 0 ? &s->AutoSwap : &s->FastLoad; }

bool disk_status_now(DiskAssistantStatus* st) {
    std::memset(st, 0, sizeof *st);
    // Zero would name the first disk side, so the side starts at -1, which the code below reads as
    // an empty drive.
    st->side = -1;
    disk_assistant_status(disk_assistant_get(), now_ms(), st);
    return true;
}

void add_disk_rows() {
    u32 n = fds_side_count();
    // Bounds the writes to the side arrays. They hold one entry more than the sides used, because
    // entry 0 is the empty drive.
    if (n > CYC_UI_DISK_SIDES) n = CYC_UI_DISK_SIDES;
    menu_copy_text(cyc_ui.side_labels[0], sizeof cyc_ui.side_labels[0], "Empty");
    // cyc_ui_set takes a negative side as an eject, so choosing "Empty" takes the disk out.
    cyc_ui.side_values[0] = -1;
    cyc_ui.side_label_ptrs[0] = cyc_ui.side_labels[0];
    for (u32 s = 0; s < n; ++s) {
        // Two sides make a disk: s = 0 gives "Disk 1 Side A" and s = 3 gives "Disk 2 Side B". The
        // label sits at s + 1 while its value stays s.
        std::snprintf(cyc_ui.side_labels[s + 1], sizeof cyc_ui.side_labels[s + 1], "Disk %u Side %c", s / 2 + 1,
                      (s & 1) ? 'B' : 'A');
        cyc_ui.side_values[s + 1] = static_cast<i32>(s);
        cyc_ui.side_label_ptrs[s + 1] = cyc_ui.side_labels[s + 1];
    }
    RuntimeMenuItem side =
        row_of("cyc.disk.side", "Disk Drive", "In the drive", cyc_ui.disk_status, RUNTIME_MENU_CHOICE);
    // The range follows the values, not the array positions: four sides give -1 to 3 with five
    // choices, and no sides leave just -1.
    side.min = -1;
    side.max = static_cast<i32>(n) - 1;
    side.step = 1;
    side.choices = cyc_ui.side_label_ptrs;
    side.choice_count = n + 1;
    side.choice_values = cyc_ui.side_values;
    cyc_ui_add_row(side);
    cyc_ui_add_row(row_of("cyc.disk.next", "Disk Drive", "Swap to the next side", "Eject, turn the disk over, insert.",
                          RUNTIME_MENU_ACTION));
    cyc_ui_add_row(row_of("cyc.disk.eject", "Disk Drive", cyc_ui.eject_label,
                          "Take the disk out, or put the selected side in.", RUNTIME_MENU_ACTION));
    // refresh_disk_texts loops up to this count, which the build resets to 0, so help texts are
    // written just when these rows were added.
    cyc_ui.hle_count = CYC_UI_HLE_OPTIONS;
    for (int o = 0; o < CYC_UI_HLE_OPTIONS; ++o) {
        // cyc_ui_hle_index reads the number back from this key, so the prefix must match there.
        std::snprintf(cyc_ui.hle_keys[o], sizeof cyc_ui.hle_keys[o], "cyc.hle.%u", static_cast<unsigned>(o));
        RuntimeMenuItem r =
            row_of(cyc_ui.hle_keys[o], "Disk Drive", hle_option_rows[o].label, cyc_ui.hle_help[o], RUNTIME_MENU_CHOICE);
        r.min = -1;
        r.max = 1;
        r.step = 1;
        r.choices = HLE_CHOICES;
        r.choice_count = 3;
        r.choice_values = HLE_VALUES;
        cyc_ui_add_row(r);
    }
}

void refresh_disk_texts() {
    DiskAssistantStatus st;
    disk_status_now(&st);
    // The order matters: a swap held back by a disk write reports the write, and a pending swap is
    // reported before the empty drive it causes.
    if (st.waiting_for_write) {
        menu_copy_text(cyc_ui.disk_status, sizeof cyc_ui.disk_status, "Waiting for the disk write to finish.");
    } else if (st.swap_pending) {
        menu_copy_text(cyc_ui.disk_status, sizeof cyc_ui.disk_status, "Swapping: the drive is empty for a moment.");
    } else if (st.side < 0) {
        menu_copy_text(cyc_ui.disk_status, sizeof cyc_ui.disk_status, "The drive is empty.");
    } else {
        const char* save = disk_save_status_text();
        const bool has_save = save && save[0];
        std::snprintf(cyc_ui.disk_status, sizeof cyc_ui.disk_status, "Motor %s.%s%s", st.motor_on ? "on" : "off",
                      has_save ? " Save: " : "", has_save ? save : "");
    }
    // Mirrors the eject action in cyc_ui_activate: a pending swap counts as a disk to take out,
    // and activating the row then cancels the swap.
    if (st.side >= 0 || st.swap_pending) {
        menu_copy_text(cyc_ui.eject_label, sizeof cyc_ui.eject_label, "Eject the disk");
    } else {
        char side[24];
        // A side count of 0 is replaced by 1, so the label falls back to side 0.
        disk_side_label(side, sizeof side, positive_mod(disk_selected_side(), st.side_count > 0 ? st.side_count : 1));
        std::snprintf(cyc_ui.eject_label, sizeof cyc_ui.eject_label, "Insert %s", side);
    }
    for (u32 o = 0; o < cyc_ui.hle_count && o < CYC_UI_HLE_OPTIONS; ++o) {
        const HleSettings& h = hle_settings;
        // Entries from index 2 on mark an option as unavailable, while entry o itself says whether
        // it is in effect. cyc_ui_enabled reads the same layout.
        if (h.effective[2 + o]) {
            std::snprintf(cyc_ui.hle_help[o], sizeof cyc_ui.hle_help[o], "Unavailable: %s.",
                          h.reason[o] ? h.reason[o] : "");
            continue;
        }
        const char* source = h.source[o] ? h.source[o] : "";
        // Two known sources get a readable name; others are shown as they are.
        const char* named = is(source, "game.toml")  ? "the game's default"
                            : is(source, "settings") ? "your setting"
                                                     : source;
        std::snprintf(cyc_ui.hle_help[o], sizeof cyc_ui.hle_help[o], "%s Now %s (%s).", hle_option_rows[o].help,
                      h.effective[o] ? "on" : "off", named);
    }
}

}  // namespace

// Copies the row into the fixed array. Once CYC_UI_ROW_CAP rows are in, a further one is left out
// and false is returned, so the order of the calls decides which rows fit.
bool cyc_ui_add_row(const RuntimeMenuItem& row) {
    if (cyc_ui.row_count >= CYC_UI_ROW_CAP) return false;
    cyc_ui.rows[cyc_ui.row_count++] = row;
    return true;
}

// Reads the decimal index after the prefix: "cyc.hle.1" gives 1, while a bare prefix, a non-digit
// or another key gives -1. The index is not checked against the option count here; callers do
// that.
int cyc_ui_hle_index(const char* key) {
    static const char prefix[] = "cyc.hle.";
    if (!key || std::strncmp(key, prefix, sizeof prefix - 1) != 0) return -1;
    const char* p = key + sizeof prefix - 1;
    if (!*p) return -1;
    int n = 0;
    for (; *p; ++p) {
        // The limit is tested before the multiplication, so n can reach at most 100000 * 10 + 9 =
        // 1000009 and the int cannot overflow.
        if (*p < '0' || *p > '9' || n > 100000) return -1;
        n = n * 10 + (*p - '0');
    }
    return n;
}

// Decides by exclusion: a key outside the adapter's prefixes belongs to the game module. A module
// row named under one of them would not reach the module's callbacks.
bool cyc_ui_is_game_key(const char* key) {
    if (!key) return false;
    static const char* const OWN[] = {"cyc.", "display.", "graphics.", "audio.", "system."};
    for (const char* prefix : OWN)
        if (starts(key, prefix)) return false;
    return true;
}

CycUiModOption* cyc_ui_mod_option(const char* key) {
    static const char prefix[] = "cyc.mod.";
    if (!key || std::strncmp(key, prefix, sizeof prefix - 1) != 0) return nullptr;
    const char* p = key + sizeof prefix - 1;
    if (!*p) return nullptr;
    int n = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9' || n > 100000) return nullptr;
        n = n * 10 + (*p - '0');
    }
    // Unlike cyc_ui_hle_index, the range is checked here, so a key from a longer option list gives
    // null instead of an entry past mod_count.
    return n < cyc_ui.mod_count ? &cyc_ui.mods[n] : nullptr;
}

void cyc_ui_refresh_texts() {
    if (cyc_ui.host.is_disk_game) refresh_disk_texts();
    const RuntimeSettings* s = cyc_ui.host.settings;
    for (int k = 0; k < SHORTCUT_COUNT; ++k) {
        char bound[64] = "unbound";
        if (s) {
            const KeyPadBinding b = s->Bindings.shortcuts[k];
            // A shortcut counts as unbound when it has neither a key nor a pad button; one of the
            // two is enough to describe it.
            if (b.key != 0 || b.pad != BINDING_NONE) binding_describe(b, bound, sizeof bound);
        }
        std::snprintf(cyc_ui.shortcut_labels[k], sizeof cyc_ui.shortcut_labels[k], "%s: %s", shortcut_label(k), bound);
    }
}

RuntimeMenu* cyc_ui_build_menu(const WindowHostCallbacks* host) {
    // The old menu goes before the host record and the buffers its rows point to are overwritten.
    cyc_ui_destroy_menu();
    cyc_ui.host = host ? *host : WindowHostCallbacks{};
    // The counts and texts of the previous build are cleared here, so a game without a disk does
    // not inherit the disk rows' state.
    cyc_ui.quit_first_press = 0;
    cyc_ui.hle_count = 0;
    cyc_ui.mod_count = 0;
    cyc_ui.disk_status[0] = 0;
    cyc_ui.eject_label[0] = 0;
    const bool disk = cyc_ui.host.is_disk_game != 0;

    cyc_ui.row_count = 0;
    RuntimeMenuItem synth = row_of("audio.synthesis", "Audio", "Audio synthesis",
                                   "Applies immediately. Legacy keeps the current sound.", RUNTIME_MENU_CHOICE);
    synth.min = setting_row(SETTING_SYNTHESIS).min;
    synth.max = setting_row(SETTING_SYNTHESIS).max;
    synth.step = setting_row(SETTING_SYNTHESIS).step;
    synth.choices = SYNTHESIS_CHOICES;
    synth.choice_count = 2;
    cyc_ui_add_row(synth);
    cyc_ui_add_row(row_of("cyc.vsync", "Graphics", "VSync",
                          "Wait for the display before each picture: no tearing. Not needed with FreeSync / G-Sync "
                          "below the monitor's top rate. Never slows the game (fast-forward skips it).",
                          RUNTIME_MENU_TOGGLE));
    if (disk) add_disk_rows();
    // Shortcut 0 is listed for disk games only. The key keeps the real index k, so the numbering
    // is the same in both cases.
    for (int k = disk ? 0 : 1; k < SHORTCUT_COUNT; ++k) {
        std::snprintf(cyc_ui.shortcut_keys[k], sizeof cyc_ui.shortcut_keys[k], "cyc.shortcut.%d", k);
        cyc_ui_add_row(row_of(cyc_ui.shortcut_keys[k], "Controls", cyc_ui.shortcut_labels[k],
                              "Change bindings in the launcher's Controls page.", RUNTIME_MENU_ACTION));
    }
    const GameModuleInterface* game = cyc_ui.host.game;
    // The module's rows are copied in as given, with their own keys, and count against the same
    // row cap.
    if (game && game->menu_options)
        for (u64 i = 0; i < game->menu_option_count; ++i) cyc_ui_add_row(game->menu_options[i]);
    cyc_ui_build_mod_rows();
    ZapperInfo z{};
    cyc_zapper_state(&z);
    // Port 0 means no light gun, and its two rows are left out.
    if (z.port != 0) {
        cyc_ui_add_row(row_of("cyc.zapper.mouse", "Zapper", "Mouse aiming",
                              "Aim with the mouse and fire with the left button.", RUNTIME_MENU_TOGGLE));
        cyc_ui_add_row(
            row_of("cyc.zapper.crosshair", "Zapper", "Crosshair", "Show the aiming marker.", RUNTIME_MENU_TOGGLE));
    }
    cyc_ui_add_row(
        row_of("cyc.quit", "System", "Quit", "Close the game (the disk save is written first).", RUNTIME_MENU_ACTION));
    cyc_ui_add_row(row_of("cyc.states", "System", "Save states", "Browse twelve save slots with thumbnails (F7).",
                          RUNTIME_MENU_ACTION));
    cyc_ui_add_row(row_of("cyc.rewind", "System", "Rewind", "Choose an earlier moment and resume there (F8).",
                          RUNTIME_MENU_ACTION));
    // Runs after the rows are added, because hle_count must be set by then, and before the menu is
    // created, so it starts with filled texts.
    cyc_ui_refresh_texts();

    RuntimeMenuConfig config{};
    config.desc.title = cyc_ui.host.title;
    config.desc.subtitle = disk ? "FAMICOM DISK SYSTEM" : "NES";
    config.desc.get = cyc_ui_get;
    config.desc.set = cyc_ui_set;
    config.desc.activate = cyc_ui_activate;
    config.desc.enabled = cyc_ui_enabled;
    config.desc.changed = cyc_ui_changed;
    config.desc.opened = cyc_ui_opened;
    config.desc.console = "nes";
    config.desc.accept_hint = "Enter / A";
    config.desc.back_hint = "Backspace / B";
    config.caps = CAPS;
    // The view mode row needs both the module's flags and its setter; without the setter a choice
    // could not be carried out.
    if (game && game->view_mode_flags != 0 && game->set_view_mode) {
        config.caps |= RUNTIME_MENU_CAP_VIEW_MODE;
        config.view_flags = static_cast<u32>(game->view_mode_flags);
    }
    config.host_items = cyc_ui.rows;
    config.host_item_count = cyc_ui.row_count;
    cyc_ui.menu = runtime_menu_create_standard(&config);
    return cyc_ui.menu;
}

void cyc_ui_destroy_menu() {
    runtime_menu_destroy(cyc_ui.menu);
    // Cleared so that the entry points below, which test this pointer, see that there is no menu.
    cyc_ui.menu = nullptr;
}

void cyc_ui_refresh() {
    if (cyc_ui.menu) cyc_ui_refresh_texts();
}

RuntimeMenu* cyc_ui_menu() { return cyc_ui.menu; }

// Finds the value by key and writes it to out; false means the row has no value to show, for
// example because there are no settings or no module callback.
bool cyc_ui_get(void*, const RuntimeMenuItem* row, i32* out) {
    if (!row || !out) return false;
    const char* key = key_of(row);
    RuntimeSettings* s = cyc_ui.host.settings;
    if (is(key, "display.view_mode")) {
        const GameModuleInterface* g = cyc_ui.host.game;
        // The module's live answer wins over the stored setting, which serves when the module has
        // no getter.
        if (g && g->get_view_mode) {
            *out = g->get_view_mode(g->ctx);
            return true;
        }
        if (!s) return false;
        *out = s->ViewMode;
        return true;
    }
    if (const SettingRow* setting = setting_by_menu_key(key)) {
        if (!s) return false;
        *out = runtime_setting_value(s, setting->id);
        return true;
    }
    if (is(key, "cyc.disk.side")) {
        DiskAssistantStatus st;
        // During a swap the drive is empty for a moment, so the row shows the side on its way in
        // instead of jumping to "Empty".
        disk_status_now(&st);
        *out = st.swap_pending ? st.target : st.side;
        return true;
    }
    if (const int n = cyc_ui_hle_index(key); n >= 0) {
        if (!s || n >= CYC_UI_HLE_OPTIONS) return false;
        *out = *hle_byte(s, n);
        return true;
    }
    if (starts(key, "cyc.mod.")) {
        const CycUiModOption* mod = cyc_ui_mod_option(key);
        return mod && cyc_ui_mod_get(mod, out);
    }
    if (cyc_ui_is_game_key(key)) {
        const GameOptionOps* ops = game_ops();
        return ops && ops->get && ops->get(ops->ctx, row, out);
    }
    return false;
}

bool cyc_ui_set(void*, const RuntimeMenuItem* row, i32 value) {
    if (!row) return false;
    const char* key = key_of(row);
    RuntimeSettings* s = cyc_ui.host.settings;
    if (is(key, "display.view_mode")) {
        const GameModuleInterface* g = cyc_ui.host.game;
        // The module must accept the mode before it is stored, so a refused choice leaves the
        // setting unchanged.
        if (!g || !g->set_view_mode || !g->set_view_mode(g->ctx, value)) return false;
        if (s) s->ViewMode = value;
        return apply();
    }
    if (const SettingRow* setting = setting_by_menu_key(key)) {
        // A words row takes only its own values: anything else would reach config.ini.
        if (!s || (setting->kind == SETTING_WORDS && (value < setting->min || value > setting->max))) return false;
        *runtime_setting_field(s, setting->id) =
            setting->kind == SETTING_WORDS ? value : setting_take(setting->id, value);
        return apply();
    }
    if (is(key, "cyc.disk.side")) {
        const i64 frame = frame_now();
        // The row's -1 is "Empty" and ejects; other values are side indexes for a swap, which
        // fails when it leads to no action.
        if (value < 0) return disk_eject(frame);
        return disk_swap_to(now_ms(), frame, value) != DISK_ACTION_NONE;
    }
    if (const int n = cyc_ui_hle_index(key); n >= 0) {
        // Only the row's three choices: anything else would reach config.ini.
        if (!s || n >= CYC_UI_HLE_OPTIONS || value < -1 || value > 1) return false;
        *hle_byte(s, n) = static_cast<i8>(value);
        // The running option is told as well as the stored setting. The casts keep the byte's
        // bits, so -1 arrives as 255.
        fds_hle_set(static_cast<u32>(n), static_cast<u8>(static_cast<i8>(value)));
        return apply();
    }
    if (starts(key, "cyc.mod.")) {
        const CycUiModOption* mod = cyc_ui_mod_option(key);
        return mod && cyc_ui_mod_set(mod, value);
    }
    if (cyc_ui_is_game_key(key)) {
        const GameOptionOps* ops = game_ops();
        return ops && ops->set && ops->set(ops->ctx, row, value);
    }
    return false;
}

// Decides whether a row can be used. Keys without a rule here stay enabled.
bool cyc_ui_enabled(void*, const RuntimeMenuItem* row) {
    const char* key = key_of(row);
    const WindowHostCallbacks& h = cyc_ui.host;
    if (is(key, "cyc.states") || is(key, "cyc.rewind")) {
        // Both panels need saving to and loading from memory. The availability callback is
        // optional, and a host without it counts as available.
        if (!h.save_to_memory || !h.load_from_memory) return false;
        return !h.states_available || h.states_available(h.ctx);
    }
    // Shortcut rows just display their binding, so they are never enabled.
    if (starts(key, "cyc.shortcut.")) return false;
    if (const int n = cyc_ui_hle_index(key); n >= 0) {
        if (n >= CYC_UI_HLE_OPTIONS) return false;
        const char* source = hle_settings.source[n] ? hle_settings.source[n] : "";
        // A value that came from one of these sources takes precedence, so the menu does not offer
        // to change it.
        if (is(source, "env") || is(source, "cli") || is(source, "toggle")) return false;
        if (!hle_settings.effective[2 + n]) return true;
        // An unavailable option stays enabled while its setting is On, so the player can move it
        // away from On. At -1 or 0 the row is disabled.
        return h.settings && *hle_byte(h.settings, n) > 0;
    }
    if (is(key, "display.window_scale")) return !h.settings || h.settings->Fullscreen == 0;
    if (starts(key, "cyc.mod.")) {
        if (const CycUiModOption* mod = cyc_ui_mod_option(key)) return cyc_ui_mod_enabled(mod);
        return true;
    }
    if (cyc_ui_is_game_key(key)) {
        const GameOptionOps* ops = game_ops();
        return !ops || !ops->enabled || ops->enabled(ops->ctx, row);
    }
    return true;
}

bool cyc_ui_activate(void*, const RuntimeMenuItem* row) {
    const i64 frame = frame_now();
    const char* key = key_of(row);
    const WindowHostCallbacks& h = cyc_ui.host;
    if (is(key, "system.resume")) {
        runtime_menu_close(cyc_ui.menu);
        return true;
    }
    if (is(key, "cyc.states") || is(key, "cyc.rewind")) {
        // The panel opens first and the menu closes only on success, so a failure leaves the
        // player in the menu.
        if (!state_panel_open(is(key, "cyc.rewind") ? 1 : 0)) return false;
        runtime_menu_close(cyc_ui.menu);
        return true;
    }
    if (is(key, "cyc.disk.eject")) {
        DiskAssistantStatus st;
        disk_status_now(&st);
        // Three cases in order: a disk in the drive is ejected, a pending swap is cancelled, and
        // an empty drive gets the selected side. With two sides, a selection of -1 wraps to side
        // 1.
        if (st.side >= 0) return disk_eject(frame);
        if (st.swap_pending) {
            disk_assistant_cancel(disk_assistant_get());
            return true;
        }
        const u32 count = fds_side_count();
        if (count == 0) return false;
        return disk_insert(frame, positive_mod(disk_selected_side(), static_cast<i32>(count)));
    }
    if (is(key, "cyc.disk.next")) {
        const u64 time = now_ms();
        DiskAssistantStatus st;
        disk_status_now(&st);
        // Unless again_armed is already set, disk_action is called twice with the same time and
        // frame, so one press of this row does the work of two. The last call decides the result.
        if (!st.again_armed) disk_action(time, frame);
        return disk_action(time, frame) != DISK_ACTION_NONE;
    }
    if (is(key, "system.save_state")) {
        if (!h.save_state) return false;
        const bool ok = h.save_state(h.ctx);
        runtime_menu_toast(cyc_ui.menu, ok ? "State saved" : "The state was not saved");
        return ok;
    }
    if (is(key, "system.load_state")) {
        if (!h.load_state) return false;
        const bool ok = h.load_state(h.ctx);
        runtime_menu_toast(cyc_ui.menu, ok ? "State loaded" : "No state to load for this game");
        if (ok) runtime_menu_close(cyc_ui.menu);
        return ok;
    }
    if (is(key, "cyc.quit")) {
        const u64 time = now_ms();
        const u64 first = cyc_ui.quit_first_press;
        // A first press of 0 means none is waiting. The second must come within the window, its
        // last millisecond included; a clock reading before the first press does not count as a
        // second one.
        if (first != 0 && time >= first && time - first <= CYC_UI_QUIT_WINDOW_MS) {
            if (h.request_stop) h.request_stop(h.ctx);
            return true;
        }
        // A press that comes too late lands here and becomes the new first press.
        cyc_ui.quit_first_press = time;
        runtime_menu_toast(cyc_ui.menu, "Press again to quit");
        return false;
    }
    if (cyc_ui_is_game_key(key)) {
        const GameOptionOps* ops = game_ops();
        if (!ops || !ops->activate) return false;
        const bool done = ops->activate(ops->ctx, row);
        // The action may have opened the game's own UI. cyc_ui_nav_input drops menu input while
        // that is up, so the menu gives way.
        if (done && game_wants_input()) runtime_menu_close(cyc_ui.menu);
        return done;
    }
    return false;
}

void cyc_ui_changed(void*) {
    if (cyc_ui.host.save_config) cyc_ui.host.save_config(cyc_ui.host.ctx);
}

void cyc_ui_opened(void*, bool open) {
    // Reset on opening and on closing, so a Quit press from an earlier visit cannot pair with a
    // new one.
    cyc_ui.quit_first_press = 0;
    if (open) cyc_ui_refresh_texts();
}

namespace {

// A running hash in the FNV-1a manner: each byte is mixed in by xor, then the sum is multiplied by
// a prime. The order of the calls is part of the result.
struct Stamp {
    u64 h = 1469598103934665603ull;
    void bytes(const void* data, size_t size) {
        const u8* b = static_cast<const u8*>(data);
        for (size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // The closing zero byte is hashed too, so "ab" then "c" differs from "a" then "bc". Null
    // counts as an empty text.
    void text(const char* s) { bytes(s ? s : "", s ? std::strlen(s) + 1 : 1); }
    void number(u64 v) { bytes(&v, sizeof v); }
};

}  // namespace

u64 cyc_ui_view_stamp() {
    Stamp st;
    if (RuntimeMenu* m = cyc_ui.menu) {
        // Widening the fields to u64 leaves no padding bytes, whose contents could change the
        // stamp without a visible change. The pending confirmation is told apart by its address.
        const u64 numbers[] = {m->open,          m->page,
                               m->row,           m->in_page,
                               m->subpage_depth, m->editing,
                               m->toast_frames,  static_cast<u64>(reinterpret_cast<uintptr_t>(m->pending_confirm))};
        st.bytes(numbers, sizeof numbers);
        st.text(m->subpage);
        st.text(m->toast);
        st.text(m->notice_title);
        st.text(m->notice_text);
        if (m->open) {
            // The values of the rows on show (the selected page's, also beside the page list).
            const u64 count = runtime_menu_row_count(m);
            for (u64 i = 0; i < count; ++i) {
                const RuntimeMenuItem* item = runtime_menu_row_item(m, i, nullptr, 0);
                if (!item) continue;
                char value[RUNTIME_MENU_VIEW_CAP];
                runtime_menu_value_text(m, item, value);
                st.text(value);
                // Hashed beside the value because a row can become enabled or disabled while its
                // value stays the same.
                st.number(runtime_menu_item_enabled(m, item) ? 1 : 0);
            }
        }
    }
    const StatePanel& p = state_panel;
    st.number(static_cast<u64>(p.panel));
    if (p.panel != STATE_PANEL_CLOSED) {
        st.number(static_cast<u64>(p.selected_slot));
        st.number(static_cast<u64>(p.rewind_selection));
        st.text(p.message);
        st.number(rewind_count());
        // The thumbnails' pixels are left out; the exists and valid flags and the time text stand
        // for a slot's picture.
        for (const StateSlot& slot : state_slots) {
            st.number(slot.exists);
            st.number(slot.thumb.valid);
            st.text(slot.time_text);
        }
    }
    return st.h;
}

bool cyc_ui_animating() {
    const RuntimeMenu* m = cyc_ui.menu;
    // A toast or a text being edited counts only while the menu is open. The state panel is not
    // counted, since its changes show in the stamp.
    if (m && m->open && (m->toast_frames > 0 || m->editing)) return true;
    return game_wants_input();
}

bool cyc_ui_is_active() {
    if (runtime_menu_is_open(cyc_ui.menu)) return true;
    if (state_panel_is_open()) return true;
    return game_wants_input();
}

void cyc_ui_toggle_menu() {
    if (!cyc_ui.menu) return;
    // An open state panel is closed first, and that press does not bring up the menu; it takes
    // another one.
    if (state_panel_is_open()) {
        state_panel_close();
    } else if (runtime_menu_is_open(cyc_ui.menu)) {
        runtime_menu_close(cyc_ui.menu);
    } else {
        runtime_menu_open(cyc_ui.menu);
    }
}

bool cyc_ui_open_state_panel(int which) {
    if (!cyc_ui.menu || !state_panel_open(which)) return false;
    runtime_menu_close(cyc_ui.menu);
    return true;
}

void cyc_ui_nav_input(int nav, int repeat) {
    // Menu navigation is dropped while the game's UI or the state panel is up, so one press does
    // not act in two places.
    if (!cyc_ui.menu || game_wants_input() || state_panel_is_open()) return;
    runtime_menu_input(cyc_ui.menu, nav, 1, repeat);
}

void cyc_ui_notice(const char* title, const char* text) {
    if (cyc_ui.menu) runtime_menu_set_notice(cyc_ui.menu, title, text);
}
