// The content the launcher opens with: a path given on the command line is
// named even when it cannot be opened (the remembered ROM does not silently
// take its place), and PLAY stays off for content that cannot be read: a
// missing file, a folder, an empty file.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

TEST_F(LauncherEntryContent, GivenPathIsNamedAndUnreadableContentCannotBePlayed) {
    const std::string folder = dir.file("folder.nes");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    lt::write_file(dir.file("empty.nes"), "");
    struct Case {
        std::string path;
        const char* message;
    };
    const std::vector<Case> cases = {
        {dir.file("missing.nes"), "This file could not be opened. It may have been moved or deleted."},
        {folder, "This file could not be opened. It may have been moved or deleted."},
        {dir.file("empty.nes"), "This file is empty."},
    };
    for (const Case& c : cases) {
        auto m = open(c.path.c_str());
        EXPECT_STREQ(m->content_path, c.path.c_str()) << "the remembered ROM took the place of " << c.path;
        EXPECT_EQ(m->verdict, CONTENT_UNREADABLE) << c.path;
        EXPECT_STREQ(m->identity_message, c.message) << c.path;
        EXPECT_STREQ(m->size_text, "--") << c.path;
        EXPECT_FALSE(zui_play_ready(m.get())) << c.path;
    }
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
