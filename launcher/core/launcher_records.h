/* The two plain records a host game hands the launcher: the description of the
 * game and its console (ZindelLauncherCGameDesc) and its current settings
 * (LauncherSettings), with the rows and callback results that travel with the
 * description. C-compatible on purpose: hosts built in C fill them too. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Only pointers to these types appear before their definitions, so naming the tags is enough. It
   keeps this header free of the C++ headers that define the model and the services. */
struct NetplayServiceOps;
struct ZindelLauncherCModProvider;
struct CardServiceOps;
struct LauncherModel;
struct ZindelLauncherCGameDesc;

/* ---- rows of the description's lists ---- */

typedef struct ZindelLauncherCDisc {
    /* The fallback means a zeroed first row is disc 1 and a zeroed second row disc 2. */
    int32_t number;    /* below 1: index + 1 */
    const char* label; /* null or empty: "Disc %d" */
    const char* default_path;
} ZindelLauncherCDisc;

typedef struct ZindelLauncherCKnownDump {
    /* The texts are pointers owned by the host's table, unlike the callback records below, which
       hold their texts in place. */
    const char* name;
    const char* sha256_hex; /* each digest text may be null or empty */
    const char* sha1_hex;
    const char* crc32_hex;
    int32_t supported;
    const char* note;
} ZindelLauncherCKnownDump;

/* ---- records the host's callbacks fill (zeroed by the launcher first) ---- */

typedef struct ZindelLauncherCBiosStatus {
    int32_t usable;
    int32_t retail;
    /* An array inside the record, so the host writes into the launcher's memory and no string
       changes hands. The text has room for 159 characters. */
    char message[160];
    int32_t needs_build;  /* a retail BIOS that works only once a build compiles it in */
    int32_t not_required; /* the current content needs no BIOS */
} ZindelLauncherCBiosStatus;

/* Filled by the pak callback; the launcher core only copies it, the controller
 * pages show its texts. */
typedef struct ZindelLauncherCPakInfo {
    char title[64];
    char detail[128];
    char id[32];
    int32_t picture; /* cartridge picture 1..4 */
} ZindelLauncherCPakInfo;

typedef struct ZindelLauncherCCardInfo {
    /* Kept apart from the blocks, since a formatted card may have no data in it. */
    int32_t formatted;
    /* inspect_card turns these bytes into a 15-bit mask, with byte 0 as bit 0. Any nonzero value
       counts as used. */
    uint8_t blocks[15]; /* byte k nonzero: block k + 1 holds data */
    /* Brings the record to 4 + 15 + 1 = 20 bytes without hidden padding. */
    uint8_t reserved;
} ZindelLauncherCCardInfo;

typedef struct ZindelLauncherCDiscIdentity {
    char serial[16];
    char code[8];
    int32_t recognised;
    int32_t acceptance; /* 1 accepted; 0 and 3 hold the disc back */
    int32_t second_state;
    int32_t netplay_check;
    /* Its odd length means note starts at the uneven offset 105, which is fine for text. The
       compiler adds three bytes after note to align extra. */
    char title[65];
    char note[160];
    int32_t extra;
    int32_t quit_request; /* nonzero: the host wants the launcher closed */
} ZindelLauncherCDiscIdentity;

/* ---- host callbacks ---- */

typedef int32_t (*ZindelLauncherCIdentifyDiscFn)(const char* content_path, ZindelLauncherCDiscIdentity* out);
/* Each output buffer comes with its size, and the host must fit the text and its terminating zero
   inside it. */
typedef int32_t (*ZindelLauncherCResolveSbiFn)(const char* content_path, const char* sbi_path, char* out_path,
                                               int32_t out_size, char* message, int32_t message_size);
/* Zero means the card could not be read. The launcher then ignores the record, even if the host
   had filled part of it. */
typedef int32_t (*ZindelLauncherCInspectCardFn)(const char* card_path, ZindelLauncherCCardInfo* out);
typedef int32_t (*ZindelLauncherCVerifyBiosFn)(const char* bios_path, ZindelLauncherCBiosStatus* out);
/* The variant for hosts that need state of their own, passed as cookie. It also receives the
   content path, so the verdict can depend on what is being played, as not_required does. */
