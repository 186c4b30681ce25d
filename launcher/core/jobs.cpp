// The job record and its worker: the starters that claim the record, the
// thread that runs the host's callback, the progress function it reports
// through, and the poll (or the final wait) that applies the result to the
// model on the main thread. The worker never touches the model.
#include "launcher/core/jobs.h"

#include <cstring>

#include "launcher/core/content.h"
#include "launcher/core/jobs_shared.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_util.h"

// Carries one long host call from a button press to the model. A starter checks its preconditions,
// claims the single global record, fills it and creates the thread; the content import splits this
// into arming and a later start. The worker fills ok, output and error without the lock, then sets
// done under it, which is the signal take_finished looks for. apply_result then clears busy and
// gives a private copy of the result to the finisher for that kind. A finished disc prepare may
// claim the record again for a rebuild, so collecting and joining come before the finisher runs.
LauncherJob launcher_job;
std::mutex launcher_job_mutex;

namespace {

const char* const kThreadFailed = "Failed to start prepare thread.";
const char* const kPathTooLong = "The selected path is too long (more than 511 characters).";
const char* const kRecordHeld = "Wait for the current job to finish";
const char* const kOutputTooLong = "The job's result path is too long.";

// Returns one of its two arguments, not a copy, so the caller has to copy the text while both are
// still alive.
const char* host_text(const char* text, const char* fallback) { return lc_empty(text) ? fallback : text; }

// A null path counts as empty and fits. 511 characters plus the terminator fill the 512-byte
// buffer, so 511 passes and 512 is refused.
bool fits_path(const char* path) { return std::strlen(path ? path : "") < size_t(LAUNCHER_JOB_PATH_SIZE); }

// The record is handed out only when no model owns it and its last worker has
// been joined; a record kept by a model that never collected it stays held.
bool record_free() {
    // The lock is released before the caller acts on the answer, so this relies on records being
    // claimed from one thread; the worker changes neither field.
    std::lock_guard<std::mutex> lock(launcher_job_mutex);
    // take_finished clears the owner before it joins, so a null owner alone does not show that the
    // thread is gone.
    return launcher_job.owner == nullptr && !launcher_job.worker_started;
}

// Claims the record for a job of `kind` on `input` and marks the model busy.
bool job_begin(LauncherModel* m, int32_t kind, const char* input) {
    // Both refusals return before anything but disc_message is written: busy stays clear and the
    // record keeps its holder.
    if (!fits_path(input)) {
        lc_copy(m->disc_message, kPathTooLong);
        return false;
    }
    if (!record_free()) {
        lc_copy(m->disc_message, kRecordHeld);
        return false;
    }
    // The reset also zeroes done, armed, status_updated and worker_started, so a flag left by the
    // previous job cannot end this one early. Fields that belong to one kind, such as
    // toolchain_zip, must be filled in after job_begin and before job_launch.
    launcher_job = LauncherJob{};
    launcher_job.owner = m;
    launcher_job.kind = kind;
    lc_copy(launcher_job.input, input);
    launcher_job.progress = -1.0f;
    launcher_job.callbacks = m->jobs;
    // Unlike the callbacks, the provider is held by pointer, so it has to stay alive until the
    // worker has finished.
    launcher_job.provider = m->mod_provider;
    m->busy = 1;
    m->job_spinner = 0.0f;
    // Stays at -1 until the poll sees a reported fraction of 0 or more.
    m->job_progress = -1.0f;
    m->disc_message[0] = '\0';
    return true;
}

void job_texts(LauncherModel* m, const char* title, const char* status) {
    lc_copy(m->job_title, title);
    lc_copy(m->job_status, status);
}

// Starts the worker of a claimed record; on failure the record is freed and
// the model left idle.
bool job_launch(LauncherModel* m) {
    // The record is complete before the thread exists; pthread_create orders
    // these writes before the worker's reads.
    if (pthread_create(&launcher_job.worker, nullptr, zui_job_worker, &launcher_job) != 0) {
        // worker_started is still 0 from the reset, so clearing the owner is enough to free the
        // record. Most starters ignore the false return because the idle state and the message are
        // already set here.
        launcher_job.owner = nullptr;
        m->busy = 0;
        m->job_status[0] = '\0';
        lc_copy(m->disc_message, kThreadFailed);
        return false;
    }
    // Set only after the create succeeded, because it promises that there is a thread to join.
    launcher_job.worker_started = 1;
    return true;
}

// Shared by the rebuild button and the chain after a disc prepare. It does not test busy or the
// rebuild callback; both callers have dealt with those before they get here.
void start_rebuild_now(LauncherModel* m) {
    if (!job_begin(m, LAUNCHER_JOB_REBUILD, m->content_path)) return;
    job_texts(m, "", host_text(m->jobs.rebuild_status, "Building game…"));
    job_launch(m);
}

// What a finished job hands back to the main thread.
struct JobResult {
    // Success as the host reported it; the build and disc finishers also demand a non-empty
    // output.
    int32_t ok;
    int32_t kind;
    // Empty for toolchain, BIOS and import jobs, whose callbacks are given no output buffer.
    char output[LAUNCHER_JOB_PATH_SIZE];
    char error[LAUNCHER_JOB_ERROR_SIZE];
};

// Under the lock: progress into the model, and when the worker is done its
// result out of the record, which is then free once its thread is joined.
bool take_finished(LauncherModel* m, JobResult* r) {
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock(launcher_job_mutex);
        // A record held by another model, or by none, is not this caller's to read. On every false
        // return r stays unfilled and must not be used.
        if (launcher_job.owner != m) return false;
        if (launcher_job.status_updated) {
            // A negative fraction leaves the model's figure alone: after reports of 0.4 and then
            // -1 the model still holds 0.4, while a new status text goes through.
            if (launcher_job.progress >= 0.0f) m->job_progress = launcher_job.progress;
            if (launcher_job.status[0]) lc_copy(m->job_status, launcher_job.status);
            launcher_job.status_updated = 0;
        }
        if (!launcher_job.done) return false;
        r->ok = launcher_job.ok;
        r->kind = launcher_job.kind;
        // Copied out because the finisher may start a chained job, and claiming the record wipes
        // it.
        lc_copy(r->output, launcher_job.output);
        lc_copy(r->error, launcher_job.error);
        // Lets a result be collected once: a second call fails the owner test above.
        launcher_job.owner = nullptr;
        finished = true;
    }
    // done is the worker's last write: the join returns at once.
    if (launcher_job.worker_started) {
        // zui_job_wait joins first and clears worker_started, which keeps the same thread from
        // being joined twice.
        pthread_join(launcher_job.worker, nullptr);
        launcher_job.worker_started = 0;
    }
    return finished;
}

