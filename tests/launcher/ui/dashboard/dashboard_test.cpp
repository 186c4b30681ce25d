// The Dashboard on a hidden window: which sections each console shows for the
// model's state, where the page puts them at each width, the game panel's
// picture reserve, content button and refusals, the disc block, and the
// identity, input and hotkeys sections.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/core/console_profiles.h"
#include "launcher/core/content.h"
#include "launcher/core/debug_script.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/core/selection.h"
#include "launcher/input/binds_internal.h"
#include "launcher/ui/dashboard/dashboard.h"
#include "launcher/ui/kit/disc_checklist.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/pickers/file_browser.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/scratch.h"
#include "tests/support/scratch_dir.h"

namespace {

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// ---- Which sections a console's Dashboard shows ----------------------------

std::string shown_sections(LauncherModel* m) {
    // The ids are tried in this fixed order and not in the profile's, so the joined text tells
    // which sections are offered, not where the page puts them. Without a profile it stays empty.
    std::string out;
    for (const char* id : {"game", "controller", "save", "tpak", "identity"})
        if (m->profile && find_offered_section(m->profile->sections[0], id, m))
            out += std::string(out.empty() ? "" : " ") + id;
    return out;
}

TEST(LauncherSections, ProfileAndLiveStateChooseTheSections) {
    auto m = std::make_unique<LauncherModel>();
    struct Case {
        const char* profile;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer; the model reaches them only as their argument.
        void (*state)(LauncherModel*);
        const char* shown;
    } cases[] = {
        {"nes", [](LauncherModel*) {}, "game controller"},
        {"nes", [](LauncherModel* m) { m->has_save_file = 1; }, "game controller"},  // the nes list has no save
        {"n64", [](LauncherModel* m) { m->transfer_pak_offered = 1; }, "game controller"},
        {"n64", [](LauncherModel* m) { m->transfer_pak_offered = 1, m->settings.pak_mode[2] = 1; },
         "game controller tpak"},
        {"n64", [](LauncherModel* m) { m->transfer_pak_offered = 0, m->settings.pak_mode[0] = 1; }, "game controller"},
        {"psx", [](LauncherModel*) {}, "game controller save"},
        {"nds", [](LauncherModel*) {}, "game controller"},
        {"nds", [](LauncherModel* m) { m->identity_offered = 1; }, "game controller identity"},
        {"gba", [](LauncherModel* m) { m->identity_offered = 1; }, "game controller"},
    };
    for (const Case& c : cases) {
        // One model serves the whole table, so each case starts from init again; otherwise
        // has_save_file or a pak mode set by one case would still count in the next. The case's
        // own state is applied last, on top of the profile and the player count.
        zui_model_init(m.get(), nullptr, nullptr, nullptr);
        m->profile = launcher_profile_by_id(c.profile);
        ASSERT_NE(m->profile, nullptr) << c.profile;
        // With four ports, the pak at index 2 in the n64 case lies within the shown ones and
        // brings the tpak section. The last check of this test uses two ports and a pak at index
        // 3, which leaves the section out.
        m->max_players = 4;
        c.state(m.get());
        EXPECT_EQ(shown_sections(m.get()), c.shown) << c.profile;
    }
    // Ids compare exactly; a pak in a port past the shown ones does not count.
    EXPECT_EQ(find_offered_section(launcher_profile_by_id("nes")->sections[0], "Game", m.get()), nullptr);
    zui_model_init(m.get(), nullptr, nullptr, nullptr);
    m->profile = launcher_profile_by_id("n64");
    m->transfer_pak_offered = 1;
    m->max_players = 2;
    m->settings.pak_mode[3] = 1;
    EXPECT_EQ(shown_sections(m.get()), "game controller");
}

// ---- Where the Dashboard places them ---------------------------------------

class MainPage : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.open(1280, 800));
        t = launcher_theme_for("nes");
        m = &rig.model();
        m->profile = launcher_profile_by_id("nes");
    }
    // Three frames so that regions sized by their content settle; returns the
    // free height the page had.
    float draw(int width) {
        // Kept outside the frame callback, so the caller gets the value from the last of the three
        // frames, when the layout has settled.
        float h = 0.0f;
        for (int k = 0; k < 3; ++k)
            rig.frame_text([&] {
                // Read before the page is drawn: drawing moves the cursor down, and what is left
                // afterwards would no longer be the height the page had to divide.
                h = ImGui::GetContentRegionAvail().y;
                draw_main_page(m, t, width);
            });
        return h;
    }
    lt::GuiRig rig;
    LauncherTheme t;
    LauncherModel* m = nullptr;
};

