// The overlay's life on a real window (SDL's dummy driver, software renderer):
// a frame with nothing to show leaves the renderer alone, a drawn frame puts
// logical size and viewport back and leaves blending off, a renderer backend
// that fails to start leaves the overlay deaf, no layout file is written, the
// state browser saves and loads through the overlay's event feed, and the game
// build itself opens the menu from its controller's menu button (and, where
// no one sees its window, runs on under it to its frame count).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <stb/stb_image.h>

#include "menu/rewind.h"
#include "tests/menu/state_fake.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"
#include "tests/window/overlay/sdl_ui_rig.h"
#include "window/overlay/cyc_ui.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using sdl_ui_rig::Rig;

using Scratch = kt::ScratchDir;

WindowHostCallbacks bare_host() {
    WindowHostCallbacks h{};
    h.title = "Kestrova";
    return h;
}

struct RendererState {
    int lw = 0, lh = 0;
    SDL_Rect viewport{};
    SDL_BlendMode blend = SDL_BLENDMODE_INVALID;
};

RendererState state_of(SDL_Renderer* r) {
    RendererState s;
    SDL_RenderGetLogicalSize(r, &s.lw, &s.lh);
    SDL_RenderGetViewport(r, &s.viewport);
    SDL_GetRenderDrawBlendMode(r, &s.blend);
    return s;
}

// The game picture's scaling as the window sets it, and a blend mode the overlay must not touch.
void scale_like_the_game(SDL_Renderer* r) {
    SDL_RenderSetLogicalSize(r, 256, 240);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
}

u32 pixel_at(SDL_Renderer* r, int x, int y) {
    u32 p = 0;
    SDL_Rect at{x, y, 1, 1};
    SDL_RenderReadPixels(r, &at, SDL_PIXELFORMAT_ARGB8888, &p, 4);
    return p & 0xFFFFFF;
}

class Overlay : public ::testing::Test {
protected:
    void TearDown() override {
        cyc_ui_shutdown();
        cyc_ui_set_renderer_backend_init(nullptr);
    }
};

TEST_F(Overlay, FramesLeaveTheRendererAsTheyFoundIt) {
    Rig rig(640, 480);
    ASSERT_EQ(rig.error(), "");
    SDL_Renderer* r = rig.renderer();
    const WindowHostCallbacks host = bare_host();
    ASSERT_TRUE(cyc_ui_init(SDL_RenderGetWindow(r), r, &host));
    scale_like_the_game(r);
    SDL_SetRenderDrawColor(r, 255, 0, 255, 255);
    SDL_RenderClear(r);
    const RendererState before = state_of(r);

    cyc_ui_render();  // nothing open, no notice, no panel, no game UI
    RendererState after = state_of(r);
    EXPECT_EQ(after.lw, before.lw);
    EXPECT_EQ(after.viewport.w, before.viewport.w);
    EXPECT_EQ(after.blend, SDL_BLENDMODE_BLEND);
    SDL_RenderSetLogicalSize(r, 0, 0);
    EXPECT_EQ(pixel_at(r, 320, 240), 0xFF00FFu);

    scale_like_the_game(r);
    cyc_ui_toggle_menu();
    ASSERT_TRUE(cyc_ui_is_active());
    cyc_ui_render();
    after = state_of(r);
    EXPECT_EQ(after.lw, before.lw);
    EXPECT_EQ(after.lh, before.lh);
    EXPECT_EQ(after.viewport.x, before.viewport.x);
    EXPECT_EQ(after.viewport.y, before.viewport.y);
    EXPECT_EQ(after.viewport.w, before.viewport.w);
    EXPECT_EQ(after.viewport.h, before.viewport.h);
    EXPECT_EQ(after.blend, SDL_BLENDMODE_NONE);
    // The menu window, in window pixels: the middle of the window is the menu's dark background.
    SDL_RenderSetLogicalSize(r, 0, 0);
    const u32 middle = pixel_at(r, 320, 240);
    EXPECT_NE(middle, 0xFF00FFu);
    EXPECT_LT((middle >> 16) & 0xFF, 64u);
    // Outside it, the game dimmed by 150 / 255.
    const u32 corner = pixel_at(r, 4, 4);
    EXPECT_NEAR(static_cast<int>(corner >> 16), 105, 2);
    EXPECT_EQ((corner >> 8) & 0xFF, 0u);
}

