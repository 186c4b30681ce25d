// The launcher's entry: serves a netplay launch record without a window, or
// opens the launcher window, builds the model, runs the frame loop and hands
// the settings and the content to start back to the host. Also the window-size
// file beside the host's config.ini and the restart target after a rebuild.
#include "launcher/core/launcher_entry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/file_io.h"
#include "core/text_escape.h"
#include "host/save_files.h"
#include "launcher/api/mod_provider.h"
#include "launcher/core/boot_timing.h"
#include "launcher/core/content.h"
#include "launcher/core/netplay_service.h"
#include "launcher/core/snes_config.h"

namespace {

char g_restart_path[512];

constexpr int32_t kIniMin = 200;
constexpr int32_t kIniMax = 16384;
constexpr size_t kIniFolderMax = 1004;
constexpr const char* kIniName = "launcher-window.ini";
constexpr const char* kNoService =
    "this build of the game cannot start a match it did not negotiate itself; update the game";

// Writes the whole text so that a reader never sees half a file: through a
// fresh temporary beside the file (never a fixed name someone else could have
// put a link at), then moved over it; the file's own link and mode are kept.
bool write_whole_file(const std::string& path, const std::string& text, char* why = nullptr, size_t why_size = 0) {
    return cyc_write_file_atomic(path.c_str(), text.data(), text.size(), 0644 | FILE_KEEP_OWN_MODE, why, why_size);
}

// One UTF-8 sequence at s (n bytes left): its length, or 0 when it is not a
// well-formed sequence (overlong forms, surrogates and values past U+10FFFF
// included).
// clang-format off
size_t utf8_sequence(const unsigned char* s, size_t n) {
    unsigned char c = s[0];
    if (c < 0x80) return 1;
    size_t len;
    unsigned int lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) { len = 3; lo = 0xA0; }
    else if (c == 0xED) { len = 3; hi = 0x9F; }
    else if (c >= 0xE1 && c <= 0xEF) len = 3;
    else if (c == 0xF0) { len = 4; lo = 0x90; }
    else if (c == 0xF4) { len = 4; hi = 0x8F; }
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else return 0;
    if (n < len) return 0;
    if (s[1] < lo || s[1] > hi) return 0;
    for (size_t i = 2; i < len; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF) return 0;
    return len;
}
// clang-format on

bool value_ok(const char* text, int32_t* out) {
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE) return false;
    bool digit = false;
    for (const char* p = text; p < end; ++p)
        if (*p >= '0' && *p <= '9') digit = true;
    if (!digit || v < kIniMin || v > kIniMax) return false;
    for (const char* p = end; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    *out = int32_t(v);
    return true;
}

int32_t handoff_fail(const char* path, const std::string& reason) {
    std::fprintf(stderr, "netplay handoff: %s\n", text_escaped(reason.c_str(), reason.size()).c_str());
    std::fflush(stderr);
    if (path && *path) write_whole_file(std::string(path) + ".status", launcher_status_line(false, reason.c_str()));
    return LAUNCHER_RESULT_CLOSED;
}

std::string with_path(const char* format, const char* path) {
    int n = std::snprintf(nullptr, 0, format, path);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, path);
    return out;
}

// Copies the content path to start into the caller's buffer, or refuses when
// it would not fit: a cut path would start another file.
bool hand_content(const char* path, char* out, int32_t out_size) {
    if (!out || out_size <= 0) return true;
    if (!path) path = "";
    size_t n = std::strlen(path);
    if (n >= size_t(out_size)) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, path, n + 1);
    return true;
}

bool content_fits(const char* path, char* out, int32_t out_size) {
    return !out || out_size <= 0 || std::strlen(path ? path : "") < size_t(out_size);
}

}  // namespace

std::string launcher_status_line(bool ok, const char* reason) {
    if (ok) return "{\"ok\":true}\n";
    std::string line = "{\"ok\":false,\"why\":\"";
    const unsigned char* s = reinterpret_cast<const unsigned char*>(reason ? reason : "");
    size_t n = std::strlen(reinterpret_cast<const char*>(s));
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        if ((c >= 1 && c <= 31) || c == 0x7F) {
            line += ' ';
            ++i;
        } else if (c == '"' || c == '\\') {
            line += '\\';
            line += char(c);
            ++i;
        } else if (size_t len = utf8_sequence(s + i, n - i)) {
            line.append(reinterpret_cast<const char*>(s + i), len);
            i += len;
        } else {
            line += "\xEF\xBF\xBD";
            ++i;
        }
    }
    line += "\"}\n";
    return line;
}

