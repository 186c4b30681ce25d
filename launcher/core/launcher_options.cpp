// Screen switches, prompts and the launcher's options. Each option's advance
// order, label and gate live here so that the screens and the debug script
// drive the same rules; the options with a fixed rule are rows of one table
// walked by one advance and one label. Labels are constants or small static
// buffers; the settings the game window shares take their range from its table.
#include "launcher/core/launcher_options.h"

#include <cstdio>
#include <cstring>

#include "host/settings_table.h"
#include "launcher/core/launcher_util.h"
#include "launcher/core/netplay_service.h"

namespace {

// Any non-zero value counts as on, so a stray 7 goes to 0 first and the next call gives 1.
void toggle(int32_t& v) { v = v ? 0 : 1; }

// These lists are also the advance order: option_cycle steps to the next entry, so reordering a
// list changes what each press selects.
const int32_t window_widths[] = {960, 1280, 1600, 1920};
// Deliberately not in numeric order for the cycle: 48000 is followed by 32040, which then wraps to
// 32000.
const int32_t sample_rates[] = {32000, 44100, 48000, 32040};
// The 0 entry is the display's own refresh rate; zui_present_target_label words it instead of
// printing a number.
const int32_t present_targets[] = {0, 90, 120, 144, 165, 240};
// A depth outside this list is shown as 50 and advances to 100, the entry after 50, so the step
// matches what the user saw.
const int32_t rewind_depths[] = {50, 100, 150, 200};
// The same pairing as the depths: an unlisted interval is shown as 15 and advances to 30, the
// entry after 15.
const int32_t rewind_intervals[] = {1, 4, 8, 12, 15, 30};
// Parallel to antialiasing_names: the position found here is the index used there, so both arrays
// must keep the same length and order.
const int32_t antialiasing_levels[] = {0, 2, 4, 8};

// Indexed by the value minus the shared table's minimum for fullscreen, so a change of that range
// needs a matching change here.
const char* const fullscreen_names[] = {"Off", "Borderless", "Exclusive"};
const char* const fmv_filter_names[] = {"Nearest", "Bilinear", "Sharp", "Bicubic"};
// Indexed by the value minus 1: a stored 1 is On, 2 is Off, 3 is Adaptive and 4 is VRR.
const char* const vsync_names[] = {"On", "Off", "Adaptive", "VRR"};
const char* const antialiasing_names[] = {"Off", "2x", "4x", "8x"};

// How an option advances.
enum CycleShape : uint8_t {
    CYCLE_NONE,
    CYCLE_TOGGLE,  // 0 and 1
    CYCLE_ORDER,   // the next of `values`, wrapping; a value outside them goes to `other`
    CYCLE_WRAP,    // lo..hi one by one, back to lo after hi; below lo goes to `below`, above hi to `other`
};

// How its label shows the value (a model-less label shows `unset`).
enum LabelShape : uint8_t {
    LABEL_NONE,
    LABEL_NAMES,         // the name of the value (of `values`, else of lo..hi); another value shows
                         // `fallback`, or without one the name of the nearer end
    LABEL_NUMBER,        // `format` with the value as it is
    LABEL_NUMBER_SET,    // ... a value outside `values` shows as `unset`
    LABEL_NUMBER_CLAMP,  // ... clamped to lo..hi
};

// One option's complete rule. The member pointers let a single table serve whichever model is
// passed in. Rows are built as aggregates, so the field order here must match the brace lists in
// the three row builders below.
struct OptionRow {
    int32_t LauncherSettings::*field;
    // Checked when advancing only; the label is produced whether or not the option is offered.
    uint8_t LauncherModel::*gate;  // the capability that offers it, or null
    CycleShape cycle;
    const int32_t* values;
    int count;
    // Used by the wrapping cycle and by the labels that work on a range. Order rows leave lo, hi
    // and below at 0 and use only `other`, the landing place for an unlisted value.
    int32_t lo, hi, below, other;
    LabelShape label;
    // Shown when there is no model, and for LABEL_NUMBER_SET also in place of a value outside the
    // list.
    int32_t unset;
    const char* const* names;
    const char* fallback;
    // A printf format that takes exactly one int; it must be non-null for each of the number
    // labels.
    const char* format;
};

// N is deduced from the array itself, so the row's count cannot disagree with the length of its
// list.
template <int N>
constexpr OptionRow order_row(int32_t LauncherSettings::*field, uint8_t LauncherModel::*gate,
                              const int32_t (&values)[N], int32_t other, LabelShape label, int32_t unset,
                              const char* const* names, const char* fallback, const char* format) {
    return {field, gate, CYCLE_ORDER, values, N, 0, 0, 0, other, label, unset, names, fallback, format};
}

// There is no value list here, so names are looked up by distance from lo; a names array must
// cover lo..hi without gaps.
constexpr OptionRow wrap_row(int32_t LauncherSettings::*field, uint8_t LauncherModel::*gate, int32_t lo, int32_t hi,
                             int32_t below, int32_t other, LabelShape label, int32_t unset, const char* const* names,
                             const char* fallback, const char* format) {
    return {field, gate, CYCLE_WRAP, nullptr, 0, lo, hi, below, other, label, unset, names, fallback, format};
}

// Toggles carry no label rule, so option_label returns an empty string for them.
constexpr OptionRow toggle_row(int32_t LauncherSettings::*field, uint8_t LauncherModel::*gate) {
    return {field, gate, CYCLE_TOGGLE, nullptr, 0, 0, 1, 0, 0, LABEL_NONE, 0, nullptr, nullptr, nullptr};
}

// Each enumerator is the index of its row in option_rows and of its label buffer. A new option
// needs its row at the same position, and OPT_COUNT must stay last because it sizes both arrays.
enum Option {
    OPT_WINDOW_WIDTH,
    OPT_WINDOW_SCALE,
    OPT_SAMPLE_RATE,
    OPT_VSYNC,
    // Shares the vsync field with the row before it and differs in its upper end, 4 instead of 3.
    OPT_VSYNC_VRR,
    OPT_SUPERSAMPLING,
    OPT_ANTIALIASING,
    OPT_FMV_FILTER,
    OPT_PRESENT_TARGET,
    OPT_REWIND_DEPTH,
    OPT_REWIND_INTERVAL,
    OPT_FULLSCREEN,
    OPT_AFFINE_SMOOTHING,
    OPT_FRAME_BLEND,
    OPT_FRAME_INTERPOLATION,
    OPT_SPU_HQ,
    OPT_REWIND,
    OPT_SKIP_FMV,
    OPT_MSU1_MUSIC,
    OPT_INTEGER_SCALE,
    OPT_HD_TEXTURES,
    OPT_FIXED_WIDESCREEN,
    OPT_ADAPTIVE_ASPECT,
    OPT_TOGGLE_A,
    OPT_COUNT
};

using S = LauncherSettings;
using M = LauncherModel;
// Binding to the shared table's row lets the fullscreen option take its range and default from the
// same place as the game window.
constexpr const SettingRow& kFullscreen = SETTING_ROWS[SETTING_FULLSCREEN];

// The options that advance by a fixed rule, a row each. The launcher offers
// window scales 1..6 of the window's 1..8; VSync walks On, Off, Adaptive and,
// where offered, VRR (two rows, one label).
const OptionRow option_rows[OPT_COUNT] = {
    order_row(&S::window_width, nullptr, window_widths, 1280, LABEL_NONE, 0, nullptr, nullptr, nullptr),
    wrap_row(&S::window_scale, nullptr, 1, 6, 1, 1, LABEL_NONE, 0, nullptr, nullptr, nullptr),
    order_row(&S::audio_freq, nullptr, sample_rates, 32000, LABEL_NUMBER, 0, nullptr, nullptr, "%d Hz"),
    wrap_row(&S::vsync, &M::vsync_offered, 1, 3, 2, 2, LABEL_NAMES, 1, vsync_names, "On", nullptr),
    wrap_row(&S::vsync, &M::vsync_offered, 1, 4, 2, 2, LABEL_NAMES, 1, vsync_names, "On", nullptr),
    wrap_row(&S::supersampling, nullptr, 1, 4, 2, 1, LABEL_NUMBER_CLAMP, 1, nullptr, nullptr, "%dx"),
    order_row(&S::antialiasing, nullptr, antialiasing_levels, 0, LABEL_NAMES, 0, antialiasing_names, "On", nullptr),
    wrap_row(&S::fmv_filter, &M::fmv_filter_offered, 1, 4, 1, 1, LABEL_NAMES, 4, fmv_filter_names, "Bicubic", nullptr),
    order_row(&S::present_target, nullptr, present_targets, 90, LABEL_NONE, 0, nullptr, nullptr, nullptr),
    order_row(&S::rewind_depth, &M::rewind_offered, rewind_depths, 100, LABEL_NUMBER_SET, 50, nullptr, nullptr, "%d"),
    order_row(&S::rewind_interval, &M::rewind_offered, rewind_intervals, 30, LABEL_NUMBER_SET, 15, nullptr, nullptr,
              "%d"),
    wrap_row(&S::fullscreen, nullptr, kFullscreen.min, kFullscreen.max, kFullscreen.min, kFullscreen.min, LABEL_NAMES,
             kFullscreen.fallback, fullscreen_names, nullptr, nullptr),
    toggle_row(&S::affine_smoothing, &M::affine_smoothing_offered),
    toggle_row(&S::frame_blend, &M::frame_blend_offered),
    toggle_row(&S::frame_interpolation, nullptr),
    toggle_row(&S::spu_high_quality, nullptr),
    toggle_row(&S::rewind_enabled, &M::rewind_offered),
    toggle_row(&S::skip_fmvs, nullptr),
    toggle_row(&S::msu1_enabled, &M::msu1_offered),
    toggle_row(&S::integer_scaling, &M::integer_scale_offered),
    toggle_row(&S::hd_textures, &M::hd_textures_offered),
    toggle_row(&S::fixed_widescreen, &M::fixed_widescreen_offered),
    toggle_row(&S::adaptive_aspect, &M::adaptive_aspect_offered),
    toggle_row(&S::toggle_a, nullptr),
};

// Returns the position of the first match, or -1 when the value is absent; the callers use -1 as
// the sign of a stale or foreign setting.
int find_value(int32_t v, const int32_t* values, int count) {
    for (int i = 0; i < count; ++i)
        if (values[i] == v) return i;
    return -1;
}

// The one advance: nothing without a model or the capability that offers it.
void option_cycle(LauncherModel* m, Option option) {
    const OptionRow& row = option_rows[option];
    // A null gate means the option is offered everywhere; otherwise the named capability flag must
    // be set or the setting stays untouched.
    if (!m || (row.gate && !(m->*row.gate))) return;
    int32_t& v = m->settings.*row.field;
    switch (row.cycle) {
    case CYCLE_TOGGLE: toggle(v); break;
    case CYCLE_ORDER: {
        int i = find_value(v, row.values, row.count);
        // Example with the window widths: 1920 is at position 3, and (3 + 1) % 4 = 0 gives 960. A
        // stored 1000 is not listed and goes to 1280.
        v = i < 0 ? row.other : row.values[(i + 1) % row.count];
        break;
    }
    // The range tests come first, so a stale value lands on its chosen entry instead of being
    // counted up. Window scale 6 equals hi and returns to 1. VSync 0 goes to 2, since its label
    // reads On and Off is the next choice. A stored VRR (4) on the row that ends at 3 also goes to
    // 2.
    case CYCLE_WRAP: v = v < row.lo ? row.below : v > row.hi ? row.other : v == row.hi ? row.lo : v + 1; break;
    case CYCLE_NONE: break;
    }
}

// The one label; numbers are written into the option's own buffer.
const char* option_label(const LauncherModel* m, Option option) {
    // One buffer per option, so labels of different options can be held at the same time. A number
    // label stays unchanged until the same option is asked for again.
    static char buffers[OPT_COUNT][24];
    const OptionRow& row = option_rows[option];
    int32_t v = m ? m->settings.*row.field : row.unset;
    switch (row.label) {
    case LABEL_NAMES: {
        // The value becomes a position in `names`, or -1 if it has none. Antialiasing 4 is at
        // position 2 and reads "4x"; VSync 3 on the range 1..4 gives 3 - 1 = 2, "Adaptive".
        int i = row.values ? find_value(v, row.values, row.count) : (v >= row.lo && v <= row.hi ? v - row.lo : -1);
        if (i >= 0) return row.names[i];
        // Covers values without a name of their own: an antialiasing level of 3 is not listed and
        // reads "On".
        if (row.fallback) return row.fallback;
        // Reached only by rows without a fallback. Clamping before subtracting lo keeps the index
        // inside the array for any stored value.
        return row.names[lc_clamp(v, row.lo, row.hi) - row.lo];
    }
    case LABEL_NUMBER_SET:
        // Changes the local copy only. A stored depth of 70 reads "50" but remains 70 until the
        // option is advanced or normalized.
        if (find_value(v, row.values, row.count) < 0) v = row.unset;
        break;
    case LABEL_NUMBER_CLAMP: v = lc_clamp(v, row.lo, row.hi); break;
    case LABEL_NUMBER: break;
    // Must return before the print below, because these rows have a null format.
    case LABEL_NONE: return "";
    }
    std::snprintf(buffers[option], sizeof buffers[option], row.format, v);
    return buffers[option];
}

const char* list_entry(const char* const* list, int32_t count, int32_t index) {
    // An absent list and an empty one are treated alike, so callers get a printable string and
    // need no null test.
    if (!list || count < 1) return "";
    // An index past either end shows the nearest entry; the stored setting is not corrected here.
    const char* s = list[lc_clamp(index, 0, count - 1)];
    return s ? s : "";
}

// Cycles through a list: the next entry, wrapping; a negative index goes to entry 1.
int32_t list_next(int32_t index, int32_t count) {
    if (count < 1) return index;
    // list_entry shows entry 0 for a negative index, so the next one is 1. The remainder keeps a
    // list with a single entry at 0.
    if (index < 0) return 1 % count;
    // Clamping first makes an index past the end act as the last entry: with 3 entries, 9 becomes
    // 2 and then wraps to 0. It also keeps the addition from overflowing.
    return (lc_clamp(index, 0, count - 1) + 1) % count;
}

}  // namespace

