// Where nothing can be seen, nothing waits for a player. The launcher and the
// game window with no display say so, in one line that begins "no display ("
// with the reason, and the run ends with 2, the words and the code `make run`
// looks for to play headless instead: a driver that shows nothing (fallen back
// to, said as what was found at DISPLAY and WAYLAND_DISPLAY, or named by the
// player, its name matched as SDL matches it, also where a
// display answers), or a driver named that has no display to open (no X
// server at DISPLAY, no compositor at WAYLAND_DISPLAY, a name SDL has no
// driver for). A named driver that shows nothing runs the game only where
// something else really ends the run: a frame count, a control port; a script
// that plays it runs out and does not. The box of a
// game that cannot start (the launcher skipped) is shown only where a display
// answers at the name given: a display named with nothing
// behind it is no display, and no dialog program is started there (it would
// only say that it cannot open the display); why is said on stderr. Where a
// compositor answers at WAYLAND_DISPLAY alone, the box's dialog program starts
// as a program a shell starts: SIGPIPE and SIGXFSZ at their defaults, which
// the game ignores for itself, also when whatever started the game left them
// ignored already.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/ui/kit/platform.h"
#include "tests/app/box_look.h"
#include "tests/host/host_rig.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/control_client.h"
#include "tests/support/each_player.h"
#include "tests/support/x_server.h"
#include "tests/support/unix_socket.h"

namespace {

// The program's run: exit code and what it said on stderr (its stdout is
// kept in out.txt in its folder).
struct Ran {
    int code = -1;
    std::string err;
};

// The program and `words` in `dir`, the headless environment with `env_more`
// laid over it (a "NAME" alone takes NAME out of it). A runner that ignores
// SIGPIPE and SIGXFSZ (`ignoring`) starts it with both ignored. `between` is
// called while the wait polls the running program.
Ran run(const std::string& dir, std::vector<std::string> words, const std::vector<std::string>& env_more,
        bool ignoring = false, const kt::ChildWait& wait = {}, const std::function<void(pid_t)>& between = {}) {
    std::vector<std::string> env = kt::headless_environment(env_more);
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string err = dir + "/err.txt", out = dir + "/out.txt";
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDWR);
        const int told = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int said = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || told < 0 || said < 0 || dup2(in, 0) < 0 || dup2(told, 1) < 0 || dup2(said, 2) < 0 ||
            chdir(dir.c_str()) != 0)
            _exit(127);
        if (ignoring) {
            signal(SIGPIPE, SIG_IGN);
            signal(SIGXFSZ, SIG_IGN);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    Ran r;
    if (pid < 0) return r;
    // A look at what the run wrote is no frame's work: the wait sleeps its own
    // 20 ms between two looks, rather than spinning beside the program.
    const kt::ChildEnd end = kt::wait_while_working(pid, wait, [&] {
        if (between) between(pid);
        usleep(20000);
    });
    r.code = end.code();
    r.err = kt::read_text(err) + end.why;
    return r;
}

// A Unix socket listening at `path`: a compositor as far as a check of the
// display goes (nothing is accepted; the check's connection waits in the
// queue). -1 when it could not be made.
int listen_at(const std::string& path) { return kt::bind_unix_socket(path, true); }

// The number of files in `folder`: the pictures of a series written there (0
// when it cannot be read).
int files_in(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    if (!d) return 0;
    int count = 0;
    while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++count;
    closedir(d);
    return count;
}

// The signals a process ignores, from its SigIgn line ("SigIgn:\t<hex>").
unsigned long long ignored_in(const std::string& status_line) {
    const size_t tab = status_line.find_first_of(" \t");
    return tab == std::string::npos ? ~0ull : std::strtoull(status_line.c_str() + tab, nullptr, 16);
}
class NoDisplay : public host_rig::LoopingCartridge {};

// Under the sanitizers, the leak check of a program that opened GL is left
// out, as the suite leaves it out of its display tests: Mesa's drivers keep
// allocations for the life of the process. Address errors are still caught.
const char kNoLeakCheck[] = "ASAN_OPTIONS=detect_leaks=0";

