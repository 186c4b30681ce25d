// Stand-ins for the Dear ImGui calls the launcher and the in-game overlay use
// that the installed ImGui (1.86) lacks or does differently. One named
// stand-in per call, used everywhere; moving to a newer ImGui replaces this
// file.
#pragma once
#include <imgui.h>

struct SDL_Texture;

// The library's version and data-layout check (a newer ImGui checks its own
// version string the same way).
inline bool zui_imgui_check_version() { return IMGUI_CHECKVERSION(); }

// Mouse position from SDL events. 1.86's SDL back end reads the position only
// while the window has keyboard focus, which a hidden test window never gets;
// newer versions queue it with io.AddMousePosEvent.
inline void zui_imgui_mouse_pos(float x, float y) { ImGui::GetIO().MousePos = ImVec2(x, y); }

// Whether the back end left a usable mouse position this frame.
inline bool zui_imgui_mouse_pos_valid() { return ImGui::IsMousePosValid(); }

// An SDL texture as the renderer back end's texture id (newer releases wrap it
// in a texture reference).
inline ImTextureID zui_texture_id(SDL_Texture* texture) { return static_cast<ImTextureID>(texture); }

// A selectable that lets the items drawn over it take clicks (newer releases
// take an overlap flag on the item itself).
inline bool zui_selectable_overlapped(const char* id, bool selected, const ImVec2& size) {
    const bool clicked = ImGui::Selectable(id, selected, ImGuiSelectableFlags_AllowItemOverlap, size);
    ImGui::SetItemAllowOverlap();
    return clicked;
}

// A named key pressed this frame, looked up through io.KeyMap (newer releases
// take the named key directly).
inline bool zui_key_pressed(ImGuiKey key) {
    const int index = ImGui::GetKeyIndex(key);
    return index >= 0 && ImGui::IsKeyPressed(index, false);
}

// ---- SDL events into ImGui (newer ImGui: io.AddKeyEvent, trickled queue) ----
// 1.86's SDL back end keeps only whether a key is down, and reads the
// modifiers from SDL as they stand once the whole event queue was read: a key
// let go before the frame never reaches it pressed, and a quick Ctrl+A
// arrives without its Ctrl. Newer releases queue each event with its own
// modifiers and let a frame take one change of a key; these stand in for that
// queue, for the launcher and the in-game overlay alike.
#include <SDL.h>

// Hands one event to the SDL back end, then lays the modifiers the event
// carries (those of the moment its key moved) over the ones the back end read.
void zui_imgui_send_event(const SDL_Event* event);

// What arrives for one ImGui context between two of its frames: each frame
// takes at most one change of a key. A modifier that changes after a key was
// pressed (Ctrl let go before the frame that handles a quick Ctrl+A), or
// after an event held back, waits for a later frame, and so does everything
// after it, keys and typed text, to stay in order.
constexpr int ZUI_INPUT_HELD_MAX = 256;
struct ZuiInputQueue {
    SDL_Event held[ZUI_INPUT_HELD_MAX];  // for later frames, in order
    int held_count;
    bool moved[SDL_NUM_SCANCODES];  // keys changed since the last frame
    bool pressed;                   // a key other than a modifier went down since then
    bool hold_rest;                 // everything from here on waits
};
// Empty, as for a new context.
void zui_input_queue_reset(ZuiInputQueue* queue);
// True when the coming frame takes the event (the caller hands it to ImGui
// now), false when it was held back. A full queue lets events through.
bool zui_input_queue_take(ZuiInputQueue* queue, const SDL_Event& event);
// A frame has read the keys: the held events move to `out` (room for
// ZUI_INPUT_HELD_MAX), to be taken again before anything newer, and the next
// frame's intake starts. Returns their count.
int zui_input_queue_next_frame(ZuiInputQueue* queue, SDL_Event* out);

// ---- Stand-ins the launcher's screens share --------------------------------
#include <imgui_internal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Glyph ranges written with whole 32-bit characters (pairs, ending with 0),
// narrowed to what the installed ImGui's characters hold. 1.86 is built with
// 16-bit characters, so ranges above U+FFFF are left out; with 32-bit
// characters every range is kept. Empty when nothing is left.
inline std::vector<ImWchar> zui_glyph_ranges(const uint32_t* ranges) {
    constexpr uint32_t top = sizeof(ImWchar) >= 4 ? 0x10FFFFu : 0xFFFFu;
    std::vector<ImWchar> out;
    for (; ranges && ranges[0] && ranges[1]; ranges += 2) {
        if (ranges[0] > top) continue;
        out.push_back(ImWchar(ranges[0]));
        out.push_back(ImWchar(ranges[1] < top ? ranges[1] : top));
    }
    if (!out.empty()) out.push_back(0);
    return out;
}

