// The game build with one command of the tests' own on its control port:
// "counts" answers the window frame counter, the frame loop's passes and
// presents, the frame periods its pacing has seen go by, the Fullscreen
// setting, and what the in-game menu times by the game's clock: the Quit
// stamp (the clock at the first press, 0 none), the frames its message has
// left, and the clock now. Tests count the loop through the port, and tell a
// step the machine made late from a window's fault, while the game itself
// serves nothing of the kind. Otherwise it is the game build: the generated
// program, the demo cartridge as the default content.
#include <cstdio>

#include "app/launcher_entry.h"
#include "app/runtime.h"
#include "core/native.h"
#include "game/game_module.h"
#include "host/diag.h"
#include "launcher/core/launcher_text.h"
#include "window/launcher_bridge.h"
#include "window/overlay/cyc_ui.h"
#include "window/pacing.h"
#include "window/tcp/tcp_server.h"
#include "window/window.h"

extern const GeneratedProgram kestrova_game_program;

namespace {

void reply_counts(void*, i32 id, const char*) {
    char fields[320];
    std::snprintf(fields, sizeof fields,
                  "\"frame\":%ld,\"passes\":%llu,\"presents\":%llu,\"periods\":%ld,\"fullscreen\":%d,"
                  "\"quit_armed\":%llu,\"toast_frames\":%u,\"ticks\":%llu",
                  static_cast<long>(game_window.frame), static_cast<unsigned long long>(game_window.passes),
                  static_cast<unsigned long long>(game_window.presents), static_cast<long>(pacing_periods()),
                  static_cast<int>(runtime_settings.Fullscreen),
                  static_cast<unsigned long long>(cyc_ui.quit_first_press),
                  cyc_ui.menu ? static_cast<unsigned>(cyc_ui.menu->toast_frames) : 0u,
                  static_cast<unsigned long long>(SDL_GetTicks64()));
    tcp_reply_ok(id, fields);
}

void register_counts(void*) {
    tcp_register("counts", "the frame counter, passes, presents, periods, fullscreen, quit stamp, message, clock",
                 reply_counts);
}

}  // namespace

int main(int argc, char** argv) {
    launcher_entry_install(app_launcher_entry());
    runtime_launcher_arg_filter = zui_launcher_arg_filter;
    native_install(&kestrova_game_program);
    runtime_default_content = KESTROVA_DEMO_CART;
    game_module_interface()->register_tcp_commands = register_counts;
    const int code = runtime_main(argc, argv);
    diag_exit_code(code);
    return code;
}
