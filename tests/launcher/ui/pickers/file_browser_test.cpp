// The built-in browser without a window: where it starts, Up and Home, the
// order and filter of its rows, each kind's action button, the hand-over to
// the completion; and once drawn in its modal on the hidden window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/core/debug_script.h"
#include "launcher/ui/pickers/file_browser.h"
#include "launcher/ui/pickers/picker_requests.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/scratch.h"

namespace {

using lt::EnvVar;
using lt::TempDir;

// Held through a shared pointer, since completions can outlive the request that carried them: the
// browser keeps a completion until it finishes, is reset or gets another request.
struct Answers {
    std::vector<std::string> got;  // "(null)" for a cancel
};

// Builds a request whose completion only records its answer. The lambda owns a share of `answers`,
// so a late call still has somewhere to write, and null is turned into text because a std::string
// cannot be made from a null pointer.
FilePickerRequest request(int32_t kind, std::vector<std::string> filters, std::shared_ptr<Answers> answers,
                          std::string start = "") {
    FilePickerRequest r;
    r.kind = kind;
    r.filters = std::move(filters);
    r.start_path = std::move(start);
    r.on_done = [answers](const char* p) { answers->got.push_back(p ? p : "(null)"); };
    return r;
}

// Every test gets a fresh folder of ten entries, while the browser's state, `builtin_picker`, is
// one global shared by all tests. It is therefore reset on both sides of a test, so that one which
// ends early on an ASSERT leaves no open request behind.
class BuiltinBrowser : public testing::Test {
protected:
    TempDir dir;
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
    void SetUp() override {
        builtin_picker_reset();
        mkdir(dir.file("Zeta").c_str(), 0755);
        mkdir(dir.file("sub").c_str(), 0755);
        for (const char* f : {"alpha", "b.txt", "C.txt", "ab", "abc", "patch.ips", "readme.txt", "x.tar.gz"})
            lt::write_file(dir.file(f), "x");
        // A link to nothing: it exists as a directory entry but leads to neither file nor folder.
        // OrderAndFilter expects it to be missing from the rows.
        symlink("nowhere", dir.file("broken").c_str());
    }
    void TearDown() override { builtin_picker_reset(); }
    // Lists with whatever folder, filters and kind the global state holds at the time, so a test
    // can change one of them and call this again. The "[F]" mark lets one comparison check order
    // and folder flag together.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const BuiltinPickerEntry& e : builtin_picker_list())
            out.push_back((e.folder ? "[F]" : "") + e.path.filename().string());
        return out;
    }
};

