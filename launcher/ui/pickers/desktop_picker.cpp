// The desktop file picker: finds zenity or kdialog on PATH, builds their
// argument lists, runs the chosen one with a cleaned environment and reads the
// path it prints. A failure is logged once and left to the caller's fallback.
#include "launcher/ui/pickers/desktop_picker.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bounded.h"
#include "core/text_escape.h"
#include "host/end_signal.h"
#include "launcher/ui/kit/imgui_compat.h"

extern char** environ;

const char* const picker_env_strip_prefixes[28] = {
    "LD_LIBRARY_PATH=",
    "LD_PRELOAD=",
    "LD_AUDIT=",
    "GTK_PATH=",
    "GTK_EXE_PREFIX=",
    "GTK_DATA_PREFIX=",
    "GTK_IM_MODULE_FILE=",
    "GDK_PIXBUF_MODULE_FILE=",
    "GDK_PIXBUF_MODULEDIR=",
    "GIO_MODULE_DIR=",
    "GSETTINGS_SCHEMA_DIR=",
    "GST_PLUGIN_SYSTEM_PATH=",
    "GST_PLUGIN_SYSTEM_PATH_1_0=",
    "GST_PLUGIN_PATH=",
    "QT_PLUGIN_PATH=",
    "QML2_IMPORT_PATH=",
    "QML_IMPORT_PATH=",
    "FONTCONFIG_FILE=",
    "FONTCONFIG_PATH=",
    "PYTHONHOME=",
    "PYTHONPATH=",
    "PERLLIB=",
    "PERL5LIB=",
    "APPDIR=",
    "APPIMAGE=",
    "ARGV0=",
    "OWD=",
    "ZINDEL_HOST_LD_LIBRARY_PATH=",
};

namespace {

constexpr size_t JOIN_MAX = 255;
constexpr size_t STDOUT_MAX = 4095;
constexpr size_t STDERR_MAX = 511;
constexpr size_t CHUNK = 1024;

void sdl_message_box(const char* title, const char* message) {
    zui_message_box(SDL_MESSAGEBOX_WARNING, title, message);
}

PickerMessageBoxFn g_message_box = sdl_message_box;

// The detail may be what the picker wrote on its standard error: another
// program's text, shown with its control bytes written out.
void log_failure(const char* program, const std::string& reason, const std::string& detail) {
    std::fprintf(stderr, "[launcher] file picker: %s %s; falling back to the built-in browser%s%s\n", program,
                 reason.c_str(), detail.empty() ? "" : " \xE2\x80\x94 ",
                 text_escaped(detail.c_str(), detail.size()).c_str());
    std::fflush(stderr);
}

std::string errno_text(int err) {
    const char* t = std::strerror(err);
    return t ? t : "";
}

bool has_pattern_list(const char* const* patterns, int count) { return patterns && count >= 1; }

const char* or_default(const char* text, const char* fallback) { return text && *text ? text : fallback; }

std::string join_patterns(const char* const* patterns, int count, bool drop_dash) {
    std::string out;
    if (patterns) {
        for (int i = 0; i < count; ++i) {
            const char* p = patterns[i];
            if (!p || !*p) continue;
            if (drop_dash && p[0] == '-') continue;
            size_t need = std::strlen(p) + (out.empty() ? 0 : 1);
            // A pattern cut short would match other files than asked for.
            if (out.size() + need > JOIN_MAX) break;
            if (!out.empty()) out += ' ';
            out += p;
        }
    }
    return out.empty() ? "*" : out;
}

// The child's environment: borrowed entries of ours plus, at most, one owned
// LD_LIBRARY_PATH entry.
struct ChildEnv {
    char** entries = nullptr;
    char* owned = nullptr;
};

// False when it cannot be allocated.
bool build_child_env(ChildEnv* out) {
    const char* host_ld = std::getenv("ZINDEL_HOST_LD_LIBRARY_PATH");
    size_t n = 0;
    if (environ)
        while (environ[n]) ++n;
    char** env = static_cast<char**>(std::calloc(n + 2, sizeof(char*)));
    if (!env) return false;
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        bool strip = false;
        for (const char* prefix : picker_env_strip_prefixes)
            if (std::strncmp(environ[i], prefix, std::strlen(prefix)) == 0) {
                strip = true;
                break;
            }
        if (!strip) env[k++] = environ[i];
    }
    char* owned = nullptr;
    if (host_ld && *host_ld) {
        size_t len = std::strlen(host_ld) + sizeof("LD_LIBRARY_PATH=");
        owned = static_cast<char*>(std::malloc(len));
        if (!owned) {
            std::free(env);
            return false;
        }
        std::snprintf(owned, len, "LD_LIBRARY_PATH=%s", host_ld);
        env[k++] = owned;
    }
    env[k] = nullptr;
    out->entries = env;
    out->owned = owned;
    return true;
}

