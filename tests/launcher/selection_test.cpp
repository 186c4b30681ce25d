// The remembered selection: rom.cfg, disc.cfg and bios.cfg written and removed
// in the working folder, beside the executable and beside a rebuilt one; the
// remembered path read back; a verified ROM remembered by its real path.
#include <sys/stat.h>

#include <functional>

#include "content_scratch.h"
#include "core/digest.h"
#include "launcher/core/content.h"
#include "stubs/selection_hook_stub.h"

namespace {

// The tests plant or choose content, let the launcher write or read its cfg files, and compare the
// files' text or the path handed back. The fixture makes the working folder and the executable's
// folder two separate scratch folders, so a test can tell which copy was written, removed or read.
// Content reaches a model through zui_identify_content. From there zui_persist_selection or
// zui_remember_verified_rom writes it out, and zui_resolve_remembered reads it back.
const char* const cfg_names[] = {"rom.cfg", "disc.cfg", "bios.cfg"};

}  // namespace

class RememberedSelection : public ContentScratch {
protected:
    std::string work, exe;

    void SetUp() override {
        ContentScratch::SetUp();
        work = path("work");
        exe = path("exe");
        std::filesystem::create_directories(work);
        std::filesystem::create_directories(exe);
        // The working folder is process-wide and is one of the places cfg files go. A failed
        // ASSERT in SetUp keeps the test body from running, so nothing is written into the folder
        // the tests were started from.
        ASSERT_EQ(chdir(work.c_str()), 0);
        // The call takes no model: the folder is kept outside it, which is why
        // zui_persist_selection(nullptr) can still clear the executable's copy.
        zui_selection_set_exe_folder(exe.c_str());
    }

    std::string in(const std::string& folder, const char* name) { return folder + "/" + name; }
};

TEST_F(RememberedSelection, WrittenAndRemovedInBothFolders) {
    std::string rom = put("game.nes", "rom");
    std::string bios = put("bios.bin", "bios");
    ZindelLauncherCGameDesc d{};
    d.bios_required = 1;
    d.system_name = "NINTENDO";
    auto m = model(d);
    zui_identify_content(m.get(), rom.c_str());
    std::snprintf(m->settings.bios_path, sizeof m->settings.bios_path, "%s", bios.c_str());
    zui_persist_selection(m.get());
    for (const std::string& folder : {work, exe}) {
        EXPECT_EQ(text(in(folder, "rom.cfg")), rom + "\n");
        // With no disc list in the description, disc.cfg gets the same single line as rom.cfg.
        EXPECT_EQ(text(in(folder, "disc.cfg")), rom + "\n");
        EXPECT_EQ(text(in(folder, "bios.cfg")), bios + "\n");
    }

    // A path that would break the one-line file is not remembered.
    std::string odd = put("odd\nname.nes", "rom");
    zui_identify_content(m.get(), odd.c_str());
    zui_persist_selection(m.get());
    // The refused path neither replaces nor clears the file: the line from the earlier save is
    // still there.
    EXPECT_EQ(text(in(work, "rom.cfg")), rom + "\n");

    // With no content and an empty BIOS path there is nothing to remember, and the files must then
    // be gone, not left behind empty.
    zui_identify_content(m.get(), nullptr);
    m->settings.bios_path[0] = '\0';
    zui_persist_selection(m.get());
    for (const std::string& folder : {work, exe})
        for (const char* name : cfg_names) EXPECT_FALSE(exists(in(folder, name))) << folder << "/" << name;

    // Without a model the files go as well.
    put("work/rom.cfg", rom + "\n");
    put("exe/bios.cfg", bios + "\n");
    // A different file was planted in each folder, so this one call has to clean both places.
    zui_persist_selection(nullptr);
    EXPECT_FALSE(exists(in(work, "rom.cfg")));
    EXPECT_FALSE(exists(in(exe, "bios.cfg")));
}