TEST_F(MainPage, NarrowBelow820WideFrom820) {
    // 819 and 820 are the two sides of the layout change. The window itself stays 1280 wide
    // throughout; only the width handed to the page differs.
    draw(819);
    EXPECT_FALSE(rig.child_rect("dash_l").found);
    EXPECT_FALSE(rig.child_rect("dash_r").found);
    lt::ChildRect game = rig.child_rect("game");
    ASSERT_TRUE(game.found);
    EXPECT_FALSE(game_panel_compact);
    // The argument 819 chooses the layout but does not size it: the single column takes the real
    // room in the 1280 point window, hence a width above 1000.
    EXPECT_GT(game.w, 1000.0f) << "one full-width column";

    draw(820);
    lt::ChildRect l = rig.child_rect("dash_l"), r = rig.child_rect("dash_r");
    ASSERT_TRUE(l.found && r.found);
    EXPECT_EQ(l.w, 400.0f);
    EXPECT_EQ(r.x, l.x + 400.0f + t.space_md);
    EXPECT_TRUE(game_panel_compact) << "no save section: the game fills its column";
    EXPECT_EQ(rig.child_rect("game").h, l.h);
}

TEST_F(MainPage, SaveColumnForTwoAndThreePlayers) {
    m->profile = launcher_profile_by_id("psx");
    m->max_players = 2;
    draw(1280);
    EXPECT_FALSE(game_panel_compact);
    ASSERT_TRUE(rig.child_rect("dash_r").found);
    EXPECT_FALSE(rig.child_rect("dash_ctrl").found);

    m->max_players = 3;
    m->settings.multitap = 1;
    // The region dash_ctrl is expected for three active players, so the count is checked before
    // the layout that depends on it.
    ASSERT_EQ(zui_active_players(m), 3);
    float free_h = draw(1280);
    lt::ChildRect r = rig.child_rect("dash_r"), ctrl = rig.child_rect("dash_ctrl");
    ASSERT_TRUE(r.found && ctrl.found);
    EXPECT_EQ(r.h, std::max(free_h, 80.0f));
    // The controller region gets what remains after 316 points are set aside, but not less than
    // 100. A free height of 760 would give 444; from 416 downwards the lower bound decides.
    EXPECT_EQ(ctrl.h, std::max(100.0f, free_h - 316.0f));
    // The save section is asked to fill the rest of its column: its card cells
    // take the room left, not their content's height (228).
    EXPECT_GT(rig.child_rect("mcc0").h, 228.0f);

    // A window only 300 high leaves less than 316 points free, so the subtraction goes below zero
    // and the controller region must stop at its lower bound of 100.
    ASSERT_TRUE(rig.open(1280, 300));
    free_h = draw(1280);
    EXPECT_EQ(rig.child_rect("dash_ctrl").h, 100.0f);
}

TEST_F(MainPage, WithoutGameTheRightColumnStartsAtTheEdge) {
    // The section list ends with a null pointer, so the list needs no separate count.
    static const char* const no_game[] = {"controller", nullptr};
    // A copy, so that replacing the section list does not change the profile that
    // launcher_profile_by_id hands out. The model points at this local object, so no frame may be
    // drawn with it after the test body ends.
    LauncherConsoleProfile p = *launcher_profile_by_id("nes");
    p.sections[0] = no_game;
    m->profile = &p;
    // Set by hand to the value a reset would not leave, so that the check after drawing can tell a
    // flag left alone from one set to false.
    game_panel_compact = true;
    draw(1280);
    lt::ChildRect r = rig.child_rect("dash_r");
    ASSERT_TRUE(r.found);
    EXPECT_FALSE(rig.child_rect("dash_l").found);
    EXPECT_EQ(r.x, ImGui::GetStyle().WindowPadding.x);
    EXPECT_TRUE(game_panel_compact) << "kept while the game section is absent";

    // A null list, unlike the list without a game above, gives the page no sections at all; it
    // must still store the panel height before it stops.
    p.sections[0] = nullptr;
    // The earlier draw has already stored a height; zeroing it makes sure that the check below
    // sees a value from the next draw.
    game_panel_height = 0.0f;
    draw(1280);
    EXPECT_GT(game_panel_height, 0.0f) << "stored before anything else";
    EXPECT_FALSE(rig.child_rect("dash_r").found);
}

