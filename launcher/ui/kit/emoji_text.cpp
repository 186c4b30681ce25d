// Emoji runs in names and chat as single glyphs: each run that renders as a
// picture gets one private-use character (U+E000 + its place in the cache,
// since the UI library's characters are 16 bits wide); the next font rebuild
// puts the pictures into the atlas. Runs that fail are remembered as failed.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "launcher/core/emoji.h"
#include "launcher/ui/kit/launcher_kit.h"

namespace {

struct EmojiGlyph {
    std::string sequence;
    uint32_t codepoint;
    int32_t width;
    int32_t height;
    std::vector<uint8_t> rgba;
    bool ok;
    int32_t atlas_rect;
};

std::vector<EmojiGlyph> emoji_glyphs;
std::unordered_map<std::string, size_t> emoji_glyph_index;
int64_t emoji_glyph_bytes = 0;

size_t utf8_encode(uint32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

uint32_t replacement_for(const char* run, size_t length) {
    if (emoji_glyph_size <= 0) return 0;
    std::string key(run, length);
    auto it = emoji_glyph_index.find(key);
    if (it != emoji_glyph_index.end()) {
        const EmojiGlyph& g = emoji_glyphs[it->second];
        return g.ok ? g.codepoint : 0;
    }
    if (emoji_glyphs.size() >= size_t(EMOJI_GLYPH_MAX) || emoji_glyph_bytes > EMOJI_GLYPH_BYTES_MAX) return 0;
    EmojiGlyph g{};
    g.sequence = key;
    g.codepoint = EMOJI_GLYPH_BASE + uint32_t(emoji_glyphs.size());
    g.atlas_rect = -1;
    EmojiBitmap bmp{};
    if (emoji_render_run(run, length, emoji_glyph_size, &bmp) && bmp.rgba && bmp.width > 0 && bmp.height > 0) {
        size_t bytes = size_t(bmp.width) * size_t(bmp.height) * 4;
        g.rgba.assign(bmp.rgba, bmp.rgba + bytes);
        g.width = bmp.width;
        g.height = bmp.height;
        g.ok = true;
        emoji_atlas_dirty = true;
        emoji_glyph_bytes += int64_t(bytes);
    }
    emoji_bitmap_free(&bmp);
    emoji_glyph_index.emplace(key, emoji_glyphs.size());
    emoji_glyphs.push_back(std::move(g));
    return emoji_glyphs.back().ok ? emoji_glyphs.back().codepoint : 0;
}

// Copies as much of [src, src+n) as fits before the terminator.
void copy_some(char* out, size_t out_size, size_t* written, const char* src, size_t n) {
    size_t room = out_size - 1 - *written;
    if (n > room) n = room;
    std::memcpy(out + *written, src, n);
    *written += n;
}

}  // namespace

int32_t emoji_glyph_size = 0;
bool emoji_atlas_dirty = false;

int32_t emoji_glyph_count() { return int32_t(emoji_glyphs.size()); }

const uint8_t* emoji_glyph_pixels(int32_t k, int32_t* width, int32_t* height) {
    if (k < 0 || size_t(k) >= emoji_glyphs.size() || !emoji_glyphs[size_t(k)].ok) return nullptr;
    const EmojiGlyph& g = emoji_glyphs[size_t(k)];
    if (width) *width = g.width;
    if (height) *height = g.height;
    return g.rgba.data();
}

void emoji_glyphs_rerender(int32_t height) {
    emoji_glyph_bytes = 0;
    for (EmojiGlyph& g : emoji_glyphs) {
        g.rgba.clear();
        g.rgba.shrink_to_fit();
        g.width = g.height = 0;
        g.ok = false;
        if (emoji_glyph_bytes > EMOJI_GLYPH_BYTES_MAX) continue;
        EmojiBitmap bmp{};
        if (emoji_render_run(g.sequence.data(), g.sequence.size(), height, &bmp) && bmp.rgba && bmp.width > 0 &&
            bmp.height > 0) {
            size_t bytes = size_t(bmp.width) * size_t(bmp.height) * 4;
            g.rgba.assign(bmp.rgba, bmp.rgba + bytes);
            g.width = bmp.width;
            g.height = bmp.height;
            g.ok = true;
            emoji_glyph_bytes += int64_t(bytes);
        }
        emoji_bitmap_free(&bmp);
    }
}

void emoji_glyph_cache_reset_for_tests() {
    emoji_glyphs.clear();
    emoji_glyph_index.clear();
    emoji_glyph_bytes = 0;
    emoji_atlas_dirty = false;
}

void emoji_text(const char* text, char* out, size_t out_size) {
    if (!out || out_size == 0) return;
    out[0] = '\0';
    if (!text || !*text) return;
    size_t len = std::strlen(text);
    size_t written = 0;
    size_t p = 0;
    while (p < len && written + 1 < out_size) {
        size_t rs = 0, rl = 0;
        if (!emoji_find_run(text, len, p, &rs, &rl)) {
            copy_some(out, out_size, &written, text + p, len - p);
            break;
        }
        if (rs > p) copy_some(out, out_size, &written, text + p, rs - p);
        if (rs >= len || rl == 0) break;
        uint32_t r = replacement_for(text + rs, rl);
        if (r) {
            char enc[4];
            size_t n = utf8_encode(r, enc);
            if (written + n >= out_size) break;
            std::memcpy(out + written, enc, n);
            written += n;
        } else {
            copy_some(out, out_size, &written, text + rs, rl);
        }
        p = rs + rl;
    }
    out[written] = '\0';
}

void emoji_text_restore(const char* text, char* out, size_t out_size) {
    if (!out || out_size == 0) return;
    out[0] = '\0';
    if (!text) return;
    size_t len = std::strlen(text);
    size_t written = 0;
    size_t p = 0;
    while (p < len && written + 1 < out_size) {
        uint32_t cp = 0;
        size_t n = emoji_utf8_decode(text + p, len - p, &cp);
        if (n == 0) break;
        size_t k = cp - EMOJI_GLYPH_BASE;
        if (cp >= EMOJI_GLYPH_BASE && k < emoji_glyphs.size()) {
            const std::string& s = emoji_glyphs[k].sequence;
            // A sequence that does not fit whole is left out whole.
            if (written + s.size() >= out_size) break;
            std::memcpy(out + written, s.data(), s.size());
            written += s.size();
        } else {
            if (written + n >= out_size) break;
            std::memcpy(out + written, text + p, n);
            written += n;
        }
        p += n;
    }
    out[written] = '\0';
}
