// The mod screens' plain decisions: matching, numbers, binding texts, the
// binding capture, patterns and file URIs. Nothing here draws.
#include "launcher/mods/mod_values.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

#include "launcher/core/launcher_text.h"

// Turns text, numbers and SDL events into the values the mod screens work with. Search helpers
// join a feature's or package's texts into one string and look for the needle in it, and the
// number helpers clamp their results to the caller's range. Binding texts are split into three
// slots, labelled and joined again, in the same "key:N", "mouse:N" and "wheel:up" forms that the
// capture produces. The capture is a single global: a nonzero widget_id makes it take events, and
// the first accepted press stays in captured until a reset or until other code takes it.
ModBindCapture mod_bind_capture;

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

bool mod_search_matches(const char* search, const std::string& haystack) {
    // An empty search matches everything, so a list without a filter shows all its entries.
    if (!search || !*search) return true;
    std::string needle(search), hay(haystack);
    for (char& c : needle) c = lower(c);
    for (char& c : hay) c = lower(c);
    return hay.find(needle) != std::string::npos;
}

std::string mod_feature_haystack(const ZindelLauncherCModFeature& f) {
    // Joined one by one so that an empty text still leaves its single space.
    std::string h = f.name;
    // The separating space keeps a match from running across two fields without one: "ab" is not
    // found where one text ends in "a" and the next begins with "b".
    const char* rest[] = {f.id, f.category, f.authors, f.description, f.package_title, f.package_id, f.note};
    for (const char* r : rest) {
        h += ' ';
        h += r;
    }
    if (f.stability == 1) h += std::string(" ") + zui_text("EXPERIMENTAL");
    if (f.stability == 2) h += std::string(" ") + zui_text("DEVELOPER");
    return h;
}

bool mod_feature_matches(const char* search, const ZindelLauncherCModFeature& feature) {
    // Tested here as well, although mod_search_matches does the same, to avoid building the
    // haystack when there is no filter.
    if (!search || !*search) return true;
    return mod_search_matches(search, mod_feature_haystack(feature));
}

bool mod_package_matches(const char* search, const ZindelLauncherCModPackage& p) {
    if (!search || !*search) return true;
    std::string h = p.title;
    h += ' ';
    h += p.id;
    h += ' ';
    h += p.authors;
    h += ' ';
    h += p.description;
    return mod_search_matches(search, h);
}

int64_t mod_number_parse(const char* text, int64_t min, int64_t max) {
    int64_t v = 0;
    if (text && *text) {
        errno = 0;
        char* end = nullptr;
        long long r = std::strtoll(text, &end, 10);
        // The whole text must be consumed: "12x" stops at the x and reads as min rather than 12.
        // An overflowing number also becomes min, not max.
        if (errno == ERANGE || end == text || *end != '\0')
            v = min;
        else
            v = int64_t(r);
    }
    // The clamp also applies to the 0 of an empty text: with a range of 5 to 10 it yields 5.
    if (v > max) v = max;
    if (v < min) v = min;
    return v;
}

int64_t mod_number_snap(int64_t value, int64_t min, int64_t max, int64_t step) {
    if (value > max) value = max;
    if (value < min) value = min;
    uint64_t s = step < 1 ? 1u : uint64_t(step);
    // value >= min, so the distance fits unsigned 64 bits even across the
    // whole signed range, and so does the result of the subtraction.
    uint64_t distance = uint64_t(value) - uint64_t(min);
    // With min 5, step 5 and value 17 the distance is 12, the remainder 2 and the result 15. A max
    // that is off the grid cannot be reached: for 0 to 12 in steps of 5, the value 12 becomes 10.
    return int64_t(uint64_t(value) - distance % s);
}

int mod_scale_decimals(int64_t scale) {
    int n = 0;
    int64_t t;
    do {
        ++n;
        t = scale;
        scale /= 10;
    } while (t > 19);
    return n;
}

int64_t mod_scaled_value(double shown, int64_t scale, int64_t min, int64_t max) {
    // Rounding is needed because the product can fall just short: 0.29 x 100 is slightly below 29
    // in binary and would be cut to 28 by the cast.
    double v = std::nearbyint(shown * double(scale));
    if (std::isnan(v)) return min;
    // Compared as doubles before the cast, because converting a double outside the 64-bit range is
    // undefined. The largest int64_t rounds up to 2^63 as a double, so equality must return max
    // too.
    if (v >= double(max)) return max;
    if (v <= double(min)) return min;
    return int64_t(v);
}

ModBindingSlots mod_binding_split(const char* value) {
    ModBindingSlots s;
    for (std::string& x : s.slot) x = "none";
    const char* p = value ? value : "";
    // Pieces overwrite the "none" defaults, even empty ones: "key:4,,mouse:1" leaves slot 1 empty,
    // and a null or empty value leaves slot 0 empty. A fourth piece is dropped.
    for (int k = 0; k < 3; ++k) {
        const char* comma = std::strchr(p, ',');
        s.slot[k] = comma ? std::string(p, size_t(comma - p)) : std::string(p);
        if (!comma) break;
        p = comma + 1;
    }
    return s;
}

