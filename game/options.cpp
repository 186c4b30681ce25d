// The game's options behind the menu rows, config.ini's [Game] section and the
// command line: ranges, the crop presets, which rows are greyed, and the logs the
// command line opens.
#include "game/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/bounded.h"
#include "game/analysis.h"
#include "game/compositor.h"
#include "game/game_module.h"

namespace {

// Holds every option twice, as a configured copy and a live copy. The menu and config.ini write
// both copies, the command line writes only the live one, and saving reads only the configured
// one, so a command-line value lasts for the run and is not saved. The menu shows the live copy.
// Config.ini has to be read before the command line is applied, because each key it stores
// overwrites the live value too. The picture rate has a third home in the module record, so each
// change of the live rate must be passed on there.
constexpr GameOptionValues kDefaults = {};

const char* const kRateChoices[] = {"60 (off)", "120", "180", "240"};
// Runs parallel to kRateChoices, so the rate row deals in the rates themselves, not in positions:
// "180" is 180, not 2. The two arrays must keep the same length and order.
const i32 kRateValues[] = {0, 120, 180, 240};
const char* const kEaseChoices[] = {"Quick", "Gentle", "Softest"};
const char* const kOrderChoices[] = {"Game's order", "Lower on screen in front"};
// The positions are the numbers game_option_get reports for the crop row. The last one can be
// reported but not chosen, since game_option_set takes only 0 to 2.
const char* const kCropChoices[] = {"Off", "Standard", "More", "Custom (config.ini)"};

constexpr const char* kSmooth = "Smooth motion";
constexpr const char* kPicture = "Picture";

const char* const kScrollHeader =
    "# frame  sprites  busiestLine  bands  line:scrollX,scrollY ... (line:off = background off)\n";
const char* const kPpuHeader =
    "# frame pal <32 bytes> chr <8 x 1KB checksums> lines <y:[Bb][Ss][Tt]mask> (B/S = $1000 table, T = 8x16)\n";

// Matches by exact text, and a null row or a row without a key matches nothing, so callers need no
// null check of their own.
bool is(const RuntimeMenuItem* row, const char* key) { return row && row->key && std::strcmp(row->key, key) == 0; }

// Compares without regard to ASCII case, independent of the locale. Both pointers must be
// non-null.
bool same_key(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
    }
    // The loop stops at the first end of either text, so the keys are equal only if both ended
    // there: "PresentRat" against "PresentRate" compares the terminator with 'e' and fails.
    return *a == *b;
}

// Both copies of one option, as config.ini and the menu change them.
void store_both(i32 GameOptionValues::*field, i32 value) {
    game_options.configured.*field = value;
    game_options.live.*field = value;
}

// The window reads the rate from the module record, not from game_options, so the two are set
// together here. Changing the live field alone would leave the window at the old rate.
void set_live_rate(i32 rate) {
    game_options.live.PresentRate = rate;
    game_module_set_present_rate(rate);
}

// Base-10 text with nothing after it; a value beyond long reads as its limit.
bool read_number(const char* text, long* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtol sets errno only on failure, so an old ERANGE would otherwise survive a good parse and
    // make read_in_range refuse it.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // The first test catches text without digits, the second catches anything left over, such as
    // "120x".
    if (end == text || *end) return false;
    *out = v;
    return true;
}

