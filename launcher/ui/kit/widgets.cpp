// The launcher's shared widgets: backdrop, section headers, setting labels,
// the glow button and the large action button, choice cards, cover box,
// fitted images, read-only fields, verdict marks, the three-column meta row,
// left ellipsis and country flags. Texts from outside (names, paths) are drawn
// unformatted; ids come from the caller.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "launcher/core/emoji.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"

namespace {

ImU32 wcol(const LauncherColour& c, float alpha_scale = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alpha_scale));
}

}  // namespace

void draw_backdrop(const LauncherTheme& t) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImVec2 p = vp->Pos, s = vp->Size;
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    float mid = p.y + 0.42f * s.y;
    bg->AddRectFilledMultiColor(p, ImVec2(p.x + s.x, mid), wcol(t.bg), wcol(t.bg), wcol(t.bg_alt), wcol(t.bg_alt));
    bg->AddRectFilledMultiColor(ImVec2(p.x, mid), ImVec2(p.x + s.x, p.y + s.y), wcol(t.bg_alt), wcol(t.bg_alt),
                                wcol(t.bg), wcol(t.bg));
    bg->AddRectFilledMultiColor(p, ImVec2(p.x + s.x, p.y + 90.0f), wcol(t.accent, 0.1f), wcol(t.accent, 0.1f),
                                wcol(t.accent, 0.0f), wcol(t.accent, 0.0f));
    if (t.scanlines) {
        ImDrawList* fg = ImGui::GetForegroundDrawList();
        for (float y = p.y; y < p.y + s.y; y += 3.0f)
            fg->AddRectFilled(ImVec2(p.x, y), ImVec2(p.x + s.x, y + 1.0f), wcol(t.shadow));
    }
}

void draw_section_header(const char* title) {
    const LauncherTheme* t = current_theme;
    LauncherColour ac = t ? t->accent_alt : LauncherColour{1, 1, 1, 1};
    ImVec2 pos = ImGui::GetCursorScreenPos();
    float h = ImGui::GetTextLineHeight();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(ImVec2(pos.x, pos.y + 0.12f * h), ImVec2(pos.x + 3.0f, pos.y + 0.9f * h), wcol(ac), 1.5f);
    float x = pos.x + 10.0f;
    const char* s = zui_text(title ? title : "");
    for (const char* c = s; *c; ++c) {
        char one[2] = {*c, 0};
        dl->AddText(ImVec2(x, pos.y), wcol(ac), one);
        x += ImGui::CalcTextSize(one).x + 2.2f;
    }
    ImGui::Dummy(ImVec2(x - pos.x, h));
    ImGui::Spacing();
}

void draw_row_label(const char* label, const LauncherTheme& t) {
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(t.text_muted.r, t.text_muted.g, t.text_muted.b, t.text_muted.a));
    ImGui::TextUnformatted(zui_text(label ? label : ""));
    ImGui::PopStyleColor();
    ImGui::SameLine(0.0f, t.space_sm);
}

float draw_setting_label(const char* label) {
    const char* s = zui_text(label ? label : "");
    float x = ImGui::GetCursorPosX();
    float avail = ImGui::GetContentRegionAvail().x;
    float lw = ImGui::CalcTextSize(s).x;
    bool beside = avail >= 490.0f && lw <= 240.0f;
    ImGui::PushTextWrapPos(beside ? ImGui::GetCursorPosX() + 250.0f : 0.0f);
    ImGui::TextUnformatted(s);
    ImGui::PopTextWrapPos();
    if (beside) ImGui::SameLine(x + 260.0f);
    float free_w = ImGui::GetContentRegionAvail().x;
    float w = free_w < 230.0f ? (free_w < 1.0f ? 1.0f : free_w) : 230.0f;
    ImGui::SetNextItemWidth(w);
    return w;
}

namespace {

// Colours of the glow button go through the style's alpha, so a disabled
// button (BeginDisabled) is drawn dimmed as a whole.
ImU32 styled(const LauncherColour& c, float alpha_scale = 1.0f) {
    return ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, c.a * alpha_scale));
}