// ---- navigation and prompts ----

void zui_set_screen(LauncherModel* m, int32_t id) {
    // Ids outside the ten screens are ignored, leaving the current screen and the netplay state as
    // they were.
    if (!m || id < 0 || id > 9) return;
    // The host's netplay callback is driven by screen changes. It gets 1 on the first entry to a
    // netplay screen and 0 on the return to the dashboard; other screens in between, such as the
    // settings, leave netplay active.
    if (m->netplay_available) {
        bool netplay_screen = id == LAUNCHER_SCREEN_NETPLAY || id == LAUNCHER_SCREEN_LOBBY ||
                              id == LAUNCHER_SCREEN_PLAY_MODE || id == LAUNCHER_SCREEN_SIGN_IN;
        // The flag keeps moves between netplay screens, for example from netplay to lobby, from
        // activating a second time.
        if (netplay_screen && !m->netplay_hook_called) {
            if (m->netplay_activate) m->netplay_activate(1);
            // Recorded even when the host gave no callback, so the state follows the screens in
            // either case.
            m->netplay_hook_called = 1;
        } else if (id == LAUNCHER_SCREEN_DASHBOARD && m->netplay_hook_called) {
            if (m->netplay_activate) m->netplay_activate(0);
            m->netplay_hook_called = 0;
        }
    }
    // Compares the old screen with the new one, so it has to run before `screen` is overwritten.
    // The join dialog would otherwise still be open on the next visit.
    if (m->screen == LAUNCHER_SCREEN_NETPLAY && id != LAUNCHER_SCREEN_NETPLAY) m->join_lobby_open = 0;
    m->screen = id;
}

