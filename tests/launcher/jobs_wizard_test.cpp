// The setup wizard's side of the jobs: the predicates behind its buttons and
// the game panel's, the texts and prompts, keeping the toolchain, committing
// the selection and the step each wizard button takes from a model state.
#include <functional>
#include <string>

#include "jobs_rig.h"
#include "launcher/core/console_profiles.h"

using LauncherWizard = JobRig;

namespace {

using Prepare = std::function<void(LauncherModel*)>;

// A disc console's model with an accepted disc of known size and a usable BIOS.
void disc_ready(LauncherModel* m) {
    m->profile = &launcher_profile_psx;
    JobRig::select_content(m, "/games/game.cue");
    m->disc_acceptance = 1;
    m->bios_required = 1;
    m->bios_usable = 1;
    lc_copy(m->settings.bios_path, "/bios/open.bin");
}

// A BIOS that only works once a build compiles it in.
void bios_needs_build(LauncherModel* m) {
    disc_ready(m);
    m->bios_needs_build = 1;
}

}  // namespace

TEST_F(LauncherWizard, PredicatesWithoutJobsOrModel) {
    ZindelLauncherCGameDesc blank{};
    auto none = model(blank);
    bios_needs_build(none.get());
    for (const LauncherModel* p : {static_cast<const LauncherModel*>(none.get()), (const LauncherModel*)nullptr}) {
        SCOPED_TRACE(p ? "no jobs offered" : "no model");
        EXPECT_EQ(zui_generate_blocker(p), nullptr);
        EXPECT_TRUE(zui_toolchain_ready(p));
        EXPECT_FALSE(zui_generate_ready(p));
        EXPECT_FALSE(zui_build_generated(p));
        EXPECT_FALSE(zui_bios_prepare_needed(p));
        EXPECT_FALSE(zui_bios_prepare_available(p));
    }
    for (auto pred :
         {zui_play_needs_bios_prompt, zui_selection_complete, zui_mods_allowed, zui_play_ready, zui_netplay_content_ok})
        EXPECT_FALSE(pred(nullptr));
    // With jobs, a toolchain that is needed and neither present nor chosen is not ready.
    m->jobs.toolchain_needed = 1;
    EXPECT_FALSE(zui_toolchain_ready(m.get()));
}

