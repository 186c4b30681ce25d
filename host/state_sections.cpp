// The named state section table: at most 32 rows in registration order, which
// is also the order their "MOD " sections take in a save state. Rows are never
// removed; registering a known name again replaces its save and load callbacks.
#include "host/state_sections.h"

#include <cstring>

namespace {

CycStateSectionDef rows[CYC_STATE_SECTION_MAX];
int row_count;

int find_row(const char* name) {
    for (int i = 0; i < row_count; ++i)
        if (std::strcmp(rows[i].name, name) == 0) return i;
    return -1;
}

}  // namespace

bool cyc_state_register_section(const char* name, CycStateSaveFn save, CycStateLoadFn load) {
    if (!name || !name[0] || !save || !load) return false;
    if (std::strlen(name) > CYC_STATE_SECTION_NAME - 1) return false;
    int i = find_row(name);
    if (i >= 0) {
        rows[i].save = save;
        rows[i].load = load;
        return true;
    }
    if (row_count >= CYC_STATE_SECTION_MAX) return false;
    CycStateSectionDef& r = rows[row_count];
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.name, name, std::strlen(name) + 1);
    r.save = save;
    r.load = load;
    ++row_count;
    return true;
}

bool cyc_state_section_set_check(const char* name, CycStateCheckFn check) {
    if (!name || !check) return false;
    int i = find_row(name);
    if (i < 0) return false;
    rows[i].check = check;
    return true;
}

int cyc_state_section_count() { return row_count; }

const char* cyc_state_section_name(int index) { return index >= 0 && index < row_count ? rows[index].name : nullptr; }

CycStateSaveFn cyc_state_section_save_fn(int index) {
    return index >= 0 && index < row_count ? rows[index].save : nullptr;
}

CycStateCheckFn cyc_state_section_check_fn(int index) {
    return index >= 0 && index < row_count ? rows[index].check : nullptr;
}

CycStateLoadFn cyc_state_section_load_fn(const char* name) {
    if (!name) return nullptr;
    int i = find_row(name);
    return i >= 0 ? rows[i].load : nullptr;
}

void cyc_state_sections_clear_for_test() {
    std::memset(rows, 0, sizeof rows);
    row_count = 0;
}
