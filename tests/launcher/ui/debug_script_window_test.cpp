// The debug script's commands on a real hidden window: keys and pad buttons
// released a frame after they were pressed, typed text, window size, and the
// model commands between frames.
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>
#include <vector>

#include "launcher/core/debug_script.h"
#include "tests/launcher/support/gui_rig.h"

namespace {

// One key or pad event as the handler met it. `frame` is the count of draws begun by then, and
// `detail` is the key symbol, or for a pad its instance times 100 plus the button, so instance 42
// with button 3 gives 4203.
struct Seen {
    Uint32 type;
    int frame;
    int detail;
};

TEST(DebugScript, KeysAndPadButtonsReleaseAFrameLater) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(300, 200));
    int frame = 0, escape_presses = 0;
    std::vector<Seen> seen;
    rig.on_event = [&](SDL_Event* e) {
        if (e->type == SDL_KEYDOWN || e->type == SDL_KEYUP) seen.push_back({e->type, frame, int(e->key.keysym.sym)});
        if (e->type == SDL_CONTROLLERBUTTONDOWN || e->type == SDL_CONTROLLERBUTTONUP)
            seen.push_back({e->type, frame, int(e->cbutton.which) * 100 + e->cbutton.button});
        return false;
    };
    // Capture starts before the script loads, so a message from loading or from running is caught.
    // It ends before the first check, so a failed assertion can't leave stderr captured.
    testing::internal::CaptureStderr();
    dbg_script_load("wait:1;key:escape;wait:2;padbutton:3;wait:2;key:nosuchkey;quit");
    rig.run(
        [&] {
            ++frame;
            // With repeat off, a key held over several frames counts once.
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) ++escape_presses;
        },
        60);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(escape_presses, 1) << "ImGui saw the press";
    // Two events for the key and two for the pad button: the unknown key adds none. This must stop
    // the test on failure, since the lines below index up to `seen[3]`.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].type, Uint32(SDL_KEYDOWN));
    EXPECT_EQ(seen[0].detail, int(SDLK_ESCAPE));
    EXPECT_EQ(seen[1].type, Uint32(SDL_KEYUP));
    EXPECT_GT(seen[1].frame, seen[0].frame);
    EXPECT_EQ(seen[2].type, Uint32(SDL_CONTROLLERBUTTONDOWN));
    EXPECT_EQ(seen[2].detail, 4203) << "button 3 of pad instance 42";
    EXPECT_EQ(seen[3].type, Uint32(SDL_CONTROLLERBUTTONUP));
    EXPECT_GT(seen[3].frame, seen[2].frame);
    EXPECT_NE(err.find("[dbg] unknown key: nosuchkey\n"), std::string::npos) << err;
    EXPECT_EQ(rig.model().action, LAUNCHER_ACTION_CLOSE);
}

TEST(DebugScript, TypedTextReachesAFocusedField) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(400, 200));
    char field[128] = "";
    // Focus is asked for in the first draw only; the script's opening wait gives the field time to
    // become active before the text comes.
    bool focus = true;
    std::string forty(40, 'q');
    std::string script = "wait:2;text:" + forty + ";wait:2;quit";
    dbg_script_load(script.c_str());
    rig.run(
        [&] {
            ImGui::Begin("typing");
            if (focus) ImGui::SetKeyboardFocusHere();
            focus = false;
            ImGui::InputText("##field", field, sizeof field);
            ImGui::End();
        },
        60);
    // The field could hold 127 characters, so its buffer isn't what cuts the text: an SDL2 text
    // event carries 32 bytes, 31 characters and the terminator. The script's own state keeps all
    // 40.
    EXPECT_EQ(std::string(field), forty.substr(0, 31));
    EXPECT_EQ(std::string(dbg_script_state().typed), forty);
}

TEST(DebugScript, SizeAndModelCommandsOnTheWindow) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(300, 200));
    dbg_script_load("size:500x400;view:settings;player:3;caphk:1;quit");
    rig.run(nullptr, 60);
    EXPECT_EQ(rig.platform().width, 500);
    EXPECT_EQ(rig.platform().height, 400);
    EXPECT_EQ(rig.platform().drawable_width, 500);
    EXPECT_EQ(rig.model().screen, LAUNCHER_SCREEN_SETTINGS);
    EXPECT_EQ(rig.model().selected_player, 3);
    EXPECT_TRUE(rig.model().capture.hotkey_capture);
    EXPECT_EQ(rig.model().action, LAUNCHER_ACTION_CLOSE);
}

TEST(DebugScript, EarlyTickWhileBusyRequestsTheClose) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(200, 150));
    rig.model().busy = 1;
    dbg_script_load("wait:1;view:settings;quit");
    int frames = rig.run(nullptr, 5);
    // All five frames are used up because `view` holds back the `quit` behind it.
    EXPECT_EQ(frames, 5) << "view: waits for the job";
    EXPECT_FALSE(rig.platform().close_requested);
    // The script isn't loaded again: the same one goes on from the waiting `view` once the job is
    // over.
    rig.model().busy = 0;
    rig.run(nullptr, 5);
    EXPECT_EQ(rig.model().screen, LAUNCHER_SCREEN_SETTINGS);
    EXPECT_EQ(rig.model().action, LAUNCHER_ACTION_CLOSE);

    // The first script left the close action set; it is cleared so the second starts from an open
    // launcher.
    rig.model().action = LAUNCHER_ACTION_NONE;
    rig.model().busy = 1;
    dbg_script_load("quit");
    rig.run(nullptr, 5);
    // With a job running, the end of the script shows in the platform's close request, where the
    // idle case above set the model's action.
    EXPECT_TRUE(rig.platform().close_requested) << "a script that ends while a job runs asks to close";
}

}  // namespace
