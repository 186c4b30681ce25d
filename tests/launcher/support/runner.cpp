// Child processes for the launcher tests. Output goes to files in a temporary
// folder so that neither pipe can fill and stall the child.
#include "tests/launcher/support/runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/child_process.h"
#include "tests/support/child_start.h"

namespace lt {

RunOutput run_program(const std::string& exe, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, const char*>>& env) {
    RunOutput result;
    TempDir io;
    std::string out_path = io.file("stdout"), err_path = io.file("stderr");
    pid_t pid = kt::start_child();
    if (pid < 0) return result;
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value, 1);
            else
                unsetenv(name.c_str());
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    // A child that stops working, or never ends, is a failure of its own, not a
    // hang of the suite (kt::ChildWait); a slow one is waited for.
    const kt::ChildEnd end = kt::wait_while_working(pid);
    const int status = end.status;
    if (!end.ended) result.err = end.why + "\n";
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    result.out = read_file(out_path);
    result.err += read_file(err_path);
    return result;
}

RunOutput ScriptRun::run(const std::string& exe, const std::string& script, const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, const char*>>& env) {
    std::vector<std::string> all = {"--config", config()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<std::pair<std::string, const char*>> vars = {{"SDL_VIDEODRIVER", "offscreen"},
                                                             {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                                             {"TVQ_TEST_HIDDEN", "1"},
                                                             {"TVQ_FORCE_USABLE_BOUNDS", "1920x1080"},
                                                             {"TVQ_SCRIPT", script.c_str()}};
    vars.insert(vars.end(), env.begin(), env.end());
    return run_program(exe, all, vars);
}

}  // namespace lt
