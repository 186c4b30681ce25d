// Stand-ins for the Dear ImGui calls this overlay would make on a newer ImGui
// than the installed 1.86. Each has one name used everywhere, so that moving to
// a newer ImGui later changes this file alone.
#pragma once
#include <imgui.h>

struct SDL_Texture;

// A child region with a border (newer releases take a child-flags word).
inline bool compat_begin_child_bordered(const char* id, const ImVec2& size) {
    return ImGui::BeginChild(id, size, true);
}

// An SDL texture as the renderer backend's texture id (newer releases wrap it
// in a texture reference).
inline ImTextureID compat_texture_id(SDL_Texture* texture) { return static_cast<ImTextureID>(texture); }

// A selectable that lets the items drawn over it take clicks (newer releases
// take an overlap flag on the item itself).
inline bool compat_selectable_overlapped(const char* id, bool selected, const ImVec2& size) {
    const bool clicked = ImGui::Selectable(id, selected, ImGuiSelectableFlags_AllowItemOverlap, size);
    ImGui::SetItemAllowOverlap();
    return clicked;
}

// A named key pressed this frame, looked up through io.KeyMap (newer releases
// take the named key directly).
inline bool compat_key_pressed(ImGuiKey key) {
    const int index = ImGui::GetKeyIndex(key);
    return index >= 0 && ImGui::IsKeyPressed(index, false);
}