// Adopts the BIOS the wizard picked for good once a build with it worked.
void keep_new_bios(LauncherModel* m) {
    // Without a saved previous BIOS there is no trial to close and nothing is written. Dropping
    // the flag turns a later job_restore_previous_bios into a no-op, which makes the new choice
    // final.
    if (!m->previous_bios_saved) return;
    m->pending_bios_path[0] = '\0';
    m->previous_bios_saved = 0;
    m->previous_bios_path[0] = '\0';
    zui_persist_selection(m);
}

// Success needs both ok and a result path: a host that returns nonzero but leaves output empty
// ends in the failure branch, with the fallback text if it gave no error. Success settles the BIOS
// trial, failure rolls it back.
void finish_build(LauncherModel* m, const JobResult& r) {
    const LauncherJobCallbacks& cb = m->jobs;
    const char* done_text;
    // Unlike done_text, the restart and failure texts have no host override; a host can still
    // replace the failure text through the error buffer.
    const char* restart_text;
    const char* failed_text;
    if (r.kind == LAUNCHER_JOB_FMV_OPTIMIZE) {
        done_text = host_text(cb.fmv_optimize_done_text, "FMV optimize complete.");
        restart_text = "FMV optimize complete — restarting…";
        failed_text = "FMV optimize failed.";
    } else if (r.kind == LAUNCHER_JOB_FMV_TIMING) {
        done_text = host_text(cb.fmv_timing_done_text, "FMV timing applied.");
        restart_text = "FMV timing applied — restarting…";
        failed_text = "FMV timing apply failed.";
    } else {
        done_text = host_text(cb.rebuild_done_text, "Build complete.");
        restart_text = "Build complete — restarting…";
        failed_text = "Rebuild failed.";
    }
    if (r.ok && r.output[0]) {
        lc_copy(m->rebuilt_exe_path, r.output);
        keep_new_bios(m);
        m->bios_deferred = 0;
        // keep_new_bios persists only when a BIOS was on trial, so this call covers the builds
        // without one.
        zui_persist_selection(m);
        m->rebuild_done = 1;
        lc_copy(m->job_status, done_text);
        m->disc_message[0] = '\0';
        // The restart text replaces the done text just written, and the action asks the launcher
        // to restart.
        if (cb.restart_after_build) {
            lc_copy(m->job_status, restart_text);
            m->action = LAUNCHER_ACTION_RESTART;
        }
        return;
    }
    job_restore_previous_bios(m);
    m->job_status[0] = '\0';
    lc_copy(m->disc_message, host_text(r.error, failed_text));
    // Runs after the restore and clears bios_deferred, so a rebuild still owed has to be turned
    // into the rebuild route here.
    job_closing_rule(m);
}

