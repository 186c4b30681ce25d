// The state panel on screen: the save-state browser's slot grid and the rewind
// panel's picture, slider and strip, drawn in the overlay's ImGui frame, and
// the keys and controller buttons that move, save, load, resume and close.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "launcher/ui/kit/imgui_compat.h"
#include "menu/rewind.h"
#include "window/overlay/menu_front_end.h"
#include "window/overlay/state_ui.h"

namespace {

enum Action { NONE, ACCEPT, CANCEL, SAVE, UP, DOWN, LEFT, RIGHT };

Action key_action(SDL_Scancode code) {
    switch (code) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_SPACE:
    case SDL_SCANCODE_KP_ENTER: return ACCEPT;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_BACKSPACE: return CANCEL;
    case SDL_SCANCODE_S: return SAVE;
    case SDL_SCANCODE_UP: return UP;
    case SDL_SCANCODE_DOWN: return DOWN;
    case SDL_SCANCODE_LEFT: return LEFT;
    case SDL_SCANCODE_RIGHT: return RIGHT;
    default: return NONE;
    }
}

Action button_action(int button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return ACCEPT;
    case SDL_CONTROLLER_BUTTON_B: return CANCEL;
    case SDL_CONTROLLER_BUTTON_X: return SAVE;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return RIGHT;
    default: return NONE;
    }
}

double seconds_ago(const RewindEntry* e) {
    return static_cast<double>(state_frame_counter() - e->frame) * state_services().seconds_per_frame;
}

size_t clamped_selection(size_t count) {
    const i32 s = state_panel.rewind_selection;
    return s < 0 ? 0 : static_cast<size_t>(s) >= count ? count - 1 : static_cast<size_t>(s);
}

// Sizes of one frame of the panel: the menu's metrics for this window size.
struct PanelLook {
    RuntimeMenuTheme t;
    float button_h;  // height of the buttons at the bottom
    float footer_h;  // the buttons and the message below them
    float scale;     // of the metrics, below 1 on a small window
};

// The buttons on the panel's bottom line and the message under them.
void draw_buttons_end(const PanelLook& look, bool after_button) {
    if (after_button) ImGui::SameLine();
    if (ImGui::Button("Close", ImVec2(std::min(110.0f, ImGui::GetContentRegionAvail().x), look.button_h)))
        state_panel_close();
    ImGui::TextWrapped("%s", state_panel.message);
}

void draw_browser(const PanelLook& look) {
    StatePanel& p = state_panel;
    ImGui::TextWrapped("Enter / A: load   S / X: save   Escape / B: close");
    ImGui::Separator();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    zui_begin_child_bordered("slots", ImVec2(avail.x, std::max(1.0f, avail.y - look.footer_h)));
    const float width = ImGui::GetContentRegionAvail().x;
    const int columns = std::clamp(static_cast<int>(width / 220.0f), 1, 4);
    p.columns = columns;
    const float gap = 12.0f * look.scale;
    // Whole pixels: every cell and its picture the same size.
    const float cell = std::floor((width - (columns - 1) * gap) / columns);
    const ImVec2 thumb_size(cell, cell * STATE_THUMB_HEIGHT / STATE_THUMB_WIDTH);
    const float label_h = std::max(20.0f * look.scale, ImGui::GetTextLineHeight());
    for (int i = 0; i < STATE_SLOT_COUNT; ++i) {
        if (i % columns != 0) ImGui::SameLine(0.0f, gap);
        const bool selected = i == p.selected_slot;
        ImGui::PushID(i);
        ImGui::BeginGroup();
        char label[32];
        std::snprintf(label, sizeof label, "Slot %02d%s", i + 1, selected ? "  selected" : "");
        if (ImGui::Selectable(label, selected, 0, ImVec2(cell, label_h))) p.selected_slot = i;
        state_thumbnail_draw(&state_slots[i].thumb, thumb_size);
        if (ImGui::IsItemClicked()) p.selected_slot = i;
        if (selected) {
            const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
            // Around the picture, not over its edge.
            ImGui::GetWindowDrawList()->AddRect(ImVec2(lo.x - 2.5f, lo.y - 2.5f), ImVec2(hi.x + 2.5f, hi.y + 2.5f),
                                                IM_COL32(100, 178, 255, 255), 3.0f, 0, 2.0f);
            if (p.scroll_to_selection) ImGui::SetScrollFromPosY((lo.y + hi.y) * 0.5f - ImGui::GetWindowPos().y, 0.5f);
        }
        // The date wraps inside its cell rather than run into the next one.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + cell);
        ImGui::TextUnformatted(state_slots[i].exists ? state_slots[i].time_text : "Empty");
        ImGui::PopTextWrapPos();
        ImGui::EndGroup();
        ImGui::PopID();
    }
    ImGui::EndChild();
    p.scroll_to_selection = 0;
    const float button = std::min((ImGui::GetContentRegionAvail().x - 2.0f * look.t.spacing) / 3.0f, 190.0f);
    if (ImGui::Button("Save slot", ImVec2(button, look.button_h))) state_slot_save();
    ImGui::SameLine();
    if (ImGui::Button("Load slot", ImVec2(button, look.button_h))) state_slot_load();
    draw_buttons_end(look, true);
}

