// Picker requests (who answers, when the completion runs, the failure flag),
// the content pickers' requests and the completions' operations, with the
// fake desktop pickers of fake_picker_rig.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/ui/pickers/content_pickers.h"
#include "launcher/ui/pickers/file_browser.h"
#include "launcher/ui/pickers/picker_completions.h"
#include "launcher/ui/pickers/picker_requests.h"
#include "tests/launcher/ui/pickers/fake_picker_rig.h"

namespace {

using lt::EnvVar;
using lt::FakePickers;

// Holds the answers a test's completions receive, in order. Tests share it through a shared_ptr
// because a request handed to the browser keeps its completion after the requesting call has
// returned.
struct Calls {
    std::vector<std::string> got;
};

// The lambda copies the shared_ptr, so the log lives as long as the completion does. A null path,
// the sign of a cancel, is stored as "(null)": a cancel can then be told from a completion that
// never ran, and no std::string is built from null.
std::function<void(const char*)> record(std::shared_ptr<Calls> c) {
    return [c](const char* p) { c->got.push_back(p ? p : "(null)"); };
}

// calloc zeroes the model, so a test starts with empty strings, null pointers and zero counts and
// sets just the fields it needs. The memory comes from calloc, so it has to go back through free,
// not delete.
struct ModelBox {
    LauncherModel* m = static_cast<LauncherModel*>(std::calloc(1, sizeof(LauncherModel)));
    ~ModelBox() { std::free(m); }
};

// builtin_picker and file_picker_failed are globals that outlive a test. Clearing them on both
// sides keeps a request left open, or a set flag, from deciding the next test's result.
class PickerRequests : public testing::Test {
protected:
    void SetUp() override {
        builtin_picker_reset();
        file_picker_failed = false;
    }
    void TearDown() override {
        builtin_picker_reset();
        file_picker_failed = false;
    }
};

TEST_F(PickerRequests, BuiltinSwitchValues) {
    struct Case {
        const char* value;
        bool builtin;
    };
    // Unset, empty, "0", "false" and "FALSE" leave the desktop picker in charge; the other values
    // here select the browser. The match is on exact spelling, so "False" and "00" both count as
    // on.
    const Case cases[] = {{nullptr, false}, {"", false},   {"0", false},    {"false", false}, {"FALSE", false},
                          {"1", true},      {"yes", true}, {"False", true}, {"00", true}};
    for (const Case& c : cases) {
        FakePickers fake({"zenity"});
        // The fake zenity would answer in every case, so an empty log below means the browser took
        // the request, not that zenity had nothing to say.
        EnvVar z("KESTROVA_FAKE_ZENITY", "print:/g/chosen.ips\n"), v("ZINDEL_UI_BUILTIN_FILE_PICKER", c.value);
        auto calls = std::make_shared<Calls>();
        request_file_picker(nullptr, "Patch", {"*.ips"}, "ROM patches", record(calls));
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EQ(builtin_picker.open, c.builtin);
        // A desktop answer has already reached the completion when the request returns. The
        // browser only stores the request, so nothing is logged yet.
        EXPECT_EQ(calls->got, c.builtin ? std::vector<std::string>{} : std::vector<std::string>{"/g/chosen.ips"});
        EXPECT_FALSE(file_picker_failed);
        // A case that opened the browser leaves it open; without this reset the next case's check
        // of open could see the old request.
        builtin_picker_reset();
    }
}

TEST_F(PickerRequests, CancelRunsTheCompletionInsideTheCall) {
    FakePickers fake({"kdialog"});
    auto calls = std::make_shared<Calls>();
    // The fake kdialog has been given no answer here, which counts as a cancel: the completion
    // runs once, with null, before the call returns.
    request_folder_picker(nullptr, "Music folder", record(calls));
    EXPECT_EQ(calls->got, std::vector<std::string>{"(null)"});
    EXPECT_FALSE(builtin_picker.open);
    // No start folder: the dialog opens in the current folder.
    std::vector<std::string> args = fake.last_lines("arg:");
    EXPECT_EQ(args, (std::vector<std::string>{"--getexistingdirectory", ".", "--title", "Music folder"}));
    // An empty completion drops the answer.
    EnvVar k("KESTROVA_FAKE_KDIALOG", "print:/g/x\n");
    // Calling an empty std::function throws, so this request passes only if the completion is
    // tested before it is run.
    request_folder_picker(nullptr, "Music folder", {});
    EXPECT_FALSE(builtin_picker.open);
}

TEST_F(PickerRequests, FailureHandsTheSameRequestToTheBrowser) {
    FakePickers fake({"zenity"});
    auto calls = std::make_shared<Calls>();
    {
        EnvVar z("KESTROVA_FAKE_ZENITY", "kill");
        // The capture has to surround the request, since the fallback message is written during
        // the call.
        testing::internal::CaptureStderr();
        request_file_picker(nullptr, "Patch", {"*.ips", "*.bps"}, "ROM patches", record(calls));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("zenity was killed by signal 9; falling back to the built-in browser"), std::string::npos);
    }
    EXPECT_TRUE(file_picker_failed);
    // A crashed picker is not a cancel. The completion must stay unrun here, or the caller would
    // get null now and a second answer from the browser later.
    EXPECT_TRUE(calls->got.empty());
    ASSERT_TRUE(builtin_picker.open);
    // The title, both patterns and the label must arrive unchanged, so the user sees the same
    // question in the browser.
    EXPECT_STREQ(builtin_picker.title, "Patch");
    EXPECT_EQ(builtin_picker.filters, (std::vector<std::string>{"*.ips", "*.bps"}));
    EXPECT_EQ(builtin_picker.filter_label, "ROM patches");
    // Plays the user's choice in the browser, which runs the completion stored with the request;
    // the log then holds exactly this one path.
    builtin_picker_finish("/g/p.ips");
    EXPECT_EQ(calls->got, std::vector<std::string>{"/g/p.ips"});
    // The flag stays set after a later success.
    EnvVar z("KESTROVA_FAKE_ZENITY", "print:/g/ok.ips\n");
    // The log already holds the browser's answer, hence back() below. Empty patterns and a null
    // label are valid arguments.
    request_file_picker(nullptr, "Patch", {}, nullptr, record(calls));
    EXPECT_EQ(calls->got.back(), "/g/ok.ips");
    EXPECT_TRUE(file_picker_failed);
}

