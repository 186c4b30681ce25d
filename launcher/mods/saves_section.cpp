// The SAVES section's layout and the battery-save row's state and actions,
// kept apart from drawing so that both read from a fixture model.
#include "launcher/mods/saves_section.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/file_io.h"
#include "launcher/core/content.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_ports.h"

const char kSaveRowGameRunning[] = "Close the game before changing its save: it writes its save when it ends.";

namespace {

constexpr float kCellWidth = 300.0f;
constexpr size_t kNameBytes = 127;

int32_t columns_for(float width, float cell, float gap, int32_t cells) {
    int32_t c = static_cast<int32_t>((width + gap) / (cell + gap));
    int32_t most = cells > 1 ? cells : 1;
    if (c < 1) c = 1;
    if (c > most) c = most;
    return c;
}

// Longest prefix of at most `limit` bytes that ends on a character boundary.
size_t boundary_at_most(const std::string& s, size_t limit) {
    if (limit >= s.size()) return s.size();
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) cut--;
    return cut;
}

}  // namespace

SaveGridLayout save_grid_layout(const LauncherModel* m, bool quick_mods_offered, float width, float gap) {
    SaveGridLayout g{};
    int32_t n = 2;
    if (m && m->profile && (m->profile->card_slots == 1 || m->profile->card_slots == 2)) n = m->profile->card_slots;
    g.slots = zui_clamp_card_slots(m, n);
    g.cells = g.slots + (quick_mods_offered ? 1 : 0);
    g.cell_width = kCellWidth;
    g.columns = columns_for(width, kCellWidth, gap, g.cells);
    if (g.columns == 1 && width < kCellWidth) {
        g.cell_width = width;
        g.columns = columns_for(width, width, gap, g.cells);
    }
    return g;
}

SaveRowState save_row_state(const LauncherModel* m, bool game_running) {
    SaveRowState s;
    const char* path = m ? m->save_file : nullptr;
    if (path && *path) {
        // Looked at through the walk and opened without waiting (a FIFO would
        // hold the launcher); its size is the one the open file states.
        struct stat st;
        const int fd = file_open_kept(path, ~u64{0}, &st);
        if (fd >= 0) {
            s.has_file = true;
            s.size = st.st_size;
            close(fd);
        }
        const char* base = path;
        for (const char* p = path; *p; p++)
            if (*p == '/' || *p == '\\') base = p + 1;
        std::string name(base);
        s.name = name.substr(0, boundary_at_most(name, kNameBytes));
    }
    s.import_enabled = !game_running && path && *path;
    s.clear_enabled = !game_running && s.has_file;
    if (game_running) s.disabled_reason = kSaveRowGameRunning;
    return s;
}

std::string save_row_fit_name(const std::string& name, float width,
                              const std::function<float(const std::string&)>& measure) {
    static const std::string ellipsis = "\xE2\x80\xA6";
    if (measure(name) <= width) return name;
    for (size_t cut = boundary_at_most(name, name.size() - 1); cut > 0; cut = boundary_at_most(name, cut - 1)) {
        std::string candidate = name.substr(0, cut) + ellipsis;
        if (measure(candidate) <= width) return candidate;
    }
    return ellipsis;
}

bool save_row_import(LauncherModel* m, bool game_running, const char* chosen) {
    if (game_running) return false;
    return zui_replace_file_with_backup(m, chosen);
}

bool save_row_clear(LauncherModel* m, bool game_running) {
    if (game_running) return false;
    return zui_delete_file_with_backup(m);
}

std::string memcard_slot_name(const char* path, int32_t slot, const char* fallback) {
    std::string name;
    if (path) {
        const char* base = path;
        for (const char* p = path; *p; p++)
            if (*p == '/' || *p == '\\') base = p + 1;
        name = base;
    }
    if (name.empty()) return std::string(fallback ? fallback : "") + " " + std::to_string(slot + 1);
    // Thirty-nine characters, counted as whole UTF-8 characters.
    size_t chars = 0, i = 0;
    for (; i < name.size(); i++) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        if (chars == 39) break;
        chars++;
    }
    return name.substr(0, i);
}

MemcardSlotLayout memcard_slot_layout(uint16_t mask, bool fill, float avail_width, float avail_height,
                                      float texture_ratio) {
    MemcardSlotLayout l{};
    for (int k = 0; k < 15; k++) l.used += (mask >> k) & 1;
    float h = 108.0f;
    if (fill) {
        h = avail_width * 0.5f * 1.1081081f;
        if (avail_height - 110.0f < h) h = avail_height - 110.0f;
        if (h < 92.0f) h = 92.0f;
        if (h > 200.0f) h = 200.0f;
    }
    l.picture_height = h;
    l.picture_width = h * (texture_ratio > 0 ? texture_ratio : 37.0f / 41.0f);
    l.block_side = (avail_width - 56.0f) / 15.0f;
    if (l.block_side > 18.0f) l.block_side = 18.0f;
    if (l.block_side < 0.0f) l.block_side = 0.0f;
    return l;
}