void draw_rewind(const PanelLook& look) {
    StatePanel& p = state_panel;
    const size_t count = rewind_count();
    // Without history there is nothing to choose or resume: only closing works.
    ImGui::TextWrapped(
        "%s", count ? "Left / Right: choose a moment   Enter / A: resume   Escape / B: cancel" : "Escape / B: close");
    ImGui::Separator();
    if (count == 0) {
        ImGui::TextWrapped("%s", rewind_settings.enabled
                                     ? "Play a little longer to build rewind history."
                                     : "Rewind is off. Switch it on in the launcher: Settings, DISPLAY, Rewind.");
        ImGui::Dummy(ImVec2(0.0f, std::max(0.0f, ImGui::GetContentRegionAvail().y - look.footer_h)));
        draw_buttons_end(look, false);
        return;
    }
    size_t selection = clamped_selection(count);
    ImGui::Text("%.1f seconds ago", seconds_ago(rewind_entry(selection)));
    int slider = static_cast<int>(selection);
    ImGui::SetNextItemWidth(-ImGui::CalcTextSize("History").x - look.t.spacing);
    if (ImGui::SliderInt("History", &slider, 0, static_cast<int>(count) - 1, "")) {
        p.rewind_selection = slider;
        selection = clamped_selection(count);
    }
    // The strip below: as many neighbours as their labels leave room for.
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float gap = look.t.spacing;
    const float label_w = std::max(ImGui::CalcTextSize("> 00.00s").x, 48.0f);
    const int shown = std::clamp(static_cast<int>((avail.x + gap) / (label_w + gap)), 1, 5);
    const float cell = std::min((avail.x - (shown - 1) * gap) / shown, 160.0f);
    const float cell_h = cell * STATE_THUMB_HEIGHT / STATE_THUMB_WIDTH;
    const float strip_h = cell_h + ImGui::GetTextLineHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y;
    // The chosen moment takes what the strip and the buttons leave.
    const float picture_h = avail.y - strip_h - look.footer_h - ImGui::GetStyle().ItemSpacing.y;
    const float w = std::min(picture_h * STATE_THUMB_WIDTH / STATE_THUMB_HEIGHT, avail.x);
    if (w >= 16.0f)
        state_thumbnail_draw(&rewind_entry(selection)->thumb, ImVec2(w, w * STATE_THUMB_HEIGHT / STATE_THUMB_WIDTH));
    const size_t n = static_cast<size_t>(shown);
    size_t first = selection >= n / 2 ? selection - n / 2 : 0;
    if (first + n > count) first = count > n ? count - n : 0;
    const size_t end = std::min(count, first + n);
    for (size_t j = first; j < end; ++j) {
        if (j > first) ImGui::SameLine(0.0f, gap);
        RewindEntry* e = rewind_entry(j);
        ImGui::PushID(static_cast<int>(j));
        ImGui::BeginGroup();
        state_thumbnail_draw(&e->thumb, ImVec2(cell, cell_h));
        if (ImGui::IsItemClicked()) p.rewind_selection = static_cast<i32>(j);
        // Hundredths: moments a few frames apart have labels of their own.
        ImGui::Text("%s%.2fs", j == selection ? "> " : "", seconds_ago(e));
        ImGui::EndGroup();
        ImGui::PopID();
    }
    if (ImGui::Button("Resume here", ImVec2(std::min(190.0f, 0.6f * avail.x), look.button_h))) rewind_resume_selected();
    draw_buttons_end(look, true);
}

}  // namespace

