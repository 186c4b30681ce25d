// The named state sections: code outside the machine core (game layers,
// presentation, mods) registers a name with save, load and optional check
// callbacks, and the save-state file carries each one as a "MOD " section.
#pragma once
#include "core/types.h"

using CycStateSaveFn = i32 (*)(u8* buffer, u32 capacity);
using CycStateLoadFn = bool (*)(const u8* data, u32 length);
using CycStateCheckFn = bool (*)(const u8* data, u32 length);

constexpr int CYC_STATE_SECTION_MAX = 32;
constexpr int CYC_STATE_SECTION_NAME = 64;  // name field, NUL included
constexpr u32 CYC_STATE_SECTION_CAPACITY = 1048576;

struct CycStateSectionDef {
    char name[CYC_STATE_SECTION_NAME];
    CycStateSaveFn save;
    CycStateLoadFn load;
    CycStateCheckFn check;
};

bool cyc_state_register_section(const char* name, CycStateSaveFn save, CycStateLoadFn load);
bool cyc_state_section_set_check(const char* name, CycStateCheckFn check);
int cyc_state_section_count();
const char* cyc_state_section_name(int index);
CycStateSaveFn cyc_state_section_save_fn(int index);
CycStateCheckFn cyc_state_section_check_fn(int index);
CycStateLoadFn cyc_state_section_load_fn(const char* name);

// Forgets every row; for tests only (rows are never removed in a run).
void cyc_state_sections_clear_for_test();