// A UTF-8 text cut from the left keeps whole characters and its end.
TEST_F(MainPage, EllipsizeLeftCutsOnlyAtCharacterStarts) {
    // The path mixes characters of one, two, three and four bytes, so that a cut at a wrong byte
    // can show up inside each length.
    const std::string path =
        "/home/\xC3\xA5\xC3\xA4\xC3\xB6\xE2\x82\xAC\xF0\x9F\x8E\xAE/r\xC3\xB8m-\xC3\xA9t\xC3\xA9.nes";
    const std::string dots = "\xE2\x80\xA6";
    auto valid_utf8 = [](const std::string& s) {
        for (size_t i = 0; i < s.size();) {
            unsigned char c = (unsigned char)s[i];
            // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2
            // >> 4 is 14, so three; 0xF0 >> 3 is 30, so four. A continuation byte such as 0x82
            // matches none and gives 0, which is how a text cut in mid-character is caught at its
            // start.
            size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
            // A character that would run past the end is refused here, which also keeps the loop
            // below from reading beyond the text.
            if (n == 0 || i + n > s.size()) return false;
            for (size_t k = 1; k < n; ++k)
                if (((unsigned char)s[i + k] & 0xC0) != 0x80) return false;
            i += n;
        }
        return true;
    };
    // The measuring runs inside a frame because ImGui's CalcTextSize needs the current font, which
    // is set up when a frame begins.
    rig.frame([&] {
        char out[320];
        float full = ImGui::CalcTextSize(path.c_str()).x;
        // A width exactly equal to the text's own still counts as fitting, so nothing is cut and
        // no dots are added.
        ellipsize_left(path.c_str(), out, sizeof out, full);
        EXPECT_EQ(std::string(out), path) << "fits";
        ellipsize_left("", out, sizeof out, 10.0f);
        EXPECT_STREQ(out, "");
        ellipsize_left("ab", out, sizeof out, 1.0f);
        EXPECT_EQ(std::string(out), dots) << "nothing fits";
        for (float w = 10.0f; w < full; w += 3.0f) {
            ellipsize_left(path.c_str(), out, sizeof out, w);
            std::string got = out;
            ASSERT_TRUE(valid_utf8(got)) << w;
            ASSERT_EQ(got.compare(0, dots.size(), dots), 0) << w;
            std::string tail = got.substr(dots.size());
            EXPECT_EQ(path.compare(path.size() - tail.size(), tail.size(), tail), 0) << "a tail of the text at " << w;
            // The width limit holds only while some of the text remains. When not even one
            // character fits, the dots are returned alone, though they may be wider than w, as
            // with the one-point width above.
            if (tail.size() > 0) {
                EXPECT_LE(ImGui::CalcTextSize(out).x, w) << w;
            }
        }
    });
}

// ---- The game panel ---------------------------------------------------------

class GamePanel : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.open(900, 900));
        t = launcher_theme_for("nes");
        m = &rig.model();
        m->profile = launcher_profile_by_id("nes");
        // This flag is a global that outlives a single test, so a failure recorded by an earlier
        // one would change the panel's text here.
        file_picker_failed = false;
    }
    std::string draw(float height = 800.0f, lt::ChildRect* game = nullptr) {
        std::string text;
        for (int k = 0; k < 3; ++k)
            text = rig.frame_text([&] {
                // The panel takes its height from this global, which the main page stores before
                // it draws. Here the panel is drawn alone, so the test has to supply it before
                // each frame.
                game_panel_height = height;
                draw_game_panel(m, t, false);
            });
        if (game) *game = rig.child_rect("game");
        return text;
    }
    // Moves the mouse down the panel until the item is hovered, then clicks it.
    bool click_item(const char* item) {
        auto frame = [&] {
            rig.frame_text([&] {
                game_panel_height = 800.0f;
                draw_game_panel(m, t, false);
            });
        };
        auto hovered = [&] {
            // ImGui names a child window after its parent, a slash, its own name and an ID, so
            // \"/game_\" finds the panel's region. The item's ID is hashed from that window's ID,
            // so it must be asked of the child and not of its parent.
            for (ImGuiWindow* w : GImGui->Windows) {
                std::string name = w->Name;
                if (w->Active && name.find("/game_") != std::string::npos && GImGui->HoveredId == w->GetID(item))
                    return true;
            }
            return false;
        };
        // Steps of 6 points cannot pass over an item at least 6 points high. The position is
        // searched for rather than computed, so the tests do not depend on what is drawn above the
        // button.
        for (int y = 4; y < 900; y += 6) {
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = SDL_GetWindowID(rig.platform().window);
            e.motion.x = 200;
            e.motion.y = y;
            rig.push(e);
            frame();
            if (!hovered()) continue;
            // Press and release get a frame each, because an ImGui button becomes active on the
            // press and by default fires on the release. The result true says only that the click
            // was delivered; its effect is for the caller to check.
            for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
                SDL_Event b{};
                b.type = type;
                b.button.windowID = e.motion.windowID;
                b.button.button = SDL_BUTTON_LEFT;
                b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                b.button.clicks = 1;
                b.button.x = 200;
                b.button.y = y;
                rig.push(b);
                frame();
            }
            return true;
        }
        return false;
    }
    lt::GuiRig rig;
    LauncherTheme t;
    LauncherModel* m = nullptr;
    lt::TempDir empty_path;  // a PATH without picker programs
};

