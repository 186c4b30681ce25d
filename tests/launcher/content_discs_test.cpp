// The disc set: slot numbers and labels, ".sbi" companions with and without a
// disc, the identified disc taking its slot, and the other discs of a set
// found beside the first by name.
#include <sys/stat.h>

#include <cstring>

#include "content_scratch.h"
#include "launcher/core/content.h"
#include "stubs/sbi_resolver_stub.h"

namespace {

// The tests describe a disc set as rows of number, label and default path, build a model from it
// and then identify files, fill slots or search for the remaining discs. The rows are stored by
// pointer, so the array and the strings it points to have to outlive the descriptor. Slots count
// from zero while disc numbers are what the host gave, and a chosen disc shows in content_path,
// current_disc and the saved disc_number together.
ZindelLauncherCGameDesc disc_desc(const ZindelLauncherCDisc* rows, int count) {
    ZindelLauncherCGameDesc d{};
    d.system_name = "PLAYSTATION";
    d.content_noun = "Disc";
    d.discs = rows;
    d.disc_count = count;
    return d;
}

}  // namespace

using DiscSet = ContentScratch;

TEST_F(DiscSet, SlotsNumbersAndLabels) {
    // A number of 0 and a null label are filled in from the position, giving 1 and "Disc 1"; the
    // second row keeps its own 7 and "Bonus".
    const ZindelLauncherCDisc rows[] = {{0, nullptr, "/media/set/Game (Disc 1).cue"}, {7, "Bonus", "/media/set/b.cue"}};
    auto d = disc_desc(rows, 2);
    auto m = model(d);
    EXPECT_EQ(zui_disc_count(m.get()), 2);
    EXPECT_EQ(zui_disc_current(m.get()), 0);
    EXPECT_EQ(zui_disc_number(m.get(), 0), 1);
    EXPECT_EQ(zui_disc_number(m.get(), 1), 7);
    // An index outside the set gives 0 or an empty string, so callers need no range check of their
    // own.
    EXPECT_EQ(zui_disc_number(m.get(), 2), 0);
    EXPECT_STREQ(zui_disc_label(m.get(), 0), "Disc 1");
    EXPECT_STREQ(zui_disc_label(m.get(), 1), "Bonus");
    EXPECT_STREQ(zui_disc_label(m.get(), -1), "");
    EXPECT_STREQ(zui_disc_default_name(m.get(), 0), "Game (Disc 1).cue");
    EXPECT_STREQ(zui_disc_path(m.get(), 5), "");
    EXPECT_FALSE(zui_disc_present(m.get(), 0));
    EXPECT_EQ(zui_disc_current(nullptr), -1);
}

TEST_F(DiscSet, SbiWithoutADiscChangesOnlyTheMessage) {
    const ZindelLauncherCDisc rows[] = {{1, nullptr, "/none/a.cue"}, {2, nullptr, "/none/b.cue"}};
    auto d = disc_desc(rows, 2);
    d.resolve_sbi = SbiResolverStub::resolve;
    auto m = model(d);
    // The upper-case extension must be recognised as well.
    std::string sbi = put("Game.SBI", "x");
    // Keeps a copy of the whole model. Once the new message is copied into it, memcmp reports a
    // change in any other field, including fields added later.
    auto before = std::make_unique<LauncherModel>(*m);
    zui_identify_content(m.get(), sbi.c_str());
    EXPECT_STREQ(m->disc_message, "Select a supported disc first, then select its matching SBI file.");
    std::memcpy(before->disc_message, m->disc_message, sizeof m->disc_message);
    EXPECT_EQ(std::memcmp(before.get(), m.get(), sizeof(LauncherModel)), 0);

    // The same through a slot whose disc is missing.
    m->disc_message[0] = '\0';
    // The message was cleared first, so the text of the earlier call cannot satisfy this check.
    zui_set_disc_path(m.get(), 1, sbi.c_str());
    EXPECT_STREQ(m->disc_message, "Select a supported disc first, then select its matching SBI file.");
    EXPECT_STREQ(m->disc_paths[1], "");
}

TEST_F(DiscSet, SbiResolvedAgainstTheChosenDisc) {
    std::string disc1 = put("Game (Disc 1).cue", "one");
    std::string fixed = put("Game (Disc 1) fixed.cue", "fixed");
    std::string sbi = put("Game (Disc 1).sbi", "sbi");
    const ZindelLauncherCDisc rows[] = {{1, nullptr, disc1.c_str()}, {2, nullptr, "/none/2.cue"}};
    auto d = disc_desc(rows, 2);
    d.resolve_sbi = SbiResolverStub::resolve;
    auto m = model(d);
    // A disc must be selected first, because the resolver judges the SBI file against it.
    zui_identify_content(m.get(), disc1.c_str());
    ASSERT_TRUE(m->content_selected);

    // The stub's answer is static and outlives a call, so it is set before each one; empty means
    // that no disc fits the SBI file.
    SbiResolverStub::answer.clear();
    zui_identify_content(m.get(), sbi.c_str());
    EXPECT_STREQ(m->disc_message, "That SBI file belongs to another disc.");
    EXPECT_EQ(std::string(m->content_path), disc1);

    SbiResolverStub::answer = fixed;
    zui_identify_content(m.get(), sbi.c_str());
    // The resolver must have been given the disc selected before the call, not the fixed one it
    // answers with.
    EXPECT_EQ(SbiResolverStub::last_disc, disc1);
    EXPECT_EQ(SbiResolverStub::last_sbi, sbi);
    EXPECT_EQ(std::string(m->content_path), fixed);
    EXPECT_EQ(m->current_disc, 0);
    EXPECT_EQ(std::string(m->disc_paths[0]), fixed);  // matched by neither path nor stem: stored in the slot
    EXPECT_EQ(m->settings.disc_number, 1);
    EXPECT_STREQ(m->disc_serial, "KSTV-00001");  // the build's fallback identity
}