std::string mod_binding_join(const ModBindingSlots& s) {
    int last = 0;
    for (int k = 1; k < 3; ++k)
        if (s.slot[k] != "none") last = k;
    std::string out = s.slot[0];
    // Gaps are written out so that later slots keep their position: "key:4", "none", "mouse:1"
    // becomes "key:4,none,mouse:1", while two trailing "none" slots leave just "key:4".
    for (int k = 1; k <= last; ++k) out += "," + s.slot[k];
    return out;
}

namespace {

// The number after a prefix when the rest is digits only, else -1.
long number_after(const std::string& text, const char* prefix) {
    size_t n = std::strlen(prefix);
    // The limit of four digits keeps the sum far from overflow; a longer number is treated as no
    // match.
    if (text.compare(0, n, prefix) != 0 || text.size() == n || text.size() > n + 4) return -1;
    long v = 0;
    for (size_t i = n; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

}  // namespace

std::string mod_binding_label(const std::string& slot) {
    if (slot.empty() || slot == "none") return "Add...";
    if (slot == "wheel:up") return "Wheel up";
    if (slot == "wheel:down") return "Wheel down";
    static const char* const kMouse[5] = {"Left mouse", "Middle mouse", "Right mouse", "Mouse X1", "Mouse X2"};
    long b = number_after(slot, "mouse:");
    if (b >= 1 && b <= 5) return kMouse[b - 1];
    long k = number_after(slot, "key:");
    if (k >= 1 && k <= 511) {
        // The number is an SDL scancode, so "key:4" is shown as "A". A scancode without a name
        // falls through to the raw slot text.
        const char* name = SDL_GetScancodeName(SDL_Scancode(k));
        if (name && *name) return name;
    }
    return slot;
}

void mod_bind_capture_reset() {
    mod_bind_capture.widget_id = 0;
    mod_bind_capture.slot = 0;
    mod_bind_capture.last_frame = 0;
    mod_bind_capture.allow_wheel = false;
    mod_bind_capture.captured.clear();
}

bool mod_bind_capture_event(const SDL_Event& e) {
    ModBindCapture& c = mod_bind_capture;
    // Without a capturing widget every event is left to the other handlers.
    if (c.widget_id == 0) return false;
    // Losing the focus ends the capture, but the event is not taken, so others still see it.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        mod_bind_capture_reset();
        return false;
    }
    switch (e.type) {
    case SDL_KEYDOWN:
        // Escape cancels and therefore cannot be bound; the reset also discards a press that was
        // already captured.
        if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
            mod_bind_capture_reset();
            return true;
        }
        // Auto-repeat is ignored, so a key still held from before the capture does not bind
        // itself. Ignored keys are still taken, which keeps them from reaching the rest of the
        // launcher.
        if (!e.key.repeat && c.captured.empty() && e.key.keysym.scancode >= 1 && e.key.keysym.scancode <= 511)
            c.captured = "key:" + std::to_string(int(e.key.keysym.scancode));
        return true;
    // The release of a captured key or button is the capture's too: nothing
    // else sees half of a press.
    case SDL_KEYUP:
    case SDL_MOUSEBUTTONUP:
    case SDL_TEXTINPUT: return true;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button >= 1 && e.button.button <= 5) {
            if (c.captured.empty()) c.captured = "mouse:" + std::to_string(int(e.button.button));
            return true;
        }
        return false;
    case SDL_MOUSEWHEEL: {
        // A purely horizontal scroll has y at 0 and names neither direction, so it is passed on.
        if (!c.allow_wheel || e.wheel.y == 0) return false;
        // A flipped wheel reports the turn the other way round; the binding
        // names the turn the user made.
        const int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (c.captured.empty()) c.captured = y > 0 ? "wheel:up" : "wheel:down";
        return true;
    }
    default: return false;
    }
}

std::vector<std::string> mod_pattern_split(const char* patterns) {
    std::vector<std::string> out;
    const char* p = patterns ? patterns : "";
    for (;;) {
        const char* comma = std::strchr(p, ',');
        std::string piece = comma ? std::string(p, size_t(comma - p)) : std::string(p);
        // Dropping empty pieces makes "*.png,,*.dds" two patterns, and a null or empty text an
        // empty list.
        if (!piece.empty()) out.push_back(piece);
        if (!comma) break;
        p = comma + 1;
    }
    return out;
}

bool folder_to_file_uri(const char* path, std::string& uri, std::string& error) {
    // Both outputs are emptied first, so that a failure leaves no URI from an earlier call behind.
    uri.clear();
    error.clear();
    if (!path || !*path) {
        error = "No folder selected.";
        return false;
    }
    try {
        std::filesystem::path abs = std::filesystem::absolute(path);
        std::error_code ec;
        // The error_code form reports a failed lookup with the system's own text, while
        // exceptions, for instance from absolute, are turned into text by the catch below.
        std::filesystem::file_status st = std::filesystem::status(abs, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        if (!std::filesystem::is_directory(st)) {
            error = "The selected folder does not exist.";
            return false;
        }
        uri = path_to_file_uri(abs);
        return true;
    } catch (const std::exception& e) {
        error = std::string("Invalid folder path: ") + e.what();
        return false;
    }
}