void free_child_env(ChildEnv* env) {
    std::free(env->owned);
    std::free(env->entries);
    *env = ChildEnv{};
}

void close_fd(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

// The two-program order every form shares; `run_one` runs one program.
template <typename Run>
PickerResult run_in_order(Run run_one) {
    bool have_zenity = picker_find_program("zenity", nullptr);
    bool have_kdialog = picker_find_program("kdialog", nullptr);
    if (picker_kde_like_desktop() && have_kdialog) {
        PickerResult r = run_one(false);
        if (r == -1 && have_zenity) r = run_one(true);
        return r;
    }
    PickerResult r = -1;
    if (have_zenity) {
        r = run_one(true);
        if (r != -1) return r;
    }
    if (have_kdialog) r = run_one(false);
    return r;
}

PickerResult pick(PickerKind kind, const char* title, const char* const* patterns, int count, const char* filter_name,
                  const char* start_folder, char* out, size_t size) {
    if (!out || size == 0) return -1;
    out[0] = '\0';
    return run_in_order([&](bool zenity) {
        std::vector<std::string> argv =
            zenity ? picker_zenity_args(kind, title, patterns, count, filter_name, start_folder)
                   : picker_kdialog_args(kind, title, patterns, count, filter_name, start_folder);
        return picker_spawn_capture(argv, out, size);
    });
}

}  // namespace

void picker_set_message_box_hook(PickerMessageBoxFn fn) { g_message_box = fn ? fn : sdl_message_box; }

void picker_message_box(const char* title, const char* message) { g_message_box(title, message); }

bool picker_find_program(const char* name, std::string* path_out) { return program_on_path(name, path_out); }

bool picker_kde_like_desktop() {
    const char* name = std::getenv("XDG_SESSION_DESKTOP");
    if (!name || !*name) name = std::getenv("XDG_CURRENT_DESKTOP");
    if (!name || !*name) return false;
    std::string lower;
    for (const char* c = name; *c; ++c) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return lower.find("kde") != std::string::npos || lower.find("plasma") != std::string::npos ||
           lower.find("lxqt") != std::string::npos;
}

std::string picker_join_patterns(const char* const* patterns, int count) {
    return join_patterns(patterns, count, false);
}

std::string picker_join_patterns_kdialog(const char* const* patterns, int count) {
    return join_patterns(patterns, count, true);
}

std::vector<std::string> picker_zenity_args(PickerKind kind, const char* title, const char* const* patterns, int count,
                                            const char* filter_name, const char* start_folder) {
    std::vector<std::string> a = {"zenity", "--file-selection"};
    if (kind == PICKER_KIND_FOLDER) {
        a.push_back("--directory");
        a.push_back(std::string("--title=") + or_default(title, "Select folder"));
        a.push_back(std::string("--filename=") + or_default(start_folder, ".") + "/");
        return a;
    }
    if (kind == PICKER_KIND_SAVE) {
        a.push_back("--save");
        a.push_back("--confirm-overwrite");
    }
    a.push_back(std::string("--title=") + or_default(title, kind == PICKER_KIND_SAVE ? "Save file" : "Select file"));
    std::string joined = picker_join_patterns(patterns, count);
    if (filter_name && *filter_name)
        a.push_back(std::string("--file-filter=") + filter_name + " | " + joined);
    else
        a.push_back("--file-filter=" + joined);
    if (!has_pattern_list(patterns, count)) a.push_back("--file-filter=All files | *");
    return a;
}

std::vector<std::string> picker_kdialog_args(PickerKind kind, const char* title, const char* const* patterns, int count,
                                             const char* filter_name, const char* start_folder) {
    std::vector<std::string> a = {"kdialog"};
    if (kind == PICKER_KIND_FOLDER) {
        std::string start = or_default(start_folder, ".");
        // A leading '-' would be read as an option.
        if (start[0] == '-') start = "./" + start;
        a.push_back("--getexistingdirectory");
        a.push_back(start);
        a.push_back("--title");
        a.push_back(or_default(title, "Select folder"));
        return a;
    }
    a.push_back(kind == PICKER_KIND_SAVE ? "--getsavefilename" : "--getopenfilename");
    a.push_back(".");
    std::string filter = picker_join_patterns_kdialog(patterns, count);
    if (filter_name && *filter_name) filter += std::string(" | ") + filter_name;
    a.push_back(filter);
    a.push_back("--title");
    a.push_back(or_default(title, kind == PICKER_KIND_SAVE ? "Save file" : "Select file"));
    return a;
}