typedef int32_t (*ZindelLauncherCVerifyBiosExFn)(void* cookie, const char* bios_path, const char* content_path,
                                                 ZindelLauncherCBiosStatus* out);
/* save_path is null when the port has no save file. A return of zero discards whatever was written
   to out. */
typedef int32_t (*ZindelLauncherCInspectPakFn)(const char* cart_path, const char* save_path,
                                               ZindelLauncherCPakInfo* out);
/* data is a run of raw bytes with its length in size, not a text, so it must not be read up to a
   zero. */
typedef int32_t (*ZindelLauncherCDescribeUnknownFn)(void* cookie, const uint8_t* data, size_t size, char* out,
                                                    int32_t out_size);
typedef void (*ZindelLauncherCNetplayActivateFn)(int32_t active);
typedef void (*ZindelLauncherCSelectionHookFn)(void* cookie, const char* content_path, const char* bios_path);
typedef void (*ZindelLauncherCSelectionSetFn)(void* cookie, const char* const* disc_paths, int32_t disc_count,
                                              const char* bios_path, int32_t disc_count_again);

/* Job callbacks: the worker thread calls them; all return nonzero on success. */
typedef void (*LauncherJobProgressFn)(void* cookie, const char* status, float fraction);
/* The plain form reports nothing until it returns. The next type takes the same five arguments and
   adds progress and its cookie. */
typedef int32_t (*LauncherDiscPrepareFn)(const char* input, char* output, int32_t output_size, char* error,
                                         int32_t error_size);
typedef int32_t (*LauncherDiscPrepareProgressFn)(const char* input, char* output, int32_t output_size, char* error,
                                                 int32_t error_size, LauncherJobProgressFn progress, void* cookie);
typedef int32_t (*LauncherBiosPrepareFn)(const char* bios_path, char* error, int32_t error_size,
                                         LauncherJobProgressFn progress, void* cookie);
/* Shared by the rebuild, FMV optimize and FMV timing jobs, so a change to this signature affects
   all three. */
typedef int32_t (*LauncherBuildFn)(const char* content_path, char* output, int32_t output_size, char* error,
                                   int32_t error_size, LauncherJobProgressFn progress, void* cookie);
typedef int32_t (*LauncherToolchainCheckFn)(struct LauncherModel* model);
typedef int32_t (*LauncherToolchainEnsureFn)(int32_t mode, const char* zip_path, char* error, int32_t error_size,
                                             LauncherJobProgressFn progress, void* cookie);

/* ---- the settings record ---- */

