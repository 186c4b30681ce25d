// The pad binding store. Four stores at most, each bound for good to the first
// layout that asks for it; the store reads its input.ini on first use or when the
// caller names another file, and every change writes the whole file again,
// keeping the sections the store does not own ahead of its own.
#include "launcher/input/files/pad_binds.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/bounded.h"
#include "launcher/input/binds_io.h"

namespace {

// Maps game inputs to pad sources, with one shared mapping and one mapping per known pad, found by
// GUID. Public calls go through open_store, which finds or claims the slot for a spec, loads the
// file, repairs clashing directions and saves if needed. Calls that change something then edit one
// PadBindsDevice and hand the store to pad_binds_save. An empty mapping string means unbound and
// is written as "none". The slots are shared static memory, so a reload changes the contents
// behind pointers already handed out.
PadBindsStore stores[ZUI_PAD_MAX_STORES];

// Leaves 87 characters after "mapping.", more than GUID_MAX, so a GUID that is too long still
// reaches guid_ok too long and is refused, not cut to a valid one.
constexpr size_t SECTION_MAX = 95;
constexpr size_t KEY_MAX = 31;
constexpr size_t GUID_MAX = 39;
constexpr size_t NAME_MAX = 63;
constexpr size_t SOURCE_MAX = PAD_BINDS_SOURCE_SIZE - 1;

// The check must come before the cast: a negative size would become a huge size_t.
void copy_out(char* out, int size, const char* text) {
    if (size > 0) cyc_copy_text(out, static_cast<size_t>(size), text);
}

// Bounds the count by the mapping arrays, so loops over the keys stay inside them whatever the
// spec says.
int key_count(const PadBindsSpec* spec) { return std::clamp(spec->key_count, 0, PAD_BINDS_MAX_KEYS); }

// Gives "" for a missing default, so callers can compare and copy without a null check. The index
// must be below key_count.
const char* default_of(const PadBindsSpec* spec, int i) {
    const char* d = spec->defaults ? spec->defaults[i] : nullptr;
    return d ? d : "";
}

// A GUID goes into a section header and a "guid = name" line: it must read back
// as itself, so no blanks, brackets, "=" or comment marks.
bool guid_ok(const char* guid) {
    if (!guid || !*guid) return false;
    size_t n = std::strlen(guid);
    // A leading "#" or ";" would turn the pad's line in [gamepads] into a comment on the next
    // read.
    if (n > GUID_MAX || guid[0] == '#' || guid[0] == ';') return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(guid[i]);
        if (c <= 0x20 || c >= 0x7F || c == '=' || c == '[' || c == ']') return false;
    }
    return true;
}

// Names are cut to 63 characters and never end in white space, which a read
// would drop.
void set_name(PadBindsDevice* pad, const char* name) {
    cyc_copy_text(pad->name, sizeof pad->name, name);
    size_t n = std::strlen(pad->name);
    while (n > 0 && binds_is_space(pad->name[n - 1])) pad->name[--n] = '\0';
}

// Keeps the first of several sources, trimmed and in lower case: " DPUP , a" becomes "dpup".
// "none" and "disabled" become the empty string that stands for unbound.
std::string normalise(const std::string& value) {
    std::string v = value.substr(0, SOURCE_MAX);
    size_t comma = v.find(',');
    if (comma != std::string::npos) v.resize(comma);
    v = binds_trim(v);
    binds_lower_in_place(&v);
    if (v == "none" || v == "disabled") v.clear();
    return v;
}

// The comparison respects case, and load_store lower-cases the GUIDs it reads, so callers need to
// pass lower case to find a pad from the file.
PadBindsDevice* find_device(PadBindsStore* store, const char* guid) {
    if (!guid || !*guid) return nullptr;
    for (PadBindsDevice& pad : store->devices)
        if (pad.used && std::strcmp(pad.guid, guid) == 0) return &pad;
    return nullptr;
}