// The keyboard-navigation cursor's colour (newer ImGui: ImGuiCol_NavCursor).
constexpr ImGuiCol zui_col_nav_cursor = ImGuiCol_NavHighlight;

// Lets keyboard and pad navigation reach an invisible button (newer ImGui:
// ImGuiButtonFlags_EnableNav); 1.86's invisible buttons take it already.
constexpr ImGuiButtonFlags ZUI_BUTTON_ENABLE_NAV = 0;

// Puts keyboard and pad navigation inside the current window with nothing in
// it chosen, as on its first visit: the next arrow key or D-pad press chooses
// its first item, and Escape leaves it for the window around it. Whether a
// chosen item's frame shows stays as it was. (Newer ImGui: the same internals
// under other names; FocusWindow takes flags.)
inline void zui_nav_enter_current_window() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Where the keys were on an earlier visit, in the window and in the
    // regions inside it, each of which keeps its own.
    for (ImGuiWindow* w : GImGui->Windows)
        if (w == window || ImGui::IsWindowChildOf(w, window, false)) {
            for (ImGuiID& last : w->NavLastIds) last = 0;
            for (ImRect& last : w->NavRectRel) last = ImRect();
        }
    ImGui::FocusWindow(window);
}

// A child region with a border (newer ImGui takes child flags for this).
inline bool zui_begin_child_bordered(const char* id, const ImVec2& size) { return ImGui::BeginChild(id, size, true); }

// A child whose height follows its content: last frame's content height,
// kept per child id (newer ImGui: ImGuiChildFlags_AutoResizeY).
inline bool zui_begin_child_auto_y(const char* id, float width, bool border) {
    ImGuiStorage* st = ImGui::GetStateStorage();
    ImGuiID key = ImGui::GetID(id);
    float h = st->GetFloat(key, 0.0f);
    // Until a height is known the child takes the room left, so that children
    // of its own are not clipped away before they were ever measured.
    bool open = ImGui::BeginChild(id, ImVec2(width, h > 1.0f ? h : 0.0f), border,
                                  ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    return open;
}
inline void zui_end_child_auto_y(const char* id) {
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    float content = w->ContentSize.y + w->WindowPadding.y * 2.0f;
    float now = ImGui::GetCursorPosY() + w->WindowPadding.y;
    if (now > content) content = now;
    ImGui::EndChild();
    ImGui::GetStateStorage()->SetFloat(ImGui::GetID(id), content);
}

// A separator with a label on its left (newer ImGui: SeparatorText).
inline void zui_separator_text(const char* label) {
    ImGui::TextUnformatted(label);
    ImGui::SameLine();
    ImVec2 p = ImGui::GetCursorScreenPos();
    float h = ImGui::GetTextLineHeight();
    float w = ImGui::GetContentRegionAvail().x;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x, p.y + h * 0.5f), ImVec2(p.x + w, p.y + h * 0.5f),
                                        ImGui::GetColorU32(ImGuiCol_Separator));
    ImGui::NewLine();
}

// A tooltip shown only after the item was hovered a while (newer ImGui:
// ImGuiHoveredFlags_DelayNormal / ForTooltip).
inline bool zui_item_hovered_delayed(float seconds = 0.40f) {
    return ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) && GImGui->HoveredIdTimer >= seconds;
}
inline void zui_item_tooltip_text(const char* text) {
    if (!zui_item_hovered_delayed()) return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// The one place the launcher opens a URL or folder: the desktop's opener
// (xdg-open on PATH), which ends with the game, by default, a test's hook
// otherwise. Returns 0 once the opener started.
using ZuiOpenUrlFn = int (*)(const char* url);
ZuiOpenUrlFn& zui_open_url_hook();
int zui_open_url(const char* url);

// SDL's simple message box, in a child of its own that a signal ends: the
// run's end signals close it (the game, which only notes them, passes them
// on), and one sent to the box ends it as its close does. A box ended by a
// signal was closed, not one that failed: no dialog program is tried after
// it. Returns 0 once the box was closed, -1 when none could be shown.
int zui_message_box(Uint32 flags, const char* title, const char* text);

// Text that acts as a link (newer ImGui: TextLink); the text is drawn as is.
inline bool zui_text_link(const char* label) {
    ImGui::PushID(label);
    ImVec4 c = ImGui::GetStyleColorVec4(ImGuiCol_CheckMark);
    ImGui::PushStyleColor(ImGuiCol_Text, c);
    ImGui::TextUnformatted(label);
    ImGui::PopStyleColor();
    bool hovered = ImGui::IsItemHovered();
    if (hovered) {
        ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, b.y), b, ImGui::ColorConvertFloat4ToU32(c));
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    bool clicked = hovered && ImGui::IsMouseClicked(0);
    ImGui::PopID();
    return clicked;
}
// TextLinkOpenURL: the link opens through zui_open_url.
inline bool zui_text_link_open_url(const char* label, const char* url = nullptr) {
    bool clicked = zui_text_link(label);
    if (clicked) zui_open_url(url ? url : label);
    return clicked;
}

