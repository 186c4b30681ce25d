// The setup wizard's side of the jobs: the predicates that enable its buttons
// and the game panel's, the BIOS prepare texts, the prompts, keeping the
// current toolchain, committing the selection and the three wizard steps with
// the continuation they share.
#include <cstring>

#include "launcher/core/content.h"
#include "launcher/core/jobs.h"
#include "launcher/core/jobs_shared.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_util.h"

namespace {

// Decides what the wizard and the panel may offer, and moves the wizard on. The predicates work on
// the model's fields and the helpers they call, and a size text of "--" counts as unknown. The
// three steps first set the BIOS fields or prompts and then meet in wizard_continuation, which
// tries a BIOS prepare, the toolchain and a disc prepare in that order. A started job reports back
// through the poll, whose finishers settle the BIOS trial that zui_wizard_apply_bios opens.
bool size_known(const LauncherModel* m) { return m->size_text[0] && std::strcmp(m->size_text, "--") != 0; }

bool has_disc_prepare(const LauncherModel* m) { return m->jobs.disc_prepare || m->jobs.disc_prepare_progress; }

// All four conditions must hold: jobs offered, a BIOS required, one selected, and that one not
// built yet.
bool bios_build_pending(const LauncherModel* m) {
    return m->jobs_offered && m->bios_required && m->settings.bios_path[0] && m->bios_needs_build;
}

bool every_disc_present(const LauncherModel* m) {
    int count = zui_disc_count(m);
    // A count of 0 or 1 passes without looking for files. In a set of three with two present the
    // test fails.
    return count <= 1 || zui_count_present_discs(m) >= count;
}

const char* host_text(const char* text, const char* fallback) { return lc_empty(text) ? fallback : text; }

// The common body of the three wizard steps.
void wizard_continuation(LauncherModel* m) {
    // Without jobs no BIOS can be built, so a trial is undone at once.
    if (!m->jobs_offered) {
        job_restore_previous_bios(m);
        m->bios_deferred = 0;
        return;
    }
    m->bios_rebuild_route = 0;
    m->bios_retail_prompt = 0;
    m->bios_play_prompt = 0;
    const LauncherJobCallbacks& cb = m->jobs;
    // Comes first because this job needs neither disc nor toolchain check here. It returns even if
    // the starter refuses, leaving the starter's message to be shown.
    if (cb.bios_prepare && m->settings.bios_path[0]) {
        zui_start_bios_prepare(m);
        return;
    }
    if (cb.toolchain_needed) {
        // A failed check does not clear toolchain_present: a toolchain the model already knows of
        // lets the wizard go on.
        if (cb.toolchain_check && cb.toolchain_check(m)) {
            m->toolchain_present = 1;
        } else if (!m->toolchain_present) {
            if (m->bios_deferred || cb.rebuild_required) {
                m->bios_rebuild_route = 1;
                // Sends the wizard back to the toolchain step, unlike the end of this function,
                // which marks that step done. The owed rebuild is now carried by the route, so
                // bios_deferred can be dropped.
                m->toolchain_step_done = 0;
                m->bios_deferred = 0;
            } else if (!m->bios_rebuild_route && m->previous_bios_saved) {
                job_restore_previous_bios(m);
            }
            return;
        }
    }
    if (m->content_selected && m->content_path[0] && has_disc_prepare(m)) {
        zui_persist_selection(m);
        char path[sizeof m->content_path];
        // zui_start_disc_prepare may identify the content again, so it gets a copy and not a
        // pointer into the model.
        lc_copy(path, m->content_path);
        zui_start_disc_prepare(m, path);
        return;
    }
    // Reached when no job could be started: the trial BIOS is rolled back and the rebuild route
    // opened.
    job_restore_previous_bios(m);
    if (m->bios_deferred || cb.rebuild_required || !m->bios_rebuild_route) {
        m->bios_rebuild_route = 1;
        m->toolchain_step_done = 1;
    }
    m->bios_deferred = 0;
}

}  // namespace

// ---- predicates ----