// Finds the pad or claims a free slot for it, and returns null when all slots are used. A new pad
// copies the shared mapping once; later changes to that mapping do not reach it.
PadBindsDevice* device(PadBindsStore* store, const char* guid) {
    if (PadBindsDevice* pad = find_device(store, guid)) return pad;
    for (PadBindsDevice& pad : store->devices) {
        if (pad.used) continue;
        std::memset(&pad, 0, sizeof pad);
        pad.used = 1;
        pad.deadzone = store->spec->default_deadzone;
        cyc_copy_text(pad.guid, sizeof pad.guid, guid);
        for (int i = 0; i < key_count(store->spec); ++i) {
            cyc_copy_text(pad.mapping[i], PAD_BINDS_SOURCE_SIZE, default_of(store->spec, i));
            // An unbound shared entry is skipped, so the new pad keeps the spec's default for that
            // input.
            if (store->mapping[i][0]) cyc_copy_text(pad.mapping[i], PAD_BINDS_SOURCE_SIZE, store->mapping[i]);
        }
        return &pad;
    }
    return nullptr;
}

// Keys the spec does not list are ignored. The file's key is lower-cased first, so the names in
// the spec must be lower case to match.
void apply_value(const PadBindsSpec* spec, char (*mapping)[PAD_BINDS_SOURCE_SIZE], std::string key,
                 const std::string& value) {
    key = key.substr(0, KEY_MAX);
    binds_lower_in_place(&key);
    for (int i = 0; i < key_count(spec); ++i) {
        if (key == spec->keys[i]) {
            cyc_copy_text(mapping[i], PAD_BINDS_SOURCE_SIZE, normalise(value).c_str());
            return;
        }
    }
}

// The section name of a header line, cut and lower-cased as the store keeps it.
bool section_of(const std::string& view, std::string* name) {
    if (view.empty() || view[0] != '[') return false;
    // "[Mapping.03AB]" gives "mapping.03ab"; without a closing bracket the rest of the line is
    // used.
    size_t close = view.find(']', 1);
    *name = view.substr(1, close == std::string::npos ? std::string::npos : close - 1).substr(0, SECTION_MAX);
    binds_lower_in_place(name);
    return true;
}

// Must name the same sections load_store reads and pad_binds_save writes. One left out here would
// be kept by a save and then written a second time.
bool store_owned(const std::string& name) {
    return name == "gamepads" || name == "mapping" || name.compare(0, 8, "mapping.") == 0;
}

// Resets the mapping and forgets all pads before reading, so after a failed read the store holds
// plain defaults. The raw text stays in *text for open_store, which searches it for stick
// prefixes.
BindsReadResult load_store(PadBindsStore* store, const char* path, std::string* text) {
    const PadBindsSpec* spec = store->spec;
    for (int i = 0; i < PAD_BINDS_MAX_KEYS; ++i)
        cyc_copy_text(store->mapping[i], PAD_BINDS_SOURCE_SIZE, i < key_count(spec) ? default_of(spec, i) : "");
    std::memset(store->devices, 0, sizeof store->devices);
    BindsReadResult read = binds_read_text(path, text);
    if (read != BINDS_READ_OK) return read;
    enum { NONE, MAPPING, PAD, GAMEPADS } in = NONE;
    std::string section_guid, name;
    binds_for_each_line(*text, BINDS_LINE_MAX, [&](const std::string& view) {
        if (view.empty() || view[0] == '#' || view[0] == ';') return;
        if (section_of(view, &name)) {
            in = NONE;
            if (name == "mapping") {
                in = MAPPING;
            } else if (name == "gamepads") {
                in = GAMEPADS;
            } else if (name.compare(0, 8, "mapping.") == 0) {
                in = PAD;
                section_guid = name.substr(8);
                // The pad is created at its header, so a section with no lines still counts as a
                // known pad.
                if (guid_ok(section_guid.c_str())) device(store, section_guid.c_str());
            }
            return;
        }
        size_t eq = view.find('=');
        if (eq == std::string::npos || in == NONE) return;
        std::string key = binds_trim(view.substr(0, eq));
        std::string value = binds_trim(view.substr(eq + 1));
        if (in == MAPPING) {
            apply_value(spec, store->mapping, key, value);
        } else if (in == PAD) {
            // Looks up without creating: after a refused GUID or with all slots taken, this is
            // null and the section's lines are skipped.
            PadBindsDevice* pad = find_device(store, section_guid.c_str());
            if (!pad) return;
            std::string k = key.substr(0, KEY_MAX);
            binds_lower_in_place(&k);
            if (k == "deadzone") {
                pad->deadzone = std::clamp(binds_atoi_sat(value.c_str()), 0, 100);
            } else if (k == "name_custom") {
                pad->name_custom = binds_atoi_sat(value.c_str()) != 0;
            } else if (k == "name") {
                // A name from [gamepads] takes precedence: if it was read earlier this line is
                // ignored, and if it comes later it replaces this one.
                if (!pad->name[0]) set_name(pad, value.substr(0, NAME_MAX).c_str());
            } else {
                apply_value(spec, pad->mapping, key, value);
            }
        } else {
            std::string guid = key.substr(0, GUID_MAX);
            binds_lower_in_place(&guid);
            if (!guid_ok(guid.c_str())) return;
            if (PadBindsDevice* pad = device(store, guid.c_str())) set_name(pad, value.substr(0, NAME_MAX).c_str());
        }
    });
    return read;
}

