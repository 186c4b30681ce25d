// A write removes what a writer of the same file left when it died
// ("<name>.tmp-<pid>-<n>", of a process that is gone), and nothing else: the
// settings file's and the battery save's leftovers go when the game build
// writes those files, while those of files it did not write this run (the
// quick state, another file in its folder), one of a process still running
// and a name that only begins like a leftover stay.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/host_rig.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

TEST(StartTemporaries, ADeadWritersLeftoversGoWithTheNextWriteOfTheirFile) {
    host_rig::ScratchDir dir;
    // The game build in a folder of its own: its config.ini, saves folder and
    // quick state are all there.
    const fs::path folder = dir.path();
    std::error_code ec;
    fs::copy_file(KESTROVA_GAME_EXE, folder / "kestrova", ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::copy_file(fs::path(KESTROVA_GAME_EXE).parent_path() / "kestrova-demo.nes", folder / "kestrova-demo.nes", ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_EQ(mkdir((folder / "saves").c_str(), 0755), 0);
    const std::string gone = host_rig::dead_pid();
    const std::string running = std::to_string(getpid());
    const std::vector<std::string> gone_after = {
        "config.ini.tmp-" + gone + "-0",  // the settings file's
        "mine.sav.tmp-" + gone + "-0",    // the battery save's (--save-file)
    };
    const std::vector<std::string> leftovers = {
        "config.ini.tmp-" + running + "-0",                 // a writer still running
        "config.ini.tmp-" + gone + "-0.bak",                // a name that only begins as the settings file's
        "keybinds.ini.tmp-" + gone + "-1",                  // another file in the program's folder
        "saves/kestrova-demo.cycstate.tmp-" + gone + "-0",  // the quick state's, not written
        "saves/kestrova-demo.sav.tmp-" + gone + "-3",       // a save not written (--save-file)
    };
    for (const auto* names : {&gone_after, &leftovers})
        for (const std::string& name : *names) host_rig::write_bytes((folder / name).string(), {'l', 'e', 'f', 't'});

    const std::string exe = (folder / "kestrova").string(), err = dir.file("stderr");
    const pid_t pid = kt::spawn_headless(
        {exe, "--hidden", "--uncapped", "--exit-after", "30", "--save-file", dir.file("mine.sav")}, err);
    ASSERT_GT(pid, 0);
    const int code = kt::wait_exit_code(pid);
    const std::vector<u8> text = host_rig::read_bytes(err);
    ASSERT_EQ(code, 0) << std::string(text.begin(), text.end());

    for (const std::string& name : gone_after)
        EXPECT_FALSE(host_rig::exists((folder / name).string())) << name << " was left";
    for (const std::string& name : leftovers)
        EXPECT_EQ(host_rig::read_bytes((folder / name).string()), (std::vector<u8>{'l', 'e', 'f', 't'}))
            << name << " was removed or changed";
    // The run wrote its own files all the same.
    EXPECT_TRUE(host_rig::exists(dir.file("mine.sav")));
    EXPECT_TRUE(host_rig::exists((folder / "config.ini").string()));
}

}  // namespace
