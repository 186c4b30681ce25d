// The Mods screen's tabs, option widgets, Quick Mods and resource rows driven
// by the scripted provider: the feature list's order, selection and search,
// Disable all rolling back, the resource picker chain, Open folder, and what a
// frame shows (provider texts as text, never as labels or formats).
#include <gtest/gtest.h>
#include <imgui.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/desktop_open.h"
#include "host/end_signal.h"
#include "launcher/core/debug_script.h"
#include "launcher/core/jobs.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_text.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/core/patch.h"
#include "launcher/mods/mod_link.h"
#include "launcher/mods/mod_values.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/mods/mods_ui.h"
#include "launcher/ui/pickers/file_browser.h"
#include "tests/launcher/mods/test_mod_provider.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/scratch.h"

namespace {

// Copies text into a fixed char array. A text longer than the array is cut to size - 1 characters
// and still ends in a zero byte, and going through "%s" keeps percent signs in the text as plain
// characters.
void set(char* dst, size_t size, const char* text) { std::snprintf(dst, size, "%s", text); }
// The size comes from sizeof, so the field must be a real char array. Given a pointer, it would
// cut the text to the size of the pointer.
#define SET(field, text) set(field, sizeof field, text)

// Adds a feature and returns a reference to it for further setup. The tests finish writing through
// that reference before adding the next feature, so they don't depend on it staying valid across
// another add.
ZindelLauncherCModFeature& feature(TestModProvider& p, const char* pkg, const char* id, const char* name,
                                   const char* category) {
    ZindelLauncherCModFeature& f = p.add_feature(pkg, id, name);
    SET(f.category, category);
    return f;
}

// The model holds a pointer to the provider's table, not a copy. The provider must therefore
// outlive the model, and a later change to p.table, such as a cleared function pointer, takes
// effect in a model already built.
LauncherModel fresh_model(TestModProvider& p) {
    LauncherModel m{};
    m.mod_provider = &p.table;
    return m;
}

// Reduces a built list to provider indices in display order, so a whole ordering can be compared
// in one check.
std::vector<int> order_of(const ModFeatureList& l) {
    std::vector<int> v;
    for (const ModFeatureListEntry& e : l.entries) v.push_back(e.index);
    return v;
}

TEST(ModFeaturesList, OrderSelectionAndSearch) {
    TestModProvider p;
    feature(p, "pkg.b", "zeta", "Same", "Video");      // 0
    feature(p, "pkg.b", "alpha", "Same", "Video");     // 1: same category, name, package: by id
    feature(p, "pkg.a", "x", "Audio boost", "Audio");  // 2
    feature(p, "pkg.b", "alpha", "Same", "Video");     // 3: equal to 1 in every key: provider order
    ZindelLauncherCModFeature& locked = feature(p, "pkg.a", "lock", "Locked one", "");  // 4
    locked.lockable = 1;
    locked.enabled = 1;
    ZindelLauncherCModFeature& exp = feature(p, "pkg.c", "exp", "Tweak", "");  // 5, empty category sorts first
    exp.stability = 1;
    // Locking takes both halves here: the feature's lockable flag and this table-wide switch.
    // Together they take index 4 out of the list.
    p.table.locked = 1;
    LauncherModel m = fresh_model(p);

    m.selected_feature = 4;  // a locked feature is never listed: the selection moves
    ModFeatureList l = mod_feature_list_build(&m);
    // Sorted by category, name, package, then id. Feature 5 has the empty category, 2 is in Audio,
    // and the three called "Same" in Video are split by id: alpha (1 and 3, kept in provider
    // order) before zeta (0).
    EXPECT_EQ(order_of(l), (std::vector<int>{5, 2, 1, 3, 0}));
    // Six features less the locked one. The count covers what could be listed.
    EXPECT_EQ(l.available, 5);
    // The replacement selection is the first entry of the sorted list, which is index 5 here and
    // not the lowest index.
    EXPECT_EQ(m.selected_feature, 5);

    SET(m.mod_search, "EXP");  // through the EXPERIMENTAL tag
    m.selected_feature = 0;
    l = mod_feature_list_build(&m);
    EXPECT_EQ(order_of(l), (std::vector<int>{5}));
    EXPECT_EQ(m.selected_feature, 0) << "a feature the search hides stays selected";
    // Being available means the feature exists and is not locked. It doesn't depend on the search
    // text, so it stays true while the list shows only feature 5.
    EXPECT_TRUE(l.selected_available);

    SET(m.mod_search, "nothing matches");
    // Index 4 is the locked feature, so this selection can't be kept. With the list empty there is
    // also no first entry to move to, which forces the other fallback: the lowest available index,
    // 0, instead of 5.
    m.selected_feature = 4;
    l = mod_feature_list_build(&m);
    EXPECT_TRUE(l.entries.empty());
    EXPECT_EQ(m.selected_feature, 0) << "no entry left: the first available index";

    m.selected_feature = 99;  // past the end, then fixed onto a listed one
    m.mod_search[0] = '\0';
    l = mod_feature_list_build(&m);
    EXPECT_EQ(m.selected_feature, 5);

    // With no features at all the selection still becomes 0, although no feature has that index.
    // Code reading selected_feature has to check the count first.
    p.features.clear();
    m.selected_feature = 3;
    l = mod_feature_list_build(&m);
    EXPECT_EQ(l.available, 0);
    EXPECT_EQ(m.selected_feature, 0);
}

// set_feature_enabled that refuses its nth call.
int g_refuse_call = 0;
// These are file-level variables because the table takes a plain function pointer, which can't
// carry captured state. A test sets them before each run.
int g_calls = 0;
// The setter that refusing_set hands its calls on to. It must be filled before the table entry is
// replaced.
int (*g_real_set)(void*, const char*, const char*, int) = nullptr;
// Counts calls and refuses exactly the one whose number equals g_refuse_call. With 3, calls 1 and
// 2 pass, 3 is refused, and 4 and 5 pass again, which lets the rollback succeed. With -1 nothing
// matches, since the count starts above zero.
int refusing_set(void* u, const char* pkg, const char* feat, int on) {
    if (++g_calls == g_refuse_call) {
        // The refusal goes into the provider's own call log, so its place among the real calls can
        // be checked.
        static_cast<TestModProvider*>(u)->log("refused");
        return 0;
    }
    return g_real_set(u, pkg, feat, on);
}

// Disabling is all or nothing: when one switch is refused, the ones already made are undone, and
// the status line shows the provider's error text.
TEST(ModFeaturesDisableAll, ThirdSwitchFailsRestoresTheFirstTwo) {
    TestModProvider p;
    for (const char* id : {"a", "b", "c", "d"}) feature(p, "pkg", id, id, "").enabled = 1;
    // This feature is off from the start. A rollback that simply switched everything on would turn
    // it on too, and the check on index 4 would catch that.
    ZindelLauncherCModFeature& off = feature(p, "pkg", "e", "e", "");
    off.enabled = 0;
    p.last_error_text = "Package pkg is read-only.";
    // The real setter is saved before the table entry is overwritten. In the other order
    // refusing_set would end up calling itself.
    g_real_set = p.table.set_feature_enabled;
    p.table.set_feature_enabled = refusing_set;
    g_calls = 0;
    g_refuse_call = 3;
    LauncherModel m = fresh_model(p);

    mod_disable_all(&m);
    EXPECT_STREQ(m.mods_status, "Package pkg is read-only.");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.features[size_t(i)].enabled, 1) << i;
    EXPECT_EQ(p.features[4].enabled, 0);
    // The log also holds calls that are not about switching, so only the setter calls and the
    // refusal marker are kept for the comparison.
    std::vector<std::string> sets;
    for (const std::string& c : p.calls())
        if (c.rfind("set_feature_enabled", 0) == 0 || c == "refused") sets.push_back(c);
    // The undo runs backwards, b before a. Feature c is not switched on again because its change
    // was refused and never took place, and d is not reached.
    EXPECT_EQ(sets, (std::vector<std::string>{"set_feature_enabled(pkg/a,0)", "set_feature_enabled(pkg/b,0)", "refused",
                                              "set_feature_enabled(pkg/b,1)", "set_feature_enabled(pkg/a,1)"}));

