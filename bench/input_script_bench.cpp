// What loading an input script costs when many of its words name no button:
// each unknown word is told once, so the words already told are looked up for
// every one. Scripts of 100,000 lines, each with a distinct unknown word or
// with known buttons, are loaded per iteration (the told lines go nowhere).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/input_script.h"

namespace {

// A script file of `lines` lines of its own, removed at the end.
struct ScriptFile {
    std::string path;
    ScriptFile(int lines, bool unknown) {
        char tmpl[] = "/tmp/kestrova-input-XXXXXX";
        const int fd = mkstemp(tmpl);
        if (fd < 0) return;
        path = tmpl;
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += std::to_string(i) + (unknown ? " jump" + std::to_string(i) + "\n" : " A+B\n");
        const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        if (!written) path.clear();
    }
    ~ScriptFile() {
        if (!path.empty()) unlink(path.c_str());
    }
};

// Standard output and error sent to /dev/null while it lives.
struct Quiet {
    int out = dup(1), err = dup(2);
    Quiet() {
        std::fflush(nullptr);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    ~Quiet() {
        std::fflush(nullptr);
        dup2(out, 1);
        dup2(err, 2);
        close(out);
        close(err);
    }
};

void BM_LoadScript(benchmark::State& state) {
    const bool unknown = state.range(0) != 0;
    ScriptFile file(100000, unknown);
    if (file.path.empty()) {
        state.SkipWithError("cannot write the script");
        return;
    }
    bool loaded = true;
    {
        Quiet quiet;
        for (auto _ : state) {
            input_script_reset();
            loaded = loaded && input_script_load(file.path.c_str());
        }
    }
    if (!loaded) state.SkipWithError("the script did not load");
    state.counters["steps"] = double(input_script_step_count());
    input_script_reset();
}
BENCHMARK(BM_LoadScript)->ArgName("unknown_words")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
