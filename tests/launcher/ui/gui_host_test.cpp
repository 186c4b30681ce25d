// The GUI host on a hidden window: clicks pressing ImGui buttons in logical
// units, close requests, the visible text of a frame, and screenshots of what
// was drawn, at scale 1 and 2.
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>
#include <vector>

#include "launcher/core/debug_script.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/scratch.h"

namespace {

// A full-window panel with one button at (20, 20), 100 x 40 logical units.
void button_panel(int* pressed) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::SetCursorPos(ImVec2(20, 20));
    if (ImGui::Button("Press", ImVec2(100, 40))) ++*pressed;
    ImGui::End();
}

TEST(GuiHost, ClickPressesAButtonInLogicalUnits) {
    struct ClickCase {
        const char* force_scale;
        const char* script;
        int pressed;
    };
    const ClickCase cases[] = {
        {nullptr, "wait:1;click:50,30;wait:3;quit", 1},
        {nullptr, "wait:1;click:300,200;wait:3;quit", 0},
        {"2", "wait:1;click:100,60;wait:3;quit", 1},  // window (100, 60) is logical (50, 30)
        {"2", "wait:1;click:50,30;wait:3;quit", 0},   // logical (25, 15): beside the button
    };
    for (const ClickCase& c : cases) {
        lt::EnvVar force("TVQ_FORCE_SCALE", c.force_scale);
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(400, 300));
        dbg_script_load(c.script);
        int pressed = 0;
        rig.run([&] { button_panel(&pressed); }, 60);
        EXPECT_EQ(pressed, c.pressed) << c.script << " at scale " << (c.force_scale ? c.force_scale : "1");
        EXPECT_EQ(rig.model().action, LAUNCHER_ACTION_CLOSE) << "the script's end closes";
    }
    dbg_script_load(nullptr);
}

// A key pressed and let go between two frames reaches a text field all the
// same: the release waits for the next frame.
TEST(GuiHost, QuickTapReachesATextField) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(300, 120));
    char text[32] = "ab";
    int entered = 0;
    int frame = 0;
    auto field = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        if (frame == 0) ImGui::SetKeyboardFocusHere();
        if (ImGui::InputText("##field", text, sizeof text, ImGuiInputTextFlags_EnterReturnsTrue)) ++entered;
        ImGui::End();
        ++frame;
    };
    for (int i = 0; i < 3; ++i) rig.frame(field);
    struct Tap {
        SDL_Scancode scancode;
        SDL_Keycode key;
    };
    for (const Tap& tap : {Tap{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE}, Tap{SDL_SCANCODE_RETURN, SDLK_RETURN}}) {
        SDL_Event down{};
        down.type = SDL_KEYDOWN;
        down.key.state = SDL_PRESSED;
        down.key.windowID = SDL_GetWindowID(rig.platform().window);
        down.key.keysym.scancode = tap.scancode;
        down.key.keysym.sym = tap.key;
        SDL_Event up = down;
        up.type = SDL_KEYUP;
        up.key.state = SDL_RELEASED;
        rig.push(down);
        rig.push(up);
        for (int i = 0; i < 3; ++i) rig.frame(field);
    }
    // Focus given by the program selects the whole text, which the tap deletes.
    EXPECT_STREQ(text, "") << "the Backspace tap was lost";
    EXPECT_EQ(entered, 1) << "the Return tap was lost";
}