// The order of the chain as the cases pin it: the request's start path, the model's content, the
// folder of the AppImage, HOME, then the working directory. Each step counts only if what it names
// exists.
TEST_F(BuiltinBrowser, StartChain) {
    TempDir home, app;
    lt::write_file(app.file("game.AppImage"), "x");
    std::string file = dir.file("alpha");
    // Zeroed memory makes each field the test does not set empty or null. It is released with
    // std::free below, to match the calloc.
    LauncherModel* m = static_cast<LauncherModel*>(std::calloc(1, sizeof(LauncherModel)));
    std::snprintf(m->content_path, sizeof m->content_path, "%s", dir.file("b.txt").c_str());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    struct Case {
        int32_t kind;
        std::string start;
        bool model;
        const char* appimage;
        const char* home_var;
        std::string folder;
        std::string name;
    };
    std::string app_file = app.file("game.AppImage");
    std::string missing = dir.file("nosuch/dir");
    // The first two rows share a start file, alpha: a file pick (kind 0) shows its folder and puts
    // the whole path in the name, while a folder pick (kind 2) takes the folder and leaves the
    // name empty. In the fourth row nosuch/dir does not exist, so the model's b.txt gives both
    // folder and name. The last row's 1,101-character path can name nothing, and with no other
    // source set the working directory is left.
    const Case cases[] = {
        {0, file, true, nullptr, nullptr, dir.path(), file},
        {2, file, true, nullptr, nullptr, dir.path(), ""},
        {0, dir.path() + "/sub", true, nullptr, nullptr, dir.path() + "/sub", ""},
        {0, missing, true, nullptr, nullptr, dir.path(), dir.file("b.txt")},
        // A start path that is gone names no folder: the next in the chain counts.
        {0, dir.file("gone.nes"), false, nullptr, home.path().c_str(), home.path(), ""},
        {0, "", false, app_file.c_str(), home.path().c_str(), app.path(), ""},
        {0, "", false, nullptr, home.path().c_str(), home.path(), ""},
        {0, "", false, nullptr, missing.c_str(), cwd, ""},
        {0, "", false, missing.c_str(), nullptr, cwd, ""},
        {0, "/" + std::string(1100, 'p'), false, nullptr, nullptr, cwd, ""},
    };
    for (const Case& c : cases) {
        // Both variables are given for each case, null included, so that the runner's own HOME or
        // AppImage path cannot decide the folder.
        EnvVar a("ZINDEL_APPIMAGE_PATH", c.appimage), h("HOME", c.home_var);
        FilePickerRequest r = request(c.kind, {}, answers, c.start);
        // Nothing finishes the request of the case before: opening again simply replaces it, which
        // is why no answers are expected at the end.
        builtin_picker_open(c.model ? m : nullptr, r);
        EXPECT_TRUE(builtin_picker.open);
        EXPECT_TRUE(builtin_picker.focus_name);
        EXPECT_EQ(std::string(builtin_picker.folder), c.folder) << c.start;
        EXPECT_EQ(std::string(builtin_picker.name), c.name) << c.start;
    }
    EXPECT_STREQ(builtin_picker.title, "Select file");
    // So does the model's content when it is gone, or is a folder.
    for (const std::string& content : {dir.file("gone.nes"), dir.path() + "/sub"}) {
        std::snprintf(m->content_path, sizeof m->content_path, "%s", content.c_str());
        EnvVar h("HOME", home.path().c_str());
        FilePickerRequest gone = request(0, {}, answers, "");
        builtin_picker_open(m, gone);
        // Content that is gone gives nothing, not even its parent folder, although that one
        // exists. A folder does not count as content either, so both go on to HOME.
        EXPECT_EQ(std::string(builtin_picker.folder), home.path()) << content;
        EXPECT_STREQ(builtin_picker.name, "") << content;
    }
    std::free(m);
    EXPECT_TRUE(answers->got.empty());
}

TEST_F(BuiltinBrowser, UpHomeAndFolderBox) {
    TempDir home;
    EnvVar h("HOME", home.path().c_str());
    FilePickerRequest r = request(0, {}, answers, dir.file("alpha"));
    builtin_picker_open(nullptr, r);
    builtin_picker_up();
    // The parent is worked out by cutting at the last slash: /a/b gives /a.
    EXPECT_EQ(std::string(builtin_picker.folder), dir.path().substr(0, dir.path().rfind('/')));
    // The name held the whole path of alpha since the open; moving to another folder drops it.
    EXPECT_STREQ(builtin_picker.name, "");
    // At the root there is no parent to go to, yet Up still counts as an action: the folder stays
    // "/" while the name and the old message are cleared.
    std::strcpy(builtin_picker.folder, "/");
    std::strcpy(builtin_picker.name, "/x");
    std::strcpy(builtin_picker.status, "old");
    builtin_picker_up();
    EXPECT_STREQ(builtin_picker.folder, "/");
    EXPECT_STREQ(builtin_picker.name, "");
    EXPECT_STREQ(builtin_picker.status, "");
    builtin_picker_home();
    EXPECT_EQ(std::string(builtin_picker.folder), home.path());

    // A folder that does not exist: no rows and one message, which a listing
    // of a folder that opens leaves in place; Enter on that folder clears it.
    std::snprintf(builtin_picker.folder, sizeof builtin_picker.folder, "%s", dir.file("nosuch").c_str());
    EXPECT_TRUE(builtin_picker_list().empty());
    EXPECT_STREQ(builtin_picker.status, "Unable to open this folder.");
    // Entering the folder checks it anew and puts its own message over the one from the listing.
    builtin_picker_folder_entered();
    EXPECT_STREQ(builtin_picker.status, "That folder does not exist or cannot be opened.");
    std::snprintf(builtin_picker.folder, sizeof builtin_picker.folder, "%s", dir.path().c_str());
    EXPECT_FALSE(builtin_picker_list().empty());
    EXPECT_STREQ(builtin_picker.status, "That folder does not exist or cannot be opened.");
    builtin_picker_folder_entered();
    EXPECT_STREQ(builtin_picker.status, "");
}

