// The pad binding store over input.ini: first files, what a read keeps and a
// rewrite makes of it, remembered pads and their names, the duplicate fix, the
// store limit, and the per-console specs and helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "launcher/input/files/pad_layouts.h"
#include "tests/launcher/input/bindfile_rig.h"

namespace {

using namespace bindfile;

const char* const GUID = "030000005e0400008e02000010010000";

class BindFilePadBinds : public ::testing::Test {
protected:
    void SetUp() override { reset_all_modules(); }
    void TearDown() override { reset_all_modules(); }
    ScratchDir dir;
    std::string path = dir.file("input.ini");
};

std::string text_of(const PadBindsSpec* spec, const std::string& path, const char* guid, int input) {
    char out[64];
    pad_binds_binding_text(spec, path.c_str(), guid, input, out, sizeof out);
    return out;
}

// Reviewed once: the disc header with its [controller] section, then [mapping]
// with the 24 inputs in file order, names padded to 9 characters, no [gamepads].
TEST_F(BindFilePadBinds, FirstDiscFileMatchesFixture) {
    ASSERT_NE(psx_pads_reload(path.c_str()), nullptr);
    EXPECT_EQ(read_all(path), fixture("disc_input.ini"));
}

// The handheld's [mapping] or pad section as the store writes it, with some
// inputs changed from their defaults.
std::string gba_section(const std::string& header, const std::map<std::string, std::string>& changed, bool pad,
                        int deadzone = 20) {
    static const char* const keys[] = {"up", "down", "left", "right", "a", "b", "l", "r", "start", "select"};
    static const char* const defaults[] = {"dpup", "dpdown",       "dpleft",        "dpright", "a",
                                           "b",    "leftshoulder", "rightshoulder", "start",   "back"};
    std::string out = header + "\n";
    char line[96];
    if (pad) out += "deadzone    = " + std::to_string(deadzone) + "\nname_custom = 1\n";
    for (int i = 0; i < 10; ++i) {
        auto it = changed.find(keys[i]);
        std::snprintf(line, sizeof line, "%-11s = %s\n", keys[i],
                      it != changed.end() ? it->second.c_str() : defaults[i]);
        out += line;
    }
    return out + "\n";
}

// File in, table read, file written: each case opens the store, makes one change
// (naming a pad that no case has) and compares the whole file.
TEST_F(BindFilePadBinds, RoundTrips) {
    const std::string gamepads = "[gamepads]\n0300abcd = Pad\n\n";
    auto both = [&](const std::map<std::string, std::string>& changed) {
        return gamepads + gba_section("[mapping]", changed, false) + gba_section("[mapping.0300abcd]", changed, true);
    };
    struct Case {
        const char* name;
        std::string before, after;
    } cases[] = {
        {"comma list keeps its first source", "[mapping]\nup = LeftX-, dpdown\n", both({{"up", "leftx-"}})},
        {"none, disabled and empty unbind", "[mapping]\nA = NONE\nb = Disabled\nl =\n",
         // A pad added later takes only the global sources that are bound.
         gamepads + gba_section("[mapping]", {{"a", "none"}, {"b", "none"}, {"l", "none"}}, false) +
             gba_section("[mapping.0300abcd]", {}, true)},
        {"comments kept, blank lines and unknown keys dropped", "; one\n\n; two\n[mapping]\nbogus = a\n",
         "; one\n; two\n" + both({})},
        {"foreign section stays ahead", "[mapping]\nup = dpup\n[controller]\nenabled = true\n\n",
         "[controller]\nenabled = true\n" + both({})},
        {"pad section read into its pad", "[mapping.0300abcd]\nup = x\nDeadZone = 7\n",
         gamepads + gba_section("[mapping]", {}, false) + gba_section("[mapping.0300abcd]", {{"up", "x"}}, true, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_all_modules();
        write_all(path, c.before);
        pad_binds_rename_device(&pad_spec_gba, path.c_str(), "0300abcd", "Pad");
        EXPECT_EQ(read_all(path), c.after);
    }
}

TEST_F(BindFilePadBinds, PadsAndNames) {
    write_all(path, "[gamepads]\n" + std::string(GUID) + " = Old Name\n[mapping]\nup = leftx-\n");
    EXPECT_EQ(pad_binds_device_count(&pad_spec_snes, path.c_str()), 1);
    // Listed before [mapping]: the plain defaults, not the global value read later.
    EXPECT_EQ(text_of(&pad_spec_snes, path, GUID, 0), "dpup");
    EXPECT_EQ(text_of(&pad_spec_snes, path, "", 0), "leftx-");

    pad_binds_note_device(&pad_spec_snes, path.c_str(), GUID, "Gamepad", 250);
    char name[64];
    pad_binds_device_name(&pad_spec_snes, path.c_str(), GUID, name, sizeof name);
    EXPECT_STREQ(name, "Old Name");
    EXPECT_EQ(pad_binds_device_deadzone(&pad_spec_snes, path.c_str(), GUID), 100);
    pad_binds_rename_device(&pad_spec_snes, path.c_str(), GUID, "Mine");
    pad_binds_note_device(&pad_spec_snes, path.c_str(), GUID, "Driver Name", -1);
    pad_binds_device_name(&pad_spec_snes, path.c_str(), GUID, name, sizeof name);
    EXPECT_STREQ(name, "Mine");
    EXPECT_EQ(pad_binds_device_name_is_custom(&pad_spec_snes, path.c_str(), GUID), 1);

    // Names shown for pads without one.
    pad_binds_store_device(&pad_spec_snes, path.c_str(), "00000000abcdef12", "", 0, -1);
    pad_binds_store_device(&pad_spec_snes, path.c_str(), "abcde", "", 0, -1);
    char guid[40];
    ASSERT_EQ(pad_binds_device_at(&pad_spec_snes, path.c_str(), 1, guid, sizeof guid, name, sizeof name), 1);
    EXPECT_STREQ(name,
                 "Controller \xE2\x80\xA6"
                 "abcdef12");
    EXPECT_EQ(pad_binds_device_deadzone(&pad_spec_snes, path.c_str(), "00000000abcdef12"), 10);
    ASSERT_EQ(pad_binds_device_at(&pad_spec_snes, path.c_str(), 2, guid, sizeof guid, name, sizeof name), 1);
    EXPECT_STREQ(name, "Controller");
    EXPECT_EQ(pad_binds_device_at(&pad_spec_snes, path.c_str(), 3, guid, sizeof guid, name, sizeof name), 0);

    pad_binds_set_source(&pad_spec_snes, path.c_str(), GUID, 6, 2, 1, -1);
    EXPECT_EQ(text_of(&pad_spec_snes, path, GUID, 6), "lefty-");
    pad_binds_set_source(&pad_spec_snes, path.c_str(), GUID, 6, 1, 11, 0);
    EXPECT_EQ(text_of(&pad_spec_snes, path, GUID, 6), "dpup");
    pad_binds_set_source(&pad_spec_snes, path.c_str(), GUID, 6, 0, 0, 0);
    EXPECT_EQ(text_of(&pad_spec_snes, path, GUID, 6), "b");  // unbound pad: the global source shows
    pad_binds_reset_device(&pad_spec_snes, path.c_str(), GUID);
    pad_binds_forget_device(&pad_spec_snes, path.c_str(), GUID);
    EXPECT_EQ(pad_binds_device_count(&pad_spec_snes, path.c_str()), 2);
    EXPECT_EQ(read_all(path).find(GUID), std::string::npos);
}

// Text that would break a line, or a GUID that would not read back as itself,
// changes nothing and writes nothing.
TEST_F(BindFilePadBinds, RefusesLineBreaksAndBadGuids) {
    pad_binds_note_device(&pad_spec_gba, path.c_str(), GUID, "Pad", -1);
    std::string before = read_all(path);
    pad_binds_rename_device(&pad_spec_gba, path.c_str(), GUID, "Evil\n[mapping]\nup = a");
    pad_binds_store_device(&pad_spec_gba, path.c_str(), GUID, "Evil\r", 1, 5);
    for (const char* guid :
         {"ab\ncd", "ab]cd", "a=b", "has space", "#comment", "0123456789012345678901234567890123456789"})
        pad_binds_note_device(&pad_spec_gba, path.c_str(), guid, "Pad", -1);
    EXPECT_EQ(read_all(path), before);
    EXPECT_EQ(pad_binds_device_count(&pad_spec_gba, path.c_str()), 1);
}

TEST_F(BindFilePadBinds, DuplicateFixAndStickRewrite) {
    write_all(path, "[mapping]\ndpad_up = dpdown\ndpad_down = dpdown\na = dpdown\n");
    ASSERT_NE(n64_pads_reload(path.c_str()), nullptr);
    EXPECT_EQ(text_of(&pad_spec_n64, path, "", 4), "dpup");
    EXPECT_EQ(text_of(&pad_spec_n64, path, "", 0), "dpdown");
    EXPECT_NE(read_all(path).find("dpad_up     = dpup\n"), std::string::npos);

    // An older disc file without stick inputs is rewritten with all 24.
    std::string disc = dir.file("disc.ini");
    write_all(disc, "[mapping]\nup = dpup\n");
    ASSERT_NE(psx_pads_reload(disc.c_str()), nullptr);
    EXPECT_NE(read_all(disc).find("rs_right  = rightx+\n"), std::string::npos);
    // With the sticks present and nothing to fix, opening writes nothing.
    write_all(disc, "[mapping]\nls_up = lefty-\n");
    ASSERT_NE(psx_pads_reload(disc.c_str()), nullptr);
    EXPECT_EQ(read_all(disc), "[mapping]\nls_up = lefty-\n");
}

TEST_F(BindFilePadBinds, OpensOnceAndFollowsThePath) {
    write_all(path, "[mapping]\nup = leftx-\n");
    ASSERT_NE(pad_binds_open(&pad_spec_gba, path.c_str()), nullptr);
    write_all(path, "[mapping]\nup = rightx-\n");
    EXPECT_EQ(text_of(&pad_spec_gba, path, "", 0), "leftx-");  // cached
    std::string other = dir.file("other.ini");
    write_all(other, "[mapping]\nup = x\n");
    EXPECT_EQ(text_of(&pad_spec_gba, other, "", 0), "x");  // another path is read
    pad_binds_rename_device(&pad_spec_gba, other.c_str(), "0300abcd", "Pad");
    EXPECT_NE(read_all(other).find("0300abcd = Pad"), std::string::npos);
    EXPECT_EQ(read_all(path), "[mapping]\nup = rightx-\n");
}

TEST_F(BindFilePadBinds, FifthSpecFindsNoStore) {
    for (const PadBindsSpec* spec : {&pad_spec_gba, &pad_spec_psx, &pad_spec_snes, &pad_spec_n64})
        ASSERT_NE(pad_binds_open(spec, dir.file("x.ini").c_str()), nullptr);
    PadBindsSpec fifth = pad_spec_gba;
    std::string fifth_path = dir.file("fifth.ini");
    testing::internal::CaptureStderr();
    EXPECT_EQ(pad_binds_open(&fifth, fifth_path.c_str()), nullptr);
    pad_binds_rename_device(&fifth, fifth_path.c_str(), "0300abcd", "Pad");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[pad_binds] no free store for spec 0x"), std::string::npos);
    EXPECT_NE(err.find(" \xE2\x80\x94 raise ZUI_PAD_MAX_STORES\n"), std::string::npos);
    EXPECT_FALSE(exists(fifth_path));
    EXPECT_EQ(text_of(&fifth, fifth_path, "", 0), "(unbound)");
}

TEST_F(BindFilePadBinds, PathsAliasesAndRemap) {
    char out[64];
    path_beside("/cfg/input.cfg", "input.ini", out, sizeof out);
    EXPECT_STREQ(out, "/cfg/input.ini");
    path_beside("keybinds.ini", "input.ini", out, sizeof out);
    EXPECT_STREQ(out, "input.ini");
    path_beside("/a/very/long/folder/name/keybinds.ini", "input.ini", out, 16);
    EXPECT_STREQ(out, "");  // a cut path would name another file
    // Beside the executable, not the working folder, in a buffer as large as
    // the game's own: the clone's folder may be of any length.
    char exe[PAD_BINDS_PATH_SIZE];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    ASSERT_LT(static_cast<size_t>(n), sizeof exe - 1) << "the program's path fills the game's buffer";
    std::string beside(exe, static_cast<size_t>(n));
    beside = beside.substr(0, beside.rfind('/') + 1) + "input.ini";
    char whole[PAD_BINDS_PATH_SIZE];
    path_beside(nullptr, "input.ini", whole, sizeof whole);
    EXPECT_EQ(std::string(whole), beside);
    // One byte short of it: nothing, not a cut path.
    std::vector<char> short_of(beside.size(), 'x');
    path_beside(nullptr, "input.ini", short_of.data(), short_of.size());
    EXPECT_STREQ(short_of.data(), "");
    n64_pads_input_ini_path("/cfg/input.cfg", out, sizeof out);
    EXPECT_STREQ(out, "/cfg/input.ini");

    // clang-format off
    const struct {
        const char* alias;
        const char* sdl;
    } aliases[] = {{"LB", "leftshoulder"}, {"dpadUp", "dpup"}, {"r3", "rightstick"}, {"dpad_up", nullptr},
                   {"", nullptr},          {nullptr, nullptr}, {"aaaaaaaaaaaaaaaaaaaaaaaa", nullptr}};
    // clang-format on
    for (const auto& a : aliases) {
        const char* got = psx_pad_alias(a.alias);
        EXPECT_STREQ(got, a.sdl) << (a.alias ? a.alias : "(null)");
    }
    const int remap[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(psx_pad_remap_index(i), remap[i]);
    EXPECT_EQ(psx_pad_remap_index(12), -1);
    EXPECT_EQ(psx_pad_remap_index(-1), -1);
}

}  // namespace
