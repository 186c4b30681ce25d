// The state panel: keys and controller buttons in both modes and closed,
// opening, closing and the control port's status fragment, and the panel drawn
// on a hidden window under SDL's dummy driver: the browser's slot grid with
// three pictures of known colours, the selection frame and the panel's
// background, the rewind panel with five moments, its strip for a table of
// choices and its texts with and without history, the panel's width for two
// work areas, and both modes whole at every window size the game opens at:
// buttons, strip and message line in view, Resume here unusable with nothing to
// resume, and the grid's columns in line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "menu/rewind.h"
#include "tests/menu/state_fake.h"
#include "tests/window/overlay/sdl_ui_rig.h"
#include "window/overlay/state_ui.h"
#include "window/window.h"

namespace {

using sdl_ui_rig::Box;
using sdl_ui_rig::find_colour;
using sdl_ui_rig::Picture;
using sdl_ui_rig::Rig;
using state_fake::fake;
using state_fake::ScratchDir;

WindowHostCallbacks host_for(const std::string& state_path) {
    WindowHostCallbacks host{};
    host.frame_counter = [](void*) { return state_fake::frame_counter(); };
    host.state_path = state_path.c_str();
    host.save_to_memory = [](void*, u8** data, size_t* size, char* message, size_t capacity) {
        return state_fake::save(data, size, message, capacity);
    };
    host.load_from_memory = [](void*, const u8* data, size_t size, char* message, size_t capacity) {
        return state_fake::load(data, size, message, capacity);
    };
    host.states_available = [](void*) { return state_fake::available(); };
    host.seconds_per_frame = 1.0 / 60.0;
    return host;
}

// A fresh module on the fake window's services, with `moments` rewind entries
// 10 frames apart whose pictures are colours[i].
void start(const std::string& state_path, SDL_Renderer* renderer, const std::vector<u32>& colours = {}) {
    state_ui_shutdown();
    fake = state_fake::Fake{};
    state_panel = StatePanel{STATE_PANEL_CLOSED, 0, 0, 0, "", 4};
    rewind_configure(1, 100, 10);
    const WindowHostCallbacks host = host_for(state_path);
    state_ui_init(renderer, &host);
    for (size_t i = 0; i < colours.size(); ++i) {
        std::vector<u32> picture(STATE_THUMB_PIXELS, colours[i]);
        state_thumbnail_from_frame(picture.data(), STATE_THUMB_WIDTH, STATE_THUMB_HEIGHT);
        fake.frame = static_cast<i64>(i) * 10;
        rewind_capture(fake.frame);
    }
}

// Saves into `slot` with a picture of one colour.
void save_slot(int slot, u32 colour) {
    std::vector<u32> picture(STATE_THUMB_PIXELS, colour);
    state_thumbnail_from_frame(picture.data(), STATE_THUMB_WIDTH, STATE_THUMB_HEIGHT);
    state_panel.selected_slot = slot;
    state_slot_save();
    ASSERT_STREQ(state_panel.message, "State saved");
}

// Stops the module at the end of a test.
struct ModuleGuard {
    ~ModuleGuard() { state_ui_shutdown(); }
};

SDL_Event key(SDL_Scancode code, bool repeat = false, Uint32 type = SDL_KEYDOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

SDL_Event button(int which, Uint32 type = SDL_CONTROLLERBUTTONDOWN) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.button = static_cast<Uint8>(which);
    return e;
}

TEST(StatePanel, KeysAndButtonsInBothModes) {
    ModuleGuard guard;
    enum Mode { BROWSER, REWIND, CLOSED };
    struct Case {
        const char* name;
        Mode mode;
        SDL_Event event;
        i32 panel;     // afterwards
        i32 position;  // slot (browser) or rewind selection afterwards
        int saves, loads;
    };
    const i32 B = STATE_PANEL_BROWSER, R = STATE_PANEL_REWIND, C = STATE_PANEL_CLOSED;
    // The browser starts on slot 6 (index 5, a saved slot), rewind on the middle of five.
    const Case cases[] = {
        {"down", BROWSER, key(SDL_SCANCODE_DOWN), B, 9, 0, 0},
        {"up", BROWSER, key(SDL_SCANCODE_UP), B, 1, 0, 0},
        {"left", BROWSER, key(SDL_SCANCODE_LEFT), B, 4, 0, 0},
        {"right", BROWSER, key(SDL_SCANCODE_RIGHT), B, 6, 0, 0},
        {"held down repeats", BROWSER, key(SDL_SCANCODE_DOWN, true), B, 9, 0, 0},
        {"return loads", BROWSER, key(SDL_SCANCODE_RETURN), C, 5, 0, 1},
        {"held return does not", BROWSER, key(SDL_SCANCODE_RETURN, true), B, 5, 0, 0},
        {"space loads", BROWSER, key(SDL_SCANCODE_SPACE), C, 5, 0, 1},
        {"keypad enter loads", BROWSER, key(SDL_SCANCODE_KP_ENTER), C, 5, 0, 1},
        {"s saves", BROWSER, key(SDL_SCANCODE_S), B, 5, 1, 0},
        {"held s does not", BROWSER, key(SDL_SCANCODE_S, true), B, 5, 0, 0},
        {"escape closes", BROWSER, key(SDL_SCANCODE_ESCAPE), C, 5, 0, 0},
        {"backspace closes", BROWSER, key(SDL_SCANCODE_BACKSPACE), C, 5, 0, 0},
        {"other keys", BROWSER, key(SDL_SCANCODE_Q), B, 5, 0, 0},
        {"key up", BROWSER, key(SDL_SCANCODE_RETURN, false, SDL_KEYUP), B, 5, 0, 0},
        {"pad a loads", BROWSER, button(SDL_CONTROLLER_BUTTON_A), C, 5, 0, 1},
        {"pad b closes", BROWSER, button(SDL_CONTROLLER_BUTTON_B), C, 5, 0, 0},
        {"pad x saves", BROWSER, button(SDL_CONTROLLER_BUTTON_X), B, 5, 1, 0},
        {"pad up", BROWSER, button(SDL_CONTROLLER_BUTTON_DPAD_UP), B, 1, 0, 0},
        {"pad down", BROWSER, button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), B, 9, 0, 0},
        {"pad left", BROWSER, button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), B, 4, 0, 0},
        {"pad right", BROWSER, button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), B, 6, 0, 0},
        {"pad y", BROWSER, button(SDL_CONTROLLER_BUTTON_Y), B, 5, 0, 0},
        {"pad button up", BROWSER, button(SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLERBUTTONUP), B, 5, 0, 0},
        {"rewind up", REWIND, key(SDL_SCANCODE_UP), R, 1, 0, 0},
        {"rewind down", REWIND, key(SDL_SCANCODE_DOWN), R, 3, 0, 0},
        {"rewind left", REWIND, key(SDL_SCANCODE_LEFT), R, 1, 0, 0},
        {"rewind held right", REWIND, key(SDL_SCANCODE_RIGHT, true), R, 3, 0, 0},
        {"rewind return resumes", REWIND, key(SDL_SCANCODE_RETURN), C, 2, 0, 1},
        {"rewind pad a resumes", REWIND, button(SDL_CONTROLLER_BUTTON_A), C, 2, 0, 1},
        {"rewind s does nothing", REWIND, key(SDL_SCANCODE_S), R, 2, 0, 0},
        {"rewind pad x does nothing", REWIND, button(SDL_CONTROLLER_BUTTON_X), R, 2, 0, 0},
        {"rewind escape closes", REWIND, key(SDL_SCANCODE_ESCAPE), C, 2, 0, 0},
        {"rewind pad down", REWIND, button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), R, 3, 0, 0},
        {"closed: return", CLOSED, key(SDL_SCANCODE_RETURN), C, 5, 0, 0},
        {"closed: down", CLOSED, key(SDL_SCANCODE_DOWN), C, 5, 0, 0},
    };
    ScratchDir dir;
    const std::string base = dir.file("game.cycstate");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(base, nullptr, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFF00, 0xFF00FFFF});
        save_slot(5, 0xFF808080);
        if (c.mode != CLOSED) {
            ASSERT_TRUE(state_panel_open(c.mode == BROWSER ? 0 : 1));
        }
        state_panel.rewind_selection = 2;
        const int saves = fake.saves, loads = fake.loads;
        state_panel_handle_event(&c.event);
        EXPECT_EQ(state_panel.panel, c.panel);
        EXPECT_EQ(c.mode == REWIND ? state_panel.rewind_selection : state_panel.selected_slot, c.position);
        EXPECT_EQ(fake.saves - saves, c.saves);
        EXPECT_EQ(fake.loads - loads, c.loads);
        if (c.mode == REWIND && c.loads) {
            EXPECT_EQ(fake.loaded_tag, 20);
        }
    }
}