// The tests write straight into the folder buffer and do not call builtin_picker_folder_entered,
// which is the state the browser is in while somebody is still typing. Listing runs on that
// half-typed text, so it may set a message but must not wipe one.
TEST_F(BuiltinBrowser, ListingMessageStaysUntilTheNextAction) {
    // Gives Zeta a row of its own, which is needed below for the click.
    lt::write_file(dir.file("Zeta/inside.nes"), "x");
    FilePickerRequest r = request(0, {}, answers, dir.path());
    builtin_picker_open(nullptr, r);
    // Typed part way: the listing cannot open it and says so.
    std::snprintf(builtin_picker.folder, sizeof builtin_picker.folder, "%s", dir.file("Ze").c_str());
    EXPECT_TRUE(builtin_picker_list().empty());
    EXPECT_STREQ(builtin_picker.status, "Unable to open this folder.");
    // Typed whole: the rows come back and the message stays.
    std::snprintf(builtin_picker.folder, sizeof builtin_picker.folder, "%s", dir.file("Zeta").c_str());
    std::vector<BuiltinPickerEntry> rows = builtin_picker_list();
    // An ASSERT, because front() on an empty vector below would be undefined.
    ASSERT_FALSE(rows.empty());
    EXPECT_STREQ(builtin_picker.status, "Unable to open this folder.");
    builtin_picker_list();
    EXPECT_STREQ(builtin_picker.status, "Unable to open this folder.");
    // A row click is an action: it clears the message.
    builtin_picker_row_clicked(rows.front());
    EXPECT_STREQ(builtin_picker.status, "");
    // Another message is not the listing's to clear either.
    std::strcpy(builtin_picker.status, "Select an existing file of the right type.");
    builtin_picker_list();
    EXPECT_STREQ(builtin_picker.status, "Select an existing file of the right type.");
}

// Enter in the File field does what the action button does.
TEST_F(BuiltinBrowser, EnterInTheFileFieldActs) {
    struct Case {
        std::string name;
        std::vector<std::string> got;
        const char* status;
    };
    // A full path is answered as it stands, a bare name is joined to the shown folder, and a
    // missing file gives no answer, keeps the browser open and sets the message.
    const std::vector<Case> cases = {
        {dir.file("alpha"), {dir.file("alpha")}, ""},
        {"b.txt", {dir.file("b.txt")}, ""},
        {dir.file("missing"), {}, "Select an existing file of the right type."},
    };
    LauncherTheme theme = launcher_theme_for("nes");
    for (const Case& c : cases) {
        // The cases share one record, so an answer from the case before would otherwise be
        // compared again.
        answers->got.clear();
        FilePickerRequest r = request(0, {}, answers, dir.path());
        builtin_picker_open(nullptr, r);
        // Written after the open, since opening sets the name itself.
        std::snprintf(builtin_picker.name, sizeof builtin_picker.name, "%s", c.name.c_str());
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(900, 640));
        auto draw = [&] { draw_builtin_picker(theme, false); };
        for (int i = 0; i < 3; ++i) rig.frame(draw);  // the File field takes the focus
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.state = SDL_PRESSED;
        key.key.windowID = SDL_GetWindowID(rig.platform().window);
        key.key.keysym.scancode = SDL_SCANCODE_RETURN;
        key.key.keysym.sym = SDLK_RETURN;
        rig.push(key);
        // The same event is sent again as a release, so the key does not stay down for the frames
        // that follow.
        key.type = SDL_KEYUP;
        key.key.state = SDL_RELEASED;
        rig.push(key);
        // Nothing but these frames runs between the key and the checks, so the action has to come
        // out of the drawing.
        for (int i = 0; i < 3; ++i) rig.frame(draw);
        EXPECT_EQ(answers->got, c.got) << c.name;
        if (!c.got.empty()) {
            EXPECT_FALSE(builtin_picker.open) << c.name;
        } else {
            EXPECT_TRUE(builtin_picker.open) << c.name;
            EXPECT_STREQ(builtin_picker.status, c.status) << c.name;
        }
        // The case with the missing file leaves its request pending; this drops it before the next
        // one.
        builtin_picker_reset();
    }
}

