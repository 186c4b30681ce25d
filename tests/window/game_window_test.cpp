// The game window's frame loop: a played script reaches the game exactly as a
// headless run's input does, a real keyboard under an X server of the test's
// own starts the game while Alt+Enter only switches fullscreen (also typed as
// a quick chord, and fed to the key intake in every order of letting go), the
// exit-after frame and the uncapped benchmark, held control-port actions, the
// frame wait on a stand-in clock, the window title, and a paused window with
// its menu open that draws only when something changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/control_client.h"
#include "tests/window/game_window_rig.h"
#include "tests/window/port_e2e.h"
#include "window/frame_wait.h"
#include "window/window.h"

using namespace window_rig;

namespace {

const char kScaleOne[] = "[Display]\nWindowScale = 1\n";

std::string numbered(const Scratch& s, const std::string& stem, long frame) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%05ld.png", stem.c_str(), frame);
    return s.file(name);
}

// What typing into the shown game window did.
struct Typed {
    int tool = -1;  // xdotool's exit code
    int code = -1;  // the game's
    std::string err;
    Picture last;  // the last window shot
};

// The game window shown under the test's X server, with its control port:
// once the demo's title takes a press (counted in the demo's own frames), the
// window is focused and the keys typed; then the loop is let run 150 passes
// more, with a window shot every 60, and the game quits. Counted in the game's
// frames and the loop's passes, so a busy machine only makes it slower.
Typed type_into_window(const Scratch& run, const std::string& display, const std::vector<std::string>& keys) {
    Typed t;
    write_text(run.file("config.ini"), kScaleOne);
    kt::ControlClient g(KESTROVA_COUNTED_EXE, run.path());
    g.add_args({"--present-every", "60", "--present-out", run.file("shot.png"), "--plain", "1"});
    // The software renderer: its fullscreen output reads back on this server.
    port_e2e::on_display(g, display);
    if (!g.start()) {
        t.err = g.why();
        return t;
    }
    port_e2e::wait_until_the_title_listens(g);
    const std::string state = R"({"cmd":"counts"})";
    std::vector<std::string> tool = {"xdotool", "search",   "--sync",      "--onlyvisible",
                                     "--name",  "Kestrova", "windowfocus", "--sync"};
    tool.insert(tool.end(), keys.begin(), keys.end());
    t.tool = run_tool(tool, display);
    const long typed = port_e2e::ask(g, state)["passes"].get<long>();
    port_e2e::ask_until(g, state, [&](const port_e2e::json& r) { return r["passes"].get<long>() >= typed + 150; });
    t.code = g.quit();
    t.err = g.err();
    long last = -1;
    for (const auto& e : std::filesystem::directory_iterator(run.path())) {
        long k = -1;
        if (std::sscanf(e.path().filename().c_str(), "shot_%05ld.png", &k) == 1) last = std::max(last, k);
    }
    if (last >= 0) t.last = read_png(numbered(run, "shot", last));
    return t;
}

// A key event as SDL delivers it, with the modifiers down at that moment; the
// key code is the scancode's own unless the layout gives it another.
SDL_Event key_event(bool down, SDL_Scancode sc, Uint16 mod, SDL_Keycode sym = SDLK_UNKNOWN) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym != SDLK_UNKNOWN ? sym : SDL_GetKeyFromScancode(sc);
    e.key.keysym.mod = mod;
    return e;
}

// An Alt key as a keyboard layout reports it: its scancode, its key code, and
// the modifier its own press and the keys typed while it is down carry.
struct AltKey {
    SDL_Scancode key;
    SDL_Keycode sym;
    Uint16 mod;
    const char* name;
};

SDL_Event alt_down(const AltKey& a) { return key_event(true, a.key, a.mod, a.sym); }
SDL_Event alt_up(const AltKey& a) { return key_event(false, a.key, KMOD_NONE, a.sym); }

// What one picture of the window takes in: its events, then the keys the
// keyboard holds when it is read.
struct PassInput {
    std::vector<SDL_Event> events;
    std::vector<SDL_Scancode> held;
};

