// The program's start-up run in the test's own process, as the command line
// reaches it, with its exit code and both outputs.
#pragma once
#include <string>
#include <vector>

#include "tests/host/host_rig.h"

namespace host_rig {

// runtime_main in this process with "kestrova-interp" as the program name.
RunResult run_main(const std::vector<std::string>& args);

}  // namespace host_rig
