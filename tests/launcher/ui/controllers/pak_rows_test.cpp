// The accessory pak rows on a hidden window: the kinds a port can hold, the
// grid's columns by width with each row's header, and the kind combo.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>

#include "launcher/core/console_profiles.h"
#include "launcher/core/debug_script.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/controllers/pak_rows.h"
#include "launcher/ui/kit/pending.h"
#include "tests/launcher/support/gui_rig.h"

namespace {

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(PakKinds, NoneHasNoBodyAndTheTransferPakIsNamed) {
    EXPECT_EQ(accessory_pak_kinds[0].body, nullptr);
    EXPECT_STREQ(accessory_pak_kinds[1].label, "Transfer Pak");
}

class PakRows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.open(900, 600));
        t = launcher_theme_for("n64");
        m = &rig.model();
        m->profile = launcher_profile_by_id("n64");
        m->max_players = 4;
        m->transfer_pak_offered = 1;
    }
    lt::GuiRig rig;
    LauncherTheme t;
    LauncherModel* m = nullptr;
};

TEST_F(PakRows, GridColumnsAndHeaders) {
    EXPECT_EQ(pak_grid_layout(2, 640.0f, 16.0f).columns, 2);
    EXPECT_EQ(pak_grid_layout(2, 640.0f, 16.0f).row_width, 312.0f);
    EXPECT_EQ(pak_grid_layout(2, 500.0f, 16.0f).columns, 1);
    EXPECT_EQ(pak_grid_layout(2, 500.0f, 16.0f).row_width, 500.0f);
    EXPECT_EQ(pak_grid_layout(1, 2000.0f, 16.0f).columns, 1) << "never more columns than rows";
    EXPECT_EQ(pak_grid_layout(4, 2000.0f, 16.0f).columns, 4);

    std::string none = rig.frame_text([&] { section_draw_tpak(m, t); });
    EXPECT_FALSE(has(none, "PLAYER")) << none;
    m->settings.pak_mode[0] = 1;
    m->settings.pak_mode[1] = 1;
    std::string two;
    // Rows whose height is not measured yet take the room left for a frame,
    // so the grid settles (and drops its scroll bar) after a few frames.
    for (int k = 0; k < 6; ++k)
        two = rig.frame_text([&] {
            ImGui::BeginChild("grid", ImVec2(640.0f, 400.0f));
            section_draw_tpak(m, t);
            ImGui::EndChild();
        });
    char title[64];
    pak_row_title(m, 1, title, sizeof title);
    EXPECT_STREQ(title, "PLAYER 2 - TRANSFER PAK");
    pak_row_title(m, 2, title, sizeof title);
    EXPECT_STREQ(title, "PLAYER 3 - NONE");
    lt::ChildRect a = rig.child_rect("pak0"), b = rig.child_rect("pak1");
    ASSERT_TRUE(a.found && b.found);
    EXPECT_EQ(a.w, 312.0f);
    EXPECT_EQ(b.x, a.x + 312.0f + 16.0f);
    EXPECT_EQ(b.y, a.y);
    for (int k = 0; k < 6; ++k)
        rig.frame_text([&] {
            ImGui::BeginChild("grid", ImVec2(500.0f, 400.0f));
            section_draw_tpak(m, t);
            ImGui::EndChild();
        });
    a = rig.child_rect("pak0"), b = rig.child_rect("pak1");
    EXPECT_EQ(a.w, 500.0f);
    EXPECT_EQ(b.x, a.x);
    EXPECT_GE(b.y, a.y + a.h + 16.0f);
}

TEST_F(PakRows, ComboCyclesOnlyOnAChange) {
    // Open the combo, then choose each entry; choosing the current kind keeps it.
    struct Case {
        int32_t mode_before;
        int entry;  // 0 None, 1 Transfer Pak
        bool has_after;
    } cases[] = {{1, 1, true}, {1, 0, false}, {-1, 0, false}, {-1, 1, true}};
    for (const Case& c : cases) {
        m->settings.pak_mode[0] = c.mode_before;
        m->action = LAUNCHER_ACTION_NONE;
        dbg_script_load("wait:1;click:100,20;wait:30");
        bool clicked_entry = false;
        int open_frames = 0;
        rig.run(
            [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(900, 600));
                ImGui::Begin("##paks", nullptr, ImGuiWindowFlags_NoDecoration);
                ImGui::SetCursorScreenPos(ImVec2(10, 10));
                draw_pak_kind_combo(m, 0, 200.0f);
                ImGui::End();
                if (!clicked_entry) {
                    // Once the list is open, click the wanted entry.
                    if (ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00")) {
                        // Its place is settled once it has been shown for a few frames.
                        if (popup->Active && ++open_frames == 3) {
                            float y = popup->Pos.y + ImGui::GetStyle().WindowPadding.y +
                                      (float(c.entry) + 0.5f) * ImGui::GetTextLineHeightWithSpacing();
                            char cmd[64];
                            std::snprintf(cmd, sizeof cmd, "click:60,%d;wait:2;quit", int(y));
                            dbg_script_load(cmd);
                            clicked_entry = true;
                        }
                    }
                }
            },
            40);
        EXPECT_TRUE(clicked_entry);
        EXPECT_EQ(zui_port_has_pak(m, 0), c.has_after) << c.mode_before << " entry " << c.entry;
        if (c.mode_before == 1 && c.entry == 1) {
            EXPECT_EQ(m->settings.pak_mode[0], 1) << "unchanged";
        }
    }
}
