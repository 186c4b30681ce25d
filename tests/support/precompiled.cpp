// The unit that compiles the tests' shared precompiled header once; every test
// program at the tests' level reuses it.
#include "tests/support/precompiled.h"
