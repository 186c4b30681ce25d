// A mod provider for the menu's mod rows: features with options held in plain
// vectors, recording what the menu sets and commits. Text fields can be filled
// to the brim without a terminator, as a careless provider would.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "launcher/api/mod_provider.h"

namespace mod_stub {

// Callers fill the one shared stub, and the callbacks handed out by provider() work on it. The
// getters copy entries by index into the caller's structs; the setters log the call first and then
// write the value back, so a later read shows it. A feature is found by package and id together,
// an option by its id within that feature. The context pointer is ignored, so every provider made
// here sees the same state, which stays until someone resets it.
struct Option {
    std::string id, label, tooltip, value;
    int type = 0;
    long min = 0, max = 0, step = 0;
    std::vector<std::pair<std::string, std::string>> choices;  // value, label
    bool disabled = false;
};

struct Feature {
    std::string package, id, name, description;
    bool enabled = true, lockable = false;
    bool fill_name = false;  // the name field filled whole with 'N', no terminator
    std::vector<Option> options;
};

struct Stub {
    std::vector<Feature> features;
    // With accept false both setters return 0 and leave the stored values alone.
    bool accept = true, commit_ok = true;
    std::string error;
    std::vector<std::string> sets;  // "package/feature/option=value" or "package/feature enabled=N"
    std::vector<std::string> commits;
};
inline Stub stub;

// N is deduced from the array, so a longer text is cut to fit: a char[4] given "abcdef" holds
// "abc" and the terminator.
template <size_t N>
void put(char (&field)[N], const std::string& text) {
    std::strncpy(field, text.c_str(), N - 1);
    field[N - 1] = 0;
}

// The result points into the vector, so adding or removing features can invalidate it.
inline Feature* find(const char* package, const char* feature) {
    for (Feature& f : stub.features)
        if (f.package == package && f.id == feature) return &f;
    return nullptr;
}

// Takes a null feature, so the result of find() can be passed straight in.
inline Option* find_option(Feature* f, const char* option) {
    if (f)
        for (Option& o : f->options)
            if (o.id == option) return &o;
    return nullptr;
}

inline int feature_count(void*) { return static_cast<int>(stub.features.size()); }

inline int get_feature(void*, int index, ZindelLauncherCModFeature* out) {
    if (index < 0 || index >= feature_count(nullptr)) return 0;
    const Feature& f = stub.features[index];
    put(out->id, f.id);
    put(out->package_id, f.package);
    put(out->name, f.name);
    // Has to follow put(), which would otherwise restore the terminator in the last byte.
    if (f.fill_name) std::memset(out->name, 'N', sizeof out->name);
    put(out->description, f.description);
    out->enabled = f.enabled;
    out->lockable = f.lockable;
    return 1;
}

inline int get_feature_option(void*, const char* package, const char* feature, int index,
                              ZindelLauncherCModOption* out) {
    Feature* f = find(package, feature);
    if (!f || index < 0 || index >= static_cast<int>(f->options.size())) return 0;
    const Option& o = f->options[index];
    put(out->id, o.id);
    put(out->label, o.label);
    put(out->tooltip, o.tooltip);
    put(out->value, o.value);
    out->type = o.type;
    out->min = o.min;
    out->max = o.max;
    out->step = o.step;
    out->choice_count = static_cast<int32_t>(o.choices.size());
    out->disabled = o.disabled;
    return 1;
}

inline int get_choice(void*, const char* package, const char* feature, const char* option, int index,
                      ZindelLauncherCModChoice* out) {
    Option* o = find_option(find(package, feature), option);
    if (!o || index < 0 || index >= static_cast<int>(o->choices.size())) return 0;
    put(out->value, o->choices[index].first);
    put(out->label, o->choices[index].second);
    return 1;
}

inline int set_feature_enabled(void*, const char* package, const char* feature, int enabled) {
    // Logged before the accept check, so refused calls appear in sets too.
    stub.sets.push_back(std::string(package) + "/" + feature + " enabled=" + std::to_string(enabled));
    if (!stub.accept) return 0;
    if (Feature* f = find(package, feature)) f->enabled = enabled != 0;
    return 1;
}

inline int set_feature_option(void*, const char* package, const char* feature, const char* option, const char* value) {
    stub.sets.push_back(std::string(package) + "/" + feature + "/" + option + "=" + value);
    if (!stub.accept) return 0;
    // The text is stored as given, unchecked against min, max or the choices.
    if (Option* o = find_option(find(package, feature), option)) o->value = value;
    return 1;
}

inline int commit(void*, const char* content_path) {
    // A std::string must not be built from a null pointer, so a null path is logged as text.
    stub.commits.push_back(content_path ? content_path : "(null)");
    return stub.commit_ok ? 1 : 0;
}

// The pointer holds only until error is next changed.
inline const char* last_error(void*) { return stub.error.c_str(); }

inline ZindelLauncherCModProvider provider() {
    // Value-initialised, so any callback not assigned below is null.
    ZindelLauncherCModProvider p{};
    p.feature_count = feature_count;
    p.get_feature = get_feature;
    p.get_feature_option = get_feature_option;
    p.get_feature_option_choice = get_choice;
    p.set_feature_enabled = set_feature_enabled;
    p.set_feature_option = set_feature_option;
    p.commit = commit;
    p.last_error = last_error;
    return p;
}

}  // namespace mod_stub