TEST_F(GamePanel, PictureOnlyFrom96PointsLeft) {
    lt::EnvVar path("PATH", empty_path.path().c_str());
    lt::EnvVar forced("ZINDEL_UI_BUILTIN_FILE_PICKER", nullptr);
    float pad = 2.0f * ImGui::GetStyle().WindowPadding.y;
    // The picture gets what the panel height leaves after this reserve and the padding: the first
    // draw leaves it exactly 96 points and it appears, the second leaves 95 and it is dropped.
    float reserve = 198.0f + 84.0f;  // the built-in browser's row shows
    lt::ChildRect with, without;
    draw(reserve + pad + 96.0f, &with);
    draw(reserve + pad + 95.0f, &without);
    ASSERT_TRUE(with.found && without.found);
    EXPECT_GE(with.h - without.h, 96.0f + 10.0f - 0.5f) << "the picture and the space after it";
    lt::ChildRect tall;
    // A height far beyond need shows the upper limit: the panel may grow over the one without a
    // picture by 368 points, the space of 10 after it and two item spacings.
    draw(5000.0f, &tall);
    EXPECT_LE(tall.h - without.h, 368.0f + 10.0f + 2.0f * ImGui::GetStyle().ItemSpacing.y + 0.5f) << "at most 368";
}

TEST_F(GamePanel, DiscButtonLabelAndPickerTitle) {
    // With the browser forced, the click below opens it inside this process, where its title can
    // be read, instead of starting a picker program.
    lt::EnvVar forced("ZINDEL_UI_BUILTIN_FILE_PICKER", "1");
    m->profile = launcher_profile_by_id("psx");
    m->content_noun = "Disc";
    static ZindelLauncherCDisc discs[2] = {};
    discs[0].number = 1;
    discs[1].number = 2;
    m->discs = discs;
    m->disc_count = 2;
    // An index into discs, not a disc number: entry 1 carries number 2, and that is the number the
    // button and the title show.
    m->current_disc = 1;
    m->resolve_sbi = [](const char*, const char*, char*, int, char*, int) -> int { return 0; };
    std::string text = draw();
    EXPECT_TRUE(has(text, "Browse For Disc 2 / SBI")) << text;
    EXPECT_TRUE(has(text, "No disc selected")) << text;
    EXPECT_TRUE(has(text, "ISO header")) << text;
    EXPECT_TRUE(has(text, "No readable cover images in this folder.")) << "no covers and no box art";
    // A click on the button asks for the second disc (the browser is forced here).
    builtin_picker_reset();
    ASSERT_TRUE(click_item("##content_button"));
    EXPECT_TRUE(builtin_picker.open);
    EXPECT_STREQ(builtin_picker.title, "Select Disc 2");
    // The browser's state is shared by the whole process, so it is closed again before another
    // test draws.
    builtin_picker_reset();
}

