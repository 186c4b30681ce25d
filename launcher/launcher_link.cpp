// Joins the game executables as an object file so that the launcher's entry
// is taken from the launcher libraries even though the window, which calls it,
// comes later in the link order.
#include "launcher/ui/launcher_run.h"

extern "C" {
extern void* const kestrova_launcher_entry_points[2];
void* const kestrova_launcher_entry_points[2] = {reinterpret_cast<void*>(&launcher_run),
                                                  reinterpret_cast<void*>(&launcher_set_embedded)};
}
