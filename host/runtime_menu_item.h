// One row of a settings menu and the kinds of row the menu engine knows. The
// host owns the row table and every text it points to; the engine, the standard
// catalogue and the game modules that describe option rows share this definition.
#pragma once
#include "core/types.h"

enum RuntimeMenuKind : i32 {
    RUNTIME_MENU_TOGGLE = 0,  // "On"/"Off"; left, right and accept negate the value
    RUNTIME_MENU_RANGE = 1,   // min..max in steps of `step`
    RUNTIME_MENU_CHOICE = 2,  // one of `choices`, wrapping around
    RUNTIME_MENU_ACTION = 3,  // runs on accept, after a second press when it asks for one
    RUNTIME_MENU_TEXT = 4,    // the host's text, edited in the menu
};

struct RuntimeMenuItem {
    const char* key = nullptr;             // what the host's callbacks recognise the row by; null compares as ""
    const char* page = nullptr;            // "Page" or "Page/Sub/..."; null or "" means "Settings"
    const char* label = nullptr;           // caption; null shows as empty
    const char* help = nullptr;            // one-line help, may be null
    i32 kind = 0;                          // RuntimeMenuKind
    i32 min = 0;                           // smallest value (range and choice rows)
    i32 max = 0;                           // largest value (range rows; choice rows without labels)
    i32 step = 0;                          // range step; below 1 counts as 1
    const char* const* choices = nullptr;  // labels of a choice row, may be null
    u64 choice_count = 0;                  // number of labels
    const i32* choice_values = nullptr;    // value behind each label; null means label i is min + i
};
