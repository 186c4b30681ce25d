// Process entry of the runtime: the whole run is runtime_main; its result is
// also the diagnostics exit record and the process exit code.
#include "host/diag.h"
#include "host/runtime.h"

int main(int argc, char** argv) {
    int code = runtime_main(argc, argv);
    diag_exit_code(code);
    return code;
}
