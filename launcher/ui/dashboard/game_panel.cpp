// The Dashboard's game panel: the game's picture (box art, or the cover gallery
// of disc consoles), what is known of the chosen content file, the button that
// picks it with the built-in browser as fall-back, and the BIOS, selection,
// MSU-1 and battery-save rows that belong to the content.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/core/content.h"
#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_text.h"
#include "launcher/core/patch.h"
#include "launcher/ui/dashboard/dashboard.h"
#include "launcher/ui/kit/disc_checklist.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/pickers/content_pickers.h"
#include "launcher/ui/pickers/desktop_picker.h"
#include "launcher/ui/pickers/file_browser.h"
#include "launcher/ui/pickers/picker_requests.h"

namespace {

// Draws the game panel anew on each call, top to bottom, from the launcher model. The height of
// the rows below the picture is estimated first, and the picture gets what is left of
// game_panel_height, which the Dashboard page sets before it draws the panel. Disc consoles page
// through the shared cover_gallery and show a disc checklist; other content gets box art and a
// verdict line. Choosing a file goes through the pickers, which receive a request with the title
// and patterns worked out here.
ImVec4 v4(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

void text_in(const LauncherColour& c, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, v4(c));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

void wrapped_in(const LauncherColour& c, const char* text, float wrap_x) {
    ImGui::PushTextWrapPos(wrap_x);
    text_in(c, text);
    ImGui::PopTextWrapPos();
}

// A button whose text may hold the host's words (the content noun): the id is
// fixed and the text is drawn as it is, never read as a label.
bool text_button(const char* id, const char* text, ImVec2 size) {
    // The position is read before the button is submitted, since Button moves the cursor on to the
    // next item.
    ImVec2 at = ImGui::GetCursorScreenPos();
    bool pressed = ImGui::Button(id, size);
    const char* end = text + std::strlen(text);
    // The false keeps ImGui from cutting the text at a double hash, so the measured width matches
    // what AddText draws.
    ImVec2 ts = ImGui::CalcTextSize(text, end, false);
    // Centres the text from the given size, so both sides must be real lengths, not ImGui's zero
    // or negative automatic ones. In a button 400 wide a text of 100 starts 150 in; a text wider
    // than the button starts at its left edge.
    ImVec2 p(at.x + std::max(0.0f, (size.x - ts.x) * 0.5f), at.y + (size.y - ts.y) * 0.5f);
    ImGui::GetWindowDrawList()->AddText(p, ImGui::GetColorU32(ImGuiCol_Text), text, end);
    // Text put straight into the draw list bypasses ImGui's text log, so it is passed on by hand.
    ImGui::LogRenderedText(nullptr, text, end);
    return pressed;
}

const char* noun_of(const LauncherModel* m) { return m->content_noun && *m->content_noun ? m->content_noun : "ROM"; }

// The host's patterns when it gave some, else the console's.
void content_patterns_of(const LauncherModel* m, const char* const** patterns, int32_t* count, const char** label) {
    *patterns = nullptr;
    *count = 0;
    *label = nullptr;
    // A source counts only with both a list and a positive count, and the label comes from the
    // same source as the patterns. With neither source the caller gets null, zero and null.
    if (m->content_patterns && m->content_pattern_count > 0) {
        *patterns = m->content_patterns;
        *count = m->content_pattern_count;
        *label = m->content_filter_label;
    } else if (m->profile && m->profile->patterns && m->profile->pattern_count > 0) {
        *patterns = m->profile->patterns;
        *count = m->profile->pattern_count;
        *label = m->profile->filter_label;
    }
}

// The last refusal of a chosen content or disc file.
const char* selection_error_of(const LauncherModel* m) { return m->disc_message; }

bool msu1_offer_shown(const LauncherModel* m) { return m->msu1_offer_visible != 0; }

bool save_row_offered(const LauncherModel* m) {
    return m->has_save_file || m->password_text_file || m->password_save_file;
}

// Leaves the cursor below the picture and its counter. The enlarged view is a modal that has to be
// submitted on each frame it is open, so it follows at the end of this same function.
void draw_cover_picture(LauncherModel* m, const LauncherTheme& t, float w, float h) {
    cover_gallery_refresh(m);
    CoverGallery& g = cover_gallery;
    if (g.textures.empty()) {
        if (launcher_textures.boxart.id) {
            draw_boxart(launcher_textures.boxart, w, h, t);
        } else {
            draw_boxart(LauncherTexture{}, w, h, t);
            ImGui::TextDisabled("%s", zui_text("No readable cover images in this folder."));
        }
        return;
    }
    // The index outlives the list, so it goes back to the first picture when the list has become
    // shorter.
    if (g.index >= g.textures.size()) g.index = 0;
    const LauncherTexture& tex = g.textures[g.index];
    size_t n = g.textures.size();
    // Arrow buttons are squares of one frame height, and room is kept for them on both sides only
    // when there is something to page through. With a frame height of 26 the margin is 30, so a
    // width of 400 leaves 340.
    float margin = n > 1 ? ImGui::GetFrameHeight() + 4.0f : 0.0f;
    float box_w = std::max(1.0f, w - 2.0f * margin);
    float pw = box_w, ph = h;
    if (tex.width > 0 && tex.height > 0) {
        // The smaller ratio fits the whole picture without distortion: 1000 by 1000 in a box of
        // 340 by 300 gives a scale of 0.3 and 300 by 300. A texture without a size fills the box.
        float scale = std::min(box_w / float(tex.width), h / float(tex.height));
        pw = float(tex.width) * scale;
        ph = float(tex.height) * scale;
    }
    ImVec2 top = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(top.x + (w - pw) * 0.5f, top.y));
    // The draw list works in screen coordinates, while the layout above uses window ones, so the
    // screen position is noted too.
    ImVec2 at = ImGui::GetCursorScreenPos();
    if (ImGui::InvisibleButton("##enlarge_cover", ImVec2(pw, ph))) {
        g.enlarged = true;
        // The popup is opened and begun in the same window under the same ID stack; otherwise
        // BeginPopupModal below would not find it.
        ImGui::OpenPopup("Cover gallery");
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", zui_text("Click to enlarge"));
    ImGui::GetWindowDrawList()->AddImage(ImTextureID(uintptr_t(tex.id)), at, ImVec2(at.x + pw, at.y + ph));
    if (n > 1) {
        float arrow_y = top.y + ph * 0.5f - ImGui::GetFrameHeight() * 0.5f;
        ImGui::SetCursorPos(ImVec2(top.x, arrow_y));
        // Adding n before taking one away keeps the unsigned index from wrapping below zero: from
        // 0 of 3 it goes to 2.
        if (ImGui::ArrowButton("##cover_previous", ImGuiDir_Left)) g.index = (g.index + n - 1) % n;
        ImGui::SetCursorPos(ImVec2(top.x + w - ImGui::GetFrameHeight(), arrow_y));
        if (ImGui::ArrowButton("##cover_next", ImGuiDir_Right)) g.index = (g.index + 1) % n;
        ImGui::SetCursorPos(ImVec2(top.x, top.y + ph + ImGui::GetStyle().ItemSpacing.y));
        char count[48];
        std::snprintf(count, sizeof count, "%u / %u", unsigned(g.index + 1), unsigned(n));
        ImGui::SetCursorPosX(top.x + (w - ImGui::CalcTextSize(count).x) * 0.5f);
        ImGui::TextDisabled("%s", count);
    } else {
        ImGui::SetCursorPos(ImVec2(top.x, top.y + ph));
        ImGui::Dummy(ImVec2(0.0f, 0.0f));
    }

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowSize(ImVec2(vp->Size.x * 0.8f, vp->Size.y * 0.85f), ImGuiCond_Appearing);
    if (ImGui::BeginPopupModal("Cover gallery", &g.enlarged, ImGuiWindowFlags_NoSavedSettings)) {
        // The arrows may have moved the index since tex was taken, so the picture is looked up
        // again.
        const LauncherTexture& big = g.textures[g.index < n ? g.index : 0];
        ImVec2 room = ImGui::GetContentRegionAvail();
        // Keeps two rows free for the Close button, and at least one point of height so that the
        // scale stays positive.
        room.y = std::max(1.0f, room.y - 2.0f * ImGui::GetFrameHeightWithSpacing());
        float bw = room.x, bh = room.y;
        if (big.width > 0 && big.height > 0) {
            float s = std::min(room.x / float(big.width), room.y / float(big.height));
            bw = float(big.width) * s;
            bh = float(big.height) * s;
        }
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (room.x - bw) * 0.5f);
        ImVec2 p = ImGui::GetCursorScreenPos();
        // InvisibleButton does not accept a zero side, hence the lower limits.
        ImGui::InvisibleButton("##large_cover", ImVec2(std::max(1.0f, bw), std::max(1.0f, bh)));
        ImGui::GetWindowDrawList()->AddImage(ImTextureID(uintptr_t(big.id)), p, ImVec2(p.x + bw, p.y + bh));
        if (ImGui::Button(zui_text("Close"))) {
            g.enlarged = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
}

// The "meta" table: label, value, and room for a mark.
bool begin_meta_table() {
    // The caller may end the table only when this returns true.
    if (!ImGui::BeginTable("meta", 3)) return false;
    ImGui::TableSetupColumn("##label", ImGuiTableColumnFlags_WidthFixed, ImGui::CalcTextSize("Region").x + 24.0f);
    ImGui::TableSetupColumn("##value", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("##mark", ImGuiTableColumnFlags_WidthFixed, ImGui::GetTextLineHeight());
    return true;
}

}  // namespace

// With compact the child takes all the height its parent has left; without it the child follows
// its contents. The Dashboard chooses the value to suit the column the panel stands in.
void draw_game_panel(LauncherModel* m, const LauncherTheme& t, bool compact) {
    if (!m) return;
    bool visible =
        compact ? ImGui::BeginChild("game", ImVec2(0.0f, 0.0f), true) : zui_begin_child_auto_y("game", 0.0f, true);
    if (!visible) {
        // A child that was begun must be ended even when it is not visible, with the end that
        // matches its begin.
        if (compact)
            ImGui::EndChild();
        else
            zui_end_child_auto_y("game");
        return;
    }
    float w = ImGui::GetContentRegionAvail().x;
    // Wrap positions are window coordinates, so the left edge is added to the width.
    float wrap_x = ImGui::GetCursorPosX() + w;
    bool cover = m->profile && m->profile->disc_console == 1;
    bool forced = picker_builtin_forced();
    // The second button appears only when the built-in browser is not forced and the desktop
    // picker has failed or is absent.
    bool builtin_row = !forced && (file_picker_failed || !picker_native_available());
    const char* noun = noun_of(m);
    int discs = zui_disc_count(m);
    const char* selection_error = selection_error_of(m);

    // Estimates what the rows below the picture need. The optional rows drawn later have their
    // share here, so a new row needs one too, or the picture takes its space.
    float reserve = cover ? 372.0f : 198.0f;
    if (discs > 1) reserve += 62.0f;
    if (m->has_save_file) reserve += 96.0f;
    if (m->password_text_file || m->password_save_file) reserve += 96.0f;
    if (zui_bios_unusable(m)) reserve += 110.0f;
    if (msu1_offer_shown(m)) reserve += 198.0f;
    if (builtin_row) reserve += 84.0f;
    if (selection_error[0])
        reserve += ImGui::CalcTextSize(selection_error, nullptr, false, w).y + ImGui::GetStyle().ItemSpacing.y;
    if (!cover && m->identity_message[0])
        reserve += ImGui::CalcTextSize(m->identity_message, nullptr, false, w).y + 40.0f;
    // With a panel height of 600, a vertical padding of 16 and a save file but no covers, 600 - 32
    // - 294 leaves 274. The result can be negative in a low window; below 96 the picture is left
    // out.
    float h = std::min(368.0f, game_panel_height - 2.0f * ImGui::GetStyle().WindowPadding.y - reserve);

    // The picture.
    if (h >= 96.0f) {
        if (cover)
            draw_cover_picture(m, t, w, h);
        else
            draw_boxart(launcher_textures.boxart, w, h, t);
        ImGui::Dummy(ImVec2(0.0f, 10.0f));
    }

    // What is known of the content.
    if (cover) {
        draw_disc_checklist(m, t, w);
        ImGui::Dummy(ImVec2(0.0f, 10.0f));
        if (begin_meta_table()) {
            draw_meta_row("File", m->file_name, t, false, false);
            ImGui::EndTable();
        }
    } else {
        bool verified = zui_rom_verified(m);
        char label[64];
        zui_verdict_label(m, label, sizeof label);
        const char* shown = zui_text(label);
        float mark = ImGui::GetTextLineHeight();
        float line_w = mark + 6.0f + ImGui::CalcTextSize(shown).x;
        // Centres mark, gap and text as one line; the 6 in line_w must equal the gap given to
        // SameLine. In a width of 400 a line of 100 starts 150 in.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (w - line_w) * 0.5f));
        draw_verdict_mark(verified, t);
        ImGui::SameLine(0.0f, 6.0f);
        text_in(verified ? t.ok : t.warn, shown);
        if (m->identity_message[0]) {
            ImGui::Dummy(ImVec2(0.0f, 4.0f));
            wrapped_in(t.text_muted, m->identity_message, wrap_x);
            if (ImGui::SmallButton(zui_text("Copy details"))) {
                char report[2048];
                zui_identity_report(m, report, sizeof report);
                ImGui::SetClipboardText(report);
            }
            // The tooltip belongs to the last item, so nothing may come between it and the button.
            zui_item_tooltip_text(zui_text("Copy this file's checksums and the required ROM"));
        }
        ImGui::Dummy(ImVec2(0.0f, 10.0f));
        if (begin_meta_table()) {
            draw_meta_row("File", m->file_name, t, false, false);
            ImGui::EndTable();
        }
    }
    ImGui::Dummy(ImVec2(0.0f, 12.0f));

    // The content button and the built-in browser.
    if (m->content_locked) {
        ImGui::PushTextWrapPos(wrap_x);
        ImGui::TextDisabled(
            "%s", zui_text("This disc was chosen before the game started. To change it, quit and start again."));
        ImGui::PopTextWrapPos();
    } else {
        int current = zui_disc_current(m);
        // Zero means no number in the label: with the noun ROM and number 2 the English text is
        // "Browse For ROM 2", with a single disc "Browse For ROM".
        int number = discs > 1 ? zui_disc_number(m, current) : 0;
        const char* sbi = m->resolve_sbi ? " / SBI" : "";
        char label[48];
        if (number > 0)
            std::snprintf(label, sizeof label, "%s %s %d%s", zui_text("Browse For"), noun, number, sbi);
        else
            std::snprintf(label, sizeof label, "%s %s%s", zui_text("Browse For"), noun, sbi);
        if (text_button("##content_button", label, ImVec2(w, 34.0f))) {
            char title[96];
            if (number > 0)
                std::snprintf(title, sizeof title, "Select %s %d", noun, number);
            else
                std::snprintf(title, sizeof title, "Select %s%s", noun, sbi);
            const char* const* patterns;
            int32_t count;
            const char* filter;
            content_patterns_of(m, &patterns, &count, &filter);
            request_rom_picker(m, title, patterns, count, filter, false);
        }
        if (builtin_row) {
            if (file_picker_failed)
                wrapped_in(t.text_muted, zui_text("The desktop file picker could not run."), wrap_x);
            else
                wrapped_in(t.text, zui_text("No desktop file picker (zenity/kdialog) found."), wrap_x);
            char builtin[64];
            std::snprintf(builtin, sizeof builtin, "%s %s%s", zui_text("Browse For"), noun, zui_text(" (built-in)"));
            if (text_button("##builtin_button", builtin, ImVec2(w, 28.0f))) {
                char title[96];
                std::snprintf(title, sizeof title, "Select %s", noun);
                const char* const* patterns;
                int32_t count;
                const char* filter;
                content_patterns_of(m, &patterns, &count, &filter);
                FilePickerRequest request;
                build_game_picker_request(request, m, title, patterns, count, filter, false);
                // The callback may run after this function's locals are gone, so it captures only
                // the model pointer, and the model must outlive the request. A null path changes
                // nothing.
                request.on_done = [m](const char* path) {
                    if (path) zui_identify_content(m, path);
                };
                builtin_picker_open(m, request);
            }
        }
    }

    // The BIOS this content needs.
    if (m->bios_label && zui_bios_unusable(m)) {
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        char required[192];
        std::snprintf(required, sizeof required, "%s %s", m->bios_label, zui_text("required"));
        wrapped_in(t.warn, required, wrap_x);
        if (m->bios_message[0]) wrapped_in(t.text_muted, m->bios_message, wrap_x);
        wrapped_in(t.text_muted, zui_text("Select it in Settings > System."), wrap_x);
    }

    // A wrap position of zero means the right edge of the content region.
    if (selection_error[0]) wrapped_in(t.warn, selection_error, 0.0f);

    if (msu1_offer_shown(m)) {
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        ImGui::PushStyleColor(ImGuiCol_ChildBg, v4(t.card));
        ImGui::PushStyleColor(ImGuiCol_Border, v4(t.warn));
        if (zui_begin_child_auto_y("msu1_patch_block", w, true)) {
            float inner = ImGui::GetContentRegionAvail().x;
            text_in(t.warn, zui_text("MSU-1 patch available"));
            const char* offer = m->msu1_title && *m->msu1_title
                                    ? m->msu1_title
                                    : zui_text(
                                          "An MSU-1 patch exists for this game. Patch a copy beside your ROM "
                                          "(the original is never modified)?");
            // Window coordinates start anew inside this child, so the wrap position is built from
            // its own cursor and width, not from wrap_x.
            wrapped_in(t.text_muted, offer, ImGui::GetCursorPosX() + inner);
            ImGui::Dummy(ImVec2(0.0f, 8.0f));
            if (ImGui::Button(zui_text("Patch ROM"), ImVec2(inner, 32.0f))) zui_make_msu1_rom(m);
            ImGui::Dummy(ImVec2(0.0f, t.space_xs));
            if (ImGui::Button(zui_text("Skip (Play Unpatched)"), ImVec2(inner, 32.0f))) zui_skip_msu1_offer(m);
        }
        zui_end_child_auto_y("msu1_patch_block");
        ImGui::PopStyleColor(2);
    }

    if (save_row_offered(m)) {
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        ImGui::PushStyleColor(ImGuiCol_Separator, v4(t.border));
        ImGui::Separator();
        ImGui::PopStyleColor();
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        if (draw_save_row(m, t)) request_save_import(m);
    }

    if (compact)
        ImGui::EndChild();
    else
        zui_end_child_auto_y("game");
}

// This signature has no parameter for the layout, so compact travels in a global that the
// Dashboard sets just before the call.
void section_draw_game(LauncherModel* model, const LauncherTheme& theme) {
    draw_game_panel(model, theme, game_panel_compact);
}
