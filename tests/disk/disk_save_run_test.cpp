// The whole runtime with disk saves: the synthetic BIOS writes a block, the
// final save keeps it beside the image, the next start puts it back, and the
// image the user supplied is never touched. Also the start-up's disk-save and
// load-acceleration refusals and summary line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

using Dir = Scratch;

// The interpreter on the disk and the BIOS that prepare() wrote, with `args`.
RunResult run(const Dir& d, const std::string& args) {
    return run_interp(d, d.arg("disk.fds") + " --fds-bios " + d.arg("bios.bin") + " " + args);
}

Bytes prepare(const Dir& d) {
    const Bytes image = fwnes_image({side_of(one_file_blocks(), 65500, false)}, 1);
    write(d.file("disk.fds"), image);
    write_bios(d);
    return image;
}

TEST(DiskSaveRun, AWriteSurvivesARestartWithoutTouchingTheImage) {
    Dir d;
    const Bytes image = prepare(d);
    const std::string opts = "--fds-profile hardware --frames 90 --save-file " + d.arg("game.fdssave");

    RunResult r = run(d, opts);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("fds: no disk save yet at " + d.file("game.fdssave")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("saved 1 changed side to " + d.file("game.fdssave")), std::string::npos) << r.out;
    const Bytes saved = kt::read_file(d.file("game.fdssave"));
    ASSERT_GT(saved.size(), 44u);
    EXPECT_TRUE(kt::read_file(d.file("disk.fds")) == image);

    r = run(d, opts);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("fds: disk save " + d.file("game.fdssave") + ": 1 changed side put back"), std::string::npos)
        << r.out;
    EXPECT_TRUE(kt::read_file(d.file("disk.fds")) == image);

    // A damaged save stops the start and is left as it is.
    Bytes damaged = saved;
    damaged[100] ^= 1;
    write(d.file("game.fdssave"), damaged);
    r = run(d, opts);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("disk save " + d.file("game.fdssave") +
                         " is corrupt or truncated; not applied, left as it is (move it away to start from the image)"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(kt::read_file(d.file("game.fdssave")) == damaged);
}

TEST(DiskSaveRun, AnExportedIpsSaveImportsIntoTheNextRun) {
    Dir d;
    const Bytes image = prepare(d);
    RunResult r = run(d, "--fds-profile hardware --frames 90 --fds-export-ips " + d.arg("game.ips"));
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_GT(kt::read_file(d.file("game.ips")).size(), 8u);

    r = run(d, "--fds-profile hardware --frames 1 --fds-import-ips " + d.arg("game.ips") + " --save-file " +
                   d.arg("game.fdssave"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("fds: IPS save " + d.file("game.ips") +
                         ": 1 side from it (written to the disk save at the next save)"),
              std::string::npos)
        << r.out;
    // Imported data counts as unsaved, so the exit writes it to the disk save.
    EXPECT_NE(r.out.find("saved 1 changed side to " + d.file("game.fdssave")), std::string::npos) << r.out;
    EXPECT_TRUE(kt::read_file(d.file("disk.fds")) == image);
}

// Standard output a pipe whose reader has gone (`| head -1` once head
// ended), the program's signals at their defaults: the run's lines are lost,
// and the disk save is written all the same.
TEST(DiskSaveRun, TheSaveIsWrittenThoughStandardOutputsReaderHasGone) {
    Dir d;
    prepare(d);
    const std::string cmd = std::string("'") + KESTROVA_INTERP_EXE + "' " + d.arg("disk.fds") + " --fds-bios " +
                            d.arg("bios.bin") + " --fds-profile hardware --frames 90 --save-file " +
                            d.arg("game.fdssave") + " 2>" + d.arg("err.txt");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        if (dup2(ends[1], 1) != 1) _exit(127);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    int status = -1;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? std::string("ended by ") + strsignal(WTERMSIG(status)) : "exit") << "\n"
        << slurp(d.file("err.txt"));
    EXPECT_GT(kt::read_file(d.file("game.fdssave")).size(), 44u) << "no disk save";
}

// The IPS export is a one-shot output: sent to standard output it is the
// same patch a file gets, the run's lines going to standard error.
TEST(DiskSaveRun, AnIpsExportToStandardOutputIsTheFilesPatch) {
    Dir d;
    prepare(d);
    RunResult r = run(d, "--fds-profile hardware --frames 90 --fds-export-ips " + d.arg("game.ips"));
    ASSERT_EQ(r.code, 0) << r.err;
    const Bytes patch = kt::read_file(d.file("game.ips"));
    ASSERT_GT(patch.size(), 8u);
    r = run(d, "--fds-profile hardware --frames 90 --fds-export-ips /dev/stdout");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.out == std::string(patch.begin(), patch.end())) << r.out.substr(0, 80);
    EXPECT_NE(r.err.find("fds: " + d.file("disk.fds")), std::string::npos) << r.err;
}

