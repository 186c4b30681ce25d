// Every test of this suite runs on the headless video driver with hidden
// windows, whatever the shell that started it has set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>

#include "launcher/core/debug_script.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "tests/launcher/support/scratch.h"

namespace {

class HeadlessVideo : public testing::Environment {
public:
    void SetUp() override {
        lt::use_headless_video();
        for (const char* name : {"TVQ_FORCE_SCALE", "TVQ_SCRIPT", "ZINDEL_NETPLAY_LAUNCH", "TVQ_BOOT_TIMING",
                                 "PSX_LAUNCHER_BOOT_TIMING", "GDK_SCALE"})
            unsetenv(name);
    }
};

testing::Environment* const g_headless = testing::AddGlobalTestEnvironment(new HeadlessVideo);

class DiagListener : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& info) override {
        const DebugScript& s = dbg_script_state();
        if (s.active) std::fprintf(stderr, "DIAG script left active by %s.%s next=%d count=%d\n", info.test_suite_name(), info.name(), s.next, s.count);
        if (current_theme) std::fprintf(stderr, "DIAG theme left by %s.%s\n", info.test_suite_name(), info.name());
        current_theme = nullptr;
    }
};
struct Reg { Reg() { testing::UnitTest::GetInstance()->listeners().Append(new DiagListener); } } g_reg;

}  // namespace
