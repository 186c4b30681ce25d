// The diagnostics log. Only diag_startup switches it on (this program never
// calls it), so in a normal run log lines go nowhere while warnings still reach
// stderr; everything else here serves a session that was opened.
#include "host/diag.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/file_io.h"
#include "core/text_escape.h"
#include "host/program_info.h"

// Keeps a session log in a file and can route the terminal output into it. diag_open creates the
// file, redirects stdout and stderr where they are devices, and installs an abort handler;
// diag_stop undoes this in turn, and an exit handler calls it if nobody did. diag_log writes only
// while a log is open, whereas diag_warn reaches stderr in any case. diag_wrap_host_callbacks
// hands out a copy of a provider table whose commit and toggle slots lead through logging wrappers
// to the real ones. All of it shares this one session record, which starts closed with its
// descriptors at -1.
DiagSession diag_session = {nullptr, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, {}, nullptr};

namespace {

const char kRevision[] = "unrecorded";
constexpr size_t kFolderMax = 4095;

using CommitFn = int (*)(void* ctx, void* arg);
using ErrorFn = const char* (*)(void* ctx);
using CountFn = int (*)(void* ctx);
using FeatureFn = bool (*)(void* ctx, u32 index, ZindelLauncherCModFeature* out, int reserved);
using ToggleFn = int (*)(void* ctx, const char* package, const char* feature, int enabled, void* extra);

// Positions in the provider's table. Each one must agree with the function type it is read as,
// since slot casts without any check.
constexpr int kSlotCommit = 12;
constexpr int kSlotError = 13;
constexpr int kSlotFeatureCount = 14;
constexpr int kSlotFeature = 15;
constexpr int kSlotToggle = 18;

template <typename Fn>
Fn slot(void* const* table, int index) {
    // A missing table gives a null function, just as an empty slot does, so callers need only one
    // test.
    return table ? reinterpret_cast<Fn>(table[index]) : nullptr;
}

// A text field of the provider's, cut at its end whatever it left there, with
// its control bytes written out.
std::string field_said(const char* field, size_t size) { return text_escaped(field, strnlen(field, size)); }

// Runs inside a signal, so it keeps to write and _exit, which may be called there; stdio and
// allocation may not. Because _exit skips the exit handlers, exit_handler adds nothing after this
// line. The status for SIGABRT, signal 6, is 134.
void crash_handler(int signal_number) {
    static const char line[] = "[diagnostics] CRASH signal=SIGABRT\n";
    static_assert(sizeof line - 1 == 35);
    const int fd = diag_session.crash_fd;
    if (fd >= 0) {
        ssize_t written = write(fd, line, sizeof line - 1);
        (void)written;
    }
    _exit(128 + signal_number);
}

void exit_handler() {
    if (!diag_session.log) return;
    // Reached only when diag_stop has not run yet; a log closed earlier has a null pointer and was
    // left above.
    if (!diag_session.exit_code_recorded) diag_log("process exit without recorded return code");
    diag_stop();
}

// A terminal or another device is taken into the log; pipes, files and
// sockets stay where the caller sent them.
bool redirect(FILE* stream, int* saved) {
    const int fd = fileno(stream);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return false;
    if (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode)) return false;
    // Text still in the buffer belongs to the old destination and must go out before the
    // descriptor changes.
    std::fflush(stream);
    // The copy keeps the original destination open, as dup2 closes it under its own number.
    // restore later needs it to bring the stream back.
    const int copy = dup(fd);
    if (copy < 0) return false;
    if (dup2(fileno(diag_session.log), fd) < 0) {
        close(copy);
        return false;
    }
    *saved = copy;
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return true;
}

void restore(FILE* stream, int* saved) {
    if (*saved < 0) return;
    // Flushed while the descriptor still leads to the log, so that what was printed during the
    // session ends up there and not on the terminal.
    std::fflush(stream);
    dup2(*saved, fileno(stream));
    close(*saved);
    *saved = -1;
}

bool open_failed(int error) {
    std::fprintf(stderr, "[diagnostics] Cannot create a session log (errno=%d)\n", error);
    std::fflush(stderr);
    return false;
}

