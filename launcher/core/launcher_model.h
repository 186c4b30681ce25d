// The launcher's whole state: one plain record built once per launcher run from
// the host's description and settings, handed by pointer to every launcher
// operation, draw function and job. No constructors, no owned heap memory; host
// texts are borrowed pointers, every other text lives in a fixed array.
#pragma once
#include <cstdint>

#include "launcher/core/console_profiles.h"
#include "launcher/core/launcher_records.h"

// Screen ids; `screen` changes only through zui_set_screen.
enum LauncherScreen : int32_t {
    LAUNCHER_SCREEN_DASHBOARD = 0,
    LAUNCHER_SCREEN_SETTINGS = 1,
    LAUNCHER_SCREEN_CONTROLLER = 2,
    LAUNCHER_SCREEN_NETPLAY = 3,
    LAUNCHER_SCREEN_MODS = 4,
    LAUNCHER_SCREEN_ASSIST = 5,
    LAUNCHER_SCREEN_CREDITS = 6,
    LAUNCHER_SCREEN_LOBBY = 7,
    LAUNCHER_SCREEN_PLAY_MODE = 8,
    LAUNCHER_SCREEN_SIGN_IN = 9,
};

enum ContentVerdict : int32_t {
    CONTENT_NONE = 0,
    CONTENT_VERIFIED = 1,
    CONTENT_UNVERIFIED = 2,  // nothing to compare against
    CONTENT_WRONG = 3,       // a known other dump
    CONTENT_UNKNOWN = 4,
    CONTENT_ARCHIVE = 5,
    CONTENT_UNREADABLE = 6,
};

// The model's `action`: anything but none ends the launcher's frame loop.
enum LauncherAction : int32_t {
    LAUNCHER_ACTION_NONE = 0,
    LAUNCHER_ACTION_PLAY = 1,
    LAUNCHER_ACTION_CLOSE = 2,
    LAUNCHER_ACTION_RESTART = 3,
};

constexpr int LAUNCHER_MAX_PLAYERS = 8;
constexpr int LAUNCHER_MAX_BUTTONS = 24;
constexpr int LAUNCHER_MAX_DISCS = 8;
constexpr int LAUNCHER_MAX_SHORTCUTS = 16;
constexpr int LAUNCHER_CAMERA_KEYS = 12;
constexpr int LAUNCHER_LABEL_SIZE = 32;

// The binding capture. The player whose bindings are captured is the model's
// `selected_player`.
struct BindingCapture {
    uint8_t capturing;
    int32_t capture_index;  // button or shortcut index
    int32_t capture_slot;   // 0 primary, 1 alternate key
    uint8_t capture_from_pad;
    uint8_t map_all;
    uint8_t map_all_pad;
    int32_t map_all_step;  // 0..23
    uint8_t wait_release;  // take the next input only once everything is released
    uint8_t armed;         // a player-button capture: mouse buttons are taken
    uint8_t camera_capture;
    int32_t camera_index;  // 0..11
    uint8_t shortcut_capture;
    uint8_t hotkey_capture;
    int32_t hotkey_index;  // 0..19
};

