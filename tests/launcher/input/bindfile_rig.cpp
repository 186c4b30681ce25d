// Scratch folders, file helpers and the file-size-limited child of the
// binding-file tests.
#include "tests/launcher/input/bindfile_rig.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "launcher/input/binds_io.h"
#include "launcher/input/files/ctrl_keybinds.h"
#include "launcher/input/files/gb_prefs.h"
#include "launcher/input/files/genesis_binds.h"
#include "launcher/input/files/n64_cfg.h"
#include "launcher/input/files/nes_keybinds.h"
#include "launcher/input/files/pad_binds.h"
#include "launcher/input/files/psx_keybinds.h"

#include "tests/support/child_start.h"

namespace bindfile {

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_all(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

bool exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

std::string stray_files(const std::string& dir, const std::string& keep) {
    std::string stray;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name != keep) stray += name + " ";
    }
    return stray;
}

std::string fixture(const char* name) {
    return read_all(std::string(KESTROVA_TESTS_DIR) + "/launcher/input/fixtures/" + name);
}

bool run_with_file_limit(long limit, const std::function<void()>& fn) {
    std::fflush(nullptr);
    pid_t child = kt::start_child();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit rl = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        setrlimit(RLIMIT_FSIZE, &rl);
        fn();
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void reset_all_modules() {
    binds_io_fail_reads(0);
    pad_binds_reset();
    psx_keybinds_reset();
    n64_cfg_reset();
    nes_keybinds_reset();
    genesis_binds_reset();
    gb_prefs_reset_state();
    ctrl_keybinds_reset();
}

}  // namespace bindfile
