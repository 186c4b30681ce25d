// The launcher's fonts and style: the atlas rebuilt at the window's pixel
// density with the Japanese and symbol faces merged in and the cached emoji
// pictures as glyphs; asset paths beside the executable.
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "launcher/ui/imgui_compat.h"
#include "launcher/ui/launcher_shell.h"

namespace {

// Builds ImGui's font atlas for a given pixel scale, sets the style from a theme and finds files
// beside the executable. A rebuild runs in a fixed order: fonts are added and cells for the emoji
// pictures reserved, the atlas is built, the pictures are copied into its pixels, and only then is
// the texture renewed and the style set. The glyph size and the dirty flag are shared with the
// emoji cache, and the counter here goes up with each finished rebuild.
int32_t g_font_builds = 0;

// With an error code the test does not throw, and a directory does not count as a file. It guards
// the font loader, which asserts on a file it cannot open.
bool file_exists(const char* path) {
    if (!path || !*path) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

ImVec4 col(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// The Japanese face covers kana, the common kanji and full-width forms; the
// symbols face check marks, arrows and dingbats the main face lacks.
const ImWchar kSymbolRanges[] = {0x2010, 0x205E, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x25A0, 0x27BF,
                                 0x2900, 0x2BFF, 0};
// Pairs of first and last character, ended by zero. ImGui keeps the pointer until the atlas is
// built, so the table must live that long.
const ImWchar kLatinRanges[] = {0x0020, 0x024F, 0x2010, 0x2027, 0x20AC, 0x20AC, 0};

}  // namespace

int32_t launcher_font_builds() { return g_font_builds; }

std::string resolve_asset_path(const char* name) {
    std::string n = name ? name : "";
    for (char& c : n)
        if (c == '\\') c = '/';
    bool absolute = !n.empty() && n[0] == '/';
    // A drive letter counts as absolute only with a slash after the colon: "C:/x" is returned as
    // it is, "C:x" goes behind the base path.
    if (!absolute && n.size() >= 3 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z')) && n[1] == ':' &&
        n[2] == '/')
        absolute = true;
    if (absolute) return n;
    std::string base;
    // SDL hands over an allocated string that must be freed, or null; then the base stays empty
    // and the name stays relative.
    if (char* b = SDL_GetBasePath()) {
        base = b;
        SDL_free(b);
    }
    if (!base.empty() && base.back() != '/') base += '/';
    return base + n;
}

bool shader_path_matches(const std::string& preset_path, const char* stored) {
    if (!stored || !*stored) return false;
    std::error_code ec;
    std::string candidates[2] = {stored, resolve_asset_path(stored)};
    for (const std::string& c : candidates) {
        ec.clear();
        // Compares the files themselves, not their spelling, so a relative and an absolute path
        // can match. A missing file counts as different.
        if (std::filesystem::equivalent(preset_path, c, ec) && !ec) return true;
    }
    return false;
}

void theme_apply_style(const LauncherTheme& t) {
    ImGuiStyle& s = ImGui::GetStyle();
    // Starts from ImGui's defaults, so nothing of an earlier theme stays behind.
    s = ImGuiStyle();
    s.WindowRounding = t.radius_lg;
    s.ChildRounding = t.radius_lg;
    s.FrameRounding = t.radius_sm;
    s.PopupRounding = t.radius_sm;
    s.GrabRounding = t.radius_sm;
    s.FramePadding = ImVec2(t.space_md, t.space_sm);
    s.ItemSpacing = ImVec2(t.space_md, t.space_sm);
    s.WindowPadding = ImVec2(t.space_lg, t.space_lg);
    ImVec4* c = s.Colors;
    c[ImGuiCol_Text] = col(t.text);
    c[ImGuiCol_TextDisabled] = col(t.text_muted);
    c[ImGuiCol_WindowBg] = col(t.bg);
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_PopupBg] = col(t.panel);
    c[ImGuiCol_Border] = col(t.border);
    c[ImGuiCol_FrameBg] = col(t.control);
    c[ImGuiCol_FrameBgHovered] = col(t.control_hover);
    c[ImGuiCol_FrameBgActive] = col(t.control_hover);
    c[ImGuiCol_Button] = col(t.control);
    c[ImGuiCol_ButtonHovered] = col(t.control_hover);
    c[ImGuiCol_ButtonActive] = col(t.accent_dark);
    c[ImGuiCol_Header] = col(t.control);
    c[ImGuiCol_HeaderHovered] = col(t.control_hover);
    c[ImGuiCol_HeaderActive] = col(t.accent_dark);
    c[ImGuiCol_CheckMark] = col(t.accent);
    c[ImGuiCol_SliderGrab] = col(t.accent);
    c[ImGuiCol_SliderGrabActive] = col(t.accent_dark);
    c[ImGuiCol_Separator] = col(t.border);
    c[ImGuiCol_NavHighlight] = col(t.focus);
    c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.55f);
    c[ImGuiCol_TitleBg] = col(t.panel);
    c[ImGuiCol_TitleBgActive] = col(t.panel);
}

