// The chat commands and the chat layer: the panel settings clamped and only
// "right" and "top" in lower case taken, the refused commands changing
// nothing, the state report, the per-frame hook clearing the effect tables,
// and the dormant drawing routines on a pixel buffer (straight-alpha blending,
// the glyph table's layout, wrapped and fading lines, panel placement).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "host/services.h"
#include "tests/support/testing.h"
#include "tests/window/control_port_rig.h"
#include "window/tcp/chat.h"
#include "window/tcp/tcp_server.h"

using nlohmann::json;

namespace {

// Exercises the chat code from two sides that meet in the global chat_layer. Some tests send JSON
// lines through a real control-port connection and compare the replies; others fill chat_layer by
// hand and call the drawing and effect routines directly. What is put in by hand is then read back
// through chat_state, or as pixels from a Canvas that chat_layer.target points at. Because that
// state is global, the fixture resets it before and after each test.
const char kRefusal[] = "Enable Twitch chat and effects in Mods first";

class ChatCommands : public testing::Test {
protected:
    // The commands are registered before the server listens, and the port is asked for after
    // listen() has succeeded. ASSERT_TRUE ends the set-up at the first failure, so no client is
    // made for a server that is not up.
    void SetUp() override {
        chat_reset();
        chat_register_commands();
        ASSERT_TRUE(server_.listen());
        client_ = std::make_unique<port_rig::Client>(server_.port());
        ASSERT_TRUE(client_->ok());
    }
    // The client goes first, while the server side is still there, and the last reset leaves no
    // lines or effects for the next test.
    void TearDown() override {
        client_.reset();
        tcp_reset();
        chat_reset();
    }
    json ask(const std::string& line) { return client_->ask(line); }

    port_rig::Server server_;
    std::unique_ptr<port_rig::Client> client_;
};

// A pixel buffer the drawing routines draw into.
struct Canvas {
    // chat_layer.target borrows the pixels without owning them, so a Canvas must outlive the
    // drawing done into it. The destructor takes the pointer back out, whichever Canvas set it, so
    // two must not be alive at once.
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {
        chat_layer.target = ChatTarget{pixels.data(), w, h};
    }
    ~Canvas() { chat_layer.target = ChatTarget{nullptr, 0, 0}; }
    u32 at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    int width, height;
    std::vector<u32> pixels;
};

// Writes the line at head, then moves head on, as a ring: once CHAT_LINE_COUNT lines are in, the
// oldest is overwritten and count stays at its limit. Long names and texts are cut to their fields
// by snprintf. start and duration are in milliseconds.
void add_line(const char* user, const char* text, u32 colour, u32 start, u32 duration) {
    ChatLayer& c = chat_layer;
    ChatLine& l = c.lines[c.head];
    std::snprintf(l.user, sizeof l.user, "%s", user);
    std::snprintf(l.text, sizeof l.text, "%s", text);
    l.colour = colour;
    l.start = start;
    l.duration = duration;
    c.head = (c.head + 1) % CHAT_LINE_COUNT;
    if (c.count < CHAT_LINE_COUNT) ++c.count;
}

}  // namespace

TEST_F(ChatCommands, ConfigClampsAndTakesOnlyLowerCaseWords) {
    json r = ask(R"({"cmd":"chat_config","lines":40,"ms":100,"scale":9,"offset":-5})");
    EXPECT_EQ(r["lines"], 16);
    EXPECT_EQ(r["ms"], 500);
    EXPECT_EQ(r["scale"], 8);
    EXPECT_EQ(r["offset"], 0);
    EXPECT_EQ(chat_layer.panel.lines, 16);
    EXPECT_EQ(chat_layer.panel.duration, 500u);
    struct Case {
        const char* args;
        const char* side;
        const char* valign;
        bool show;
    };
    // The rows share one panel and run in order, so a key left out keeps what an earlier row set:
    // the fourth row still reports "right" from the third. A string that is not the exact word
    // puts back "left" or "bottom", while a value of the wrong type changes nothing.
    const Case cases[] = {
        {R"("side":"right")", "right", "bottom", true},
        {R"("side":"Right")", "left", "bottom", true},
        {R"("side":"right","valign":"top")", "right", "top", true},
        {R"("valign":"TOP")", "right", "bottom", true},
        {R"("show":false,"side":5)", "right", "bottom", false},                     // a malformed value is ignored
        {R"("side":"right-side-of-the-window","show":1)", "left", "bottom", true},  // cut to 15: not right
        {R"("lines":"x","ms":700000,"offset":81)", "left", "bottom", true},
    };
    for (const Case& k : cases) {
        r = ask(std::string(R"({"cmd":"chat_config",)") + k.args + "}");
        EXPECT_EQ(r["side"], k.side) << k.args;
        EXPECT_EQ(r["valign"], k.valign) << k.args;
        EXPECT_EQ(r["show"], k.show) << k.args;
    }
    // r is still the last row's reply: lines "x" was ignored, leaving the 16 of the first command,
    // while 700000 and 81 were brought down to their upper limits.
    EXPECT_EQ(r["lines"], 16);
    EXPECT_EQ(r["ms"], 600000);
    EXPECT_EQ(r["offset"], 80);
    // A stored value out of range is brought back when it is applied again.
    chat_layer.panel.lines = 99;
    EXPECT_EQ(ask(R"({"cmd":"chat_config","lines":99})")["lines"], 16);
}

