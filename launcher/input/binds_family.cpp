// The console families of the binding adapters: each profile id the launcher
// knows to the row of its family. A console no row claims keeps its bindings
// in the generic Controller keybinds file; without a console nothing is bound.
#include "launcher/input/binds_family.h"

#include <cstring>

namespace {

struct FamilyOf {
    const char* id;
    const BindFamily* family;
};

const FamilyOf families[] = {
    {"psx", &binds_family_psx},         {"n64", &binds_family_n64},   {"nes", &binds_family_nes},
    {"genesis", &binds_family_genesis}, {"gb", &binds_family_gb},     {"gbc", &binds_family_gb},
    {"gba", &binds_family_gba},         {"snes", &binds_family_snes},
};

}  // namespace

const BindFamily* binds_family(const LauncherModel* m) {
    const char* id = (m && m->profile && m->profile->id) ? m->profile->id : nullptr;
    if (!id) return &binds_family_none;
    for (const FamilyOf& f : families)
        if (std::strcmp(f.id, id) == 0) return f.family;
    return &binds_family_ctrl;
}
