// Setup and build jobs: one long host call at a time (disc prepare, rebuild,
// toolchain, FMV builds, BIOS prepare, content import) on a worker thread, the
// per-frame poll that applies its result to the model, the predicates behind
// the setup wizard's and the game panel's buttons, and the wizard's steps.
#pragma once
#include <pthread.h>

#include <cstdint>
#include <mutex>

#include "launcher/api/mod_provider.h"
#include "launcher/core/launcher_records.h"

struct LauncherModel;

enum LauncherJobKind : int32_t {
    LAUNCHER_JOB_DISC_PREPARE = 0,
    LAUNCHER_JOB_REBUILD = 1,
    LAUNCHER_JOB_TOOLCHAIN = 2,
    LAUNCHER_JOB_FMV_OPTIMIZE = 3,
    LAUNCHER_JOB_FMV_TIMING = 4,
    LAUNCHER_JOB_BIOS_PREPARE = 5,
    LAUNCHER_JOB_CONTENT_IMPORT = 6,
};

constexpr int LAUNCHER_JOB_PATH_SIZE = 512;
constexpr int LAUNCHER_JOB_ERROR_SIZE = 256;
constexpr int LAUNCHER_JOB_IMPORT_ID_SIZE = 96;
constexpr int LAUNCHER_JOB_IMPORT_PATH_SIZE = 1024;

// The one job record. Free when `owner` is null and no worker is left to join.
// The callbacks are copied in when the job starts, so the worker reads nothing
// but this record.
struct LauncherJob {
    LauncherModel* owner;
    char input[LAUNCHER_JOB_PATH_SIZE];
    char output[LAUNCHER_JOB_PATH_SIZE];
    char error[LAUNCHER_JOB_ERROR_SIZE];
    char status[LAUNCHER_JOB_ERROR_SIZE];
    char toolchain_zip[LAUNCHER_JOB_PATH_SIZE];
    char import_id1[LAUNCHER_JOB_IMPORT_ID_SIZE];
    char import_id2[LAUNCHER_JOB_IMPORT_ID_SIZE];
    char import_id3[LAUNCHER_JOB_IMPORT_ID_SIZE];
    char import_path[LAUNCHER_JOB_IMPORT_PATH_SIZE];
    float progress;          // -1 unknown
    int32_t kind;            // LauncherJobKind
    int32_t toolchain_mode;  // 0 from a zip (the only mode this build starts)
    int32_t ok;
    int32_t armed;  // a content import waiting for its thread
    int32_t done;
    int32_t status_updated;
    LauncherJobCallbacks callbacks;
    ZindelLauncherCModProvider* provider;
    // The worker is joined before the record is handed out again: a worker that
    // outlived its model must never write into the next job's record.
    pthread_t worker;
    int32_t worker_started;
};

extern LauncherJob launcher_job;
// Guards progress, status, status_updated, done and the poll's owner test.
extern std::mutex launcher_job_mutex;

// Predicates (false without a model, except zui_toolchain_ready).
bool zui_play_needs_bios_prompt(const LauncherModel* m);
bool zui_build_generated(const LauncherModel* m);
bool zui_bios_prepare_needed(const LauncherModel* m);
bool zui_bios_prepare_available(const LauncherModel* m);
// Why "Generate & rebuild" cannot run yet; null when nothing stands in the way.
const char* zui_generate_blocker(const LauncherModel* m);
bool zui_generate_ready(const LauncherModel* m);
bool zui_selection_complete(const LauncherModel* m);
bool zui_mods_allowed(const LauncherModel* m);
bool zui_play_ready(const LauncherModel* m);
bool zui_netplay_content_ok(const LauncherModel* m);
bool zui_toolchain_ready(const LauncherModel* m);

// The BIOS prepare texts: the host's when set, else the launcher's own.
const char* zui_bios_prepare_title(const LauncherModel* m);
const char* zui_bios_prepare_text(const LauncherModel* m);
const char* zui_bios_prepare_button(const LauncherModel* m);

// Prompts.
void zui_open_bios_prompt(LauncherModel* m);
void zui_close_bios_prompt(LauncherModel* m);
void zui_bios_prompt_use_openbios(LauncherModel* m);
void zui_open_fmv_optimize_prompt(LauncherModel* m);
void zui_close_fmv_optimize_prompt(LauncherModel* m);
void zui_open_fmv_timing_prompt(LauncherModel* m);
void zui_close_fmv_timing_prompt(LauncherModel* m);

// Starters: each reports a refusal as a text in the model (disc_message, or
// mods_status for the content import) and leaves `busy` clear.
void zui_start_bios_prepare(LauncherModel* m);
void zui_start_rebuild(LauncherModel* m);
void zui_start_fmv_optimize(LauncherModel* m);
void zui_start_fmv_timing(LauncherModel* m);
void zui_start_toolchain_job(LauncherModel* m);
void zui_start_disc_prepare(LauncherModel* m, const char* disc_path);
void zui_arm_content_import(LauncherModel* m, const char* id1, const char* id2, const char* id3,
                            const char* resource_path);
void zui_run_content_import(LauncherModel* m);  // every frame: starts an armed import
void zui_keep_toolchain(LauncherModel* m);
void zui_commit_selection(LauncherModel* m);

// Wizard steps.
void zui_wizard_apply_bios(LauncherModel* m);
void zui_wizard_generate(LauncherModel* m);
void zui_wizard_continue(LauncherModel* m);

// Once per frame while the setup wizard shows: progress, and a finished job's
// result applied to the model.
void zui_poll_job(LauncherModel* m);
// At the end of the launcher run: waits for the model's job (and any job its
// result starts) and collects it as the poll would; an armed import that never
// started is dropped. Afterwards the record is free.
void zui_job_wait(LauncherModel* m);

// Worker side: the thread body (argument: the job record) and the progress
// function every host callback receives with the record as its cookie.
void* zui_job_worker(void* job);
void zui_job_progress(void* cookie, const char* status, float fraction);
