// The game's options: the module record, the menu rows with their get, set and
// greyed answers, the [Game] keys through config.ini's reader and writer, the
// command-line options (live copy only, their value rules and the start's
// refusal), the log options, and the power-on and state-loaded hooks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "game/game_module.h"
#include "game/options.h"
#include "host/game_module.h"
#include "tests/support/scratch_dir.h"
#include "window/settings.h"

namespace {

namespace fs = std::filesystem;

// The game build's module, installed as the program's entry installs it: the
// command-line and config.ini paths below reach the options through it.
const bool kGameModuleInstalled = (game_module_install(game_module_interface()), true);

// Finds a menu row by its key, so the tests do not depend on the table's order. A key not in the
// table records a test failure and gives null; ADD_FAILURE does not stop the test, so the caller
// goes on with that null.
const RuntimeMenuItem* row(const char* key) {
    for (u64 i = 0; i < game_option_row_count; ++i)
        if (std::strcmp(GameOptionTable[i].key, key) == 0) return &GameOptionTable[i];
    ADD_FAILURE() << "no row " << key;
    return nullptr;
}

// Reads a row's value through the same call the menu record names as its get. The start value -99
// lies below the minimum of 0 that TheNineRows expects of the rows, so a get that fails without
// writing cannot pass for a real value.
i32 get(const char* key) {
    i32 v = -99;
    EXPECT_TRUE(game_option_get(nullptr, row(key), &v)) << key;
    return v;
}

// Returns the whole file as text. A file that cannot be opened gives an empty string, not a
// failure.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using Scratch = kt::ScratchDir;

// The options, the module state and the game layer are globals shared by the tests in this
// process, so the options and the module are reset both before and after each test. The game
// layer's fields are not reset here by name; tests that depend on them set them first.
class GameOptions : public testing::Test {
protected:
    void SetUp() override {
        game_options_reset();
        game_module_override(nullptr);
        game_module_reset();
    }
    void TearDown() override {
        game_options_reset();
        game_module_reset();
    }
    // The two copies of the options: live is what this run uses, configured is what config.ini
    // gets when it is written. Menu and config.ini change both, the command line changes live
    // alone.
    const GameOptionValues& live() { return game_options.live; }
    const GameOptionValues& configured() { return game_options.configured; }
};

// Pins the record through which the host reaches the game. A null member here is a hook the game
// does not supply, so adding one means changing this test too. The present rate of 0 is its value
// after the reset options, not a constant: later tests see it follow the live rate.
TEST_F(GameOptions, TheModuleRecord) {
    const GameModuleInterface* m = game_module_interface();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ctx, nullptr);
    EXPECT_EQ(m->menu_options, GameOptionTable);
    EXPECT_EQ(m->menu_option_count, 9u);
    ASSERT_NE(m->menu_option_ops, nullptr);
    EXPECT_EQ(m->menu_option_ops->get, game_option_get);
    EXPECT_EQ(m->menu_option_ops->set, game_option_set);
    EXPECT_EQ(m->menu_option_ops->activate, nullptr);
    EXPECT_EQ(m->menu_option_ops->enabled, game_option_enabled);
    EXPECT_EQ(m->config_read, game_config_read);
    EXPECT_EQ(m->config_write, game_config_write);
    EXPECT_EQ(m->power_on, game_power_on);
    EXPECT_EQ(m->state_loaded, game_state_loaded);
    EXPECT_EQ(m->set_phase, game_set_phase);
    EXPECT_EQ(m->cli_option, game_cli_option);
    EXPECT_EQ(m->cli_option_count, 14u);
    // Even the on/off options take a value, so they are passed as "--plain 1", not as a bare
    // "--plain".
    for (u64 i = 0; i < m->cli_option_count; ++i) EXPECT_EQ(m->cli_options[i].takes_value, 1) << i;
    EXPECT_EQ(m->view_mode_flags, 0);
    EXPECT_EQ(m->get_view_mode, nullptr);
    EXPECT_EQ(m->set_view_mode, nullptr);
    EXPECT_EQ(m->register_tcp_commands, nullptr);
    EXPECT_EQ(m->default_bindings, nullptr);
    EXPECT_EQ(m->ui_wants_input, nullptr);
    EXPECT_EQ(m->ui_frame, nullptr);
    EXPECT_EQ(m->audio_rate, 0u);
    EXPECT_EQ(m->present_rate, 0);
    EXPECT_EQ(m->emu_thread_ok, 0);
}

