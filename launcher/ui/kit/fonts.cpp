// The launcher's fonts and style: the atlas rebuilt at the window's pixel
// density with the Japanese and symbol faces merged in and the cached emoji
// pictures as glyphs; asset paths beside the executable.
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "launcher/core/emoji.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"

namespace {

int32_t g_font_builds = 0;

bool file_exists(const char* path) {
    if (!path || !*path) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

ImVec4 col(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// The faces' characters. The main face brings Latin (with the extended
// letters of names and the euro sign) and the dashes and quotes; the symbols
// face punctuation, arrows, technical signs, enclosed numbers, shapes and
// dingbats; the emoji outlines the pictographs, emoticons and transport signs.
const uint32_t kMainRanges[] = {0x0020, 0x024F, 0x2010, 0x2027, 0x20AC, 0x20AC, 0};
const uint32_t kSymbolRanges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF, 0x25A0,
                                  0x25FF, 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0};
const uint32_t kEmojiRanges[] = {0x1F300, 0x1F5FF, 0x1F600, 0x1F64F, 0x1F680, 0x1F6FF, 0x1F900, 0x1F9FF, 0};

// The atlas keeps pointers to the ranges until its next build.
const std::vector<ImWchar>& atlas_ranges(const uint32_t* ranges) {
    static const std::vector<ImWchar> main = zui_glyph_ranges(kMainRanges);
    static const std::vector<ImWchar> symbols = zui_glyph_ranges(kSymbolRanges);
    static const std::vector<ImWchar> emoji = zui_glyph_ranges(kEmojiRanges);
    return ranges == kMainRanges ? main : ranges == kSymbolRanges ? symbols : emoji;
}

ImFontConfig face_config(bool merge, bool snap) {
    ImFontConfig cfg;
    cfg.MergeMode = merge;
    cfg.OversampleH = 2;
    cfg.OversampleV = 2;
    cfg.PixelSnapH = snap;
    return cfg;
}

bool emoji_backend_reported = false;

}  // namespace

int32_t launcher_font_builds() { return g_font_builds; }

std::string resolve_asset_path(const char* name) {
    std::string n = name ? name : "";
    for (char& c : n)
        if (c == '\\') c = '/';
    bool absolute = !n.empty() && n[0] == '/';
    if (!absolute && n.size() >= 3 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z')) && n[1] == ':' &&
        n[2] == '/')
        absolute = true;
    if (absolute) return n;
    std::string base;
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
        if (std::filesystem::equivalent(preset_path, c, ec) && !ec) return true;
    }
    return false;
}

void theme_apply_style(const LauncherTheme& t) {
    ImGuiStyle s;  // the default values, with the dark colours
    ImGui::StyleColorsDark(&s);
    s.WindowPadding = ImVec2(t.space_lg, t.space_lg);
    s.WindowRounding = t.radius_lg;
    s.ChildRounding = t.radius_lg;
    s.ChildBorderSize = 1.0f;
    s.FrameBorderSize = 1.0f;
    s.FramePadding = ImVec2(t.space_md, t.space_sm);
    s.FrameRounding = t.radius_sm;
    s.GrabRounding = t.radius_sm;
    s.ItemSpacing = ImVec2(t.space_md, t.space_sm);
    ImVec4* c = s.Colors;
    c[ImGuiCol_Text] = col(t.text);
    c[ImGuiCol_TextDisabled] = col(t.text_muted);
    c[ImGuiCol_WindowBg] = col(t.bg);
    for (ImGuiCol k : {ImGuiCol_ChildBg, ImGuiCol_PopupBg, ImGuiCol_ScrollbarBg}) c[k] = col(t.panel);
    for (ImGuiCol k : {ImGuiCol_Border, ImGuiCol_ScrollbarGrab, ImGuiCol_Separator}) c[k] = col(t.border);
    for (ImGuiCol k : {ImGuiCol_FrameBg, ImGuiCol_Button}) c[k] = col(t.control);
    for (ImGuiCol k : {ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_ScrollbarGrabHovered,
                       ImGuiCol_ButtonHovered, ImGuiCol_Header, ImGuiCol_HeaderHovered})
        c[k] = col(t.control_hover);
    for (ImGuiCol k : {ImGuiCol_CheckMark, ImGuiCol_ButtonActive, ImGuiCol_HeaderActive}) c[k] = col(t.accent);
    // This ImGui has no link widget, so accent_alt colours no slot here.
    c[zui_col_nav_cursor] = col(t.focus);
    ImGui::GetStyle() = s;
}

