// The Memory Card Manager window: two card panes side by side, the backup
// folders, the status line and the four dialogs. State and every action live
// in launcher/mods/card_manager; this file only draws and forwards clicks.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "launcher/mods/card_manager.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/mods/card_pane.h"
#include "launcher/ui/pickers/picker_requests.h"

namespace {

float measure(const std::string& s) { return ImGui::CalcTextSize(s.c_str()).x; }

// The next popup as wide as `cap` (less a margin on a narrow display), as
// tall as its content: a long path is cut, the wrapped texts wrap.
void cap_next_popup_width(float cap) {
    float w = std::min(ImGui::GetIO().DisplaySize.x - 32.0f, cap);
    ImGui::SetNextWindowSize(ImVec2(std::max(w, 1.0f), 0.0f), ImGuiCond_Always);
}

bool valid_selection(const CardPane& p) {
    return p.selected >= 0 && p.selected < static_cast<int32_t>(p.entries.size());
}

void draw_dialogs() {
    card_manager_ui& m = card_manager();
    if (m.details_open) {
        ImGui::OpenPopup("Save details");
        ImVec2 display = ImGui::GetIO().DisplaySize;
        ImGui::SetNextWindowSize(ImVec2(std::min(display.x - 40, 700.0f), std::min(display.y - 40, 570.0f)),
                                 ImGuiCond_Appearing);
    }
    bool open = true;
    if (ImGui::BeginPopupModal("Save details", &open)) {
        const CardPane& p = m.panes[m.details_pane & 1];
        if (valid_selection(p)) {
            const CardDirEntry& e = p.entries[p.selected];
            ImGui::TextWrapped("%s", e.title.c_str());
            ImGui::Separator();
            ImGui::Text("Memory Card: %d", (m.details_pane & 1) + 1);
            ImGui::Text("Path: %s", p.path.string().c_str());
            ImGui::Text("PS1 file: %s", e.file_name.c_str());
            ImGui::Text("Game ID: %s", e.game_id.c_str());
            ImGui::Text("Region: %s", e.region.c_str());
            ImGui::Text("Size: %zu bytes | %zu blocks | %zu icon frames", static_cast<size_t>(e.size), e.blocks.size(),
                        e.icon_frames.size());
            ImGui::Text("Structure: %s",
                        p.structure_valid ? "Valid chain and directory" : "Card has errors / unsupported features");
            ImGui::TextDisabled("PS1 cards do not store per-save modification dates.");
            if (ImGui::CollapsingHeader("Raw Shift-JIS title (unchanged)")) ImGui::TextUnformatted(e.raw_title.c_str());
        }
        if (ImGui::Button("Close")) m.details_open = false;
        if (!m.details_open) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    if (!open) m.details_open = false;

    CardSaveConfirmation& sc = m.save_confirmation;
    if (sc.requested && !sc.popup_open) {
        ImGui::OpenPopup("Save Card confirmation");
        sc.popup_open = true;
    }
    if (sc.requested || sc.popup_open) cap_next_popup_width(600.0f);
    if (ImGui::BeginPopupModal("Save Card confirmation", nullptr)) {
        ImGui::Text("Save Memory Card %d?", sc.slot + 1);
        ImGui::TextUnformatted((sc.target.empty() ? m.panes[sc.slot & 1].path : sc.target).string().c_str());
        ImGui::TextWrapped(
            "Write this complete card draft after validation and verified backups? Existing Save As targets are never overwritten.");
        if (ImGui::Button("Cancel")) sc.requested = false;
        ImGui::SameLine();
        if (ImGui::Button("Save")) m.confirm_save();
        if (!sc.requested) {
            sc.popup_open = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }

    CardDeleteConfirmation& dc = m.delete_confirmation;
    if (dc.requested && !dc.popup_open) {
        ImGui::OpenPopup("Delete save from draft");
        dc.popup_open = true;
    }
    if (ImGui::BeginPopupModal("Delete save from draft", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("Delete from Memory Card %d draft?", dc.slot + 1);
        ImGui::TextUnformatted(dc.title.c_str());
        ImGui::TextUnformatted(dc.file_name.c_str());
        ImGui::TextUnformatted("The disk file stays unchanged until Save Card.");
        if (ImGui::Button("Cancel")) dc.requested = false;
        ImGui::SameLine();
        if (ImGui::Button("Delete")) m.confirm_delete();
        if (!dc.requested) {
            dc.popup_open = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }

    CardContinuation& c = m.continuation;
    if (c.kind != 0 && !c.popup_open) {
        ImGui::OpenPopup("Unsaved card changes");
        c.popup_open = true;
    }
    if (c.kind != 0 || c.popup_open) cap_next_popup_width(650.0f);
    if (ImGui::BeginPopupModal("Unsaved card changes", nullptr)) {
        if (c.kind != 0) {
            const CardPane& p = m.panes[c.slot & 1];
            ImGui::Text("Memory Card %d has unsaved changes.", (c.slot & 1) + 1);
            ImGui::TextUnformatted(p.path.string().c_str());
            ImGui::TextUnformatted("Save the draft before closing or opening another card?");
            if (ImGui::Button("Keep Editing")) m.keep_editing();
            ImGui::SameLine();
            if (ImGui::Button("Discard Changes")) m.discard_and_continue();
            ImGui::SameLine();
            ImGui::BeginDisabled(!(p.loaded && p.structure_valid && p.writable));
            if (ImGui::Button("Save and Continue")) m.save_and_continue();
            ImGui::EndDisabled();
            if (ImGui::Button("Save As and Continue")) m.save_as_and_continue();
        }
        if (c.kind == 0) {
            c.popup_open = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
}

}  // namespace

void card_manager_draw(LauncherModel* model) {
    card_manager_ui& m = card_manager();
    if (m.manager_open) {
        float s = ImGui::GetFontSize() / 16.0f;
        ImVec2 avail(ImGui::GetIO().DisplaySize.x - 24, ImGui::GetIO().DisplaySize.y - 24);
        ImGui::OpenPopup("Memory Card Manager");
        ImGui::SetNextWindowSizeConstraints(ImVec2(std::min(avail.x, 620 * s), std::min(avail.y, 330 * s)), avail);
        ImGui::SetNextWindowSize(ImVec2(std::min(avail.x, 1280 * s), std::min(avail.y, 840 * s)), ImGuiCond_Appearing);
        bool open = true;
        if (ImGui::BeginPopupModal("Memory Card Manager", &open,
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings)) {
            ImGui::TextUnformatted(
                "Drag or copy saves between card drafts. Disk files change only when you choose Save Card.");
            if (ImGui::CollapsingHeader("Backup locations (required before Save)")) {
                ImGui::TextWrapped(
                    "Choose two folders on distinct local NTFS volumes. Opening cards creates no backups. Existing backup versions are verified and reused.");
                CardServiceState& st = card_service_state();
                for (int which = 0; which < 2; which++) {
                    ImGui::PushID(which);
                    const char* folder = st.handle && st.ops && st.ops->backup_folder
                                             ? st.ops->backup_folder(st.handle, which)
                                             : nullptr;
                    ImGui::Text("%s: %s", which == 0 ? "Primary" : "Secondary",
                                folder && *folder ? folder : "Not configured");
                    if (ImGui::Button("Choose backup folder")) {
                        request_folder_picker(model, "Memory card backup folder", [which](const char* chosen) {
                            if (!chosen || !*chosen) return;
                            try {
                                card_service_call(which == 0 ? CARD_OP_BACKUP_PRIMARY : CARD_OP_BACKUP_SECONDARY, 0, 0,
                                                  0, chosen, false);
                            } catch (const std::exception& e) {
                                card_manager().status = e.what();
                            }
                        });
                    }
                    ImGui::PopID();
                }
            }
            ImGuiStyle& style = ImGui::GetStyle();
            float h = ImGui::GetContentRegionAvail().y - ImGui::GetTextLineHeightWithSpacing() - style.ItemSpacing.y;
            ImGui::BeginChild("cards_canvas", ImVec2(0, h > 70 ? h : 70), false, ImGuiWindowFlags_HorizontalScrollbar);
            float min_w = 560 * s + style.ItemSpacing.x;
            float w = ImGui::GetContentRegionAvail().x;
            float ph = ImGui::GetContentRegionAvail().y;
            if (w < min_w) {
                w = min_w;
                ph -= style.ScrollbarSize;
            }
            if (ph < 60) ph = 60;
            float pw = (w - style.ItemSpacing.x) / 2;
            draw_card_pane(0, pw, ph);
            ImGui::SameLine(0, style.ItemSpacing.x);
            draw_card_pane(1, pw, ph);
            ImGui::EndChild();
            if (!m.status.empty()) {
                ImGui::TextUnformatted(ellipsize_right(m.status, ImGui::GetContentRegionAvail().x, measure).c_str());
                if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", m.status.c_str());
            }
            draw_dialogs();
            if (!m.manager_open) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        if (!open) {
            m.manager_open = true;
            m.continuation = CardContinuation{3, 0, {}, nullptr, false};
            card_manager_resume_pending();
        }
    }
    // This platform has no card-file dialog: a selection queued this frame is
    // answered at once.
    card_manager_serve_selection();
}
