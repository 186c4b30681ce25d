// What a run killed in the middle of an atomic write leaves behind: the next
// run removes its own kind of temporary ("<name>.tmp-<pid>-<n>", a regular
// file) when the process that made it is gone, and nothing else: not a live
// process's, not another name's, not a folder, not a look-alike.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/save_files.h"
#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"

namespace {

using host_rig::dead_pid;
using host_rig::ScratchDir;

struct Leftover {
    std::string name;
    bool removed_for_config;  // by stale_temporaries_remove(folder, "config.ini")
    bool removed_for_any;     // by stale_temporaries_remove(folder, nullptr)
};

TEST(HostStaleTemporaries, OnlyGoneProcessesOwnTemporariesGo) {
    const std::string dead = dead_pid();
    const std::string self = std::to_string(getpid());
    const std::string parent = std::to_string(getppid());
    const std::vector<Leftover> leftovers = {
        {"config.ini.tmp-" + dead + "-0", true, true},
        {"config.ini.tmp-" + dead + "-99", true, true},
        {"config.ini.tmp-" + self + "-1", false, false},    // this process is writing it
        {"config.ini.tmp-" + parent + "-2", false, false},  // a live process
        {"game.sav.tmp-" + dead + "-0", false, true},       // another file's
        {"config.ini.tmp-" + dead + "-100", false, false},  // never one of the writer's names
        {"config.ini.tmp-" + dead, false, false},
        {"config.ini.tmp-" + dead + "-1x", false, false},
        {"config.ini.tmp-x" + dead + "-1", false, false},
        {"config.ini.tmp", false, false},
        {"config.ini", false, false},
    };
    for (bool any : {false, true}) {
        ScratchDir dir;
        for (const Leftover& l : leftovers) host_rig::write_bytes(dir.file(l.name), {1});
        // A folder of such a name is nobody's temporary file.
        const std::string folder = "keybinds.ini.tmp-" + dead + "-3";
        ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0);
        int expected = 0;
        for (const Leftover& l : leftovers) expected += any ? l.removed_for_any : l.removed_for_config;
        EXPECT_EQ(stale_temporaries_remove(dir.path().c_str(), any ? nullptr : "config.ini"), expected);
        for (const Leftover& l : leftovers)
            EXPECT_EQ(host_rig::exists(dir.file(l.name)), !(any ? l.removed_for_any : l.removed_for_config))
                << l.name << (any ? " (any name)" : " (config.ini)");
        EXPECT_TRUE(host_rig::exists(dir.file(folder)));
    }
}

// For one file: its own temporaries beside it and beside the target of a link.
TEST(HostStaleTemporaries, ForAFileAndTheTargetOfItsLink) {
    ScratchDir dir;
    const std::string dead = dead_pid();
    ASSERT_EQ(mkdir(dir.file("store").c_str(), 0755), 0);
    host_rig::write_bytes(dir.file("store/real.ini"), {1});
    ASSERT_EQ(symlink("store/real.ini", dir.file("config.ini").c_str()), 0);
    const std::vector<std::string> gone = {"config.ini.tmp-" + dead + "-4", "store/real.ini.tmp-" + dead + "-5"};
    const std::vector<std::string> kept = {"store/config.ini.tmp-" + dead + "-6", "other.ini.tmp-" + dead + "-7"};
    for (const std::string& name : gone) host_rig::write_bytes(dir.file(name), {1});
    for (const std::string& name : kept) host_rig::write_bytes(dir.file(name), {1});
    EXPECT_EQ(stale_temporaries_remove_for(dir.file("config.ini").c_str()), 2);
    for (const std::string& name : gone) EXPECT_FALSE(host_rig::exists(dir.file(name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(host_rig::exists(dir.file(name))) << name;
}

// A run killed during a write of its battery save: the next run with that
// save removes the temporary before it reads the save.
TEST(HostStaleTemporaries, NextRunRemovesItsSavesTemporary) {
    ScratchDir dir;
    const std::string rom = dir.file("game.nes");
    host_rig::write_bytes(rom, host_rig::looping_image(host_rig::battery_spec()));
    const std::string save = dir.file("game.sav");
    const std::string dead = dead_pid();
    host_rig::write_bytes(save + ".tmp-" + dead + "-0", std::vector<u8>(100, 7));
    host_rig::RunResult r = host_rig::run_main({rom, "--frames", "1", "--save-file", save});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(host_rig::exists(save + ".tmp-" + dead + "-0"));
    EXPECT_EQ(host_rig::read_bytes(save).size(), 8192u);
}

// A process that runs as another user cannot be signalled, and is no less
// alive for that: its temporary in a shared folder stays.
TEST(HostStaleTemporaries, AnotherUsersLiveProcessKeepsItsTemporary) {
    ScratchDir dir;
    const std::string live = "config.ini.tmp-" + host_rig::live_pid_of_another_user() + "-0";
    const std::string dead = "config.ini.tmp-" + dead_pid() + "-1";
    host_rig::write_bytes(dir.file(live), {1});
    host_rig::write_bytes(dir.file(dead), {1});
    const int removed = host_rig::as_another_user(
        dir.path(), [](const std::string& folder) { return stale_temporaries_remove(folder.c_str(), "config.ini"); });
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(host_rig::exists(dir.file(live))) << "a live process's temporary was removed";
    EXPECT_FALSE(host_rig::exists(dir.file(dead)));
}

}  // namespace
