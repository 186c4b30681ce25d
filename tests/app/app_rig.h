// The program's start-up run in the test's own process, as the command line
// reaches it, with its exit code and both outputs.
#pragma once
#include <string>
#include <vector>

#include "tests/host/host_rig.h"

namespace kt {
class Terminal;
}

namespace host_rig {

// runtime_main in this process with "kestrova-interp" as the program name.
RunResult run_main(const std::vector<std::string>& args);

// The built interpreter run in `folder` with `args`, in the environment of a
// headless run with `env`'s changes (kt::headless_environment); its exit code
// and its two outputs as the bytes it wrote, to files there, or both to
// `terminal` (then all in `out`).
RunResult run_interp_in(const std::string& folder, const std::vector<std::string>& args,
                        const std::vector<std::string>& env = {}, kt::Terminal* terminal = nullptr);

}  // namespace host_rig
