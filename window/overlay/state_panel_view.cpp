// The state panel on screen: the save-state browser's slot grid and the rewind
// panel's picture, slider and strip, drawn in the overlay's ImGui frame, and
// the keys and controller buttons that move, save, load, resume and close.
#include <algorithm>
#include <cstdio>

#include "launcher/ui/kit/imgui_compat.h"
#include "menu/rewind.h"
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

// The panel's sizes at full scale shrink with a window too small for them (the
// smallest the game opens is 240x224): its text, its buttons and the grid's
// pictures, so that a row of slots and every button fit whole.
float panel_scale = 1.0f;

float scaled(float size) { return size * panel_scale; }

// A button's width: `wanted` where there is room for it, never less than its
// label's, which is always shown whole.
float button_width(const char* label, float wanted) {
    return std::max(wanted, ImGui::CalcTextSize(label).x + 2.0f * ImGui::GetStyle().FramePadding.x);
}

float button_height() { return std::max(ImGui::GetFrameHeight(), scaled(36.0f)); }

bool panel_button(const char* label, float wanted) {
    return ImGui::Button(label, ImVec2(button_width(label, wanted), button_height()));
}

// The next item on the line of the last one when `width` fits there, else on
// a line of its own.
void beside_if_it_fits(float width) {
    ImGui::SameLine();
    if (ImGui::GetContentRegionAvail().x < width) ImGui::NewLine();
}

// The height the lines under the grid take: the buttons (on one line or two)
// and the message.
float under_the_grid(float width, float save, float load, float close) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const bool one_line = save + load + close + 2.0f * style.ItemSpacing.x <= width;
    const float buttons = (one_line ? 1.0f : 2.0f) * (button_height() + style.ItemSpacing.y);
    return buttons + ImGui::GetTextLineHeightWithSpacing() + style.ItemSpacing.y;
}

void draw_browser() {
    StatePanel& p = state_panel;
    ImGui::TextWrapped("Enter / A: load   S / X: save   Escape / B: close");
    ImGui::Separator();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float button = std::min((avail.x - 16.0f) / 3.0f, scaled(190.0f));
    const float save = button_width("Save slot", button), load = button_width("Load slot", button);
    const float close = button_width("Close", scaled(110.0f));
    zui_begin_child_bordered("slots", ImVec2(avail.x, avail.y - under_the_grid(avail.x, save, load, close)));
    const float width = ImGui::GetContentRegionAvail().x;
    const float gap = scaled(12.0f);
    // A slot's label line, picture and time line: the picture is no taller
    // than lets one whole row show in the grid.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float label_height = std::max(scaled(20.0f), ImGui::GetTextLineHeight());
    const float around = label_height + ImGui::GetTextLineHeight() + 2.0f * style.ItemSpacing.y +
                         2.0f * style.WindowPadding.y + style.ItemSpacing.y;
    const float widest = std::max(ImGui::GetContentRegionAvail().y - around, scaled(24.0f)) * STATE_THUMB_WIDTH /
                         STATE_THUMB_HEIGHT;
    int columns = std::clamp(static_cast<int>(width / scaled(220.0f)), 1, 4);
    float cell = (width - (columns - 1) * gap) / columns;
    if (cell > widest) {
        columns = std::clamp(static_cast<int>((width + gap) / (widest + gap)), columns, 4);
        cell = std::min((width - (columns - 1) * gap) / columns, widest);
    }
    p.columns = columns;
    const ImVec2 thumb_size(cell, cell * STATE_THUMB_HEIGHT / STATE_THUMB_WIDTH);
    for (int i = 0; i < STATE_SLOT_COUNT; ++i) {
        if (i % columns != 0) ImGui::SameLine(0.0f, gap);
        const bool selected = i == p.selected_slot;
        ImGui::PushID(i);
        ImGui::BeginGroup();
        char label[32];
        std::snprintf(label, sizeof label, "Slot %02d%s", i + 1, selected ? "  selected" : "");
        if (ImGui::Selectable(label, selected, 0, ImVec2(cell, label_height))) p.selected_slot = i;
        state_thumbnail_draw(&state_slots[i].thumb, thumb_size);
        if (ImGui::IsItemClicked()) p.selected_slot = i;
        if (selected) {
            const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
            ImGui::GetWindowDrawList()->AddRect(lo, hi, IM_COL32(100, 178, 255, 255), 3.0f, 0, 2.0f);
            if (p.scroll_to_selection) ImGui::SetScrollFromPosY((lo.y + hi.y) * 0.5f - ImGui::GetWindowPos().y, 0.5f);
        }
        ImGui::TextUnformatted(state_slots[i].exists ? state_slots[i].time_text : "Empty");
        ImGui::EndGroup();
        ImGui::PopID();
    }
    ImGui::EndChild();
    p.scroll_to_selection = 0;
    if (panel_button("Save slot", button)) state_slot_save();
    beside_if_it_fits(load);
    if (panel_button("Load slot", button)) state_slot_load();
    beside_if_it_fits(close);
}

