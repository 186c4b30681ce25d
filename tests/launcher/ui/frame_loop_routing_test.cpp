// The launcher's frame loop on a hidden window with a recording table of its
// services: which calls it makes while the mod commit job runs (events to the
// UI alone, no pad polling, the debug script's early tick), the order in which
// an event meets the mod binding capture, the controller binding capture and
// the UI, and the mod capture's flipped wheel and swallowed mouse release.
// Events are pushed into SDL's queue, as a user's arrive.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/core/debug_script.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/mods/mod_values.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/controllers/controller_config.h"
#include "launcher/ui/kit/platform.h"
#include "launcher/ui/shell/frame_loop.h"
#include "launcher/ui/shell/launcher_shell.h"
#include "tests/launcher/mods/test_mod_provider.h"

namespace {

const char* event_name(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN: return "key";
    case SDL_KEYUP: return "keyup";
    case SDL_MOUSEBUTTONDOWN: return "mousedown";
    case SDL_MOUSEBUTTONUP: return "mouseup";
    case SDL_MOUSEWHEEL: return "wheel";
    case SDL_QUIT: return "quit";
    default: return nullptr;
    }
}

// Forwards every call to the loop's own services and logs it as "name" or
// "name:event", with "J " in front while the commit job runs. The two tick
// callbacks let a test act between frames (push events, open the gate).
struct Recorder {
    std::vector<std::string> log;
    std::function<void(LauncherPlatform*, LauncherModel*)> at_tick;  // every tick of either kind
    LauncherModel* model = nullptr;
    FrameLoopServices table{};

    Recorder() {
        table.ctx = this;
        table.poll_gamepads = [](void* c, LauncherModel* m) {
            me(c)->note("poll");
            return frame_loop_default_services().poll_gamepads(nullptr, m);
        };
        table.sync_pads = [](void* c, LauncherModel* m) {
            me(c)->note("sync");
            frame_loop_default_services().sync_pads(nullptr, m);
        };
        table.capture_poll = [](void* c, LauncherModel* m) {
            me(c)->note("capture_poll");
            frame_loop_default_services().capture_poll(nullptr, m);
        };
        table.mod_capture_event = [](void* c, const SDL_Event* e) {
            me(c)->note("mod", e);
            return frame_loop_default_services().mod_capture_event(nullptr, e);
        };
        table.capture_event = [](void* c, LauncherModel* m, const SDL_Event* e) {
            me(c)->note("bind", e);
            return frame_loop_default_services().capture_event(nullptr, m, e);
        };
        table.gui_event = [](void* c, const SDL_Event* e) {
            me(c)->note("gui", e);
            frame_loop_default_services().gui_event(nullptr, e);
        };
        table.script_tick = [](void* c, LauncherPlatform* p, LauncherModel* m) {
            me(c)->note("tick");
            if (me(c)->at_tick) me(c)->at_tick(p, m);
            frame_loop_default_services().script_tick(nullptr, p, m);
        };
        table.script_tick_early = [](void* c, LauncherPlatform* p) {
            me(c)->note("early");
            if (me(c)->at_tick) me(c)->at_tick(p, me(c)->model);
            return frame_loop_default_services().script_tick_early(nullptr, p);
        };
    }
    static Recorder* me(void* c) { return static_cast<Recorder*>(c); }
    void note(const char* what, const SDL_Event* e = nullptr) {
        const char* ev = e ? event_name(*e) : nullptr;
        if (e && !ev) return;  // window and other housekeeping events
        std::string s = current_commit_job_running() ? "J " : "";
        s += what;
        if (ev) s += std::string(":") + ev;
        log.push_back(s);
    }
    int count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }
    // The entries logged while the commit job ran.
    std::vector<std::string> during_job() const {
        std::vector<std::string> out;
        for (const std::string& s : log)
            if (s.rfind("J ", 0) == 0) out.push_back(s.substr(2));
        return out;
    }
    std::string joined() const {
        std::string out;
        for (const std::string& s : log) out += s + "\n";
        return out;
    }
};

void push_key(SDL_Scancode sc) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
}

