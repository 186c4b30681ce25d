// The Mods screen and its neighbours: the Features and Installed packages
// tabs, the ROM patch panel, the option widgets, Quick Mods and the feature
// resource rows. Every text a provider hands over is drawn as text, never
// used as a widget label or a format.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/api/mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/launcher_kit.h"

// Play: the provider prepares the content and the BIOS is checked first
// (false stops play and says why in the status line); commits the mods
// synchronously, true when play may go on (also without a provider).
bool play_preflight(LauncherModel* model);
bool commit_mods_now(LauncherModel* model);
// The feature lists' order: category, name, package, id.
struct ModFeatureListEntry {
    int32_t index;
    ZindelLauncherCModFeature feature;
};
bool mod_feature_order_less(const ModFeatureListEntry& a, const ModFeatureListEntry& b);

// Tabs and panel.
void draw_rom_patch(LauncherModel* model, const LauncherTheme& theme);
void draw_mod_features(LauncherModel* model, const LauncherTheme& theme);
void draw_mod_packages(LauncherModel* model, const LauncherTheme& theme);
void draw_mod_authors(const char* authors, const ZindelLauncherCModAuthor* links, int count,
                      const LauncherTheme& theme);
// A link when the address is a web address, plain text otherwise.
void draw_mod_link(const char* label, const char* url, const LauncherTheme& theme);

// The Features tab's list of one frame; it also moves `selected_feature`
// onto a listed feature when it points elsewhere.
struct ModFeatureList {
    std::vector<ModFeatureListEntry> entries;  // matching and sorted
    int32_t available = 0;                     // switchable features, search aside
    int32_t first_available = -1;
    bool selected_available = false;
};
ModFeatureList mod_feature_list_build(LauncherModel* model);
// Switches every unlocked feature off, or restores them all when one refuses.
void mod_disable_all(LauncherModel* model);
// The install picker's completion, shared by both tabs.
void mod_install_done(LauncherModel* model, const char* path);
// Re-checks the BIOS when the console needs one and the host verifies them.
void mod_recheck_bios(LauncherModel* model);

// Option widgets; each returns true when the value text changed this frame.
void draw_mod_option(LauncherModel* model, const ZindelLauncherCModFeature& feature,
                     const ZindelLauncherCModOption& option);
bool draw_mod_checkbox_option(const ZindelLauncherCModOption& option, char value[128]);
bool draw_mod_choice_option(const ZindelLauncherCModOption& option, char value[128],
                            const std::function<bool(int, ZindelLauncherCModChoice*)>& get_choice);
bool draw_mod_number_option(const ZindelLauncherCModOption& option, char value[128], bool audio_buffer);
bool draw_mod_binding_option(const ZindelLauncherCModOption& option, char value[128]);
bool draw_mod_text_option(LauncherModel* model, const char* package_id, const char* feature_id,
                          const ZindelLauncherCModOption& option, char* value, size_t size);
using ModPickerRequestFn = std::function<void(const char* title, std::vector<std::string>&& filters,
                                              const char* filter_label, std::function<void(const char*)>&& done)>;
using ModOptionResultFn = std::function<void(bool stored)>;
void zui_mod_text_browse(const ZindelLauncherCModProvider* provider, const char* package_id, const char* feature_id,
                         const char* option_id, const char* label, ModPickerRequestFn request, ModOptionResultFn result,
                         const char* pending_value);

// Quick Mods and switching.
void set_mod_feature_enabled(LauncherModel* model, const ZindelLauncherCModFeature& feature, bool enabled);
void draw_quick_mods(LauncherModel* model);

// Feature resources.
void draw_mod_resources(LauncherModel* model, const ZindelLauncherCModFeature& feature, const LauncherTheme& theme);
void pick_mod_feature_resource(LauncherModel* model, const char* package_id, const char* feature_id,
                               const ZindelLauncherCModResource& resource,
                               std::function<void(const char* path, bool ok)> done);
void prompt_missing_mod_resources(LauncherModel* model, const std::string& package_id, const std::string& feature_id,
                                  int start_index);
// "Open folder": the folder's file URI to the desktop; the outcome goes to the status line.
void mod_open_folder(LauncherModel* model, const char* path, const char* label);

// Small drawing helpers the mod screens share.
void mods_text(const LauncherTheme& theme, int colour, const char* text, bool wrap = false);
// A selectable row with a fixed id and the (outside) text drawn over it.
bool mods_selectable_row(const char* id, const char* text, bool selected, float height);
// A button with a fixed id and the (outside) text drawn over it; a width of 0
// fits the text.
bool mods_text_button(const char* id, const char* text, float width = 0.0f);
// A combo with a fixed id and the (outside) preview text drawn over it.
bool mods_begin_combo(const char* id, const char* preview);
