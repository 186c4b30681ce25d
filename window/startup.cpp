// The window side of start-up: the options the runtime hands over, error boxes,
// and window_startup, which loads config.ini (and keybinds.ini's light-gun keys),
// checks the mods folder and runs the launcher before the content is loaded.
#include <SDL.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/native.h"
#include "core/text_escape.h"
#include "disk/fds.h"
#include "host/diag.h"
#include "host/end_signal.h"
#include "host/game_module.h"
#include "host/mods.h"
#include "host/save_files.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/platform.h"
#include "window/launcher_bridge.h"
#include "window/settings.h"
#include "window/window_entry.h"
#include "window/x_display.h"

WindowOptions window_options;

namespace {

constexpr size_t kModsMessageSize = 600;

bool is_disk_program(const char* content_path) {
    const GeneratedProgramInfo* info = cyc_program ? cyc_program->info : nullptr;
    if (info && info->disk_bios_crc != 0) return true;
    return content_path && *content_path && fds_image_needs_bios(content_path);
}

bool launcher_skipped() {
    // A netplay launch record is always answered, and the launcher answers it:
    // the peer that wrote it waits for its ".status".
    const char* record = std::getenv("ZINDEL_NETPLAY_LAUNCH");
    if (record && record[0]) return false;
    // --launcher and --skip-launcher win over the variable and the setting.
    if (window_options.launcher_switch == 1) return false;
    if (window_options.launcher_switch == 2) return true;
    const char* env = std::getenv("TARVIK_NO_LAUNCHER");
    if (env && env[0] && env[0] != '0') return true;
    return runtime_settings.SkipLauncher != 0;
}

// Named, but empty, counts as unset.
bool variable_set(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0];
}

// Whether a compositor takes a connection at WAYLAND_DISPLAY `name`: a socket
// in XDG_RUNTIME_DIR, or at the path itself when the name is one.
bool wayland_answers(const char* name) {
    std::string path = name;
    if (name[0] != '/') {
        const char* folder = std::getenv("XDG_RUNTIME_DIR");
        if (!folder || !folder[0]) return false;
        path = std::string(folder) + "/" + name;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // One that is there but busy (its queue full) answers all the same.
    const bool answers =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
    close(fd);
    return answers;
}

// No box where none can be seen: hidden, a driver that shows nothing, or no
// display to show one on: none named, or none that answers at the names (the
// box would start a dialog program that only says it cannot open the
// display). A display named that does not answer is said.
bool boxes_suppressed() {
    if (window_options.hidden) return true;
    if (zui_driver_shows_nothing(std::getenv("SDL_VIDEODRIVER"))) return true;
    const bool x_named = variable_set("DISPLAY"), wayland_named = variable_set("WAYLAND_DISPLAY");
    if (!x_named && !wayland_named) return true;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((wayland_named && wayland_answers(wayland)) || (x_named && x_display_answers(x))) return false;
    std::string names;
    if (x_named) names = "DISPLAY=" + text_escaped(x);
    if (wayland_named) names += (names.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + text_escaped(wayland);
    std::fprintf(stderr, "no error box: no display answers at %s\n", names.c_str());
    return true;
}

int show_sdl_box(void*, const char* title, const char* text) {
    return zui_message_box(SDL_MESSAGEBOX_ERROR, title, text);
}

const WindowBoxOps kSdlBox = {nullptr, show_sdl_box};
const WindowBoxOps* box_ops = &kSdlBox;

// Logs the error and shows it in a box unless boxes are suppressed; true when
// a box was shown.
bool error_box(const char* title, const char* text) {
    diag_log("error title=%s text=%s", title, text);
    if (boxes_suppressed()) return false;
    return box_ops->show && box_ops->show(box_ops->ctx, title, text) == 0;
}

int mods_failure(const char* message, bool printed) {
    if (!printed) std::fprintf(stderr, "%s\n", message);
    error_box("Mods", message);
    return 2;
}

// Why a settings file was not read, from the reader's errno and reason, with
// its control bytes written out (a link's text is the file system's, not ours).
std::string read_refusal(int error, const char* why) {
    switch (error) {
    case EINVAL: return "not a regular file";
    case EFBIG: return "larger than 1 MiB, no settings file";
    case EACCES:
        if (why[0]) return text_escaped(why);
        [[fallthrough]];
    default: return std::strerror(error);
    }
}

// keybinds.ini carries the launcher's light-gun toggles; config.ini's own
// [Zapper] keys win over it.
void take_keybinds_zapper() {
    char path[1024];
    if (!exe_dir_file("keybinds.ini", path, sizeof path)) return;
    RuntimeSettings kb;
    runtime_settings_reset(&kb);
    char why[1024] = "";
    if (!config_ini_read(&kb, path, nullptr, nullptr, why, sizeof why)) {
        const int error = errno;
        if (error == ENOENT) return;
        file_start_refusal_note(path, error);
        std::fprintf(stderr, "cannot read the binding file %s: %s (its light-gun keys are not used)\n",
                     text_escaped(path).c_str(), read_refusal(error, why).c_str());
        return;
    }
    RuntimeSettings& s = runtime_settings;
    if (!(s.ZapperKeysSet & ZAPPER_MOUSE_SET) && (kb.ZapperKeysSet & ZAPPER_MOUSE_SET)) s.ZapperMouse = kb.ZapperMouse;
    if (!(s.ZapperKeysSet & ZAPPER_CROSSHAIR_SET) && (kb.ZapperKeysSet & ZAPPER_CROSSHAIR_SET))
        s.ZapperCrosshair = kb.ZapperCrosshair;
}

}  // namespace

void window_options_reset() {
    std::memset(&window_options, 0, sizeof window_options);
    window_options.exit_after = -1;
    runtime_settings_keep_file(false);
}

bool exe_dir_file(const char* name, char* out, size_t size) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    char folder[EXE_LINK_MAX + 1];
    if (!name || !host_exe_folder(folder, sizeof folder)) return false;
    int len = std::snprintf(out, size, "%s/%s", folder, name);
    if (len < 0 || static_cast<size_t>(len) >= size) {
        out[0] = '\0';
        std::fprintf(stderr, "the path of %s beside the executable is too long; it is not used\n", name);
        return false;
    }
    return true;
}

