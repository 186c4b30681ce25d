// The unit that compiles the window test programs' precompiled header once;
// each of those programs reuses it.
#include "tests/support/precompiled_gui.h"
