// Building the launcher's model from the host's description and settings: every
// flag becomes a byte, every list counts only when it has entries, every value
// out of the launcher's range is brought back into it, then the content, the
// password, the memory cards and the BIOS are looked at once.
#include "launcher/core/launcher_model.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "launcher/core/content.h"
#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_util.h"
#include "launcher/core/netplay_service.h"

namespace {

// Takes a pointer and its count as a pair: a null list or a count below 1 clears both. After the
// call a count of 1 or more therefore means a non-null pointer, so later code can test the count
// alone. A list given with count 0, or a null one with count 5, ends as null and 0.
template <typename P, typename C>
void take_list(P& dst, C& dst_count, P src, C src_count) {
    if (src && src_count >= 1) {
        dst = src;
        dst_count = src_count;
    } else {
        dst = nullptr;
        dst_count = 0;
    }
}

// Maps every nonzero value to 1, negative ones included, so an option given as -1 or 4 counts as
// on.
uint8_t flag(int32_t v) { return v ? 1 : 0; }

// Whether the given content is there to be opened for reading. Looked at, not
// opened: a FIFO would hold the launcher and a device may act on an open. A
// folder opens too; identifying it then finds nothing it can read.
bool file_opens(const char* path) { return zui_look_at_file(path, nullptr); }

// Fills the model from the description. Lists and texts are kept as pointers, not copied, so the
// host's description data must outlive the model. The branches that are not taken write nothing
// and rely on zui_model_init having zeroed the model first. The settings are not touched here; the
// later steps check them against the limits set here.
void copy_description(LauncherModel* m, const ZindelLauncherCGameDesc* d) {
    m->title = lc_empty(d->title) ? "Unknown Game" : d->title;
    m->subtitle = d->subtitle ? d->subtitle : "";
    m->system_name = d->system_name;
    m->selection_file = d->selection_file;
    m->artwork_dir = d->artwork_dir;
    m->fixed_widescreen_offered = flag(d->fixed_widescreen_option);
    m->msu1_offered = flag(d->msu1_option);
    m->msu1_title = d->msu1_title;
    m->msu1_patch = d->msu1_patch;
    // The flag follows the text, not the pointer: an empty file name leaves it 0 although the
    // pointer below is still kept.
    m->has_save_file = flag(!lc_empty(d->save_file));
    m->save_file = d->save_file;
    m->solar_offered = flag(d->solar_option);
    m->play_flag = flag(d->play_flag);
    m->spare_flag = flag(d->spare_flag);
    m->integer_scale_offered = flag(d->integer_scale_option);
    m->hd_textures_offered = flag(d->hd_textures_option);
    m->password_text_file = d->password_text_file;
    m->password_label = static_cast<const char*>(d->password_aux);
    m->password_save_file = d->password_save_file;
    m->password_label_fallback = static_cast<const char*>(d->password_aux2);
    m->password_save_size = d->password_save_size;
    m->password_offset = d->password_offset;
    m->zapper_offered = flag(d->zapper_option);
    m->identify_disc = d->identify_disc;
    m->resolve_sbi = d->resolve_sbi;
    m->card_service = d->card_service;
    m->inspect_memory_card = d->inspect_memory_card;
    m->verify_bios = d->verify_bios;
    m->verify_bios_ex = d->verify_bios_ex;
    m->verify_bios_cookie = d->verify_bios_cookie;
    m->bios_flag = flag(d->bios_flag);
    m->selection_hook = d->selection_hook;
    m->selection_cookie = d->selection_cookie;
    m->selection_aux = d->selection_aux;
    m->jobs_offered = flag(d->jobs_option);
    // The callbacks and their texts are copied only when the host offers jobs. Otherwise the whole
    // block stays zero, whatever the description holds in these fields.
    if (m->jobs_offered) {
        LauncherJobCallbacks& j = m->jobs;
        j.disc_prepare = d->disc_prepare;
        j.disc_prepare_progress = d->disc_prepare_progress;
        j.bios_prepare = d->bios_prepare;
        j.rebuild = d->rebuild;
        j.fmv_optimize = d->fmv_optimize;
        j.fmv_timing = d->fmv_timing;
        j.toolchain_check = d->toolchain_check;
        j.toolchain_ensure = d->toolchain_ensure;
        j.bios_prepare_title = d->bios_prepare_title;
        j.bios_prepare_text = d->bios_prepare_text;
        j.bios_prepare_button = d->bios_prepare_button;
        j.bios_prepare_status = d->bios_prepare_status;
        j.bios_ready_text = d->bios_ready_text;
        j.disc_prepare_status = d->disc_prepare_status;
        j.disc_ready_text = d->disc_ready_text;
        j.rebuild_status = d->rebuild_status;
        j.rebuild_done_text = d->rebuild_done_text;
        j.fmv_optimize_status = d->fmv_optimize_status;
        j.fmv_optimize_done_text = d->fmv_optimize_done_text;
        j.fmv_timing_status = d->fmv_timing_status;
        j.fmv_timing_done_text = d->fmv_timing_done_text;
        j.disc_prepare_button = d->disc_prepare_button;
        j.disc_prepare_help = d->disc_prepare_help;
        j.job_aux_a = d->job_aux_a;
        j.job_aux_b = d->job_aux_b;
        j.toolchain_needed = flag(d->toolchain_needed);
        j.rebuild_required = flag(d->rebuild_required);
        j.chain_rebuild_after_disc = flag(d->chain_rebuild_after_disc);
        j.restart_after_build = flag(d->restart_after_build);
        j.job_spare_flag = flag(d->job_spare_flag);
    }
    m->aux_list = d->aux_list;
    // Out-of-range port counts move to the nearest end: -1 becomes 0 and 6 becomes 4.
    m->pak_ports = lc_clamp(d->pak_ports, 0, 4);
    m->inspect_pak = d->inspect_pak;
    take_list(m->audio_devices, m->audio_device_count, d->audio_devices, d->audio_device_count);
    // One of the two arrays is enough here, which take_list could not express. With a positive
    // count, either the labels or the keys may still be null, so code that reads one of them has
    // to check it. The internal resolutions and the texture filters follow the same rule.
    if (d->renderer_count >= 1 && (d->renderer_labels || d->renderer_keys)) {
        m->renderer_labels = d->renderer_labels;
        m->renderer_keys = d->renderer_keys;
        m->renderer_count = d->renderer_count;
    }
    m->renderer_note = d->renderer_note;
    if (d->internal_resolution_count >= 1 && (d->internal_resolution_labels || d->internal_resolution_values)) {
        m->internal_resolution_labels = d->internal_resolution_labels;
        m->internal_resolution_values = d->internal_resolution_values;
        m->internal_resolution_count = d->internal_resolution_count;
    }
    m->internal_resolution_note = d->internal_resolution_note;
    m->render_thread_offered = flag(d->render_thread_option);
    m->display_flag2 = flag(d->display_flag2);
    m->display_flag = flag(d->display_flag);
    m->controller_page_offered = flag(d->controller_page_option);
    m->keyboard_mouse_offered = flag(d->keyboard_mouse_option);
    m->gyro_offered = flag(d->gyro_option);
    m->sharp_filter_offered = flag(d->sharp_filter_option);
    m->affine_smoothing_offered = flag(d->affine_smoothing_option);
    m->frame_blend_offered = flag(d->frame_blend_option);
    m->run_ahead_offered = flag(d->run_ahead_option);
    m->custom_shader_offered = flag(d->custom_shader_option);
    // Without the netplay option the service, its hook and the lobby kinds do not count.
    if (d->netplay_option) {
        // Since the flag is set from the pointer, netplay_available implies a non-null service;
        // netplay_setup and the lobby size step dereference it on the strength of that flag.
        m->netplay = d->netplay;
        m->netplay_available = flag(d->netplay != nullptr);
        m->netplay_activate = d->netplay_activate;
        take_list(m->lobby_kinds, m->lobby_kind_count, d->lobby_kinds, d->lobby_kind_count);
        // A longer table is cut, not refused: of 20 kinds the first 16 count. settings_rules later
        // checks the saved lobby mode against this count.
        m->lobby_kind_count = lc_clamp(m->lobby_kind_count, 0, 16);
    }
    m->patch_offered = flag(d->patch_option);
    m->quick_mods_offered = flag(d->quick_mods_option);
    m->patch_note = static_cast<const char*>(d->patch_lists);
    m->patch_cache_dir = d->patch_cache_dir;
    m->patch_expected_sha1 = d->patch_aux;

    take_list(m->aspect_labels, m->aspect_count, d->aspect_labels, d->aspect_count);
    m->aspect_list_flag = d->aspect_list_flag;
    m->aspect_note = d->aspect_note;
    m->aspect_tooltip = d->aspect_tooltip;
    m->adaptive_aspect_offered = flag(d->adaptive_aspect_option);
    take_list(m->layout_labels, m->layout_count, d->layout_labels, d->layout_count);
    m->assist_tools_offered = flag(d->assist_tools_option);
    m->assist_aux = d->assist_aux;
    m->stylus_offered = flag(d->stylus_option);
    m->bindings_in_settings = flag(d->bindings_in_settings);
    m->shortcut_aux = d->shortcut_aux;
    // Has to come before the bitmask player, which is checked against this count, and it bounds
    // the loop that fills in shortcut defaults in zui_model_init.
    m->shortcut_count = lc_clamp(d->shortcut_count, 0, 16);
    // The host counts from 1 and the model from 0, with -1 for none. With a shortcut count of 4, a
    // default of 3 becomes 2, while 0 and 5 both become -1.
    m->bitmask_player = (d->bitmask_player_default >= 1 && d->bitmask_player_default <= m->shortcut_count)
                            ? d->bitmask_player_default - 1
                            : -1;
    m->shortcut_hint = d->shortcut_hint;
    // A floor below 1 means the host gave none and becomes 2; an explicit 1 is kept. The cap is
    // then raised to the floor if it is lower, so the clamp of settings_count gets a valid range.
    // Floor 0 and cap 0 give 2 and 2; floor 1 and cap 4 stay as they are.
    m->count_floor = d->count_floor < 1 ? 2 : d->count_floor;
    m->count_cap = d->count_cap > m->count_floor ? d->count_cap : m->count_floor;
    // An out-of-range limit falls back to 1 and is not moved to the nearest end: 5000 becomes 1,
    // not 1000.
    m->hotkey_limit = (d->hotkey_limit >= 1 && d->hotkey_limit <= 1000) ? d->hotkey_limit : 1;
    // Zero stands for "not given" and becomes 2 before the clamp, so 0 gives 2, -3 gives 1 and 12
    // gives 8. The console profile may lower the result further in zui_model_init.
    m->max_players = lc_clamp(d->max_players == 0 ? 2 : d->max_players, 1, 8);
    m->card_slot_limit = d->card_slot_limit;

    m->expected_crc32 = d->expected_crc32;
    m->has_expected_crc32 = d->has_expected_crc32;
    take_list(m->expected_sha256, m->expected_sha256_count, d->expected_sha256, d->expected_sha256_count);
    take_list(m->expected_sha1, m->expected_sha1_count, d->expected_sha1, d->expected_sha1_count);
    take_list(m->known_dumps, m->known_dump_count, d->known_dumps, d->known_dump_count);
    m->identify_hint = d->identify_hint;
    m->describe_unknown = d->describe_unknown;
    m->describe_unknown_cookie = d->describe_unknown_cookie;

    m->controller_types_offered = flag(d->controller_type_option);
    m->analog_offered = flag(d->analog_option);
    // Kept within 0..2 because controller_types writes this value straight into the players'
    // settings when the analog choice is not offered.
    m->analog_mode = lc_clamp(d->analog_mode, 0, 2);
    m->transfer_pak_offered = flag(d->transfer_pak_option);
    m->aspect_mask = d->aspect_mask;
    m->window_size_offered = flag(d->window_size_option);
    m->renderer_offered = flag(d->renderer_option);
    m->internal_resolution_offered = flag(d->internal_resolution_option);
    m->antialiasing_offered = flag(d->antialiasing_option);
    m->texture_filter_offered = flag(d->texture_filter_option);
    if (d->texture_filter_count >= 1 && (d->texture_filter_labels || d->texture_filter_keys)) {
        m->texture_filter_labels = d->texture_filter_labels;
        m->texture_filter_keys = d->texture_filter_keys;
        m->texture_filter_count = d->texture_filter_count;
    }
    m->fmv_filter_offered = flag(d->fmv_filter_option);
    m->screen_model_offered = flag(d->screen_model_option);
    m->scanlines_offered = flag(d->scanlines_option);
    take_list(m->content_patterns, m->content_pattern_count, d->content_patterns, d->content_pattern_count);
    m->content_filter_label = d->content_filter_label;
    m->frame_interpolation_offered = flag(d->frame_interpolation_option);
    m->audio_section_offered = flag(d->audio_section_option);
    m->rewind_offered = flag(d->rewind_option);
    m->vsync_offered = flag(d->vsync_option);
    m->vrr_offered = flag(d->vrr_option);
    m->skip_fmv_offered = flag(d->skip_fmv_option);
    m->spare_offered = flag(d->spare_option);
    m->bios_required = flag(d->bios_required);
    m->bios_label = d->bios_label;
    take_list(m->bios_patterns, m->bios_pattern_count, d->bios_patterns, d->bios_pattern_count);
    m->bios_filter_label = d->bios_filter_label;
    m->deadzone_offered = flag(d->deadzone_option);
    m->identity_offered = flag(d->identity_option);
    m->identity_text = d->identity_text;
    m->content_noun = lc_empty(d->content_noun) ? "ROM" : d->content_noun;
    take_list(m->languages, m->language_count, d->languages, d->language_count);

    // The disc table counts from its first row with a default path, and only
    // as far as the rows keep having one.
    if (d->discs && d->disc_count >= 1 && !lc_empty(d->discs[0].default_path)) {
        // Bounds the scan by both the host's count and the model's maximum, so the loop reads no
        // row past either. Rows with paths A, B, none, D and a count of 4 give 2 discs: the gap
        // ends the table and D is not reached.
        int32_t limit = d->disc_count < LAUNCHER_MAX_DISCS ? d->disc_count : LAUNCHER_MAX_DISCS;
        int32_t n = 0;
        while (n < limit && !lc_empty(d->discs[n].default_path)) ++n;
        m->discs = d->discs;
        m->disc_count = n;
    }
}

// The caller passes the length itself, so n has to be changed together with the table it goes
// with.
bool in_set(int32_t v, const int32_t* set, int n) {
    for (int i = 0; i < n; ++i)
        if (set[i] == v) return true;
    return false;
}

// Needs the lobby kinds and the discs from copy_description, so it runs after it. Both checks use
// those counts, and with no kinds listed every lobby mode becomes 0.
void settings_rules(LauncherModel* m) {
    LauncherSettings& s = m->settings;
    if (s.lobby_mode < 0 || s.lobby_mode >= m->lobby_kind_count) s.lobby_mode = 0;
    // The setting counts discs from 1 and the model from 0. With 3 discs, number 2 gives index 1,
    // number 0 gives 0 and number 9 gives 2; without a disc table the index is -1. The saved
    // number itself is left as it was.
    m->current_disc = m->disc_count > 0 ? lc_clamp(s.disc_number - 1, 0, m->disc_count - 1) : -1;
    s.rewind_depth = zui_rewind_depth_normalize(s.rewind_depth);
    s.rewind_interval = zui_rewind_interval_normalize(s.rewind_interval);
}

void netplay_setup(LauncherModel* m) {
    LauncherSettings& s = m->settings;
    // The settings are handed back to the host whole when the launcher closes, so a session left
    // over from an earlier match must not stay in them.
    std::memset(s.netplay_session, 0, sizeof s.netplay_session);
    if (m->netplay_available && m->netplay->local_display_name) {
        const char* name = m->netplay->local_display_name(m->netplay->context);
        // A null or empty name from the service leaves the saved player name alone, and the lobby
        // name then stays empty.
        if (!lc_empty(name)) {
            lc_copy(s.player_name, name);
            // Built from the name as stored in the settings, so the lobby shows the same text as
            // the player field. snprintf cuts a result that is too long and still ends it.
            std::snprintf(m->lobby_name, sizeof m->lobby_name, "%s's Lobby", s.player_name);
        }
    }
    lc_copy(m->preferred_port, "7777");
    lc_copy(m->join_port, "7777");
    lc_copy(m->lobby_status, "Detecting...");
    lc_copy(m->advertised_ip, "127.0.0.1");
    m->input_delay = 6;
    m->input_prediction = 10;
    m->rollback_enabled = 1;
    m->lobby_selected = -1;
}

bool controller_type_listed(const LauncherConsoleProfile* p, int32_t id) {
    for (int i = 0; i < p->controller_type_count; ++i)
        if (p->controller_types[i].id == id) return true;
    return false;
}

// Settles one controller type for each player. Without the analog choice every player gets the
// host's analog_mode; with it, a type missing from the profile's list becomes the list's first
// entry. Two corrections follow, so their order counts. Analog mode 0 for a player whose input
// source is 1, on a profile without a list, goes from 0 to 1 and then to 2. Reads m->profile, so
// the profile must be chosen first.
void controller_types(LauncherModel* m) {
    if (!m->controller_types_offered) return;
    LauncherSettings& s = m->settings;
    const LauncherConsoleProfile* p = m->profile;
    bool has_list = p->controller_types && p->controller_type_count > 0;
    for (int i = 0; i < LAUNCHER_MAX_PLAYERS; ++i) {
        int32_t& t = s.controller_type[i];
        if (!m->analog_offered)
            t = m->analog_mode;
        else if (has_list && !controller_type_listed(p, t))
            t = p->controller_types[0].id;
        if (t == 0) t = 1;
        if (!has_list && s.input_source[i] == 1) t = 2;
    }
}

void display_values(LauncherModel* m) {
    LauncherSettings& s = m->settings;
    // Without aspect labels the saved value is left untouched, unlike the screen layout and the
    // language, which fall back to 0 when their lists are empty.
    if (m->aspect_count > 0) s.aspect = lc_clamp(s.aspect, 0, m->aspect_count - 1);
    s.screen_layout = m->layout_count > 0 ? lc_clamp(s.screen_layout, 0, m->layout_count - 1) : 0;
    static const int32_t widths[] = {960, 1280, 1600, 1920};
    // An unknown width becomes 960 and not the nearest listed one, so 1900 also gives 960.
    if (m->window_size_offered && !in_set(s.window_width, widths, 4)) s.window_width = 960;
    if (m->internal_resolution_offered) {
        // Zero means unset and becomes 1, as the clamp would also make it; a value of 9 becomes 4.
        // The fixup comes after, so that it sees a factor already within 1..4.
        s.supersampling = s.supersampling == 0 ? 1 : lc_clamp(s.supersampling, 1, 4);
        zui_internal_resolution_fixup(m);
    }
    if (m->screen_model_offered) {
        int n = zui_screen_model_count(m);
        s.screen_model = lc_clamp(s.screen_model, 0, n - 1);
    }
    if (m->texture_filter_offered) zui_texture_filter_normalize(m);
    if (m->fmv_filter_offered && (s.fmv_filter < 1 || s.fmv_filter > 4)) s.fmv_filter = 4;
    zui_renderer_fixup(m);
    static const int32_t targets[] = {0, 90, 120, 144, 165, 240};
    if (m->frame_interpolation_offered && !in_set(s.present_target, targets, 6)) s.present_target = 0;
    if (m->vsync_offered) {
        // The fourth mode exists only together with the VRR option. A saved 4 on a host without it
        // goes back to 1, not down to 3.
        int32_t top = m->vrr_offered ? 4 : 3;
        if (s.vsync < 1 || s.vsync > top) s.vsync = 1;
    }
    s.language = m->language_count > 0 ? lc_clamp(s.language, 0, m->language_count - 1) : 0;
}

void input_values(LauncherModel* m) {
    LauncherSettings& s = m->settings;
    if (m->deadzone_offered) {
        // The integer division drops to a multiple of 5 before the clamp: 23 gives 20, 4 gives 0
        // and 58 gives 55 and then 50. The first entry decides for both; whatever the second held
        // is overwritten.
        int32_t dz = lc_clamp(s.deadzone[0] / 5 * 5, 0, 50);
        s.deadzone[0] = dz;
        s.deadzone[1] = dz;
    }
    if (m->keyboard_mouse_offered) {
        // Written as "not greater than zero" so that a NaN lands here along with zero and negative
        // values. Such a record counts as never set up and gets the complete set of mouse
        // defaults, its input source included. A positive sensitivity keeps the player's other
        // mouse choices and is only brought into 0.01..0.5, so 2.0 becomes 0.5.
        if (!(s.mouse_sensitivity > 0.0f)) {
            s.input_source[0] = 1;
            s.mouse_enabled = 1;
            s.mouse_sensitivity = 0.06f;
            s.invert_x = 0;
            s.invert_y = 0;
            s.mouse_buttons[0] = 0;
            s.mouse_buttons[1] = 0;
            s.mouse_buttons[2] = -1;
        } else if (s.mouse_sensitivity < 0.01f) {
            s.mouse_sensitivity = 0.01f;
        } else if (s.mouse_sensitivity > 0.5f) {
            s.mouse_sensitivity = 0.5f;
        }
    }
    if (m->gyro_offered) {
        // The same test as for the mouse: zero, negative and NaN become the default 1.0, whereas a
        // small positive value such as 0.1 is raised to 0.25.
        if (!(s.gyro_sensitivity > 0.0f))
            s.gyro_sensitivity = 1.0f;
        else if (s.gyro_sensitivity < 0.25f)
            s.gyro_sensitivity = 0.25f;
        else if (s.gyro_sensitivity > 4.0f)
            s.gyro_sensitivity = 4.0f;
    }
    // Zero takes the default of 8, while other values go to the nearest end: -5 gives 1 and 40
    // gives 16.
    if (m->profile->cells_option) s.cells = s.cells == 0 ? 8 : lc_clamp(s.cells, 1, 16);
}

void choose_content(LauncherModel* m, const ZindelLauncherCGameDesc* d, const char* content_path) {
    if (d && d->content_locked) {
        zui_identify_content(m, content_path);
        m->content_locked = 1;
        m->locked_aux = d->locked_aux;
        m->locked_flag = flag(d->locked_flag);
        return;
    }
    if (file_opens(content_path)) {
        zui_identify_content(m, content_path);
    } else {
        char remembered[ZUI_CFG_LINE_SIZE] = {0};
        const char* name = lc_empty(m->selection_file) ? "rom.cfg" : m->selection_file;
        // The second lookup runs only when the first finds nothing and the profile is a disc
        // console, so a selection in the host's own file takes precedence over disc.cfg. Both
        // write to the same buffer.
        if (zui_resolve_remembered(name, remembered) ||
            (m->profile->disc_console && zui_resolve_remembered("disc.cfg", remembered)))
            zui_identify_content(m, remembered);
    }
    m->content_locked = 0;
    m->locked_aux = nullptr;
    m->locked_flag = 0;
}

void fill_unbound(char (*table)[LAUNCHER_LABEL_SIZE], int rows) {
    for (int i = 0; i < rows; ++i) lc_copy(table[i], LAUNCHER_LABEL_SIZE, "(unbound)");
}

}  // namespace

