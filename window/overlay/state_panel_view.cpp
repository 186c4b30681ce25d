// The state panel on screen: the save-state browser's slot grid and the rewind
// panel's picture, slider and strip, drawn in the overlay's ImGui frame, and
// the keys and controller buttons that move, save, load, resume and close.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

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

// The height the lines at the panel's foot take in a region `width` wide: the
// buttons of the given widths, laid out as beside_if_it_fits lays them (Close
// last), and the message as it wraps.
float foot_height(float width, std::initializer_list<float> buttons) {
    const ImGuiStyle& style = ImGui::GetStyle();
    int lines = 0;
    float line = 0.0f;
    for (float b : buttons) {
        if (lines == 0 || line + style.ItemSpacing.x + b > width) {
            ++lines;
            line = b;
        } else {
            line += style.ItemSpacing.x + b;
        }
    }
    const float message = ImGui::CalcTextSize(state_panel.message, nullptr, false, width).y;
    return lines * (button_height() + style.ItemSpacing.y) + std::max(message, ImGui::GetTextLineHeight()) +
           style.ItemSpacing.y;
}

// The time line of a slot wraps inside its cell (at the space between the day
// and the hour) where the cell is too narrow for it: the lines it takes.
float time_lines(float cell) {
    float lines = 1.0f;
    for (const StateSlot& slot : state_slots)
        if (slot.exists) {
            const float h = ImGui::CalcTextSize(slot.time_text, nullptr, false, cell).y;
            lines = std::max(lines, std::round(h / ImGui::GetTextLineHeight()));
        }
    return lines;
}