void state_panel_handle_event(const SDL_Event* event) {
    StatePanel& p = state_panel;
    if (!event || p.panel == STATE_PANEL_CLOSED) return;
    Action action = NONE;
    if (event->type == SDL_KEYDOWN) {
        action = key_action(event->key.keysym.scancode);
        // Only the arrows repeat: a held Return must not load twice.
        if (event->key.repeat && action != UP && action != DOWN && action != LEFT && action != RIGHT) action = NONE;
    } else if (event->type == SDL_CONTROLLERBUTTONDOWN && event->cbutton.button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
        action = button_action(event->cbutton.button);
    }
    const bool browser = p.panel == STATE_PANEL_BROWSER;
    switch (action) {
    case ACCEPT: browser ? state_slot_load() : rewind_resume_selected(); break;
    case CANCEL: state_panel_close(); break;
    case SAVE:
        if (browser) state_slot_save();
        break;
    case UP: state_panel_move(browser ? -p.columns : -1); break;
    case DOWN: state_panel_move(browser ? p.columns : 1); break;
    case LEFT: state_panel_move(-1); break;
    case RIGHT: state_panel_move(1); break;
    case NONE: break;
    }
}

void state_panel_draw() {
    StatePanel& p = state_panel;
    if (p.panel == STATE_PANEL_CLOSED) return;
    ImFont* font = state_ui_font();
    if (font) ImGui::PushFont(font);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 work = viewport->WorkSize;
    // The menu's colours and metrics, shrunk with the window as the menu's are.
    PanelLook look;
    RuntimeMenuTheme theme;
    runtime_menu_theme(&theme, "nes");
    RuntimeMenuLayout layout;
    if (!runtime_menu_layout(&theme, 0, work.x, work.y, &layout)) {
        layout.theme = theme;
        layout.scale = layout.font_scale = 1.0f;
    }
    look.t = layout.theme;
    look.scale = layout.scale;
    const RuntimeMenuTheme& t = look.t;
    ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + work.x * 0.5f, viewport->WorkPos.y + work.y * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(std::min(0.96f * work.x, 1200.0f), 0.94f * work.y), ImGuiCond_Always);
    auto c = [](const float* v) { return ImVec4(v[0], v[1], v[2], v[3]); };
    ImGui::PushStyleColor(ImGuiCol_WindowBg, c(t.window_bg));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, c(t.panel_bg));
    ImGui::PushStyleColor(ImGuiCol_TitleBg, c(t.panel_bg));
    ImGui::PushStyleColor(ImGuiCol_TitleBgActive, c(t.panel_bg));
    ImGui::PushStyleColor(ImGuiCol_Border, c(t.border));
    ImGui::PushStyleColor(ImGuiCol_Separator, c(t.border));
    ImGui::PushStyleColor(ImGuiCol_Text, c(t.text));
    ImGui::PushStyleColor(ImGuiCol_Header, c(t.selection));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, c(t.hover));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, c(t.pressed));
    ImGui::PushStyleColor(ImGuiCol_Button, c(t.button));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, c(t.selection));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, c(t.pressed));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, c(t.panel_bg));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, c(t.hover));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, c(t.selection));
    ImGui::PushStyleColor(ImGuiCol_SliderGrab, c(t.accent));
    ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, c(t.pressed));
    constexpr int kColours = 18;
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, t.rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(t.padding * 0.5f, t.padding * 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(t.spacing, t.spacing * 0.75f));
    constexpr int kStyles = 3;
    const bool browser = p.panel == STATE_PANEL_BROWSER;
    bool open = true;
    if (ImGui::Begin(browser ? "Save states" : "Rewind", &open,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse)) {
        if (layout.font_scale < 1.0f) ImGui::SetWindowFontScale(layout.font_scale);
        look.button_h = std::max(ImGui::GetFrameHeight(), 36.0f * layout.scale);
        const float message_h =
            ImGui::CalcTextSize(p.message[0] ? p.message : " ", nullptr, false, ImGui::GetContentRegionAvail().x).y;
        look.footer_h = look.button_h + message_h + 3.0f * ImGui::GetStyle().ItemSpacing.y;
        if (browser)
            draw_browser(look);
        else
            draw_rewind(look);
    }
    ImGui::End();
    if (!open) p.panel = STATE_PANEL_CLOSED;  // the window's own close button: no message
    ImGui::PopStyleVar(kStyles);
    ImGui::PopStyleColor(kColours);
    if (font) ImGui::PopFont();
}
