// The in-process run of a program's entry the start-up tests share.
#include "tests/support/run_main.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace kt {

namespace {

// One of the process's outputs sent to a file that has no name, so that a
// run ended halfway (a child killed mid-write) leaves nothing behind.
struct Captured {
    int target;
    int saved = -1;
    int file = -1;
};

void capture_begin(Captured* c) {
    std::fflush(c->target == 1 ? stdout : stderr);
    c->file = memfd_create("kestrova-run-main", MFD_CLOEXEC);
    c->saved = dup(c->target);
    if (c->file >= 0 && c->saved >= 0) dup2(c->file, c->target);
}

std::string capture_end(Captured* c) {
    std::fflush(c->target == 1 ? stdout : stderr);
    std::string text;
    if (c->saved >= 0) {
        dup2(c->saved, c->target);
        close(c->saved);
    }
    if (c->file >= 0) {
        char buf[4096];
        ssize_t n;
        for (off_t at = 0; (n = pread(c->file, buf, sizeof buf, at)) > 0; at += n) text.append(buf, size_t(n));
        close(c->file);
    }
    return text;
}

}  // namespace

RunResult run_main(int (*entry)(int argc, char** argv), const std::vector<std::string>& args) {
    std::vector<std::string> words = {"kestrova-interp"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    Captured out{1}, err{2};
    capture_begin(&out);
    capture_begin(&err);
    RunResult r;
    r.code = entry(static_cast<int>(words.size()), argv.data());
    r.err = capture_end(&err);
    r.out = capture_end(&out);
    return r;
}

}  // namespace kt
