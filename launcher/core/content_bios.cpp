// The BIOS some consoles need: the stored path evaluated through the host's
// verifier, and a newly chosen file accepted, refused, or held back until a
// build compiles it in.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/core/content.h"
#include "launcher/core/launcher_model.h"

namespace {


// The message is measured with strnlen because it may fill its array without a terminator, then
// cut to fit dst. The size must be at least 1, since size - 1 would wrap at 0.
void status_message(char* dst, size_t size, const ZindelLauncherCBiosStatus& st) {
    size_t n = strnlen(st.message, sizeof st.message);
    if (n > size - 1) n = size - 1;
    std::memcpy(dst, st.message, n);
    dst[n] = '\0';
}

// Runs the host's verifier; -1 without one, else 1 for a successful call.
int verify(LauncherModel* m, const char* path, ZindelLauncherCBiosStatus* st) {
    // Cleared first so that a field the host leaves alone reads as zero.
    std::memset(st, 0, sizeof *st);
    if (m->verify_bios_ex)
        return m->verify_bios_ex(m->verify_bios_cookie, path, m->content_selected ? m->content_path : "", st) ? 1 : 0;
    if (m->verify_bios) return m->verify_bios(path, st) ? 1 : 0;
    return -1;
}

// Rebuilds the verdict from settings.bios_path alone. The pending path, the saved previous path
// and the rebuild flags are left as they were, so callers manage those themselves.
void evaluate(LauncherModel* m) {
    m->bios_usable = m->bios_retail = m->bios_needs_build = 0;
    m->bios_message[0] = '\0';
    m->bios_not_required = 0;
    m->bios_rejected_prompt = 0;
    if (!m->bios_required) {
        m->bios_usable = 1;
        return;
    }
    const char* path = m->settings.bios_path;
    ZindelLauncherCBiosStatus st;
    int called = verify(m, path, &st);
    // Without a verifier a chosen file only has to open, and an empty path counts as usable.
    if (called < 0) {
        if (path[0]) {
            if (zui_file_opens(path))
                m->bios_usable = 1;
            else
                zui_copy_text(m->bios_message, sizeof m->bios_message, "BIOS file not found.");
        } else {
            m->bios_usable = 1;
            zui_copy_text(m->bios_message, sizeof m->bios_message, "Using OpenBIOS.");
        }
        return;
    }
    // bios_usable stays 0 from the reset above, so a failed call blocks even an empty path.
    if (called == 0) {
        zui_copy_text(m->bios_message, sizeof m->bios_message, "BIOS verification failed.");
        return;
    }
    m->bios_not_required = st.not_required ? 1 : 0;
    if (path[0]) {
        m->bios_usable = st.usable || st.not_required;
        m->bios_retail = st.retail ? 1 : 0;
        m->bios_needs_build = st.needs_build ? 1 : 0;
        status_message(m->bios_message, sizeof m->bios_message, st);
        return;
    }
    m->bios_retail = st.retail ? 1 : 0;
    status_message(m->bios_message, sizeof m->bios_message, st);
    if (st.usable || st.not_required) {
        m->bios_usable = 1;
        // The fallback text appears only when neither the host's message nor bios_label has
        // anything to show.
        if (!m->bios_message[0] && !(m->bios_label && *m->bios_label))
            zui_copy_text(m->bios_message, sizeof m->bios_message, "Using OpenBIOS.");
    }
}

// The path made absolute when it resolves, cut to the field.
void absolute(const char* path, char* out, size_t size) {
    char resolved[PATH_MAX];
    if (path && *path && realpath(path, resolved))
        zui_copy_text(out, size, resolved);
    else
        zui_copy_text(out, size, path);
}

}  // namespace

void zui_refresh_bios_status(LauncherModel* m) {
    if (m) evaluate(m);
}

// Commits a choice: pending and previous paths are dropped, and the selection is persisted
// whatever the evaluation says.
void zui_set_bios_path(LauncherModel* m, const char* path) {
    if (!m) return;
    absolute(path, m->settings.bios_path, sizeof m->settings.bios_path);
    m->pending_bios_path[0] = '\0';
    m->previous_bios_saved = 0;
    m->previous_bios_path[0] = '\0';
    evaluate(m);
    zui_persist_selection(m);
}

void zui_recheck_bios(LauncherModel* m) {
    if (!m) return;
    m->bios_retail_prompt = 0;
    m->pending_bios_path[0] = '\0';
    // A deferred choice turns into the rebuild route here, after which zui_pick_bios switches to a
    // BIOS that needs a build without prompting.
    if (m->bios_deferred) {
        m->bios_deferred = 0;
        m->bios_rebuild_route = 1;
    }
    evaluate(m);
}

void zui_pick_bios(LauncherModel* m, const char* path) {
    if (!m) return;
    char chosen[sizeof m->settings.bios_path];
    absolute(path, chosen, sizeof chosen);
    // Compared after resolving, so another spelling of the current path changes nothing and the
    // verifier is not run.
    if (std::strcmp(chosen, m->settings.bios_path) == 0) return;  // also both empty
    ZindelLauncherCBiosStatus st;
    int called = verify(m, chosen, &st);
    if (called < 0 || !chosen[0]) {
        zui_set_bios_path(m, chosen);
        return;
    }
    // A failed call is handled as needs_build, discarding whatever the verifier filled in. The
    // file is then held as pending and not rejected below.
    if (called == 0) {
        std::memset(&st, 0, sizeof st);
        st.needs_build = 1;
        zui_copy_text(st.message, sizeof st.message, "BIOS verification failed.");
    }
    if (st.usable && !st.needs_build) {
        zui_set_bios_path(m, chosen);
        return;
    }
    // Refused outright: settings.bios_path keeps its old value and only the message and prompt
    // change.
    if (!st.needs_build) {
        status_message(m->bios_message, sizeof m->bios_message, st);
        if (!m->bios_message[0])
            zui_copy_text(m->bios_message, sizeof m->bios_message, "That file is not a usable BIOS.");
        m->bios_rejected_prompt = 1;
        return;
    }
    zui_copy_text(m->pending_bios_path, sizeof m->pending_bios_path, chosen);
    // Kept in a local because evaluate() below empties bios_message.
    char message[sizeof m->bios_message];
    status_message(message, sizeof message, st);
    if (!message[0])
        zui_copy_text(message, sizeof message,
                      "This retail BIOS is not compiled into the current build. Generate & rebuild to add it (or Use "
                      "OpenBIOS).");
    zui_copy_text(m->bios_message, sizeof m->bios_message, message);
    if (!m->bios_rebuild_route) {
        m->bios_retail_prompt = 1;
        return;
    }
    // Only the first path is saved: going from A to B and then C still keeps A.
    if (!m->previous_bios_saved) {
        zui_copy_text(m->previous_bios_path, sizeof m->previous_bios_path, m->settings.bios_path);
        m->previous_bios_saved = 1;
    }
    // Assigned directly, because zui_set_bios_path would erase the previous path just saved and
    // persist the choice.
    zui_copy_text(m->settings.bios_path, sizeof m->settings.bios_path, chosen);
    evaluate(m);
    if (!m->bios_message[0]) zui_copy_text(m->bios_message, sizeof m->bios_message, message);
}

// The verifier can waive the requirement through bios_not_required, so the answer is as fresh as
// the last evaluate().
bool zui_bios_required(const LauncherModel* m) { return m && m->bios_required && !m->bios_not_required; }

bool zui_bios_unusable(const LauncherModel* m) { return zui_bios_required(m) && !m->bios_usable; }
