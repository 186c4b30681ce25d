// The game window tests' helpers. Child processes get their own environment
// and working folder; every process a helper starts is ended by its id.
#include "tests/window/game_window_rig.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/testing.h"

namespace window_rig {

namespace {

// Waits for a child while it works (see kt::ChildWait); one that stopped
// working, or never stops, fails the test and is ended.
int wait_child(pid_t pid) {
    const kt::ChildEnd end = kt::wait_while_working(pid);
    if (!end.ended) ADD_FAILURE() << end.why;
    // A child ended by a signal has no exit code, so it also gives -1, here without a failure of
    // its own; the caller's check of the code has to catch it.
    return end.ended && WIFEXITED(end.status) ? WEXITSTATUS(end.status) : -1;
}

}  // namespace

void write_text(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// A file that is missing or cannot be opened reads as "", the same as an empty one.
std::string read_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The folder goes through the shell in single quotes, so spaces in it are fine but a single quote
// is not. A folder that cannot be listed gives an empty list, since ls prints its complaint on
// stderr.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    if (FILE* p = popen(("ls -A '" + folder + "'").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p)) {
            std::string name = line;
            if (!name.empty() && name.back() == '\n') name.pop_back();
            names.push_back(name);
        }
        pclose(p);
    }
    return names;
}

// clang-format off
Game::Game(const Scratch& scratch, const std::string& name, std::vector<std::string> args, Env env)
    : args_(std::move(args)), env_(std::move(env)), folder_(scratch.path()), out_(scratch.file(name + ".out")),
      err_(scratch.file(name + ".err")), pid_(-1) {}
// clang-format on

void Game::start() {
    std::vector<std::string> words = {KESTROVA_GAME_EXE};
    words.insert(words.end(), args_.begin(), args_.end());
    Env env = {{"SDL_VIDEODRIVER", "dummy"},
               {"SDL_AUDIODRIVER", "dummy"},
               {"TARVIK_NO_LAUNCHER", "1"},
               {"TARVIK_REPLAY_RECORD", "0"}};
    // The caller's pairs come after the defaults and setenv overwrites, so the last one wins:
    // {"SDL_VIDEODRIVER", "x11"} in env_ replaces "dummy".
    env.insert(env.end(), env_.begin(), env_.end());
    pid_ = kt::start_child();
    if (pid_ == 0) {
        for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
        // Removed after the loop, so neither the inherited environment nor env_ can pass it on to
        // the game.
        unsetenv("TARVIK_CYC_TCP");
        int o = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Ends with _exit rather than exit: this is still a copy of the test process, whose exit
        // handlers and buffered output must not run a second time. The same goes for a failed
        // execv below.
        if (o < 0 || e < 0 || chdir(folder_.c_str()) != 0) _exit(127);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
}

void Game::stop() {
    // The test on pid_ matters: kill with -1 would signal every process the user may signal, and 0
    // the test's own process group. This only asks; finish() still has to be called to wait for
    // the child.
    if (pid_ > 0) kill(pid_, SIGTERM);
}

GameRun Game::finish() {
    GameRun r{-1, "", ""};
    if (pid_ > 0) r.code = wait_child(pid_);
    // Forgotten once waited for, so a later stop() cannot signal an unrelated process that was
    // given the same id. The files are read after the wait, when the game has written all it will.
    pid_ = -1;
    r.out = read_text(out_);
    r.err = read_text(err_);
    return r;
}

GameRun run_game(const Scratch& scratch, const std::vector<std::string>& args, const Env& env) {
    Game g(scratch, "run", args, env);
    g.start();
    return g.finish();
}

UnseenRun run_unseen(const Scratch& scratch, const std::vector<std::string>& args,
                     const std::vector<std::string>& changes, const std::function<std::string()>& watch) {
    std::vector<std::string> words = {KESTROVA_GAME_EXE, "--no-save"};
    words.insert(words.end(), args.begin(), args.end());
    // Built in the parent and handed to execve whole, so the game sees this list alone and not the
    // test's own variables, unlike Game::start, which adds to the inherited ones.
    std::vector<std::string> env = kt::headless_environment(changes);
    const std::string out = scratch.file("unseen.out"), err = scratch.file("unseen.err");
    UnseenRun r;
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid < 0) {
        r.gave_up = "the game could not be started";
        return r;
    }
    if (pid == 0) {
        std::vector<char*> argv, envp;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(scratch.path().c_str()) != 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    kt::ChildWait wait;
    wait.idle_ms = 60000;
    wait.work_ms = 60000;
    // A look at the run's pictures is no frame's work: the wait sleeps its
    // own 20 ms between two looks, rather than spinning beside the game.
    const kt::ChildEnd end = kt::wait_while_working(pid, wait, [&] {
        // The first reason is kept and watch is not asked again after it. SIGKILL only ends the
        // game; the wait around this lambda goes on until it sees that end.
        if (r.gave_up.empty()) r.gave_up = watch ? watch() : "";
        if (!r.gave_up.empty()) kill(pid, SIGKILL);
        usleep(20000);
    });
    // A reason from watch goes before the wait's own, which would otherwise just report the result
    // of the kill. The code stays -1 in both cases, while the output is read regardless, for the
    // failure message.
    if (r.gave_up.empty() && !end.ended) r.gave_up = end.why;
    if (r.gave_up.empty()) r.code = end.code();
    r.out = read_text(out);
    r.err = read_text(err);
    return r;
}

void PictureWatch::look() {
    DIR* d = opendir(folder_.c_str());
    // With no folder to open, the earlier counts stand.
    if (!d) return;
    int count = 0;
    long newest = -1;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        const size_t under = name.rfind('_'), dot = name.rfind(".png");
        // Takes names such as "p_00012.png": an underscore, then ".png" as the very end.
        // "p_00012.png.tmp" is passed over, as are "." and "..".
        if (under == std::string::npos || dot == std::string::npos || dot < under || dot + 4 != name.size()) continue;
        ++count;
        // Base 10 is given outright because the numbers are padded with zeros; strtol stops by
        // itself at the dot, so "00012.png" gives 12.
        newest = std::max(newest, std::strtol(name.c_str() + under + 1, nullptr, 10));
    }
    closedir(d);
    if (newest < 0) return;
    char name[32];
    std::snprintf(name, sizeof name, "/p_%05ld.png", newest);
    struct stat st;
    const bool there = stat((folder_ + name).c_str(), &st) == 0;
    // A later frame starts the count again; the same frame with another modification time counts
    // as one redraw. Several redraws between two looks count once, so redrawn_ is a lower bound.
    // As newest_ starts at -1, the first picture found takes the first branch and is not compared
    // with the empty stamp_.
    if (newest != newest_) {
        redrawn_ = 0;
    } else if (there && (st.st_mtim.tv_sec != stamp_.tv_sec || st.st_mtim.tv_nsec != stamp_.tv_nsec)) {
        ++redrawn_;
    }
    if (there) stamp_ = st.st_mtim;
    drawn_ = count;
    newest_ = newest;
}

