// Every test of this suite runs on the headless video driver with hidden
// windows, whatever the shell that started it has set.
#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