// A command-line value: a complete number inside lo..hi; no range takes a sign.
bool read_in_range(const char* text, long lo, long hi, long* out) {
    // strtol would skip leading blanks and take a sign, so " 4" and "+4" are turned away here by
    // requiring a digit first.
    if (!text || !(*text >= '0' && *text <= '9')) return false;
    long v;
    // The order matters: v is set only once read_number succeeds, and errno then still holds the
    // result of its strtol call. A value out of range is refused, not clamped as in config.ini: a
    // scale of 7 fails.
    if (!read_number(text, &v) || errno == ERANGE || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Reads exactly four numbers of 0 to 64, separated by commas without blanks: "8,8,0,12" gives 8,
// 8, 0, 12. On failure crop may already hold the first numbers, so a caller must not use it then.
bool read_overscan(const char* text, i32 crop[4]) {
    if (!text) return false;
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        if (!(*p >= '0' && *p <= '9')) return false;
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(p, &end, 10);
        if (errno == ERANGE || v > 64) return false;
        crop[i] = static_cast<i32>(v);
        if (i < 3) {
            // The first three numbers need a comma after them, so "8,8,0" fails at the third,
            // where the text ends instead.
            if (*end != ',') return false;
            p = end + 1;
        } else if (*end) {
            // A fourth number followed by more text, such as a fifth value, refuses the whole
            // list.
            return false;
        }
    }
    return true;
}

// One row serves both directions: reading looks up the key and clamps to lo..hi, and writing
// prints the key and the configured value. A new row is therefore loaded and saved without further
// code.
struct ConfigKey {
    const char* key;
    i32 GameOptionValues::*field;
    i32 lo, hi;
};

// The order here is the order of the lines in the saved section. Plain has no row, so it can be
// set only for a run and is never saved.
const ConfigKey kConfigKeys[] = {
    {"OverscanTop", &GameOptionValues::OverscanTop, 0, 64},
    {"OverscanBottom", &GameOptionValues::OverscanBottom, 0, 64},
    {"OverscanLeft", &GameOptionValues::OverscanLeft, 0, 64},
    {"OverscanRight", &GameOptionValues::OverscanRight, 0, 64},
    {"NoSpriteLimit", &GameOptionValues::NoSpriteLimit, 0, 1},
    {"SpriteOrder", &GameOptionValues::SpriteOrder, 0, 1},
    {"PresentScale", &GameOptionValues::PresentScale, 1, 6},
    {"PresentRate", &GameOptionValues::PresentRate, 0, 1000},
    {"CharGlide", &GameOptionValues::CharGlide, 0, 1},
    {"SteadyShots", &GameOptionValues::SteadyShots, 0, 1},
    {"EmuThread", &GameOptionValues::EmuThread, 0, 1},
    {"ScreenShake", &GameOptionValues::ScreenShake, 0, 1},
    {"CameraEasing", &GameOptionValues::CameraEasing, 0, 2},
};

struct CliValue {
    const char* name;
    i32 GameOptionValues::*field;
    i32 lo, hi;
};

// Each name also has its help text in game_cli_options, and the two must be kept in step. The crop
// is missing here because its four numbers need read_overscan.
const CliValue kCliValues[] = {
    {"--no-sprite-limit", &GameOptionValues::NoSpriteLimit, 0, 1},
    {"--sprite-order", &GameOptionValues::SpriteOrder, 0, 1},
    {"--present-scale", &GameOptionValues::PresentScale, 1, 6},
    {"--present-rate", &GameOptionValues::PresentRate, 0, 1000},
    {"--screen-shake", &GameOptionValues::ScreenShake, 0, 1},
    {"--emu-thread", &GameOptionValues::EmuThread, 0, 1},
    {"--char-glide", &GameOptionValues::CharGlide, 0, 1},
    {"--steady-shots", &GameOptionValues::SteadyShots, 0, 1},
    {"--camera-easing", &GameOptionValues::CameraEasing, 0, 2},
    {"--plain", &GameOptionValues::Plain, 0, 1},
};

// Equal sides are what lets game_option_get recognise a preset afterwards.
void set_crop_both(i32 v) {
    store_both(&GameOptionValues::OverscanTop, v);
    store_both(&GameOptionValues::OverscanBottom, v);
    store_both(&GameOptionValues::OverscanLeft, v);
    store_both(&GameOptionValues::OverscanRight, v);
}

}  // namespace

GameOptions game_options = {kDefaults, kDefaults};