typedef struct LauncherSettings {
    int32_t output_method; /* 0..2; 2 = OpenGL */
    int32_t window_scale;  /* 1..8 */
    int32_t fullscreen;    /* 0 off, 1 borderless, 2 exclusive */
    int32_t ignore_aspect;
    int32_t linear_filtering;
    int32_t fixed_widescreen;
    int32_t enable_audio;
    int32_t audio_freq;      /* Hz, 8000..96000 */
    int32_t volume;          /* 0..100 */
    /* One entry per player. Changing a source through the ports functions may also change that
       player's controller_type, so writing this field directly can leave the two out of step. */
    int32_t input_source[8]; /* 0 none, 1 keyboard, 2 gamepad */
    /* The ports functions clamp each entry to its range; a zeroed record means no dead zone. */
    int32_t deadzone[8];     /* percent 0..100 */
    int32_t skip_launcher;
    int32_t msu1_enabled;
    char msu1_dir[512];
    /* There is room for eight players, but zui_set_controller_type and zui_button_count work with
       entries 0 and 1. */
    int32_t controller_type[8];
    int32_t aspect;
    int32_t window_width; /* 960, 1280, 1600 or 1920 */
    /* A position in the description's renderer list. renderer_key further down holds a renderer's
       key as text. */
    int32_t renderer_index;
    int32_t supersampling; /* 1..4 */
    int32_t antialiasing;  /* 0, 2, 4 or 8 */
    int32_t texture_filter;
    int32_t screen_model;
    int32_t frame_interpolation;
    int32_t present_target; /* 0 = display refresh, else frames per second */
    int32_t spu_high_quality;
    int32_t skip_fmvs;
    int32_t toggle_a;
    int32_t language;
    char bios_path[512];
    char memory_card_path[2][512];
    /* Separate from the path, so switching a slot off does not lose the chosen file. */
    int32_t memory_card_enabled[2];
    char audio_device[128]; /* empty = system default */
    char tpak_rom[4][512];
    char tpak_save[4][512];
    /* Automatic counts as inserted once tpak_rom names a file. A zeroed record therefore starts
       with empty ports that fill when a ROM is set. */
    int32_t pak_mode[4]; /* -1 none, 0 automatic, 1 inserted */
    int32_t mouse_enabled;
    /* A zeroed record lies below this range; zui_set_mouse_sensitivity raises anything under 0.01,
       and NaN, to 0.01. */
    float mouse_sensitivity; /* 0.01..0.5 */
    int32_t invert_x;
    int32_t invert_y;
    /* 0 is a real button, so zeroing this array does not unassign the mouse buttons; that takes -1
       in each entry. */
    int32_t mouse_buttons[3]; /* pad button per mouse button, -1 none */
    int32_t integer_scaling;
    int32_t hd_textures;
    char hd_pack_dir[512];
    int32_t cells; /* 1..16, 0 reads as 8 */
    int32_t adaptive_aspect;
    char player_name[64];
    /* Held as bytes because only the netplay service knows the layout. A byte array has no
       alignment of its own, so copy the contents out instead of casting a pointer into it. */
    uint8_t netplay_session[248]; /* the service's session record, copied whole */
    /* SDL writes a GUID as 32 hex digits and a terminating zero, which fits in 40 bytes. */
    char pad_guid[8][40];
    float gyro_sensitivity; /* 0.25..4 */
    int32_t sharp_filtering;
    int32_t affine_smoothing;
    char solar_postal_code[16];
    char solar_country[8];
    int32_t solar_live;
    int32_t solar_level;    /* 0..8 */
    int32_t solar_full_sun; /* W/m2 300..1200 */
    int32_t screen_layout;
    int32_t multitap;
    int32_t multitap_analog;
    /* Indexed by player, then by button. zui_reset_player_bindings copies one row at a time: 24
       entries of 4 bytes, 96 in all. The pad table has the same shape, and the capture code relies
       on that to pick either with one index. */
    int32_t key_bindings[8][24];
    int32_t pad_bindings[8][24];
    int32_t settings_count;
    /* As long as the upper limit of shortcut_count, so an index below that count fits both arrays. */
    int32_t shortcut_keys[16];
    int32_t shortcut_pads[16];
    int32_t rewind_depth;
    int32_t rewind_interval;
    char identity_name[64]; /* online nickname; empty = console default */
    int32_t assist_enabled;
    int32_t fast_forward_speed;
    char shader_path[512];
    int32_t fmv_filter; /* 1..4 */
    int32_t vsync;      /* 1 on, 2 off, 3 adaptive, 4 VRR */
    int32_t patch_enabled;
    char patch_path[512];
    char patch_source_path[512];
    /* Room for the 40 hex digits of a SHA-1 and the terminating zero. The CRC32 text after it
       needs 8 digits and its zero. */
    char patched_sha1_text[41];
    char patched_crc32_text[9];
    int32_t rewind_enabled;
    int32_t disc_number;
    /* Because 0 is on, a host that fills the record with zeros gets the stylus enabled; off has to
       be written as -1. */
    int32_t virtual_stylus; /* -1 off, 0 and 1 on */
    int32_t frame_blend;
    int32_t run_ahead; /* 0..4 */
    char renderer_key[64];
    /* Shifted by one because SDL's first pad has instance id 0: that pad is stored as 1, which
       leaves 0 for a zeroed record to mean none. */
    int32_t pad_attach[8]; /* last attached pad instance id + 1; 0 none */
    int32_t scanlines;
    int32_t scanline_strength; /* 1..100 */
    int32_t lobby_mode;
    int32_t internal_resolution;
    /* Zero is neither of the two states here, so a zeroed record makes no choice. */
    int32_t zapper_mouse_setting;     /* -1 off, 1 on */
    int32_t zapper_crosshair_setting; /* -1 off, 1 on */
    int32_t render_thread;
    int32_t present_thread;
    int32_t frame_generation;
    int32_t netplay_flag;
} LauncherSettings;