// Start at frame 60, a jump at 120; the same presses for both runs.
const char kPadScript[] = "# Start, then a jump\n60 start\n64 -\n120 a\n140 -\n";
const char kInputScript[] = "60 START\n64 -\n120 A\n140 -\n";

}  // namespace

TEST(GameWindow, VirtualPadPlaysLikeHeadlessInput) {
    Scratch s;
    write_text(s.file("pad.txt"), kPadScript);
    write_text(s.file("input.txt"), kInputScript);
    std::vector<std::string> window = window_args(s, kScaleOne);
    // The engine's own picture, as the headless run writes it.
    window.insert(window.end(), {"--exit-after", "300", "--present-every", "60", "--plain", "1"});
    std::vector<std::string> played = window, idle = window;
    played.insert(played.end(), {"--virtual-pad", s.file("pad.txt"), "--present-out", s.file("played.png")});
    idle.insert(idle.end(), {"--present-out", s.file("idle.png")});
    Game a(s, "played", played), b(s, "idle", idle);
    a.start();
    b.start();
    GameRun headless = run_game(s, {"--frames", "300", "--input", s.file("input.txt"), "--present-out",
                                    s.file("headless.png"), "--present-every", "60", "--plain", "1"});
    GameRun ra = a.finish(), rb = b.finish();
    ASSERT_EQ(headless.code, 0) << headless.err;
    ASSERT_EQ(ra.code, 0) << ra.err;
    ASSERT_EQ(rb.code, 0) << rb.err;
    EXPECT_NE(ra.out.find("[cyc input] virtual controller attached (4 steps)"), std::string::npos) << ra.out;
    EXPECT_NE(ra.out.find("[cyc input] f=120 virtual controller step 3"), std::string::npos) << ra.out;
    // A window shot is taken after the pass's frame: window frame k + 1 shows
    // what the headless run wrote for frame k.
    for (long k : {0L, 60L, 120L, 180L, 240L}) {
        Picture h = read_png(numbered(s, "headless", k));
        Picture p = read_png(numbered(s, "played", k + 1));
        Picture i = read_png(numbered(s, "idle", k + 1));
        ASSERT_TRUE(h.ok() && p.ok() && i.ok()) << k;
        EXPECT_EQ(p.width, 256);
        EXPECT_EQ(p.height, 240);
        EXPECT_TRUE(p.pixels == h.pixels) << "frame " << k;
        if (k > 60) {
            EXPECT_FALSE(i.pixels == h.pixels) << "frame " << k;
        }
    }
}

TEST(GameWindow, KeyboardUnderAnXServer) {
    Xvfb x(1920, 1080);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    Scratch s;
    // The title's message row (rows 16..22) as the game shows it without input.
    GameRun title = run_game(s, {"--frames", "300", "--present-out", s.file("title.png"), "--plain", "1"});
    ASSERT_EQ(title.code, 0) << title.err;
    Picture t = read_png(s.file("title.png"));
    ASSERT_TRUE(t.ok());

    struct Case {
        const char* name;
        std::vector<std::string> keys;  // xdotool commands after focusing the window
        bool started;
        int width;               // of the last shot: 1920 in fullscreen
        const char* fullscreen;  // the line config.ini ends with
    };
    // Enter stays withheld until it is let go, also when Alt goes first.
    const Case cases[] = {
        {"return", {"keydown", "Return", "sleep", "0.4", "keyup", "Return"}, true, 256, "Fullscreen = 0"},
        {"alt-enter",
         {"keydown", "alt+Return", "sleep", "0.4", "keyup", "Return", "sleep", "0.4", "keyup", "alt"},
         false,
         1920,
         "Fullscreen = 1"},
        {"alt-first",
         {"keydown", "alt+Return", "sleep", "0.4", "keyup", "alt", "sleep", "0.4", "keyup", "Return"},
         false,
         1920,
         "Fullscreen = 1"},
    };
    for (const Case& c : cases) {
        Scratch run;
        const Typed r = type_into_window(run, x.display(), c.keys);
        EXPECT_EQ(r.tool, 0) << c.name;
        ASSERT_EQ(r.code, 0) << c.name << r.err;
        ASSERT_TRUE(r.last.ok()) << c.name;
        EXPECT_EQ(r.last.width, c.width) << c.name;
        EXPECT_EQ(!r.last.rows_equal(t, 16, 22), c.started) << c.name;
        EXPECT_NE(read_text(run.file("config.ini")).find(c.fullscreen), std::string::npos) << c.name;
    }
}