void theme_rebuild_fonts(const LauncherTheme& theme, const char* main_font, const char* japanese_font,
                         const char* symbols_font, const char* emoji_font, float scale) {
    // Written this way round, the test also catches NaN.
    if (!(scale > 0.0f)) scale = 1.0f;
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* atlas = io.Fonts;
    // Frees the old fonts, so ImFont pointers kept from before are dead; ImGui allows this only
    // outside a frame.
    atlas->Clear();
    float base = theme.font_size > 0.0f ? theme.font_size : 16.0f;
    float px = base * scale;
    ImFont* font = nullptr;
    if (file_exists(main_font)) font = atlas->AddFontFromFileTTF(main_font, px, nullptr, kLatinRanges);
    if (!font) {
        ImFontConfig cfg;
        cfg.SizePixels = px;
        font = atlas->AddFontDefault(&cfg);
    }
    ImFontConfig merge;
    // Merged faces fill the font added last, and a character already present is kept, so the order
    // of the calls is the order of preference.
    merge.MergeMode = true;
    merge.PixelSnapH = true;
    if (file_exists(japanese_font))
        atlas->AddFontFromFileTTF(japanese_font, px, &merge, atlas->GetGlyphRangesJapanese());
    if (file_exists(symbols_font)) atlas->AddFontFromFileTTF(symbols_font, px, &merge, kSymbolRanges);
    if (file_exists(emoji_font)) {
        static const ImWchar kEmojiRanges[] = {0x2600, 0x27BF, 0};
        atlas->AddFontFromFileTTF(emoji_font, px, &merge, kEmojiRanges);
    }
    // Emoji pictures as glyphs: square-ish cells one line high.
    int32_t glyph_px = int32_t(px + 0.5f);
    emoji_glyph_size = glyph_px;
    int32_t n = emoji_glyph_count();
    int rect_ids[EMOJI_GLYPH_MAX];
    for (int32_t k = 0; k < n; ++k) {
        int32_t w = 0, h = 0;
        rect_ids[k] = -1;
        if (!emoji_glyph_pixels(k, &w, &h) || w <= 0 || h <= 0) continue;
        // Cells must be reserved before Build packs the atlas. The offset centres the picture in
        // the line: with px 24 and a height of 20 it sits 2 lower.
        rect_ids[k] = atlas->AddCustomRectFontGlyph(font, ImWchar(EMOJI_GLYPH_BASE + uint32_t(k)), w, h, float(w) + 1.0f,
                                                    ImVec2(0.0f, (px - float(h)) * 0.5f));
    }
    atlas->Build();
    unsigned char* pixels = nullptr;
    int tw = 0, th = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &tw, &th);
    for (int32_t k = 0; k < n && pixels; ++k) {
        if (rect_ids[k] < 0) continue;
        int32_t w = 0, h = 0;
        const uint8_t* src = emoji_glyph_pixels(k, &w, &h);
        const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(rect_ids[k]);
        if (!src || !r || !r->IsPacked()) continue;
        // The atlas is wider than the picture, so each row is copied on its own. With tw 512, X 10
        // and Y 5, row 2 starts at (7 * 512 + 10) * 4 = 14376 bytes.
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(pixels + (size_t(r->Y + y) * size_t(tw) + r->X) * 4, src + size_t(y) * size_t(w) * 4,
                        size_t(w) * 4);
    }
    emoji_atlas_dirty = false;
    // Shrinks the glyphs back to points: a base of 16 at scale 1.5 is built at 24 pixels and laid
    // out as 16 again.
    io.FontGlobalScale = 1.0f / scale;
    // The renderer's texture exists only with the GL back end running.
    if (io.BackendRendererUserData) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    theme_apply_style(theme);
    ++g_font_builds;
}
