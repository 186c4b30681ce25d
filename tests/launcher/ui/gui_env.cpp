// Every test of this suite runs on the headless video driver with hidden
// windows, whatever the shell that started it has set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <set>
#include <string>
#include <cstring>
#include <unistd.h>

#include "launcher/core/debug_script.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "tests/launcher/support/scratch.h"

extern char** environ;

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

std::set<std::string> env_now() { std::set<std::string> s; for (char** e = environ; *e; ++e) s.insert(*e); return s; }
std::string cwd_now() { char b[4096]; return getcwd(b, sizeof b) ? b : "?"; }

class DiagListener : public testing::EmptyTestEventListener {
    std::set<std::string> env_;
    std::string cwd_;
    void OnTestStart(const testing::TestInfo&) override { env_ = env_now(); cwd_ = cwd_now(); }
    void OnTestEnd(const testing::TestInfo& info) override {
        std::string n = std::string(info.test_suite_name()) + "." + info.name();
        const DebugScript& s = dbg_script_state();
        if (s.active) std::fprintf(stderr, "DIAG script left active by %s next=%d count=%d\n", n.c_str(), s.next, s.count);
        if (current_theme) std::fprintf(stderr, "DIAG theme left by %s\n", n.c_str());
        LauncherShellState& sh = launcher_shell();
        if (sh.game_running || sh.netplay_enabled || sh.assist_offered || sh.credits_text || sh.boxart_path)
            std::fprintf(stderr, "DIAG shell state left by %s\n", n.c_str());
        if (gamepad_nav_seen) std::fprintf(stderr, "DIAG gamepad_nav_seen left by %s\n", n.c_str());
        if (cwd_now() != cwd_) std::fprintf(stderr, "DIAG cwd changed by %s\n", n.c_str());
        std::set<std::string> e = env_now();
        for (const auto& v : e) if (!env_.count(v)) std::fprintf(stderr, "DIAG env + %s by %s\n", v.c_str(), n.c_str());
        for (const auto& v : env_) if (!e.count(v)) std::fprintf(stderr, "DIAG env - %s by %s\n", v.c_str(), n.c_str());
        if (SDL_WasInit(0)) std::fprintf(stderr, "DIAG SDL still init 0x%x by %s\n", SDL_WasInit(0), n.c_str());
    }
};
struct Reg { Reg() { testing::UnitTest::GetInstance()->listeners().Append(new DiagListener); } } g_reg;

}  // namespace
