// Helpers for the game window's tests: a scratch folder, runs of the game build
// under headless SDL drivers (or an X server of the test's own), PNG pictures
// read back as pixels, and the in-process SDL set-up of the display tests.
#pragma once
#include <sys/types.h>
#include <time.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/types.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/x_server.h"

namespace window_rig {

// A fresh folder under the system's temporary folder, removed with its contents.
using Scratch = kt::ScratchDir;

void write_text(const std::string& path, const std::string& text);
std::string read_text(const std::string& path);
bool exists(const std::string& path);
// The names in a folder as `ls -A` lists them.
std::vector<std::string> names_in(const std::string& folder);

using Env = std::vector<std::pair<std::string, std::string>>;

struct GameRun {
    int code;
    std::string out;
    std::string err;
};

// The game build in `folder` (its working folder and where its output goes),
// with dummy video and sound, no launcher and no replay recording unless env
// says otherwise.
class Game {
public:
    Game(const Scratch& scratch, const std::string& name, std::vector<std::string> args, Env env = {});
    void start();
    // Asks the running game to end as a desktop session would (SIGTERM, which
    // SDL turns into a quit once its video is up): it leaves by its own way out.
    void stop();
    // Waits while it works (one that stops working or never ends is killed and
    // fails the test) and returns what it did.
    GameRun finish();

private:
    std::vector<std::string> args_;
    Env env_;
    std::string folder_, out_, err_;
    pid_t pid_;
};
GameRun run_game(const Scratch& scratch, const std::vector<std::string>& args, const Env& env = {});

// A run of the game build that must end by itself, on a video driver that
// shows nothing: the headless environment (kt::headless_environment) with
// `changes`, in the scratch folder, no battery save beside the executable,
// its stdout and stderr kept. It is given up (ended, and why said in
// `gave_up`) when `watch`, asked between the looks at it, gives a reason, or
// once it has worked for a minute: such a run takes seconds.
struct UnseenRun {
    int code = -1;  // -1 when it was given up
    std::string out;
    std::string err;
    std::string gave_up;
};
UnseenRun run_unseen(const Scratch& scratch, const std::vector<std::string>& args,
                     const std::vector<std::string>& changes, const std::function<std::string()>& watch);

// The pictures a run writes into a folder of its own (--present-out
// FOLDER/p.png --present-every 1: one a pass, named by the frame): what a
// look at them shows. A run that goes on draws its first; a paused run draws
// the picture of its newest frame again and again, with no later frame.
class PictureWatch {
public:
    explicit PictureWatch(std::string folder) : folder_(std::move(folder)) {}
    // The words that make the run write them.
    std::vector<std::string> args() const { return {"--present-out", folder_ + "/p.png", "--present-every", "1"}; }
    void look();
    int drawn() const { return drawn_; }      // pictures (frames) there
    long newest() const { return newest_; }   // the newest frame drawn, -1 none
    int redrawn() const { return redrawn_; }  // times the newest was drawn again
    std::string seen() const;

private:
    std::string folder_;
    int drawn_ = 0;
    long newest_ = -1;
    int redrawn_ = 0;
    struct timespec stamp_ = {};
};

// A config.ini in the scratch folder; the window options every run needs:
// hidden, that config and no battery save beside the executable.
std::vector<std::string> window_args(const Scratch& scratch, const std::string& config_text);

struct Picture {
    int width = 0, height = 0;
    std::vector<u32> pixels;  // 0xFFRRGGBB
    bool ok() const { return width > 0; }
    // Rows y0..y1 (inclusive) of a console picture equal in this window shot,
    // which may show it enlarged by a whole factor and centred (fullscreen).
    bool rows_equal(const Picture& console, int y0, int y1) const;
};
Picture read_png(const std::string& path);

// An X server of the test's own at width x height; display() is "" when it
// could not be started.
using Xvfb = kt::TestXServer;

// Runs a helper program (xdotool) on that display; its exit code.
int run_tool(const std::vector<std::string>& args, const std::string& display);

// Powers the machine on with the demo cartridge (NTSC, alignment 0); false when
// the cartridge was not built or was refused.
bool load_demo();

}  // namespace window_rig
