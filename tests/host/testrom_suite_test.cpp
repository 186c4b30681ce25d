// The test-ROM suite runner: every ROM of the manifest that scores itself (status
// at $6000, a zero-page result byte, nestest's result bytes) runs headless at each
// of the four clock alignments a console may power on at, one test per alignment;
// one line per ROM, a total, and the run fails when a ROM fails at an alignment
// the known-failures list does not name. Two worker processes share the list,
// since the machine is one global record per process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/cpu.h"
#include "core/dma.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "tests/host/testrom_known.h"
#include "tests/support/child_start.h"
#include "tests/support/romrun.h"
#include "tests/support/testing.h"

namespace {

struct Rom {
    std::string path;  // as in the manifest
    std::string protocol;
    std::string run_path;   // the copy actually run
    bool zero_ram = false;  // powered on with zero-filled internal RAM
};

// Frame limits per protocol: far above what a passing ROM needs, low enough that
// a hung ROM costs a few seconds.
constexpr int kP6000Frames = 4200;
constexpr int kZeroPageFrames = 300;
constexpr int kLogInstructions = 20000;

// Images that read internal RAM they never write, so that their result depends
// on what the RAM holds at power-on. They run with the zero fill a user picks
// with --ram-init zeros. The whole instr_timing image powers on in one bank's
// copy of its shell and runs the tests in the other bank's copy, whose power-on
// code never runs: the test index that copy increments at $0224 starts as
// whatever the RAM held, and from most values its bank-switch loop never ends.
const char* const kZeroRamRoms[] = {"blargg_collection/instr_timing/instr_timing.nes"};

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string x;
    while (std::getline(ss, x, '\t')) f.push_back(x);
    return f;
}

std::vector<Rom> scorable_roms() {
    std::vector<Rom> roms;
    std::ifstream m(kt::testrom_path("MANIFEST.tsv"));
    std::string line;
    std::getline(m, line);
    while (std::getline(m, line)) {
        auto f = split_tabs(line);
        if (f.size() < 11) continue;
        const std::string& p = f[3];
        // The accuracy-test cartridge (ACC) has its own test at every alignment.
        if (p != "P6000" && p != "P6000R" && p != "ZPF8" && p != "ZPF0" && p != "LOG") continue;
        Rom r{f[0], p, f[0]};
        if (p.rfind("P6000", 0) == 0) r.run_path = kt::testrom_run_path(f[0]);
        for (const char* z : kZeroRamRoms) r.zero_ram |= r.path == z;
        roms.push_back(r);
    }
    return roms;
}

bool load(const Rom& r, u32 alignment, u8 region) {
    std::vector<u8> image = kt::read_file(kt::testrom_path(r.run_path));
    static std::vector<u8> keep;
    keep = image;
    if (keep.empty() || !cart_load_image(keep.data(), keep.size())) return false;
    cyc_set_region(region);
    const u8 fill = cyc_ram_fill_mode;
    if (r.zero_ram) cyc_ram_fill_mode = 1;
    cyc_power_on(alignment);
    cyc_ram_fill_mode = fill;
    cyc_exec_power_on();
    return true;
}

// One ROM's verdict at one alignment: "PASS ..." or "FAIL ...", on one line.
std::string run_one(const Rom& r, u32 alignment) {
    char line[256];
    // The PAL suite measures PAL timing.
    const u8 region = r.path.find("pal_apu_tests/") != std::string::npos ? 1 : 0;
    if (!load(r, alignment, region)) return "FAIL the cartridge was refused";
    if (r.protocol.rfind("P6000", 0) == 0) {
        kt::P6000Result res = kt::rom_run_p6000(kP6000Frames);
        std::string text = res.text.substr(0, 60);
        for (char& c : text)
            if (c == '\n' || c == '\t') c = ' ';
        if (res.status == 0) return "PASS";
        if (res.status < 0) {
            std::snprintf(line, sizeof line, "FAIL no result after %d frames", res.frames);
            return line;
        }
        std::snprintf(line, sizeof line, "FAIL status %d: %s", res.status, text.c_str());
        return line;
    }
    if (r.protocol == "ZPF8" || r.protocol == "ZPF0") {
        const u16 at = r.protocol == "ZPF8" ? 0xF8 : 0xF0;
        // The byte holds power-on garbage until the test ends, so it is read once
        // after a run long enough for the slowest ROM of these suites.
        kt::rom_run_frames(kZeroPageFrames);
        u8 v = kt::rom_zp(at);
        if (v == 1) return "PASS";
        std::snprintf(line, sizeof line, "FAIL result $%02X=%u", at, v);
        return line;
    }
    if (r.protocol == "LOG") {
        // Automated mode: start at $C000 after the reset sequence and stop at the
        // final RTS ($C66E), before it returns into whatever the stack holds.
        cyc_run_frame();
        cyc_cpu.pc = 0xC000;
        // The result bytes are only written on a failure; power-on RAM is not zero.
        cyc_ram()[2] = 0;
        cyc_ram()[3] = 0;
        for (int i = 0; i < kLogInstructions && cyc_cpu.pc != 0xC66E; ++i) cyc_step();
        if (cyc_cpu.pc != 0xC66E) return "FAIL never reached the end of the log at $C66E";
        u8 a = cyc_ram()[2], b = cyc_ram()[3];
        if (a == 0 && b == 0) return "PASS";
        std::snprintf(line, sizeof line, "FAIL codes $02=%02X $03=%02X", a, b);
        return line;
    }
    return "FAIL no scorer for protocol " + r.protocol;
}

