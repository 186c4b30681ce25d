// The end signals' handler: a note in one word, nothing else, so that it is
// safe whatever the run was doing when the signal came.
#include "host/end_signal.h"

#include <signal.h>

#include <initializer_list>

namespace {

void note_end(int signal) {
    if (!end_signal_received) end_signal_received = signal;
}

}  // namespace

void end_signals_catch() {
    struct sigaction catcher = {};
    catcher.sa_handler = note_end;
    sigemptyset(&catcher.sa_mask);
    // A write or a wait the signal meets goes on: an output cut short by it
    // would be a failure the player never caused.
    catcher.sa_flags = SA_RESTART;
    for (int signal : {SIGHUP, SIGINT, SIGTERM}) {
        struct sigaction now = {};
        if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        sigaction(signal, &catcher, nullptr);
    }
}
