// Test scaffolding for the content checks: a scratch folder that is also the
// working folder and the executable's folder for the test's duration, files
// written into it, and a model built from a description with no content.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/types.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/selection.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

using Bytes = std::vector<u8>;

class ContentScratch : public ::testing::Test {
public:
    kt::ScratchDir scratch;
    std::string dir = scratch.path();
    std::string previous_cwd;

    void SetUp() override {
        ASSERT_FALSE(dir.empty());
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous_cwd = cwd;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        zui_selection_set_exe_folder(dir.c_str());
    }

    void TearDown() override {
        zui_selection_set_exe_folder(nullptr);
        if (!previous_cwd.empty()) {
            EXPECT_EQ(chdir(previous_cwd.c_str()), 0);
        }
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    std::string put(const std::string& name, const Bytes& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path(name);
    }

    std::string put(const std::string& name, const std::string& text) {
        return put(name, Bytes(text.begin(), text.end()));
    }

    static Bytes read(const std::string& full) { return kt::read_file(full); }

    static std::string text(const std::string& full) {
        Bytes b = read(full);
        return std::string(b.begin(), b.end());
    }

    static bool exists(const std::string& full) {
        return std::filesystem::exists(std::filesystem::symlink_status(full));
    }

    static std::unique_ptr<LauncherModel> model(const ZindelLauncherCGameDesc& desc,
                                                const LauncherSettings* s = nullptr) {
        auto m = std::make_unique<LauncherModel>();
        zui_model_init(m.get(), s, &desc, nullptr);
        return m;
    }
};

// Bytes 0, 1, 2, ... of the given length.
inline Bytes counting_bytes(size_t n, u8 start = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = u8(start + i);
    return b;
}

// Runs `body` in a child process: true when the child ended by itself and the
// body said true. A reader that waits on a FIFO never ends; the child is then
// ended after a generous wait, and the case fails instead of holding the run.
inline bool ends_in_child(const std::function<bool()>& body) {
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) _exit(body() ? 0 : 1);
    return pid > 0 && kt::wait_exit_code(pid) == 0;
}