// Looks for a line that starts with one of the spec's prefixes; the list must end with a null
// pointer. open_store uses the answer to decide whether a file has to be written again.
bool has_stick_prefix_line(const PadBindsSpec* spec, const std::string& text) {
    bool found = false;
    binds_for_each_line(text, BINDS_LINE_MAX, [&](const std::string& view) {
        for (const char* const* p = spec->stick_prefixes; *p && !found; ++p)
            if (view.compare(0, std::strlen(*p), *p) == 0) found = true;
    });
    return found;
}

// The path a store works on: null means input.ini beside the executable; a path
// the store cannot hold whole is refused rather than cut.
bool store_path(const char* path, char* out) {
    if (!path) return binds_exe_path("input.ini", out, PAD_BINDS_PATH_SIZE);
    // The length must be below PAD_BINDS_PATH_SIZE, since the terminator needs the last byte.
    if (!*path || std::strlen(path) >= PAD_BINDS_PATH_SIZE) return false;
    std::strcpy(out, path);
    return true;
}

// Returns the slot for this spec, or null for a null spec, a refused path or no free slot. Slots
// are matched by the spec's address, and the store keeps that pointer, so the spec must outlive
// it.
PadBindsStore* open_store(const PadBindsSpec* spec, const char* path_arg, bool force) {
    if (!spec) return nullptr;
    char path[PAD_BINDS_PATH_SIZE];
    if (!store_path(path_arg, path)) return nullptr;
    PadBindsStore* store = nullptr;
    for (PadBindsStore& s : stores)
        if (s.spec == spec) store = &s;
    // Only an explicit path equal to the loaded one skips the read. A null path_arg reads the file
    // again each time, which is harmless to saved changes because the file already holds them.
    if (store && !force && store->loaded && path_arg && store->path[0] && std::strcmp(store->path, path) == 0)
        return store;
    if (!store) {
        for (PadBindsStore& s : stores) {
            // A null spec marks a free slot. Nothing but pad_binds_reset gives a slot back.
            if (s.spec) continue;
            std::memset(&s, 0, sizeof s);
            s.spec = spec;
            store = &s;
            break;
        }
    }
    if (!store) {
        std::fprintf(stderr, "[pad_binds] no free store for spec %p \xE2\x80\x94 raise ZUI_PAD_MAX_STORES\n",
                     static_cast<const void*>(spec));
        return nullptr;
    }
    store->loaded = 0;
    std::strcpy(store->path, path);
    std::string text;
    BindsReadResult read = load_store(store, store->path, &text);
    // Runs before the save decision, so a repaired mapping is also put right in the file. The
    // shared mapping and each pad are checked separately.
    bool changed = pad_binds_fix_duplicates(spec, store->mapping);
    for (PadBindsDevice& pad : store->devices)
        if (pad.used && pad_binds_fix_duplicates(spec, pad.mapping)) changed = true;
    // A file that exists but could not be read is never saved here, since that would replace its
    // contents with defaults.
    bool save = false;
    if (read == BINDS_READ_MISSING)
        save = true;
    else if (read == BINDS_READ_OK && changed)
        save = true;
    else if (read == BINDS_READ_OK && spec->stick_prefixes && !has_stick_prefix_line(spec, text))
        save = true;
    if (save) pad_binds_save(store, store->path);
    // Set after a failed read or save as well, so the same path is not tried again until
    // pad_binds_reload.
    store->loaded = 1;
    return store;
}