// Any depth outside the four choices becomes 50, even one between them: 120 gives 50, not 100.
int32_t zui_rewind_depth_normalize(int32_t depth) {
    return (depth == 50 || depth == 100 || depth == 150 || depth == 200) ? depth : 50;
}

// An interval not in the list becomes 15, so 10 gives 15 although 8 and 12 are nearer.
int32_t zui_rewind_interval_normalize(int32_t interval) {
    static const int32_t intervals[] = {1, 4, 8, 12, 15, 30};
    return in_set(interval, intervals, 6) ? interval : 15;
}

// Builds the whole model in one pass, and the order of steps matters: the description sets the
// limits, the settings are then fitted to them, and the profile has to be chosen before the
// controller types, the input values and the content, which read it. The host's settings record is
// copied and not changed; corrections reach it when zui_finish_session copies the model's settings
// back.
void zui_model_init(LauncherModel* m, const LauncherSettings* settings, const ZindelLauncherCGameDesc* desc,
                    const char* content_path) {
    if (!m) return;
    // 1. Everything starts from zero; "no pad" is -1 because SDL numbers the first pad 0.
    std::memset(m, 0, sizeof *m);
    for (int32_t& id : m->pad_instance) id = -1;

    // 2. The description, or the defaults of an empty one.
    static const ZindelLauncherCGameDesc no_description = {};
    // The static zero record lets the steps below read through d without null checks. The profile
    // and content choices still receive desc itself and so can tell that no description was given.
    const ZindelLauncherCGameDesc* d = desc ? desc : &no_description;
    copy_description(m, d);

    // 3. Settings (a zero record when none are given).
    if (settings) m->settings = *settings;
    settings_rules(m);
    LauncherSettings& s = m->settings;

    // 4. Patch bookkeeping and the settings count.
    if (!d->patch_option) {
        s.patch_enabled = 0;
        s.patch_path[0] = '\0';
    } else {
        // Enabled without a path counts as off. A nonzero value that passes is kept as it is, not
        // turned into 1.
        s.patch_enabled = (s.patch_enabled && s.patch_path[0]) ? s.patch_enabled : 0;
    }
    // These three texts start empty whatever the saved record holds, with or without the patch
    // option.
    s.patch_source_path[0] = '\0';
    s.patched_sha1_text[0] = '\0';
    s.patched_crc32_text[0] = '\0';
    s.netplay_flag = flag(s.netplay_flag);
    if (s.settings_count < 1)
        s.settings_count = m->count_floor;
    else
        s.settings_count = lc_clamp(s.settings_count, m->count_floor, m->count_cap);

    // 5. Host shortcut defaults.
    if (d->default_shortcut_keys && d->default_shortcut_pads) {
        // Copies the full size of the model's tables and not just shortcut_count entries, so both
        // host tables must be at least that long. One table without the other counts as none.
        std::memcpy(m->default_shortcut_keys, d->default_shortcut_keys, sizeof m->default_shortcut_keys);
        std::memcpy(m->default_shortcut_pads, d->default_shortcut_pads, sizeof m->default_shortcut_pads);
        for (int i = 0; i < m->shortcut_count; ++i) {
            // Zero in the settings means no choice yet and takes the default. Keys and pads are
            // filled in separately, so a player's own key stays while the missing pad button is
            // added.
            if (s.shortcut_keys[i] == 0) s.shortcut_keys[i] = m->default_shortcut_keys[i];
            if (s.shortcut_pads[i] == 0) s.shortcut_pads[i] = m->default_shortcut_pads[i];
        }
    } else {
        // Without host tables the settings as they arrived become the defaults.
        std::memcpy(m->default_shortcut_keys, s.shortcut_keys, sizeof m->default_shortcut_keys);
        std::memcpy(m->default_shortcut_pads, s.shortcut_pads, sizeof m->default_shortcut_pads);
    }

    // 6. Capabilities that constrain each other.
    if (m->sharp_filter_offered) {
        s.linear_filtering = flag(s.linear_filtering);
        // The two filters exclude each other and linear wins: a record with both on keeps linear
        // and loses sharp.
        if (s.linear_filtering) s.sharp_filtering = 0;
    }
    if (m->frame_blend_offered) s.frame_blend = flag(s.frame_blend);
    if (m->run_ahead_offered) s.run_ahead = lc_clamp(s.run_ahead, 0, 4);

    // 7. Netplay name and lobby defaults.
    netplay_setup(m);

    // 8. No mod provider is kept; the host's defaults are.
    m->mod_provider = nullptr;
    if (d->default_settings) {
        // A copy of the record, unlike the description's lists and texts, so later changes to the
        // host's record do not show here.
        m->default_settings = *d->default_settings;
        m->has_default_settings = 1;
    }

    // 9. Adaptive aspect and memory-card slots.
    s.adaptive_aspect = (m->adaptive_aspect_offered && s.adaptive_aspect) ? 1 : 0;
    for (int32_t& enabled : s.memory_card_enabled) enabled = enabled >= 0 ? 1 : 0;

    // 10. The console profile and the lobby size.
    int32_t cap = 8;
    m->profile = launcher_profile_choose(desc, &cap);
    // The profile can lower the host's player limit but not raise it: a host limit of 8 with a cap
    // of 4 gives 4, and a limit of 2 stays 2.
    if (m->max_players > cap) m->max_players = cap;
    // A lobby needs at least two places, so a single-player limit of 1 still gives 2.
    m->lobby_size = m->max_players <= 1 ? 2 : m->max_players;
    if (m->netplay_available && m->netplay->lobby_max_players)
        m->lobby_max_players = m->netplay->lobby_max_players(m->netplay->context);

    // 11. Controller types, then the paks in the ports.
    controller_types(m);
    for (int port = 0, n = zui_port_count(m); port < n; ++port) zui_inspect_pak(m, port);

    // 12-13. Display and input values.
    display_values(m);
    input_values(m);

    // 14-16. Content, password, memory cards.
    choose_content(m, desc, content_path);
    zui_read_game_password(m);
    for (int slot = 0; slot < 2; ++slot)
        if (m->inspect_memory_card && s.memory_card_path[slot][0]) {
            // The call gets a copy, so its path argument does not point into the settings of the
            // very model it is given to update.
            char path[sizeof s.memory_card_path[slot]];
            lc_copy(path, s.memory_card_path[slot]);
            zui_set_memcard_path(m, slot, path);
        }

    // 17. Dashboard, no capture.
    m->screen = LAUNCHER_SCREEN_DASHBOARD;
    m->capture = BindingCapture{};
    m->selected_player = 0;

    // 18. BIOS, netplay hook state, binding labels.
    zui_refresh_bios_status(m);
    m->netplay_hook_called = 0;
    // The tables are players by buttons by label; passing the first label with the product of both
    // sizes fills them as one run of rows. launcher_run_with binds the inputs after this call,
    // since a binding made earlier would be wiped here.
    fill_unbound(&m->key_labels[0][0], LAUNCHER_MAX_PLAYERS * LAUNCHER_MAX_BUTTONS);
    fill_unbound(&m->key_labels_alt[0][0], LAUNCHER_MAX_PLAYERS * LAUNCHER_MAX_BUTTONS);
    fill_unbound(&m->pad_labels[0][0], LAUNCHER_MAX_PLAYERS * LAUNCHER_MAX_BUTTONS);
    fill_unbound(m->camera_labels, LAUNCHER_CAMERA_KEYS);
}

// The names stand in the order of the screen numbers, so a new screen needs its name at the
// matching place and a higher bound in the check below.
const char* zui_screen_name(int32_t screen) {
    static const char* const names[] = {"Dashboard", "Settings",     "Controller", "Netplay",
                                        "Mods",      "Assist Tools", "Credits",    "Lobby"};
    return (screen >= 0 && screen < 8) ? names[screen] : "?";
}

// Gives access to the model's own buffer, not a copy: writes change the model, and the pointer is
// good only as long as the model is.
char* zui_rom_path_ptr(LauncherModel* m) { return m ? m->content_path : nullptr; }

// A patched file takes precedence over the chosen content. The result may be empty but is not
// null; launcher_run_with relies on that when it tests the first character and falls back to the
// host's content path.
const char* zui_effective_rom_path(const LauncherModel* m) {
    if (!m) return "";
    return m->patched_rom_path[0] ? m->patched_rom_path : m->content_path;
}

// Both conditions are needed: a verdict of verified does not count while no content is selected. A
// null model gives false.
bool zui_rom_verified(const LauncherModel* m) { return m && m->content_selected && m->verdict == CONTENT_VERIFIED; }
