// A recording host for the menu tests: values by key, rows it refuses to read
// or reports as disabled, and a log of every callback the engine made.
#pragma once
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "menu/runtime_menu.h"

namespace menu_fake {

struct Host {
    std::map<std::string, i32> values;
    std::set<std::string> unknown;   // get returns false
    std::set<std::string> disabled;  // enabled returns false
    std::set<std::string> refused;   // set and text_set return false
    std::string text = "Kes";
    std::string log;
};

inline std::string key_of(const RuntimeMenuItem* row) { return row && row->key ? row->key : ""; }

inline bool get(void* user, const RuntimeMenuItem* row, i32* out) {
    Host* h = static_cast<Host*>(user);
    const std::string key = key_of(row);
    if (h->unknown.count(key)) return false;
    auto it = h->values.find(key);
    *out = it == h->values.end() ? 0 : it->second;
    return true;
}

inline bool set(void* user, const RuntimeMenuItem* row, i32 value) {
    Host* h = static_cast<Host*>(user);
    const std::string key = key_of(row);
    h->log += "set " + key + "=" + std::to_string(value) + ";";
    if (h->refused.count(key)) return false;
    h->values[key] = value;
    return true;
}

inline bool activate(void* user, const RuntimeMenuItem* row) {
    static_cast<Host*>(user)->log += "act " + key_of(row) + ";";
    return true;
}

inline bool enabled(void* user, const RuntimeMenuItem* row) {
    return !static_cast<Host*>(user)->disabled.count(key_of(row));
}

inline void changed(void* user) { static_cast<Host*>(user)->log += "changed;"; }

inline void opened(void* user, bool open) { static_cast<Host*>(user)->log += open ? "open;" : "close;"; }

inline bool text_get(void* user, const RuntimeMenuItem*, char* buffer, u64 size) {
    const std::string& t = static_cast<Host*>(user)->text;
    std::snprintf(buffer, size, "%s", t.c_str());
    return true;
}

inline bool text_set(void* user, const RuntimeMenuItem* row, const char* text) {
    Host* h = static_cast<Host*>(user);
    if (h->refused.count(key_of(row))) return false;
    h->text = text;
    h->log += "text " + key_of(row) + "=" + text + ";";
    return true;
}

// A descriptor with every callback wired to `host`.
inline RuntimeMenuDesc desc(Host* host, const RuntimeMenuItem* items, u64 count, u32 flags = 0) {
    RuntimeMenuDesc d{};
    d.title = "Settings";
    d.items = items;
    d.item_count = count;
    d.user = host;
    d.get = get;
    d.set = set;
    d.activate = activate;
    d.enabled = enabled;
    d.changed = changed;
    d.opened = opened;
    d.text_get = text_get;
    d.text_set = text_set;
    d.flags = flags;
    return d;
}

}  // namespace menu_fake
