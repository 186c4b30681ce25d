// The battery save's replace and delete, which always keep the previous file
// as "<save>.bak" first, the game password (a text file or a record inside the
// save), and the Zapper toggles.
#include "launcher/core/saves.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/file_io.h"
#include "host/save_files.h"
#include "launcher/core/content.h"
#include "launcher/core/launcher_model.h"
#include "launcher/input/files/nes_keybinds.h"

namespace {

char keybinds_path[1024];


bool backup_name(const char* save, char* out, size_t size) {
    int n = std::snprintf(out, size, "%s.bak", save);
    return n > 0 && n <= 599 && size_t(n) < size;
}

const u8 password_magic[8] = {'G', 'V', 'D', 'P', 'A', 'S', 'S', 0};

}  // namespace

// ---- battery save ----

bool zui_replace_file_with_backup(LauncherModel* m, const char* new_file) {
    if (!m || !m->save_file || !*m->save_file || !new_file || !*new_file) return false;
    char backup[600];
    if (!backup_name(m->save_file, backup, sizeof backup)) return false;
    // The replace goes ahead only once the old save is safe in the backup.
    if (zui_file_opens(m->save_file) && !zui_copy_file(m->save_file, backup)) return false;
    return zui_copy_file(new_file, m->save_file);
}

bool zui_delete_file_with_backup(LauncherModel* m) {
    if (!m || !m->save_file || !*m->save_file || !zui_file_opens(m->save_file)) return false;
    char backup[600];
    if (!backup_name(m->save_file, backup, sizeof backup)) return false;
    if (!zui_copy_file(m->save_file, backup)) return false;
    return file_remove(m->save_file);
}

// ---- game password ----

u8 game_password_check(const u8 digits[GAME_PASSWORD_DIGITS]) {
    u8 h = u8(0x9A ^ digits[0]);
    for (int k = 1; k < GAME_PASSWORD_DIGITS; ++k) h = u8((h * 33) ^ digits[k]);
    return h;
}

void zui_read_game_password(LauncherModel* m) {
    if (!m) return;
    m->password_text[0] = '\0';
    if (!m->password_save_file || !*m->password_save_file) {
        if (!m->password_text_file || !*m->password_text_file) return;
        // Read as every kept file is: through the walk, never waiting, a
        // regular file of settings size.
        bool missing = false;
        FILE* f = file_read_stream(m->password_text_file, &missing, FILE_SETTINGS_LIMIT);
        if (!f) return;
        char line[128];
        if (std::fgets(line, sizeof line, f)) {
            size_t n = std::strlen(line);
            while (n && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
            zui_copy_text(m->password_text, sizeof m->password_text, line);
        }
        std::fclose(f);
        return;
    }
    // Only the record is read, where it lies in the save: the save is opened
    // through the walk, never waiting, a regular file within the content cap.
    const int fd = file_open_kept(m->password_save_file, ZUI_WHOLE_FILE_CAP, nullptr);
    if (fd < 0) return;
    GamePasswordRecord rec;
    const off_t at = m->password_offset > 0 ? off_t(m->password_offset) : 0;
    bool ok = pread(fd, &rec, sizeof rec, at) == ssize_t(sizeof rec);
    close(fd);
    if (!ok || std::memcmp(rec.magic, password_magic, 8) != 0 || rec.version != 1) return;
    for (u8 d : rec.digits)
        if (d < 1 || d > 8) return;
    if (rec.check != game_password_check(rec.digits)) return;
    const u8* d = rec.digits;
    std::snprintf(m->password_text, sizeof m->password_text, "%u%u%u%u-%u%u%u%u-%u%u%u%u", d[0], d[1], d[2], d[3], d[4],
                  d[5], d[6], d[7], d[8], d[9], d[10], d[11]);
}

bool zui_write_game_password(LauncherModel* m, const char* text) {
    if (!m) return false;
    if (!m->password_save_file || !*m->password_save_file) {
        if (!m->password_text_file || !*m->password_text_file) return false;
        std::string line = text ? text : "";
        line += '\n';
        bool ok = cyc_write_file_atomic(m->password_text_file, line.data(), line.size());
        if (ok) zui_read_game_password(m);
        return ok;
    }
    if (!text || !*text) return false;
    GamePasswordRecord rec;
    std::memcpy(rec.magic, password_magic, 8);
    rec.version = 1;
    int count = 0;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '-') continue;
        if (c < '1' || c > '8' || count == GAME_PASSWORD_DIGITS) return false;
        rec.digits[count++] = u8(c - '0');
    }
    if (count != GAME_PASSWORD_DIGITS) return false;
    rec.check = game_password_check(rec.digits);

    size_t offset = m->password_offset > 0 ? size_t(m->password_offset) : 0;
    size_t target = m->password_save_size >= 1 ? size_t(m->password_save_size) : 2048;
    if (target < offset + sizeof rec) target = offset + sizeof rec;
    // The whole save is read, changed and written back in one atomic step, so
    // a failure leaves the previous save whole.
    u8* old = nullptr;
    size_t old_size = 0;
    if (!zui_read_whole_file(m->password_save_file, &old, &old_size)) {
        if (zui_file_opens(m->password_save_file)) return false;  // there but unreadable: leave it alone
        old_size = 0;
    }
    size_t size = old_size > target ? old_size : target;
    u8* bytes = static_cast<u8*>(std::calloc(size, 1));
    if (!bytes) {
        std::free(old);
        return false;
    }
    if (old_size) std::memcpy(bytes, old, old_size);
    std::free(old);
    std::memcpy(bytes + offset, &rec, sizeof rec);
    bool ok = cyc_write_file_atomic(m->password_save_file, bytes, size);
    std::free(bytes);
    if (ok) zui_read_game_password(m);
    return ok;
}

// ---- Zapper ----

void binds_bind_keybinds_path(const char* path) { zui_copy_text(keybinds_path, sizeof keybinds_path, path); }

const char* binds_keybinds_path() { return keybinds_path[0] ? keybinds_path : "keybinds.ini"; }

void binds_nes_set_zapper(bool mouse, bool crosshair) {
    nes_keybinds_set_zapper(binds_keybinds_path(), mouse ? 1 : 0, crosshair ? 1 : 0);
}

namespace {

void zapper_changed(LauncherModel* m, bool mouse_flag, bool was_on) {
    if (!m->bindings_in_settings) {
        binds_nes_set_zapper(m->zapper_mouse, m->zapper_crosshair);
        return;
    }
    int32_t& field = mouse_flag ? m->settings.zapper_mouse_setting : m->settings.zapper_crosshair_setting;
    field = was_on ? -1 : 1;
}

}  // namespace

void zui_toggle_zapper_mouse(LauncherModel* m) {
    if (!m || !m->zapper_offered) return;
    bool was_on = m->zapper_mouse;
    m->zapper_mouse = was_on ? 0 : 1;
    zapper_changed(m, true, was_on);
}

void zui_toggle_zapper_crosshair(LauncherModel* m) {
    if (!m || !m->zapper_offered) return;
    bool was_on = m->zapper_crosshair;
    m->zapper_crosshair = was_on ? 0 : 1;
    zapper_changed(m, false, was_on);
}