void finish_disc_prepare(LauncherModel* m, const JobResult& r) {
    const LauncherJobCallbacks& cb = m->jobs;
    // The same double test as in finish_build: without a prepared path there is nothing to
    // identify or to build from.
    if (!(r.ok && r.output[0])) {
        job_restore_previous_bios(m);
        m->job_status[0] = '\0';
        lc_copy(m->disc_message, host_text(r.error, "Disc prepare failed."));
        job_closing_rule(m);
        return;
    }
    // Identification comes before the chained rebuild, which takes its input from the model's
    // content_path and not from r.
    zui_identify_content(m, r.output);
    m->disc_message[0] = '\0';
    // When no rebuild follows, the prepared disc is the end result, so the BIOS is adopted and
    // rebuild_done set at once. In the chained case neither happens here: the previous BIOS stays
    // saved, so that a failing rebuild can still put it back.
    if (!cb.chain_rebuild_after_disc || !cb.rebuild) {
        keep_new_bios(m);
        zui_persist_selection(m);
        m->bios_deferred = 0;
        m->rebuild_done = 1;
        lc_copy(m->job_status, host_text(cb.disc_ready_text, "Disc ready."));
        return;
    }
    lc_copy(m->job_status, host_text(cb.disc_ready_text, "Sources ready — starting build…"));
    // busy is clear and the record joined by now, so job_begin can claim it again inside the same
    // poll.
    start_rebuild_now(m);
}

// This job has no output, so ok alone decides. The BIOS fields are left alone in both branches.
void finish_toolchain(LauncherModel* m, const JobResult& r) {
    m->job_title[0] = '\0';
    if (r.ok) {
        m->toolchain_present = 1;
        m->toolchain_step_done = 1;
        // Clearing both flags ends the update: otherwise zui_start_toolchain_job would still see
        // one pending and install again.
        m->toolchain_update_offered = 0;
        m->toolchain_keep_current = 0;
        lc_copy(m->job_status, "Build tools ready — continue with BIOS and disc.");
        m->disc_message[0] = '\0';
        return;
    }
    m->job_status[0] = '\0';
    lc_copy(m->disc_message, host_text(r.error, "Toolchain install failed."));
}