void push_wheel(int y, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void push_mouse_button(Uint32 type, int button) {
    SDL_Event e{};
    e.type = type;
    e.button.button = Uint8(button);
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = 5;
    e.button.y = 5;
    SDL_PushEvent(&e);
}

void arm_mod_capture(bool allow_wheel) {
    mod_bind_capture_reset();
    mod_bind_capture.widget_id = 4242;
    mod_bind_capture.allow_wheel = allow_wheel;
}

// One run of the real frame loop on a hidden window with the recorder in
// place; with `provider`, content is selected and the provider's background
// preparation asks for a commit, so the commit job starts in the first frame.
struct RecordedRun {
    Recorder rec;
    LauncherPlatform platform{};
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    int32_t result = -1;

    explicit RecordedRun(TestModProvider* provider = nullptr) {
        ZindelLauncherCGameDesc desc{};
        desc.title = "Kestrova";
        desc.system_name = "nes";
        zui_model_init(model.get(), nullptr, &desc, nullptr);
        rec.model = model.get();
        if (provider) {
            model->mod_provider = &provider->table;
            model->content_selected = 1;
            std::snprintf(model->content_path, sizeof model->content_path, "%s", "/roms/kestrova.nes");
        }
    }
    bool run() {
        if (!zui_platform_open(&platform, "routing", 480, 320)) return false;
        frame_loop_use_services(&rec.table);
        result = backend_run(&platform, model.get(), launcher_theme_for("nes"));
        frame_loop_use_services(nullptr);
        zui_platform_close(&platform);
        mod_bind_capture_reset();
        return true;
    }
};

// A provider whose preparation asks for a commit that waits on the gate.
void hold_commit(TestModProvider& p) {
    p.prepare_default = 0;
    p.hold_on_gate = true;
}

TEST(FrameLoop, WhileTheCommitJobRunsEventsReachOnlyTheUiAndThePadsWait) {
    TestModProvider provider;
    hold_commit(provider);
    RecordedRun r(&provider);
    int job_ticks = 0;
    r.rec.at_tick = [&](LauncherPlatform*, LauncherModel* m) {
        if (!current_commit_job_running()) return;
        ++job_ticks;
        if (job_ticks == 1) {
            // Both captures on: neither may see anything while the job runs.
            arm_mod_capture(true);
            m->capture.capturing = 1;
            m->capture.capture_from_pad = 1;
            push_key(SDL_SCANCODE_A);
            push_wheel(1, false);
            push_mouse_button(SDL_MOUSEBUTTONDOWN, 1);
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        if (job_ticks == 4) provider.gate.release();
    };
    ASSERT_TRUE(r.run());
    const std::vector<std::string> job = r.rec.during_job();
    ASSERT_GE(job_ticks, 4) << r.rec.joined();
    for (const std::string& s : job)
        EXPECT_TRUE(s == "early" || s.rfind("gui:", 0) == 0) << "while the job ran: " << s << "\n" << r.rec.joined();
    for (const char* e : {"gui:key", "gui:wheel", "gui:mousedown", "gui:quit"})
        EXPECT_EQ(std::count(job.begin(), job.end(), e), 1) << e << "\n" << r.rec.joined();
    EXPECT_EQ(mod_bind_capture.captured, "") << "the mod capture saw nothing";
    EXPECT_EQ(r.result, LAUNCHER_ACTION_CLOSE) << "the close waited for the job and then closed";
    EXPECT_EQ(provider.count("commit"), 1);
    // Before the job the frame polled the pads as usual.
    EXPECT_GE(r.rec.count("poll"), 1);
    EXPECT_GE(r.rec.count("sync"), 1);
}

TEST(FrameLoop, EventsMeetTheModCaptureThenTheBindingCaptureThenTheUi) {
    RecordedRun r;
    int ticks = 0;
    r.rec.at_tick = [&](LauncherPlatform* p, LauncherModel*) {
        ++ticks;
        if (ticks == 2) {
            r.rec.log.clear();
            push_key(SDL_SCANCODE_A);
        }
        if (ticks == 4) {
            EXPECT_NE(r.rec.joined().find("mod:key\nbind:key\ngui:key\n"), std::string::npos) << r.rec.joined();
            r.rec.log.clear();
            arm_mod_capture(false);
            push_key(SDL_SCANCODE_B);
        }
        if (ticks == 6) {
            EXPECT_EQ(mod_bind_capture.captured, "key:5");
            p->close_requested = true;
        }
    };
    ASSERT_TRUE(r.run());
    ASSERT_GE(ticks, 6);
    EXPECT_EQ(r.rec.count("mod:key"), 1) << r.rec.joined();
    EXPECT_EQ(r.rec.count("bind:key"), 0) << "the mod capture took the press\n" << r.rec.joined();
    EXPECT_EQ(r.rec.count("gui:key"), 0) << r.rec.joined();
    EXPECT_EQ(r.result, LAUNCHER_ACTION_CLOSE);
}

TEST(FrameLoop, ModCaptureTakesTheFlippedWheelAndSwallowsTheMouseRelease) {
    RecordedRun r;
    int ticks = 0;
    std::string wheel_capture, click_capture;
    r.rec.at_tick = [&](LauncherPlatform* p, LauncherModel*) {
        ++ticks;
        if (ticks == 2) {
            arm_mod_capture(true);
            push_wheel(-1, true);  // a flipped wheel turned up
        }
        if (ticks == 4) {
            wheel_capture = mod_bind_capture.captured;
            arm_mod_capture(true);
            push_mouse_button(SDL_MOUSEBUTTONDOWN, 3);
            push_mouse_button(SDL_MOUSEBUTTONUP, 3);
        }
        if (ticks == 6) {
            click_capture = mod_bind_capture.captured;
            p->close_requested = true;
        }
    };
    ASSERT_TRUE(r.run());
    ASSERT_GE(ticks, 6);
    EXPECT_EQ(wheel_capture, "wheel:up");
    EXPECT_EQ(click_capture, "mouse:3");
    EXPECT_EQ(r.rec.count("mod:wheel"), 1) << r.rec.joined();
    EXPECT_EQ(r.rec.count("mod:mouseup"), 1) << r.rec.joined();
    for (const char* e : {"bind:wheel", "gui:wheel", "bind:mousedown", "gui:mousedown", "bind:mouseup", "gui:mouseup"})
        EXPECT_EQ(r.rec.count(e), 0) << e << " reached the screen\n" << r.rec.joined();
}

// A launcher opened again in the same process (from the game) starts its
// screens afresh: an Auto Map, the rename box and the saved notices the last
// run left open, and a footer focus a pad press of its last frame asked for,
// are not carried into it. The second run stays on the lobby browser, whose
// footer does not take that focus, so a carried request would still be there
// at its first tick.
TEST(FrameLoop, ASecondRunStartsWithoutTheScreensStateOfTheFirst) {
    RecordedRun first;
    int ticks = 0;
    first.rec.at_tick = [&](LauncherPlatform* p, LauncherModel*) {
        if (++ticks != 2) return;
        ControllerConfigState& st = controller_config_state();
        st.auto_map_player = 0;
        st.auto_map_step = 3;
        st.rename_open = true;
        for (double& until : st.notice_until) until = 1.0e9;
        launcher_footer_note_pad_button(SDL_CONTROLLER_BUTTON_START);
        p->close_requested = true;
    };
    ASSERT_TRUE(first.run());
    ASSERT_EQ(ticks, 2);

    RecordedRun second;
    second.model->screen = LAUNCHER_SCREEN_NETPLAY;
    bool ticked = false;
    int32_t screen = -1;
    bool focus_asked = false;
    ControllerConfigState seen{};
    second.rec.at_tick = [&](LauncherPlatform* p, LauncherModel* m) {
        if (ticked) return;
        ticked = true;
        screen = m->screen;
        seen = controller_config_state();
        focus_asked = launcher_footer_pad_focus_pressed();
        p->close_requested = true;
    };
    ASSERT_TRUE(second.run());
    ASSERT_TRUE(ticked);
    ASSERT_EQ(screen, int32_t(LAUNCHER_SCREEN_NETPLAY));
    EXPECT_EQ(seen.auto_map_player, -1);
    EXPECT_EQ(seen.auto_map_step, -1);
    EXPECT_FALSE(seen.rename_open);
    for (double until : seen.notice_until) EXPECT_EQ(until, 0.0);
    EXPECT_FALSE(focus_asked) << "the first run's pad press moved the second run's focus";
}

// The script's model commands wait while the commit job runs; only the early
// tick runs then, and the script goes on after the job.
TEST(DebugScript, TicksEarlyWhileTheCommitJobRuns) {
    TestModProvider provider;
    hold_commit(provider);
    setenv("TVQ_SCRIPT", "view:settings;quit", 1);
    RecordedRun r(&provider);
    const int32_t first_screen = r.model->screen;
    ASSERT_NE(first_screen, int32_t(LAUNCHER_SCREEN_SETTINGS));
    std::vector<int32_t> screens_during_job;
    r.rec.at_tick = [&](LauncherPlatform*, LauncherModel* m) {
        if (!current_commit_job_running()) return;
        screens_during_job.push_back(m->screen);
        if (screens_during_job.size() == 3) provider.gate.release();
    };
    testing::internal::CaptureStderr();
    bool ran = r.run();
    testing::internal::GetCapturedStderr();
    unsetenv("TVQ_SCRIPT");
    dbg_script_load(nullptr);
    ASSERT_TRUE(ran);
    ASSERT_GE(screens_during_job.size(), 3u);
    for (int32_t s : screens_during_job) EXPECT_EQ(s, first_screen) << "the view switched while the job ran";
    EXPECT_EQ(r.rec.count("J tick"), 0) << r.rec.joined();
    EXPECT_GE(r.rec.count("J early"), 3) << r.rec.joined();
    EXPECT_EQ(r.model->screen, int32_t(LAUNCHER_SCREEN_SETTINGS)) << "the script went on after the job";
    EXPECT_EQ(r.result, LAUNCHER_ACTION_CLOSE);
}

}  // namespace