void zui_open_controller_for_player(LauncherModel* m, int32_t player) {
    if (!m) return;
    m->screen = LAUNCHER_SCREEN_CONTROLLER;
    // The clamp keeps the index within the per-player binding arrays, which hold
    // LAUNCHER_MAX_PLAYERS (8) entries.
    m->selected_player = lc_clamp(player, 0, 7);
}

bool zui_has_default_settings(const LauncherModel* m) { return m && m->has_default_settings; }

void zui_request_restore_defaults(LauncherModel* m) {
    // Only raises the confirmation. The settings change once zui_restore_default_settings is
    // called, and zui_cancel_restore_defaults drops the request.
    if (m && m->has_default_settings) m->restore_defaults_prompt = 1;
}

void zui_restore_default_settings(LauncherModel* m) {
    if (!m || !m->has_default_settings) return;
    LauncherSettings& s = m->settings;
    // A whole-record copy, so every setting is replaced, including those without a control on the
    // current screen; the stored defaults stay intact for later restores.
    s = m->default_settings;
    // The host's defaults may hold values that the launcher doesn't offer, so the copied depth,
    // interval and run-ahead are brought into range again after the copy.
    s.rewind_depth = zui_rewind_depth_normalize(s.rewind_depth);
    s.rewind_interval = zui_rewind_interval_normalize(s.rewind_interval);
    s.run_ahead = lc_clamp(s.run_ahead, 0, 4);
    m->restore_defaults_prompt = 0;
}

void zui_cancel_restore_defaults(LauncherModel* m) {
    if (m) m->restore_defaults_prompt = 0;
}

void zui_toggle_skip_launcher(LauncherModel* m) {
    if (!m) return;
    // Switching it off takes effect at once. Switching it on only raises a prompt, and the setting
    // is written by zui_confirm_skip_launcher.
    if (m->settings.skip_launcher)
        m->settings.skip_launcher = 0;
    else
        m->skip_launcher_prompt = 1;
}

void zui_confirm_skip_launcher(LauncherModel* m) {
    if (!m) return;
    m->settings.skip_launcher = 1;
    m->skip_launcher_prompt = 0;
}

void zui_cancel_skip_launcher(LauncherModel* m) {
    if (m) m->skip_launcher_prompt = 0;
}

// Turns a refusal code into text for the player. Null means there is no text for it, either
// because the code is empty or because it is not one of these four.
const char* zui_netplay_refusal_text(const char* code, int32_t flag) {
    if (lc_empty(code)) return nullptr;
    if (!std::strcmp(code, "ice_not_connected"))
        return "Couldn't start: not every player has a connection to the host yet. Wait for each seat to show "
               "connected, remove anyone stuck, and press Play again. Spectators can't join a match carried by the "
               "host.";
    if (!std::strcmp(code, "host_relay_unproven"))
        return "Couldn't start through the host: a guest hasn't proven it can reach you. Wait for every seat to show "
               "connected, then press Play again.";
    if (!std::strcmp(code, "host_relay_spectators"))
        return "A match carried by the host can't include spectators. Remove them and press Play again.";
    // The only code for which `flag` matters: non-zero blames a guest without a connection yet,
    // zero an unreachable port or a missing public endpoint.
    if (!std::strcmp(code, "relay_unavailable"))
        return flag ? "Couldn't start through the host. A guest has no connection to you yet. Wait for each seat to "
                      "show connected and remove any spectators."
                    : "Couldn't start through the host. A guest can't reach your port, or no public endpoint was "
                      "found. Check port forwarding/UPnP and remove any spectators.";
    return nullptr;
}

// ---- the label collector ----

int zui_collect_option_labels(const LauncherModel* m, ZuiAdvanceFn advance, ZuiLabelFn label, ZuiAddItemFn add_item,
                              void* user) {
    // Lists an option's choices by running its real advance and label functions on a copy of the
    // model until a label repeats. The list therefore follows the same gates and order as the
    // control itself, without changing the caller's settings.
    if (!m || !advance || !label || !add_item) return 0;
    // Static because the record, with its many fixed arrays, is too large to place comfortably on
    // the stack. The copy is shallow: pointers inside it still lead to the host's own data.
    static LauncherModel scratch;
    static char labels[ZUI_COLLECT_MAX][ZUI_COLLECT_LABEL_SIZE];
    // The address test allows a call on the scratch model itself, where memcpy would be given
    // overlapping memory.
    if (&scratch != m) std::memcpy(&scratch, m, sizeof scratch);
    int count = 0;
    // The cap ends a cycle whose labels don't repeat, and bounds the writes to `labels`.
    while (count < ZUI_COLLECT_MAX) {
        const char* text = label(&scratch);
        if (!text) text = "";
        // Compared with all earlier labels, not just the first, because a stale value may start
        // outside the cycle. Only the part that fits a stored label is compared, since longer
        // texts are kept cut off.
        bool repeat = false;
        for (int i = 0; i < count && !repeat; ++i)
            repeat = std::strncmp(labels[i], text, ZUI_COLLECT_LABEL_SIZE - 1) == 0;
        // An option that isn't offered doesn't advance, so its second label repeats the first and
        // the list ends with one item. VSync starting from 1 without VRR gives On, Off, Adaptive,
        // and then stops at On.
        if (repeat) break;
        // Copied before the next round because label functions may reuse a static buffer. The
        // copies stay in place until the next collection, which overwrites them.
        lc_copy(labels[count], text);
        add_item(labels[count], user);
        ++count;
        // Advancing comes after the item is added, so the first item is the model's current
        // choice.
        advance(&scratch);
    }
    return count;
}

