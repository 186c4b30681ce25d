// The hand-off of a machine frame to "nes-emulation": the frame runs there while
// the main thread shows the remaining pictures, never beside another frame; a
// game picture that is null re-shows the last picture instead of composing
// from the running machine; creation failures fall back silently and are tried
// again; the window's end joins the thread. These also run under
// ThreadSanitizer (`make test-tsan`).
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "host/present/present.h"
#include "tests/window/pacing_rig.h"
#include "window/emu_thread.h"
#include "window/pacing.h"
#include "window/window.h"

using namespace pacing_rig;

TEST(EmuThread, FrameRunsBesideTheRemainingPictures) {
    Fake f;
    start(f, 240, true);
    // Every pass presents late enough to leave its third picture for the next.
    for (int pass = 1; pass <= 12; ++pass) {
        f.wait_for_presents = f.inbetween_presents.load() + 1;
        run_pass(f, pass, PassScript{});
        if (pass == 1) {
            EXPECT_EQ(f.last_frame_thread, f.main_thread);
            EXPECT_EQ(f.frames_on_thread, 0);
            continue;
        }
        EXPECT_NE(f.last_frame_thread, f.main_thread) << pass;
        EXPECT_GE(f.saw_presents, f.wait_for_presents) << "pass " << pass << ": nothing was shown meanwhile";
    }
    EXPECT_EQ(f.frames, 12);
    EXPECT_EQ(f.frames_on_thread, 11);
    EXPECT_EQ(f.overlaps.load(), 0);
    finish();
}

namespace {

std::atomic<int> semaphores_made{0}, threads_made{0}, thread_ended{0};
SDL_ThreadFunction real_body = nullptr;

SDL_sem* no_semaphore(Uint32) {
    ++semaphores_made;
    return nullptr;
}
SDL_sem* a_semaphore(Uint32 n) {
    ++semaphores_made;
    return SDL_CreateSemaphore(n);
}
SDL_Thread* no_thread(SDL_ThreadFunction, const char*, void*) {
    ++threads_made;
    return nullptr;
}
int watched_body(void* data) {
    const int r = real_body(data);
    thread_ended.store(1);
    return r;
}
SDL_Thread* watched_thread(SDL_ThreadFunction body, const char* name, void* data) {
    ++threads_made;
    real_body = body;
    return SDL_CreateThread(watched_body, name, data);
}

}  // namespace

TEST(EmuThread, CreationFailureFallsBackSilently) {
    struct Case {
        const char* name;
        EmuThreadPlatform platform;
        int semaphores, threads;  // attempts over two hand-offs
    };
    const Case cases[] = {
        {"no semaphore", {no_semaphore, watched_thread}, 4, 0},
        {"no thread", {a_semaphore, no_thread}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Semaphores made by an earlier test or case are kept for the process:
        // dropped here, so that this case makes its own.
        for (SDL_sem** sem : {&emu_handoff.go, &emu_handoff.done}) {
            if (*sem) SDL_DestroySemaphore(*sem);
            *sem = nullptr;
        }
        semaphores_made = threads_made = 0;
        Fake f;
        emu_thread_set_platform(&c.platform);
        start(f, 240, true);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        for (int pass = 1; pass <= 3; ++pass) run_pass(f, pass, PassScript{});
        const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, "");
        EXPECT_EQ(f.frames, 3);
        EXPECT_EQ(f.frames_on_thread, 0);
        EXPECT_EQ(emu_handoff.thread, nullptr);
        EXPECT_EQ(semaphores_made.load(), c.semaphores);
        EXPECT_EQ(threads_made.load(), c.threads);
        // The frame ran here, so the first frame's third picture was dropped.
        EXPECT_EQ(inbetweens(f).size(), 6u);
        finish();
    }
}

