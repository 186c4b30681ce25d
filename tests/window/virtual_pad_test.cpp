// The virtual pad script: what each line becomes, the lines that are skipped,
// the ones that refuse the whole script (an unknown input, a line too long),
// and the steps played on SDL's virtual controller in the pass they fall due.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/window/game_window_rig.h"
#include "window/window.h"

using namespace window_rig;

namespace {

constexpr u32 bit(SDL_GameControllerButton b) { return 1u << b; }

struct StepWant {
    i64 frame;
    u32 buttons;
    std::vector<std::pair<int, i16>> axes;  // the axes not centred
};

}  // namespace

TEST(VirtualPad, ScriptLines) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::vector<StepWant> steps;
        std::string message;  // on stderr, after the path
    };
    const std::string long_line = "30 " + std::string(260, 'a') + "\n";
    const std::vector<Case> cases = {
        {"chord and axis half",
         "120 a+b leftx+\n",
         true,
         {{120, bit(SDL_CONTROLLER_BUTTON_A) | bit(SDL_CONTROLLER_BUTTON_B), {{0, 32767}}}},
         ""},
        {"axis halves and buttons",
         "5 lefty- righttrigger+ start\n6\n",
         true,
         {{5, bit(SDL_CONTROLLER_BUTTON_START), {{1, -32768}, {5, 32767}}}, {6, 0, {}}},
         ""},
        {"comments, blanks and wordy lines skipped",
         "# a comment\n\n   \t# indented comment\nstart here\n10 A\n",
         true,
         {{10, bit(SDL_CONTROLLER_BUTTON_A), {}}},
         ""},
        {"a dash ends the line", "7 x - a\n", true, {{7, bit(SDL_CONTROLLER_BUTTON_X), {}}}, ""},
        {"same frame twice, in file order",
         "9 a\n9 b\n",
         true,
         {{9, bit(SDL_CONTROLLER_BUTTON_A), {}}, {9, bit(SDL_CONTROLLER_BUTTON_B), {}}},
         ""},
        {"unknown token", "1 a\n2 jump\n", false, {}, ": unknown controller input jump\n"},
        {"line too long", "1 a\n# fine\n" + long_line + "40 b\n", false, {}, ":3: line longer than 255 characters\n"},
    };
    for (const Case& c : cases) {
        Scratch s;
        const std::string path = s.file("pad.txt");
        write_text(path, c.text);
        window_reset();
        testing::internal::CaptureStderr();
        const bool ok = virtual_pad_load(path.c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(ok, c.ok) << c.name << err;
        if (!c.ok) {
            EXPECT_EQ(err, path + c.message) << c.name;
            EXPECT_EQ(game_window.step_count, 0u) << c.name;
            EXPECT_EQ(game_window.script_failed, 1) << c.name;
            continue;
        }
        ASSERT_EQ(game_window.step_count, c.steps.size()) << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const VirtualPadStep& got = game_window.steps[i];
            EXPECT_EQ(got.frame, c.steps[i].frame) << c.name;
            EXPECT_EQ(got.buttons, c.steps[i].buttons) << c.name;
            i16 axes[INPUT_AXIS_COUNT] = {};
            for (auto [axis, value] : c.steps[i].axes) axes[axis] = value;
            for (int a = 0; a < INPUT_AXIS_COUNT; ++a) EXPECT_EQ(got.axes[a], axes[a]) << c.name << " axis " << a;
        }
    }
    // No file, and what no script file is: refused at once (a
    // FIFO no one writes is not waited on, a device is not read without end).
    Scratch s;
    ASSERT_EQ(mkfifo(s.file("fifo").c_str(), 0600), 0);
    const std::pair<std::string, std::string> refused[] = {
        {"/nonexistent/pad.txt", "No such file or directory"},
        {s.file("fifo"), "not a regular file"},
        {"/dev/zero", "not a regular file"}};
    for (const auto& [path, reason] : refused) {
        window_reset();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(virtual_pad_load(path.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read " + path + ": " + reason + "\n");
    }
    window_reset();
}

// The steps on SDL's own virtual controller, read back through the snapshot
// and the bindings as the frame loop reads them.
TEST(VirtualPad, StepsReachTheBindingsWhenDue) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    Scratch s;
    write_text(s.file("pad.txt"), "3 start\n5 a\n5 x lefty-\n8 righttrigger+\n9\n");
    window_reset();
    runtime_settings_reset(&runtime_settings);
    ASSERT_TRUE(virtual_pad_load(s.file("pad.txt").c_str()));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(virtual_pad_attach());
    window_open_controllers();
    const std::string opened = testing::internal::GetCapturedStdout();
    EXPECT_NE(opened.find("[cyc input] virtual controller attached (5 steps)"), std::string::npos) << opened;
    EXPECT_NE(opened.find("[cyc input] controller 0: Tarvik virtual controller ("), std::string::npos) << opened;
    ASSERT_EQ(game_window.controller_count, 1);

    struct Pass {
        i64 frame;
        u8 pad;  // player 1's byte
        bool fast_forward;
    };
    // Frame 3 starts late (the script begins at 4): a step already passed is
    // played in the first pass. Both steps of frame 5 play and the second wins
    // (x is B, the stick up is Up).
    const Pass passes[] = {
        {4, 0x10, false}, {5, 0x40 | 0x08, false}, {6, 0x40 | 0x08, false}, {8, 0x00, true}, {9, 0x00, false}};
    for (const Pass& p : passes) {
        game_window.frame = p.frame;
        testing::internal::CaptureStdout();
        virtual_pad_apply_due();
        testing::internal::GetCapturedStdout();
        SDL_PumpEvents();
        PadFrame f;
        window_map_input(&f);
        EXPECT_EQ(f.pad[0], p.pad) << "frame " << p.frame;
        EXPECT_EQ(f.shortcut_down[SHORTCUT_FAST_FORWARD], p.fast_forward ? 1 : 0) << "frame " << p.frame;
        EXPECT_EQ(f.controller[0], 0);
    }
    EXPECT_EQ(game_window.step_next, 5u);
    window_close_controllers();
    SDL_JoystickClose(game_window.virtual_joystick);
    window_reset();
    SDL_Quit();
}

// A refused script attaches nothing: no controller reaches the game.
TEST(VirtualPad, RefusedScriptAttachesNoController) {
    Scratch s;
    write_text(s.file("pad.txt"), "1 start\n2 jump\n");
    std::vector<std::string> args = window_args(s, "[Display]\nWindowScale = 1\n");
    args.insert(args.end(), {"--exit-after", "3", "--virtual-pad", s.file("pad.txt")});
    GameRun r = run_game(s, args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find(s.file("pad.txt") + ": unknown controller input jump\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("virtual controller"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("[cyc input] controller"), std::string::npos) << r.out;
}
