// A card pane of the Memory Card Manager: the draft's file and state, its
// block map and its saves with their animated icons, and the actions on it.
// Only a dropped save reaches the card service from here; every other action
// goes through the manager's operations.
#include "launcher/ui/mods/card_pane.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "launcher/mods/card_manager.h"

namespace {

// Draws one card's pane in two parts: a body sized to what the footer leaves, and a footer row of
// action buttons. Row breaks are worked out by ButtonFlow, first as a dry run that counts the
// footer's rows and later while drawing. State lives in card_manager().panes[slot] and is read
// afresh each frame. An action may change the draft in the middle of a frame, so entries and the
// selection are checked again after actions have run. Drawing a row sets the selection, which the
// slot-only actions then work on.
float measure(const std::string& s) { return ImGui::CalcTextSize(s.c_str()).x; }

// The selected index can outlast the entry it named, so both ends are tested: with 3 entries, 0 to
// 2 pass, while -1 and 3 count as no selection.
bool has_selection(const CardPane& p) { return p.selected >= 0 && p.selected < static_cast<int32_t>(p.entries.size()); }

// A wrap position of 0 means the right edge of the content area. The text goes out unformatted, so
// a percent sign in a message is harmless.
void wrapped(const std::string& text) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
}

void dimmed(const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
}

// Buttons laid out left to right, a new line whenever the next one would
// pass the row's width; each button as wide as its text, at most the row.
struct ButtonFlow {
    float avail;
    float used = 0;
    bool first = true;
    int rows = 0;

    // The dry run and button() both take widths from here, so the two agree on where rows break.
    // The cap keeps a single long label from growing wider than its row.
    float width_of(const char* label) const {
        float w = ImGui::CalcTextSize(label).x + 2 * ImGui::GetStyle().FramePadding.x;
        return std::min(w, avail);
    }
    // Advances the layout; true when the button continues the current line.
    bool advance(float w) {
        float spacing = ImGui::GetStyle().ItemSpacing.x;
        if (!first && used + spacing + w <= avail) {
            used += spacing + w;
            return true;
        }
        used = w;
        first = false;
        rows++;
        return false;
    }
    bool button(const char* label, bool enabled = true) {
        float w = width_of(label);
        // SameLine has to come before the button it places; without it ImGui starts a new line by
        // itself.
        if (advance(w)) ImGui::SameLine();
        ImGui::BeginDisabled(!enabled);
        bool pressed = ImGui::Button(label, ImVec2(w, 0));
        ImGui::EndDisabled();
        return pressed;
    }
};

// The circular arrow drawn into the leading spaces of the refresh button.
void draw_refresh_arrow() {
    // The rectangle is that of the last submitted item, so this must be called directly after the
    // refresh button, before any other item.
    ImVec2 a = ImGui::GetItemRectMin(), z = ImGui::GetItemRectMax();
    float r = 0.27f * ImGui::GetFontSize();
    ImVec2 c(a.x + ImGui::GetStyle().FramePadding.x + ImGui::CalcTextSize("   ").x * 0.5f, (a.y + z.y) * 0.5f);
    ImU32 col = ImGui::GetColorU32(ImGuiCol_Text);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Angles are in radians and grow clockwise on screen because y points down. The arc covers 4.6
    // of about 6.28 radians, which leaves a gap of roughly a quarter turn.
    const float from = -2.1f, to = 2.5f;
    dl->PathArcTo(c, r, from, to, 16);
    dl->PathStroke(col, 0, 1.5f);
    ImVec2 radial(std::cos(to), std::sin(to));
    // The radial turned by a quarter points the way the arc was travelling, so the arrowhead's tip
    // continues the stroke and its base lies across it.
    ImVec2 tangent(-radial.y, radial.x);
    ImVec2 end(c.x + r * radial.x, c.y + r * radial.y);
    float h = r * 0.6f;
    dl->AddTriangleFilled(ImVec2(end.x + tangent.x * h, end.y + tangent.y * h),
                          ImVec2(end.x + radial.x * h * 0.6f, end.y + radial.y * h * 0.6f),
                          ImVec2(end.x - radial.x * h * 0.6f, end.y - radial.y * h * 0.6f), col);
}

