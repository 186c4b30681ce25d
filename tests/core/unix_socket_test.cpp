// The tests' unix socket address at paths of every length: a socket bound in
// a scratch folder that lies deeper than the kernel's 107 bytes is bound at
// that very path, and can be reached there.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "tests/support/scratch_dir.h"
#include "tests/support/unix_socket.h"

namespace {

// A folder under `top` whose path is `length` bytes long, made on the way.
std::string folder_of_length(const std::string& top, size_t length) {
    std::string path = top;
    while (path.size() + 2 <= length) {
        // Parts of up to 40 bytes, none leaving a single byte that no "/x" fits.
        const size_t left = length - path.size();
        const size_t part = left - 1 <= 40 ? left - 1 : (left - 41 == 1 ? 39 : 40);
        path += "/" + std::string(part, 'd');
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return "";
    }
    return path.size() == length ? path : "";
}

}  // namespace

// A socket bound at paths of 1 byte less than fits, as much as fits, one more
// and far more: each is a socket at that path, and a connection to the same
// path reaches it.
TEST(UnixAddress, BindsAndReachesASocketAtAPathOfAnyLength) {
    kt::ScratchDir tree;
    ASSERT_FALSE(tree.path().empty());
    const size_t fits = sizeof(sockaddr_un::sun_path) - 1;  // with its NUL
    for (const size_t length : {size_t(40), fits - 1, fits, fits + 1, size_t(300)}) {
        SCOPED_TRACE("a path of " + std::to_string(length) + " bytes");
        const std::string name = "/s";
        if (tree.path().size() + name.size() > length) continue;  // the scratch folder alone is longer
        const std::string folder = folder_of_length(tree.path(), length - name.size());
        ASSERT_FALSE(folder.empty());
        const std::string path = folder + name;
        ASSERT_EQ(path.size(), length);
        const int listener = kt::bind_unix_socket(path, true);
        ASSERT_GE(listener, 0);
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        const kt::UnixAddress at(path);
        ASSERT_TRUE(at.ok());
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(connect(client, at.get(), at.size()), 0);
        close(client);
        close(listener);
        unlink(path.c_str());
    }
}

// What no address can be made for: nothing, a bare name longer than fits (no
// folder to hold), a folder that is not there, a name with a NUL in it.
TEST(UnixAddress, NoAddressWhereNoneCanBeMade) {
    kt::ScratchDir tree;
    ASSERT_FALSE(tree.path().empty());
    const std::string deep = tree.path() + "/" + std::string(120, 'm') + "/s";
    for (const std::string& path :
         {std::string(), std::string(200, 'n'), deep, tree.path() + "/a" + std::string(1, '\0') + "b"}) {
        EXPECT_FALSE(kt::UnixAddress(path).ok()) << path.size() << " bytes";
        EXPECT_EQ(kt::bind_unix_socket(path, false), -1);
    }
}