/* ---- the game description (all zero offers nothing) ---- */

typedef struct ZindelLauncherCGameDesc {
    const char* title;
    const char* subtitle;
    uint32_t expected_crc32;
    /* Needed because 0 is a possible CRC32, so the value alone cannot say whether one was given. */
    int32_t has_expected_crc32;
    /* The digests lie back to back without separators: digest i starts at byte 32 * i, so two of
       them take 64 bytes. The SHA-1 list below is different, an array of pointers to texts. */
    const uint8_t* expected_sha256; /* expected_sha256_count raw 32-byte digests */
    int64_t expected_sha256_count;
    const char* const* expected_sha1; /* hex texts */
    int64_t expected_sha1_count;
    int32_t fixed_widescreen_option;
    /* The ports code works with 1..8 players, and Multitap choices appear from 3 upwards. */
    int32_t max_players; /* 0 means 2 */
    int32_t msu1_option;
    const char* msu1_title;
    const char* msu1_patch;
    const char* save_file;
    const char* system_name;
    const char* console_id;
    const char* config_path;
    int32_t controller_type_option;
    int32_t analog_option;
    /* Without an analog option, mode 2 is the value that hides the Multitap's analog switch in
       zui_multitap_analog_available. */
    int32_t analog_mode;
    int32_t transfer_pak_option;
    int32_t aspect_mask; /* bit 1 16:9, bit 2 21:9 */
    int32_t window_size_option;
    int32_t renderer_option;
    int32_t internal_resolution_option;
    int32_t antialiasing_option;
    int32_t texture_filter_option;
    int32_t screen_model_option;
    int32_t frame_interpolation_option;
    int32_t audio_section_option;
    int32_t skip_fmv_option;
    int32_t spare_option;
    int32_t bios_required;
    int32_t deadzone_option;
    const char* content_noun;
    const char* const* languages;
    int32_t language_count;
    ZindelLauncherCIdentifyDiscFn identify_disc;
    /* When this is set, a card that cannot be read shows as empty. Without it the launcher turns
       to the profile's hook or a fixed picture. */
    ZindelLauncherCInspectCardFn inspect_memory_card;
    const void* aux_list;
    const char* const* aspect_labels;
    int32_t aspect_count;
    int32_t aspect_list_flag;
    const char* const* audio_devices;
    int32_t audio_device_count;
    /* Labels and keys are parallel arrays under the one renderer_count, so entry i of each must
       describe the same renderer. */
    const char* const* renderer_labels;
    int32_t renderer_count;
    const char* const* renderer_keys;
    const char* renderer_note;
    /* Caps the ports unless the console's profile takes paks in its ports. Left at 0, a console
       without such a profile gets no pak ports. */
    int32_t pak_ports; /* clamped to 0..4 */
    ZindelLauncherCInspectPakFn inspect_pak;
    int32_t controller_page_option;
    int32_t keyboard_mouse_option;
    int32_t integer_scale_option;
    int32_t hd_textures_option;
    const char* password_text_file;
    const void* password_aux; /* the password's label (text) */
    const char* password_save_file;
    const void* password_aux2; /* the label used when the first is empty (text) */
    int32_t password_save_size;
    int32_t password_offset;
    int32_t zapper_option;
    int32_t solar_option;
    int32_t adaptive_aspect_option;
    int32_t netplay_option;
    /* A null service is allowed for in the callback table too: the lobby size is taken from
       max_players when max_players_for_kind is not set. */
    struct NetplayServiceOps* netplay;
    ZindelLauncherCVerifyBiosFn verify_bios;
    /* first job callbacks */
    LauncherDiscPrepareFn disc_prepare;
    const char* disc_prepare_status;
    const char* disc_ready_text;
    const char* selection_file;
    /* Receives selection_cookie as its first argument, which lets the host reach its own state
       without a global. */
    ZindelLauncherCSelectionHookFn selection_hook;
    ZindelLauncherCSelectionSetFn selection_aux;
    struct ZindelLauncherCModProvider* mod_provider;
    int32_t gyro_option;
    int32_t sharp_filter_option;
    int32_t affine_smoothing_option;
    const char* const* layout_labels;
    int32_t layout_count;
    /* job callbacks and flags */
    LauncherBuildFn rebuild;
    const char* rebuild_status;
    const char* rebuild_done_text;
    LauncherBiosPrepareFn bios_prepare;
    const char* bios_prepare_title;
    const char* bios_prepare_text;
    const char* bios_prepare_button;
    const char* bios_prepare_status;
    const char* bios_ready_text;
    LauncherToolchainCheckFn toolchain_check;
    LauncherToolchainEnsureFn toolchain_ensure;
    LauncherBuildFn fmv_optimize;
    const char* fmv_optimize_status;
    const char* fmv_optimize_done_text;
    LauncherDiscPrepareProgressFn disc_prepare_progress;
    int32_t toolchain_needed;
    int32_t rebuild_required;
    int32_t chain_rebuild_after_disc;
    int32_t restart_after_build;
    int32_t job_spare_flag;
    int32_t rewind_option;
    int32_t vsync_option;
    int32_t jobs_option;
    /* job callback */
    LauncherBuildFn fmv_timing;
    const char* aspect_note;
    const char* aspect_tooltip;
    /* Points to a full settings record, so the host must build it with the same layout that the
       checks below fix. */
    const struct LauncherSettings* default_settings;
    int32_t assist_tools_option;
    const void* assist_aux;
    const char* shortcut_hint;
    /* zui_reset_player_bindings does nothing unless the bindings are kept in the settings record. */
    int32_t bindings_in_settings;
    const void* shortcut_aux;
    /* Also bounds shortcut captures, so an index at or above it cannot be rebound. */
    int32_t shortcut_count; /* clamped to 0..16 */
    int32_t identity_option;
    const char* identity_text;
    int32_t custom_shader_option;
    int32_t fmv_filter_option;
    /* All 16 entries count even when shortcut_count is smaller, because zui_reset_host_shortcuts
       restores whole tables. */
    const int32_t* default_shortcut_keys; /* 16 entries each */
    const int32_t* default_shortcut_pads;
    int32_t count_floor;
    int32_t count_cap;
    int32_t patch_option;
    const void* patch_lists;     /* the host's patch note (text); its cache folder follows */
    const char* patch_cache_dir; /* second pointer of the patch lists */
    const char* patch_aux;       /* hex SHA-1 of the patched result */
    const ZindelLauncherCDisc* discs;
    int32_t disc_count;
    void* selection_cookie;
    int32_t stylus_option;
    ZindelLauncherCResolveSbiFn resolve_sbi;
    int32_t frame_blend_option;
    int32_t run_ahead_option;
    int32_t aspect_key_option;
    int32_t play_flag;
    int32_t spare_flag;
    int32_t scanlines_option;
    const char* const* lobby_kinds;
    int32_t lobby_kind_count; /* clamped to 0..16 */
    const char* const* content_patterns;
    int32_t content_pattern_count;
    const char* content_filter_label;
    const char* bios_label;
    const char* const* bios_patterns;
    int32_t bios_pattern_count;
    const char* bios_filter_label;
    /* Same result record as verify_bios, with verify_bios_cookie below to carry the host's state. */
    ZindelLauncherCVerifyBiosExFn verify_bios_ex;
    void* verify_bios_cookie;
    int32_t bios_flag;
    /* Parallel to internal_resolution_values: one count covers both, so a label without a value,
       or the reverse, must not be left at the end. */
    const char* const* internal_resolution_labels;
    const int32_t* internal_resolution_values;
    int32_t internal_resolution_count;
    const char* internal_resolution_note;
    int32_t render_thread_option;
    ZindelLauncherCNetplayActivateFn netplay_activate;
    /* last job callbacks */
    const char* fmv_timing_status;
    const char* fmv_timing_done_text;
    const char* disc_prepare_button;
    const char* disc_prepare_help;
    const void* job_aux_a;
    const void* job_aux_b;
    /* Counting from 1 lets a zeroed description mean none. The player it picks gets bit-mask codes
       from zui_binding_code. */
    int32_t bitmask_player_default; /* 1-based; outside 1..shortcut_count: none */
    /* Labels and keys are parallel here as well, under texture_filter_count. */
    const char* const* texture_filter_labels;
    const int32_t* texture_filter_keys;
    int32_t texture_filter_count;
    const ZindelLauncherCKnownDump* known_dumps;
    int32_t known_dump_count;
    const char* identify_hint;
    ZindelLauncherCDescribeUnknownFn describe_unknown;
    void* describe_unknown_cookie;
    int32_t hotkey_limit;
    int32_t content_locked;
    const void* locked_aux;
    int32_t locked_flag;
    int32_t display_flag;
    struct CardServiceOps* card_service;
    int32_t vrr_option;
    int32_t display_flag2;
    /* Applied by zui_clamp_card_slots, which lowers a larger count and leaves smaller ones alone. */
    int32_t card_slot_limit; /* below 1: no limit */
    /* Read by the launcher entry and the cover gallery; kept after the
     * other fields so that their offsets stay as they were. */
    int32_t skip_config_load;  /* nonzero: config.ini is not read */
    int32_t quick_mods_option; /* the SAVES section offers Quick Mods */
    /* The flag before it ends at 1180, so four bytes of padding place this pointer at 1184. */
    const char* icon_path;     /* window icon picture, null: none */
    const char* keybinds_path; /* binding file, null: the console's default */
    const char* artwork_dir;   /* cover pictures by serial, null: artwork/ beside the program */
} ZindelLauncherCGameDesc;