void draw_block_map(const CardPane& p) {
    const float gap = 3.0f;
    // 42 is the room taken by 14 gaps of 3 pixels between 15 squares. A width of 342 gives squares
    // of 20; a width of 600 would give 37.2 and is held at 22.
    float side = std::clamp((ImGui::GetContentRegionAvail().x - 42.0f) / 15.0f, 2.0f, 22.0f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImVec2 o = ImGui::GetCursorScreenPos();
    bool window_hovered = ImGui::IsWindowHovered();
    for (int b = 0; b < kCardDataBlocks; b++) {
        ImVec2 a(o.x + b * (side + gap), o.y), z(a.x + side, a.y + side);
        dl->AddRectFilled(a, z, p.used[b] ? IM_COL32(60, 160, 130, 255) : ImGui::GetColorU32(ImGuiCol_FrameBg), 3.0f);
        if (window_hovered && ImGui::IsMouseHoveringRect(a, z))
            ImGui::SetTooltip("Block %d: %s", b + 1, p.used[b] ? "Used" : "Free / deleted");
    }
    // Draw list shapes take no room in the layout, so an empty item of the map's size moves the
    // cursor past them.
    ImGui::Dummy(ImVec2(15 * side + 14 * gap, side));
}

// The save's icon at the current time: each opaque pixel a 2 x 2 square in
// its own colour, runs of one colour on a row drawn as one rectangle.
void draw_icon(ImVec2 o, const CardDirEntry& e) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(o, ImVec2(o.x + 32, o.y + 32), ImGui::GetColorU32(ImGuiCol_FrameBg), 4.0f);
    int f = card_icon_frame(e.icon_frames.size(), ImGui::GetTime());
    // A negative frame index means there is nothing to show, and the empty background stays.
    if (f < 0) return;
    const uint8_t* px = e.icon_frames[f].data();
    auto pixel = [px](int x, int y) {
        uint32_t v;
        // The pixel bytes carry no alignment promise for a 32-bit read, so they are copied out.
        std::memcpy(&v, px + (y * 16 + x) * 4, 4);
        return v;
    };
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16;) {
            uint32_t v = pixel(x, y);
            // Extends the run while the colour stays the same. Pixels 3 to 5 in one colour give
            // end 6 and a rectangle from x + 6 to x + 12. Starting at x + 1 means the loop always
            // moves on.
            int end = x + 1;
            while (end < 16 && pixel(end, y) == v) end++;
            // The top byte is alpha: fully transparent runs are skipped, partly transparent ones
            // are drawn with their own alpha.
            if (v >> 24)
                dl->AddRectFilled(ImVec2(o.x + 2 * x, o.y + 2 * y), ImVec2(o.x + 2 * end, o.y + 2 * y + 2),
                                  IM_COL32(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24));
            x = end;
        }
    }
}

