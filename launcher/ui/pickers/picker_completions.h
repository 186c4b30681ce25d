// The completions the launcher's screens hand to their picker requests: one
// factory per model operation, each capturing what the operation needs and
// doing nothing for a cancel (null) unless said otherwise.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "launcher/api/mod_provider.h"
#include "launcher/core/launcher_model.h"

using PickerCompletion = std::function<void(const char*)>;

PickerCompletion completion_identify_content(LauncherModel* m);
PickerCompletion completion_pick_bios(LauncherModel* m);
PickerCompletion completion_set_disc_path(LauncherModel* m, int32_t slot);
// The setup wizard's toolchain archive: a path over 511 characters is refused.
PickerCompletion completion_toolchain_zip(LauncherModel* m);
PickerCompletion completion_start_disc_prepare(LauncherModel* m);
PickerCompletion completion_set_msu1_folder(LauncherModel* m);
PickerCompletion completion_set_hd_texture_pack(LauncherModel* m);
PickerCompletion completion_set_shader_path(LauncherModel* m);
PickerCompletion completion_set_memcard_path(LauncherModel* m, int32_t slot);
PickerCompletion completion_create_memcard(LauncherModel* m, int32_t slot);
PickerCompletion completion_replace_save(LauncherModel* m);
PickerCompletion completion_set_patch_file(LauncherModel* m);
PickerCompletion completion_tpak_rom(LauncherModel* m, int32_t port);
PickerCompletion completion_tpak_save(LauncherModel* m, int32_t port);

// A mod feature's resource: set through the provider, or armed for the
// content import job; the report (path, accepted) also hears a cancel.
struct ModResourcePick {
    LauncherModel* model = nullptr;
    ZindelLauncherCModProvider* provider = nullptr;
    std::string package_id, feature_id, resource_id;
    std::string display_name;
    bool import = false;
    std::function<void(const char*, bool)> report;
};
PickerCompletion completion_mod_resource(ModResourcePick record);

// A mod text option's Browse: the chosen path becomes the option's value.
PickerCompletion completion_mod_text_option(LauncherModel* m, ZindelLauncherCModProvider* provider, const char* mod_id,
                                            const char* feature_id, const char* option_id);

constexpr const char* MOD_OPTION_TOO_LONG_MESSAGE = "The chosen path is too long for this option.";
