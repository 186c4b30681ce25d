// The debug script's parsing and commands. Numbers are read with strtol and
// clamped, so an out-of-range value is a large or small number, never an error
// and never undefined.
#include "launcher/core/debug_script.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text_escape.h"
#include "launcher/api/mod_provider.h"
#include "launcher/core/jobs.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_options.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_util.h"

// Splits a script into commands and runs them one per step, against the model or the host's
// callbacks. Loading cuts the text buffer in g_script in place, and the command pointers, the next
// index and the wait counter live in that same global state. Two ticks share it: the normal one
// passes the model and turns the end of the script into a close action, while the early one has no
// model, lets only window commands through and returns the end to its caller. A command with a
// malformed number does nothing but still counts as run.
DbgArmImportFn dbg_script_arm_import = zui_arm_content_import;

namespace {

DebugScript g_script;

bool starts(const char* s, const char* word) { return std::strncmp(s, word, std::strlen(word)) == 0; }

// A decimal integer at the start of text (after blanks), clamped to int32.
bool read_int(const char* text, int32_t* out, const char** end = nullptr) {
    errno = 0;
    char* e = nullptr;
    // strtoll stops at its own limits on overflow, so the two clamps also cover longer numbers:
    // 99999999999 gives 2147483647. Text after the digits is not an error here; a caller that
    // cares looks at end.
    long long v = std::strtoll(text, &e, 10);
    if (e == text) return false;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    *out = int32_t(v);
    if (end) *end = e;
    return true;
}

bool read_pair(const char* text, char sep, int32_t* a, int32_t* b) {
    const char* e;
    // In "1280x720" the first read stops on the x and the second starts after it. If the second
    // number is missing, a has already been written, so the pair counts only when the result is
    // true.
    if (!read_int(text, a, &e) || *e != sep) return false;
    return read_int(e + 1, b);
}

bool read_float_pair(const char* text, float* x, float* y) {
    char* e = nullptr;
    float a = std::strtof(text, &e);
    if (e == text || *e != ',') return false;
    const char* second = e + 1;
    // Both numbers are parsed before x and y are written, so a failure leaves them alone.
    float b = std::strtof(second, &e);
    if (e == second) return false;
    *x = a;
    *y = b;
    return true;
}

bool needs_model(const char* c) {
    // These commands run with a null model, so a command that reads m must stay off this list.
    // "wait:" does not match "wait-ready", which reads m->busy.
    static const char* const kWindowCommands[] = {"size:", "click:", "key:", "text:", "wait:", "shot:", "quit"};
    for (const char* w : kWindowCommands)
        if (starts(c, w)) return false;
    return true;
}

struct ViewName {
    const char* name;
    int32_t screen;
};

const ViewName kViews[] = {{"dashboard", LAUNCHER_SCREEN_DASHBOARD},
                           {"settings", LAUNCHER_SCREEN_SETTINGS},
                           {"controller", LAUNCHER_SCREEN_CONTROLLER},
                           {"netplay", LAUNCHER_SCREEN_NETPLAY},
                           {"mods", LAUNCHER_SCREEN_MODS},
                           {"assist_tools", LAUNCHER_SCREEN_ASSIST},
                           {"credits", LAUNCHER_SCREEN_CREDITS},
                           {"lobby", LAUNCHER_SCREEN_LOBBY},
                           {"netplay_mode", LAUNCHER_SCREEN_PLAY_MODE}};

void resource_import(LauncherModel* m, const char* arg) {
    const char* colon = std::strchr(arg, ':');
    if (!colon) return;
    size_t key_len = size_t(colon - arg);
    // 95 bytes is the most that fits in key with its terminating zero. Only the first colon
    // splits, so "k:C:/a.png" gives the key "k" and the path "C:/a.png".
    if (key_len > 95) return;
    char key[96];
    std::memcpy(key, arg, key_len);
    key[key_len] = '\0';
    ZindelLauncherCModProvider* p = m->mod_provider;
    if (!p || !p->get_feature || !dbg_script_arm_import) return;
    ZindelLauncherCModFeature feature;
    std::memset(&feature, 0, sizeof feature);
    if (!p->get_feature(p->user, m->mods_selected_index, &feature)) return;
    // The provider fills fixed arrays, so their ends are forced before they are passed on as
    // strings.
    feature.id[sizeof feature.id - 1] = '\0';
    feature.package_id[sizeof feature.package_id - 1] = '\0';
    dbg_script_arm_import(m, feature.package_id, feature.id, key, colon + 1);
}

}  // namespace

void dbg_script_load(const char* text) {
    std::memset(&g_script, 0, sizeof g_script);
    if (!text || !*text) return;
    lc_copy(g_script.text, text);
    char* p = g_script.text;
    // "a;; b" gives the commands "a" and "b": empty pieces are skipped and leading blanks dropped.
    // Trailing blanks stay, and would keep a view name from matching. Commands beyond the array's
    // size are ignored.
    while (p && g_script.count < DBG_SCRIPT_COMMANDS) {
        char* semi = std::strchr(p, ';');
        if (semi) *semi = '\0';
        while (*p == ' ') ++p;
        if (*p) g_script.commands[g_script.count++] = p;
        p = semi ? semi + 1 : nullptr;
    }
    g_script.active = g_script.count > 0;
    if (g_script.active) {
        std::fprintf(stderr, "[dbg] script: %d commands\n", g_script.count);
        std::fflush(stderr);
    }
}