void draw_saves_table(int32_t slot, bool editable, const char* copy_label) {
    card_manager_ui& m = card_manager();
    CardPane& p = m.panes[slot];
    // One text line is kept free below the table for the note shown when a card has no saves. The
    // table is never lower than 90 pixels, even in a short pane.
    float height = std::max(ImGui::GetContentRegionAvail().y - ImGui::GetTextLineHeightWithSpacing(), 90.0f);
    ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_ScrollY;
    // EndTable may only be called when BeginTable returned true, hence the early return.
    if (!ImGui::BeginTable("saves", 3, flags, ImVec2(0, height))) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Icon", ImGuiTableColumnFlags_WidthFixed, 38.0f);
    ImGui::TableSetupColumn("Save / PS1 file", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Blocks", ImGuiTableColumnFlags_WidthFixed, ImGui::CalcTextSize("Blocks").x);
    ImGui::TableHeadersRow();
    // The minimum of 36 keeps the 32 pixel icon inside its row when the font is small.
    float row_height = std::max(2 * ImGui::GetTextLineHeightWithSpacing(), 36.0f);
    for (size_t i = 0; i < p.entries.size(); i++) {
        const int32_t index = static_cast<int32_t>(i);
        ImGui::PushID(index);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        // The cell's corner is taken before the Selectable moves the cursor; the icon is painted
        // there later, on top of the row's highlight.
        ImVec2 cell = ImGui::GetCursorScreenPos();
        if (ImGui::Selectable("##save", p.selected == index,
                              ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap,
                              ImVec2(0, row_height)))
            p.selected = index;
        // The drag source and the context menu both attach to the last item, so they must follow
        // the Selectable with no other item between them.
        if (editable && ImGui::BeginDragDropSource()) {
            CardSavePayload payload{};
            payload.source_slot = slot;
            payload.entry = index;
            // The payload names the save by slot and index instead of holding its data. The
            // generation goes along to tell which state of the draft that index belongs to.
            payload.generation = p.generation;
            ImGui::SetDragDropPayload(kCardSavePayloadType, &payload, sizeof payload);
            ImGui::TextUnformatted(p.entries[i].title.c_str());
            ImGui::Text("Copy %zu block(s)", p.entries[i].blocks.size());
            ImGui::EndDragDropSource();
        }
        if (ImGui::BeginPopupContextItem("save_actions")) {
            // The menu's actions are given only the slot, so the row under the menu has to become
            // the selection before one of them runs.
            p.selected = index;
            if (ImGui::MenuItem(copy_label, nullptr, false, editable)) m.copy_selected(nullptr, slot);
            if (ImGui::MenuItem("Export", nullptr, false, editable)) m.request_export(slot);
            if (ImGui::MenuItem("Delete from draft", nullptr, false, editable)) m.request_delete(slot);
            if (ImGui::MenuItem("Details")) {
                m.details_open = true;
                m.details_pane = slot;
            }
            ImGui::EndPopup();
        }
        // An action above may have refreshed the draft: the row may be gone.
        if (i < p.entries.size()) {
            // The reference is taken only here because a change to the entries by an action would
            // leave an earlier one dangling.
            const CardDirEntry& e = p.entries[i];
            draw_icon(cell, e);
            ImGui::TableSetColumnIndex(1);
            float w = ImGui::GetContentRegionAvail().x;
            ImGui::TextUnformatted(ellipsize_right(e.title, w, measure).c_str());
            dimmed(ellipsize_right(e.file_name, w, measure));
            ImGui::TableSetColumnIndex(2);
            ImGui::Text("%d", static_cast<int>(e.blocks.size()));
        }
        ImGui::PopID();
    }
    ImGui::EndTable();
}

}  // namespace

