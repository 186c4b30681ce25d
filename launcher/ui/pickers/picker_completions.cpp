// Picker completions: each hands the chosen path to one model operation.
#include "launcher/ui/pickers/picker_completions.h"

#include <cstdio>
#include <cstring>

#include "launcher/core/content.h"
#include "launcher/core/jobs.h"
#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_text.h"
#include "launcher/core/patch.h"
#include "launcher/core/saves.h"

namespace {

// Puts the provider's own message in the mod status line, or a general one when the provider, its
// last_error function or the text is missing or empty. Call it straight after the failed
// operation, as a later call could change the provider's last error. Text beyond 255 bytes is cut.
void mod_error_from(LauncherModel* m, ZindelLauncherCModProvider* p) {
    const char* e = p && p->last_error ? p->last_error(p->user) : nullptr;
    std::snprintf(m->mods_status, sizeof m->mods_status, "%.255s", e && *e ? e : zui_text("The mod operation failed."));
}

// Wraps an operation taking model and path as a completion. A null path means cancelled and leaves
// the model alone. The model is held as a bare pointer, so it must outlive the pending pick.
template <typename Op>
PickerCompletion on_path(LauncherModel* m, Op op) {
    return [m, op](const char* path) {
        if (path && m) op(m, path);
    };
}

}  // namespace

// Functions that already take a model and a path go to on_path as they stand; whatever they return
// is ignored, so they must report failures through the model themselves.
PickerCompletion completion_identify_content(LauncherModel* m) { return on_path(m, zui_identify_content); }
PickerCompletion completion_pick_bios(LauncherModel* m) { return on_path(m, zui_pick_bios); }
PickerCompletion completion_start_disc_prepare(LauncherModel* m) { return on_path(m, zui_start_disc_prepare); }
PickerCompletion completion_set_msu1_folder(LauncherModel* m) { return on_path(m, zui_set_msu1_folder); }
PickerCompletion completion_set_hd_texture_pack(LauncherModel* m) { return on_path(m, zui_set_hd_texture_pack); }
PickerCompletion completion_set_shader_path(LauncherModel* m) { return on_path(m, zui_set_shader_path); }
PickerCompletion completion_set_patch_file(LauncherModel* m) { return on_path(m, zui_set_patch_file); }

PickerCompletion completion_replace_save(LauncherModel* m) {
    return on_path(m, [](LauncherModel* model, const char* p) { zui_replace_file_with_backup(model, p); });
}

// The slot is captured by value, because the completion runs after this function has returned.
PickerCompletion completion_set_disc_path(LauncherModel* m, int32_t slot) {
    return on_path(m, [slot](LauncherModel* model, const char* p) {
        // A cut path names another file: keep the slot as it was and say why.
        if (std::strlen(p) >= sizeof model->disc_paths[0]) {
            std::snprintf(model->disc_message, sizeof model->disc_message, "%s", "The chosen path is too long.");
            return;
        }
        zui_set_disc_path(model, slot, p);
    });
}

PickerCompletion completion_set_memcard_path(LauncherModel* m, int32_t slot) {
    return on_path(m, [slot](LauncherModel* model, const char* p) { zui_set_memcard_path(model, slot, p); });
}

PickerCompletion completion_create_memcard(LauncherModel* m, int32_t slot) {
    return on_path(m, [slot](LauncherModel* model, const char* p) { zui_create_memcard(model, slot, p); });
}

PickerCompletion completion_tpak_rom(LauncherModel* m, int32_t port) {
    return on_path(m, [port](LauncherModel* model, const char* p) { zui_set_tpak_rom(model, port, p); });
}

PickerCompletion completion_tpak_save(LauncherModel* m, int32_t port) {
    return on_path(m, [port](LauncherModel* model, const char* p) { zui_set_tpak_save(model, port, p); });
}

PickerCompletion completion_toolchain_zip(LauncherModel* m) {
    return on_path(m, [](LauncherModel* model, const char* p) {
        // The length without its terminator, hence the test with >= : a path exactly as long as
        // the array leaves no room for the final zero, which the copy of n + 1 bytes includes.
        size_t n = std::strlen(p);
        // A cut path names another file: keep the old one and say why.
        if (n >= sizeof model->toolchain_zip_path) {
            std::snprintf(model->disc_message, sizeof model->disc_message, "%s", "The chosen path is too long.");
            return;
        }
        std::memcpy(model->toolchain_zip_path, p, n + 1);
        // Clears an earlier refusal, since the disc picker and this one write to the same message.
        model->disc_message[0] = '\0';
    });
}

// The record is moved into the completion, so its strings and report callback live as long as the
// pick is pending. Its report, when set, is called once on every path: null and false for a
// cancel, the path and false for an import, the path and the provider's result otherwise.
PickerCompletion completion_mod_resource(ModResourcePick record) {
    return [r = std::move(record)](const char* path) {
        if (!path) {
            if (r.report) r.report(nullptr, false);
            return;
        }
        // An import is only armed here and the provider is not asked, so report gets false even
        // though nothing has failed.
        if (r.import) {
            zui_arm_content_import(r.model, r.package_id.c_str(), r.feature_id.c_str(), r.resource_id.c_str(), path);
            if (r.report) r.report(path, false);
            return;
        }
        ZindelLauncherCModProvider* p = r.provider;
        // The tests run left to right, so a missing provider or function counts as a failure
        // without being called. A nonzero result means success.
        bool ok =
            p && p->set_resource_path &&
            p->set_resource_path(p->user, r.package_id.c_str(), r.feature_id.c_str(), r.resource_id.c_str(), path) != 0;
        // Without a model there is no status line to write, and the result reaches the caller
        // through report alone.
        if (r.model) {
            if (ok)
                std::snprintf(r.model->mods_status, sizeof r.model->mods_status, "%s verified. Changes apply on PLAY.",
                              r.display_name.c_str());
            else
                mod_error_from(r.model, p);
        }
        // Called after the status line is written, so a callback that reads the model sees this
        // pick's message.
        if (r.report) r.report(path, ok);
    };
}

// The three ids are copied into the completion because the caller's pointers may be gone by the
// time the user chooses. Null becomes an empty string, as building a std::string from null is
// undefined.
PickerCompletion completion_mod_text_option(LauncherModel* m, ZindelLauncherCModProvider* provider, const char* mod_id,
                                            const char* feature_id, const char* option_id) {
    return [m, provider, mod = std::string(mod_id ? mod_id : ""), feature = std::string(feature_id ? feature_id : ""),
            option = std::string(option_id ? option_id : "")](const char* path) {
        // An empty path is treated like a cancel: the option keeps its value and no message is
        // written.
        if (!path || !*path || !m) return;
        // A path of 127 bytes goes to the provider; one of 128 is refused before the option is
        // touched.
        if (std::strlen(path) > 127) {
            // The provider's last error would be about something else.
            std::snprintf(m->mods_status, sizeof m->mods_status, "%s", zui_text(MOD_OPTION_TOO_LONG_MESSAGE));
            return;
        }
        if (!zui_mod_set_option(provider, mod.c_str(), feature.c_str(), option.c_str(), path)) {
            mod_error_from(m, provider);
            return;
        }
        // Reached once the option has been accepted, so a refused value does not trigger a new
        // BIOS check. The refresh also needs a model that requires a BIOS and has a verifier set.
        if (m->bios_required && m->verify_bios_ex) zui_refresh_bios_status(m);
    };
}
