// The first-run setup wizard: its pages (toolchain, BIOS, content, generate),
// the "Setup progress" window every setup job shows, and the small rules the
// pages are drawn by, exposed so tests can hold them to their texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// Addresses the wizard's links open (through zui_open_url).
constexpr const char* SETUP_DUMPER_URL = "https://redumper.kestrova.dev/";
constexpr const char* SETUP_TOOLCHAIN_REPO = "velmar/velmar-toolchains";
constexpr const char* SETUP_TOOLCHAIN_URL = "https://github.com/velmar/velmar-toolchains";
constexpr const char* SETUP_TOOLCHAIN_RELEASES_URL = "https://github.com/velmar/velmar-toolchains/releases";

// 1 disc console, 2 handheld with a BIOS dump, 3 16-bit console, 0 any other
// (and a null name), from the system name.
int32_t setup_console_kind(const char* system_name);

// The host's wishes, read from where the model keeps them.
bool setup_wizard_enabled(const LauncherModel* m);
bool setup_needs_toolchain(const LauncherModel* m);
bool setup_needs_generate(const LauncherModel* m);

// Why the continue button is greyed out; null when it is not.
const char* setup_continue_blocker(const LauncherModel* m, char* buf, size_t size);

// The status as the progress window shows it: unchanged when it fits in
// max_height at wrap_width, else the longest prefix ending on a character
// boundary that still fits with "…" after it. Needs a current ImGui font.
std::string setup_status_fit(const char* status, float wrap_width, float max_height);
// A status shown in the warning colour.
bool setup_status_is_warning(const char* status);

// Drawing (inside the wizard's popup, except the progress window).
void draw_setup_progress_modal(LauncherModel* m, const LauncherTheme& t);
// The toolchain page; false when it started a job and ended the popup itself.
bool draw_setup_toolchain_page(LauncherModel* m, const LauncherTheme& t);
void draw_setup_status_lines(LauncherModel* m, const LauncherTheme& t);
// The pages' text: outside text in a colour (as is, never a format), the same
// wrapped at the window's edge, and a vertical gap.
void setup_text_coloured(const LauncherColour& c, const char* text);
void setup_text_wrapped(const LauncherColour& c, const char* text);
void setup_space(float h);
// A button whose caption is host text: drawn as given, with a fixed id.
bool setup_text_button(const char* id, const char* caption, float width, float height);

// Told each frame where every wizard button and checkbox lies (its id as the
// wizard names it); null by default. Tests click through it.
using SetupButtonObserver = void (*)(const char* id, float x, float y, float w, float h);
extern SetupButtonObserver setup_button_observer;
void setup_observe(const char* id);