/* The host's job interface as the model holds it: copied from the description
 * only when it offers jobs. */
typedef struct LauncherJobCallbacks {
    /* The pointers come first and the byte flags last, which keeps padding out of the middle: 25
       pointers take 200 bytes, the five flags bring it to 205, and alignment rounds that to 208. */
    LauncherDiscPrepareFn disc_prepare;
    LauncherDiscPrepareProgressFn disc_prepare_progress;
    LauncherBiosPrepareFn bios_prepare;
    LauncherBuildFn rebuild;
    LauncherBuildFn fmv_optimize;
    LauncherBuildFn fmv_timing;
    LauncherToolchainCheckFn toolchain_check;
    LauncherToolchainEnsureFn toolchain_ensure;
    const char* bios_prepare_title;
    const char* bios_prepare_text;
    const char* bios_prepare_button;
    const char* bios_prepare_status;
    const char* bios_ready_text;
    const char* disc_prepare_status;
    const char* disc_ready_text;
    const char* rebuild_status;
    const char* rebuild_done_text;
    const char* fmv_optimize_status;
    const char* fmv_optimize_done_text;
    const char* fmv_timing_status;
    const char* fmv_timing_done_text;
    const char* disc_prepare_button;
    const char* disc_prepare_help;
    const void* job_aux_a;
    const void* job_aux_b;
    /* One byte here but int32_t in the description, so set it from a test for nonzero. A plain
       narrowing copy would turn 256 into 0. */
    uint8_t toolchain_needed;
    uint8_t rebuild_required;
    uint8_t chain_rebuild_after_disc;
    uint8_t restart_after_build;
    uint8_t job_spare_flag;
} LauncherJobCallbacks;