int32_t launcher_netplay_handoff(const char* record_path, LauncherSettings* settings,
                                 const ZindelLauncherCGameDesc* desc, const char* content_path, char* content_out,
                                 int32_t content_out_size) {
    const char* path = record_path ? record_path : "";
    NetplayServiceOps* svc = desc ? desc->netplay : nullptr;
    if (!svc || !svc->accept_launch_record || !svc->get_session) return handoff_fail(path, kNoService);
    if (!settings) return handoff_fail(path, "the game handed over no settings record for the match");
    if (std::strlen(path) > LAUNCHER_RECORD_PATH_MAX)
        return handoff_fail(path, "the launch record's path is longer than 1023 characters");
    if (!content_fits(content_path, content_out, content_out_size))
        return handoff_fail(path, "the content path does not fit the game's buffer");

    // Read as every file is: without waiting (a FIFO would hold the hand-off),
    // a regular file of the record's size, through no link another user placed.
    size_t size = 0;
    bool missing = false;
    u8* bytes = file_read_whole(path, &size, &missing, LAUNCHER_RECORD_MAX);
    if (!bytes && errno == EFBIG)
        return handoff_fail(path, with_path("the launch record %s is empty or too large", path));
    if (!bytes) return handoff_fail(path, with_path("cannot read the launch record %s", path));
    if (size == 0) {
        std::free(bytes);
        return handoff_fail(path, with_path("the launch record %s is empty or too large", path));
    }
    // A text of its own, ended.
    char* text = static_cast<char*>(std::realloc(bytes, size + 1));
    if (!text) {
        std::free(bytes);
        return handoff_fail(path, with_path("cannot read the launch record %s", path));
    }
    text[size] = '\0';

    char error[512] = "";
    if (svc->accept_launch_record(svc->context, text, error, int32_t(sizeof error)) != 0) {
        std::free(text);
        error[sizeof error - 1] = '\0';
        return handoff_fail(path, error[0] ? error : "the game refused the launch record");
    }

    NetplaySession session;
    std::memset(&session, 0, sizeof session);
    if (svc->get_session(svc->context, &session) == 0 || session.valid == 0) {
        std::free(text);
        const char* why = svc->last_error ? svc->last_error(svc->context) : nullptr;
        std::string reason = "the game could not settle the match";
        if (why && *why) reason += std::string(": ") + why;
        return handoff_fail(path, reason);
    }

    ZindelLauncherCModProvider* mods = desc->mod_provider;
    if (mods && mods->clear_mods_for_match &&
        mods->clear_mods_for_match(mods->user, content_path ? content_path : "") == 0) {
        std::free(text);
        return handoff_fail(path, "the game's mods could not be cleared for the match");
    }
    if (svc->begin_match) svc->begin_match(svc->context);

    std::memcpy(settings->netplay_session, &session, sizeof session);
    hand_content(content_path, content_out, content_out_size);
    std::free(text);

    std::fprintf(stderr, "netplay handoff: %s -> session %u, slot %d\n", text_escaped(path).c_str(), session.session_id,
                 session.slot);
    std::fflush(stderr);
    if (*path) write_whole_file(std::string(path) + ".status", launcher_status_line(true, nullptr));
    return LAUNCHER_RESULT_PLAY;
}

void launcher_window_ini_read(const ZindelLauncherCGameDesc* desc, LauncherWindowIni* out) {
    if (!out) return;
    out->path[0] = '\0';
    out->width = LAUNCHER_WINDOW_DEFAULT_W;
    out->height = LAUNCHER_WINDOW_DEFAULT_H;
    const char* config = desc ? desc->config_path : nullptr;
    if (!config || !*config) return;
    // Where the player's files live: beside the settings file, or beside the
    // program when the settings come from a device or a descriptor.
    char folder[kIniFolderMax + 1];
    if (!player_files_folder(config, folder, sizeof folder)) return;
    const size_t length = std::strlen(folder);
    std::memcpy(out->path, folder, length);
    std::memcpy(out->path + length, kIniName, std::strlen(kIniName) + 1);

    // As the settings file beside it is read: without waiting, through no link
    // another user placed, a regular file of settings size only.
    bool missing = false;
    FILE* f = file_read_stream(out->path, &missing);
    if (!f) return;
    int32_t w = 0, h = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        size_t n = std::strlen(line);
        // The rest of an over-long line is skipped, never read as a line of its own.
        if (n == sizeof line - 1 && line[n - 1] != '\n') {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {}
        }
        static const char kW[] = "logical_width=";
        static const char kH[] = "logical_height=";
        if (std::strncmp(line, kW, sizeof kW - 1) == 0) {
            if (!value_ok(line + sizeof kW - 1, &w)) w = 0;
        } else if (std::strncmp(line, kH, sizeof kH - 1) == 0) {
            if (!value_ok(line + sizeof kH - 1, &h)) h = 0;
        }
    }
    std::fclose(f);
    if (w != 0 && h != 0) {
        out->width = w;
        out->height = h;
    }
}

