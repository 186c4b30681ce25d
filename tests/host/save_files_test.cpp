// Atomic writes, battery saves and the same-file check: a failed write never
// touches the previous file, a save of the wrong length is never imported, and
// no save path may name the content image.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/loader.h"
#include "core/machine.h"
#include "host/save_files.h"
#include "tests/host/host_rig.h"
#include "tests/support/child_start.h"
#include "tests/support/other_user.h"

namespace {

using host_rig::ScratchDir;

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
    return names;
}

TEST(HostAtomicWrite, ReplacesTheFileWithMode0600) {
    ScratchDir dir;
    std::string target = dir.file("save.bin");
    host_rig::write_bytes(target, std::vector<u8>(10, 1));
    const char data[] = "new contents";
    ASSERT_TRUE(cyc_write_file_atomic(target.c_str(), data, sizeof data));
    std::vector<u8> back = host_rig::read_bytes(target);
    EXPECT_EQ(std::string(back.begin(), back.end()), std::string(data, sizeof data));
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(names_in(dir.path()).size(), 1u) << "a temporary file was left behind";
}

TEST(HostAtomicWrite, FailedWriteLeavesTheOldFileAndNoTemporary) {
    ScratchDir dir;
    std::string target = dir.file("save.bin");
    std::vector<u8> old(100, 0x11);
    host_rig::write_bytes(target, old);
    // A file-size limit makes the write itself fail part way (as a full disk
    // would); run in a child so the limit stays there.
    pid_t pid = kt::start_child();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<u8> big(65536, 0x22);
        _exit(cyc_write_file_atomic(target.c_str(), big.data(), big.size()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";
    EXPECT_EQ(host_rig::read_bytes(target), old);
    EXPECT_EQ(names_in(dir.path()).size(), 1u) << "a temporary file was left behind";
}

TEST(HostAtomicWrite, FailedRenameRemovesTheTemporary) {
    ScratchDir dir;
    std::string target = dir.file("occupied");
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    host_rig::write_bytes(target + "/inside", {1});
    EXPECT_FALSE(cyc_write_file_atomic(target.c_str(), "x", 1));
    EXPECT_EQ(names_in(dir.path()).size(), 1u);
}

TEST(HostAtomicWrite, HundredLeftoversOfThisProcessMakeItFail) {
    ScratchDir dir;
    std::string target = dir.file("save.bin");
    std::vector<u8> old(16, 0x33);
    host_rig::write_bytes(target, old);
    // A leftover of another process must not get in the way.
    host_rig::write_bytes(target + ".tmp-" + std::to_string(getpid() + 1) + "-0", {9});
    ASSERT_TRUE(cyc_write_file_atomic(target.c_str(), "ok", 2));
    host_rig::write_bytes(target, old);

    for (int n = 0; n < 99; ++n)
        host_rig::write_bytes(target + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(n), {7});
    // Attempt 99 is still free: the write succeeds.
    ASSERT_TRUE(cyc_write_file_atomic(target.c_str(), "ok", 2));
    host_rig::write_bytes(target, old);
    host_rig::write_bytes(target + ".tmp-" + std::to_string(getpid()) + "-99", {7});
    EXPECT_FALSE(cyc_write_file_atomic(target.c_str(), "new", 3));
    EXPECT_EQ(host_rig::read_bytes(target), old);
    EXPECT_EQ(host_rig::read_bytes(target + ".tmp-" + std::to_string(getpid()) + "-42"), std::vector<u8>{7});
}

// For a file the user keeps: a link stays a link and its target takes the
// bytes (also a target that does not exist yet), and the file keeps its mode.
TEST(HostAtomicWrite, KeepingWritesThroughLinksWithTheFilesMode) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("store").c_str(), 0755), 0);
    struct Case {
        const char* name;    // what the write is given
        const char* target;  // where the bytes must land
        const char* link;    // the link from name to target, or null
        mode_t mode;         // the target's mode before (0: no target yet)
        mode_t mode_after;
    };
    const Case cases[] = {
        {"plain.ini", "plain.ini", nullptr, 0644, 0644},
        {"shared.ini", "shared.ini", nullptr, 0664, 0664},
        {"new.ini", "new.ini", nullptr, 0, 0600},
        {"linked.ini", "store/linked.ini", "store/linked.ini", 0640, 0640},
        {"dangling.ini", "store/dangling.ini", "store/dangling.ini", 0, 0600},
        {"chain.ini", "store/linked.ini", "linked.ini", 0640, 0640},
    };
    for (const Case& c : cases) {
        const std::string target = dir.file(c.target);
        if (c.mode) {
            host_rig::write_bytes(target, {1, 2, 3});
            ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        }
        if (c.link) {
            ASSERT_EQ(symlink(c.link, dir.file(c.name).c_str()), 0);
        }
        ASSERT_TRUE(cyc_write_file_atomic(dir.file(c.name).c_str(), "kept", 4, 0600 | FILE_KEEP_OWN_MODE)) << c.name;
        EXPECT_EQ(host_rig::read_bytes(target), (std::vector<u8>{'k', 'e', 'p', 't'})) << c.name;
        struct stat st;
        ASSERT_EQ(lstat(dir.file(c.name).c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.link != nullptr) << c.name;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode_after) << c.name;
    }
    EXPECT_EQ(names_in(dir.file("store")).size(), 2u) << "a temporary file was left behind";
}

