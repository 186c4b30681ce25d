// The mod commit job. The worker owns nothing but the run of one provider
// operation; every outcome becomes text in the job, and the main thread turns
// it into the status line only after joining the worker.
#include "launcher/mods/commit_job.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "core/bounded.h"
#include "launcher/core/launcher_options.h"

// Carries a provider's commit from arming through a worker thread to collection on the main
// thread. Either the background preparation or PLAY arms the job, the worker is created after
// rendering, and a later frame joins it and turns the outcome into a status text, a launch or a
// close. The running flag is set on arming and cleared on collection, so it also covers a job
// whose worker does not exist yet. The worker's success and error are plain fields, published by
// the release store to done and read after an acquire load of it. Progress and message change
// during the run and therefore go through the mutex.
LauncherModCommitJob* current_commit_job = nullptr;

namespace {

const char kOperationFailed[] = "The mod operation failed.";
const char kOperationRaised[] = "The mod operation raised an exception.";
const char kPreparationRaised[] = "The mod preparation callback raised an exception.";
const char kCanceled[] = "Preparation canceled.";

// Provider texts are not trusted to end: at most size - 1 bytes are read.
template <size_t N>
void copy_text_or(char (&out)[N], const char* text, const char* fallback) {
    cyc_copy_text(out, text && *text ? text : fallback);
}

// The provider is compared by address and the path by content, so the same path under another
// provider object counts as a new selection.
bool same_pending(const LauncherModCommitJob* job, const ZindelLauncherCModProvider* p, const char* path) {
    return job->pending && job->pending_provider == p && job->pending_path == path;
}

// A plan token that raised: the failure is kept so that an unchanged
// selection is not asked again.
void token_raised(LauncherModCommitJob* job, const char* text) {
    copy_text_or(job->prepare_message, text, kPreparationRaised);
}

// Reads the provider's plan token; false (with prepare_message set) when it raised.
bool read_token(LauncherModCommitJob* job, const ZindelLauncherCModProvider* p, const void** token) {
    // Calls plan_token without a null check: background_allowed and commit_job_play both test the
    // pointer before they get here. An exception is turned into text so that it cannot unwind
    // through the frame loop.
    try {
        *token = p->plan_token(p->user);
        return true;
    } catch (const std::exception& e) {
        token_raised(job, e.what());
    } catch (...) {
        token_raised(job, nullptr);
    }
    return false;
}

bool background_allowed(const LauncherModCommitJob* job, const LauncherModel* m, const ModCommitFrame& f,
                        const char* path) {
    // An armed job already has running set, so this also keeps a second preparation from
    // overwriting a job that waits for its worker.
    if (job->running || m->action != LAUNCHER_ACTION_NONE) return false;
    if ((f.close_requested && *f.close_requested) || !f.ui_idle || f.game_running) return false;
    if (!m->content_selected || m->busy) return false;
    switch (m->screen) {
    case LAUNCHER_SCREEN_NETPLAY:
    case LAUNCHER_SCREEN_LOBBY:
    case LAUNCHER_SCREEN_PLAY_MODE:
    case LAUNCHER_SCREEN_SIGN_IN: return false;
    default: break;
    }
    if (!path || !*path) return false;
    const ZindelLauncherCModProvider* p = m->mod_provider;
    // All four are required here because the code after this check calls plan_token
    // unconditionally and relies on an asynchronous commit being possible.
    return p && p->async_commit && p->commit && p->prepare && p->plan_token;
}

}  // namespace

LauncherModCommitJob::~LauncherModCommitJob() {
    // Only a progress-reporting commit can notice the cancel flag, and only when it next calls the
    // callback. A plain commit has to be waited out by the join, since destroying a joinable
    // std::thread terminates the process.
    if (progress_operation) cancel.store(true, std::memory_order_release);
    if (thread.joinable()) thread.join();
}

