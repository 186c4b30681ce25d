// Helpers for the host tests: a scratch folder per test, small cartridge images
// that loop forever, and runs of the built executable, with their exit code and
// output (tests/app/app_rig.h runs the start-up in this process).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/types.h"
#include "tests/support/run_main.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace host_rig {

// A fresh folder under the system's temporary folder, removed with its contents.
using ScratchDir = kt::ScratchDir;

// A cartridge whose every 16 KB bank starts with JMP $C000 and whose vectors
// point there, so it runs any number of frames without touching anything.
using kt::looping_image;
// MMC1 with an 8 KB battery-backed program RAM.
kt::InesSpec battery_spec();

// A process id that was in use a moment ago and no longer is.
std::string dead_pid();

void write_bytes(const std::string& path, const std::vector<u8>& bytes);
std::vector<u8> read_bytes(const std::string& path);
bool exists(const std::string& path);

using RunResult = kt::RunResult;

// A test with a scratch folder holding a looping cartridge with a battery save.
class LoopingCartridge : public testing::Test {
protected:
    void SetUp() override { write_bytes(rom_, looping_image(battery_spec())); }
    ScratchDir dir_;
    std::string rom_ = dir_.file("game.nes");
    std::string save_ = dir_.file("game.sav");
};

// A built executable, its exit code and both outputs.
RunResult run_program(const std::string& exe, const std::vector<std::string>& args);
// The built interpreter executable.
RunResult run_exe(const std::vector<std::string>& args);

}  // namespace host_rig