TEST_F(DiscSet, IdentifiedDiscTakesItsSlot) {
    std::string d1 = put("Saga (Disc 1).cue", "1");
    std::string d2 = put("Saga (Disc 2).cue", "2");
    // Neither default path exists, so d1 can reach slot 0 only by name: "Saga (Disc 1)" and "saga
    // (disc 1)" agree once folded, whatever the folder and extension.
    const ZindelLauncherCDisc rows[] = {{1, nullptr, "/elsewhere/saga (disc 1).bin"}, {2, nullptr, "/elsewhere/x.cue"}};
    auto d = disc_desc(rows, 2);
    auto m = model(d);
    zui_identify_content(m.get(), d1.c_str());
    EXPECT_EQ(m->current_disc, 0);  // same folded stem as the row's default
    zui_set_disc_path(m.get(), 1, d2.c_str());
    zui_select_disc(m.get(), 1);
    EXPECT_EQ(std::string(m->content_path), d2);
    EXPECT_EQ(m->current_disc, 1);
    EXPECT_EQ(m->settings.disc_number, 2);
    // Only slot 1 counts. The match by stem made slot 0 current but did not store d1's path in it.
    EXPECT_EQ(zui_disc_present_count(m.get()), 1);
}

TEST_F(DiscSet, AutolocateFindsTheOtherDiscsByName) {
    struct Case {
        const char* what;
        const char* first;
        std::vector<const char*> on_disk;
        int found;
        // Empty when nothing is found; the slot then stays empty and does not keep the missing
        // default path.
        const char* second;  // expected path of slot 1, relative
    };
    // The Disc 10 case puts two wrong files in place: "Disc 20" catches a bare swap of the digit 1
    // for 2, and "Disc 2" catches reading 10 as 1.
    const Case cases[] = {
        {"Disc 1 -> Disc 2", "Game (Disc 1).cue", {"Game (Disc 2).cue"}, 1, "Game (Disc 2).cue"},
        {"word in any case, no blank", "game_CD1.bin", {"game_CD2.bin"}, 1, "game_CD2.bin"},
        {"Disc 10 is not disc 1", "Game (Disc 10).cue", {"Game (Disc 20).cue", "Game (Disc 2).cue"}, 0, ""},
        {"every occurrence is renumbered",
         "Disc 1/Game Disc 1.cue",
         {"Disc 2/Game Disc 2.cue"},
         1,
         "Disc 2/Game Disc 2.cue"},
        {"no file for the second disc", "Game (Disc 1).cue", {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files of an earlier case would be found again: the last case starts from the same disc 1
        // as the first and expects no disc 2.
        std::filesystem::remove_all(path("set"));
        std::string first = put(std::string("set/") + c.first, "1");
        for (const char* f : c.on_disk) put(std::string("set/") + f, "other");
        const ZindelLauncherCDisc rows[] = {{1, nullptr, first.c_str()}, {2, nullptr, "/none/two.cue"}};
        auto d = disc_desc(rows, 2);
        auto m = model(d);
        EXPECT_EQ(zui_autolocate_discs(m.get()), c.found);
        EXPECT_EQ(std::string(m->disc_paths[1]), *c.second ? path(std::string("set/") + c.second) : "");
    }
}

// A FIFO where a disc would be is no disc: neither present nor found beside
// the first, and never waited on.
TEST_F(DiscSet, AFifoIsNoDiscAndIsNeverWaitedOn) {
    const std::string first = put("set/Game (Disc 1).cue", "1");
    // The FIFO has exactly the name that the search derives from disc 1, so only its file type can
    // rule it out.
    const std::string fifo = path("set/Game (Disc 2).cue");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(ends_in_child([&] {
        const ZindelLauncherCDisc rows[] = {{1, nullptr, first.c_str()}, {2, nullptr, fifo.c_str()}};
        auto d = disc_desc(rows, 2);
        auto m = model(d);
        // Slot 1 has the FIFO as its default path, so the presence check and the search both have
        // to look at it.
        return zui_disc_present(m.get(), 0) && !zui_disc_present(m.get(), 1) && zui_disc_present_count(m.get()) == 1 &&
               zui_autolocate_discs(m.get()) == 0;
    }));
}
