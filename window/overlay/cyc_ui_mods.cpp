// The menu's mod rows: the features and options a host's mod provider offers,
// copied into fixed records when the menu is built, then read and changed
// through the provider by their identifiers. Every text field the provider
// fills is read only up to its own size, terminated or not.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/api/mod_provider.h"
#include "menu/menu_text.h"
#include "window/overlay/cyc_ui.h"

namespace {

// Puts the host's mods on the menu's Mods page and carries each change back to the provider. The
// build walks the provider's features, makes one switch record per listed feature and then one
// record per usable option, and hands each to the menu as a row that points into the record.
// Reading, changing and enabling look the feature or option up again by its copied identifiers on
// every call, so current values come from the provider and not from a cache. A change runs through
// set, commit, the host's settings_changed and a toast, in that order.
constexpr size_t ERROR_CAP = 256;

// N comes from the array type, so the scan stops at the field's end even when the provider left no
// terminator.
template <size_t N>
void copy_field(char* out, size_t size, const char (&field)[N]) {
    menu_copy_span(out, size, field, strnlen(field, N));
}

// Compares lengths before bytes, so a prefix does not match: "wide" is not "widescreen".
template <size_t N>
bool field_equals(const char (&field)[N], const char* text) {
    const size_t n = strnlen(field, N);
    return std::strlen(text) == n && std::memcmp(field, text, n) == 0;
}

// The three calls tested here are the ones the build and the lookups cannot do without. The
// setters, commit, choices and last_error are optional and are tested where they are used.
const ZindelLauncherCModProvider* provider() {
    const ZindelLauncherCModProvider* p = cyc_ui.host.mod_host;
    if (!p || !p->feature_count || !p->get_feature || !p->get_feature_option) return nullptr;
    return p;
}

// Clears the struct first, so a field the provider leaves alone reads as zero or empty.
bool fetch_feature(const ZindelLauncherCModProvider* p, int index, ZindelLauncherCModFeature* out) {
    std::memset(out, 0, sizeof *out);
    return p->get_feature(p->user, index, out) != 0;
}

// There is no option count: a zero result for an index is what ends the callers' loops.
bool fetch_option(const ZindelLauncherCModProvider* p, const char* package, const char* feature, int index,
                  ZindelLauncherCModOption* out) {
    std::memset(out, 0, sizeof *out);
    return p->get_feature_option(p->user, package, feature, index, out) != 0;
}

// The index of a feature is not kept, so this searches from the start each time. After false, out
// holds whatever was fetched last and must not be used.
bool find_feature(const ZindelLauncherCModProvider* p, const CycUiModOption* mod, ZindelLauncherCModFeature* out) {
    const int count = p->feature_count(p->user);
    for (int i = 0; i < count; ++i)
        if (fetch_feature(p, i, out) && field_equals(out->package_id, mod->package_id) &&
            field_equals(out->id, mod->feature_id))
            return true;
    return false;
}

bool find_option(const ZindelLauncherCModProvider* p, const CycUiModOption* mod, ZindelLauncherCModOption* out) {
    for (int j = 0; fetch_option(p, mod->package_id, mod->feature_id, j, out); ++j)
        if (field_equals(out->id, mod->option_id)) return true;
    return false;
}

// Provider numbers are 64-bit and row values 32-bit: 3000000000 becomes 2147483647.
i32 clamp64(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<i32>(v); }

// The row borrows the record's key, label and help, so the record has to stay in place while the
// row exists. The caller fills in the range.
RuntimeMenuItem mod_row(CycUiModOption* m, i32 kind) {
    RuntimeMenuItem r;
    r.key = m->key;
    r.page = "Mods";
    r.label = m->label;
    r.help = m->help;
    r.kind = kind;
    return r;
}

// The record of one option with its row; false when the option has no row here.
bool add_option(const ZindelLauncherCModProvider* p, const ZindelLauncherCModFeature& f, const char* feature_label,
                const ZindelLauncherCModOption& o) {
    // The slot at mod_count is free until the count rises, so after a false return the next option
    // clears and reuses it.
    CycUiModOption* m = &cyc_ui.mods[cyc_ui.mod_count];
    std::memset(m, 0, sizeof *m);
    std::snprintf(m->key, sizeof m->key, "cyc.mod.%d", cyc_ui.mod_count);
    copy_field(m->package_id, sizeof m->package_id, f.package_id);
    copy_field(m->feature_id, sizeof m->feature_id, f.id);
    copy_field(m->option_id, sizeof m->option_id, o.id);
    copy_field(m->label, sizeof m->label, o.label);
    // One byte longer than the field, so that a tooltip filling it completely still gets a
    // terminator.
    char tooltip[sizeof o.tooltip + 1];
    copy_field(tooltip, sizeof tooltip, o.tooltip);
    // The help reads "feature: tooltip", or the feature's label alone when there is no tooltip.
    size_t n = menu_copy_text(m->help, sizeof m->help, feature_label);
    if (tooltip[0]) {
        n += menu_copy_text(m->help + n, sizeof m->help - n, ": ");
        menu_copy_text(m->help + n, sizeof m->help - n, tooltip);
    }
    m->kind = o.type;
    RuntimeMenuItem row;
    switch (o.type) {
    case 0:
        row = mod_row(m, RUNTIME_MENU_TOGGLE);
        row.max = row.step = 1;
        break;
    case 1: {
        if (!p->get_feature_option_choice) return false;
        // Choices are taken until the provider refuses an index or the record's 16 places are
        // full.
        for (int k = 0; k < CYC_UI_MOD_CHOICES; ++k) {
            ZindelLauncherCModChoice c;
            std::memset(&c, 0, sizeof c);
            if (!p->get_feature_option_choice(p->user, m->package_id, m->feature_id, m->option_id, k, &c)) break;
            copy_field(m->choice_values[k], sizeof m->choice_values[k], c.value);
            copy_field(m->choice_labels[k], sizeof m->choice_labels[k], c.label);
            m->choice_label_ptrs[k] = m->choice_labels[k];
            m->choice_count = k + 1;
        }
        if (m->choice_count < 1) return false;
        row = mod_row(m, RUNTIME_MENU_CHOICE);
        // The row's value is an index into the choices, so three choices give 0 to 2.
        row.max = m->choice_count - 1;
        row.step = 1;
        row.choices = m->choice_label_ptrs;
        row.choice_count = static_cast<u64>(m->choice_count);
        break;
    }
    case 2:
        row = mod_row(m, RUNTIME_MENU_RANGE);
        row.min = clamp64(o.min);
        row.max = clamp64(o.max);
        // A zero or negative step becomes 1.
        row.step = o.step > 0 ? clamp64(o.step) : 1;
        break;
    default: return false;
    }
    cyc_ui_add_row(row);
    cyc_ui.mod_count++;
    return true;
}

// The provider's last error, read no further than ERROR_CAP bytes.
void toast_error(const ZindelLauncherCModProvider* p) {
    char text[ERROR_CAP] = "";
    const char* e = p->last_error ? p->last_error(p->user) : nullptr;
    // Stops one byte short of the buffer to leave room for the terminator.
    if (e) menu_copy_span(text, sizeof text, e, strnlen(e, sizeof text - 1));
    runtime_menu_toast(cyc_ui.menu, text[0] ? text : "The mod setting was not applied");
}

}  // namespace