TEST_F(GamePanel, BuiltinBrowserRowFollowsTheVariable) {
    lt::EnvVar path("PATH", empty_path.path().c_str());
    struct Case {
        const char* value;
        bool row;
    } cases[] = {{nullptr, true}, {"0", true}, {"false", true}, {"FALSE", true}, {"1", false}, {"yes", false}};
    // Unset, \"0\" and \"false\" in either case leave the choice open, so the separate row shows.
    // Other values, such as \"1\" or \"yes\", force the browser; the main button then opens it and
    // the extra row is left out.
    for (const Case& c : cases) {
        lt::EnvVar forced("ZINDEL_UI_BUILTIN_FILE_PICKER", c.value);
        std::string text = draw();
        EXPECT_EQ(has(text, "Browse For ROM (built-in)"), c.row) << (c.value ? c.value : "(unset)") << text;
        // With no picker program on PATH the row says so, unless the browser is forced.
        EXPECT_EQ(has(text, "No desktop file picker (zenity/kdialog) found."), c.row) << text;
        EXPECT_TRUE(has(text, "Browse For ROM")) << text;
    }
    file_picker_failed = true;
    lt::EnvVar forced("ZINDEL_UI_BUILTIN_FILE_PICKER", "0");
    std::string text = draw();
    EXPECT_TRUE(has(text, "The desktop file picker could not run.")) << text;
    // PATH still holds no picker, so both notes would apply; the one about the failed run takes
    // the place of the other.
    EXPECT_FALSE(has(text, "No desktop file picker (zenity/kdialog) found.")) << "one line at a time";
    file_picker_failed = false;
}

TEST_F(GamePanel, BuiltinButtonIdentifiesTheChosenFile) {
    lt::EnvVar path("PATH", empty_path.path().c_str());
    lt::EnvVar forced("ZINDEL_UI_BUILTIN_FILE_PICKER", nullptr);
    lt::TempDir dir;
    std::string rom = dir.file("chosen.nes");
    // The literal is split after \\x1a because a hex escape takes in all hex digits that follow
    // it: joined to 0123456789abcdef it would become one overlong escape instead of the byte 0x1a.
    lt::write_file(rom,
                   "NES\x1a"
                   "0123456789abcdef");
    builtin_picker_reset();
    ASSERT_TRUE(click_item("##builtin_button"));
    ASSERT_TRUE(builtin_picker.open);
    EXPECT_STREQ(builtin_picker.title, "Select ROM");
    // Stands in for the user accepting a file: the click on the button has already tied the
    // browser's answer to the identification, so ending the browser with a path is enough to fill
    // content_path.
    builtin_picker_finish(rom.c_str());
    EXPECT_STREQ(m->content_path, rom.c_str());
    EXPECT_TRUE(has(draw(), "chosen.nes"));
    // A cancelled browser changes nothing.
    ASSERT_TRUE(click_item("##builtin_button"));
    builtin_picker_finish(nullptr);
    EXPECT_STREQ(m->content_path, rom.c_str());
}

TEST_F(GamePanel, RefusedFileShowsItsErrorAndTheSelectionStays) {
    lt::TempDir dir;
    std::string rom = dir.file("game.nes");
    // The space after \\x1a ends the hex escape, so this literal needs no split. The opening four
    // bytes are enough for the file to be selected here.
    lt::write_file(rom, "NES\x1a not really a cartridge");
    zui_identify_content(m, rom.c_str());
    ASSERT_TRUE(m->content_selected);
    std::string before = draw();
    EXPECT_TRUE(has(before, "game.nes")) << before;
    // The test has written no file of this name. The refusal must leave content_path on the
    // cartridge and report itself through disc_message alone.
    zui_identify_content(m, dir.file("track.sbi").c_str());
    std::string after = draw();
    EXPECT_STREQ(m->content_path, rom.c_str());
    EXPECT_TRUE(has(after, "game.nes")) << after;
    EXPECT_TRUE(has(after, m->disc_message)) << after;
    // An empty message would be found in any text, so this check gives the one before it its
    // meaning.
    EXPECT_NE(m->disc_message[0], '\0');
}

TEST_F(GamePanel, VerdictMessageBiosAndLock) {
    m->verdict = CONTENT_UNKNOWN;
    m->content_selected = 1;
    // Copied through \"%s\" so that the marks reach the model unchanged. If the panel used the
    // message as a format, %s and %n would make it read arguments that were never passed.
    std::snprintf(m->identity_message, sizeof m->identity_message, "%s", "100% %s %n not a format");
    m->bios_required = 1;
    m->bios_usable = 0;
    m->bios_label = "Disk BIOS";
    std::snprintf(m->bios_message, sizeof m->bios_message, "%s", "bios %d missing");
    std::string text = draw();
    EXPECT_TRUE(has(text, "ROM not recognized")) << text;
    EXPECT_TRUE(has(text, "100% %s %n not a format")) << "drawn as it is";
    EXPECT_TRUE(has(text, "Copy details")) << text;
    EXPECT_TRUE(has(text, "Disk BIOS required")) << text;
    EXPECT_TRUE(has(text, "bios %d missing")) << text;
    EXPECT_TRUE(has(text, "Select it in Settings > System.")) << text;
    m->msu1_offer_visible = 1;
    m->has_save_file = 1;
    m->save_file = "/nonexistent/kestrova/game.sav";
    text = draw();
    EXPECT_TRUE(has(text, "MSU-1 patch available")) << text;
    EXPECT_TRUE(has(text, "Patch ROM")) << text;
    EXPECT_TRUE(has(text, "Skip (Play Unpatched)")) << text;
    EXPECT_TRUE(has(text, "[ Import ]")) << "the battery-save row";
    m->content_locked = 1;
    text = draw();
    EXPECT_TRUE(has(text, "This disc was chosen before the game started.")) << text;
    // Both the main button and the built-in browser's row begin with these words, so the one check
    // rules out either.
    EXPECT_FALSE(has(text, "Browse For")) << text;
}

