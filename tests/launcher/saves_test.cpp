// The battery save's replace and delete with their ".bak" copy, the game
// password record inside a save and in a text file, and the Zapper toggles.
#include "launcher/core/saves.h"

#include <sys/stat.h>
#include <unistd.h>

#include "content_scratch.h"
#include "launcher/core/content.h"

using SaveBackup = ContentScratch;
using GamePassword = ContentScratch;

namespace {

// The description points into save, so the caller's string must outlive it; a temporary would
// leave the pointer dangling.
ZindelLauncherCGameDesc save_desc(const std::string& save) {
    ZindelLauncherCGameDesc d{};
    d.system_name = "NINTENDO";
    d.save_file = save.c_str();
    return d;
}

}  // namespace

TEST_F(SaveBackup, ReplaceKeepsTheOldSave) {
    std::string save = put("game.sav", "old save");
    std::string incoming = put("import.sav", "new save");
    auto d = save_desc(save);
    auto m = model(d);
    // The old save moves to the .bak name before the new content takes its place. The import file
    // is left where it was, since the second model below reads it again.
    EXPECT_TRUE(zui_replace_file_with_backup(m.get(), incoming.c_str()));
    EXPECT_EQ(text(save), "new save");
    EXPECT_EQ(text(save + ".bak"), "old save");

    // No save yet: nothing to back up.
    std::string fresh = path("fresh.sav");
    auto d2 = save_desc(fresh);
    auto m2 = model(d2);
    EXPECT_TRUE(zui_replace_file_with_backup(m2.get(), incoming.c_str()));
    EXPECT_EQ(text(fresh), "new save");
    EXPECT_FALSE(exists(fresh + ".bak"));

    // An empty name and a missing import are both refused without touching the save.
    EXPECT_FALSE(zui_replace_file_with_backup(m.get(), ""));
    EXPECT_FALSE(zui_replace_file_with_backup(m.get(), path("missing.sav").c_str()));
    EXPECT_EQ(text(save), "new save");
}

TEST_F(SaveBackup, FailedBackupStopsTheReplace) {
    std::string save = put("game.sav", "precious");
    std::string incoming = put("import.sav", "other");
    // Putting a file under game.sav.bak turns the backup's name into a folder, so the backup
    // cannot be written. Replace and delete both depend on the backup and must stop before they
    // change the save.
    put("game.sav.bak/blocker", "a folder where the backup would go");
    auto d = save_desc(save);
    auto m = model(d);
    EXPECT_FALSE(zui_replace_file_with_backup(m.get(), incoming.c_str()));
    EXPECT_EQ(text(save), "precious");
    EXPECT_FALSE(zui_delete_file_with_backup(m.get()));
    EXPECT_EQ(text(save), "precious");
}

TEST_F(SaveBackup, DeleteTwice) {
    std::string save = put("game.sav", "progress");
    auto d = save_desc(save);
    auto m = model(d);
    EXPECT_TRUE(zui_delete_file_with_backup(m.get()));
    EXPECT_FALSE(exists(save));
    EXPECT_EQ(text(save + ".bak"), "progress");
    // With no save left the second delete reports failure. It must not renew the backup either, or
    // the one remaining copy of the progress would be lost.
    EXPECT_FALSE(zui_delete_file_with_backup(m.get()));
    EXPECT_FALSE(exists(save));
    EXPECT_EQ(text(save + ".bak"), "progress");
}

// A FIFO at the save's name is no save: replace and delete refuse it without
// waiting on it and leave it as it is; a save that is the player's own link is
// deleted as the link, the file it leads to kept.
TEST_F(SaveBackup, AFifoIsLeftAloneAndALinkIsDeletedAsItself) {
    const std::string fifo = path("game.sav");
    const std::string incoming = put("import.sav", "new save");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Runs through ends_in_child because a plain open of a FIFO blocks until the other end
    // appears. The result is true when both operations refuse.
    EXPECT_TRUE(ends_in_child([&] {
        auto d = save_desc(fifo);
        auto m = model(d);
        return !zui_replace_file_with_backup(m.get(), incoming.c_str()) && !zui_delete_file_with_backup(m.get());
    }));
    struct stat st;
    // lstat looks at the name itself and does not open it, so the check cannot block on the FIFO.
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(exists(fifo + ".bak"));

    const std::string real = put("real.sav", "progress"), linked = path("linked.sav");
    ASSERT_EQ(symlink(real.c_str(), linked.c_str()), 0);
    auto d = save_desc(linked);
    auto m = model(d);
    // The backup holds the content read through the link, while the removal takes away the link
    // alone.
    EXPECT_TRUE(zui_delete_file_with_backup(m.get()));
    EXPECT_FALSE(exists(linked));
    EXPECT_EQ(text(real), "progress");
    EXPECT_EQ(text(linked + ".bak"), "progress");
}