void theme_rebuild_fonts(const LauncherTheme& theme, const char* main_font, const char* japanese_font,
                         const char* symbols_font, const char* emoji_font, float scale) {
    if (!(scale > 0.0f)) scale = 1.0f;
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* atlas = io.Fonts;
    atlas->Clear();
    // The faces are rasterised at the window's pixel density and drawn scaled
    // back to the theme's size (this ImGui has no rasteriser density).
    float base = theme.font_size > 0.0f ? theme.font_size : 16.0f;
    float px = base * scale;
    ImFont* font = nullptr;
    ImFontConfig main_cfg = face_config(false, false);
    if (file_exists(main_font))
        font = atlas->AddFontFromFileTTF(main_font, px, &main_cfg, atlas_ranges(kMainRanges).data());
    if (!font) {
        main_cfg.SizePixels = px;
        font = atlas->AddFontDefault(&main_cfg);
    }
    struct Merged {
        const char* path;
        const ImWchar* ranges;
        bool snap;
    } merged[] = {{japanese_font, atlas->GetGlyphRangesJapanese(), false},
                  {symbols_font, atlas_ranges(kSymbolRanges).data(), true},
                  {emoji_font, atlas_ranges(kEmojiRanges).data(), true}};
    for (const Merged& f : merged) {
        if (!file_exists(f.path) || !f.ranges) continue;  // no file, or no range this ImGui can hold
        ImFontConfig cfg = face_config(true, f.snap);
        atlas->AddFontFromFileTTF(f.path, px, &cfg, f.ranges);
    }
    // The emoji pictures as glyphs one line high, drawn again at a new size.
    int32_t glyph_px = int32_t(px + 0.5f);
    if (glyph_px != emoji_glyph_size) {
        emoji_glyph_size = glyph_px;
        emoji_glyphs_rerender(glyph_px);
    }
    int32_t n = emoji_glyph_count();
    int rect_ids[EMOJI_GLYPH_MAX];
    for (int32_t k = 0; k < n; ++k) {
        int32_t w = 0, h = 0;
        rect_ids[k] = -1;
        if (!emoji_glyph_pixels(k, &w, &h) || w <= 0 || h <= 0) continue;
        rect_ids[k] = atlas->AddCustomRectFontGlyph(font, ImWchar(EMOJI_GLYPH_BASE + uint32_t(k)), w, h,
                                                    float(w) + 1.0f, ImVec2(0.0f, (px - float(h)) * 0.5f));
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
        int32_t rows = h < int32_t(r->Height) ? h : int32_t(r->Height);
        int32_t cols = w < int32_t(r->Width) ? w : int32_t(r->Width);
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(pixels + (size_t(r->Y + y) * size_t(tw) + r->X) * 4, src + size_t(y) * size_t(w) * 4,
                        size_t(cols) * 4);
    }
    emoji_atlas_dirty = false;
    if (!emoji_backend_reported) {
        emoji_backend_reported = true;
        std::fprintf(stderr, "[zui] color emoji backend: %s; flags: %s\n", emoji_backend_name(),
                     flag_sheet_loaded() ? "bundled sheet" : "provider");
    }
    io.FontGlobalScale = 1.0f / scale;
    // The renderer's texture exists only with the GL back end running.
    if (io.BackendRendererUserData) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    theme_apply_style(theme);
    ++g_font_builds;
}