// ---- The disc block and the text tests --------------------------------------

TEST(DiscChecklist, RowsFollowTheDiscIdentity) {
    // The model starts from no remembered disc: a folder of the test's own
    // stands for the program's and the working folder, where a launcher run
    // beside this one may keep its rom.cfg or disc.cfg meanwhile.
    kt::ScratchDir program_folder;
    // The working folder is held as an open descriptor, so fchdir can return to it without knowing
    // its path.
    const int was = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(was, 0);
    zui_selection_set_exe_folder(program_folder.path().c_str());
    // A destructor does the return, so it also happens when an ASSERT leaves the test early.
    // Declared after program_folder, it runs before that object is destroyed: by then the process
    // has left the folder and the exe folder setting no longer refers to it.
    struct Back {
        int was;
        ~Back() {
            zui_selection_set_exe_folder(nullptr);
            if (fchdir(was) != 0) ADD_FAILURE() << "the working folder was not taken back";
            close(was);
        }
    } back{was};
    ASSERT_EQ(chdir(program_folder.path().c_str()), 0);
    // Opened only after the folder change, so that the model is set up while the test's empty
    // folder stands in for both places.
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(600, 500));
    LauncherTheme t = launcher_theme_for("psx");
    LauncherModel& m = rig.model();
    m.profile = launcher_profile_by_id("psx");
    auto text = [&] { return rig.frame_text([&] { draw_disc_checklist(&m, t, 400.0f); }); };
    std::string none = text();
    EXPECT_TRUE(has(none, "No disc selected")) << none;
    for (const char* row : {"Serial", "Region", "ISO header", "SBI File"}) EXPECT_TRUE(has(none, row)) << row;
    EXPECT_FALSE(has(none, "Tracks"));

    m.content_selected = 1;
    std::snprintf(m.disc_serial, sizeof m.disc_serial, "%s", "SLUS-00001");
    std::snprintf(m.disc_code, sizeof m.disc_code, "%s", "U");
    struct Case {
        // Each number drives one part of the text: acceptance picks the verdict, recognised turns
        // the ISO header row to OK or Mismatch, and extra gives the SBI row OK for 2, Missing for
        // 1 and N/A for 0.
        int acceptance, recognised, extra;
        const char* verdict;
        const char* iso;
        const char* sbi;
    } cases[] = {
        {1, 1, 2, "Disc verified", "OK", "SBI File | OK"},
        {2, 1, 1, "Disc verified (warnings)", "OK", "SBI File | Missing"},
        {3, 0, 0, "Disc verification failed", "Mismatch", "SBI File | N/A"},
        {0, 0, 0, "Disc not recognized", "Mismatch", "SBI File | N/A"},
    };
    for (const Case& c : cases) {
        m.disc_acceptance = c.acceptance;
        m.disc_recognised = uint8_t(c.recognised);
        m.disc_extra = c.extra;
        std::string s = text();
        EXPECT_TRUE(has(s, c.verdict)) << s;
        // Label and value are matched as one joined piece, since \"OK\" alone could come from the
        // SBI row.
        EXPECT_TRUE(has(s, (std::string("ISO header | ") + c.iso).c_str())) << s;
        EXPECT_TRUE(has(s, c.sbi)) << s;
        EXPECT_TRUE(has(s, "SLUS-00001")) << s;
    }
    // The Tracks row was absent above and appears with this flag. With disc_state 3 it shows that
    // number; with 0 and disc_netplay_ok cleared, the note is shown.
    m.netplay_available = 1;
    m.disc_state = 3;
    EXPECT_TRUE(has(text(), "Tracks | 3"));
    m.disc_state = 0;
    std::snprintf(m.disc_note, sizeof m.disc_note, "%s", "track layout differs");
    m.disc_netplay_ok = 0;
    std::string s = text();
    EXPECT_TRUE(has(s, "Tracks")) << s;
    EXPECT_TRUE(has(s, "track layout differs")) << s;
}

