// The fuzz targets' folders lie in a run folder of the process's own
// (tests/support/run_facts.h), one per base: its lock is held for the
// process's life, so a target killed between inputs leaves a dead run's
// folder that the next sweep of that base (a target's or a test program's
// first folder there) removes, and no live target's folder is taken for one.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "tests/support/run_facts.h"

namespace fuzz_run {

// The run folders made, by base, with their locks; never destroyed: the
// removal at exit runs after static destruction has begun.
inline std::map<std::string, std::pair<std::string, int>>& held() {
    static auto* runs = new std::map<std::string, std::pair<std::string, int>>;
    return *runs;
}

// The process's run folder in `base` (kt::default_run_base when ""), made once,
// the base swept first; the target ends at once when none can be made.
inline const std::string& folder(const std::string& base = "") {
    std::string said;
    const std::string in = base.empty() ? kt::default_run_base(nullptr, &said) : base;
    if (in.empty()) {
        std::fprintf(stderr, "fuzz target: no base for its run folder: %s\n", said.c_str());
        std::abort();
    }
    auto& runs = held();
    auto at = runs.find(in);
    if (at != runs.end()) return at->second.first;
    if (runs.empty())
        std::atexit([] {
            for (auto& [base, run] : held()) {
                kt::remove_folder_tree(run.first.c_str());
                kt::drop_run_lock(run.first.c_str(), run.second);
            }
        });
    kt::sweep_dead_runs(in.c_str(), kt::remove_folder_tree);
    char made[4096];
    const int lock = kt::make_run_folder(in.c_str(), 0700, made, sizeof made);
    if (lock < 0) std::abort();
    return runs.emplace(in, std::make_pair(std::string(made), lock)).first->second.first;
}

}  // namespace fuzz_run