struct LauncherModel {
    // 1. Description copy, texts and flags.
    const char* title;
    const char* subtitle;
    const char* system_name;
    const char* selection_file;
    uint8_t fixed_widescreen_offered;
    uint8_t msu1_offered;
    const char* msu1_title;
    const char* msu1_patch;
    uint8_t msu1_offer_visible;
    uint8_t msu1_offer_skipped;
    uint8_t has_save_file;
    const char* save_file;
    uint8_t solar_offered;
    uint8_t play_flag;
    uint8_t spare_flag;
    uint8_t integer_scale_offered;
    uint8_t hd_textures_offered;
    const char* password_text_file;
    const char* password_label;  // shown before the password; the description's aux text
    const char* password_save_file;
    const char* password_label_fallback;  // used when the label is empty
    int32_t password_save_size;
    int32_t password_offset;
    char password_text[128];
    uint8_t zapper_offered;
    uint8_t zapper_mouse;
    uint8_t zapper_crosshair;
    uint16_t card_block_mask[2];  // bit k: block k + 1 holds data
    uint8_t card_created[2];
    uint8_t card_formatted[2];
    uint8_t card_inspected[2];
    ZindelLauncherCIdentifyDiscFn identify_disc;
    ZindelLauncherCResolveSbiFn resolve_sbi;
    CardServiceOps* card_service;
    ZindelLauncherCInspectCardFn inspect_memory_card;
    ZindelLauncherCVerifyBiosFn verify_bios;
    ZindelLauncherCVerifyBiosExFn verify_bios_ex;
    void* verify_bios_cookie;
    uint8_t bios_flag;
    ZindelLauncherCSelectionHookFn selection_hook;
    void* selection_cookie;
    ZindelLauncherCSelectionSetFn selection_aux;
    LauncherJobCallbacks jobs;  // zero unless jobs_offered
    uint8_t rebuild_done;
    uint8_t bios_play_prompt;
    char rebuilt_exe_path[512];
    uint8_t quit_requested;
    const void* aux_list;
    int32_t pak_ports;  // 0..4
    ZindelLauncherCInspectPakFn inspect_pak;
    ZindelLauncherCPakInfo pak_info[4];
    uint8_t pak_info_valid[4];
    const char* const* audio_devices;
    int32_t audio_device_count;
    const char* msu1_note;  // the host's MSU-1 help text, may be null
    const char* const* renderer_labels;
    int32_t renderer_count;
    const char* const* renderer_keys;
    const char* renderer_note;
    const char* const* internal_resolution_labels;
    const int32_t* internal_resolution_values;
    int32_t internal_resolution_count;
    const char* internal_resolution_note;
    uint8_t render_thread_offered;
    uint8_t display_flag2;
    uint8_t display_flag;
    uint8_t controller_page_offered;
    uint8_t keyboard_mouse_offered;
    uint8_t gyro_offered;
    uint8_t sharp_filter_offered;
    uint8_t affine_smoothing_offered;
    uint8_t frame_blend_offered;
    uint8_t run_ahead_offered;
    uint8_t custom_shader_offered;
    uint8_t netplay_available;
    uint8_t netplay_hook_called;
    ZindelLauncherCNetplayActivateFn netplay_activate;
    const char* const* lobby_kinds;
    int32_t lobby_kind_count;  // 0..16
    uint8_t jobs_offered;
    NetplayServiceOps* netplay;
    uint8_t netplay_seat;                      // player 1's slot is titled with the local seat
    ZindelLauncherCModProvider* mod_provider;  // stays null: nothing here stores one
    // Mod state.
    char mods_status[256];
    int32_t mods_selected_index;
    uint8_t mods_tab;  // 0 Features, 1 Installed packages
    int32_t selected_feature;
    int32_t selected_package;
    char mod_search[96];
    uint8_t quick_mods_offered;  // the SAVES grid has a Quick Mods cell
    // ROM patch state.
    uint8_t patch_offered;
    const char* patch_note;  // the host's text about patches (first pointer of its patch lists)
    const char* patch_cache_dir;
    const char* patch_expected_sha1;
    char patch_status[256];
    char patched_rom_path[512];
    char patched_sha1[41];

    // 2. Display and input capabilities.
    const char* const* aspect_labels;
    int32_t aspect_count;
    int32_t aspect_list_flag;
    const char* aspect_note;
    const char* aspect_tooltip;
    uint8_t adaptive_aspect_offered;
    const char* const* layout_labels;
    int32_t layout_count;
    uint8_t assist_tools_offered;
    const void* assist_aux;
    uint8_t stylus_offered;
    uint8_t bindings_in_settings;
    const void* shortcut_aux;
    int32_t shortcut_count;  // 0..16
    int32_t bitmask_player;  // -1 none
    const char* shortcut_hint;
    int32_t count_floor;
    int32_t count_cap;
    int32_t hotkey_limit;
    int32_t default_shortcut_keys[LAUNCHER_MAX_SHORTCUTS];
    int32_t default_shortcut_pads[LAUNCHER_MAX_SHORTCUTS];
    int32_t max_players;  // after the profile cap, 1..8
    int32_t card_slot_limit;