void log_enabled_mods(void* const* table) {
    if (!diag_session.log) return;
    CountFn count = slot<CountFn>(table, kSlotFeatureCount);
    FeatureFn feature = slot<FeatureFn>(table, kSlotFeature);
    if (!count || !feature) return;
    void* ctx = table[0];
    const int n = count(ctx);
    for (int i = 0; i < n; ++i) {
        ZindelLauncherCModFeature f;
        // Cleared before each call, so fields the provider leaves alone read as empty and do not
        // repeat the previous feature.
        std::memset(&f, 0, sizeof f);
        if (!feature(ctx, static_cast<u32>(i), &f, 0) || !f.enabled) continue;
        // The provider's texts are cut at their field ends whatever it left there.
        diag_log("enabled mod package=%s version=%s feature=%s", field_said(f.package_id, sizeof f.package_id).c_str(),
                 field_said(f.package_version, sizeof f.package_version).c_str(),
                 field_said(f.id, sizeof f.id).c_str());
    }
}

int play_wrapper(void* ctx, void* arg) {
    // The provider's original table, not the copy handed to the launcher: the copy's commit slot
    // holds this very function, which would then call itself without end.
    void* const* table = diag_session.wrapped;
    diag_open_if_enabled();
    diag_log("PLAY: committing selected mods and verifying ROM");
    log_enabled_mods(table);
    CommitFn commit = slot<CommitFn>(table, kSlotCommit);
    // A result of 0 is treated as failure, and a table without a commit function counts as one
    // too. Only then is the provider asked for its last error.
    const int result = commit ? commit(ctx, arg) : 0;
    const char* error = "";
    if (result == 0) {
        ErrorFn last_error = slot<ErrorFn>(table, kSlotError);
        const char* text = last_error ? last_error(ctx) : nullptr;
        error = text ? text : "";
    }
    diag_log("PLAY commit result=%d%s%s", result, result == 0 ? " error=" : "", text_escaped(error).c_str());
    return result;
}

int feature_wrapper(void* ctx, const char* package, const char* feature, int enabled, void* extra) {
    ToggleFn toggle = slot<ToggleFn>(diag_session.wrapped, kSlotToggle);
    // The toggle comes first, so that the line can give its result; the provider's answer is
    // passed on unchanged.
    const int result = toggle ? toggle(ctx, package, feature, enabled, extra) : 0;
    diag_open_if_enabled();
    diag_log("launcher feature package=%s feature=%s enabled=%d result=%d", text_escaped(package).c_str(),
             text_escaped(feature).c_str(), enabled, result);
    return result;
}

}  // namespace

bool diag_is_open() { return diag_session.log != nullptr; }

bool diag_open() {
    DiagSession& d = diag_session;
    if (d.log) return true;
    // Raised on failed attempts as well. The number is part of the file name, so two sessions of
    // one process in the same second still get different names.
    ++d.session_counter;

    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink adds no terminator and cuts a long path silently. A result of 4095 fills all the
    // room it was given and may be cut, so it is refused as too long.
    if (n < 1 || n > 4094) return open_failed(n < 0 ? errno : ENAMETOOLONG);
    exe[n] = '\0';
    char* slash = std::strrchr(exe, '/');
    if (!slash) return open_failed(ENOENT);
    *slash = '\0';

    char folder[kFolderMax + 1];
    const char* chosen = std::getenv("TARVIK_DIAGNOSTICS_DIR");
    int len = chosen && *chosen ? std::snprintf(folder, sizeof folder, "%s", chosen)
                                : std::snprintf(folder, sizeof folder, "%s/diagnostics", exe);
    // snprintf returns the length the text would have had, so a folder name that did not fit is
    // noticed here and not used in its cut form.
    if (len < 0 || static_cast<size_t>(len) > kFolderMax) return open_failed(ENAMETOOLONG);
    if (!file_folder_make(folder)) return open_failed(errno);

    time_t now = std::time(nullptr);
    tm utc;
    if (!gmtime_r(&now, &utc)) return open_failed(errno);
    char path[kFolderMax + 96];
    std::snprintf(path, sizeof path, "%s/tarvik-%04d%02d%02d-%02d%02d%02d-%ld-%u.log", folder, utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<long>(getpid()),
                  d.session_counter);
    // A session's own file: a name something already stands at is no log of
    // this session's, and is left as it is.
    FileTarget t;
    if (!file_target_find(path, &t, nullptr, 0)) return open_failed(errno);
    close(t.folder_fd);
    if (t.exists || t.links > 0) return open_failed(EEXIST);
    const int fd = file_create_out(path);
    if (fd < 0) return open_failed(errno);
    FILE* log = fdopen(fd, "w");
    if (!log) {
        // Saved first because close may change errno.
        const int error = errno;
        close(fd);
        return open_failed(error);
    }
    std::setvbuf(log, nullptr, _IONBF, 0);
    d.log = log;
    d.last_frame = 0;
    d.last_cycles = 0;
    d.last_pc = 0;
    d.exit_code_recorded = 0;
    // Registered once per process, since atexit would otherwise run the handler again for every
    // session opened.
    if (!d.exit_handler_registered) {
        std::atexit(exit_handler);
        d.exit_handler_registered = 1;
    }

    // Must come after d.log is set, as redirect takes the descriptor from there.
    d.stdout_redirected = redirect(stdout, &d.saved_stdout) ? 1 : 0;
    d.stderr_redirected = redirect(stderr, &d.saved_stderr) ? 1 : 0;

    diag_log("session version=%s revision=%s pointer_bits=%u time=UTC backend=cycle", runtime_version, kRevision,
             static_cast<unsigned>(sizeof(void*) * 8));
    // Set before the handler is installed, so an abort right after that already finds the log.
    d.crash_fd = fd;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = crash_handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, &d.previous_abort);
    diag_log("POSIX pid=%ld (Windows minidumps unavailable)", static_cast<long>(getpid()));
    return true;
}

