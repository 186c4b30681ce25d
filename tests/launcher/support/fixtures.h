// Named game descriptions for launcher tests: the 8-bit console as this game
// describes itself, other consoles' ports, a host with a netplay service that
// settles every match, and none at all.
#pragma once
#include <string>

#include "launcher/core/launcher_records.h"

namespace lt {

// The description named (null for "none"); *found is false for an unknown
// name. Its config path and remembered-selection file lie in `folder`. The
// record stays valid until the next call.
const ZindelLauncherCGameDesc* fixture_desc(const std::string& name, const std::string& folder, bool* found);
// The names fixture_desc knows.
const char* const* fixture_names();

// The settings a host hands over when it has nothing else to say.
LauncherSettings fixture_settings();
// A few settings fields as "key=value" lines, in a fixed order.
std::string settings_lines(const LauncherSettings& s);

}  // namespace lt