void launcher_window_ini_write(const LauncherWindowIni* ini, int32_t width, int32_t height) {
    if (!ini || !ini->path[0]) return;
    if (width < kIniMin || width > kIniMax || height < kIniMin || height > kIniMax) return;
    char text[128];
    std::snprintf(text, sizeof text,
                  "# Launcher dimensions in logical UI units.\nlogical_width=%d\nlogical_height=%d\n", width, height);
    char why[256] = "";
    if (write_whole_file(ini->path, text, why, sizeof why)) return;
    std::fprintf(stderr, "[launcher] cannot write %s: %s (the window's size is not remembered)\n",
                 text_escaped(ini->path).c_str(), text_escaped(why[0] ? why : std::strerror(errno)).c_str());
    std::fflush(stderr);
}

int launcher_restart_target(char* buffer, size_t size) {
    if (!buffer || size == 0 || !g_restart_path[0]) return 0;
    size_t n = std::strlen(g_restart_path);
    if (n >= size) {
        std::fprintf(stderr, "[launcher] the rebuilt program's path does not fit the caller's buffer (%zu bytes)\n",
                     size);
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, g_restart_path, n + 1);
    return 1;
}

void zui_finish_session(LauncherModel* m, LauncherSettings* dest) {
    if (!m) return;
    if (dest) *dest = m->settings;
    zui_remember_verified_rom(m);
}

int32_t launcher_run_with(const LauncherWindowOps* ops, const char* title, LauncherSettings* settings,
                          const ZindelLauncherCGameDesc* desc, const char* unused, const char* content_path,
                          char* content_out, int32_t content_out_size) {
    (void)unused;
    g_restart_path[0] = '\0';
    if (ops && ops->picker_selftest && ops->picker_selftest(ops->ctx)) return LAUNCHER_RESULT_UNAVAILABLE;

    const char* record = std::getenv("ZINDEL_NETPLAY_LAUNCH");
    if (record && *record) {
        std::string path = record;
        unsetenv("ZINDEL_NETPLAY_LAUNCH");
        return launcher_netplay_handoff(path.c_str(), settings, desc, content_path, content_out, content_out_size);
    }

    boot_mark("zui:run_window:enter");
    LauncherWindowIni ini;
    launcher_window_ini_read(desc, &ini);
    if (!ops || !ops->open || !ops->run) return LAUNCHER_RESULT_UNAVAILABLE;
    if (!ops->open(ops->ctx, title ? title : "Launcher", ini.width, ini.height)) return LAUNCHER_RESULT_UNAVAILABLE;

    // The model is large but lives only for this run, as the window does.
    static_assert(sizeof(LauncherModel) < 512 * 1024, "the model sits on the stack");
    LauncherModel model;
    std::memset(&model, 0, sizeof model);
    if (ops->set_icon) ops->set_icon(ops->ctx, desc ? desc->icon_path : nullptr);
    if (!desc || !desc->skip_config_load) snes_config_load(settings, desc);
    zui_model_init(&model, settings, desc, content_path);
    // Only the 16-bit console's settings are written back key by key when the
    // launcher closes; its settings screen says so.
    model.settings_flag = zui_is_16bit_console(desc) ? 1 : 0;
    if (ops->bind_inputs)
        ops->bind_inputs(ops->ctx, &model, desc ? desc->config_path : nullptr, desc ? desc->keybinds_path : nullptr);

    LauncherSettings snapshot = model.settings;
    boot_mark("zui:model+binds_ready");
    LauncherTheme theme = launcher_theme_for(desc ? desc->console_id : nullptr);

    int32_t action = ops->run(ops->ctx, &model, &theme);

    int32_t w = 0, h = 0;
    if (ops->logical_size) ops->logical_size(ops->ctx, &w, &h);
    launcher_window_ini_write(&ini, w, h);
    if (ops->close) ops->close(ops->ctx);
    boot_mark("zui:platform_closed");

    if (model.quit_requested) return LAUNCHER_RESULT_QUIT;

    zui_finish_session(&model, settings);
    snes_config_save(&model.settings, &snapshot, desc);

    if (action == LAUNCHER_ACTION_PLAY || action == LAUNCHER_ACTION_RESTART) {
        const char* start = zui_effective_rom_path(&model);
        if (!start[0]) start = content_path ? content_path : "";
        if (!hand_content(start, content_out, content_out_size)) {
            std::fprintf(stderr,
                         "[launcher] the content path to start does not fit the caller's buffer (%d bytes); "
                         "nothing started\n",
                         content_out_size);
            return LAUNCHER_RESULT_UNAVAILABLE;
        }
        if (action == LAUNCHER_ACTION_PLAY) return LAUNCHER_RESULT_PLAY;
        if (model.rebuilt_exe_path[0]) {
            std::snprintf(g_restart_path, sizeof g_restart_path, "%s", model.rebuilt_exe_path);
        }
        return LAUNCHER_RESULT_RESTART;
    }
    if (settings) std::memset(settings->netplay_session, 0, sizeof settings->netplay_session);
    return LAUNCHER_RESULT_CLOSED;
}