void draw_card_pane(int32_t slot, float width, float height) {
    // The slot indexes the manager's panes, so other values are turned away before the first
    // access.
    if (slot != 0 && slot != 1) return;
    card_manager_ui& m = card_manager();
    CardPane& p = m.panes[slot];
    const ImGuiStyle& style = ImGui::GetStyle();
    const char* copy_label = slot == 0 ? "Copy to Card 2" : "Copy to Card 1";
    // These labels must stay the same as those of the button row at the end of this function;
    // otherwise the reserved height no longer fits the rows drawn.
    const char* actions[] = {"Export", "Import", copy_label, "Delete", "Details"};

    // Both panes use the same widget names, and the slot keeps their ImGui ids apart.
    ImGui::PushID(slot);
    ImGui::BeginChild("card_pane", ImVec2(width, height), true, ImGuiWindowFlags_NoScrollbar);

    ButtonFlow footer{ImGui::GetContentRegionAvail().x};
    for (const char* label : actions) footer.advance(footer.width_of(label));
    // Two rows at 26 pixels each with a window padding of 8 reserve 2 * 26 + 16 = 68 pixels.
    float footer_height = footer.rows * ImGui::GetFrameHeightWithSpacing() + 2 * style.WindowPadding.y;

    bool editable = p.loaded && p.structure_valid;

    // The height is kept at 1 or more because BeginChild reads zero or a negative height as a
    // request to fill the space left.
    ImGui::BeginChild("card_body", ImVec2(0, std::max(ImGui::GetContentRegionAvail().y - footer_height, 1.0f)));
    ImGui::Text("Memory Card %d%s", slot + 1, p.dirty ? "  * Unsaved changes" : "");
    std::string path = p.path.string();
    std::string name = path.empty() ? std::string("No card selected") : p.path.filename().string();
    ImGui::TextUnformatted(ellipsize_right(name, ImGui::GetContentRegionAvail().x, measure).c_str());
    if (!path.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", path.c_str());

    ButtonFlow buttons{ImGui::GetContentRegionAvail().x};
    if (buttons.button("Open Card")) m.request_open(slot, nullptr);
    // The click is held back until the arrow and tooltip are done, since both refer to the button
    // as the last item. The arrow submits no item of its own, so the hover test still means the
    // button.
    bool refresh = buttons.button("   Refresh");
    draw_refresh_arrow();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Read the card again. No backup is created.");
    if (refresh) m.request_refresh(slot);
    // Writing to the card's own file needs unsaved changes and a writable file. Save Card As needs
    // only an editable draft, so it also serves cards whose file is read-only.
    if (buttons.button("Save Card", p.dirty && editable && p.writable)) m.request_save(slot, false);
    if (buttons.button("Save Card As", editable)) m.request_save(slot, true);

    // A status text replaces the whole card view. With no status and no loaded card, nothing is
    // drawn below the buttons.
    if (!p.status.empty()) {
        wrapped("Unavailable: " + p.status);
    } else if (p.loaded) {
        if (p.formatted)
            ImGui::TextColored(ImVec4(0.35f, 0.85f, 0.55f, 1.0f), "Valid card");
        else
            ImGui::TextColored(ImVec4(1.0f, 0.4f, 0.35f, 1.0f), "Damaged card");
        ImGui::SameLine(0, 0);
        ImGui::Text(" | %d / 15 blocks free", p.free_blocks);
        if (p.read_only) dimmed("Disk file is read-only: use Save Card As.");
        for (const std::string& msg : p.messages) wrapped(msg);
        for (const std::string& msg : p.more_messages) wrapped(msg);
        draw_block_map(p);
        draw_saves_table(slot, editable, copy_label);
        if (p.entries.empty() && p.formatted) dimmed("No saves. Drop a save from the other card here.");
    }
    ImGui::EndChild();
    // After EndChild the whole body is the last item, so a save can be dropped anywhere on it and
    // not just on the table.
    if (editable && ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(kCardSavePayloadType))
            card_manager_drop_save(slot, payload->Data, static_cast<size_t>(payload->DataSize));
        ImGui::EndDragDropTarget();
    }

    // The selection is read again: the body's actions may have changed it.
    bool selection = has_selection(p);
    ButtonFlow row{ImGui::GetContentRegionAvail().x};
    if (row.button("Export", selection && editable)) m.request_export(slot);
    if (row.button("Import", editable)) m.request_import(slot);
    if (row.button(copy_label, selection && editable)) m.copy_selected(nullptr, slot);
    if (row.button("Delete", selection && editable)) m.request_delete(slot);
    // Details asks for a selection but not for an editable draft, so saves on a card with an
    // invalid structure can still be looked at.
    if (row.button("Details", selection)) {
        m.details_open = true;
        m.details_pane = slot;
    }

    ImGui::EndChild();
    ImGui::PopID();
}
