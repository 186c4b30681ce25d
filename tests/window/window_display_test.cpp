// The window's display: the fitted window size on a dummy display and on an X
// server of the test's own, integer scaling against the window size, leaving
// exclusive fullscreen, window points in the side bands of a wide picture, the
// screenshot shortcut's numbering, its stored PNG and its failures, and --scale
// in the game build.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/present/present.h"
#include "tests/support/each_player.h"
#include "tests/window/game_window_rig.h"
#include "window/window.h"
#include "window/window_entry.h"

#include "tests/support/child_start.h"
#include "tests/support/testing.h"

using namespace window_rig;

namespace {

// SDL's video on one driver for one test, with a window and software renderer
// of the given size wired into the window's globals.
class VideoOn {
public:
    explicit VideoOn(const char* driver, const std::string& display = "") {
        // The drivers that show nothing start only when named.
        SDL_setenv("SDL_VIDEODRIVER", driver, 1);
        if (!display.empty()) SDL_setenv("DISPLAY", display.c_str(), 1);
        ok_ = SDL_VideoInit(driver) == 0;
        window_reset();
        runtime_settings_reset(&runtime_settings);
    }
    ~VideoOn() {
        GameWindow& g = game_window;
        if (g.texture) SDL_DestroyTexture(g.texture);
        if (g.renderer) SDL_DestroyRenderer(g.renderer);
        if (g.window) SDL_DestroyWindow(g.window);
        window_reset();
        SDL_VideoQuit();
    }
    bool ok() const { return ok_; }
    bool open(int width, int height) {
        GameWindow& g = game_window;
        g.window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (!g.window) return false;
        g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_SOFTWARE);
        g.remembered_width = width;
        g.remembered_height = height;
        return g.renderer != nullptr;
    }

private:
    bool ok_;
};

void window_size(int* w, int* h) { SDL_GetWindowSize(game_window.window, w, h); }

}  // namespace

TEST(WindowDisplay, FitSizeOnADummyDisplay) {
    VideoOn video("dummy");
    ASSERT_TRUE(video.ok()) << SDL_GetError();
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &bounds), 0);
    ASSERT_EQ(bounds.w, 1024);
    ASSERT_EQ(bounds.h, 768);
    struct Case {
        int scale, pw, ph, display;
        int w, h;
    };
    const Case cases[] = {
        {1, 256, 240, 0, 256, 240},    {3, 256, 240, 0, 768, 720},  // 720 is exactly the usable height less 48
        {8, 256, 240, 0, 768, 720},                                 // lowered until it fits
        {4, 256, 240, -1, 1024, 960},                               // no display: no bounds
        {2, 426, 240, 0, 852, 480},    {3, 426, 240, 0, 852, 480},
        {1, 2000, 1000, 0, 1024, 512},  // larger than the display at scale 1: shrunk, truncated
        {1, 1000, 2000, 0, 360, 720},
    };
    for (const Case& c : cases) {
        runtime_settings.WindowScale = c.scale;
        game_window.picture_width = c.pw;
        game_window.picture_height = c.ph;
        int w = 0, h = 0;
        window_fit_size(c.display, &w, &h);
        EXPECT_EQ(w, c.w) << c.scale << " " << c.pw << "x" << c.ph;
        EXPECT_EQ(h, c.h) << c.scale << " " << c.pw << "x" << c.ph;
    }
}

TEST(WindowDisplay, FitSizeOnA1920x1080Server) {
    Xvfb x(1920, 1080);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    VideoOn video("x11", x.display());
    ASSERT_TRUE(video.ok()) << SDL_GetError();
    struct Case {
        int scale;
        int w, h;
    };
    const Case cases[] = {{8, 1024, 960}, {5, 1024, 960}, {4, 1024, 960}, {3, 768, 720}};
    game_window.picture_width = 256;
    game_window.picture_height = 240;
    for (const Case& c : cases) {
        runtime_settings.WindowScale = c.scale;
        int w = 0, h = 0;
        window_fit_size(0, &w, &h);
        EXPECT_EQ(w, c.w) << c.scale;
        EXPECT_EQ(h, c.h) << c.scale;
    }
}

