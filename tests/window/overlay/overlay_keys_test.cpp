// The in-game menu's text field in the game window's own frame loop, under an
// X server of the test's own and typed into by xdotool as a player's keyboard
// would: a quick Ctrl+A selects the field's whole text whichever of its keys
// is let go first and with a third key rolled over it, also when the whole
// chord reaches the window while no frame is drawn, and the next letter
// replaces that text. The game's own rows hold no text, so the game module
// here is a stand-in with one text row; everything else is the window's.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "host/game_module.h"
#include "menu/runtime_menu.h"
#include "tests/launcher/support/scratch.h"
#include "tests/support/child_process.h"
#include "tests/support/control_client.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"
#include "tests/support/x_server.h"
#include "window/overlay/cyc_ui.h"
#include "window/settings.h"
#include "window/window.h"

namespace {

constexpr char kTitle[] = "Overlay keys";
constexpr char kPage[] = "Keys";
constexpr char kRowKey[] = "keys.name";

const GameOptionOps kOps = {};
const RuntimeMenuItem kRows[] = {
    {kRowKey, kPage, "Name", "A text typed in the menu.", RUNTIME_MENU_TEXT, 0, 0, 0, nullptr, 0, nullptr},
};

// What the window's passes and the overlay's frames saw, for xdotool's
// thread; and a hold that keeps the overlay inside its frame, so that no
// frame is drawn and no event read while it is set.
struct Watch {
    std::atomic<int> passes{0};  // machine frames run
    std::atomic<bool> focused{false};
    std::atomic<int> frames{0};  // overlay frames drawn
    std::atomic<bool> open{false}, in_page{false}, on_page{false}, on_row{false};
    std::atomic<bool> field_active{false}, some_selected{false}, all_selected{false};
    std::atomic<bool> hold{false}, holding{false};
    std::atomic<int> key_ups{0};  // key releases the window took from the X server
    bool counting = false;        // the window's thread alone
    std::mutex lock;
    std::string text;   // the field's text at the last frame
    std::string where;  // the selected entry: a page's name or a row's key
};
Watch* watch = nullptr;

int count_key_ups(void*, SDL_Event* event) {
    if (event->type == SDL_KEYUP && watch) ++watch->key_ups;
    return 1;
}

void watch_pass(void*) {
    if (!watch->counting) {
        SDL_AddEventWatch(count_key_ups, nullptr);
        watch->counting = true;
    }
    ++watch->passes;
    watch->focused = SDL_GetKeyboardFocus() != nullptr;
}

// Runs inside the overlay's ImGui frame, after the menu was drawn.
void watch_frame(void*) {
    Watch& w = *watch;
    const RuntimeMenu* m = cyc_ui_menu();
    const ImGuiContext& g = *GImGui;
    const ImGuiInputTextState& st = g.InputTextState;
    const bool active = m && m->editing && g.ActiveId != 0 && st.ID == g.ActiveId;
    const int lo = std::min(st.Stb.select_start, st.Stb.select_end);
    const int hi = std::max(st.Stb.select_start, st.Stb.select_end);
    w.open = runtime_menu_is_open(m);
    w.in_page = m && m->in_page;
    std::string where;
    if (m && !m->in_page && m->page < m->page_count) where = m->pages[m->page];
    w.on_page = m && !m->in_page && where == kPage;
    const RuntimeMenuItem* item = m && m->in_page ? runtime_menu_row_item(m, m->row, nullptr, 0) : nullptr;
    if (item && item->key) where = item->key;
    w.on_row = item && std::strcmp(item->key, kRowKey) == 0;
    w.field_active = active;
    w.some_selected = active && lo != hi;
    w.all_selected = active && st.CurLenW > 0 && lo == 0 && hi == st.CurLenW;
    {
        std::lock_guard<std::mutex> guard(w.lock);
        w.text = m ? m->edit : "";
        w.where = where;
    }
    ++w.frames;
    if (w.hold) {
        w.holding = true;
        while (w.hold) usleep(1000);
        w.holding = false;
    }
}

// Polls `ok` every 10 ms for at most kt::kWaitMs.
template <typename F>
bool wait_for(F ok) {
    for (int i = 0; i < kt::kWaitMs / 10; ++i) {
        if (ok()) return true;
        usleep(10000);
    }
    return false;
}

std::string text_now() {
    std::lock_guard<std::mutex> guard(watch->lock);
    return watch->text;
}

// The key releases xdotool's `keys` make: one for each `keyup`, one for each
// key of a `key` chord (ctrl+a: two), one for each letter `type`d.
int key_ups_in(const std::vector<std::string>& keys) {
    if (keys.empty()) return 0;
    const std::string& last = keys.back();
    if (keys[0] == "key") return 1 + static_cast<int>(std::count(last.begin(), last.end(), '+'));
    if (keys[0] == "type") return static_cast<int>(last.size());
    return static_cast<int>(std::count(keys.begin(), keys.end(), std::string("keyup")));
}

// The key releases xdotool has made so far (its thread alone).
int sent_ups = 0;

// Once the window has taken every key release xdotool made, ten overlay
// frames more (held-back changes come out one per frame).
bool settled() {
    if (!wait_for([] { return watch->key_ups >= sent_ups; })) return false;
    const int from = watch->frames;
    return wait_for([&] { return watch->frames >= from + 10; });
}

// xdotool on the game window: found, focused, then `keys`; to its end.
bool on_window(const std::vector<std::string>& keys) {
    std::vector<std::string> a = {"search", "--sync", "--onlyvisible", "--name", kTitle, "windowfocus", "--sync"};
    a.insert(a.end(), keys.begin(), keys.end());
    sent_ups += key_ups_in(keys);
    return kt::wait_exit_code(kt::start_xdotool(a)) == 0;
}

// A key, once the overlay has drawn the frame that shows what the one before did.
template <typename F>
bool key_then(const char* key, F done) {
    const int from = watch->frames;
    return on_window({"key", key}) && wait_for([&] { return watch->frames > from && done(); });
}

// Escape opens the menu; Down walks to the text row's page and then to the
// row, Enter goes into each; the field then has the keys, empty.
bool open_the_field() {
    if (!key_then("Escape", [] { return watch->open.load(); })) return false;
    for (int step = 0; step < 64; ++step) {
        if (watch->field_active) return true;
        std::string at;
        {
            std::lock_guard<std::mutex> guard(watch->lock);
            at = watch->where;
        }
        bool ok;
        if (watch->on_page) {
            ok = key_then("Return", [] { return watch->in_page.load(); });
        } else if (watch->on_row) {
            ok = key_then("Return", [] { return watch->field_active.load(); });
        } else {
            ok = key_then("Down", [&] {
                std::lock_guard<std::mutex> guard(watch->lock);
                return watch->where != at;
            });
        }
        if (!ok) return false;
    }
    return watch->field_active;
}

TEST(OverlayKeys, QuickCtrlASelectsTheMenuFieldInEveryReleaseOrderOnAnXServer) {
    kt::TestXServer x{1024, 768};
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (scripts/install-deps.sh)";
    kt::ScratchDir dir;
    lt::EnvVar driver("SDL_VIDEODRIVER", "x11"), display("DISPLAY", x.display().c_str());
    lt::EnvVar sound("SDL_AUDIODRIVER", "dummy"), replay("TARVIK_REPLAY_RECORD", "0"), port("TARVIK_CYC_TCP", nullptr);

    kt::InesSpec spec;
    spec.prg_16k = 1;
    static std::vector<u8> image = kt::looping_image(spec);
    ASSERT_TRUE(cart_load_image(image.data(), image.size()));
    cyc_set_region(0);
    cyc_power_on(0);
    cyc_exec_power_on();
    window_options_reset();
    std::snprintf(window_options.config, sizeof window_options.config, "%s", dir.file("config.ini").c_str());
    runtime_settings_reset(&runtime_settings);
    GameModuleInterface module{};
    module.menu_options = kRows;
    module.menu_option_count = 1;
    module.menu_option_ops = &kOps;
    module.frame_end = watch_pass;
    module.ui_frame = watch_frame;
    game_module_override(&module);

    struct Case {
        const char* name;
        std::vector<std::string> chord;
        bool between_frames;  // the whole chord queued while no frame is drawn
    };
    // z goes down before the chord and up inside it; it types a z first.
    // clang-format off
    const Case cases[] = {
        {"key --delay 0 ctrl+a", {"key", "--delay", "0", "ctrl+a"}, false},
        {"key --delay 0 ctrl+a between frames", {"key", "--delay", "0", "ctrl+a"}, true},
        {"A let go before Ctrl", {"keydown", "ctrl", "keydown", "a", "keyup", "a", "keyup", "ctrl"}, true},
        {"Ctrl let go before A", {"keydown", "ctrl", "keydown", "a", "keyup", "ctrl", "keyup", "a"}, true},
        {"z let go between A's press and release",
         {"keydown", "z", "keydown", "ctrl", "keydown", "a", "keyup", "z", "keyup", "a", "keyup", "ctrl"}, true},
        {"z let go between A's and Ctrl's releases",
         {"keydown", "z", "keydown", "ctrl", "keydown", "a", "keyup", "a", "keyup", "z", "keyup", "ctrl"}, true},
        {"z let go between A's and Ctrl's releases, frames drawn",
         {"keydown", "z", "keydown", "ctrl", "keydown", "a", "keyup", "a", "keyup", "z", "keyup", "ctrl"}, false},
    };
    // clang-format on
    struct Result {
        bool typed = false, selected = false;
        std::string before, after;
    };
    std::vector<Result> results(std::size(cases));
    Watch w;
    watch = &w;
    sent_ups = 0;
    bool listened = false, opened = false;
    std::thread tool([&] {
        // Keys only once the window has the keyboard and runs its passes.
        listened = wait_for([] { return watch->passes >= 3; }) && on_window({}) &&
                   wait_for([] { return watch->focused.load(); });
        if (listened) {
            const int from = watch->passes;
            listened = wait_for([&] { return watch->passes >= from + 3; });
        }
        opened = listened && open_the_field();
        for (size_t i = 0; opened && i < std::size(cases); ++i) {
            const Case& c = cases[i];
            Result& r = results[i];
            // Letters typed at the end leave the caret after them, nothing selected.
            const std::string want = text_now() + "bc";
            if (!on_window({"type", "bc"}) ||
                !wait_for([&] { return text_now() == want && watch->field_active && !watch->some_selected; }))
                break;
            r.before = text_now();
            if (c.between_frames) {
                watch->hold = true;
                wait_for([] { return watch->holding.load(); });
            }
            r.typed = on_window(c.chord);
            watch->hold = false;
            // What the keys did, once the window has taken all of them from
            // the X server, which hands them on when it runs: on a busy
            // machine, many of the window's frames after xdotool ended.
            r.selected = r.typed && settled() && watch->all_selected;
            if (on_window({"type", "x"})) settled();
            r.after = text_now();
        }
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    const int code = window_run(kTitle, 2);
    tool.join();
    SDL_DelEventWatch(count_key_ups, nullptr);
    game_module_override(nullptr);
    watch = nullptr;
    window_reset();
    window_options_reset();
    runtime_settings_reset(&runtime_settings);

    ASSERT_EQ(code, 0) << "the game window did not run on the X server";
    ASSERT_TRUE(listened) << "the window never took the keyboard (xdotool: scripts/install-deps.sh)";
    ASSERT_TRUE(opened) << "the menu's text field never took the keys";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Result& r = results[i];
        EXPECT_TRUE(r.typed) << "xdotool failed";
        EXPECT_TRUE(r.selected) << "Ctrl+A left \"" << r.before << "\" not wholly selected";
        EXPECT_EQ(r.after, "x") << "the next letter replaces the whole text";
    }
}

}  // namespace
