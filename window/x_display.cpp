// Xlib, asked directly: whether a display answers, and the error and
// connection-loss handlers while the game window runs. An X error is said
// once and noted for the frame loop, which ends at its next pass; the
// handlers make no X request of their own.
#include "window/x_display.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "core/text_escape.h"

namespace {

XErrorHandler previous_error = nullptr;
XIOErrorHandler previous_io = nullptr;
bool caught = false;
bool met = false;
void (*on_lost)() = nullptr;

int note_error(Display* display, XErrorEvent* e) {
    if (!met) {
        char text[160] = "";
        XGetErrorText(display, e->error_code, text, sizeof text);
        // The error's text is the X library's, read from its error base.
        std::fprintf(stderr, "the game window met an X error (%s, request %u.%u); the run ends with its saves\n",
                     text_escaped(text).c_str(), static_cast<unsigned>(e->request_code),
                     static_cast<unsigned>(e->minor_code));
        std::fflush(stderr);
    }
    met = true;
    return 0;
}

int connection_lost(Display* display) {
    // The name is DISPLAY's, outside text.
    std::fprintf(stderr, "the game window lost its X server %s; the run ends with its saves\n",
                 text_escaped(DisplayString(display)).c_str());
    std::fflush(stderr);
    if (on_lost) on_lost();
    // Xlib ends the process when this returns; so does the run here.
    std::exit(1);
}

}  // namespace

bool x_display_answers(const char* name) {
    Display* display = XOpenDisplay(name);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

void x_errors_catch(void (*lost)()) {
    on_lost = lost;
    met = false;
    if (caught) return;
    previous_error = XSetErrorHandler(note_error);
    previous_io = XSetIOErrorHandler(connection_lost);
    caught = true;
}

void x_errors_release() {
    if (!caught) return;
    // A handler someone put in front of these since is theirs to keep.
    if (XErrorHandler now = XSetErrorHandler(previous_error); now != note_error) XSetErrorHandler(now);
    if (XIOErrorHandler now = XSetIOErrorHandler(previous_io); now != connection_lost) XSetIOErrorHandler(now);
    caught = false;
    on_lost = nullptr;
}

bool x_error_met() { return met; }
