// The game module bridge with a recording stand-in module: options queued and
// applied in command-line order, refusals, hooks tested for absence, input words
// and the presenter's redraw counter around the hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/game_module.h"
#include "host/game_module.h"
#include "host/present/present.h"

namespace {

struct Recorder {
    std::vector<std::string> calls;
    // Makes record_option return false, but only after the call has been logged.
    bool refuse = false;
};

// A null value is logged as "(none)", which keeps an option without a value apart from one given
// an empty string.
bool record_option(void* ctx, const char* name, const char* value) {
    Recorder* r = static_cast<Recorder*>(ctx);
    r->calls.push_back(std::string(name) + "=" + (value ? value : "(none)"));
    return !r->refuse;
}

void record_power_on(void* ctx) { static_cast<Recorder*>(ctx)->calls.push_back("power_on"); }
void record_frame_end(void* ctx) { static_cast<Recorder*>(ctx)->calls.push_back("frame_end"); }
void swap_pads(void*, u8 pads[2]) {
    u8 t = pads[0];
    pads[0] = pads[1];
    pads[1] = t;
}

// The second field is the number of words an option takes after its name: "--speed" consumes one,
// "--fast" none. The null help text of "--fast" is deliberate input for the usage test. SetUp
// states the length, 2, by hand, so a new row must be counted there too.
const GameCliOption test_options[] = {
    {"--speed", 1, "N: speed", FileRole::None},
    {"--fast", 0, nullptr, FileRole::None},
};

class HostGameBridge : public testing::Test {
protected:
    // The record is zeroed first, so input, audio_rate and the other unset hooks count as absent.
    // Tests change module_ after this point and expect the bridge to see it through the pointer
    // given here.
    void SetUp() override {
        module_ = {};
        module_.ctx = &rec_;
        module_.cli_options = test_options;
        module_.cli_option_count = 2;
        module_.cli_option = record_option;
        module_.power_on = record_power_on;
        module_.frame_end = record_frame_end;
        game_module_override(&module_);
        game_module_reset();
    }
    // The override is removed while module_ still exists, because the bridge was given a pointer
    // into this fixture.
    void TearDown() override {
        game_module_override(nullptr);
        game_module_reset();
    }
    // Offers the words one by one as the command-line reader does.
    bool offer(std::vector<std::string> words, bool* error) {
        std::vector<char*> argv = {const_cast<char*>("prog")};
        for (std::string& w : words) argv.push_back(w.data());
        // argv already points into these strings. Moving the outer vector hands over its buffer,
        // so even short strings stored inline keep their addresses, and words_ then keeps them
        // alive after offer returns.
        words_.push_back(std::move(words));
        int argc = static_cast<int>(argv.size());
        *error = false;
        for (int i = 1; i < argc; ++i) {
            int index = i;
            // False means the word is no known option; true with *error set means the option is
            // known but its value is missing. A match moves index to the last word it used: for
            // "--speed 2" at 1, index becomes 2 and the loop goes on at 3.
            if (!game_option_match(argc, argv.data(), &index, error)) return false;
            if (*error) return true;
            i = index;
        }
        return true;
    }
    Recorder rec_;
    GameModuleInterface module_{};
    std::vector<std::vector<std::string>> words_;
};

TEST_F(HostGameBridge, OptionsQueueAndApplyInOrder) {
    bool error;
    ASSERT_TRUE(offer({"--speed", "2", "--fast", "--speed", "3"}, &error));
    EXPECT_FALSE(error);
    char text[256];
    size_t n = game_options_text(text, sizeof text);
    EXPECT_EQ(n, std::strlen(text));
    // The repeated "--speed" keeps both entries in their places; a later value does not replace an
    // earlier one in the queue.
    EXPECT_STREQ(text, "OPTION --speed 2\nOPTION --fast\nOPTION --speed 3\n");
    u64 before = present_change_count();
    ASSERT_TRUE(game_module_start());
    EXPECT_EQ(rec_.calls, (std::vector<std::string>{"--speed=2", "--fast=(none)", "--speed=3", "power_on"}));
    EXPECT_EQ(present_change_count(), before + 1);
}

TEST_F(HostGameBridge, TextStopsAtTheLastWholeLine) {
    bool error;
    ASSERT_TRUE(offer({"--speed", "2", "--fast"}, &error));
    // The first line takes 17 characters and the second 14, so 20 bytes hold the first and its
    // terminator but not both. The second is dropped whole rather than cut.
    char text[20];
    size_t n = game_options_text(text, sizeof text);
    EXPECT_STREQ(text, "OPTION --speed 2\n");
    EXPECT_EQ(n, 17u);
    EXPECT_EQ(game_options_text(text, 0), 0u);
}

TEST_F(HostGameBridge, MissingValueAndUnknownWords) {
    bool error;
    EXPECT_TRUE(offer({"--speed"}, &error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(offer({"--slow"}, &error));
}

TEST_F(HostGameBridge, RefusedValueStopsTheStart) {
    bool error;
    ASSERT_TRUE(offer({"--fast", "--speed", "9"}, &error));
    rec_.refuse = true;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(game_module_start());
    // Both queued options would be refused, yet one message appears: the start ends at the first
    // refusal. With a null value the message has nothing after "invalid value".
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "--fast: invalid value\n");

    // Empties the queue, so that the second start meets "--speed" first and not the refused
    // "--fast" again. rec_.refuse stays true.
    game_module_reset();
    ASSERT_TRUE(offer({"--speed", "9"}, &error));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(game_module_start());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "--speed: invalid value 9\n");
}

TEST_F(HostGameBridge, ModuleWithoutOptionHookRefusesQueuedOptions) {
    bool error;
    ASSERT_TRUE(offer({"--fast"}, &error));
    module_.cli_option = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(game_module_start());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "--fast: invalid value\n");
}

