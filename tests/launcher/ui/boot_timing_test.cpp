// Boot-timing marks of a launcher run, in a process of their own (the choice
// is made once per process).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/launcher/support/runner.h"

namespace {

// Runs the fixture host once per pair of environment settings and compares the boot marks in its
// error output with a fixed list. Mark lines are cut down to their names, as times vary between
// runs; the names must then match exactly and in order, or be absent when timing is off.
std::vector<std::string> marks(const std::string& err) {
    std::vector<std::string> out;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("[boot-timing] +", 0) != 0) continue;
        size_t total = line.find("  total ");
        EXPECT_NE(total, std::string::npos) << line;
        // The search starts past the 8 characters of "  total ", and 5 more skip " ms  ": "  total
        // 12 ms  zui:platform_closed" yields "zui:platform_closed".
        out.push_back(line.substr(line.find(" ms  ", total + 8) + 5));
    }
    return out;
}

TEST(BootTiming, MarksInOrderWhenAskedFor) {
    const std::vector<std::string> run_marks = {"zui:run_window:enter", "zui:platform_open:begin",
                                                "zui:platform_open:window+gl_ready", "zui:model+binds_ready",
                                                "zui:platform_closed"};
    struct TimingCase {
        const char* psx;
        const char* tvq;
        bool on;
    };
    // A non-empty first value decides, so "0" beats "1"; an empty one leaves the choice to the
    // second.
    const TimingCase cases[] = {{nullptr, "1", true},  {"yes", nullptr, true}, {"", "1", true},
                                {nullptr, "0", false}, {"0", "1", false},      {nullptr, nullptr, false}};
    for (const TimingCase& c : cases) {
        lt::ScriptRun run;
        lt::RunOutput out = run.run(KESTROVA_FIXTURE_HOST, "quit", {"--test-backend"},
                                    {{"PSX_LAUNCHER_BOOT_TIMING", c.psx}, {"TVQ_BOOT_TIMING", c.tvq}});
        ASSERT_EQ(out.code, 0) << out.err;
        EXPECT_EQ(marks(out.err), c.on ? run_marks : std::vector<std::string>{})
            << (c.psx ? c.psx : "-") << "/" << (c.tvq ? c.tvq : "-") << "\n"
            << out.err;
    }
}

}  // namespace