TEST(EmuThread, WindowEndJoinsTheThread) {
    Fake f;
    const EmuThreadPlatform watched = {a_semaphore, watched_thread};
    emu_thread_set_platform(&watched);
    thread_ended = 0;
    threads_made = 0;
    start(f, 240, true);
    for (int pass = 1; pass <= 3; ++pass) run_pass(f, pass, PassScript{});
    ASSERT_NE(emu_handoff.thread, nullptr);
    EXPECT_EQ(threads_made.load(), 1) << "made once, kept between frames";
    EXPECT_EQ(thread_ended.load(), 0);
    emu_thread_stop();
    EXPECT_EQ(emu_handoff.thread, nullptr);
    EXPECT_EQ(thread_ended.load(), 1) << "joined before the stop returned";
    EXPECT_EQ(f.frames, 3) << "the quit runs no frame";
    emu_thread_stop();  // nothing left to stop
    finish();
}

namespace {

u32 machine_pixels[256 * 240];
std::atomic<int> composed_while_handed_off{0};

void machine_frame_argb(u32* out) {
    if (emu_thread_busy()) composed_while_handed_off.fetch_add(1);
    for (int i = 0; i < 256 * 240; ++i) out[i] = machine_pixels[i];
}

// Reads the centre of the drawn picture before it is shown.
std::vector<u32> centre_pixels;
void read_then_present(void* ctx) {
    u32 pixel = 0;
    SDL_Rect centre = {128, 120, 1, 1};
    SDL_RenderReadPixels(game_window.renderer, &centre, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    centre_pixels.push_back(pixel);
    record_present(ctx);
}
void window_draw_recorded(void* ctx) {
    // The presenter keeps the machine's picture until told it changed; a game
    // layer whose picture follows the phase tells it before every picture, so
    // asking the presenter would read the machine.
    present_mark_changed();
    pacing_window_hooks()->draw(nullptr);
    static_cast<Fake*>(ctx)->drew = true;
}

}  // namespace

// While the next frame runs, a game module without a picture gets the last
// uploaded picture again; the presenter, which reads the machine, is not asked.
TEST(EmuThread, NullGamePictureReshowsTheLastPicture) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_reset();
    present_reset();
    GameWindow& g = game_window;
    g.window = SDL_CreateWindow("handoff", 0, 0, 256, 240, SDL_WINDOW_HIDDEN);
    ASSERT_NE(g.window, nullptr) << SDL_GetError();
    g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(g.renderer, nullptr) << SDL_GetError();
    ASSERT_TRUE(window_ensure_texture(256, 240));

    PpuViewSource source{};
    source.frame_argb = machine_frame_argb;
    ppu_view_set_source(&source);
    composed_while_handed_off = 0;
    centre_pixels.clear();

    Fake f;
    f.machine = machine_pixels;
    f.hooks = {&f, window_draw_recorded, read_then_present};
    g.game = &f.game;  // no picture callback
    start(f, 240, true);
    for (int pass = 1; pass <= 3; ++pass) {
        f.wait_for_presents = f.inbetween_presents.load() + 1;
        run_pass(f, pass, PassScript{});
    }
    const std::vector<Present> ib = inbetweens(f);
    ASSERT_EQ(ib.size(), 8u);
    ASSERT_EQ(f.presents.size(), centre_pixels.size());
    EXPECT_EQ(composed_while_handed_off.load(), 0);
    EXPECT_EQ(f.frames_on_thread, 2);
    // Pass 2's frame (number 2) ran beside frame 1's third picture, which still
    // shows frame 1; pass 3 likewise shows frame 2.
    int handed_off = 0;
    for (size_t i = 0; i < f.presents.size(); ++i) {
        if (!f.presents[i].handed_off) continue;
        ++handed_off;
        EXPECT_EQ(centre_pixels[i], 0xFF000000u | static_cast<u32>(handed_off)) << i;
    }
    EXPECT_EQ(handed_off, 2);
    finish();

    ppu_view_set_source(nullptr);
    SDL_DestroyTexture(g.texture);
    SDL_DestroyRenderer(g.renderer);
    SDL_DestroyWindow(g.window);
    window_reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