bool LauncherModCommitJob::arm(ModCommitFn op, ModErrorTextFn err, void* u, const char* path,
                               ModCommitProgressFn progress_op) {
    // A worker left behind by a run that was never collected is joined here,
    // so that no later start assigns over a joinable thread.
    if (thread.joinable()) {
        if (!done.load(std::memory_order_acquire)) return false;
        thread.join();
    }
    // The string copy can throw, so it comes before the other fields are set: on failure the job
    // stays unarmed and only error carries the reason.
    try {
        argument = path ? path : "";
    } catch (const std::exception& e) {
        copy_text_or(error, e.what(), kOperationFailed);
        return false;
    }
    user = u;
    error_text = err;
    operation = op;
    progress_operation = progress_op;
    // Clears a cancel left from an earlier run; otherwise the first progress call would tell the
    // new commit to stop.
    cancel.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mutex);
        progress = -1.0f;
        message[0] = '\0';
    }
    error[0] = '\0';
    success = false;
    // These resets are made while no worker exists, so success and error need no lock. With done
    // false and running true, collection waits until the worker, or a failed start, sets done.
    done.store(false, std::memory_order_release);
    running = true;
    start_requested = true;
    return true;
}

bool LauncherModCommitJob::begin(ModCommitFn op, ModErrorTextFn err, void* u, const char* path,
                                 ModCommitProgressFn progress_op) {
    if (!op || running) return false;
    return arm(op, err, u, path, progress_op);
}

// The provider's answer selects the path: 1 means ready, 0 means a commit is needed, and any other
// value, such as 2, is a failure described by last_error. A provider without a prepare callback
// leaves r at 0 and so goes straight to arming its commit.
int LauncherModCommitJob::prepare(const ZindelLauncherCModProvider* p, const char* path, bool play) {
    prepare_message[0] = '\0';
    if (!p) return MOD_PREPARE_READY;
    int r = 0;
    try {
        if (p->prepare) r = p->prepare(p->user, path);
        if (r != 0 && r != 1) {
            const char* text = p->last_error ? p->last_error(p->user) : nullptr;
            copy_text_or(prepare_message, text, kOperationFailed);
            return MOD_PREPARE_FAILED;
        }
    } catch (const std::exception& e) {
        // Marks an exception apart from an ordinary failure code: while the selection stays the
        // same, commit_job_background_prepare then returns before it even reads the token.
        prepare_failed = true;
        set_prepare_error(e.what());
        return MOD_PREPARE_FAILED;
    } catch (...) {
        prepare_failed = true;
        set_prepare_error(kPreparationRaised);
        return MOD_PREPARE_FAILED;
    }
    if (r == 1) return MOD_PREPARE_READY;
    play_when_done = play;
    if (!p->commit || running) return MOD_PREPARE_FAILED;
    // A failure in arm leaves its text in error while prepare_message stays empty, which makes
    // commit_job_report_failure fall through to error.
    return arm(p->commit, p->last_error, p->user, path, p->commit_with_progress) ? MOD_PREPARE_ARMED
                                                                                 : MOD_PREPARE_FAILED;
}

bool LauncherModCommitJob::set_pending(const ZindelLauncherCModProvider* provider, const char* path,
                                       const void* token) {
    if (!path) {
        set_prepare_error(nullptr);
        return false;
    }
    // The path is copied first because it can throw; the provider and token are recorded only once
    // the copy has succeeded.
    try {
        pending_path = path;
    } catch (const std::exception& e) {
        set_prepare_error(e.what());
        return false;
    }
    pending_provider = provider;
    pending_token = token;
    pending = true;
    // A newly recorded selection starts without a failure mark, so a caller that wants to record
    // one must set it after this call.
    prepare_failed = false;
    return true;
}

void LauncherModCommitJob::set_prepare_error(const char* text) {
    copy_text_or(prepare_message, text, kOperationFailed);
}

void LauncherModCommitJob::run_worker() {
    try {
        int ok = progress_operation ? progress_operation(user, argument.c_str(), commit_job_progress, this)
                                    : operation(user, argument.c_str());
        success = ok != 0;
        // The provider's error text is fetched on the worker, right after the failed operation,
        // and copied into the job before done is set.
        if (!ok) copy_text_or(error, error_text ? error_text(user) : nullptr, kOperationFailed);
    } catch (const std::exception& e) {
        success = false;
        copy_text_or(error, e.what(), kOperationFailed);
    } catch (...) {
        success = false;
        cyc_copy_text(error, kOperationRaised);
    }
    // Must stay the last write of the worker: its release ordering makes success and error visible
    // to the thread that sees done as true.
    done.store(true, std::memory_order_release);
}

