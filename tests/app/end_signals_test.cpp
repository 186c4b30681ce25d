// Every end of a run writes what it keeps. A run asked to end by a signal (its
// terminal closed: SIGHUP; Ctrl-C: SIGINT; SIGTERM) ends at its next frame and
// writes the battery save and the exit dump first, headless or in the window,
// in both programs: the headless run then ends with 128 + the signal's number,
// the window as a close ends it. A window destroyed from outside, or one whose
// X server connection is lost, writes them too before its run ends. The
// "Cannot start game" box ends at each of them, sent to the game or to the
// box, and no other box follows it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/box_look.h"
#include "tests/disk/disk_rig.h"
#include "tests/disk/run_rig.h"
#include "tests/host/host_rig.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/x_server.h"

namespace {

// The program `words[0]` with its arguments, in `dir`, with `env_more` added
// to the headless environment (a "NAME" alone takes NAME out of it); its
// standard output and error are out.txt and err.txt there. It begins with
// the end signals at their defaults, whatever this test's runner left them
// (kt::start_child); a runner that ignores `ignored` (as nohup does SIGHUP)
// starts it so. Its id, -1 when it could not be started.
pid_t launch(const std::string& dir, std::vector<std::string> words, const std::vector<std::string>& env_more,
             int ignored = 0) {
    std::vector<std::string> env = kt::headless_environment(env_more);
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = dir + "/out.txt", err = dir + "/err.txt";
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        if (ignored) signal(ignored, SIG_IGN);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Waits while the child works until `ready` holds, `seconds` at most (a child
// that waits in a loop of its own, as the game does on its box, works for
// ever); "" then, else why not (it ended first, stopped working, or `ready`
// did not hold in that time).
std::string wait_until(pid_t pid, int seconds, const std::function<bool()>& ready) {
    kt::ChildWait limit;
    limit.limit_ms = seconds * 1000;
    kt::WorkWatch watch(pid, limit);
    for (;;) {
        if (ready()) return "";
        if (!kt::process_runs(pid)) return ready() ? "" : "it ended first";
        const std::string why = watch.given_up();
        if (!why.empty()) return ready() ? "" : "not in " + std::to_string(seconds) + " s: " + why;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A run's first frames, or its first window, on a loaded machine under the
// sanitizers: minutes.
constexpr int kStartSeconds = 300;

// The run's numbered pictures (p_NNNNN.png) so far: its frame loop is under
// way once there is one.
int pictures(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    int found = 0;
    while (const dirent* e = readdir(d))
        if (std::strncmp(e->d_name, "p_", 2) == 0) ++found;
    closedir(d);
    return found;
}
bool pictures_begun(const std::string& dir) { return pictures(dir) > 0; }

// A run asked to end by a signal ends at its next frame: minutes are waited
// for it, not the ten a run that works on may take before it is given up.
kt::ChildWait signalled_end() {
    kt::ChildWait wait;
    wait.limit_ms = 180000;
    return wait;
}

// "" when the exit dump was written whole at `path`.
std::string dump_differs(const std::string& path) {
    if (!host_rig::exists(path)) return "no exit dump";
    const std::string dump = kt::read_text(path);
    if (dump.rfind("# cyc event ring:", 0) != 0) return "not the exit dump: " + dump.substr(0, 60);
    return dump.back() == '\n' ? "" : "the exit dump ends mid-line";
}

std::string ended(const kt::ChildEnd& end) {
    if (!end.ended) return end.why;
    if (WIFSIGNALED(end.status)) return std::string("ended by ") + strsignal(WTERMSIG(end.status));
    return "exit " + std::to_string(WEXITSTATUS(end.status));
}

class EndSignals : public host_rig::LoopingCartridge {
protected:
    // The run's command line: the program on its content with a battery save
    // file and numbered pictures every 5 frames, headless or in the window,
    // with no end of its own in reach (on a driver that shows nothing a window
    // runs only with an end of its own).
    std::vector<std::string> words(const std::string& exe, bool game_build, bool window) const {
        std::vector<std::string> w = {exe};
        if (!game_build) w.push_back(rom_);  // the game build plays its own cartridge
        w.insert(w.end(), {"--save-file", save_, "--present-out", dir_.file("p.png"), "--present-every", "5"});
        if (window)
            w.insert(w.end(), {"--config", dir_.file("config.ini"), "--exit-after", "2000000000"});
        else
            w.insert(w.end(), {"--headless", "--frames", "2000000000"});
        return w;
    }
    // No picture, save or dump of an earlier row.
    void fresh_start() const {
        if (DIR* d = opendir(dir_.path().c_str())) {
            std::vector<std::string> pictures;
            while (const dirent* e = readdir(d))
                if (std::strncmp(e->d_name, "p_", 2) == 0) pictures.push_back(dir_.file(e->d_name));
            closedir(d);
            for (const std::string& p : pictures) unlink(p.c_str());
        }
        unlink(save_.c_str());
        unlink(dump_.c_str());
    }
    std::string dump_ = dir_.file("ring.txt");
    std::vector<std::string> env_ = {"TARVIK_CYC_RING_DUMP=" + dump_, "HOME=" + dir_.path()};
};

// {SIGHUP, SIGTERM, SIGINT} x {headless with --save-file, the window}, sent
// once the frame loop is under way; SIGHUP to the game build too. A run
// started with SIGHUP ignored (nohup) keeps it ignored: it plays on, and ends
// at SIGTERM.
TEST_F(EndSignals, EachEndSignalWritesTheSaveAndTheExitDump) {
    struct Row {
        int signal;
        bool window;
        bool game_build;
        bool nohup = false;  // SIGHUP ignored by the runner, and sent first
    };
    const Row rows[] = {
        {SIGHUP, false, false},        {SIGTERM, false, false},      {SIGINT, false, false}, {SIGHUP, true, false},
        {SIGTERM, true, false},        {SIGINT, true, false},        {SIGHUP, false, true},  {SIGHUP, true, true},
        {SIGTERM, false, false, true}, {SIGTERM, true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(sigabbrev_np(row.signal)) + (row.window ? ", the window" : ", headless") +
                     (row.game_build ? ", kestrova" : ", kestrova-interp") + (row.nohup ? ", under nohup" : ""));
        fresh_start();
        std::vector<std::string> env = env_;
        if (row.window) env.push_back("TARVIK_NO_LAUNCHER=1");
        const pid_t pid = launch(
            dir_.path(), words(row.game_build ? KESTROVA_GAME_EXE : KESTROVA_INTERP_EXE, row.game_build, row.window),
            env, row.nohup ? SIGHUP : 0);
        ASSERT_GT(pid, 0);
        const std::string begun = wait_until(pid, kStartSeconds, [&] { return pictures_begun(dir_.path()); });
        EXPECT_EQ(begun, "") << "no frame ran";
        if (row.nohup) {
            kill(pid, SIGHUP);
            // Two pictures more: frames run after it.
            const int seen = pictures(dir_.path());
            EXPECT_EQ(wait_until(pid, kStartSeconds, [&] { return pictures(dir_.path()) >= seen + 2; }), "")
                << "the run did not play on after SIGHUP";
        }
        kill(pid, row.signal);
        const kt::ChildEnd end = kt::wait_while_working(pid, signalled_end());
        const std::string err = kt::read_text(dir_.file("err.txt"));
        ASSERT_TRUE(end.ended) << end.why << "\n" << err;
        EXPECT_TRUE(WIFEXITED(end.status)) << ended(end) << "\n" << err;
        EXPECT_EQ(end.code(), row.window ? 0 : 128 + row.signal) << ended(end) << "\n" << err;
        // The cartridge's 8 KB of battery-backed program RAM.
        EXPECT_EQ(host_rig::read_bytes(save_).size(), 8192u) << "no battery save; " << ended(end) << "\n" << err;
        EXPECT_EQ(dump_differs(dump_), "") << ended(end) << "\n" << err;
    }
}

// Under the sanitizers, the leak check of a program that opened GL is left
// out, as the suite leaves it out of its display tests: Mesa's drivers keep
// allocations for the life of the process. Address errors are still caught.
const char kNoLeakCheck[] = "ASAN_OPTIONS=detect_leaks=0";

// The launcher ended by each signal (a closed terminal's SIGHUP too) closes
// as its window's close does: the run ends with 0, nothing loaded. Its debug
// script only keeps it open: a wait of many frames.
TEST_F(EndSignals, EachEndSignalClosesTheLauncher) {
    for (const int signal : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        const std::string out = dir_.file("out.txt");
        unlink(out.c_str());
        const pid_t pid = launch(
            dir_.path(), {KESTROVA_INTERP_EXE, rom_, "--no-save", "--config", dir_.file("config.ini"), "--launcher"},
            {"SDL_VIDEODRIVER=offscreen", "LIBGL_ALWAYS_SOFTWARE=1", "TVQ_TEST_HIDDEN=1", "TVQ_SCRIPT=wait:100000000",
             "TARVIK_NO_LAUNCHER", "HOME=" + dir_.path(), kNoLeakCheck});
        ASSERT_GT(pid, 0);
        EXPECT_EQ(wait_until(pid, kStartSeconds,
                             [&] { return kt::read_text(out).find("[launcher] SDL runtime") != std::string::npos; }),
                  "")
            << "no launcher window";
        kill(pid, signal);
        const kt::ChildEnd end = kt::wait_while_working(pid, signalled_end());
        const std::string err = kt::read_text(dir_.file("err.txt"));
        ASSERT_TRUE(end.ended) << end.why << "\n" << err;
        EXPECT_EQ(end.code(), 0) << ended(end) << "\n" << err;
        EXPECT_EQ(kt::read_text(out).find("ppu: implementation"), std::string::npos) << "the game started";
    }
}

// xdotool's exit code: on the display, run as a player's desktop would.
int run_xdotool(const std::string& display, const std::vector<std::string>& args, const std::string& out = "") {
    std::vector<std::string> words = {"xdotool"};
    words.insert(words.end(), args.begin(), args.end());
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        const int to = out.empty() ? null : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null < 0 || to < 0 || dup2(to, 1) < 0 || dup2(null, 2) < 0) _exit(127);
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid > 0 ? kt::wait_exit_code(pid) : -1;
}

// The window shown on an X server of the test's own, its frame loop under
// way, on a cartridge or a disk game: destroyed from outside (xdotool
// windowclose: its next draw meets BadDrawable, or GLXBadDrawable), or its
// client's connection killed (the server closes it, as when the server goes
// away). Either way the run says so, writes the battery save or the disk
// save, config.ini (with the window scale of its command line) and the exit
// dump, and ends with 1: a window that failed. The lost server is named as
// DISPLAY names it, its control bytes written out.
TEST_F(EndSignals, AWindowThatLosesItsXServerWritesTheSaves) {
    kt::TestXServer x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    // A disk side the synthetic BIOS writes a block to within its first 30
    // frames, and then keeps reading: with the drive never at rest the
    // change is not saved before the run ends, and only the final disk save
    // keeps it.
    const std::string disk = dir_.file("disk.fds"), disk_save = dir_.file("disk.fdssave");
    host_rig::write_bytes(disk,
                          disk_rig::fwnes_image({disk_rig::side_of(disk_rig::one_file_blocks(), 65500, false)}, 1));
    disk_rig::write_bios(dir_, KESTROVA_DISK_BIOS_SPIN);
    // The local server by the protocol's name, with a host name the local
    // socket does not use: control bytes, as any outside text may hold.
    const std::string named = "unix/a\x1b[2J\nb" + x.display();
    const std::string shown = "unix/a\\x1b[2J\\x0ab" + x.display();
    const struct {
        const char* what;
        bool kill_client;
        bool disk_game;
        std::string said;
    } rows[] = {
        {"destroyed from outside", false, false, "the game window met an X error ("},
        {"its connection killed", true, false, "the game window lost its X server " + shown + "; "},
        {"a disk game destroyed from outside", false, true, "the game window met an X error ("},
        {"a disk game's connection killed", true, true, "the game window lost its X server " + shown + "; "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fresh_start();
        unlink(disk_save.c_str());
        // A scale of the player's own, which the command line's replaces.
        const std::string scale2 = "[Display]\nWindowScale = 2\n";
        host_rig::write_bytes(dir_.file("config.ini"), std::vector<u8>(scale2.begin(), scale2.end()));
        std::vector<std::string> env = env_;
        env.insert(env.end(), {"TARVIK_NO_LAUNCHER=1", "SDL_VIDEODRIVER=x11",
                               "DISPLAY=" + (row.kill_client ? named : x.display())});
        std::vector<std::string> command = words(KESTROVA_INTERP_EXE, false, true);
        if (row.disk_game)
            command = {KESTROVA_INTERP_EXE, disk,          "--fds-bios", dir_.file("bios.bin"),  "--fds-profile",
                       "hardware",          "--save-file", disk_save,    "--present-out",        dir_.file("p.png"),
                       "--present-every",   "5",           "--config",   dir_.file("config.ini")};
        command.insert(command.end(), {"--scale", "3"});
        const pid_t pid = launch(dir_.path(), command, env);
        ASSERT_GT(pid, 0);
        // The disk game past its write (its pictures of frames 0 to 60).
        const int frames = row.disk_game ? 13 : 1;
        EXPECT_EQ(wait_until(pid, kStartSeconds, [&] { return pictures(dir_.path()) >= frames; }), "")
            << "no frame ran";
        // xdotool ends with an X error (exit code 1) when a window goes away
        // while its search looks at it (SDL's video start makes and drops a
        // window of its own): such a search is run again.
        // Its windows by its id; "." is the name each matches (a search takes
        // one, and would take the next step's word for it).
        const std::vector<std::string> search = {"search", "--sync", "--onlyvisible", "--pid", std::to_string(pid),
                                                 "."};
        const std::string ids = dir_.file("ids.txt");
        int tool = 1;
        for (int attempt = 0; attempt < 10 && tool == 1; ++attempt) {
            if (row.kill_client) {
                tool = run_xdotool(x.display(), search, ids);
            } else {
                std::vector<std::string> close = search;
                close.push_back("windowclose");
                tool = run_xdotool(x.display(), close);
            }
        }
        EXPECT_EQ(tool, 0);
        if (row.kill_client) {
            const unsigned long window = std::strtoul(kt::read_text(ids).c_str(), nullptr, 10);
            ASSERT_NE(window, 0u) << kt::read_text(ids);
            Display* display = XOpenDisplay(x.display().c_str());
            ASSERT_NE(display, nullptr);
            XKillClient(display, window);
            XSync(display, False);
            XCloseDisplay(display);
        }
        const kt::ChildEnd end = kt::wait_while_working(pid, signalled_end());
        const std::string err = kt::read_text(dir_.file("err.txt"));
        ASSERT_TRUE(end.ended) << end.why << "\n" << err;
        EXPECT_EQ(end.code(), 1) << ended(end) << "\n" << err;
        EXPECT_NE(err.find(row.said), std::string::npos) << err;
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << "DISPLAY's ESC reached the terminal: " << err;
        if (row.disk_game) {
            EXPECT_GT(host_rig::read_bytes(disk_save).size(), 44u) << "no disk save; " << ended(end) << "\n" << err;
        } else {
            EXPECT_EQ(host_rig::read_bytes(save_).size(), 8192u) << "no battery save; " << ended(end) << "\n" << err;
        }
        const std::string config = kt::read_text(dir_.file("config.ini"));
        EXPECT_NE(config.find("\nWindowScale = 3\n"), std::string::npos) << "config.ini not written:\n" << config;
        EXPECT_EQ(dump_differs(dump_), "") << ended(end) << "\n" << err;
    }
}

// `kestrova bad.nes --skip-launcher` on an X server of the test's own shows
// the "Cannot start game" box (SDL's own, or the dialog program SDL starts where
// its own cannot be drawn); once it is on the screen, each end signal is sent
// to the game, to the process that shows the box, or to the child the game
// started for it. The box is gone, its processes with it, no other box comes
// after it, and the run ends with the refusal's exit code.
TEST_F(EndSignals, EachEndSignalEndsTheErrorBoxOnAnXServer) {
    kt::TestXServer x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    // The test's own look at the server, a client of its own throughout.
    const box_look::Screen screen(x.display());
    ASSERT_TRUE(screen.connected()) << "no connection to " << x.display();
    const std::string bad = dir_.file("bad.nes");
    host_rig::write_bytes(bad, {'b', 'a', 'd', '!'});
    enum Target { kGame, kBox, kBoxChild };
    const char* const target_names[] = {"the game", "the box's process", "the child the game started for the box"};
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const Target target : {kGame, kBox, kBoxChild}) {
            SCOPED_TRACE(std::string(sigabbrev_np(signal)) + " to " + target_names[target]);
            const pid_t pid =
                launch(dir_.path(), {KESTROVA_GAME_EXE, bad, "--skip-launcher", "--config", dir_.file("config.ini")},
                       {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x.display(), "WAYLAND_DISPLAY", "HOME=" + dir_.path(),
                        // The dialog program starts no bus of its own.
                        "DBUS_SESSION_BUS_ADDRESS=disabled:", "NO_AT_BRIDGE=1", kNoLeakCheck});
            ASSERT_GT(pid, 0);
            // The box is shown by a process under the game's child: the game
            // shows nothing of its own on a refusal.
            box_look::Box box;
            EXPECT_EQ(wait_until(pid, kStartSeconds, [&] { return (box = box_look::look(pid, screen)).up(); }), "")
                << "no box shown by a process under the game: " << box.seen() << "\n"
                << kt::read_text(dir_.file("err.txt"));
            ASSERT_TRUE(box.up()) << "no process under the game shows the box";
            // The box's own window, where its client names its process.
            for (const box_look::Window& w : box.windows) {
                if (w.pid != 0) {
                    EXPECT_EQ(w.pid, box.shows) << "a window of another process: " << box_look::said(box.windows);
                }
            }
            // Everything under the game, looked at while the box waits for the
            // signal: none of it ends before the signal is sent.
            const std::vector<pid_t> under = kt::processes_under(pid, kt::processes_now());
            kill(target == kGame ? pid : target == kBox ? box.shows : box.child, signal);
            const kt::ChildEnd end = kt::wait_while_working(pid, signalled_end());
            const std::string err = kt::read_text(dir_.file("err.txt"));
            ASSERT_TRUE(end.ended) << end.why << "\n" << err;
            EXPECT_EQ(end.code(), 2) << ended(end) << "\n" << err;
            // What is left would stand in the next row's way: the row ends.
            for (const pid_t p : under) ASSERT_TRUE(kt::process_ends(p)) << "process " << p << " is left";
            // The server takes a client's windows away once it reads the end
            // of its connection, a moment after its process ended: each of
            // them is waited for. A box that came after the first would be
            // there still.
            ASSERT_EQ(screen.clears(), "none") << "a box is still shown minutes after its processes ended";
        }
    }
}

}  // namespace