bool refuse_renderer(SDL_Renderer*) { return false; }

TEST_F(Overlay, FailedRendererBackendLeavesEventsIgnored) {
    Rig rig(320, 240);
    ASSERT_EQ(rig.error(), "");
    SDL_Renderer* r = rig.renderer();
    ImGuiContext* rig_context = ImGui::GetCurrentContext();
    cyc_ui_set_renderer_backend_init(refuse_renderer);
    const WindowHostCallbacks host = bare_host();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cyc_ui_init(SDL_RenderGetWindow(r), r, &host));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cyc ui: ImGui SDL_Renderer2 initialization failed\n");
    EXPECT_NE(cyc_ui_menu(), nullptr);  // built before the backends, kept
    EXPECT_EQ(cyc_ui.context, nullptr);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);

    ImGui::SetCurrentContext(rig_context);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "q");
    cyc_ui_handle_event(&text);
    EXPECT_EQ(ImGui::GetCurrentContext(), rig_context);
    EXPECT_EQ(ImGui::GetIO().InputQueueCharacters.Size, 0);

    scale_like_the_game(r);
    cyc_ui_toggle_menu();
    cyc_ui_render();
    EXPECT_EQ(state_of(r).blend, SDL_BLENDMODE_BLEND);
    cyc_ui_shutdown();
    EXPECT_EQ(cyc_ui_menu(), nullptr);
}

TEST_F(Overlay, NoLayoutFileIsWritten) {
    Scratch s;
    ASSERT_FALSE(s.path().empty());
    const fs::path back = fs::current_path();
    fs::current_path(s.path());
    {
        Rig rig(640, 480);
        ASSERT_EQ(rig.error(), "");
        SDL_Renderer* r = rig.renderer();
        const WindowHostCallbacks host = bare_host();
        ASSERT_TRUE(cyc_ui_init(SDL_RenderGetWindow(r), r, &host));
        cyc_ui_toggle_menu();
        cyc_ui_notice("NOTICE", "text");
        for (int i = 0; i < 5; ++i) cyc_ui_render();
        cyc_ui_shutdown();
    }
    fs::current_path(back);
    EXPECT_TRUE(fs::is_empty(s.path()));
}

TEST_F(Overlay, StateBrowserSavesAndLoadsThroughTheEventFeed) {
    Scratch s;
    Rig rig(640, 480);
    ASSERT_EQ(rig.error(), "");
    SDL_Renderer* r = rig.renderer();
    state_fake::fake = state_fake::Fake{};
    state_fake::fake.frame = 42;
    state_panel = StatePanel{STATE_PANEL_CLOSED, 0, 0, 0, "", 4};
    const std::string quick = s.file("game.state");
    WindowHostCallbacks host = bare_host();
    host.frame_counter = [](void*) { return state_fake::frame_counter(); };
    host.state_path = quick.c_str();
    host.save_to_memory = [](void*, u8** data, size_t* size, char* message, size_t capacity) {
        return state_fake::save(data, size, message, capacity);
    };
    host.load_from_memory = [](void*, const u8* data, size_t size, char* message, size_t capacity) {
        return state_fake::load(data, size, message, capacity);
    };
    host.states_available = [](void*) { return state_fake::available(); };
    host.seconds_per_frame = 1.0 / 60.0;
    ASSERT_TRUE(cyc_ui_init(SDL_RenderGetWindow(r), r, &host));
    std::vector<u32> picture(STATE_THUMB_PIXELS, 0xFF3060A0u);
    state_thumbnail_from_frame(picture.data(), STATE_THUMB_WIDTH, STATE_THUMB_HEIGHT);

    cyc_ui_toggle_menu();
    ASSERT_TRUE(cyc_ui_open_state_panel(0));
    EXPECT_FALSE(runtime_menu_is_open(cyc_ui_menu()));
    EXPECT_TRUE(cyc_ui_is_active());
    cyc_ui_nav_input(RUNTIME_MENU_NAV_MENU, 0);  // the panel has the input, not the menu
    EXPECT_FALSE(runtime_menu_is_open(cyc_ui_menu()));

    auto press = [](int button) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = static_cast<Uint8>(button);
        e.cbutton.state = SDL_PRESSED;
        cyc_ui_handle_event(&e);
        cyc_ui_render();
    };
    testing::internal::CaptureStdout();
    press(SDL_CONTROLLER_BUTTON_X);
    cyc_ui_toggle_menu();  // the menu key closes the panel and opens nothing
    const bool active_after_close = cyc_ui_is_active();
    const bool reopened = cyc_ui_open_state_panel(0);
    press(SDL_CONTROLLER_BUTTON_A);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(active_after_close);
    EXPECT_TRUE(reopened);
    EXPECT_NE(out.find("[cyc states] f=42 State saved"), std::string::npos) << out;
    EXPECT_NE(out.find("State loaded"), std::string::npos) << out;
    EXPECT_EQ(state_fake::fake.loaded_tag, 42);
    const std::string slot = state_slot_path(0);
    EXPECT_TRUE(fs::is_regular_file(slot)) << slot;
    EXPECT_TRUE(fs::is_regular_file(slot + ".thumb")) << slot;
}

