// The error box looked for by the window tree and the game's processes, and
// the watch of a server where no window may come up.
#include "tests/app/box_look.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "tests/support/child_process.h"

namespace box_look {
namespace {

Display* of(void* display) { return static_cast<Display*>(display); }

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
    if (!display_) return shown;
    Display* const display = of(display_);
    const auto was = XSetErrorHandler(ignore_x_error);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            Window window = {children[i], 0};
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* value = nullptr;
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
    for (const Window& w : windows) XKillClient(display, w.id);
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
    for (const kt::ProcessStat& p : all)
        if (p.parent == game) box.child = p.pid;
    for (const kt::ProcessStat& p : all)
        if (box.child && p.parent == box.child) box.shows = p.pid;
    return box;
}

NoWindowWatch::NoWindowWatch(const std::string& display) : screen_(display) {
    if (!screen_.connected()) return;
    looker_ = std::thread([this] {
        while (!stop_) {
            const std::vector<Window> shown = screen_.shown();
            if (!shown.empty()) {
                std::lock_guard<std::mutex> hold(lock_);
                for (const Window& w : shown) {
                    const bool known =
                        std::any_of(seen_.begin(), seen_.end(), [&](const Window& s) { return s.id == w.id; });
                    if (!known) seen_.push_back(w);
                }
            }
            screen_.cut_off(shown);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

NoWindowWatch::~NoWindowWatch() {
    stop_ = true;
    if (looker_.joinable()) looker_.join();
}

std::string NoWindowWatch::take_seen() {
    std::lock_guard<std::mutex> hold(lock_);
    const std::string text = said(seen_);
    seen_.clear();
    return text;
}

}  // namespace box_look