// Loads a cartridge with 8 KB of battery-backed program RAM.
void load_battery_cart() {
    std::vector<u8> image = host_rig::looping_image(host_rig::battery_spec());
    ASSERT_TRUE(cart_load_image(image.data(), image.size()));
    ASSERT_EQ(cyc_battery_size(0), 8192u);
    ASSERT_EQ(cyc_battery_size(1), 0u);
}

TEST(HostBatterySave, WrongLengthIsRefusedAndNothingImported) {
    load_battery_cart();
    ScratchDir dir;
    std::string path = dir.file("game.sav");
    for (size_t size : {size_t{8191}, size_t{8193}, size_t{0}}) {
        std::memset(cyc_cart.prg_ram, 0xA5, 8192);
        host_rig::write_bytes(path, std::vector<u8>(size, 0x3C));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(battery_save_load(path.c_str(), 0)) << size;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "invalid save " + path + ": expected exactly 8192 bytes\n");
        for (int i = 0; i < 8192; ++i) ASSERT_EQ(cyc_cart.prg_ram[i], 0xA5) << "byte " << i << " of size " << size;
    }
    host_rig::write_bytes(path, std::vector<u8>(8192, 0x3C));
    EXPECT_TRUE(battery_save_load(path.c_str(), 0));
    EXPECT_EQ(cyc_cart.prg_ram[0], 0x3C);
    EXPECT_EQ(cyc_cart.prg_ram[8191], 0x3C);
}

// A save path that names no regular file (a folder, a FIFO no writer opens,
// which must not hold the start, a device) or a file whose read fails holds
// no save: refused at once with the reason, not as a file of the wrong length,
// and nothing imported.
TEST(HostBatterySave, NoRegularFileIsRefusedWithItsReason) {
    load_battery_cart();
    ScratchDir dir;
    struct Case {
        const char* name;
        int (*make)(const char* path);  // null: the name is a path of its own
        std::string reason;
    };
    const Case cases[] = {
        {"folder", [](const char* p) { return mkdir(p, 0755); }, std::strerror(EISDIR)},
        {"fifo", [](const char* p) { return mkfifo(p, 0600); }, "not a regular file"},
        {"/dev/zero", nullptr, "not a regular file"},
        // A regular file whose first read fails (nothing is mapped at address 0).
        {"/proc/self/mem", nullptr, std::strerror(EIO)},
    };
    for (const Case& c : cases) {
        const std::string path = c.make ? dir.file(c.name) : c.name;
        if (c.make) {
            ASSERT_EQ(c.make(path.c_str()), 0) << c.name;
        }
        std::memset(cyc_cart.prg_ram, 0xA5, 8192);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(battery_save_load(path.c_str(), 0)) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read save " + path + ": " + c.reason + "\n");
        EXPECT_EQ(cyc_cart.prg_ram[0], 0xA5) << c.name;
    }
    // A file that cannot be opened says why.
    const std::string locked = dir.file("locked.sav");
    host_rig::write_bytes(locked, std::vector<u8>(8192, 0x3C));
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    kt::OtherUser other;
    std::string no_other;
    if (!kt::other_user(&other, &no_other) && geteuid() == 0) GTEST_SKIP() << no_other;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string expected = "cannot read save " + locked + ": " + std::strerror(EACCES) + "\n";
    const auto refused = [&] {
        std::memset(cyc_cart.prg_ram, 0xA5, 8192);
        testing::internal::CaptureStderr();
        const bool loaded = battery_save_load(locked.c_str(), 0);
        return !loaded && testing::internal::GetCapturedStderr() == expected && cyc_cart.prg_ram[0] == 0xA5;
    };
    EXPECT_TRUE(geteuid() == 0 ? kt::as_user(other, refused) : refused());
}