    // Without an error text the launcher's own shows.
    p.last_error_text.clear();
    // Restarting the count makes the third call fail again, because g_refuse_call is still 3. The
    // rollback left a to d enabled, so this run takes the same path with an empty error text.
    g_calls = 0;
    mod_disable_all(&m);
    EXPECT_STREQ(m.mods_status, "The mod operation failed.");

    // Nothing refused: every unlocked feature is off.
    g_refuse_call = -1;
    // Added only now, so it can't disturb the exact call list compared above. Being enabled and
    // locked, it shows that the success message doesn't need every feature to be off.
    ZindelLauncherCModFeature& locked = feature(p, "pkg", "keep", "keep", "");
    locked.enabled = 1;
    locked.lockable = 1;
    p.table.locked = 1;
    mod_disable_all(&m);
    EXPECT_STREQ(m.mods_status, "All mod features disabled. Changes apply on PLAY.");
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(p.features[i].enabled, 0) << i;
    EXPECT_EQ(p.features[5].enabled, 1) << "a locked feature is left alone";
    p.table.set_feature_enabled = g_real_set;
}

// Builds a required resource whose pattern list has an empty entry in the middle. Tests that need
// an optional one clear the required flag afterwards.
ZindelLauncherCModResource resource(const char* id, const char* label, const char* path) {
    ZindelLauncherCModResource r{};
    SET(r.id, id);
    SET(r.label, label);
    SET(r.path, path);
    SET(r.patterns, "*.pak,,*.bin");
    r.required = 1;
    return r;
}

