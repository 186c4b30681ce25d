// The in-process run of a program's entry the start-up tests share.
#include "tests/support/run_main.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace kt {

RunResult run_main(int (*entry)(int argc, char** argv), const std::vector<std::string>& args) {
    std::vector<std::string> words = {"kestrova-interp"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = entry(static_cast<int>(words.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    RunResult r;
    r.code = code;
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

}  // namespace kt