// A multi-test image whose single tests are in the manifest too runs at two
// alignments only, 0 and 2: its singles run at all four, and the image costs
// the sum of them. The accuracy-test cartridge runs at all four in its own test.
bool has_singles(const Rom& r, const std::vector<Rom>& all) {
    const std::string singles = r.path.substr(0, r.path.rfind('/') + 1) + "rom_singles/";
    for (const Rom& o : all)
        if (o.path.rfind(singles, 0) == 0) return true;
    return false;
}

// Every scorable ROM at one clock alignment, in two worker processes.
void run_suite_at(u32 alignment) {
    std::vector<Rom> all = scorable_roms();
    ASSERT_FALSE(all.empty()) << "no MANIFEST.tsv under " << KESTROVA_TESTROMS_DIR;
    std::vector<std::string> list_errors;
    std::map<std::string, kt::KnownFailure> known = kt::load_known_failures(&list_errors);
    for (const std::string& e : list_errors) ADD_FAILURE() << "testrom_known_failures.tsv: " << e;

    std::vector<Rom> roms;
    int multi_left = 0;
    for (const Rom& r : all) {
        if (alignment % 2 != 0 && has_singles(r, all))
            ++multi_left;
        else
            roms.push_back(r);
    }
    // The multi-test images take longest: first, so that the two workers end together.
    std::stable_partition(roms.begin(), roms.end(), [&](const Rom& r) { return has_singles(r, all); });

    // The parent hands out ROM indices through one pipe; each worker takes the
    // next one when it is free and writes "index<TAB>verdict" lines to a pipe
    // of its own.
    constexpr int kWorkers = 2;
    int jobs[2];
    ASSERT_EQ(pipe(jobs), 0);
    for (u32 i = 0; i < roms.size(); ++i) ASSERT_EQ(write(jobs[1], &i, sizeof i), static_cast<ssize_t>(sizeof i));
    close(jobs[1]);
    int fds[kWorkers][2];
    pid_t pids[kWorkers];
    std::fflush(stdout);
    for (int w = 0; w < kWorkers; ++w) {
        ASSERT_EQ(pipe(fds[w]), 0);
        pids[w] = kt::start_child();
        ASSERT_GE(pids[w], 0);
        if (pids[w] == 0) {
            close(fds[w][0]);
            FILE* out = fdopen(fds[w][1], "w");
            // The ROMs print nothing, but the machine may: keep the parent's lines clean.
            freopen("/dev/null", "w", stdout);
            u32 i;
            while (read(jobs[0], &i, sizeof i) == static_cast<ssize_t>(sizeof i)) {
                if (i >= roms.size()) break;
                std::string v = run_one(roms[i], alignment);
                std::fprintf(out, "%u\t%s\n", i, v.c_str());
                std::fflush(out);
            }
            std::fclose(out);
            _exit(0);
        }
        close(fds[w][1]);
    }
    close(jobs[0]);
    std::vector<std::string> verdicts(roms.size(), "FAIL the worker died");
    for (int w = 0; w < kWorkers; ++w) {
        FILE* in = fdopen(fds[w][0], "r");
        char buf[512];
        while (in && std::fgets(buf, sizeof buf, in)) {
            char* tab = std::strchr(buf, '\t');
            if (!tab) continue;
            size_t i = std::strtoul(buf, nullptr, 10);
            std::string v(tab + 1);
            if (!v.empty() && v.back() == '\n') v.pop_back();
            if (i < verdicts.size()) verdicts[i] = v;
        }
        if (in) std::fclose(in);
        int status = 0;
        waitpid(pids[w], &status, 0);
    }

    // Back to manifest order for the report.
    std::vector<size_t> order(roms.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto manifest_index = [&](size_t i) {
        for (size_t j = 0; j < all.size(); ++j)
            if (all[j].path == roms[i].path) return j;
        return all.size();
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return manifest_index(a) < manifest_index(b); });

    int passed = 0, failed = 0, expected = 0, fixed = 0;
    std::vector<std::string> regressions;
    for (size_t i : order) {
        const bool pass = verdicts[i].rfind("PASS", 0) == 0;
        kt::KnownVerdict kv = kt::judge_verdict(known, roms[i].path, alignment, pass);
        passed += pass;
        failed += !pass;
        expected += kv.known;
        fixed += kv.now_passes;
        if (kv.regression) regressions.push_back(roms[i].path);
        std::printf("align %u %-6s %-70s %s%s\n", alignment, roms[i].protocol.c_str(), roms[i].path.c_str(),
                    verdicts[i].c_str(), kv.note.c_str());
    }
    std::printf(
        "test ROMs at alignment %u: %d run, %d passed, %d failed (%d known), %d known failures now pass"
        " (%d multi-test images left to their singles; AccuracyCoin in AccuracyCoin/EachAlignment)\n",
        alignment, static_cast<int>(roms.size()), passed, failed, expected, fixed, multi_left);
    std::fflush(stdout);
    for (const std::string& r : regressions)
        ADD_FAILURE() << r << " fails at alignment " << alignment << " and is not a known failure there";
}

// A real console powers on at any of the four alignments.
TEST(TestRomSuite, WholeSuite) {
    for (u32 alignment = 0; alignment < 4; ++alignment) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        run_suite_at(alignment);
    }
}

}  // namespace
