// The content the launcher opens with: a path given on the command line counts
// only when the file opens, else the remembered ROM is read; PLAY stays off for
// content that cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "launcher/core/jobs.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_records.h"
#include "tests/launcher/support/scratch.h"

namespace {

class LauncherEntryContent : public testing::Test {
protected:
    void SetUp() override {
        desc.console_id = "nes";
        desc.content_noun = "ROM";
        desc.selection_file = selection.c_str();
        // A cartridge the player chose earlier, remembered in rom.cfg.
        lt::write_file(remembered, std::string("NES\x1a\x01\x01", 6) + std::string(16 + 16384 + 8192 - 6, '\0'));
        lt::write_file(selection, remembered + "\n");
    }

    std::unique_ptr<LauncherModel> open(const char* content) {
        auto m = std::make_unique<LauncherModel>();
        zui_model_init(m.get(), nullptr, &desc, content);
        return m;
    }

    lt::TempDir dir;
    std::string selection = dir.file("rom.cfg");
    std::string remembered = dir.file("remembered.nes");
    ZindelLauncherCGameDesc desc{};
};

TEST_F(LauncherEntryContent, GivenPathCountsOnlyWhenItOpens) {
    const std::string folder = dir.file("folder.nes");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string fifo = dir.file("pipe.nes");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    lt::write_file(dir.file("empty.nes"), "");
    struct Case {
        std::string path;
        bool opens;  // else the remembered ROM is taken
    };
    const std::vector<Case> cases = {
        {dir.file("missing.nes"), false},
        {folder, true},  // named, and unreadable
        {fifo, true},    // looked at without waiting for a writer
        {dir.file("empty.nes"), true},
    };
    for (const Case& c : cases) {
        auto m = open(c.path.c_str());
        EXPECT_STREQ(m->content_path, c.opens ? c.path.c_str() : remembered.c_str()) << c.path;
        EXPECT_EQ(zui_play_ready(m.get()), !c.opens) << c.path;
    }
    // The empty file is named and cannot be played.
    auto m = open(dir.file("empty.nes").c_str());
    EXPECT_EQ(m->verdict, CONTENT_UNREADABLE);
    EXPECT_STREQ(m->identity_message, "This file is empty.");
    EXPECT_STREQ(m->size_text, "--");
    // With nothing remembered, a path that does not open leaves nothing selected.
    std::remove(selection.c_str());
    m = open(dir.file("missing.nes").c_str());
    EXPECT_FALSE(m->content_selected);
    EXPECT_EQ(m->verdict, CONTENT_NONE);
    EXPECT_FALSE(zui_play_ready(m.get()));
}

TEST_F(LauncherEntryContent, RememberedRomWhenNoneIsGiven) {
    for (const char* none : {static_cast<const char*>(nullptr), ""}) {
        auto m = open(none);
        EXPECT_STREQ(m->content_path, remembered.c_str());
        EXPECT_NE(m->verdict, CONTENT_UNREADABLE);
        EXPECT_TRUE(zui_play_ready(m.get()));
    }
}

}  // namespace
