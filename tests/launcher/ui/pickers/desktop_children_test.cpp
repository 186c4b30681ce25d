// The programs the launcher starts on the desktop (the file picker, the
// message box SDL shows through a dialog program, the URL opener), played by
// one small script of the test's own: each is started by a child of the game
// or with its death signal, none once the run is asked to end (an opener that
// did not start is no opening), and each ends with the game when the game is
// killed (kill -9) and the test only reaps the game.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/end_signal.h"
#include "launcher/mods/mod_link.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/pickers/desktop_picker.h"
#include "tests/launcher/support/scratch.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"

namespace {

using lt::EnvVar;

const char* const kNes[] = {"*.nes"};

// zenity (for the picker and for SDL's box) and xdg-open, played by one
// script in a folder that is the whole PATH: each run appends "NAME PID
// PARENT FIRST-ARGUMENT" to the log, then answers as the test says for its
// kind: PICK for a picker, BOX for a box, OPEN for the opener: "wait" (until
// a signal ends it), "print:TEXT" (TEXT on a line, exit 0), else exit 0.
class DesktopPrograms {
public:
    DesktopPrograms()
        : path_("PATH", dir_.file("bin").c_str()),
          log_var_("KESTROVA_CHILDREN_LOG", dir_.file("log").c_str()),
          session_("XDG_SESSION_DESKTOP", nullptr),
          current_("XDG_CURRENT_DESKTOP", nullptr),
          x_("DISPLAY", nullptr),
          wayland_("WAYLAND_DISPLAY", nullptr),
          pick_("KESTROVA_CHILDREN_PICK", nullptr),
          box_("KESTROVA_CHILDREN_BOX", nullptr),
          open_("KESTROVA_CHILDREN_OPEN", nullptr) {
        mkdir(dir_.file("bin").c_str(), 0755);
        const std::string script =
            "#!/bin/sh\n"
            "printf '%s %s %s %s\\n' \"${0##*/}\" \"$$\" \"$PPID\" \"$1\" >> \"$KESTROVA_CHILDREN_LOG\"\n"
            "case $1 in\n"
            "  --file-selection) answer=$KESTROVA_CHILDREN_PICK ;;\n"
            "  --question) answer=$KESTROVA_CHILDREN_BOX ;;\n"
            "  *) answer=$KESTROVA_CHILDREN_OPEN ;;\n"
            "esac\n"
            "case $answer in\n"
            "  wait) exec /bin/sleep 100000 ;;\n"
            "  print:*) printf '%s\\n' \"${answer#print:}\"; exit 0 ;;\n"
            "esac\n"
            "exit 0\n";
        for (const char* name : {"zenity", "xdg-open"}) {
            const std::string file = dir_.file(std::string("bin/") + name);
            lt::write_file(file, script);
            chmod(file.c_str(), 0755);
        }
    }

    // The runs so far, one a line.
    struct Run {
        std::string name, first;
        pid_t pid = 0, parent = 0;
    };
    std::vector<Run> runs() const {
        std::istringstream in(lt::read_file(dir_.file("log")));
        std::vector<Run> out;
        Run r;
        while (in >> r.name >> r.pid >> r.parent) {
            std::getline(in, r.first);
            if (!r.first.empty() && r.first[0] == ' ') r.first.erase(0, 1);
            out.push_back(r);
        }
        return out;
    }
    std::string log() const { return lt::read_file(dir_.file("log")); }

    // The first run of `name`, once it has said so: looked for while `game`
    // runs, minutes at most; a run with no id when none came.
    Run first_run(const std::string& name, pid_t game) const {
        for (int look = 0; look < 18000; ++look) {
            for (const Run& r : runs())
                if (r.name == name) return r;
            if (!kt::process_runs(game)) break;
            usleep(10000);
        }
        return {};
    }

