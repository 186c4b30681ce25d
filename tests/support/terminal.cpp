// A pseudo-terminal held raw for a test.
#include "tests/support/terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace kt {

Terminal::Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (!name) return;
    path_ = name;
    side_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode;
    if (side_ < 0 || tcgetattr(side_, &mode) != 0) return;
    cfmakeraw(&mode);
    if (tcsetattr(side_, TCSANOW, &mode) != 0) return;
    fcntl(master_, F_SETFL, O_NONBLOCK);
    ready_ = true;
}

Terminal::~Terminal() {
    if (side_ >= 0) close(side_);
    if (master_ >= 0) close(master_);
}

void Terminal::read_into(std::string* text) {
    char chunk[4096];
    ssize_t n;
    while (master_ >= 0 && (n = read(master_, chunk, sizeof chunk)) > 0) text->append(chunk, static_cast<size_t>(n));
}

void Terminal::drain() {
    char chunk[65536];
    while (master_ >= 0 && read(master_, chunk, sizeof chunk) > 0) {}
}

}  // namespace kt