// Switching a feature on starts a chain of file requests, one for each required resource without a
// path. Each finished pick stores its path and opens the next request; a cancel or a refusal ends
// the chain with a status text.
TEST(ModResourcesChain, ThreeRequiredResourcesPickedInTurn) {
    // Sends the requests to the built-in picker, whose global state the test can read and finish
    // by hand. A desktop dialog would wait for a user.
    lt::EnvVar builtin("ZINDEL_UI_BUILTIN_FILE_PICKER", "1");
    TestModProvider p;
    ZindelLauncherCModFeature& f = feature(p, "pkg", "hd", "HD pack", "");
    // Fonts already has a path, so the chain must go from Base textures straight to Music.
    p.resources["pkg/hd"] = {resource("r1", "Base textures", ""), resource("r2", "Fonts", "/data/fonts.pak"),
                             resource("r3", "Music", "")};
    LauncherModel m = fresh_model(p);

    set_mod_feature_enabled(&m, f, true);
    // The feature is switched on before its files are chosen. Cancelling later leaves it on and
    // only warns in the status line.
    EXPECT_EQ(p.count("set_feature_enabled(pkg/hd,1)"), 1);
    ASSERT_TRUE(builtin_picker.open);
    EXPECT_STREQ(builtin_picker.title, "Base textures");
    // The patterns "*.pak,,*.bin" become two filters; the empty piece between the commas is
    // dropped.
    EXPECT_EQ(builtin_picker.filters, (std::vector<std::string>{"*.pak", "*.bin"}));

    builtin_picker_finish("/data/base.pak");
    EXPECT_EQ(p.count("set_resource_path(pkg/hd/r1,/data/base.pak)"), 1);
    ASSERT_TRUE(builtin_picker.open) << "the next missing one is asked for";
    EXPECT_STREQ(builtin_picker.title, "Music");

    // Null stands for a cancelled picker. Nothing is stored, which is why the count of stored
    // paths below is still 1.
    builtin_picker_finish(nullptr);
    EXPECT_FALSE(builtin_picker.open);
    EXPECT_STREQ(m.mods_status, "Music not selected. Select it under Files before PLAY.");
    EXPECT_EQ(p.count("set_resource_path"), 1);

    // A refused path ends the chain with the refusal's text.
    p.setter_answer = 0;
    p.last_error_text = "Not a texture pack.";
    prompt_missing_mod_resources(&m, "pkg", "hd", 0);
    builtin_picker_finish("/data/wrong.pak");
    EXPECT_FALSE(builtin_picker.open);
    EXPECT_STREQ(m.mods_status, "Not a texture pack.");
    // The picker is global, so it is cleared to keep its state out of the next test.
    builtin_picker_reset();
}

TEST(ModResourcesPick, FolderKindOpensTheFolderPicker) {
    lt::EnvVar builtin("ZINDEL_UI_BUILTIN_FILE_PICKER", "1");
    TestModProvider p;
    LauncherModel m = fresh_model(p);
    ZindelLauncherCModResource r = resource("tex", "Texture folder", "");
    // The kind text chooses the picker: "folder" gives picker kind 2 and "file" gives kind 0.
    SET(r.kind, "folder");
    pick_mod_feature_resource(&m, "pkg", "hd", r, nullptr);
    ASSERT_TRUE(builtin_picker.open);
    EXPECT_EQ(builtin_picker.kind, 2);
    EXPECT_STREQ(builtin_picker.title, "Texture folder");
    builtin_picker_reset();

    SET(r.kind, "file");
    SET(r.filter_label, "Texture packs");
    pick_mod_feature_resource(&m, "pkg", "hd", r, nullptr);
    EXPECT_EQ(builtin_picker.kind, 0);
    EXPECT_EQ(builtin_picker.filter_label, "Texture packs");
    builtin_picker_reset();

    // The check for a missing setter comes before the picker opens, so the user is not asked for a
    // path that could not be kept.
    p.table.set_resource_path = nullptr;  // nothing to store into: no picker
    pick_mod_feature_resource(&m, "pkg", "hd", r, nullptr);
    EXPECT_FALSE(builtin_picker.open);
}

std::vector<std::string> g_opened;
int g_open_answer = 0;
// Stands in for the desktop opener: it notes the address and returns g_open_answer, where 0 means
// opened and a negative value means failure.
int record_open(const char* url) {
    g_opened.push_back(url);
    return g_open_answer;
}

TEST(ModResourcesOpenFolder, UriToTheDesktopAndReasons) {
    lt::TempDir dir;
    // The space in the name matters: the opener must receive a file URI built from the path, not
    // the raw path.
    std::string folder = dir.file("tex pack");
    std::filesystem::create_directories(folder);
    TestModProvider p;
    LauncherModel m = fresh_model(p);
    // The hook function returns a reference, so assigning to it replaces the opener for the whole
    // process. The old one is put back at the end.
    ZuiOpenUrlFn saved = zui_open_url_hook();
    zui_open_url_hook() = record_open;
    g_opened.clear();

    mod_open_folder(&m, folder.c_str(), "Texture pack");
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], path_to_file_uri(folder));
    EXPECT_STREQ(m.mods_status, "Texture pack opened.");

    g_open_answer = -1;
    mod_open_folder(&m, folder.c_str(), "Texture pack");
    // rfind with position 0 can only match at the start of the string, so this checks the prefix.
    // The reason after it is left open and printed on failure.
    EXPECT_EQ(std::string(m.mods_status).rfind("Could not open folder: ", 0), 0u) << m.mods_status;

    g_open_answer = 0;
    g_opened.clear();
    // A folder that doesn't exist is turned down before the opener is called, so nothing is
    // recorded even though the opener would now answer success.
    mod_open_folder(&m, dir.file("gone").c_str(), "Texture pack");
    EXPECT_TRUE(g_opened.empty());
    EXPECT_EQ(std::string(m.mods_status).rfind("Could not open folder: ", 0), 0u) << m.mods_status;
    mod_open_folder(&m, "", "Texture pack");
    EXPECT_STREQ(m.mods_status, "Could not open folder: No folder selected.");
    zui_open_url_hook() = saved;
}