TEST_F(GamePassword, ParsingTable) {
    struct Case {
        const char* typed;
        const char* shown;  // null: refused
    };
    // A password is exactly twelve digits from 1 to 8; 0 and 9 are refused, as are 11 or 13
    // digits. Dashes, spaces, tabs and line ends are skipped wherever they stand, but an
    // underscore is refused. What is shown is regrouped in fours with dashes.
    const Case cases[] = {
        {"1234-5678-1234", "1234-5678-1234"},
        {"1234 5678 1234", "1234-5678-1234"},
        {"\t8765\r\n4321-1111 ", "8765-4321-1111"},
        {"888888888888", "8888-8888-8888"},
        {"1234-5678-1239", nullptr},
        {"0234-5678-1234", nullptr},
        {"1234-5678-123", nullptr},
        {"1234-5678-12341", nullptr},
        {"1234_5678_1234", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string save = put("pw.sav", "keep");
        ZindelLauncherCGameDesc d{};
        d.password_save_file = save.c_str();
        // The record starts right after the four bytes of "keep", so any write that strays below
        // the offset shows up in the last check.
        d.password_offset = 4;
        d.password_save_size = 64;
        auto m = model(d);
        EXPECT_EQ(zui_write_game_password(m.get(), c.typed), c.shown != nullptr);
        EXPECT_STREQ(m->password_text, c.shown ? c.shown : "");
        Bytes b = read(save);
        // An accepted password pads the file to the declared 64 bytes; a refused one leaves the
        // original four.
        EXPECT_EQ(b.size(), c.shown ? 64u : 4u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "keep");
    }
}

TEST_F(GamePassword, RecordLayoutPaddingAndCheckByte) {
    struct Case {
        int32_t size;
        size_t expected;
    };
    // With no declared size the file ends where the record does, 2040 + 22 = 2062. A declared 8192
    // pads it to that length.
    for (const Case& c : {Case{0, 2062}, Case{8192, 8192}}) {
        SCOPED_TRACE(c.size);
        Bytes original = counting_bytes(100, 9);
        std::string save = put("game.sav", original);
        ZindelLauncherCGameDesc d{};
        d.password_save_file = save.c_str();
        d.password_offset = 2040;
        d.password_save_size = c.size;
        auto m = model(d);
        ASSERT_TRUE(zui_write_game_password(m.get(), "1234-5678-1234"));
        Bytes b = read(save);
        ASSERT_EQ(b.size(), c.expected);
        EXPECT_TRUE(std::equal(original.begin(), original.end(), b.begin()));
        // The save was 100 bytes long, so the gap up to the record must be filled with zeros and
        // not with stray data.
        for (size_t i = 100; i < 2040; ++i) ASSERT_EQ(b[i], 0) << i;
        // The twelve digits are stored as the numbers 1 to 8, not as characters, in bytes 9 to 20
        // of the record; the check byte comes last, at 21.
        const u8 record[22] = {'G', 'V', 'D', 'P', 'A', 'S', 'S', 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 0x56};
        EXPECT_TRUE(std::equal(record, record + 22, b.begin() + 2040));
    }

    // A wrong check byte reads as no password.
    std::string save = path("game.sav");
    Bytes b = read(save);
    // Flips one bit of the check byte and leaves the digits valid, so the empty text below can
    // come from nothing but the check.
    b[2040 + 21] ^= 1;
    put("game.sav", b);
    ZindelLauncherCGameDesc d{};
    d.password_save_file = save.c_str();
    d.password_offset = 2040;
    // Building the model already reads the password, so no separate read call is needed here.
    auto m = model(d);
    EXPECT_STREQ(m->password_text, "");
}

TEST_F(GamePassword, TextFileForm) {
    std::string file = path("password.txt");
    ZindelLauncherCGameDesc d{};
    d.password_text_file = file.c_str();
    auto m = model(d);
    EXPECT_STREQ(m->password_text, "");
    // The text form takes letters too and has no digit rule. The file gains a line end that the
    // shown text lacks.
    EXPECT_TRUE(zui_write_game_password(m.get(), "KESTROVA 0042"));
    EXPECT_EQ(text(file), "KESTROVA 0042\n");
    EXPECT_STREQ(m->password_text, "KESTROVA 0042");
    // Reading stops at the first line and drops its carriage return.
    put("password.txt", "WITH CRLF\r\nsecond line\n");
    zui_read_game_password(m.get());
    EXPECT_STREQ(m->password_text, "WITH CRLF");
}

// FIFOs at the password's files: no password read, none written into them,
// nothing waited on.
TEST_F(GamePassword, FifosAreNeitherReadNorWritten) {
    const std::string text_fifo = path("password.txt"), save_fifo = path("pw.sav");
    ASSERT_EQ(mkfifo(text_fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(save_fifo.c_str(), 0600), 0);
    EXPECT_TRUE(ends_in_child([&] {
        ZindelLauncherCGameDesc in_text{};
        in_text.password_text_file = text_fifo.c_str();
        // Creating the model reads the password file, so this step alone would hang if the FIFO
        // were opened in the blocking way.
        auto m = model(in_text);
        ZindelLauncherCGameDesc in_save{};
        in_save.password_save_file = save_fifo.c_str();
        in_save.password_offset = 4;
        auto n = model(in_save);
        return m->password_text[0] == '\0' && n->password_text[0] == '\0' &&
               !zui_write_game_password(n.get(), "1234-5678-1234");
    }));
    for (const std::string& fifo : {text_fifo, save_fifo}) {
        struct stat st;
        ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
        // Still FIFOs, so neither name was replaced by a regular file.
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << fifo;
    }
}

TEST_F(GamePassword, ZapperToggles) {
    std::string keybinds = put("keybinds.ini", "[zapper]\nmouse = true\ncrosshair = true\n");
    // The path is set apart from any model, so it is cleared again below; otherwise it would keep
    // pointing at this test's string after the test ends.
    binds_bind_keybinds_path(keybinds.c_str());
    ZindelLauncherCGameDesc d{};
    d.system_name = "NINTENDO";
    d.zapper_option = 1;
    auto m = model(d);
    // Set by hand to match the file, so the first toggle has to switch off.
    m->zapper_mouse = 1;
    m->zapper_crosshair = 1;
    zui_toggle_zapper_mouse(m.get());
    EXPECT_EQ(m->zapper_mouse, 0);
    // One toggle rewrites its own key and keeps the other line as it was.
    EXPECT_EQ(text(keybinds), "[zapper]\nmouse = false\ncrosshair = true\n");
    zui_toggle_zapper_crosshair(m.get());
    EXPECT_EQ(text(keybinds), "[zapper]\nmouse = false\ncrosshair = false\n");
    binds_bind_keybinds_path(nullptr);

    // Bindings kept in the settings: the tri-states flip, no file is written.
    m->bindings_in_settings = 1;
    zui_toggle_zapper_mouse(m.get());
    // The setting holds 1 for on and -1 for off. The mouse was switched off above, so the first
    // flip gives 1 and the second -1.
    EXPECT_EQ(m->settings.zapper_mouse_setting, 1);
    zui_toggle_zapper_mouse(m.get());
    EXPECT_EQ(m->settings.zapper_mouse_setting, -1);
    zui_toggle_zapper_crosshair(m.get());
    EXPECT_EQ(m->settings.zapper_crosshair_setting, 1);
    EXPECT_EQ(text(keybinds), "[zapper]\nmouse = false\ncrosshair = false\n");

    // With the option withdrawn the toggle does nothing; had it run, the mouse would have gone
    // from off to on.
    m->zapper_offered = 0;
    zui_toggle_zapper_mouse(m.get());
    EXPECT_EQ(m->zapper_mouse, 0);
}
