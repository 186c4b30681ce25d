// Replays every fuzz target's seed corpus through its entry function, one test
// per target, so the normal and sanitizer trees check every kept input without
// fuzzing. The targets join this one program with their entries renamed for
// them (tests/fuzz/CMakeLists.txt); fuzz_targets.inc lists them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_rig.h"
#include "tests/support/run_facts.h"

// Each target's entry, and its optional set-up (as with libFuzzer: a target that
// sets up a machine once defines it).
#define KESTROVA_FUZZ_TARGET(suite, name)                                        \
    extern "C" int kestrova_fuzz_entry_##name(const uint8_t* data, size_t size); \
    extern "C" __attribute__((weak)) int kestrova_fuzz_init_##name(int* argc, char*** argv);
#include "fuzz_targets.inc"
#undef KESTROVA_FUZZ_TARGET

namespace {

struct FuzzTarget {
    const char* suite;
    const char* name;
    int (*entry)(const uint8_t*, size_t);
    int (*init)(int*, char***);
};

const FuzzTarget kTargets[] = {
// clang-format off
#define KESTROVA_FUZZ_TARGET(suite, name) {#suite, #name, kestrova_fuzz_entry_##name, kestrova_fuzz_init_##name},
// clang-format on
#include "fuzz_targets.inc"
#undef KESTROVA_FUZZ_TARGET
};

class CorpusReplay : public testing::Test {
public:
    explicit CorpusReplay(const FuzzTarget& t) : t_(t) {}

    void TestBody() override {
        namespace fs = std::filesystem;
        if (t_.init) {
            int argc = 0;
            char** argv = nullptr;
            t_.init(&argc, &argv);
        }
        const fs::path dir = fs::path(KESTROVA_FUZZ_CORPUS_DIR) / t_.name;
        ASSERT_TRUE(fs::is_directory(dir)) << "no seed corpus at " << dir;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            SCOPED_TRACE(file.string());
            t_.entry(bytes.data(), bytes.size());
        }
        EXPECT_GT(files.size(), 0u) << "empty seed corpus for " << t_.name;
    }

private:
    const FuzzTarget& t_;
};

}  // namespace

// A target's folders lie in its run folder, held for its life, in the base it
// is handed: a target killed between inputs leaves a dead run's folder, which
// the next sweep of that base removes, and no live target's is taken.
TEST(FuzzRunFolder, ATargetsFoldersLieInItsHeldRunFolder) {
    const std::string& run = fuzz_run::folder();
    EXPECT_TRUE(kt::is_run_folder_name(run.c_str())) << run;
    EXPECT_EQ(run.substr(0, run.rfind('/')), kt::default_run_base()) << "not in the base handed";
    EXPECT_EQ(kt::run_state(run.c_str()), kt::RunState::lives) << run << "'s lock is not held";
    const fuzz_rig::ScratchFile file("x", 1);
    const std::string path = file.path();
    EXPECT_EQ(path.rfind(run + "/", 0), 0u) << path << " lies outside " << run;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (const FuzzTarget& t : kTargets)
        testing::RegisterTest(t.suite, t.name, nullptr, nullptr, __FILE__, __LINE__,
                              [&t]() -> testing::Test* { return new CorpusReplay(t); });
    return RUN_ALL_TESTS();
}