    // 3. Content expectations.
    uint32_t expected_crc32;
    int32_t has_expected_crc32;
    const uint8_t* expected_sha256;
    int64_t expected_sha256_count;
    const char* const* expected_sha1;
    int64_t expected_sha1_count;
    const ZindelLauncherCKnownDump* known_dumps;
    int32_t known_dump_count;
    const char* identify_hint;
    ZindelLauncherCDescribeUnknownFn describe_unknown;
    void* describe_unknown_cookie;

    // 4. Option capabilities.
    uint8_t controller_types_offered;
    uint8_t analog_offered;
    uint8_t hide_controller_section;
    int32_t analog_mode;  // 0..2
    uint8_t transfer_pak_offered;
    int32_t aspect_mask;
    uint8_t window_size_offered;
    uint8_t renderer_offered;
    uint8_t internal_resolution_offered;
    uint8_t antialiasing_offered;
    uint8_t texture_filter_offered;
    const char* const* texture_filter_labels;
    const int32_t* texture_filter_keys;
    int32_t texture_filter_count;
    uint8_t fmv_filter_offered;
    uint8_t screen_model_offered;
    uint8_t scanlines_offered;
    const char* const* content_patterns;
    int32_t content_pattern_count;
    const char* content_filter_label;
    uint8_t frame_interpolation_offered;
    uint8_t audio_section_offered;
    uint8_t rewind_offered;
    uint8_t vsync_offered;
    uint8_t vrr_offered;
    uint8_t skip_fmv_offered;
    uint8_t spare_offered;
    uint8_t bios_required;
    const char* bios_label;
    const char* const* bios_patterns;
    int32_t bios_pattern_count;
    const char* bios_filter_label;
    uint8_t deadzone_offered;
    uint8_t identity_offered;
    const char* identity_text;
    const char* content_noun;  // never null after init
    const char* const* languages;
    int32_t language_count;

    // 5. The console profile.
    const LauncherConsoleProfile* profile;

    // 6. Content identity.
    uint8_t content_selected;
    char content_path[512];
    char sha1_hex[41];
    char file_name[128];
    char size_text[48];
    uint8_t crc_matches;
    uint8_t sha256_matches;
    uint8_t sha1_matches;
    int32_t verdict;  // ContentVerdict
    char sha256_hex[65];
    char crc32_hex[9];
    char identified_as[128];
    char identity_message[1024];

    // 7. Disc set.
    const ZindelLauncherCDisc* discs;
    int32_t disc_count;    // 0..8
    int32_t current_disc;  // -1 without discs
    char disc_paths[LAUNCHER_MAX_DISCS][512];
    char disc_labels[LAUNCHER_MAX_DISCS][32];
    char disc_serial[16];
    const char* artwork_dir;  // the host's cover folder; null or empty: the default
    char disc_code[8];
    uint8_t disc_recognised;
    int32_t disc_acceptance;
    int32_t disc_state;
    int32_t disc_netplay_ok;
    char disc_title[65];
    char disc_note[160];
    int32_t disc_extra;

    // 8. Content lock.
    uint8_t content_locked;
    const void* locked_aux;
    uint8_t locked_flag;

    // 9. Settings: the live copy and the host's defaults.
    LauncherSettings settings;
    LauncherSettings default_settings;

    // 10. Screens and prompts.
    uint8_t has_default_settings;
    uint8_t settings_flag;
    int32_t screen;
    int32_t action;
    int32_t selected_player;  // 0..7
    uint8_t skip_launcher_prompt;
    uint8_t fmv_optimize_prompt;
    uint8_t fmv_timing_prompt;
    uint8_t bios_rebuild_route;
    // Setup wizard.
    uint8_t setup_wizard_open;
    uint8_t setup_required;
    // The generate step works on the selected content instead of asking for
    // a file; its heading after the step number (null or empty: the built-in one).
    uint8_t prepare_selected_content;
    const char* prepare_step_title;
    int32_t toolchain_step_done;
    uint8_t toolchain_auto_download;
    uint8_t toolchain_present;
    uint8_t toolchain_update_offered;
    uint8_t toolchain_keep_current;
    char toolchain_zip_path[512];
    char toolchain_installed_version[64];
    char toolchain_latest_version[64];