// A press and release of Return a few milliseconds apart, well inside one
// frame, still starts the game: presses are kept for the next frame.
TEST(GameWindow, QuickTapUnderAnXServer) {
    Xvfb x(1920, 1080);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    Scratch s;
    GameRun title = run_game(s, {"--frames", "300", "--present-out", s.file("title.png"), "--plain", "1"});
    ASSERT_EQ(title.code, 0) << title.err;
    Picture t = read_png(s.file("title.png"));
    ASSERT_TRUE(t.ok());
    for (int run_index = 0; run_index < 3; ++run_index) {
        Scratch run;
        const Typed r = type_into_window(run, x.display(), {"keydown", "Return", "keyup", "Return"});
        EXPECT_EQ(r.tool, 0) << run_index;
        ASSERT_EQ(r.code, 0) << r.err;
        ASSERT_TRUE(r.last.ok());
        EXPECT_FALSE(r.last.rows_equal(t, 16, 22)) << "tap " << run_index << " never reached the game";
    }
}

// Alt+Return typed as a quick chord into the shown window, 20 times with
// Return let go first and 20 times with Alt let go first: each chord toggles
// fullscreen, and the game never takes Start: it stays on its title, which
// leaves for play at the first frame its pad holds Start. After each chord,
// the loop is given up to 300 passes to show the toggle, counted in its own
// passes.
TEST(GameWindow, QuickAltEnterUnderAnXServer) {
    Xvfb x(1920, 1080);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    Scratch run;
    write_text(run.file("config.ini"), kScaleOne);
    kt::ControlClient g(KESTROVA_COUNTED_EXE, run.path());
    port_e2e::on_display(g, x.display());
    ASSERT_TRUE(g.start()) << g.why();
    port_e2e::wait_until_the_title_listens(g);
    const std::string counts = R"({"cmd":"counts"})";
    struct Order {
        const char* name;
        std::vector<std::string> keys;
    };
    const Order orders[] = {
        {"Return let go first", {"keydown", "alt", "keydown", "Return", "keyup", "Return", "keyup", "alt"}},
        {"Alt let go first", {"keydown", "alt", "keydown", "Return", "keyup", "alt", "keyup", "Return"}},
    };
    int fullscreen = port_e2e::ask(g, counts)["fullscreen"].get<int>();
    const int state = port_e2e::demo_symbol("state");
    ASSERT_GE(state, 0) << "the demo's state is missing from its symbols";
    for (const Order& order : orders) {
        int toggled = 0;
        for (int i = 0; i < 20; ++i) {
            std::vector<std::string> tool = {"xdotool", "search",   "--sync",      "--onlyvisible",
                                             "--name",  "Kestrova", "windowfocus", "--sync"};
            tool.insert(tool.end(), order.keys.begin(), order.keys.end());
            ASSERT_EQ(run_tool(tool, x.display()), 0) << order.name;
            const long typed = port_e2e::ask(g, counts)["passes"].get<long>();
            const port_e2e::json r = port_e2e::ask_until(g, counts, [&](const port_e2e::json& c) {
                return c["fullscreen"].get<int>() != fullscreen || c["passes"].get<long>() >= typed + 300;
            });
            if (r["fullscreen"].get<int>() != fullscreen) ++toggled;
            fullscreen = r["fullscreen"].get<int>();
        }
        EXPECT_EQ(toggled, 20) << order.name;
        const std::string now = port_e2e::ask(g, port_e2e::read_byte(state))["hex"].get<std::string>();
        EXPECT_EQ(std::stoi(now, nullptr, 16), 0) << order.name << ": the game left its title";
    }
    EXPECT_EQ(g.quit(), 0) << g.err();
}