// Both branches end in the closing rule, so even a prepared BIOS leads back to the rebuild route
// when bios_deferred or rebuild_required is set.
void finish_bios_prepare(LauncherModel* m, const JobResult& r) {
    m->job_title[0] = '\0';
    if (r.ok) {
        keep_new_bios(m);
        zui_refresh_bios_status(m);
        m->disc_message[0] = '\0';
        lc_copy(m->job_status, host_text(m->jobs.bios_ready_text, "BIOS ready."));
    } else {
        job_restore_previous_bios(m);
        m->job_status[0] = '\0';
        lc_copy(m->disc_message, host_text(r.error, "BIOS prepare failed."));
    }
    job_closing_rule(m);
}

// The outcome goes to mods_status, where the import's refusals are shown too; disc_message is not
// touched.
void finish_content_import(LauncherModel* m, const JobResult& r) {
    m->job_title[0] = '\0';
    m->job_status[0] = '\0';
    if (r.ok)
        lc_copy(m->mods_status, "Content imported. Changes apply on PLAY.");
    else
        lc_copy(m->mods_status, host_text(r.error, "Content import failed; previous selection retained."));
}

void apply_result(LauncherModel* m, const JobResult& r) {
    // Must come before the finisher: a disc prepare may start a rebuild that sets busy again, and
    // clearing it afterwards would stop zui_poll_job from ever collecting that job.
    m->busy = 0;
    m->job_progress = -1.0f;
    switch (r.kind) {
    case LAUNCHER_JOB_REBUILD:
    case LAUNCHER_JOB_FMV_OPTIMIZE:
    case LAUNCHER_JOB_FMV_TIMING: finish_build(m, r); break;
    case LAUNCHER_JOB_TOOLCHAIN: finish_toolchain(m, r); break;
    case LAUNCHER_JOB_BIOS_PREPARE: finish_bios_prepare(m, r); break;
    case LAUNCHER_JOB_CONTENT_IMPORT: finish_content_import(m, r); break;
    // Unknown kinds are handled as a disc prepare, matching the default branch of the worker.
    default: finish_disc_prepare(m, r); break;
    }
}

// Names the kinds whose callback receives the output buffer. Values outside the enum, such as -1
// or 7, count as well because the worker runs them as a disc prepare.
bool uses_output(int32_t kind) {
    return kind == LAUNCHER_JOB_DISC_PREPARE || kind == LAUNCHER_JOB_REBUILD || kind == LAUNCHER_JOB_FMV_OPTIMIZE ||
           kind == LAUNCHER_JOB_FMV_TIMING || kind < 0 || kind > LAUNCHER_JOB_CONTENT_IMPORT;
}

}  // namespace

// ---- shared with the wizard ----

bool job_disc_console(const LauncherModel* m) { return m && m->profile && m->profile->disc_console; }

// Values 0 and 3 are refused, anything else passes. Mods and netplay are stricter and ask for
// exactly 1. The model must not be null.
bool job_disc_accepted(const LauncherModel* m) { return m->disc_acceptance != 0 && m->disc_acceptance != 3; }

// Does nothing unless a BIOS is on trial, so failure paths may call it freely. The previous path
// is copied back before it is cleared, and the status is refreshed from the restored path before
// the selection is persisted.
void job_restore_previous_bios(LauncherModel* m) {
    if (!m->previous_bios_saved) return;
    lc_copy(m->settings.bios_path, m->previous_bios_path);
    m->pending_bios_path[0] = '\0';
    m->previous_bios_path[0] = '\0';
    m->previous_bios_saved = 0;
    zui_refresh_bios_status(m);
    zui_persist_selection(m);
}

void job_closing_rule(LauncherModel* m) {
    // With bios_deferred at 1 the wizard ends on the rebuild route with the toolchain step done
    // and bios_deferred back at 0. With neither flag set the route stays as it was.
    if (m->bios_deferred || m->jobs.rebuild_required) {
        m->bios_rebuild_route = 1;
        m->toolchain_step_done = 1;
    }
    m->bios_deferred = 0;
}