int window_parse_option(const char* option, const char* value) {
    WindowOptions& w = window_options;
    if (!option) return -1;
    if (!value) value = "";
    if (std::strcmp(option, "--virtual-pad") == 0) {
        w.virtual_pad = value;
    } else if (std::strcmp(option, "--exit-after") == 0) {
        w.exit_after = static_cast<i64>(std::strtoll(value, nullptr, 10));
    } else if (std::strcmp(option, "--config") == 0) {
        // A settings path cut short would name another file.
        if (std::strlen(value) >= sizeof w.config) return -1;
        std::snprintf(w.config, sizeof w.config, "%s", value);
    } else if (std::strcmp(option, "--tcp") == 0) {
        // Kept whole: a number past the last port is told and ignored where
        // the port is chosen.
        w.tcp_port = static_cast<i64>(std::strtoll(value, nullptr, 10));
    } else if (std::strcmp(option, "--hidden") == 0) {
        w.hidden = 1;
    } else if (std::strcmp(option, "--uncapped") == 0) {
        w.uncapped = 1;
    } else if (std::strcmp(option, "--pause-unfocused") == 0) {
        w.pause_unfocused = 1;
    } else {
        return -1;
    }
    return 0;
}

void window_set_shot_series(const char* path, i64 interval) {
    window_options.shot_path = path;
    window_options.shot_interval = interval;
}

void window_set_rom_path(const char* path) {
    char* out = window_options.rom_path;
    // The quick state's name comes from this path: a cut one would name another file.
    if (!path || std::strlen(path) >= sizeof window_options.rom_path) {
        out[0] = '\0';
        return;
    }
    std::snprintf(out, sizeof window_options.rom_path, "%s", path);
}

void window_box_install(const WindowBoxOps* ops) { box_ops = ops ? ops : &kSdlBox; }

int window_error_box(const char* title, const char* text) {
    return error_box(title ? title : "", text ? text : "") ? 1 : 0;
}

