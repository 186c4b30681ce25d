// Setup and build jobs: which starter claims the record and why one refuses,
// what each kind's result does to the model, progress through a running job,
// the chained rebuild, the toolchain's modes, the content import's armed
// state, and the worker that is always joined before its record is reused.
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "jobs_rig.h"

using LauncherJobs = JobRig;

namespace {

using Prepare = std::function<void(LauncherModel*)>;
using Start = std::function<void(LauncherModel*)>;

// The tests in this file never create this path on disk. It only has to come back unchanged in the
// stub's call log, for example as "rebuild:/games/game.cue".
const std::string kGame = "/games/game.cue";

// These wrappers give five starters the one-argument shape that Start stores, so table rows can
// name them. Disc prepare takes a path as well, so its rows bind that in a lambda instead.
void start_rebuild(LauncherModel* m) { zui_start_rebuild(m); }
void start_fmv_optimize(LauncherModel* m) { zui_start_fmv_optimize(m); }
void start_fmv_timing(LauncherModel* m) { zui_start_fmv_timing(m); }
void start_bios(LauncherModel* m) { zui_start_bios_prepare(m); }
void start_toolchain(LauncherModel* m) { zui_start_toolchain_job(m); }

}  // namespace

// All rows share the single global launcher_job, so each row waits for its job before the next one
// starts. A refused start must leave both the record and the model's busy flag as they were.
TEST_F(LauncherJobs, StartersClaimTheRecordOrSayWhy) {
    // 1 + 600 + 4 = 605 characters, well past the 511 that the expected refusal message allows.
    const std::string long_path = "/" + std::string(600, 'd') + ".cue";
    const std::string disc = path("disc.cue");
    struct Row {
        const char* name;
        Prepare setup;
        Start start;
        int kind;  // -1: nothing starts
        const char* title;
        const char* status;
        const char* message;
        // Held as std::string rather than const char* because rows build it by concatenation; a
        // pointer into that temporary would dangle once the table is initialised.
        std::string call;  // what the worker handed the host
    };
    // Refusals come in two sorts. Missing content and an overlong path explain themselves in
    // disc_message, while a missing callback, a busy model, an unset BIOS and an empty path refuse
    // without any text. A start that succeeds leaves disc_message empty.
    const Row rows[] = {
        {"rebuild", [](LauncherModel* m) { select_content(m, kGame); }, start_rebuild, LAUNCHER_JOB_REBUILD, "",
         "Building game…", "", "rebuild:" + kGame},
        {"rebuild with the host's status",
         [](LauncherModel* m) {
             select_content(m, kGame);
             // A status supplied by the host replaces the default "Building game…" of the row
             // above.
             m->jobs.rebuild_status = "Compiling the port";
         },
         start_rebuild, LAUNCHER_JOB_REBUILD, "", "Compiling the port", "", "rebuild:" + kGame},
        {"rebuild without content", [](LauncherModel*) {}, start_rebuild, -1, "", "", "Select a ROM before rebuilding.",
         ""},
        {"rebuild without its callback",
         [](LauncherModel* m) {
             // Content is selected first, so the absent callback is the one thing left to stop the
             // job. The change is made on this row's model; the next row builds its own from desc.
             select_content(m, kGame);
             m->jobs.rebuild = nullptr;
         },
         start_rebuild, -1, "", "", "", ""},
        {"rebuild while busy",
         [](LauncherModel* m) {
             select_content(m, kGame);
             // Busy is set by hand while launcher_job has no owner, which shows that the flag
             // alone is enough to refuse a start.
             m->busy = 1;
         },
         start_rebuild, -1, "", "", "", ""},
        {"FMV optimize", [](LauncherModel* m) { select_content(m, kGame); }, start_fmv_optimize,
         LAUNCHER_JOB_FMV_OPTIMIZE, "Optimize FMV Playback", "Optimizing FMV (instrument → train → rebuild)…", "",
         "fmvopt:" + kGame},
        {"FMV optimize without content", [](LauncherModel*) {}, start_fmv_optimize, -1, "", "",
         "Select a disc image before optimizing FMV.", ""},
        {"FMV timing", [](LauncherModel* m) { select_content(m, kGame); }, start_fmv_timing, LAUNCHER_JOB_FMV_TIMING,
         "Apply FMV Timing Opt", "Regenerating sources and rebuilding…", "", "fmvtime:" + kGame},
        {"FMV timing without content", [](LauncherModel*) {}, start_fmv_timing, -1, "", "",
         "Select a disc image before applying FMV timing.", ""},
        {"BIOS prepare", [](LauncherModel* m) { lc_copy(m->settings.bios_path, "/bios/retail.bin"); }, start_bios,
         LAUNCHER_JOB_BIOS_PREPARE, "Prepare this BIOS", "Compiling your BIOS for this build…", "",
         "bios:/bios/retail.bin"},
        {"BIOS prepare without a BIOS", [](LauncherModel*) {}, start_bios, -1, "", "", "", ""},
        {"disc prepare", [](LauncherModel*) {}, [disc](LauncherModel* m) { zui_start_disc_prepare(m, disc.c_str()); },
         LAUNCHER_JOB_DISC_PREPARE, "", "Preparing disc image…", "", "discp:" + disc},
        {"disc prepare of an empty path", [](LauncherModel*) {},
         [](LauncherModel* m) { zui_start_disc_prepare(m, ""); }, -1, "", "", "", ""},
        {"disc prepare of a path too long to pass whole", [](LauncherModel*) {},
         [long_path](LauncherModel* m) { zui_start_disc_prepare(m, long_path.c_str()); }, -1, "", "",
         "The selected path is too long (more than 511 characters).", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        JobCallbackStub::reset();
        auto model = ContentScratch::model(desc);
        LauncherModel* m = model.get();
        row.setup(m);
        // Read after the setup, because the "while busy" row raises the flag there. For that row a
        // refusal must leave 1, for the other refused rows 0.
        uint8_t was_busy = m->busy;
        row.start(m);
        if (row.kind < 0) {
            EXPECT_EQ(m->busy, was_busy);
            EXPECT_EQ(launcher_job.owner, nullptr);
        } else {
            // No poll has run yet, so the title, status and progress checked here are what the
            // starter itself leaves behind, before any result is taken in.
            EXPECT_EQ(m->busy, 1);
            EXPECT_EQ(launcher_job.owner, m);
            EXPECT_EQ(launcher_job.kind, row.kind);
            // A negative fraction stands for progress that is not known; a job starts that way and
            // returns to it when it ends.
            EXPECT_FLOAT_EQ(m->job_progress, -1.0f);
            EXPECT_STREQ(m->job_title, row.title);
            EXPECT_STREQ(m->job_status, row.status);
        }
        EXPECT_STREQ(m->disc_message, row.message);
        // The call log is filled from the worker, so the job has to be collected before the log is
        // read. After a refusal there is nothing to collect and the call simply returns.
        zui_job_wait(m);
        EXPECT_EQ(launcher_job.owner, nullptr);
        if (row.kind >= 0) {
            // An ASSERT rather than an EXPECT, since indexing an empty log on the next line would
            // be undefined behaviour.
            ASSERT_EQ(JobCallbackStub::calls.size(), 1u);
            EXPECT_EQ(JobCallbackStub::calls[0], row.call);
        } else {
            EXPECT_TRUE(JobCallbackStub::calls.empty());
        }
    }
}

// The zeroed description carries no callbacks. Content, a BIOS path and a toolchain zip are all
// supplied, so that none of those can be the reason why nothing starts.
TEST_F(LauncherJobs, NothingStartsWhenTheHostOffersNoJobs) {
    ZindelLauncherCGameDesc blank{};
    auto model = ContentScratch::model(blank);
    LauncherModel* m = model.get();
    select_content(m, kGame);
    lc_copy(m->settings.bios_path, "/bios/retail.bin");
    lc_copy(m->toolchain_zip_path, "/z/tc.zip");
    const Start starts[] = {start_rebuild,    start_fmv_optimize,
                            start_fmv_timing, start_bios,
                            start_toolchain,  [](LauncherModel* m) { zui_start_disc_prepare(m, kGame.c_str()); }};
    // One model goes through all six starters without being rebuilt, so a message or flag left by
    // an earlier one would also show up in the later rounds.
    for (const Start& start : starts) {
        start(m);
        EXPECT_EQ(m->busy, 0);
        EXPECT_EQ(launcher_job.owner, nullptr);
        EXPECT_STREQ(m->disc_message, "");
        EXPECT_STREQ(m->job_status, "");
        // Compare the "not needed" row of ToolchainStartsOnlyFromAZip, where the installer
        // callback exists and the flag ends at 1. With no callbacks at all it stays 0.
        EXPECT_EQ(m->toolchain_present, 0);
    }
}

// The worker only produces a result; the model changes when a poll on the test's thread takes it
// in. Each row sets what the stub returns, starts one job, settles it and compares the fields a
// result can touch.
TEST_F(LauncherJobs, EachKindAppliesItsResultOnThePoll) {
    struct Row {
        const char* name;
        Start start;
        // What the stubbed callback returns: 1 for success, 0 for failure. For a rebuild 1 is not
        // enough, as the row with an empty output path still ends in "Rebuild failed."
        int32_t result;
        const char* output;
        const char* error;
        bool restart;
        const char* status;
        const char* message;
        uint8_t rebuild_done;
        const char* exe;
        int32_t action;
    };
    // On failure the host's own error text wins, and an empty one falls back to a sentence for
    // that kind. BIOS and toolchain jobs succeed without an output path and leave rebuild_done at
    // 0. A successful disc prepare is missing here because it is tested with files on disk in the
    // two APreparedDisc tests.
    const Row rows[] = {
        {"rebuild", start_rebuild, 1, "/out/game", "", false, "Build complete.", "", 1, "/out/game", 0},
        {"rebuild, restart", start_rebuild, 1, "/out/game", "", true, "Build complete — restarting…", "", 1,
         "/out/game", LAUNCHER_ACTION_RESTART},
        {"rebuild without a result path", start_rebuild, 1, "", "", false, "", "Rebuild failed.", 0, "", 0},
        {"rebuild failing with its text", start_rebuild, 0, "", "cc: out of memory", false, "", "cc: out of memory", 0,
         "", 0},
        {"FMV optimize, restart", start_fmv_optimize, 1, "/out/fmv", "", true, "FMV optimize complete — restarting…",
         "", 1, "/out/fmv", LAUNCHER_ACTION_RESTART},
        {"FMV optimize failing", start_fmv_optimize, 0, "", "", false, "", "FMV optimize failed.", 0, "", 0},
        {"FMV timing", start_fmv_timing, 1, "/out/timed", "", false, "FMV timing applied.", "", 1, "/out/timed", 0},
        {"FMV timing failing", start_fmv_timing, 0, "", "", false, "", "FMV timing apply failed.", 0, "", 0},
        {"BIOS prepare", start_bios, 1, "", "", false, "BIOS ready.", "", 0, "", 0},
        {"BIOS prepare failing", start_bios, 0, "", "", false, "", "BIOS prepare failed.", 0, "", 0},
        {"toolchain", start_toolchain, 1, "", "", false, "Build tools ready — continue with BIOS and disc.", "", 0, "",
         0},
        {"toolchain failing", start_toolchain, 0, "", "unzip: bad archive", false, "", "unzip: bad archive", 0, "", 0},
        {"disc prepare failing", [](LauncherModel* m) { zui_start_disc_prepare(m, kGame.c_str()); }, 0, "", "", false,
         "", "Disc prepare failed.", 0, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        JobCallbackStub::reset();
        JobCallbackStub::result = row.result;
        JobCallbackStub::output = row.output;
        JobCallbackStub::error = row.error;
        // Has to be set before the model is built from desc two lines down. Every row writes it,
        // so the value of the row before does not linger.
        desc.restart_after_build = row.restart;
        auto model = ContentScratch::model(desc);
        LauncherModel* m = model.get();
        select_content(m, kGame);
        lc_copy(m->settings.bios_path, "/bios/retail.bin");
        // These toolchain fields, with the content and BIOS path above, meet the preconditions of
        // every starter in the table, so the same setup serves all rows.
        m->toolchain_update_offered = 0;
        lc_copy(m->toolchain_zip_path, "/z/tc.zip");
        m->jobs.toolchain_needed = 1;
        row.start(m);
        // If nothing had started, settle() would return at once and the checks below would judge a
        // job that never ran.
        ASSERT_EQ(m->busy, 1);
        settle(m);
        EXPECT_EQ(m->busy, 0);
        EXPECT_FLOAT_EQ(m->job_progress, -1.0f);
        EXPECT_STREQ(m->job_status, row.status);
        EXPECT_STREQ(m->disc_message, row.message);
        EXPECT_EQ(m->rebuild_done, row.rebuild_done);
        EXPECT_STREQ(m->rebuilt_exe_path, row.exe);
        EXPECT_EQ(m->action, row.action);
    }
}

// Runs two jobs on one model, the toolchain install first and then a BIOS prepare, and checks the
// flags that the shared result table does not cover.
TEST_F(LauncherJobs, ToolchainAndBiosResultsTouchTheirOwnFields) {
    m->jobs.toolchain_needed = 1;
    m->toolchain_present = 1;
    m->toolchain_update_offered = 1;
    lc_copy(m->toolchain_zip_path, "/z/tc.zip");
    zui_start_toolchain_job(m.get());
    // "Updating" instead of "Installing", because a toolchain is present and an update is offered.
    // It is read before settling, since taking in the result empties the title.
    EXPECT_STREQ(m->job_title, "Updating build tools…");
    settle(m.get());
    EXPECT_STREQ(m->job_title, "");
    EXPECT_EQ(m->toolchain_present, 1);
    // A successful update also withdraws the offer: toolchain_update_offered goes from 1 to 0,
    // while toolchain_present stays 1.
    EXPECT_EQ(m->toolchain_step_done, 1);
    EXPECT_EQ(m->toolchain_update_offered, 0);
    EXPECT_EQ(m->toolchain_keep_current, 0);

    // A BIOS prepare, success or not, closes on the rebuild route when a build is still owed.
    m->jobs.rebuild_required = 1;
    // The toolchain job above has just set this to 1. Without the reset, the last check of the
    // test would pass even if the BIOS prepare never touched it.
    m->toolchain_step_done = 0;
    lc_copy(m->settings.bios_path, "/bios/retail.bin");
    JobCallbackStub::result = 0;
    zui_start_bios_prepare(m.get());
    settle(m.get());
    EXPECT_STREQ(m->job_title, "");
    EXPECT_EQ(m->bios_rebuild_route, 1);
    EXPECT_EQ(m->toolchain_step_done, 1);
}

// A rebuild can run with a newly chosen BIOS while the former path is kept aside. Success keeps
// the new path and failure puts the old one back. Either way the pending path, the saved path and
// their flags are cleared, so a later job cannot restore a stale BIOS.
TEST_F(LauncherJobs, APreviousBiosComesBackWhenTheBuildFails) {
    struct Row {
        const char* name;
        int32_t result;
        // Decides where a failure leads: with 1 the model takes the rebuild route, with 0 the old
        // BIOS returns but the route stays 0. After a success the route is 0 as well.
        uint8_t deferred;
        const char* bios_after;
        uint8_t route_after;
    };
    const Row rows[] = {
        {"success keeps the new BIOS", 1, 1, "/bios/new.bin", 0},
        {"failure restores the old one and takes the rebuild route", 0, 1, "/bios/old.bin", 1},
        {"failure without a deferred build", 0, 0, "/bios/old.bin", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        JobCallbackStub::reset();
        JobCallbackStub::result = row.result;
        auto model = ContentScratch::model(desc);
        LauncherModel* m = model.get();
        select_content(m, kGame);
        m->bios_required = 1;
        // The state in the middle of a switch: the new path is already in the settings and also
        // pending, and the old one survives only in previous_bios_path, marked by
        // previous_bios_saved.
        lc_copy(m->settings.bios_path, "/bios/new.bin");
        lc_copy(m->pending_bios_path, "/bios/new.bin");
        lc_copy(m->previous_bios_path, "/bios/old.bin");
        m->previous_bios_saved = 1;
        m->bios_deferred = row.deferred;
        zui_start_rebuild(m);
        settle(m);
        EXPECT_STREQ(m->settings.bios_path, row.bios_after);
        EXPECT_EQ(m->previous_bios_saved, 0);
        EXPECT_STREQ(m->previous_bios_path, "");
        EXPECT_STREQ(m->pending_bios_path, "");
        EXPECT_EQ(m->bios_deferred, 0);
        EXPECT_EQ(m->bios_rebuild_route, row.route_after);
    }
}

// The gate holds the worker at each reported step, so the test polls at a known point instead of
// racing the job. Each round waits for a step, polls once, and reads the model while the worker
// stands still.
TEST_F(LauncherJobs, ProgressReachesTheModelWhileTheJobRuns) {
    JobCallbackStub::gated = "rebuild";
    // Each step is a status text with a fraction. The second fraction is negative, so that step
    // changes the text while the 0.5 of the first must survive.
    JobCallbackStub::steps = {{"Linking", 0.5f}, {"Stripping", -1.0f}};
    select_content(m.get(), kGame);
    zui_start_rebuild(m.get());

    JobCallbackStub::wait_reached(1);
    zui_poll_job(m.get());
    EXPECT_EQ(m->busy, 1);
    EXPECT_FLOAT_EQ(m->job_progress, 0.5f);
    EXPECT_STREQ(m->job_status, "Linking");

    // Step 1 must be released before waiting for step 2. The other way round, the worker would
    // stay held at step 1 and the test would wait forever.
    JobCallbackStub::release(1);
    JobCallbackStub::wait_reached(2);
    zui_poll_job(m.get());
    EXPECT_EQ(m->busy, 1);
    EXPECT_FLOAT_EQ(m->job_progress, 0.5f) << "an unknown fraction keeps the last one";
    EXPECT_STREQ(m->job_status, "Stripping");

    JobCallbackStub::release(2);
    settle(m.get());
    EXPECT_STREQ(m->job_status, "Build complete.");
    // The last known fraction, 0.5, must not outlive the job; the final poll puts the progress
    // back to unknown.
    EXPECT_FLOAT_EQ(m->job_progress, -1.0f);
}

// A poll adds 0.02, so 0.99 would become 1.01. Past the end the spinner restarts at exactly 0 and
// does not carry over the 0.01; the second poll then gives 0.02.
TEST_F(LauncherJobs, SpinnerWrapsToZero) {
    m->busy = 1;  // nothing owned: the poll only turns the spinner
    m->job_spinner = 0.99f;
    zui_poll_job(m.get());
    EXPECT_FLOAT_EQ(m->job_spinner, 0.0f);
    zui_poll_job(m.get());
    EXPECT_FLOAT_EQ(m->job_spinner, 0.02f);
    // Raised by hand above, so lowered by hand: there is no job whose result would clear it.
    m->busy = 0;
}

// With the chain enabled, the poll that accepts a prepared disc also starts the rebuild, so busy
// never drops in between and launcher_job passes straight from one kind to the other.
TEST_F(LauncherJobs, APreparedDiscStartsItsRebuildInTheSamePoll) {
    desc.chain_rebuild_after_disc = 1;
    // SetUp built m before the chain flag was set, so the model has to be built again from the
    // changed description.
    m = model(desc);
    const std::string source = put("raw.bin", "raw");
    const std::string prepared = put("prepared.cue", "cue");
    JobCallbackStub::output = prepared;
    // The rebuild holds at its first step until the test has set its result.
    JobCallbackStub::gated = "rebuild";
    JobCallbackStub::steps = {{"Linking", 0.5f}};
    zui_start_disc_prepare(m.get(), source.c_str());
    // Still the first job, as only a poll can move on to the rebuild. The loop below watches the
    // kind instead of calling settle(), which would keep polling through the rebuild and never
    // return while that is held at its gate.
    ASSERT_EQ(launcher_job.kind, LAUNCHER_JOB_DISC_PREPARE);
    while (launcher_job.kind == LAUNCHER_JOB_DISC_PREPARE && m->busy) zui_poll_job(m.get());
    // The poll that took the prepared disc in has started the rebuild.
    EXPECT_EQ(m->busy, 1);
    EXPECT_EQ(launcher_job.kind, LAUNCHER_JOB_REBUILD);
    EXPECT_STREQ(m->job_status, "Building game…");
    EXPECT_STREQ(m->content_path, prepared.c_str());

    // Until now the stub's output was the prepared disc. It has to change before the gate opens,
    // or the rebuild could report prepared.cue as its result.
    JobCallbackStub::output = "/out/rebuilt";
    JobCallbackStub::release_all();
    settle(m.get());
    EXPECT_STREQ(m->rebuilt_exe_path, "/out/rebuilt");
    EXPECT_EQ(m->rebuild_done, 1);
    ASSERT_EQ(JobCallbackStub::calls.size(), 2u);
    EXPECT_EQ(JobCallbackStub::calls[0], "discp:" + source);
    // The rebuild is handed the prepared file, not the raw source that the disc job was started
    // with.
    EXPECT_EQ(JobCallbackStub::calls[1], "rebuild:" + prepared);
}

// Without the chain flag the job ends at the disc: the prepared file becomes the content and
// rebuild_done is 1, although the log shows a single call and no rebuild.
TEST_F(LauncherJobs, APreparedDiscWithoutAChainIsReady) {
    const std::string prepared = put("prepared.cue", "cue");
    JobCallbackStub::output = prepared;
    // The string returned by put() dies at the end of this statement, while the worker may still
    // be running. The starter therefore cannot get by with keeping the pointer.
    zui_start_disc_prepare(m.get(), put("raw.bin", "raw").c_str());
    settle(m.get());
    EXPECT_STREQ(m->content_path, prepared.c_str());
    EXPECT_STREQ(m->job_status, "Disc ready.");
    EXPECT_EQ(m->rebuild_done, 1);
    EXPECT_EQ(JobCallbackStub::calls.size(), 1u);
}

// Walks through the toolchain decision. When none is needed, or a present one is kept, the step is
// done without a job. Otherwise a job starts only with an installer callback and a zip path; the
// remaining rows end in a message and leave the step open.
TEST_F(LauncherJobs, ToolchainStartsOnlyFromAZip) {
    struct Row {
        const char* name;
        // The flags are filled by position, so their order matters. "update kept" reads 1, 1, 1,
        // 1, 0, 1, 0: needed, present, update offered, current one kept, not found by the check,
        // installer available, no automatic download.
        uint8_t needed, present, update, keep, check, ensure, automatic;
        const char* zip;
        const char* call;  // null: nothing starts
        const char* title;
        const char* status;
        const char* message;
        // The two can differ: after "automatic update" is refused they are 1 and 0, so the
        // installed toolchain still counts as present while the step remains undone.
        uint8_t present_after, step_done_after;
    };
    const Row rows[] = {
        {"not needed", 0, 0, 0, 0, 0, 1, 0, "", nullptr, "", "", "", 1, 1},
        {"present", 1, 1, 0, 0, 0, 1, 0, "", nullptr, "", "Using existing portable toolchain.", "", 1, 1},
        {"found by the check", 1, 0, 0, 0, 1, 1, 0, "", nullptr, "", "Using existing portable toolchain.", "", 1, 1},
        {"update kept", 1, 1, 1, 1, 0, 1, 0, "", nullptr, "", "Using existing portable toolchain.", "", 1, 1},
        {"no installer", 1, 0, 0, 0, 0, 0, 0, "/z/tc.zip", nullptr, "", "",
         "Toolchain install is not available in this build.", 0, 0},
        {"automatic download", 1, 0, 0, 0, 0, 1, 1, "", nullptr, "", "",
         "Automatic toolchain download is not available in this build; select a toolchain zip.", 0, 0},
        {"automatic update", 1, 1, 1, 0, 0, 1, 1, "", nullptr, "", "",
         "Automatic toolchain download is not available in this build; select a toolchain zip.", 1, 0},
        {"neither", 1, 0, 0, 0, 0, 1, 0, "", nullptr, "", "",
         "Select a cmake-clang-v1 toolchain zip, or enable automatic download.", 0, 0},
        {"install from a zip", 1, 0, 0, 0, 0, 1, 0, "/z/tc.zip", "toolchain:0:/z/tc.zip", "Installing build tools…",
         "Installing toolchain from zip…", "", 1, 1},
        {"update from a zip", 1, 1, 1, 0, 0, 1, 0, "/z/tc.zip", "toolchain:0:/z/tc.zip", "Updating build tools…",
         "Installing toolchain from zip…", "", 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        JobCallbackStub::reset();
        // This is the answer of the stub's check, separate from the model's own flag set below.
        // "found by the check" has the flag at 0 and the check at 1, and must still end with the
        // toolchain present.
        JobCallbackStub::toolchain_present = row.check;
        auto model = ContentScratch::model(desc);
        LauncherModel* m = model.get();
        m->jobs.toolchain_needed = row.needed;
        m->toolchain_present = row.present;
        m->toolchain_update_offered = row.update;
        m->toolchain_keep_current = row.keep;
        m->toolchain_auto_download = row.automatic;
        // The "no installer" row does supply a zip, so its refusal can only come from the callback
        // removed here.
        if (!row.ensure) m->jobs.toolchain_ensure = nullptr;
        lc_copy(m->toolchain_zip_path, row.zip);
        zui_start_toolchain_job(m);
        EXPECT_EQ(m->busy, row.call ? 1 : 0);
        EXPECT_STREQ(m->job_title, row.title);
        EXPECT_STREQ(m->job_status, row.status);
        EXPECT_STREQ(m->disc_message, row.message);
        // Where nothing started, busy is 0 and this returns at once, so started and refused rows
        // can share the path.
        settle(m);
        if (row.call) {
            ASSERT_EQ(JobCallbackStub::calls.size(), 1u);
            EXPECT_EQ(JobCallbackStub::calls[0], row.call);
        } else {
            EXPECT_TRUE(JobCallbackStub::calls.empty());
        }
        EXPECT_EQ(m->toolchain_present, row.present_after);
        EXPECT_EQ(m->toolchain_step_done, row.step_done_after);
    }
}

// An import takes two calls. Arming validates the input, claims the record and sets the title and
// status; running it starts the worker. In between the model is busy although no worker exists,
// and a poll must leave that state alone.
TEST_F(LauncherJobs, ContentImportWaitsArmedForTheFrameLoop) {
    ZindelLauncherCModProvider provider{};
    provider.import_content = JobCallbackStub::import_content;
    m->mod_provider = &provider;

    zui_run_content_import(m.get());  // nothing armed: nothing happens
    EXPECT_EQ(m->busy, 0);
    EXPECT_EQ(launcher_job.owner, nullptr);

    zui_arm_content_import(m.get(), "pkg", "feat", "res", "/res/pack.zip");
    EXPECT_STREQ(m->mods_status, "Select your game image before importing content.");
    EXPECT_EQ(m->busy, 0);

    select_content(m.get(), kGame);
    // One character too many: 96 is refused here and 95 is accepted further down, which pins the
    // limit from both sides.
    const std::string id96(96, 'i');
    zui_arm_content_import(m.get(), id96.c_str(), "feat", "res", "/res/pack.zip");
    EXPECT_STREQ(m->mods_status, "The selected resource path is too long or invalid.");
    EXPECT_EQ(m->busy, 0);
    // The next refusal has the same text, so the old message is wiped first; otherwise the check
    // would pass on the leftover.
    m->mods_status[0] = '\0';
    zui_arm_content_import(m.get(), "pkg", "feat", "res", "");
    EXPECT_STREQ(m->mods_status, "The selected resource path is too long or invalid.");

    // The prepared patched copy is the source when there is one.
    lc_copy(m->patched_rom_path, "/cache/patched.sfc");
    const std::string id95(95, 'i');
    zui_arm_content_import(m.get(), id95.c_str(), "feat", "res", "/res/pack.zip");
    EXPECT_EQ(m->busy, 1);
    EXPECT_EQ(launcher_job.armed, 1);
    EXPECT_EQ(launcher_job.worker_started, 0);
    EXPECT_STREQ(m->job_title, "Importing game content");
    EXPECT_STREQ(m->job_status, "Checking your files and preparing content...");
    zui_poll_job(m.get());  // armed, not started: nothing comes in
    EXPECT_EQ(m->busy, 1);
    EXPECT_TRUE(JobCallbackStub::calls.empty());

    zui_run_content_import(m.get());
    EXPECT_EQ(launcher_job.armed, 0);
    settle(m.get());
    // An import reports through mods_status, and its title and job status are emptied, unlike a
    // build, which leaves its closing text in job_status.
    EXPECT_STREQ(m->mods_status, "Content imported. Changes apply on PLAY.");
    EXPECT_STREQ(m->job_title, "");
    EXPECT_STREQ(m->job_status, "");
    ASSERT_EQ(JobCallbackStub::calls.size(), 1u);
    // The last part is the patched copy even though kGame is selected too. The 95-character id
    // also has to arrive whole.
    EXPECT_EQ(JobCallbackStub::calls[0], "import:" + id95 + "/feat/res:/res/pack.zip:/cache/patched.sfc");

    // The second import reuses the same model and record, and the host's error text must replace
    // the success message of the first.
    JobCallbackStub::result = 0;
    JobCallbackStub::error = "Wrong region.";
    zui_arm_content_import(m.get(), "pkg", "feat", "res", "/res/pack.zip");
    zui_run_content_import(m.get());
    settle(m.get());
    EXPECT_STREQ(m->mods_status, "Wrong region.");
}

// Calls the worker function directly on the test's thread, with a record whose callbacks are all
// null. No thread is started, so the fields can be read as soon as it returns.
TEST_F(LauncherJobs, WorkerNamesAMissingCallback) {
    struct Row {
        int32_t kind;
        const char* error;
    };
    // Two rows stand out: a content import fails with an empty error text, and the unknown kind 42
    // gets the same message as a disc prepare.
    const Row rows[] = {
        {LAUNCHER_JOB_DISC_PREPARE, "No prepare callback."},
        {LAUNCHER_JOB_REBUILD, "No rebuild callback."},
        {LAUNCHER_JOB_TOOLCHAIN, "No toolchain ensure callback."},
        {LAUNCHER_JOB_FMV_OPTIMIZE, "No PGO optimize callback."},
        {LAUNCHER_JOB_FMV_TIMING, "No FMV timing optimize callback."},
        {LAUNCHER_JOB_BIOS_PREPARE, "No BIOS prepare callback."},
        {LAUNCHER_JOB_CONTENT_IMPORT, ""},
        {42, "No prepare callback."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        launcher_job = LauncherJob{};
        launcher_job.kind = row.kind;
        // The buffer is filled to its last byte with no terminator, so even the empty text
        // expected for the content import has to be written by the worker.
        std::memset(launcher_job.error, 'z', sizeof launcher_job.error);
        zui_job_worker(&launcher_job);
        EXPECT_EQ(launcher_job.ok, 0);
        // A missing callback still sets done: the job counts as finished, only without success.
        EXPECT_EQ(launcher_job.done, 1);
        EXPECT_STREQ(launcher_job.error, row.error);
    }
    // The record is global. It is emptied so that TearDown's checks and the next test do not find
    // the last row's leftovers.
    launcher_job = LauncherJob{};
}

// Covers host callbacks that fill their buffers to the end. A path is rejected whole, since a
// shortened one would name another file, whereas an error text is still useful when cut.
TEST_F(LauncherJobs, HostBuffersAreNeverTakenCut) {
    select_content(m.get(), kGame);
    // A result path filling its whole buffer may have been cut: a failure.
    JobCallbackStub::fill_output = true;
    zui_start_rebuild(m.get());
    settle(m.get());
    EXPECT_STREQ(m->rebuilt_exe_path, "");
    EXPECT_STREQ(m->disc_message, "The job's result path is too long.");

    // An unterminated error text is cut to its buffer.
    JobCallbackStub::fill_output = false;
    // Output filling is switched off first, so the message checked below can only come from the
    // error text. Starting again on the same model also shows that the failed job gave the record
    // back.
    JobCallbackStub::fill_error = true;
    JobCallbackStub::result = 0;
    zui_start_rebuild(m.get());
    settle(m.get());
    // 255 characters plus the terminator make 256 bytes.
    EXPECT_EQ(std::string(m->disc_message), std::string(255, 'e'));
}

// Waiting has to do more than join one thread: it takes in the disc result, which starts the
// chained rebuild, and then collects that as well. Only afterwards are the owner and
// worker_started clear.
TEST_F(LauncherJobs, WaitCollectsTheRunningJobAndWhatItStarts) {
    desc.chain_rebuild_after_disc = 1;
    m = model(desc);
    const std::string prepared = put("prepared.cue", "cue");
    JobCallbackStub::output = prepared;
    JobCallbackStub::gated = "discp";
    JobCallbackStub::steps = {{"Converting", 0.25f}};
    zui_start_disc_prepare(m.get(), put("raw.bin", "raw").c_str());
    // zui_job_wait blocks this thread while the disc job is held at its gate, so a second thread
    // must open it. It waits for the step first, which makes sure the job is really running when
    // it is released.
    std::thread opener([] {
        JobCallbackStub::wait_reached(1);
        JobCallbackStub::release_all();
    });
    zui_job_wait(m.get());
    // Needed before the thread object goes out of scope, as destroying a joinable std::thread ends
    // the program.
    opener.join();
    EXPECT_EQ(m->busy, 0);
    EXPECT_EQ(launcher_job.owner, nullptr);
    EXPECT_EQ(launcher_job.worker_started, 0);
    ASSERT_EQ(JobCallbackStub::calls.size(), 2u) << "the chained rebuild ran and was collected too";
    // The stub's output was not changed between the two jobs, so the rebuild reports the prepared
    // disc's path as its result.
    EXPECT_STREQ(m->rebuilt_exe_path, prepared.c_str());
    EXPECT_STREQ(m->job_status, "Build complete.");

    // An armed import that never started is dropped.
    ZindelLauncherCModProvider provider{};
    provider.import_content = JobCallbackStub::import_content;
    m->mod_provider = &provider;
    zui_arm_content_import(m.get(), "pkg", "feat", "res", "/res/pack.zip");
    ASSERT_EQ(m->busy, 1);
    zui_job_wait(m.get());
    EXPECT_EQ(m->busy, 0);
    EXPECT_EQ(launcher_job.owner, nullptr);
    // Still the two calls from the chain: the dropped import never reached its callback.
    EXPECT_EQ(JobCallbackStub::calls.size(), 2u);
}

// The record belongs to one model at a time. A second model is refused with a message, its poll
// must not take in the other's progress, and it may start once the owner's job has been collected.
TEST_F(LauncherJobs, ARecordStillHeldIsNotClaimed) {
    JobCallbackStub::gated = "rebuild";
    JobCallbackStub::steps = {{"Linking", 0.5f}};
    select_content(m.get(), kGame);
    zui_start_rebuild(m.get());
    // Makes sure the first worker is inside its callback, so the record is truly in use when the
    // second model tries to claim it.
    JobCallbackStub::wait_reached(1);

    // Another model (the next launcher run) must not take the record from under the worker.
    auto next = model(desc);
    select_content(next.get(), kGame);
    zui_start_rebuild(next.get());
    EXPECT_EQ(next->busy, 0);
    EXPECT_STREQ(next->disc_message, "Wait for the current job to finish");
    EXPECT_EQ(launcher_job.owner, m.get());
    zui_poll_job(next.get());  // not its job
    EXPECT_STREQ(next->job_status, "");

    // The gate must open before the wait, which would otherwise block on a worker that nobody
    // releases. It also has to stay open for the second rebuild below, as nothing releases that
    // one separately.
    JobCallbackStub::release_all();
    zui_job_wait(m.get());
    zui_start_rebuild(next.get());
    EXPECT_EQ(next->busy, 1);
    zui_job_wait(next.get());
    // The test never polls for this job, so the closing status shows that waiting applies the
    // result just as a poll would.
    EXPECT_STREQ(next->job_status, "Build complete.");
}