TEST_F(GameOptions, TheNineRows) {
    struct Row {
        const char* key;
        const char* page;
        const char* label;
        int kind, max;
        std::vector<std::string> choices;
    };
    // Two shapes of row: kind 2 has a list of choices and a max that is the last index (four
    // rates, max 3), kind 0 is a switch with max 1 and no choices. The rows are compared by
    // position, so the order of the menu is pinned as well.
    const Row rows[] = {
        {"kv1.rate", "Smooth motion", "Pictures per second", 2, 3, {"60 (off)", "120", "180", "240"}},
        {"kv1.ease", "Smooth motion", "Camera easing", 2, 2, {"Quick", "Gentle", "Softest"}},
        {"kv1.glide", "Smooth motion", "Character glide", 0, 1, {}},
        {"kv1.shots", "Smooth motion", "Steady shots", 0, 1, {}},
        {"kv1.thread", "Smooth motion", "Second core", 0, 1, {}},
        {"kv1.shake", "Picture", "Screen shake", 0, 1, {}},
        {"kv1.unlimit", "Picture", "No sprite flicker", 0, 1, {}},
        {"kv1.order", "Picture", "Overlapping sprites", 2, 1, {"Game's order", "Lower on screen in front"}},
        {"kv1.crop", "Picture", "Edge crop", 2, 3, {"Off", "Standard", "More", "Custom (config.ini)"}},
    };
    for (int i = 0; i < 9; ++i) {
        const RuntimeMenuItem& r = GameOptionTable[i];
        const Row& w = rows[i];
        EXPECT_STREQ(r.key, w.key);
        EXPECT_STREQ(r.page, w.page);
        EXPECT_STREQ(r.label, w.label);
        EXPECT_EQ(r.kind, w.kind);
        EXPECT_EQ(r.min, 0);
        EXPECT_EQ(r.max, w.max);
        EXPECT_EQ(r.step, 1);
        // An assert, not an expect: the next loop indexes the row's choices by the expected count
        // and would run past a shorter list.
        ASSERT_EQ(r.choice_count, w.choices.size()) << w.key;
        for (size_t c = 0; c < w.choices.size(); ++c) EXPECT_EQ(w.choices[c], r.choices[c]) << w.key;
        ASSERT_NE(r.help, nullptr);
        // The rate row alone maps its choices to other values: the choice at index 1 stands for
        // 120, and "60 (off)" for 0. In the other rows with choices the index is itself the value,
        // hence no table of values.
        if (i == 0) {
            ASSERT_NE(r.choice_values, nullptr);
            EXPECT_EQ(std::vector<i32>(r.choice_values, r.choice_values + 4), (std::vector<i32>{0, 120, 180, 240}));
        } else {
            EXPECT_EQ(r.choice_values, nullptr) << w.key;
        }
    }
    EXPECT_STREQ(row("kv1.crop")->help,
                 "Hides the screen edges where the NES draws scrolling garbage. Standard: 8 pixels.");
}