bool diag_open_if_enabled() { return diag_session.enabled ? diag_open() : false; }

void diag_startup() {
    diag_session.enabled = 1;
    diag_open();
    diag_log("startup: entered main; initializing host");
}

void diag_log(const char* format, ...) {
    FILE* log = diag_session.log;
    if (!log) return;
    // A line is cut at 4,095 characters; the prefix and the newline are added afterwards and are
    // never lost to the cut.
    char text[4096];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    std::fprintf(log, "[diagnostics] %s\n", text);
    std::fflush(log);
}

void diag_warn(const char* format, ...) {
    FILE* log = diag_session.log;
    // With stderr redirected, the write below already lands in the log, and writing here too would
    // show the warning twice.
    if (log && !diag_session.stderr_redirected) {
        va_list ap;
        va_start(ap, format);
        std::vfprintf(log, format, ap);
        va_end(ap);
        std::fflush(log);
    }
    // A second argument list is started because the first is used up once vfprintf has read it.
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fflush(stderr);
}

void diag_heartbeat(u64 frame, u64 cycles, u16 pc) {
    if (!diag_session.log) return;
    diag_session.last_frame = frame;
    diag_session.last_cycles = cycles;
    diag_session.last_pc = pc;
    // Logs frames 1, 300, 600 and so on, while the numbers above are stored on every call, so the
    // closing lines give the last frame and not the last one logged.
    if (frame == 1 || frame % 300 == 0)
        diag_log("heartbeat frame=%llu cycles=%llu pc=%04X", static_cast<unsigned long long>(frame),
                 static_cast<unsigned long long>(cycles), pc);
}

void diag_exit_code(int code) {
    // Keeps exit_handler from reporting a missing code; diag_open clears it again for a new
    // session.
    diag_session.exit_code_recorded = 1;
    diag_log("exit code=%d frame=%llu cycles=%llu pc=%04X", code,
             static_cast<unsigned long long>(diag_session.last_frame),
             static_cast<unsigned long long>(diag_session.last_cycles), diag_session.last_pc);
}

void diag_stop() {
    DiagSession& d = diag_session;
    if (!d.log) return;
    diag_log("diagnostics stopped frame=%llu cycles=%llu pc=%04X", static_cast<unsigned long long>(d.last_frame),
             static_cast<unsigned long long>(d.last_cycles), d.last_pc);
    // The abort handler goes first and its descriptor is forgotten before the file is closed,
    // since the number may be given to another file afterwards.
    sigaction(SIGABRT, &d.previous_abort, nullptr);
    d.crash_fd = -1;
    restore(stdout, &d.saved_stdout);
    restore(stderr, &d.saved_stderr);
    d.stdout_redirected = 0;
    d.stderr_redirected = 0;
    std::fclose(d.log);
    d.log = nullptr;
}

void* const* diag_wrap_host_callbacks(void* const* table) {
    DiagSession& d = diag_session;
    if (!table) return nullptr;
    // Copies all 36 slots, so the table must have that many. The original is also kept by pointer
    // and has to outlive the wrappers, which call through it. The returned copy is part of the
    // session record and is overwritten by the next call.
    std::memcpy(d.provider_copy, table, sizeof d.provider_copy);
    d.wrapped = table;
    log_enabled_mods(table);
    // An empty slot stays empty, so the launcher can still tell that the provider lacks the
    // function.
    if (table[kSlotToggle]) d.provider_copy[kSlotToggle] = reinterpret_cast<void*>(&feature_wrapper);
    if (table[kSlotCommit]) d.provider_copy[kSlotCommit] = reinterpret_cast<void*>(&play_wrapper);
    return d.provider_copy;
}
