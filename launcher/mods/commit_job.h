// The mod commit job: a provider's commit of the user's mod plan to the
// chosen content, run on a worker thread while the launcher keeps drawing,
// with the background preparation that finds out whether a commit is needed
// and the frame-loop steps that arm, start, collect and report it.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "launcher/api/mod_provider.h"
#include "launcher/core/launcher_model.h"

using ModCommitFn = int (*)(void* user, const char* path);
using ModCommitProgressFn = int (*)(void* user, const char* path, ZindelLauncherCModProgressFn progress, void* cookie);
using ModErrorTextFn = const char* (*)(void* user);

// Results of LauncherModCommitJob::prepare.
enum {
    MOD_PREPARE_READY = 1,   // nothing to commit, the job is not armed
    MOD_PREPARE_ARMED = 2,   // the job is armed and starts after this frame
    MOD_PREPARE_FAILED = 3,  // text in prepare_message, or in error, or none
};

class LauncherModCommitJob {
public:
    LauncherModCommitJob() = default;
    LauncherModCommitJob(const LauncherModCommitJob&) = delete;
    LauncherModCommitJob& operator=(const LauncherModCommitJob&) = delete;
    // Asks a progress-reporting commit to stop and waits for the worker.
    ~LauncherModCommitJob();

    // Arms the job with the three functions; false with nothing changed when
    // `operation` is null or a job is armed or running.
    bool begin(ModCommitFn operation, ModErrorTextFn error_text, void* user, const char* path,
               ModCommitProgressFn progress_operation);
    // The provider's preparation, arming the job when a commit is needed.
    int prepare(const ZindelLauncherCModProvider* provider, const char* path, bool play);
    // Records the preparation about to be made (path must not be null).
    bool set_pending(const ZindelLauncherCModProvider* provider, const char* path, const void* token);
    void set_prepare_error(const char* text);
    // Creates the worker for an armed job. A finished worker is joined first;
    // while one still runs nothing is started and false is returned.
    bool start();

    std::thread thread;
    // Crossed between the worker and the main thread.
    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    std::mutex mutex;  // guards progress and message
    float progress = -1.0f;
    char message[1024] = {};
    bool running = false;
    bool start_requested = false;
    bool success = false;
    ModCommitFn operation = nullptr;
    ModCommitProgressFn progress_operation = nullptr;
    ModErrorTextFn error_text = nullptr;
    void* user = nullptr;
    std::string argument;
    char error[1024] = {};
    const ZindelLauncherCModProvider* pending_provider = nullptr;
    std::string pending_path;
    const void* pending_token = nullptr;
    bool pending = false;
    bool play_when_done = false;
    bool prepare_failed = false;
    char prepare_message[1024] = {};
    bool close_when_done = false;

private:
    bool arm(ModCommitFn op, ModErrorTextFn err, void* u, const char* path, ModCommitProgressFn progress_op);
    void run_worker();
};

// The progress callback handed to a progress-reporting commit; the cookie is
// the job. Nonzero = go on, 0 = stop.
int commit_job_progress(void* cookie, const char* message, float fraction);

// The frame loop's job while it runs; null otherwise.
extern LauncherModCommitJob* current_commit_job;

// What the frame loop knows that the model does not carry.
struct ModCommitFrame {
    bool* close_requested;  // the window's close flag (the frame loop's own)
    bool game_running;      // the launcher was opened over a running game
    bool ui_idle;           // no widget active and no popup open
};

// Top of the frame: a finished job is joined and its outcome reported. True
// when the frame loop should end (play or close).
bool commit_job_collect(LauncherModCommitJob* job, LauncherModel* m, const ModCommitFrame& f);
// Every frame while a job runs: a close request waits for the job, and asks a
// commit that can stop to stop.
void commit_job_close_while_running(LauncherModCommitJob* job, const ModCommitFrame& f);
// After rendering: prepares on its own while the user is idle.
void commit_job_background_prepare(LauncherModCommitJob* job, LauncherModel* m, const ModCommitFrame& f);
// After rendering: the worker of an armed job is created.
void commit_job_start_after_render(LauncherModCommitJob* job, const ModCommitFrame& f);
// PLAY, after the ROM patch step succeeded. Without a job (no frame loop) the
// commit runs synchronously through `commit_now`.
void commit_job_play(LauncherModCommitJob* job, LauncherModel* m, bool game_running,
                     bool (*commit_now)(LauncherModel* m));
// The status line takes the preparation's or the commit's failure text and
// the Mods screen opens.
void commit_job_report_failure(const LauncherModCommitJob* job, LauncherModel* m);

// A copy of the progress pair for the progress window.
void commit_job_progress_copy(LauncherModCommitJob* job, float* fraction, char* message, size_t size);
