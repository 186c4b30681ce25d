// The tests' one whole-file reader, at its edges: nothing to open, an empty
// file, one byte, text without a final line feed, a file at a block's edge
// and past it, a folder, and a FIFO whose writer sends its bytes in pieces.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace {

std::vector<u8> pattern(size_t size) {
    std::vector<u8> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<u8>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

bool write_all(int fd, const u8* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void put(const std::string& path, const std::vector<u8>& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_TRUE(write_all(fd, bytes.data(), bytes.size())) << path;
    close(fd);
}

TEST(ReadFile, TakesEveryByteOfAFileWhateverItsSize) {
    const kt::ScratchDir dir;
    const struct {
        const char* name;
        std::vector<u8> bytes;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0x5A}},
        {"text without a final line feed", {'a', 'b', '\n', 'c'}},
        {"a NUL inside", {'a', 0, 'b'}},
        {"one block", pattern(65536)},
        {"a block and a byte", pattern(65537)},
        {"several blocks and a part", pattern(3 * 65536 + 1234)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path() + "/f";
        put(path, c.bytes);
        EXPECT_EQ(kt::read_file(path), c.bytes);
        EXPECT_EQ(kt::read_text(path), std::string(c.bytes.begin(), c.bytes.end()));
    }
    EXPECT_TRUE(kt::read_file(dir.path() + "/none").empty()) << "nothing to open";
    EXPECT_TRUE(kt::read_file(dir.path()).empty()) << "a folder";
}

void woken(int) {}

// The writer sends its bytes in pieces with pauses between them and then
// closes: the read goes on to the end, not to the first piece. A writer that
// never opens its end would leave the reader's open waiting: an alarm ends
// that wait after two minutes, and the read then comes back short.
TEST(ReadFile, ReadsAFifoToItsEnd) {
    const kt::ScratchDir dir;
    const std::string fifo = dir.path() + "/p";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<u8> bytes = pattern(70000);
    const pid_t writer = kt::start_child();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) _exit(1);
        bool ok = true;
        for (size_t at = 0; ok && at < bytes.size(); at += 30000) {
            ok = write_all(fd, bytes.data() + at, std::min<size_t>(30000, bytes.size() - at));
            usleep(20000);
        }
        close(fd);
        _exit(ok ? 0 : 1);
    }
    struct sigaction wake = {}, old = {};
    wake.sa_handler = woken;  // no SA_RESTART: the open returns EINTR
    ASSERT_EQ(sigaction(SIGALRM, &wake, &old), 0);
    alarm(120);
    EXPECT_EQ(kt::read_file(fifo), bytes);
    alarm(0);
    sigaction(SIGALRM, &old, nullptr);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