// ---- window ----

void zui_window_width_cycle(LauncherModel* m) { option_cycle(m, OPT_WINDOW_WIDTH); }

const char* zui_window_size_label(const LauncherModel* m) {
    static char buf[32];
    int32_t w = m ? m->settings.window_width : 960;
    // A missing or negative width is shown as the smallest offered one; the setting itself is
    // unchanged.
    if (w < 1) w = 960;
    int32_t aspect = m ? m->settings.aspect : 0;
    // Integer division rounds the height down. A width of 1280 gives 960 for aspect 0, 720 for
    // aspect 1 and 548 for any higher aspect (11520 / 21 = 548.57).
    int32_t h = aspect <= 0 ? w * 3 / 4 : (aspect == 1 ? w * 9 / 16 : w * 9 / 21);
    std::snprintf(buf, sizeof buf, "%d \xC3\x97 %d", w, h);
    return buf;
}

void zui_window_scale_cycle(LauncherModel* m) { option_cycle(m, OPT_WINDOW_SCALE); }

const char* zui_window_scale_label(const LauncherModel* m) {
    // Five digits, the x and the terminator take 7 of the 8 bytes, hence the upper clamp at 99999.
    static char buf[8];
    // Clamped to what the buffer shows.
    unsigned v = unsigned(lc_clamp(m ? m->settings.window_scale : 1, 1, 99999));
    std::snprintf(buf, sizeof buf, "%ux", v % 100000u);
    return buf;
}

void zui_window_scale_set(LauncherModel* m, int32_t scale) {
    const OptionRow& row = option_rows[OPT_WINDOW_SCALE];
    // The limits come from the option's row, so setting a scale directly and cycling through the
    // scales share one range, 1..6.
    if (m) m->settings.window_scale = lc_clamp(scale, row.lo, row.hi);
}

// ---- filtering and smoothing ----

void zui_filter_cycle(LauncherModel* m) {
    if (!m || !m->sharp_filter_offered) return;
    LauncherSettings& s = m->settings;
    // Three choices are kept in two flags, and the cycle runs Nearest, Linear, Sharp fractional,
    // Nearest. Sharp is tested first, so if both flags are set it counts as sharp and both are
    // cleared.
    if (s.sharp_filtering) {
        s.sharp_filtering = 0;
        s.linear_filtering = 0;
    } else if (s.linear_filtering) {
        s.linear_filtering = 0;
        s.sharp_filtering = 1;
    } else {
        s.linear_filtering = 1;
    }
}

const char* zui_filter_label(const LauncherModel* m) {
    if (!m) return "Nearest";
    // Tested before linear, in the same order as the cycle, so a model with both flags set reads
    // as sharp.
    if (m->settings.sharp_filtering) return "Sharp fractional";
    return m->settings.linear_filtering ? "Linear" : "Nearest";
}

void zui_linear_filter_toggle(LauncherModel* m) {
    if (!m) return;
    toggle(m->settings.linear_filtering);
    // Sharp takes precedence in the label, so it has to be cleared for the newly enabled linear
    // filter to show.
    if (m->settings.linear_filtering && m->sharp_filter_offered) m->settings.sharp_filtering = 0;
}

void zui_affine_smoothing_toggle(LauncherModel* m) { option_cycle(m, OPT_AFFINE_SMOOTHING); }

void zui_frame_blend_toggle(LauncherModel* m) { option_cycle(m, OPT_FRAME_BLEND); }

void zui_set_run_ahead(LauncherModel* m, int32_t frames) {
    if (m && m->run_ahead_offered) m->settings.run_ahead = lc_clamp(frames, 0, 4);
}

void zui_screen_layout_cycle(LauncherModel* m) {
    if (!m || m->layout_count < 1) return;
    m->settings.screen_layout = list_next(m->settings.screen_layout, m->layout_count);
}

const char* zui_screen_layout_label(const LauncherModel* m) {
    if (!m || m->layout_count < 1) return "Default";
    return list_entry(m->layout_labels, m->layout_count, m->settings.screen_layout);
}

// ---- aspect ----

void zui_aspect_ratio_cycle(LauncherModel* m) {
    if (!m) return;
    LauncherSettings& s = m->settings;
    // While adaptive aspect is in force in fullscreen, the fixed ratio is left alone and this
    // control does nothing.
    if (m->adaptive_aspect_offered && s.adaptive_aspect && s.fullscreen) return;
    if (m->aspect_count >= 1) {
        int32_t n = m->aspect_count;
        // Same rule as list_next: a negative aspect goes to entry 1 and one past the end counts as
        // the last. With 3 entries, 2 becomes 3 % 3 = 0.
        s.aspect = (s.aspect < 0 ? 1 : (s.aspect < n - 1 ? s.aspect : n - 1) + 1) % n;
        return;
    }
    // Without host labels or offered bits there is nothing to step to.
    if (m->aspect_mask == 0) return;
    // Bit 1 offers aspect 1 (16:9) and bit 2 offers aspect 2 (21:9). A mask of 6 walks 0, 1, 2, 0;
    // a mask of 4 walks 0, 2, 0. If neither bit is set, the aspect returns to 0.
    bool wide = m->aspect_mask & 2, ultra = m->aspect_mask & 4;
    int32_t i = s.aspect;
    if (wide && ultra)
        s.aspect = (i == 0) ? 1 : (i == 1 ? 2 : 0);
    else if (wide)
        s.aspect = (i == 0) ? 1 : 0;
    else if (ultra)
        s.aspect = (i == 0 || i == 1) ? 2 : 0;
    else
        s.aspect = 0;
}

const char* zui_aspect_ratio_label(const LauncherModel* m) {
    static const char* const builtin[] = {"4:3 (Native)", "16:9 (Widescreen)", "21:9 (Ultrawide)"};
    if (!m) return builtin[0];
    // The host's own labels replace the built-in three and are indexed by the same `aspect`
    // setting.
    if (m->aspect_count >= 1) return list_entry(m->aspect_labels, m->aspect_count, m->settings.aspect);
    return builtin[lc_clamp(m->settings.aspect, 0, 2)];
}