// What a window holds back for its next frame (the second change of a key in
// one pump, the release of a key the debug script pressed) belongs to that
// window: a window opened after it in the same process, as a launcher opened
// again from the game is, starts with none of it.
TEST(GuiHost, NothingHeldBackReachesTheNextWindow) {
    {
        lt::GuiRig first;
        ASSERT_TRUE(first.open(200, 150));
        SDL_Event e{};
        e.key.windowID = SDL_GetWindowID(first.platform().window);
        e.key.keysym.scancode = SDL_SCANCODE_A;
        e.key.keysym.sym = SDLK_a;
        for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP), Uint32(SDL_KEYDOWN)}) {
            e.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            first.push(e);
        }
        dbg_script_load("key:b;wait:10");
        first.frame(nullptr);
        ASSERT_EQ(dbg_script_state().next, 1) << "the script pressed its key";
    }
    lt::GuiRig second;
    ASSERT_TRUE(second.open(200, 150));
    std::vector<SDL_Keycode> seen;
    second.on_event = [&](SDL_Event* e) {
        if (e->type == SDL_KEYDOWN || e->type == SDL_KEYUP) seen.push_back(e->key.keysym.sym);
        return false;
    };
    for (int i = 0; i < 4; ++i) second.frame(nullptr);
    std::string keys;
    for (SDL_Keycode k : seen) keys += std::string(" ") + SDL_GetKeyName(k);
    EXPECT_TRUE(seen.empty()) << "key events of the first window:" << keys;
    EXPECT_FALSE(ImGui::GetIO().KeysDown[SDL_SCANCODE_A]);
}

TEST(GuiHost, CloseRequestsAndEventHooks) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(200, 150));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(rig.platform().window);
    for (const SDL_Event& e : {quit, close}) {
        rig.platform().close_requested = false;
        rig.push(e);
        rig.frame(nullptr);
        EXPECT_TRUE(rig.platform().close_requested) << std::hex << e.type;
    }
    int seen = 0;
    rig.on_event = [&](SDL_Event* e) {
        if (e->type == SDL_USEREVENT) ++seen;
        return true;
    };
    SDL_Event u{};
    u.type = SDL_USEREVENT;
    rig.push(u);
    rig.frame(nullptr);
    EXPECT_EQ(seen, 1);
}

TEST(GuiHost, VisibleTextOfAFrame) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(300, 200));
    auto draw = [] {
        ImGui::TextUnformatted("Hello rig");
        ImGui::BeginChild("child", ImVec2(200, 60), true);
        ImGui::Button("Go");
        ImGui::EndChild();
    };
    std::string text = rig.frame_text(draw);
    EXPECT_NE(text.find("Hello rig"), std::string::npos) << text;
    EXPECT_NE(text.find("Go"), std::string::npos) << text;
}

// Red over the top half of the logical display, blue under it.
void red_on_top() {
    ImVec2 size = ImGui::GetIO().DisplaySize;
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    dl->AddRectFilled(ImVec2(0, 0), ImVec2(size.x, size.y / 2), IM_COL32(255, 0, 0, 255));
    dl->AddRectFilled(ImVec2(0, size.y / 2), size, IM_COL32(0, 0, 255, 255));
}

TEST(GuiHost, ScreenshotShowsTheFrameTheRightWayUp) {
    struct ShotCase {
        const char* force_scale;
        int width, height;
    };
    for (const ShotCase& c : {ShotCase{nullptr, 320, 240}, ShotCase{"2", 640, 480}}) {
        lt::EnvVar force("TVQ_FORCE_SCALE", c.force_scale);
        lt::TempDir dir;
        std::string shot = dir.file("frame.png");
        std::string missing = dir.file("no/such/folder/x.png");
        std::string script = "wait:1;shot:" + missing + ";shot:" + shot + ";quit";
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(320, 240));
        dbg_script_load(script.c_str());
        testing::internal::CaptureStderr();
        rig.run(red_on_top, 60);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[dbg] shot FAILED -> " + missing + "\n"), std::string::npos) << err;
        EXPECT_NE(
            err.find("[dbg] shot -> " + shot + " (" + std::to_string(c.width) + "x" + std::to_string(c.height) + ")\n"),
            std::string::npos)
            << "the script went on after the failed shot: " << err;
        lt::PngPicture pic = lt::png_load(shot);
        ASSERT_EQ(pic.width, c.width);
        ASSERT_EQ(pic.height, c.height);
        std::string why;
        EXPECT_TRUE(lt::png_region_is(pic, 0, 0, c.width, c.height / 2 - 1, {255, 0, 0}, 0, &why)) << why;
        EXPECT_TRUE(lt::png_region_is(pic, 0, c.height / 2 + 1, c.width, c.height / 2 - 1, {0, 0, 255}, 0, &why))
            << why;
    }
    dbg_script_load(nullptr);
}

}  // namespace
