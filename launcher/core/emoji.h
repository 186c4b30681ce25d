// Emoji in launcher texts: the UTF-8 decoding the launcher's text layer relies
// on, emoji clusters and runs, and their pictures. This platform has no
// colour-emoji font backend; only national flags render, from the flag sheet
// (a 26 x 26 grid indexed by the two regional-indicator letters).
#pragma once
#include <cstddef>
#include <cstdint>

// Pixels in the sheet's channel order (red, green, blue, alpha), not
// premultiplied; `rgba` is malloc'ed and owned by the caller until
// emoji_bitmap_free.
struct EmojiBitmap {
    int32_t width;
    int32_t height;
    uint8_t* rgba;
};

// Larger sheets are refused from their header, before any pixel is decoded.
constexpr int64_t FLAG_SHEET_MAX_PIXELS = 16777216;

// One code point from at most `length` bytes; returns the bytes it took (1 for
// a malformed byte, whose code point is U+FFFD). 0 only for an empty text.
size_t emoji_utf8_decode(const char* text, size_t length, uint32_t* code_point);

// Bytes of the emoji cluster the text starts with; 0 when it starts with none.
size_t emoji_cluster_length(const char* text, size_t length);
// The next emoji run (clusters joined by U+200D) at or after `start`.
bool emoji_find_run(const char* text, size_t length, size_t start, size_t* run_start, size_t* run_length);
bool emoji_render_run(const char* run, size_t length, int32_t height, EmojiBitmap* out);
void emoji_bitmap_free(EmojiBitmap* bitmap);

const char* emoji_backend_name();  // "none"
bool emoji_backend_available();    // false
// The absent colour backend's entry points: nothing calls them; they answer
// as a backend that is not there.
int emoji_color_backend_open();
int emoji_color_backend_render(const char* run, size_t length, int32_t height, EmojiBitmap* out);
const char* emoji_color_backend_kind();

// The flag sheet (main thread). A failed load keeps the sheet loaded before.
bool flag_sheet_load(const char* path);
bool flag_sheet_loaded();
bool flag_sheet_has_cell(char a, char b);
// Exactly two regional indicators (8 bytes); the letters come back as 'A'..'Z'.
bool flag_pair_parse(const char* bytes, size_t length, char* a, char* b);
bool flag_render(char a, char b, int32_t height, EmojiBitmap* out);