std::string PictureWatch::seen() const {
    if (newest_ < 0) return "no picture drawn";
    return std::to_string(drawn_) + " frames drawn, the newest frame " + std::to_string(newest_) + " drawn again " +
           std::to_string(redrawn_) + " times";
}

std::vector<std::string> window_args(const Scratch& scratch, const std::string& config_text) {
    // The name is fixed, so runs sharing a scratch folder share this file, and a second call
    // replaces its text.
    const std::string config = scratch.file("config.ini");
    write_text(config, config_text);
    return {"--hidden", "--config", config, "--no-save"};
}

bool Picture::rows_equal(const Picture& console, int y0, int y1) const {
    if (!ok() || !console.ok() || y1 >= console.height) return false;
    const int sx = width / console.width, sy = height / console.height;
    // The smaller factor is the one that fits both ways. A 1920x1080 shot of a 256x240 picture
    // gives 7 and 4, so scale is 4 and the margins are ox = (1920 - 1024) / 2 = 448 and oy = (1080
    // - 960) / 2 = 60. A shot smaller than the console picture gives 0 and is refused.
    const int scale = sx < sy ? sx : sy;
    if (scale < 1) return false;
    const int ox = (width - console.width * scale) / 2, oy = (height - console.height * scale) / 2;
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < console.width; ++x) {
            // Compares only the top left pixel of each enlarged block: with the margins above,
            // console pixel x = 1, y = 16 is looked up at column 452, row 124.
            const size_t here = static_cast<size_t>(oy + y * scale) * width + ox + x * scale;
            if (pixels[here] != console.pixels[static_cast<size_t>(y) * console.width + x]) return false;
        }
    return true;
}

Picture read_png(const std::string& path) {
    Picture p;
    int w = 0, h = 0, n = 0;
    // The 3 asks for RGB whatever the file holds, so the loop can step three bytes a pixel; n gets
    // the file's own channel count and is not used. A file that cannot be decoded returns the
    // empty Picture, whose ok() is false.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!data) return p;
    p.width = w;
    p.height = h;
    p.pixels.resize(static_cast<size_t>(w) * h);
    // The top byte is fixed at FF, so pictures from different runs compare as whole words: bytes
    // 12 34 56 become 0xFF123456.
    for (size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = 0xFF000000u | static_cast<u32>(data[3 * i]) << 16 | static_cast<u32>(data[3 * i + 1]) << 8 |
                      data[3 * i + 2];
    stbi_image_free(data);
    return p;
}

int run_tool(const std::vector<std::string>& args, const std::string& display) {
    pid_t pid = kt::start_child();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        std::vector<std::string> words = args;
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        // Looks the program up in PATH, unlike the game's execv with its full path. One that is
        // not installed ends as 127, which the caller gets as the exit code; -1 means no child was
        // started or it did not exit normally.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid > 0 ? wait_child(pid) : -1;
}

bool load_demo() {
    // Static, so the cartridge's bytes outlive this call; the next call replaces them.
    static std::vector<u8> image;
    image = kt::read_file(KESTROVA_DEMO_CART);
    if (image.empty() || !cart_load_image(image.data(), image.size())) return false;
    cyc_set_region(0);
    cyc_power_on(0);
    cyc_exec_power_on();
    return true;
}

}  // namespace window_rig
