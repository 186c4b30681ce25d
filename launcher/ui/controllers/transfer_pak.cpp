// The Transfer Pak's body in a port's pak row: the pak and cartridge
// pictures, the cartridge's name and what the host found in it, the buttons
// that insert, change or remove it, and the choice of its battery save.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/controllers/pak_rows.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/pickers/picker_requests.h"

namespace {

ImVec4 col(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// The text after the last "/" or "\": paths may come from either kind of system.
const char* file_part(const char* path) {
    const char* part = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\') part = c + 1;
    return part;
}

// Drops a character the buffer's end cut in two, so a shortened text stays
// whole UTF-8 even when it filled its buffer.
void trim_partial_utf8(char* s) {
    size_t n = std::strlen(s);
    size_t lead = n;
    while (lead > 0 && (uint8_t(s[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead == 0) return;
    uint8_t c = uint8_t(s[lead - 1]);
    size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (n - (lead - 1) < want) s[lead - 1] = '\0';
}

void shortened(const char* text, char* out, size_t size, float width) {
    ellipsize_left(text, out, size, width);
    trim_partial_utf8(out);
}

void text_at(ImVec2 at, const char* text, const LauncherColour& colour) {
    ImGui::SetCursorScreenPos(at);
    ImGui::PushStyleColor(ImGuiCol_Text, col(colour));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

}  // namespace

void pak_body_transfer(LauncherModel* m, const LauncherTheme& t, int port) {
    if (!m || port < 0 || port > 3) return;
    float avail = ImGui::GetContentRegionAvail().x;
    float card = std::min(avail, 420.0f);
    float text_w = avail > 420.0f ? 320.0f : std::max(80.0f, avail - 100.0f);
    ImVec2 top = ImGui::GetCursorScreenPos();
    float col_x = top.x + 100.0f;

    const char* rom = m->settings.tpak_rom[port];
    const char* save = m->settings.tpak_save[port];
    bool has_cart = rom[0] != '\0';
    bool valid = m->pak_info_valid[port] != 0;
    const ZindelLauncherCPakInfo& info = m->pak_info[port];

    draw_image_fit(launcher_textures.tpak_empty, 88.0f, 112.0f);
    int picture = (has_cart && valid && info.picture >= 1 && info.picture <= 4) ? info.picture : 0;
    ImGui::SetCursorScreenPos(ImVec2(col_x, top.y));
    draw_image_fit(launcher_textures.carts[picture], 28.0f, 28.0f);

    // Title and detail come from the cartridge and its file name: plain text only.
    char title[128], detail[128], full[256];
    float line_w = text_w - 32.0f;
    if (!has_cart) {
        shortened(zui_text("Empty"), title, sizeof title, line_w);
        shortened(zui_text("No cartridge"), detail, sizeof detail, line_w);
    } else {
        shortened(valid && info.title[0] ? info.title : file_part(rom), title, sizeof title, line_w);
        if (valid && info.detail[0] && info.id[0])
            std::snprintf(full, sizeof full, "%s  \xC2\xB7  ID %s", info.detail, info.id);
        else if (valid && info.detail[0])
            std::snprintf(full, sizeof full, "%s", info.detail);
        else
            std::snprintf(full, sizeof full, "%s", zui_text("No save data"));
        shortened(full, detail, sizeof detail, line_w);
    }
    float line_h = ImGui::GetTextLineHeight();
    text_at(ImVec2(col_x + 32.0f, top.y), title, has_cart ? t.text : t.text_muted);
    text_at(ImVec2(col_x + 32.0f, top.y + line_h), detail, t.text_muted);

    ImGui::SetCursorScreenPos(ImVec2(col_x, top.y + 48.0f));
    char label[96];
    std::snprintf(label, sizeof label, "%s###tpak_cart",
                  zui_text(has_cart ? "Change cartridge..." : "Insert cartridge..."));
    if (ImGui::Button(label, ImVec2(text_w, 28.0f))) {
        request_file_picker(m, "Select Game Boy cartridge", {"*.gb", "*.gbc"}, "Game Boy cartridge (.gb .gbc)",
                            [m, port](const char* path) {
                                if (path && path[0]) zui_set_tpak_rom(m, port, path);
                            });
    }
    if (!has_cart) {
        ImGui::SetCursorScreenPos(ImVec2(top.x, top.y + 112.0f));
        ImGui::Dummy(ImVec2(card, 0.0f));
        return;
    }

    ImGui::SetCursorScreenPos(ImVec2(col_x, top.y + 80.0f));
    if (ImGui::Button(zui_text("Remove"), ImVec2(text_w, 26.0f))) {
        zui_clear_tpak(m, port);
        // Removing the cartridge leaves the pak itself in the controller.
        if (!zui_port_has_pak(m, port)) zui_port_pak_cycle(m, port);
    }

    ImGui::SetCursorScreenPos(ImVec2(top.x, top.y + 112.0f + ImGui::GetStyle().ItemSpacing.y));
    ImGui::TextUnformatted(zui_text("Battery save"));
    char name[160];
    shortened(save[0] ? file_part(save) : zui_text("Default (runtime chooses)"), name, sizeof name, card);
    ImGui::PushStyleColor(ImGuiCol_Text, col(t.text_muted));
    ImGui::TextUnformatted(name);
    ImGui::PopStyleColor();
    float half = card * 0.5f - ImGui::GetStyle().ItemSpacing.x;
    if (ImGui::Button(zui_text("Browse save..."), ImVec2(half, 26.0f))) {
        request_file_picker(m, "Select battery save", {"*.srm"}, "Game Boy battery save (.srm)",
                            [m, port](const char* path) {
                                if (path && path[0]) zui_set_tpak_save(m, port, path);
                            });
    }
    ImGui::SameLine();
    if (ImGui::Button(zui_text("Use default"), ImVec2(half, 26.0f))) zui_set_tpak_save(m, port, "");
}