bool glow_button(const LauncherTheme& t, const char* id, const char* label, bool enabled, bool play_mark, ImVec2 size) {
    ImVec2 p = ImGui::GetCursorScreenPos();
    if (!enabled) ImGui::BeginDisabled(true);
    bool pressed = ImGui::InvisibleButton(id, size, ZUI_BUTTON_ENABLE_NAV);
    bool hovered = enabled && ImGui::IsItemHovered(0);
    bool focused = ImGui::IsItemFocused();
    float f = hovered ? 0.16f : 0.1f;
    float r = t.radius_sm;
    ImVec2 q(p.x + size.x, p.y + size.y);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The glow: six filled rings, the innermost the strongest.
    for (int n = 6; n >= 1; --n) {
        float g = 2.0f * float(n);
        dl->AddRectFilled(ImVec2(p.x - g, p.y - g), ImVec2(q.x + g, q.y + g), styled(t.accent, float(7 - n) * f / 6.0f),
                          r + g);
    }
    dl->AddRectFilled(p, q, styled(t.accent_dark), r);
    dl->PushClipRect(p, q, true);
    dl->AddRectFilledMultiColor(p, q, styled(t.accent), styled(t.accent), styled(t.accent_dark), styled(t.accent_dark));
    dl->PopClipRect();
    dl->AddRect(p, q, styled(t.accent, hovered ? 0.9f : 0.5f), r, 0, 1.0f);
    if (focused)
        dl->AddRect(ImVec2(p.x - 2.0f, p.y - 2.0f), ImVec2(q.x + 2.0f, q.y + 2.0f), styled(t.focus), r + 2.0f, 0,
                    t.focus_width);
    const char* text = label ? label : "";
    const char* end = text + std::strlen(text);
    float tw = ImGui::CalcTextSize(text, end).x;
    float lead = play_mark ? 11.0f + 10.0f : 0.0f;
    float x = p.x + (size.x - lead - tw) * 0.5f;
    float yc = p.y + size.y * 0.5f;
    if (play_mark)
        dl->AddTriangleFilled(ImVec2(x, yc - 6.05f), ImVec2(x, yc + 6.05f), ImVec2(x + 11.0f, yc), styled(t.on_accent));
    dl->AddText(ImVec2(x + lead, yc - ImGui::GetFontSize() * 0.5f), styled(t.on_accent), text, end);
    ImGui::LogRenderedText(nullptr, text, end);
    if (!enabled) ImGui::EndDisabled();
    return pressed && enabled;
}

}  // namespace

bool draw_glow_button(const char* id, const char* label, bool enabled, bool play_mark, ImVec2 size) {
    static const LauncherTheme shared = launcher_theme_for(nullptr);
    return glow_button(current_theme ? *current_theme : shared, id, label, enabled, play_mark, size);
}

bool draw_action_button(const char* id, const char* label, const LauncherTheme& t, float width, float height,
                        bool enabled, bool primary) {
    // The large action is the glow button with its play mark.
    if (primary) return glow_button(t, id, label, enabled, true, ImVec2(width, height));
    ImGui::PushID(id);
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImVec2 size(width, height);
    if (!enabled) ImGui::BeginDisabled();
    bool clicked = ImGui::InvisibleButton("##action", size);
    if (!enabled) ImGui::EndDisabled();
    bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    float a = enabled ? 1.0f : 0.45f;
    LauncherColour fill = enabled && hovered ? t.control_hover : t.control;
    ImVec2 q(p.x + width, p.y + height);
    dl->AddRectFilled(p, q, wcol(fill, a), t.radius_lg);
    dl->AddRect(p, q, wcol(t.border, a), t.radius_lg);
    const char* text = label ? label : "";
    ImVec2 ts = ImGui::CalcTextSize(text, nullptr, true);
    ImVec2 at(p.x + (width - ts.x) * 0.5f, p.y + (height - ts.y) * 0.5f);
    dl->AddText(at, wcol(t.text, a), text, ImGui::FindRenderedTextEnd(text));
    ImGui::LogRenderedText(nullptr, text, ImGui::FindRenderedTextEnd(text));
    ImGui::PopID();
    return clicked && enabled;
}