void cyc_ui_build_mod_rows() {
    cyc_ui.mod_count = 0;
    const ZindelLauncherCModProvider* p = provider();
    if (!p) return;
    const int features = p->feature_count(p->user);
    for (int i = 0; i < features && cyc_ui.mod_count < CYC_UI_MOD_CAP; ++i) {
        ZindelLauncherCModFeature f;
        if (!fetch_feature(p, i, &f)) continue;
        // A lockable feature that is off gets no switch, and its options are passed over with it.
        if (f.lockable && !f.enabled) continue;
        CycUiModOption* m = &cyc_ui.mods[cyc_ui.mod_count];
        std::memset(m, 0, sizeof *m);
        m->kind = -1;
        std::snprintf(m->key, sizeof m->key, "cyc.mod.%d", cyc_ui.mod_count);
        copy_field(m->package_id, sizeof m->package_id, f.package_id);
        copy_field(m->feature_id, sizeof m->feature_id, f.id);
        copy_field(m->label, sizeof m->label, f.name);
        copy_field(m->help, sizeof m->help, f.description);
        RuntimeMenuItem row = mod_row(m, RUNTIME_MENU_TOGGLE);
        row.max = row.step = 1;
        cyc_ui_add_row(row);
        cyc_ui.mod_count++;
        char feature_label[sizeof m->label];
        menu_copy_text(feature_label, sizeof feature_label, m->label);
        ZindelLauncherCModOption o;
        // The room test comes before the fetch, so add_option is not called with the table full. A
        // rejected option does not end the loop; the next index is still tried.
        for (int j = 0; cyc_ui.mod_count < CYC_UI_MOD_CAP && fetch_option(p, m->package_id, m->feature_id, j, &o); ++j)
            add_option(p, f, feature_label, o);
    }
}

