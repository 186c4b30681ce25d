// The remembered selection: rom.cfg, disc.cfg and bios.cfg in the working
// folder, beside the executable and beside a freshly rebuilt executable, so
// the next start (or the rebuilt game) finds the same content without asking.
#include "launcher/core/selection.h"

#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text_escape.h"
#include "launcher/core/content.h"
#include "launcher/core/launcher_model.h"

namespace {

// Writes the chosen content, discs and BIOS into small text files and finds them again on a later
// start. Writing can reach three folders, while reading tries the working folder first and the
// executable's folder second. Both sides ask the same function for the executable's folder, so an
// override moves them together. Once the files are dealt with, the selection also goes to a host
// callback if one is set.
char exe_folder_override[1024];
bool exe_folder_overridden = false;


bool has_line_break(const char* s) { return s && (std::strchr(s, '\n') || std::strchr(s, '\r')); }

// A path with a line break cannot be kept in a one-line file: the line writer
// refuses it and the file stays as it was. Only the disc list, built from
// paths without line breaks, has several lines.
void write_three(const char* dir, const char* content, const char* disc, bool disc_lines, const char* bios) {
    zui_write_cfg_line(dir, "rom.cfg", content);
    zui_write_cfg_text(dir, "disc.cfg", disc, disc_lines);
    zui_write_cfg_line(dir, "bios.cfg", bios);
}

// The verified content's path into the file at `path`; a refused write is
// said, once, on stderr: the player's choice is not remembered there.
void remember_in(const char* path, const char* content) {
    // Starts empty so that a reason given by the writer can be told from none; without one, the
    // errno text is shown.
    char why[256] = "";
    if (zui_write_cfg_line(nullptr, path, content, why, sizeof why)) return;
    std::fprintf(stderr, "[launcher] cannot write %s: %s (the chosen content is not remembered there)\n",
                 text_escaped(path).c_str(), text_escaped(why[0] ? why : std::strerror(errno)).c_str());
    std::fflush(stderr);
}

}  // namespace

// The flag is kept apart from the text because an empty override differs from null: empty makes
// the lookup report no folder, null returns it to /proc/self/exe.
void zui_selection_set_exe_folder(const char* folder) {
    exe_folder_overridden = folder != nullptr;
    zui_copy_text(exe_folder_override, sizeof exe_folder_override, folder);
}

bool zui_selection_exe_folder(char* out, size_t size) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    if (exe_folder_overridden) {
        zui_copy_text(out, size, exe_folder_override);
        return out[0] != '\0';
    }
    char link[1024];
    // readlink adds no terminator, so one byte of the 1024 is kept free for it.
    ssize_t n = readlink("/proc/self/exe", link, 1023);
    if (n <= 0) return false;
    link[n] = '\0';
    char* slash = std::strrchr(link, '/');
    if (!slash) return false;
    *slash = '\0';
    // An executable directly in the root, such as "/game", is cut to an empty text, which has to
    // become "/" again.
    if (!link[0]) zui_copy_text(link, sizeof link, "/");
    // A folder that does not fit is refused, since a cut path would name another folder; `out` is
    // then still empty.
    if (std::strlen(link) >= size) return false;
    zui_copy_text(out, size, link);
    return true;
}