bool draw_mode_card(const char* id, const char* title, const char* text, const LauncherTheme& t, float width,
                    float height, bool enabled, bool primary) {
    if (height <= 0.0f) height = 150.0f;
    ImGui::PushID(id);
    ImVec2 p = ImGui::GetCursorScreenPos();
    float x0 = ImGui::GetCursorPosX();
    bool clicked = ImGui::InvisibleButton("##card", ImVec2(width, height));
    bool lit = ImGui::IsItemHovered() || ImGui::IsItemFocused();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImVec2 q(p.x + width, p.y + height);
    dl->AddRectFilled(p, q, wcol(lit ? t.card : t.panel), 10.0f);
    if (lit)
        dl->AddRect(p, q, wcol(enabled ? t.accent : t.focus), 10.0f, 0, 2.0f);
    else
        dl->AddRect(p, q, wcol(primary && enabled ? t.accent_alt : t.border), 10.0f, 0, 1.0f);
    const char* shown_title = zui_text(title ? title : "");
    dl->AddText(ImVec2(p.x + 20.0f, p.y + 18.0f), wcol(enabled ? t.accent_alt : t.text), shown_title);
    ImGui::LogRenderedText(nullptr, shown_title);
    ImGui::SetCursorScreenPos(ImVec2(p.x + 20.0f, p.y + 50.0f));
    ImGui::PushTextWrapPos(x0 + width - 28.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(t.text_muted.r, t.text_muted.g, t.text_muted.b, t.text_muted.a));
    ImGui::TextUnformatted(zui_text(text ? text : ""));
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + height + 14.0f));
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
    ImGui::PopID();
    // A disabled card is drawn but never reports a click.
    return clicked && enabled;
}

void draw_boxart(const LauncherTexture& tex, float width, float height, const LauncherTheme& t) {
    ImVec2 c = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (tex.id && tex.width > 0 && tex.height > 0) {
        float ih = height, iw = height * float(tex.width) / float(tex.height);
        if (iw > width) {
            iw = width;
            ih = width * float(tex.height) / float(tex.width);
        }
        ImVec2 p(c.x + (width - iw) * 0.5f, c.y);
        dl->AddImageRounded(ImTextureID(uintptr_t(tex.id)), p, ImVec2(p.x + iw, p.y + ih), ImVec2(0, 0), ImVec2(1, 1),
                            IM_COL32_WHITE, 4.0f);
        dl->AddRect(p, ImVec2(p.x + iw, p.y + ih), wcol(t.border), 4.0f, 0, 1.0f);
        ImGui::Dummy(ImVec2(width, ih));
        return;
    }
    float pw = width < 0.72f * height ? width : 0.72f * height;
    ImVec2 p(c.x + (width - pw) * 0.5f, c.y);
    ImVec2 q(p.x + pw, p.y + height);
    dl->AddRectFilled(p, q, wcol(t.card), 6.0f);
    dl->AddRect(p, q, wcol(t.border), 6.0f);
    float b = 0.52f * pw, bh = 1.04f * b;
    ImVec2 bp(p.x + (pw - b) * 0.5f, p.y + (height - bh) * 0.5f);
    dl->AddRectFilled(bp, ImVec2(bp.x + b, bp.y + bh), wcol(t.accent_dark), 0.1f * b);
    for (int k = 0; k < 3; ++k) {
        float sx = bp.x + (0.2f + 0.24f * float(k)) * b;
        dl->AddRectFilled(ImVec2(sx, bp.y - 0.05f * bh), ImVec2(sx + 0.12f * b, bp.y + 0.1f * bh), wcol(t.accent),
                          0.03f * b);
    }
    dl->AddRectFilled(ImVec2(bp.x + 0.16f * b, bp.y + 0.3f * bh), ImVec2(bp.x + b - 0.16f * b, bp.y + bh - 0.16f * bh),
                      wcol(t.panel), 0.04f * b);
    ImGui::Dummy(ImVec2(pw, height));
}

void draw_image_fit(const LauncherTexture& tex, float width, float max_height) {
    ImVec2 p = ImGui::GetCursorScreenPos();
    if (tex.id && tex.width > 0 && tex.height > 0 && width > 0.0f && max_height > 0.0f) {
        float s = std::min(width / float(tex.width), max_height / float(tex.height));
        float w = float(tex.width) * s, h = float(tex.height) * s;
        ImVec2 a(p.x + (width - w) * 0.5f, p.y + (max_height - h) * 0.5f);
        ImGui::GetWindowDrawList()->AddImage(ImTextureID(uintptr_t(tex.id)), a, ImVec2(a.x + w, a.y + h));
    }
    // The box is kept whether or not there is a picture, so the layout does
    // not move when one fails to load.
    ImGui::Dummy(ImVec2(width > 0.0f ? width : 0.0f, max_height > 0.0f ? max_height : 0.0f));
}

void draw_readonly_field(const char* id, char* text, int32_t size, const LauncherTheme& t) {
    if (!text || size <= 0) return;
    ImVec4 frame(t.control.r * 0.65f, t.control.g * 0.65f, t.control.b * 0.65f, t.control.a);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(t.text_muted.r, t.text_muted.g, t.text_muted.b, t.text_muted.a));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, frame);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, frame);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, frame);
    ImGui::InputText(id ? id : "##readonly", text, size_t(size), ImGuiInputTextFlags_ReadOnly);
    ImGui::PopStyleColor(4);
}

