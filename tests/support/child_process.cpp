// Child processes of the tests: posix_spawn with a cleaned environment, and a
// wait that ends in a kill.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace kt {

pid_t spawn_headless(const std::vector<std::string>& args, const std::string& err_path) {
    std::vector<std::string> words = args;
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TARVIK_NO_LAUNCHER=1",
                                    "TARVIK_REPLAY_RECORD=0"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "SDL_", 4) != 0 && std::strncmp(*e, "TARVIK_", 7) != 0) env.push_back(*e);
    std::vector<char*> argv, envp;
    for (std::string& a : words) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return spawned == 0 ? pid : -1;
}

int wait_exit_code(pid_t pid) {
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
    return code;
}

}  // namespace kt