TEST(HostBatterySave, MissingFileIsFineAndWriteCreatesIt) {
    load_battery_cart();
    ScratchDir dir;
    std::string path = dir.file("new.sav");
    EXPECT_TRUE(battery_save_load(path.c_str(), 0));
    std::memset(cyc_cart.prg_ram, 0x77, 8192);
    ASSERT_TRUE(battery_save_write(path.c_str(), 0));
    EXPECT_EQ(host_rig::read_bytes(path), std::vector<u8>(8192, 0x77));
}

// The player's save is written through their link (also one whose file is not
// there yet) and is, like any saved file, mode 0600 and this user's, whatever
// mode or owner stood there before (another user's file at the name is not
// handed back to that user); another user's link in a shared folder is not
// followed and its target is left as it was.
TEST(HostBatterySave, ThroughThePlayersLinkAs0600OfThisUser) {
    load_battery_cart();
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("sync").c_str(), 0755), 0);
    kt::OtherUser other;
    std::string no_other;
    const bool have_other = kt::other_user(&other, &no_other);
    const std::vector<u8> old(8192, 0x11);
    struct Case {
        const char* name;    // the save path
        const char* link;    // its link, or null
        const char* target;  // the file written, or null: refused
        mode_t mode;         // the target's mode before (0: no target)
        bool theirs;         // the target belongs to the other user before
    };
    const Case cases[] = {
        {"game.sav", "sync/real.sav", "sync/real.sav", 0640, false},
        {"dangling.sav", "sync/new.sav", "sync/new.sav", 0, false},
        {"chain.sav", "game.sav", "sync/real.sav", 0640, false},
        {"theirs.sav", nullptr, "theirs.sav", 0666, true},
    };
    for (const Case& c : cases) {
        if (c.theirs && !have_other) {
            std::printf("%s: %s\n", c.name, no_other.c_str());
            continue;
        }
        const std::string path = dir.file(c.name);
        const std::string target = dir.file(c.target);
        if (c.mode) {
            host_rig::write_bytes(target, old);
            ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
            if (c.theirs) {
                ASSERT_EQ(chown(target.c_str(), other.uid, other.gid), 0);
            }
        }
        if (c.link) {
            ASSERT_EQ(symlink(c.link, path.c_str()), 0);
        }
        std::memset(cyc_cart.prg_ram, 0x77, 8192);
        ASSERT_TRUE(battery_save_write(path.c_str(), 0)) << c.name;
        EXPECT_EQ(host_rig::read_bytes(target), std::vector<u8>(8192, 0x77)) << c.name;
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.link != nullptr) << c.name << ": the link was replaced";
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << c.name;
        EXPECT_EQ(st.st_uid, geteuid()) << c.name;
        EXPECT_EQ(st.st_gid, getegid()) << c.name;
    }
    EXPECT_EQ(names_in(dir.file("sync")).size(), 2u) << "a temporary file was left";

    if (!have_other) GTEST_SKIP() << no_other;
    const std::string shared = dir.file("shared");
    ASSERT_TRUE(kt::make_shared_folder(shared));
    const std::string notes = dir.file("notes.sav");
    host_rig::write_bytes(notes, old);
    const std::string planted = shared + "/game.sav";
    ASSERT_TRUE(kt::as_user(other, [&] { return symlink(notes.c_str(), planted.c_str()) == 0; }));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(battery_save_write(planted.c_str(), 0));
    // The line says that the earlier file stays and which rule refused.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot write save " + planted + "; previous file retained: " + planted +
                  " is a link of another user (user " + std::to_string(other.uid) +
                  "), who is neither root nor the owner of its folder; not followed\n");
    EXPECT_EQ(host_rig::read_bytes(notes), old);
    EXPECT_EQ(names_in(shared), std::vector<std::string>{"game.sav"});
    // The same link of this user's own is followed.
    ASSERT_EQ(unlink(planted.c_str()), 0);
    ASSERT_EQ(symlink(notes.c_str(), planted.c_str()), 0);
    EXPECT_TRUE(battery_save_write(planted.c_str(), 0));
    EXPECT_EQ(host_rig::read_bytes(notes), std::vector<u8>(8192, 0x77));
}

