// The two card panes drawn side by side on the window-less rig over the
// in-memory card service, driven by the mouse: the lines each pane state
// shows, the row menu acting on the row it was opened on, a save dragged
// onto a pane, and the details dialog over the selected save.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/mods/card_manager.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/mods/card_pane.h"
#include "tests/launcher/mods/test_card_service.h"
#include "tests/launcher/support/imgui_rig.h"
#include "tests/support/scratch_dir.h"

namespace {

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

void draw_panes() {
    draw_card_pane(0, 600, 560);
    ImGui::SameLine();
    draw_card_pane(1, 600, 560);
}

// The active child windows whose own name (the last part of theirs) starts
// with `part`, left to right.
std::vector<ImGuiWindow*> windows_named(const char* part) {
    std::vector<ImGuiWindow*> found;
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->Active && std::strstr(w->Name, part) && !std::strstr(std::strstr(w->Name, part) + 1, "/"))
            found.push_back(w);
    std::sort(found.begin(), found.end(), [](ImGuiWindow* a, ImGuiWindow* b) { return a->Pos.x < b->Pos.x; });
    return found;
}

struct CardPaneRig {
    TestCardService svc;
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    lt::ImGuiRig rig{1280, 720, launcher_theme_for("psx")};
    card_manager_ui& m = card_manager();

    explicit CardPaneRig(const char* second = "b.mcd") {
        card_manager_reset();
        svc.files["a.mcd"] = {{"ONE", 2, 1}, {"TWO", 1, 1}};
        svc.files["b.mcd"] = {{"THREE", 1, 2}};
        svc.files["empty.mcd"] = {};
        model->card_service = &svc.ops;
        EXPECT_TRUE(card_manager_open(model.get(), "a.mcd", second));
    }
    ~CardPaneRig() { card_manager_reset(); }

    std::string frame() { return rig.frame(draw_panes); }
    // Makes the service's drafts the panes' again.
    void refresh() { card_service_call(CARD_OP_BACKUP_PRIMARY, 0, 0, 0, "/b", false); }

    // A point in the middle of save `row` of pane `slot`, found by clicking
    // down the table's title column until that row is the selection (a click
    // in the table only ever selects).
    ImVec2 row_point(int slot, int row) {
        frame();
        std::vector<ImGuiWindow*> tables = windows_named("/saves_");
        EXPECT_EQ(tables.size(), 2u);
        if (tables.size() != 2) return ImVec2(0, 0);
        ImGuiWindow* t = tables[slot];
        float x = t->Pos.x + t->Size.x * 0.5f;
        int32_t keep = m.panes[slot].selected;
        for (float y = t->Pos.y + 2; y < t->Pos.y + t->Size.y; y += 6) {
            m.panes[slot].selected = -1;
            rig.click(x, y, draw_panes);
            if (m.panes[slot].selected == row) {
                m.panes[slot].selected = keep;
                return ImVec2(x, y + 10);  // off the row's top edge
            }
        }
        ADD_FAILURE() << "no row " << row << " in pane " << slot;
        return ImVec2(0, 0);
    }
};

