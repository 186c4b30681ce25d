// The moderation list on temporary folders: loading hand-edited files, the
// 512-entry limit, updates and removals, the blocked-id text, and the file as
// written, byte for byte, including ids and names a lobby service could use
// to smuggle lines into it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/core/moderation.h"
#include "tests/support/scratch_dir.h"

namespace {

// Compared byte for byte with the saved file, so a change to the launcher's header text must be
// made here too. An empty list saves exactly this text; each section that has entries follows it
// after a blank line.
const char kHeader[] =
    "# Players you have chosen not to hear from, or not to meet.\n"
    "#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n"
    "#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n"
    "#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";

// The moderation list belongs to the process, not to this fixture, so entries from an earlier test
// in the same run would still be there. Tests that look at the list's contents therefore load
// first, which replaces it.
class Moderation : public ::testing::Test {
protected:
    // Made on first use, so that a test's forked child that exits early
    // leaves no folder behind.
    std::optional<kt::ScratchDir> scratch_;
    // Empty until dir() has run; use dir() rather than reading this directly.
    std::filesystem::path dir_;

    const std::filesystem::path& dir() {
        if (!scratch_) {
            scratch_.emplace();
            dir_ = scratch_->path();
        }
        return dir_;
    }

    // Binary mode keeps "\r\n" as written. The temporary stream closes at the end of the
    // statement, so a load() that follows sees the whole text.
    void write(const std::string& text) { std::ofstream(dir() / "moderation.ini", std::ios::binary) << text; }
    // A file that can't be opened reads as an empty string, so a missing file shows up as a
    // mismatch with the expected text.
    std::string file() {
        std::ifstream in(dir() / "moderation.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void load() { moderation_load(dir().c_str()); }

    struct Entry {
        std::string id, name;
        int32_t state;
        bool operator==(const Entry&) const = default;
        friend std::ostream& operator<<(std::ostream& os, const Entry& e) {
            return os << e.id << " = " << e.name << " (" << e.state << ")";
        }
    };
    // The buffers take ids of 39 characters and names of 63 plus the terminator, the longest the
    // list keeps. The state starts at -1 so that one left unset can't pass for a real value.
    static std::vector<Entry> entries() {
        std::vector<Entry> out;
        for (int32_t i = 0; i < moderation_count(); ++i) {
            char id[40], name[64];
            int32_t state = -1;
            EXPECT_EQ(moderation_entry(i, id, sizeof id, name, sizeof name, &state), 1);
            out.push_back({id, name, state});
        }
        return out;
    }
};

}  // namespace

TEST_F(Moderation, LoadsHandEditedFiles) {
    // One id at the limit and one just past it: 39 characters are kept, while the 40-character id
    // is dropped whole rather than cut, since a shortened id would name another account.
    const std::string id39(39, 'k'), id40(40, 'l');
    write(
        "stray = before any section\n"
        "[blocked]\r\n"
        "  dup = First  \r\n"
        "dup=Second\n"
        "# a comment\n"
        "; another\n"
        "noname\n"
        "\t = empty id\n" +
        id39 + " = thirty-nine\n" + id40 + " = forty\n" +
        "[Ignored]\n"
        "hidden = wrong letter case\n"
        "[ignored]\n"
        "chatty = " +
        std::string(80, 'n') + "\n");
    load();
    // Loading keeps duplicates and file order, trims blanks and "\r", and takes a line without "="
    // as an id with an empty name. Section names match by exact case, so "[Ignored]" opens no
    // known section and "hidden" is lost instead of falling under "[blocked]". The 80-character
    // name is cut to 63.
    const std::vector<Entry> expected = {
        {"dup", "First", 2},
        {"dup", "Second", 2},
        {"noname", "", 2},
        {id39, "thirty-nine", 2},
        {"chatty", std::string(63, 'n'), 1},
    };
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(moderation_state("dup"), 2);
    EXPECT_TRUE(moderation_is_blocked("dup"));
    EXPECT_TRUE(moderation_is_listed("chatty"));
    EXPECT_FALSE(moderation_is_blocked("chatty"));
    EXPECT_EQ(moderation_state("stray"), 0);
    EXPECT_EQ(moderation_state("hidden"), 0);
    EXPECT_EQ(moderation_state(nullptr), 0);
    EXPECT_EQ(moderation_state(""), 0);
    // Five entries were loaded, so 5 is the first index past the end. An index out of range
    // answers 0 even with null buffers.
    EXPECT_EQ(moderation_entry(5, nullptr, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(moderation_entry(-1, nullptr, 0, nullptr, 0, nullptr), 0);
}

TEST_F(Moderation, KeepsAtMost512Entries) {
    std::string text = "[blocked]\n";
    for (int i = 0; i < 600; ++i) text += "id" + std::to_string(i) + " = n\n";
    write(text);
    load();
    EXPECT_EQ(moderation_count(), MODERATION_MAX_ENTRIES);
    // Entries are numbered from id0, so id511 is the 512th and last one kept, and id512 is the
    // first one dropped.
    EXPECT_EQ(moderation_state("id511"), 2);
    EXPECT_EQ(moderation_state("id512"), 0);
    moderation_set("one-more", "n", 1);
    EXPECT_EQ(moderation_count(), MODERATION_MAX_ENTRIES);
    EXPECT_EQ(moderation_state("one-more"), 0);
    // Updating an entry of a full list still works.
    moderation_set("id3", "renamed", 1);
    EXPECT_EQ(moderation_state("id3"), 1);
}

TEST_F(Moderation, SetSavesEveryChange) {
    load();  // no file yet: an empty list
    EXPECT_EQ(moderation_count(), 0);
    moderation_set("a", "Alice", 2);
    moderation_set("bb", nullptr, 1);
    moderation_set("ccc", "Carol", 2);
    // Entries are grouped by section, with "[ignored]" first whatever the order they were added
    // in. A null name is saved as an empty one, which leaves "bb = " with its trailing space.
    EXPECT_EQ(file(), std::string(kHeader) + "\n[ignored]\nbb = \n\n[blocked]\na = Alice\nccc = Carol\n");

    moderation_set("bb", "Bob", 2);  // update state and name
    moderation_set("a", "", 2);      // an empty name keeps the old one
    char buf[5];
    // The result is the full length of "a;bb;ccc", 1 + 1 + 2 + 1 + 3 = 8, even when the buffer is
    // smaller. Five bytes hold "a;bb" and the terminator, and a null buffer of size 0 just asks
    // for the length.
    EXPECT_EQ(moderation_blocked_ids(buf, sizeof buf), 8u);
    EXPECT_STREQ(buf, "a;bb");
    EXPECT_EQ(moderation_blocked_ids(nullptr, 0), 8u);

    // State 0 removes an entry. Because [a, bb, ccc] becomes [ccc, bb], an index taken before a
    // removal may name another entry afterwards.
    moderation_set("a", nullptr, 0);  // the last entry moves into the first place
    EXPECT_EQ(entries(), (std::vector<Entry>{{"ccc", "Carol", 2}, {"bb", "Bob", 2}}));
    EXPECT_EQ(file(), std::string(kHeader) + "\n[blocked]\nccc = Carol\nbb = Bob\n");

    moderation_set("ccc", nullptr, 0);
    moderation_set("bb", nullptr, 0);
    moderation_set("nobody", nullptr, 0);
    EXPECT_EQ(file(), kHeader);
    EXPECT_EQ(moderation_blocked_ids(buf, sizeof buf), 0u);
    // The buffer still held "a;bb", so an empty list must write the terminator as well as return
    // 0.
    EXPECT_STREQ(buf, "");
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(dir() / "moderation.ini.tmp", ec));
}

TEST_F(Moderation, OutsideTextCannotAddLines) {
    load();
    // Line breaks would end the entry early, "=" would split the id, blanks at the ends would be
    // trimmed on load, and a leading "[", "#" or ";" would turn the line into a section or a
    // comment. Such ids are refused, not repaired, because a changed id would no longer match the
    // player.
    const char* refused[] = {"bad\nid", "bad\rid", "a=b", " lead", "trail\t", "[blocked]", "#c", ";c", "del\x7f"};
    for (const char* id : refused) {
        SCOPED_TRACE(id);
        moderation_set(id, "x", 2);
        EXPECT_EQ(moderation_count(), 0);
    }
    // A name is only a label, so it is cleaned instead of refused: each control character becomes
    // a space. The "=" may stay, since the line is split at its first one.
    moderation_set("victim", "Evil\n[blocked]\nx = y", 1);
    moderation_set("other", "tab\tand\rcr", 2);
    // Reading the file back checks what was saved, not just what memory holds.
    load();
    EXPECT_EQ(entries(), (std::vector<Entry>{{"victim", "Evil [blocked] x = y", 1}, {"other", "tab and cr", 2}}));
    EXPECT_EQ(moderation_state("x"), 0);
}

TEST_F(Moderation, SaveRefusedBeforeTheFirstLoad) {
    // The list lives for the process: a fresh one is needed to see it unloaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test binary again for the child, where no earlier test has
    // loaded the list. The child hands the result back through its exit code.
    EXPECT_EXIT(std::exit(moderation_save() == -1 ? 0 : 1), ::testing::ExitedWithCode(0), "");
    // A folder the file cannot be written to: the change stays in memory only.
    moderation_load("/nonexistent-kestrova-folder/deeper");
    // The save inside this call fails, yet the entry stays, so a block holds for the rest of the
    // run even if it can't be stored.
    moderation_set("a", "A", 2);
    EXPECT_EQ(moderation_state("a"), 2);
    EXPECT_EQ(moderation_save(), -1);
}