// The key text ties a row to its code. A new row needs a branch in both game_option_get and
// game_option_set, which otherwise answer false; game_option_enabled leaves unknown rows enabled.
const RuntimeMenuItem GameOptionTable[] = {
    {"kv1.rate", kSmooth, "Pictures per second",
     "Extra pictures between the NES's 60 frames: the scenery and the characters glide a fraction of a pixel in "
     "each. 240 or 180 suit a 240 Hz FreeSync/G-Sync monitor.",
     RUNTIME_MENU_CHOICE, 0, 3, 1, kRateChoices, 4, kRateValues},
    {"kv1.ease", kSmooth, "Camera easing",
     "How the scenery and the characters start and stop. Quick: at full speed at once, like the game. Gentle: speeds "
     "up and slows down over 6 frames (1/10 s), mellow on the fine fences. Softest: over 8 frames.",
     RUNTIME_MENU_CHOICE, 0, 2, 1, kEaseChoices, 3, nullptr},
    {"kv1.glide", kSmooth, "Character glide",
     "With 120/180/240 pictures per second, Orik and the enemies glide between the game's positions instead of "
     "hopping. Off: they stay where the game put them on screen.",
     RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"kv1.shots", kSmooth, "Steady shots",
     "For small sprites a game shows only every other frame (Contra's shots). Kestrova doesn't do this, so it is "
     "off. On: such a sprite missing for a frame is drawn where it would be. Needs Character glide.",
     RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"kv1.thread", kSmooth, "Second core",
     "Runs the next NES frame on a second CPU core while the in-between pictures are shown, so they are evenly "
     "spaced and none are skipped. Off: one core (pictures can only come after each frame).",
     RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"kv1.shake", kPicture, "Screen shake",
     "Some bosses shake the whole screen when they land or are hit. Off: the scenery holds still (the characters "
     "are never shaken by the game). On: as the game.",
     RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"kv1.unlimit", kPicture, "No sprite flicker",
     "Draws every sprite every frame instead of the NES's 8 per line, so Orik, the enemies and the bosses stop "
     "flickering.",
     RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"kv1.order", kPicture, "Overlapping sprites",
     "Which sprite is in front where two overlap (with No sprite flicker on).", RUNTIME_MENU_CHOICE, 0, 1, 1,
     kOrderChoices, 2, nullptr},
    {"kv1.crop", kPicture, "Edge crop",
     "Hides the screen edges where the NES draws scrolling garbage. Standard: 8 pixels.", RUNTIME_MENU_CHOICE, 0, 3, 1,
     kCropChoices, 4, nullptr},
};

const GameOptionOps game_option_ops = {nullptr, game_option_get, game_option_set, nullptr, game_option_enabled};

// The size is a compile-time constant, so it is in place before any run-time initialiser. The
// module record in game_module.cpp names it in its own initialiser and depends on that.
const u64 game_option_row_count = std::size(GameOptionTable);

// The logs are opened when the game starts, after the run's places were
// looked at (their role says so).
const GameCliOption game_cli_options[] = {
    {"--scroll-log", 1, "FILE: the screen's scroll bands and sprite counts every frame", FileRole::Written},
    {"--oam-log", 1, "FILE: the frame's 64 sprite entries (Y tile attr X, hex) every frame", FileRole::Written},
    {"--ppu-log", 1, "FILE: palette, CHR window checksums and per-line PPU changes every frame", FileRole::Written},
    {"--overscan", 1, "T,B,L,R: crop this many pixels for this run", FileRole::None},
    {"--no-sprite-limit", 1, "0|1: draw every sprite (no flicker) for this run", FileRole::None},
    {"--sprite-order", 1, "0|1: overlaps in the game's order / lower on screen in front", FileRole::None},
    {"--present-scale", 1, "K: picture scale 1-6 (default 4)", FileRole::None},
    {"--present-rate", 1, "N: pictures per second, e.g. 120 or 180 (0: one per frame)", FileRole::None},
    {"--screen-shake", 1, "0|1: hold the screen steady when the game shakes it / shake as the game", FileRole::None},
    {"--emu-thread", 1, "0|1: next frame on a second core during in-between pictures", FileRole::None},
    {"--char-glide", 1, "0|1: characters glide between frames (with --present-rate)", FileRole::None},
    {"--steady-shots", 1, "0|1: shots the game blinks are drawn every frame (with --char-glide)", FileRole::None},
    {"--camera-easing", 1, "0|1|2: Quick / Gentle / Softest starts and stops of the scenery", FileRole::None},
    {"--plain", 1, "0|1: 1 shows the engine's own picture (no crop, no redraw), for comparing", FileRole::None},
};
const u64 game_cli_option_count = std::size(game_cli_options);

