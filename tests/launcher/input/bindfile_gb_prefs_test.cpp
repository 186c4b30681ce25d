// The handheld port's runtime_prefs.ini bindings: one key per button slot,
// binding lines replaced where they stand, and codes outside the key range.
#include <gtest/gtest.h>

#include <string>

#include "launcher/input/files/gb_prefs.h"
#include "tests/launcher/input/bindfile_rig.h"

namespace {

using namespace bindfile;

class BindFileGbPrefs : public ::testing::Test {
protected:
    void SetUp() override { reset_all_modules(); }
    void TearDown() override { reset_all_modules(); }
    ScratchDir dir;
    std::string path = dir.file("runtime_prefs.ini");
};

TEST_F(BindFileGbPrefs, FirstChangeWritesSixteenLines) {
    gb_prefs_set(path.c_str(), 5, 0, 13);
    EXPECT_EQ(gb_prefs_get(path.c_str(), 4, 1), 0);
    EXPECT_EQ(read_all(path),
              "keyboard.up.0=key:82\nkeyboard.up.1=key:26\nkeyboard.down.0=key:81\nkeyboard.down.1=key:22\n"
              "keyboard.left.0=key:80\nkeyboard.left.1=key:4\nkeyboard.right.0=key:79\nkeyboard.right.1=key:7\n"
              "keyboard.a.0=key:29\nkeyboard.a.1=none\nkeyboard.b.0=key:13\nkeyboard.b.1=key:14\n"
              "keyboard.start.0=key:40\nkeyboard.start.1=none\nkeyboard.select.0=key:42\nkeyboard.select.1=key:229\n");
}

TEST_F(BindFileGbPrefs, DuplicatesResolvedOnRead) {
    const struct {
        const char* name;
        const char* file;
        int button, slot, want;
    } cases[] = {
        {"custom beats default", "keyboard.a.0=key:26\n", 0, 1, 0},
        {"custom keeps its key", "keyboard.a.0=key:26\n", 4, 0, 26},
        {"lower button among customs", "keyboard.b.0=key:9\nkeyboard.a.0=key:9\n", 5, 0, 0},
        {"lower button keeps", "keyboard.b.0=key:9\nkeyboard.a.0=key:9\n", 4, 0, 9},
        {"slot 0 over slot 1", "keyboard.up.1=key:9\nkeyboard.start.0=key:9\n", 0, 1, 0},
        {"beyond 32 bits unbound", "keyboard.start.0=key:99999999999\n", 6, 0, 0},
        {"no such key unbound", "keyboard.start.0=key:512\n", 6, 0, 0},
        {"unknown value ignored", "keyboard.start.0=junk\n", 6, 0, 40},
        {"none", "keyboard.start.0=none\n", 6, 0, 0},
    };
    for (const auto& c : cases) {
        write_all(path, c.file);
        gb_prefs_reset_state();
        EXPECT_EQ(gb_prefs_get(path.c_str(), c.button, c.slot), c.want) << c.name;
    }
}

TEST_F(BindFileGbPrefs, RewriteKeepsOtherLines) {
    write_all(path, "volume=3\r\n\r\n  keyboard.a.0 =key:26\r\n[section]\r\nkeyboard.b.0=key:27\r\ntheme=dark");
    gb_prefs_set(path.c_str(), 7, 1, 0);
    gb_prefs_set(path.c_str(), 7, 1, 512);  // refused
    gb_prefs_set(path.c_str(), 8, 0, 1);    // refused
    EXPECT_EQ(read_all(path),
              "volume=3\n\nkeyboard.a.0=key:26\n[section]\nkeyboard.b.0=key:27\ntheme=dark\n"
              "keyboard.up.0=key:82\nkeyboard.up.1=none\nkeyboard.down.0=key:81\nkeyboard.down.1=key:22\n"
              "keyboard.left.0=key:80\nkeyboard.left.1=key:4\nkeyboard.right.0=key:79\nkeyboard.right.1=key:7\n"
              "keyboard.a.1=key:13\nkeyboard.b.1=key:14\nkeyboard.start.0=key:40\nkeyboard.start.1=none\n"
              "keyboard.select.0=key:42\nkeyboard.select.1=none\n");
    gb_prefs_reset(path.c_str());
    EXPECT_EQ(gb_prefs_get_primary(path.c_str(), 4), 29);
}

}  // namespace
