// Child processes for the launcher tests. Output goes to files in a temporary
// folder so that neither pipe can fill and stall the child.
#include "tests/launcher/support/runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/child_process.h"
#include "tests/support/child_start.h"

namespace lt {

RunOutput run_program(const std::string& exe, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, const char*>>& env) {
    RunOutput result;
    TempDir io;
    std::string out_path = io.file("stdout"), err_path = io.file("stderr");
    // Everything the child needs is made here, before the fork: the test's
    // process may have other threads (a typist, a renderer), and one of them
    // may hold the allocator's lock at the fork, which the child would then
    // wait for without end. The child itself only opens, copies pointers and
    // execs.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The variables set, the last of each name taking it, as setenv would.
    std::vector<std::string> sets;
    for (size_t i = 0; i < env.size(); ++i) {
        bool later = false;
        for (size_t j = i + 1; j < env.size() && !later; ++j) later = env[j].first == env[i].first;
        if (!later && env[i].second) sets.push_back(env[i].first + "=" + env[i].second);
    }
    // Room for the child's environment: its own variables (no more than the
    // test's process has now) and those set.
    size_t own = 0;
    for (char** e = environ; *e; ++e) ++own;
    std::vector<char*> envp(own + sets.size() + 1, nullptr);
    pid_t pid = kt::start_child();
    if (pid < 0) return result;
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        size_t n = 0;
        for (char** e = environ; *e; ++e) {
            bool changed = false;
            for (const auto& [name, value] : env)
                changed = changed || (std::strncmp(*e, name.c_str(), name.size()) == 0 && (*e)[name.size()] == '=');
            if (changed) continue;
            if (n + 1 >= envp.size()) _exit(126);
            envp[n++] = *e;
        }
        for (std::string& s : sets) {
            if (n + 1 >= envp.size()) _exit(126);
            envp[n++] = s.data();
        }
        envp[n] = nullptr;
        execve(exe.c_str(), argv.data(), envp.data());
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