TEST_F(RememberedSelection, DiscSetRebuiltExecutableAndHostHooks) {
    std::string d1 = put("discs/one.cue", "1");
    std::string d3 = put("discs/three.cue", "3");
    const ZindelLauncherCDisc rows[] = {
        {1, nullptr, d1.c_str()}, {2, nullptr, "/defaults/two.cue"}, {3, nullptr, "/x.cue"}};
    SelectionHookStub hooks;
    ZindelLauncherCGameDesc d{};
    d.system_name = "PLAYSTATION";
    // The description only points at the rows, and the rows at the text of d1. All of them are
    // declared before the model and so outlive it.
    d.discs = rows;
    d.disc_count = 3;
    d.selection_aux = SelectionHookStub::set;
    d.selection_hook = SelectionHookStub::single;
    d.selection_cookie = &hooks;
    auto m = model(d);
    zui_identify_content(m.get(), d1.c_str());
    // The index counts from zero: 2 is the third row, so d3 takes the place of /x.cue. The second
    // row is never set and keeps its default. disc.cfg is therefore expected to list d1,
    // /defaults/two.cue and d3, in that order.
    zui_set_disc_path(m.get(), 2, d3.c_str());
    std::filesystem::create_directories(path("rebuilt"));
    // This names a program, not a folder. The file "game" is never created, and the cfg files are
    // expected in the folder part of the path.
    std::snprintf(m->rebuilt_exe_path, sizeof m->rebuilt_exe_path, "%s/game", path("rebuilt").c_str());
    zui_persist_selection(m.get());
    std::string lines = d1 + "\n/defaults/two.cue\n" + d3 + "\n";
    for (const std::string& folder : {work, exe, path("rebuilt")}) {
        EXPECT_EQ(text(in(folder, "disc.cfg")), lines) << folder;
        // rom.cfg holds one path even for a set of three discs: the first.
        EXPECT_EQ(text(in(folder, "rom.cfg")), d1 + "\n") << folder;
        EXPECT_FALSE(exists(in(folder, "bios.cfg"))) << folder;
    }
    EXPECT_EQ(hooks.set_calls, 1);
    EXPECT_EQ(hooks.single_calls, 0);
    EXPECT_EQ(hooks.discs, (std::vector<std::string>{d1, "/defaults/two.cue", d3}));

    // A host that keeps the selection itself: no file changes, the host is told.
    std::filesystem::remove(in(work, "rom.cfg"));
    // With the flag set and one disc left, the same call reaches the single hook instead of the
    // set hook. rom.cfg was removed just before, so its absence afterwards shows that nothing was
    // written.
    m->bios_flag = 1;
    m->disc_count = 1;
    zui_persist_selection(m.get());
    EXPECT_FALSE(exists(in(work, "rom.cfg")));
    EXPECT_EQ(hooks.single_calls, 1);
    EXPECT_EQ(hooks.content, d1);
}

TEST_F(RememberedSelection, ResolveFallsBackToTheExecutablesCopy) {
    std::string kept = put("kept.nes", "rom");
    char dest[ZUI_CFG_LINE_SIZE] = "untouched";
    // With no file in either folder the answer is 0 and dest keeps its old text, so a caller can
    // fill in a default beforehand.
    EXPECT_EQ(zui_resolve_remembered("rom.cfg", dest), 0);
    EXPECT_STREQ(dest, "untouched");

    put("work/rom.cfg", path("deleted.nes") + "\r\n");
    put("exe/rom.cfg", kept + "\n");
    // The working folder's copy names a file that does not exist. That does not end the search:
    // the executable's copy is used.
    EXPECT_EQ(zui_resolve_remembered("rom.cfg", dest), 1);
    EXPECT_EQ(std::string(dest), kept);

    put("work/rom.cfg", kept + "\r\n");
    std::filesystem::remove(in(exe, "rom.cfg"));
    // Only the working folder's copy is left, so a match also proves that the carriage return
    // before the line feed was dropped.
    EXPECT_EQ(zui_resolve_remembered("rom.cfg", dest), 1);
    EXPECT_EQ(std::string(dest), kept);

    // The model picks the remembered content up at start.
    ZindelLauncherCGameDesc d{};
    auto m = model(d);
    EXPECT_EQ(std::string(m->content_path), kept);
}