int window_startup(const char** content_path, const char* fds_bios, WindowHleSettings* hle_out,
                   const char** bios_path_out) {
    WindowOptions& w = window_options;
    RuntimeSettings& s = runtime_settings;
    const GameModuleInterface* game = game_module_get();
    w.game = game;
    const GameBindingProfile* profile = game ? game->default_bindings : nullptr;

    if (!w.config[0]) {
        std::snprintf(w.config, sizeof w.config, "%s", config_ini_path());
        if (!w.config[0])
            std::fputs("the settings file's path beside the executable is too long; settings are not saved\n", stderr);
    }

    runtime_settings_reset(&s);
    binding_profile_apply(&s.Bindings, profile);
    runtime_settings_keep_file(false);
    file_start_refusals_forget();
    char why[1024] = "";
    bool read = config_ini_read(&s, w.config, stderr, game_config_callbacks(), why, sizeof why);
    if (!read && w.config[0] && errno != ENOENT) {
        // Only a missing file is replaced: one that exists but cannot be read
        // may hold the user's settings, and another user's link is never
        // followed to read, set aside or write anything.
        const int error = errno;
        file_start_refusal_note(w.config, error);
        std::fprintf(stderr, "cannot read the settings file %s: %s (left as it is; not saved this run)\n",
                     text_escaped(w.config).c_str(), read_refusal(error, why).c_str());
        runtime_settings_keep_file(true);
    }
    binding_profile_migrate(&s, profile);
    take_keybinds_zapper();
    if (!read) runtime_settings_save();

    const char* content = content_path ? *content_path : nullptr;
    w.is_disk = is_disk_program(content);

    char message[kModsMessageSize] = "";
    char mods[1024];
    if (!exe_dir_file("mods", mods, sizeof mods)) {
        return mods_failure("the mods folder's path beside the executable is too long", true);
    }
    if (!mods_root_unsupported(mods, message, sizeof message)) return mods_failure(message, false);

    if (!launcher_skipped()) {
        FdsBiosSources bios = {};
        bios.cli_path = fds_bios;
        bios.expected_crc_override = cyc_program && cyc_program->info ? cyc_program->info->disk_bios_crc : 0;
        int result = run_launcher_from_game(&s, w.config, game, content_path, w.is_disk != 0, &bios, mod_host_get());
        diag_log("launcher handoff result=%d", result);
        runtime_settings_save();
        if (result != 0) return result;
        // A run asked to end while the launcher was up (a PLAY in the frame
        // that met the signal) starts nothing: it ends as a closed launcher.
        if (end_signal_received) return 1;
        content = content_path ? *content_path : nullptr;
        w.is_disk = is_disk_program(content);
    }

    // The quick state file is named after the content path: one that does not
    // fit would name another game's file.
    if (content && std::strlen(content) >= sizeof w.rom_path) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "The content path is longer than %zu characters; move the game to a shorter path.",
                      sizeof w.rom_path - 1);
        std::fprintf(stderr, "%s\n", text);
        window_error_box("Cannot start game", text);
        return 2;
    }

    message[0] = '\0';
    if (!mods_start_selected(content, message, sizeof message)) {
        diag_warn("%s\n", message);
        return mods_failure(message, true);
    }

    SDL_version v;
    SDL_GetVersion(&v);
    diag_log(
        "settings scale=%d fullscreen=%d integer=%d linear=%d audio=%d volume=%d skip_launcher=%d view=%d "
        "SDL=%u.%u.%u platform=%s",
        s.WindowScale, s.Fullscreen, s.IntegerScale, s.LinearFilter, s.AudioEnabled, s.Volume, s.SkipLauncher,
        s.ViewMode, v.major, v.minor, v.patch, text_escaped(SDL_GetPlatform()).c_str());
    if (game && game->set_view_mode && s.ViewMode != 0) game->set_view_mode(game->ctx, s.ViewMode);

    if (hle_out) *hle_out = {s.AutoSwap, s.FastLoad};
    if (bios_path_out) *bios_path_out = s.Bios[0] ? s.Bios : nullptr;
    return 0;
}
