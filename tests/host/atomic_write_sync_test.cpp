// An atomic write syncs its temporary file before it takes the file's place:
// fsync is counted here, with the path each call synced (a call after would
// name the file itself). The temporary has no name where the file system
// allows ("FOLDER/#N (deleted)"), else a name beside the file's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/save_files.h"
#include "tests/host/host_rig.h"

namespace {

// The paths fsync was called on while a test looks; null otherwise.
std::vector<std::string>* synced = nullptr;

}  // namespace

// Every fsync of this program comes here first, then to the kernel.
extern "C" int fsync(int fd) {
    if (synced) {
        char path[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
        synced->push_back(n > 0 ? std::string(path, static_cast<size_t>(n)) : "?");
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

std::string real(const std::string& path) {
    char out[PATH_MAX];
    return realpath(path.c_str(), out) ? out : path;
}

TEST(HostAtomicWrite, TheTemporaryIsSyncedBeforeItTakesTheFilesPlace) {
    host_rig::ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("store").c_str(), 0755), 0);
    host_rig::write_bytes(dir.file("store/kept.ini"), {1});
    ASSERT_EQ(symlink("store/kept.ini", dir.file("kept-link.ini").c_str()), 0);
    struct Case {
        const char* what;
        bool (*write)(const char*, const void*, size_t);
        const char* path;    // written
        const char* target;  // replaced
    };
    const Case cases[] = {
        {"a new file",
         [](const char* path, const void* data, size_t size) { return cyc_write_file_atomic(path, data, size); },
         "save.bin", "save.bin"},
        {"keeping its mode, through a link",
         [](const char* path, const void* data, size_t size) {
             return cyc_write_file_atomic(path, data, size, 0600 | FILE_KEEP_OWN_MODE);
         },
         "kept-link.ini", "store/kept.ini"},
    };
    const std::string temporary = ".tmp-" + std::to_string(getpid()) + "-";
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        synced = &seen;
        const bool written = c.write(dir.file(c.path).c_str(), "new", 3);
        synced = nullptr;
        ASSERT_TRUE(written) << c.what;
        ASSERT_EQ(seen.size(), 1u) << c.what << ": the new bytes were not synced once";
        const std::string target = real(dir.file(c.target));
        const std::string unnamed = target.substr(0, target.rfind('/')) + "/#";
        EXPECT_TRUE(seen[0].rfind(target + temporary, 0) == 0 || seen[0].rfind(unnamed, 0) == 0)
            << c.what << ": synced " << seen[0] << ", not the temporary before it took the file's place";
        const std::vector<u8> back = host_rig::read_bytes(dir.file(c.target));
        EXPECT_EQ(std::string(back.begin(), back.end()), "new") << c.what;
    }
}

}  // namespace
