// The first-run setup wizard on a hidden window over the stub job service:
// which page and texts each model state shows, the buttons' enable rules and
// the reasons they give when greyed out, the toolchain page and the
// "Setup progress" window's status, colours and bar.
#include <gtest/gtest.h>

#include <unistd.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "launcher/core/debug_script.h"
#include "launcher/core/jobs.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/pickers/file_browser.h"
#include "launcher/ui/pickers/picker_completions.h"
#include "launcher/ui/pickers/picker_requests.h"
#include "launcher/ui/setup/setup_wizard.h"
#include "tests/launcher/stubs/job_callbacks_stub.h"
#include "tests/launcher/support/scratch.h"
#include "tests/launcher/ui/pickers/fake_picker_rig.h"
#include "tests/launcher/ui/setup/setup_wizard_rig.h"

namespace {

using lt::blank;
using lt::g_buttons;
using lt::has;
using lt::Tweak;
using lt::Wizard;

// ---- Pages and texts ------------------------------------------------------

TEST(SetupWizard, ModelStatesChooseThePageAndItsTexts) {
    // One row describes a host and a model state. The tweak edits the host's description as the
    // wizard opens, the state edits the model afterwards, and null leaves either alone. Texts in
    // square brackets are button captions as ImGui's text log writes them; the absent list catches
    // parts of a neighbouring page variant leaking in.
    struct Case {
        const char* name;
        const char* system;
        bool bios;
        Tweak tweak;
        std::function<void(LauncherModel&)> state;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
    } cases[] = {
        {"disc console, generated, BIOS",
         "Sony PlayStation",
         true,
         nullptr,
         nullptr,
         {"Confirm BIOS and disc", "This build is already generated. Select a PlayStation BIOS",
          "1. PlayStation BIOS (optional)", "Optional \xE2\x80\x94 OpenBIOS is used", "OpenBIOS", "2. disc image",
          "NOTE: morvane games require", SETUP_DUMPER_URL, "Open redumper", "[ Browse disc ]",
          "[ Confirm BIOS and disc ]", "[ Quit ]"},
         {"Setup required", "Generate from disc", "[ Back ]"}},
        {"handheld, not generated, BIOS",
         "Game Boy Advance",
         true,
         [](ZindelLauncherCGameDesc& d) { d.disc_prepare_progress = nullptr; },
         nullptr,
         {"Setup required", "Job Test needs a Game Boy Advance BIOS dump and a playable disc", "1. GBA BIOS (required)",
          "SHA-1 300c20df\xE2\x80\xA6", "(none selected)", "2. disc image",
          "Select your verified Game Boy Advance ROM (.gba).", "[ Continue to launcher ]"},
         {"Use OpenBIOS", "Convert raw dump"}},
        {"16-bit console, no BIOS, needs generating",
         "Super Nintendo",
         false,
         [](ZindelLauncherCGameDesc& d) { d.rebuild_required = 1; },
         nullptr,
         {"Setup required", "Job Test needs a playable Super Nintendo disc before you can launch.", "1. disc image",
          "Select your Super Nintendo ROM (.sfc / .smc).", "2. Convert raw dump (optional)",
          "If your disc image is a raw dump", "[ Convert raw dump\xE2\x80\xA6 ]", "[ Quit ]"},
         {"BIOS", "[ Continue to launcher ]"}},
        {"other console, BIOS, generated",
         "Vectrex",
         true,
         nullptr,
         nullptr,
         {"Confirm BIOS and disc", "Confirm a BIOS image and a playable disc below", "1. BIOS",
          "Browse for a BIOS image required by this console.", "Select your game ROM file."},
         {"Use OpenBIOS", "PlayStation"}},
        {"disc console, generate and rebuild project",
         "PSX",
         false,
         [](ZindelLauncherCGameDesc& d) { d.rebuild_required = 1, d.chain_rebuild_after_disc = 1; },
         nullptr,
         {"Job Test needs a playable disc before you can launch.", "2. Generate from disc",
          "[ Generate & rebuild\xE2\x80\xA6 ]"},
         {"[ Continue to launcher ]"}},
        // clang-format off
        {"host's own generate button and help", "PS1", false,
         [](ZindelLauncherCGameDesc& d) {
             // ImGui normally hides what follows "##" in a label and a format function would
             // consume "%s", so the expected texts prove that the host's strings reach the screen
             // literally.
             d.rebuild_required = 1, d.disc_prepare_button = "Build ##sources", d.disc_prepare_help = "Host help %s";
         },
         nullptr, {"[ Build ##sources ]", "Host help %s"}, {"Prepare disc"}},
        {"BIOS to prepare", "Sony PlayStation", true, nullptr,
         [](LauncherModel& m) {
             std::snprintf(m.settings.bios_path, sizeof m.settings.bios_path, "%s", "/bios/scph1001.bin");
             // This flag alone turns the page into the prepare variant: the confirm button goes,
             // and preparing the BIOS or returning to OpenBIOS are the ways on.
             m.bios_needs_build = 1;
             std::snprintf(m.bios_message, sizeof m.bios_message, "%s", "Retail BIOS: compile it in.");
         },
         {"Prepare this BIOS", "This BIOS is not part of the build yet.", "/bios/scph1001.bin",
          "Retail BIOS: compile it in.", "[ Prepare BIOS ]", "[ Use OpenBIOS ]"},
         {"[ Confirm BIOS and disc ]"}},
        // clang-format on
        {"BIOS to rebuild without a prepare job",
         "Sony PlayStation",
         true,
         [](ZindelLauncherCGameDesc& d) { d.bios_prepare = nullptr; },
         [](LauncherModel& m) {
             std::snprintf(m.settings.bios_path, sizeof m.settings.bios_path, "%s", "/bios/scph1001.bin");
             // The same model state as the row before, but with no prepare job in the description,
             // so the page offers the general rebuild instead.
             m.bios_needs_build = 1;
         },
         {"Rebuild required for this BIOS", "Job Test was built against a different BIOS.", "[ Generate & rebuild ]",
          "[ Use OpenBIOS ]"},
         {"[ Confirm BIOS and disc ]"}},
        {"toolchain first",
         "Sony PlayStation",
         true,
         [](ZindelLauncherCGameDesc& d) { d.toolchain_needed = 1; },
         nullptr,
         {"Build tools", "Job Test builds game sources on your machine.", "1. Portable toolchain",
          "Download latest portable toolchain", "Toolchain zip", "cmake-clang-v1-*.zip", SETUP_TOOLCHAIN_REPO,
          "Open velmar-toolchains releases", "Needed", "[ Next ]", "[ Quit ]"},
         {"Installed:", "Skip for now", "PlayStation BIOS"}},
        {"toolchain passed: main page with Back",
         "Sony PlayStation",
         true,
         [](ZindelLauncherCGameDesc& d) { d.toolchain_needed = 1; },
         [](LauncherModel& m) { m.toolchain_step_done = 1; },
         {"1. PlayStation BIOS (optional)", "[ Back ]", "[ Confirm BIOS and disc ]"},
         {"Build tools"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh wizard, so no selection, message or page flag carries over to the
        // next.
        Wizard w;
        ASSERT_TRUE(w.open(c.system, c.bios, c.tweak));
        if (c.state) c.state(w.m());
        std::string text = w.text();
        for (const std::string& s : c.shown) EXPECT_TRUE(has(text, s)) << s << "\n" << text;
        for (const std::string& s : c.absent) EXPECT_FALSE(has(text, s)) << s << "\n" << text;
    }
}

// clang-format off
TEST(SetupWizard, ConsoleKindAndStepNumbers) {
    // The table fixes the matching rules: names match in either letter case and inside longer text
    // ("my ps1 port" gives 1), while "Nintendo" alone is not enough for kind 3 and gives 0, as do
    // an empty name and null.
    struct Case {
        const char* name;
        int32_t kind;
    } cases[] = {{"Sony PlayStation", 1}, {"psx", 1}, {"my ps1 port", 1}, {"Game Boy Advance", 2}, {"gba", 2},
                 {"Super Nintendo", 3},   {"snes", 3}, {"Nintendo", 0},     {"", 0},                 {nullptr, 0}};
    // The failure message swaps in "(null)" for the null name, so printing it never streams a null
    // pointer.
    for (const Case& c : cases) EXPECT_EQ(setup_console_kind(c.name), c.kind) << (c.name ? c.name : "(null)");

    // Without the BIOS step the content step is 1 and the generate step 2.
    Wizard w;
    // The numbers are counted from the steps on the page, not fixed per step: a BIOS step would
    // push the disc image to 2 and the conversion to 3.
    ASSERT_TRUE(w.open("Sega CD", false, [](ZindelLauncherCGameDesc& d) { d.rebuild_required = 1; }));
    std::string text = w.text();
    EXPECT_TRUE(has(text, "1. disc image")) << text;
    EXPECT_TRUE(has(text, "2. Convert raw dump (optional)")) << text;
}
// clang-format on

TEST(SetupWizard, HiddenWithoutPendingSetupAndDormantWithoutJobs) {
    // Two conditions must hold together for the wizard to draw. The first half removes the pending
    // setup, the second restores it and removes the jobs; either one missing leaves the log blank.
    Wizard w;
    ASSERT_TRUE(w.open("Sony PlayStation", true));
    w.m().setup_required = 0;
    EXPECT_EQ(blank(w.text()), "");
    // The bridge's own description offers no jobs: nothing shows even when
    // setup is flagged.
    w.m().setup_required = 1;
    w.m().jobs_offered = 0;
    EXPECT_EQ(blank(w.text()), "");
}

// ---- Continue and its reasons ---------------------------------------------

TEST(SetupWizard, ContinueEnabledOnlyWhenTheSelectionIsCompleteElseSaysWhy) {
    // The rows go from nothing selected to complete, so each reason appears once the earlier ones
    // are settled. The second row shows that the selected flag without a path counts as no
    // selection.
    struct Case {
        const char* name;
        std::function<void(LauncherModel&)> state;
        const char* reason;  // null: enabled
    } cases[] = {
        {"nothing selected", [](LauncherModel&) {}, "Select a disc first"},
        {"empty path", [](LauncherModel& m) { m.content_selected = 1; }, "Select a disc first"},
        {"BIOS unusable",
         [](LauncherModel& m) {
             m.content_selected = 1, std::snprintf(m.content_path, sizeof m.content_path, "/g/game.sfc");
             std::snprintf(m.settings.bios_path, sizeof m.settings.bios_path, "/b/bios.bin");
             // A BIOS path alone does not satisfy the wizard; it needs the result of the check as
             // well, which is the one difference from the complete row.
             m.bios_usable = 0;
         },
         "BIOS check required"},
        {"complete",
         [](LauncherModel& m) {
             m.content_selected = 1, std::snprintf(m.content_path, sizeof m.content_path, "/g/game.sfc");
             std::snprintf(m.settings.bios_path, sizeof m.settings.bios_path, "/b/bios.bin");
             m.bios_usable = 1;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard w;
        ASSERT_TRUE(w.open("Super Nintendo", true));
        c.state(w.m());
        char buf[128];
        const char* reason = setup_continue_blocker(&w.m(), buf, sizeof buf);
        // The completeness test and the blocker text must agree. If they drifted apart, Continue
        // could be greyed without a reason, or enabled while a reason still stands.
        EXPECT_EQ(zui_selection_complete(&w.m()), c.reason == nullptr);
        // The complete row ends here, since the remaining checks are about the greyed button and
        // its tooltip.
        if (!c.reason) continue;
        ASSERT_NE(reason, nullptr);
        EXPECT_STREQ(reason, c.reason);
        // Hovering the greyed button shows the same reason.
        EXPECT_TRUE(has(w.hover_text("continue"), c.reason));
        // A click on the greyed button commits nothing.
        w.click("continue");
        // The setup flag is what a successful Continue clears, so a value of 1 shows that the
        // click had no effect.
        EXPECT_EQ(w.m().setup_required, 1);
    }
}

// One model is walked through the blockers: each condition is set, its text checked, then cleared
// before the next, so a text can only come from the condition just set. The last check, with
// everything settled, expects null.
TEST(SetupWizard, BlockerTextsForJobsBiosAndDiscLayout) {
    Wizard w;
    ASSERT_TRUE(w.open("Sony PlayStation", true, [](ZindelLauncherCGameDesc& d) { d.bios_prepare = nullptr; }));
    LauncherModel& m = w.m();
    w.select_content("/g/game.cue");
    char buf[128];
    // The flag is set by hand without a real job, which is enough because the blocker reads the
    // model.
    m.busy = 1;
    EXPECT_STREQ(setup_continue_blocker(&m, buf, sizeof buf), "Wait for the current job to finish");
    m.busy = 0;
    // The description has no BIOS prepare job, so the reason points to the general rebuild or to
    // OpenBIOS.
    m.bios_needs_build = 1;
    EXPECT_STREQ(setup_continue_blocker(&m, buf, sizeof buf),
                 "Generate & rebuild with this BIOS first, or switch to OpenBIOS");
    m.bios_needs_build = 0;
    m.bios_usable = 1;
    // The disc layout is judged here with netplay available: disc_netplay_ok at 0 blocks Continue,
    // and 1 removes the last reason.
    m.netplay_available = 1;
    m.disc_netplay_ok = 0;
    EXPECT_STREQ(setup_continue_blocker(&m, buf, sizeof buf), "Disc mount / track layout not accepted");
    m.disc_netplay_ok = 1;
    EXPECT_EQ(setup_continue_blocker(&m, buf, sizeof buf), nullptr);
}

TEST(SetupWizard, GenerateBlockerGreysTheRebuildButtonWithItsReason) {
    Wizard w;
    // Generated, a BIOS to compile in, no prepare job of its own: the rebuild
    // waits for a disc image.
    ASSERT_TRUE(w.open("Sony PlayStation", true, [](ZindelLauncherCGameDesc& d) { d.bios_prepare = nullptr; }));
    std::snprintf(w.m().settings.bios_path, sizeof w.m().settings.bios_path, "%s", "/bios/scph1001.bin");
    w.m().bios_needs_build = 1;
    EXPECT_TRUE(has(w.hover_text("rebuild"), "Select a disc image first"));
    w.click("rebuild");
    // Two signs that the greyed button started nothing: the stub recorded no call, and the model
    // is not busy.
    EXPECT_TRUE(JobCallbackStub::calls.empty());
    EXPECT_EQ(w.m().busy, 0);
}

TEST(SetupWizard, OpenBiosButtonGreyedWhileNoBiosIsChosen) {
    Wizard w;
    ASSERT_TRUE(w.open("Sony PlayStation", true));
    // An empty BIOS path stands for OpenBIOS, so at the start there is nothing to switch away from
    // and the button explains that.
    EXPECT_TRUE(has(w.hover_text("Use OpenBIOS##setup"), "OpenBIOS is already selected."));
    // A BIOS chosen in the desktop picker from the wizard's Browse.
    lt::FakePickers fake({"zenity"});
    std::string bios = w.home.file("scph1001.bin");
    // The file gets 512 * 1024 = 524288 bytes, the size of a PlayStation BIOS dump.
    lt::write_file(bios, std::string(512 * 1024, '\0'));
    {
        // The doubled backslash puts the two characters \n in the variable instead of a real line
        // break. The block keeps the answer limited to this one click.
        lt::EnvVar z("KESTROVA_FAKE_ZENITY", ("print:" + bios + "\\n").c_str());
        w.click("Browse BIOS##setup");
    }
    EXPECT_EQ(std::string(w.m().settings.bios_path), bios);
    EXPECT_TRUE(has(fake.log(), "--title=Select PlayStation BIOS (SCPH1001.BIN)")) << fake.log();
    // With a BIOS chosen the same button is enabled, and its tooltip changes from the reason to
    // what the click will do.
    EXPECT_TRUE(has(w.hover_text("Use OpenBIOS##setup"), "Switch to bundled OpenBIOS (no rebuild)."));
    w.click("Use OpenBIOS##setup");
    // Switching back empties the path, which returns the model to the state the test began with.
    EXPECT_STREQ(w.m().settings.bios_path, "");
}

TEST(SetupWizard, TrackImageWarningOnlyForBinOrImgOnTheDiscConsole) {
    // The rows fix three rules: the extension matches in either letter case, a dot in a folder
    // name such as "/g.bin/game" does not count as one, and other consoles get no warning even for
    // a .bin file.
    struct Case {
        const char* system;
        const char* path;
        bool warned;
    } cases[] = {
        {"Sony PlayStation", "/g/Game (Track 1).BIN", true},
        {"Sony PlayStation", "/g/game.img", true},
        {"Sony PlayStation", "/g/game.cue", false},
        {"Sony PlayStation", "/g.bin/game", false},
        {"Super Nintendo", "/g/game.bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Wizard w;
        ASSERT_TRUE(w.open(c.system, false));
        w.select_content(c.path);
        std::string text = w.text();
        EXPECT_EQ(has(text, "You picked a track image ("), c.warned) << text;
        if (c.warned) {
            // The warning quotes the extension as the file has it, so "/g/Game (Track 1).BIN" must
            // give "(.BIN)" and not a lower-case form.
            EXPECT_TRUE(has(text, std::string("(") + std::strrchr(c.path, '.') + ")")) << text;
        }
    }
}

TEST(SetupWizard, HostTextWithHashesKeepsItsCaptionAndTheButtonItsId) {
    Wizard w;
    ASSERT_TRUE(w.open("Super Nintendo", false, [](ZindelLauncherCGameDesc& d) {
        // In an ImGui label "##" hides the rest and "###" restarts the id, so host text placed
        // directly in a label would lose part of its caption or change the button's identity. The
        // "%s" also checks that the text is not used as a format.
        d.content_noun = "cart##x %s";
        d.rebuild_required = 1;
        d.disc_prepare_button = "Convert ###now";
    }));
    std::string text = w.text();
    EXPECT_TRUE(has(text, "[ Browse cart##x %s ]")) << text;
    EXPECT_TRUE(has(text, "[ Convert ###now ]")) << text;
    EXPECT_TRUE(has(text, "1. cart##x %s image")) << text;
    // The button is found under its own fixed name, whatever caption the host supplies; the other
    // tests' clicks rely on such names.
    EXPECT_TRUE(g_buttons.count("browse_content"));
    // The width has to leave room for the whole caption, including the part after the hashes.
    EXPECT_GT(g_buttons["browse_content"].w, 120.0f);
}

// ---- Multi-disc sets ------------------------------------------------------

TEST(SetupWizard, FindOtherDiscsNeedsOneButNotAllDiscsLocated) {
    lt::TempDir dir;
    // The array is static because the lambda below uses it without capturing it, and because the
    // description keeps a pointer to it that must stay valid while the wizard draws.
    static const ZindelLauncherCDisc discs[] = {{1, "Disc 1", "Game (Disc 1).cue"}, {2, "Disc 2", "Game (Disc 2).cue"}};
    Wizard w;
    ASSERT_TRUE(w.open("Sony PlayStation", false, [](ZindelLauncherCGameDesc& d) {
        d.discs = discs;
        d.disc_count = 2;
    }));
    std::string text = w.text();
    EXPECT_TRUE(has(text, "1. Disc images (2)")) << text;
    EXPECT_TRUE(has(text, "0 of 2 located")) << text;
    EXPECT_TRUE(has(text, "Game (Disc 1).cue")) << text;
    EXPECT_TRUE(has(w.hover_text("Find other discs"), "Pick one disc first, then this looks for the rest."));
    w.click("Find other discs");
    // The button is still greyed with no disc located, so the click must not leave even a status
    // line.
    EXPECT_STREQ(w.m().job_status, "");

    // One located next to its sibling: the button finds the other.
    lt::write_file(dir.file("Game (Disc 1).cue"), "FILE \"a.bin\" BINARY\n");
    // Both files carry the names listed in the set and lie in one folder, which is what lets the
    // search get from the first to the second.
    lt::write_file(dir.file("Game (Disc 2).cue"), "FILE \"b.bin\" BINARY\n");
    // Only slot 0 is filled, so the count reads "1 of 2" before the click and "2 of 2" after it.
    std::snprintf(w.m().disc_paths[0], sizeof w.m().disc_paths[0], "%s", dir.file("Game (Disc 1).cue").c_str());
    text = w.text();
    EXPECT_TRUE(has(text, "1 of 2 located")) << text;
    w.click("Find other discs");
    EXPECT_STREQ(w.m().job_status, "Located 1 more disc image(s).");
    text = w.text();
    EXPECT_TRUE(has(text, "2 of 2 located")) << text;
}

// ---- Bottom row -----------------------------------------------------------

TEST(SetupWizard, NoBackWithoutTheToolchainStepAndQuitSetsTheCloseAction) {
    for (bool toolchain : {false, true}) {
        SCOPED_TRACE(toolchain);
        Wizard w;
        ASSERT_TRUE(w.open("Sony PlayStation", true,
                           [toolchain](ZindelLauncherCGameDesc& d) { d.toolchain_needed = toolchain; }));
        // The step flag is set in both runs, so both start on the main page and only
        // toolchain_needed can decide whether Back is there.
        w.m().toolchain_step_done = 1;
        // A message left from the toolchain step must not reappear when the user returns to it, so
        // Back is expected to clear it.
        std::snprintf(w.m().disc_message, sizeof w.m().disc_message, "%s", "old error");
        std::string text = w.text();
        EXPECT_EQ(has(text, "[ Back ]"), toolchain) << text;
        if (toolchain) {
            w.click("Back");
            EXPECT_EQ(w.m().toolchain_step_done, 0);
            EXPECT_STREQ(w.m().disc_message, "");
            EXPECT_TRUE(has(w.text(), "Build tools"));
        }
        // With the toolchain needed, Back has led to the first page, so Quit is pressed there; in
        // the other run it is pressed on the main page. The redraw puts the current page's buttons
        // in place first.
        w.text();
        w.click("Quit");
        EXPECT_EQ(w.m().action, LAUNCHER_ACTION_CLOSE);
        EXPECT_EQ(w.m().setup_required, 1);
    }
}

TEST(SetupWizard, AutomaticContinueOnceCompleteUnlessARestartIsPending) {
    // A pending restart must hold the wizard back: the same complete selection continues by itself
    // with no action set, but stays on screen when a restart is waiting.
    for (int32_t action : {int32_t(LAUNCHER_ACTION_RESTART), int32_t(LAUNCHER_ACTION_NONE)}) {
        SCOPED_TRACE(action);
        Wizard w;
        ASSERT_TRUE(w.open("Super Nintendo", false, [](ZindelLauncherCGameDesc& d) { d.rebuild_required = 1; }));
        lt::TempDir dir;
        w.select_content(dir.file("game.sfc").c_str());
        // The host asks for a rebuild, so a chosen file alone would not complete the selection;
        // marking the rebuild as done does.
        w.m().rebuild_done = 1;
        w.m().action = action;
        ASSERT_TRUE(zui_selection_complete(&w.m()));
        // Nothing is clicked: drawing the page is enough to trigger the automatic Continue.
        w.text();
        EXPECT_EQ(w.m().setup_required, action == LAUNCHER_ACTION_RESTART ? 1 : 0);
    }
}

TEST(SetupWizard, ReopensWhilePendingSoOnlyQuitLeaves) {
    Wizard w;
    ASSERT_TRUE(w.open("Super Nintendo", false));
    // The popup has to be open before it can be closed, so the wizard is drawn once first.
    w.text();
    // Something closes every popup (as Escape on a popup would).
    w.rig.frame([&] {
        lt::GuiRig::begin_cover();
        // Level 0 closes the whole popup stack, and false leaves the focus where it is. The call
        // sits between a window's begin and end, inside a frame.
        ImGui::ClosePopupToLevel(0, false);
        ImGui::End();
    });
    // The next draw must open the popup again, because setup is still pending.
    std::string text = w.text();
    EXPECT_TRUE(has(text, "First-run setup")) << text;
    EXPECT_TRUE(has(text, "Confirm disc")) << text;
}

// ---- The generate step and jobs --------------------------------------------

TEST(SetupWizard, GenerateStepPickerStartsTheDiscPrepareAndFailureKeepsThePage) {
    lt::FakePickers fake({"zenity"});
    lt::TempDir dir;
    std::string disc = dir.file("game.cue");
    lt::write_file(disc, "FILE \"game.bin\" BINARY\n");
    // The variable stays set for the whole test, since the picker runs when the generate button is
    // clicked further down.
    lt::EnvVar z("KESTROVA_FAKE_ZENITY", ("print:" + disc + "\\n").c_str());
    Wizard w;
    ASSERT_TRUE(w.open("Sony PlayStation", false, [](ZindelLauncherCGameDesc& d) { d.rebuild_required = 1; }));
    // A result of 0 makes the stub report failure with the error text set on the next line.
    JobCallbackStub::result = 0;
    JobCallbackStub::error = "Track 2 is missing.";
    w.text();
    w.click("generate");
    // The job runs apart from the drawing, so its result has to be collected before the calls and
    // the page are checked.
    zui_job_wait(&w.m());
    ASSERT_EQ(JobCallbackStub::calls.size(), 1u);
    // The recorded call names the job and the path, which proves that the picker's answer reached
    // the job unchanged.
    EXPECT_EQ(JobCallbackStub::calls[0], "discp:" + disc);
    std::string text = w.text();
    EXPECT_TRUE(has(text, "Track 2 is missing.")) << text;
    // After a failure the step must still be there, so the user can try another disc.
    EXPECT_TRUE(has(text, "2. Generate from disc")) << text;
}

// A host that prepares the content chosen in the step above: no file request,
// the button waits for a selection whose size is known and says so, and the
// host's own step title follows the step number.
TEST(SetupWizard, PrepareSelectedContentStartsOnTheChosenContentOnceItIsKnown) {
    // Three things must come together before the button is ready: the selected flag, a path, and a
    // size text other than "--". Each of the first three rows lacks at least one of them.
    struct Case {
        const char* name;
        uint8_t selected;
        const char* path;
        const char* size;
        bool ready;
    } cases[] = {
        {"nothing chosen", 0, "", "--", false},
        {"chosen, size unknown", 1, "/discs/game.cue", "--", false},
        {"selected without a path", 1, "", "512 KB", false},
        {"chosen and sized", 1, "/discs/game.cue", "512 KB", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard w;
        ASSERT_TRUE(w.open("Sony PlayStation", false, [](ZindelLauncherCGameDesc& d) { d.rebuild_required = 1; }));
        w.m().prepare_selected_content = 1;
        // The "%s" in the title must appear literally after the step number, as "2. Build from %s
        // the disc".
        w.m().prepare_step_title = "Build from %s the disc";
        w.m().content_selected = c.selected;
        std::snprintf(w.m().content_path, sizeof w.m().content_path, "%s", c.path);
        std::snprintf(w.m().size_text, sizeof w.m().size_text, "%s", c.size);
        std::string text = w.hover_text("generate");
        EXPECT_TRUE(has(text, "2. Build from %s the disc")) << text;
        EXPECT_FALSE(has(text, "Generate from disc")) << text;
        EXPECT_EQ(has(text, "Select a verified disc first"), !c.ready) << text;
        // The click is made in every row, ready or not: a greyed button must start nothing and a
        // ready one must start exactly one job.
        w.click("generate");
        zui_job_wait(&w.m());
        if (c.ready) {
            ASSERT_EQ(JobCallbackStub::calls.size(), 1u);
            EXPECT_EQ(JobCallbackStub::calls[0], std::string("discp:") + c.path);
        } else {
            // The streamed calls[0] is evaluated only if the check fails, when there is at least
            // one entry; on success the empty list is not indexed.
            EXPECT_TRUE(JobCallbackStub::calls.empty()) << JobCallbackStub::calls[0];
        }
        EXPECT_FALSE(builtin_picker.open) << "no file is asked for";
    }
}

// ---- Toolchain page ---------------------------------------------------------

Tweak toolchain_host() {
    // The tests of the toolchain page share this tweak, which makes the wizard open on that page.
    return [](ZindelLauncherCGameDesc& d) { d.toolchain_needed = 1; };
}

TEST(ToolchainPage, NextFollowsTheDownloadChoiceOrAZip) {
    Wizard w;
    ASSERT_TRUE(w.open("Sony PlayStation", true, toolchain_host()));
    std::string text = w.hover_text("next");
    EXPECT_TRUE(has(text, "Enable automatic download or select a toolchain zip")) << text;
    w.click("next");
    // Neither a download nor a zip is chosen yet, so the greyed Next must not reach the job stub.
    EXPECT_TRUE(JobCallbackStub::calls.empty());

    // Ticked: the zip part goes and Next runs, to this build's refusal.
    w.m().toolchain_auto_download = 1;
    text = w.text();
    EXPECT_FALSE(has(text, "Toolchain zip")) << text;
    // The ticked download alone makes the page ready, with no zip path set.
    EXPECT_TRUE(zui_toolchain_ready(&w.m()));
    w.click("next");
    // The refusal comes without a job having been started, so the model is not busy and the
    // message is there at the next draw.
    EXPECT_EQ(w.m().busy, 0);
    text = w.text();
    EXPECT_TRUE(has(text, "Automatic toolchain download is not available in this build; select a toolchain zip."))
        << text;
    // Unticking clears nothing; ticking again clears the error.
    w.click("download");
    // The box is clicked twice: the first click turns the choice off, the second turns it on again
    // and is expected to clear the refusal.
    EXPECT_EQ(w.m().toolchain_auto_download, 0);
    w.text();
    w.click("download");
    EXPECT_EQ(w.m().toolchain_auto_download, 1);
    EXPECT_STREQ(w.m().disc_message, "");
}

TEST(ToolchainPage, ZipFromTheDesktopPickerClearsTheErrorAndTooLongIsRefused) {
    lt::FakePickers fake({"zenity"});
    Wizard w;
    ASSERT_TRUE(w.open("Sony PlayStation", true, toolchain_host()));
    // An error from an earlier attempt is put in place, so the test can see that picking a new zip
    // removes it.
    std::snprintf(w.m().disc_message, sizeof w.m().disc_message, "%s", "Toolchain install failed.");
    {
        lt::EnvVar z("KESTROVA_FAKE_ZENITY", "print:/dl/cmake-clang-v1-linux.zip\\n");
        w.text();
        w.click("Browse zip");
    }
    EXPECT_STREQ(w.m().toolchain_zip_path, "/dl/cmake-clang-v1-linux.zip");
    EXPECT_STREQ(w.m().disc_message, "");
    std::string text = w.text();
    EXPECT_TRUE(has(text, "/dl/cmake-clang-v1-linux.zip")) << text;
    EXPECT_TRUE(has(text, "OK")) << text;

    // A path the field cannot hold whole is refused, the old one kept (the
    // desktop picker's own buffer already stops such answers, so the
    // completion is handed one directly).
    std::string longer = "/" + std::string(520, 'd') + "/t.zip";
    completion_toolchain_zip (&w.m())(longer.c_str());
    EXPECT_STREQ(w.m().toolchain_zip_path, "/dl/cmake-clang-v1-linux.zip");
    EXPECT_STREQ(w.m().disc_message, "The chosen path is too long.");
    // The same rule holds for a disc slot: a path that is too long leaves the slot as it was, here
    // empty.
    completion_set_disc_path(&w.m(), 0)(longer.c_str());
    EXPECT_STREQ(w.m().disc_paths[0], "");
    // A cancel changes nothing.
    {
        // The picker closes without an answer, which must not be taken for an empty path.
        lt::EnvVar z("KESTROVA_FAKE_ZENITY", "cancel");
        w.text();
        w.click("Browse zip");
    }
    EXPECT_STREQ(w.m().toolchain_zip_path, "/dl/cmake-clang-v1-linux.zip");
}

TEST(ToolchainPage, UpdateModeTextsAndSkipForNow) {
    // clang-format off
    {
        Wizard w;
        ASSERT_TRUE(w.open("Sony PlayStation", true, toolchain_host()));
        // An installed toolchain together with an offered update is what switches the page to its
        // update texts and adds the skip button.
        w.m().toolchain_present = 1;
        w.m().toolchain_update_offered = 1;
        std::snprintf(w.m().toolchain_installed_version, 64, "%s", "v1.2");
        std::string text = w.text();
        // No latest version was set, so the line shows a dash in its place while the installed
        // version is named.
        for (const char* s : {"Toolchain update", "Job Test found a newer portable cmake/clang pack.",
                              "Installed: v1.2   Latest: \xE2\x80\x94", "Download toolchain update", "[ Update ]",
                              "[ Skip for now ]"})
            EXPECT_TRUE(has(text, s)) << s << "\n" << text;
        EXPECT_TRUE(has(w.hover_text("skip"), "Keep the installed toolchain for this session."));
        w.click("skip");
        // Skipping marks the step as passed for this session, and the next draw shows the main
        // page with a note saying so.
        EXPECT_EQ(w.m().toolchain_step_done, 1);
        text = w.text();
        EXPECT_TRUE(has(text, "Keeping current toolchain \xE2\x80\x94 continue with BIOS and disc.")) << text;
        EXPECT_TRUE(has(text, "1. PlayStation BIOS (optional)")) << text;
    }
    // clang-format on
    // Outside update mode without versions no version line shows.
    Wizard plain;
    ASSERT_TRUE(plain.open("Sony PlayStation", true, toolchain_host()));
    EXPECT_FALSE(has(plain.text(), "Installed:"));
}

TEST(ToolchainPage, InstallFromZipShowsProgressThenTheMainPage) {
    Wizard w;
    ASSERT_TRUE(w.open("Sony PlayStation", true, toolchain_host()));
    std::snprintf(w.m().toolchain_zip_path, sizeof w.m().toolchain_zip_path, "%s", "/dl/cmake-clang-v1.zip");
    // The gate holds the install at its reported step, so the progress window can be read while
    // the job is certain to be running.
    JobCallbackStub::gated = "toolchain";
    JobCallbackStub::steps = {{"Unpacking clang", 0.5f}};
    w.text();
    w.click("next");
    ASSERT_EQ(w.m().busy, 1);
    // The status text is set by the job's first step, so reading the window earlier could miss
    // "Unpacking clang".
    JobCallbackStub::wait_reached(1);
    std::string text = w.text();
    EXPECT_TRUE(has(text, "Installing build tools\xE2\x80\xA6")) << text;
    EXPECT_TRUE(has(text, "Unpacking clang")) << text;
    // The gate opens before the wait, which could not finish while the job is held. Collecting the
    // result is what moves the wizard to the main page.
    JobCallbackStub::release_all();
    zui_job_wait(&w.m());
    text = w.text();
    EXPECT_TRUE(has(text, "Build tools ready \xE2\x80\x94 continue with BIOS and disc.")) << text;
    EXPECT_TRUE(has(text, "1. PlayStation BIOS (optional)")) << text;
    ASSERT_EQ(JobCallbackStub::calls.size(), 1u);
    // Exactly one call with the chosen zip at its end shows that Next ran the install once, on the
    // path from the model.
    EXPECT_EQ(JobCallbackStub::calls[0], "toolchain:0:/dl/cmake-clang-v1.zip");
}

// ---- Setup progress ---------------------------------------------------------

// The progress window alone, for a model state.
std::string progress_text(Wizard& w) {
    // The window is drawn three times and the last text is returned, since a newly opened ImGui
    // popup needs earlier frames to measure itself before its content is complete.
    auto draw = [&] { draw_setup_progress_modal(&w.m(), w.theme); };
    w.rig.logged(draw);
    w.rig.logged(draw);
    return w.rig.logged(draw);
}

TEST(SetupProgress, HeadingFallbacksAndStatusColour) {
    // The heading falls back in order: the job's title, then the host's button text, then "Setup".
    // An empty status becomes "Working…". A status is a warning when it starts with "WARNING" or
    // contains "do not" in either letter case; "WARNING" later in the text, as in the last row,
    // does not count.
    struct Case {
        const char* title;
        const char* button;
        const char* status;
        const char* heading;
        const char* shown;
        bool warning;
    } cases[] = {
        {"Building game", nullptr, "", "Building game", "Working\xE2\x80\xA6", false},
        {"", "Make discs", "Copying", "Make discs", "Copying", false},
        {"", nullptr, "WARNING: low disk space", "Setup", "WARNING: low disk space", true},
        {"", nullptr, "Writing. Do not close the launcher", "Setup", "Do not close", true},
        {"", nullptr, "Step 2: DO NOT unplug", "Setup", "DO NOT", true},
        {"", nullptr, "A warning later: WARNING", "Setup", "A warning", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Wizard w;
        ASSERT_TRUE(
            w.open("Sony PlayStation", false, [&c](ZindelLauncherCGameDesc& d) { d.disc_prepare_button = c.button; }));
        std::snprintf(w.m().job_title, sizeof w.m().job_title, "%s", c.title);
        std::snprintf(w.m().job_status, sizeof w.m().job_status, "%s", c.status);
        std::string text = progress_text(w);
        EXPECT_TRUE(has(text, c.heading)) << text;
        EXPECT_TRUE(has(text, c.shown)) << text;
        EXPECT_TRUE(has(text, "Please wait \xE2\x80\x94 Job Test is working. Do not close this window.")) << text;
        // The warning rule is asked directly here, apart from the text that was drawn.
        EXPECT_EQ(setup_status_is_warning(c.status), c.warning);
    }
}

// Whether a text is whole UTF-8 (no character cut).
bool whole_utf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4
        // is 14, so three. A byte such as 0xA9, which can only continue a character, gives 0 and
        // is rejected as a start.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Running past the end means that the last character was cut. The check also keeps the
        // loop below inside the string.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

TEST(SetupProgress, LongStatusShortenedToTwoLinesOnACharacterBoundary) {
    Wizard w;
    ASSERT_TRUE(w.open("Sony PlayStation", false));
    std::string ascii;
    // Ten lines with hard breaks test the limit by line count; the second text has no breaks and
    // must wrap. Its characters of two and three bytes make a cut at an arbitrary byte likely to
    // show.
    for (int i = 0; i < 10; ++i) ascii += "Line " + std::to_string(i) + " of the build log\n";
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += "\xC3\xA9t\xC3\xA9 \xE2\x80\x94 ";  // "été — "
    for (const std::string& status : {ascii, wide}) {
        std::string fitted;
        float line = 0.0f;
        // Measuring text needs ImGui's current font, so the fitting and its checks run inside a
        // frame.
        w.rig.frame([&] {
            line = ImGui::GetTextLineHeight();
            // The height allows two lines plus one pixel of slack, so rounding does not push a
            // text of exactly two lines over the limit.
            fitted = setup_status_fit(status.c_str(), 440.0f, line * 2.0f + 1.0f);
            EXPECT_LE(ImGui::CalcTextSize(fitted.c_str(), nullptr, false, 440.0f).y, line * 2.0f + 1.0f);
            // One more character would not fit.
            size_t body = fitted.size() - 3;
            // The ellipsis takes three bytes, so body is the number of status bytes kept. The loop
            // then skips continuation bytes, so next ends on a whole character: if an "é" follows,
            // next becomes body + 2.
            size_t next = body + 1;
            while (next < status.size() && (static_cast<unsigned char>(status[next]) & 0xC0) == 0x80) ++next;
            std::string longer = status.substr(0, next) + "\xE2\x80\xA6";
            EXPECT_GT(ImGui::CalcTextSize(longer.c_str(), nullptr, false, 440.0f).y, line * 2.0f + 1.0f);
        });
        ASSERT_GE(fitted.size(), 3u);
        EXPECT_EQ(fitted.substr(fitted.size() - 3), "\xE2\x80\xA6");
        EXPECT_TRUE(whole_utf8(fitted));
        // Everything before the ellipsis must be an unchanged beginning of the status.
        EXPECT_EQ(status.compare(0, fitted.size() - 3, fitted, 0, fitted.size() - 3), 0);
        std::snprintf(w.m().job_status, sizeof w.m().job_status, "%s", status.c_str());
        std::string text = progress_text(w);
        EXPECT_TRUE(has(text, "\xE2\x80\xA6")) << text;
        EXPECT_FALSE(has(text, "Line 9")) << text;
    }
    // A short status stays as it is.
    w.rig.frame([&] { EXPECT_EQ(setup_status_fit("Copying", 440.0f, 100.0f), "Copying"); });
}

// ---- Links -------------------------------------------------------------------

std::vector<std::string> g_opened;

TEST(SetupWizard, LinksOpenTheirAddressesThroughTheLauncherOpener) {
    // The opener is shared by the whole program, so the old one is kept and put back at the end;
    // otherwise later tests would go on recording instead of opening.
    ZuiOpenUrlFn saved = zui_open_url_hook();
    // The replacement captures nothing and so has to record into the global vector. It opens no
    // browser.
    zui_open_url_hook() = [](const char* url) {
        g_opened.push_back(url);
        return 0;
    };
    // The global list may still hold entries if the test is repeated in one process.
    g_opened.clear();
    {
        Wizard w;
        ASSERT_TRUE(w.open("Sony PlayStation", true, toolchain_host()));
        w.text();
        w.click(SETUP_TOOLCHAIN_REPO);
        w.text();
        w.click("Open velmar-toolchains releases");
        // The first two links are on the toolchain page and the third on the main page, so the
        // step is marked as passed in between.
        w.m().toolchain_step_done = 1;
        w.text();
        w.click("Open redumper");
    }
    zui_open_url_hook() = saved;
    std::vector<std::string> want = {SETUP_TOOLCHAIN_URL, SETUP_TOOLCHAIN_RELEASES_URL, SETUP_DUMPER_URL};
    // The comparison covers order and number as well, so a link that opened twice or opened its
    // neighbour's address would fail.
    EXPECT_EQ(g_opened, want);
}

TEST(ToolchainPage, AnInstalledToolchainPassesThePageWithoutAJob) {
    Wizard w;
    ASSERT_TRUE(w.open("Sony PlayStation", true, toolchain_host()));
    JobCallbackStub::toolchain_present = 1;  // the host's check finds one
    std::string text = w.text();
    // The host would report a toolchain, yet the page still says "Needed", because merely drawing
    // it does not ask.
    EXPECT_TRUE(has(text, "Needed")) << text;
    // Ready only once a choice is made; the check is asked when Next runs.
    w.m().toolchain_auto_download = 1;
    w.text();
    w.click("next");
    EXPECT_EQ(w.m().busy, 0);
    // The step is passed by the check alone: no install is recorded and the model never turns
    // busy.
    EXPECT_TRUE(JobCallbackStub::calls.empty());
    text = w.text();
    EXPECT_TRUE(has(text, "Using existing portable toolchain.")) << text;
    EXPECT_TRUE(has(text, "1. PlayStation BIOS (optional)")) << text;
}

TEST(SetupProgress, ClosesOnceTheJobIsCollected) {
    // A job started outside first-run setup: the window shows while it runs
    // and leaves no popup behind to hold the launcher's input afterwards.
    Wizard w;
    ASSERT_TRUE(w.open("Super Nintendo", false));
    // Setup is not pending, so whatever appears from here on is caused by the running job and not
    // by the wizard.
    w.m().setup_required = 0;
    JobCallbackStub::gated = "discp";
    JobCallbackStub::steps = {{"Converting", 0.25f}};
    std::string disc = w.home.file("game.cue");
    lt::write_file(disc, "FILE \"game.bin\" BINARY\n");
    zui_start_disc_prepare(&w.m(), disc.c_str());
    JobCallbackStub::wait_reached(1);
    // The frame loop draws it at the root while a job runs.
    auto root = [&] { draw_setup_wizard_modal(&w.m(), w.theme); };
    // A few frames let the popup open before its state is asked for.
    for (int k = 0; k < 3; ++k) w.rig.frame(root);
    // The flag starts at the failing value, so the test cannot pass if the frame's function did
    // not run; the later flag starts at true for the same reason.
    bool open_while_busy = false;
    w.rig.frame([&] {
        root();
        // With these two flags the name is ignored and the question is whether a popup is open at
        // all, on any level.
        open_while_busy = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    });
    EXPECT_TRUE(open_while_busy);
    // The job must be released before the loop below, which draws frames until the model is no
    // longer busy and would otherwise never end. The frames themselves collect the result, as in
    // the running launcher.
    JobCallbackStub::release_all();
    while (w.m().busy) w.rig.frame(root);
    bool open_after = true;
    w.rig.frame([&] {
        root();
        open_after = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    });
    EXPECT_FALSE(open_after);
    // The outcome text shows that the job was really collected and that the window did not simply
    // close early.
    EXPECT_STREQ(w.m().job_status, "Disc ready.");
}

}  // namespace