void draw_browser() {
    StatePanel& p = state_panel;
    ImGui::TextWrapped("Enter / A: load   S / X: save   Escape / B: close");
    ImGui::Separator();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float button = std::min((avail.x - 16.0f) / 3.0f, scaled(190.0f));
    const float save = button_width("Save slot", button), load = button_width("Load slot", button);
    const float close = button_width("Close", scaled(110.0f));
    zui_begin_child_bordered("slots", ImVec2(avail.x, avail.y - foot_height(avail.x, {save, load, close})));
    const float width = ImGui::GetContentRegionAvail().x;
    const float gap = scaled(12.0f);
    // A slot's label line, picture and time line: the picture is no taller
    // than lets one whole row show in the grid.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float label_height = std::max(scaled(20.0f), ImGui::GetTextLineHeight());
    int columns = 1;
    float cell = width;
    auto lay_out = [&](float time_lines) {
        const float around = label_height + time_lines * ImGui::GetTextLineHeight() + 2.0f * style.ItemSpacing.y +
                             2.0f * style.WindowPadding.y + style.ItemSpacing.y;
        const float widest =
            std::max(ImGui::GetContentRegionAvail().y - around, scaled(24.0f)) * STATE_THUMB_WIDTH / STATE_THUMB_HEIGHT;
        columns = std::clamp(static_cast<int>(width / scaled(220.0f)), 1, 4);
        cell = (width - (columns - 1) * gap) / columns;
        if (cell > widest) {
            columns = std::clamp(static_cast<int>((width + gap) / (widest + gap)), columns, 4);
            cell = std::min((width - (columns - 1) * gap) / columns, widest);
        }
    };
    lay_out(1.0f);
    if (const float lines = time_lines(cell); lines > 1.0f) lay_out(lines);
    p.columns = columns;
    const ImVec2 thumb_size(cell, cell * STATE_THUMB_HEIGHT / STATE_THUMB_WIDTH);
    const float x0 = ImGui::GetCursorPosX();
    for (int i = 0; i < STATE_SLOT_COUNT; ++i) {
        // Each column at its own place, whatever the cells before it hold.
        if (i % columns != 0) ImGui::SameLine(x0 + (i % columns) * (cell + gap));
        const bool selected = i == p.selected_slot;
        ImGui::PushID(i);
        ImGui::BeginGroup();
        const float left = ImGui::GetCursorPosX();
        // The word "selected" where the cell has room for it; the highlight
        // and the frame around the picture tell it in a cell too narrow.
        char label[32];
        std::snprintf(label, sizeof label, "Slot %02d%s", i + 1, selected ? "  selected" : "");
        if (ImGui::CalcTextSize(label).x > cell) std::snprintf(label, sizeof label, "Slot %02d", i + 1);
        if (ImGui::Selectable(label, selected, 0, ImVec2(cell, label_height))) p.selected_slot = i;
        state_thumbnail_draw(&state_slots[i].thumb, thumb_size);
        if (ImGui::IsItemClicked()) p.selected_slot = i;
        if (selected) {
            const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
            ImGui::GetWindowDrawList()->AddRect(lo, hi, IM_COL32(100, 178, 255, 255), 3.0f, 0, 2.0f);
            if (p.scroll_to_selection) ImGui::SetScrollFromPosY((lo.y + hi.y) * 0.5f - ImGui::GetWindowPos().y, 0.5f);
        }
        ImGui::PushTextWrapPos(left + cell);
        ImGui::TextUnformatted(state_slots[i].exists ? state_slots[i].time_text : "Empty");
        ImGui::PopTextWrapPos();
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

// Why there is nothing to resume, or null when there is.
const char* nothing_to_resume() {
    if (rewind_count() > 0) return nullptr;
    return rewind_settings.enabled ? "Play a little longer to build rewind history."
                                   : "Rewind is disabled. Enable it in the launcher's settings.";
}

void draw_rewind() {
    StatePanel& p = state_panel;
    ImGui::TextWrapped("Left / Right: choose a moment   Enter / A: resume   Escape / B: cancel");
    ImGui::Separator();
    const ImGuiStyle& style = ImGui::GetStyle();
    const size_t count = rewind_count();
    const float width = ImGui::GetContentRegionAvail().x;
    const float resume = button_width("Resume here", scaled(190.0f)), close = button_width("Close", scaled(110.0f));
    // The strip's cells, and what the panel's foot takes under the picture.
    const float cell = std::min((width - 40.0f) / 5.0f, scaled(160.0f));  // the spacing between is not scaled
    const ImVec2 cell_size(cell, cell * STATE_THUMB_HEIGHT / STATE_THUMB_WIDTH);
    const float strip = cell_size.y + ImGui::GetTextLineHeight() + 2.0f * style.ItemSpacing.y;
    const float foot = strip + foot_height(width, {resume, close});
    size_t selection = count ? clamped_selection(count) : 0;
    if (count == 0) {
        ImGui::TextWrapped("%s", nothing_to_resume());
    } else {
        ImGui::Text("%.1f seconds ago", seconds_ago(rewind_entry(selection)));
        int slider = static_cast<int>(selection);
        if (ImGui::SliderInt("History", &slider, 0, static_cast<int>(count) - 1, "")) {
            p.rewind_selection = slider;
            selection = clamped_selection(count);
        }
        // The chosen moment large, as high as leaves the strip, the buttons and
        // the message whole under it; left out where that would be no larger
        // than the strip's own cell of it.
        const float room = ImGui::GetContentRegionAvail().y - foot - style.ItemSpacing.y;
        const float wanted =
            std::max((ImGui::GetContentRegionAvail().y - scaled(200.0f)) * STATE_THUMB_WIDTH / STATE_THUMB_HEIGHT,
                     scaled(100.0f));
        const float w = std::min({wanted, room * STATE_THUMB_WIDTH / STATE_THUMB_HEIGHT, width});
        if (w > cell)
            state_thumbnail_draw(&rewind_entry(selection)->thumb,
                                 ImVec2(w, w * STATE_THUMB_HEIGHT / STATE_THUMB_WIDTH));
    }
    const size_t first = selection >= 2 ? selection - 2 : 0;
    const size_t end = std::min(count, selection + 3);
    const float x0 = ImGui::GetCursorPosX();
    for (size_t j = first; j < end; ++j) {
        // Each cell at its own place, whatever the labels before it hold.
        if (j > first) ImGui::SameLine(x0 + (j - first) * (cell + style.ItemSpacing.x));
        RewindEntry* e = rewind_entry(j);
        ImGui::PushID(static_cast<int>(j));
        ImGui::BeginGroup();
        state_thumbnail_draw(&e->thumb, cell_size);
        if (ImGui::IsItemClicked()) p.rewind_selection = static_cast<i32>(j);
        ImGui::Text("%s%.1fs", j == selection ? "> " : "", seconds_ago(e));
        ImGui::EndGroup();
        ImGui::PopID();
    }
    // Nothing to resume: the button stays, unusable, and says why.
    const char* why = nothing_to_resume();
    if (why) ImGui::BeginDisabled();
    if (panel_button("Resume here", scaled(190.0f))) rewind_resume_selected();
    if (why) {
        ImGui::EndDisabled();
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", why);
    }
    beside_if_it_fits(close);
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