TEST_F(BuiltinBrowser, OrderAndFilter) {
    FilePickerRequest r = request(0, {}, answers, dir.path());
    builtin_picker_open(nullptr, r);
    std::vector<std::string> all = names();
    // Folders first; case folded; a prefix first; the broken link left out.
    std::vector<std::string> want = {"[F]sub", "[F]Zeta", "ab",        "abc",        "alpha",
                                     "b.txt",  "C.txt",   "patch.ips", "readme.txt", "x.tar.gz"};
    // By plain bytes "Zeta" would come before "sub" and "C.txt" before "ab"; folding the case
    // gives sub, Zeta and puts C.txt after b.txt. "ab" goes before "abc" because it is the shorter
    // of two names that agree so far.
    EXPECT_EQ(all, want);

    struct Case {
        std::vector<std::string> filters;
        const char* path;
        bool pass;
    };
    // Only the last part of the path is matched, in full and without regard to case: "readme.txt"
    // does not pass xreadme.txt, and "*.nes" does not pass game.nes.bak. "*.*" passes even a name
    // without a dot, and no filters pass everything. A path ending in a slash has an empty last
    // part, so folder.nes/ fails "*.nes". The test creates none of these paths: the text alone
    // decides.
    const Case cases[] = {
        {{"*.nes", "*.fds"}, "/g/GAME.NES", true},
        {{"*.nes", "*.fds"}, "/g/game.nes.bak", false},
        {{}, "/g/anything", true},
        {{"Readme.TXT"}, "/g/README.txt", true},
        {{"readme.txt"}, "/g/xreadme.txt", false},
        {{"*.tar.gz"}, "/g/x.tar.gz", true},
        {{"*.*"}, "/g/noext", true},
        {{"*.nes"}, "/g/folder.nes/", false},
        {{"*.nes"}, "/g/dir.NES", true},
    };
    for (const Case& c : cases) {
        builtin_picker.filters = c.filters;
        EXPECT_EQ(builtin_picker_filter_match(c.path), c.pass) << c.path;
    }
    // Filters hold back files, not folders, so one can still walk to a matching file elsewhere.
    builtin_picker.filters = {"*.IPS"};
    EXPECT_EQ(names(), (std::vector<std::string>{"[F]sub", "[F]Zeta", "patch.ips"}));
    // In a folder pick files are left out altogether, even patch.ips, which the filter still in
    // place would pass.
    builtin_picker.kind = 2;
    EXPECT_EQ(names(), (std::vector<std::string>{"[F]sub", "[F]Zeta"}));

    // Names that differ only in case are equal for the order: neither comes first. A sort needs
    // that, as two entries that each claimed to be less than the other would break its ordering
    // rule.
    BuiltinPickerEntry a{"/x/A.txt", false}, b{"/x/a.txt", false};
    EXPECT_FALSE(builtin_picker_entry_less(a, b));
    EXPECT_FALSE(builtin_picker_entry_less(b, a));
}

