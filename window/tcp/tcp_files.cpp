// The control port's files: the checks a path passes before a command writes
// or reads it, and the write through the writer of kept files (a temporary
// name, fsync, rename; a link followed only where no other user can have
// placed it; the file the writer's own). Reads of save states go through the slots' reader, which takes
// the header before the rest.
#include "window/tcp/tcp_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/bounded.h"
#include "core/file_io.h"
#include "menu/state_slots.h"

static_assert(TCP_FILE_LIMIT == STATE_FILE_LIMIT, "a state the port reads is one a slot could hold");

bool tcp_file_write_target(const char* path, bool* folder, char* message, size_t message_size) {
    *folder = false;
    if (std::strlen(path) >= TCP_FILE_PATH_SIZE) {
        cyc_copy_text(message, message_size, "cannot write the file");
        return false;
    }
    FileTarget t;
    char why[TCP_FILE_MESSAGE_SIZE] = "";
    if (!file_target_find(path, &t, why, sizeof why)) {
        if (t.link_refused || errno == EISDIR) {
            *folder = !t.link_refused;
            cyc_copy_text(message, message_size, t.link_refused ? why : "not a regular file");
            return false;
        }
        return true;  // a folder that is missing fails at the write
    }
    close(t.folder_fd);
    // A regular file, or a new one (also at the target of the player's own
    // link that leads nowhere yet).
    if (t.exists && !S_ISREG(t.st.st_mode)) {
        *folder = S_ISDIR(t.st.st_mode);
        cyc_copy_text(message, message_size, "not a regular file");
        return false;
    }
    return true;
}

bool tcp_file_read_target(const char* path, char* message, size_t message_size) {
    struct stat st;
    char why[TCP_FILE_MESSAGE_SIZE] = "";
    const int fd = file_open_kept(path, TCP_FILE_LIMIT, &st, why, sizeof why);
    if (fd < 0) {
        const char* text = errno == ENOENT             ? "no save state there"
                           : errno == EFBIG            ? "larger than 64 MiB: no save state"
                           : errno == EISDIR           ? "cannot read the save state file"
                           : errno == EINVAL           ? "not a regular file"
                           : errno == EACCES && why[0] ? why
                                                       : "cannot read the save state file";
        cyc_copy_text(message, message_size, text);
        return false;
    }
    close(fd);
    if (st.st_size <= 0) {
        cyc_copy_text(message, message_size, "cannot read the save state file");
        return false;
    }
    return true;
}

bool tcp_file_write(const char* path, const void* data, size_t size) {
    return cyc_write_file_atomic(path, data, size, 0600 | FILE_KEEP_OWN_MODE);
}