void game_options_reset() {
    game_options.configured = kDefaults;
    game_options.live = kDefaults;
    // Assigning the whole structure does not go through set_live_rate, so the record's rate has to
    // be set separately.
    game_module_set_present_rate(kDefaults.PresentRate);
    game_logs_close();
    game_layer.frame = 0;
    game_layer.phase = 0.0;
    game_layer.copy_frame = -1;
    game_analysis_fresh_run();
    game_compositor_fresh_run();
}

bool game_option_get(void*, const RuntimeMenuItem* row, i32* out) {
    const GameOptionValues& v = game_options.live;
    i32 value;
    if (is(row, "kv1.rate")) {
        // A rate that is not one of the menu's choices shows as 0: with 144 from config.ini the
        // row reads "60 (off)" while the live rate stays 144.
        value = v.PresentRate == 120 || v.PresentRate == 180 || v.PresentRate == 240 ? v.PresentRate : 0;
    } else if (is(row, "kv1.ease")) {
        value = v.CameraEasing;
    } else if (is(row, "kv1.glide")) {
        value = v.CharGlide;
    } else if (is(row, "kv1.shots")) {
        value = v.SteadyShots;
    } else if (is(row, "kv1.thread")) {
        value = v.EmuThread;
    } else if (is(row, "kv1.shake")) {
        value = v.ScreenShake;
    } else if (is(row, "kv1.unlimit")) {
        value = v.NoSpriteLimit;
    } else if (is(row, "kv1.order")) {
        value = v.SpriteOrder;
    } else if (is(row, "kv1.crop")) {
        const i32 t = v.OverscanTop;
        const bool same = v.OverscanBottom == t && v.OverscanLeft == t && v.OverscanRight == t;
        // Four sides of 8 give 1 and four of 12 give 2. Unequal sides such as 8,8,0,0, or an equal
        // crop without a preset such as 5, give 3.
        value = same && t == 0 ? 0 : same && t == 8 ? 1 : same && t == 12 ? 2 : 3;
    } else {
        return false;
    }
    // With a null out the call only tells whether the row is known.
    if (out) *out = value;
    return true;
}

// Returns false for an unknown row or a refused crop, with nothing changed. Other values are made
// to fit: switches turn any non-zero value into 1, and choices are clamped. Where the frame copy
// is invalidated, the next picture is not taken from a copy made under the old setting.
bool game_option_set(void*, const RuntimeMenuItem* row, i32 value) {
    const i32 flag = value != 0 ? 1 : 0;
    if (is(row, "kv1.unlimit")) {
        store_both(&GameOptionValues::NoSpriteLimit, flag);
        game_frame_copy_invalidate();
    } else if (is(row, "kv1.glide")) {
        store_both(&GameOptionValues::CharGlide, flag);
    } else if (is(row, "kv1.shots")) {
        store_both(&GameOptionValues::SteadyShots, flag);
    } else if (is(row, "kv1.thread")) {
        store_both(&GameOptionValues::EmuThread, flag);
    } else if (is(row, "kv1.shake")) {
        store_both(&GameOptionValues::ScreenShake, flag);
        game_frame_copy_invalidate();
    } else if (is(row, "kv1.rate")) {
        store_both(&GameOptionValues::PresentRate, cyc_clamp<i32>(value, 0, 1000));
        // Passes on the value as stored, after the clamp: a request for 5000 reaches the window as
        // 1000.
        set_live_rate(game_options.live.PresentRate);
        game_frame_copy_invalidate();
    } else if (is(row, "kv1.ease")) {
        store_both(&GameOptionValues::CameraEasing, cyc_clamp<i32>(value, 0, 2));
    } else if (is(row, "kv1.order")) {
        store_both(&GameOptionValues::SpriteOrder, cyc_clamp<i32>(value, 0, 1));
        game_frame_copy_invalidate();
    } else if (is(row, "kv1.crop")) {
        static const i32 presets[3] = {0, 8, 12};
        // Refuses the "Custom" choice, so the sides from config.ini stay as they are, and also
        // keeps the index inside presets.
        if (value < 0 || value > 2) return false;
        set_crop_both(presets[value]);
    } else {
        return false;
    }
    return true;
}

