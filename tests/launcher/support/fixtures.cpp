// The fixture descriptions of the launcher tests.
#include "tests/launcher/support/fixtures.h"

#include <cstdio>
#include <cstring>

#include "launcher/core/launcher_entry.h"
#include "tests/launcher/stubs/netplay_handoff_stub.h"

namespace lt {

namespace {

// Turns a fixture name into a game description by copying a table row into one shared record,
// whose path pointers lead into strings kept beside it. Each successful lookup rewrites that
// record and those strings, so only one description can be in use at a time. The settings half
// builds a zeroed record with a few defaults and prints chosen fields as text for a test to
// compare.
struct Fixture {
    const char* name;
    const char* system_name;
    const char* console_id;
    const char* title;
    int max_players;
};

const Fixture kFixtures[] = {
    {"nes", "NINTENDO ENTERTAINMENT SYSTEM", "nes", "Kestrova", 1},
    {"psx", "PLAYSTATION", "psx", "Disc Fixture", 2},
    {"n64", "NINTENDO 64", "n64", "Cartridge Fixture 64", 4},
    {"nds", "NINTENDO DS", "nds", "Handheld Fixture", 1},
    {"gba", "GAME BOY ADVANCE", "gba", "Handheld Fixture Advance", 1},
    {"snes", "SUPER NINTENDO", "snes", "Sixteen Fixture", 2},
    {"netplay", "NINTENDO ENTERTAINMENT SYSTEM", "nes", "Kestrova", 2},
};

// Ends in null so callers can walk it without a count. It is kept by hand: a new row in kFixtures
// needs its name here too. "none" has no row because fixture_desc answers it before the search.
const char* const kNames[] = {"nes", "psx", "n64", "nds", "gba", "snes", "netplay", "none", nullptr};

ZindelLauncherCGameDesc g_desc;
std::string g_config;
std::string g_selection;

// Built on first use and kept at one address, which its ops need because their context points at
// it. What it records carries over from one fixture_desc call to the next.
HandoffServiceStub& settled_service() {
    static HandoffServiceStub svc;
    return svc;
}

}  // namespace

const char* const* fixture_names() { return kNames; }

// Two cases return null, and only `found` separates them: "none" sets it true, an unknown name
// sets it false. Either way the shared record keeps its earlier contents.
const ZindelLauncherCGameDesc* fixture_desc(const std::string& name, const std::string& folder, bool* found) {
    if (found) *found = true;
    if (name == "none") return nullptr;
    const Fixture* f = nullptr;
    for (const Fixture& row : kFixtures)
        if (name == row.name) f = &row;
    if (!f) {
        if (found) *found = false;
        return nullptr;
    }
    // Both strings are assigned before c_str is taken below, since an assignment can move the
    // buffer and leave the record with a stale pointer.
    g_config = folder + "/config.ini";
    g_selection = folder + "/rom.cfg";
    // Also clears the service pointer a previous "netplay" call left behind.
    std::memset(&g_desc, 0, sizeof g_desc);
    g_desc.title = f->title;
    g_desc.system_name = f->system_name;
    g_desc.console_id = f->console_id;
    g_desc.config_path = g_config.c_str();
    g_desc.selection_file = g_selection.c_str();
    g_desc.max_players = f->max_players;
    g_desc.content_noun = "ROM";
    g_desc.rewind_option = 1;
    g_desc.vsync_option = 1;
    g_desc.integer_scale_option = 1;
    // Follows the console id, not the fixture name, so it is 1 for both "nes" and "netplay".
    g_desc.bindings_in_settings = std::strcmp(f->console_id, "nes") == 0;
    if (name == "netplay") {
        g_desc.netplay_option = 1;
        g_desc.netplay = &settled_service().ops;
    }
    return &g_desc;
}

LauncherSettings fixture_settings() {
    LauncherSettings s;
    std::memset(&s, 0, sizeof s);
    s.window_scale = 3;
    s.enable_audio = 1;
    s.volume = 80;
    s.vsync = 1;
    s.rewind_enabled = 1;
    s.rewind_depth = 100;
    s.rewind_interval = 4;
    std::snprintf(s.player_name, sizeof s.player_name, "%s", "Player");
    return s;
}

// Reads the session out of the settings' own storage, so those bytes must hold a NetplaySession or
// zeros; fresh fixture settings print netplay_session_valid=0.
std::string settings_lines(const LauncherSettings& s) {
    const NetplaySession* session = reinterpret_cast<const NetplaySession*>(s.netplay_session);
    char buf[2048];
    // Values follow the format's order, so a new key needs its argument at the same position. Text
    // past 2047 characters is cut.
    std::snprintf(buf, sizeof buf,
                  "window_scale=%d\nfullscreen=%d\nlinear_filtering=%d\nenable_audio=%d\nvolume=%d\n"
                  "skip_launcher=%d\nvsync=%d\ninteger_scaling=%d\nrewind_enabled=%d\nrewind_depth=%d\n"
                  "rewind_interval=%d\nplayer_name=%s\nbios_path=%s\nnetplay_session_valid=%d\n"
                  "netplay_session_slot=%d\nnetplay_session_id=%u\n",
                  s.window_scale, s.fullscreen, s.linear_filtering, s.enable_audio, s.volume, s.skip_launcher, s.vsync,
                  s.integer_scaling, s.rewind_enabled, s.rewind_depth, s.rewind_interval, s.player_name, s.bios_path,
                  session->valid, session->slot, session->session_id);
    return buf;
}

}  // namespace lt