    // 11. BIOS state.
    uint8_t bios_usable;
    uint8_t bios_retail;
    uint8_t bios_needs_build;
    char bios_message[256];
    uint8_t bios_not_required;
    uint8_t bios_rejected_prompt;
    uint8_t bios_retail_prompt;
    char pending_bios_path[512];
    uint8_t bios_deferred;
    uint8_t previous_bios_saved;
    char previous_bios_path[512];

    // 12. Job status.
    uint8_t busy;
    char job_title[128];
    char job_status[256];
    float job_progress;  // -1 unknown
    float job_spinner;   // 0..1

    // 13. Disc and ".sbi" message line.
    char disc_message[256];

    // 14. Lobby and netplay (dormant without a netplay service).
    char lobby_name[96];
    char lobby_status[160];
    char lobby_url[256];
    char lobby_server_url[256];
    char bind_address[64];
    char preferred_ip[64];
    char preferred_port[16];
    char advertised_ip[64];
    char lan_lobby_address[96];
    char public_address[64];
    uint8_t public_address_asked;
    int32_t lobby_size;
    int32_t browse_tab;  // 1 LAN / Direct IP, 2 online
    uint8_t browse_started;
    int32_t lobby_selected;  // -1 none
    uint8_t lobby_is_lan;
    uint8_t name_dialog_open;
    uint8_t name_prompted;
    char name_error[128];
    char name_edit[64];
    uint8_t room_info_open;
    uint8_t room_info_flag;
    int32_t input_delay;
    uint8_t manual_input_delay;
    int32_t input_prediction;
    uint8_t manual_input_prediction;
    uint8_t rollback_enabled;
    char match_relay[200];
    int32_t lobby_max_players;  // 0 unset
    uint8_t queue_picker_open;
    uint8_t match_offer_seen;
    uint8_t join_lobby_open;
    uint8_t join_direct_open;
    uint8_t network_settings_open;
    uint8_t moderation_list_open;
    char join_password[64];
    char join_host[64];
    char join_port[16];
    uint8_t report_open;
    char report_message_id[40];
    char report_target[64];
    int32_t report_reason;
    char report_note[512];
    const char* report_result;
    char lobby_chat_input[256];
    int32_t lobby_chat_seen;
    uint8_t lobby_chat_refocus;
    char server_chat_input[256];
    int32_t server_chat_seen;
    uint8_t server_chat_refocus;

    // 15. "Restore Defaults" confirmation.
    uint8_t restore_defaults_prompt;

    // 16. Input devices and bindings.
    int32_t pad_instance[LAUNCHER_MAX_PLAYERS];  // SDL instance id; -1 no pad
    char pad_name[LAUNCHER_MAX_PLAYERS][64];
    BindingCapture capture;
    char key_labels[LAUNCHER_MAX_PLAYERS][LAUNCHER_MAX_BUTTONS][LAUNCHER_LABEL_SIZE];
    char key_labels_alt[LAUNCHER_MAX_PLAYERS][LAUNCHER_MAX_BUTTONS][LAUNCHER_LABEL_SIZE];
    char pad_labels[LAUNCHER_MAX_PLAYERS][LAUNCHER_MAX_BUTTONS][LAUNCHER_LABEL_SIZE];
    char camera_labels[LAUNCHER_CAMERA_KEYS][LAUNCHER_LABEL_SIZE];
};

// Fills the model from the settings and the description (either may be null)
// and identifies the content path (may be null or empty).
void zui_model_init(LauncherModel* m, const LauncherSettings* settings, const ZindelLauncherCGameDesc* desc,
                    const char* content_path);
const char* zui_screen_name(int32_t screen);
char* zui_rom_path_ptr(LauncherModel* m);
const char* zui_effective_rom_path(const LauncherModel* m);
bool zui_rom_verified(const LauncherModel* m);

// Rewind depths and intervals the launcher offers; anything else becomes 50 and 15.
int32_t zui_rewind_depth_normalize(int32_t depth);
int32_t zui_rewind_interval_normalize(int32_t interval);