PickerResult picker_spawn_capture(const std::vector<std::string>& argv, char* out, size_t size) {
    const char* program = argv.empty() ? "(picker)" : argv[0].c_str();
    if (!out || size == 0) return -1;
    out[0] = '\0';
    // A run asked to end starts no picker.
    if (end_signal_received) return -1;
    std::string exe;
    if (argv.empty() || !picker_find_program(program, &exe)) {
        log_failure(program, "could not be started", errno_text(ENOENT));
        return -1;
    }

    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        log_failure(program, "could not be piped", errno_text(errno));
        return -1;
    }
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        int err = errno;
        close_fd(&out_pipe[0]);
        close_fd(&out_pipe[1]);
        log_failure(program, "could not be piped", errno_text(err));
        return -1;
    }
    auto close_all = [&] {
        close_fd(&out_pipe[0]);
        close_fd(&out_pipe[1]);
        close_fd(&err_pipe[0]);
        close_fd(&err_pipe[1]);
    };

    // Its input has ended before it starts, as /dev/null's has: the picker
    // never reads the launcher's terminal.
    ChildEnv env;
    int in_pipe[2] = {-1, -1};
    const bool input_made = pipe2(in_pipe, O_CLOEXEC) == 0;
    if (input_made) close_fd(&in_pipe[1]);
    if (!input_made || !build_child_env(&env)) {
        close_fd(&in_pipe[0]);
        close_all();
        log_failure(program, "could not be prepared", "");
        return -1;
    }

    std::vector<char*> args;
    for (const std::string& s : argv) args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    // The absolute path found above: no second PATH search in the child. The
    // game ignores a lost reader and a file-size limit (its writes fail
    // instead) and only notes the end signals; the picker starts with them as
    // a program expects them, and ends with the game. This thread waits for
    // it below, so the death signal, which follows the thread that started
    // the picker, comes only with the game's end. In a group of its own, the
    // picker and what it started get a terminal's end signals from the game,
    // once, and end together when it has to kill them.
    ProgramStart start;
    start.path = exe.c_str();
    start.argv = args.data();
    start.envp = env.entries;
    start.fds[0] = in_pipe[0];
    start.fds[1] = out_pipe[1];
    start.fds[2] = err_pipe[1];
    start.own_group = true;
    const pid_t pid = end_signals_spawn(start);
    const int spawn_err = errno;
    close_fd(&in_pipe[0]);
    close_fd(&out_pipe[1]);
    close_fd(&err_pipe[1]);
    if (pid < 0) {
        close_all();
        free_child_env(&env);
        // A run asked to end meanwhile starts no picker, and says nothing.
        if (spawn_err != ECANCELED) log_failure(program, "could not be started", errno_text(spawn_err));
        return -1;
    }

    std::string captured_out, captured_err;
    bool out_overflow = false;
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    char chunk[CHUNK];
    // One read of pipe `i` into its capture: what read gave.
    auto take = [&](int i) {
        const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
        if (n > 0) {
            std::string& dst = i == 0 ? captured_out : captured_err;
            size_t cap = i == 0 ? STDOUT_MAX : STDERR_MAX;
            size_t keep = std::min(static_cast<size_t>(n), cap - dst.size());
            dst.append(chunk, keep);
            if (i == 0 && keep < static_cast<size_t>(n)) out_overflow = true;
        }
        return n;
    };
    EndPassOn pass;
    int status = 0;
    bool reaped = false;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        // The run asked to end ends the picker it waits for; looked at
        // between waits, since the signal may come just before one.
        end_signals_pass_on(pid, &pass);
        int r = poll(fds, 2, 100);
        if (r < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
            const ssize_t n = take(i);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) fds[i].fd = -1;  // ended; closed below
        }
        if (fds[0].fd < 0 && fds[1].fd < 0) break;
        // The picker gone while its output is still open: a program it
        // started holds it (one in a session of its own outlives even the
        // kill of the picker's group), maybe for ever. What the picker wrote
        // before it ended is in the pipes already; that is taken, at most
        // what a pipe holds, and nothing more is waited for.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            reaped = true;
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fcntl(fds[i].fd, F_SETFL, fcntl(fds[i].fd, F_GETFL) | O_NONBLOCK) != 0) continue;
                const int held = fcntl(fds[i].fd, F_GETPIPE_SZ);
                for (long left = held > 0 ? held : 1 << 20; left > 0;) {
                    const ssize_t n = take(i);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;
                    left -= n;
                }
            }
            break;
        }
    }
    close_all();
    free_child_env(&env);

    // A picker that closed its output and went on is still waited for, and
    // still ended by the game's end signal.
    const bool waited = reaped || end_signals_wait(pid, &status, &pass);
    const int wait_err = errno;
    // A run that is ending takes no failure of its picker (the end signal
    // passed on to it, or anything else at that moment) for a reason to fall
    // back to the built-in browser: nothing is said of it.
    const bool ending = pass.passed != 0 || end_signal_received != 0;
    auto failed = [&](const std::string& reason, const std::string& detail) {
        if (!ending) log_failure(program, reason, detail);
        return -1;
    };
    if (!waited) return failed("could not be waited on", errno_text(wait_err));
    while (!captured_err.empty() && std::strchr(" \t\r\n", captured_err.back())) captured_err.pop_back();

    if (WIFSIGNALED(status)) return failed("was killed by signal " + std::to_string(WTERMSIG(status)), captured_err);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 1) return 0;
    if (code != 0) return failed("exited " + std::to_string(code), captured_err);
    size_t eol = captured_out.find_first_of("\r\n");
    bool whole_line = eol != std::string::npos || !out_overflow;
    std::string line = captured_out.substr(0, eol);
    if (line.empty()) return failed("exited 0 without printing a path", captured_err);
    // A cut path would name another file: refuse it as a cancel.
    if (!whole_line || line.size() > size - 1) {
        picker_message_box("Select file", PICKER_TOO_LONG_MESSAGE);
        return 0;
    }
    cyc_copy_text(out, size, line.c_str());
    return 1;
}

