// The start-up in process: runtime_main with the game layer's module installed,
// as every run of the program has it.
#include "tests/app/app_rig.h"

#include "app/runtime.h"
#include "game/game_module.h"
#include "host/game_module.h"
#include "tests/support/run_main.h"

namespace {

// The option parsers and start-up pieces these tests call on their own meet the
// game layer's module, as every run of the program does.
const bool kGameModuleInstalled = (game_module_install(game_module_interface()), true);

}  // namespace

namespace host_rig {

RunResult run_main(const std::vector<std::string>& args) { return kt::run_main(runtime_main, args); }

}  // namespace host_rig