// The window is the scale times the picture it presents, the game's own
// picture as it comes (already enlarged by PresentScale), lowered one step at
// a time until it fits the usable screen.
TEST(WindowDisplay, ScaleTimesThePresentedPictureOnA1920x1080Server) {
    Xvfb x(1920, 1080);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    VideoOn video("x11", x.display());
    ASSERT_TRUE(video.ok()) << SDL_GetError();
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    ASSERT_EQ(usable.h, 1080);  // no panel on the test's server: 1032 high less the 48
    struct Case {
        int setting, pw, ph;
        int w, h;
    };
    // clang-format off
    const Case cases[] = {
        {1, 240, 224, 240, 224},  {2, 240, 224, 480, 448},  {3, 240, 224, 720, 672},
        {4, 240, 224, 960, 896},
        {5, 240, 224, 960, 896},  // 1200x1120 is taller than the screen: 4
        {8, 240, 224, 960, 896},
        {1, 960, 896, 960, 896},  // the game's picture at PresentScale 4
        {2, 960, 896, 960, 896},  // 1920x1792 does not fit: 1
        {4, 426, 240, 1704, 960}, {5, 426, 240, 1704, 960},
    };
    // clang-format on
    for (const Case& c : cases) {
        runtime_settings.WindowScale = c.setting;
        game_window.picture_width = c.pw;
        game_window.picture_height = c.ph;
        int w = 0, h = 0;
        window_fit_size(0, &w, &h);
        EXPECT_EQ(w, c.w) << c.setting << " " << c.pw << "x" << c.ph;
        EXPECT_EQ(h, c.h) << c.setting << " " << c.pw << "x" << c.ph;
    }
}