// Pads the key to the column width: with width 11, "a" is followed by ten spaces before " = ". The
// "none" written for an empty source reads back as empty through normalise.
void write_mapping_line(std::string* out, int width, const char* key, const char* source) {
    char line[256];
    std::snprintf(line, sizeof line, "%-*s = %s\n", width, key, source[0] ? source : "none");
    *out += line;
}

void write_int_line(std::string* out, int width, const char* key, int value) {
    char line[128];
    std::snprintf(line, sizeof line, "%-*s = %d\n", width, key, value);
    *out += line;
}

}  // namespace

// Frees all slots without writing a file. Store pointers obtained earlier then point at cleared
// slots.
void pad_binds_reset() { std::memset(stores, 0, sizeof stores); }

// Looks only at the direction keys. An input goes back to its own default when it holds another
// input's default and that other input still holds it too. With defaults up=dpup and down=dpdown,
// a file with both on dpup gets down=dpdown again, while a full swap of the two is kept, as
// neither holds its default. Returns whether anything moved.
bool pad_binds_fix_duplicates(const PadBindsSpec* spec, char (*mapping)[PAD_BINDS_SOURCE_SIZE]) {
    int first = std::max(spec->first_direction_key, 0);
    // With first 4, count 4 and at least 8 keys the range is 4 to 7. A negative count gives an
    // empty range.
    int end = std::min({first + std::max(spec->direction_key_count, 0), key_count(spec), PAD_BINDS_MAX_KEYS});
    bool any = false;
    // Repeated until nothing moves: putting one input back to its default can
    // make another one shadow it, and a file read back must not change again.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = first; i < end; ++i) {
            const char* own = default_of(spec, i);
            // Unbound inputs and those on their own default are left alone. This also ends the
            // outer loop: an input that was put back is skipped from then on, so each can move
            // only once.
            if (!mapping[i][0] || std::strcmp(mapping[i], own) == 0) continue;
            for (int j = first; j < end; ++j) {
                if (j == i) continue;
                const char* other = default_of(spec, j);
                if (std::strcmp(mapping[j], other) == 0 && std::strcmp(mapping[i], other) == 0) {
                    // Take defaults a, b, c and sources b, c, c. The first pass puts the second
                    // input back to b, which now clashes with the first; the second pass puts that
                    // one back to a, and the third finds nothing.
                    cyc_copy_text(mapping[i], PAD_BINDS_SOURCE_SIZE, own);
                    changed = any = true;
                    break;
                }
            }
        }
    }
    return any;
}

// Only fills the store: no duplicate repair, no save, and store->path and store->loaded stay as
// they were. The store must already have its spec.
void pad_binds_load(PadBindsStore* store, const char* path) {
    std::string text;
    load_store(store, path, &text);
}

