// Settings are written when they change, on the thread that changes them (the
// frame loop), and are in config.ini when the call returns: the window's save
// called in this process, and the in-game menu of the game build itself
// changing a setting over the control port. Every save of one run into a
// file given as one of its descriptors goes where the first went.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/file_io.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/other_user.h"
#include "tests/window/game_window_rig.h"
#include "tests/window/port_e2e.h"
#include "tests/window/startup_rig.h"
#include "window/settings.h"
#include "window/window.h"
#include "window/window_entry.h"

namespace {

using startup_rig::ScratchDir;

// Runs `act` on a thread of its own whose file credentials are another
// user's. They are the thread's alone (setfsuid): a file this thread makes is
// that user's, and a file only root may read is out of its reach, while any
// other thread of the process works as root.
void on_a_thread_as(const kt::OtherUser& user, const std::function<void()>& act) {
    std::thread([&] {
        setfsgid(user.gid);
        setfsuid(user.uid);
        act();
    }).join();
}

}  // namespace

TEST(ConfigIniSave, TheWindowsSaveWritesOnTheCallingThreadBeforeItReturns) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    ScratchDir dir;
    ASSERT_EQ(chown(dir.path().c_str(), other.uid, other.gid), 0);
    const std::string path = dir.file("config.ini");
    window_options_reset();
    runtime_settings_reset(&runtime_settings);
    ASSERT_EQ(window_parse_option("--config", path.c_str()), 0);

    // A new file: made by the calling thread, so it is the other user's, and
    // holds the change when the save returns.
    bool saved = false;
    std::string text;
    on_a_thread_as(other, [&] {
        runtime_settings.Volume = 37;
        saved = window_save_config();
        text = startup_rig::read_text(path);
    });
    EXPECT_TRUE(saved);
    EXPECT_NE(text.find("\nVolume = 37\n"), std::string::npos) << text;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other.uid) << "written by another thread";

    // A file only root may read: the calling thread cannot read it to keep the
    // user's text, so it is left as it is and the save fails.
    ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const std::string before = startup_rig::read_text(path);
    testing::internal::CaptureStderr();
    on_a_thread_as(other, [&] {
        runtime_settings.Volume = 38;
        saved = window_save_config();
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot write the settings file " + path + ": " + std::strerror(EACCES) + "\n");
    EXPECT_FALSE(saved) << "read by another thread";
    EXPECT_EQ(startup_rig::read_text(path), before);
    window_options_reset();
    runtime_settings_reset(&runtime_settings);
}

// The in-game menu switches VSync: by the time the control port answers the
// key that switched it, config.ini holds the new value.
TEST(ConfigIniSave, AMenuChangeIsInConfigIniWhenItsAnswerComes) {
    using namespace port_e2e;
    const std::vector<std::string> path = menu_path_to_vsync_row();
    ASSERT_FALSE(path.empty()) << "no VSync row on the menu's Graphics page";
    window_rig::Scratch s;
    const std::string config = s.file("config.ini");
    window_rig::write_text(config, "[Display]\nVSync = 0\n");
    kt::ControlClient game(KESTROVA_GAME_EXE, s.path());
    ASSERT_TRUE(game.start()) << game.why();
    EXPECT_EQ(ask(game, R"({"cmd":"menu","open":true})")["open"], true);
    for (const std::string& nav : path) EXPECT_EQ(ask(game, R"({"cmd":"menu","nav":")" + nav + "\"}")["ok"], true);
    for (const char* want : {"\nVSync = 1\n", "\nVSync = 0\n", "\nVSync = 1\n"}) {
        EXPECT_EQ(ask(game, R"({"cmd":"menu","nav":"accept"})")["open"], true);
        const std::string text = window_rig::read_text(config);
        EXPECT_NE(text.find(want), std::string::npos) << want << "--- in ---\n" << text;
    }
    EXPECT_EQ(game.quit(), 0) << game.err();
}

namespace {

// One run's saves in a child of this process, which starts holding `file` as
// descriptor `fd` (opened for reading and writing at `at`) when `fd` is 0 or
// more, with the settings file named `name`: the launcher's hand-off (the
// launcher sets the volume to 40), a menu change (55) and the window's end
// (60). "" when every save was written, else what the child said.
std::string three_saves(const std::string& name, const std::string& file, int fd, off_t at, const std::string& cart,
                        const std::string& err_file) {
    std::fflush(nullptr);
    const pid_t pid = kt::start_child();
    if (pid == 0) {
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (err < 0 || dup2(err, 2) != 2) _exit(125);
        if (fd >= 0) {
            const int held = open(file.c_str(), O_RDWR | O_CLOEXEC);
            if (held < 0 || lseek(held, at, SEEK_SET) != at || dup2(held, fd) != fd) _exit(125);
        }
        // The run starts here, given the file.
        file_note_start_descriptors();
        unsetenv("TARVIK_NO_LAUNCHER");
        fake_launcher::reset();
        fake_launcher::script().edit = [](LauncherSettings* s) { s->volume = 40; };
        window_options_reset();
        if (window_parse_option("--config", name.c_str()) != 0) _exit(124);
        WindowHleSettings hle;
        const char* bios = nullptr;
        const char* content = cart.c_str();
        if (window_startup(&content, nullptr, &hle, &bios) != 0 || fake_launcher::calls().size() != 1) _exit(3);
        runtime_settings.Volume = 55;
        const bool menu = window_save_config();
        runtime_settings.Volume = 60;
        _exit(menu && window_save_config() ? 0 : 4);
    }
    const kt::ChildEnd end = kt::wait_while_working(pid, {30000, 90000});
    const std::string said = startup_rig::read_text(err_file);
    return end.code() == 0 ? "" : "the child ended with " + std::to_string(end.code()) + " " + end.why + ": " + said;
}

}  // namespace

// The saves of one run into a file it was given as one of its descriptors
// (standard output, standard input, descriptor 3, each opened `<>` past
// another program's bytes on the player's settings file) go where the first
// went, over it: the file holds the other program's bytes and then the
// settings once, as the same saves leave a file named by its path.
TEST(ConfigIniSave, EverySaveThroughADescriptorGoesWhereTheFirstWent) {
    ScratchDir dir;
    const std::string cart = dir.file("game.nes");
    startup_rig::write_cartridge(cart);
    const std::string head = "another program's line\n";
    const std::string player = "# my comment\n[MySection]\nmykey = 1\n[Audio]\nVolume = 30\n";
    const std::string by_name = dir.file("by-name.ini");
    startup_rig::write_text(by_name, player);
    ASSERT_EQ(three_saves(by_name, by_name, -1, 0, cart, dir.file("err")), "");
    const std::string expected = startup_rig::read_text(by_name);
    ASSERT_NE(expected.find("[MySection]\nmykey = 1\n[Audio]\nVolume = 60\n"), std::string::npos) << expected;
    struct Row {
        const char* name;
        int fd;
    };
    const Row rows[] = {{"/dev/stdout", 1}, {"/dev/stdin", 0}, {"/dev/fd/3", 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = dir.file("held.ini");
        startup_rig::write_text(file, head + player);
        EXPECT_EQ(three_saves(row.name, file, row.fd, static_cast<off_t>(head.size()), cart, dir.file("err")), "");
        EXPECT_EQ(startup_rig::read_text(file), head + expected);
    }
}
