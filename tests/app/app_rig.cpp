// The start-up in process: runtime_main with the game layer's module installed,
// as every run of the program has it.
#include "tests/app/app_rig.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "app/runtime.h"
#include "game/game_module.h"
#include "host/game_module.h"

namespace {

// The option parsers and start-up pieces these tests call on their own meet the
// game layer's module, as every run of the program does.
const bool kGameModuleInstalled = (game_module_install(game_module_interface()), true);

}  // namespace

namespace host_rig {

RunResult run_main(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"kestrova-interp"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = runtime_main(static_cast<int>(words.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    RunResult r;
    r.code = code;
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

}  // namespace host_rig