// Set accepts a value out of range and brings it into range: easing 7 becomes 2 and -1 becomes 0,
// while a switch turns any non-zero value, even -3, into 1. A rate of 5000 is stored as 1000,
// which is none of the choices, so it reads back as 0. Crop differs: 3 and -1 are refused.
TEST_F(GameOptions, GetAndSet) {
    struct Case {
        const char* key;
        i32 set;
        bool ok;
        i32 read;
    };
    // clang-format off
    const Case cases[] = {
        {"kv1.rate", 120, true, 120},   {"kv1.rate", 5000, true, 0},   {"kv1.rate", -5, true, 0},
        {"kv1.rate", 240, true, 240},   {"kv1.ease", 7, true, 2},      {"kv1.ease", -1, true, 0},
        {"kv1.glide", 5, true, 1},      {"kv1.glide", 0, true, 0},     {"kv1.shots", -3, true, 1},
        {"kv1.thread", 0, true, 0},     {"kv1.shake", 1, true, 1},     {"kv1.unlimit", 0, true, 0},
        {"kv1.order", 9, true, 1},      {"kv1.order", -9, true, 0},    {"kv1.crop", 0, true, 0},
        {"kv1.crop", 2, true, 2},       {"kv1.crop", 3, false, 2},     {"kv1.crop", -1, false, 2},
        {"kv1.crop", 1, true, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The cases run in order with no reset between them. The refused crops 3 and -1 read back
        // 2 because the case before them set 2, so moving those lines changes what must be
        // expected.
        EXPECT_EQ(game_option_set(nullptr, row(c.key), c.set), c.ok) << c.key << " " << c.set;
        EXPECT_EQ(get(c.key), c.read) << c.key << " " << c.set;
    }
    // The menu writes both copies; the rate reaches the record as well.
    game_option_set(nullptr, row("kv1.rate"), 5000);
    EXPECT_EQ(configured().PresentRate, 1000);
    EXPECT_EQ(live().PresentRate, 1000);
    EXPECT_EQ(game_module_interface()->present_rate, 1000);
    // Left by the last case above, which set the crop to 1: the Standard preset of 8 pixels on a
    // side.
    EXPECT_EQ(configured().OverscanRight, 8);

    // A copy of the rate row that differs only in its key. It is refused, which shows that the key
    // decides which option is meant. An unknown key, a null key and a null row all fail without
    // touching the output, so v is still 5 at the end.
    RuntimeMenuItem other = *row("kv1.rate");
    other.key = "kv1.other";
    i32 v = 5;
    EXPECT_FALSE(game_option_get(nullptr, &other, &v));
    EXPECT_FALSE(game_option_set(nullptr, &other, 1));
    other.key = nullptr;
    EXPECT_FALSE(game_option_get(nullptr, &other, &v));
    EXPECT_FALSE(game_option_get(nullptr, nullptr, &v));
    EXPECT_EQ(v, 5);
}

TEST_F(GameOptions, RatesOutsideTheChoicesReadAsOffAndStayInForce) {
    EXPECT_TRUE(game_config_read(nullptr, "PresentRate", "100"));
    // 100 is not among 0, 120, 180 and 240, so the menu shows off, yet the live value and the
    // module record keep 100. Reading a row must therefore not write the shown value back.
    EXPECT_EQ(get("kv1.rate"), 0);
    EXPECT_EQ(live().PresentRate, 100);
    EXPECT_EQ(game_module_interface()->present_rate, 100);
    EXPECT_TRUE(game_option_enabled(nullptr, row("kv1.glide"))) << "100 is above 60";
}

// The crop row has no field of its own; its value is worked out from the four sides. Sides all 0,
// all 8 or all 12 give 0, 1 or 2. One side that differs (8, 8, 8, 12) or an equal set that is no
// preset (all 4) gives 3, Custom.
TEST_F(GameOptions, CropsReadBackAsPresetOrCustom) {
    struct Case {
        const char* t;
        const char* b;
        const char* l;
        const char* r;
        i32 read;
    };
    const Case cases[] = {{"0", "0", "0", "0", 0},  {"8", "8", "8", "8", 1}, {"12", "12", "12", "12", 2},
                          {"8", "8", "8", "12", 3}, {"4", "4", "4", "4", 3}, {"99", "64", "64", "64", 3}};
    for (const Case& c : cases) {
        game_config_read(nullptr, "OverscanTop", c.t);
        game_config_read(nullptr, "OverscanBottom", c.b);
        game_config_read(nullptr, "OverscanLeft", c.l);
        game_config_read(nullptr, "OverscanRight", c.r);
        EXPECT_EQ(get("kv1.crop"), c.read) << c.t << "," << c.b << "," << c.l << "," << c.r;
    }
    EXPECT_EQ(live().OverscanTop, 64) << "clamped";
    // Custom can be read but not chosen: it names no sizes to store, so a set to 3 must leave the
    // sides as config.ini gave them.
    EXPECT_FALSE(game_option_set(nullptr, row("kv1.crop"), 3));
    EXPECT_EQ(live().OverscanTop, 64) << "Custom is refused and changes nothing";
    EXPECT_EQ(configured().OverscanTop, 64);
}

// The first three fields are what is set, the others whether each row can be used. Sprite order
// needs the sprite limit lifted and ignores the rate. Glide, second core and easing need a rate
// above 60, so 60 greys them and 61 does not. Steady shots needs that and glide as well: at rate
// 120 with glide 0 it alone of the motion rows stays grey.
TEST_F(GameOptions, GreyedRows) {
    struct Case {
        i32 rate, glide, unlimit;
        bool order, glide_row, thread, ease, shots;
    };
    const Case cases[] = {
        {0, 1, 1, true, false, false, false, false},
        {60, 1, 1, true, false, false, false, false},
        {61, 1, 0, false, true, true, true, true},
        {120, 0, 1, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        // All three inputs are set in each case, since nothing is reset between cases and a value
        // left from the one before would decide the answer.
        game_option_set(nullptr, row("kv1.glide"), c.glide);
        game_option_set(nullptr, row("kv1.unlimit"), c.unlimit);
        game_config_read(nullptr, "PresentRate", std::to_string(c.rate).c_str());
        EXPECT_EQ(game_option_enabled(nullptr, row("kv1.order")), c.order) << c.rate;
        EXPECT_EQ(game_option_enabled(nullptr, row("kv1.glide")), c.glide_row) << c.rate;
        EXPECT_EQ(game_option_enabled(nullptr, row("kv1.thread")), c.thread) << c.rate;
        EXPECT_EQ(game_option_enabled(nullptr, row("kv1.ease")), c.ease) << c.rate;
        EXPECT_EQ(game_option_enabled(nullptr, row("kv1.shots")), c.shots) << c.rate;
        for (const char* k : {"kv1.rate", "kv1.shake", "kv1.unlimit", "kv1.crop"})
            EXPECT_TRUE(game_option_enabled(nullptr, row(k))) << k;
    }
    // A null row counts as enabled, whereas game_option_get refuses one.
    EXPECT_TRUE(game_option_enabled(nullptr, nullptr));
}

// A copy_frame of -1 marks the kept frame copy as unusable, the same mark that power-on and a
// state load leave. Options that change the picture must set it; glide, easing and the second core
// leave the copy in place.
TEST_F(GameOptions, PictureOptionsInvalidateTheFrameCopy) {
    struct Case {
        const char* key;
        bool invalidates;
    };
    const Case cases[] = {{"kv1.rate", true},   {"kv1.unlimit", true}, {"kv1.shake", true},  {"kv1.order", true},
                          {"kv1.glide", false}, {"kv1.ease", false},   {"kv1.thread", false}};
    for (const Case& c : cases) {
        // Set again for each case, because a case that invalidates leaves -1 behind and would hide
        // what the next one does. 7 merely stands for some valid frame.
        game_layer.copy_frame = 7;
        game_option_set(nullptr, row(c.key), 1);
        EXPECT_EQ(game_layer.copy_frame, c.invalidates ? -1 : 7) << c.key;
    }
}

// Follows the [Game] keys on the full round: file to reader, reader to both copies, a command-line
// change on top, then configured values back to the file. The input mixes values to clamp (rate
// 5000 to 1000, scale 0 to 1, easing -3 to 0), one that is no number, and keys left out so that
// the writer has to add them.
TEST_F(GameOptions, GameSectionThroughConfigIni) {
    Scratch s;
    const std::string ini = s.file("config.ini");
    {
        std::ofstream out(ini);
        out << "[Game]\nPresentRate = 5000\nPresentScale = 0\nCameraEasing = -3\nNoSpriteLimit = 7\n"
               "SpriteOrder = 0\nOverscanLeft = 1x\nOverscanTop = 12\nEmuThread = 0\n";
    }
    RuntimeSettings settings;
    runtime_settings_reset(&settings);
    std::FILE* messages = std::tmpfile();
    ASSERT_NE(messages, nullptr);
    ASSERT_TRUE(config_ini_read(&settings, ini.c_str(), messages, game_config_callbacks()));
    // The reader has just written to this stream; C requires a repositioning call before the same
    // stream is read.
    std::rewind(messages);
    // One byte fewer than the array is read below, which leaves room for the terminator that makes
    // it a string.
    char text[1024] = "";
    size_t n = std::fread(text, 1, sizeof text - 1, messages);
    text[n] = '\0';
    std::fclose(messages);

    EXPECT_EQ(configured().PresentRate, 1000);
    EXPECT_EQ(configured().PresentScale, 1);
    EXPECT_EQ(configured().CameraEasing, 0);
    EXPECT_EQ(configured().NoSpriteLimit, 1);
    EXPECT_EQ(configured().SpriteOrder, 0);
    EXPECT_EQ(configured().OverscanTop, 12);
    EXPECT_EQ(configured().OverscanLeft, 8) << "a value that is no number keeps the field";
    EXPECT_EQ(live().PresentRate, 1000);
    EXPECT_EQ(live().OverscanTop, 12);
    EXPECT_EQ(game_module_interface()->present_rate, 1000);
    EXPECT_NE(std::string(text).find("cannot read OverscanLeft = 1x"), std::string::npos) << text;
    EXPECT_EQ(std::string(text).find("PresentRate"), std::string::npos) << "out of range is clamped quietly";

    // The command line changes only this run.
    ASSERT_TRUE(game_cli_option(nullptr, "--present-rate", "120"));
    EXPECT_EQ(live().PresentRate, 120);
    EXPECT_EQ(game_module_interface()->present_rate, 120);
    // The live rate is 120 at this point and the configured one 1000. The file must get 1000, or a
    // rate given for one run would become permanent.
    ASSERT_TRUE(config_ini_write(&settings, ini.c_str(), game_config_callbacks()));
    // The game's keys take the configured values where the file had them (the
    // value that could not be read stays as written), the others follow.
    const std::string written = slurp(ini);
    // One unbroken text from the [Game] heading to the next section, so a key that is missing,
    // extra or out of place makes the search fail. Keys the file already had keep their order;
    // those it lacked, from ViewMode on, come after them.
    const std::string game_keys =
        "[Game]\nPresentRate = 1000\nPresentScale = 1\nCameraEasing = 0\nNoSpriteLimit = 1\nSpriteOrder = 0\n"
        "OverscanLeft = 1x\nOverscanTop = 12\nEmuThread = 0\nViewMode = 0\nOverscanBottom = 8\nOverscanRight = 8\n"
        "CharGlide = 1\nSteadyShots = 0\nScreenShake = 0\n[Display]\n";
    EXPECT_NE(written.find(game_keys), std::string::npos) << written;
}

// The whole text must be a number: an empty value, "2 " with a trailing space and null are refused
// and keep the default 1. A number too large to hold is still a number and clamps to 2. Key names
// match in any case, and an unknown key returns true whatever its value and stores nothing here.
TEST_F(GameOptions, ConfigReadTakesWholeNumbersOnly) {
    struct Case {
        const char* key;
        const char* value;
        bool taken;
        i32 stored;  // CameraEasing afterwards (starts at 1)
    };
    const Case cases[] = {
        {"CameraEasing", "2", true, 2},  {"CameraEasing", "", false, 1},
        {"CameraEasing", "x", false, 1}, {"CameraEasing", "2 ", false, 1},
        {"cameraeasing", "0", true, 0},  {"CameraEasing", "99999999999999999999", true, 2},
        {"Unknown", "x", true, 1},       {"CameraEasing", nullptr, false, 1},
    };
    for (const Case& c : cases) {
        // Back to the defaults for each case, so a stored value of 1 means that the case changed
        // nothing.
        game_options_reset();
        EXPECT_EQ(game_config_read(nullptr, c.key, c.value), c.taken) << c.key << "=" << (c.value ? c.value : "null");
        EXPECT_EQ(configured().CameraEasing, c.stored) << c.key << "=" << (c.value ? c.value : "null");
        EXPECT_EQ(live().CameraEasing, c.stored);
    }
}

// Stricter than config.ini and the menu: a value out of range is refused, not clamped, so 1001
// fails here where config.ini turns 5000 into 1000. Signs and spaces are refused too, even in
// "-0", whose value would fit. The crop takes exactly four numbers from 0 to 64 parted by single
// commas.
TEST_F(GameOptions, CommandLineValues) {
    struct Case {
        const char* name;
        const char* value;
        bool ok;
    };
    // clang-format off
    const Case cases[] = {
        {"--overscan", "0,0,0,0", true},     {"--overscan", "8,8,64,0", true},    {"--overscan", "1,2,3", false},
        {"--overscan", "1,2,3,4a", false},   {"--overscan", "1,2,3,65", false},   {"--overscan", "-1,2,3,4", false},
        {"--overscan", "1,,3,4", false},     {"--overscan", "1,2,3,4,", false},   {"--overscan", " 1,2,3,4", false},
        {"--present-rate", "0", true},       {"--present-rate", "1000", true},    {"--present-rate", "1001", false},
        {"--present-rate", "-5", false},     {"--present-rate", "", false},       {"--present-rate", "12x", false},
        {"--present-rate", nullptr, false},  {"--present-scale", "1", true},      {"--present-scale", "6", true},
        {"--present-scale", "0", false},     {"--present-scale", "7", false},     {"--no-sprite-limit", "0", true},
        {"--no-sprite-limit", "2", false},   {"--sprite-order", "1", true},       {"--screen-shake", "1", true},
        {"--emu-thread", "0", true},         {"--char-glide", "1", true},         {"--steady-shots", "1", true},
        {"--steady-shots", "-0", false},     {"--camera-easing", "2", true},      {"--camera-easing", "3", false},
        {"--plain", "1", true},              {"--plain", "2", false},             {"--plain", " 1", false},
        {"--nothing", "1", false},           {"--present-rate", "99999999999999999999", false},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(game_cli_option(nullptr, c.name, c.value), c.ok) << c.name << " " << (c.value ? c.value : "null");

    // Drops what the accepted cases above left in the live copy, so the values checked below come
    // from these three options alone.
    game_options_reset();
    ASSERT_TRUE(game_cli_option(nullptr, "--overscan", "1,2,3,4"));
    ASSERT_TRUE(game_cli_option(nullptr, "--camera-easing", "2"));
    ASSERT_TRUE(game_cli_option(nullptr, "--plain", "1"));
    EXPECT_EQ(live().OverscanTop, 1);
    EXPECT_EQ(live().OverscanRight, 4);
    EXPECT_EQ(live().CameraEasing, 2);
    EXPECT_EQ(live().Plain, 1);
    // The configured copy still holds the defaults, 8 and 1.
    EXPECT_EQ(configured().OverscanTop, 8);
    EXPECT_EQ(configured().CameraEasing, 1);
}

// Matching an option and judging its value are separate steps: game_option_match accepts even a
// bad value without an error, and game_module_start is where it is refused with a message. In the
// second case a good option comes first, and the message names just the bad one.
TEST_F(GameOptions, RefusedValueEndsTheStart) {
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    const Case cases[] = {
        {{"--present-rate", "1001"}, "--present-rate: invalid value 1001\n"},
        {{"--camera-easing", "1", "--overscan", "1,2,3"}, "--overscan: invalid value 1,2,3\n"},
        {{"--plain", ""}, "--plain: invalid value \n"},
    };
    for (const Case& c : cases) {
        game_module_reset();
        // A copy, because argv needs writable characters and the case is const. The pointers stay
        // good as long as this vector is not changed.
        std::vector<std::string> words = c.words;
        std::vector<char*> argv = {const_cast<char*>("prog")};
        for (std::string& w : words) argv.push_back(w.data());
        const int argc = static_cast<int>(argv.size());
        // The match moves i on to the option's value and the loop's own step then passes it. Were
        // i left on the option, the next round would offer "1001" as an option and the assert
        // would fail.
        for (int i = 1; i < argc; ++i) {
            bool error = false;
            ASSERT_TRUE(game_option_match(argc, argv.data(), &i, &error)) << argv[i];
            ASSERT_FALSE(error);
        }
        // Capture begins after the matching, so the text compared is what the start itself prints.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(game_module_start());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
}

#ifdef KESTROVA_DEMO_CART
// The same refusal seen from the program's entry, run in this process: exit code 2 and the message
// for a bad value, 0 and no such message for a good one.
TEST_F(GameOptions, TheRuntimeExitsTwoOnARefusedValue) {
    struct Case {
        const char* option;
        const char* value;
        int code;
    };
    const Case cases[] = {{"--present-rate", "1001", 2}, {"--sprite-order", "x", 2}, {"--present-rate", "120", 0}};
    for (const Case& c : cases) {
        std::vector<std::string> words = {"kestrova-interp", KESTROVA_DEMO_CART, "--frames", "1",
                                          "--no-save",       c.option,           c.value};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        // A closing null as in the argv of a real main; the count passed below leaves it out.
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = runtime_main(static_cast<int>(words.size()), argv.data());
        // Text still buffered has to reach the captured stream before the capture ends, or it
        // would come out in the test's own output.
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.code) << c.option << " " << c.value << ": " << err;
        const std::string refusal = std::string(c.option) + ": invalid value " + c.value + "\n";
        EXPECT_EQ(err.find(refusal) != std::string::npos, c.code == 2) << err;
    }
    // Since the run shares this process, its live options can still be read here. This relies on
    // the accepted rate of 120 being the last case.
    EXPECT_EQ(live().PresentRate, 120);
    game_module_reset();
}
#endif

// Each log opens as soon as its option is taken, and the scroll log also records power-on and
// state loads. The steps below build up that one file, so their order is the order of the lines
// expected at the end.
TEST_F(GameOptions, LogOptionsOpenTheirFiles) {
    Scratch s;
    const std::string scroll = s.file("scroll.log"), ppu = s.file("ppu.log"), oam = s.file("oam.log");
    ASSERT_TRUE(game_cli_option(nullptr, "--scroll-log", scroll.c_str()));
    ASSERT_TRUE(game_cli_option(nullptr, "--ppu-log", ppu.c_str()));
    ASSERT_TRUE(game_cli_option(nullptr, "--oam-log", oam.c_str()));
    ASSERT_NE(game_layer.scroll_log, nullptr);
    // Kept to show that a failed open leaves this very stream in use, not one opened anew.
    std::FILE* before = game_layer.scroll_log;

    // A path that cannot be opened says why and keeps the log that was open.
    const std::string bad = s.file("missing/dir/scroll.log");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(game_cli_option(nullptr, "--scroll-log", bad.c_str()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, bad + ": " + std::strerror(ENOENT) + "\n");
    EXPECT_EQ(game_layer.scroll_log, before);
    EXPECT_FALSE(game_cli_option(nullptr, "--oam-log", ""));

    // Values other than the reset ones, so that each hook's effect shows: power-on must bring the
    // frame back to 0, and the load must drop the copy and the phase but keep frame 17, which its
    // log line then names.
    game_layer.frame = 41;
    game_power_on(nullptr);
    EXPECT_EQ(game_layer.frame, 0);
    game_layer.frame = 17;
    game_layer.copy_frame = 16;
    game_set_phase(nullptr, 0.5);
    game_state_loaded(nullptr);
    EXPECT_EQ(game_layer.frame, 17) << "a state load keeps the counter";
    EXPECT_EQ(game_layer.copy_frame, -1);
    EXPECT_EQ(game_layer.phase, 0.0);
    // Closing writes out what the streams still buffer; the files are read only after that.
    game_logs_close();

    // The heading from the opening, then one line for each hook in the order called. The refused
    // path added nothing.
    EXPECT_EQ(slurp(scroll),
              "# frame  sprites  busiestLine  bands  line:scrollX,scrollY ... (line:off = background off)\n"
              "# power on\n# state loaded at frame 17\n");
    // The PPU log gets its heading on opening and no line from the hooks, and the OAM log has not
    // even a heading, so it stays empty.
    EXPECT_EQ(slurp(ppu),
              "# frame pal <32 bytes> chr <8 x 1KB checksums> lines <y:[Bb][Ss][Tt]mask> (B/S = $1000 table, T = "
              "8x16)\n");
    EXPECT_EQ(slurp(oam), "");

    // Opening again truncates.
    ASSERT_TRUE(game_cli_option(nullptr, "--scroll-log", scroll.c_str()));
    game_logs_close();
    // The power-on and state lines of the first opening are gone and the heading stands once, as
    // it would not if the file were appended to.
    EXPECT_EQ(slurp(scroll),
              "# frame  sprites  busiestLine  bands  line:scrollX,scrollY ... (line:off = background off)\n");
}

// Both hooks must work with no log option given. They part on the frame counter: a state load
// keeps 9, power-on sets 0. Both mark the frame copy unusable.
TEST_F(GameOptions, PowerOnAndStateLoadedWithoutLogs) {
    game_layer.frame = 9;
    game_layer.copy_frame = 9;
    game_set_phase(nullptr, 0.25);
    EXPECT_EQ(game_layer.phase, 0.25);
    game_state_loaded(nullptr);
    EXPECT_EQ(game_layer.frame, 9);
    EXPECT_EQ(game_layer.copy_frame, -1);
    // The load has already left -1, so a valid frame is put back to show that power-on invalidates
    // the copy by itself.
    game_layer.copy_frame = 9;
    game_power_on(nullptr);
    EXPECT_EQ(game_layer.frame, 0);
    EXPECT_EQ(game_layer.copy_frame, -1);
    EXPECT_EQ(game_layer.phase, 0.0);
}

}  // namespace