bool picker_check_chosen_file(const char* path, const char* const* patterns, int count) {
    if (!has_pattern_list(patterns, count)) return true;
    if (!path) path = "";
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    for (int i = 0; i < count; ++i) {
        const char* p = patterns[i];
        if (!p || !*p) continue;
        if (!*path) continue;
        if (std::strcmp(p, "*") == 0 || std::strcmp(p, "*.*") == 0) return true;
        if (p[0] != '*' || p[1] != '.' || p[2] == '\0') continue;
        if (dot && strcasecmp(dot, p + 1) == 0) return true;
    }
    return false;
}

bool picker_native_available() {
    return picker_find_program("zenity", nullptr) || picker_find_program("kdialog", nullptr);
}

PickerResult picker_open_file(const char* title, const char* const* patterns, int count, const char* filter_name,
                              char* out, size_t size) {
    PickerResult r = pick(PICKER_KIND_OPEN, title, patterns, count, filter_name, nullptr, out, size);
    if (r == 1 && !picker_check_chosen_file(out, patterns, count)) {
        picker_message_box(or_default(title, "Select file"), PICKER_TYPE_REFUSED_MESSAGE);
        out[0] = '\0';
        return 0;
    }
    return r;
}

PickerResult picker_save_file(const char* title, const char* const* patterns, int count, const char* filter_name,
                              char* out, size_t size) {
    return pick(PICKER_KIND_SAVE, title, patterns, count, filter_name, nullptr, out, size);
}

PickerResult picker_select_folder(const char* title, const char* start_folder, char* out, size_t size) {
    return pick(PICKER_KIND_FOLDER, title, nullptr, 0, nullptr, start_folder, out, size);
}

PickerResult picker_select_folder_default(const char* title, char* out, size_t size) {
    return picker_select_folder(title, nullptr, out, size);
}

bool picker_open_file_ok(const char* title, const char* const* patterns, int count, const char* filter_name, char* out,
                         size_t size) {
    return picker_open_file(title, patterns, count, filter_name, out, size) == 1;
}

bool picker_save_file_ok(const char* title, const char* const* patterns, int count, const char* filter_name, char* out,
                         size_t size) {
    return picker_save_file(title, patterns, count, filter_name, out, size) == 1;
}

bool picker_select_folder_default_ok(const char* title, char* out, size_t size) {
    return picker_select_folder_default(title, out, size) == 1;
}

bool picker_select_game_file(char* out, size_t size) {
    return picker_open_file("Select game file", nullptr, 0, nullptr, out, size) == 1;
}

bool picker_selftest() {
    const char* v = std::getenv("ZINDEL_UI_PICKER_SELFTEST");
    if (!v || !*v || std::strcmp(v, "0") == 0 || std::strcmp(v, "false") == 0) return false;
    if (picker_native_available()) {
        std::printf("[picker-selftest] native_available=%d\n", 1);
        char path[4096];
        PickerResult r = picker_open_file("Select game file", nullptr, 0, nullptr, path, sizeof path);
        std::printf("[picker-selftest] result=%d path=[%s]\n", r, text_escaped(path).c_str());
        std::printf("[picker-selftest] builtin_fallback=%s\n", r == -1 ? "yes" : "no");
    } else {
        std::printf("[picker-selftest] native_available=%d\n", 0);
        std::printf("[picker-selftest] result=%d path=[%s]\n", -1, "");
        std::printf("[picker-selftest] builtin_fallback=%s\n", "yes");
    }
    std::fflush(stdout);
    return true;
}
