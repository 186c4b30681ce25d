// The memory card manager's flows over the in-memory card service, with the
// file selection answered by the test as a platform dialog would: opening,
// closing with dirty drafts, the unsaved-changes decisions, stale
// confirmations, copy into an empty pane, export names and the frame loop's
// hooks.
#include "card_manager_fixture.h"

namespace {

// The tests set up drafts directly in the service, but the manager's panes hold their own copy of
// each draft's state. A service call refreshes both panes, which is why edits to svc.drafts are
// followed by a backup request: without it the manager would decide on the old state.
struct CardManagerFlow : CardManagerFixture {
    // Answers the queued selection with `path` the way a platform dialog does:
    // the completion's failure becomes the status line.
    void choose(const std::string& path, int want_kind) {
        ASSERT_TRUE(m.selection.pending);
        EXPECT_EQ(m.selection.kind, want_kind);
        // The completion is moved out of the way and the request cleared before it runs, because
        // it may queue a selection of its own, and that throws while one is pending.
        auto completion = m.selection.completion;
        m.selection = CardSelectionRequest();
        try {
            completion(path);
        } catch (const std::exception& e) {
            m.status = e.what();
        }
    }
    void make_dirty(int slot) {
        m.panes[slot].selected = 0;
        m.copy_selected(model.get(), slot);  // copies into the other pane
        svc.drafts[slot].dirty = true;       // and mark this one as well
        card_service_call(CARD_OP_BACKUP_PRIMARY, 0, 0, 0, "/b", false);
    }
    void close_manager() {
        // Kind 3 stands for closing the manager. Resuming it closes at once if both panes are
        // clean; otherwise it stays held and names the pane to ask about.
        m.continuation = CardContinuation{3, 0, {}, nullptr, false};
        card_manager_resume_pending();
    }
};

TEST_F(CardManagerFlow, OpensBothCardsAndReportsTheOneThatFailed) {
    open("a.mcd", "nowhere.mcd");
    EXPECT_TRUE(m.manager_open);
    // One service instance serves both panes, so opening two cards creates it once and the reset
    // destroys it once.
    EXPECT_EQ(svc.creates, 1);
    EXPECT_EQ(m.panes[0].entries.size(), 2u);
    EXPECT_EQ(m.status, "Cannot open card file");
    EXPECT_EQ(m.panes[1].status, "Cannot open card file");
    // A pane with no card loaded keeps the path that failed. A pane that already has a card keeps
    // that card's path instead, as OpeningIntoADirtyPaneAsksFirst shows.
    EXPECT_EQ(m.panes[1].path, "nowhere.mcd");
    card_manager_reset();
    EXPECT_EQ(svc.destroys, 1);
    EXPECT_FALSE(m.manager_open);
}

TEST_F(CardManagerFlow, NoUsableServiceLeavesTheManagerClosed) {
    svc.ops.version = 2;
    EXPECT_FALSE(card_manager_open(model.get(), "a.mcd", "b.mcd"));
    // The version is put back so that the second attempt gets as far as creating the service, and
    // fails there for its own reason.
    svc.ops.version = 1;
    svc.refuse_create = true;
    EXPECT_FALSE(card_manager_open(model.get(), "a.mcd", "b.mcd"));
    EXPECT_FALSE(m.manager_open);
    EXPECT_EQ(m.status, "Cannot create card service");
    EXPECT_TRUE(svc.sent.empty());
}

TEST_F(CardManagerFlow, ClosingWithZeroOneOrTwoDirtyPanes) {
    // The lowest dirty pane is asked about first, so two dirty panes give slot 0. asks_slot is not
    // looked at when the manager closes.
    struct Case {
        bool dirty0, dirty1;
        bool stays_open;
        int asks_slot;
    } cases[] = {{false, false, false, 0}, {false, true, true, 1}, {true, true, true, 0}};
    for (const Case& c : cases) {
        // The previous row may have left the manager open with a held continuation, so each row
        // starts from a reset.
        card_manager_reset();
        open();
        svc.drafts[0].dirty = c.dirty0;
        svc.drafts[1].dirty = c.dirty1;
        card_service_call(CARD_OP_BACKUP_PRIMARY, 0, 0, 0, "/b", false);
        close_manager();
        EXPECT_EQ(m.manager_open, c.stays_open);
        if (c.stays_open) {
            EXPECT_EQ(m.continuation.kind, 3);
            EXPECT_EQ(m.continuation.slot, c.asks_slot);
        }
    }
    // Both dirty: discarding pane 0 moves on to pane 1, discarding that closes.
    m.discard_and_continue();
    // This relies on the last row of the table having left both panes dirty; rows added after it
    // would change what is tested here.
    EXPECT_TRUE(m.manager_open);
    EXPECT_EQ(m.continuation.slot, 1);
    m.discard_and_continue();
    EXPECT_FALSE(m.manager_open);
    EXPECT_EQ(m.continuation.kind, 0);
    // Closing only the manager must not quit the launcher; the quit flag belongs to a close that
    // came through card_manager_hold_close.
    EXPECT_FALSE(m.quit_when_resolved);
}

TEST_F(CardManagerFlow, LauncherCloseWaitsForDirtyDraftsThenQuits) {
    open();
    EXPECT_FALSE(card_manager_hold_close());
    svc.drafts[1].dirty = true;
    card_service_call(CARD_OP_BACKUP_PRIMARY, 0, 0, 0, "/b", false);
    // True tells the launcher to stay open for now. The hold is kept as kind 4, so that resolving
    // the last dirty draft also asks to quit.
    EXPECT_TRUE(card_manager_hold_close());
    EXPECT_EQ(m.continuation.kind, 4);
    EXPECT_EQ(m.continuation.slot, 1);
    // Keeping on editing drops the whole close request, so a later save can't quit the launcher by
    // surprise. The close has to be asked for again below.
    m.keep_editing();
    EXPECT_TRUE(m.manager_open);
    EXPECT_FALSE(m.quit_when_resolved);

    EXPECT_TRUE(card_manager_hold_close());
    m.save_and_continue();
    // Slots count from 0 and the text from 1, so slot 1 is "Memory Card 2".
    EXPECT_EQ(m.status, "Memory Card 2 saved. Backups verified.");
    EXPECT_FALSE(m.manager_open);
    EXPECT_TRUE(m.quit_when_resolved);
}

TEST_F(CardManagerFlow, SaveAndContinueNeedsAWritableValidCard) {
    open();
    svc.drafts[0].dirty = true;
    svc.drafts[0].writable = false;
    card_service_call(CARD_OP_BACKUP_PRIMARY, 0, 0, 0, "/b", false);
    close_manager();
    // Drops the requests made while opening, so that an empty list proves the refused save never
    // reached the service.
    svc.sent.clear();
    m.save_and_continue();
    EXPECT_TRUE(svc.sent.empty());
    // The refused save left the close held, so saving under a new name can still finish it.
    m.save_as_and_continue();
    choose("new.mcd", 1);
    EXPECT_EQ(svc.files.count("new.mcd"), 1u);
    EXPECT_FALSE(m.manager_open);
}

TEST_F(CardManagerFlow, OpeningIntoADirtyPaneAsksFirst) {
    open();
    svc.drafts[0].dirty = true;
    card_service_call(CARD_OP_BACKUP_PRIMARY, 0, 0, 0, "/b", false);
    // The file is chosen first and the question about the dirty draft comes after, once the path
    // is known. The path is held with the continuation, so discarding opens it without asking for
    // it again.
    m.request_open(0, nullptr);
    choose("c.mcd", 0);
    EXPECT_EQ(m.continuation.kind, 1);
    EXPECT_EQ(m.panes[0].path, "a.mcd") << "nothing opened before the user decides";
    m.discard_and_continue();
    EXPECT_EQ(m.panes[0].path, "c.mcd");
    EXPECT_EQ(m.continuation.kind, 0);

    // A failed open leaves no held action behind.
    m.request_open(1, nullptr);
    choose("nowhere.mcd", 0);
    EXPECT_EQ(m.continuation.kind, 0);
    EXPECT_EQ(m.status, "Cannot open card file");
    EXPECT_EQ(m.panes[1].path, "b.mcd") << "a loaded pane keeps its card";
}

TEST_F(CardManagerFlow, CopyIntoAnEmptyPaneOpensItFirst) {
    open("a.mcd", "nowhere.mcd");
    m.panes[0].selected = 1;
    // Pane 1 has no card, so instead of copying this queues an open selection for it. The copy of
    // "TWO", entry 1, runs once that open has succeeded.
    m.copy_selected(model.get(), 0);
    EXPECT_TRUE(svc.drafts[1].saves.empty());
    choose("c.mcd", 0);
    ASSERT_EQ(m.panes[1].entries.size(), 1u);
    EXPECT_EQ(m.panes[1].entries[0].file_name, "TWO");
    EXPECT_EQ(m.status, "Save copied to the other card draft. Use Save Card to write it.");
}

TEST_F(CardManagerFlow, StaleConfirmationsChangeNothing) {
    open();
    m.request_save(0, false);
    // Built by hand with pane 1's present generation, so it is valid now and goes stale only when
    // that draft changes.
    m.delete_confirmation = CardDeleteConfirmation{true, true, 1, 0, m.panes[1].generation, "THREE", "THREE"};
    m.request_import(0);
    // The import changes pane 0's draft, which outdates the save confirmation. Pane 1 is untouched
    // by it, so its generation is raised separately below.
    choose("x.mcs", 2);  // the draft moves on
    EXPECT_EQ(m.status, "Save imported into the draft. Use Save Card to write changes.");
    svc.drafts[1].generation++;
    card_service_call(CARD_OP_BACKUP_PRIMARY, 0, 0, 0, "/b", false);

    svc.sent.clear();
    m.confirm_save();
    EXPECT_EQ(m.status, "Draft changed after confirmation was opened; review and save again.");
    EXPECT_FALSE(m.save_confirmation.requested);
    // The entry may have moved since the question was shown, so a matching slot and index are not
    // enough: the generation must match too.
    m.confirm_delete();
    EXPECT_EQ(m.status, "Save selection changed; select it again");
    // Both stale confirmations are stopped in the manager, before a request is sent.
    EXPECT_TRUE(svc.sent.empty());
    EXPECT_EQ(svc.files["a.mcd"].size(), 2u);

    // Fresh ones go through.
    m.delete_confirmation = CardDeleteConfirmation{true, false, 1, 0, m.panes[1].generation, "", ""};
    m.confirm_delete();
    EXPECT_EQ(m.status, "Save removed from the draft. Use Save Card to write changes.");
    EXPECT_TRUE(m.panes[1].entries.empty());
    m.request_save(1, true);
    // Choosing the target writes nothing yet. The confirmation that follows sends the save, and it
    // fails because b.mcd exists.
    choose("b.mcd", 1);  // Save As never overwrites
    m.confirm_save();
    EXPECT_EQ(m.status, "Target exists");
}

TEST_F(CardManagerFlow, SecondSelectionIsRefusedIntoStatus) {
    open();
    m.request_import(0);
    m.request_open(1, nullptr);
    // The request turns the refusal into status text, and the pending import, kind 2, stays as it
    // was. Calling card_manager_begin_selection directly throws instead, so its callers must
    // catch.
    EXPECT_EQ(m.status, "A file selection is already pending");
    EXPECT_EQ(m.selection.kind, 2);
    EXPECT_THROW(card_manager_begin_selection(0, "", nullptr), std::runtime_error);
    // This platform has no card-file dialog: the frame loop answers and drops it.
    card_manager_serve_selection();
    EXPECT_FALSE(m.selection.pending);
    EXPECT_EQ(m.status, "No writable card service is available on this platform.");
}

TEST_F(CardManagerFlow, ExportSuggestsASafeNameBesideTheCard) {
    svc.files["/cards/x/any name.mcd"] = {{"BESLES-00000GAME", 1, 1}};
    open("/cards/x/any name.mcd", "b.mcd");
    m.panes[0].selected = 0;
    m.request_export(0);
    // The folder comes from the card's path and the name from the selected save, not from the card
    // file, so "any name" does not appear.
    EXPECT_EQ(m.selection.path, "/cards/x/BESLES-00000GAME.mcs");
    choose("/out/game.mcs", 3);
    EXPECT_EQ(svc.sent.back().request.op, CARD_OP_EXPORT);
    EXPECT_EQ(m.status, "MCS exported. No card changed and no backup created.");

    // Only the part after the last "/" or "\" is used, since a save's name comes from the card and
    // could otherwise lead to another folder. If that part is empty or "..", as for "dir/" and
    // "a\b\..", the name becomes "save".
    struct Case {
        const char* name;
        const char* want;
    } cases[] = {{"GAME", "GAME.mcs"}, {"../../etc/passwd", "passwd.mcs"},
                 {"/abs/x", "x.mcs"},  {"a\\b\\..", "save.mcs"},
                 {"", "save.mcs"},     {"..", "save.mcs"},
                 {"dir/", "save.mcs"}};
    for (const Case& c : cases) EXPECT_EQ(card_export_file_name(c.name), c.want) << c.name;
}

TEST(CardManagerText, EllipsizeCutsAtCharacterBoundaries) {
    // One unit per byte makes the widths countable: the dots take 3, so width 6 leaves room for
    // "abc". At width 5 two bytes remain, giving "ab"; at 7 four remain, enough for the two-byte
    // character as well. The dots are returned even where they don't fit, as at width 2.
    auto bytes = [](const std::string& s) { return static_cast<float>(s.size()); };
    struct Case {
        const char* text;
        float width;
        const char* want;
    } cases[] = {
        {"short", 10, "short"},
        {"abcdefgh", 6, "abc..."},
        {"ab\xC3\xA9zz", 5, "ab..."},  // never half of the two-byte character
        {"ab\xC3\xA9zzzz", 7, "ab\xC3\xA9..."},
        {"abcdef", 2, "..."},
        {"", -1, "..."},
    };
    for (const Case& c : cases) EXPECT_EQ(ellipsize_right(c.text, c.width, bytes), c.want) << c.text;
}

}  // namespace