// The window's key intake with Alt+Enter typed over one or more pictures: each
// picture's events, each with the modifiers SDL gives it, then the keys the
// keyboard still holds when the picture reads it. Whichever key goes up first
// and however quickly, for either Alt and either Enter key, each chord is one
// press of the fullscreen shortcut (typed twice, two presses) and Enter never
// reaches the game (here bound to Start); a later press of Enter alone is the
// game's. Right Alt also as the layouts where it is AltGr report it (the Mode
// key's code and modifier, no Alt modifier), and either Alt also held by the
// control port. Enter pressed first is the game's until Alt joins it, and from
// then on withheld until it is let go, also when Alt goes up first.
TEST(GameWindow, AltEnterIsTheFullscreenShortcutAndNeverStart) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Pushed events leave SDL's key state alone: the keys held as a picture
    // reads the keyboard are written into that state itself.
    int key_count = 0;
    Uint8* keyboard = const_cast<Uint8*>(SDL_GetKeyboardState(&key_count));
    ASSERT_GT(key_count, SDL_SCANCODE_RALT);
    // One picture after another: the fullscreen presses and the pictures in
    // which the game saw Start.
    auto play = [&](const std::vector<PassInput>& pictures, int* presses, int* starts) {
        *presses = *starts = 0;
        u8 was_down = 0;
        for (const PassInput& p : pictures) {
            for (SDL_Event e : p.events) SDL_PushEvent(&e);
            std::memset(keyboard, 0, static_cast<size_t>(key_count));
            for (SDL_Scancode sc : p.held) keyboard[sc] = 1;
            window_handle_events(false);
            PadFrame f;
            window_map_input(&f);
            if (f.shortcut_down[SHORTCUT_FULLSCREEN] && !was_down) ++*presses;
            was_down = f.shortcut_down[SHORTCUT_FULLSCREEN];
            if (f.pad[0] & 0x10) ++*starts;
        }
    };
    struct Order {
        const char* name;
        std::vector<PassInput> (*pictures)(const AltKey& a, SDL_Scancode enter);
        bool port_holds_alt;  // the control port holds Alt: no key event of it, no modifier
        bool toggles;         // each time typed is one press of the fullscreen shortcut
        int starts;           // pictures in which the game sees Start, each time typed
    };
    const Order orders[] = {
        {"Alt let go first, Enter held on",
         [](const AltKey& a, SDL_Scancode e) {
             return std::vector<PassInput>{{{alt_down(a)}, {a.key}},
                                           {{key_event(true, e, a.mod), alt_up(a)}, {e}},
                                           {{}, {e}},
                                           {{key_event(false, e, KMOD_NONE)}, {}}};
         },
         false, true, 0},
        {"Enter let go first",
         [](const AltKey& a, SDL_Scancode e) {
             return std::vector<PassInput>{{{alt_down(a)}, {a.key}},
                                           {{key_event(true, e, a.mod)}, {a.key, e}},
                                           {{key_event(false, e, a.mod)}, {a.key}},
                                           {{alt_up(a)}, {}}};
         },
         false, true, 0},
        {"Alt down and up inside one picture, Enter held on",
         [](const AltKey& a, SDL_Scancode e) {
             return std::vector<PassInput>{{{alt_down(a), key_event(true, e, a.mod), alt_up(a)}, {e}},
                                           {{}, {e}},
                                           {{key_event(false, e, KMOD_NONE)}, {}}};
         },
         false, true, 0},
        {"quick chord inside one picture, Alt let go first",
         [](const AltKey& a, SDL_Scancode e) {
             return std::vector<PassInput>{
                 {{alt_down(a), key_event(true, e, a.mod), alt_up(a), key_event(false, e, KMOD_NONE)}, {}}, {{}, {}}};
         },
         false, true, 0},
        {"quick chord inside one picture, Enter let go first",
         [](const AltKey& a, SDL_Scancode e) {
             return std::vector<PassInput>{
                 {{alt_down(a), key_event(true, e, a.mod), key_event(false, e, a.mod), alt_up(a)}, {}}, {{}, {}}};
         },
         false, true, 0},
        {"Enter first, Alt let go first",
         [](const AltKey& a, SDL_Scancode e) {
             return std::vector<PassInput>{{{key_event(true, e, KMOD_NONE)}, {e}},
                                           {{alt_down(a)}, {e, a.key}},
                                           {{alt_up(a)}, {e}},
                                           {{}, {e}},
                                           {{key_event(false, e, KMOD_NONE)}, {}}};
         },
         false, false, 1},
        {"Alt held by the control port",
         [](const AltKey&, SDL_Scancode e) {
             return std::vector<PassInput>{
                 {{key_event(true, e, KMOD_NONE)}, {e}}, {{}, {e}}, {{key_event(false, e, KMOD_NONE)}, {}}};
         },
         true, true, 0},
    };
    const AltKey alts[] = {{SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, "left Alt"},
                           {SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT, "right Alt"},
                           {SDL_SCANCODE_RALT, SDLK_MODE, KMOD_MODE, "right Alt as AltGr"}};
    const struct {
        SDL_Scancode key;
        const char* name;
    } enters[] = {{SDL_SCANCODE_RETURN, "Return"}, {SDL_SCANCODE_KP_ENTER, "keypad Enter"}};
    for (const AltKey& alt : alts)
        for (const auto& enter : enters)
            for (const Order& order : orders) {
                const std::string name = std::string(alt.name) + "+" + enter.name + ", " + order.name;
                window_reset();
                window_options_reset();
                runtime_settings_reset(&runtime_settings);
                runtime_settings.Bindings.buttons[0][3].key = enter.key;  // Start
                SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
                if (order.port_holds_alt) game_window.held_keys[alt.key] = 1000;
                std::vector<PassInput> twice = order.pictures(alt, enter.key);
                const std::vector<PassInput> once = twice;
                twice.insert(twice.end(), once.begin(), once.end());
                int presses = 0, starts = 0;
                play(twice, &presses, &starts);
                if (order.toggles) {
                    EXPECT_EQ(presses, 2) << name;
                }
                EXPECT_EQ(starts, 2 * order.starts) << name;
                game_window.held_keys[alt.key] = 0;
                play({{{key_event(true, enter.key, KMOD_NONE)}, {enter.key}},
                      {{}, {enter.key}},
                      {{key_event(false, enter.key, KMOD_NONE)}, {}}},
                     &presses, &starts);
                EXPECT_EQ(presses, 0) << name;
                EXPECT_EQ(starts, 2) << name << ": Enter alone afterwards";
            }
    std::memset(keyboard, 0, static_cast<size_t>(key_count));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(GameWindow, ExitAfterAndUncapped) {
    Scratch s;
    struct Case {
        std::vector<std::string> extra;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {{"--uncapped", "--exit-after", "100"}, 0, "window benchmark: ppu=LLE frames=100 seconds="},
        {{"--uncapped", "--exit-after", "100"}, 0, "native_intervals: cycles="},
        {{"--uncapped"}, 2, "--uncapped requires a positive --exit-after frame limit\n"},
        {{"--uncapped", "--exit-after", "0"}, 2, "--uncapped requires a positive --exit-after frame limit\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = window_args(s, kScaleOne);
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        GameRun r = run_game(s, args);
        EXPECT_EQ(r.code, c.code) << c.text << r.err;
        EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << r.out << r.err;
        if (c.code == 0) {
            EXPECT_NE(r.out.find("audio_device=1 audio_enabled=1"), std::string::npos) << r.out;
        }
    }
    // Paced: the loop ends after the pass in which the window frame counter
    // reaches 100, whose picture is the shot named for frame 100.
    std::vector<std::string> args = window_args(s, kScaleOne);
    args.insert(args.end(), {"--exit-after", "100", "--present-out", s.file("end.png"), "--present-every", "1"});
    GameRun r = run_game(s, args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(exists(numbered(s, "end", 100)));
    EXPECT_FALSE(exists(numbered(s, "end", 101)));
}

// A control-port action held for N passes: the count-down runs before the
// mapping, so 1 is never seen and 3 is seen in two passes.
TEST(GameWindow, HeldActionsCountDownBeforeTheyAreSeen) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    struct Case {
        int action;
        int held;
        int player;
        u8 bit;
        int seen;
    };
    const Case cases[] = {{8, 1, 0, 0x80, 0}, {8, 3, 0, 0x80, 2}, {19, 3, 1, 0x10, 2}, {23, 2, 1, 0x01, 1}};
    for (const Case& c : cases) {
        window_reset();
        runtime_settings_reset(&runtime_settings);
        game_window.held_actions[c.action] = c.held;
        int seen = 0;
        for (int pass = 0; pass < 5; ++pass) {
            window_count_down_holds();
            PadFrame f;
            window_map_input(&f);
            if (f.pad[c.player] & c.bit) ++seen;
            EXPECT_EQ(f.pad[1 - c.player], 0);
        }
        EXPECT_EQ(seen, c.seen) << "action " << c.action << " held " << c.held;
    }
    window_reset();
    game_window.held_shortcuts[SHORTCUT_SCREENSHOT] = 2;
    window_count_down_holds();
    PadFrame f;
    window_map_input(&f);
    EXPECT_EQ(f.shortcut_down[SHORTCUT_SCREENSHOT], 1);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

struct FakeClock {
    u64 now;
    u64 slept_ms;
    u64 spins;
};
u64 fake_counter(void* ctx) {
    auto* c = static_cast<FakeClock*>(ctx);
    ++c->spins;
    return c->now++;
}
u64 fake_frequency(void*) { return 1000000; }
void fake_sleep(void* ctx, u32 ms) {
    auto* c = static_cast<FakeClock*>(ctx);
    c->slept_ms += ms;
    c->now += static_cast<u64>(ms) * 1000;
}

}  // namespace

TEST(GameWindow, FrameWaitOnAStandInClock) {
    struct Case {
        const char* name;
        u64 work;  // ticks the pass took after its deadline
        bool free_running;
        u64 slept_ms;      // at most
        i64 deadline_off;  // next deadline - (deadline + period); -1: the counter then
    };
    const u64 period = 16666;  // 1/60 s at a 1 MHz counter
    const Case cases[] = {
        {"on time", 2000, false, 13, 0},
        {"late by 0.1 s: made up later", 100000 + period, false, 0, 0},
        {"late by 0.3 s: backlog dropped", 300000 + period, false, 0, -1},
        {"fast forward: no wait", 2000, true, 0, -1},
    };
    for (const Case& c : cases) {
        FakeClock fc{1000000, 0, 0};
        const FrameClock clock = {&fc, fake_counter, fake_frequency, fake_sleep};
        FramePacer p;
        frame_pacer_start(&p, &clock, 1.0 / 60.0);
        EXPECT_EQ(p.period, period);
        const u64 due = p.deadline;
        fc.now = due + c.work;
        frame_pacer_end_pass(&p, c.free_running);
        EXPECT_LE(fc.slept_ms, c.slept_ms) << c.name;
        if (c.deadline_off < 0) {
            EXPECT_GE(p.deadline, due + c.work) << c.name;
        } else {
            EXPECT_EQ(p.deadline, due + period) << c.name;
            if (c.work < period) {
                EXPECT_GE(fc.now, due + period) << c.name;
            }
        }
    }
    // Under VSync a pass a whole period late skips its picture while something
    // was presented in the last six periods.
    FakeClock fc{0, 0, 0};
    const FrameClock clock = {&fc, fake_counter, fake_frequency, fake_sleep};
    FramePacer p;
    frame_pacer_start(&p, &clock, 1.0 / 60.0);
    p.last_present_end = p.deadline;
    EXPECT_FALSE(frame_pacer_catch_up_skip(&p, p.deadline + period - 1));
    EXPECT_TRUE(frame_pacer_catch_up_skip(&p, p.deadline + period));
    EXPECT_FALSE(frame_pacer_catch_up_skip(&p, p.deadline + 6 * period));
}

TEST(GameWindow, TitleFromTheGameName) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Kestrova", "Kestrova"},   {"/games/Kestrova.nes", "Kestrova"}, {"C:\\games\\kes.trova.nes", "kes.trova"},
        {"dir/.hidden", ".hidden"}, {"Kestrova 1.2", "Kestrova 1.2"},    {"", ""}};
    for (const Case& c : cases) {
        char out[WINDOW_TITLE_SIZE];
        window_title_from(c.in, out, sizeof out);
        EXPECT_STREQ(out, c.out) << c.in;
    }
    std::string long_title(400, 'k');
    char out[WINDOW_TITLE_SIZE];
    window_title_from(long_title.c_str(), out, sizeof out);
    EXPECT_EQ(std::strlen(out), 255u);
}

