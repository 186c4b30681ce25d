// Accessory paks of the controller ports: the kind combo of one port, one
// port's pak row under its PLAYER header, and the Dashboard's grid of the
// rows of every port holding a pak with settings of its own.
#include <imgui.h>

#include <cstdio>

#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/controllers/pak_rows.h"
#include "launcher/ui/kit/launcher_kit.h"

const AccessoryPakKind accessory_pak_kinds[2] = {
    {0, "None", nullptr},
    {1, "Transfer Pak", pak_body_transfer},
};

const AccessoryPakKind& accessory_pak_kind_of(const LauncherModel* m, int port) {
    return accessory_pak_kinds[zui_port_has_pak(m, port) ? 1 : 0];
}

void draw_pak_kind_combo(LauncherModel* m, int port, float width) {
    bool has = zui_port_has_pak(m, port);
    ImGui::PushID("pak");
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo("##pakkind", zui_text(has ? "Transfer Pak" : "None"))) {
        // The presence is asked again at the choice, so the current kind changes nothing.
        if (ImGui::Selectable(zui_text("None"), !has) && zui_port_has_pak(m, port)) zui_port_pak_cycle(m, port);
        if (ImGui::Selectable(zui_text("Transfer Pak"), has) && !zui_port_has_pak(m, port)) zui_port_pak_cycle(m, port);
        ImGui::EndCombo();
    }
    ImGui::PopID();
}

void pak_row_title(const LauncherModel* m, int port, char* out, size_t size) {
    if (!out || size == 0) return;
    std::snprintf(out, size, "%s %d - %s", zui_text("PLAYER"), port + 1,
                  zui_text(accessory_pak_kind_of(m, port).label));
    for (char* c = out; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
}

void draw_pak_port_row(LauncherModel* m, const LauncherTheme& t, int port, float width) {
    char outer[16], inner[16];
    std::snprintf(outer, sizeof outer, "pk%d", port);
    std::snprintf(inner, sizeof inner, "pak%d", port);
    begin_transparent_child(outer, ImVec2(width, 0.0f), ZUI_CHILD_AUTO_Y, 0);
    if (begin_transparent_child(inner, ImVec2(width, 0.0f), ZUI_CHILD_BORDER | ZUI_CHILD_AUTO_Y, 0)) {
        ImGui::PushID(port);
        const AccessoryPakKind& k = accessory_pak_kind_of(m, port);
        char title[64];
        pak_row_title(m, port, title, sizeof title);
        draw_section_header(title);
        if (k.body) k.body(m, t, port);
        ImGui::PopID();
    }
    end_transparent_child();
    end_transparent_child();
}

PakGrid pak_grid_layout(int32_t rows, float width, float gap) {
    PakGrid g{1, width};
    if (rows < 1) return g;
    int32_t m = int32_t((gap + width) / (300.0f + gap));
    if (m < 1) m = 1;
    if (m > rows) m = rows;
    g.columns = m;
    g.row_width = (width - float(m - 1) * gap) / float(m);
    if (g.row_width < 1.0f) g.row_width = width;
    return g;
}

void section_draw_tpak(LauncherModel* m, const LauncherTheme& t) {
    int n = zui_port_count(m);
    if (n < 1) return;
    int ports[4];
    int count = 0;
    for (int p = 0; p < n && count < 4; ++p)
        if (accessory_pak_kind_of(m, p).body) ports[count++] = p;
    if (count == 0) return;
    float gap = t.space_md;
    PakGrid g = pak_grid_layout(count, ImGui::GetContentRegionAvail().x, gap);
    for (int k = 0; k < count; ++k) {
        if (k % g.columns != 0)
            ImGui::SameLine(0.0f, gap);
        else if (k > 0)
            ImGui::Dummy(ImVec2(0.0f, gap));
        draw_pak_port_row(m, t, ports[k], g.row_width);
    }
}
