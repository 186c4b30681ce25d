// A start removes nothing it did not make: whatever an earlier run's atomic
// writes left behind ("<name>.tmp-<pid>-<n>", of a process that is gone) beside
// the settings file, the battery save, the quick state and slots and in the
// program's folder is still there after the game build has started, played
// and written its files; each write only steps past a name that is taken.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/host_rig.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

TEST(StartTemporaries, AnEarlierRunsLeftoversStay) {
    host_rig::ScratchDir dir;
    // The game build in a folder of its own: its config.ini, saves folder and
    // quick state are all there.
    const fs::path folder = dir.path();
    std::error_code ec;
    fs::copy_file(KESTROVA_GAME_EXE, folder / "kestrova", ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::copy_file(fs::path(KESTROVA_GAME_EXE).parent_path() / "kestrova-demo.nes", folder / "kestrova-demo.nes", ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_EQ(mkdir((folder / "saves").c_str(), 0755), 0);
    const std::string gone = host_rig::dead_pid();
    const std::vector<std::string> leftovers = {
        "config.ini.tmp-" + gone + "-0",                    // the settings file's
        "keybinds.ini.tmp-" + gone + "-1",                  // another file in the program's folder
        "mine.sav.tmp-" + gone + "-0",                      // the battery save's (--save-file)
        "saves/kestrova-demo.cycstate.tmp-" + gone + "-0",  // the quick state's
        "saves/kestrova-demo.sav.tmp-" + gone + "-3",       // in the saves folder
    };
    for (const std::string& name : leftovers) host_rig::write_bytes((folder / name).string(), {'l', 'e', 'f', 't'});

    const std::string exe = (folder / "kestrova").string(), err = dir.file("stderr");
    std::vector<std::string> args = {exe,  "--hidden",    "--uncapped",        "--exit-after",
                                     "30", "--save-file", dir.file("mine.sav")};
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TARVIK_NO_LAUNCHER=1",
                                    "TARVIK_REPLAY_RECORD=0"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "SDL_", 4) != 0 && std::strncmp(*e, "TARVIK_", 7) != 0) env.push_back(*e);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ASSERT_EQ(spawned, 0);
    int status = 0, code = -1;
    for (int polls = 0; polls < 3000 && code == -1; ++polls) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        else
            usleep(20000);
    }
    if (code == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    const std::vector<u8> text = host_rig::read_bytes(err);
    ASSERT_EQ(code, 0) << std::string(text.begin(), text.end());

    for (const std::string& name : leftovers)
        EXPECT_EQ(host_rig::read_bytes((folder / name).string()), (std::vector<u8>{'l', 'e', 'f', 't'}))
            << name << " was removed or changed";
    // The run wrote its own files all the same.
    EXPECT_TRUE(host_rig::exists(dir.file("mine.sav")));
    EXPECT_TRUE(host_rig::exists((folder / "config.ini").string()));
}

}  // namespace
