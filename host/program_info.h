// What this program is: its version, the content a game build starts when the
// command line names none, and the digest of the image it was made for. The
// program's entry sets them before the run; every room reads them.
#pragma once

// Content used when the command line names none; set by a game build before
// runtime_main, null otherwise.
extern const char* runtime_default_content;
// SHA-256 (64 hex digits) of the cartridge image the game build was made for;
// null when the build runs any cartridge. The launcher checks content against it.
extern const char* runtime_supported_image_sha256;

// The program's version, as the diagnostics log's session line names it.
extern const char runtime_version[];