// On false, out is left unwritten: the provider is missing or no longer offers this feature or
// option.
bool cyc_ui_mod_get(const CycUiModOption* mod, i32* out) {
    const ZindelLauncherCModProvider* p = provider();
    if (!p || !mod || !out) return false;
    if (mod->kind == -1) {
        ZindelLauncherCModFeature f;
        if (!find_feature(p, mod, &f)) return false;
        *out = f.enabled ? 1 : 0;
        return true;
    }
    ZindelLauncherCModOption o;
    if (!find_option(p, mod, &o)) return false;
    char value[sizeof o.value + 1];
    copy_field(value, sizeof value, o.value);
    switch (mod->kind) {
    case 1:
        *out = 0;
        // A stored value that matches none of the copied choices reads as index 0.
        for (int k = 0; k < mod->choice_count; ++k)
            if (std::strcmp(mod->choice_values[k], value) == 0) {
                *out = k;
                break;
            }
        return true;
    // Parsing stops at the first character that is not part of the number, and text without a
    // number gives 0.
    case 2: *out = clamp64(std::strtoll(value, nullptr, 10)); return true;
    default: *out = std::strcmp(value, "true") == 0 || std::strcmp(value, "1") == 0 ? 1 : 0; return true;
    }
}

bool cyc_ui_mod_set(const CycUiModOption* mod, i32 value) {
    const ZindelLauncherCModProvider* p = provider();
    if (!p || !mod) return false;
    int accepted = 0;
    if (mod->kind == -1) {
        accepted = p->set_feature_enabled &&
                   p->set_feature_enabled(p->user, mod->package_id, mod->feature_id, value != 0 ? 1 : 0);
    } else {
        char text[128];
        if (mod->kind == 1) {
            if (value < 0 || value >= mod->choice_count) return false;
            // Sends the provider's own value for the choice, not the label shown in the menu.
            menu_copy_text(text, sizeof text, mod->choice_values[value]);
        } else if (mod->kind == 2) {
            std::snprintf(text, sizeof text, "%d", value);
        } else {
            menu_copy_text(text, sizeof text, value != 0 ? "true" : "false");
        }
        accepted = p->set_feature_option &&
                   p->set_feature_option(p->user, mod->package_id, mod->feature_id, mod->option_id, text);
    }
    if (accepted) {
        const WindowOptions* o = cyc_ui.host.options;
        const char* content = o ? o->rom_path : "";
        // A provider without commit counts as committed. The host hears of the change after this
        // succeeds; a refused commit ends in the error toast like a refused set.
        if (!p->commit || p->commit(p->user, content)) {
            if (cyc_ui.host.settings_changed) cyc_ui.host.settings_changed(cyc_ui.host.ctx);
            runtime_menu_toast(cyc_ui.menu, "Mod setting applied");
            return true;
        }
    }
    toast_error(p);
    return false;
}

// A feature's switch stays usable so that it can be turned on again; an option needs its feature
// on and its own disabled flag clear.
bool cyc_ui_mod_enabled(const CycUiModOption* mod) {
    if (!mod) return false;
    if (mod->kind == -1) return true;
    const ZindelLauncherCModProvider* p = provider();
    if (!p) return false;
    ZindelLauncherCModFeature f;
    if (!find_feature(p, mod, &f) || !f.enabled) return false;
    ZindelLauncherCModOption o;
    return find_option(p, mod, &o) && !o.disabled;
}
