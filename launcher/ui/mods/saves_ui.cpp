// The SAVES section: the memory-card manager's button, the grid of card
// slot cells, or the kit's battery-save row. Figures and actions come from
// launcher/mods/saves_section; this file only draws.
#include <imgui.h>

#include <cstdio>
#include <string>

#include "launcher/core/content.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_text.h"
#include "launcher/mods/card_manager.h"
#include "launcher/mods/saves_section.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/mods/mods_ui.h"
#include "launcher/ui/mods/saves_ui.h"
#include "launcher/ui/pickers/picker_requests.h"

namespace {

ImVec4 colour(const LauncherTheme& t, int k) {
    const LauncherColour& c = launcher_theme_colour(t, k);
    return ImVec4(c.r, c.g, c.b, c.a);
}

ImU32 colour_u32(const LauncherTheme& t, int k) { return ImGui::GetColorU32(colour(t, k)); }

void dim_text(const LauncherTheme& t, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour(t, 12));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

}  // namespace

void draw_memcard_slot(LauncherModel* model, const LauncherTheme& theme, int32_t slot, bool fill) {
    ImGui::PushID(slot);
    const LauncherTexture& tex = launcher_textures.memcard;
    float ratio = tex.id && tex.height > 0 ? static_cast<float>(tex.width) / tex.height : 0;
    ImVec2 avail = ImGui::GetContentRegionAvail();
    // The fill layout (the section was asked to fill the rest of the column):
    // the picture grows with the cell and the buttons sit at its bottom.
    MemcardSlotLayout l = memcard_slot_layout(zui_memcard_block_mask(model, slot), fill, avail.x, avail.y, ratio);
    bool enabled = model->settings.memory_card_enabled[slot] != 0;
    ImVec2 top = ImGui::GetCursorPos();
    if (tex.id)
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(tex.id)),
                     ImVec2(l.picture_width, l.picture_height));
    else
        ImGui::Dummy(ImVec2(l.picture_width, l.picture_height));
    float x = top.x + l.picture_width + 14;
    ImGui::SetCursorPos(ImVec2(x, top.y));
    bool on = enabled;
    if (ImGui::Checkbox("Enabled", &on)) zui_toggle_memcard_slot(model, slot);
    ImGui::SetCursorPos(ImVec2(x, top.y + ImGui::GetFrameHeight() + 10));
    std::string name = memcard_slot_name(model->settings.memory_card_path[slot], slot, zui_text("Memory Card"));
    ImGui::PushStyleColor(ImGuiCol_Text, colour(theme, enabled ? 7 : 12));
    ImGui::TextUnformatted(name.c_str());
    ImGui::PopStyleColor();
    ImGui::SetCursorPos(ImVec2(x, top.y + ImGui::GetFrameHeight() + 10 + ImGui::GetTextLineHeight() + 6));
    char used[16];
    std::snprintf(used, sizeof used, "%d / 15", l.used);
    dim_text(theme, used);

    ImGui::SetCursorPos(ImVec2(top.x, top.y + l.picture_height + 14));
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * (enabled ? 1.0f : 0.4f));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImVec2 p = ImGui::GetCursorScreenPos();
    uint16_t mask = zui_memcard_block_mask(model, slot);
    for (int b = 0; b < 15; b++) {
        ImVec2 a(p.x + b * (l.block_side + 4), p.y);
        ImVec2 z(a.x + l.block_side, a.y + l.block_side);
        dl->AddRectFilled(a, z, colour_u32(theme, (mask >> b) & 1 ? 7 : 4), 3);
        dl->AddRect(a, z, colour_u32(theme, 6), 3, 0, 1);
    }
    ImGui::Dummy(ImVec2(15 * l.block_side + 56, l.block_side));
    if (fill) {
        // The gap is the room left above the buttons, so no item spacing is added to it.
        float room = ImGui::GetContentRegionAvail().y - 32.0f;
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (room > 16.0f ? room : 16.0f));
    } else {
        ImGui::Dummy(ImVec2(0, 16));
    }
    const float gap = launcher_theme_spacing(theme, 1);
    float bw = (ImGui::GetContentRegionAvail().x - gap) * 0.5f;
    if (ImGui::Button(zui_text("Browse"), ImVec2(bw, 32))) {
        request_file_picker(model, "Select memory card image", {"*.mcd", "*.mcr", "*.mc"},
                            "PS1 memory card (.mcd .mcr .mc)", [model, slot](const char* chosen) {
                                if (chosen && *chosen) zui_set_memcard_path(model, slot, chosen);
                            });
    }
    ImGui::SameLine(0, gap);
    if (ImGui::Button(zui_text("New"), ImVec2(bw, 32))) {
        FilePickerRequest req;
        req.kind = 1;
        req.title = "Create new memory card";
        req.filters = {"*.mcd", "*.mcr", "*.mc"};
        req.filter_label = "PS1 memory card (.mcd)";
        req.on_done = [model, slot](const char* chosen) {
            if (chosen && *chosen) zui_create_memcard(model, slot, chosen);
        };
        run_file_picker(model, req);
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
}

