// Process entry of the runtime: the whole run is runtime_main (which installs
// the game layer's module); its result is also the diagnostics exit record and
// the process exit code. The entry installs the launcher's entry and argument
// filter, and the game build its generated program, its default content (the
// cartridge beside the executable) and the digest of the image it was made for.
#include <pthread.h>
#include <signal.h>

#include "app/launcher_entry.h"
#include "app/runtime.h"
#include "host/diag.h"
#include "host/end_signal.h"
#include "launcher/core/launcher_text.h"
#include "window/launcher_bridge.h"

#ifdef KESTROVA_GAME_BUILD
#include "core/native.h"
#include "window/window_entry.h"

extern const GeneratedProgram kestrova_game_program;
extern const char* const kestrova_supported_image_sha256;
#endif

namespace {

// A reader of standard output that goes away (`| head -1`), or a file-size
// limit met, is a write that fails, never the end of the run: the line is
// lost, an output says why and ends the run with 2, and the saves and the
// exit dump are written as at any other end. The programs the game starts
// itself get both back, and the end signals it catches, as they start
// (host/end_signal.h); whatever else forks the game (a library's child of its
// own) has a child with them as a program expects them too.
void ignore_lost_writes() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    pthread_atfork(nullptr, nullptr, end_signals_child_reset);
}

}  // namespace

int main(int argc, char** argv) {
    ignore_lost_writes();
    // A closed terminal, Ctrl-C or SIGTERM ends the run at its next frame,
    // with its saves and exit dump written.
    end_signals_catch();
    launcher_entry_install(app_launcher_entry());
    runtime_launcher_arg_filter = zui_launcher_arg_filter;
#ifdef KESTROVA_GAME_BUILD
    native_install(&kestrova_game_program);
    // The cartridge beside the executable; its bare name when the folder is unknown.
    static char cartridge[4096];
    runtime_default_content =
        exe_dir_file(KESTROVA_DEFAULT_CONTENT, cartridge, sizeof cartridge) ? cartridge : KESTROVA_DEFAULT_CONTENT;
    runtime_supported_image_sha256 = kestrova_supported_image_sha256;
#endif
    int code = runtime_main(argc, argv);
    diag_exit_code(code);
    return code;
}