// Open folder with the desktop's own opener, which cannot be started: {its
// file does not run (its interpreter is missing), the run is asked to end}.
// The status says the folder could not be opened, never "opened.".
TEST(ModResourcesOpenFolder, AnOpenerThatDoesNotStartOpensNothing) {
    const struct {
        const char* what;
        bool runs;  // its file runs
        // The value put into end_signal_received for the row; 0 means no request to end.
        int signal;
    } rows[] = {
        {"its file does not run", false, 0},
        {"the run is asked to end", true, SIGTERM},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        lt::TempDir dir;
        std::filesystem::create_directories(dir.file("bin"));
        const std::string ran = dir.file("ran");
        const std::string opener = dir.file("bin/xdg-open");
        // The runnable script creates the file "ran" with shell built-ins alone, so it needs no
        // other program from the PATH. The other script names an interpreter that doesn't exist,
        // so starting it fails although the file is present and executable.
        lt::write_file(opener, row.runs ? "#!/bin/sh\n: > '" + ran + "'\n" : "#!/nonexistent/kestrova-shell\n");
        // Without the execute bit both scripts would fail to start for that reason, and neither
        // row would test its own case.
        chmod(opener.c_str(), 0755);
        // The PATH holds just this folder, so a lookup of xdg-open finds the script above and
        // never the machine's own opener.
        lt::EnvVar path("PATH", dir.file("bin").c_str());
        TestModProvider p;
        LauncherModel m = fresh_model(p);
        ZuiOpenUrlFn saved = zui_open_url_hook();
        zui_open_url_hook() = desktop_open_url;
        // Writing the flag directly gives the state after a signal without raising one. It is
        // cleared right after the call, so later tests don't see a run that is ending.
        end_signal_received = row.signal;
        // The folder itself exists, so the failure has to come from the opener and not from a
        // missing folder.
        mod_open_folder(&m, dir.path().c_str(), "Texture pack");
        end_signal_received = 0;
        zui_open_url_hook() = saved;
        EXPECT_EQ(std::string(m.mods_status).rfind("Could not open folder: ", 0), 0u) << m.mods_status;
        // This matters for the second row: its script would have worked, so the absent file shows
        // it was never started.
        EXPECT_FALSE(lt::file_exists(ran)) << "the opener ran";
    }
}

// Two refusals with the same text from different places. While quitting, the switch is turned down
// before the provider is asked (no setter call); afterwards the provider's own setter answers 0
// (one call).
TEST(QuickModsSwitch, RefusalsGoToTheStatusLine) {
    TestModProvider p;
    ZindelLauncherCModFeature& f = feature(p, "pkg", "wide", "Wide screen", "");
    p.last_error_text = "Busy.";
    LauncherModel m = fresh_model(p);
    m.quit_requested = 1;  // mods are not allowed while quitting
    set_mod_feature_enabled(&m, f, true);
    EXPECT_EQ(p.count("set_feature_enabled"), 0);
    EXPECT_STREQ(m.mods_status, "Busy.");

    m.quit_requested = 0;
    // Cleared so that the second "Busy." can't be left over from the first refusal.
    m.mods_status[0] = '\0';
    p.setter_answer = 0;
    set_mod_feature_enabled(&m, f, true);
    EXPECT_EQ(p.count("set_feature_enabled(pkg/wide,1)"), 1);
    EXPECT_STREQ(m.mods_status, "Busy.");
}

TEST(QuickModsPanel, ListsMarkedSwitchableFeaturesAndNameToggles) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(640, 400));
    TestModProvider p;
    // Bravo is added before Alpha, so finding Alpha first in the text shows sorting by name and
    // not provider order.
    feature(p, "pkg", "b", "Bravo", "").show_in_quick_mods = 1;
    feature(p, "pkg", "a", "Alpha", "").show_in_quick_mods = 1;
    feature(p, "pkg", "hidden", "Not marked", "");
    ZindelLauncherCModFeature& lock = feature(p, "pkg", "lock", "Locked", "");
    lock.show_in_quick_mods = 1;
    lock.lockable = 1;
    lock.enabled = 1;
    p.table.locked = 1;
    LauncherModel& m = rig.model();
    m.mod_provider = &p.table;
    std::string text = rig.frame_text([&] { draw_quick_mods(&m); });
    EXPECT_NE(text.find("Alpha"), std::string::npos) << text;
    EXPECT_LT(text.find("Alpha"), text.find("Bravo")) << text;
    EXPECT_EQ(text.find("Not marked"), std::string::npos) << text;
    EXPECT_EQ(text.find("Locked"), std::string::npos) << text;

    // A click on the first name (Alpha, sorted first) switches it on.
    ASSERT_TRUE(zui_mods_allowed(&m));
    // The click lands on the first row because the window below is pinned to the origin and its
    // content starts at 20,20. Moving either means changing these coordinates.
    dbg_script_load("wait:1;click:45,50;wait:3;quit");
    rig.run(
        [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("##quick", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            ImGui::SetCursorPos(ImVec2(20, 20));
            draw_quick_mods(&m);
            ImGui::End();
        },
        60);
    dbg_script_load(nullptr);
    EXPECT_EQ(p.count("set_feature_enabled(pkg/a,1)"), 1);
    // The bare name counts setter calls for all features, so together with the line above it shows
    // that one click switched Alpha and nothing else.
    EXPECT_EQ(p.count("set_feature_enabled"), 1);
    // The provider was declared after the rig and is destroyed first. Clearing the pointer keeps
    // the rig's model from holding a dead table during teardown.
    m.mod_provider = nullptr;
}