// Neither the remembered file nor what it names is waited on or taken when it
// is no regular file: a FIFO at rom.cfg or named by it held the launcher's
// window blank for ever. The executable's copy is still found after it.
TEST_F(RememberedSelection, WhatIsNoRegularFileIsPassedOverWithoutWaiting) {
    const std::string kept = put("kept.nes", "rom");
    const std::string fifo = path("pipe.nes"), folder = path("folder.nes");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"rom.cfg is a FIFO", [&] { ASSERT_EQ(mkfifo(in(work, "rom.cfg").c_str(), 0600), 0); }},
        {"rom.cfg names a FIFO", [&] { put("work/rom.cfg", fifo + "\n"); }},
        {"rom.cfg names a folder", [&] { put("work/rom.cfg", folder + "\n"); }},
        {"rom.cfg names a device", [&] { put("work/rom.cfg", "/dev/zero\n"); }},
        {"rom.cfg is past the limit", [&] {
             // The first line names a valid ROM, and the filler alone already reaches
             // ZUI_CFG_FILE_CAP. Only the size can be the reason to refuse the file.
             put("work/rom.cfg", kept + "\n" + std::string(ZUI_CFG_FILE_CAP, '#'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both copies go before each case. The first case leaves a FIFO here, and opening one for
        // writing waits for a reader. A leftover executable's copy would turn the expected 0 into
        // 1.
        std::filesystem::remove(in(work, "rom.cfg"));
        std::filesystem::remove(in(exe, "rom.cfg"));
        c.make();
        char dest[ZUI_CFG_LINE_SIZE] = "untouched";
        EXPECT_EQ(zui_resolve_remembered("rom.cfg", dest), 0);
        put("exe/rom.cfg", kept + "\n");
        EXPECT_EQ(zui_resolve_remembered("rom.cfg", dest), 1);
        EXPECT_EQ(std::string(dest), kept);
    }
    // The longest remembered file the launcher writes (a disc list of 4,159
    // characters and its line feed) is read back.
    put("work/rom.cfg", kept + "\n" + std::string(4160 - kept.size() - 1, '#'));
    // The file just written is kept.size() + 1 + (4160 - kept.size() - 1) = 4160 bytes long.
    // Without the executable's copy, the 1 below can only come from it.
    std::filesystem::remove(in(exe, "rom.cfg"));
    char dest[ZUI_CFG_LINE_SIZE] = "";
    EXPECT_EQ(zui_resolve_remembered("rom.cfg", dest), 1);
}

TEST_F(RememberedSelection, VerifiedRomRememberedByItsRealPath) {
    std::string real = put("roms/real.nes", "the rom");
    std::filesystem::create_symlink(real, path("link.nes"));
    // The same seven bytes as the ROM file, without a terminator, so their CRC is the file's CRC.
    u8 crc_src[] = {'t', 'h', 'e', ' ', 'r', 'o', 'm'};
    struct Case {
        const char* what;
        bool declares;
        u32 crc;
        bool remembered;
    };
    const Case cases[] = {
        {"nothing declared", false, 0, true},
        {"declared and verified", true, 0x0, true},
        {"declared, not verified", true, 0xDEADBEEF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed before the model is made, since a model picks up a remembered ROM at start and
        // the last case expects no file at all.
        std::filesystem::remove(in(work, "rom.cfg"));
        std::filesystem::remove(in(exe, "rom.cfg"));
        ZindelLauncherCGameDesc d{};
        d.has_expected_crc32 = c.declares;
        // A zero in the table means "use the ROM's real CRC", so the second case matches, while
        // 0xDEADBEEF is declared as it stands and does not.
        d.expected_crc32 = c.crc ? c.crc : digest_crc32(crc_src, sizeof crc_src);
        auto m = model(d);
        zui_identify_content(m.get(), path("link.nes").c_str());
        zui_remember_verified_rom(m.get());
        if (c.remembered) {
            // The content was chosen through link.nes, yet the file must name the target.
            // canonical() also resolves any link in the scratch folder's own path.
            std::string want = std::filesystem::canonical(real).string() + "\n";
            EXPECT_EQ(text(in(work, "rom.cfg")), want);
            EXPECT_EQ(text(in(exe, "rom.cfg")), want);
        } else {
            EXPECT_FALSE(exists(in(work, "rom.cfg")));
            EXPECT_FALSE(exists(in(exe, "rom.cfg")));
        }
    }
}