TEST(CardPaneUi, EachStateShowsItsLines) {
    struct Case {
        const char* name;
        const char* second;  // card opened into pane 2
        void (*tweak)(TestCardDraft&);
        std::vector<const char*> shown, hidden;
    } cases[] = {
        {"valid card",
         "b.mcd",
         nullptr,
         {"Memory Card 2", "b.mcd", "Valid card", "14 / 15 blocks free", "THREE", "Save / PS1 file"},
         {"Unsaved changes", "read-only", "No saves"}},
        {"no card", "", nullptr, {"No card selected", "Unavailable: Cannot open card file"}, {"Valid card", "Blocks"}},
        {"failed open", "gone.mcd", nullptr, {"gone.mcd", "Unavailable: Cannot open card file"}, {"Valid card"}},
        {"damaged", "b.mcd", [](TestCardDraft& d) { d.damaged = true; }, {"Damaged card", "THREE"}, {"Valid card"}},
        {"read-only and dirty",
         "b.mcd",
         [](TestCardDraft& d) {
             d.writable = false;
             d.dirty = true;
         },
         {"Memory Card 2  * Unsaved changes", "Disk file is read-only: use Save Card As."},
         {}},
        {"empty card", "empty.mcd", nullptr, {"No saves. Drop a save from the other card here.", "15 / 15"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardPaneRig r(c.second);
        if (c.tweak) {
            c.tweak(r.svc.drafts[1]);
            r.refresh();
        }
        // Pane 2's own text: what follows pane 1's last line.
        r.frame();
        std::string all = r.frame();
        size_t cut = all.find("Memory Card 2");
        ASSERT_NE(cut, std::string::npos) << all;
        std::string text = all.substr(cut);
        for (const char* s : c.shown) EXPECT_TRUE(has(text, s)) << s << "\n" << text;
        for (const char* s : c.hidden) EXPECT_FALSE(has(text, s)) << s << "\n" << text;
    }
}

// Right-clicking row 1 while row 2 is selected selects row 1, and each menu
// entry acts on it; a card whose structure is broken offers only Details.
TEST(CardPaneUi, RowMenuActsOnTheRowItWasOpenedOn) {
    enum Effect { COPIED, EXPORT_ASKED, DELETE_ASKED, DETAILS_SHOWN, NOTHING };
    struct Case {
        int item;  // 0 copy, 1 Export, 2 Delete from draft, 3 Details
        bool broken;
        Effect effect;
    } cases[] = {
        {0, false, COPIED},        {1, false, EXPORT_ASKED}, {2, false, DELETE_ASKED},
        {3, false, DETAILS_SHOWN}, {1, true, NOTHING},       {3, true, DETAILS_SHOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item * 10 + c.broken);
        CardPaneRig r;
        if (c.broken) {
            r.svc.drafts[0].structure_valid = false;
            r.refresh();
        }
        ImVec2 row0 = r.row_point(0, 0);
        r.m.panes[0].selected = 1;
        r.m.status.clear();
        r.svc.sent.clear();
        r.rig.click(row0.x, row0.y, draw_panes, 1);
        r.frame();  // the menu is placed once its size is known
        EXPECT_EQ(r.m.panes[0].selected, 0) << "the menu's row is selected first";
        ASSERT_FALSE(GImGui->OpenPopupStack.empty());
        ImGuiWindow* menu = GImGui->OpenPopupStack.back().Window;
        ASSERT_NE(menu, nullptr);
        const float line = ImGui::GetFontSize(), pitch = line + ImGui::GetStyle().ItemSpacing.y;
        r.rig.click(menu->Pos.x + menu->Size.x * 0.5f, menu->DC.CursorStartPos.y + c.item * pitch + line * 0.5f,
                    draw_panes);
        const card_manager_ui& m = r.m;
        EXPECT_EQ(m.panes[1].entries.size(), c.effect == COPIED ? 2u : 1u);
        if (c.effect == COPIED) {
            EXPECT_EQ(m.panes[1].entries.back().file_name, "ONE");
            EXPECT_EQ(m.status, "Save copied to the other card draft. Use Save Card to write it.");
        }
        EXPECT_EQ(m.selection.pending, c.effect == EXPORT_ASKED);
        if (c.effect == EXPORT_ASKED) {
            EXPECT_EQ(m.selection.kind, 3);
            EXPECT_EQ(m.selection.path.filename(), "ONE.mcs");
        }
        EXPECT_EQ(m.delete_confirmation.requested, c.effect == DELETE_ASKED);
        if (c.effect == DELETE_ASKED) {
            EXPECT_EQ(m.delete_confirmation.entry, 0);
            EXPECT_EQ(m.delete_confirmation.file_name, "ONE");
        }
        EXPECT_EQ(m.details_open, c.effect == DETAILS_SHOWN);
        if (c.effect == DETAILS_SHOWN) {
            EXPECT_EQ(m.details_pane, 0);
        }
        if (c.effect == NOTHING) {
            EXPECT_TRUE(r.svc.sent.empty());
        }
    }
}

// A row dragged onto a pane's body copies that save into the pane's draft,
// the other pane's or its own.
TEST(CardPaneUi, DraggedRowIsCopiedWhereItIsDropped) {
    for (int target : {1, 0}) {
        SCOPED_TRACE(target);
        CardPaneRig r;
        ImVec2 from = r.row_point(0, 1);
        std::vector<ImGuiWindow*> bodies = windows_named("/card_body_");
        ASSERT_EQ(bodies.size(), 2u);
        ImGuiWindow* body = bodies[target];
        ImVec2 to(body->Pos.x + body->Size.x * 0.5f, body->Pos.y + body->Size.y * 0.7f);
        r.svc.sent.clear();
        r.rig.mouse(from.x, from.y, true);
        r.frame();
        r.rig.mouse(from.x, from.y + 12, true);
        r.frame();
        r.rig.mouse(to.x, to.y, true);
        r.frame();
        r.frame();
        r.rig.mouse(to.x, to.y, false);
        r.frame();
        r.frame();
        ASSERT_EQ(r.svc.sent.size(), 1u);
        const CardRequest& q = r.svc.sent[0].request;
        EXPECT_EQ(q.op, CARD_OP_COPY);
        EXPECT_EQ(q.slot, 0);
        EXPECT_EQ(q.entry, 1);
        EXPECT_EQ(q.target_slot, target);
        ASSERT_EQ(r.m.panes[target].entries.size(), target == 1 ? 2u : 3u);
        EXPECT_EQ(r.m.panes[target].entries.back().file_name, "TWO");
        EXPECT_EQ(r.m.status, "Save copied to the other card draft. Use Save Card to write it.");
    }
}

// The action row wraps in a narrow pane and the body gives it the room; a
// pane too short for both still keeps a body of at least one pixel.
TEST(CardPaneUi, NarrowPaneWrapsTheActionRowUnderAShorterBody) {
    CardPaneRig r;
    struct Case {
        float width, height;
    } cases[] = {{600, 560}, {170, 560}, {170, 40}};
    float footer[3] = {};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        auto draw = [&] { draw_card_pane(0, cases[k].width, cases[k].height); };
        r.rig.frame(draw);
        r.rig.frame(draw);
        std::vector<ImGuiWindow*> panes = windows_named("/card_pane_");
        std::vector<ImGuiWindow*> bodies = windows_named("/card_body_");
        ASSERT_EQ(panes.size(), 1u);
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_GE(bodies[0]->Size.y, 1.0f);
        footer[k] = panes[0]->Size.y - bodies[0]->Size.y;
    }
    const float row = ImGui::GetFrameHeightWithSpacing();
    EXPECT_GE(footer[1], footer[0] + 2 * row - 0.5f) << "five buttons over at least three rows at 170 pixels";
}

// "Save details" names the selected save's fields, or shows only "Close"
// when the pane's selection names no save.
TEST(CardDialogs, DetailsShowTheSelectedSaveOrOnlyClose) {
    // clang-format off
    for (int32_t selected : {0, 5, -1}) {
        SCOPED_TRACE(selected);
        CardPaneRig r;
        r.m.panes[0].selected = selected;
        r.m.details_open = true;
        r.m.details_pane = 0;
        auto draw = [&] { card_manager_draw(r.model.get()); };
        r.rig.frame(draw);
        r.rig.frame(draw);
        // A popup's End ends a log and drops a log kept in memory: this one goes to a file.
        kt::ScratchDir dir;
        std::string path = dir.file("card_dialogs.log");
        r.rig.frame([&] {
            ImGui::LogFinish();
            ImGui::LogToFile(-1, path.c_str());
            draw();
            ImGui::LogFinish();
        });
        std::string text;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
            std::fclose(f);
        }
        size_t at = text.find("Close");
        ASSERT_NE(at, std::string::npos) << text;
        std::string dialog = text.substr(0, at);
        bool valid = selected == 0;
        for (const char* s : {"Memory Card: 1", "Path: a.mcd", "PS1 file: ONE",
                              "Size: 16384 bytes | 2 blocks | 1 icon frames", "Structure: Valid chain and directory",
                              "Raw Shift-JIS title (unchanged)"})
            EXPECT_EQ(has(dialog, s), valid) << s << "\n" << dialog;
    }
    // clang-format on
}

