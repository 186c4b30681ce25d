// The 64-bit console's input.cfg: the defaults file, which lines are taken and
// which skipped, cleared slots, and the display names of bindings.
#include <gtest/gtest.h>

#include <string>

#include "launcher/input/files/n64_cfg.h"
#include "tests/launcher/input/bindfile_rig.h"

namespace {

using namespace bindfile;

class BindFileN64Cfg : public ::testing::Test {
protected:
    void SetUp() override { reset_all_modules(); }
    void TearDown() override { reset_all_modules(); }
    ScratchDir dir;
    std::string path = dir.file("input.cfg");

    N64CfgBinding get(int device, int input, int slot) {
        N64CfgBinding b;
        n64_cfg_get(path.c_str(), device, input, slot, &b.kind, &b.code);
        return b;
    }
};

// Reviewed once: the four header lines, kb.A.0=key:27 first, 20 keyboard and
// 19 pad lines, pad.STICK_RIGHT.0=axis+:0 last.
TEST_F(BindFileN64Cfg, DefaultsMatchFixture) {
    n64_cfg_load(path.c_str());
    EXPECT_FALSE(exists(path));  // a missing file is made by the first change only
    n64_cfg_reset_device(path.c_str(), 0);
    EXPECT_EQ(read_all(path), fixture("input_defaults.cfg"));
}

TEST_F(BindFileN64Cfg, LinesTakenAndSkipped) {
    write_all(path,
              "kb.Z.1=key:44\n"           // alternate before its primary: lost below
              "kb.Z.0=key:40\n"           // a primary clears the alternate
              "kb.START.1=key:9\r\n"      // CR LF
              "KB.A.0=key:1\n"            // device case
              "kb.a.0=key:1\n"            // input case
              " kb.B.0=key:1\n"           // indented
              "kb.L.0=key: 7\n"           // blank before the number
              "kb.R.0=key:99999999999\n"  // beyond 32 bits: skipped
              "kb.C_UP.0=key:600\n"       // no such key: unbound
              "kb.C_DOWN.2=key:1\n"       // slot 2
              "kb.C_LEFT.0=bogus:1\n"     // unknown field word
              "pad.A.0=joyaxis-:3\n"
              "pad.B.0=none\n"
              "kb.STICK_UP.0x=key:5\n");  // slot digits then text
    n64_cfg_load(path.c_str());
    struct {
        int device, input, slot;
        N64CfgBinding want;
        // clang-format off
    } expect[] = {
        {0, 2, 0, {1, 40}},  {0, 2, 1, {0, -1}}, {0, 3, 1, {1, 9}},   {0, 0, 0, {1, 27}},  {0, 1, 0, {1, 29}},
        {0, 8, 0, {1, 7}},   {0, 9, 0, {1, 8}},  {0, 10, 0, {0, -1}}, {0, 11, 0, {1, 14}}, {0, 12, 0, {1, 13}},
        {1, 0, 0, {7, 3}},   {1, 1, 0, {0, -1}}, {0, 14, 0, {1, 5}},  {2, 0, 0, {0, -1}},
        // clang-format on
    };
    for (const auto& e : expect) {
        N64CfgBinding b = get(e.device, e.input, e.slot);
        EXPECT_EQ(b.kind, e.want.kind) << e.device << "." << e.input << "." << e.slot;
        EXPECT_EQ(b.code, e.want.code) << e.device << "." << e.input << "." << e.slot;
    }
}

// A cleared slot must not come back as its default on the next read.
TEST_F(BindFileN64Cfg, ClearedSlotStaysCleared) {
    n64_cfg_set(path.c_str(), 0, 0, 0, 0, -1);
    n64_cfg_set(path.c_str(), 1, 2, 1, 0, -1);
    std::string text = read_all(path);
    EXPECT_NE(text.find("\nkb.A.0=none\n"), std::string::npos);
    EXPECT_NE(text.find("\npad.Z.1=none\n"), std::string::npos);
    EXPECT_EQ(text.find("kb.A.1"), std::string::npos);  // default none: no line needed
    n64_cfg_reset();
    EXPECT_EQ(get(0, 0, 0).kind, 0);
    EXPECT_EQ(get(1, 2, 1).kind, 0);
    EXPECT_EQ(get(1, 2, 0).kind, 3);
}

TEST_F(BindFileN64Cfg, SourceNames) {
    const struct {
        int kind, code;
        const char* name;
        // clang-format off
    } names[] = {
        {1, 4, "A"},          {1, 300, "Key 300"},     {1, -5, "Key -5"},        {2, 11, "D-Pad Up"},
        {2, 15, "Button"},    {3, 0, "L-Stick Right"}, {4, 1, "L-Stick Up"},     {4, 5, "RT"},
        {3, 9, "Axis+"},      {5, 3, "Btn 3"},         {6, 2, "Axis 2+"},        {7, 2, "Axis 2-"},
        {0, -1, "\xE2\x80\x94"}, {8, 0, "\xE2\x80\x94"},
        // clang-format on
    };
    for (const auto& n : names) {
        char out[32];
        n64_cfg_source_name(n.kind, n.code, out, sizeof out);
        EXPECT_STREQ(out, n.name) << n.kind << " " << n.code;
    }
    char small[4];
    n64_cfg_source_name(2, 12, small, sizeof small);
    EXPECT_STREQ(small, "D-P");
}

}  // namespace