int zui_aspect_choice_available(const LauncherModel* m, int32_t index) {
    if (!m) return 0;
    // Native needs no bit in the mask. This function answers for the three built-in choices and
    // does not look at the host's own list.
    if (index == 0) return 1;
    if (index == 1) return (m->aspect_mask & 2) ? 1 : 0;
    if (index == 2) return (m->aspect_mask & 4) ? 1 : 0;
    return 0;
}

void zui_aspect_adaptive_cycle(LauncherModel* m) {
    if (!m) return;
    LauncherSettings& s = m->settings;
    bool adaptive = m->adaptive_aspect_offered;
    // Adaptive is the last stop of the combined cycle, so leaving it resets the aspect and the
    // fixed widescreen flag together to reach Native.
    if (adaptive && s.adaptive_aspect) {
        s.adaptive_aspect = 0;
        s.fixed_widescreen = 0;
        s.aspect = 0;
        return;
    }
    if (m->aspect_count >= 1) {
        // With 3 labels the walk is 0, 1, 2, Adaptive, 0. `aspect` stays at the last entry while
        // Adaptive is on, which is why the labels test the flag first.
        if (adaptive && s.aspect >= m->aspect_count - 1) {
            s.adaptive_aspect = 1;
            return;
        }
        s.aspect = list_next(s.aspect, m->aspect_count);
        return;
    }
    if (m->aspect_mask == 0) {
        // Native, then "16:9 fixed" and Adaptive when offered.
        if (!s.fixed_widescreen && m->fixed_widescreen_offered) {
            // First stop after Native. If adaptive is offered too, the next call clears this flag
            // and sets that one, so the two are not left on together here.
            s.fixed_widescreen = 1;
        } else if (adaptive) {
            s.fixed_widescreen = 0;
            s.adaptive_aspect = 1;
        } else {
            s.fixed_widescreen = 0;
        }
        return;
    }
    // Remembered because the plain cycle is run first and its wrap to 0 is what reveals the end of
    // the list.
    int32_t before = s.aspect;
    zui_aspect_ratio_cycle(m);
    // A wrap to 0 becomes Adaptive and the previous aspect is put back. With a mask of 6 the walk
    // is 0, 1, 2, Adaptive, 0. The test on `before` keeps a cycle that merely stayed at 0 from
    // counting as a wrap.
    if (adaptive && s.aspect == 0 && before != 0) {
        s.aspect = before;
        s.adaptive_aspect = 1;
    }
}

const char* zui_aspect_adaptive_label(const LauncherModel* m) {
    if (!m) return "Native";
    // Tested first because `aspect` still holds the last fixed ratio while Adaptive is on.
    if (m->adaptive_aspect_offered && m->settings.adaptive_aspect) return "Adaptive";
    if (m->aspect_count >= 1) return list_entry(m->aspect_labels, m->aspect_count, m->settings.aspect);
    if (m->aspect_mask == 0) return m->settings.fixed_widescreen ? "16:9 fixed" : "Native";
    return zui_aspect_ratio_label(m);
}

// ---- audio ----

void zui_sample_rate_cycle(LauncherModel* m) { option_cycle(m, OPT_SAMPLE_RATE); }

const char* zui_sample_rate_label(const LauncherModel* m) { return option_label(m, OPT_SAMPLE_RATE); }

void zui_volume_step(LauncherModel* m, int32_t delta) {
    if (!m) return;
    // Added in 64 bits so that a very large delta cannot overflow before the result is clamped to
    // the shared volume range.
    int64_t v = int64_t(m->settings.volume) + delta;
    const SettingRow& volume = setting_row(SETTING_VOLUME);
    m->settings.volume = v < volume.min ? volume.min : (v > volume.max ? volume.max : int32_t(v));
}

// ---- VSync ----

void zui_vsync_cycle(LauncherModel* m) { option_cycle(m, m && m->vrr_offered ? OPT_VSYNC_VRR : OPT_VSYNC); }

// Uses the row that reaches 4 even when VRR isn't offered, so a stored 4 still reads "VRR" instead
// of falling back to "On".
const char* zui_vsync_label(const LauncherModel* m) { return option_label(m, OPT_VSYNC_VRR); }

void zui_vsync_toggle(LauncherModel* m) {
    if (!m || !m->vsync_offered) return;
    // Everything except Off (2) counts as on: Adaptive and VRR go to Off, and Off returns to plain
    // On, not to the earlier mode.
    m->settings.vsync = m->settings.vsync == 2 ? 1 : 2;
}

void zui_set_vsync_mode(LauncherModel* m, int32_t mode) {
    if (!m || !m->vsync_offered) return;
    // A mode outside the offered ones is ignored rather than clamped, so a request for VRR without
    // support keeps the present mode.
    if ((mode >= 1 && mode <= 3) || (mode == 4 && m->vrr_offered)) m->settings.vsync = mode;
}

// ---- rendering ----

void zui_supersampling_cycle(LauncherModel* m) { option_cycle(m, OPT_SUPERSAMPLING); }

const char* zui_supersampling_label(const LauncherModel* m) { return option_label(m, OPT_SUPERSAMPLING); }

bool zui_render_thread_applies(const LauncherModel* m) {
    // Tied to renderer index 1, the second entry, which is OpenGL in the built-in pair.
    return m && m->render_thread_offered && m->settings.renderer_index == 1;
}

bool zui_render_thread_enabled(const LauncherModel* m) {
    // A stored render_thread value has no effect under other renderers, but it is kept for a later
    // switch back.
    return zui_render_thread_applies(m) && m->settings.render_thread;
}

bool zui_internal_resolution_available(const LauncherModel* m) {
    // The other internal resolution functions rely on this test before they index the two parallel
    // arrays, so it checks both pointers and the count.
    return m && m->internal_resolution_offered && m->internal_resolution_labels && m->internal_resolution_values &&
           m->internal_resolution_count > 0;
}

int zui_internal_resolution_count(const LauncherModel* m) {
    return zui_internal_resolution_available(m) ? m->internal_resolution_count : 0;
}

const char* zui_internal_resolution_label_at(const LauncherModel* m, int index) {
    if (!zui_internal_resolution_available(m) || index < 0 || index >= m->internal_resolution_count) return "";
    const char* s = m->internal_resolution_labels[index];
    return s ? s : "";
}

int zui_internal_resolution_index(const LauncherModel* m) {
    if (!zui_internal_resolution_available(m)) return -1;
    // The setting holds the resolution's value, not its position, so the position is searched for
    // each time. -1 means that the stored value isn't in the list.
    for (int i = 0; i < m->internal_resolution_count; ++i)
        if (m->internal_resolution_values[i] == m->settings.internal_resolution) return i;
    return -1;
}

const char* zui_internal_resolution_label(const LauncherModel* m) {
    // A stored value that isn't listed gives index -1, which the lookup turns into an empty
    // string.
    return zui_internal_resolution_label_at(m, zui_internal_resolution_index(m));
}