TEST(StatePanel, OpeningClosingAndTheStatusFragment) {
    ModuleGuard guard;
    ScratchDir dir;
    const std::string base = dir.file("game.cycstate");
    start(base, nullptr);
    auto json = [] {
        char buffer[320];
        state_ui_status_json(buffer, sizeof buffer);
        return std::string(buffer);
    };
    auto fragment = [](const char* panel, int slot, int count, long frame, bool enabled) {
        return "\"state_panel\":\"" + std::string(panel) + "\",\"state_slot\":" + std::to_string(slot) +
               ",\"rewind_count\":" + std::to_string(count) + ",\"rewind_frame\":" + std::to_string(frame) +
               ",\"rewind_enabled\":" + (enabled ? "true" : "false");
    };
    struct Step {
        const char* name;
        void (*act)();
        bool opened;  // result of the open in act (true when act opens nothing)
        const char* message;
        std::string status;
    };
    static bool opened;
    // clang-format off
    const Step steps[] = {
        {"closed", [] { opened = true; }, true, "", fragment("closed", 1, 0, -1, true)},
        {"rewind, empty", [] { opened = state_panel_open(1); }, true, "Rewind opened",
         fragment("rewind", 1, 0, -1, true)},
        {"rewind again closes", [] { opened = state_panel_open(1); }, true, "Closed without loading a state",
         fragment("closed", 1, 0, -1, true)},
        {"three moments", [] {
             for (i64 f : {100, 110, 120}) {
                 fake.frame = f;
                 rewind_capture(f);
             }
             opened = state_panel_open(1);
         },
         true, "Rewind opened", fragment("rewind", 1, 3, 120, true)},
        {"one moment back", [] { state_panel_move(-1); opened = true; }, true, "Rewind opened",
         fragment("rewind", 1, 3, 110, true)},
        {"browser from rewind", [] { opened = state_panel_open(0); }, true, "Save-state browser opened",
         fragment("states", 1, 3, -1, true)},
        {"down from slot 11 stops at 12", [] {
             state_panel.selected_slot = 9;
             state_panel_move(4);
             opened = true;
         },
         true, "Save-state browser opened", fragment("states", 12, 3, -1, true)},
        {"up from slot 2 stops at 1", [] {
             state_panel.selected_slot = 1;
             state_panel_move(-4);
             opened = true;
         },
         true, "Save-state browser opened", fragment("states", 1, 3, -1, true)},
        {"unavailable", [] {
             fake.available = false;
             opened = state_panel_open(1);
             fake.available = true;
         },
         false, "Save states and rewind are unavailable during online play", fragment("states", 1, 3, -1, true)},
        {"browser again closes", [] { opened = state_panel_open(0); }, true, "Closed without loading a state",
         fragment("closed", 1, 3, -1, true)},
        {"rewind off", [] { rewind_configure(0, 100, 10); opened = true; }, true, "Closed without loading a state",
         fragment("closed", 1, 0, -1, false)},
    };
    // clang-format on
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(opened, s.opened);
        EXPECT_STREQ(state_panel.message, s.message);
        EXPECT_EQ(json(), s.status);
    }
    // Closed, keys do nothing; a short buffer is cut, never overrun.
    SDL_Event down = key(SDL_SCANCODE_DOWN);
    state_panel_handle_event(&down);
    EXPECT_EQ(state_panel.selected_slot, 0);
    char small[8];
    std::memset(small, 'x', sizeof small);
    state_ui_status_json(small, 5);
    EXPECT_STREQ(small, "\"sta");
    EXPECT_EQ(small[5], 'x');
}

