// The fake picker folder of the picker tests.
#include "tests/launcher/ui/pickers/fake_picker_rig.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <thread>

#include "host/end_signal.h"
#include "tests/support/child_process.h"

namespace lt {

std::vector<PickerBox> g_picker_boxes;

namespace {

std::string fake_body() { return std::string(KESTROVA_TESTS_DIR) + "/launcher/fake_pickers/fake_picker_body"; }

void record_box(const char* title, const char* message) { g_picker_boxes.push_back({title, message}); }

}  // namespace

FakePickers::FakePickers(std::vector<std::string> programs)
    : bin_(dir_.file("bin")),
      log_(dir_.file("log")),
      path_("PATH", (dir_.path() + "/bin").c_str()),
      log_var_("KESTROVA_FAKE_PICKER_LOG", (dir_.path() + "/log").c_str()),
      session_("XDG_SESSION_DESKTOP", nullptr),
      current_("XDG_CURRENT_DESKTOP", nullptr),
      zen_("KESTROVA_FAKE_ZENITY", nullptr),
      kde_("KESTROVA_FAKE_KDIALOG", nullptr),
      any_("KESTROVA_FAKE_PICKER", nullptr),
      host_ld_("ZINDEL_HOST_LD_LIBRARY_PATH", nullptr) {
    mkdir(bin_.c_str(), 0755);
    for (const std::string& p : programs) {
        std::string file = bin_ + "/" + p;
        write_file(file, "#!/bin/sh\nexec '" + fake_body() + "' " + p + " \"$@\"\n");
        chmod(file.c_str(), 0755);
    }
    g_picker_boxes.clear();
    picker_set_message_box_hook(record_box);
}

FakePickers::~FakePickers() { picker_set_message_box_hook(nullptr); }

std::string FakePickers::runs() const {
    std::istringstream in(read_file(log_));
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("== ", 0) == 0) out += (out.empty() ? "" : ",") + line.substr(3);
    return out;
}

std::vector<std::string> FakePickers::last_lines(const std::string& prefix) const {
    std::string text = read_file(log_);
    size_t last = text.rfind("== ");
    std::istringstream in(last == std::string::npos ? std::string() : text.substr(last));
    std::string line;
    std::vector<std::string> out;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

namespace {

// Whether this process holds a descriptor on `link` (e.g. "pipe:[123]").
bool holds(const std::string& link) {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return false;
    bool found = false;
    char target[128];
    while (const dirent* e = readdir(d)) {
        const std::string path = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == link) found = true;
    }
    closedir(d);
    return found;
}

void note_only(int) {}

}  // namespace

int open_descriptors() {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    int n = 0;
    while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n - 1;  // the listing's own
}

PlayedPick pick_while_playing(const FakePickers& fake, const GamePlay& play,
                              const std::function<PickerResult()>& pick) {
    PlayedPick out;
    std::atomic<bool> returned{false};
    if (play.holder) write_file(fake.hold(), "");
    struct sigaction note = {}, was = {};
    note.sa_handler = note_only;
    if (play.signal) sigaction(play.signal, &note, &was);
    std::thread game([&] {
        // The picker's record is whole once it says "logged:"; its start on a
        // loaded machine is given minutes, and no look is made once the pick
        // has come back without it.
        auto ready = [&] {
            if (fake.last_lines("logged:").empty()) return false;
            if (play.child && fake.last_lines("child:").empty()) return false;
            if (play.holder && fake.last_lines("held:").empty()) return false;
            return !play.output_closed || !fake.last_lines("closed").empty();
        };
        const int looks = 18000;  // of 10 ms
        // The holder names itself in its own time, which may come after the
        // pick.
        for (int look = 0; look < looks && (!returned || play.holder) && !ready(); ++look) usleep(10000);
        const std::vector<std::string> pids = fake.last_lines("pid:");
        if (!ready() || pids.empty()) {
            out.left = "the picker wrote no whole record:\n" + fake.log();
            unlink(fake.hold().c_str());
            return;
        }
        // Each waits until a signal ends it (a child named by the picker that
        // waits for it, or the picker the pick waits for): its id is its own.
        out.picker = static_cast<pid_t>(std::stol(pids[0]));
        std::vector<kt::HeldProcess> held;
        held.emplace_back(out.picker);
        if (play.child) {
            out.child = static_cast<pid_t>(std::stol(fake.last_lines("child:")[0]));
            held.emplace_back(out.child);
        }
        // It holds on until it is let go: its id is its own.
        kt::HeldProcess holder;
        if (play.holder) {
            out.holder = static_cast<pid_t>(std::stol(fake.last_lines("held:")[0]));
            holder = kt::HeldProcess(out.holder);
        }
        auto let_go = [&] {
            if (!play.holder) return;
            unlink(fake.hold().c_str());
            if (!holder.ends()) {
                out.left += (out.left.empty() ? "" : "; ") + std::string("the picker's program held on once let go");
                holder.signal(SIGKILL);
            }
        };
        if (play.output_closed) {
            // The game past its reading: it holds no end of the picker's output.
            std::string link;
            for (const std::string& fd : fake.last_lines("fd:"))
                if (fd.rfind("1:", 0) == 0) link = fd.substr(2);
            int look = 0;
            while (look < kt::kPromptEndLooks && !link.empty() && holds(link)) {
                usleep(10000);
                ++look;
            }
            if (link.empty() || look == kt::kPromptEndLooks) {
                out.left = "the game still reads the output the picker closed (" + link + ")";
                kt::end_left(held);
                let_go();
                return;
            }
        }
        if (play.signal) end_signal_received = play.signal;
        if (kt::looks_until_gone(held) < 0) {
            out.left = std::string("left a minute's looks after ") +
                       (play.signal ? std::string("the game's ") + sigabbrev_np(play.signal) : "the picker's start") +
                       ": " + kt::left_of(held);
            kt::end_left(held);
        }
        if (play.holder) {
            // The picker is gone; what its program holds keeps the pick no
            // longer.
            int look = 0;
            while (look < kt::kPromptEndLooks && !returned) {
                usleep(10000);
                ++look;
            }
            if (!returned)
                out.left += (out.left.empty() ? "" : "; ") +
                            std::string("the pick still waits for the output the picker's program holds");
            else if (holder.ended())
                out.left += (out.left.empty() ? "" : "; ") +
                            std::string("the picker's program was gone before the pick came back");
        }
        let_go();
    });
    testing::internal::CaptureStderr();
    out.result = pick();
    out.err = testing::internal::GetCapturedStderr();
    returned = true;
    game.join();
    end_signal_received = 0;
    if (play.signal) sigaction(play.signal, &was, nullptr);
    out.got = fake.last_lines("got:");
    // A child that ended only because its picker was gone without it: the
    // game's end reached the picker alone.
    if (out.left.empty() && !fake.last_lines("orphaned").empty())
        out.left = "the picker's child outlived its picker, ended by none of the game's signals";
    return out;
}

}  // namespace lt