// The terminal closed (SIGHUP) while the desktop picker waits: the picker
// ends with the run, and the request goes nowhere: no built-in browser, no
// failure flag, no completion, nothing said.
TEST_F(PickerRequests, ARunThatEndsFallsBackToNothing) {
    FakePickers fake({"zenity"});
    EnvVar z("KESTROVA_FAKE_ZENITY", "wait");
    auto calls = std::make_shared<Calls>();
    // The counterpart of the "kill" case above: there the picker alone dies and the browser takes
    // over, here SIGHUP ends the run itself, so opening a browser would be pointless.
    const lt::PlayedPick pick = lt::pick_while_playing(fake, {SIGHUP}, [&] {
        request_file_picker(nullptr, "Patch", {"*.ips"}, "ROM patches", record(calls));
        return 0;
    });
    ASSERT_EQ(pick.left, "");
    EXPECT_EQ(pick.err, "");
    EXPECT_FALSE(builtin_picker.open);
    EXPECT_FALSE(file_picker_failed);
    EXPECT_TRUE(calls->got.empty());
}

TEST_F(PickerRequests, UnknownKindGoesToTheBrowser) {
    FakePickers fake({"zenity"});
    auto calls = std::make_shared<Calls>();
    FilePickerRequest r;
    // A kind that run_file_picker does not hand to a desktop picker. It takes the failure route,
    // flag included, although zenity is available and, as the empty runs() shows, never started.
    r.kind = 3;
    r.on_done = record(calls);
    run_file_picker(nullptr, r);
    EXPECT_TRUE(file_picker_failed);
    EXPECT_TRUE(builtin_picker.open);
    // The request has no title of its own, so the browser shows its default.
    EXPECT_STREQ(builtin_picker.title, "Select file");
    EXPECT_EQ(fake.runs(), "");
    builtin_picker_finish(nullptr);
    EXPECT_EQ(calls->got, std::vector<std::string>{"(null)"});
}