#ifdef __cplusplus
}
#endif

/* Field order and widths: a host built against another copy of this header
 * must agree on every one of these. */
#ifdef __cplusplus
#define LAUNCHER_RECORD_ASSERT(cond, msg) static_assert(cond, msg)
#else
/* C11 spells the check this way, while C++ has static_assert as a keyword. Both stop the build, so
   a wrong layout is found before anything runs. */
#define LAUNCHER_RECORD_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* The four-byte number is followed by four bytes of padding, since the pointers after it need
   8-byte alignment: 8 + 8 + 8 = 24. */
LAUNCHER_RECORD_ASSERT(sizeof(ZindelLauncherCDisc) == 24, "disc row");
LAUNCHER_RECORD_ASSERT(sizeof(ZindelLauncherCKnownDump) == 48, "known dump row");
/* Four pointers come first, so the flag starts at 32. Swapping fields of equal width would not
   change the size, which is why some positions are checked as well. */
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCKnownDump, supported) == 32, "known dump order");
LAUNCHER_RECORD_ASSERT(sizeof(ZindelLauncherCBiosStatus) == 176, "BIOS status");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCBiosStatus, message) == 8, "BIOS status order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCBiosStatus, not_required) == 172, "BIOS status order");
LAUNCHER_RECORD_ASSERT(sizeof(ZindelLauncherCCardInfo) == 20, "card inspection");
LAUNCHER_RECORD_ASSERT(sizeof(ZindelLauncherCPakInfo) == 228, "pak info");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCDiscIdentity, recognised) == 24, "disc identity order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCDiscIdentity, title) == 40, "disc identity order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCDiscIdentity, note) == 105, "disc identity order");
/* note ends at 105 + 160 = 265, and the next multiple of four is 268. */
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCDiscIdentity, extra) == 268, "disc identity order");
LAUNCHER_RECORD_ASSERT(sizeof(ZindelLauncherCDiscIdentity) == 276, "disc identity");