    const std::string& path() const { return dir_.path(); }

private:
    lt::TempDir dir_;
    // No display: SDL's box is its dialog program's, the script.
    EnvVar path_, log_var_, session_, current_, x_, wayland_;

public:
    EnvVar pick_, box_, open_;
};

// The launcher's boxes, each closed at once by its dialog program: {the error
// box, the picker's refusal of a file of another type with the warning box
// the launcher shows by default}. The dialog program is started in a child of
// the game, never by the game's own process, whose handlers only note the end
// signals and would leave a box up that they were meant to close.
TEST(DesktopChildren, BoxesAreShownByAChildOfTheGame) {
    for (const bool refusal : {false, true}) {
        SCOPED_TRACE(refusal ? "the picker's refusal" : "the error box");
        DesktopPrograms programs;
        EnvVar pick("KESTROVA_CHILDREN_PICK", "print:/games/notes.txt");
        picker_set_message_box_hook(nullptr);
        if (refusal) {
            char out[64];
            EXPECT_EQ(picker_open_file("Select ROM", kNes, 1, nullptr, out, sizeof out), 0);
        } else {
            EXPECT_EQ(zui_message_box(SDL_MESSAGEBOX_ERROR, "Cannot start game", "bad"), 0);
        }
        pid_t box_parent = 0;
        for (const DesktopPrograms::Run& r : programs.runs())
            if (r.first == "--question") box_parent = r.parent;
        ASSERT_NE(box_parent, 0) << "no box shown:\n" << programs.log();
        EXPECT_NE(box_parent, getpid()) << "the box was shown by the game's own process";
    }
}

// A run asked to end (its handler noted the signal) before a box or a picker
// is due: {the error box, the picker}. Neither program starts, the caller
// gets a failure, and the picker writes no fall-back line: the run ends, it
// does not fall back to the built-in browser.
TEST(DesktopChildren, NothingStartsOnceTheRunIsAskedToEnd) {
    for (const bool picker : {false, true}) {
        SCOPED_TRACE(picker ? "the picker" : "the error box");
        DesktopPrograms programs;
        end_signal_received = SIGTERM;
        testing::internal::CaptureStderr();
        int result;
        if (picker) {
            char out[64];
            result = picker_open_file(nullptr, nullptr, 0, nullptr, out, sizeof out);
        } else {
            result = zui_message_box(SDL_MESSAGEBOX_ERROR, "Cannot start game", "bad");
        }
        const std::string err = testing::internal::GetCapturedStderr();
        end_signal_received = 0;
        EXPECT_EQ(result, -1);
        EXPECT_EQ(programs.log(), "") << "a program started";
        EXPECT_EQ(err, "");
    }
}

// An opener that cannot be started: {its file does not run (its
// interpreter is missing), the run is asked to end}. No opening is reported,
// whether asked for by the launcher or for a mod's link, and nothing runs.
TEST(DesktopChildren, AnOpenerThatDoesNotStartOpensNothing) {
    const struct {
        const char* what;
        bool runs;  // its file runs
        int signal;
    } rows[] = {
        {"its file does not run", false, 0},
        {"the run is asked to end", true, SIGTERM},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DesktopPrograms programs;
        if (!row.runs) lt::write_file(programs.path() + "/bin/xdg-open", "#!/nonexistent/kestrova-shell\n");
        end_signal_received = row.signal;
        const int launcher = zui_open_url("https://kestrova.invalid/help");
        const int mod_link = mod_link_open("https://kestrova.invalid/mod");
        end_signal_received = 0;
        EXPECT_EQ(launcher, -1);
        EXPECT_EQ(mod_link, -1);
        EXPECT_EQ(programs.log(), "") << "the opener ran";
    }
}

// What the game does in each row of the kill below.
enum class Shows { picker, box, opener, mod_link };

// The game's part: shows one program and waits for it; the test kills it.
// The opener is asked for by a thread that then ends (its id in `asker`),
// and is left running.
void game_shows(Shows what, const std::string& asker) {
    if (what == Shows::picker) {
        char out[64];
        picker_open_file(nullptr, nullptr, 0, nullptr, out, sizeof out);
    } else if (what == Shows::box) {
        zui_message_box(SDL_MESSAGEBOX_ERROR, "Cannot start game", "bad");
    } else {
        std::thread([&] {
            lt::write_file(asker + ".part", std::to_string(gettid()));
            rename((asker + ".part").c_str(), asker.c_str());
            if (what == Shows::opener)
                zui_open_url("https://kestrova.invalid/help");
            else
                mod_link_open("https://kestrova.invalid/mod");
        }).join();
        for (;;) pause();
    }
}

// Whether the thread `tid` of process `game` is gone: looked at while the
// game runs, minutes at most.
bool thread_ends(pid_t game, pid_t tid) {
    const std::string task = "/proc/" + std::to_string(game) + "/task/" + std::to_string(tid);
    for (int look = 0; look < 18000 && kt::process_runs(game); ++look) {
        if (access(task.c_str(), F_OK) != 0) return true;
        usleep(10000);
    }
    return false;
}

// The game killed (kill -9) while one of its desktop programs is up: {a
// picker it waits for, its error box (SDL's dialog program under the child
// that shows it), the URL opener it left running, for a link of its own or a
// mod's}. Every process the game
// started is gone soon after, each by its own death signal: the test reaps
// the game and ends nothing else until it has looked.
TEST(DesktopChildren, EveryProgramEndsWithTheGame) {
    const struct {
        const char* what;
        Shows shows;
        const char* program;
    } rows[] = {
        {"the picker", Shows::picker, "zenity"},
        {"the error box", Shows::box, "zenity"},
        {"the URL opener", Shows::opener, "xdg-open"},
        {"a mod's link", Shows::mod_link, "xdg-open"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DesktopPrograms programs;
        EnvVar pick("KESTROVA_CHILDREN_PICK", "wait"), box("KESTROVA_CHILDREN_BOX", "wait"),
            open("KESTROVA_CHILDREN_OPEN", "wait");
        std::fflush(nullptr);
        const pid_t game = kt::start_child();
        ASSERT_GE(game, 0);
        const std::string asker = programs.path() + "/asker";
        if (game == 0) {
            game_shows(row.shows, asker);
            _exit(0);
        }
        const DesktopPrograms::Run run = programs.first_run(row.program, game);
        if ((row.shows == Shows::opener || row.shows == Shows::mod_link) && run.pid > 0) {
            // The thread that asked for it has ended: the opener, whose death
            // signal would follow the thread that started it, runs on. Its
            // end would come at once; a few dozen looks see it.
            const pid_t tid = static_cast<pid_t>(std::atoi(lt::read_file(asker).c_str()));
            EXPECT_TRUE(tid > 0 && thread_ends(game, tid)) << "the asking thread did not end";
            int looks = 0;
            while (looks < 50 && kt::process_runs(run.pid)) {
                usleep(10000);
                ++looks;
            }
            EXPECT_TRUE(kt::process_runs(run.pid)) << "the opener ended with the thread that asked for it";
        }
        // Everything under the game: the program, and the box's child, each
        // held (once ended, its id may be another's).
        const std::vector<kt::HeldProcess> started = kt::hold_processes_under(game);
        kill(game, SIGKILL);
        int status = 0;
        while (waitpid(game, &status, 0) < 0 && errno == EINTR) {}
        ASSERT_GT(run.pid, 0) << "the program did not start:\n" << programs.log();
        EXPECT_TRUE(std::any_of(started.begin(), started.end(),
                                [&](const kt::HeldProcess& p) { return p.pid() == run.pid; }))
            << "the program is not the game's: " << run.pid;
        // Their end comes at once: a minute's looks at most. What is left
        // would stand in the next row's way: the test ends there.
        const int looks = kt::looks_until_gone(started);
        const std::string left = kt::left_of(started);
        kt::end_left(started);
        ASSERT_GE(looks, 0) << "left a minute's looks after the game: " << left;
        RecordProperty(std::string("looks_of_10ms_until_gone_") + std::to_string(int(row.shows)), looks);
    }
}

}  // namespace
