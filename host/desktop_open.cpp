// The desktop's URL opener as a program of the game's (host/end_signal.h):
// started by a thread of its own that waits for it and reaps it.
#include "host/desktop_open.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/end_signal.h"

extern char** environ;

namespace {

// One opening of a URL: the opener's command line and environment, owned by
// the thread that starts it and waits for it.
struct Opening {
    std::string program, url;
    std::vector<std::string> env;
    int told = -1;  // the write end of the caller's word: started or not
};

// The opener may run as long as the browser it starts (a desktop without its
// own opener has it wait for the browser): it is started by a thread of its
// own that waits for it, so that the launcher goes on meanwhile, and the
// opener, whose death signal follows the thread that started it, still ends
// only with the game. The thread reaps it: no opener is left a zombie.
void* open_and_wait(void* arg) {
    Opening* opening = static_cast<Opening*>(arg);
    std::vector<char*> env;
    for (std::string& e : opening->env) env.push_back(e.data());
    env.push_back(nullptr);
    char* argv[] = {opening->program.data(), opening->url.data(), nullptr};
    ProgramStart start;
    start.path = opening->program.c_str();
    start.argv = argv;
    start.envp = env.data();
    const pid_t pid = end_signals_spawn(start);
    const char started = pid > 0 ? 1 : 0;
    while (write(opening->told, &started, 1) < 0 && errno == EINTR) {}
    close(opening->told);
    if (pid > 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    delete opening;
    return nullptr;
}

}  // namespace

int desktop_open_url(const char* url) {
    if (!url || !*url) return -1;
    Opening* opening = new Opening;
    opening->url = url;
    if (!program_on_path("xdg-open", &opening->program)) {
        delete opening;
        return -1;
    }
    // A library preloaded into the game is not the browser's.
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0) opening->env.emplace_back(*e);
    int word[2];
    if (pipe2(word, O_CLOEXEC) != 0) {
        delete opening;
        return -1;
    }
    opening->told = word[1];
    pthread_attr_t attr;
    pthread_t thread;
    bool running = pthread_attr_init(&attr) == 0;
    if (running) {
        running = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
                  pthread_create(&thread, &attr, open_and_wait, opening) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!running) {
        close(word[0]);
        close(word[1]);
        delete opening;
        return -1;
    }
    char started = 0;
    ssize_t got;
    do {
        got = read(word[0], &started, 1);
    } while (got < 0 && errno == EINTR);
    close(word[0]);
    return got == 1 && started ? 0 : -1;
}
