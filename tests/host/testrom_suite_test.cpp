// The test-ROM suite runner: every ROM of the manifest that scores itself (status
// at $6000, a zero-page result byte, nestest's result bytes, the accuracy-test
// cartridge's table) runs headless; one line per ROM, a total, and the run fails
// when a ROM outside the known-failures list fails. Two worker processes share
// the list, since the machine is one global record per process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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
#include "host/acccoin.h"
#include "tests/support/romrun.h"
#include "tests/support/testing.h"

namespace {

struct Rom {
    std::string path;       // as in the manifest
    std::string protocol;
    std::string run_path;   // the copy actually run
};

// Frame limits per protocol: far above what a passing ROM needs, low enough that
// a hung ROM costs a few seconds.
constexpr int kP6000Frames = 4200;
constexpr int kZeroPageFrames = 300;
constexpr int kLogInstructions = 20000;

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string x;
    while (std::getline(ss, x, '\t')) f.push_back(x);
    return f;
}

bool exists_under_testroms(const std::string& rel) {
    std::ifstream f(std::string(KESTROVA_TESTROMS_DIR) + "/" + rel);
    return f.good();
}

std::vector<Rom> scorable_roms() {
    std::vector<Rom> roms;
    std::ifstream m(std::string(KESTROVA_TESTROMS_DIR) + "/MANIFEST.tsv");
    std::string line;
    std::getline(m, line);
    while (std::getline(m, line)) {
        auto f = split_tabs(line);
        if (f.size() < 11) continue;
        const std::string& p = f[3];
        if (p != "P6000" && p != "P6000R" && p != "ZPF8" && p != "ZPF0" && p != "LOG" && p != "ACC") continue;
        Rom r{f[0], p, f[0]};
        if (p.rfind("P6000", 0) == 0 && exists_under_testroms("_nes20_prgram8k/" + f[0]))
            r.run_path = "_nes20_prgram8k/" + f[0];
        roms.push_back(r);
    }
    return roms;
}

std::map<std::string, std::string> known_failures() {
    std::map<std::string, std::string> known;
    std::ifstream f(std::string(KESTROVA_TESTS_DIR) + "/host/testrom_known_failures.tsv");
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        known[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return known;
}

bool load(const std::string& rel, u8 region) {
    std::vector<u8> image = kt::read_file(std::string(KESTROVA_TESTROMS_DIR) + "/" + rel);
    static std::vector<u8> keep;
    keep = image;
    if (keep.empty() || !cart_load_image(keep.data(), keep.size())) return false;
    cyc_set_region(region);
    cyc_power_on(0);
    cyc_exec_power_on();
    return true;
}

// One ROM's verdict: "PASS ..." or "FAIL ...", on one line.
std::string run_one(const Rom& r) {
    char line[256];
    // The PAL suite measures PAL timing.
    const u8 region = r.path.find("pal_apu_tests/") != std::string::npos ? 1 : 0;
    if (!load(r.run_path, region)) return "FAIL the cartridge was refused";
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
    // ACC: the harness's own driver and report.
    AccuracyCoinDriver d;
    acccoin_driver_init(&d);
    while (!d.done) {
        input_set_port(0, acccoin_driver_step(&d, cyc_ram()));
        cyc_run_frame();
    }
    AccuracyCoinResult res;
    FILE* sink = std::fopen("/dev/null", "w");
    acccoin_report(&res, cyc_cart.prg_rom, cyc_cart.prg_size, cyc_ram(), sink ? sink : stderr, false);
    if (sink) std::fclose(sink);
    std::snprintf(line, sizeof line, "%s %d/%d passed%s", res.total > 0 && res.passed == res.total ? "PASS" : "FAIL",
                  res.passed, res.total, d.timed_out ? " (timed out)" : "");
    return line;
}

TEST(TestRomSuite, WholeSuite) {
    std::vector<Rom> roms = scorable_roms();
    ASSERT_FALSE(roms.empty()) << "no MANIFEST.tsv under " << KESTROVA_TESTROMS_DIR;
    std::map<std::string, std::string> known = known_failures();

    // Each worker writes "index<TAB>verdict" lines to its own pipe.
    constexpr int kWorkers = 2;
    int fds[kWorkers][2];
    pid_t pids[kWorkers];
    std::fflush(stdout);
    for (int w = 0; w < kWorkers; ++w) {
        ASSERT_EQ(pipe(fds[w]), 0);
        pids[w] = fork();
        ASSERT_GE(pids[w], 0);
        if (pids[w] == 0) {
            close(fds[w][0]);
            FILE* out = fdopen(fds[w][1], "w");
            // The ROMs print nothing, but the machine may: keep the parent's lines clean.
            freopen("/dev/null", "w", stdout);
            for (size_t i = w; i < roms.size(); i += kWorkers) {
                std::string v = run_one(roms[i]);
                std::fprintf(out, "%zu\t%s\n", i, v.c_str());
                std::fflush(out);
            }
            std::fclose(out);
            _exit(0);
        }
        close(fds[w][1]);
    }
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

    int passed = 0, failed = 0, expected = 0, fixed = 0;
    std::vector<std::string> regressions;
    for (size_t i = 0; i < roms.size(); ++i) {
        const bool pass = verdicts[i].rfind("PASS", 0) == 0;
        auto k = known.find(roms[i].path);
        std::string note;
        if (pass) {
            ++passed;
            if (k != known.end()) {
                ++fixed;
                note = "  (listed as a known failure: remove it)";
            }
        } else {
            ++failed;
            if (k != known.end()) {
                ++expected;
                note = "  (known: " + k->second + ")";
            } else {
                regressions.push_back(roms[i].path);
            }
        }
        std::printf("%-6s %-70s %s%s\n", roms[i].protocol.c_str(), roms[i].path.c_str(), verdicts[i].c_str(),
                    note.c_str());
    }
    std::printf("test ROMs: %d run, %d passed, %d failed (%d known), %d known failures now pass\n",
                static_cast<int>(roms.size()), passed, failed, expected, fixed);
    std::fflush(stdout);
    for (const std::string& r : regressions) ADD_FAILURE() << r << " fails and is not a known failure";
}

}  // namespace
