// Where the run's own lines go. An output sent to standard output is a file
// some program reads (`--screenshot /dev/stdout > shot.png`, a WAV piped to a
// player): a line of the run's among its bytes would spoil it, so the lines
// then go to standard error, as tools that write their data to standard
// output do.
#include "app/report_lines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/file_io.h"

namespace {

// Whether `path` leads to what standard output (`out`) is. A terminal or
// /dev/null that both reach is counted only by a name for the descriptor
// itself: either is shared by unrelated writers, and neither keeps bytes a
// program would read back as a file.
bool reaches(const char* path, const struct stat& out) {
    if (!path || !*path) return false;
    FileTarget t;
    if (!file_target_find(path, &t, nullptr, 0)) return false;
    if (t.folder_fd >= 0) close(t.folder_fd);
    if (!t.exists) return false;
    if (t.own_descriptor == STDOUT_FILENO) return true;
    return t.st.st_dev == out.st_dev && t.st.st_ino == out.st_ino && !S_ISCHR(out.st_mode);
}

FILE* kept_stdout = nullptr;

}  // namespace

bool report_outputs_reach_stdout(const RunOptions& o, const char* exit_dump) {
    struct stat out;
    if (fstat(STDOUT_FILENO, &out) != 0) return false;
    // Every file the command line and the environment name for the run to
    // write, the game's logs and the exit dump among them. The saves are
    // none: a save is read back at the next start, so one at standard output
    // is refused, and moves nothing. The window's settings file is: the
    // window writes it whole.
    std::vector<RunFile> files;
    run_options_files(o, &files);
    run_variable_files(!o.headless, exit_dump, &files);
    for (const RunFile& f : files) {
        const bool settings = f.role == FileRole::Both && std::strcmp(f.option, "--config") == 0;
        if ((f.role == FileRole::Written || (settings && !o.headless)) && reaches(f.path.c_str(), out)) return true;
    }
    return false;
}

void report_lines_to_stderr() {
    if (kept_stdout) return;
    std::fflush(stdout);
    kept_stdout = stdout;
    // The C library's stream variables may be set (glibc); everything the run
    // prints names `stdout` at the call.
    stdout = stderr;
}

void report_lines_restore() {
    if (!kept_stdout) return;
    std::fflush(stdout);
    stdout = kept_stdout;
    kept_stdout = nullptr;
}