// Calls the action directly. It hands the answer back through its argument and does not run the
// completion, as the last check shows.
TEST_F(BuiltinBrowser, OpenActions) {
    FilePickerRequest r = request(0, {"*.ips"}, answers, dir.path());
    r.filter_label = "ROM patches";
    builtin_picker_open(nullptr, r);
    std::string answer;
    struct Case {
        const char* name;
        bool ok;
        std::string answer;
    };
    // Four ways to fail share one message: no name, a file that exists but does not match *.ips, a
    // folder, and a name that matches but does not exist.
    const Case cases[] = {
        {"", false, ""},           {"readme.txt", false, ""},
        {"sub", false, ""},        {"patch.ips", true, dir.file("patch.ips")},  // relative: the shown folder
        {"nosuch.ips", false, ""},
    };
    for (const Case& c : cases) {
        std::snprintf(builtin_picker.name, sizeof builtin_picker.name, "%s", c.name);
        // Cleared for each case, so that a message left by the one before cannot pass for this
        // one's.
        builtin_picker.status[0] = '\0';
        answer.clear();
        EXPECT_EQ(builtin_picker_action(&answer), c.ok) << c.name;
        EXPECT_EQ(answer, c.answer);
        if (!c.ok) {
            EXPECT_STREQ(builtin_picker.status, "Select an existing file matching: ROM patches");
        }
    }
    // Without a label there is nothing to name in the message, so it falls back to general words.
    builtin_picker.filter_label.clear();
    std::strcpy(builtin_picker.name, "readme.txt");
    EXPECT_FALSE(builtin_picker_action(&answer));
    EXPECT_STREQ(builtin_picker.status, "Select an existing file of the right type.");
    EXPECT_TRUE(answers->got.empty());
}

TEST_F(BuiltinBrowser, SaveActionsAndOverwrite) {
    FilePickerRequest r = request(1, {}, answers, dir.path());
    builtin_picker_open(nullptr, r);
    EXPECT_STREQ(builtin_picker.title, "Save file");
    std::string answer;
    struct Case {
        const char* name;
        bool ok;
        std::string answer;
        const char* status;
    };
    // A save needs no existing file, only an existing folder to put it in: game.sav passes,
    // nosuch/x.sav does not. "sub/" ends in a slash and so holds no file name, whereas "sub" has
    // one that is already taken by a folder.
    const Case cases[] = {
        {"game.sav", true, dir.file("game.sav"), ""},        {"", false, "", "Type a file name to save as."},
        {"sub/", false, "", "Type a file name to save as."}, {"nosuch/x.sav", false, "", "That folder does not exist."},
        {"sub", false, "", "That name is a folder."},
    };
    for (const Case& c : cases) {
        std::snprintf(builtin_picker.name, sizeof builtin_picker.name, "%s", c.name);
        builtin_picker.status[0] = '\0';
        answer.clear();
        EXPECT_EQ(builtin_picker_action(&answer), c.ok) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_STREQ(builtin_picker.status, c.status) << c.name;
    }
    // An existing file takes two presses; an edit in between re-arms.
    std::strcpy(builtin_picker.name, "alpha");
    EXPECT_STREQ(builtin_picker_action_label(), "Save here");
    // The first press only arms the overwrite and answers nothing; the changed label tells the
    // user what a second press will do.
    EXPECT_FALSE(builtin_picker_action(&answer));
    EXPECT_STREQ(builtin_picker.status, "That file already exists. Press Overwrite to replace it.");
    EXPECT_STREQ(builtin_picker_action_label(), "Overwrite");
    builtin_picker_name_edited();
    EXPECT_STREQ(builtin_picker_action_label(), "Save here");
    // The edit disarmed it although the name is still alpha, so this press arms again and only the
    // next one answers.
    EXPECT_FALSE(builtin_picker_action(&answer));
    EXPECT_TRUE(builtin_picker_action(&answer));
    EXPECT_EQ(answer, dir.file("alpha"));
    // Armed for one file, a different folder with the same name asks again.
    std::strcpy(builtin_picker.name, "abc");
    // The consent belongs to one path. The buffer is changed here without
    // builtin_picker_name_edited, so the action itself has to notice: alpha's consent does not
    // cover abc, and abc's does not cover ab. Each first press is refused and arms for the new
    // file instead.
    EXPECT_FALSE(builtin_picker_action(&answer));
    std::strcpy(builtin_picker.name, dir.file("ab").c_str());
    EXPECT_FALSE(builtin_picker_action(&answer));
    EXPECT_TRUE(builtin_picker.overwrite_armed);
}

