// The state panel's record: which panel is open, the cursor in each, the status
// message (also printed as a log line) and the status fragment the control
// port's "state" reply carries.
#include "menu/state_panel.h"

#include <cstdio>
#include <cstring>

#include "core/text_escape.h"
#include "menu/rewind.h"

StatePanel state_panel = {STATE_PANEL_CLOSED, 0, 0, 0, "", 4};

namespace {

const char* const CLOSED = "Closed without loading a state";

}  // namespace

void state_panel_report(const char* message) {
    std::snprintf(state_panel.message, sizeof state_panel.message, "%s", message ? message : "");
    std::printf("[cyc states] f=%ld %s\n", static_cast<long>(state_frame_counter()),
                text_escaped(state_panel.message).c_str());
    std::fflush(stdout);
}

bool state_panel_open(int mode) {
    if (!state_memory_available()) {
        state_panel_report("Save states and rewind are unavailable during online play");
        return false;
    }
    StatePanel& p = state_panel;
    if (mode != 0) {
        if (p.panel == STATE_PANEL_REWIND) {
            state_panel_close();
            return true;
        }
        p.scroll_to_selection = 1;
        p.panel = STATE_PANEL_REWIND;
        const size_t count = rewind_count();
        p.rewind_selection = count ? static_cast<i32>(count - 1) : 0;
        state_panel_report("Rewind opened");
        return true;
    }
    if (p.panel == STATE_PANEL_BROWSER) {
        state_panel_close();
        return true;
    }
    p.scroll_to_selection = 1;
    p.panel = STATE_PANEL_BROWSER;
    for (int i = 0; i < STATE_SLOT_COUNT; ++i) state_slot_refresh(i);
    state_panel_report("Save-state browser opened");
    return true;
}

void state_panel_close() {
    state_panel.panel = STATE_PANEL_CLOSED;
    state_panel_report(CLOSED);
}

bool state_panel_is_open() { return state_panel.panel != STATE_PANEL_CLOSED; }

void state_panel_move(int delta) {
    StatePanel& p = state_panel;
    if (p.panel == STATE_PANEL_BROWSER) {
        const i64 to = static_cast<i64>(p.selected_slot) + delta;
        p.selected_slot = static_cast<i32>(to < 0 ? 0 : to >= STATE_SLOT_COUNT ? STATE_SLOT_COUNT - 1 : to);
        p.scroll_to_selection = 1;
    } else if (p.panel == STATE_PANEL_REWIND) {
        const size_t count = rewind_count();
        if (count == 0) return;
        const i64 to = static_cast<i64>(p.rewind_selection) + delta;
        const i64 last = static_cast<i64>(count) - 1;
        p.rewind_selection = static_cast<i32>(to < 0 ? 0 : to > last ? last : to);
    }
}

void state_ui_status_json(char* buffer, size_t capacity) {
    if (!buffer || capacity == 0) return;
    static const char* const NAMES[] = {"closed", "states", "rewind"};
    const StatePanel& p = state_panel;
    const int panel = p.panel >= 0 && p.panel <= 2 ? p.panel : 0;
    const size_t count = rewind_count();
    long frame = -1;
    if (panel == STATE_PANEL_REWIND && count > 0) {
        const i32 sel = p.rewind_selection;
        const size_t at = sel < 0 ? 0 : static_cast<size_t>(sel) >= count ? count - 1 : static_cast<size_t>(sel);
        frame = static_cast<long>(rewind_entry(at)->frame);
    }
    std::snprintf(buffer, capacity,
                  "\"state_panel\":\"%s\",\"state_slot\":%d,\"rewind_count\":%zu,\"rewind_frame\":%ld,"
                  "\"rewind_enabled\":%s",
                  NAMES[panel], p.selected_slot + 1, count, frame, rewind_settings.enabled ? "true" : "false");
}
