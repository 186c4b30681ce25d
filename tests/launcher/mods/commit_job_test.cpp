// The mod commit job over the scripted provider: preparation, arming, the
// worker and its outcomes, and the frame loop's steps around them. The worker
// is held on the provider's gate wherever the test needs it still running.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "launcher/core/launcher_model.h"
#include "launcher/mods/commit_job.h"
#include "tests/launcher/mods/test_mod_provider.h"

namespace {

constexpr const char* kRom = "/roms/kestrova.nes";

struct ModCommitJob : ::testing::Test {
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    TestModProvider provider;
    LauncherModCommitJob job;
    bool close_requested = false;

    void SetUp() override {
        std::memset(model.get(), 0, sizeof *model);
        std::snprintf(model->content_path, sizeof model->content_path, "%s", kRom);
        model->content_selected = 1;
        model->mod_provider = &provider.table;
    }
    ModCommitFrame frame_state() { return ModCommitFrame{&close_requested, false, true}; }
    void wait_done() {
        while (!job.done.load()) std::this_thread::yield();
    }
    // One pass of the frame loop's job steps; true when the loop would end.
    bool frame() {
        ModCommitFrame f = frame_state();
        if (commit_job_collect(&job, model.get(), f)) return true;
        commit_job_close_while_running(&job, f);
        commit_job_background_prepare(&job, model.get(), f);
        commit_job_start_after_render(&job, f);
        return false;
    }
    void play() { commit_job_play(&job, model.get(), false, nullptr); }
    // PLAY, then the frames until the job's outcome is collected.
    void play_to_end() {
        play();
        commit_job_start_after_render(&job, frame_state());
        if (job.running) wait_done();
        commit_job_collect(&job, model.get(), frame_state());
    }
};

TEST_F(ModCommitJob, ReadyPlanPlaysAtOnceWithoutAThread) {
    provider.prepare_default = 1;
    play();
    EXPECT_EQ(model->action, LAUNCHER_ACTION_PLAY);
    EXPECT_FALSE(job.running);
    EXPECT_FALSE(job.thread.joinable());
    EXPECT_EQ(provider.count("commit"), 0);
    EXPECT_EQ(provider.count("prepare(" + std::string(kRom) + ")"), 1);
}

TEST_F(ModCommitJob, NeededCommitArmsRunsAndPlays) {
    struct Row {
        const char* what;
        bool with_progress;
    } rows[] = {{"plain commit", false}, {"commit with progress", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TestModProvider p;
        model->mod_provider = &p.table;
        model->action = 0;
        if (!r.with_progress) p.table.commit_with_progress = nullptr;
        p.progress_steps = {{"copying", 0.25f}};
        p.prepare_default = 0;
        play();
        EXPECT_TRUE(job.running);
        EXPECT_TRUE(job.start_requested);
        EXPECT_EQ(model->action, 0);
        commit_job_start_after_render(&job, frame_state());
        EXPECT_FALSE(job.start_requested);
        wait_done();
        EXPECT_TRUE(commit_job_collect(&job, model.get(), frame_state()));
        EXPECT_EQ(model->action, LAUNCHER_ACTION_PLAY);
        EXPECT_FALSE(job.running);
        EXPECT_FALSE(job.thread.joinable());
        EXPECT_EQ(p.count(r.with_progress ? "commit_with_progress(" : "commit("), 1);
        EXPECT_EQ(p.calls().back().find(kRom) != std::string::npos, true);
    }
}

TEST_F(ModCommitJob, FailuresReachTheStatusLineAndTheModsScreen) {
    struct Row {
        const char* what;
        int prepare_answer;
        TestModOutcome prepare_outcome, commit_outcome;
        const char* last_error;
        const char* throw_text;
        const char* status;
    } rows[] = {
        {"commit fails", 0, TestModOutcome::Succeed, TestModOutcome::Fail, "disk full", "", "disk full"},
        {"commit fails silently", 0, TestModOutcome::Succeed, TestModOutcome::Fail, "", "",
         "The mod operation failed."},
        {"commit throws", 0, TestModOutcome::Succeed, TestModOutcome::ThrowStd, "", "bad archive", "bad archive"},
        {"commit throws no text", 0, TestModOutcome::Succeed, TestModOutcome::ThrowStd, "", "",
         "The mod operation failed."},
        {"commit throws foreign", 0, TestModOutcome::Succeed, TestModOutcome::ThrowForeign, "", "",
         "The mod operation raised an exception."},
        {"prepare answers 5", 5, TestModOutcome::Succeed, TestModOutcome::Succeed, "plan broken", "", "plan broken"},
        {"prepare answers -1 silently", -1, TestModOutcome::Succeed, TestModOutcome::Succeed, "", "",
         "The mod operation failed."},
        {"prepare throws", 0, TestModOutcome::ThrowStd, TestModOutcome::Succeed, "", "no plan", "no plan"},
        {"prepare throws foreign", 0, TestModOutcome::ThrowForeign, TestModOutcome::Succeed, "", "",
         "The mod preparation callback raised an exception."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TestModProvider p;
        p.table.commit_with_progress = nullptr;
        p.prepare_default = r.prepare_answer;
        p.prepare_outcome = r.prepare_outcome;
        p.commit_outcome = r.commit_outcome;
        p.last_error_text = r.last_error;
        p.throw_text = r.throw_text;
        model->mod_provider = &p.table;
        model->screen = LAUNCHER_SCREEN_DASHBOARD;
        model->action = 0;
        play_to_end();
        EXPECT_STREQ(model->mods_status, r.status);
        EXPECT_EQ(model->screen, LAUNCHER_SCREEN_MODS);
        EXPECT_EQ(model->action, 0);
        EXPECT_FALSE(job.running);
    }
}

TEST_F(ModCommitJob, UnchangedPlanIsPreparedOnceThenAgainAfterAChange) {
    provider.prepare_default = 1;
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(frame());
    EXPECT_EQ(provider.count("prepare("), 1);
    EXPECT_EQ(provider.count("plan_token("), 4);
    provider.table.set_feature_enabled(provider.table.user, "pkg", "feat", 1);
    for (int k = 0; k < 3; ++k) frame();
    EXPECT_EQ(provider.count("prepare("), 2);
    // A commit the plan needs is armed and started in the same frame.
    provider.table.set_feature_enabled(provider.table.user, "pkg", "feat", 0);
    provider.prepare_default = 0;
    frame();
    EXPECT_TRUE(job.running);
    EXPECT_FALSE(job.start_requested);
    wait_done();
    EXPECT_FALSE(frame()) << "a background commit does not start the game";
    EXPECT_EQ(model->action, 0);
    EXPECT_EQ(provider.count("commit_with_progress("), 1);
}

TEST_F(ModCommitJob, BackgroundPreparationWaitsForAnIdleLauncher) {
    struct Row {
        const char* what;
        void (*set)(ModCommitJob*);
    } rows[] = {
        {"netplay screen", [](ModCommitJob* r) { r->model->screen = LAUNCHER_SCREEN_LOBBY; }},
        {"busy", [](ModCommitJob* r) { r->model->busy = 1; }},
        {"no content", [](ModCommitJob* r) { r->model->content_selected = 0; }},
        {"empty path", [](ModCommitJob* r) { r->model->content_path[0] = '\0'; }},
        {"action chosen", [](ModCommitJob* r) { r->model->action = LAUNCHER_ACTION_CLOSE; }},
        {"close requested", [](ModCommitJob* r) { r->close_requested = true; }},
        {"commits on the spot", [](ModCommitJob* r) { r->provider.table.async_commit = 0; }},
        {"no plan token", [](ModCommitJob* r) { r->provider.table.plan_token = nullptr; }},
        {"no provider", [](ModCommitJob* r) { r->model->mod_provider = nullptr; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        provider.table = TestModProvider().table;
        provider.table.user = &provider;
        close_requested = false;
        r.set(this);
        int before = provider.count("prepare(");
        // Only the collection may end the loop; a close request leaves that to the frame loop.
        frame();
        EXPECT_EQ(provider.count("prepare("), before);
    }
}

TEST_F(ModCommitJob, RaisedPreparationIsNotRetriedUntilSomethingChanges) {
    provider.prepare_outcome = TestModOutcome::ThrowStd;
    provider.throw_text = "index corrupt";
    for (int k = 0; k < 3; ++k) frame();
    EXPECT_EQ(provider.count("prepare("), 1);
    EXPECT_STREQ(model->mods_status, "index corrupt");
    EXPECT_EQ(model->screen, LAUNCHER_SCREEN_MODS);
    EXPECT_TRUE(job.prepare_failed);

    play();  // PLAY always retries
    EXPECT_EQ(provider.count("prepare("), 2);
    frame();
    EXPECT_EQ(provider.count("prepare("), 2);

    std::snprintf(model->content_path, sizeof model->content_path, "%s", "/roms/other.nes");
    frame();
    EXPECT_EQ(provider.count("prepare(/roms/other.nes)"), 1) << "a new path is prepared";

    TestModProvider second;
    second.prepare_outcome = TestModOutcome::ThrowStd;
    model->mod_provider = &second.table;
    frame();
    EXPECT_EQ(second.count("prepare("), 1) << "a new provider is prepared";

    // A plan token that raises counts the same and keeps its text.
    TestModProvider third;
    third.token_outcome = TestModOutcome::ThrowForeign;
    model->mod_provider = &third.table;
    for (int k = 0; k < 3; ++k) frame();
    EXPECT_EQ(third.count("plan_token("), 1);
    EXPECT_EQ(third.count("prepare("), 0);
    EXPECT_STREQ(model->mods_status, "The mod preparation callback raised an exception.");
}

TEST_F(ModCommitJob, ProgressIsBoundedAndStoppedByCancel) {
    job.begin(provider.table.commit, nullptr, &provider, kRom, provider.table.commit_with_progress);
    struct Row {
        float fraction;
        float stored;
    } rows[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.5f, -1.0f}, {-0.25f, -1.0f}, {NAN, -1.0f}};
    for (const Row& r : rows) {
        EXPECT_EQ(commit_job_progress(&job, "step", r.fraction), 1);
        float got = 0;
        char text[16];
        commit_job_progress_copy(&job, &got, text, sizeof text);
        EXPECT_EQ(got, r.stored) << r.fraction;
        EXPECT_STREQ(text, "step");
    }
    std::string long_text(2000, 'm');
    commit_job_progress(&job, long_text.c_str(), 0.5f);
    EXPECT_EQ(std::strlen(job.message), 1023u);
    commit_job_progress(&job, nullptr, 0.5f);
    EXPECT_STREQ(job.message, "");
    job.cancel = true;
    EXPECT_EQ(commit_job_progress(&job, "late", 0.75f), 0);
    EXPECT_EQ(job.progress, 0.5f) << "nothing is stored once canceled";
    job.running = false;  // never started: nothing to collect
}

TEST_F(ModCommitJob, LongTextsAreKeptTo1023Characters) {
    std::string long_text(2000, 'e');
    provider.last_error_text = long_text;
    provider.prepare_default = 7;
    EXPECT_EQ(job.prepare(&provider.table, kRom, true), MOD_PREPARE_FAILED);
    EXPECT_EQ(std::strlen(job.prepare_message), 1023u);
    job.set_prepare_error(long_text.c_str());
    EXPECT_EQ(std::strlen(job.prepare_message), 1023u);
    job.set_prepare_error("");
    EXPECT_STREQ(job.prepare_message, "The mod operation failed.");
    provider.commit_outcome = TestModOutcome::Fail;
    provider.table.commit_with_progress = nullptr;
    provider.prepare_default = 0;
    play_to_end();
    EXPECT_EQ(std::strlen(job.error), 1023u);
    EXPECT_EQ(std::strlen(model->mods_status), 255u);
}

TEST_F(ModCommitJob, CancelReportsCanceledAndOpensMods) {
    provider.prepare_default = 0;
    provider.hold_on_gate = true;
    provider.progress_steps = {{"unpacking", 0.1f}};
    play();
    commit_job_start_after_render(&job, frame_state());
    provider.gate.wait_entered();
    EXPECT_FALSE(frame()) << "the job still runs";
    job.cancel = true;  // the Cancel button
    provider.gate.release();
    wait_done();
    EXPECT_FALSE(frame());
    EXPECT_STREQ(model->mods_status, "Preparation canceled.");
    EXPECT_EQ(model->screen, LAUNCHER_SCREEN_MODS);
    EXPECT_EQ(model->action, 0);
    EXPECT_EQ(provider.progress_answers_zero, 1);
}

TEST_F(ModCommitJob, ClosingDuringAJobWaitsAndClosesWithoutPlay) {
    struct Row {
        const char* what;
        bool with_progress;
    } rows[] = {{"commit with progress is asked to stop", true}, {"plain commit is waited for", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TestModProvider p;
        if (!r.with_progress) p.table.commit_with_progress = nullptr;
        p.prepare_default = 0;
        p.hold_on_gate = true;
        model->mod_provider = &p.table;
        model->action = 0;
        close_requested = false;
        job.close_when_done = false;
        play();
        commit_job_start_after_render(&job, frame_state());
        p.gate.wait_entered();
        close_requested = true;
        EXPECT_FALSE(frame());
        EXPECT_TRUE(job.close_when_done) << "the window shows it closes when preparation finishes";
        EXPECT_EQ(job.cancel.load(), r.with_progress) << "only a commit with progress can stop early";
        EXPECT_FALSE(frame()) << "closing waits for the job";
        p.gate.release();
        wait_done();
        EXPECT_TRUE(frame());
        EXPECT_TRUE(close_requested);
        EXPECT_EQ(model->action, 0) << "the game does not start";
        EXPECT_FALSE(job.thread.joinable());
    }
}

TEST_F(ModCommitJob, StartNeverAssignsOverAJoinableWorker) {
    provider.table.commit_with_progress = nullptr;
    ASSERT_TRUE(job.begin(provider.table.commit, provider.table.last_error, &provider, kRom, nullptr));
    EXPECT_FALSE(job.begin(provider.table.commit, nullptr, &provider, kRom, nullptr)) << "armed already";
    ASSERT_TRUE(job.start());
    wait_done();
    // The result is never collected: arming and starting again joins the
    // finished worker instead of assigning over it.
    job.running = false;
    ASSERT_TRUE(job.begin(provider.table.commit, provider.table.last_error, &provider, "/roms/two.nes", nullptr));
    provider.hold_on_gate = true;
    ASSERT_TRUE(job.start());
    provider.gate.wait_entered();
    // A start forced while that worker runs does nothing.
    job.start_requested = true;
    EXPECT_FALSE(job.start());
    EXPECT_FALSE(job.begin(provider.table.commit, nullptr, &provider, kRom, nullptr)) << "still running";
    provider.gate.release();
    wait_done();
    EXPECT_TRUE(job.start()) << "the finished worker is joined, then the next one starts";
    wait_done();
    job.thread.join();
    EXPECT_EQ(provider.count("commit("), 3);
}

TEST_F(ModCommitJob, WithoutAProviderOrAFrameLoopPlayGoesOn) {
    model->mod_provider = nullptr;
    play();
    EXPECT_EQ(model->action, LAUNCHER_ACTION_PLAY);
    EXPECT_FALSE(job.running);

    // No frame loop: the synchronous commit decides.
    model->action = 0;
    commit_job_play(nullptr, model.get(), false, [](LauncherModel*) { return false; });
    EXPECT_EQ(model->action, 0);
    commit_job_play(nullptr, model.get(), false, [](LauncherModel*) { return true; });
    EXPECT_EQ(model->action, LAUNCHER_ACTION_PLAY);
}

TEST_F(ModCommitJob, OverARunningGameOrWithoutAsyncTheCommitRunsOnTheSpot) {
    struct Row {
        const char* what;
        bool game_running;
        int32_t async_commit;
        TestModOutcome outcome;
        int action;
        const char* status;
    } rows[] = {
        {"game running", true, 1, TestModOutcome::Succeed, LAUNCHER_ACTION_PLAY, ""},
        {"no async", false, 0, TestModOutcome::Succeed, LAUNCHER_ACTION_PLAY, ""},
        {"fails", false, 0, TestModOutcome::Fail, 0, "locked file"},
        {"throws", true, 1, TestModOutcome::ThrowForeign, 0, "The mod operation raised an exception."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TestModProvider p;
        p.table.async_commit = r.async_commit;
        p.commit_outcome = r.outcome;
        p.last_error_text = "locked file";
        model->mod_provider = &p.table;
        model->action = 0;
        commit_job_play(&job, model.get(), r.game_running, nullptr);
        EXPECT_EQ(model->action, r.action);
        EXPECT_STREQ(model->mods_status, r.status);
        EXPECT_EQ(p.count("commit(" + std::string(kRom) + ")"), 1);
        EXPECT_EQ(p.count("prepare("), 0);
        EXPECT_FALSE(job.running);
    }
}

}  // namespace
