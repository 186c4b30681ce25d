// run-facts: the facts of tests/support/run_facts.h for the scripts, which
// ask this command rather than decide them again (scripts/run-facts.sh
// builds it and runs it before any build of the project's).
//
//   run-facts lives FOLDER        0: the run of run folder FOLDER lives (its
//                                 lock is held); 1: it is dead (its lock is
//                                 free, or it has none); 2: cannot be judged
//                                 (no run folder's name, a lock that cannot be
//                                 opened or locked): leave it
//   run-facts listens SOCKET      0: unix socket SOCKET (@NAME: an abstract
//                                 one) has a listener; 1: it is a socket no
//                                 one listens on; 2: no socket there, or it
//                                 cannot be tried
//   run-facts is-run-folder NAME  0 when NAME's last part is a run folder's name
//   run-facts lock-of FOLDER      prints run folder FOLDER's lock's path
//   run-facts run-folders DIR     prints "lives|dead|unknown FOLDER" for each
//                                 run in DIR: a run folder, or a lock left with
//                                 no folder (named by its folder's path)
//   run-facts runs PID            0: process PID runs; 1: it is gone (ended,
//                                 or a zombie); 2: cannot be judged (the
//                                 kernel knows it, /proc does not show it)
//   run-facts processes           prints "runs PID PARENT GROUP START NAME
//                                 ARG0" for each process that runs (NAME the
//                                 kernel's name for it, ARG0 the last part of
//                                 its command's first word, NAME when it has
//                                 none; a byte that is no printable letter,
//                                 or a space, as '?'), "unknown PID" for each
//                                 one that cannot be judged; 2 when /proc
//                                 cannot be listed or does not show this
//                                 process
//   run-facts player-places       prints the folders a players' place may
//                                 cover or be made in, one a line
//   run-facts bases TESTS         prints each folder a test program of the
//                                 build tree whose tests' folder is TESTS may
//                                 make a run folder in, as this environment
//                                 hands them, one a line
//   run-facts kept FOLDER         0: no one but root and this user may change
//                                 FOLDER or a folder above it (a sticky one
//                                 open to all passes); 1 with the first that
//                                 fails printed, and why on standard error;
//                                 the one rule for every place that judges a
//                                 folder
//   run-facts fits-players-place FOLDER
//                                 0: a players' place may cover FOLDER or be
//                                 made in it (root's, changed by no one else,
//                                 passable by all); 1 with why printed
//   run-facts scratch TESTS       prints the scratch folder of the build tree
//                                 whose tests' folder is TESTS
//   run-facts hold BASE CMD [ARG]...
//                                 sweeps BASE (dead runs' folders go), makes a
//                                 run folder there and runs CMD with its path
//                                 in KESTROVA_RUN_FOLDER, holding its lock
//                                 meanwhile; then removes it (CMD's exit
//                                 status; 125 when no folder was made)
//
// A wrong use says so and exits 64.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "tests/support/run_facts.h"

namespace {

int usage() {
    std::fputs(
        "usage: run-facts lives FOLDER | listens SOCKET | is-run-folder NAME | lock-of FOLDER |\n"
        "                 run-folders DIR | runs PID | processes | player-places | bases TESTS |\n"
        "                 kept FOLDER | fits-players-place FOLDER | scratch TESTS |\n"
        "                 hold BASE CMD [ARG]...\n",
        stderr);
    return 64;
}

const char* state_word(kt::RunState s) {
    return s == kt::RunState::lives ? "lives" : s == kt::RunState::dead ? "dead" : "unknown";
}

int list_runs(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) {
        std::fprintf(stderr, "run-facts: cannot list %s: %s\n", dir.c_str(), std::strerror(errno));
        return 2;
    }
    std::set<std::string> runs;
    while (dirent* e = readdir(d)) {
        char folder[4096];
        if (kt::is_run_folder_name(e->d_name))
            runs.insert(e->d_name);
        else if (kt::run_folder_of_lock(e->d_name, folder, sizeof folder))
            runs.insert(folder);
    }
    closedir(d);
    const std::string at = dir == "/" ? "" : dir;
    for (const std::string& name : runs) {
        const std::string folder = at + "/" + name;
        std::printf("%s %s\n", state_word(kt::run_state(folder.c_str())), folder.c_str());
    }
    return 0;
}

// `text` with each byte that is no printable letter, or a space, as '?'.
std::string plain(std::string text) {
    for (char& c : text)
        if (c <= ' ' || c > '~') c = '?';
    return text;
}

