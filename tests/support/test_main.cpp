// The test programs' entry: the run is set up so that, killed however (kill
// -9, a Ctrl-C, a kill of its process group, ctest stopped or at its time
// limit), it leaves nothing running and no folder behind (see begin_run).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/child_start.h"
#include "tests/support/run_facts.h"
#include "tests/support/scratch_dir.h"

// GoogleTest (1.12) makes the files of its captured output in /tmp, whatever
// TEST_TMPDIR says: each is put on the guard's list, which removes one a
// killed run leaves.
extern "C" int mkstemp(char* name) {
    const int fd = mkostemp(name, 0);
    if (fd >= 0 && kt::is_capture_file(name)) kt::guard_folder(name, true);
    return fd;
}

int main(int argc, char** argv) {
    kt::begin_run();
    // A program with no guard would leave its folders and programs when
    // killed: it says why and fails instead (too many processes of this
    // user's, say).
    if (kt::run_guard() == 0) {
        std::fprintf(stderr, "the tests cannot run: no guard could be started to end what the run leaves if it is "
                             "killed (no process could be forked)\n");
        return 1;
    }
    // GoogleTest's temporary files go to the run's own folder (where a
    // later GoogleTest keeps its captured output too).
    // A program with none would go on in the shared base, its tests of the
    // run's own folder testing nothing: it says why and fails instead.
    std::string why, said;
    const std::string folder = kt::run_folder(&why, &said);
    if (!folder.empty() && !said.empty()) std::fprintf(stderr, "tests: %s\n", said.c_str());
    if (folder.empty() || setenv("TEST_TMPDIR", folder.c_str(), 1) != 0) {
        std::fprintf(stderr, "the tests cannot run: %s\n",
                     folder.empty() ? why.c_str() : "TEST_TMPDIR cannot be set to the run's folder");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
