// config.ini is the user's file: a run of the game writes its settings into it
// and keeps everything else (comments, keys and sections it does not own,
// values it could not read) as written, writes through a link to the link's
// target with the file's own permission bits, owner and group, and sets
// aside, saying so, a file that is no settings file at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "tests/support/each_player.h"
#include "tests/support/other_user.h"
#include "tests/window/game_window_rig.h"
#include "tests/window/startup_rig.h"
#include "window/settings.h"
#include "window/window.h"
#include "window/window_entry.h"

namespace {

using startup_rig::ScratchDir;

// The user's own file: a comment, a key and a section the program does not
// know, a value it cannot read, keys it leaves out and CRLF-free text.
const char kUserFile[] =
    "# my settings, tuned by hand\n"
    "[Display]\n"
    "WindowScale = 1\n"
    "; the next value is no number on purpose\n"
    "VSync = often\n"
    "MyOwnKey = 17\n"
    "\n"
    "[Audio]\n"
    "Volume = 40\n"
    "[KeyMap]\n"
    "Turbo = Shift+Tab\n";

const char* const kKeptLines[] = {
    "# my settings, tuned by hand\n",
    "\n[Display]\nWindowScale = 1\n",
    "; the next value is no number on purpose\nVSync = often\nMyOwnKey = 17\n",
    "[Audio]\nVolume = 40\n",
    "[KeyMap]\nTurbo = Shift+Tab\n",
};

mode_t mode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The Show case: a real run of the game on a linked config.ini of mode 644.
TEST(ConfigIniKeeps, UserFileLinkAndModeSurviveARunOfTheGame) {
    window_rig::Scratch s;
    ASSERT_EQ(mkdir(s.file("store").c_str(), 0755), 0);
    const std::string target = s.file("store/config.ini");
    const std::string link = s.file("config.ini");
    window_rig::write_text(target, kUserFile);
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    ASSERT_EQ(symlink("store/config.ini", link.c_str()), 0);

    window_rig::GameRun r =
        window_rig::run_game(s, {"--hidden", "--config", link, "--no-save", "--uncapped", "--exit-after", "10"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find(link + ":5: cannot read VSync = often (kept the default)\n"), std::string::npos) << r.err;

    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    char to[64] = "";
    EXPECT_EQ(readlink(link.c_str(), to, sizeof to - 1), 16);
    EXPECT_STREQ(to, "store/config.ini");
    EXPECT_EQ(mode_of(target), 0644u);

    const std::string text = window_rig::read_text(target);
    for (const char* kept : kKeptLines)
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n--- in ---\n" << text;
    // The keys the file left out are there for the user to find, in their sections.
    EXPECT_NE(text.find("MyOwnKey = 17\nFullscreen = 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Volume = 40\nEnabled = 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Keyboard.Player1]\n"), std::string::npos) << text;
    EXPECT_EQ(window_rig::names_in(s.file("store")), std::vector<std::string>{"config.ini"})
        << "a temporary or .bad file was left";

    // A second run changes nothing more.
    window_rig::GameRun again =
        window_rig::run_game(s, {"--hidden", "--config", link, "--no-save", "--uncapped", "--exit-after", "10"});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(window_rig::read_text(target), text);
}

// In this process: a value the program changes takes its line's place; one it
// keeps leaves the user's line alone, also when that line cannot be read.
TEST(ConfigIniKeeps, ChangedValuesReplaceOnlyTheirLines) {
    ScratchDir dir;
    const std::string path = dir.file("config.ini");
    startup_rig::write_text(path, std::string(kUserFile) + "[Display]\nwindowscale=1\n[Zapper]\nMouse = maybe\n");
    RuntimeSettings s;
    runtime_settings_reset(&s);
    ASSERT_TRUE(config_ini_read(&s, path.c_str(), nullptr, nullptr));
    ASSERT_EQ(s.WindowScale, 1);
    ASSERT_EQ(s.Volume, 40);

    // Nothing changed: nothing the user wrote moves; the program's own keys
    // are written in its own spelling.
    ASSERT_TRUE(config_ini_write(&s, path.c_str(), nullptr));
    std::string text = startup_rig::read_text(path);
    for (const char* kept : kKeptLines) EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
    EXPECT_NE(text.find("[Display]\nWindowScale = 1\nFullscreen = 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Zapper]\nMouse = maybe\nCrosshair = 1\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Mouse = 1"), std::string::npos) << text;

    // Changed in the menu: the volume, the scale (both of its lines) and the
    // unreadable VSync take the new values where they stood.
    s.Volume = 65;
    s.WindowScale = 4;
    s.VSync = 1;
    ASSERT_TRUE(config_ini_write(&s, path.c_str(), nullptr));
    text = startup_rig::read_text(path);
    EXPECT_NE(
        text.find("[Display]\nWindowScale = 4\n; the next value is no number on purpose\nVSync = 1\nMyOwnKey = 17\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("[Audio]\nVolume = 65\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Display]\nWindowScale = 4\nFullscreen = 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# my settings, tuned by hand\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[KeyMap]\nTurbo = Shift+Tab\n"), std::string::npos) << text;
    RuntimeSettings back;
    runtime_settings_reset(&back);
    ASSERT_TRUE(config_ini_read(&back, path.c_str(), nullptr, nullptr));
    EXPECT_EQ(back.Volume, 65);
    EXPECT_EQ(back.WindowScale, 4);
    EXPECT_EQ(back.VSync, 1);
}

// A file an editor saved with a UTF-8 byte-order mark: the mark is no part of
// the first line, so the section behind it is read, and a save keeps the mark
// and every line of the player's as written, with no second section added.
TEST(ConfigIniKeeps, AByteOrderMarkIsReadAsAbsentAndKept) {
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"a section first", mark + "[Display]\nWindowScale = 3\n[Audio]\nVolume = 35\n"},
        {"CRLF line ends", mark + "[Display]\r\nWindowScale = 3\r\n[Audio]\r\nVolume = 35\r\n"},
        {"a comment first", mark + "# mine\n[Display]\nWindowScale = 3\n[Audio]\nVolume = 35\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string path = dir.file("config.ini");
        startup_rig::write_text(path, c.file);
        RuntimeSettings s;
        runtime_settings_reset(&s);
        ASSERT_TRUE(config_ini_read(&s, path.c_str(), nullptr, nullptr)) << c.name;
        EXPECT_EQ(s.WindowScale, 3) << c.name;
        EXPECT_EQ(s.Volume, 35) << c.name;
        ASSERT_TRUE(config_ini_write(&s, path.c_str(), nullptr)) << c.name;
        const std::string text = startup_rig::read_text(path);
        // The mark first, then the player's lines in their order as written
        // (the keys they left out come after each section's last line).
        EXPECT_EQ(text.compare(0, mark.size(), mark), 0) << c.name;
        size_t in_text = 0;
        for (size_t at = 0, end; (end = c.file.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = c.file.substr(at, end + 1 - at);
            const size_t found = text.find(line, in_text);
            ASSERT_NE(found, std::string::npos) << c.name << ": " << line << "\n" << text;
            in_text = found + line.size();
        }
        for (const char* section : {"[Display]", "[Audio]"}) {
            const size_t first = text.find(section);
            EXPECT_NE(first, std::string::npos) << c.name << section;
            EXPECT_EQ(text.find(section, first + 1), std::string::npos) << c.name << ": a second " << section;
        }
        EXPECT_EQ(text.find(mark, 1), std::string::npos) << c.name;
    }
}

// A line longer than the reader takes is the user's, even when it starts like
// one of the program's keys: a save keeps it as written and gives the key a
// line of its own.
TEST(ConfigIniKeeps, AnOverLongLineIsKeptAsWritten) {
    ScratchDir dir;
    const std::string path = dir.file("config.ini");
    const std::string long_line = "Volume = 40" + std::string(1100, ' ') + "; a very long note";
    startup_rig::write_text(path, "[Audio]\n" + long_line + "\n");
    RuntimeSettings s;
    runtime_settings_reset(&s);
    ASSERT_TRUE(config_ini_read(&s, path.c_str(), nullptr, nullptr));
    s.Volume = 65;
    ASSERT_TRUE(config_ini_write(&s, path.c_str(), nullptr));
    const std::string text = startup_rig::read_text(path);
    EXPECT_NE(text.find("\n" + long_line + "\n"), std::string::npos) << "the long line was replaced";
    EXPECT_NE(text.find("\nVolume = 65\n"), std::string::npos) << text.substr(0, 200);
}

// A file that is no settings file (here 64 KB of random bytes) is kept as
// config.ini.bad, with a line on stderr, and a settings file takes its place
// with its permission bits; a text file with a stray line is a settings file.
TEST(ConfigIniKeeps, NotASettingsFileIsSetAsideAndSaid) {
    ScratchDir dir;
    const std::string path = dir.file("config.ini");
    std::string garbage(65536, '\0');
    std::mt19937 random(57);
    for (char& c : garbage) c = static_cast<char>(random());
    startup_rig::write_text(path, garbage);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    RuntimeSettings s;
    runtime_settings_reset(&s);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(config_ini_write(&s, path.c_str(), nullptr));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, path + " is not a settings file; kept it as " + path + ".bad and wrote new settings in its place\n");
    EXPECT_EQ(startup_rig::read_text(path + ".bad"), garbage);
    EXPECT_EQ(startup_rig::read_text(path),
              startup_rig::read_text(std::string(KESTROVA_TESTS_DIR) + "/window/fixtures/config_defaults.ini"));
    EXPECT_EQ(mode_of(path), 0640u);

    const std::string text = "[Display]\nWindowScale = 2\nnot a key at all\n";
    startup_rig::write_text(path, text);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(config_ini_write(&s, path.c_str(), nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(startup_rig::read_text(path + ".bad"), garbage);
    EXPECT_NE(startup_rig::read_text(path).find("not a key at all\n"), std::string::npos);
}

// Each file set aside keeps its own name: a second and a third file that are
// no settings file go to config.ini.bad.1 and .bad.2, and the first stays.
TEST(ConfigIniKeeps, FilesSetAsideAreNeverReplaced) {
    ScratchDir dir;
    const std::string path = dir.file("config.ini");
    std::mt19937 random(91);
    std::vector<std::string> kept;
    const char* const names[] = {".bad", ".bad.1", ".bad.2"};
    RuntimeSettings s;
    runtime_settings_reset(&s);
    for (const char* name : names) {
        std::string garbage(4096, '\0');
        for (char& c : garbage) c = static_cast<char>(random());
        startup_rig::write_text(path, garbage);
        kept.push_back(garbage);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(config_ini_write(&s, path.c_str(), nullptr));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), path + " is not a settings file; kept it as " + path + name +
                                                              " and wrote new settings in its place\n");
    }
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(startup_rig::read_text(path + names[i]), kept[i]) << names[i];
    EXPECT_EQ(window_rig::names_in(dir.path()).size(), 4u) << "a temporary file was left";
}

// User text of exactly `size` bytes: an [Audio] section with Volume = 40,
// then comment lines.
std::string settings_of_size(size_t size) {
    std::string text = "[Audio]\nVolume = 40\n";
    const std::string comment = "# " + std::string(97, 'c') + "\n";
    while (text.size() + comment.size() <= size) text += comment;
    if (text.size() < size) text += std::string(size - text.size() - 1, '#') + "\n";
    return text;
}

// What the writer writes is what a start reads back: a config.ini the reader
// takes (here exactly 1 MiB) whose user lines leave no room for the settings
// written into it stays as it is, with a line saying so, rather than grow
// past the 1 MiB every later start would refuse. One with room is written.
TEST(ConfigIniKeeps, AFileThatWouldGrowPastTheLimitIsKept) {
    ScratchDir dir;
    const std::string path = dir.file("config.ini");
    const std::string full = settings_of_size(FILE_SETTINGS_LIMIT);
    ASSERT_EQ(full.size(), FILE_SETTINGS_LIMIT);
    startup_rig::write_text(path, full);
    RuntimeSettings s;
    runtime_settings_reset(&s);
    ASSERT_TRUE(config_ini_read(&s, path.c_str(), nullptr, nullptr));
    EXPECT_EQ(s.Volume, 40);
    s.Volume = 65;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(config_ini_write(&s, path.c_str(), nullptr));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("the settings file " + path + " would grow to ", 0), 0u) << err;
    EXPECT_NE(err.find(" bytes, past the 1048576 a settings file may hold; left as it is (not saved this run)\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(startup_rig::read_text(path) == full) << "the file was changed";
    EXPECT_EQ(window_rig::names_in(dir.path()).size(), 1u) << "a temporary file was left";

    // With room for what the writer adds, the file is written and read back.
    const std::string roomy = settings_of_size(FILE_SETTINGS_LIMIT - 64 * 1024);
    startup_rig::write_text(path, roomy);
    ASSERT_TRUE(config_ini_read(&s, path.c_str(), nullptr, nullptr));
    s.Volume = 65;
    ASSERT_TRUE(config_ini_write(&s, path.c_str(), nullptr));
    const std::string written = startup_rig::read_text(path);
    EXPECT_LE(written.size(), FILE_SETTINGS_LIMIT);
    EXPECT_NE(written.find("\nVolume = 65\n"), std::string::npos);
    runtime_settings_reset(&s);
    ASSERT_TRUE(config_ini_read(&s, path.c_str(), nullptr, nullptr));
    EXPECT_EQ(s.Volume, 65);
}

// The window's save reports a failed write to its caller (the in-game menu and
// the control port's commands), not only on stderr; a run without a settings
// file has nothing to fail.
TEST(ConfigIniKeeps, FailedSaveIsReported) {
    ScratchDir dir;
    window_options_reset();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(window_save_config());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string path = dir.file("gone/config.ini");
    ASSERT_EQ(window_parse_option("--config", path.c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(window_save_config());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot write the settings file " + path + ": " + std::strerror(ENOENT) + "\n");
    ASSERT_EQ(mkdir(dir.file("gone").c_str(), 0755), 0);
    EXPECT_TRUE(window_save_config());
    window_options_reset();
}

// The first write of a config.ini that is not there yet, in a folder of the
// player's that takes no new file, says the write's reason (the folder), not
// the read's (the file is missing); root, who may add to it, writes it.
TEST(ConfigIniKeeps, AFirstWriteThatFailsSaysTheWritesReason) {
    kt::as_each_player(
        [](const kt::Player& player, const std::string& dir) {
            return kt::players_folder(player, dir + "/closed", 0555) ? std::string() : std::string("no folder");
        },
        [](const kt::Player& player, const std::string& dir) {
            const std::string path = dir + "/closed/config.ini";
            RuntimeSettings s;
            runtime_settings_reset(&s);
            char why[1024] = "";
            const bool wrote = config_ini_write(&s, path.c_str(), nullptr, why, sizeof why);
            if (player.kind == kt::PlayerKind::Root)
                return wrote ? std::string() : std::string("root did not write it: ") + why;
            const std::string reason = dir + "/closed: " + std::strerror(EACCES);
            return !wrote && why == reason ? std::string() : std::string("said: ") + why;
        });
}

// Rewritten by its owner's program, config.ini keeps its group and its
// permission bits; the file written is the writer's own. One that another user
// made at the name is replaced as if nothing stood there: that user neither
// keeps it nor may change it afterwards.
TEST(ConfigIniKeeps, OwnerGroupAndModeAreKept) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    ScratchDir dir;
    const std::string path = dir.file("config.ini");
    struct Case {
        uid_t uid;
        gid_t gid;
        mode_t mode;
        gid_t gid_after;
        mode_t mode_after;
    };
    const Case cases[] = {
        {0, other.gid, 0640, other.gid, 0640},
        {0, 0, 0600, 0, 0600},
        {other.uid, 0, 0604, 0, 0600},
        {other.uid, other.gid, 0666, 0, 0600},
    };
    RuntimeSettings s;
    runtime_settings_reset(&s);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.uid) + ":" + std::to_string(c.gid));
        startup_rig::write_text(path, "[Audio]\nVolume = 40\n");
        ASSERT_EQ(chown(path.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        s.Volume = s.Volume == 55 ? 56 : 55;
        ASSERT_TRUE(config_ini_write(&s, path.c_str(), nullptr));
        EXPECT_NE(startup_rig::read_text(path).find("Volume = " + std::to_string(s.Volume) + "\n"), std::string::npos);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(st.st_gid, c.gid_after);
        EXPECT_EQ(st.st_mode & 07777, c.mode_after);
    }
}

}  // namespace