TEST(HostBatterySave, RegionWithoutStorageAndUnwritablePath) {
    load_battery_cart();
    ScratchDir dir;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(battery_save_load(dir.file("d.sav").c_str(), 1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "save region 1 has no nonvolatile storage\n");

    std::string nowhere = dir.file("missing/game.sav");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(battery_save_write(nowhere.c_str(), 0));
    // No earlier file is there to keep.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot write save " + nowhere + "; there was no previous file: " + std::strerror(ENOENT) + "\n");
}

// A write the system cuts short (past a file-size limit, as a full disk
// would) says the system's reason after the line, and the earlier save stays.
TEST(HostBatterySave, AFailedWriteSaysTheSystemsReason) {
    load_battery_cart();
    ScratchDir dir;
    const std::string path = dir.file("game.sav"), err = dir.file("err.txt");
    const std::vector<u8> old(8192, 0x11);
    host_rig::write_bytes(path, old);
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {4096, 4096};
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (e < 0 || dup2(e, 2) != 2 || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        _exit(battery_save_write(path.c_str(), 0) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success, or the child could not set up";
    EXPECT_EQ(kt::read_text(err),
              "cannot write save " + path + "; previous file retained: " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(host_rig::read_bytes(path), old);
}

TEST(HostPaths, SameFileRules) {
    ScratchDir dir;
    std::string a = dir.file("a.nes");
    host_rig::write_bytes(a, {1});
    host_rig::write_bytes(dir.file("b.nes"), {1});
    ASSERT_EQ(symlink(a.c_str(), dir.file("link.nes").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    struct Case {
        std::string x, y;
        bool differ;
    };
    const Case cases[] = {
        {a, a, false},
        {a, dir.path() + "/./a.nes", false},
        {a, dir.path() + "/sub/../a.nes", false},
        {a, dir.file("link.nes"), false},
        {a, dir.file("b.nes"), true},
        {a, dir.file("not-yet.sav"), true},
        {dir.file("not-yet.sav"), dir.path() + "/sub/../not-yet.sav", false},
        {a, dir.file("no-such-folder/a.sav"), false},
        {a, "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(paths_differ(c.x.c_str(), c.y.c_str()), c.differ) << c.x << " vs " << c.y;

    // A relative name and the same name under the current folder.
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_FALSE(paths_differ("a.nes", a.c_str()));
    EXPECT_FALSE(paths_differ("a.nes", "./a.nes"));
    EXPECT_TRUE(paths_differ("a.nes", "new.sav"));
    ASSERT_EQ(chdir(cwd), 0);
}

TEST(HostPaths, DefaultSavePathBesideTheExecutable) {
    char folder[1024];
    ASSERT_TRUE(host_exe_folder(folder, sizeof folder));
    // The saves folder is made beside the executable: a build tree of another
    // user's takes none from this one.
    if (access(folder, W_OK) != 0 && access((std::string(folder) + "/saves").c_str(), F_OK) != 0)
        GTEST_SKIP() << folder << " takes no new folder from this user";
    struct Case {
        const char* content;
        const char* ext;
        const char* name;
    };
    const Case cases[] = {
        {"/roms/game.nes", "sav", "game.sav"},
        {"roms.v2/game", "sav", "game.sav"},
        {"C:\\roms\\quest.fds", "fdssave", "quest.fdssave"},
        {"a.b.c", "sav", "a.b.sav"},
    };
    for (const Case& c : cases) {
        char out[BATTERY_PATH_CAP];
        ASSERT_TRUE(battery_save_default_path(c.content, c.ext, out)) << c.content;
        EXPECT_EQ(std::string(out), std::string(folder) + "/saves/" + c.name);
    }
    struct stat st;
    EXPECT_EQ(stat((std::string(folder) + "/saves").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // A name that does not fit is refused, never cut.
    std::string long_name(1100, 'x');
    char out[BATTERY_PATH_CAP];
    EXPECT_FALSE(battery_save_default_path(long_name.c_str(), "sav", out));
}

TEST(HostPaths, ExecutableFolderIsRefusedRatherThanCut) {
    char folder[1024];
    ASSERT_TRUE(host_exe_folder(folder, sizeof folder));
    size_t len = std::strlen(folder);
    ASSERT_GT(len, 1u);
    char small[1024];
    EXPECT_FALSE(host_exe_folder(small, len));
    EXPECT_TRUE(host_exe_folder(small, len + 1));
    EXPECT_STREQ(small, folder);
}

TEST(HostPaths, ReadWholeFile) {
    ScratchDir dir;
    size_t size = 99;
    bool missing = false;
    EXPECT_EQ(file_read_whole(dir.file("none").c_str(), &size, &missing), nullptr);
    EXPECT_TRUE(missing);
    host_rig::write_bytes(dir.file("empty"), {});
    u8* empty = file_read_whole(dir.file("empty").c_str(), &size, &missing);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(missing);
    std::free(empty);
    host_rig::write_bytes(dir.file("three"), {1, 2, 3});
    u8* three = file_read_whole(dir.file("three").c_str(), &size, &missing);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(three[2], 3);
    std::free(three);
    // A folder opens but cannot be read whole.
    EXPECT_EQ(file_read_whole(dir.path().c_str(), &size, &missing), nullptr);
    EXPECT_FALSE(missing);
}

}  // namespace