// With the menu open the game is paused: once the menu has settled, passes go
// on (the window still polls its input) but none of them draws, counted by the
// window's own pass and present counters (read by the tests' own command of
// the counted game build); a key to the menu draws a few
// passes, then nothing again; closing the menu draws every pass once more.
TEST(GameWindow, PausedMenuDrawsOnlyWhenSomethingChanges) {
    using port_e2e::ask;
    using port_e2e::ask_until;
    Scratch s;
    kt::ControlClient c(KESTROVA_COUNTED_EXE, s.path());
    ASSERT_TRUE(c.start()) << c.why();
    const char kState[] = R"({"cmd":"counts"})";
    auto passes = [](const port_e2e::json& j) { return j["passes"].get<unsigned long long>(); };
    auto presents = [](const port_e2e::json& j) { return j["presents"].get<unsigned long long>(); };
    // Running: every pass draws.
    port_e2e::json r = ask(c, kState);
    unsigned long long p0 = passes(r);
    r = ask_until(c, kState, [&](const port_e2e::json& j) { return passes(j) >= p0 + 30; });
    EXPECT_GE(presents(r), 25u);

    ASSERT_EQ(ask(c, R"({"cmd":"menu","open":true})")["open"], true);
    // Settled: later passes draw nothing at all.
    p0 = passes(ask(c, kState));
    r = ask_until(c, kState, [&](const port_e2e::json& j) { return passes(j) >= p0 + 20; });
    const unsigned long long quiet = presents(r), from = passes(r);
    r = ask_until(c, kState, [&](const port_e2e::json& j) { return passes(j) >= from + 120; });
    EXPECT_EQ(presents(r), quiet) << "the paused menu drew while nothing changed";
    EXPECT_EQ(ask(c, R"({"cmd":"state"})")["menu_open"], true);

    // A key moves the selection: the menu is drawn again, then no more.
    ASSERT_EQ(ask(c, R"({"cmd":"menu","nav":"down"})")["open"], true);
    const unsigned long long after_key = passes(ask(c, kState));
    r = ask_until(c, kState, [&](const port_e2e::json& j) { return passes(j) >= after_key + 60; });
    EXPECT_GT(presents(r), quiet);
    EXPECT_LE(presents(r), quiet + 6);

    // Closed: the game runs and draws again.
    ASSERT_EQ(ask(c, R"({"cmd":"menu","open":false})")["open"], false);
    const port_e2e::json closed = ask(c, kState);
    r = ask_until(c, kState, [&](const port_e2e::json& j) { return passes(j) >= passes(closed) + 30; });
    EXPECT_GE(presents(r), presents(closed) + 25);
}