bool LauncherModCommitJob::start() {
    if (!start_requested) return false;
    if (thread.joinable()) {
        if (!done.load(std::memory_order_acquire)) return false;
        thread.join();
    }
    // Cleared before the thread is created, so a failed creation is not tried again on every
    // frame.
    start_requested = false;
    try {
        thread = std::thread([this] { run_worker(); });
    } catch (const std::exception& e) {
        copy_text_or(error, e.what(), kOperationFailed);
        // No worker will ever set done in this case. Setting it here lets commit_job_collect
        // finish the job as a failure, with success still false from arming and the text in error.
        done.store(true, std::memory_order_release);
        return false;
    }
    return true;
}

int commit_job_progress(void* cookie, const char* message, float fraction) {
    auto* job = static_cast<LauncherModCommitJob*>(cookie);
    if (!job || job->cancel.load(std::memory_order_acquire)) return 0;
    std::lock_guard<std::mutex> lock(job->mutex);
    // NaN fails both comparisons and becomes indeterminate too.
    job->progress = (fraction >= 0.0f && fraction <= 1.0f) ? fraction : -1.0f;
    cyc_copy_text(job->message, message);
    // The flag is read again because a cancel may arrive while the lock is awaited or the text
    // copied; the commit then learns of it now instead of at its next report.
    return job->cancel.load(std::memory_order_acquire) ? 0 : 1;
}

void commit_job_progress_copy(LauncherModCommitJob* job, float* fraction, char* message, size_t size) {
    if (!job) return;
    std::lock_guard<std::mutex> lock(job->mutex);
    if (fraction) *fraction = job->progress;
    if (message && size) std::snprintf(message, size, "%s", job->message);
}

void commit_job_report_failure(const LauncherModCommitJob* job, LauncherModel* m) {
    if (!m) return;
    // The preparation's text wins over the commit's. That is why prepare and commit_job_play empty
    // prepare_message first: an old text would hide the new error.
    const char* text = job ? (job->prepare_message[0] ? job->prepare_message : job->error) : "";
    cyc_copy_text(m->mods_status, text, true);
    zui_set_screen(m, LAUNCHER_SCREEN_MODS);
}

bool commit_job_collect(LauncherModCommitJob* job, LauncherModel* m, const ModCommitFrame& f) {
    if (!job || !m || !job->running || !job->done.load(std::memory_order_acquire)) return false;
    // The worker may still be returning after it set done, so the join is short, and it leaves the
    // thread object ready for the next start.
    if (job->thread.joinable()) job->thread.join();
    job->running = false;
    // Closing comes before every other outcome, so a commit that was meant to lead into play does
    // not launch the game. The flag is written back because close_when_done may be the only place
    // that still remembers the request.
    if (job->close_when_done || (f.close_requested && *f.close_requested)) {
        if (f.close_requested) *f.close_requested = true;
        return true;
    }
    // Tested before success, so a commit that returned success after a cancel request is still
    // reported as canceled.
    if (job->cancel.load(std::memory_order_acquire)) {
        cyc_copy_text(job->prepare_message, kCanceled);
        commit_job_report_failure(job, m);
        return false;
    }
    if (!job->success) {
        commit_job_report_failure(job, m);
        return false;
    }
    m->mods_status[0] = '\0';
    if (!job->play_when_done) return false;
    m->action = LAUNCHER_ACTION_PLAY;
    return true;
}

void commit_job_close_while_running(LauncherModCommitJob* job, const ModCommitFrame& f) {
    if (!job || !job->running) return;
    // The request is remembered in the job, so it holds even if the window's flag is reset before
    // the commit ends.
    if (f.close_requested && *f.close_requested) job->close_when_done = true;
    if (job->close_when_done && job->progress_operation) job->cancel.store(true, std::memory_order_release);
}