void zui_set_internal_resolution(LauncherModel* m, int index) {
    if (!zui_internal_resolution_available(m) || index < 0 || index >= m->internal_resolution_count) return;
    m->settings.internal_resolution = m->internal_resolution_values[index];
}

const char* zui_internal_resolution_note(const LauncherModel* m) {
    return (m && m->internal_resolution_note) ? m->internal_resolution_note : "";
}

void zui_internal_resolution_fixup(LauncherModel* m) {
    if (!zui_internal_resolution_available(m)) return;
    // Replaces a stored value that the list doesn't contain with the first choice; a listed one is
    // kept.
    if (zui_internal_resolution_index(m) < 0) m->settings.internal_resolution = m->internal_resolution_values[0];
}

void zui_antialiasing_cycle(LauncherModel* m) { option_cycle(m, OPT_ANTIALIASING); }

const char* zui_antialiasing_label(const LauncherModel* m) { return option_label(m, OPT_ANTIALIASING); }

namespace {
// Expects a non-null model, as does the helper below; the callers test it first.
bool has_texture_keys(const LauncherModel* m) { return m->texture_filter_keys && m->texture_filter_count > 0; }
int texture_key_index(const LauncherModel* m) {
    for (int i = 0; i < m->texture_filter_count; ++i)
        if (m->texture_filter_keys[i] == m->settings.texture_filter) return i;
    return -1;
}
}  // namespace

void zui_texture_filter_cycle(LauncherModel* m) {
    if (!m) return;
    if (has_texture_keys(m)) {
        int i = texture_key_index(m);
        // An unknown key goes to entry 0 and a known one to the next, wrapping. With keys, the
        // setting holds the key itself and not the list position.
        m->settings.texture_filter = m->texture_filter_keys[i < 0 ? 0 : (i + 1) % m->texture_filter_count];
    } else {
        m->settings.texture_filter = m->settings.texture_filter ? 0 : 1;
    }
}

const char* zui_texture_filter_label(const LauncherModel* m) {
    if (!m) return "Nearest";
    if (m->texture_filter_labels && m->texture_filter_count > 0) {
        // With keys the position is looked up; without them the setting is itself the position and
        // is clamped to the list.
        int i = m->texture_filter_keys ? texture_key_index(m)
                                       : lc_clamp(m->settings.texture_filter, 0, m->texture_filter_count - 1);
        // An unknown key shows entry 0, the same entry that the first step of the cycle then
        // stores.
        const char* s = m->texture_filter_labels[i < 0 ? 0 : i];
        return s ? s : "";
    }
    return m->settings.texture_filter ? "Bilinear" : "Nearest";
}

void zui_texture_filter_normalize(LauncherModel* m) {
    if (!m) return;
    if (has_texture_keys(m)) {
        if (texture_key_index(m) < 0) m->settings.texture_filter = m->texture_filter_keys[0];
    } else {
        // Without a key list the filter is a plain on/off choice, so any non-zero value is reduced
        // to 1.
        m->settings.texture_filter = m->settings.texture_filter ? 1 : 0;
    }
}

void zui_fmv_filter_cycle(LauncherModel* m) { option_cycle(m, OPT_FMV_FILTER); }

const char* zui_fmv_filter_label(const LauncherModel* m) { return option_label(m, OPT_FMV_FILTER); }

void zui_set_shader_path(LauncherModel* m, const char* path) {
    if (!m || !m->custom_shader_offered) return;
    LauncherSettings& s = m->settings;
    lc_copy(s.shader_path, path);
    // A non-empty path also switches the output method and the renderer, so choosing a shader is
    // enough to select the pair stored with it. An empty path leaves both alone.
    if (s.shader_path[0]) {
        s.output_method = 2;
        s.renderer_index = 1;
        // The key has to name the same entry as renderer_index, or zui_renderer_fixup, which goes
        // by the key, would move the index again. Entry 1 exists only with two or more keys.
        if (m->renderer_keys && m->renderer_count >= 2)
            lc_copy(s.renderer_key, m->renderer_keys[1]);
        else
            s.renderer_key[0] = '\0';
    }
}

void zui_clear_shader_path(LauncherModel* m) {
    // Removes the path only; the output method and renderer chosen along with it stay as they are.
    if (m && m->custom_shader_offered) m->settings.shader_path[0] = '\0';
}

namespace {
const char* const* screen_models(const LauncherModel* m, int* count) {
    const LauncherConsoleProfile* p = m ? m->profile : nullptr;
    // A profile's list is taken only when it has entries; otherwise, and without a model, the
    // built-in list is used. `count` is written on both paths, so callers can rely on it.
    if (p && p->screen_models && p->screen_model_count > 0) {
        *count = p->screen_model_count;
        return p->screen_models;
    }
    *count = LAUNCHER_DEFAULT_SCREEN_MODEL_COUNT;
    return launcher_default_screen_models;
}
}  // namespace

void zui_screen_model_cycle(LauncherModel* m) {
    if (!m) return;
    int n = 0;
    screen_models(m, &n);
    m->settings.screen_model = list_next(m->settings.screen_model, n);
}

const char* zui_screen_model_label(const LauncherModel* m) {
    int n = 0;
    const char* const* list = screen_models(m, &n);
    return list_entry(list, n, m ? m->settings.screen_model : 0);
}

int zui_screen_model_count(const LauncherModel* m) {
    int n = 0;
    screen_models(m, &n);
    return n;
}

const char* zui_screen_model_label_at(const LauncherModel* m, int index) {
    int n = 0;
    const char* const* list = screen_models(m, &n);
    // Unlike the label of the current setting, which clamps, an index outside the list gives an
    // empty string here.
    if (index < 0 || index >= n) return "";
    return list[index];
}

void zui_set_screen_model(LauncherModel* m, int index) {
    if (!m || !m->screen_model_offered) return;
    m->settings.screen_model = lc_clamp(index, 0, zui_screen_model_count(m) - 1);
}

void zui_scanlines_toggle(LauncherModel* m) {
    if (!m || !m->scanlines_offered) return;
    toggle(m->settings.scanlines);
    // A strength of 0 counts as not chosen yet, so switching scanlines on gives it the middle
    // value 50; an earlier choice is kept.
    if (m->settings.scanlines && m->settings.scanline_strength == 0) m->settings.scanline_strength = 50;
}

void zui_set_scanline_strength(LauncherModel* m, int32_t strength) {
    // The lower limit is 1, so a chosen strength isn't mistaken for the unset 0.
    if (m && m->scanlines_offered) m->settings.scanline_strength = lc_clamp(strength, 1, 100);
}

int32_t zui_scanline_strength(const LauncherModel* m) {
    int32_t v = m ? m->settings.scanline_strength : 50;
    // Out-of-range values read as 50 instead of being clamped: both 0 and 150 give 50. Nothing is
    // written back.
    return (v < 1 || v > 100) ? 50 : v;
}

void zui_frame_interpolation_toggle(LauncherModel* m) { option_cycle(m, OPT_FRAME_INTERPOLATION); }

