// The top of the program: turns a command line into a powered-on machine, runs
// it headless or hands it to the window, and ends the run with its saves and
// exit code.
#pragma once
#include "host/program_info.h"

enum RuntimeExitCode {
    RUNTIME_EXIT_OK = 0,
    RUNTIME_EXIT_TEST_FAILED = 1,  // an AccuracyCoin test failed or did not run
    RUNTIME_EXIT_ERROR = 2,        // usage, content, check, output or save failure
};

// The launcher's argument filter, installed by the program's entry: it takes
// "--launcher", "--skip-launcher" and "--no-launcher" off the command line
// (everything from "--" on is left alone) and answers 0, 1 (show the launcher)
// or 2 (skip it). Null: the words stay and the runtime refuses them.
extern int (*runtime_launcher_arg_filter)(int* argc, char** argv);

int runtime_main(int argc, char** argv);
