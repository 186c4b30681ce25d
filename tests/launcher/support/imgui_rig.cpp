#include "tests/launcher/support/imgui_rig.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "launcher/ui/kit/launcher_kit.h"

namespace lt {

ImGuiRig::ImGuiRig(float width, float height, const LauncherTheme& theme) {
    previous_ = ImGui::GetCurrentContext();
    ctx_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60.0f;
    // The launcher's own faces from the assets beside this program; without a
    // back end the atlas stays in memory.
    theme_rebuild_fonts(theme, resolve_asset_path("assets/fonts/LatoLatin-Regular.ttf").c_str(),
                        resolve_asset_path("assets/fonts/NotoSansJP-Subset.ttf").c_str(),
                        resolve_asset_path("assets/fonts/NotoSansSymbols2-Regular.ttf").c_str(), nullptr, 1.0f);
    if (!io.Fonts->IsBuilt()) {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
}

ImGuiRig::~ImGuiRig() {
    ImGui::DestroyContext(ctx_);
    ImGui::SetCurrentContext(previous_);
}

std::string ImGuiRig::frame(const std::function<void()>& draw) {
    ImGui::SetCurrentContext(ctx_);
    std::string text;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##imgui_rig", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground);
    ImGui::LogToBuffer();
    if (draw) draw();
    text = GImGui->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::End();
    ImGui::Render();
    return text;
}

void ImGuiRig::mouse(float x, float y, bool down, int button) {
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(x, y);
    io.MouseDown[button] = down;
}

void ImGuiRig::click(float x, float y, const std::function<void()>& draw, int button) {
    mouse(x, y, false, button);
    frame(draw);
    mouse(x, y, true, button);
    frame(draw);
    mouse(x, y, false, button);
    frame(draw);
}

}  // namespace lt