TEST_F(PickerRequests, NoDesktopPickerMeansTheBrowserWithoutTheFlag) {
    // An empty list leaves no desktop program to find. That opens the browser like a failure does,
    // but nothing failed, so the flag stays clear.
    FakePickers fake({});
    request_file_picker(nullptr, nullptr, {}, nullptr, {});
    EXPECT_TRUE(builtin_picker.open);
    EXPECT_FALSE(file_picker_failed);
}

// Inherits the resets because the content requests open the same global browser.
class ContentPicker : public PickerRequests {};

TEST_F(ContentPicker, BuildRequest) {
    lt::TempDir dir;
    // Just these two files get written; "deleted.nes" in the cases below is a name with no file
    // behind it.
    std::string rom = dir.file("game.nes"), hint = dir.file("hint.nes");
    lt::write_file(rom, "x");
    lt::write_file(hint, "x");
    ModelBox box;
    // The null in the middle must be skipped, not end the list: three entries give two filters.
    const char* const pats[] = {"*.nes", nullptr, "*.fds"};
    struct Case {
        std::string content;
        const char* hint_var;
        const char* title;
        std::string start;
    };
    // The start path is the content path if it names an existing file, else the hint if that does,
    // else empty. A folder does not count as a file: dir.path() as content falls through to the
    // hint, and as the hint it gives "".
    const Case cases[] = {
        {rom, hint.c_str(), "", rom},
        {dir.file("deleted.nes"), hint.c_str(), "T", hint},
        {dir.path(), hint.c_str(), "T", hint},
        {"", dir.path().c_str(), "T", ""},
        {"", nullptr, "T", ""},
    };
    for (const Case& c : cases) {
        EnvVar h("ZINDEL_DISC_HINT", c.hint_var);
        std::snprintf(box.m->content_path, sizeof box.m->content_path, "%s", c.content.c_str());
        FilePickerRequest r;
        // Set beforehand to show that the builder clears it. A caller therefore has to assign its
        // completion after building the request, not before.
        r.on_done = [](const char*) {};
        build_game_picker_request(r, box.m, c.title, pats, 3, "Games", true);
        EXPECT_EQ(r.start_path, c.start) << c.content;
        EXPECT_EQ(r.title, *c.title ? c.title : "Select game file");
        EXPECT_EQ(r.filters, (std::vector<std::string>{"*.nes", "*.fds"}));
        EXPECT_EQ(r.filter_label, "Games");
        EXPECT_TRUE(r.in_wizard);
        EXPECT_EQ(r.kind, 0);
        EXPECT_FALSE(r.on_done);
    }
    FilePickerRequest none;
    // A null model and a null label are accepted, and the count rules over the array: with 0, the
    // non-null pats adds no filter.
    build_game_picker_request(none, nullptr, "T", pats, 0, nullptr, false);
    EXPECT_TRUE(none.filters.empty());
}