// The save confirmation is at most 600 wide and the unsaved-changes dialog
// at most 650, 32 less than a narrower display; a target path far wider than
// that does not widen them, and their height follows their content.
TEST(CardDialogs, ConfirmationWidthsAreCapped) {
    std::string long_target = "/cards/";
    for (int k = 0; k < 30; ++k) long_target += "a-very-long-folder-name/";
    long_target += "card.mcd";
    struct Case {
        float display;
        float save_width, unsaved_width;
    } cases[] = {{1280, 600, 650}, {500, 468, 468}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        card_manager_reset();
        TestCardService svc;
        svc.files["a.mcd"] = {{"ONE", 2, 1}};
        svc.files["b.mcd"] = {};
        auto model = std::make_unique<LauncherModel>();
        model->card_service = &svc.ops;
        lt::ImGuiRig rig{c.display, 720, launcher_theme_for("psx")};
        ASSERT_TRUE(card_manager_open(model.get(), "a.mcd", "b.mcd"));
        card_manager_ui& m = card_manager();
        auto draw = [&] { card_manager_draw(model.get()); };
        auto dialog = [](const char* name) -> ImGuiWindow* {
            for (ImGuiWindow* w : GImGui->Windows)
                if (w->Active && std::strcmp(w->Name, name) == 0) return w;
            return nullptr;
        };

        m.save_confirmation.requested = true;
        m.save_confirmation.slot = 0;
        m.save_confirmation.target = long_target;
        for (int k = 0; k < 4; ++k) rig.frame(draw);
        ImGuiWindow* save = dialog("Save Card confirmation");
        ASSERT_NE(save, nullptr);
        EXPECT_FLOAT_EQ(save->Size.x, c.save_width);
        EXPECT_LT(save->Size.y, 400.0f) << "as tall as its few lines";
        m.save_confirmation.requested = false;
        for (int k = 0; k < 2; ++k) rig.frame(draw);
        EXPECT_EQ(dialog("Save Card confirmation"), nullptr);

        m.continuation.kind = 3;
        m.continuation.slot = 0;
        m.panes[0].path = long_target;
        for (int k = 0; k < 4; ++k) rig.frame(draw);
        ImGuiWindow* unsaved = dialog("Unsaved card changes");
        ASSERT_NE(unsaved, nullptr);
        EXPECT_FLOAT_EQ(unsaved->Size.x, c.unsaved_width);
        EXPECT_LT(unsaved->Size.y, 400.0f);
        m.continuation = CardContinuation{};
        card_manager_reset();
    }
}

}  // namespace