/* Nine four-byte fields precede it. Inserting one more at the front would move this and the
   offsets that follow, and the build would stop here. */
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, input_source) == 36, "settings order");
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, msu1_dir) == 108, "settings order");
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, bios_path) == 704, "settings order");
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, memory_card_enabled) == 2240, "settings order");
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, tpak_rom) == 2376, "settings order");
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, mouse_sensitivity) == 6492, "settings order");
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, netplay_session) == 7108, "settings order");
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, pad_guid) == 7356, "settings order");
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, key_bindings) == 7736, "settings order");
/* 7736 plus two tables of 8 * 24 * 4 = 768 bytes gives 9272. Changing the number of players or
   buttons shows up in this line. */
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, settings_count) == 9272, "settings order");
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, rewind_depth) == 9404, "settings order");
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, shader_path) == 9484, "settings order");
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, patched_sha1_text) == 11032, "settings order");
/* The two digest texts take 41 + 9 = 50 bytes from 11032 and end at 11082, so two bytes of padding
   come before this field. */
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, rewind_enabled) == 11084, "settings order");
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, renderer_key) == 11104, "settings order");
LAUNCHER_RECORD_ASSERT(offsetof(LauncherSettings, netplay_flag) == 11236, "settings order");
/* The record holds no pointers, just numbers and text arrays, so a copy of its bytes is a complete
   copy of the settings. */
LAUNCHER_RECORD_ASSERT(sizeof(LauncherSettings) == 11240, "settings size");

/* The description is full of pointers, so its offsets hold only where a pointer takes 8 bytes. A
   32-bit build stops at these checks instead of reading fields from the wrong places. */
LAUNCHER_RECORD_ASSERT(sizeof(void*) == 8, "the records are laid out for 64-bit hosts");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, expected_crc32) == 16, "description order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, expected_sha256) == 24, "description order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, max_players) == 60, "description order");
/* msu1_option ends at 68, and the pointer needs a multiple of 8, so it starts at 72. */
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, msu1_title) == 72, "description order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, controller_type_option) == 120, "description order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, content_noun) == 192, "description order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, netplay) == 392, "description order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, disc_prepare) == 408, "description order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, rebuild) == 496, "description order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, toolchain_needed) == 616, "description order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, fmv_timing) == 648, "description order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, discs) == 800, "description order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, netplay_activate) == 1000, "description order");
/* The offset fixes the end of the older block of fields. New ones belong after those that follow
   it, with the total size below updated to match. */
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, card_slot_limit) == 1168, "description order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, skip_config_load) == 1172, "description order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, quick_mods_option) == 1176, "description order");
LAUNCHER_RECORD_ASSERT(offsetof(ZindelLauncherCGameDesc, keybinds_path) == 1192, "description order");
/* These checks see one build at a time. The launcher and a host agree only if both were compiled
   with the same numbers, so changing this value means rebuilding both. */
LAUNCHER_RECORD_ASSERT(sizeof(ZindelLauncherCGameDesc) == 1208, "description size");
LAUNCHER_RECORD_ASSERT(sizeof(LauncherJobCallbacks) == 208, "job callbacks");
