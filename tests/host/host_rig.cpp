// Scratch folders, looping cartridge images and runs of the built executable
// as a user runs it.
#include "tests/host/host_rig.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/support/child_start.h"
#include "tests/support/testing.h"

namespace host_rig {

// Gives host tests throwaway files and child processes to work with. A program run sends the
// child's stdout and stderr to files in a scratch folder, waits for the child, then reads both
// back before the folder goes, so no pipe can fill up and stall it. Both process helpers wait for
// their child before they return.
kt::InesSpec battery_spec() {
    kt::InesSpec s;
    s.board = 1;
    s.prg_16k = 2;
    s.chr_8k = 0;
    s.flags6_low = 0x02;  // battery
    s.byte8 = 1;          // one 8 KB unit of program RAM
    return s;
}

void write_bytes(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(f.good()) << "cannot write " << path;
}

std::vector<u8> read_bytes(const std::string& path) { return kt::read_file(path); }

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

RunResult run_program(const std::string& exe, const std::vector<std::string>& args) {
    ScratchDir dir;
    std::string out = dir.file("stdout"), err = dir.file("stderr");
    std::vector<std::string> words = {exe};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into these strings, so words must not grow or change from here on.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    RunResult r{-1, "", ""};
    pid_t pid = kt::start_child();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips the exit handlers and stdio buffers inherited from the test process; 127 is
        // the shell's code for a command that cannot be run.
        if (o < 0 || e < 0) _exit(127);
        dup2(o, 1);
        dup2(e, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // The code stays -1 when no child started or a signal ended it.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
    auto slurp = [](const std::string& p) {
        std::vector<u8> b = read_bytes(p);
        return std::string(b.begin(), b.end());
    };
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

RunResult run_exe(const std::vector<std::string>& args) { return run_program(KESTROVA_INTERP_EXE, args); }

std::string dead_pid() {
    const pid_t child = kt::start_child();
    if (child == 0) _exit(0);
    int status = 0;
    // Reaping frees the process id; a zombie would still hold it.
    waitpid(child, &status, 0);
    return std::to_string(child);
}

}  // namespace host_rig