// A progress bar for work of unknown length (newer ImGui: a negative fraction
// animates): a block sweeping across the bar.
inline void zui_progress_indeterminate(const ImVec2& size_arg, const char* overlay = nullptr) {
    ImVec2 p = ImGui::GetCursorScreenPos();
    float w = size_arg.x > 0.0f ? size_arg.x : ImGui::GetContentRegionAvail().x;
    float h = size_arg.y > 0.0f ? size_arg.y : ImGui::GetFrameHeight();
    ImGui::Dummy(ImVec2(w, h));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    float r = ImGui::GetStyle().FrameRounding;
    dl->AddRectFilled(p, ImVec2(p.x + w, p.y + h), ImGui::GetColorU32(ImGuiCol_FrameBg), r);
    float t = float(ImGui::GetTime());
    float phase = t * 0.8f - float(int(t * 0.8f));
    float bw = w * 0.25f;
    float x0 = p.x - bw + (w + bw) * phase;
    float a = x0 < p.x ? p.x : x0, b = x0 + bw > p.x + w ? p.x + w : x0 + bw;
    if (b > a) dl->AddRectFilled(ImVec2(a, p.y), ImVec2(b, p.y + h), ImGui::GetColorU32(ImGuiCol_PlotHistogram), r);
    if (overlay)
        dl->AddText(
            ImVec2(p.x + (w - ImGui::CalcTextSize(overlay).x) * 0.5f, p.y + (h - ImGui::GetTextLineHeight()) * 0.5f),
            ImGui::GetColorU32(ImGuiCol_Text), overlay);
}

// A 64-bit integer box with minus and plus buttons (InputScalar with steps).
// 1.86's InputScalar with step buttons asserts when an edited box loses focus
// to a click elsewhere; this one reads the typed text itself. Steps stop at
// the type's ends instead of wrapping. Returns true when the value changed;
// *typing tells whether the box is being edited, *typed_done whether it was
// left after an edit this frame.
inline bool zui_input_s64_stepped(const char* id, int64_t* value, int64_t step, bool* typing, bool* typed_done) {
    const ImGuiStyle& s = ImGui::GetStyle();
    float button = ImGui::GetFrameHeight();
    float w = ImGui::CalcItemWidth() - 2.0f * (button + s.ItemInnerSpacing.x);
    if (w < 1.0f) w = 1.0f;
    if (step < 1) step = 1;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(*value));
    bool changed = false;
    ImGui::PushID(id);
    ImGui::SetNextItemWidth(w);
    if (ImGui::InputText("", buf, sizeof buf, ImGuiInputTextFlags_CharsDecimal | ImGuiInputTextFlags_AutoSelectAll)) {
        char* end = nullptr;
        long long v = std::strtoll(buf, &end, 10);  // out of range saturates
        if (end != buf && v != *value) {
            *value = v;
            changed = true;
        }
    }
    if (typing) *typing = ImGui::IsItemActive();
    if (typed_done) *typed_done = ImGui::IsItemDeactivatedAfterEdit();
    ImGui::SameLine(0.0f, s.ItemInnerSpacing.x);
    if (ImGui::Button("-", ImVec2(button, button))) {
        *value = *value < INT64_MIN + step ? INT64_MIN : *value - step;
        changed = true;
    }
    ImGui::SameLine(0.0f, s.ItemInnerSpacing.x);
    if (ImGui::Button("+", ImVec2(button, button))) {
        *value = *value > INT64_MAX - step ? INT64_MAX : *value + step;
        changed = true;
    }
    ImGui::PopID();
    return changed;
}
