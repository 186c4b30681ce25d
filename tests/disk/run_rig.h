// Files and whole runs for the disk tests: a scratch folder that goes away with
// the test, files written and read back, kestrova-interp run with its output
// captured, and the project's synthetic BIOS with its sidecar put beside a disk.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/crc32.h"
#include "tests/disk/disk_rig.h"
#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace disk_rig {

class Scratch : public kt::ScratchDir {
public:
    // The file's path quoted for a shell command line.
    std::string arg(const std::string& name) const { return "'" + file(name) + "'"; }
};

inline void write(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

#ifdef KESTROVA_INTERP_EXE
struct RunResult {
    int code;
    std::string out;
    std::string err;
};

// A shell command line run to its end: its exit code, -1 when a signal ended it.
inline int run_shell(const std::string& cmd) {
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline RunResult run_interp(const Scratch& dir, const std::string& args) {
    const std::string cmd =
        std::string("'") + KESTROVA_INTERP_EXE + "' " + args + " >" + dir.arg("out.txt") + " 2>" + dir.arg("err.txt");
    const int code = run_shell(cmd);
    return {code, slurp(dir.file("out.txt")), slurp(dir.file("err.txt"))};
}
#endif

#ifdef KESTROVA_DISK_BIOS
// The synthetic BIOS (or its variant at `image`) as bios.bin with its CRC in
// bios.toml.
inline void write_bios(const kt::ScratchDir& dir, const char* image = KESTROVA_DISK_BIOS) {
    const Bytes bios = kt::read_file(image);
    ASSERT_EQ(bios.size(), 8192u);
    write(dir.file("bios.bin"), bios);
    char line[64];
    std::snprintf(line, sizeof line, "crc32 = \"0x%08X\"\n", crc32_bytes(bios.data(), bios.size()));
    write(dir.file("bios.toml"), Bytes(line, line + std::strlen(line)));
}
#endif

}  // namespace disk_rig
