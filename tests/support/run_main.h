// A program's entry run in the test's own process, as the command line reaches
// it, with its exit code and both outputs. The entry comes from the caller's
// rig, so this helper reaches no room of the project.
#pragma once
#include <string>
#include <vector>

namespace kt {

struct RunResult {
    int code;
    std::string out;
    std::string err;
};

// `entry` called with "kestrova-interp" as the program's name and `args` after
// it; stdout and stderr captured for the length of the call.
RunResult run_main(int (*entry)(int argc, char** argv), const std::vector<std::string>& args);

}  // namespace kt