// Draws the panel on a hidden window; the module is stopped before the
// renderer its textures belong to.
struct Stage {
    Rig rig;
    ScratchDir dir;
    std::string base;
    Stage(int width, int height) : rig(width, height), base(dir.file("saves/game.cycstate")) {}
    ~Stage() { state_ui_shutdown(); }
    Picture shot(const char* name, int frames = 1) {
        return rig.frame([] { state_panel_draw(); }, dir.file(name), frames);
    }
};

const u32 RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, SELECTION = 0x64B2FF, PLACEHOLDER = 0x19202D,
          PANEL = 0x0E121A;  // the panel's background, RGBA (0.055, 0.07, 0.10, 1.0)

TEST(StatePanel, TheBrowserShowsTwelveSlotsWithTheirPictures) {
    Stage stage(1280, 900);
    ASSERT_EQ(stage.rig.error(), "");
    start(stage.base, stage.rig.renderer());
    save_slot(0, 0xFF000000 | RED);
    save_slot(10, 0xFF000000 | BLUE);
    save_slot(5, 0xFF000000 | GREEN);
    ASSERT_TRUE(state_panel_open(0));
    EXPECT_NE(state_ui_font(), nullptr);  // assets/fonts/LatoLatin-Regular.ttf beside the tests
    const Picture p = stage.shot("browser.png");
    ASSERT_EQ(p.width, 1280);

    const Box red = find_colour(p, RED), green = find_colour(p, GREEN), blue = find_colour(p, BLUE);
    ASSERT_FALSE(red.empty() || green.empty() || blue.empty());
    // Slots 1, 6 and 11 of a four-column grid: a diagonal of equal cells.
    EXPECT_EQ(state_panel.columns, 4);
    EXPECT_EQ(red.width(), green.width());
    EXPECT_EQ(red.width(), blue.width());
    EXPECT_NEAR(static_cast<double>(red.width()) / red.height(), 192.0 / 108.0, 0.02);
    EXPECT_EQ(red.count, static_cast<long>(red.width()) * red.height());  // solid, nothing drawn over it
    EXPECT_GT(green.x0, red.x1);
    EXPECT_GT(blue.x0, green.x1);
    EXPECT_GT(green.y0, red.y1);
    EXPECT_GT(blue.y0, green.y1);
    EXPECT_NEAR(blue.x0 - green.x0, green.x0 - red.x0, 1);
    EXPECT_NEAR(blue.y0 - green.y0, green.y0 - red.y0, 1);

    // The selection frame lies around slot 6's picture.
    const Box frame = find_colour(p, SELECTION);
    ASSERT_FALSE(frame.empty());
    EXPECT_LE(frame.x0, green.x0);
    EXPECT_GE(frame.x1, green.x1);
    EXPECT_LE(frame.y0, green.y0);
    EXPECT_GE(frame.y1, green.y1);
    EXPECT_LE(green.x0 - frame.x0, 4);  // just outside the picture, which it leaves whole
    EXPECT_LE(frame.y1 - green.y1, 4);
    // The other nine slots show the placeholder.
    EXPECT_GT(find_colour(p, PLACEHOLDER).count, 9L * red.count / 2);
    // The panel's own background, from edge to edge of its 1200-pixel window
    // (the rounded corners and the border aside), under the buttons' line.
    const Box panel = find_colour(p, PANEL);
    ASSERT_FALSE(panel.empty());
    EXPECT_LE(panel.x0, 40 + 2);
    EXPECT_GE(panel.x1, 40 + 1200 - 3);
    EXPECT_EQ(p.at(40 + 4, 900 * 97 / 100 - 10), PANEL);
}

