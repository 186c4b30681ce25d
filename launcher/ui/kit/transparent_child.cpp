// Child regions without a background of their own, for sections placed on a
// page's backdrop; auto-height children remember their content's height under
// their id for the next frame.
#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"

namespace {

// What each open transparent child needs at its end: auto-height children
// record their content height under their id.
struct OpenChild {
    ImGuiID id;
    bool auto_y;
};
std::vector<OpenChild> open_children;

}  // namespace

bool begin_transparent_child(const char* id, ImVec2 size, int32_t child_flags, ImGuiWindowFlags window_flags) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    bool border = (child_flags & ZUI_CHILD_BORDER) != 0;
    bool auto_y = (child_flags & ZUI_CHILD_AUTO_Y) != 0;
    open_children.push_back({ImGui::GetID(id), auto_y});
    if (auto_y) return zui_begin_child_auto_y(id, size.x, border);
    return ImGui::BeginChild(id, size, border, window_flags);
}

void end_transparent_child() {
    OpenChild c = open_children.empty() ? OpenChild{0, false} : open_children.back();
    if (!open_children.empty()) open_children.pop_back();
    if (c.auto_y) {
        ImGuiWindow* w = ImGui::GetCurrentWindow();
        float content = w->ContentSize.y + w->WindowPadding.y * 2.0f;
        float now = ImGui::GetCursorPosY() + w->WindowPadding.y;
        if (now > content) content = now;
        ImGui::EndChild();
        ImGui::GetStateStorage()->SetFloat(c.id, content);
    } else {
        ImGui::EndChild();
    }
    ImGui::PopStyleColor();
}
