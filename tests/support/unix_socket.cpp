// Unix socket addresses at paths of any length, for the rows that put a
// socket in a scratch folder.
#include "tests/support/unix_socket.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace kt {

// Fills a sockaddr_un from a path, reaching the file through a held folder descriptor when the
// path takes 108 bytes or more, and binds stream sockets with it; each early return leaves size_
// at 0, which ok() reports as failure.
UnixAddress::UnixAddress(const std::string& path) {
    address_.sun_family = AF_UNIX;
    if (path.empty() || path.find('\0') != std::string::npos) return;
    std::string name = path;
    if (path.size() >= sizeof address_.sun_path) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) return;
        const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
        folder_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder_ < 0) return;
        name = "/proc/self/fd/" + std::to_string(folder_) + path.substr(slash);
        // With folder_ 7 the prefix is 15 bytes, so the slash and last name may take 92 more,
        // leaving one for the terminator.
        if (name.size() >= sizeof address_.sun_path) return;
    }
    std::memcpy(address_.sun_path, name.c_str(), name.size() + 1);
    size_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
}

UnixAddress::~UnixAddress() {
    if (folder_ >= 0) close(folder_);
}

int bind_unix_socket(const std::string& path, bool listening) {
    // Stays alive across bind(), since its destructor closes the folder the address may go
    // through.
    const UnixAddress at(path);
    if (!at.ok()) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (bind(fd, at.get(), at.size()) != 0 || (listening && listen(fd, 8) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace kt
