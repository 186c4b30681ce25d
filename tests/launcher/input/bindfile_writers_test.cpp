// Every binding-file writer replaces its file whole and safely: a write that
// fails midway leaves the old bytes and no temporary file, a file that exists
// but cannot be read is never rewritten, a symbolic link is written through and
// the file keeps its permission bits; another user's link in a shared folder is
// neither read nor written through.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <functional>
#include <string>

#include "core/file_io.h"
#include "launcher/input/binds_io.h"
#include "launcher/input/files/ctrl_keybinds.h"
#include "launcher/input/files/gb_prefs.h"
#include "launcher/input/files/genesis_binds.h"
#include "launcher/input/files/n64_cfg.h"
#include "launcher/input/files/nes_keybinds.h"
#include "launcher/input/files/pad_layouts.h"
#include "launcher/input/files/psx_keybinds.h"
#include "launcher/input/ini_file.h"
#include "tests/launcher/input/bindfile_rig.h"
#include "tests/support/other_user.h"

namespace {

using namespace bindfile;

struct Writer {
    const char* name;
    std::function<void(const std::string& path)> change;
};

// Each writer changes one binding of a file named keybinds.ini (the Controller
// format picks that name itself beside the path it is given).
const Writer writers[] = {
    {"ini_set_value", [](const std::string& p) { ini_set_value(p.c_str(), "S", "k", "changed"); }},
    {"pad store", [](const std::string& p) { pad_binds_rename_device(&pad_spec_gba, p.c_str(), "0300abcd", "Pad"); }},
    {"disc keybinds", [](const std::string& p) { psx_keybinds_set(p.c_str(), 0, 6, 0, 44); }},
    {"input.cfg", [](const std::string& p) { n64_cfg_set(p.c_str(), 0, 0, 0, 1, 44); }},
    {"NES keybinds", [](const std::string& p) { nes_keybinds_set_key(p.c_str(), 0, 4, 44); }},
    {"Genesis settings", [](const std::string& p) { genesis_binds_set_key(p.c_str(), 0, 0, 44); }},
    {"handheld prefs", [](const std::string& p) { gb_prefs_set(p.c_str(), 0, 0, 44); }},
    {"Controller keybinds",
     [](const std::string& p) {
         ctrl_keybinds_load(p.c_str());
         ctrl_keybinds_set(1, 0, 44);
         ctrl_keybinds_save();
     }},
};

const std::string old_text = "[S]\nk = old\n# the user's own line\n";

class BindFileWriters : public ::testing::Test {
protected:
    void SetUp() override { reset_all_modules(); }
    void TearDown() override { reset_all_modules(); }
};

TEST_F(BindFileWriters, FailedWriteKeepsOldFile) {
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        reset_all_modules();
        ScratchDir dir;
        std::string path = dir.file("keybinds.ini");
        write_all(path, old_text);
        ASSERT_TRUE(run_with_file_limit(8, [&] { w.change(path); }));
        EXPECT_EQ(read_all(path), old_text);
        EXPECT_EQ(stray_files(dir.path(), "keybinds.ini"), "");
    }
}

TEST_F(BindFileWriters, FolderInThePlaceIsNeverWritten) {
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        reset_all_modules();
        ScratchDir dir;
        std::string path = dir.file("keybinds.ini");
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        testing::internal::CaptureStderr();
        w.change(path);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[binds] cannot read " + path), std::string::npos) << err;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(stray_files(dir.path(), "keybinds.ini"), "");
    }
}

TEST_F(BindFileWriters, ReadErrorIsNeverWritten) {
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        reset_all_modules();
        ScratchDir dir;
        std::string path = dir.file("keybinds.ini");
        write_all(path, old_text);
        binds_io_fail_reads(EIO);
        testing::internal::CaptureStderr();
        w.change(path);
        std::string err = testing::internal::GetCapturedStderr();
        binds_io_fail_reads(0);
        EXPECT_NE(err.find("cannot read " + path + ": Input/output error; left unchanged"), std::string::npos) << err;
        EXPECT_EQ(read_all(path), old_text);
    }
}