TEST_F(ChatCommands, RefusedCommandsChangeNothing) {
    json r = ask(R"({"cmd":"chat_state","id":1})");
    EXPECT_EQ(r, json::parse(R"({"id":1,"ok":true,"enabled":false,"messages":0,"banner":false,"pad_effects":0,
                                "ram_effects":0,"show":true})"));
    // One set of arguments serves all six commands, so each is refused for the same reason and not
    // for a missing field. The id must come back even with an error.
    for (const char* cmd : {"chat", "chat_banner", "chat_poll", "chat_pad", "chat_ram", "chat_call"}) {
        r = ask(std::string(R"({"cmd":")") + cmd + R"(","user":"u","text":"hi","addr":24576,"id":2})");
        EXPECT_EQ(r["ok"], false) << cmd;
        EXPECT_EQ(r["id"], 2) << cmd;
        EXPECT_EQ(r["err"], kRefusal) << cmd;
    }
    r = ask(R"({"cmd":"chat_state"})");
    EXPECT_EQ(r["messages"], 0);
    EXPECT_EQ(r["banner"], false);
}

TEST_F(ChatCommands, StateCountsWhatIsUpAndClearDropsIt) {
    // The ten-minute durations keep the first two lines and the banner up however slowly the test
    // runs. The third ended 4000 ms ago, so it is stored but not counted. now - 5000 may wrap
    // early in a run, yet the unsigned difference from now is still 5000.
    const u32 now = SDL_GetTicks();
    add_line("a", "seen", 0xFF0000, now, 600000);
    add_line("", "also seen", 0x00FF00, now, 600000);
    add_line("b", "long gone", 0x0000FF, now - 5000, 1000);
    chat_layer.banner.start = now;
    chat_layer.banner.duration = 600000;
    chat_layer.pad[2].active = 1;
    chat_layer.ram[0].active = chat_layer.ram[15].active = 1;
    json r = ask(R"({"cmd":"chat_state"})");
    EXPECT_EQ(r["messages"], 2);
    EXPECT_EQ(r["banner"], true);
    EXPECT_EQ(r["pad_effects"], 1);
    EXPECT_EQ(r["ram_effects"], 2);
    // The per-frame hook passes the pad byte and keeps no effect alive.
    EXPECT_EQ(chat_pad_filter(0x81), 0x81);
    r = ask(R"({"cmd":"chat_state"})");
    EXPECT_EQ(r["pad_effects"], 0);
    EXPECT_EQ(r["ram_effects"], 0);
    EXPECT_EQ(ask(R"({"cmd":"chat_clear","id":3})"), json::parse(R"({"id":3,"ok":true})"));
    r = ask(R"({"cmd":"chat_state"})");
    EXPECT_EQ(r["messages"], 0);
    EXPECT_EQ(r["banner"], false);
    // Checks the ring itself, as messages leaves out expired lines and could read 0 with some
    // still stored.
    EXPECT_EQ(chat_layer.count, 0);
}

TEST_F(ChatCommands, GlyphTableLayout) {
    std::set<std::vector<u8>> seen;
    // The 94 printable characters after the space, eight bytes each. insert() reports false for a
    // shape already in the set, which catches two characters sharing one glyph.
    for (int c = 33; c <= 126; ++c) {
        const u8* g = chat_glyph(static_cast<char>(c));
        std::vector<u8> rows(g, g + 8);
        EXPECT_TRUE(seen.insert(rows).second) << "glyph of '" << static_cast<char>(c) << "' repeats another";
        EXPECT_NE(rows, std::vector<u8>(8, 0)) << static_cast<char>(c);
    }
    const u8* space = chat_glyph(' ');
    for (int r = 0; r < 8; ++r) EXPECT_EQ(space[r], 0);
    // Bit 0 is the leftmost pixel: L's upright is on the left, J's hook ends on the right.
    for (int r = 0; r < 7; ++r) EXPECT_TRUE(chat_glyph('L')[r] & 1) << r;
    // These compare pointers, not bytes: an unknown character must give the very entry of '?'.
    // Where char is signed, 0xE9 arrives as -23, so it also covers a negative index.
    EXPECT_EQ(chat_glyph('\x7f'), chat_glyph('?'));
    EXPECT_EQ(chat_glyph('\n'), chat_glyph('?'));
    EXPECT_EQ(chat_glyph(static_cast<char>(0xE9)), chat_glyph('?'));
}

TEST_F(ChatCommands, GlyphsBlendWithStraightAlpha) {
    // The '|' glyph's pixel in row 0 is column 2.
    ASSERT_TRUE(chat_glyph('|')[0] & (1 << 2));
    struct Case {
        u32 target;
        u32 colour;
        int alpha;
        u32 result;
    };
    // Pixels are 0xAARRGGBB, colours 0xRRGGBB. In the fourth case the glyph brings 128 of alpha
    // and the target's 128 shows through at 127/255, about 64, making about 191 (0xBF). Blue then
    // has two thirds of the mix (0xAA) and red one third (0x55).
    const Case cases[] = {
        {0x00000000, 0x102030, 128, 0x80102030},  // over a transparent pixel: the colour with that alpha
        {0x80FF0000, 0x0000FF, 255, 0xFF0000FF}, {0xFF000000, 0xFFFFFF, 128, 0xFF808080},
        {0x80FF0000, 0x0000FF, 128, 0xBF5500AA}, {0x40123456, 0xABCDEF, 1, 0x40143659},
        {0x80FF0000, 0x0000FF, 0, 0x80FF0000},  // nothing
    };
    for (const Case& k : cases) {
        Canvas canvas(8, 8);
        std::fill(canvas.pixels.begin(), canvas.pixels.end(), k.target);
        chat_draw_glyph(0, 0, '|', k.colour, k.alpha);
        EXPECT_EQ(canvas.at(2, 0), k.result) << std::hex << k.target << " " << k.colour << " " << k.alpha;
        EXPECT_EQ(canvas.at(0, 0), k.target) << "a pixel the glyph does not set";
    }
    // Scaled glyphs are black blocks; anything outside the target is skipped.
    Canvas canvas(8, 8);
    // Column 2 at scale 2 lands on x = -4 + 2 * 2 = 0 and covers 0 and 1. The columns before it
    // fall at negative x and must not be written.
    chat_draw_glyph_scaled(-4, 0, 2, '|', 255);
    EXPECT_EQ(canvas.at(0, 0), 0xFF000000u);
    EXPECT_EQ(canvas.at(1, 1), 0xFF000000u);
    EXPECT_EQ(canvas.at(2, 0), 0u);
    // Drawn over the same canvas, so the checks use columns the black block left clear. The shadow
    // lies one pixel right and down: 200 * 3 / 4 = 150.
    chat_draw_text(0, 0, "||", 2, 0xFFFFFF, 200);
    EXPECT_EQ(canvas.at(2, 0), 0xC8FFFFFFu);
    EXPECT_EQ(canvas.at(7, 0), 0u) << "the second character lies outside the buffer";
    EXPECT_EQ(canvas.at(3, 1) >> 24, 150u) << "the shadow: three quarters of the alpha";
}

TEST_F(ChatCommands, LinesWrapFadeAndStackNewestAtTheBottom) {
    chat_reset();
    Canvas canvas(320, 100);  // 16 characters a row
    // A fixed time instead of the clock, so ages and fades come out the same on every run.
    const u32 now = 100000;
    add_line("old", "gone", 0x00FF00, now - 30000, 20000);
    add_line("bob", "hello there this is a long chat line", 0xFF0000, now - 100, 20000);
    chat_draw_lines(now, 320, 100);
    // "bob: hello there" | "this is a long" | "chat line" from y 65 (5 above the bottom).
    const int widths[] = {16, 14, 9};
    for (int row = 0; row < 3; ++row) {
        // Three rows of 10 end 5 above the bottom: 100 - 5 - 30 = 65. Each box starts at x 4 and
        // has 2 pixels of padding on either side of its text, so the 16-character row ends before
        // x = 4 + 128 + 4 = 136.
        const int y = 65 + 10 * row, right = 4 + 8 * widths[row] + 4;
        EXPECT_EQ(canvas.at(4, y), 0x960C0C14u) << row;
        EXPECT_EQ(canvas.at(right - 1, y), 0x960C0C14u) << row;
        EXPECT_EQ(canvas.at(right, y), 0u) << row;
    }
    EXPECT_EQ(canvas.at(4, 64), 0u) << "the expired line is not drawn";
    EXPECT_EQ(canvas.at(6, 66), 0xFFFF0000u) << "the user in the line's colour";
    EXPECT_EQ(canvas.at(6 + 8 * 5, 66), 0xFFF0F0F0u) << "the text after it in white";

    // On the right, at the top, with a line fading out (500 ms left) as the newest.
    chat_reset();
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0u);
    // The target and the panel's side are set after chat_reset, so the drawing does not depend on
    // what the reset leaves of them.
    chat_layer.target = ChatTarget{canvas.pixels.data(), 320, 100};
    chat_layer.panel.side = 1;
    chat_layer.panel.top = 1;
    add_line("", "first", 0x00FF00, now - 100, 20000);
    add_line("", "second", 0x00FF00, now - 19500, 20000);
    chat_draw_lines(now, 320, 100);
    // 320 - 128 - 12 = 180. Both boxes start here although their texts differ in length: the room
    // for 16 characters is placed at the right, and the text starts at its left.
    const int box_x = 320 - 8 * 16 - 12;
    EXPECT_EQ(canvas.at(box_x, 5), 0x960C0C14u) << "the older line above";
    // With 500 ms left the line is at half strength, 127 of 255, which takes the box's alpha of
    // 150 down to 74.
    EXPECT_EQ(canvas.at(box_x, 15) >> 24, static_cast<u32>(127 * 150 / 255)) << "the newer line fading";
    EXPECT_EQ(canvas.at(box_x - 1, 5), 0u);
    EXPECT_EQ(canvas.at(box_x, 25), 0u);
    chat_reset();
}