// Rebuilds the file as text in memory and writes it in one call; returns false if the old file
// could not be read or the write failed.
bool pad_binds_save(PadBindsStore* store, const char* path) {
    const PadBindsSpec* spec = store->spec;
    int width = spec->key_column_width;
    if (width <= 0) {
        // Eleven is the length of "name_custom", the longest fixed key in a pad section; longer
        // spec keys widen the column.
        width = 11;
        for (int i = 0; i < key_count(spec); ++i) width = std::max(width, static_cast<int>(std::strlen(spec->keys[i])));
    }
    std::string old;
    // The old text is needed for the sections of others, so a failed read stops the save before
    // they are lost. A missing file just leaves the text empty.
    if (binds_read_text(path, &old) == BINDS_READ_FAILED) return false;
    std::string out;
    bool dropping = false;
    std::string view, name;
    size_t at = 0;
    while (at < old.size()) {
        size_t end = old.find('\n', at);
        if (end == std::string::npos) end = old.size();
        if (end > at) {
            std::string line = old.substr(at, end - at);
            // The decision made at a header holds until the next one, so an owned section goes
            // with all its lines. Lines before the first header are kept.
            if (binds_line_view(line, BINDS_LINE_MAX, &view) && section_of(view, &name)) dropping = store_owned(name);
            if (!dropping) out += line + "\n";
        }
        at = end + 1;
    }
    // Added only when nothing was kept. On later saves the header's own lines count as kept text,
    // so it is not repeated.
    if (out.empty() && spec->header) out = spec->header;
    bool named = false;
    for (const PadBindsDevice& pad : store->devices)
        if (pad.used && pad.name[0]) named = true;
    if (named) {
        out += "[gamepads]\n";
        for (const PadBindsDevice& pad : store->devices)
            if (pad.used && pad.name[0]) out += std::string(pad.guid) + " = " + pad.name + "\n";
        out += "\n";
    }
    out += "[mapping]\n";
    for (int i = 0; i < key_count(spec); ++i) write_mapping_line(&out, width, spec->keys[i], store->mapping[i]);
    out += "\n";
    for (const PadBindsDevice& pad : store->devices) {
        if (!pad.used) continue;
        out += std::string("[mapping.") + pad.guid + "]\n";
        // Same range as the load enforces, since a spec's default deadzone reaches the pad without
        // a clamp.
        write_int_line(&out, width, "deadzone", std::clamp(pad.deadzone, 0, 100));
        write_int_line(&out, width, "name_custom", pad.name_custom ? 1 : 0);
        for (int i = 0; i < key_count(spec); ++i) write_mapping_line(&out, width, spec->keys[i], pad.mapping[i]);
        out += "\n";
    }
    return binds_write_text(path, out.data(), out.size());
}

// Answers from memory when the same explicit path is already loaded; pad_binds_reload reads the
// file in any case.
PadBindsStore* pad_binds_open(const PadBindsSpec* spec, const char* path) { return open_store(spec, path, false); }

PadBindsStore* pad_binds_reload(const PadBindsSpec* spec, const char* path) { return open_store(spec, path, true); }

// Records what a pad reports about itself. A negative deadzone keeps the stored one, and values
// above 100 become 100.
void pad_binds_note_device(const PadBindsSpec* spec, const char* path, const char* guid, const char* name,
                           int deadzone) {
    if (!guid_ok(guid) || !binds_single_line(name)) return;
    PadBindsStore* store = pad_binds_open(spec, path);
    if (!store) return;
    PadBindsDevice* pad = device(store, guid);
    if (!pad) return;
    // The generic name "Gamepad" is ignored, and a custom name stays unless it is empty.
    if (name && *name && std::strcmp(name, "Gamepad") != 0 && (!pad->name_custom || !pad->name[0])) set_name(pad, name);
    if (deadzone >= 0) pad->deadzone = std::min(deadzone, 100);
    pad_binds_save(store, store->path);
}