TEST(StatePanel, TheRewindPanelShowsTheChosenMomentAndItsNeighbours) {
    Stage stage(1280, 900);
    ASSERT_EQ(stage.rig.error(), "");
    const std::vector<u32> colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF};
    start(stage.base, stage.rig.renderer(), colours);
    ASSERT_TRUE(state_panel_open(1));
    state_panel_move(-2);
    ASSERT_EQ(state_panel.rewind_selection, 2);
    const Picture p = stage.shot("rewind.png");
    ASSERT_EQ(p.width, 1280);

    std::vector<Box> boxes;
    for (u32 c : colours) boxes.push_back(find_colour(p, c & 0xFFFFFF));
    for (size_t i = 0; i < boxes.size(); ++i) ASSERT_FALSE(boxes[i].empty()) << i;
    // Entry 3's picture is drawn large above the strip as well as in it; the
    // strip is one line of cells 160 x 90 in history order.
    const Box& chosen = boxes[2];
    for (size_t i : {0u, 1u, 3u, 4u}) {
        EXPECT_GT(chosen.count, 4 * boxes[i].count) << i;
        EXPECT_EQ(boxes[i].y0, boxes[0].y0) << i;
        EXPECT_EQ(boxes[i].width(), 160) << i;
        EXPECT_EQ(boxes[i].height(), 90) << i;
    }
    EXPECT_LT(chosen.y0, boxes[0].y0);
    EXPECT_EQ(chosen.y1, boxes[0].y1);
    const int step = boxes[1].x0 - boxes[0].x0;
    EXPECT_GT(step, boxes[0].width());
    EXPECT_EQ(boxes[3].x0 - boxes[1].x0, 2 * step);
    EXPECT_EQ(boxes[4].x0 - boxes[3].x0, step);
}