void draw_rewind() {
    StatePanel& p = state_panel;
    ImGui::TextWrapped("Left / Right: choose a moment   Enter / A: resume   Escape / B: cancel");
    ImGui::Separator();
    const size_t count = rewind_count();
    if (count == 0) {
        ImGui::TextWrapped("%s", rewind_settings.enabled ? "Play a little longer to build rewind history."
                                                         : "Rewind is disabled. Enable it in the launcher's settings.");
    } else {
        size_t selection = clamped_selection(count);
        ImGui::Text("%.1f seconds ago", seconds_ago(rewind_entry(selection)));
        int slider = static_cast<int>(selection);
        if (ImGui::SliderInt("History", &slider, 0, static_cast<int>(count) - 1, "")) {
            p.rewind_selection = slider;
            selection = clamped_selection(count);
        }
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        const float w =
            std::min(std::max((avail.y - 200.0f) * STATE_THUMB_WIDTH / STATE_THUMB_HEIGHT, 100.0f), avail.x);
        state_thumbnail_draw(&rewind_entry(selection)->thumb, ImVec2(w, w * STATE_THUMB_HEIGHT / STATE_THUMB_WIDTH));
    }
    const size_t selection = count ? clamped_selection(count) : 0;
    const size_t first = selection >= 2 ? selection - 2 : 0;
    const size_t end = std::min(count, selection + 3);
    const float cell = std::min((ImGui::GetContentRegionAvail().x - 40.0f) / 5.0f, 160.0f);
    for (size_t j = first; j < end; ++j) {
        if (j > first) ImGui::SameLine();
        RewindEntry* e = rewind_entry(j);
        ImGui::PushID(static_cast<int>(j));
        ImGui::BeginGroup();
        state_thumbnail_draw(&e->thumb, ImVec2(cell, cell * STATE_THUMB_HEIGHT / STATE_THUMB_WIDTH));
        if (ImGui::IsItemClicked()) p.rewind_selection = static_cast<i32>(j);
        ImGui::Text("%s%.1fs", j == selection ? "> " : "", seconds_ago(e));
        ImGui::EndGroup();
        ImGui::PopID();
    }
    if (panel_button("Resume here", scaled(190.0f))) rewind_resume_selected();
    beside_if_it_fits(button_width("Close", scaled(110.0f)));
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
    ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + work.x * 0.5f, viewport->WorkPos.y + work.y * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(std::min(0.96f * work.x, 1200.0f), 0.94f * work.y), ImGuiCond_Always);
    // Full size from a window of about 520 pixels' height up; the smallest
    // window gets about 0.6 of it.
    panel_scale = std::clamp(work.y / 520.0f, 0.6f, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.055f, 0.07f, 0.10f, 1.0f));
    const bool browser = p.panel == STATE_PANEL_BROWSER;
    bool open = true;
    if (ImGui::Begin(browser ? "Save states" : "Rewind", &open,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse)) {
        ImGui::SetWindowFontScale(panel_scale);
        if (browser)
            draw_browser();
        else
            draw_rewind();
        if (panel_button("Close", scaled(110.0f))) state_panel_close();
        ImGui::TextWrapped("%s", p.message);
    }
    ImGui::End();
    if (!open) p.panel = STATE_PANEL_CLOSED;  // the window's own close button: no message
    ImGui::PopStyleColor();
    if (font) ImGui::PopFont();
}
