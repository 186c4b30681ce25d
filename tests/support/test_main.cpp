// The test programs' entry: the run is set up so that, killed however (kill
// -9, a Ctrl-C, a kill of its process group, ctest stopped or at its time
// limit), it leaves nothing running and no folder behind (see begin_run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"

int main(int argc, char** argv) {
    kt::begin_run(argv);
    // GoogleTest's captured output goes to files in the run's own folder.
    const std::string folder = kt::run_folder();
    if (!folder.empty()) setenv("TEST_TMPDIR", folder.c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