// The game build in a folder of its own, with its output in files there.
struct GameProcess {
    fs::path folder;
    pid_t pid = -1;
    int status = -1;

    bool start(const std::vector<std::string>& args) {
        const fs::path exe = folder / "kestrova";
        std::error_code ec;
        fs::copy_file(KESTROVA_GAME_EXE, exe, ec);
        if (ec) return false;
        // The game build reads its cartridge beside itself.
        fs::copy_file(fs::path(KESTROVA_GAME_EXE).parent_path() / "kestrova-demo.nes", folder / "kestrova-demo.nes",
                      ec);
        if (ec) return false;
        std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TARVIK_NO_LAUNCHER=1"};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "SDL_", 4) != 0 && std::strncmp(*e, "TARVIK_", 7) != 0) env.push_back(*e);
        std::vector<char*> envp, argv;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> all = {exe.string()};
        all.insert(all.end(), args.begin(), args.end());
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = (folder / "stdout.txt").string(), err = (folder / "stderr.txt").string();
        pid = kt::start_child();
        if (pid == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
            execve(exe.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        return pid > 0;
    }
    // True once `ready` holds, checked every 20 ms while the game runs and
    // works (`wait`).
    template <class Ready>
    bool wait_for(Ready ready, const kt::ChildWait& wait = {}) {
        kt::WorkWatch watch(pid, wait);
        for (;;) {
            if (ready()) return true;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return ready();
            }
            if (!watch.given_up().empty()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Asks the game to close as the desktop would, and waits for it while it
    // works on its way out.
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        const kt::ChildEnd end = kt::wait_while_working(pid);
        status = end.status;
        pid = -1;
    }
    std::string text(const char* name) const {
        std::ifstream f(folder / name);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

sdl_ui_rig::Picture read_png(const fs::path& path) {
    sdl_ui_rig::Picture p;
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &n, 3);
    if (!data) return p;
    p.rgb.resize(static_cast<size_t>(p.width) * p.height);
    for (size_t i = 0; i < p.rgb.size(); ++i)
        p.rgb[i] = (u32(data[3 * i]) << 16) | (u32(data[3 * i + 1]) << 8) | data[3 * i + 2];
    stbi_image_free(data);
    return p;
}

// Pixels within 4 of the menu window's background or of its panels' colour.
long menu_dark_pixels(const sdl_ui_rig::Picture& p) {
    long n = 0;
    for (u32 c : p.rgb) {
        const int r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
        const bool window = std::abs(r - 13) <= 4 && std::abs(g - 14) <= 4 && std::abs(b - 16) <= 4;
        const bool panel = std::abs(r - 25) <= 4 && std::abs(g - 26) <= 4 && std::abs(b - 29) <= 4;
        n += window || panel;
    }
    return n;
}

// "shot_NNNNN.png" files of the folder, by frame.
std::vector<std::pair<long, fs::path>> shots(const fs::path& folder) {
    std::vector<std::pair<long, fs::path>> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("shot_", 0) == 0 && name.size() == 14 && e.path().extension() == ".png")
            out.emplace_back(std::stol(name.substr(5, 5)), e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The game build opens the menu from its controller's menu button (the
// virtual pad's right shoulder) and draws it over the game. Its window is one
// no one sees (SDL's dummy driver) and no control port listens, so nothing
// could close the menu again: its pause does not hold there, and the game
// runs on to its frame count and ends with 0 by itself, the menu opened at
// frame 90 or as the run starts alike. A run held paused is given up once
// the picture of one frame is drawn again (a running game draws every 60th
// pass, each a later frame), and any run after a minute of its work.
TEST_F(Overlay, GameBuildOpensTheMenuFromItsController) {
    for (const int at : {90, 0}) {
        SCOPED_TRACE("the menu opened at frame " + std::to_string(at));
        Scratch s;
        ASSERT_FALSE(s.path().empty());
        std::ofstream(s.file("pad.txt")) << at << " rightshoulder\n" << at + 1 << "\n";
        std::ofstream(s.file("config.ini")) << "";
        GameProcess game{s.path()};
        ASSERT_TRUE(game.start({"--hidden", "--config", s.file("config.ini"), "--no-save", "--uncapped", "--exit-after",
                                "150", "--present-out", s.file("shot.png"), "--present-every", "60", "--virtual-pad",
                                s.file("pad.txt")}));
        std::vector<std::pair<fs::path, fs::file_time_type>> stamps;
        std::string paused;
        kt::ChildWait minute;
        minute.idle_ms = minute.work_ms = 60000;
        game.wait_for(
            [&] {
                for (const auto& shot : shots(s.path())) {
                    std::error_code ec;
                    const fs::file_time_type stamp = fs::last_write_time(shot.second, ec);
                    if (ec) continue;
                    auto seen = std::find_if(stamps.begin(), stamps.end(),
                                             [&](const auto& e) { return e.first == shot.second; });
                    if (seen == stamps.end())
                        stamps.emplace_back(shot.second, stamp);
                    else if (seen->second != stamp)
                        paused = "the game stopped under the menu: the picture of frame " + std::to_string(shot.first) +
                                 " was drawn again";
                }
                return !paused.empty();
            },
            minute);
        const bool ended = game.pid < 0;
        game.stop();
        ASSERT_EQ(paused, "") << game.text("stdout.txt") << game.text("stderr.txt");
        ASSERT_TRUE(ended) << "still running after a minute of its work\n"
                           << game.text("stdout.txt") << game.text("stderr.txt");
        EXPECT_TRUE(WIFEXITED(game.status) && WEXITSTATUS(game.status) == 0) << game.text("stderr.txt");
        EXPECT_NE(game.text("stdout.txt").find("[cyc ui] f=" + std::to_string(at) + " menu open"), std::string::npos)
            << game.text("stdout.txt");
        if (at == 0) continue;

        // The pictures of the passes before the menu opened and after: the
        // game alone, then the menu over it.
        const auto list = shots(s.path());
        ASSERT_GE(list.size(), 3u);
        const sdl_ui_rig::Picture before = read_png(list[1].second);
        const sdl_ui_rig::Picture menu = read_png(list[2].second);
        ASSERT_GT(before.width, 0);
        ASSERT_EQ(menu.width, before.width);
        const u32 accent = 0xE53227;  // (229, 50, 39): the title
        // The game alone: no accent pixel, hardly any of the menu's dark colours.
        EXPECT_TRUE(sdl_ui_rig::find_colour(before, accent).empty());
        EXPECT_LT(menu_dark_pixels(before), static_cast<long>(before.rgb.size()) / 10);
        // Under the menu: the title in the accent colour, the menu's window and
        // panels over most of the picture.
        EXPECT_FALSE(sdl_ui_rig::find_colour(menu, accent).empty());
        EXPECT_GT(menu_dark_pixels(menu), static_cast<long>(menu.rgb.size()) / 2);
    }
}

}  // namespace