void zui_present_target_cycle(LauncherModel* m) { option_cycle(m, OPT_PRESENT_TARGET); }

const char* zui_present_target_label(const LauncherModel* m) {
    static char buf[24];
    int32_t v = m ? m->settings.present_target : 0;
    if (v == 0) return "Display refresh";
    std::snprintf(buf, sizeof buf, "%d fps", v);
    return buf;
}

void zui_spu_hq_toggle(LauncherModel* m) { option_cycle(m, OPT_SPU_HQ); }

// ---- rewind ----

void zui_rewind_toggle(LauncherModel* m) { option_cycle(m, OPT_REWIND); }

void zui_rewind_buffer_cycle(LauncherModel* m) { option_cycle(m, OPT_REWIND_DEPTH); }

const char* zui_rewind_buffer_label(const LauncherModel* m) { return option_label(m, OPT_REWIND_DEPTH); }

void zui_rewind_interval_cycle(LauncherModel* m) { option_cycle(m, OPT_REWIND_INTERVAL); }

const char* zui_rewind_interval_label(const LauncherModel* m) { return option_label(m, OPT_REWIND_INTERVAL); }

void zui_skip_fmv_toggle(LauncherModel* m) { option_cycle(m, OPT_SKIP_FMV); }

// ---- fullscreen, language, deadzone, audio device ----

void zui_fullscreen_cycle(LauncherModel* m) { option_cycle(m, OPT_FULLSCREEN); }

const char* zui_fullscreen_label(const LauncherModel* m) { return option_label(m, OPT_FULLSCREEN); }

void zui_set_fullscreen(LauncherModel* m, int32_t mode) {
    if (m) m->settings.fullscreen = setting_clamp(SETTING_FULLSCREEN, mode);
}

void zui_fullscreen_toggle(LauncherModel* m) {
    // Any fullscreen mode goes to 0 and 0 goes to 1, so mode 2 can be left through this switch but
    // not reached.
    if (m) m->settings.fullscreen = m->settings.fullscreen ? 0 : 1;
}

void zui_language_cycle(LauncherModel* m) {
    if (!m || m->language_count < 1) return;
    // Clamped before stepping, so a stale index past the end counts as the last language and wraps
    // to the first.
    m->settings.language = (lc_clamp(m->settings.language, 0, m->language_count - 1) + 1) % m->language_count;
}

const char* zui_language_label(const LauncherModel* m) {
    if (!m || m->language_count < 1) return "";
    return list_entry(m->languages, m->language_count, m->settings.language);
}

void zui_deadzone_step(LauncherModel* m) {
    if (!m) return;
    // Rounds down to a multiple of 5 and then adds 5: 12 becomes 10 and then 15. At 50 the result
    // is 55, which the next line wraps to 0.
    int32_t v = lc_clamp(m->settings.deadzone[0], 0, 50) / 5 * 5 + 5;
    if (v > 50) v = 0;
    // Both entries are kept equal; the step and the label read the first one only.
    m->settings.deadzone[0] = v;
    m->settings.deadzone[1] = v;
}

const char* zui_deadzone_label(const LauncherModel* m) {
    static char buf[8];
    std::snprintf(buf, sizeof buf, "%d%%", lc_clamp(m ? m->settings.deadzone[0] : 0, 0, 50));
    return buf;
}

void zui_set_audio_device(LauncherModel* m, const char* name) {
    if (m) lc_copy(m->settings.audio_device, name);
}

const char* zui_audio_device_label(const LauncherModel* m) {
    // An empty name stands for the system's default device, so clearing the setting is how that
    // choice is stored.
    if (!m || !m->settings.audio_device[0]) return "(system default)";
    return m->settings.audio_device;
}

// ---- MSU-1, solar sensor, HD textures, small toggles ----

void zui_msu1_music_toggle(LauncherModel* m) { option_cycle(m, OPT_MSU1_MUSIC); }

void zui_set_msu1_folder(LauncherModel* m, const char* path) {
    if (m && m->msu1_offered) lc_copy(m->settings.msu1_dir, path);
}

void zui_skip_msu1_offer(LauncherModel* m) {
    // Only an offer that is on display can be skipped, so the skipped flag is not set for one that
    // was hidden already.
    if (!m || !m->msu1_offer_visible) return;
    m->msu1_offer_visible = 0;
    m->msu1_offer_skipped = 1;
}

namespace {
// Copies text without spaces and tabs at either end, cut to `keep` bytes and to the buffer. Null
// clears the target. `size` must be at least 1, as the terminator is written in every case.
void copy_trimmed(char* dst, size_t size, size_t keep, const char* text) {
    if (!text) {
        dst[0] = '\0';
        return;
    }
    while (*text == ' ' || *text == '\t') ++text;
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    // Trimming comes first, so blanks around the text don't use up the allowance.
    if (n > keep) n = keep;
    if (n > size - 1) n = size - 1;
    std::memcpy(dst, text, n);
    dst[n] = '\0';
}
}  // namespace

void zui_set_solar_postal_code(LauncherModel* m, const char* code) {
    if (m && m->solar_offered)
        copy_trimmed(m->settings.solar_postal_code, sizeof m->settings.solar_postal_code, 15, code);
}

void zui_set_solar_country(LauncherModel* m, const char* code) {
    if (m && m->solar_offered) copy_trimmed(m->settings.solar_country, sizeof m->settings.solar_country, 7, code);
}

void zui_set_solar_live(LauncherModel* m, int32_t live) {
    if (m && m->solar_offered) m->settings.solar_live = live ? 1 : 0;
}

void zui_set_solar_level(LauncherModel* m, int32_t level) {
    if (m && m->solar_offered) m->settings.solar_level = lc_clamp(level, 0, 8);
}

void zui_set_solar_full_sun(LauncherModel* m, int32_t watts) {
    if (m && m->solar_offered) m->settings.solar_full_sun = lc_clamp(watts, 300, 1200);
}

void zui_integer_scale_toggle(LauncherModel* m) { option_cycle(m, OPT_INTEGER_SCALE); }

void zui_hd_textures_toggle(LauncherModel* m) { option_cycle(m, OPT_HD_TEXTURES); }

void zui_set_hd_texture_pack(LauncherModel* m, const char* path) {
    if (m) lc_copy(m->settings.hd_pack_dir, path);
}

void zui_fixed_widescreen_toggle(LauncherModel* m) { option_cycle(m, OPT_FIXED_WIDESCREEN); }

void zui_adaptive_aspect_toggle(LauncherModel* m) { option_cycle(m, OPT_ADAPTIVE_ASPECT); }

void zui_cells_step(LauncherModel* m, int32_t delta) {
    if (!m || !m->profile || !m->profile->cells_option) return;
    // A stored 0 means the default of 8, so a step of +1 from 0 gives 9. The 64-bit sum keeps a
    // large delta from overflowing before the clamp to 1..16.
    int64_t v = int64_t(m->settings.cells == 0 ? 8 : m->settings.cells) + delta;
    m->settings.cells = v < 1 ? 1 : (v > 16 ? 16 : int32_t(v));
}

