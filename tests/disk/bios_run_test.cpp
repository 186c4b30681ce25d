// The whole runtime on a disk image: kestrova-interp boots the project's own
// synthetic BIOS (tests/fixtures/disk_bios.s), which reads the side's blocks with
// their CRCs, writes a block, reads it back and leaves its verdict in RAM $0000
// ($A5 when everything matched). Also the start-up's BIOS refusals.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/crc32.h"
#include "tests/disk/disk_rig.h"
#include "tests/disk/run_rig.h"
#include "tests/support/testing.h"

using namespace disk_rig;

namespace {

// Writes the image, the BIOS and its sidecar into dir.
void prepare(const Scratch& dir) {
    write(dir.file("disk.fds"), fwnes_image({side_of(one_file_blocks(), 65500, false)}, 1));
    write_bios(dir);
}

RunResult run(const Scratch& dir, const std::string& args) { return run_interp(dir, args); }

TEST(DiskBiosRun, ReadsWritesAndRereadsTheDisk) {
    struct Case {
        const char* name;
        const char* options;
        u8 result;
        u8 step;
        const char* writes;
    };
    const Case cases[] = {
        {"hardware", "--fds-profile hardware", 0xA5, 4, "fds.disk_writes 8\n"},
        {"compat2", "--fds-profile compat2 --fds-crc-check", 0xA5, 4, "fds.disk_writes 8\n"},
        {"compat_bit_serial_crc", "--fds-crc-check", 0xA5, 4, "fds.disk_writes 8\n"},
        {"write_two_behind_the_head", "--fds-profile hardware --fds-write-at compat", 0xA5, 4, "fds.disk_writes 8\n"},
        // "Mb" in place of each CRC: the first block's check fails.
        {"compat_crc_bytes_fail", "--fds-profile hardware --fds-crc compat", 0xE2, 1, "fds.disk_writes 0\n"},
        // Write-protected: the written block never lands, so the re-read finds the old one.
        {"write_protected", "--fds-profile hardware --fds-write-protect", 0xE3, 3, "fds.disk_writes 0\n"},
    };
    Scratch dir;
    prepare(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r =
            run(dir, "'" + dir.file("disk.fds") + "' --fds-bios '" + dir.file("bios.bin") + "' " + c.options +
                         " --frames 90 --state-frame 89 --state-out '" + dir.file("state.txt") +
                         "' --mem-frame 89 --mem-out '" + dir.file("mem.txt") + "'");
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("fds: " + dir.file("disk.fds") + ", 1 side, BIOS " + dir.file("bios.bin")),
                  std::string::npos);
        const std::string mem = slurp(dir.file("mem.txt"));
        char want[32];
        std::snprintf(want, sizeof want, "ram 0000: %02X %02X", c.result, c.step);
        EXPECT_NE(mem.find(std::string("\n") + want), std::string::npos) << mem.substr(0, 60);
        EXPECT_NE(slurp(dir.file("state.txt")).find(c.writes), std::string::npos);
    }
}

TEST(DiskBiosRun, StartUpRefusals) {
    Scratch dir;
    prepare(dir);
    const std::string disk = "'" + dir.file("disk.fds") + "'";
    const Bytes bios = kt::read_file(dir.file("bios.bin"));
    write(dir.file("plain.bin"), bios);  // no sidecar: the built-in expectation
    // Past what a candidate is read for: judged by its size, never read.
    write(dir.file("huge.bin"), Bytes{});
    ASSERT_EQ(truncate(dir.file("huge.bin").c_str(), 3 << 20), 0);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", crc32_bytes(bios.data(), bios.size()));
    const struct {
        const char* name;
        std::string args;
        std::string err;
    } cases[] = {
        {"not_the_bios", disk + " --fds-bios '" + dir.file("plain.bin") + "' --frames 1",
         dir.file("plain.bin") + " (--fds-bios) is not the FDS BIOS: 8192 bytes, CRC32 " + crc +
             "; expected 8192 bytes, CRC32 5E607DCF.\nTo use the right file, give --fds-bios the RAM Adapter BIOS.\n"},
        {"too_large_to_read", disk + " --fds-bios '" + dir.file("huge.bin") + "' --frames 1",
         dir.file("huge.bin") +
             " (--fds-bios) is not the FDS BIOS: 3145728 bytes; expected 8192 bytes, CRC32 5E607DCF.\nTo use the "
             "right file, give --fds-bios the RAM Adapter BIOS.\n"},
        {"unreadable", disk + " --fds-bios '" + dir.file("none.bin") + "' --frames 1",
         "Cannot read the FDS BIOS " + dir.file("none.bin") + " (--fds-bios): No such file or directory.\n"},
        {"none_selected", disk + " --frames 1",
         dir.file("disk.fds") +
             " needs the Famicom Disk System BIOS, and none is selected.\nTo provide it, give --fds-bios FILE, or "
             "build with game.toml [fds] bios (the window reads [FDS] Bios in its config.ini; headless runs do "
             "not).\n"},
        {"pal", disk + " --fds-bios '" + dir.file("bios.bin") + "' --region pal --frames 1",
         "PAL timing is not supported for FDS\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run(dir, c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

}  // namespace

// Scheduled disk events run at the start of their frame, and the run ends with the
// drive's and the load accelerator's report lines.
TEST(DiskBiosRun, ScheduledEventsAndTheEndOfRunReport) {
    Scratch dir;
    prepare(dir);
    const RunResult r = run(dir, "'" + dir.file("disk.fds") + "' --fds-bios '" + dir.file("bios.bin") +
                                     "' --fds-profile hardware --fds-event 120:eject --fds-event 150:insert=1A "
                                     "--frames 160");
    ASSERT_EQ(r.code, 0) << r.err;
    const size_t eject = r.out.find("[cyc disk] f=120 eject\n");
    const size_t insert = r.out.find("[cyc disk] f=150 insert");
    EXPECT_NE(eject, std::string::npos) << r.out;
    EXPECT_NE(insert, std::string::npos) << r.out;
    EXPECT_LT(eject, insert);
    EXPECT_NE(r.out.find("fds: side 0 in the drive at exit, 8 disk bytes written, 0 disk saves written (no "
                         "--save-file: in memory only)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("fds hle: "), std::string::npos);
    EXPECT_NE(r.out.find(" (unpaced); run "), std::string::npos);
}
