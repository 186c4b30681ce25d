// config.ini through a link another user planted in a folder every user may
// write to: the game neither reads the file the link names, nor sets it aside
// beside it, nor writes it; it says why and leaves every file as it was. The
// other user is real: a child process dropped to nobody makes the link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/each_player.h"
#include "tests/support/other_user.h"
#include "tests/window/game_window_rig.h"
#include "tests/window/other_clients.h"
#include "window/settings.h"
#include "window/window.h"
#include "window/window_entry.h"

namespace {

// The owner's private file: a settings line the game would take, and bytes no
// settings file holds (so that a write would first set it aside).
const char kPrivate[] = "[Audio]\nVolume = 13\nkey material \x01\x02\x03\n";

struct Planted {
    std::string link, private_folder, private_file;
};

// The owner's file in a private folder, and another user's link to it in a
// shared folder (sticky, others may write).
bool plant(const window_rig::Scratch& s, const kt::OtherUser& other, Planted* p) {
    p->private_folder = s.file("private");
    p->private_file = p->private_folder + "/secret.ini";
    p->link = s.file("shared/config.ini");
    if (mkdir(p->private_folder.c_str(), 0700) != 0) return false;
    window_rig::write_text(p->private_file, kPrivate);
    if (chmod(p->private_file.c_str(), 0600) != 0 || !kt::make_shared_folder(s.file("shared"))) return false;
    const std::string target = p->private_file, link = p->link;
    return kt::as_user(other, [&] { return symlink(target.c_str(), link.c_str()) == 0; });
}

void expect_untouched(const Planted& p, uid_t link_owner) {
    EXPECT_EQ(window_rig::read_text(p.private_file), kPrivate);
    EXPECT_EQ(window_rig::names_in(p.private_folder), std::vector<std::string>{"secret.ini"})
        << "a .bad or temporary was made";
    struct stat st;
    ASSERT_EQ(lstat(p.link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    EXPECT_EQ(st.st_uid, link_owner);
}

// Another user, and the owner's file with that user's link to it.
class ConfigIniOtherUser : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
        ASSERT_TRUE(plant(s, other, &p));
    }
    kt::OtherUser other;
    window_rig::Scratch s;
    Planted p;
};

}  // namespace

// Read, set aside and written in this process: each step refuses the link.
TEST_F(ConfigIniOtherUser, ALinkOfAnotherUserIsNeitherReadNorWritten) {
    RuntimeSettings settings;
    runtime_settings_reset(&settings);
    char reason[1024] = "";  // as large as the game's own
    errno = 0;
    EXPECT_FALSE(config_ini_read(&settings, p.link.c_str(), stderr, nullptr, reason, sizeof reason));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(std::string(reason), p.link + " is a link of another user (user " + std::to_string(other.uid) +
                                       "), who is neither root nor the owner of its folder; not followed");
    EXPECT_EQ(settings.Volume, 100) << "the private file was read";
    EXPECT_FALSE(config_ini_write(&settings, p.link.c_str(), nullptr));
    expect_untouched(p, other.uid);
}

// The other user swaps, over and over, a settings file of its own with that
// link: 100 reads, each among the swaps, take its file or refuse the link,
// and none reads the owner's file, however the swaps and the reads fall.
TEST_F(ConfigIniOtherUser, AFileSwappedWithTheLinkNeverGivesTheOwnersFile) {
    const std::string plain = s.file("shared/plain.ini");
    ASSERT_TRUE(kt::as_user(other, [&] {
        FILE* f = std::fopen(plain.c_str(), "w");
        const bool written = f && std::fputs("[Audio]\nVolume = 50\n", f) >= 0;
        return f && std::fclose(f) == 0 && written;
    }));
    other_clients::Swapper swapper(other, p.link, plain);
    ASSERT_TRUE(swapper.swapping()) << "the other user's swaps did not begin";
    int theirs = 0, refused = 0;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(swapper.swapping()) << "the swaps stopped";  // each read falls among swaps
        RuntimeSettings settings;
        runtime_settings_reset(&settings);
        char reason[256] = "";
        const bool read = config_ini_read(&settings, p.link.c_str(), nullptr, nullptr, reason, sizeof reason);
        EXPECT_NE(settings.Volume, 13) << "read " << i << " took the owner's file";
        (read && settings.Volume == 50 ? theirs : refused)++;
    }
    std::printf("%d read the other user's file, %d refused the link\n", theirs, refused);
    EXPECT_EQ(window_rig::read_text(p.private_file), kPrivate);
}

// A run of the game named that link with --config: it says so, plays on the
// defaults and leaves the link and the owner's file alone.
TEST_F(ConfigIniOtherUser, TheGameLeavesTheLinkAndTheOwnersFileAlone) {
    const window_rig::GameRun r =
        window_rig::run_game(s, {"--hidden", "--config", p.link, "--no-save", "--uncapped", "--exit-after", "10"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(
        r.err.find(
            "cannot read the settings file " + p.link + ": " + p.link + " is a link of another user (user " +
            std::to_string(other.uid) +
            "), who is neither root nor the owner of its folder; not followed (left as it is; not saved this run)\n"),
        std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("cannot write the settings file"), std::string::npos) << r.err;
    expect_untouched(p, other.uid);
}

// Another user's config.ini in a folder only an entry's owner may change
// (sticky, as /tmp is), named with --config: the game reads it, and at the
// save the ordinary player is refused with the reason, which names the file's
// owner, and the file stays theirs as it was; root may replace it, and does.
TEST(ConfigIniOtherUsersFile, ASaveOverItInAStickyFolderSaysWhose) {
    kt::OtherUser other;
    std::string no_other;
    if (!kt::other_user(&other, &no_other)) GTEST_SKIP() << no_other;
    const char theirs[] = "[Audio]\nVolume = 40\n";
    kt::as_each_player(
        [&](const kt::Player&, const std::string& dir) {
            const std::string shared = dir + "/shared", path = shared + "/config.ini";
            if (!kt::make_shared_folder(shared)) return std::string("no shared folder");
            const bool made = kt::as_user(other, [&] {
                FILE* f = std::fopen(path.c_str(), "w");
                const bool written = f && std::fputs(theirs, f) >= 0;
                return f && std::fclose(f) == 0 && written && chmod(path.c_str(), 0644) == 0;
            });
            return made ? std::string() : std::string("the other user's file was not made");
        },
        [&](const kt::Player& player, const std::string& dir) {
            const std::string path = dir + "/shared/config.ini", err = dir + "/err.txt";
            window_options_reset();
            if (window_parse_option("--config", path.c_str()) != 0) return std::string("--config refused");
            runtime_settings.Volume = 41;
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int was = dup(2);
            if (e < 0 || was < 0) return std::string("cannot set up");
            std::fflush(nullptr);
            dup2(e, 2);
            const bool saved = window_save_config();
            std::fflush(nullptr);
            dup2(was, 2);
            close(e);
            const std::string said = window_rig::read_text(err);
            struct stat st;
            if (stat(path.c_str(), &st) != 0) return std::string("the file is gone");
            if (player.kind == kt::PlayerKind::Root)
                return saved && said.empty() && st.st_uid == 0 ? std::string() : "root did not replace it: " + said;
            if (saved) return std::string("saved over the other user's file");
            const std::string line = "cannot write the settings file " + path + ": " + path +
                                     " belongs to another user (user " + std::to_string(other.uid) +
                                     ") in a folder only they may change\n";
            if (said != line) return "said: " + said;
            if (st.st_uid != other.uid || window_rig::read_text(path) != theirs)
                return std::string("the other user's file was changed");
            return std::string();
        });
}
