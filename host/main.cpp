// Process entry of the runtime: the whole run is runtime_main; its result is
// also the diagnostics exit record and the process exit code. The launcher's
// switches are taken off the command line through its argument filter. The game build
// installs its generated program, its default content and the digest of
// the image it was made for first.
#include "host/diag.h"
#include "host/runtime.h"
#include "launcher/core/launcher_text.h"

#ifdef KESTROVA_GAME_BUILD
#include "core/native.h"

extern const GeneratedProgram kestrova_game_program;
extern const char* const kestrova_supported_image_sha256;
#endif

int main(int argc, char** argv) {
    runtime_launcher_arg_filter = zui_launcher_arg_filter;
#ifdef KESTROVA_GAME_BUILD
    native_install(&kestrova_game_program);
    runtime_default_content = KESTROVA_DEFAULT_CONTENT;
    runtime_supported_image_sha256 = kestrova_supported_image_sha256;
#endif
    int code = runtime_main(argc, argv);
    diag_exit_code(code);
    return code;
}
