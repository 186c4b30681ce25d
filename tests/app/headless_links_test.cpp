// The headless outputs and links: the player's own link that leads nowhere yet
// is followed (the file is made at its target, and the link stays), and a link
// another user put in a folder shared with the player's group is refused at
// set-up, the file behind it as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"
#include "tests/support/other_user.h"

namespace {

using host_rig::run_main;
using host_rig::RunResult;

class HeadlessLinks : public host_rig::LoopingCartridge {};

bool is_link(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST_F(HeadlessLinks, OwnDanglingLinkIsFollowed) {
    const std::string store = dir_.file("store");
    ASSERT_EQ(mkdir(store.c_str(), 0700), 0);
    const std::vector<std::vector<std::string>> cases = {{"--state-frame", "1", "--state-out"}, {"--screenshot"}};
    for (const std::vector<std::string>& option : cases) {
        const std::string name = option.back().substr(2);
        const std::string link = dir_.file(name), target = store + "/" + name;
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        std::vector<std::string> args = {rom_, "--frames", "2"};
        args.insert(args.end(), option.begin(), option.end());
        args.push_back(link);
        const RunResult r = run_main(args);
        EXPECT_EQ(r.code, 0) << name << ": " << r.err;
        EXPECT_TRUE(is_link(link)) << name << ": the player's link was replaced";
        EXPECT_GT(host_rig::read_bytes(target).size(), 0u) << name << ": no file at the link's target";
    }
}

// Run where no folder above the shared one is open to others (relative to a
// working folder of the test's own), so that only the shared folder's group
// bit tells the link apart from one the player could have made.
TEST_F(HeadlessLinks, AnotherUsersLinkInAGroupFolderIsRefused) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    const std::string secret = dir_.file("private/secret");
    ASSERT_EQ(mkdir(dir_.file("private").c_str(), 0700), 0);
    host_rig::write_bytes(secret, {'P', 'R', 'I', 'V', 'A', 'T', 'E'});
    // The other user's own folder, shared with the player's group.
    const std::string shared = dir_.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chown(shared.c_str(), other.uid, getegid()), 0);
    ASSERT_EQ(chmod(shared.c_str(), 02775), 0);
    ASSERT_TRUE(kt::as_user(other, [&] { return symlink("../private/secret", (shared + "/ring.txt").c_str()) == 0; }));

    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    const RunResult r = run_main({rom_, "--frames", "2", "--ring-out", "shared/ring.txt"});
    ASSERT_EQ(chdir(before), 0);
    EXPECT_EQ(r.code, 2);
    // The refusal names the link and whose it is; the rule's own words are
    // the file layer's.
    const std::string said = "cannot write shared/ring.txt: shared/ring.txt is a link of another user (user " +
                             std::to_string(other.uid) + ")";
    EXPECT_EQ(r.err.rfind(said, 0), 0u) << r.err;
    const std::string tail = "; not followed\n";
    EXPECT_TRUE(r.err.size() > said.size() + tail.size() &&
                r.err.compare(r.err.size() - tail.size(), tail.size(), tail) == 0)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    const std::vector<u8> kept = host_rig::read_bytes(secret);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "PRIVATE") << "the dump went through the other user's link";
    EXPECT_TRUE(is_link(shared + "/ring.txt"));
}

}  // namespace