// ---- worker side ----

void* zui_job_worker(void* arg) {
    // The results are written without the lock: the main thread does not read them until it has
    // seen done.
    auto* j = static_cast<LauncherJob*>(arg);
    j->output[0] = '\0';
    j->error[0] = '\0';
    j->ok = 0;
    const LauncherJobCallbacks& cb = j->callbacks;
    const char* missing = nullptr;
    // clang-format off
    switch (j->kind) {
        case LAUNCHER_JOB_REBUILD:
        case LAUNCHER_JOB_FMV_OPTIMIZE:
        case LAUNCHER_JOB_FMV_TIMING: {
            // The three build kinds share one signature and differ only in the function chosen and
            // the text given when it is absent.
            LauncherBuildFn fn = j->kind == LAUNCHER_JOB_REBUILD       ? cb.rebuild
                                 : j->kind == LAUNCHER_JOB_FMV_OPTIMIZE ? cb.fmv_optimize
                                                                        : cb.fmv_timing;
            if (fn)
                j->ok = fn(j->input, j->output, LAUNCHER_JOB_PATH_SIZE, j->error, LAUNCHER_JOB_ERROR_SIZE,
                           zui_job_progress, j) != 0;
            else
                missing = j->kind == LAUNCHER_JOB_REBUILD        ? "No rebuild callback."
                          : j->kind == LAUNCHER_JOB_FMV_OPTIMIZE ? "No PGO optimize callback."
                                                                 : "No FMV timing optimize callback.";
            break;
        }
        case LAUNCHER_JOB_TOOLCHAIN:
            // An empty zip path is passed as null, so the host can tell that no file was given.
            if (cb.toolchain_ensure)
                j->ok = cb.toolchain_ensure(j->toolchain_mode, j->toolchain_zip[0] ? j->toolchain_zip : nullptr,
                                            j->error, LAUNCHER_JOB_ERROR_SIZE, zui_job_progress, j) != 0;
            else
                missing = "No toolchain ensure callback.";
            break;
        case LAUNCHER_JOB_BIOS_PREPARE:
            if (cb.bios_prepare)
                j->ok = cb.bios_prepare(j->input, j->error, LAUNCHER_JOB_ERROR_SIZE, zui_job_progress, j) != 0;
            else
                missing = "No BIOS prepare callback.";
            break;
        case LAUNCHER_JOB_CONTENT_IMPORT:
            // Without an importer ok stays 0 and error empty, and finish_content_import falls back
            // to its own failure text.
            if (j->provider && j->provider->import_content)
                j->ok = j->provider->import_content(j->provider->user, j->import_id1, j->import_id2, j->import_id3,
                                                    j->import_path, j->input, zui_job_progress, j, j->error,
                                                    LAUNCHER_JOB_ERROR_SIZE);
            break;
        default:
            // The variant with progress wins when both are set. The plain one gets no progress
            // function, so the model keeps an unknown progress for the whole job.
            if (cb.disc_prepare_progress)
                j->ok = cb.disc_prepare_progress(j->input, j->output, LAUNCHER_JOB_PATH_SIZE, j->error,
                                                 LAUNCHER_JOB_ERROR_SIZE, zui_job_progress, j) != 0;
            else if (cb.disc_prepare)
                j->ok = cb.disc_prepare(j->input, j->output, LAUNCHER_JOB_PATH_SIZE, j->error,
                                        LAUNCHER_JOB_ERROR_SIZE) != 0;
            else
                missing = "No prepare callback.";
            break;
    }
    // clang-format on
    if (missing) {
        j->ok = 0;
        lc_copy(j->error, missing);
    }
    // A host may leave either buffer unterminated. A result path that fills its
    // buffer may have been cut: such a path names some other file.
    bool output_full = std::memchr(j->output, '\0', LAUNCHER_JOB_PATH_SIZE - 1) == nullptr;
    // Whatever the host left behind, both buffers now end inside their bounds, which later string
    // reads depend on.
    j->output[LAUNCHER_JOB_PATH_SIZE - 1] = '\0';
    j->error[LAUNCHER_JOB_ERROR_SIZE - 1] = '\0';
    // The search covers the first 511 bytes, so a path of 510 characters passes and one of 511 is
    // refused, since it cannot be told from a cut one. A full error buffer is accepted: a
    // shortened message does no harm.
    if (output_full && uses_output(j->kind)) {
        j->ok = 0;
        j->output[0] = '\0';
        // An error text from the host is kept, as it says more than the general one.
        if (!j->error[0]) lc_copy(j->error, kOutputTooLong);
    }
    // Taking the mutex makes the earlier writes to ok, output and error visible to the thread that
    // reads done under the same mutex.
    std::lock_guard<std::mutex> lock(launcher_job_mutex);
    j->done = 1;
    return nullptr;
}