TEST_F(HostGameBridge, UsageListsTheOptions) {
    testing::internal::CaptureStdout();
    game_options_usage(stdout);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "       game options:\n         --speed VALUE  N: speed\n         --fast  \n");
}

TEST_F(HostGameBridge, InputHookAndInputWords) {
    u8 pads[2] = {0x81, 0x42};
    game_module_input(pads);
    EXPECT_EQ(pads[0], 0x81);  // no input hook: unchanged
    EXPECT_EQ(pads[1], 0x42);
    // Pads are numbered from 1, so pad 1 is pads[0].
    EXPECT_EQ(game_pad_get(1), 0x81);
    EXPECT_EQ(game_pad_get(2), 0x42);

    module_.input = swap_pads;
    game_module_input(pads);
    EXPECT_EQ(pads[0], 0x42);
    EXPECT_EQ(pads[1], 0x81);

    const u8 five[5] = {1, 2, 3, 4, 5};
    // Five values are offered but only pads 1 to 4 can be read back; 0 and 5 give 0.
    game_pads_set(five, 5);
    EXPECT_EQ(game_pad_get(4), 4);
    EXPECT_EQ(game_pad_get(0), 0);
    EXPECT_EQ(game_pad_get(5), 0);
    // A shorter set clears the rest: pad 2 held 2 from the call before and now reads 0.
    game_pads_set(five, 1);
    EXPECT_EQ(game_pad_get(2), 0);

    const u32 words[2] = {1, 3};
    ext_input_set(words, 2);
    EXPECT_EQ(ext_input_get(2), 3u);
    EXPECT_EQ(ext_input_get(3), 0u);
    EXPECT_EQ(ext_input_get(-1), 0u);
}

TEST_F(HostGameBridge, FrameEndAndStateLoadedMarkTheFrameChanged) {
    u64 before = present_change_count();
    game_module_frame_begin();  // no hook: nothing happens
    game_module_frame_end();
    game_module_state_loaded();  // no hook
    // The two marks come from frame_end and state_loaded, the latter even though its hook is
    // absent.
    EXPECT_EQ(present_change_count(), before + 2);
    EXPECT_EQ(rec_.calls, std::vector<std::string>{"frame_end"});
}

TEST_F(HostGameBridge, AudioRateFallsBackToTheCallersDefault) {
    EXPECT_EQ(game_module_audio_rate(48000), 48000u);
    module_.audio_rate = 44100;
    EXPECT_EQ(game_module_audio_rate(48000), 44100u);
    i16 samples[2] = {1, 2};
    game_module_audio_filter(samples, 2);  // no hook
    EXPECT_EQ(samples[1], 2);
}

// Uses plain TEST without the fixture, so no override is in place and the record is the game's
// own.
TEST(HostGameModule, TheGamesRecordIsNeverNull) {
    const GameModuleInterface* m = game_module_interface();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->cli_option, nullptr);
    struct Case {
        const char* name;
        const char* value;
        bool ok;
    };
    // The cases sit on the limits: overscan needs exactly four whole numbers, with 64 accepted and
    // 65 refused, and the present rate runs from 0 to 1000. Empty fields, signs and trailing
    // letters are refused.
    const Case cases[] = {
        {"--overscan", "0,0,0,0", true},   {"--overscan", "8,8,64,0", true},  {"--overscan", "1,2,3", false},
        {"--overscan", "1,2,3,4a", false}, {"--overscan", "1,2,3,65", false}, {"--overscan", "-1,2,3,4", false},
        {"--overscan", "1,,3,4", false},   {"--present-rate", "0", true},     {"--present-rate", "1000", true},
        {"--present-rate", "1001", false}, {"--present-rate", "-5", false},   {"--present-rate", "", false},
        {"--present-rate", "12x", false},  {"--plain", "2", false},
    };
    for (const Case& c : cases) EXPECT_EQ(m->cli_option(m->ctx, c.name, c.value), c.ok) << c.name << " " << c.value;
}

}  // namespace
