// Helpers of the binding-file tests: a scratch folder per test, whole-file reads
// and writes, and a child process that runs a writer under a file-size limit.
#pragma once
#include <functional>
#include <string>

#include "tests/support/scratch_dir.h"

namespace bindfile {

// A fresh folder under the temporary directory, removed with its files.
using ScratchDir = kt::ScratchDir;

std::string read_all(const std::string& path);
void write_all(const std::string& path, const std::string& text);
bool exists(const std::string& path);
// Names in the folder other than `keep` (leftover temporary files).
std::string stray_files(const std::string& dir, const std::string& keep);
std::string fixture(const char* name);

// Runs fn in a child whose writes stop after `limit` bytes (SIGXFSZ ignored, so
// the write fails instead of killing it); true when the child exited.
bool run_with_file_limit(long limit, const std::function<void()>& fn);

// Every binding module back to its state at process start.
void reset_all_modules();

}  // namespace bindfile