void section_draw_save(LauncherModel* model, const LauncherTheme& theme) {
    section_draw_save_placed(model, theme, LauncherSectionLayout{});
}

void section_draw_save_placed(LauncherModel* model, const LauncherTheme& theme, const LauncherSectionLayout& layout) {
    if (!model) return;
    const float gap = launcher_theme_spacing(theme, 1);
    const bool game_running = launcher_shell().game_running != 0;
    if (card_service_usable(model->card_service)) {
        ImGui::BeginDisabled(game_running);
        if (ImGui::Button("Open Memory Card Manager") && !game_running) {
            const LauncherSettings& s = model->settings;
            card_manager_open(model, s.memory_card_path[0], s.memory_card_path[1]);
        }
        ImGui::EndDisabled();
        if (game_running && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("Close the game before editing memory cards.");
        ImGui::Spacing();
    }
    if (!model->profile || model->profile->card_slots <= 0) {
        // The installed ImGui cannot size a child to its content: room for the
        // header, the password line and the save line.
        float h = ImGui::GetFrameHeightWithSpacing() + 2 * 34 + 4 + 2 * ImGui::GetStyle().WindowPadding.y;
        ImGui::BeginChild("save", ImVec2(0, h), true);
        draw_section_header(zui_text("SAVES"));
        if (draw_save_row(model, theme)) request_save_import(model);
        ImGui::EndChild();
        return;
    }
    SaveGridLayout g = save_grid_layout(model, model->quick_mods_offered != 0, ImGui::GetContentRegionAvail().x, gap);
    // Asked by the main page to fill the rest of its column: slot cells as
    // tall as the room left, when there is a useful amount of it.
    const float room = ImGui::GetContentRegionAvail().y;
    const bool fill = layout.fill_height && room > 180.0f;
    for (int i = 0; i < g.cells; i++) {
        if (i % g.columns != 0)
            ImGui::SameLine(0, gap);
        else if (i > 0)
            ImGui::Dummy(ImVec2(0, gap));
        char outer[16], inner[16];
        std::snprintf(outer, sizeof outer, "mcc%d", i);
        std::snprintf(inner, sizeof inner, "mcp%d", i);
        const bool slot = i < g.slots;
        // A slot cell: picture, strip and buttons (the installed ImGui cannot
        // size a child to its content, so this is the content's height).
        float height = slot ? (fill ? room : 108 + 14 + 18 + 16 + 32 + 40) : 250.0f;
        ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
        ImGui::BeginChild(outer, ImVec2(g.cell_width, height), false);
        ImGui::PopStyleColor();
        ImGuiWindowFlags inner_flags =
            slot && fill ? ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse : 0;
        ImGui::BeginChild(inner, ImVec2(0, 0), true, inner_flags);
        if (slot)
            draw_memcard_slot(model, theme, i, fill);
        else
            draw_quick_mods(model);
        ImGui::EndChild();
        ImGui::EndChild();
    }
}