bool zui_play_needs_bios_prompt(const LauncherModel* m) {
    // The prompt is held back until the content itself could be played, so a missing or refused
    // disc is dealt with first.
    if (!m || !m->bios_required || m->busy) return false;
    if (!m->content_selected || !size_known(m)) return false;
    if (job_disc_console(m) && !job_disc_accepted(m)) return false;
    if (!m->settings.bios_path[0]) return false;
    // Asks when the BIOS still needs a build, or when it has no label and is not usable either.
    return m->bios_needs_build || (m->bios_label == nullptr && !m->bios_usable);
}

bool zui_build_generated(const LauncherModel* m) {
    return m && m->jobs_offered && !m->jobs.rebuild_required && has_disc_prepare(m);
}

bool zui_bios_prepare_needed(const LauncherModel* m) { return m && bios_build_pending(m); }

bool zui_bios_prepare_available(const LauncherModel* m) { return m && m->jobs_offered && m->jobs.bios_prepare; }

const char* zui_generate_blocker(const LauncherModel* m) {
    // Null also means that no BIOS build is pending, which is why zui_generate_ready tests for
    // that separately.
    if (!m || !bios_build_pending(m)) return nullptr;
    if (m->busy) return "Wait for the current job to finish";
    // The disc tests below do not apply, since wizard_continuation would prepare the BIOS and
    // never reach the disc.
    if (m->jobs.bios_prepare) return nullptr;
    if (!has_disc_prepare(m)) return "Generate is unavailable (project/SDK not found)";
    // The order of the tests decides the message: with no disc selected the user is asked for one
    // before hearing about missing discs or acceptance.
    if (!m->content_selected || !m->content_path[0] || !size_known(m)) return "Select a disc image first";
    if (!every_disc_present(m)) return "Locate every disc of the set first";
    if (job_disc_console(m) && !job_disc_accepted(m)) return "Disc image not accepted";
    return nullptr;
}

bool zui_generate_ready(const LauncherModel* m) {
    return m && bios_build_pending(m) && zui_generate_blocker(m) == nullptr;
}

bool zui_selection_complete(const LauncherModel* m) {
    if (!m || m->busy) return false;
    if (!m->content_selected || !m->content_path[0]) return false;
    if (zui_bios_unusable(m)) return false;
    if (!every_disc_present(m)) return false;
    // rebuild_done is set by a successful build, or by a disc prepare that no rebuild follows.
    if (m->jobs.rebuild_required && !m->rebuild_done) return false;
    if (job_disc_console(m)) {
        if (!job_disc_accepted(m)) return false;
        // Where netplay is available, a disc that is accepted but not fit for it keeps the
        // selection incomplete.
        if (m->netplay_available && !m->disc_netplay_ok) return false;
    }
    return true;
}

bool zui_mods_allowed(const LauncherModel* m) {
    if (!m || m->quit_requested || m->busy) return false;
    // Stricter than playing: an acceptance of 2 passes job_disc_accepted but not this test.
    return !job_disc_console(m) || (m->content_selected && m->disc_acceptance == 1);
}

bool zui_play_ready(const LauncherModel* m) {
    if (!m || !m->content_selected || !size_known(m)) return false;
    // A patch that is switched on without a file blocks the start, so the game does not run
    // silently unpatched.
    if (m->patch_offered && m->settings.patch_enabled && !m->settings.patch_path[0]) return false;
    if (job_disc_console(m)) {
        if (!job_disc_accepted(m)) return false;
    } else if (m->verdict == CONTENT_UNREADABLE) {
        // Content that could not be read is never started, whatever the host expects.
        return false;
    } else if (zui_expectations_configured(m) && m->verdict != CONTENT_VERIFIED) {
        return false;
    }
    return !zui_bios_unusable(m) && !m->busy;
}

bool zui_netplay_content_ok(const LauncherModel* m) {
    if (!m || !m->netplay_available) return false;
    // Other consoles have no disc to compare, so availability alone decides.
    if (!job_disc_console(m)) return true;
    return m->content_selected && m->disc_acceptance == 1 && m->disc_state != 0 && m->disc_netplay_ok != 0;
}

bool zui_toolchain_ready(const LauncherModel* m) {
    // A null model or a host that needs no toolchain counts as ready, so this step does not hold
    // the wizard up.
    if (!m || !m->jobs.toolchain_needed) return true;
    if (m->busy) return false;
    bool update_pending = m->toolchain_update_offered && !m->toolchain_keep_current;
    // A present toolchain is enough unless an update is pending. With present 1, offered 1 and
    // keep 0 the answer depends on the download choice or a zip path.
    if (!update_pending && m->toolchain_present) return true;
    return m->toolchain_auto_download || m->toolchain_zip_path[0];
}

