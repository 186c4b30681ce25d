// Replays a fuzz target's seed corpus through its entry function as one test,
// so the normal and sanitizer trees check every kept input without fuzzing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional, as with libFuzzer: a target that sets up a machine once defines it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

#define KESTROVA_STR2(x) #x
#define KESTROVA_STR(x) KESTROVA_STR2(x)

TEST(KESTROVA_FUZZ_SUITE, KESTROVA_FUZZ_NAME) {
    namespace fs = std::filesystem;
    if (LLVMFuzzerInitialize) {
        int argc = 0;
        char** argv = nullptr;
        LLVMFuzzerInitialize(&argc, &argv);
    }
    const fs::path dir = KESTROVA_FUZZ_CORPUS;
    ASSERT_TRUE(fs::is_directory(dir)) << "no seed corpus at " << dir;
    size_t count = 0;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(file.string());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++count;
    }
    EXPECT_GT(count, 0u) << "empty seed corpus for " KESTROVA_STR(KESTROVA_FUZZ_NAME);
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