void zui_job_progress(void* cookie, const char* status, float fraction) {
    auto* j = static_cast<LauncherJob*>(cookie);
    // A host that passes on a null cookie loses its report and nothing else.
    if (!j) return;
    std::lock_guard<std::mutex> lock(launcher_job_mutex);
    // Reports overwrite each other, so the poll sees the latest fraction. An empty status keeps
    // the earlier text, which lets a host update the fraction alone. The worker holds no lock
    // during the callback, so taking it here cannot deadlock.
    j->progress = fraction;
    if (!lc_empty(status)) lc_copy(j->status, status);
    j->status_updated = 1;
}

// ---- main thread ----

void zui_poll_job(LauncherModel* m) {
    if (!m || !m->busy) return;
    // Grows by 0.02 per call and wraps to 0 past 1, about fifty polls a turn, whether or not the
    // host reports anything.
    float spinner = m->job_spinner + 0.02f;
    m->job_spinner = spinner > 1.0f ? 0.0f : spinner;
    JobResult r;
    if (!take_finished(m, &r)) return;
    apply_result(m, r);
}

void zui_job_wait(LauncherModel* m) {
    if (!m) return;
    for (;;) {
        bool armed;
        {
            // The lock covers the test only. Joining while holding it would deadlock, because the
            // worker needs the same mutex to report progress and to set done.
            std::lock_guard<std::mutex> lock(launcher_job_mutex);
            if (launcher_job.owner != m) return;
            // True for a claimed record that has no thread; joining it would use a handle that was
            // never created.
            armed = launcher_job.armed || !launcher_job.worker_started;
        }
        if (armed) {
            // Nothing runs for it: the import is dropped with the run.
            launcher_job.owner = nullptr;
            launcher_job.armed = 0;
            m->busy = 0;
            m->job_progress = -1.0f;
            return;
        }
        pthread_join(launcher_job.worker, nullptr);
        // Cleared by hand so that take_finished skips its own join; done is set by then, so the
        // result is there to collect.
        launcher_job.worker_started = 0;
        JobResult r;
        if (take_finished(m, &r)) apply_result(m, r);  // may start a chained rebuild: wait for that too
    }
}

// ---- starters ----

void zui_start_bios_prepare(LauncherModel* m) {
    // These cases return without a message.
    if (!m || !m->jobs_offered || m->busy || !m->jobs.bios_prepare || !m->settings.bios_path[0]) return;
    if (!job_begin(m, LAUNCHER_JOB_BIOS_PREPARE, m->settings.bios_path)) return;
    job_texts(m, host_text(m->jobs.bios_prepare_title, "Prepare this BIOS"),
              host_text(m->jobs.bios_prepare_status, "Compiling your BIOS for this build…"));
    job_launch(m);
}

