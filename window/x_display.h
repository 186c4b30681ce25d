// What the window asks of Xlib itself. Whether an X display answers at a
// name; and the game window's X connection while the window runs: Xlib's own
// handlers end the process at an X error (the window destroyed from outside:
// a draw meets BadDrawable) or when the connection is lost, before the run
// has written what it keeps. Here an error ends the loop as a close does, and
// a lost connection writes what the run keeps before the process ends.
#pragma once

// Whether an X server takes a connection at the display `name`.
bool x_display_answers(const char* name);

// Takes over Xlib's handlers, before SDL's video starts. `lost` runs when the
// connection is gone; the process ends once it returns.
void x_errors_catch(void (*lost)());
// Xlib's handlers as they were.
void x_errors_release();
// Whether an X error was met since x_errors_catch.
bool x_error_met();