// The strip holds the moments from two before the chosen one to two after it,
// as far as the history reaches: seven moments, each its own colour, and the
// colours in the shot are the strip's (the chosen one is in it as well).
TEST(StatePanel, TheRewindStripForATableOfSelections) {
    Stage stage(1280, 900);
    ASSERT_EQ(stage.rig.error(), "");
    const std::vector<u32> colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                      0xFF00FFFF, 0xFF008080, 0xFF804020};
    struct Case {
        int selection, first, last;
    };
    const Case cases[] = {{0, 0, 2}, {1, 0, 3}, {2, 0, 4}, {3, 1, 5}, {5, 3, 6}, {6, 4, 6}};
    start(stage.base, stage.rig.renderer(), colours);
    ASSERT_TRUE(state_panel_open(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        state_panel.rewind_selection = c.selection;
        const Picture p = stage.shot("strip.png");
        ASSERT_EQ(p.width, 1280);
        int strip_top = -1;
        for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
            const Box b = find_colour(p, colours[i] & 0xFFFFFF);
            EXPECT_EQ(!b.empty(), i >= c.first && i <= c.last) << i;
            if (b.empty() || i == c.selection) continue;
            if (strip_top < 0) strip_top = b.y0;
            EXPECT_EQ(b.y0, strip_top) << i;
            EXPECT_EQ(b.width(), 160) << i;
        }
    }
}

// What the UI library rendered as text in one frame of the panel: its log
// goes to the clipboard when the panel's window ends, taken here instead.
std::string logged;
std::string rendered_texts(Stage& stage) {
    logged.clear();
    stage.rig.frame(
        [] {
            ImGuiIO& io = ImGui::GetIO();
            auto* const own = io.SetClipboardTextFn;
            io.SetClipboardTextFn = [](void*, const char* text) { logged = text; };
            ImGui::LogToClipboard();
            state_panel_draw();
            ImGui::LogFinish();
            io.SetClipboardTextFn = own;
        },
        stage.dir.file("texts.png"), 2);  // a window's first frame is laid out, not drawn
    return logged;
}

// The rewind panel's texts, line by line as the library logs them (buttons
// in brackets, the slider in braces): the title, the opening line and its
// separator always; without history a hint for each rewind setting; with
// history the seconds of the chosen moment, the slider and the strip's labels;
// then both buttons and the message line.
TEST(StatePanel, TheRewindPanelTexts) {
    const std::string opening =
        "Rewind\nLeft / Right: choose a moment   Enter / A: resume   Escape / B: cancel\n"
        "--------------------------------\n";
    const std::string end = "[ Resume here ] [ Close ]\nRewind opened\n";
    struct Case {
        const char* name;
        bool enabled;
        int moments;
        std::string text;
    };
    // Five moments 10 frames apart, the newest at the frame counter, the
    // middle one chosen: 20 frames ago at 60 frames a second.
    const Case cases[] = {
        {"no history yet", true, 0, opening + "Play a little longer to build rewind history.\n" + end},
        {"rewind off", false, 0, opening + "Rewind is disabled. Enable it in the launcher's settings.\n" + end},
        {"five moments", true, 5, opening + "0.3 seconds ago\n{ History }\n0.7s\n0.5s\n> 0.3s\n0.2s\n0.0s\n" + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(1280, 900);
        ASSERT_EQ(stage.rig.error(), "");
        start(stage.base, stage.rig.renderer(), std::vector<u32>(static_cast<size_t>(c.moments), 0xFF336699));
        rewind_configure(c.enabled ? 1 : 0, 100, 10);
        ASSERT_TRUE(state_panel_open(1));
        state_panel.rewind_selection = c.moments ? 2 : 0;
        EXPECT_EQ(rendered_texts(stage), c.text);
    }
}

TEST(StatePanel, ThePanelWidthFollowsTheWorkArea) {
    struct Case {
        int width, height, panel;
    };
    const Case cases[] = {{800, 600, 768}, {2000, 1000, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Stage stage(c.width, c.height);
        ASSERT_EQ(stage.rig.error(), "");
        start(stage.base, stage.rig.renderer());
        ASSERT_TRUE(state_panel_open(0));
        const Picture p = stage.shot("width.png");
        ASSERT_EQ(p.width, c.width);
        int first = -1, last = -1;
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, c.height / 2) != sdl_ui_rig::CLEAR_RGB) {
                if (first < 0) first = x;
                last = x;
            }
        EXPECT_EQ(first, (c.width - c.panel) / 2);
        EXPECT_EQ(last - first + 1, c.panel);
        // Top and bottom: 94% of the height, centred.
        int top = -1;
        for (int y = 0; y < p.height && top < 0; ++y)
            if (p.at(c.width / 2, y) != sdl_ui_rig::CLEAR_RGB) top = y;
        EXPECT_NEAR(top, c.height * 3 / 100, 1);
    }
}

}  // namespace

