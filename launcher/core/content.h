// What the launcher knows about the chosen files: content identification and
// its texts, the disc set, the BIOS evaluation, the remembered selection, the
// battery save and the game password, and the small file and text helpers the
// launcher core shares.
#pragma once
#include <sys/stat.h>

#include <cstddef>

#include "core/bounded.h"
#include "core/types.h"

struct LauncherModel;

// Content and patch files are read whole; anything larger is refused before a
// byte is allocated.
constexpr u64 ZUI_WHOLE_FILE_CAP = u64(1) << 30;
constexpr size_t ZUI_EXPECTED_TEXT_SIZE = 640;
constexpr size_t ZUI_CFG_LINE_SIZE = 1024;
// The largest rom.cfg, disc.cfg or bios.cfg read: disc.cfg, the longest, is
// written with at most 4,160 bytes.
constexpr u64 ZUI_CFG_FILE_CAP = 16 * 1024;
constexpr size_t ZUI_STEM_SIZE = 128;

// Identification. A null or empty path clears the selection.
void zui_identify_content(LauncherModel* m, const char* path);
// Bytes of a content file that precede what is hashed: a 16-byte cartridge
// header, or a 512-byte copier header (a size 512 past a whole KiB).
size_t zui_content_header_size(const u8* data, size_t size);
int zui_verdict_label(const LauncherModel* m, char* buf, size_t size);
int zui_identity_report(const LauncherModel* m, char* buf, size_t size);
bool zui_expectations_configured(const LauncherModel* m);
void zui_expected_content_text(const LauncherModel* m, char* buf);  // ZUI_EXPECTED_TEXT_SIZE bytes

// The disc set: slots 0 .. disc_count - 1; a bad slot gives the neutral value.
int zui_disc_count(const LauncherModel* m);
int zui_disc_current(const LauncherModel* m);
int zui_disc_number(const LauncherModel* m, int slot);
const char* zui_disc_label(LauncherModel* m, int slot);
const char* zui_disc_path(const LauncherModel* m, int slot);
const char* zui_disc_default_name(const LauncherModel* m, int slot);
bool zui_disc_present(const LauncherModel* m, int slot);
int zui_disc_present_count(const LauncherModel* m);
int zui_count_present_discs(const LauncherModel* m);
void zui_select_disc(LauncherModel* m, int slot);
void zui_set_disc_path(LauncherModel* m, int slot, const char* path);
int zui_autolocate_discs(LauncherModel* m);

// The BIOS.
void zui_refresh_bios_status(LauncherModel* m);
void zui_set_bios_path(LauncherModel* m, const char* path);
void zui_pick_bios(LauncherModel* m, const char* path);
void zui_recheck_bios(LauncherModel* m);
bool zui_bios_required(const LauncherModel* m);
bool zui_bios_unusable(const LauncherModel* m);

// The remembered selection: rom.cfg, disc.cfg and bios.cfg.
void zui_persist_selection(LauncherModel* m);
// dest holds ZUI_CFG_LINE_SIZE bytes; 1 when a remembered, still existing path was found.
int zui_resolve_remembered(const char* name, char* dest);
void zui_remember_verified_rom(LauncherModel* m);

// The battery save (always keeping a ".bak" copy) and the game password.
// Both save operations return whether the save was changed.
bool zui_replace_file_with_backup(LauncherModel* m, const char* new_file);
bool zui_delete_file_with_backup(LauncherModel* m);
void zui_read_game_password(LauncherModel* m);
bool zui_write_game_password(LauncherModel* m, const char* text);
void zui_toggle_zapper_mouse(LauncherModel* m);
void zui_toggle_zapper_crosshair(LauncherModel* m);

// Shared helpers.
int zui_join_path(const char* dir, const char* name, char* buf, size_t size);
void zui_append_format(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void zui_append_expected(char* buf, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
bool zui_equal_nocase(const char* a, const char* b);
bool zui_same_file_name(const char* a, const char* b);
inline void zui_copy_text(char* buf, size_t size, const char* text) { cyc_copy_text(buf, size, text); }
// Writes "value\n" into dir/name atomically, or removes the file for an empty
// value; a value holding CR or LF is not written. True when the file is as asked;
// a refused write's reason goes to `why`.
bool zui_write_cfg_line(const char* dir, const char* name, const char* value, char* why = nullptr, size_t why_size = 0);
// The same with line feeds allowed inside the value (disc.cfg's one path a line).
bool zui_write_cfg_text(const char* dir, const char* name, const char* value, bool lines, char* why = nullptr,
                        size_t why_size = 0);
bool zui_read_cfg_line(const char* path, char* buf);  // ZUI_CFG_LINE_SIZE bytes
// Whether a file the launcher names (content, a disc, a BIOS, a save) is there
// to be read: a regular file found by the walk that opens for reading, never
// waited on. Nothing of it is read.
bool zui_file_opens(const char* path);
// Whether something this user may read stands at a path the launcher names,
// found by the walk and looked at, not opened: a folder or a FIFO counts, and
// `st` (when given) says what it is.
bool zui_look_at_file(const char* path, struct stat* st);
// A new heap block the caller frees (1 byte for an empty file). Files above
// ZUI_WHOLE_FILE_CAP fail with *too_large set.
bool zui_read_whole_file(const char* path, u8** data, size_t* size, bool* too_large = nullptr);
// Copies a whole file atomically; the target is untouched unless it worked.
bool zui_copy_file(const char* from, const char* to);
int zui_fold_stem(const char* path, char* buf);  // ZUI_STEM_SIZE bytes