void zui_start_rebuild(LauncherModel* m) {
    if (!m || !m->jobs_offered || m->busy || !m->jobs.rebuild) return;
    // Checked after the silent guards, so a missing file is reported only when a rebuild could
    // otherwise start.
    if (!m->content_path[0]) {
        lc_copy(m->disc_message, "Select a ROM before rebuilding.");
        return;
    }
    start_rebuild_now(m);
}

void zui_start_fmv_optimize(LauncherModel* m) {
    if (!m || !m->jobs_offered || m->busy || !m->jobs.fmv_optimize) return;
    // The prompt closes before the path check, so it is gone even when the start is refused for
    // want of a disc image.
    m->fmv_optimize_prompt = 0;
    if (!m->content_path[0]) {
        lc_copy(m->disc_message, "Select a disc image before optimizing FMV.");
        return;
    }
    if (!job_begin(m, LAUNCHER_JOB_FMV_OPTIMIZE, m->content_path)) return;
    job_texts(m, "Optimize FMV Playback",
              host_text(m->jobs.fmv_optimize_status, "Optimizing FMV (instrument → train → rebuild)…"));
    job_launch(m);
}

void zui_start_fmv_timing(LauncherModel* m) {
    if (!m || !m->jobs_offered || m->busy || !m->jobs.fmv_timing) return;
    m->fmv_timing_prompt = 0;
    if (!m->content_path[0]) {
        lc_copy(m->disc_message, "Select a disc image before applying FMV timing.");
        return;
    }
    if (!job_begin(m, LAUNCHER_JOB_FMV_TIMING, m->content_path)) return;
    job_texts(m, "Apply FMV Timing Opt", host_text(m->jobs.fmv_timing_status, "Regenerating sources and rebuilding…"));
    job_launch(m);
}

void zui_start_disc_prepare(LauncherModel* m, const char* disc_path) {
    if (!m || !m->jobs_offered || m->busy) return;
    if (!m->jobs.disc_prepare && !m->jobs.disc_prepare_progress) return;
    if (lc_empty(disc_path)) return;
    // A longer path would reach the host cut, naming another file.
    if (!fits_path(disc_path)) {
        lc_copy(m->disc_message, kPathTooLong);
        return;
    }
    char path[LAUNCHER_JOB_PATH_SIZE];
    // The caller's pointer may lead into the model itself, so later steps work from a private
    // copy.
    lc_copy(path, disc_path);
    // Content that is already selected under this exact path is not identified again.
    if (!m->content_path[0] || std::strcmp(m->content_path, path) != 0) zui_identify_content(m, path);
    zui_persist_selection(m);
    if (!job_begin(m, LAUNCHER_JOB_DISC_PREPARE, path)) return;
    job_texts(m, "", host_text(m->jobs.disc_prepare_status, "Preparing disc image…"));
    job_launch(m);
}

// Downloads stay off: what a download brings would run on this machine
// unchecked. Only an install from a zip the user chose starts.
void zui_start_toolchain_job(LauncherModel* m) {
    if (!m || !m->jobs_offered || m->busy) return;
    const LauncherJobCallbacks& cb = m->jobs;
    if (!cb.toolchain_needed) {
        m->toolchain_present = 1;
        m->toolchain_step_done = 1;
        return;
    }
    // An offered update counts until the user chooses to keep the current tools. With a toolchain
    // present and an update pending, the code goes on to the install instead of stopping at the
    // early return below.
    bool update = m->toolchain_update_offered && !m->toolchain_keep_current;
    bool present = m->toolchain_present;
    // The host is asked only when the model does not already know of a toolchain.
    if (!present && cb.toolchain_check) present = cb.toolchain_check(m) != 0;
    if (present && !update) {
        lc_copy(m->job_status, "Using existing portable toolchain.");
        m->toolchain_present = 1;
        m->toolchain_step_done = 1;
        m->disc_message[0] = '\0';
        return;
    }
    if (!cb.toolchain_ensure) {
        lc_copy(m->disc_message, "Toolchain install is not available in this build.");
        return;
    }
    if (m->toolchain_auto_download) {
        lc_copy(m->disc_message,
                "Automatic toolchain download is not available in this build; select a toolchain zip.");
        return;
    }
    if (!m->toolchain_zip_path[0]) {
        lc_copy(m->disc_message, "Select a cmake-clang-v1 toolchain zip, or enable automatic download.");
        return;
    }
    // job_begin is given an empty input for this kind and so cannot check the zip path itself.
    if (!fits_path(m->toolchain_zip_path)) {
        lc_copy(m->disc_message, kPathTooLong);
        return;
    }
    if (!job_begin(m, LAUNCHER_JOB_TOOLCHAIN, "")) return;
    // Written after job_begin, whose reset would erase these fields, and before job_launch, which
    // hands the record to the worker.
    launcher_job.toolchain_mode = 0;
    lc_copy(launcher_job.toolchain_zip, m->toolchain_zip_path);
    job_texts(m, update ? "Updating build tools…" : "Installing build tools…", "Installing toolchain from zip…");
    job_launch(m);
}