namespace {

// The boxes of the regions of pixels within 3 of `rgb` in each channel, of
// at least `least` pixels each, found by a fill that joins neighbours (the
// glyphs drawn over a button leave holes in it, not a second region).
std::vector<Box> regions_of(const Picture& p, u32 rgb, long least) {
    auto near = [rgb](u32 c) {
        for (int shift : {16, 8, 0})
            if (std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > 3)
                return false;
        return true;
    };
    std::vector<char> seen(p.rgb.size(), 0);
    std::vector<Box> found;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const size_t at = static_cast<size_t>(y) * p.width + x;
            if (seen[at] || !near(p.rgb[at])) continue;
            Box b{x, y, x, y, 0};
            std::vector<std::pair<int, int>> todo = {{x, y}};
            seen[at] = 1;
            while (!todo.empty()) {
                const auto [cx, cy] = todo.back();
                todo.pop_back();
                ++b.count;
                b.x0 = std::min(b.x0, cx), b.x1 = std::max(b.x1, cx);
                b.y0 = std::min(b.y0, cy), b.y1 = std::max(b.y1, cy);
                const int next[4][2] = {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}};
                for (const auto& n : next) {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= p.width || n[1] >= p.height) continue;
                    const size_t k = static_cast<size_t>(n[1]) * p.width + n[0];
                    if (!seen[k] && near(p.rgb[k])) {
                        seen[k] = 1;
                        todo.push_back({n[0], n[1]});
                    }
                }
            }
            if (b.count >= least) found.push_back(b);
        }
    return found;
}

// A button of the dark style, (0.26, 0.59, 0.98) at 40% over the panel, and
// one drawn disabled (at 60% of that).
const u32 BUTTON = 0x234774, DISABLED_BUTTON = 0x1B324F;
// The scrollbar's grab in the dark style.
const u32 SCROLL_GRAB = 0x4F4F4F;

// Every window size the game opens at on its own: the smallest, 240x224,
// with --present-scale 1 --scale 1; 591x552 on an 800x600 screen; 720x672;
// the usual 960x896.
struct WindowSize {
    int width, height;
};
const WindowSize kWindowSizes[] = {{240, 224}, {591, 552}, {720, 672}, {960, 896}};

// A button's label lies whole inside it: its pixels (all three channels at
// `bright` or more) sit in the button with room on both sides, centred, none
// cut at the button's edge.
void expect_label_whole(const Picture& p, const Box& b, int bright = 160) {
    SCOPED_TRACE("the button at " + std::to_string(b.x0) + "," + std::to_string(b.y0));
    int x0 = b.x1 + 1, x1 = -1;
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) {
            const u32 c = p.at(x, y);
            if (static_cast<int>((c >> 16) & 0xFF) >= bright && static_cast<int>((c >> 8) & 0xFF) >= bright &&
                static_cast<int>(c & 0xFF) >= bright) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
        }
    ASSERT_LE(x0, x1) << "no label";
    const int left = x0 - b.x0, right = b.x1 - x1;
    EXPECT_GE(left, 2);
    EXPECT_GE(right, 2) << "the label runs to the button's edge: cut";
    EXPECT_LE(std::abs(left - right), 3) << "the label is not centred: cut";
}

// The browser at every window size the game opens at on its own: a row of
// slots shows whole, each picture a picture (16:9, not a strip), and the three
// buttons (Save slot, Load slot, Close) lie whole in the panel with their
// labels whole.
TEST(StatePanel, TheBrowserFitsEveryWindowSizeWithItsButtonsWhole) {
    for (const WindowSize& size : kWindowSizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        Stage stage(size.width, size.height);
        ASSERT_EQ(stage.rig.error(), "");
        start(stage.base, stage.rig.renderer());
        save_slot(0, 0xFF000000 | RED);
        save_slot(1, 0xFF000000 | GREEN);  // and chosen: its frame lies over its picture, slot 1's is whole
        ASSERT_TRUE(state_panel_open(0));
        const Picture p = stage.shot("sizes.png", 2);  // a window's first frame is laid out, not drawn
        ASSERT_EQ(p.width, size.width);
        const Box panel = find_colour(p, PANEL);
        ASSERT_FALSE(panel.empty());

        const Box red = find_colour(p, RED), green = find_colour(p, GREEN);
        ASSERT_FALSE(red.empty() || green.empty());
        EXPECT_EQ(red.count, static_cast<long>(red.width()) * red.height()) << "slot 1's picture is not whole";
        EXPECT_NEAR(static_cast<double>(red.width()) / red.height(), 192.0 / 108.0, 0.05);
        EXPECT_GE(red.height(), size.height / 8) << "the pictures are squeezed into a strip";
        EXPECT_EQ(green.y0, red.y0) << "slots 1 and 2 are not one row";

        const std::vector<Box> buttons = regions_of(p, BUTTON, 150);
        ASSERT_EQ(buttons.size(), 3u);
        for (const Box& b : buttons) {
            EXPECT_GT(b.x0, panel.x0);
            EXPECT_LT(b.x1, panel.x1);
            EXPECT_LT(b.y1, panel.y1);
            EXPECT_GT(b.y0, red.y1) << "a button over the grid";
            expect_label_whole(p, b);
        }
    }
}

