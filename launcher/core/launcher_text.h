// The launcher's shared text and option helpers: the text hook every visible
// label passes through, the language and version label, the launcher's own
// command-line switches, a bounded cache of mod option values and thin
// wrappers that decide whether a mod feature may be switched.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "launcher/api/mod_provider.h"

constexpr int ZUI_MOD_OPTION_CACHE_MAX = 128;
constexpr int ZUI_MOD_ID_SIZE = 96;

// Launcher switch results.
enum : int { ZUI_SWITCH_NONE = 0, ZUI_SWITCH_SHOW = 1, ZUI_SWITCH_SKIP = 2 };

struct ModOptionValue {
    char text[128];
    int32_t count;  // 0..8
    char values[8][64];
};

const char* zui_text(const char* text);
const char* zui_ui_language();
const char* zui_version_label();
void zui_set_version_label(const char* text);

// Removes "--launcher", "--no-launcher" and "--skip-launcher" from argv (up to
// a "--"), ends the vector with a null and stores the new count.
int zui_launcher_arg_filter(int* argc, char** argv);
bool zui_launcher_skipped(int launcher_switch, int skip_setting, int unused);

int zui_mod_option_cache_put(const void* provider, const char* mod_id, const char* option_id, const char* key,
                             const ModOptionValue* value);
int zui_mod_option_cache_get(const void* provider, const char* mod_id, const char* option_id, const char* key,
                             ModOptionValue* out);
void zui_mod_option_cache_drop_provider(const void* provider);

int zui_mod_set_option(const ZindelLauncherCModProvider* provider, const char* mod_id, const char* feature_id,
                       const char* option_id, const char* value);
bool zui_mod_feature_locked(const ZindelLauncherCModProvider* provider, const ZindelLauncherCModFeature* feature);
bool zui_mod_feature_switchable(const ZindelLauncherCModProvider* provider, const ZindelLauncherCModFeature* feature);
bool zui_mod_can_disable(const ZindelLauncherCModProvider* provider, const char* mod_id);
int zui_count_switchable_features(const ZindelLauncherCModProvider* provider);

// A path as a file URI for the desktop's opener: "file://" and the normalised
// path with every byte outside the unreserved set (and a drive letter's colon)
// percent-encoded, so spaces, '#', '%' and non-ASCII names survive.
std::string path_to_file_uri(const std::filesystem::path& path);
