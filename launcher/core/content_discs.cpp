// The disc set of multi-disc content: up to eight slots, each with the user's
// chosen path or the host's default, ".sbi" companions resolved through the
// host, and the other discs of a set found beside the first by their names.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "launcher/core/content.h"
#include "launcher/core/launcher_model.h"

namespace {

// Answers which path, number and label a disc slot has, changes the current slot or a slot's path,
// and fills slots from sibling file names. The per-slot methods go through bad_slot, which sees
// zero discs for a null model or a missing disc table, so a wrong slot yields 0, false, an empty
// string or no change. Selecting another slot, or changing the path of the current one, identifies
// the content again. The automatic search stores what it finds through the same setter as a user's
// choice.
bool bad_slot(const LauncherModel* m, int slot) { return slot < 0 || slot >= zui_disc_count(m); }


bool ends_with_sbi(const char* path) {
    size_t n = path ? std::strlen(path) : 0;
    return n >= 4 && zui_equal_nocase(path + n - 4, ".sbi");
}

const char* sbi_refusal = "Select a supported disc first, then select its matching SBI file.";

}  // namespace

int zui_disc_count(const LauncherModel* m) { return m && m->discs ? m->disc_count : 0; }

// The stored index is clamped only in the answer, not in the model: with three discs a stored 5
// reads as 2 and a stored -1 as 0. The answer is -1 only when there are no discs.
int zui_disc_current(const LauncherModel* m) {
    int count = zui_disc_count(m);
    if (count <= 0) return -1;
    return m->current_disc < 0 ? 0 : (m->current_disc >= count ? count - 1 : m->current_disc);
}

int zui_disc_number(const LauncherModel* m, int slot) {
    if (bad_slot(m, slot)) return 0;
    return m->discs[slot].number >= 1 ? m->discs[slot].number : slot + 1;
}

const char* zui_disc_label(LauncherModel* m, int slot) {
    if (bad_slot(m, slot)) return "";
    const char* label = m->discs[slot].label;
    if (label && *label) return label;
    // Each slot has its own buffer in the model, so the labels of two slots can be held at once.
    // Slot 1 without a number gives "Disc 2".
    std::snprintf(m->disc_labels[slot], sizeof m->disc_labels[slot], "Disc %d", zui_disc_number(m, slot));
    return m->disc_labels[slot];
}

const char* zui_disc_path(const LauncherModel* m, int slot) {
    if (bad_slot(m, slot)) return "";
    // An empty chosen path means no choice, so storing an empty string in a slot brings its
    // default back.
    if (m->disc_paths[slot][0]) return m->disc_paths[slot];
    const char* def = m->discs[slot].default_path;
    return def ? def : "";
}