// A press and release of the left button at a point of the stage, with a
// frame for the pointer to arrive there first; then the pointer stays there.
void click(Stage& stage, float x, float y) {
    for (bool down : {false, true, false}) {
        stage.rig.pointer(x, y, down);
        stage.shot("click.png");
    }
}

// How often `part` occurs in `text`.
int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The rewind panel at every window size the game opens at on its own: no
// scrollbar anywhere, the strip's moments whole on one line, and under them
// Resume here and Close whole in the panel with their labels whole, and the
// message line under the buttons. With history a click on Resume here
// resumes; with rewind off Resume here is drawn disabled (Close the one live
// button), hovering it says why, and a click on it does nothing.
TEST(StatePanel, TheRewindPanelFitsEveryWindowSizeWithItsButtonsWhole) {
    const std::vector<u32> colours = {0xFF000000 | RED, 0xFF000000 | GREEN, 0xFF000000 | BLUE, 0xFFFFFF00, 0xFF00FFFF};
    const char* const off = "Rewind is disabled. Enable it in the launcher's settings.";
    for (const WindowSize& size : kWindowSizes)
        for (bool enabled : {true, false}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                         (enabled ? ", five moments" : ", rewind off"));
            Stage stage(size.width, size.height);
            ASSERT_EQ(stage.rig.error(), "");
            start(stage.base, stage.rig.renderer(), enabled ? colours : std::vector<u32>{});
            if (!enabled) rewind_configure(0, 100, 10);
            fake.frame += 200 * 60;  // the moments 200 seconds ago: the strip's labels are as wide as its cells
            ASSERT_TRUE(state_panel_open(1));
            state_panel.rewind_selection = 2;
            const Picture p = stage.shot("rewind.png", 2);  // a window's first frame is laid out, not drawn
            ASSERT_EQ(p.width, size.width);
            const Box panel = find_colour(p, PANEL);
            ASSERT_FALSE(panel.empty());
            EXPECT_TRUE(find_colour(p, SCROLL_GRAB).empty()) << "a scrollbar";

            // The strip: the chosen moment's neighbours whole, on one line at
            // even steps (the chosen one may be drawn large as well).
            int above = panel.y0;
            if (enabled) {
                std::vector<Box> strip;
                for (size_t i : {0u, 1u, 3u, 4u}) {
                    const Box b = find_colour(p, colours[i] & 0xFFFFFF);
                    ASSERT_FALSE(b.empty()) << i;
                    EXPECT_EQ(b.count, static_cast<long>(b.width()) * b.height()) << i << ": not whole";
                    EXPECT_EQ(b.y0, find_colour(p, colours[0] & 0xFFFFFF).y0) << i;
                    EXPECT_EQ(b.width(), find_colour(p, colours[0] & 0xFFFFFF).width()) << i;
                    EXPECT_LT(b.x1, panel.x1) << i;
                    above = std::max(above, b.y1);
                    strip.push_back(b);
                }
                const int step = strip[1].x0 - strip[0].x0;
                EXPECT_NEAR(strip[2].x0 - strip[1].x0, 2 * step, 2) << "the strip's cells move with their labels";
                EXPECT_NEAR(strip[3].x0 - strip[2].x0, step, 1) << "the strip's cells move with their labels";
            }
            // (The slider's frame is near the disabled button's colour.)
            const std::vector<Box> live = regions_of(p, BUTTON, 150),
                                   dead = enabled ? std::vector<Box>{} : regions_of(p, DISABLED_BUTTON, 150);
            ASSERT_EQ(live.size(), enabled ? 2u : 1u);
            ASSERT_EQ(dead.size(), enabled ? 0u : 1u);
            int bottom = 0;
            for (const auto* group : {&live, &dead})
                for (const Box& b : *group) {
                    EXPECT_GT(b.x0, panel.x0);
                    EXPECT_LT(b.x1, panel.x1);
                    EXPECT_GT(b.y0, above) << "a button over the strip";
                    EXPECT_LT(b.y1, panel.y1);
                    expect_label_whole(p, b, group == &live ? 160 : 120);
                    bottom = std::max(bottom, b.y1);
                }
            // The message line under the buttons, inside the panel.
            long message = 0;
            for (int y = bottom + 1; y < panel.y1; ++y)
                for (int x = panel.x0; x <= panel.x1; ++x)
                    if ((p.at(x, y) & 0xFF) >= 160 && ((p.at(x, y) >> 16) & 0xFF) >= 160) ++message;
            EXPECT_GT(message, 20) << "no message line under the buttons";

            // Resume here: the live button on the left, or the disabled one.
            const Box resume = enabled ? (live[0].x0 < live[1].x0 ? live[0] : live[1]) : dead[0];
            const float x = (resume.x0 + resume.x1) / 2.0f, y = (resume.y0 + resume.y1) / 2.0f;
            const int loads = fake.loads;
            if (enabled) {
                click(stage, x, y);
                EXPECT_EQ(fake.loads, loads + 1);
                EXPECT_EQ(state_panel.panel, STATE_PANEL_CLOSED);
                EXPECT_STREQ(state_panel.message, "Resumed from rewind");
            } else {
                stage.rig.pointer(x, y);
                EXPECT_EQ(occurrences(rendered_texts(stage), off), 2) << "hovering Resume here says why";
                click(stage, x, y);
                EXPECT_EQ(fake.loads, loads);
                EXPECT_EQ(state_panel.panel, STATE_PANEL_REWIND);
                EXPECT_STREQ(state_panel.message, "Rewind opened");
            }
        }
}

