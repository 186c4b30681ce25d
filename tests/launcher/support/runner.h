// Runs a program of the build (the game, the fixture host) the way the window
// tests need it: headless video, a debug script, a fresh folder holding its
// --config file, and its output and exit code collected.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tests/launcher/support/scratch.h"

namespace lt {

struct RunOutput {
    int code = -1;  // the exit code; 128 + n when signal n ended it
    std::string out;
    std::string err;
};

// Runs exe with args and the environment changes (a null value unsets).
RunOutput run_program(const std::string& exe, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, const char*>>& env);

class ScriptRun {
public:
    ScriptRun() = default;
    // The folder of this run; its config file is folder/config.ini.
    const TempDir& dir() const { return dir_; }
    std::string config() const { return dir_.file("config.ini"); }
    // Runs exe with "--config <folder>/config.ini", the args and TVQ_SCRIPT.
    RunOutput run(const std::string& exe, const std::string& script, const std::vector<std::string>& args = {},
                  const std::vector<std::pair<std::string, const char*>>& env = {});

private:
    TempDir dir_;
};

}  // namespace lt
