// The state panel's record and operations that need no toolkit: opening and
// closing the save-state browser or the rewind panel, moving the cursor, the
// status line with its log line, and the control port's status fragment. The
// overlay draws the panel and feeds it keys (window/overlay/state_ui.h).
#pragma once
#include <cstddef>

#include "core/types.h"
#include "menu/state_slots.h"

enum StatePanelMode : i32 { STATE_PANEL_CLOSED = 0, STATE_PANEL_BROWSER = 1, STATE_PANEL_REWIND = 2 };

struct StatePanel {
    i32 panel;             // StatePanelMode
    i32 selected_slot;     // 0..11
    i32 rewind_selection;  // position in the history
    u8 scroll_to_selection;
    char message[STATE_MESSAGE_SIZE];
    i32 columns;  // slot grid columns of the last draw, 1..4
};
extern StatePanel state_panel;

// mode 0 the browser, anything else rewind; false when states are unavailable.
bool state_panel_open(int mode);
void state_panel_close();
bool state_panel_is_open();
void state_panel_move(int delta);
// Sets the message and prints "[cyc states] f=<frame> <message>".
void state_panel_report(const char* message);
// Writes the members the control port's "state" reply embeds (no braces).
void state_ui_status_json(char* buffer, size_t capacity);
