// This game's module record: the option rows and their answers, the [Game] keys,
// the command-line options and the small hooks; the frame end and the picture
// come from the compositor beside this file.
#include "game/game_module.h"

#include <cerrno>
#include <cstring>

#include "core/file_io.h"
#include "core/text_escape.h"
#include "game/compositor.h"
#include "game/options.h"

namespace {

GameModuleInterface game_module = {
    nullptr,  // ctx
    game_picture,
    0,        // view_mode_flags
    nullptr,  // get_view_mode
    nullptr,  // set_view_mode
    GameOptionTable,
    game_option_row_count,
    &game_option_ops,
    game_config_read,
    game_config_write,
    game_power_on,
    nullptr,  // frame_begin
    game_frame_end,
    game_cli_options,
    game_cli_option_count,
    game_cli_option,
    nullptr,  // register_tcp_commands
    nullptr,  // input
    nullptr,  // controller_event
    0,        // audio_rate: the window's default
    nullptr,  // audio_filter
    game_state_loaded,
    nullptr,  // default_bindings
    nullptr,  // ui_wants_input
    nullptr,  // ui_frame
    0,        // present_rate: the live PresentRate
    game_set_phase,
    0,  // emu_thread_ok: decided by each frame end
};

void log_line(const char* text) {
    if (!game_layer.scroll_log) return;
    std::fputs(text, game_layer.scroll_log);
    std::fflush(game_layer.scroll_log);
}

}  // namespace

GameLayer game_layer;

GameModuleInterface* game_module_interface() { return &game_module; }

void game_module_set_present_rate(i32 rate) { game_module.present_rate = rate; }

void game_frame_copy_invalidate() { game_layer.copy_frame = -1; }

void game_power_on(void*) {
    game_layer.frame = 0;
    game_frame_copy_invalidate();
    game_analysis_reset();
    log_line("# power on\n");
}

void game_state_loaded(void*) {
    game_frame_copy_invalidate();
    game_analysis_reset();
    if (!game_layer.scroll_log) return;
    std::fprintf(game_layer.scroll_log, "# state loaded at frame %ld\n", static_cast<long>(game_layer.frame));
    std::fflush(game_layer.scroll_log);
}

void game_set_phase(void*, double phase) { game_layer.phase = phase; }

// A log written as the game runs: found by the walk (the player's own link
// followed, another user's refused) and opened without waiting.
bool game_log_open(FILE** log, const char* path, const char* header) {
    if (!path || !*path) return false;
    char why[1024] = "";
    FILE* f = file_create_out_stream(path, why, sizeof why);
    if (!f) {
        std::fprintf(stderr, "%s: %s\n", text_escaped(path).c_str(),
                     text_escaped(why[0] ? why : std::strerror(errno)).c_str());
        return false;
    }
    if (*log) std::fclose(*log);
    *log = f;
    if (header) {
        std::fputs(header, f);
        std::fflush(f);
    }
    return true;
}

void game_logs_close() {
    FILE** logs[] = {&game_layer.scroll_log, &game_layer.oam_log, &game_layer.ppu_log};
    for (FILE** log : logs) {
        if (*log) std::fclose(*log);
        *log = nullptr;
    }
}