void draw_verdict_mark(bool verified, const LauncherTheme& t) {
    float d = ImGui::GetTextLineHeight();
    ImVec2 p = ImGui::GetCursorScreenPos();
    float m = p.y + d * 0.5f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (verified) {
        dl->AddLine(ImVec2(p.x + 0.16f * d, m), ImVec2(p.x + 0.4f * d, m + 0.26f * d), wcol(t.ok), 2.0f);
        dl->AddLine(ImVec2(p.x + 0.4f * d, m + 0.26f * d), ImVec2(p.x + 0.84f * d, m - 0.26f * d), wcol(t.ok), 2.0f);
    } else {
        dl->AddLine(ImVec2(p.x + 0.22f * d, m - 0.24f * d), ImVec2(p.x + 0.78f * d, m + 0.24f * d), wcol(t.warn), 2.0f);
        dl->AddLine(ImVec2(p.x + 0.78f * d, m - 0.24f * d), ImVec2(p.x + 0.22f * d, m + 0.24f * d), wcol(t.warn), 2.0f);
    }
    ImGui::Dummy(ImVec2(d, d));
}

void draw_meta_row(const char* label, const char* value, const LauncherTheme& t, bool with_mark, bool verified) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(t.text_muted.r, t.text_muted.g, t.text_muted.b, t.text_muted.a));
    ImGui::TextUnformatted(zui_text(label ? label : ""));
    ImGui::PopStyleColor();
    ImGui::TableSetColumnIndex(1);
    ImGui::TextUnformatted(value ? value : "");
    ImGui::TableSetColumnIndex(2);
    if (with_mark) draw_verdict_mark(verified, t);
}

void ellipsize_left(const char* text, char* out, size_t out_size, float width) {
    if (!out || out_size == 0) return;
    out[0] = '\0';
    if (!text) return;
    static const char kDots[] = "\xE2\x80\xA6";
    size_t len = std::strlen(text);
    if (ImGui::CalcTextSize(text).x <= width) {
        std::snprintf(out, out_size, "%s", text);
        return;
    }
    // The longest tail, starting on a character boundary, that fits after "…".
    for (size_t start = 1; start <= len; ++start) {
        if ((uint8_t(text[start]) & 0xC0) == 0x80) continue;
        char buf[1024];
        std::snprintf(buf, sizeof buf, "%s%s", kDots, text + start);
        if (ImGui::CalcTextSize(buf).x <= width || start == len) {
            std::snprintf(out, out_size, "%s", start == len ? kDots : buf);
            return;
        }
    }
}

void draw_country_flag(const LauncherTheme& t, const char* code) {
    if (!code || !code[0] || !code[1]) return;
    if (!std::isalpha(uint8_t(code[0])) || !std::isalpha(uint8_t(code[1])) || uint8_t(code[0]) > 0x7F ||
        uint8_t(code[1]) > 0x7F)
        return;
    char a = char(std::toupper(uint8_t(code[0]))), b = char(std::toupper(uint8_t(code[1])));
    bool as_emoji = emoji_backend_available() && std::strcmp(emoji_backend_name(), "directwrite") != 0;
    if (!as_emoji) as_emoji = flag_sheet_has_cell(a, b);
    if (as_emoji) {
        char pair[9];
        char letters[2] = {a, b};
        for (int k = 0; k < 2; ++k) {
            uint32_t cp = 0x1F1E6u + uint32_t(letters[k] - 'A');
            pair[4 * k + 0] = char(0xF0);
            pair[4 * k + 1] = char(0x9F);
            pair[4 * k + 2] = char(0x80 | ((cp >> 6) & 0x3F));
            pair[4 * k + 3] = char(0x80 | (cp & 0x3F));
        }
        pair[8] = '\0';
        char shown[32];
        emoji_text(pair, shown, sizeof shown);
        ImGui::TextUnformatted(shown);
        if (ImGui::IsItemHovered()) {
            char tip[3] = {a, b, 0};
            ImGui::SetTooltip("%s", tip);
        }
    } else {
        char text[5] = {'[', a, b, ']', 0};
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(t.text_muted.r, t.text_muted.g, t.text_muted.b, t.text_muted.a));
        ImGui::TextUnformatted(text);
        ImGui::PopStyleColor();
    }
    ImGui::SameLine(0.0f, 6.0f);
}