TEST_F(ChatCommands, RamEffects) {
    // Static, so the bytes handed to cart_load_image stay in place after the test returns.
    static std::vector<u8> image;
    image = kt::read_file(KESTROVA_DEMO_CART);
    ASSERT_TRUE(!image.empty() && cart_load_image(image.data(), image.size()));
    cyc_set_region(0);
    cyc_power_on(0);
    cyc_exec_power_on();
    struct Case {
        i32 op, value, min, max;
        i64 if_address;
        u8 if_value;
        u8 before, after;
    };
    // An if_address of -1 means no condition. The third row needs signed arithmetic: 16 - 40 is
    // -24, which is raised to 3, where a byte would have wrapped to 232. The SET, OR and AND rows
    // with min and max both 0 show that the limits do not apply to them.
    const Case cases[] = {
        {CHAT_RAM_SET, 0x42, 0, 0, -1, 0, 0x10, 0x42},
        {CHAT_RAM_ADD, 5, 0, 0x12, -1, 0, 0x10, 0x12},  // clamped to max
        {CHAT_RAM_ADD, -40, 3, 99, -1, 0, 0x10, 3},     // and to min
        {CHAT_RAM_OR, 0x81, 0, 0, -1, 0, 0x10, 0x91},
        {CHAT_RAM_AND, 0x30, 0, 0, -1, 0, 0x1F, 0x10},
        {CHAT_RAM_SET, 0x42, 0, 0, 0x0301, 7, 0x10, 0x42},  // the condition holds
        {CHAT_RAM_SET, 0x42, 0, 0, 0x0301, 8, 0x10, 0x10},  // it does not
    };
    for (const Case& k : cases) {
        // Both bytes are written again for each row, since the row before may have changed the
        // target. The conditional rows compare the 7 at 0x0301 with if_value.
        cyc_poke(0x0300, k.before);
        cyc_poke(0x0301, 7);
        ChatRamEffect e{};
        e.active = 1;
        e.address = 0x0300;
        e.op = k.op;
        e.value = k.value;
        e.min = k.min;
        e.max = k.max;
        e.if_address = k.if_address;
        e.if_value = k.if_value;
        // Applied straight from the local effect, without an entry in chat_layer.ram or a frame
        // being run.
        chat_ram_effect_apply(&e);
        EXPECT_EQ(cyc_peek(0x0300), k.after) << k.op << " " << k.value;
    }
}
