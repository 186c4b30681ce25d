// launcher-window.ini beside the host's config file: what sizes a file gives,
// when the size at the end of a run is written back, that the write never
// goes through a link someone else put beside it, and that nothing put at its
// name holds the start or feeds it without end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "launcher/core/launcher_entry.h"
#include "tests/launcher/support/scratch.h"
#include "tests/support/other_user.h"

namespace {

struct IniCase {
    const char* name;
    const char* text;  // null: no file
    int32_t width;
    int32_t height;
};

TEST(LauncherWindowIni, FileGivesSizeOrTheDefault) {
    const IniCase cases[] = {
        {"both keys", "# c\nlogical_width=1200\nlogical_height=900\n", 1200, 900},
        {"trailing blanks count", "logical_width=1200  \t\r\nlogical_height=900\n", 1200, 900},
        {"width 199", "logical_width=199\nlogical_height=900\n", 1100, 880},
        {"letter after the number", "logical_width=1200x\nlogical_height=900\n", 1100, 880},
        {"one key", "logical_width=1200\n", 1100, 880},
        {"no digits", "logical_width=\nlogical_height=900\n", 1100, 880},
        {"later line wins", "logical_width=999999\nlogical_height=900\nlogical_width=1300\n", 1300, 900},
        {"limits", "logical_width=200\nlogical_height=16384\n", 200, 16384},
        {"past the top", "logical_width=16385\nlogical_height=900\n", 1100, 880},
        {"missing file", nullptr, 1100, 880},
    };
    for (const IniCase& c : cases) {
        lt::TempDir dir;
        std::string config = dir.file("config.ini");
        if (c.text) lt::write_file(dir.file("launcher-window.ini"), c.text);
        ZindelLauncherCGameDesc desc{};
        desc.config_path = config.c_str();
        LauncherWindowIni ini;
        launcher_window_ini_read(&desc, &ini);
        EXPECT_EQ(ini.width, c.width) << c.name;
        EXPECT_EQ(ini.height, c.height) << c.name;
        EXPECT_EQ(std::string(ini.path), dir.file("launcher-window.ini")) << c.name;
    }
}

TEST(LauncherWindowIni, UnknownOrOverlongFolderIsNeitherReadNorWritten) {
    std::string folder(1004, 'd');
    std::string fits = folder.substr(0, 1003) + "/config.ini";  // folder part 1,004 with its separator
    std::string too_long = folder + "/config.ini";              // 1,005
    ZindelLauncherCGameDesc desc{};
    LauncherWindowIni ini;

    launcher_window_ini_read(nullptr, &ini);
    EXPECT_EQ(ini.path[0], '\0');
    desc.config_path = "";
    launcher_window_ini_read(&desc, &ini);
    EXPECT_EQ(ini.path[0], '\0');
    desc.config_path = too_long.c_str();
    launcher_window_ini_read(&desc, &ini);
    EXPECT_EQ(ini.path[0], '\0');
    EXPECT_EQ(ini.width, 1100);
    EXPECT_EQ(ini.height, 880);
    launcher_window_ini_write(&ini, 1200, 900);  // nowhere to write: nothing happens

    desc.config_path = fits.c_str();
    launcher_window_ini_read(&desc, &ini);
    EXPECT_EQ(std::string(ini.path), folder.substr(0, 1003) + "/launcher-window.ini");
    desc.config_path = "config.ini";  // no folder: the name alone
    launcher_window_ini_read(&desc, &ini);
    EXPECT_STREQ(ini.path, "launcher-window.ini");
}

TEST(LauncherWindowIni, WritesBackOnlySizesWithinLimits) {
    lt::TempDir dir;
    std::string config = dir.file("config.ini");
    std::string path = dir.file("launcher-window.ini");
    ZindelLauncherCGameDesc desc{};
    desc.config_path = config.c_str();
    LauncherWindowIni ini;
    launcher_window_ini_read(&desc, &ini);

    launcher_window_ini_write(&ini, 1234, 777);
    const std::string written = "# Launcher dimensions in logical UI units.\nlogical_width=1234\nlogical_height=777\n";
    EXPECT_EQ(lt::read_file(path), written);
    EXPECT_FALSE(lt::file_exists(path + ".tmp"));

    const int32_t refused[][2] = {{150, 700}, {1234, 199}, {16385, 700}, {1234, 16385}};
    for (const auto& size : refused) {
        launcher_window_ini_write(&ini, size[0], size[1]);
        EXPECT_EQ(lt::read_file(path), written) << size[0] << "x" << size[1];
    }
    launcher_window_ini_write(&ini, 200, 16384);
    launcher_window_ini_read(&desc, &ini);
    EXPECT_EQ(ini.width, 200);
    EXPECT_EQ(ini.height, 16384);
}

// The write goes through a fresh temporary, never a fixed name: a link at the
// old "launcher-window.ini.tmp" leads nowhere. In a folder shared with another
// user (sticky, as /tmp is), that user's links at both names are not followed
// and the player's file they point at keeps its bytes.
TEST(LauncherWindowIni, WriteNeverFollowsALinkPlantedBesideIt) {
    lt::TempDir dir;
    const std::string notes = dir.file("notes.txt");
    lt::write_file(notes, "my notes\n");
    const std::string written = "# Launcher dimensions in logical UI units.\nlogical_width=1234\nlogical_height=777\n";

    const std::string own = dir.file("own");
    ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    ASSERT_EQ(symlink(notes.c_str(), (own + "/launcher-window.ini.tmp").c_str()), 0);
    std::string config = own + "/config.ini";
    ZindelLauncherCGameDesc desc{};
    desc.config_path = config.c_str();
    LauncherWindowIni ini;
    launcher_window_ini_read(&desc, &ini);
    launcher_window_ini_write(&ini, 1234, 777);
    EXPECT_EQ(lt::read_file(own + "/launcher-window.ini"), written);
    EXPECT_EQ(lt::read_file(notes), "my notes\n");

    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    const std::string shared = dir.file("shared");
    ASSERT_TRUE(kt::make_shared_folder(shared));
    ASSERT_TRUE(kt::as_user(other, [&] {
        return symlink(notes.c_str(), (shared + "/launcher-window.ini.tmp").c_str()) == 0 &&
               symlink(notes.c_str(), (shared + "/launcher-window.ini").c_str()) == 0;
    }));
    config = shared + "/config.ini";
    desc.config_path = config.c_str();
    launcher_window_ini_read(&desc, &ini);
    launcher_window_ini_write(&ini, 1234, 777);
    EXPECT_EQ(lt::read_file(notes), "my notes\n");
    struct stat st;
    ASSERT_EQ(lstat((shared + "/launcher-window.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// What stands at the name instead of a settings file gives the default size
// at once, as for config.ini beside it: a FIFO (which no one will ever write)
// is not waited on, a device that never ends is not read, and in a folder
// shared with another user (sticky, as /tmp is) that user's FIFO or link is
// not even looked through. A call that waited or read without end would never
// return here.
TEST(LauncherWindowIni, NoFileAtTheNameHoldsTheStartOrFeedsItWithoutEnd) {
    struct Case {
        const char* name;
        bool other;  // made by the other user in a shared folder
        bool fifo;   // else a link to /dev/zero
    };
    const Case cases[] = {{"own FIFO", false, true},
                          {"own link to /dev/zero", false, false},
                          {"another user's FIFO", true, true},
                          {"another user's link to /dev/zero", true, false}};
    kt::OtherUser other;
    std::string why;
    const bool can_switch = kt::other_user(&other, &why);
    for (const Case& c : cases) {
        if (c.other && !can_switch) continue;
        lt::TempDir dir;
        std::string folder = dir.file("own");
        if (c.other) {
            folder = dir.file("shared");
            ASSERT_TRUE(kt::make_shared_folder(folder)) << c.name;
        } else {
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << c.name;
        }
        const std::string path = folder + "/launcher-window.ini";
        auto plant = [&] { return c.fifo ? mkfifo(path.c_str(), 0666) == 0 : symlink("/dev/zero", path.c_str()) == 0; };
        ASSERT_TRUE(c.other ? kt::as_user(other, plant) : plant()) << c.name;
        const std::string config = folder + "/config.ini";
        ZindelLauncherCGameDesc desc{};
        desc.config_path = config.c_str();
        LauncherWindowIni ini;
        launcher_window_ini_read(&desc, &ini);
        EXPECT_EQ(ini.width, LAUNCHER_WINDOW_DEFAULT_W) << c.name;
        EXPECT_EQ(ini.height, LAUNCHER_WINDOW_DEFAULT_H) << c.name;
        EXPECT_EQ(std::string(ini.path), path) << c.name;
    }
    if (!can_switch) GTEST_SKIP() << "another user's FIFO and link not tried: " << why;
}

}  // namespace