TEST_F(BuiltinBrowser, FolderActionAndRows) {
    FilePickerRequest r = request(2, {}, answers, dir.file("alpha"));
    builtin_picker_open(nullptr, r);
    EXPECT_STREQ(builtin_picker.title, "Select folder");
    std::string answer;
    // A folder pick answers with the shown folder and needs no name. The start path was the file
    // alpha, so that is the folder holding it.
    EXPECT_TRUE(builtin_picker_action(&answer));
    EXPECT_EQ(answer, dir.path());
    std::snprintf(builtin_picker.folder, sizeof builtin_picker.folder, "%s", dir.file("gone").c_str());
    EXPECT_FALSE(builtin_picker_action(&answer));
    EXPECT_STREQ(builtin_picker.status, "Open an existing folder first.");
    // Clicking a folder row moves into it and, being an action, clears the message about the
    // missing folder.
    builtin_picker_row_clicked({dir.file("sub"), true});
    EXPECT_EQ(std::string(builtin_picker.folder), dir.file("sub"));
    EXPECT_STREQ(builtin_picker.status, "");
    // Clicking a file row fills in its full path and leaves the folder alone.
    builtin_picker_row_clicked({dir.file("alpha"), false});
    EXPECT_EQ(std::string(builtin_picker.name), dir.file("alpha"));
    // A row whose path does not fit the box is not taken, never cut.
    builtin_picker_row_clicked({"/" + std::string(1100, 'q'), true});
    EXPECT_EQ(std::string(builtin_picker.folder), dir.file("sub"));
}

TEST_F(BuiltinBrowser, FinishHandsOverAfterTheReset) {
    // Cancel: null, state already reset when the completion runs.
    bool was_open = true;
    FilePickerRequest r;
    r.on_done = [&](const char* p) {
        was_open = builtin_picker.open;
        answers->got.push_back(p ? p : "(null)");
    };
    builtin_picker_open(nullptr, r);
    builtin_picker_finish(nullptr);
    EXPECT_FALSE(was_open);
    EXPECT_EQ(answers->got, std::vector<std::string>{"(null)"});
    builtin_picker_finish("/x");  // nothing pending: only a reset
    EXPECT_EQ(answers->got.size(), 1u);

    // A completion that asks again leaves the browser open on the new request.
    FilePickerRequest first;
    // This completion opens a new request from inside builtin_picker_finish. The reset therefore
    // has to come before the call: done afterwards, it would close the request just opened.
    first.on_done = [&](const char*) {
        FilePickerRequest again = request(2, {}, answers, dir.path());
        again.title = "Again";
        builtin_picker_open(nullptr, again);
    };
    builtin_picker_open(nullptr, first);
    builtin_picker_finish("/a");
    EXPECT_TRUE(builtin_picker.open);
    EXPECT_STREQ(builtin_picker.title, "Again");

    // A second open drops the first completion uncalled.
    auto dropped = std::make_shared<Answers>();
    // Separate records tell the two completions apart, so a call to the wrong one shows.
    FilePickerRequest one = request(0, {}, dropped), two = request(0, {}, answers);
    builtin_picker_open(nullptr, one);
    builtin_picker_open(nullptr, two);
    builtin_picker_finish("/b");
    EXPECT_TRUE(dropped->got.empty());
    // Only the last entry is compared, as the cancel above is still in this record.
    EXPECT_EQ(answers->got.back(), "/b");
    // The end of a run drops a pending completion uncalled too.
    FilePickerRequest pending = request(0, {}, dropped);
    builtin_picker_open(nullptr, pending);
    builtin_picker_reset();
    EXPECT_FALSE(builtin_picker.open);
    EXPECT_TRUE(dropped->got.empty());
}