// The verdict line's colour: ok, warn and a fixed red for a failed check; the
// marks of the checklist follow their rows.
TEST(DiscChecklist, VerdictColours) {
    LauncherTheme t = launcher_theme_for("psx");
    // In bytes this is about 241, 82, 82. It is written out because the failed verdict does not
    // take its colour from the theme.
    const lt::Rgb red = lt::png_colour_of(0.945f, 0.322f, 0.322f);
    auto colour = [](const LauncherColour& c) { return lt::png_colour_of(c.r, c.g, c.b); };
    struct Case {
        int acceptance;
        lt::Rgb want;
    } cases[] = {{1, colour(t.ok)}, {2, colour(t.warn)}, {3, red}};
    for (const Case& c : cases) {
        // Each case needs a rig of its own, since its script ends with quit.
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(500, 260));
        LauncherModel& m = rig.model();
        m.content_selected = 1;
        m.disc_acceptance = c.acceptance;
        lt::TempDir dir;
        std::string path = dir.file("disc_verdict.png");
        // The script has to be loaded before the run starts. It lets frames pass before the shot,
        // so the picture shows a settled layout, and the quit then ends the run.
        dbg_script_load(("wait:2;shot:" + path + ";quit").c_str());
        rig.run(
            [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(500, 260));
                ImGui::Begin("##disc", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
                // Double size gives the letters more pixels of the full colour; small text
                // consists largely of blended edges that would miss the tolerance.
                ImGui::SetWindowFontScale(2.0f);
                draw_disc_checklist(&m, t, 480.0f);
                ImGui::End();
            },
            20);
        lt::PngPicture pic = lt::png_load(path);
        ASSERT_TRUE(pic.ok());
        // The verdict line is the top band.
        double share = lt::png_region_share(pic, 0, 0, 500, 50, c.want, 30);
        // The band holds 500 x 50 = 25000 pixels, so this asks for more than 25 in the wanted
        // colour.
        EXPECT_GT(share, 0.001) << c.acceptance;
        // For the failed check red is itself the wanted colour, so only the other two verdicts are
        // tested for being nearly free of it.
        if (c.acceptance != 3) {
            EXPECT_LT(lt::png_region_share(pic, 0, 0, 500, 50, red, 20), share / 4) << c.acceptance;
        }
    }
}

TEST(DiscChecklist, DiscChoiceOnlyForUnlockedSets) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(600, 500));
    LauncherTheme t = launcher_theme_for("psx");
    LauncherModel& m = rig.model();
    static ZindelLauncherCDisc discs[2] = {};
    m.discs = discs;
    // In an ImGui label the part from ## on would be hidden, and in a format %s would be replaced;
    // the label has to come through both unharmed.
    discs[0].label = "Disc 1 %s ##x";
    // The four combinations of count and lock show that the choice needs both a second disc and an
    // unlocked set; either condition alone is not enough.
    for (int count : {1, 2}) {
        for (int locked : {0, 1}) {
            m.disc_count = count;
            m.current_disc = 0;
            m.content_locked = uint8_t(locked);
            std::string s = rig.frame_text([&] { draw_disc_checklist(&m, t, 400.0f); });
            EXPECT_EQ(has(s, "Disc Selection"), count == 2 && !locked) << count << " " << locked;
            if (count == 2 && !locked) {
                EXPECT_TRUE(has(s, "Disc 1 %s ##x")) << "the label as it is: " << s;
            }
        }
    }
}

TEST(DiscChecklist, TextTests) {
    EXPECT_TRUE(text_contains_nocase("sony psx (ntsc)", "PSX"));
    // An empty text contains nothing, not even the empty part, whereas the next line finds the
    // empty part in a text that has a character.
    EXPECT_FALSE(text_contains_nocase("", ""));
    EXPECT_TRUE(text_contains_nocase("a", ""));
    EXPECT_FALSE(text_contains_nocase("ps", "psx"));
    EXPECT_TRUE(text_equals_nocase(".bin", ".BIN"));
    EXPECT_FALSE(text_equals_nocase(".bin", ".bin "));
    // The second bytes, 0xA9 and 0x89, differ by 0x20, just as ASCII capitals and small letters
    // do, so folding that bit without checking for a letter would wrongly make the two equal.
    EXPECT_FALSE(text_equals_nocase("\xC3\xA9", "\xC3\x89")) << "only ASCII letters fold";
}