const char* zui_disc_default_name(const LauncherModel* m, int slot) {
    if (bad_slot(m, slot)) return "";
    const char* def = m->discs[slot].default_path;
    if (!def) return "";
    // Either kind of slash starts a new name: "games/a.cue" gives "a.cue", and a path that ends in
    // a slash gives an empty name.
    const char* name = def;
    for (const char* p = def; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

bool zui_disc_present(const LauncherModel* m, int slot) { return !bad_slot(m, slot) && zui_file_opens(zui_disc_path(m, slot)); }

int zui_disc_present_count(const LauncherModel* m) {
    int n = 0;
    for (int slot = 0, count = zui_disc_count(m); slot < count; ++slot) n += zui_disc_present(m, slot);
    return n;
}

int zui_count_present_discs(const LauncherModel* m) { return zui_disc_present_count(m); }

void zui_select_disc(LauncherModel* m, int slot) {
    if (bad_slot(m, slot) || slot == m->current_disc) return;
    m->current_disc = slot;
    // zui_disc_path may point into the model, which zui_identify_content receives writable, so it
    // is handed a local copy.
    char path[sizeof m->disc_paths[0]];
    zui_copy_text(path, sizeof path, zui_disc_path(m, slot));
    zui_identify_content(m, path);
}

void zui_set_disc_path(LauncherModel* m, int slot, const char* path) {
    if (bad_slot(m, slot)) return;
    // The slot is written only after the checks below, so each early return leaves its old path in
    // place.
    char chosen[sizeof m->disc_paths[0]];
    zui_copy_text(chosen, sizeof chosen, path);
    if (ends_with_sbi(chosen)) {
        char disc[sizeof m->disc_paths[0]];
        zui_copy_text(disc, sizeof disc, zui_disc_path(m, slot));
        if (!zui_file_opens(disc) || !m->resolve_sbi) {
            zui_copy_text(m->disc_message, sizeof m->disc_message, sbi_refusal);
            return;
        }
        m->disc_message[0] = '\0';
        char resolved[512] = {0};
        if (!m->resolve_sbi(disc, chosen, resolved, sizeof resolved, m->disc_message, sizeof m->disc_message)) return;
        m->disc_message[sizeof m->disc_message - 1] = '\0';
        resolved[sizeof resolved - 1] = '\0';
        zui_copy_text(chosen, sizeof chosen, resolved);
    }
    zui_copy_text(m->disc_paths[slot], sizeof m->disc_paths[slot], chosen);
    if (slot == m->current_disc) {
        char now[sizeof m->disc_paths[0]];
        // The path is read back through zui_disc_path and not taken from chosen, because an empty
        // choice falls back to the default.
        zui_copy_text(now, sizeof now, zui_disc_path(m, slot));
        zui_identify_content(m, now);
    }
}

namespace {

// Every "<word><blank?><from>" of the source (word in any case, the number not
// followed by another digit) rewritten with `to`; false when nothing matched.
bool renumber(const char* source, const char* word, bool blank, int from, int to, char* out, size_t size) {
    // With "disc", a blank, 1 and 2, "Game (Disc 1).cue" becomes "Game (Disc 2).cue", while "Disc
    // 10" stays as it is because a digit follows the 1.
    char from_text[16], to_text[16];
    std::snprintf(from_text, sizeof from_text, "%d", from);
    std::snprintf(to_text, sizeof to_text, "%d", to);
    size_t wlen = std::strlen(word), flen = std::strlen(from_text);
    std::string_view src(source);
    std::string result;
    bool replaced = false;
    size_t i = 0;
    while (i < src.size()) {
        bool hit = false;
        size_t at = i + wlen;
        bool same = at <= src.size();
        for (size_t k = 0; k < wlen && same; ++k) same = std::tolower((unsigned char)src[i + k]) == word[k];
        if (same && blank) {
            same = at < src.size() && src[at] == ' ';
            ++at;
        }
        if (same && src.size() - at >= flen && src.compare(at, flen, from_text) == 0 &&
            !(at + flen < src.size() && std::isdigit((unsigned char)src[at + flen]))) {
            // The word is copied from the source and not from the parameter, so its upper and
            // lower case survive.
            result.append(src.substr(i, at - i));
            result.append(to_text);
            i = at + flen;
            replaced = hit = true;
        }
        if (!hit) result.push_back(src[i++]);
    }
    // A result as long as size is refused too, since the terminating zero needs a byte; out is
    // untouched on failure.
    if (!replaced || result.size() >= 512 || result.size() >= size) return false;
    std::memcpy(out, result.c_str(), result.size() + 1);
    return true;
}

}  // namespace

int zui_autolocate_discs(LauncherModel* m) {
    int count = zui_disc_count(m);
    if (count < 2) return 0;
    int source = -1;
    for (int slot = 0; slot < count && source < 0; ++slot)
        if (zui_disc_present(m, slot)) source = slot;
    if (source < 0) return 0;
    char source_path[sizeof m->disc_paths[0]];
    zui_copy_text(source_path, sizeof source_path, zui_disc_path(m, source));
    int s = zui_disc_number(m, source);
    int found = 0;
    static const char* const words[2] = {"disc", "cd"};
    for (int slot = 0; slot < count; ++slot) {
        if (slot == source || zui_disc_present(m, slot)) continue;
        int t = zui_disc_number(m, slot);
        // With equal numbers the rewritten name would be the source file itself, and two slots
        // would hold the same disc.
        if (t == s) continue;
        bool done = false;
        for (int w = 0; w < 2 && !done; ++w)
            for (int blank = 1; blank >= 0 && !done; --blank) {
                char candidate[512];
                // For disc 2 the forms tried are "disc 2", "disc2", "cd 2" and "cd2", in that
                // order, and the first whose file opens wins.
                if (renumber(source_path, words[w], blank, s, t, candidate, sizeof candidate) && zui_file_opens(candidate)) {
                    zui_set_disc_path(m, slot, candidate);
                    ++found;
                    done = true;
                }
            }
    }
    return found;
}
