// card_service_call against the in-memory service: what is sent, what a
// failure leaves, how both panes are refreshed, and how records that claim
// more than a card holds are clamped.
#include <gtest/gtest.h>

#include <stdexcept>

#include "launcher/mods/card_service.h"
#include "test_card_service.h"

namespace {

struct CardServiceFixture : ::testing::Test {
    TestCardService svc;
    CardServiceState st;
    void SetUp() override {
        svc.files["a.mcd"] = {{"ONE", 3, 2}, {"TWO", 1, 1}};
        svc.files["b.mcd"] = {{"THREE", 2, 0}};
        st.ops = &svc.ops;
        st.handle = st.ops->create();
        card_service_call(st, CARD_OP_OPEN, 0, 0, 0, "a.mcd", false);
        card_service_call(st, CARD_OP_OPEN, 1, 0, 0, "b.mcd", false);
        svc.sent.clear();
    }
    std::string call_error(int op, int slot, int64_t entry, int target, const char* path, bool confirmed,
                           int64_t gen = -1) {
        try {
            card_service_call(st, op, slot, entry, target, path, confirmed, gen);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "(no error)";
    }
};

TEST(CardServiceLayout, RecordsMatchTheHostInterface) {
    EXPECT_EQ(sizeof(CardRequest), 40u);
    EXPECT_EQ(sizeof(CardSaveInfo), 3128u);
    EXPECT_EQ(sizeof(CardRecord), 80u);
    CardPane fresh;
    EXPECT_EQ(fresh.selected, -1);
    EXPECT_TRUE(fresh.entries.empty());
    EXPECT_FALSE(fresh.loaded || fresh.dirty || fresh.writable || fresh.formatted);
}

TEST(CardServiceCall, WithoutHandleOrWithWrongVersionThereIsNoService) {
    CardServiceState none;
    EXPECT_THROW(card_service_call(none, CARD_OP_OPEN, 0, 0, 0, "x", false), std::runtime_error);
    TestCardService svc;
    svc.ops.version = 2;
    CardServiceState v2{&svc.ops, &svc, {}};
    try {
        card_service_call(v2, CARD_OP_OPEN, 0, 0, 0, "x", false);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No card service");
    }
    EXPECT_TRUE(svc.sent.empty());
}

TEST_F(CardServiceFixture, RequestCarriesFieldsAndGeneration) {
    uint64_t g1 = st.panes[1].generation;
    struct Case {
        int op, slot;
        int64_t entry;
        int target;
        const char* path;
        bool confirmed;
        int64_t gen;
        uint64_t want_gen;
    } cases[] = {
        {CARD_OP_BACKUP_PRIMARY, 1, 0, 0, "/backups", false, -1, g1},  // -1: pane `slot`'s generation
        {CARD_OP_BACKUP_SECONDARY, 0, 0, 0, "/b2", true, 77, 77},      // explicit: sent unchanged
    };
    for (const Case& c : cases) {
        svc.sent.clear();
        card_service_call(st, c.op, c.slot, c.entry, c.target, c.path, c.confirmed, c.gen);
        ASSERT_EQ(svc.sent.size(), 1u);
        const CardRequest& r = svc.sent[0].request;
        EXPECT_EQ(r.op, c.op);
        EXPECT_EQ(r.slot, c.slot);
        EXPECT_EQ(r.confirmed, c.confirmed ? 1 : 0);
        EXPECT_EQ(r.generation, c.want_gen);
        EXPECT_EQ(svc.sent[0].path, c.path);
    }
}

TEST_F(CardServiceFixture, FailureLeavesBothPanesAndThrowsTheServiceText) {
    st.panes[0].selected = 1;
    CardPane before0 = st.panes[0], before1 = st.panes[1];
    svc.drafts[1].saves.clear();  // would show if the panes were refreshed
    svc.fail_next = "Card is busy";
    EXPECT_EQ(call_error(CARD_OP_IMPORT, 0, 0, 0, "x.mcs", false), "Card is busy");
    // Stale generation refused by the service: same.
    EXPECT_EQ(call_error(CARD_OP_DELETE, 0, 0, 0, "", true, 12345), "Stale draft");
    EXPECT_EQ(st.panes[0].entries.size(), before0.entries.size());
    EXPECT_EQ(st.panes[0].generation, before0.generation);
    EXPECT_EQ(st.panes[0].selected, 1);
    EXPECT_EQ(st.panes[1].entries.size(), before1.entries.size());
    // An error text that fills the whole buffer still ends inside it.
    svc.fail_next_unterminated = true;
    EXPECT_EQ(call_error(CARD_OP_IMPORT, 0, 0, 0, "x", false), std::string(1023, 'E'));
}

TEST_F(CardServiceFixture, SuccessRefreshesBothPanes) {
    const CardPane& p0 = st.panes[0];
    ASSERT_EQ(p0.entries.size(), 2u);
    EXPECT_EQ(p0.entries[0].file_name, "ONE");
    EXPECT_EQ(p0.entries[0].blocks.size(), 3u);
    ASSERT_EQ(p0.entries[0].icon_frames.size(), 2u);
    EXPECT_EQ(p0.entries[0].icon_frames[1][0], 0x20);  // second frame, first pixel's red
    EXPECT_EQ(p0.entries[0].region, "");               // null text reads as empty
    EXPECT_TRUE(p0.used[0] && p0.used[3] && !p0.used[4]);
    EXPECT_EQ(p0.free_blocks, 11);
    EXPECT_EQ(p0.path, "a.mcd");

    // A change behind the launcher's back to draft 1 shows after a request on draft 0.
    svc.drafts[1].saves.push_back({"NEW", 1, 1});
    svc.drafts[1].dirty = true;
    card_service_call(st, CARD_OP_IMPORT, 0, 0, 0, "imp", false);
    EXPECT_EQ(st.panes[0].entries.size(), 3u);
    EXPECT_TRUE(st.panes[0].dirty);
    EXPECT_EQ(st.panes[1].entries.size(), 2u);
    EXPECT_TRUE(st.panes[1].dirty);
}

TEST_F(CardServiceFixture, SelectionKeptOrClearedByNewCount) {
    struct Case {
        int saves_left;
        int selected;
        int want;
    } cases[] = {{0, 0, -1}, {2, 1, 1}, {1, 1, -1}, {2, -1, -1}};
    for (const Case& c : cases) {
        svc.drafts[0].saves.resize(c.saves_left);
        st.panes[0].selected = c.selected;
        card_service_call(st, CARD_OP_BACKUP_PRIMARY, 0, 0, 0, "/b", false);
        EXPECT_EQ(st.panes[0].selected, c.want) << c.saves_left << " " << c.selected;
    }
}

TEST_F(CardServiceFixture, WithheldRecordLeavesThatPaneOnly) {
    svc.withhold_record[1] = true;
    svc.drafts[1].saves.clear();
    svc.drafts[0].saves.clear();
    card_service_call(st, CARD_OP_BACKUP_PRIMARY, 0, 0, 0, "/b", false);
    EXPECT_TRUE(st.panes[0].entries.empty());
    EXPECT_EQ(st.panes[1].entries.size(), 1u);
}

TEST_F(CardServiceFixture, HostileRecordIsClampedToACard) {
    svc.hostile = true;
    card_service_call(st, CARD_OP_BACKUP_PRIMARY, 0, 0, 0, "/b", false);
    for (const CardPane& p : st.panes) {
        EXPECT_EQ(p.entries.size(), 15u);
        EXPECT_EQ(p.free_blocks, 15);
        for (const CardDirEntry& e : p.entries) {
            EXPECT_EQ(e.blocks.size(), 15u);
            EXPECT_EQ(e.icon_frames.size(), 3u);
        }
    }
}

}  // namespace