// ---- Identity, input and hotkeys ----------------------------------------------

TEST(DashboardSections, IdentityInputAndHotkeyColumns) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(1000, 700));
    LauncherTheme t = launcher_theme_for("nds");
    LauncherModel& m = rig.model();
    // Neither the braces nor %s may be filled in: the section has to draw the text as it is given.
    m.identity_text = "Shown as {name} %s online";
    std::string s;
    for (int k = 0; k < 2; ++k) s = rig.frame_text([&] { section_draw_identity(&m, t); });
    EXPECT_TRUE(has(s, "Player name")) << s;
    EXPECT_TRUE(has(s, "Shown as {name} %s online")) << s;

    m.profile = launcher_profile_by_id("psx");
    m.max_players = 4;
    for (int k = 0; k < 2; ++k) s = rig.frame_text([&] { section_draw_input(&m, t); });
    EXPECT_TRUE(has(s, "Multitap")) << s;
    EXPECT_TRUE(has(s, "Multitap analog (hack)")) << s;
    EXPECT_FALSE(has(s, "Virtual Stylus")) << s;

    struct Col {
        float width;
        int columns;
    } cols[] = {{559.0f, 1}, {560.0f, 2}, {600.0f, 2}, {839.0f, 2}, {840.0f, 3}, {2000.0f, 3}, {0.0f, 1}};
    // The expected counts fit one column for each full 280 points, held between 1 and 3: 839 gives
    // 2, 840 gives 3, 2000 would give 7 and is held to 3, and 0 is raised to 1.
    for (const Col& c : cols) EXPECT_EQ(hotkey_columns(c.width), c.columns) << c.width;
}

TEST(DashboardSections, HotkeysOfferedDuplicatesAndCapture) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(1000, 700));
    LauncherTheme t = launcher_theme_for("snes");
    LauncherModel& m = rig.model();
    m.profile = nullptr;
    // The labels are set without naming a model, so they are kept outside it and a new rig does
    // not clear them. They are emptied here and again at the end, so that no test sees another's
    // keys.
    for (int i = 0; i < 20; ++i) binds_detail_set_hotkey_label(i, "");
    binds_detail_set_hotkey_label(1, "F5");
    binds_detail_set_hotkey_label(3, "F5");
    binds_detail_set_hotkey_label(4, "(unbound)");
    binds_detail_set_hotkey_label(5, "(unbound)");
    std::string s;
    for (int k = 0; k < 2; ++k) s = rig.frame_text([&] { section_draw_hotkeys(&m, t); });
    EXPECT_TRUE(has(s, "Fullscreen")) << s;
    EXPECT_TRUE(has(s, "FPS readout")) << s;
    EXPECT_TRUE(has(s, "Toggle renderer")) << "shortcut 10 offered without a profile";
    EXPECT_FALSE(has(s, "Solar level up")) << s;
    EXPECT_FALSE(has(s, "Open launcher")) << s;
    EXPECT_TRUE(has(s, "Reset [ F5 ]")) << s;
    EXPECT_EQ(hotkey_duplicate_of(&m, 1), 3);
    EXPECT_EQ(hotkey_duplicate_of(&m, 3), 1);
    EXPECT_EQ(hotkey_duplicate_of(&m, 0), -1) << "an empty label is never flagged";
    EXPECT_EQ(hotkey_duplicate_of(&m, 4), -1) << "nor is (unbound)";
    // Now three shortcuts share F5. The answer for 1 stays 3 and does not move to 16, so the twin
    // with the lowest index is reported.
    binds_detail_set_hotkey_label(16, "F5");
    EXPECT_EQ(hotkey_duplicate_of(&m, 1), 3) << "the first twin is named";
    // The two rows missing from the first drawing appear once these flags are set, even though
    // there is still no profile.
    m.solar_offered = 1;
    m.spare_flag = 1;
    zui_begin_hotkey_capture(&m, 2);
    s = rig.frame_text([&] { section_draw_hotkeys(&m, t); });
    EXPECT_TRUE(has(s, "Solar level up")) << s;
    EXPECT_TRUE(has(s, "Open launcher")) << s;
    EXPECT_TRUE(has(s, "[ press... ]")) << s;
    for (int i = 0; i < 20; ++i) binds_detail_set_hotkey_label(i, "");
}

}  // namespace