// Decides from the live values, so --present-rate 120 enables the motion rows for that run even
// when the saved rate is 0.
bool game_option_enabled(void*, const RuntimeMenuItem* row) {
    const GameOptionValues& v = game_options.live;
    if (is(row, "kv1.order")) return v.NoSpriteLimit != 0;
    // Rates up to 60 leave no room for pictures between the NES's frames, so at 60 these rows are
    // grey and at 120 they are not.
    if (is(row, "kv1.glide") || is(row, "kv1.thread") || is(row, "kv1.ease")) return v.PresentRate > 60;
    if (is(row, "kv1.shots")) return v.PresentRate > 60 && v.CharGlide != 0;
    return true;
}

// False means a known key with an unreadable value, which then keeps its old setting. An unknown
// or null key answers true and stores nothing.
bool game_config_read(void*, const char* key, const char* value) {
    if (!key) return true;
    bool taken = true;
    for (const ConfigKey& k : kConfigKeys) {
        if (!same_key(key, k.key)) continue;
        long v;
        if (!read_number(value, &v)) {
            taken = false;
            // Leaves the loop instead of returning, so that the crop copy below still runs.
            break;
        }
        // Any non-zero number counts as on for this key, so -1 gives 1, where the clamp would give
        // 0. For the others the nearest limit is stored: PresentRate = 5000 becomes 1000.
        const i32 stored = k.field == &GameOptionValues::NoSpriteLimit
                               ? (v != 0 ? 1 : 0)
                               : static_cast<i32>(cyc_clamp<long>(v, k.lo, k.hi));
        store_both(k.field, stored);
        // store_both has already set the live field; this call is for the module record.
        if (k.field == &GameOptionValues::PresentRate) set_live_rate(stored);
        break;
    }
    // Runs for every non-null key, matched or not, and brings the live crop back to the configured
    // one. A crop from --overscan therefore stands only if no key is read after it.
    game_options.live.OverscanTop = game_options.configured.OverscanTop;
    game_options.live.OverscanBottom = game_options.configured.OverscanBottom;
    game_options.live.OverscanLeft = game_options.configured.OverscanLeft;
    game_options.live.OverscanRight = game_options.configured.OverscanRight;
    return taken;
}

void game_config_write(void*, FILE* out) {
    if (!out) return;
    // Taking the configured copy keeps the overrides of this run out of the file: after
    // --present-rate 180 the line still carries the earlier rate, while a change made in the menu
    // is saved.
    const GameOptionValues& v = game_options.configured;
    for (const ConfigKey& k : kConfigKeys) std::fprintf(out, "%s = %d\n", k.key, v.*(k.field));
}

// An unknown option and a refused value both answer false, and in neither case do the options or
// an open log change.
bool game_cli_option(void*, const char* name, const char* value) {
    if (!name) return false;
    if (std::strcmp(name, "--scroll-log") == 0) return game_log_open(&game_layer.scroll_log, value, kScrollHeader);
    if (std::strcmp(name, "--oam-log") == 0) return game_log_open(&game_layer.oam_log, value, nullptr);
    if (std::strcmp(name, "--ppu-log") == 0) return game_log_open(&game_layer.ppu_log, value, kPpuHeader);
    if (std::strcmp(name, "--overscan") == 0) {
        // Parsed into a local array first, so a list that fails halfway leaves the live crop
        // untouched.
        i32 crop[4];
        if (!read_overscan(value, crop)) return false;
        game_options.live.OverscanTop = crop[0];
        game_options.live.OverscanBottom = crop[1];
        game_options.live.OverscanLeft = crop[2];
        game_options.live.OverscanRight = crop[3];
        return true;
    }
    for (const CliValue& c : kCliValues) {
        if (std::strcmp(name, c.name) != 0) continue;
        long v;
        if (!read_in_range(value, c.lo, c.hi, &v)) return false;
        // Only the live copy is written, which is what limits the option to this run.
        game_options.live.*(c.field) = static_cast<i32>(v);
        if (c.field == &GameOptionValues::PresentRate) set_live_rate(static_cast<i32>(v));
        return true;
    }
    return false;
}