// "Show in Quick Mods" is offered on a feature only when the model carries
// the host's Quick Mods offer and the provider can list features there.
TEST(QuickModsOffer, FeatureCheckboxFollowsTheModelFlag) {
    LauncherTheme t = launcher_theme_for("nes");
    for (int offered : {0, 1}) {
        SCOPED_TRACE(offered);
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(1100, 700));
        TestModProvider p;
        feature(p, "pkg", "wide", "Wide screen", "");
        LauncherModel& m = rig.model();
        m.mod_provider = &p.table;
        m.quick_mods_offered = uint8_t(offered);
        m.selected_feature = 0;
        std::string text = rig.frame_text([&] { draw_mod_features(&m, t); });
        // Comparing two truth values covers both rows at once: the text must be there when offered
        // and absent when not.
        EXPECT_EQ(text.find("Show in Quick Mods") != std::string::npos, offered != 0) << text;
        m.mod_provider = nullptr;
    }
}

TEST(ModFeaturesTab, ProviderTextsAreDrawnAsText) {
    LauncherTheme t = launcher_theme_for("nes");
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(1100, 700));
    TestModProvider p;
    // These texts hold what could go wrong: a percent sign would be read as a format, and Dear
    // ImGui hides the part of a label from "##" on. All of it must appear in the frame unchanged.
    ZindelLauncherCModFeature& f = feature(p, "pkg", "odd", "%s%n##x", "Cat %d");
    SET(f.description, "Desc %n %s");
    SET(f.authors, "Ana and Bo");
    f.author_links[0] = {};
    SET(f.author_links[0].name, "Ana");
    SET(f.author_links[0].url, "https://example.org/ana");
    SET(f.author_links[1].name, "Bo");
    // An address that is not a web link must not remove the author: the name "Bo" is still
    // expected in the text.
    SET(f.author_links[1].url, "file:///etc/passwd");
    f.author_count = 2;
    f.option_count = 1;
    ZindelLauncherCModOption o{};
    SET(o.id, "opt");
    SET(o.label, "Label %s##y");
    SET(o.value, "true");
    ZindelLauncherCModOption mode{};
    SET(mode.id, "mode");
    SET(mode.label, "Mode");
    SET(mode.value, "fast");
    mode.type = 1;
    mode.choice_count = 2;
    f.option_count = 2;
    // Options are looked up by "package/feature" and choices by "package/feature/option". The
    // counts set on the feature and on the option must match the lengths of these lists.
    p.options["pkg/odd"] = {o, mode};
    ZindelLauncherCModChoice slow{}, fast{};
    SET(slow.value, "slow");
    SET(slow.label, "Slow and steady");
    SET(fast.value, "fast");
    SET(fast.label, "Fast %d##lane");
    // The stored value is "fast", so the closed choice box shows the label of that choice, "Fast
    // %d##lane", and not the raw value.
    p.choices["pkg/odd/mode"] = {slow, fast};
    ZindelLauncherCModIssue finding{};
    finding.severity = 2;
    SET(finding.message, "Conflicts %x");
    SET(finding.subject, "tex.pak");
    SET(finding.related_package, "other");
    SET(finding.related_feature, "thing");
    p.findings["pkg/odd"] = {finding};
    feature(p, "pkg", "two", "Second", "");
    LauncherModel& m = rig.model();
    m.mod_provider = &p.table;
    m.selected_feature = 0;
    std::string text = rig.frame_text([&] { draw_mod_features(&m, t); });
    for (const char* want : {"%s%n##x", "Cat %d", "General", "Desc %n %s", "by: ", "Ana", " and ", "Bo", "Label %s##y",
                             "Validation", "Conflicts %x", "Resource: tex.pak", "Also involved: other / thing",
                             "Install .mvnpak", "From pkg", "Mode", "Fast %d##lane"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    m.mod_provider = nullptr;
}

TEST(ModPackagesTab, PackageOptionsWithoutFeatureSlots) {
    LauncherTheme t = launcher_theme_for("nes");
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(1100, 700));
    TestModProvider p;
    // A provider may leave out the feature functions. The packages tab must then still draw a
    // package with its own options.
    p.table.feature_count = nullptr;
    ZindelLauncherCModPackage& a = p.add_package("art.bright", "Bright Colours");
    SET(a.version, "1.2");
    a.enabled = 1;
    a.removable = 1;
    a.option_count = 2;
    SET(a.license, "MIT");
    ZindelLauncherCModOption level{};
    SET(level.id, "level");
    SET(level.label, "Level");
    // Not a number, so the field shows the minimum: the frame text is expected to hold "{ 5 }".
    SET(level.value, "abc");
    level.type = 2;
    level.min = 5;
    level.max = 50;
    ZindelLauncherCModOption keys{};
    SET(keys.id, "keys");
    SET(keys.label, "Keys");
    SET(keys.group, "Input");
    // Three bindings, three displays: key:4 is the SDL scancode of A, "none" becomes the "Add..."
    // button, and an entry that can't be read as a binding is shown as it stands.
    SET(keys.value, "key:4,none,pad:7##x");
    keys.type = 4;
    // A package's own options use the same key as feature options, with an empty feature id after
    // the slash.
    p.options["art.bright/"] = {level, keys};
    p.versions["art.bright"] = {ZindelLauncherCModVersion{"1.2", 1, 0}, ZindelLauncherCModVersion{"1.1", 0, 0}};
    p.add_package("snd.pack", "Sound Pack");
    LauncherModel& m = rig.model();
    m.mod_provider = &p.table;
    std::string text = rig.frame_text([&] { draw_mod_packages(&m, t); });
    for (const char* want : {"Bright Colours\n1.2  [enabled]", "Sound Pack", "License: MIT", "Enabled", "Remove",
                             "Level", "{ 5 }", "Input", "Keys", "A", "Add...", "pad:7##x"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;

    SET(m.mod_search, "sound");
    text = rig.frame_text([&] { draw_mod_packages(&m, t); });
    // The list puts the version on a line of its own, while the details title has it after a
    // space. That difference lets the test tell the hidden list entry from the details still on
    // show.
    EXPECT_EQ(text.find("Bright Colours\n1.2"), std::string::npos) << "the list hides it\n" << text;
    EXPECT_NE(text.find("Sound Pack\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Bright Colours 1.2"), std::string::npos) << "its details stay shown\n" << text;
    m.mod_provider = nullptr;
}

TEST(RomPatchPanel, EmptyRefusedAndLongPath) {
    LauncherTheme t = launcher_theme_for("nes");
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(640, 400));
    LauncherModel& m = rig.model();
    EXPECT_EQ(rig.frame_text([&] { draw_rom_patch(&m, t); }), "") << "nothing unless patches are offered";
    m.patch_offered = 1;
    std::string text = rig.frame_text([&] { draw_rom_patch(&m, t); });
    EXPECT_NE(text.find("No patch selected"), std::string::npos) << text;

    // With no file chosen the switch stays off and a message is left in the panel instead.
    zui_toggle_patch(&m);  // what ticking the box does with no file
    EXPECT_EQ(m.settings.patch_enabled, 0);
    text = rig.frame_text([&] { draw_rom_patch(&m, t); });
    EXPECT_NE(text.find("Select a patch file first."), std::string::npos) << text;

    // The core's longer messages are shown whole.
    const char* long_message = "The patch does not match this ROM (expected checksum 0123abcd, found 89ef4567).";
    set(m.patch_status, sizeof m.patch_status, long_message);
    text = rig.frame_text([&] { draw_rom_patch(&m, t); });
    EXPECT_NE(text.find(long_message), std::string::npos) << text;

    std::string path =
        "/very/long/folder/name/that/goes/on/and/on/and/on/and/on/for/ever/and/ever/patches/"
        "kestrova-translation-v2.ips";
    zui_set_patch_file(&m, path.c_str());
    EXPECT_EQ(m.settings.patch_enabled, 1) << "a chosen file is switched on";
    text = rig.frame_text([&] { draw_rom_patch(&m, t); });
    // These three bytes are the UTF-8 ellipsis. The path is shortened from the front, so the file
    // name stays readable while the leading folders are gone.
    EXPECT_NE(text.find("\xE2\x80\xA6"), std::string::npos) << text;
    EXPECT_NE(text.find("kestrova-translation-v2.ips"), std::string::npos) << text;
    EXPECT_EQ(text.find("/very/long"), std::string::npos) << text;
}

// The host's note about patches comes with its description and is shown
// under the path line as plain text; without one nothing is added.
TEST(RomPatchPanel, HostPatchNoteUnderThePath) {
    LauncherTheme t = launcher_theme_for("nes");
    const char* note = "Patches apply to a copy %s##x; the original ROM is never changed.";
    // The cast is needed: a bare nullptr has its own type, and the list could not then be deduced
    // as const char* throughout.
    for (const char* given : {note, "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(given ? given : "(none)");
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(640, 400));
        LauncherModel& m = rig.model();
        ZindelLauncherCGameDesc desc{};
        desc.title = "Kestrova";
        desc.system_name = "nes";
        desc.patch_option = 1;
        desc.patch_lists = given;
        zui_model_init(&m, nullptr, &desc, nullptr);
        ASSERT_TRUE(m.patch_offered);
        std::string text = rig.frame_text([&] { draw_rom_patch(&m, t); });
        size_t path_line = text.find("No patch selected");
        ASSERT_NE(path_line, std::string::npos) << text;
        size_t at = text.find(note);
        if (given && *given) {
            EXPECT_GT(at, path_line) << text;
            // The comparison above is not enough alone: a failed find returns npos, the largest
            // value, which would also be greater than path_line.
            EXPECT_NE(at, std::string::npos) << text;
        } else {
            EXPECT_EQ(at, std::string::npos) << text;
            EXPECT_EQ(text.find("Patches apply"), std::string::npos) << text;
        }
    }
}

TEST(ModOptionWidgetsBindingCapture, DeliveredAppliedAndExpired) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(800, 300));
    ZindelLauncherCModOption o{};
    SET(o.id, "bind");
    SET(o.label, "Boost");
    SET(o.default_value, "key:7");
    // Three slots separated by commas: the A key, an empty one, and the right mouse button.
    char value[128] = "key:4,none,mouse:3";
    ImGuiID id = 0;
    bool changed = false;
    // Computes the widget's id under the same PushID as the widget itself, so the test can aim a
    // capture at it. The id is known only after a first frame has been drawn.
    auto draw = [&] {
        ImGui::PushID(o.id);
        id = ImGui::GetID("##binding");
        changed = draw_mod_binding_option(o, value);
        ImGui::PopID();
    };
    std::string text = rig.frame_text(draw);
    EXPECT_NE(text.find("A"), std::string::npos);
    EXPECT_NE(text.find("Add..."), std::string::npos) << text;
    EXPECT_NE(text.find("Right mouse"), std::string::npos) << text;

    // A capture on slot 1 shows "Press..." and takes the next delivered press.
    mod_bind_capture_reset();
    mod_bind_capture.widget_id = id;
    mod_bind_capture.slot = 1;
    // A capture lives only while its widget keeps being drawn. Without a current frame number it
    // would count as expired at once.
    mod_bind_capture.last_frame = ImGui::GetFrameCount();
    text = rig.frame_text(draw);
    EXPECT_NE(text.find("Press..."), std::string::npos) << text;
    EXPECT_FALSE(changed);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_B;
    // The event is taken here but only stored. The value changes when the widget is next drawn,
    // which is why a frame follows before the checks.
    EXPECT_TRUE(mod_bind_capture_event(e));
    rig.frame_text(draw);
    EXPECT_TRUE(changed);
    // Only slot 1 changes: "none" becomes key:5, the scancode of B, and its neighbours keep their
    // places.
    EXPECT_STREQ(value, "key:4,key:5,mouse:3");
    EXPECT_EQ(mod_bind_capture.widget_id, 0u);

    // A widget not drawn for two frames loses its capture.
    mod_bind_capture.widget_id = id;
    mod_bind_capture.slot = 0;
    mod_bind_capture.last_frame = ImGui::GetFrameCount();
    rig.frame_text([] {});
    rig.frame_text([] {});
    // Set directly to imitate a press delivered after expiry. The next draw must drop it;
    // otherwise slot 0 would turn from key:4 into key:9.
    mod_bind_capture.captured = "key:9";  // arrives too late
    rig.frame_text(draw);
    EXPECT_FALSE(changed);
    EXPECT_STREQ(value, "key:4,key:5,mouse:3");
    EXPECT_EQ(mod_bind_capture.widget_id, 0u);
    mod_bind_capture_reset();
}