// A run that must end by itself as it starts, saying that it has no display.
// One that goes on instead is given up at once, and why is said: a game whose
// window drew its first picture (`shots`, its --present-out folder), or a
// launcher that went on to make its window, which it says on stdout ("SDL
// runtime"). Otherwise minutes of work at most.
Ran run_to_its_start(const std::string& dir, const std::vector<std::string>& words, const std::vector<std::string>& env,
                     const std::string& shots) {
    kt::ChildWait wait;
    wait.limit_ms = 180000;
    std::string went_on;
    Ran r = run(dir, words, env, false, wait, [&](pid_t pid) {
        if (!went_on.empty()) return;
        if (!shots.empty() && files_in(shots) > 0)
            went_on = "the game's window ran where it has no display: its first picture came";
        else if (kt::read_text(dir + "/out.txt").find("[launcher] SDL runtime") != std::string::npos)
            went_on = "the launcher went on to make its window where it has no display";
        if (!went_on.empty()) kill(pid, SIGKILL);
    });
    if (!went_on.empty()) r.err += "\n(given up: " + went_on + ")";
    return r;
}

// `make run`'s look for a run that found no display: the pattern its script
// matches each of the game's error lines against, taken from the script as it
// is spelt there and put to grep as the same extended expression, so that
// what the program says and what `make run` looks for cannot part.
std::string makes_look() {
    const std::filesystem::path script =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "scripts" / "make-run.sh";
    std::istringstream in(kt::read_text(script.string()));
    const std::string start = "no_display='";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(start, 0) != 0 || line.size() < start.size() + 1 || line.back() != '\'') continue;
        return "grep -Eq " + line.substr(start.size() - 1);
    }
    return "";
}

// Whether that look finds, in what a run said, that it had no display.
bool make_run_finds_none(const std::string& look, const std::string& dir, const std::string& said) {
    const std::string file = dir + "/said-to-make.txt";
    host_rig::write_bytes(file, std::vector<u8>(said.begin(), said.end()));
    std::string quoted = "'";
    for (char c : file) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    const std::string command = look + " " + quoted + "'";
    return std::system(command.c_str()) == 0;
}

// A display name no X server answers at: no socket of that number here.
std::string silent_display() {
    for (int n = 987; n < 1100; ++n) {
        struct stat st;
        const std::string number = std::to_string(n);
        if (stat(("/tmp/.X11-unix/X" + number).c_str(), &st) != 0 && stat(("/tmp/.X" + number + "-lock").c_str(), &st) != 0)
            return ":" + number;
    }
    return ":1099";
}