void commit_job_background_prepare(LauncherModCommitJob* job, LauncherModel* m, const ModCommitFrame& f) {
    if (!job || !m) return;
    const char* path = zui_effective_rom_path(m);
    if (!background_allowed(job, m, f, path)) return;
    const ZindelLauncherCModProvider* p = m->mod_provider;
    // After an exception the provider is not asked again for the same selection; a different path
    // or provider, or pressing PLAY, lifts this.
    if (job->prepare_failed && same_pending(job, p, path)) return;
    const void* token = nullptr;
    if (!read_token(job, p, &token)) {
        // The order matters: set_pending clears prepare_failed, so the mark is set after it.
        job->set_pending(p, path, nullptr);
        job->prepare_failed = true;
        commit_job_report_failure(job, m);
        return;
    }
    // An unchanged token means this plan was already prepared, whatever the result was. Without
    // this test every idle frame would call prepare again.
    if (same_pending(job, p, path) && job->pending_token == token) return;
    // Recorded before prepare runs, so that a preparation that fails with an ordinary code is not
    // repeated until the token or the selection changes.
    if (!job->set_pending(p, path, token)) {
        commit_job_report_failure(job, m);
        return;
    }
    // An armed result changes nothing in the model here: commit_job_start_after_render creates the
    // worker, and play being false makes a successful collection stay in the launcher.
    int r = job->prepare(p, path, false);
    if (r == MOD_PREPARE_FAILED)
        commit_job_report_failure(job, m);
    else if (r == MOD_PREPARE_READY)
        m->mods_status[0] = '\0';
}

void commit_job_start_after_render(LauncherModCommitJob* job, const ModCommitFrame& f) {
    if (!job || !job->start_requested) return;
    if (f.close_requested && *f.close_requested) job->close_when_done = true;
    job->start();
}

void commit_job_play(LauncherModCommitJob* job, LauncherModel* m, bool game_running,
                     bool (*commit_now)(LauncherModel* m)) {
    if (!m) return;
    if (!job) {
        if (!commit_now || commit_now(m)) m->action = LAUNCHER_ACTION_PLAY;
        return;
    }
    if (job->running) return;
    // Pressing PLAY is an explicit retry, so the mark and text of an earlier failed preparation
    // are dropped.
    job->prepare_failed = false;
    job->prepare_message[0] = '\0';
    const ZindelLauncherCModProvider* p = m->mod_provider;
    const char* path = zui_effective_rom_path(m);
    if (!path) path = "";
    if (!p || !p->commit) {
        m->mods_status[0] = '\0';
        m->action = LAUNCHER_ACTION_PLAY;
        return;
    }
    if (game_running || !p->async_commit) {
        // A commit on the spot runs on the main thread: an exception from it
        // must not leave the frame loop.
        int ok = 0;
        // Stays 0 when the commit raises, which sends all three kinds of failure to the same
        // report below.
        try {
            ok = p->commit(p->user, path);
            if (!ok) job->set_prepare_error(p->last_error ? p->last_error(p->user) : nullptr);
        } catch (const std::exception& e) {
            job->set_prepare_error(e.what());
        } catch (...) {
            job->set_prepare_error(kOperationRaised);
        }
        if (ok) {
            m->mods_status[0] = '\0';
            m->action = LAUNCHER_ACTION_PLAY;
        } else {
            commit_job_report_failure(job, m);
        }
        return;
    }
    if (p->prepare && p->plan_token) {
        const void* token = nullptr;
        if (!read_token(job, p, &token)) {
            job->prepare_failed = true;
            commit_job_report_failure(job, m);
            return;
        }
        if (!job->set_pending(p, path, token)) {
            commit_job_report_failure(job, m);
            return;
        }
        // When this arms the job, neither branch below applies: play_when_done is set, and
        // commit_job_collect requests PLAY once the commit has succeeded.
        int r = job->prepare(p, path, true);
        if (r == MOD_PREPARE_READY) {
            m->mods_status[0] = '\0';
            m->action = LAUNCHER_ACTION_PLAY;
        } else if (r == MOD_PREPARE_FAILED) {
            commit_job_report_failure(job, m);
        }
        return;
    }
    // Without both prepare and plan_token there is no way to learn whether a commit is needed, so
    // PLAY always runs one.
    job->play_when_done = true;
    if (!job->begin(p->commit, p->last_error, p->user, path, p->commit_with_progress))
        commit_job_report_failure(job, m);
}
