// The installed table of what one family of screens draws from another.
#include "launcher/ui/kit/family_ops.h"

namespace {

const LauncherFamilyOps empty_ops = {};
const LauncherFamilyOps* installed_ops = &empty_ops;

}  // namespace

const LauncherFamilyOps& launcher_family_ops() { return *installed_ops; }

void launcher_family_ops_install(const LauncherFamilyOps* ops) { installed_ops = ops ? ops : &empty_ops; }
