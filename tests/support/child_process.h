// The project's programs run as child processes of a test: started as a
// headless run wants them, and waited for with a deadline.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace kt {

// Starts the program args[0] (args: its whole command line) under SDL's dummy
// drivers, with no launcher and no replay recording, and with none of the
// test's own SDL_ or TARVIK_ settings; its stdout goes to /dev/null and its
// stderr to `err_path`. The child's id, -1 when it could not be started.
pid_t spawn_headless(const std::vector<std::string>& args, const std::string& err_path);

// Waits for a child, looking every 20 ms for up to a minute; its exit code,
// -2 when a signal ended it, -1 when it did not end in time (it is then
// killed).
int wait_exit_code(pid_t pid);

}  // namespace kt
