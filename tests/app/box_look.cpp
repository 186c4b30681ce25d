// The error box looked for by the window tree and the game's processes, and
// the watch of a server where no window may come up.
#include "tests/app/box_look.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "tests/support/child_process.h"
#include "tests/support/child_start.h"

namespace box_look {
namespace {

Display* of(void* display) { return static_cast<Display*>(display); }

// Xlib's default handler ends the process on a protocol error, and a window can be destroyed
// between being listed and being asked about. With this one in place the failing call just reports
// failure.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::string said(const std::vector<Window>& windows) {
    std::string text;
    for (const Window& w : windows)
        text += (text.empty() ? "" : ", ") + std::string("window ") + std::to_string(w.id) + " of process " +
                std::to_string(w.pid);
    return text.empty() ? "none" : text;
}

Screen::Screen(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

Screen::~Screen() {
    if (display_) XCloseDisplay(of(display_));
}

std::vector<Window> Screen::shown() const {
    std::vector<Window> shown;
    // Without a connection the list is empty, just as on a bare screen; connected() tells the two
    // apart.
    if (!display_) return shown;
    Display* const display = of(display_);
    // The handler is one for the whole process, so the former one is kept and put back before
    // returning.
    const auto was = XSetErrorHandler(ignore_x_error);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            // A window destroyed since the tree was read fails here and is skipped; one that is
            // mapped but not viewable is skipped too.
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            Window window = {children[i], 0};
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* value = nullptr;
            // Xlib hands back format 32 items as unsigned longs, even where a long has 64 bits,
            // hence the cast below. If the property is missing or of another shape, pid stays 0
            // and the window still counts.
            if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &value) == Success &&
                type == XA_CARDINAL && format == 32 && items == 1)
                window.pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value));
            if (value) XFree(value);
            shown.push_back(window);
        }
    }
    if (children) XFree(children);
    XSync(display, False);
    XSetErrorHandler(was);
    return shown;
}

std::string Screen::clears() const {
    // 6000 looks with 20 ms between them make at least 120 seconds; one more look after the loop
    // decides the answer.
    const int looks = 6000;  // of 20 ms
    for (int look = 0; look < looks; ++look) {
        if (shown().empty()) return "none";
        usleep(20000);
    }
    return said(shown());
}

void Screen::cut_off(const std::vector<Window>& windows) const {
    if (!display_ || windows.empty()) return;
    Display* const display = of(display_);
    const auto was = XSetErrorHandler(ignore_x_error);
    // Two windows may belong to one client: the first kill can take the second window along, and
    // the error for its stale id is ignored.
    for (const Window& w : windows) XKillClient(display, w.id);
    // XKillClient waits for no reply, so the sync sends the requests and collects their errors
    // while the ignoring handler is still set.
    XSync(display, False);
    XSetErrorHandler(was);
}

std::string Box::seen() const {
    return "the game's child " + (child ? std::to_string(child) : std::string("none")) + ", under it " +
           (shows ? std::to_string(shows) : std::string("none")) + "; shown: " + said(windows);
}

Box look(pid_t game, const Screen& screen) {
    Box box;
    box.windows = screen.shown();
    const std::vector<kt::ProcessStat> all = kt::processes_now();
    // Two passes over one snapshot: the child must be known before its own children can be
    // matched, whatever order the processes are listed in. If several match, the last listed is
    // kept.
    for (const kt::ProcessStat& p : all)
        if (p.parent == game) box.child = p.pid;
    for (const kt::ProcessStat& p : all)
        if (box.child && p.parent == box.child) box.shows = p.pid;
    return box;
}

NoWindowWatch::NoWindowWatch(const std::string& display) {
    int said[2], stop[2];
    if (pipe2(said, O_CLOEXEC) != 0) return;
    if (pipe2(stop, O_CLOEXEC) != 0) {
        close(said[0]);
        close(said[1]);
        return;
    }
    std::fflush(nullptr);
    looker_ = kt::start_child();
    if (looker_ == 0) {
        close(said[0]);
        // If the looker kept its copy of this write end, its poll would never see the pipe close
        // and the loop below would not end.
        close(stop[1]);
        // Connected after the fork, so the looker shares no Xlib connection with the test.
        const Screen screen(display);
        if (!screen.connected()) _exit(1);
        auto say = [&](const std::string& line) {
            return write(said[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
        };
        if (!say("ready\n")) _exit(1);
        // Ids already reported, so a window still there at the next look is told once, though its
        // client is cut off again.
        std::vector<unsigned long> told;
        // A look every 20 ms, until the watch closes its end.
        for (pollfd until = {stop[0], POLLIN, 0}; poll(&until, 1, 20) <= 0;) {
            const std::vector<Window> shown = screen.shown();
            for (const Window& w : shown) {
                if (std::find(told.begin(), told.end(), w.id) != told.end()) continue;
                told.push_back(w.id);
                // Told before the cut: the line is in the pipe before the window's program can end
                // because of it.
                if (!say(std::to_string(w.id) + " " + std::to_string(w.pid) + "\n")) _exit(1);
            }
            screen.cut_off(shown);
        }
        _exit(0);
    }
    // With this copy closed, the looker's end reads as end of file.
    close(said[1]);
    close(stop[0]);
    if (looker_ < 0) {
        close(said[0]);
        close(stop[1]);
        return;
    }
    said_ = said[0];
    stop_ = stop[1];
    // read_said() takes what is there and must not wait for more.
    fcntl(said_, F_SETFL, O_NONBLOCK);
}

NoWindowWatch::~NoWindowWatch() {
    // The order matters: closing stop_ ends the looker's poll, then it is waited for, and only
    // then does its reader close, so a last line still has somewhere to go.
    if (stop_ >= 0) close(stop_);
    if (looker_ > 0) kt::wait_exit_code(looker_);
    if (said_ >= 0) close(said_);
}

void NoWindowWatch::read_said() {
    char part[512];
    for (ssize_t n; said_ >= 0 && (n = read(said_, part, sizeof part)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;  // nothing more for now
        part_.append(part, static_cast<size_t>(n));
    }
    // Only whole lines are taken; a piece such as "12 3" stays in part_ until "4\n" completes it
    // as window 12 of process 34.
    for (size_t end; (end = part_.find('\n')) != std::string::npos; part_.erase(0, end + 1)) {
        const std::string line = part_.substr(0, end);
        if (line == "ready") {
            ready_ = true;
            continue;
        }
        Window w;
        w.id = std::strtoul(line.c_str(), nullptr, 10);
        w.pid = static_cast<pid_t>(std::atoi(line.c_str() + line.find(' ') + 1));
        seen_.push_back(w);
    }
}

bool NoWindowWatch::watching() {
    // Its first word, given minutes on a loaded machine.
    for (int look = 0; look < 18000 && !ready_ && looker_ > 0 && kt::process_runs(looker_); ++look) {
        read_said();
        if (!ready_) usleep(10000);
    }
    // Catches a "ready" that came after the loop's last read.
    read_said();
    return ready_ && kt::process_runs(looker_);
}

std::string NoWindowWatch::take_seen() {
    read_said();
    std::string text = said(seen_);
    if (looker_ > 0 && !kt::process_runs(looker_)) text += " (the watch ended early)";
    // An unfinished line stays in part_ and counts for the next call.
    seen_.clear();
    return text;
}

}  // namespace box_look
