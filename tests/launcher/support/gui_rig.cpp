// The GUI test rig over the launcher's platform window and GUI host.
#include "tests/launcher/support/gui_rig.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "launcher/core/debug_script.h"
#include "tests/launcher/support/scratch.h"
#include "tests/support/scratch_dir.h"

namespace lt {

GuiRig::GuiRig() : model_(std::make_unique<LauncherModel>()) {
    use_headless_video();
    zui_model_init(model_.get(), nullptr, nullptr, nullptr);
}

GuiRig::~GuiRig() { close(); }

bool GuiRig::open(int width, int height, const char* title) {
    close();
    zui_platform_set_owns_sdl(true);
    if (!zui_platform_open(&platform_, title, width, height)) return false;
    if (!gui_host_init(&host_, &platform_)) {
        zui_platform_close(&platform_);
        return false;
    }
    open_ = true;
    return true;
}

void GuiRig::close() {
    if (!open_) return;
    // The script ran on this window's frames: it ends with the window, or a
    // finished one would close the model of every later rig at its first
    // frame (and so stop its screenshots).
    dbg_script_load(nullptr);
    gui_host_shutdown(&host_);
    zui_platform_close(&platform_);
    open_ = false;
}

namespace {
bool rig_hook(void* ctx, SDL_Event* e) {
    auto* rig = static_cast<GuiRig*>(ctx);
    return rig->on_event && rig->on_event(e);
}
}  // namespace

void GuiRig::frame(const DrawFn& draw) {
    gui_host_frame_begin(&host_, rig_hook, this);
    if (draw) draw();
    gui_host_frame_end(&host_, clear, model_.get());
}

int GuiRig::run(const DrawFn& draw, int max_frames) {
    int n = 0;
    while (n < max_frames && model_->action == LAUNCHER_ACTION_NONE && !platform_.close_requested) {
        frame(draw);
        ++n;
    }
    return n;
}

void GuiRig::push(SDL_Event event) { SDL_PushEvent(&event); }

void GuiRig::begin_cover() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##rig_text", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground);
}

std::string GuiRig::frame_text(const DrawFn& draw) {
    std::string text;
    frame([&] {
        // ImGui ends a log at the End of the top-level window it began in, so
        // the draw runs inside a window of the rig's own that covers the display.
        begin_cover();
        ImGui::LogToBuffer();
        if (draw) draw();
        text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
    });
    return text;
}

std::string GuiRig::logged(const DrawFn& draw, bool cover) {
    kt::ScratchDir dir;
    if (dir.path().empty()) return "";  // the folder's failure is reported already
    std::string path = dir.file("frame.log");
    frame([&] {
        if (cover) begin_cover();
        ImGui::LogToFile(-1, path.c_str());
        if (draw) draw();
        ImGui::LogFinish();
        if (cover) ImGui::End();
    });
    return read_file(path);
}

ChildRect GuiRig::child_rect(const char* id) const {
    ChildRect r;
    std::string want = std::string("/") + id + "_";
    for (ImGuiWindow* w : GImGui->Windows) {
        if (!w->Active) continue;
        std::string name = w->Name;
        size_t at = name.rfind(want);
        if (at == std::string::npos || name.size() != at + want.size() + 8) continue;
        r = {true, w->Pos.x, w->Pos.y, w->Size.x, w->Size.y};
    }
    return r;
}

PngPicture GuiRig::shot(const DrawFn& draw, int settle, bool cover) {
    static int shots = 0;  // numbers kept pictures across rigs
    TempDir temp;
    const char* keep = std::getenv("LAUNCHER_SHOT_KEEP");
    std::string path = (keep && *keep ? std::string(keep) : temp.path()) + "/shot_" + std::to_string(getpid()) + "_" +
                       std::to_string(++shots) + ".png";
    std::remove(path.c_str());
    auto action = model_->action;
    dbg_script_load(("wait:" + std::to_string(settle) + ";shot:" + path).c_str());
    for (int k = 0; k < settle + 6 && !file_exists(path); k++) {
        frame([&] {
            if (!cover) {
                if (draw) draw();
                return;
            }
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("##shot", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            if (draw) draw();
            ImGui::End();
        });
    }
    dbg_script_load(nullptr);  // later frames are left alone
    model_->action = action;
    PngPicture pic = png_load(path);
    if (!(keep && *keep)) std::remove(path.c_str());
    return pic;
}

}  // namespace lt