TEST_F(ContentPicker, ContentRequestTitlePatternsAndCompletion) {
    // Forces the browser, so each request stays open to be inspected and then finished by hand.
    EnvVar forced("ZINDEL_UI_BUILTIN_FILE_PICKER", "1");
    lt::TempDir dir;
    std::string rom = dir.file("picked.nes");
    lt::write_file(rom, std::string(16, 'x'));
    ModelBox box;
    LauncherModel* m = box.m;
    // The zeroed model has no noun and no patterns, which gives the "ROM" title and no filter.
    request_content_picker(m);
    EXPECT_STREQ(builtin_picker.title, "Select ROM");
    EXPECT_TRUE(builtin_picker.filters.empty());
    builtin_picker_finish(nullptr);
    EXPECT_STREQ(m->content_path, "");

    // The model keeps a pointer to this array, not a copy, so the array must live as long as the
    // model's patterns are in use.
    const char* const pats[] = {"*.nes"};
    m->content_noun = "cartridge";
    m->content_patterns = pats;
    m->content_pattern_count = 1;
    m->content_filter_label = "Cartridges";
    request_content_picker(m);
    EXPECT_STREQ(builtin_picker.title, "Select cartridge");
    EXPECT_EQ(builtin_picker.filters, std::vector<std::string>{"*.nes"});
    EXPECT_EQ(builtin_picker.filter_label, "Cartridges");
    builtin_picker_finish(rom.c_str());
    EXPECT_EQ(std::string(m->content_path), rom);
}

// No resets are needed: these tests call the completions directly and open no picker.
class PickerCompletions : public testing::Test {};

TEST_F(PickerCompletions, PathReachesTheRightOperationAndSlot) {
    ModelBox box;
    LauncherModel* m = box.m;
    completion_identify_content(m)(nullptr);
    EXPECT_STREQ(m->content_path, "");
    completion_identify_content(m)("/g/a.nes");
    EXPECT_STREQ(m->content_path, "/g/a.nes");
    // The slot is fixed when the completion is made. Index 1 must fill the second card's path and
    // leave slot 0 alone.
    completion_set_memcard_path(m, 1)("/g/card1.mcr");
    EXPECT_STREQ(m->settings.memory_card_path[1], "/g/card1.mcr");
    EXPECT_STREQ(m->settings.memory_card_path[0], "");
    completion_set_memcard_path(m, 0)(nullptr);
    EXPECT_STREQ(m->settings.memory_card_path[0], "");

    ZindelLauncherCDisc discs[3] = {};
    m->discs = discs;
    // Three discs make index 2 the last one, so an off-by-one in the slot would show in the
    // neighbours checked below.
    m->disc_count = 3;
    completion_set_disc_path(m, 2)("/g/disc3.cue");
    EXPECT_STREQ(m->disc_paths[2], "/g/disc3.cue");
    EXPECT_STREQ(m->disc_paths[0], "");
    EXPECT_STREQ(m->disc_paths[1], "");
    // A cancel keeps the path chosen earlier; it does not clear the slot.
    completion_set_disc_path(m, 2)(nullptr);
    EXPECT_STREQ(m->disc_paths[2], "/g/disc3.cue");
    // The model only borrowed the local array, so the pointer is dropped once the disc checks are
    // done.
    m->discs = nullptr;

    // A leftover message, to show that a successful pick clears it.
    std::strcpy(m->disc_message, "old");
    completion_toolchain_zip(m)("/g/tools.zip");
    EXPECT_STREQ(m->toolchain_zip_path, "/g/tools.zip");
    EXPECT_STREQ(m->disc_message, "");
    // 1 + 600 + 4 = 605 characters do not fit. The path is refused whole, not cut short: the
    // earlier zip stays and the message says why.
    std::string long_zip = "/" + std::string(600, 'z') + ".zip";
    completion_toolchain_zip(m)(long_zip.c_str());
    EXPECT_STREQ(m->toolchain_zip_path, "/g/tools.zip");
    EXPECT_STREQ(m->disc_message, "The chosen path is too long.");
    completion_toolchain_zip(m)(nullptr);
    EXPECT_STREQ(m->toolchain_zip_path, "/g/tools.zip");
}

// Pairs the C function table with what the fakes answer and record. The table starts zeroed, so a
// function the test does not install is null. accept is the fakes' return value: nonzero takes the
// path, 0 refuses it.
struct FakeProvider {
    ZindelLauncherCModProvider table{};
    int accept = 1;
    std::string error;
    std::vector<std::string> calls;
};