void dbg_script_init() { dbg_script_load(std::getenv("TVQ_SCRIPT")); }

bool dbg_script_active() { return g_script.active; }

const DebugScript& dbg_script_state() { return g_script; }

bool dbg_script_run_step(const DbgScriptHost* host, LauncherModel* m) {
    DebugScript& s = g_script;
    // The end is reported by the step after the last command, so that command's effect comes
    // before the close; quit reports it at once.
    if (s.next >= s.count) return true;
    const char* c = s.commands[s.next];
    // next has not moved yet, so the command is tried again by a later step that has a model.
    if (!m && needs_model(c)) return false;
    ++s.next;
    static const DbgScriptHost kNone = {};
    const DbgScriptHost& h = host ? *host : kNone;
    int32_t a = 0, b = 0;

    if (starts(c, "view:")) {
        for (const ViewName& v : kViews) {
            if (std::strcmp(c + 5, v.name) != 0) continue;
            // The lobby browser asks for the list again when it is entered this way.
            if (v.screen == LAUNCHER_SCREEN_NETPLAY) m->browse_started = 0;
            zui_set_screen(m, v.screen);
        }
    } else if (starts(c, "mod-select:")) {
        if (read_int(c + 11, &a)) m->mods_selected_index = a;
    } else if (starts(c, "resource-import:")) {
        resource_import(m, c + 16);
    } else if (starts(c, "wait-ready")) {
        // Takes back the advance made above, so this command repeats on later steps until busy
        // clears.
        if (m->busy) --s.next;
    } else if (starts(c, "player:")) {
        if (read_int(c + 7, &a)) m->selected_player = lc_clamp(a, 0, 7);
    } else if (starts(c, "capbtn:")) {
        if (read_int(c + 7, &a)) zui_begin_key_capture(m, a);
    } else if (starts(c, "cappad:")) {
        if (read_int(c + 7, &a)) zui_begin_pad_capture(m, a);
    } else if (starts(c, "padbutton:")) {
        if (read_int(c + 10, &a) && a >= 0 && a <= 31 && h.pad_button) h.pad_button(h.ctx, a);
    } else if (starts(c, "padaxis:")) {
        if (read_pair(c + 8, ',', &a, &b) && a >= 0 && a <= 5 && b >= -32768 && b <= 32767 && h.pad_axis)
            h.pad_axis(h.ctx, a, b);
    } else if (starts(c, "caphk:")) {
        if (read_int(c + 6, &a)) zui_begin_hotkey_capture(m, a);
    } else if (starts(c, "capassist:")) {
        if (read_pair(c + 10, ',', &a, &b)) zui_begin_shortcut_capture(m, a, b != 0 ? 1 : 0);
    } else if (starts(c, "size:")) {
        if (read_pair(c + 5, 'x', &a, &b) && a > 0 && b > 0 && h.resize) h.resize(h.ctx, a, b);
    } else if (starts(c, "click:")) {
        float x, y;
        if (read_float_pair(c + 6, &x, &y) && h.click) h.click(h.ctx, x, y);
    } else if (starts(c, "key:")) {
        if (h.key && !h.key(h.ctx, c + 4)) {
            std::fprintf(stderr, "[dbg] unknown key: %s\n", text_escaped(c + 4).c_str());
            std::fflush(stderr);
        }
    } else if (starts(c, "text:")) {
        lc_copy(s.typed, c + 5);
        char event_text[DBG_SCRIPT_EVENT_TEXT + 1];
        lc_copy(event_text, c + 5);
        if (h.text) h.text(h.ctx, event_text);
    } else if (starts(c, "wait:")) {
        // "wait:3" makes the next three ticks count down to 0 and the fourth run the next command;
        // a negative number means no wait.
        if (read_int(c + 5, &a)) s.wait = a > 0 ? a : 0;
    } else if (starts(c, "shot:")) {
        if (h.shot) h.shot(h.ctx, c + 5);
    } else if (starts(c, "quit")) {
        return true;
    } else {
        std::fprintf(stderr, "[dbg] unknown command: %s\n", text_escaped(c).c_str());
        std::fflush(stderr);
    }
    return false;
}

void dbg_script_tick_with(const DbgScriptHost* host, LauncherModel* m) {
    // Once an action is set the script stands still, its wait included, so it cannot replace that
    // action with its own close.
    if (!g_script.active || !m || m->action != LAUNCHER_ACTION_NONE) return;
    if (g_script.wait > 0) {
        --g_script.wait;
        return;
    }
    if (dbg_script_run_step(host, m)) m->action = LAUNCHER_ACTION_CLOSE;
}

bool dbg_script_tick_early_with(const DbgScriptHost* host) {
    if (!g_script.active) return false;
    if (g_script.wait > 0) {
        --g_script.wait;
        return false;
    }
    return dbg_script_run_step(host, nullptr);
}