void zui_arm_content_import(LauncherModel* m, const char* id1, const char* id2, const char* id3,
                            const char* resource_path) {
    if (!m || m->busy || !m->mod_provider || !m->mod_provider->import_content) return;
    // A patched image takes precedence over the selected content.
    const char* source = m->patched_rom_path[0] ? m->patched_rom_path : m->content_path;
    if (!source[0]) {
        lc_copy(m->mods_status, "Select your game image before importing content.");
        return;
    }
    // An id may be empty but not null, and 95 characters is the longest that fits with its
    // terminator.
    auto id_ok = [](const char* id) { return id && std::strlen(id) < size_t(LAUNCHER_JOB_IMPORT_ID_SIZE); };
    if (!id_ok(id1) || !id_ok(id2) || !id_ok(id3) || lc_empty(resource_path) ||
        std::strlen(resource_path) >= size_t(LAUNCHER_JOB_IMPORT_PATH_SIZE) || !fits_path(source)) {
        lc_copy(m->mods_status, "The selected resource path is too long or invalid.");
        return;
    }
    if (!record_free()) {
        lc_copy(m->mods_status, kRecordHeld);
        return;
    }
    // Claims the record by hand instead of through job_begin, so that refusals land in
    // mods_status. The reset must come first here too.
    launcher_job = LauncherJob{};
    launcher_job.owner = m;
    launcher_job.kind = LAUNCHER_JOB_CONTENT_IMPORT;
    lc_copy(launcher_job.input, source);
    lc_copy(launcher_job.import_id1, id1);
    lc_copy(launcher_job.import_id2, id2);
    lc_copy(launcher_job.import_id3, id3);
    lc_copy(launcher_job.import_path, resource_path);
    launcher_job.progress = -1.0f;
    launcher_job.callbacks = m->jobs;
    launcher_job.provider = m->mod_provider;
    job_texts(m, "Importing game content", "Checking your files and preparing content...");
    m->busy = 1;
    m->job_spinner = 0.0f;
    m->job_progress = -1.0f;
    m->disc_message[0] = '\0';
    // No thread exists yet although busy is set. Until zui_run_content_import starts one, the poll
    // finds done clear and just turns the spinner.
    launcher_job.armed = 1;
}

void zui_run_content_import(LauncherModel* m) {
    if (!m || !m->busy) return;
    {
        std::lock_guard<std::mutex> lock(launcher_job_mutex);
        if (launcher_job.owner != m || !launcher_job.armed) return;
    }
    // Cleared before the thread starts: zui_job_wait takes an armed record for one without a
    // thread and would drop it while the worker was running.
    launcher_job.armed = 0;
    // job_launch reports to disc_message, so the failure is repeated where the import shows its
    // texts.
    if (!job_launch(m)) lc_copy(m->mods_status, kThreadFailed);
}