TEST(ModOptionWidgetsNumber, UnparsableValueShowsMin) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(800, 300));
    ZindelLauncherCModOption o{};
    SET(o.id, "n");
    SET(o.label, "Level");
    SET(o.value, "abc");
    o.min = 5;
    o.max = 100;
    o.type = 2;
    char value[128] = "abc";
    std::string text = rig.frame_text([&] { draw_mod_number_option(o, value, false); });
    EXPECT_NE(text.find("Level"), std::string::npos) << text;
    EXPECT_NE(text.find(" 5 "), std::string::npos) << text;
    EXPECT_STREQ(value, "abc") << "nothing is stored until an edit is committed";
}

// clang-format off
TEST(ModResourcesRows, LabelsStatusesAndButtons) {
    LauncherTheme t = launcher_theme_for("nes");
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(900, 600));
    TestModProvider p;
    ZindelLauncherCModFeature& f = feature(p, "pkg", "hd", "HD", "");
    ZindelLauncherCModResource data = resource("data", "Game data", "");
    ZindelLauncherCModResource tex = resource("tex", "Textures", "/packs/hd/tex pack");
    SET(tex.kind, "directory");
    // The provider's status text takes the place of "Not selected" in the row.
    SET(tex.status, "Verified 120 files");
    tex.verified = 1;
    // A path with backslashes must still be cut to its last part, music.pak. The resource has a
    // path but no verified status, so the row reads "Not selected" and offers both a change and a
    // clear button.
    ZindelLauncherCModResource music = resource("music", "Music", "C:\\Games\\music.pak");
    music.required = 0;
    ZindelLauncherCModResource hd = resource("hdpack", "HD pack", "");
    SET(hd.filter_label, "HD texture pack");
    SET(hd.kind, "folder");
    ZindelLauncherCModResource extra = resource("extra", "Extra", "");
    extra.required = 0;
    p.resources["pkg/hd"] = {data, tex, music, hd, extra};
    LauncherModel& m = rig.model();
    m.mod_provider = &p.table;
    std::string text = rig.frame_text([&] { draw_mod_resources(&m, f, t); });
    // Each expected text runs across line breaks, so it checks the order of label, status, file
    // name and buttons within a row, not just their presence.
    for (const char* want : {"Files", "Game data\nNot selected\n[ Select file ]",
                             "Textures\nVerified 120 files\ntex pack\n[ Change folder ] [ Open folder ]",
                             "Music (optional)\nNot selected\nmusic.pak\n[ Change file ] [ Clear selection ]",
                             "HD pack\nNot selected\n[ Select Texture Pack Folder ]",
                             "Extra (optional)\nNot selected\n[ Select file ]"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    // A missing setter hides the whole section, headings included, since no button in it could
    // store a path.
    p.table.set_resource_path = nullptr;  // no section without the setter
    EXPECT_EQ(rig.frame_text([&] { draw_mod_resources(&m, f, t); }), "");
    m.mod_provider = nullptr;
}
// clang-format on

std::vector<std::string> g_links;
int record_link(const char* url) {
    g_links.push_back(url);
    return 0;
}

TEST(ModFeaturesLinks, OnlyWebAddressesOpenOnAClick) {
    LauncherTheme t = launcher_theme_for("nes");
    ModLinkOpenFn saved = mod_link_open_hook();
    // Clicks go to the recorder instead of a browser, so an address that gets through shows up as
    // one entry in g_links.
    mod_link_open_hook() = record_link;
    struct Row {
        const char* url;
        bool opens;
    } rows[] = {{"https://example.org/mod", true}, {"file:///etc/passwd", false}, {"javascript:alert(1)", false}};
    for (const Row& r : rows) {
        g_links.clear();
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(400, 200));
        dbg_script_load("wait:1;click:40,28;wait:3;quit");
        rig.run(
            [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
                ImGui::Begin("##links", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
                ImGui::SetCursorPos(ImVec2(20, 20));
                draw_mod_link("Project page", r.url, t);
                ImGui::End();
            },
            60);
        // The same click is made for all three addresses, so the https row also proves that the
        // click hits the link and that the zeros below it mean something.
        EXPECT_EQ(g_links.size(), r.opens ? 1u : 0u) << r.url;
    }
    dbg_script_load(nullptr);
    mod_link_open_hook() = saved;
}

// A number typed into the box is stored snapped to the step once the box is
// left; a number past the range is stored as the maximum.
TEST(ModOptionWidgetsNumber, TypedValueSnappedOnLeaving) {
    struct Row {
        const char* typed;  // null: a click on "+" instead
        const char* stored;
    } rows[] = {{"57", "50"}, {"150", "100"}, {nullptr, "30"}};
    for (const Row& r : rows) {
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(800, 300));
        ZindelLauncherCModOption o{};
        SET(o.id, "n");
        SET(o.label, "Level");
        SET(o.value, "20");
        o.min = 0;
        o.max = 100;
        o.step = 10;
        o.type = 2;
        char value[128] = "20";
        int changes = 0;
        // Static so that the position measured while the typed rows are drawn is still there for
        // the last row, which clicks it. The "+" row therefore has to come after at least one
        // other.
        static int plus_x = 500;  // the "+" button, measured by the first run's frames
        std::string script =
            r.typed ? std::string("wait:1;click:300,28;wait:1;text:") + r.typed + ";wait:2;click:700,250;wait:3;quit"
                    : std::string("wait:1;click:") + std::to_string(plus_x) + ",28;wait:3;quit";
        dbg_script_load(script.c_str());
        rig.run(
            [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
                ImGui::Begin("##number", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
                ImGui::SetCursorPos(ImVec2(20, 20));
                ImGui::PushID(r.stored);
                if (draw_mod_number_option(o, value, false)) ++changes;
                // The "+" button is the last item the widget draws, so the item rectangle read
                // here is its own; half its width gives the centre.
                plus_x = int(ImGui::GetItemRectMin().x + ImGui::GetItemRectSize().x / 2);
                ImGui::PopID();
                ImGui::End();
            },
            80);
        dbg_script_load(nullptr);
        // The widget reports a change once, on commit. Reporting for each typed character or each
        // frame would raise this count.
        EXPECT_EQ(changes, 1) << r.stored;
        EXPECT_STREQ(value, r.stored) << r.stored;
    }
}

TEST(ModOptionWidgetsText, BrowseStoresPendingTextThenThePickedPath) {
    TestModProvider p;
    ModOptionValue browse{};
    SET(browse.text, "Shader files");
    browse.count = 2;
    SET(browse.values[0], "*.glsl");
    SET(browse.values[1], "*.slang");
    // Registers the browse settings under the provider's table, package, feature and option. This
    // entry is what makes a picker possible for "shader".
    ASSERT_TRUE(zui_mod_option_cache_put(&p.table, "pkg", "fx", "shader", &browse));
    std::string title, label;
    std::vector<std::string> filters;
    std::function<void(const char*)> done;
    std::vector<bool> results;
    // Takes the place of a real picker: it keeps the request and its callback, so the test can
    // answer later, as a user would.
    auto request = [&](const char* t, std::vector<std::string>&& f, const char* l,
                       std::function<void(const char*)>&& d) {
        title = t;
        filters = f;
        label = l ? l : "(none)";
        done = std::move(d);
    };
    auto result = [&](bool stored) { results.push_back(stored); };

    // Text still being edited is stored before the picker is asked for, so cancelling the picker
    // doesn't lose it.
    zui_mod_text_browse(&p.table, "pkg", "fx", "shader", "Shader", request, result, "typed.glsl");
    EXPECT_EQ(p.count("set_feature_option(pkg/fx/shader,typed.glsl)"), 1) << "the typed text is kept first";
    EXPECT_EQ(title, "Shader");
    EXPECT_EQ(filters, (std::vector<std::string>{"*.glsl", "*.slang"}));
    EXPECT_EQ(label, "Shader files");
    ASSERT_TRUE(done);
    done(nullptr);  // cancelled: nothing
    // An empty path is treated like a cancel: no setter call and no result.
    done("");
    EXPECT_EQ(p.count("set_feature_option"), 1);
    done("/shaders/crt.glsl");
    EXPECT_EQ(p.count("set_feature_option(pkg/fx/shader,/shaders/crt.glsl)"), 1);
    // One result for the typed text and one for the picked path. The two cancels in between report
    // nothing.
    EXPECT_EQ(results, (std::vector<bool>{true, true}));

    // No browse spec registered for an option: no picker.
    done = nullptr;
    zui_mod_text_browse(&p.table, "pkg", "fx", "other", "Other", request, result, nullptr);
    EXPECT_FALSE(done);
    // The cache entries refer to this provider's table, which goes away with the test, so they are
    // removed while it still exists.
    zui_mod_option_cache_drop_provider(&p.table);
}

}  // namespace