// A file each writer reads (exactly 1 MiB, the user's own lines filling it)
// is never written back past what the reader takes: the writer that keeps the
// user's lines leaves the old file, saying so, rather than write one that
// every later read refuses.
TEST_F(BindFileWriters, NeverWrittenPastWhatTheReaderTakes) {
    std::string full = old_text;
    const std::string comment = "# " + std::string(61, 'c') + "\n";
    while (full.size() + comment.size() <= FILE_SETTINGS_LIMIT) full += comment;
    full += std::string(FILE_SETTINGS_LIMIT - full.size() - 1, '#') + "\n";
    ASSERT_EQ(full.size(), FILE_SETTINGS_LIMIT);
    int kept = 0;
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        reset_all_modules();
        ScratchDir dir;
        std::string path = dir.file("keybinds.ini");
        write_all(path, full);
        testing::internal::CaptureStderr();
        w.change(path);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string text = read_all(path);
        EXPECT_LE(text.size(), FILE_SETTINGS_LIMIT);
        if (text == full) {
            ++kept;
            EXPECT_NE(err.find("[binds] cannot write " + path + ": it would be "), std::string::npos) << err;
            EXPECT_NE(err.find(" bytes, past the 1048576 a binding file may hold; left unchanged\n"),
                      std::string::npos)
                << err;
        }
        EXPECT_EQ(stray_files(dir.path(), "keybinds.ini"), "");
    }
    EXPECT_GT(kept, 0) << "no writer kept the user's lines";
}

TEST_F(BindFileWriters, WritesThroughLinkKeepingMode) {
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        reset_all_modules();
        ScratchDir dir;
        ASSERT_EQ(mkdir(dir.file("store").c_str(), 0755), 0);
        std::string target = dir.file("store/real.ini");
        write_all(target, old_text);
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        std::string link = dir.file("keybinds.ini");
        ASSERT_EQ(symlink("store/real.ini", link.c_str()), 0);
        testing::internal::CaptureStdout();
        w.change(link);
        testing::internal::GetCapturedStdout();
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_NE(read_all(target), old_text);
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(stray_files(dir.file("store"), "real.ini"), "");
    }
}

// In a folder anyone may add to, a link that another user placed at the
// binding file's name leads nowhere: the file it names (the player's own) is
// not read, not replaced, and nothing is left beside it.
TEST_F(BindFileWriters, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        reset_all_modules();
        ScratchDir dir;
        std::string own = dir.file("own.ini");
        write_all(own, old_text);
        ASSERT_EQ(chmod(own.c_str(), 0600), 0);
        std::string shared = dir.file("shared");
        ASSERT_TRUE(kt::make_shared_folder(shared));
        std::string link = shared + "/keybinds.ini";
        ASSERT_TRUE(kt::as_user(other, [&] { return symlink(own.c_str(), link.c_str()) == 0; }));
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        w.change(link);
        testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[binds] cannot read " + link), std::string::npos) << err;
        EXPECT_EQ(read_all(own), old_text);
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(stray_files(shared, "keybinds.ini"), "");
    }
}

// A file's name is outside text: the read failure writes its control bytes
// out, as every other message does, so that no name can move the cursor or
// clear the screen.
TEST_F(BindFileWriters, TheReadFailureWritesControlBytesOut) {
    ScratchDir dir;
    const std::string folder = dir.file("keys\x1b[2J\x07");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder +
                             "/\x9b"
                             "binds.ini";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    std::string text;
    testing::internal::CaptureStderr();
    EXPECT_EQ(binds_read_text(path.c_str(), &text), BINDS_READ_FAILED);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[binds] cannot read " + dir.file("keys\\x1b[2J\\x07/\\x9bbinds.ini")), std::string::npos)
        << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_EQ(err.find('\x07'), std::string::npos) << err;
}

}  // namespace
