// A unix socket's address at a file's path however long the path is: the
// kernel takes at most 107 bytes of it, and a clone's scratch folders can lie
// deeper than that.
#pragma once
#include <sys/socket.h>
#include <sys/un.h>

#include <string>

namespace kt {

// The address of `path` for bind or connect. Where the path does not fit,
// its folder is held open for the address's life and the address names the
// file through /proc/self/fd/N (N the held folder), which the kernel follows
// as it would the path. ok() is false where no address can be made (an empty
// path, a folder that cannot be opened, a last name too long even so).
class UnixAddress {
public:
    explicit UnixAddress(const std::string& path);
    ~UnixAddress();
    UnixAddress(const UnixAddress&) = delete;
    UnixAddress& operator=(const UnixAddress&) = delete;
    bool ok() const { return size_ > 0; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
    socklen_t size() const { return size_; }

private:
    sockaddr_un address_ = {};
    socklen_t size_ = 0;
    int folder_ = -1;
};

// A socket bound at `path` (listening where `listening`), close-on-exec; -1
// where none can be had.
int bind_unix_socket(const std::string& path, bool listening);

}  // namespace kt