TEST_F(LauncherWizard, GenerateBlockerInOrder) {
    struct Row {
        const char* name;
        Prepare setup;
        const char* blocker;
    };
    const Row rows[] = {
        {"BIOS needs no build", disc_ready, nullptr},
        {"a job runs",
         [](LauncherModel* m) {
             bios_needs_build(m);
             m->busy = 1;
         },
         "Wait for the current job to finish"},
        {"the BIOS can be prepared alone", bios_needs_build, nullptr},
        {"no disc prepare",
         [](LauncherModel* m) {
             bios_needs_build(m);
             m->jobs.bios_prepare = nullptr;
             m->jobs.disc_prepare_progress = nullptr;
         },
         "Generate is unavailable (project/SDK not found)"},
        {"no content",
         [](LauncherModel* m) {
             bios_needs_build(m);
             m->jobs.bios_prepare = nullptr;
             m->content_selected = 0;
         },
         "Select a disc image first"},
        {"unknown size",
         [](LauncherModel* m) {
             bios_needs_build(m);
             m->jobs.bios_prepare = nullptr;
             lc_copy(m->size_text, "--");
         },
         "Select a disc image first"},
        {"disc held back",
         [](LauncherModel* m) {
             bios_needs_build(m);
             m->jobs.bios_prepare = nullptr;
             m->disc_acceptance = 3;
         },
         "Disc image not accepted"},
        {"ready",
         [](LauncherModel* m) {
             bios_needs_build(m);
             m->jobs.bios_prepare = nullptr;
         },
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto model = ContentScratch::model(desc);
        row.setup(model.get());
        const char* got = zui_generate_blocker(model.get());
        if (row.blocker)
            EXPECT_STREQ(got, row.blocker);
        else
            EXPECT_EQ(got, nullptr);
    }
}

TEST_F(LauncherWizard, ReadinessPredicates) {
    using Pred = bool (*)(const LauncherModel*);
    struct Row {
        const char* name;
        Pred pred;
        Prepare setup;
        bool expected;
    };
    const Row rows[] = {
        {"play: disc ready", zui_play_ready, disc_ready, true},
        {"play: disc held back", zui_play_ready,
         [](LauncherModel* m) {
             disc_ready(m);
             m->disc_acceptance = 0;
         },
         false},
        {"play: BIOS unusable", zui_play_ready,
         [](LauncherModel* m) {
             disc_ready(m);
             m->bios_usable = 0;
         },
         false},
        {"play: job running", zui_play_ready,
         [](LauncherModel* m) {
             disc_ready(m);
             m->busy = 1;
         },
         false},
        {"play: patch on without a patch", zui_play_ready,
         [](LauncherModel* m) {
             disc_ready(m);
             m->patch_offered = 1;
             m->settings.patch_enabled = 1;
         },
         false},
        {"play: cartridge with expected digest, unverified", zui_play_ready,
         [](LauncherModel* m) {
             JobRig::select_content(m, "/games/game.nes");
             m->has_expected_crc32 = 1;
             m->verdict = CONTENT_WRONG;
         },
         false},
        {"play: cartridge with expected digest, verified", zui_play_ready,
         [](LauncherModel* m) {
             JobRig::select_content(m, "/games/game.nes");
             m->has_expected_crc32 = 1;
             m->verdict = CONTENT_VERIFIED;
         },
         true},
        {"play: cartridge with nothing expected", zui_play_ready,
         [](LauncherModel* m) { JobRig::select_content(m, "/games/game.nes"); }, true},
        {"play: an archive with nothing expected", zui_play_ready,
         [](LauncherModel* m) {
             JobRig::select_content(m, "/games/game.zip");
             m->verdict = CONTENT_ARCHIVE;
         },
         true},
        {"play: an archive with an expected digest", zui_play_ready,
         [](LauncherModel* m) {
             JobRig::select_content(m, "/games/game.zip");
             m->has_expected_crc32 = 1;
             m->verdict = CONTENT_ARCHIVE;
         },
         false},

        {"play: cartridge unreadable, its size known", zui_play_ready,
         [](LauncherModel* m) {
             JobRig::select_content(m, "/games/game.nes");
             m->verdict = CONTENT_UNREADABLE;
         },
         false},
        {"selection: disc ready", zui_selection_complete, disc_ready, true},
        {"selection: rebuild owed", zui_selection_complete,
         [](LauncherModel* m) {
             disc_ready(m);
             m->jobs.rebuild_required = 1;
         },
         false},
        {"selection: rebuild done", zui_selection_complete,
         [](LauncherModel* m) {
             disc_ready(m);
             m->jobs.rebuild_required = 1;
             m->rebuild_done = 1;
         },
         true},
        {"selection: netplay check failed", zui_selection_complete,
         [](LauncherModel* m) {
             disc_ready(m);
             m->netplay_available = 1;
         },
         false},
        {"bios prompt: needs build", zui_play_needs_bios_prompt, bios_needs_build, true},
        {"bios prompt: usable BIOS", zui_play_needs_bios_prompt, disc_ready, false},
        {"bios prompt: unusable, host names none", zui_play_needs_bios_prompt,
         [](LauncherModel* m) {
             disc_ready(m);
             m->bios_usable = 0;
         },
         true},
        {"bios prompt: unusable, host names one", zui_play_needs_bios_prompt,
         [](LauncherModel* m) {
             disc_ready(m);
             m->bios_usable = 0;
             m->bios_label = "BIOS";
         },
         false},
        {"mods: disc accepted", zui_mods_allowed, disc_ready, true},
        {"mods: quit requested", zui_mods_allowed,
         [](LauncherModel* m) {
             disc_ready(m);
             m->quit_requested = 1;
         },
         false},
        {"mods: disc accepted with warnings", zui_mods_allowed,
         [](LauncherModel* m) {
             disc_ready(m);
             m->disc_acceptance = 2;
         },
         false},
        {"netplay: both checks", zui_netplay_content_ok,
         [](LauncherModel* m) {
             disc_ready(m);
             m->netplay_available = 1;
             m->disc_state = 1;
             m->disc_netplay_ok = 1;
         },
         true},
        {"netplay: one check", zui_netplay_content_ok,
         [](LauncherModel* m) {
             disc_ready(m);
             m->netplay_available = 1;
             m->disc_netplay_ok = 1;
         },
         false},
        {"toolchain: present", zui_toolchain_ready,
         [](LauncherModel* m) {
             m->jobs.toolchain_needed = 1;
             m->toolchain_present = 1;
         },
         true},
        {"toolchain: update pending", zui_toolchain_ready,
         [](LauncherModel* m) {
             m->jobs.toolchain_needed = 1;
             m->toolchain_present = 1;
             m->toolchain_update_offered = 1;
         },
         false},
        {"toolchain: update pending, zip chosen", zui_toolchain_ready,
         [](LauncherModel* m) {
             m->jobs.toolchain_needed = 1;
             m->toolchain_update_offered = 1;
             lc_copy(m->toolchain_zip_path, "/z/tc.zip");
         },
         true},
        {"toolchain: job running", zui_toolchain_ready,
         [](LauncherModel* m) {
             m->jobs.toolchain_needed = 1;
             m->toolchain_present = 1;
             m->busy = 1;
         },
         false},
        {"build generated", zui_build_generated, [](LauncherModel*) {}, true},
        {"build generated: rebuild required", zui_build_generated,
         [](LauncherModel* m) { m->jobs.rebuild_required = 1; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto model = ContentScratch::model(desc);
        row.setup(model.get());
        EXPECT_EQ(row.pred(model.get()), row.expected);
    }
}

TEST_F(LauncherWizard, TextsAndPrompts) {
    EXPECT_STREQ(zui_bios_prepare_title(nullptr), "Prepare this BIOS");
    EXPECT_STREQ(zui_bios_prepare_button(m.get()), "Prepare BIOS");
    EXPECT_EQ(std::string(zui_bios_prepare_text(m.get())).rfind("This BIOS is not part of the build yet.", 0), 0u);
    m->jobs.bios_prepare_title = "";
    EXPECT_STREQ(zui_bios_prepare_title(m.get()), "Prepare this BIOS");
    m->jobs.bios_prepare_button = "Compile";
    EXPECT_STREQ(zui_bios_prepare_button(m.get()), "Compile");

    zui_open_fmv_optimize_prompt(m.get());
    EXPECT_EQ(m->fmv_optimize_prompt, 1);
    zui_close_fmv_optimize_prompt(m.get());
    m->busy = 1;
    zui_open_fmv_optimize_prompt(m.get());
    EXPECT_EQ(m->fmv_optimize_prompt, 0);
    m->busy = 0;
    m->jobs.fmv_timing = nullptr;
    zui_open_fmv_timing_prompt(m.get());
    EXPECT_EQ(m->fmv_timing_prompt, 0);

    zui_open_bios_prompt(m.get());
    EXPECT_EQ(m->bios_play_prompt, 1);
    zui_bios_prompt_use_openbios(m.get());
    EXPECT_EQ(m->bios_play_prompt, 0);
}

TEST_F(LauncherWizard, KeepToolchainOnlyWhenAnUpdateIsOffered) {
    m->jobs.toolchain_needed = 1;
    m->toolchain_present = 1;
    zui_keep_toolchain(m.get());
    EXPECT_EQ(m->toolchain_keep_current, 0);
    m->toolchain_update_offered = 1;
    lc_copy(m->disc_message, "old");
    zui_keep_toolchain(m.get());
    EXPECT_EQ(m->toolchain_keep_current, 1);
    EXPECT_EQ(m->toolchain_step_done, 1);
    EXPECT_STREQ(m->job_status, "Keeping current toolchain — continue with BIOS and disc.");
    EXPECT_STREQ(m->disc_message, "");
    EXPECT_TRUE(zui_toolchain_ready(m.get()));
}

TEST_F(LauncherWizard, CommitSelectionOnlyWhenComplete) {
    const std::string game = put("game.cue", "cue");
    m->content_selected = 1;
    lc_copy(m->content_path, game.c_str());
    m->jobs.rebuild_required = 1;
    m->bios_rebuild_route = 1;
    lc_copy(m->disc_message, "message");
    zui_commit_selection(m.get());
    EXPECT_EQ(m->bios_rebuild_route, 1) << "a rebuild is still owed";
    EXPECT_FALSE(exists(path("rom.cfg")));

    m->rebuild_done = 1;
    zui_commit_selection(m.get());
    EXPECT_EQ(m->bios_rebuild_route, 0);
    EXPECT_STREQ(m->disc_message, "");
    EXPECT_EQ(text(path("rom.cfg")), game + "\n");
}

TEST_F(LauncherWizard, ContinuationTakesOneStep) {
    struct Row {
        const char* name;
        Prepare setup;
        std::function<void(LauncherModel*)> step;
        int started;  // job kind, -1 none
        uint8_t route, step_done, deferred;
        const char* bios;
    };
    auto cont = [](LauncherModel* m) { zui_wizard_continue(m); };
    // The continuation after the BIOS prepare and toolchain steps: no BIOS
    // prepare, a BIOS picked in the wizard with the old one saved.
    auto picked = [](LauncherModel* m) {
        m->jobs.bios_prepare = nullptr;
        lc_copy(m->settings.bios_path, "/bios/new.bin");
        lc_copy(m->previous_bios_path, "/bios/old.bin");
        m->previous_bios_saved = 1;
    };
    const Row rows[] = {
        {"no jobs: the old BIOS comes back",
         [picked](LauncherModel* m) {
             picked(m);
             m->jobs_offered = 0;
             m->bios_deferred = 1;
         },
         cont, -1, 0, 0, 0, "/bios/old.bin"},
        {"a BIOS to prepare", [](LauncherModel* m) { lc_copy(m->settings.bios_path, "/bios/retail.bin"); }, cont,
         LAUNCHER_JOB_BIOS_PREPARE, 0, 0, 0, "/bios/retail.bin"},
        {"toolchain missing, rebuild owed",
         [picked](LauncherModel* m) {
             picked(m);
             m->jobs.toolchain_needed = 1;
             m->jobs.rebuild_required = 1;
             m->toolchain_step_done = 1;
         },
         cont, -1, 1, 0, 0, "/bios/new.bin"},
        {"toolchain missing, nothing owed",
         [picked](LauncherModel* m) {
             picked(m);
             m->jobs.toolchain_needed = 1;
         },
         cont, -1, 0, 0, 0, "/bios/old.bin"},
        {"toolchain found, disc to prepare",
         [picked](LauncherModel* m) {
             picked(m);
             m->jobs.toolchain_needed = 1;
             JobCallbackStub::toolchain_present = 1;
             JobRig::select_content(m, "/games/game.cue");
         },
         cont, LAUNCHER_JOB_DISC_PREPARE, 0, 0, 0, "/bios/new.bin"},
        {"nothing to prepare: on to the rebuild route", picked, cont, -1, 1, 1, 0, "/bios/old.bin"},
        {"generate on the rebuild route defers the build",
         [](LauncherModel* m) {
             bios_needs_build(m);
             m->bios_rebuild_route = 1;
         },
         [](LauncherModel* m) { zui_wizard_generate(m); }, LAUNCHER_JOB_BIOS_PREPARE, 0, 0, 1, "/bios/open.bin"},
        {"generate while blocked does nothing",
         [](LauncherModel* m) {
             bios_needs_build(m);
             m->jobs.bios_prepare = nullptr;
             m->disc_acceptance = 3;
             m->bios_rebuild_route = 1;
         },
         [](LauncherModel* m) { zui_wizard_generate(m); }, -1, 1, 0, 0, "/bios/open.bin"},
        {"apply the picked BIOS",
         [](LauncherModel* m) {
             lc_copy(m->settings.bios_path, "/bios/old.bin");
             lc_copy(m->pending_bios_path, "/bios/new.bin");
             m->bios_retail_prompt = 1;
         },
         [](LauncherModel* m) { zui_wizard_apply_bios(m); }, LAUNCHER_JOB_BIOS_PREPARE, 0, 0, 0, "/bios/new.bin"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        JobCallbackStub::reset();
        auto model = ContentScratch::model(desc);
        LauncherModel* m = model.get();
        row.setup(m);
        row.step(m);
        if (row.started < 0) {
            EXPECT_EQ(launcher_job.owner, nullptr);
        } else {
            EXPECT_EQ(launcher_job.owner, m);
            EXPECT_EQ(launcher_job.kind, row.started);
        }
        EXPECT_EQ(m->bios_rebuild_route, row.route);
        EXPECT_EQ(m->toolchain_step_done, row.step_done);
        EXPECT_EQ(m->bios_deferred, row.deferred);
        EXPECT_STREQ(m->settings.bios_path, row.bios);
        EXPECT_EQ(m->bios_retail_prompt, 0);
        zui_job_wait(m);
    }
}