// The grid's columns line up at every window size: a picture in the second
// column sits at the same place on a row whose first cell holds a time (a
// saved slot) or the "selected" label as on a row whose first cell holds
// neither. Each row is brought into view by choosing its second cell; the
// choice then moves away from it, so that no frame lies over the picture.
TEST(StatePanel, TheBrowserColumnsLineUp) {
    const struct {
        const char* name;
        bool first_saved, first_chosen;
    } cases[] = {{"a time", true, false}, {"the selected label", false, true}};
    for (const WindowSize& size : kWindowSizes)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + ", " + c.name);
            Stage stage(size.width, size.height);
            ASSERT_EQ(stage.rig.error(), "");
            start(stage.base, stage.rig.renderer());
            ASSERT_TRUE(state_panel_open(0));
            stage.shot("columns.png", 2);
            const int columns = state_panel.columns;
            ASSERT_GE(columns, 2);
            state_panel_close();
            if (c.first_saved) save_slot(0, 0xFF000000 | RED);
            save_slot(1, 0xFF000000 | GREEN);
            save_slot(columns + 1, 0xFF000000 | BLUE);
            ASSERT_TRUE(state_panel_open(0));
            auto row_shot = [&](int row, int chosen) {
                state_panel.selected_slot = row * columns + 1;
                state_panel.scroll_to_selection = 1;
                stage.shot("scroll.png", 2);
                state_panel.selected_slot = chosen;
                return stage.shot("row.png", 2);
            };
            const Picture upper_row = row_shot(0, c.first_chosen ? 0 : 11);
            const Box upper = find_colour(upper_row, GREEN), lower = find_colour(row_shot(1, 11), BLUE);
            ASSERT_FALSE(upper.empty() || lower.empty());
            EXPECT_EQ(upper.x0, lower.x0);
            EXPECT_EQ(upper.x1, lower.x1);
            // The first cell's time stays in its cell: nothing under the
            // pictures in the gap between the columns.
            if (c.first_saved) {
                const Box red = find_colour(upper_row, RED);
                ASSERT_FALSE(red.empty());
                long in_gap = 0;
                for (int y = red.y1 + 1; y < std::min(red.y1 + 60, upper_row.height); ++y)
                    for (int x = red.x1 + 2; x < upper.x0 - 1; ++x)
                        if ((upper_row.at(x, y) & 0xFF) >= 160 && ((upper_row.at(x, y) >> 16) & 0xFF) >= 160) ++in_gap;
                EXPECT_EQ(in_gap, 0) << "slot 1's time runs into the second column";
            }
        }
}

}  // namespace
