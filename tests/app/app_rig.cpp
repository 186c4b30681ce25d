// The start-up in process: runtime_main with the game layer's module installed,
// as every run of the program has it.
#include "tests/app/app_rig.h"

#include <fcntl.h>
#include <unistd.h>

#include "app/runtime.h"
#include "game/game_module.h"
#include "host/game_module.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/run_main.h"
#include "tests/support/terminal.h"

namespace {

// The option parsers and start-up pieces these tests call on their own meet the
// game layer's module, as every run of the program does.
const bool kGameModuleInstalled = (game_module_install(game_module_interface()), true);

}  // namespace

namespace host_rig {

RunResult run_main(const std::vector<std::string>& args) { return kt::run_main(runtime_main, args); }

RunResult run_interp_in(const std::string& folder, const std::vector<std::string>& args,
                        const std::vector<std::string>& env, kt::Terminal* terminal) {
    std::vector<std::string> words = {KESTROVA_INTERP_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> environment = kt::headless_environment(env);
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = folder + "/stdout.bytes", err = folder + "/stderr.bytes";
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        const int o = open(terminal ? terminal->path().c_str() : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = terminal ? dup(o) : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(folder.c_str()) != 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    RunResult said{-1, "", ""};
    if (terminal) {
        // Read every 2 ms: often enough that a full terminal holds the run up
        // no more than that, without spinning beside it.
        said.code = kt::wait_while_working(pid, {}, [&] {
                        terminal->read_into(&said.out);
                        usleep(2000);
                    }).code();
        terminal->read_into(&said.out);
        return said;
    }
    said.code = kt::wait_exit_code(pid);
    said.out = kt::read_text(out);
    said.err = kt::read_text(err);
    return said;
}

}  // namespace host_rig
