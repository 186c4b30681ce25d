// Links that arrive inside mod packages (project pages, author pages): only
// web addresses leave the launcher; anything else stays plain text.
#pragma once

// True for a text that starts with "http://" or "https://" (any case).
bool mod_link_allowed(const char* url);

// Opens an allowed link on the desktop; 0 on success, -1 when refused or failed.
int mod_link_open(const char* url);

// The test seam: the function that hands an allowed link to the desktop
// (the desktop's opener, which ends with the game, unless a test put its own
// here). Returns 0 on success.
using ModLinkOpenFn = int (*)(const char* url);
ModLinkOpenFn& mod_link_open_hook();