// The game build's window on a 1920x1080 server (config.ini says 6): the scale
// times the game's picture, 240x224 (the default crop) at --present-scale 1,
// 960x896 at the default PresentScale of 4, where any larger scale does not
// fit. A --scale above 0 is the run's WindowScale, written into config.ini at
// the end (12 is the largest, 8); --scale 0 keeps the setting. Each run lasts
// until its geometry has been read: a run that ended on its own after a count
// of frames could be gone before a slow xdotool found its window.
TEST(WindowDisplay, GameWindowSizesOnA1920x1080Server) {
    Xvfb x(1920, 1080);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    struct Case {
        const char* scale;
        int present_scale;  // 0: the default
        int w, h;
        int stored;
    };
    // clang-format off
    const Case cases[] = {
        {"1", 1, 240, 224, 1}, {"2", 1, 480, 448, 2}, {"3", 1, 720, 672, 3},
        {"1", 0, 960, 896, 1}, {"3", 0, 960, 896, 3},
        {"12", 1, 960, 896, 8},  // the largest scale, 4 on this screen
        {"0", 1, 960, 896, 6},   // the setting's 6, 4 on this screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " present scale " << c.present_scale);
        Scratch s;
        std::vector<std::string> args = window_args(s, "[Display]\nWindowScale = 6\n");
        args.erase(args.begin());  // shown, so that the server maps it
        args.insert(args.end(), {"--scale", c.scale});
        if (c.present_scale) args.insert(args.end(), {"--present-scale", std::to_string(c.present_scale)});
        Game g(s, "game", args, {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", x.display()}, {"SDL_RENDER_DRIVER", "software"}});
        g.start();
        const std::string geometry = s.file("geometry.txt");
        // xdotool ends with an X error (exit code 1) when a window goes away
        // while its search looks at it, and the game's video start makes and
        // drops a short-lived window before the game's own: a search that met
        // it is run again.
        int tool = 1;
        for (int attempt = 0; attempt < 10 && tool == 1; ++attempt)
            tool = run_tool({"sh", "-c",
                             "xdotool search --sync --onlyvisible --name Kestrova getwindowgeometry --shell > " +
                                 geometry},
                            x.display());
        EXPECT_EQ(tool, 0);
        g.stop();
        GameRun r = g.finish();
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string text = read_text(geometry);
        EXPECT_NE(text.find("WIDTH=" + std::to_string(c.w) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("HEIGHT=" + std::to_string(c.h) + "\n"), std::string::npos) << text;
        EXPECT_NE(read_text(s.file("config.ini")).find("\nWindowScale = " + std::to_string(c.stored) + "\n"),
                  std::string::npos);
    }
    // clang-format on
}

TEST(WindowDisplay, IntegerScaleFollowsTheWindowAndFullscreenLeavesToTheFit) {
    VideoOn video("dummy");
    ASSERT_TRUE(video.ok()) << SDL_GetError();
    ASSERT_TRUE(video.open(200, 200)) << SDL_GetError();
    runtime_settings.WindowScale = 3;
    runtime_settings.IntegerScale = 1;
    ASSERT_TRUE(window_ensure_texture(256, 240));
    struct Case {
        int integer, w, h;
        bool on;
    };
    const Case cases[] = {
        {1, 200, 200, false}, {1, 256, 239, false}, {1, 600, 600, true}, {1, 256, 240, true}, {0, 600, 600, false}};
    for (const Case& c : cases) {
        runtime_settings.IntegerScale = c.integer;
        SDL_SetWindowSize(game_window.window, c.w, c.h);
        SDL_PumpEvents();
        window_update_integer_scale();
        EXPECT_EQ(SDL_RenderGetIntegerScale(game_window.renderer) == SDL_TRUE, c.on) << c.w << "x" << c.h;
    }

    // Windowed with the fit unchanged: a size the user chose stays.
    runtime_settings.Fullscreen = 0;
    game_window.remembered_width = 768;
    game_window.remembered_height = 720;
    SDL_SetWindowSize(game_window.window, 500, 400);
    apply_display();
    int w = 0, h = 0;
    window_size(&w, &h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 400);
    // Leaving exclusive fullscreen sets the fitted size, even when it equals
    // the remembered one.
    runtime_settings.Fullscreen = 2;
    apply_display();
    EXPECT_TRUE(SDL_GetWindowFlags(game_window.window) & SDL_WINDOW_FULLSCREEN);
    runtime_settings.Fullscreen = 0;
    apply_display();
    EXPECT_FALSE(SDL_GetWindowFlags(game_window.window) & SDL_WINDOW_FULLSCREEN);
    window_size(&w, &h);
    EXPECT_EQ(w, 768);
    EXPECT_EQ(h, 720);
}

TEST(WindowDisplay, WindowPointsInTheSideBandsOfAWidePicture) {
    VideoOn video("dummy");
    ASSERT_TRUE(video.ok()) << SDL_GetError();
    present_reset();
    present_set_mode(PRESENT_16_9);
    ASSERT_EQ(present_width(), 426);
    ASSERT_TRUE(video.open(426, 240)) << SDL_GetError();
    int pw = 0, ph = 0;
    window_current_picture(&pw, &ph);
    ASSERT_EQ(pw, 426);
    ASSERT_TRUE(window_ensure_texture(pw, ph));
    struct Case {
        int wx, wy;
        int cx, cy, px, py;
    };
    const Case cases[] = {
        {10, 100, -1, -1, 10, 100},                                  // left band: a picture point, no console point
        {84, 100, -1, -1, 84, 100},     {85, 100, 0, 100, 85, 100},  // the console picture begins at column 85
        {340, 239, 255, 239, 340, 239}, {341, 5, -1, -1, 341, 5},    // right band
        {425, 0, -1, -1, 425, 0},
    };
    for (const Case& c : cases) {
        int cx, cy, px, py;
        window_to_picture(c.wx, c.wy, &cx, &cy, &px, &py);
        EXPECT_EQ(cx, c.cx) << c.wx;
        EXPECT_EQ(cy, c.cy) << c.wx;
        EXPECT_EQ(px, c.px) << c.wx;
        EXPECT_EQ(py, c.py) << c.wx;
    }
    present_reset();
}

namespace {

// The raw bytes of a PNG's zlib stream when every deflate block in it is a
// stored one (BTYPE 00) and the stream ends after the last block with the
// Adler-32 of those bytes; empty otherwise.
std::vector<u8> stored_png_data(const std::vector<u8>& png) {
    std::vector<u8> z;
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = static_cast<size_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        if (at + 12 + length > png.size()) return {};
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) z.insert(z.end(), &png[at + 8], &png[at + 8] + length);
        at += 12 + length;
    }
    if (z.size() < 6 || z[0] != 0x78 || z[1] != 0x01) return {};
    std::vector<u8> raw;
    size_t at = 2;
    for (bool last = false; !last;) {
        if (at + 5 > z.size() || (z[at] & 0x06) != 0) return {};  // BTYPE must be 00
        last = z[at] & 1;
        const unsigned n = z[at + 1] | z[at + 2] << 8, complement = z[at + 3] | z[at + 4] << 8;
        if ((n ^ 0xFFFF) != complement || at + 5 + n > z.size()) return {};
        raw.insert(raw.end(), &z[at + 5], &z[at + 5] + n);
        at += 5 + n;
    }
    u32 s1 = 1, s2 = 0;
    for (u8 b : raw) {
        s1 = (s1 + b) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    const u32 adler = (s2 << 16) | s1;
    if (at + 4 != z.size() ||
        adler != (static_cast<u32>(z[at]) << 24 | z[at + 1] << 16 | z[at + 2] << 8 | static_cast<u32>(z[at + 3])))
        return {};
    return raw;
}

std::vector<u8> file_bytes(const std::string& path) { return kt::read_file(path); }

}  // namespace

// The screenshot shortcut takes the next free name and never overwrites an
// earlier run's shot; the picture is the plain PNG writer's, its deflate
// blocks stored; a shot that cannot be written says so.
TEST(WindowDisplay, ScreenshotShortcutNumbersAndFailures) {
    Scratch s;
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(s.path().c_str()), 0);
    window_reset();
    present_reset();
    write_text(s.file("cyc_shot_0000.png"), "an earlier run's shot");
    std::filesystem::create_directory(s.file("cyc_shot_0001.png"));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(window_shortcut_screenshot());
    EXPECT_TRUE(window_shortcut_screenshot());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "saved cyc_shot_0002.png\nsaved cyc_shot_0003.png\n");
    EXPECT_EQ(read_text(s.file("cyc_shot_0000.png")), "an earlier run's shot");
    Picture p = read_png(s.file("cyc_shot_0003.png"));
    EXPECT_EQ(p.width, 256);
    EXPECT_EQ(p.height, 240);
    int w = 0, h = 0;
    const u32* shown = window_current_picture(&w, &h);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(p.pixels.size(), static_cast<size_t>(w) * h);
    for (size_t i = 0; i < p.pixels.size(); ++i) ASSERT_EQ(p.pixels[i] & 0xFFFFFF, shown[i] & 0xFFFFFF) << i;
    // Stored blocks only: the rows as they are, a filter byte 0 and three bytes
    // a pixel.
    const std::vector<u8> raw = stored_png_data(file_bytes(s.file("cyc_shot_0003.png")));
    ASSERT_EQ(raw.size(), static_cast<size_t>(h) * (1 + 3 * static_cast<size_t>(w))) << "not stored blocks only";
    for (int y = 0; y < h; ++y) {
        const u8* row = &raw[static_cast<size_t>(y) * (1 + 3 * static_cast<size_t>(w))];
        ASSERT_EQ(row[0], 0) << "row " << y;
        for (int x = 0; x < w; ++x) {
            const u32 c = shown[static_cast<size_t>(y) * w + x];
            ASSERT_EQ((row[1 + 3 * x] << 16 | row[2 + 3 * x] << 8 | row[3 + 3 * x]), static_cast<int>(c & 0xFFFFFF))
                << x << "," << y;
        }
    }

    // A working folder that is gone: nothing can be created there.
    std::filesystem::create_directory(s.file("gone"));
    ASSERT_EQ(chdir(s.file("gone").c_str()), 0);
    std::filesystem::remove(s.file("gone"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(window_shortcut_screenshot());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("cannot write cyc_shot_0004.png: ") + std::strerror(ENOENT) + "\n");
    ASSERT_EQ(chdir(before.c_str()), 0);
    window_reset();
}

// A name taken by a link (the player's own, dangling) is skipped like any
// other, not followed to make the file it names. The next free name is found
// by looking: the name is given once, to the whole picture (never first to an
// empty file that takes it), nothing in the folder is removed, and the
// picture is the player's alone to write, even under umask 002.
TEST(WindowDisplay, ScreenshotShortcutSkipsALinkAndNamesOnlyAWholePicture) {
    Scratch s;
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(s.path().c_str()), 0);
    window_reset();
    present_reset();
    ASSERT_EQ(symlink("elsewhere.png", s.file("cyc_shot_0000.png").c_str()), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, s.path().c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO), 0);
    const mode_t mask = umask(002);
    testing::internal::CaptureStdout();
    const bool written = window_shortcut_screenshot();
    const std::string out = testing::internal::GetCapturedStdout();
    umask(mask);
    EXPECT_TRUE(written);
    EXPECT_EQ(out, "saved cyc_shot_0001.png\n");
    // Every event is queued by the time the call returns.
    alignas(inotify_event) char events[16384];
    const ssize_t got = read(watch, events, sizeof events);
    close(watch);
    int placed = 0;  // things put at the picture's name
    for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        const std::string name = e->len ? e->name : "";
        if ((e->mask & (IN_CREATE | IN_MOVED_TO)) && name == "cyc_shot_0001.png") ++placed;
        EXPECT_FALSE(e->mask & IN_DELETE) << name << " was removed";
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
    EXPECT_EQ(placed, 1) << "the name was taken before the picture was whole";
    struct stat st;
    EXPECT_NE(lstat(s.file("elsewhere.png").c_str(), &st), 0) << "the link was followed";
    ASSERT_EQ(lstat(s.file("cyc_shot_0001.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(chdir(before.c_str()), 0);
    window_reset();
}

// F12 on a full disk: a tmpfs of 64 KiB (mounted in a mount namespace of a
// child's own) takes the name but not the 184 KB picture. The shot says it
// failed and leaves no empty file behind. Where no file system can be mounted,
// a file-size limit makes the writes fail the same way.
TEST(WindowDisplay, ScreenshotOnAFullDiskFailsAndLeavesNothing) {
    Scratch s;
    const std::string small = s.file("small"), out = s.file("stdout"), err = s.file("stderr");
    ASSERT_EQ(mkdir(small.c_str(), 0700), 0);
    std::fflush(nullptr);
    const pid_t child = kt::start_child();
    if (child == 0) {
        const bool mounted = unshare(CLONE_NEWNS) == 0 &&
                             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = {65536, 65536};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(120);
        }
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(small.c_str()) != 0) _exit(121);
        window_reset();
        present_reset();
        const bool written = window_shortcut_screenshot();
        std::fflush(nullptr);
        // What the folder holds afterwards, seen from inside the namespace.
        int left = 0;
        for (const auto& entry : std::filesystem::directory_iterator(small)) {
            (void)entry;
            ++left;
        }
        _exit((written ? 1 : 0) | (left ? 2 : 0) | (mounted ? 0 : 4));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    ASSERT_LT(code, 8) << "the child could not set up: " << code;
    if (code & 4) std::printf("no tmpfs could be mounted here; a file-size limit stood in for the full disk\n");
    EXPECT_FALSE(code & 1) << "the shot reported success";
    EXPECT_FALSE(code & 2) << "a file was left in the full folder";
    EXPECT_EQ(read_text(out), "");
    EXPECT_EQ(read_text(err),
              std::string("cannot write cyc_shot_0000.png: ") + std::strerror(code & 4 ? EFBIG : ENOSPC) + "\n");
}

// F12 in a working folder the player may not add to: the shot says so and
// names the folder; root, who may add to it, writes the shot.
TEST(WindowDisplay, ScreenshotInAFolderThatTakesNoNewFileSaysWhy) {
    kt::as_each_player(
        [](const kt::Player& player, const std::string& dir) {
            return kt::players_folder(player, dir + "/closed", 0555) ? std::string() : std::string("no folder");
        },
        [](const kt::Player& player, const std::string& dir) {
            const std::string err = dir + "/err.txt";
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int was = dup(2);
            if (e < 0 || was < 0 || chdir((dir + "/closed").c_str()) != 0) return std::string("cannot set up");
            window_reset();
            present_reset();
            std::fflush(nullptr);
            dup2(e, 2);
            const bool written = window_shortcut_screenshot();
            std::fflush(nullptr);
            dup2(was, 2);
            close(e);
            const std::string said = read_text(err);
            if (player.kind == kt::PlayerKind::Root)
                return written && said.empty() ? std::string() : "root's shot not written: " + said;
            if (written) return std::string("written");
            const std::string line = std::string("cannot write cyc_shot_0000.png: .: ") + std::strerror(EACCES) + "\n";
            return said == line ? std::string() : "said: " + said;
        });
}

// F12 where a name is held by a link that leads nowhere, even into a folder
// that is not there, takes the next free number: the name is taken, and the
// link left as it is; in a working folder the player may not search, the shot
// says why. Root, who may search any folder, writes the shot there.
TEST(WindowDisplay, ScreenshotShortcutTakesTheNextNumberAndSaysWhyItCannot) {
    kt::as_each_player(
        [](const kt::Player& player, const std::string& dir) {
            if (!kt::players_folder(player, dir + "/links", 0755) || !kt::players_folder(player, dir + "/shut", 0755))
                return std::string("no folders");
            if (symlink("gone/elsewhere.png", (dir + "/links/cyc_shot_0000.png").c_str()) != 0 ||
                lchown((dir + "/links/cyc_shot_0000.png").c_str(), player.uid, player.gid) != 0)
                return std::string("no link");
            return std::string();
        },
        [](const kt::Player& player, const std::string& dir) {
            const std::string err = dir + "/err.txt", out = dir + "/out.txt";
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int was_err = dup(2), was_out = dup(1);
            if (e < 0 || o < 0 || was_err < 0 || was_out < 0) return std::string("cannot set up");
            std::string failed;
            const struct {
                const char* folder;
                bool shut;  // searched by no one but root once entered
            } rows[] = {{"links", false}, {"shut", true}};
            for (const auto& row : rows) {
                const std::string folder = dir + "/" + row.folder;
                if (chdir(folder.c_str()) != 0 || (row.shut && chmod(folder.c_str(), 0600) != 0))
                    return std::string("cannot enter ") + row.folder;
                window_reset();
                present_reset();
                std::fflush(nullptr);
                if (ftruncate(e, 0) != 0 || ftruncate(o, 0) != 0 || lseek(e, 0, SEEK_SET) != 0 ||
                    lseek(o, 0, SEEK_SET) != 0)
                    return std::string("cannot empty the outputs");
                dup2(e, 2);
                dup2(o, 1);
                const bool written = window_shortcut_screenshot();
                std::fflush(nullptr);
                dup2(was_err, 2);
                dup2(was_out, 1);
                if (row.shut) chmod(folder.c_str(), 0755);
                const std::string said = read_text(err), saved = read_text(out);
                const std::string at = std::string(row.folder) + ": ";
                if (!row.shut) {
                    if (!written || saved != "saved cyc_shot_0001.png\n") failed += at + "not the next number: " + said;
                    struct stat st;
                    if (lstat((folder + "/cyc_shot_0000.png").c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
                        failed += at + "the link was not left as it is\n";
                } else if (player.kind == kt::PlayerKind::Root) {
                    if (!written || saved != "saved cyc_shot_0000.png\n") failed += at + "root's shot: " + said;
                } else if (written || said != std::string("cannot write cyc_shot_0000.png: ") + std::strerror(EACCES) + "\n") {
                    failed += at + (written ? std::string("written") : "said: " + said);
                }
            }
            close(e);
            close(o);
            close(was_err);
            close(was_out);
            return failed;
        });
}
