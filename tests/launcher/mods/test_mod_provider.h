// A scripted, in-memory mod provider for the launcher's tests: every slot of
// the table is filled (a test nulls the ones it wants absent), every call is
// logged, and the answers of prepare, the plan token and the commits follow a
// script. A commit can be held on a gate so that a test controls the worker.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "launcher/api/mod_provider.h"

// Opened once by the test; every wait after that returns at once.
struct TestGate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    bool entered = false;  // a commit reached the gate
    void release();
    void wait();          // called by the commit
    void wait_entered();  // called by the test
};

enum class TestModOutcome {
    Succeed,
    Fail,          // returns 0; last_error tells why
    ThrowStd,      // std::runtime_error(throw_text)
    ThrowForeign,  // an int
};

struct TestModProvider {
    TestModProvider();
    TestModProvider(const TestModProvider&) = delete;
    TestModProvider& operator=(const TestModProvider&) = delete;

    ZindelLauncherCModProvider table{};

    // Content. Keys: package id; "package/feature"; "package/feature/option"
    // (package options use an empty feature: "package//option").
    std::vector<ZindelLauncherCModPackage> packages;
    std::vector<ZindelLauncherCModFeature> features;
    std::map<std::string, std::vector<ZindelLauncherCModOption>> options;
    std::map<std::string, std::vector<ZindelLauncherCModChoice>> choices;
    std::map<std::string, std::vector<ZindelLauncherCModVersion>> versions;
    std::map<std::string, std::vector<ZindelLauncherCModResource>> resources;
    std::map<std::string, std::vector<ZindelLauncherCModIssue>> findings;
    std::vector<ZindelLauncherCModIssue> load_errors;
    ZindelLauncherCModPackage& add_package(const char* id, const char* title);
    ZindelLauncherCModFeature& add_feature(const char* package_id, const char* id, const char* name);

    // Answers.
    std::string last_error_text;  // what last_error returns (null when empty and null_last_error)
    bool null_last_error = false;
    int setter_answer = 1;  // install, remove, set_* and select answers
    // The plan: any change through a setter makes a new token.
    int plan_generation = 0;
    const void* token() const { return reinterpret_cast<const void*>(uintptr_t(0x1000) + uintptr_t(plan_generation)); }
    TestModOutcome token_outcome = TestModOutcome::Succeed;
    std::deque<int> prepare_answers;  // taken one per call; empty = prepare_default
    int prepare_default = 1;
    TestModOutcome prepare_outcome = TestModOutcome::Succeed;
    TestModOutcome commit_outcome = TestModOutcome::Succeed;
    std::string throw_text = "provider exploded";
    // Steps commit_with_progress reports before finishing; it stops early
    // (and fails) when a step answers 0.
    std::vector<std::pair<std::string, float>> progress_steps;
    bool hold_on_gate = false;  // commits wait on `gate` before finishing
    // commit_with_progress repeats its last step until the launcher asks it to stop.
    bool report_until_stopped = false;
    TestGate gate;
    int progress_answers_zero = 0;  // progress calls that answered 0

    // The log: "name(arguments)" per call, guarded for the worker thread.
    std::vector<std::string> calls() const;
    int count(const std::string& prefix) const;
    void log(const std::string& call);

private:
    mutable std::mutex log_mutex_;
    std::vector<std::string> calls_;
};