// Into standard output opened `1<>` on a longer file, as a shell gives it, at
// the file's start and after `dd` read its first bytes: the file ends where
// the patch ends, the patch being the one a file gets, the bytes before it
// kept and nothing of the old ones after it.
TEST(DiskSaveRun, AnIpsExportIntoALongerFileEndsWhereItsBytesEnd) {
    Dir d;
    prepare(d);
    RunResult r = run(d, "--fds-profile hardware --frames 90 --fds-export-ips " + d.arg("game.ips"));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string patch = slurp(d.file("game.ips"));
    ASSERT_GT(patch.size(), 8u);
    for (const int skip : {0, 10}) {
        SCOPED_TRACE(skip ? "from an offset" : "at the start");
        const std::string old(patch.size() * 2 + 65536, 'Z');
        write(d.file("old.bin"), Bytes(old.begin(), old.end()));
        const std::string read_first = skip ? "dd bs=" + std::to_string(skip) + " count=1 <&1 >/dev/null 2>&1; " : "";
        const std::string cmd = "( exec 1<>" + d.arg("old.bin") + "; " + read_first + "'" + KESTROVA_INTERP_EXE + "' " +
                                d.arg("disk.fds") + " --fds-bios " + d.arg("bios.bin") +
                                " --fds-profile hardware --frames 90 --fds-export-ips /dev/stdout ) 2>" +
                                d.arg("err.txt");
        ASSERT_EQ(run_shell(cmd), 0) << slurp(d.file("err.txt"));
        const std::string now = slurp(d.file("old.bin"));
        EXPECT_EQ(now.size(), static_cast<size_t>(skip) + patch.size()) << "bytes of the old file follow the patch";
        EXPECT_TRUE(now == old.substr(0, static_cast<size_t>(skip)) + patch) << now.substr(0, 80);
    }
}

// The BIOS's sidecar names the disk-ID anchor; it counts only on a JSR opcode in
// the BIOS's range, so the refusal moves on to the side count.
TEST(DiskSaveRun, SidecarAnchor) {
    Dir d;
    prepare(d);
    const Bytes bios = kt::read_file(d.file("bios.bin"));
    size_t jsr = 0, other = 0;
    while (jsr < bios.size() && bios[jsr] != 0x20) ++jsr;
    while (other < bios.size() && bios[other] == 0x20) ++other;
    ASSERT_LT(jsr, bios.size());
    char at_jsr[80], at_other[80], crc[64];
    std::snprintf(at_jsr, sizeof at_jsr, "hle_id_check = \"0x%zX\"\nhle_id_pointer = 0x10\n", 0xE000 + jsr);
    std::snprintf(at_other, sizeof at_other, "hle_id_check = 0x%zX\n", 0xE000 + other);
    std::snprintf(crc, sizeof crc, "crc32 = \"0x%08X\"\n", crc32_bytes(bios.data(), bios.size()));
    const struct {
        const char* name;
        const char* keys;
        const char* reason;
    } cases[] = {
        {"on a JSR", at_jsr, "the image has one side"},
        {"on another byte", at_other, "no disk-ID check anchor is known for this BIOS"},
        {"below the BIOS", "hle_id_check = 0x1234\n", "no disk-ID check anchor is known for this BIOS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sidecar = std::string(crc) + c.keys;
        write(d.file("bios.toml"), Bytes(sidecar.begin(), sidecar.end()));
        const RunResult r = run(d, "--frames 1 --fds-hle auto-swap");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("auto-swap REFUSED (cli): ") + c.reason), std::string::npos) << r.out;
    }
}

TEST(DiskSaveRun, StartUpRefusalsAndTheSummaryLine) {
    Dir d;
    prepare(d);
    const struct {
        const char* name;
        std::string args;
        int code;
        std::string out, err;
    } cases[] = {
        {"save on the image", "--frames 1 --save-file " + d.arg("disk.fds"), 2, "",
         d.file("disk.fds") + " is the disk image; saves never write the image\n"},
        {"save and export the same file",
         "--frames 1 --save-file " + d.arg("a.sav") + " --fds-export-ips " + d.arg("a.sav"), 2, "",
         " and --save-file " + d.file("a.sav") + " lead to one place (a new file): each needs a place of its own\n"},
        {"disk save at standard output", "--frames 1 --save-file /dev/stdout", 2, "",
         "cannot use disk save /dev/stdout: it is what a process holds open"},
        // A folder that is not there is said so, never taken for the image.
        {"save in a missing folder", "--frames 1 --save-file " + d.arg("nofolder/a.sav"), 2, "",
         "disk save " + d.file("nofolder/a.sav") + ": its folder " + d.file("nofolder") +
             " is missing: " + std::strerror(ENOENT) + "\n"},
        {"export in a missing folder", "--frames 1 --fds-export-ips " + d.arg("nofolder/a.ips"), 2, "",
         "--fds-export-ips " + d.file("nofolder/a.ips") + ": its folder " + d.file("nofolder") +
             " is missing: " + std::strerror(ENOENT) + "\n"},
        {"import in a missing folder", "--frames 1 --fds-import-ips " + d.arg("nofolder/a.ips"), 2, "",
         "--fds-import-ips " + d.file("nofolder/a.ips") + ": its folder " + d.file("nofolder") +
             " is missing: " + std::strerror(ENOENT) + "\n"},
        {"unknown hle word", "--frames 1 --fds-hle fast-load,auto-swapx", 2, "",
         "--fds-hle: unknown word at 'auto-swapx' (auto-swap, fast-load, all, off)\n"},
        // This BIOS has no known disk-ID anchor, which is told before the side count.
        {"asks for everything", "--frames 1 --fds-hle all", 0,
         "fds hle: auto-swap REFUSED (cli): no disk-ID check anchor is known for this BIOS, fast-load on (cli)\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run(d, c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

}  // namespace