TEST_F(BuiltinBrowser, RowsShowOutsideNamesAsText) {
    // "##" and "%s" are sequences that a widget label or a format string could take as
    // instructions. File names come from outside, so they have to reach the screen character for
    // character; the filter label below is held to the same.
    for (const char* f : {"a##b.nes", "100%s%n.nes", "skip.txt"}) lt::write_file(dir.file(f), "x");
    builtin_picker_reset();
    FilePickerRequest r;
    r.filters = {"*.nes"};
    r.filter_label = "Games %s";
    r.start_path = dir.path();
    builtin_picker_open(nullptr, r);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(900, 640));
    LauncherTheme theme = launcher_theme_for("nes");
    std::string text = rig.frame_text([&] { draw_builtin_picker(theme, false); });
    for (const char* shown : {"[Folder] sub", "a##b.nes", "100%s%n.nes", "Showing: Games %s", "Use selected file"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    // The file exists, so only the *.nes filter can have kept it off the screen.
    EXPECT_EQ(text.find("skip.txt"), std::string::npos);
    builtin_picker_reset();
}

TEST_F(BuiltinBrowser, ModalIsCentredAndShowsItsLines) {
    builtin_picker_reset();
    FilePickerRequest r;
    r.kind = 1;
    r.start_path = dir.path();
    builtin_picker_open(nullptr, r);
    // Set by hand, as the message line is drawn in the warning colour that the picture is searched
    // for.
    std::snprintf(builtin_picker.status, sizeof builtin_picker.status, "%s", "Type a file name to save as.");
    std::string shot = dir.file("modal.png");
    LauncherTheme theme = launcher_theme_for("nes");
    {
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(900, 640));
        // The script takes the picture and then ends the run. It is unloaded after the run so that
        // it does not play on in a later test.
        dbg_script_load(("wait:2;shot:" + shot + ";quit").c_str());
        testing::internal::CaptureStderr();
        rig.run([&] { draw_builtin_picker_host(&rig.model(), theme); }, 30);
        testing::internal::GetCapturedStderr();
        dbg_script_load(nullptr);
    }
    lt::PngPicture pic = lt::png_load(shot);
    ASSERT_TRUE(pic.ok());
    // The columns below are picture pixels, so they hold only at this width.
    ASSERT_EQ(pic.width, 900);
    // The popup is 720 wide about the centre: its edges sit at 90 and 810.
    auto share = [&](int x, int y, int w, int h, const LauncherColour& c) {
        return lt::png_region_share(pic, x, y, w, h, lt::png_colour_of(c.r, c.g, c.b), 8);
    };
    // The searched band runs from 92 to 808, two pixels inside each edge of the popup; the strips
    // checked after it, 0 to 88 and 812 to 900, stay two pixels outside. A popup off centre would
    // bring its colours into a strip.
    EXPECT_GT(share(92, 0, 716, 640, theme.accent), 0.0f) << "heading";
    EXPECT_GT(share(92, 0, 716, 640, theme.warn), 0.0f) << "message line";
    EXPECT_EQ(share(0, 0, 88, 640, theme.accent), 0.0f);
    EXPECT_EQ(share(812, 0, 88, 640, theme.warn), 0.0f);
    // Ending the window does not end the request, so it is dropped by hand afterwards.
    EXPECT_TRUE(builtin_picker.open);
    builtin_picker_reset();
}

}  // namespace