// The fakes ignore their void* argument and reach the provider through this pointer. A test must
// set it before the first completion runs and clear it before its local provider goes away.
FakeProvider* g_provider = nullptr;

int fake_set_resource(void*, const char* pkg, const char* feat, const char* res, const char* path) {
    g_provider->calls.push_back(std::string(pkg) + "/" + feat + "/" + res + "=" + path);
    return g_provider->accept;
}

int fake_set_package_option(void*, const char* pkg, const char* opt, const char* value) {
    g_provider->calls.push_back(std::string(pkg) + "/" + opt + "=" + value);
    return g_provider->accept;
}

// Points into the error string, so the result is valid only until that string changes or the
// provider ends.
const char* fake_last_error(void*) { return g_provider->error.c_str(); }

TEST_F(PickerCompletions, ModResourceReports) {
    FakeProvider provider;
    g_provider = &provider;
    provider.table.set_resource_path = fake_set_resource;
    provider.table.last_error = fake_last_error;
    provider.error = "Wrong texture size.";
    ModelBox box;
    std::vector<std::string> reports;
    ModResourcePick pick;
    pick.model = box.m;
    pick.provider = &provider.table;
    pick.package_id = "pkg";
    pick.feature_id = "hd";
    pick.resource_id = "tex";
    pick.display_name = "Texture pack";
    // Captures the local reports by reference, so the completion must not run after this test's
    // scope.
    pick.report = [&](const char* p, bool ok) {
        reports.push_back(std::string(p ? p : "(null)") + (ok ? ":1" : ":0"));
    };
    PickerCompletion done = completion_mod_resource(pick);
    // A cancel is reported as not ok but never reaches the provider: three reports below, two
    // provider calls.
    done(nullptr);
    done("/g/tex");
    EXPECT_STREQ(box.m->mods_status, "Texture pack verified. Changes apply on PLAY.");
    // The same completion is used again, so the provider's answer is taken at each call. A refusal
    // puts last_error's text in the status instead of the success line.
    provider.accept = 0;
    done("/g/bad");
    EXPECT_STREQ(box.m->mods_status, "Wrong texture size.");
    EXPECT_EQ(reports, (std::vector<std::string>{"(null):0", "/g/tex:1", "/g/bad:0"}));
    EXPECT_EQ(provider.calls, (std::vector<std::string>{"pkg/hd/tex=/g/tex", "pkg/hd/tex=/g/bad"}));
    g_provider = nullptr;
}

TEST_F(PickerCompletions, ModTextOption) {
    FakeProvider provider;
    g_provider = &provider;
    provider.table.set_package_option = fake_set_package_option;
    provider.table.last_error = fake_last_error;
    // Present from the start, to show that a successful call does not display an old error; the
    // text may appear only after a refusal.
    provider.error = "unrelated earlier error";
    ModelBox box;
    PickerCompletion done = completion_mod_text_option(box.m, &provider.table, "pkg", "", "music");
    // Null and the empty string are both ignored: no provider call, no status.
    done(nullptr);
    done("");
    EXPECT_STREQ(box.m->mods_status, "");
    done("/g/music");
    EXPECT_EQ(provider.calls, std::vector<std::string>{"pkg/music=/g/music"});
    EXPECT_STREQ(box.m->mods_status, "");
    // 1 + 127 = 128 characters is over the limit. The check comes before the provider, so the call
    // count stays at 1 and the status is the length message, not the provider's error.
    std::string long_path = "/" + std::string(127, 'm');
    done(long_path.c_str());
    EXPECT_STREQ(box.m->mods_status, MOD_OPTION_TOO_LONG_MESSAGE);
    EXPECT_EQ(provider.calls.size(), 1u);
    provider.accept = 0;
    done("/g/other");
    EXPECT_STREQ(box.m->mods_status, "unrelated earlier error");
    g_provider = nullptr;
}

}  // namespace
