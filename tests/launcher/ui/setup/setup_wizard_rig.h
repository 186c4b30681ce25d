// The setup wizard on the GUI rig for its tests: a host description over the
// stub jobs, the wizard drawn inside the rig's covering window, its text read
// back from ImGui's log, its buttons found and clicked.
#pragma once
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "launcher/core/debug_script.h"
#include "launcher/core/jobs.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/core/selection.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/pickers/file_browser.h"
#include "launcher/ui/setup/setup_wizard.h"
#include "tests/launcher/stubs/job_callbacks_stub.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/scratch.h"

namespace lt {

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The text without its white space.
inline std::string blank(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n') out += c;
    return out;
}

struct Rect {
    float x, y, w, h;
};
inline std::map<std::string, Rect> g_buttons;
inline void observe(const char* id, float x, float y, float w, float h) { g_buttons[id] = {x, y, w, h}; }

using Tweak = std::function<void(ZindelLauncherCGameDesc&)>;

// A wizard over the stub jobs: the host description is the stub's with the
// system name and BIOS need of the case; setup is pending.
class Wizard {
public:
    // The remembered-selection files go to a folder of the test's own: it is
    // both the working folder and the program's folder while the wizard lives.
    Wizard() {
        setup_button_observer = observe;
        builtin_picker_reset();
        char cwd[4096];
        saved_cwd = getcwd(cwd, sizeof cwd) ? cwd : "";
        if (chdir(home.path().c_str()) != 0) ADD_FAILURE() << "chdir " << home.path();
        zui_selection_set_exe_folder(home.path().c_str());
    }
    ~Wizard() {
        setup_button_observer = nullptr;
        JobCallbackStub::release_all();
        zui_job_wait(&rig.model());
        builtin_picker_reset();
        dbg_script_load(nullptr);
        zui_selection_set_exe_folder(nullptr);
        if (!saved_cwd.empty() && chdir(saved_cwd.c_str()) != 0) ADD_FAILURE() << "chdir back";
    }
    bool open(const char* system, bool bios, const Tweak& tweak = nullptr, int w = 1100, int h = 880) {
        JobCallbackStub::reset();
        desc = JobCallbackStub::description();
        desc.system_name = system;
        desc.bios_required = bios ? 1 : 0;
        desc.content_noun = "disc";
        if (tweak) tweak(desc);
        if (!rig.open(w, h)) return false;
        zui_model_init(&rig.model(), nullptr, &desc, nullptr);
        rig.model().setup_required = 1;
        return true;
    }
    LauncherModel& m() { return rig.model(); }
    // The draw as every frame of these tests makes it: inside the rig's
    // covering window, the one its `logged` uses, so the popup keeps its id
    // between the two.
    void draw_frame() {
        GuiRig::begin_cover();
        draw_setup_wizard_modal(&m(), theme);
        ImGui::End();
    }
    void frames(int n) {
        for (int k = 0; k < n; ++k) rig.frame([this] { draw_frame(); });
    }
    // The wizard's text once it has settled.
    std::string text() {
        g_buttons.clear();
        frames(2);
        return rig.logged([this] { draw_setup_wizard_modal(&m(), theme); });
    }
    // Moves the mouse over a button and reads the frame (a tooltip ends the reading).
    std::string hover_text(const std::string& id) {
        text();
        EXPECT_TRUE(g_buttons.count(id)) << id;
        Rect r = g_buttons[id];
        move_to(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
        frames(2);
        return rig.logged([this] { draw_setup_wizard_modal(&m(), theme); });
    }
    void move_to(float x, float y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(rig.platform().window);
        e.motion.x = int(x), e.motion.y = int(y);
        rig.push(e);
    }
    // Clicks a button found in the last frame; the click takes a few frames.
    void click(const std::string& id) {
        ASSERT_TRUE(g_buttons.count(id)) << id;
        Rect r = g_buttons[id];
        char step[64];
        std::snprintf(step, sizeof step, "click:%d,%d", int(std::lround(r.x + r.w * 0.5f)),
                      int(std::lround(r.y + r.h * 0.5f)));
        int32_t action = m().action;
        dbg_script_load((std::string("wait:1;") + step + ";wait:2").c_str());
        frames(7);
        dbg_script_load(nullptr);
        // The script's end asks to close; only the wizard's own action counts.
        if (m().action == LAUNCHER_ACTION_CLOSE && action != LAUNCHER_ACTION_CLOSE && id != "Quit") m().action = action;
    }
    void select_content(const char* path, const char* size = "512 KB") {
        m().content_selected = 1;
        std::snprintf(m().content_path, sizeof m().content_path, "%s", path);
        std::snprintf(m().size_text, sizeof m().size_text, "%s", size);
    }

    TempDir home;
    std::string saved_cwd;
    GuiRig rig;
    LauncherTheme theme = launcher_theme_for("psx");
    ZindelLauncherCGameDesc desc{};
};

}  // namespace lt
