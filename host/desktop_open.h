// The desktop's opener of URLs and folders (xdg-open on PATH), started as a
// program of the game's: it ends with the game however the game ends, and
// the launcher goes on while it runs.
#pragma once

// Starts the opener on `url`; 0 once it started, -1 when it could not (an
// empty URL, no opener on PATH, a run asked to end).
int desktop_open_url(const char* url);
