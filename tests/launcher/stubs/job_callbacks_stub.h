// A host's job callbacks for the launcher tests. Every callback records its
// call, reports the progress steps it was given and, for the gated one, stops
// after each step until the test lets it go on, so a test can poll a job that
// is still running. The host's callbacks carry no context: the state is static.
#pragma once
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "launcher/api/mod_provider.h"
#include "launcher/core/launcher_records.h"

struct JobCallbackStub {
    // What the callbacks answer (set before a job starts). The rebuilt
    // program's name has no folder, so the remembered selection, which is
    // also written beside a rebuilt program, goes nowhere outside the test's
    // own folders.
    static inline int32_t result = 1;
    static inline std::string output = "kestrova-built";
    static inline std::string error;
    static inline bool fill_output = false;  // write 512 bytes without a terminator
    static inline bool fill_error = false;   // write 256 bytes without a terminator
    static inline int32_t toolchain_present = 0;
    // Progress steps of the gated callback (named like the call it records).
    static inline std::string gated;
    static inline std::vector<std::pair<std::string, float>> steps;

    // What they were handed (read once the job was collected).
    static inline std::vector<std::string> calls;  // "rebuild:<input>", "toolchain:<mode>:<zip or null>", ...

    static inline std::mutex mu;
    static inline std::condition_variable cv;
    static inline int reached = 0;   // steps reported so far
    static inline int released = 0;  // steps the test let go

    static void reset() {
        result = 1;
        output = "kestrova-built";
        error.clear();
        fill_output = fill_error = false;
        toolchain_present = 0;
        gated.clear();
        steps.clear();
        calls.clear();
        std::lock_guard<std::mutex> lock(mu);
        reached = released = 0;
    }

    // Test side.
    static void wait_reached(int n) {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [n] { return reached >= n; });
    }
    static void release(int n) {
        {
            std::lock_guard<std::mutex> lock(mu);
            released = n;
        }
        cv.notify_all();
    }
    static void release_all() { release(1 << 20); }

    // Worker side.
    static int32_t finish(const std::string& call, char* out, int32_t out_size, char* err, int32_t err_size,
                          LauncherJobProgressFn progress, void* cookie) {
        calls.push_back(call);
        std::string name = call.substr(0, call.find(':'));
        if (name == gated) {
            for (size_t i = 0; i < steps.size(); ++i) {
                progress(cookie, steps[i].first.c_str(), steps[i].second);
                std::unique_lock<std::mutex> lock(mu);
                reached = int(i) + 1;
                cv.notify_all();
                cv.wait(lock, [i] { return released > int(i); });
            }
        }
        if (out) {
            if (fill_output)
                std::memset(out, 'x', size_t(out_size));
            else
                std::snprintf(out, size_t(out_size), "%s", output.c_str());
        }
        if (fill_error)
            std::memset(err, 'e', size_t(err_size));
        else
            std::snprintf(err, size_t(err_size), "%s", error.c_str());
        return result;
    }

    // clang-format off
    static int32_t disc_prepare(const char* input, char* out, int32_t out_size, char* err, int32_t err_size) {
        return finish(std::string("disc:") + input, out, out_size, err, err_size,
                      [](void*, const char*, float) {}, nullptr);
    }
    static int32_t disc_prepare_progress(const char* input, char* out, int32_t out_size, char* err,
                                         int32_t err_size, LauncherJobProgressFn progress, void* cookie) {
        return finish(std::string("discp:") + input, out, out_size, err, err_size, progress, cookie);
    }
    static int32_t bios_prepare(const char* bios, char* err, int32_t err_size, LauncherJobProgressFn progress,
                                void* cookie) {
        return finish(std::string("bios:") + bios, nullptr, 0, err, err_size, progress, cookie);
    }
    static int32_t rebuild(const char* content, char* out, int32_t out_size, char* err, int32_t err_size,
                           LauncherJobProgressFn progress, void* cookie) {
        return finish(std::string("rebuild:") + content, out, out_size, err, err_size, progress, cookie);
    }
    static int32_t fmv_optimize(const char* content, char* out, int32_t out_size, char* err, int32_t err_size,
                                LauncherJobProgressFn progress, void* cookie) {
        return finish(std::string("fmvopt:") + content, out, out_size, err, err_size, progress, cookie);
    }
    static int32_t fmv_timing(const char* content, char* out, int32_t out_size, char* err, int32_t err_size,
                              LauncherJobProgressFn progress, void* cookie) {
        return finish(std::string("fmvtime:") + content, out, out_size, err, err_size, progress, cookie);
    }
    static int32_t toolchain_check(LauncherModel*) { return toolchain_present; }
    static int32_t toolchain_ensure(int32_t mode, const char* zip, char* err, int32_t err_size,
                                    LauncherJobProgressFn progress, void* cookie) {
        return finish("toolchain:" + std::to_string(mode) + ":" + (zip ? zip : "null"), nullptr, 0, err, err_size,
                      progress, cookie);
    }
    static int import_content(void*, const char* package, const char* feature, const char* resource,
                              const char* path, const char* content, ZindelLauncherCImportProgressFn progress,
                              void* cookie, char* err, int err_size) {
        return finish(std::string("import:") + package + "/" + feature + "/" + resource + ":" + path + ":" + content,
                      nullptr, 0, err, err_size, progress, cookie);
    }
    // clang-format on

    // A description offering every job.
    static ZindelLauncherCGameDesc description() {
        ZindelLauncherCGameDesc d{};
        d.title = "Job Test";
        d.jobs_option = 1;
        d.disc_prepare_progress = disc_prepare_progress;
        d.bios_prepare = bios_prepare;
        d.rebuild = rebuild;
        d.fmv_optimize = fmv_optimize;
        d.fmv_timing = fmv_timing;
        d.toolchain_check = toolchain_check;
        d.toolchain_ensure = toolchain_ensure;
        return d;
    }
};
