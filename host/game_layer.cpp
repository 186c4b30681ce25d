// This game's module record as far as the runtime host needs it today: the
// run-time crop and picture-rate options with their checks. Drawing, view modes
// and input shaping belong to the window's game layer and join it there.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/game_module.h"

namespace {

struct GameLayer {
    i32 overscan[4];   // top, bottom, left, right crop in pixels, for this run
    i32 present_rate;  // pictures per second, 0 = one per frame
    u8 overscan_given;
    u8 present_rate_given;
};

GameLayer game_layer;

// A complete base-10 number inside lo..hi: not empty, nothing after it.
bool read_whole_number(const char* text, long lo, long hi, long* out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (errno || end == text || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool read_overscan(const char* text, i32 crop[4]) {
    if (!text) return false;
    char buf[64];
    if (std::strlen(text) >= sizeof buf) return false;
    std::strcpy(buf, text);
    char* p = buf;
    for (int i = 0; i < 4; ++i) {
        char* comma = i < 3 ? std::strchr(p, ',') : nullptr;
        if (i < 3 && !comma) return false;
        if (comma) *comma = '\0';
        long v;
        if (!read_whole_number(p, 0, 64, &v)) return false;
        crop[i] = static_cast<i32>(v);
        if (comma) p = comma + 1;
    }
    return true;
}

bool game_cli_option(void* ctx, const char* name, const char* value) {
    GameLayer* g = static_cast<GameLayer*>(ctx);
    if (std::strcmp(name, "--overscan") == 0) {
        i32 crop[4];
        if (!read_overscan(value, crop)) return false;
        std::memcpy(g->overscan, crop, sizeof crop);
        g->overscan_given = 1;
        return true;
    }
    if (std::strcmp(name, "--present-rate") == 0) {
        long v;
        if (!read_whole_number(value, 0, 1000, &v)) return false;
        g->present_rate = static_cast<i32>(v);
        g->present_rate_given = 1;
        return true;
    }
    return false;
}

const GameCliOption game_cli_options[] = {
    {"--overscan", 1, "T,B,L,R: crop this many pixels for this run"},
    {"--present-rate", 1, "N: pictures per second, e.g. 120 or 180 (0: one per frame)"},
};

const GameModuleInterface game_module = {
    &game_layer,
    nullptr,  // picture
    nullptr,  // get_view_mode
    nullptr,  // set_view_mode
    nullptr,  // power_on
    nullptr,  // frame_begin
    nullptr,  // frame_end
    game_cli_options,
    sizeof game_cli_options / sizeof game_cli_options[0],
    game_cli_option,
    nullptr,  // input
    nullptr,  // controller_event
    0,        // audio_rate: the caller's default
    nullptr,  // audio_filter
    nullptr,  // state_loaded
};

}  // namespace

const GameModuleInterface* game_module_interface() { return &game_module; }