const char* zui_cells_label(const LauncherModel* m) {
    static char buf[16];
    int32_t v = m ? m->settings.cells : 8;
    // Reads 0 as 8 just as the step does; clamping it directly would show 1 instead.
    v = v == 0 ? 8 : lc_clamp(v, 1, 16);
    std::snprintf(buf, sizeof buf, "%d cells", v);
    return buf;
}

void zui_toggle_a(LauncherModel* m) { option_cycle(m, OPT_TOGGLE_A); }

// ---- renderer ----

int zui_renderer_count(const LauncherModel* m) {
    if (!m) return 0;
    // When the host supplies keys, its list alone decides, and it may be empty. Without keys or
    // usable labels the built-in pair applies, hence the 2 below.
    if (m->renderer_keys) return m->renderer_count < 0 ? 0 : m->renderer_count;
    if (!m->renderer_labels || m->renderer_count < 1) return 2;
    return m->renderer_count;
}

bool zui_renderer_choosable(const LauncherModel* m) {
    if (!m || !m->renderer_offered) return false;
    // An empty key list leaves nothing to choose, while without keys there is still the built-in
    // pair.
    return !m->renderer_keys || m->renderer_count > 0;
}

const char* zui_renderer_note(const LauncherModel* m) { return m ? m->renderer_note : nullptr; }

const char* zui_renderer_item_label(const LauncherModel* m, int index) {
    if (!m) return "";
    if (m->renderer_keys) {
        if (index < 0 || index >= m->renderer_count) return "";
        // Labels run parallel to the keys and are optional; a missing or empty one is replaced by
        // the key's own text.
        const char* label = m->renderer_labels ? m->renderer_labels[index] : nullptr;
        if (!lc_empty(label)) return label;
        return m->renderer_keys[index] ? m->renderer_keys[index] : "";
    }
    if (m->renderer_labels && m->renderer_count > 0) {
        if (index < 0 || index >= m->renderer_count) return "";
        return m->renderer_labels[index] ? m->renderer_labels[index] : "";
    }
    // The built-in pair may be renamed by the console profile. Index 0 is the first renderer and
    // any other index the second.
    if (m->profile && m->profile->renderer_names) return m->profile->renderer_names[index == 0 ? 0 : 1];
    return index == 0 ? "Software" : "OpenGL";
}

const char* zui_renderer_label(const LauncherModel* m) {
    if (!m) return "";
    int32_t index = m->settings.renderer_index;
    // Clamped only against a list from the host; for the built-in pair the item lookup already
    // accepts any index.
    if (m->renderer_count > 0 && (m->renderer_keys || m->renderer_labels))
        index = lc_clamp(index, 0, m->renderer_count - 1);
    return zui_renderer_item_label(m, index);
}

void zui_set_renderer(LauncherModel* m, int index) {
    if (!m || !m->renderer_offered) return;
    LauncherSettings& s = m->settings;
    // With keys, index and key are written together so that they name the same renderer.
    if (m->renderer_keys) {
        if (m->renderer_count < 1) return;
        index = lc_clamp(index, 0, m->renderer_count - 1);
        s.renderer_index = index;
        lc_copy(s.renderer_key, m->renderer_keys[index]);
        return;
    }
    // The highest index is the last label, or 1 for the built-in pair.
    int32_t top = (m->renderer_labels && m->renderer_count > 0) ? m->renderer_count - 1 : 1;
    s.renderer_index = lc_clamp(index, 0, top);
    // No key list is in use here, so a key left from an earlier choice would name nothing.
    s.renderer_key[0] = '\0';
}

void zui_renderer_fixup(LauncherModel* m) {
    if (!m || !m->renderer_offered) return;
    LauncherSettings& s = m->settings;
    // Brings a loaded setting in line with the current list. With keys the saved key decides and
    // the index is recomputed, so the choice survives a change in the list's order.
    if (m->renderer_keys) {
        if (m->renderer_count < 1) {
            s.renderer_index = 0;
            s.renderer_key[0] = '\0';
            return;
        }
        for (int i = 0; i < m->renderer_count; ++i) {
            if (m->renderer_keys[i] && !std::strcmp(m->renderer_keys[i], s.renderer_key)) {
                s.renderer_index = i;
                lc_copy(s.renderer_key, m->renderer_keys[i]);
                return;
            }
        }
        // The saved key wasn't found, so the first renderer is chosen and its key replaces the old
        // one.
        s.renderer_index = 0;
        lc_copy(s.renderer_key, m->renderer_keys[0]);
        return;
    }
    if (!m->renderer_labels || m->renderer_count < 1) {
        s.renderer_index = s.renderer_index ? 1 : 0;
        return;
    }
    // Without keys an index in range is kept. One outside it goes to the first label containing
    // "OpenGL", or to entry 0 if there is none.
    if (s.renderer_index < 0 || s.renderer_index >= m->renderer_count) {
        s.renderer_index = 0;
        for (int i = 0; i < m->renderer_count; ++i)
            if (m->renderer_labels[i] && std::strstr(m->renderer_labels[i], "OpenGL")) {
                s.renderer_index = i;
                break;
            }
    }
}

void zui_renderer_cycle(LauncherModel* m) {
    if (!m) return;
    LauncherSettings& s = m->settings;
    if (m->renderer_keys && m->renderer_count > 0) {
        s.renderer_index = (lc_clamp(s.renderer_index, 0, m->renderer_count - 1) + 1) % m->renderer_count;
        // Uses the index just stored, so it has to follow that assignment.
        lc_copy(s.renderer_key, m->renderer_keys[s.renderer_index]);
    } else if (m->renderer_labels && m->renderer_count > 0) {
        s.renderer_index = (lc_clamp(s.renderer_index, 0, m->renderer_count - 1) + 1) % m->renderer_count;
    } else {
        s.renderer_index = s.renderer_index ? 0 : 1;
    }
}

const char* zui_renderer_key_text(const LauncherModel* m) { return m ? m->settings.renderer_key : ""; }

void zui_set_renderer_key(LauncherModel* m, const char* key) {
    // Selecting by key needs a key list; a key that isn't in it leaves the current choice
    // unchanged, whereas zui_renderer_fixup would fall back to the first entry.
    if (!m || !m->renderer_offered || !m->renderer_keys || !key) return;
    for (int i = 0; i < m->renderer_count; ++i)
        if (m->renderer_keys[i] && !std::strcmp(m->renderer_keys[i], key)) {
            m->settings.renderer_index = i;
            lc_copy(m->settings.renderer_key, m->renderer_keys[i]);
            return;
        }
}

// The provider's feature record carries no flag for a feature that turns VSync
// off, so no feature can be named here and the display page shows no notice.
const char* zui_vsync_blocking_mod_name(const LauncherModel*, int32_t) { return nullptr; }
