// Every refusal of a run says why, after its own words: each place that writes
// an output, reads a save state or the disk BIOS, or makes the saves folder,
// with a cause planted for it, ends the run with code 2 and a message that
// names the cause.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"

namespace {

using host_rig::RunResult;

class RefusalReasons : public host_rig::LoopingCartridge {
protected:
    void SetUp() override {
        LoopingCartridge::SetUp();
        ASSERT_EQ(mkdir(dir_.file("folder").c_str(), 0700), 0);
        ASSERT_EQ(mkfifo(dir_.file("fifo").c_str(), 0600), 0);
        host_rig::write_bytes(dir_.file("plain"), {'x'});
        host_rig::write_bytes(dir_.file("empty"), {});
        // A disk image that asks for the BIOS: the fwNES header of one side.
        std::vector<u8> disk = {'F', 'D', 'S', 0x1A, 1};
        disk.resize(16 + 65500);
        host_rig::write_bytes(dir_.file("disk.fds"), disk);
    }
};

// Each place with a cause of its own; the FIFO is one nobody reads, which the
// set-up check lets by and the write then meets, so the row shows the
// message of the write itself.
TEST_F(RefusalReasons, EachPlaceSaysItsCause) {
    const std::string folder = dir_.file("folder"), fifo = dir_.file("fifo"), plain = dir_.file("plain");
    const std::string empty = dir_.file("empty"), none = dir_.file("none.bin");
    struct Row {
        const char* place;
        std::vector<std::string> args;  // after the content, or in place of it with a disk image
        std::string said;
    };
    const std::vector<Row> rows = {
        {"the set-up check", {"--ring-out", plain + "/x"}, "cannot write " + plain + "/x: Not a directory\n"},
        {"an output opened as the run starts", {"--hash-out", folder}, "cannot write " + folder + ": Is a directory\n"},
        {"a dump at its frame",
         {"--state-frame", "0", "--state-out", fifo},
         "cannot write " + fifo + ": No such device or address\n"},
        {"a dump at the end", {"--ring-out", fifo}, "cannot write " + fifo + ": No such device or address\n"},
        {"the picture", {"--screenshot", fifo}, "cannot write " + fifo + ": No such device or address\n"},
        {"the presented picture", {"--present-out", fifo}, "cannot write " + fifo + ": No such device or address\n"},
        {"the capture log",
         {"--capture-log", fifo},
         "cannot write " + fifo + ": the earlier log cannot be read (not a regular file)\n"},
        {"a state that is a folder",
         {"--load-state", folder},
         "--load-state " + folder + ": cannot read the save state file: Is a directory\n"},
        {"a state that is a FIFO",
         {"--load-state", fifo},
         "--load-state " + fifo + ": cannot read the save state file: not a regular file\n"},
        {"an empty state",
         {"--load-state", empty},
         "--load-state " + empty + ": cannot read the save state file: it is empty\n"},
        {"a missing BIOS",
         {dir_.file("disk.fds"), "--fds-bios", none},
         "Cannot read the FDS BIOS " + none + " (--fds-bios): No such file or directory.\n"},
        {"a BIOS that is a FIFO",
         {dir_.file("disk.fds"), "--fds-bios", fifo},
         "Cannot read the FDS BIOS " + fifo + " (--fds-bios): not a regular file.\n"},
    };
    for (const Row& row : rows) {
        const bool disk = row.args[0] == dir_.file("disk.fds");
        std::vector<std::string> args = disk ? std::vector<std::string>{} : std::vector<std::string>{rom_};
        args.insert(args.end(), row.args.begin(), row.args.end());
        for (const char* w : {"--frames", "2"}) args.push_back(w);
        const RunResult r = host_rig::run_main(args);
        EXPECT_EQ(r.code, 2) << row.place << ": " << r.err;
        EXPECT_NE(r.err.find(row.said), std::string::npos) << row.place << ": " << r.err;
    }
}

// The saves folder beside the program, which a window run of a cartridge with
// a battery makes: a file stands at its name. The program is a copy of the
// built one in the test's folder, so that the folder beside it is the test's.
TEST_F(RefusalReasons, TheSavesFolderSaysItsCause) {
    const std::string bin = dir_.file("bin"), exe = bin + "/kestrova-interp";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_TRUE(std::filesystem::copy_file(KESTROVA_INTERP_EXE, exe));
    host_rig::write_bytes(bin + "/saves", {'x'});
    setenv("TARVIK_NO_LAUNCHER", "1", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const RunResult r =
        host_rig::run_program(exe, {rom_, "--config", dir_.file("config.ini"), "--hidden", "--exit-after", "1"});
    unsetenv("TARVIK_NO_LAUNCHER");
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("cannot create cartridge save path: " + bin + "/saves: Not a directory\n"), std::string::npos)
        << r.err;
    EXPECT_FALSE(host_rig::exists(bin + "/saves/game.sav"));
}

}  // namespace
