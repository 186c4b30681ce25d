// The SAVES grid for a width and the battery-save row over temp files:
// Import replaces and Clear removes, both keeping ".bak", neither while the
// game runs, and the name cut only between whole characters.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "launcher/core/launcher_model.h"
#include "launcher/mods/saves_section.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace {

TEST(SavesSection, GridColumnsAndCellWidth) {
    LauncherConsoleProfile profile{};
    auto m = std::make_unique<LauncherModel>();
    m->profile = &profile;
    struct Case {
        int profile_slots, host_limit;
        bool quick;
        float width;
        int slots, cells, columns;
        float cell_width;
    } cases[] = {
        {2, 0, true, 500, 2, 3, 1, 300},   // stacked
        {2, 0, true, 920, 2, 3, 3, 300},   // side by side
        {0, 0, false, 920, 2, 2, 2, 300},  // a profile without a usable count gives 2
        {5, 1, false, 920, 1, 1, 1, 300},  // the host's limit applies last
        {1, 0, true, 250, 1, 2, 1, 250},   // narrower than one cell
    };
    for (const Case& c : cases) {
        profile.card_slots = c.profile_slots;
        m->card_slot_limit = c.host_limit;
        SaveGridLayout g = save_grid_layout(m.get(), c.quick, c.width, 8);
        EXPECT_EQ(g.slots, c.slots) << c.width;
        EXPECT_EQ(g.cells, c.cells) << c.width;
        EXPECT_EQ(g.columns, c.columns) << c.width;
        EXPECT_EQ(g.cell_width, c.cell_width) << c.width;
    }
}

struct BatterySaveRow : ::testing::Test {
    kt::ScratchDir scratch;
    std::string dir = scratch.path(), save, chosen;
    std::unique_ptr<LauncherModel> m = std::make_unique<LauncherModel>();
    void SetUp() override {
        ASSERT_FALSE(dir.empty());
        save = dir + "/game.sav";
        chosen = dir + "/other.srm";
        write(chosen, "NEW");
        m->has_save_file = 1;
        m->save_file = save.c_str();
    }
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string read(const std::string& path) {
        if (!std::ifstream(path)) return "(none)";
        return kt::read_text(path);
    }
};

TEST_F(BatterySaveRow, NoSaveYetGreysClearButImportWorks) {
    SaveRowState s = save_row_state(m.get(), false);
    EXPECT_FALSE(s.has_file);
    EXPECT_FALSE(s.clear_enabled);
    EXPECT_TRUE(s.import_enabled);
    EXPECT_EQ(s.name, "game.sav");
    EXPECT_TRUE(save_row_import(m.get(), false, chosen.c_str()));
    EXPECT_EQ(read(save), "NEW");
    s = save_row_state(m.get(), false);
    EXPECT_TRUE(s.has_file && s.clear_enabled);
    EXPECT_EQ(s.size, 3);
}

TEST_F(BatterySaveRow, ImportAndClearKeepABackup) {
    write(save, "OLD");
    EXPECT_TRUE(save_row_import(m.get(), false, chosen.c_str()));
    EXPECT_EQ(read(save), "NEW");
    EXPECT_EQ(read(save + ".bak"), "OLD");
    EXPECT_TRUE(save_row_clear(m.get(), false));
    EXPECT_EQ(read(save), "(none)");
    EXPECT_EQ(read(save + ".bak"), "NEW");
}

// Only a regular file is a save: a FIFO at its name (looked at, never waited
// on) or a folder shows no file and no Clear.
TEST_F(BatterySaveRow, AFifoOrAFolderIsNoSave) {
    ASSERT_EQ(mkfifo(save.c_str(), 0600), 0);
    const std::string folder = dir + "/folder.sav";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::fflush(nullptr);
    const pid_t child = kt::start_child();
    if (child == 0) {
        const SaveRowState fifo = save_row_state(m.get(), false);
        m->save_file = folder.c_str();
        const SaveRowState held = save_row_state(m.get(), false);
        _exit(!fifo.has_file && !fifo.clear_enabled && !held.has_file && !held.clear_enabled ? 0 : 1);
    }
    EXPECT_EQ(kt::wait_exit_code(child), 0) << "waited on the FIFO, or took it or the folder for a save";
}

TEST_F(BatterySaveRow, NothingChangesWhileTheGameRuns) {
    write(save, "OLD");
    SaveRowState s = save_row_state(m.get(), true);
    EXPECT_FALSE(s.import_enabled || s.clear_enabled);
    EXPECT_STREQ(s.disabled_reason, kSaveRowGameRunning);
    EXPECT_FALSE(save_row_import(m.get(), true, chosen.c_str()));
    EXPECT_FALSE(save_row_clear(m.get(), true));
    EXPECT_EQ(read(save), "OLD");
    EXPECT_EQ(read(save + ".bak"), "(none)");
}

TEST(BatterySaveRowName, CutAtWholeCharacters) {
    auto bytes = [](const std::string& s) { return static_cast<float>(s.size()); };
    const std::string e = "\xE2\x80\xA6";
    struct Case {
        std::string name;
        float width;
        std::string want;
    } cases[] = {
        {"game.sav", 8, "game.sav"},
        {"game.sav", 6, "gam" + e},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 5, "\xC3\xA9" + e},  // never half a character
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 4, e},
        {"abc", 1, e},
    };
    for (const Case& c : cases) EXPECT_EQ(save_row_fit_name(c.name, c.width, bytes), c.want) << c.name;

    // The name kept for the line is at most 127 bytes of whole characters.
    std::string dir = "/tmp/" + std::string(126, 'a') + "\xC3\xA9.sav";
    auto m = std::make_unique<LauncherModel>();
    m->save_file = dir.c_str();
    EXPECT_EQ(save_row_state(m.get(), false).name, std::string(126, 'a'));
}

}  // namespace
