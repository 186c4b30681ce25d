// The card pane's decisions without a window: which dropped saves reach the
// card service and with what, which icon frame a moment shows, and the
// refresh and delete requests of the pane's buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "card_manager_fixture.h"
#include "launcher/core/launcher_model.h"
#include "launcher/mods/card_manager.h"
#include "test_card_service.h"

namespace {

const char kCopied[] = "Save copied to the other card draft. Use Save Card to write it.";

// A drop onto a pane: what reaches the service and what the drafts become.
TEST(CardPaneDrop, DecisionTable) {
    enum Target { NORMAL, READ_ONLY, BROKEN, NO_CARD };
    struct Case {
        const char* name;
        int32_t target;
        size_t size;
        int32_t source;
        bool stale;
        Target state;
        bool sent;
        size_t target_saves;  // after the drop
        const char* status;
    } cases[] = {
        {"other pane", 1, 24, 0, false, NORMAL, true, 2, kCopied},
        {"same pane", 0, 24, 0, false, NORMAL, true, 3, kCopied},
        {"short payload", 1, 23, 0, false, NORMAL, false, 1, ""},
        {"long payload", 1, 25, 0, false, NORMAL, false, 1, ""},
        {"stale generation", 1, 24, 0, true, NORMAL, true, 1, "Stale draft"},
        // A read-only card is still a draft to edit; Save Card As writes it.
        {"read-only target", 1, 24, 0, false, READ_ONLY, true, 2, kCopied},
        {"inconsistent target", 1, 24, 0, false, BROKEN, false, 1, ""},
        {"no card in target", 1, 24, 0, false, NO_CARD, false, 0, ""},
        {"payload names no pane", 1, 24, 7, false, NORMAL, false, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestCardService svc;
        svc.files["a.mcd"] = {{"ONE", 2, 1}, {"TWO", 1, 1}};
        svc.files["b.mcd"] = {{"THREE", 1, 2}};
        auto model = std::make_unique<LauncherModel>();
        model->card_service = &svc.ops;
        card_manager_reset();
        ASSERT_TRUE(card_manager_open(model.get(), "a.mcd", c.state == NO_CARD ? "nowhere.mcd" : "b.mcd"));
        card_manager_ui& m = card_manager();
        if (c.state == READ_ONLY) svc.drafts[1].writable = false;
        if (c.state == BROKEN) svc.drafts[1].structure_valid = false;
        card_service_call(CARD_OP_BACKUP_PRIMARY, 0, 0, 0, "/b", false);  // refreshes both panes
        m.status.clear();

        CardSavePayload payload{};
        payload.source_slot = c.source;
        payload.entry = 1;
        payload.generation = m.panes[0].generation - (c.stale ? 1 : 0);
        unsigned char bytes[32] = {};
        std::memcpy(bytes, &payload, sizeof payload);
        svc.sent.clear();

        EXPECT_EQ(card_manager_drop_save(c.target, bytes, c.size), c.sent);
        ASSERT_EQ(svc.sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            const CardRequest& r = svc.sent[0].request;
            EXPECT_EQ(r.op, CARD_OP_COPY);
            EXPECT_EQ(r.slot, c.source);
            EXPECT_EQ(r.entry, 1);
            EXPECT_EQ(r.target_slot, c.target);
            EXPECT_EQ(r.generation, payload.generation) << "the payload's generation, not the pane's";
            EXPECT_EQ(r.confirmed, 0);
        }
        EXPECT_EQ(m.panes[c.target].entries.size(), c.target_saves);
        if (std::string(c.status) == kCopied) {
            EXPECT_EQ(m.panes[c.target].entries.back().file_name, "TWO");
        }
        EXPECT_EQ(m.status, c.status);
        card_manager_reset();
    }
}

TEST(CardPaneIcon, FrameFollowsTheClock) {
    struct Case {
        size_t frames;
        double seconds;
        int want;
    } cases[] = {
        {0, 5.0, -1},                                                          // the empty square
        {1, 0.0, 0},  {1, 9.7, 0},                                             //
        {2, 0.0, 0},  {2, 0.31, 0}, {2, 0.33, 1}, {2, 0.63, 1}, {2, 0.65, 0},  // every 0.32 s
        {3, 0.21, 0}, {3, 0.23, 1}, {3, 0.45, 2}, {3, 0.67, 0},                // every 0.22 s
        {2, -1.0, 0},                                                          // a clock before zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(card_icon_frame(c.frames, c.seconds), c.want) << c.frames << " frames at " << c.seconds;
    int late = card_icon_frame(3, 1e300);
    EXPECT_TRUE(late >= 0 && late < 3) << late;
}

struct CardPaneActions : CardManagerFixture {
    void SetUp() override {
        CardManagerFixture::SetUp();
        open();
    }
};

// Refresh reads the card file again at once on a clean draft and asks first
// on a dirty one; the read that follows the answer drops the draft's changes.
TEST_F(CardPaneActions, RefreshAsksOnlyForADirtyDraft) {
    svc.files["a.mcd"].push_back({"NEW ON DISK", 1, 1});
    m.panes[0].selected = 1;
    m.request_refresh(0);
    EXPECT_EQ(svc.sent.back().request.op, CARD_OP_OPEN);
    EXPECT_EQ(svc.sent.back().path, "a.mcd");
    EXPECT_EQ(m.panes[0].entries.size(), 3u);
    EXPECT_EQ(m.panes[0].selected, -1);
    EXPECT_EQ(m.continuation.kind, 0);

    svc.drafts[1].dirty = true;
    card_service_call(CARD_OP_BACKUP_PRIMARY, 0, 0, 0, "/b", false);
    size_t before = svc.sent.size();
    m.request_refresh(1);
    EXPECT_EQ(svc.sent.size(), before) << "nothing read while the draft is dirty";
    EXPECT_EQ(m.continuation.kind, 2);
    EXPECT_EQ(m.continuation.slot, 1);
    EXPECT_EQ(m.continuation.path, "b.mcd");
    m.discard_and_continue();
    EXPECT_EQ(m.continuation.kind, 0);
    EXPECT_FALSE(m.panes[1].dirty);
}

TEST_F(CardPaneActions, DeleteAsksAboutTheSelectedSaveOnly) {
    m.request_delete(0);
    EXPECT_FALSE(m.delete_confirmation.requested) << "no selection, no question";
    m.panes[0].selected = 1;
    m.request_delete(0);
    const CardDeleteConfirmation& d = m.delete_confirmation;
    EXPECT_TRUE(d.requested);
    EXPECT_FALSE(d.popup_open);
    EXPECT_EQ(d.slot, 0);
    EXPECT_EQ(d.entry, 1);
    EXPECT_EQ(d.generation, m.panes[0].generation);
    EXPECT_EQ(d.file_name, "TWO");
    EXPECT_EQ(d.title, "TWO");
}

}  // namespace