int list_processes() {
    DIR* d = opendir("/proc");
    if (!d) {
        std::fprintf(stderr, "run-facts: cannot list /proc: %s\n", std::strerror(errno));
        return 2;
    }
    std::set<long> pids;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid > 0 && end && !*end) pids.insert(pid);
    }
    closedir(d);
    // A /proc that does not show this process (none mounted, or another pid
    // namespace's) tells nothing of the processes here.
    if (!pids.count(static_cast<long>(getpid()))) {
        std::fputs("run-facts: /proc does not show this process: which processes run cannot be told\n", stderr);
        return 2;
    }
    for (const long pid : pids) {
        kt::ProcessStat st;
        const kt::ProcessState state = kt::process_state(static_cast<pid_t>(pid), &st);
        if (state == kt::ProcessState::unknown) std::printf("unknown %ld\n", pid);
        if (state != kt::ProcessState::runs) continue;
        std::string arg0;
        if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), "rb")) {
            for (int c; (c = std::fgetc(f)) != EOF && c != '\0';) arg0 += static_cast<char>(c);
            std::fclose(f);
        }
        arg0 = arg0.substr(arg0.rfind('/') == std::string::npos ? 0 : arg0.rfind('/') + 1);
        const std::string name = plain(st.name);
        std::printf("runs %ld %d %d %llu %s %s\n", pid, static_cast<int>(st.parent), static_cast<int>(st.group),
                    st.start, name.empty() ? "?" : name.c_str(), arg0.empty() ? name.c_str() : plain(arg0).c_str());
    }
    return 0;
}

int hold(const char* base, char** command) {
    kt::sweep_dead_runs(base, kt::remove_folder_tree);
    char folder[4096];
    const int lock = kt::make_run_folder(base, 0700, folder, sizeof folder);
    if (lock < 0) {
        std::fprintf(stderr, "run-facts: no run folder made in %s: %s\n", base, std::strerror(errno));
        return 125;
    }
    // Signals meant for the command reach it and end it; this process waits
    // for its end whatever it is sent, then removes the folder.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction was[3];
    const int held[] = {SIGINT, SIGTERM, SIGHUP};
    for (int i = 0; i < 3; ++i) sigaction(held[i], &ignore, &was[i]);
    const pid_t pid = fork();
    if (pid == 0) {
        for (int i = 0; i < 3; ++i) sigaction(held[i], &was[i], nullptr);
        setenv("KESTROVA_RUN_FOLDER", folder, 1);
        execvp(command[0], command);
        std::fprintf(stderr, "run-facts: cannot run %s: %s\n", command[0], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    if (pid > 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    kt::remove_folder_tree(folder);
    kt::drop_run_lock(folder, lock);
    if (pid < 0) return 125;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string what = argv[1];
    if (what == "hold" && argc >= 4) return hold(argv[2], argv + 3);
    if (argc == 2 && what == "processes") return list_processes();
    if (argc == 2 && what == "player-places") {
        for (const char* place : kt::kPlayerPlaces) std::printf("%s\n", place);
        return 0;
    }
    if (argc != 3) return usage();
    const char* arg = argv[2];
    if (what == "lives") {
        if (!kt::is_run_folder_name(arg)) {
            std::fprintf(stderr, "run-facts: %s is no run folder's name\n", arg);
            return 2;
        }
        const kt::RunState s = kt::run_state(arg);
        return s == kt::RunState::lives ? 0 : s == kt::RunState::dead ? 1 : 2;
    }
    if (what == "listens") {
        const kt::Listener l = kt::socket_listener(arg);
        return l == kt::Listener::listens ? 0 : l == kt::Listener::none ? 1 : 2;
    }
    if (what == "is-run-folder") return kt::is_run_folder_name(arg) ? 0 : 1;
    if (what == "lock-of") {
        char lock[4096];
        if (!kt::run_lock_path(arg, lock, sizeof lock)) {
            std::fprintf(stderr, "run-facts: %s is no run folder's name\n", arg);
            return 1;
        }
        std::printf("%s\n", lock);
        return 0;
    }
    if (what == "run-folders") return list_runs(arg);
    if (what == "runs") {
        char* end = nullptr;
        const long pid = std::strtol(arg, &end, 10);
        if (pid <= 0 || !end || *end) {
            std::fprintf(stderr, "run-facts: %s is no process id\n", arg);
            return 64;
        }
        const kt::ProcessState s = kt::process_state(static_cast<pid_t>(pid));
        return s == kt::ProcessState::runs ? 0 : s == kt::ProcessState::gone ? 1 : 2;
    }
    if (what == "kept") {
        std::string why, failing;
        if (kt::kept_from_others(arg, &why, true, &failing)) return 0;
        std::printf("%s\n", failing.c_str());
        std::fprintf(stderr, "run-facts: %s\n", why.c_str());
        return 1;
    }
    if (what == "fits-players-place") {
        std::string why;
        if (kt::fits_players_place(arg, &why)) return 0;
        std::printf("%s\n", why.c_str());
        return 1;
    }
    if (what == "scratch") {
        std::printf("%s\n", kt::build_scratch(arg).c_str());
        return 0;
    }
    if (what == "bases") {
        for (const std::string& base : kt::run_bases(arg)) std::printf("%s\n", base.c_str());
        return 0;
    }
    return usage();
}
