// The capture log file. An existing log that cannot be read is left alone rather
// than replaced by this run's records alone, since it holds the counts of every
// earlier run.
#include "host/capture_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/file_io.h"
#include "core/ram_views.h"
#include "core/text_escape.h"
#include "host/diag.h"

namespace {

struct Reader {
    const char* path;
};

void report_skipped(void* ctx, u32 line, const char* why) {
    const Reader* r = static_cast<const Reader*>(ctx);
    diag_warn("capture-log %s:%u: %s; line dropped\n", text_escaped(r->path).c_str(), line, text_escaped(why).c_str());
}

// The whole file in a malloc'd buffer; false with a message when it exists but
// cannot be read. A missing file gives an empty buffer, and so does what is
// no file of the log's own (a pipe, a FIFO, a device, standard output by any
// of its names): the log goes there as this run's alone, as every other
// output does. Read through the walk: a regular file within the limit,
// never waiting on a FIFO, through no link another user placed.
bool read_existing(const char* path, char** text, size_t* length, char* reason, size_t reason_size) {
    *text = nullptr;
    *length = 0;
    if (!file_output_replaces(path)) return true;
    bool missing = false;
    char why[1024] = "";
    u8* bytes = file_read_whole(path, length, &missing, CYC_CAPTURE_LOG_LIMIT, why, sizeof why);
    if (bytes) {
        *text = reinterpret_cast<char*>(bytes);
        return true;
    }
    if (missing) return true;
    if (!why[0]) std::snprintf(why, sizeof why, "%s", std::strerror(errno));
    diag_warn("capture-log %s: cannot read the earlier log (%s); not rewritten\n", text_escaped(path).c_str(),
              text_escaped(why).c_str());
    std::snprintf(reason, reason_size, "the earlier log cannot be read (%s)", why);
    return false;
}

}  // namespace

long cyc_capture_log_write(const char* path, const char* program_name, char* why, size_t why_size) {
    if (!path || !cyc_capture_enabled()) {
        std::snprintf(why, why_size, "%s", path ? "capturing is off" : "no file named");
        return -1;
    }
    char* old = nullptr;
    size_t old_length = 0;
    if (!read_existing(path, &old, &old_length, why, why_size)) return -1;
    Reader r{path};
    if (old) cyc_capture_log_merge(old, old_length, report_skipped, &r);
    std::free(old);
    char* text = nullptr;
    size_t length = 0;
    const long lines = cyc_capture_log_format(program_name, &text, &length);
    if (lines < 0) {
        std::snprintf(why, why_size, "%s", std::strerror(ENOMEM));
        return -1;
    }
    if (length > CYC_CAPTURE_LOG_LIMIT) {
        // Written, it could never be read back: the earlier log is kept.
        diag_warn(
            "capture-log %s: the merged log would be %zu bytes, past the %llu this program reads; not "
            "rewritten\n",
            text_escaped(path).c_str(), length, static_cast<unsigned long long>(CYC_CAPTURE_LOG_LIMIT));
        std::snprintf(why, why_size, "the merged log would be past the %llu bytes this program reads",
                      static_cast<unsigned long long>(CYC_CAPTURE_LOG_LIMIT));
        std::free(text);
        return -1;
    }
    const bool ok =
        file_write_output(path, text, length, 0644 | FILE_LESS_UMASK | FILE_KEEP_OWN_MODE, why, why_size);
    std::free(text);
    return ok ? lines : -1;
}
