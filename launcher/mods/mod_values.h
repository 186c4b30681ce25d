// What the mod screens decide before drawing: search matching, the number
// widget's parsing, snapping and slider decimals, binding texts and their
// labels, the binding capture the frame loop feeds, resource filter patterns
// and file URIs for opening a folder.
#pragma once
// path_to_file_uri lives with the launcher's text helpers.
#include <SDL.h>
#include "launcher/core/launcher_text.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/api/mod_provider.h"

// True when `search` is empty or occurs in `haystack`, both lowered byte by
// byte (ASCII letters only).
bool mod_search_matches(const char* search, const std::string& haystack);
// A feature's haystack: its texts joined by spaces, then its stability tag.
std::string mod_feature_haystack(const ZindelLauncherCModFeature& feature);
bool mod_feature_matches(const char* search, const ZindelLauncherCModFeature& feature);
bool mod_package_matches(const char* search, const ZindelLauncherCModPackage& package);

// The number widget. A text that is not a whole decimal number (or is out of
// range) reads as `min`; an empty text as 0; the result is clamped.
int64_t mod_number_parse(const char* text, int64_t min, int64_t max);
// Clamped to [min, max] and snapped down onto the grid min + k * step (a
// step below 1 counts as 1), without overflow for any 64-bit range.
int64_t mod_number_snap(int64_t value, int64_t min, int64_t max, int64_t step);
// Decimals the scaled slider shows: 10 -> 1, 100 -> 2, 1000 -> 3, 20..199 -> 2.
int mod_scale_decimals(int64_t scale);
// The stored value for a slider position: shown x scale rounded to nearest,
// kept inside [min, max] before it becomes an integer.
int64_t mod_scaled_value(double shown, int64_t scale, int64_t min, int64_t max);

// Binding texts: up to three alternatives joined by ",".
struct ModBindingSlots {
    std::string slot[3];
};
ModBindingSlots mod_binding_split(const char* value);
// Slot 0, then slots 1 and 2 up to the last one that is bound.
std::string mod_binding_join(const ModBindingSlots& slots);
// The button text of one alternative ("Add..." for none or empty).
std::string mod_binding_label(const std::string& slot);

// The one binding capture of the launcher.
struct ModBindCapture {
    uint32_t widget_id = 0;  // ImGui id of the capturing widget; 0 = none
    int32_t slot = 0;
    int32_t last_frame = 0;
    bool allow_wheel = false;
    std::string captured;  // delivered binding text; empty = nothing yet
};
extern ModBindCapture mod_bind_capture;
void mod_bind_capture_reset();
// The frame loop's hook: true when the event was taken by a running capture.
bool mod_bind_capture_event(const SDL_Event& event);

// A resource's filter patterns: the pieces between commas, empty ones dropped.
std::vector<std::string> mod_pattern_split(const char* patterns);

// The URI of an existing folder; false with a reason otherwise.
bool folder_to_file_uri(const char* path, std::string& uri, std::string& error);