// Unlike pad_binds_note_device, this replaces a custom name too and takes the custom flag from the
// caller. An empty name keeps the old one, and a negative deadzone selects the spec's default.
void pad_binds_store_device(const PadBindsSpec* spec, const char* path, const char* guid, const char* name,
                            int name_custom, int deadzone) {
    if (!guid_ok(guid) || !binds_single_line(name)) return;
    PadBindsStore* store = pad_binds_open(spec, path);
    if (!store) return;
    PadBindsDevice* pad = device(store, guid);
    if (!pad) return;
    if (name && *name) set_name(pad, name);
    pad->name_custom = name_custom ? 1 : 0;
    if (deadzone < 0) deadzone = spec->default_deadzone;
    pad->deadzone = std::clamp(deadzone, 0, 100);
    pad_binds_save(store, store->path);
}

void pad_binds_rename_device(const PadBindsSpec* spec, const char* path, const char* guid, const char* name) {
    if (!guid_ok(guid) || !name || !*name || !binds_single_line(name)) return;
    PadBindsStore* store = pad_binds_open(spec, path);
    if (!store) return;
    PadBindsDevice* pad = device(store, guid);
    if (!pad) return;
    set_name(pad, name);
    // This mark is what stops pad_binds_note_device from putting the reported name back.
    pad->name_custom = 1;
    pad_binds_save(store, store->path);
}

void pad_binds_forget_device(const PadBindsSpec* spec, const char* path, const char* guid) {
    if (!guid || !*guid) return;
    PadBindsStore* store = pad_binds_open(spec, path);
    if (!store) return;
    PadBindsDevice* pad = find_device(store, guid);
    if (!pad) return;
    // Zeroing the slot also clears used, so it is free for another pad and the save leaves out its
    // section and name.
    std::memset(pad, 0, sizeof *pad);
    pad_binds_save(store, store->path);
}

// The first non-empty text wins: the pad's own source, the shared one, the spec's default, then
// "(unbound)". An unknown pad therefore shows the shared mapping.
void pad_binds_binding_text(const PadBindsSpec* spec, const char* path, const char* guid, int input, char* out,
                            int out_size) {
    PadBindsStore* store = pad_binds_open(spec, path);
    const char* text = "(unbound)";
    if (store && input >= 0 && input < key_count(spec)) {
        const PadBindsDevice* pad = find_device(store, guid);
        if (pad && pad->mapping[input][0])
            text = pad->mapping[input];
        else if (store->mapping[input][0])
            text = store->mapping[input];
        else if (default_of(spec, input)[0])
            text = default_of(spec, input);
    }
    copy_out(out, out_size, text);
}

// Type 1 stores a button name and type 2 an axis name with its sign; any other type leaves the
// text empty and so unbinds the input. Axis code 0 with direction -1 gives "leftx-", and direction
// 0 counts as "+".
void pad_binds_set_source(const PadBindsSpec* spec, const char* path, const char* guid, int input, int type, int code,
                          int direction) {
    if (!guid_ok(guid)) return;
    PadBindsStore* store = pad_binds_open(spec, path);
    if (!store || input < 0 || input >= key_count(spec)) return;
    PadBindsDevice* pad = device(store, guid);
    if (!pad) return;
    char source[32] = "";
    if (type == 1) {
        const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(code));
        cyc_copy_text(source, sizeof source, name ? name : "");
    } else if (type == 2) {
        const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(code));
        std::snprintf(source, sizeof source, "%s%s", name ? name : "axis", direction < 0 ? "-" : "+");
    }
    cyc_copy_text(pad->mapping[input], PAD_BINDS_SOURCE_SIZE, source);
    pad_binds_save(store, store->path);
}

// Goes back to the spec's defaults, not to the shared mapping, and keeps the pad's name and
// deadzone. An unknown pad is added.
void pad_binds_reset_device(const PadBindsSpec* spec, const char* path, const char* guid) {
    if (!guid_ok(guid)) return;
    PadBindsStore* store = pad_binds_open(spec, path);
    if (!store) return;
    PadBindsDevice* pad = device(store, guid);
    if (!pad) return;
    for (int i = 0; i < key_count(spec); ++i)
        cyc_copy_text(pad->mapping[i], PAD_BINDS_SOURCE_SIZE, default_of(spec, i));
    pad_binds_save(store, store->path);
}