// The launcher, for both programs, where it has no display: none named (SDL
// falls back to its offscreen driver, and the run says what SDL found: no
// display named, a name set empty naming none, or nothing at the names given),
// a driver that shows nothing named, or a driver named that has none to open
// (no X server at DISPLAY, no compositor at WAYLAND_DISPLAY, no driver of that
// name). A window no one can see or close would wait for ever; the run ends at
// once instead, saying why in the words `make run` looks for, with exit code
// 2. What the environment gave (a display's name, a driver's in SDL's reason)
// reaches the terminal with its control bytes written out.
TEST_F(NoDisplay, TheLauncherWithNoDisplaySaysSoAndEnds) {
    const std::string look = makes_look();
    ASSERT_NE(look, "") << "no look for a run with no display in the Makefile's run recipe";
    // The runtime folder the Wayland client looks for a compositor's socket
    // in: one whose path leaves a unix address room for the names below, so
    // that the lookup fails only for want of a compositor, never for the
    // path's length (whose message would echo the name as the environment
    // gave it). Where none is short enough, the forms that name a compositor
    // are not played.
    std::string why;
    const std::string short_base = kt::socket_base(std::strlen("wayland-kt\x1b[31m"), &why);
    std::optional<kt::ScratchDir> short_dir;
    if (!short_base.empty()) short_dir.emplace(short_base);
    const std::string runtime = "XDG_RUNTIME_DIR=" + (short_dir ? short_dir->path() : std::string());
    const struct {
        const char* what;
        std::vector<std::string> env;
        std::string said;
    } forms[] = {
        {"none named, no display named", {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"},
         "[launcher] no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
        {"none named, no X server at DISPLAY", {"SDL_VIDEODRIVER", "DISPLAY=" + silent_display(), "WAYLAND_DISPLAY"},
         "[launcher] no display (nothing answers at DISPLAY=" + silent_display() + ")\n"},
        {"none named, both names empty", {"SDL_VIDEODRIVER", "DISPLAY=", "WAYLAND_DISPLAY="},
         "[launcher] no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
        {"none named, no X server at DISPLAY, WAYLAND_DISPLAY empty",
         {"SDL_VIDEODRIVER", "DISPLAY=" + silent_display(), "WAYLAND_DISPLAY="},
         "[launcher] no display (nothing answers at DISPLAY=" + silent_display() + ")\n"},
        {"none named, DISPLAY empty, nothing at WAYLAND_DISPLAY",
         {"SDL_VIDEODRIVER", "DISPLAY=", "WAYLAND_DISPLAY=wayland-kt9", runtime},
         "[launcher] no display (nothing answers at WAYLAND_DISPLAY=wayland-kt9)\n"},
        {"none named, nothing at either, a control byte in one",
         {"SDL_VIDEODRIVER", "DISPLAY=" + silent_display(), "WAYLAND_DISPLAY=wayland-kt\x1b[31m", runtime},
         "[launcher] no display (nothing answers at DISPLAY=" + silent_display() +
             " or WAYLAND_DISPLAY=wayland-kt\\x1b[31m)\n"},
        {"evdev named", {"SDL_VIDEODRIVER=evdev", "DISPLAY", "WAYLAND_DISPLAY"},
         "[launcher] no display (the evdev video driver shows nothing)\n"},
        {"x11 named, no X server", {"SDL_VIDEODRIVER=x11", "DISPLAY=" + silent_display(), "WAYLAND_DISPLAY"},
         "[launcher] no display (SDL starts no video driver: x11 not available)\n"},
        {"wayland named, no compositor",
         {"SDL_VIDEODRIVER=wayland", "DISPLAY", "WAYLAND_DISPLAY=wayland-kt9", runtime},
         "[launcher] no display (SDL starts no video driver: wayland not available)\n"},
        {"a control byte in the name", {"SDL_VIDEODRIVER=x\x1b[31m", "DISPLAY", "WAYLAND_DISPLAY"},
         "[launcher] no display (SDL starts no video driver: x\\x1b[31m not available)\n"},
    };
    for (const bool game_build : {false, true}) {
        for (const auto& form : forms) {
            SCOPED_TRACE(std::string(game_build ? "kestrova, " : "kestrova-interp, ") + form.what);
            if (!short_dir && std::find(form.env.begin(), form.env.end(), runtime) != form.env.end()) {
                RecordProperty(std::string("not played: ") + form.what, why);
                continue;
            }
            std::vector<std::string> words = {game_build ? KESTROVA_GAME_EXE : KESTROVA_INTERP_EXE};
            if (!game_build) words.push_back(rom_);
            words.insert(words.end(), {"--no-save", "--config", dir_.file("config.ini"), "--launcher"});
            std::vector<std::string> env = {"TARVIK_NO_LAUNCHER", "LIBGL_ALWAYS_SOFTWARE=1", "HOME=" + dir_.path(),
                                            kNoLeakCheck};
            env.insert(env.end(), form.env.begin(), form.env.end());
            const Ran r = run_to_its_start(dir_.path(), words, env, "");
            EXPECT_EQ(r.code, 2) << r.err;
            EXPECT_NE(r.err.find(form.said), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a control byte reached the terminal:\n" << r.err;
            EXPECT_TRUE(make_run_finds_none(look, dir_.path(), r.err)) << look << "\n" << r.err;
        }
    }
}

// The one judge's two parts at their edges: which names are a driver that
// shows nothing, and whether SDL_VIDEODRIVER's value names one, as SDL reads
// it (any case; a list split at its commas, an empty word skipped).
TEST(NoDisplayNames, ADriverThatShowsNothingIsMatchedAsSdlMatchesIt) {
    const struct {
        const char* driver;
        bool nothing;
    } drivers[] = {{nullptr, false},    {"", false},          {"o", false},          {"offscree", false},
                   {"offscreen", true}, {"OFFSCREEN", true},  {"offscreen2", false}, {"dummy", true},
                   {"Dummy", true},     {"evdev", true},      {"x11", false},        {"wayland", false},
                   {"dummy ", false},   {"offscreen,", false}};
    for (const auto& row : drivers) {
        EXPECT_EQ(zui_driver_shows_nothing(row.driver), row.nothing) << (row.driver ? row.driver : "(null)");
    }
    const struct {
        const char* named;
        const char* driver;
        bool is_named;
    } names[] = {
        {nullptr, "offscreen", false},
        {"", "offscreen", false},
        {"o", "offscreen", false},
        {"offscreen", "offscreen", true},
        {"OFFSCREEN", "offscreen", true},
        {"Offscreen", "offscreen", true},
        {"offscree", "offscreen", false},
        {"offscreenx", "offscreen", false},
        {"x11", "offscreen", false},
        {"x11,offscreen", "offscreen", true},
        {"offscreen,x11", "offscreen", true},
        {",offscreen", "offscreen", true},
        {"offscreen,", "offscreen", true},
        {"x11,,dummy", "dummy", true},
        {"x11,dumm", "dummy", false},
        {"dummy", nullptr, false},
    };
    for (const auto& row : names) {
        EXPECT_EQ(zui_driver_named(row.named, row.driver), row.is_named)
            << (row.named ? row.named : "(null)") << " / " << (row.driver ? row.driver : "(null)");
    }
}


// The game window, the launcher skipped each of the three ways, where it has
// no display: a driver that shows nothing, named in any case SDL takes (or
// fallen back to, with none named, where even a frame count does not make it
// run: said as what SDL found, no display named (none set, or both set empty)
// or nothing answering at DISPLAY), also with a script that plays it (an input
// script or a virtual pad runs out and has no step that ends the run: the game
// would go on unseen for ever); a name SDL has no driver for (its dummy driver
// answers to "dummy" alone, and one with a control byte reaches the terminal
// written out); a driver that has no display to open. Each says so in the
// words `make run` looks for, and the run ends with 2, as the launcher's does.
TEST_F(NoDisplay, TheGameWithNoDisplaySaysSoAndEnds) {
    const std::string look = makes_look();
    ASSERT_NE(look, "") << "no look for a run with no display in the Makefile's run recipe";
    const std::string skipping = dir_.file("skipping.ini"), text = "[Launcher]\nSkipLauncher = 1\n";
    host_rig::write_bytes(skipping, std::vector<u8>(text.begin(), text.end()));
    const std::string script = dir_.file("in.txt"), pad = dir_.file("pad.txt");
    const std::string in_text = "0 -\n20 RIGHT\n", pad_text = "20 right\n";
    host_rig::write_bytes(script, std::vector<u8>(in_text.begin(), in_text.end()));
    host_rig::write_bytes(pad, std::vector<u8>(pad_text.begin(), pad_text.end()));
    const std::string runtime = "XDG_RUNTIME_DIR=" + dir_.path();
    const struct {
        const char* how;
        std::vector<std::string> words;  // after the program
        std::vector<std::string> env;
    } skips[] = {
        {"--skip-launcher", {"--skip-launcher", "--config", dir_.file("config.ini")}, {"TARVIK_NO_LAUNCHER"}},
        {"SkipLauncher = 1", {"--config", skipping}, {"TARVIK_NO_LAUNCHER"}},
        {"TARVIK_NO_LAUNCHER=1", {"--config", dir_.file("config.ini")}, {"TARVIK_NO_LAUNCHER=1"}},
    };
    const std::string nothing = "no display (the ", starts = "no display (SDL starts no video driver: ";
    const struct {
        std::vector<std::string> env;
        std::vector<std::string> words;
        std::string said;
    } drivers[] = {
        {{"SDL_VIDEODRIVER=offscreen"}, {}, nothing + "offscreen video driver shows nothing)\n"},
        {{"SDL_VIDEODRIVER=dummy"}, {}, nothing + "dummy video driver shows nothing)\n"},
        {{"SDL_VIDEODRIVER=OFFSCREEN"}, {}, nothing + "offscreen video driver shows nothing)\n"},
        {{"SDL_VIDEODRIVER=x11,Offscreen"}, {}, nothing + "offscreen video driver shows nothing)\n"},
        {{"SDL_VIDEODRIVER=evdev"}, {}, nothing + "evdev video driver shows nothing)\n"},
        {{"SDL_VIDEODRIVER"}, {"--exit-after", "30"}, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
        {{"SDL_VIDEODRIVER", "DISPLAY=", "WAYLAND_DISPLAY="},
         {"--exit-after", "30"},
         "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
        {{"SDL_VIDEODRIVER", "DISPLAY=" + silent_display()},
         {},
         "no display (nothing answers at DISPLAY=" + silent_display() + ")\n"},
        {{"SDL_VIDEODRIVER=offscreen"}, {"--window-input", script}, nothing + "offscreen video driver shows nothing)\n"},
        {{"SDL_VIDEODRIVER=offscreen"}, {"--virtual-pad", pad}, nothing + "offscreen video driver shows nothing)\n"},
        {{"SDL_VIDEODRIVER=dummy"}, {"--virtual-pad", pad}, nothing + "dummy video driver shows nothing)\n"},
        {{"SDL_VIDEODRIVER=Dummy"}, {}, starts + "Dummy not available)\n"},
        {{"SDL_VIDEODRIVER=x11", "DISPLAY=" + silent_display()}, {}, starts + "x11 not available)\n"},
        {{"SDL_VIDEODRIVER=wayland", "WAYLAND_DISPLAY=wayland-kt9", runtime}, {}, starts + "wayland not available)\n"},
        {{"SDL_VIDEODRIVER=x\x1b[31m"}, {}, starts + "x\\x1b[31m not available)\n"},
    };
    int runs = 0;
    for (const auto& skip : skips) {
        for (const auto& driver : drivers) {
            std::string form;
            for (const std::string& w : driver.env) form += w + " ";
            for (const std::string& w : driver.words) form += w + " ";
            SCOPED_TRACE(std::string(skip.how) + ", " + form);
            // Its pictures, in a folder of its own: the first one ends a run
            // that goes on.
            const std::string shots = dir_.file("shots" + std::to_string(runs++));
            ASSERT_EQ(mkdir(shots.c_str(), 0755), 0);
            std::vector<std::string> words = {KESTROVA_GAME_EXE, "--no-save"};
            words.insert(words.end(), skip.words.begin(), skip.words.end());
            words.insert(words.end(), driver.words.begin(), driver.words.end());
            words.insert(words.end(), {"--present-out", shots + "/p.png", "--present-every", "1"});
            // No display named unless the row names one: SDL's fallback is
            // the offscreen driver, and no box could be shown.
            std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY", "HOME=" + dir_.path(), kNoLeakCheck};
            env.insert(env.end(), skip.env.begin(), skip.env.end());
            env.insert(env.end(), driver.env.begin(), driver.env.end());
            const Ran r = run_to_its_start(dir_.path(), words, env, shots);
            EXPECT_EQ(r.code, 2) << r.err;
            EXPECT_NE(r.err.find(driver.said), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a control byte reached the terminal:\n" << r.err;
            EXPECT_TRUE(make_run_finds_none(look, dir_.path(), r.err)) << look << "\n" << r.err;
        }
    }
}

// Where a display answers (an X server of the test's own) and a driver that
// shows nothing is named, or a name SDL has no driver for: the same, with the
// launcher shown or skipped, for root and for an ordinary player alike, and
// no box or dialog program comes up (there is no window of the game's for it
// to belong to): no dialog program runs, and no window comes up on the
// server, SDL's own box among them (drawn where the server has core fonts).
TEST_F(NoDisplay, WithADisplayThereANamedDriverThatShowsNothingIsNoDisplayAsWell) {
    const std::string look = makes_look();
    ASSERT_NE(look, "") << "no look for a run with no display in the Makefile's run recipe";
    kt::TestXServer x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    // Each window that comes up is noted and its client cut off, so that a
    // run held by it ends.
    box_look::NoWindowWatch windows(x.display());
    ASSERT_TRUE(windows.watching()) << "no watch of " << x.display();
    const char* path = std::getenv("PATH");
    const std::string searched = path ? path : "/usr/bin:/bin";
    // The game build and its cartridge, copied into the player's folder
    // before the player's turn: the build tree may lie behind a folder closed
    // to the player.
    const auto copy = [](const kt::Player&, const std::string& dir) {
        const std::string cart = dir + "/kestrova-demo.nes";
        std::error_code ec;
        if (kt::players_copy_of(KESTROVA_GAME_EXE, dir).empty() ||
            !std::filesystem::copy_file(KESTROVA_DEMO_CART, cart, ec) || chmod(cart.c_str(), 0644) != 0)
            return std::string("no copy of the game build and its cartridge");
        return std::string();
    };
    kt::as_each_player(copy, [&](const kt::Player&, const std::string& dir) {
        const std::string game = dir + "/" + std::filesystem::path(KESTROVA_GAME_EXE).filename().string();
        // Dialog programs of the test's own, first on PATH, that note they ran.
        const std::string bin = dir + "/dialogs", mark = dir + "/dialog-ran";
        if (mkdir(bin.c_str(), 0755) != 0) return std::string("no folder for the dialog programs");
        for (const char* name : {"zenity", "kdialog", "xmessage"}) {
            const std::string text = "#!/bin/sh\necho " + std::string(name) + " >> '" + mark + "'\nexit 0\n";
            host_rig::write_bytes(bin + "/" + name, std::vector<u8>(text.begin(), text.end()));
            if (chmod((bin + "/" + name).c_str(), 0755) != 0) return std::string("no dialog program");
        }
        const std::string script = dir + "/in.txt", in_text = "0 -\n20 RIGHT\n";
        host_rig::write_bytes(script, std::vector<u8>(in_text.begin(), in_text.end()));
        const struct {
            const char* driver;
            std::vector<std::string> words;
            std::string said;
        } forms[] = {
            {"offscreen", {}, "no display (the offscreen video driver shows nothing)\n"},
            {"dummy", {}, "no display (the dummy video driver shows nothing)\n"},
            {"Dummy", {}, "no display (SDL starts no video driver: Dummy not available)\n"},
            {"offscreen", {"--window-input", script}, "no display (the offscreen video driver shows nothing)\n"},
        };
        std::string failed;
        int runs = 0;
        for (const bool shown : {true, false}) {
            for (const auto& form : forms) {
                std::string what = std::string(shown ? "launcher shown, " : "launcher skipped, ") + form.driver;
                for (const std::string& w : form.words) what += " " + w.substr(w.rfind('/') + 1);
                unlink(mark.c_str());
                const std::string shots = dir + "/shots" + std::to_string(runs++);
                if (mkdir(shots.c_str(), 0755) != 0) return std::string("no folder for the pictures");
                std::vector<std::string> words = {game, "--no-save", "--config", dir + "/config.ini",
                                                  shown ? "--launcher" : "--skip-launcher"};
                words.insert(words.end(), form.words.begin(), form.words.end());
                words.insert(words.end(), {"--present-out", shots + "/p.png", "--present-every", "1"});
                const Ran r = run_to_its_start(dir, words,
                                               {std::string("SDL_VIDEODRIVER=") + form.driver, "DISPLAY=" + x.display(),
                                                "WAYLAND_DISPLAY", "TARVIK_NO_LAUNCHER", "HOME=" + dir,
                                                "PATH=" + bin + ":" + searched, "LIBGL_ALWAYS_SOFTWARE=1", kNoLeakCheck},
                                               shots);
                const std::string said = (shown ? "[launcher] " : "") + form.said;
                if (r.code != 2) failed += what + ": exit " + std::to_string(r.code) + "\n";
                if (r.err.find(said) == std::string::npos) failed += what + ": did not say " + said;
                if (!make_run_finds_none(look, dir, r.err)) failed += what + ": make run would not play headless\n";
                const std::string ran = kt::read_text(mark);
                if (!ran.empty()) failed += what + ": a dialog program ran: " + ran;
                if (failed.find(what) != std::string::npos) failed += "it said:\n" + r.err + "\n";
            }
        }
        return failed;
    });
    EXPECT_EQ(windows.take_seen(), "none") << "a window came up on the X server where the game has no display";
}

// On a driver that shows nothing, named, the game still runs where something
// else really ends it: a frame count (0 too: one pass), also beside a script
// that plays it (an input script or a virtual pad, in the window), an input
// script headless, or a control port (--tcp or TARVIK_CYC_TCP), through which
// it is quit. One that does not end is given up once its pictures are far
// past its frame count.
TEST_F(NoDisplay, AGameThatSomethingElseEndsRunsOnADriverThatShowsNothing) {
    const std::string script = dir_.file("in.txt"), pad = dir_.file("pad.txt");
    const std::string in_text = "0 -\n20 RIGHT\n", pad_text = "20 right\n";
    host_rig::write_bytes(script, std::vector<u8>(in_text.begin(), in_text.end()));
    host_rig::write_bytes(pad, std::vector<u8>(pad_text.begin(), pad_text.end()));
    const struct {
        const char* what;
        std::vector<std::string> words;
    } rows[] = {
        {"--exit-after 30", {"--exit-after", "30"}},
        {"--exit-after 0", {"--exit-after", "0"}},
        {"--input, headless", {"--input", script, "--frames", "30"}},
        {"--window-input and --exit-after", {"--window-input", script, "--exit-after", "40"}},
        {"--virtual-pad and --exit-after", {"--virtual-pad", pad, "--exit-after", "40"}},
    };
    int runs = 0;
    for (const char* driver : {"SDL_VIDEODRIVER=offscreen", "SDL_VIDEODRIVER=dummy"}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + ", " + driver);
            // The run's pictures, in a folder of its own.
            const std::string shots = dir_.file("shots" + std::to_string(runs++));
            ASSERT_EQ(mkdir(shots.c_str(), 0755), 0);
            std::vector<std::string> words = {KESTROVA_GAME_EXE, "--no-save", "--skip-launcher", "--config",
                                              dir_.file("config.ini")};
            words.insert(words.end(), row.words.begin(), row.words.end());
            words.insert(words.end(), {"--present-out", shots + "/p.png", "--present-every", "1"});
            bool past = false;
            const Ran r =
                run(dir_.path(), words,
                    {driver, "TARVIK_NO_LAUNCHER", "DISPLAY", "WAYLAND_DISPLAY", "HOME=" + dir_.path(), kNoLeakCheck},
                    false, {}, [&](pid_t pid) {
                        if (!past && files_in(shots) > 200) {
                            past = true;
                            kill(pid, SIGKILL);
                        }
                    });
            EXPECT_FALSE(past) << "given up: 200 pictures came, and its frame count is at most 40\n" << r.err;
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.err.find("no display"), std::string::npos) << r.err;
        }
    }
    // The control port, by --tcp or by TARVIK_CYC_TCP: quit ends the game.
    for (const bool by_option : {true, false}) {
        SCOPED_TRACE(by_option ? "--tcp" : "TARVIK_CYC_TCP");
        kt::ControlClient c(KESTROVA_GAME_EXE, dir_.path());
        c.add_env("SDL_VIDEODRIVER", "offscreen");
        c.add_env("ASAN_OPTIONS", "detect_leaks=0");
        bool started = false;
        if (by_option) {
            started = c.start();
        } else {
            const int port = kt::free_loopback_port();
            ASSERT_GT(port, 0);
            c.add_env("TARVIK_CYC_TCP", std::to_string(port));
            started = c.start_expecting(port) && c.connect();
        }
        ASSERT_TRUE(started) << c.why() << "\n" << c.err();
        EXPECT_EQ(c.quit(), 0) << c.err();
        EXPECT_EQ(c.err().find("no display"), std::string::npos) << c.err();
    }
}

TEST_F(NoDisplay, AnErrorBoxOnlyWhereADisplayAnswersItsDialogWithTheSignalsAtTheirDefaults) {
    // Dialog programs of the test's own, first on PATH: each notes that it
    // ran and what it ignores, and answers as a closed box.
    const std::string bin = dir_.file("dialogs"), mark = dir_.file("dialog-ran");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    for (const char* name : {"zenity", "kdialog"}) {
        const std::string script = bin + "/" + name;
        const std::string text = "#!/bin/sh\necho " + std::string(name) + " >> '" + mark +
                                 "'\ngrep '^SigIgn:' /proc/$$/status >> '" + mark + "'\nexit 0\n";
        host_rig::write_bytes(script, std::vector<u8>(text.begin(), text.end()));
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    }
    // The compositor's socket, in a runtime folder of the row's own whose path
    // the game's connection can name: a unix socket's address holds 107
    // bytes, and the scratch folder may lie deeper than that.
    std::string why;
    const std::string short_base = kt::socket_base(std::strlen("wayland-kt"), &why);
    if (short_base.empty()) GTEST_SKIP() << "not played: " << why;
    const kt::ScratchDir runtime(short_base);
    const int compositor = listen_at(runtime.file("wayland-kt"));
    ASSERT_GE(compositor, 0) << std::strerror(errno);
    const std::string junk = dir_.file("junk.nes");
    host_rig::write_bytes(junk, {'n', 'o', 't', ' ', 'a', ' ', 'g', 'a', 'm', 'e'});
    const char* path = std::getenv("PATH");
    const std::string none = "no error box: no display answers at ";
    const struct {
        const char* what;
        std::vector<std::string> env;
        bool ignoring;  // the runner leaves SIGPIPE and SIGXFSZ ignored
        bool box;
        std::string said;
    } rows[] = {
        {"a compositor, WAYLAND_DISPLAY alone", {"DISPLAY", "WAYLAND_DISPLAY=wayland-kt"}, false, true, ""},
        {"a compositor, a runner that ignores both", {"DISPLAY", "WAYLAND_DISPLAY=wayland-kt"}, true, true, ""},
        {"DISPLAY with no X server", {"DISPLAY=:987", "WAYLAND_DISPLAY"}, false, false, none + "DISPLAY=:987\n"},
        {"both names empty: none named", {"DISPLAY=", "WAYLAND_DISPLAY="}, false, false, ""},
        {"WAYLAND_DISPLAY with no compositor",
         {"DISPLAY", "WAYLAND_DISPLAY=wayland-9"},
         false,
         false,
         none + "WAYLAND_DISPLAY=wayland-9\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        unlink(mark.c_str());
        std::vector<std::string> env = {"SDL_VIDEODRIVER", "TARVIK_NO_LAUNCHER=1", "XDG_RUNTIME_DIR=" + runtime.path(),
                                        "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin")};
        env.insert(env.end(), row.env.begin(), row.env.end());
        const Ran r = run(dir_.path(), {KESTROVA_INTERP_EXE, junk, "--no-save", "--config", dir_.file("config.ini")},
                          env, row.ignoring);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find("cannot load selected ROM"), std::string::npos) << r.err;
        if (!row.said.empty()) {
            EXPECT_NE(r.err.find(row.said), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err.find(none), std::string::npos) << r.err;
        }
        const std::string ran = kt::read_text(mark);
        if (!row.box) {
            EXPECT_EQ(ran, "") << "no dialog program starts where no display answers";
            continue;
        }
        // One box, its dialog program with both signals at their defaults.
        ASSERT_EQ(ran.rfind("zenity\nSigIgn:", 0), 0u) << ran;
        const unsigned long long ignored = ignored_in(ran.substr(ran.find('\n') + 1));
        EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << ran;
        EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << ran;
    }
    close(compositor);
}

}  // namespace