// ---- texts ----

const char* zui_bios_prepare_title(const LauncherModel* m) {
    return host_text(m ? m->jobs.bios_prepare_title : nullptr, "Prepare this BIOS");
}

const char* zui_bios_prepare_text(const LauncherModel* m) {
    return host_text(m ? m->jobs.bios_prepare_text : nullptr,
                     "This BIOS is not part of the build yet. Preparing it compiles a backend from your own image "
                     "on this machine, once; no disc or rebuild is needed. Or switch back to OpenBIOS to play now.");
}

const char* zui_bios_prepare_button(const LauncherModel* m) {
    return host_text(m ? m->jobs.bios_prepare_button : nullptr, "Prepare BIOS");
}

// ---- prompts ----

void zui_open_bios_prompt(LauncherModel* m) {
    if (m) m->bios_play_prompt = 1;
}

void zui_close_bios_prompt(LauncherModel* m) {
    if (m) m->bios_play_prompt = 0;
}

void zui_bios_prompt_use_openbios(LauncherModel* m) {
    if (!m) return;
    m->bios_play_prompt = 0;
    zui_pick_bios(m, "");
}

void zui_open_fmv_optimize_prompt(LauncherModel* m) {
    // Opening needs the callback and an idle model, while closing is unconditional, so a prompt
    // can be dismissed during a job.
    if (m && !m->busy && m->jobs.fmv_optimize) m->fmv_optimize_prompt = 1;
}

void zui_close_fmv_optimize_prompt(LauncherModel* m) {
    if (m) m->fmv_optimize_prompt = 0;
}

void zui_open_fmv_timing_prompt(LauncherModel* m) {
    if (m && !m->busy && m->jobs.fmv_timing) m->fmv_timing_prompt = 1;
}

void zui_close_fmv_timing_prompt(LauncherModel* m) {
    if (m) m->fmv_timing_prompt = 0;
}

// ---- toolchain and selection ----

void zui_keep_toolchain(LauncherModel* m) {
    if (!m || m->busy || !m->jobs.toolchain_needed || !m->toolchain_present || !m->toolchain_update_offered) return;
    // Keeps the offer but overrides it: zui_toolchain_ready and zui_start_toolchain_job both stop
    // treating the update as pending.
    m->toolchain_keep_current = 1;
    m->toolchain_step_done = 1;
    lc_copy(m->job_status, "Keeping current toolchain — continue with BIOS and disc.");
    m->disc_message[0] = '\0';
}

void zui_commit_selection(LauncherModel* m) {
    // Tested again here, so a call made while the selection is incomplete changes nothing.
    if (!zui_selection_complete(m)) return;
    zui_persist_selection(m);
    m->bios_rebuild_route = 0;
    m->job_status[0] = '\0';
    m->disc_message[0] = '\0';
}

// ---- wizard steps ----

void zui_wizard_apply_bios(LauncherModel* m) {
    if (!m || m->busy) return;
    m->bios_retail_prompt = 0;
    // The old path must be saved before the pending one overwrites it. The flag is separate from
    // the path, so an empty previous path can be restored as well.
    lc_copy(m->previous_bios_path, m->settings.bios_path);
    m->previous_bios_saved = 1;
    lc_copy(m->settings.bios_path, m->pending_bios_path);
    zui_refresh_bios_status(m);
    if (!m->busy) wizard_continuation(m);
}

void zui_wizard_generate(LauncherModel* m) {
    if (!m || m->busy || !bios_build_pending(m) || zui_generate_blocker(m)) return;
    // wizard_continuation clears the route at its start, so the owed rebuild is noted in
    // bios_deferred first and job_closing_rule can bring the route back.
    if (m->bios_rebuild_route) m->bios_deferred = 1;
    wizard_continuation(m);
}

void zui_wizard_continue(LauncherModel* m) {
    if (!m || m->busy) return;
    m->bios_play_prompt = 0;
    wizard_continuation(m);
}