int pad_binds_device_count(const PadBindsSpec* spec, const char* path) {
    PadBindsStore* store = pad_binds_open(spec, path);
    if (!store) return 0;
    int count = 0;
    for (const PadBindsDevice& pad : store->devices) count += pad.used ? 1 : 0;
    return count;
}

// Returns 1 and fills the outputs for the n-th known pad, counting from 0; otherwise returns 0 and
// leaves them untouched.
int pad_binds_device_at(const PadBindsSpec* spec, const char* path, int n, char* guid_out, int guid_size,
                        char* name_out, int name_size) {
    PadBindsStore* store = pad_binds_open(spec, path);
    if (!store || n < 0) return 0;
    for (const PadBindsDevice& pad : store->devices) {
        // Free slots do not use up n. With slots used, free, used and n = 1, the first lowers n to
        // 0, the second is skipped, and the third is the answer.
        if (!pad.used || n-- > 0) continue;
        copy_out(guid_out, guid_size, pad.guid);
        if (pad.name[0] && std::strcmp(pad.name, "Gamepad") != 0) {
            copy_out(name_out, name_size, pad.name);
        } else {
            // A pad without a real name is labelled with the last eight characters of its GUID, or
            // plain "Controller" if the GUID is shorter.
            size_t len = std::strlen(pad.guid);
            std::string label = "Controller";
            if (len >= 8) label += std::string(" \xE2\x80\xA6") + (pad.guid + len - 8);
            copy_out(name_out, name_size, label.c_str());
        }
        return 1;
    }
    return 0;
}

void pad_binds_device_name(const PadBindsSpec* spec, const char* path, const char* guid, char* out, int size) {
    // Cleared first, so an unknown or unnamed pad gives an empty string, not the label
    // pad_binds_device_at makes up.
    copy_out(out, size, "");
    PadBindsStore* store = pad_binds_open(spec, path);
    if (!store) return;
    const PadBindsDevice* pad = find_device(store, guid);
    if (pad && pad->name[0]) copy_out(out, size, pad->name);
}

int pad_binds_device_name_is_custom(const PadBindsSpec* spec, const char* path, const char* guid) {
    PadBindsStore* store = pad_binds_open(spec, path);
    if (!store) return 0;
    const PadBindsDevice* pad = find_device(store, guid);
    return pad && pad->name_custom ? 1 : 0;
}

int pad_binds_device_deadzone(const PadBindsSpec* spec, const char* path, const char* guid) {
    PadBindsStore* store = pad_binds_open(spec, path);
    // The store is also null when the spec is, so the spec has to be checked before its default is
    // read.
    if (!store) return spec ? spec->default_deadzone : 0;
    const PadBindsDevice* pad = find_device(store, guid);
    return pad ? std::clamp(pad->deadzone, 0, 100) : spec->default_deadzone;
}

// Puts file_name in the folder of base_path: "cfg/nes/input.ini" and "keybinds.ini" give
// "cfg/nes/keybinds.ini". A null base means the executable's folder, and a base without "/" gives
// the bare file name. On failure out is an empty string.
void path_beside(const char* base_path, const char* file_name, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    if (!file_name || !*file_name) return;
    std::string path;
    if (!base_path) {
        char exe[PAD_BINDS_PATH_SIZE];
        if (!binds_exe_path(file_name, exe, sizeof exe)) return;
        path = exe;
    } else {
        const char* slash = std::strrchr(base_path, '/');
        path = slash ? std::string(base_path, static_cast<size_t>(slash - base_path + 1)) + file_name : file_name;
    }
    // A cut path would name another file.
    if (path.size() >= size) return;
    // The extra byte copies the terminator; the check above leaves room for it, so a size of 16
    // takes at most 15 characters.
    std::memcpy(out, path.c_str(), path.size() + 1);
}
