// The capture of RAM code that ran on the interpreter: a routine that rewrites its
// own operand gives two instruction variants and one code snapshot, stores that no
// view expected are counted, the log text reads back into the same records, and
// every line the reader cannot take is reported with its number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/loader.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/ram_views.h"
#include "core/run_loop.h"
#include "tests/core/hand_block.h"
#include "tests/support/testing.h"

namespace {

// 0300: LDA #$00 / 0302: EOR #$01 / 0304: STA $0301 / 0307: JMP $0300
const u8 kRoutine[] = {0xA9, 0x00, 0x49, 0x01, 0x8D, 0x01, 0x03, 0x4C, 0x00, 0x03};

void no_code() {}

// Watches the routine's bytes without ever running: only the operand store at
// $0301 changes one, and only its value 1 is not the compiled one.
const RamViewCheck kCheck[] = {{0x0300, sizeof kRoutine}};
const RamView kWatcher[] = {{no_code, nullptr, kCheck, kRoutine, 0, 1, 0x1, 0xABCD}};

GeneratedProgramInfo info;
GeneratedProgram program;
std::vector<u8> g_image;

void power_on(bool watcher) {
    g_image = hand_block::ram_routine_image(kRoutine);
    ASSERT_TRUE(cart_load_image(g_image.data(), g_image.size()));
    info = {};
    info.view_count = watcher ? 1 : 0;
    info.views = watcher ? kWatcher : nullptr;
    program = cyc_no_program;
    program.info = &info;
    native_install(&program);
    cyc_power_on(0);
    cyc_exec_power_on();
}

std::string format() {
    char* text = nullptr;
    size_t length = 0;
    EXPECT_GE(cyc_capture_log_format("capture-test", &text, &length), 0);
    std::string s(text ? text : "", length);
    std::free(text);
    return s;
}

// Each record line with its count doubled: what merging a log into the tables it
// came from must give.
std::string doubled(const std::string& log) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        if (kind == "insn" || kind == "code" || kind == "volatile") {
            std::vector<std::string> w{kind};
            for (std::string x; f >> x;) w.push_back(x);
            const size_t at = kind == "insn" ? 3 : kind == "code" ? 3 : 4;
            w[at] = std::to_string(2 * std::stoul(w[at]));
            line.clear();
            for (size_t i = 0; i < w.size(); ++i) line += (i ? " " : "") + w[i];
        }
        out += line + "\n";
    }
    return out;
}

class RamCapture : public testing::Test {
protected:
    void TearDown() override {
        native_install(nullptr);
        cyc_views_reset();
    }
};

TEST_F(RamCapture, RecordsVariantsSnapshotsAndStoresAndReadsThemBack) {
    power_on(true);
    cyc_capture_enable();
    for (int f = 0; f < 3; ++f) cyc_run_frame();
    const std::string log = format();

    EXPECT_EQ(log.rfind("# RAM code that ran on the interpreter with no compiled view (cycle backend).\n"
                        "# Written by capture-test --capture-log (merged across runs); game.toml [game] "
                        "cycle_capture_file.\n",
                        0),
              0u)
        << log;
    // Both operands of the rewritten LDA, each once per pass of the loop.
    EXPECT_NE(log.find("\ninsn 0300 A900 "), std::string::npos) << log;
    EXPECT_NE(log.find("\ninsn 0300 A901 "), std::string::npos) << log;
    EXPECT_NE(log.find("\ninsn 0304 8D0103 "), std::string::npos) << log;
    // One snapshot serves both variants, since they are compared by opcode alone.
    const size_t code = log.find("\ncode 0000 ");
    ASSERT_NE(code, std::string::npos) << log;
    EXPECT_EQ(log.find("\ncode 0000 ", code + 1), std::string::npos) << log;
    const std::string starts = log.substr(code + 1, log.find('\n', code + 1) - code - 1);
    EXPECT_EQ(starts.substr(starts.rfind(' ') + 1), "0300,0302,0304,0307") << starts;
    const size_t data = log.find("\ndata ", code);
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(log.substr(data + 6 + 2 * 0x300, 20), "A90049018D01034C0003");  // the chunk holds $0000-$0401
    // The store of 1 was not the compiled byte; the store of 0 was.
    EXPECT_NE(log.find("\nvolatile 0301 01 0000ABCD "), std::string::npos) << log;
    EXPECT_EQ(log.find("\nvolatile 0301 00 "), std::string::npos) << log;

    std::vector<std::string> skipped;
    cyc_capture_log_merge(
        log.data(), log.size(),
        [](void* ctx, u32 line, const char* why) {
            static_cast<std::vector<std::string>*>(ctx)->push_back(std::to_string(line) + why);
        },
        &skipped);
    EXPECT_TRUE(skipped.empty()) << skipped.front();
    EXPECT_EQ(format(), doubled(log));
}

TEST_F(RamCapture, EveryLineTheReaderCannotTakeIsReported) {
    power_on(false);
    cyc_capture_enable();
    struct Case {
        std::string text;
        std::vector<std::pair<u32, std::string>> reports;  // line number, start of the reason
    };
    const std::string data(2052, '0');
    const Case cases[] = {
        {"# a comment\n\ninsn 0300 A900 2\nvolatile 0301 01 0000ABCD 1\n", {}},
        {"insn 0300 A 5\n", {{1, "insn record whose bytes are not 2 to 7 hex digits"}}},
        {"insn 0300 A9XY 5\n", {{1, "insn record whose bytes are not 2 to 7 hex digits"}}},
        {"insn 9000 A900 5\n", {{1, "insn record whose address is not viewable RAM here"}}},
        {"insn 0300\n", {{1, "insn record without address, bytes and count"}}},
        {"volatile 10000 01 0 1\n", {{1, "volatile record without"}}},
        {"code 0000 00000000 1 0300\ninsn 0302 4901 1\n", {{1, "code record without its data line"}}},
        {"code 0000 00000000 1 0300\ndata 00\n", {{1, "code record whose data line does not hold 2052"}}},
        {"code 0100 00000000 1 0300\ndata " + data + "\n", {{1, "code record whose address is not the start"}}},
        {"code 0000 00000000 1 0300,9000\ndata " + data + "\n", {{1, "start addresses outside the chunk"}}},
        {"code 0000 00000000 1 \ndata " + data + "\n", {{1, "code record without start addresses"}}},
        {"data 00\n", {{1, "data line without its code record"}}},
        {"\r\nbogus\r\ninsn 0300 A900 1\r\nbogus\rinsn 0300 1\n",
         {{2, "not a capture-log record"}, {4, "not a capture-log record"}, {5, "insn record without"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<u32, std::string>> got;
        cyc_capture_log_merge(
            c.text.data(), c.text.size(),
            [](void* ctx, u32 line, const char* why) {
                static_cast<std::vector<std::pair<u32, std::string>>*>(ctx)->push_back({line, why});
            },
            &got);
        ASSERT_EQ(got.size(), c.reports.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.reports[i].first) << c.text;
            EXPECT_EQ(got[i].second.rfind(c.reports[i].second, 0), 0u) << c.text << " -> " << got[i].second;
        }
    }
}

}  // namespace