// Works out the three values once and writes the same ones to each folder, with null for a value
// that is not there. A null model writes nulls to the working and executable folders and returns
// before a callback is reached.
void zui_persist_selection(LauncherModel* m) {
    char exe_dir[1024];
    bool have_exe = zui_selection_exe_folder(exe_dir, sizeof exe_dir);
    if (!m) {
        write_three(nullptr, nullptr, nullptr, false, nullptr);
        if (have_exe) write_three(exe_dir, nullptr, nullptr, false, nullptr);
        return;
    }
    const char* content = m->content_path[0] ? m->content_path : nullptr;
    // A BIOS path left in the settings is passed on only while the content requires one.
    const char* bios = m->bios_required && m->settings.bios_path[0] ? m->settings.bios_path : nullptr;
    int count = zui_disc_count(m);
    char disc_text[4160];
    // The single content path is the fallback: the list replaces it only when all paths fit and at
    // least one disc is present.
    const char* disc = content;
    if (count > 1) {
        disc_text[0] = '\0';
        size_t len = 0;
        bool fits = true;
        for (int slot = 0; slot < count && fits; ++slot) {
            const char* path = zui_disc_path(m, slot);
            size_t plen = std::strlen(path);
            // The 2 covers the newline before the path and the terminator. Two paths of 1000
            // characters test 1000 + 1000 + 2 = 2002 against 4159 and end at length 2001. A line
            // break inside a path would read back as an extra disc.
            if (len + plen + 2 > 4159 || has_line_break(path)) {
                fits = false;
                break;
            }
            if (slot) disc_text[len++] = '\n';
            std::memcpy(disc_text + len, path, plen);
            len += plen;
            disc_text[len] = '\0';
        }
        if (fits && zui_count_present_discs(m) > 0) disc = disc_text;
    }

    // With bios_flag set no file is written, yet the host callback below still runs.
    if (!m->bios_flag) {
        // Comparing the pointers tells whether the list was adopted; only then may disc.cfg hold
        // several lines.
        bool lines = disc == disc_text;
        write_three(nullptr, content, disc, lines, bios);
        if (have_exe) write_three(exe_dir, content, disc, lines, bios);
        const char* rebuilt = m->rebuilt_exe_path;
        if (rebuilt[0]) {
            const char* a = std::strrchr(rebuilt, '/');
            const char* b = std::strrchr(rebuilt, '\\');
            // The last separator of either kind ends the folder: "build/out/game" gives
            // "build/out". A bare name, or a file directly under the root, gives no folder and is
            // skipped.
            const char* sep = a > b ? a : b;
            if (sep && size_t(sep - rebuilt) < 1024) {
                char dir[1024];
                std::memcpy(dir, rebuilt, size_t(sep - rebuilt));
                dir[sep - rebuilt] = '\0';
                if (dir[0]) write_three(dir, content, disc, lines, bios);
            }
        }
    }

    // Only one of the two callbacks runs, and the one for several discs goes first. The pointer
    // array lives on this stack frame, so it is valid only during the call.
    if (count > 1 && m->selection_aux) {
        int n = count > LAUNCHER_MAX_DISCS ? LAUNCHER_MAX_DISCS : count;
        const char* paths[LAUNCHER_MAX_DISCS];
        for (int slot = 0; slot < n; ++slot) paths[slot] = zui_disc_path(m, slot);
        m->selection_aux(m->selection_cookie, paths, n, bios ? bios : "", n);
    } else if (m->selection_hook) {
        m->selection_hook(m->selection_cookie, content ? content : "", bios ? bios : "");
    }
}

// A remembered path counts only if its file still opens, so a stale line in the working folder
// falls through to the executable's folder. `dest` must hold ZUI_CFG_LINE_SIZE bytes, as its size
// is not passed; on 0 it is left untouched.
int zui_resolve_remembered(const char* name, char* dest) {
    if (!dest) return 0;
    char line[ZUI_CFG_LINE_SIZE];
    if (name && *name && zui_read_cfg_line(name, line) && zui_file_opens(line)) {
        zui_copy_text(dest, ZUI_CFG_LINE_SIZE, line);
        return 1;
    }
    char exe_dir[1024], path[ZUI_CFG_LINE_SIZE];
    if (zui_selection_exe_folder(exe_dir, sizeof exe_dir) && zui_join_path(exe_dir, name, path, sizeof path) &&
        zui_read_cfg_line(path, line) && zui_file_opens(line)) {
        zui_copy_text(dest, ZUI_CFG_LINE_SIZE, line);
        return 1;
    }
    return 0;
}

void zui_remember_verified_rom(LauncherModel* m) {
    if (!m || m->jobs_offered || zui_disc_count(m) > 1) return;
    if (m->profile && m->profile->disc_console) return;
    if (!m->content_path[0] || !zui_file_opens(m->content_path)) return;
    bool declares = m->has_expected_crc32 || (m->expected_sha256 && m->expected_sha256_count > 0) ||
                    (m->expected_sha1 && m->expected_sha1_count > 0);
    bool supported_row = false;
    for (int i = 0; m->known_dumps && i < m->known_dump_count; ++i)
        if (m->known_dumps[i].supported) supported_row = true;
    // Where the host declares a digest or a supported dump, the content must have verified against
    // it. A host that declares neither has nothing to verify with, so a file that opens is enough.
    if ((declares || supported_row) && !(m->content_selected && m->verdict == CONTENT_VERIFIED)) return;
    char real[PATH_MAX];
    // The absolute path with links resolved stays valid when the next start has another working
    // folder.
    if (!realpath(m->content_path, real) || std::strlen(real) >= 1024) return;
    const char* name = m->selection_file && *m->selection_file ? m->selection_file : "rom.cfg";
    remember_in(name, real);
    // The copy beside the executable, where the host named no folder of its own.
    char exe_dir[1024], path[ZUI_CFG_LINE_SIZE];
    // Equal texts would name the file that was just written, so the second write is skipped.
    if (zui_selection_exe_folder(exe_dir, sizeof exe_dir) && zui_join_path(exe_dir, name, path, sizeof path) &&
        std::strcmp(path, name) != 0)
        remember_in(path, real);
}
