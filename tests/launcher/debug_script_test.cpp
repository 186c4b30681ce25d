// The debug script's parsing and commands against a recording window host and
// a model, without a window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/debug_script.h"
#include "launcher/core/launcher_model.h"
#include "tests/launcher/stubs/mod_provider_stub.h"

namespace {

// Each test loads a semicolon-separated script into the debug script's one shared state, runs it a
// command at a time, and checks what reached the host, the model or stderr. Recorder is that host:
// its callbacks turn calls into lines of text in `calls`, in order of arrival. Because the state
// is global, a case begins with a load, which replaces the former script and starts again at its
// first command. Some tests call the single step directly; the last one goes through the per-frame
// ticks, which add waiting and the end of the script.
struct Recorder {
    std::vector<std::string> calls;
    DbgScriptHost host{};
    Recorder() {
        // The host keeps a raw pointer to this object, so a copied or moved Recorder would still
        // log into the first one.
        host.ctx = this;
        // The callbacks capture nothing and find their Recorder through the context pointer
        // instead.
        host.resize = [](void* c, int32_t w, int32_t h) {
            log(c, "size " + std::to_string(w) + "x" + std::to_string(h));
        };
        host.click = [](void* c, float x, float y) {
            // The cast drops the fraction, so 10.7,20.2 is logged as "click 10,20".
            log(c, "click " + std::to_string(int(x)) + "," + std::to_string(int(y)));
        };
        host.key = [](void* c, const char* name) {
            // This one name plays the key the window does not know: it returns false and logs
            // nothing, which leads to the "unknown key" line on stderr.
            if (std::strcmp(name, "nosuchkey") == 0) return false;
            log(c, std::string("key ") + name);
            return true;
        };
        host.text = [](void* c, const char* t) { log(c, std::string("text ") + t); };
        host.shot = [](void* c, const char* p) { log(c, std::string("shot ") + p); };
        host.pad_button = [](void* c, int32_t b) { log(c, "padbutton " + std::to_string(b)); };
        host.pad_axis = [](void* c, int32_t a, int32_t v) {
            log(c, "padaxis " + std::to_string(a) + "," + std::to_string(v));
        };
    }
    static void log(void* c, const std::string& s) { static_cast<Recorder*>(c)->calls.push_back(s); }
};

// Copies the pieces out of the shared state so that they can be compared as one list.
std::vector<std::string> commands() {
    std::vector<std::string> out;
    const DebugScript& s = dbg_script_state();
    for (int i = 0; i < s.count; ++i) out.push_back(s.commands[i]);
    return out;
}

// An empty `commands` list also means that the script must be inactive and the load silent.
struct ParseCase {
    std::string script;
    std::vector<std::string> commands;
};

TEST(DebugScript, ParsingKeepsNonEmptyPieces) {
    std::string many;
    // 65 pieces, wait:0 to wait:64, are one more than the script holds, so wait:64 is the piece
    // that must be missing.
    for (int i = 0; i < 65; ++i) many += "wait:" + std::to_string(i) + ";";
    std::vector<std::string> first64;
    for (int i = 0; i < 64; ++i) first64.push_back("wait:" + std::to_string(i));
    const ParseCase cases[] = {
        {"  wait:3; ;shot:/tmp/a.png", {"wait:3", "shot:/tmp/a.png"}},
        {";;quit;;", {"quit"}},
        {"\twait:1", {"\twait:1"}},  // only the space character is skipped
        {many, first64},
        {std::string(3000, 'k'), {std::string(2047, 'k')}},
        {"", {}},
        {" ; ", {}},
    };
    for (const ParseCase& c : cases) {
        // The capture has to start before the load, since the load itself prints the summary line.
        testing::internal::CaptureStderr();
        dbg_script_load(c.script.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(commands(), c.commands) << c.script.substr(0, 40);
        EXPECT_EQ(dbg_script_active(), !c.commands.empty());
        if (!c.commands.empty())
            EXPECT_EQ(err, "[dbg] script: " + std::to_string(c.commands.size()) + " commands\n");
        else
            EXPECT_EQ(err, "");
    }
    dbg_script_load(nullptr);
    EXPECT_FALSE(dbg_script_active());
}

// A script of one command; empty `calls` means the command must be refused before it reaches the
// host.
struct CommandCase {
    const char* script;
    std::vector<std::string> calls;
    const char* err;  // a line on stderr, or ""
};

TEST(DebugScript, WindowCommandsReachTheHost) {
    std::string forty(40, 'a');
    // Limits are tried from both sides: button 31 passes and 32 does not, axis 5 passes and 6 does
    // not, value -32768 passes and 32768 does not. Incomplete or out-of-range values are dropped
    // silently; only an unknown key or command prints a line.
    const CommandCase cases[] = {
        {"size:640x480", {"size 640x480"}, ""},
        {"size:0x480", {}, ""},
        {"size:640", {}, ""},
        {"click:10.7,20.2", {"click 10,20"}, ""},
        {"click:10", {}, ""},
        {"key:Return", {"key Return"}, ""},
        {"key:nosuchkey", {}, "[dbg] unknown key: nosuchkey\n"},
        {"shot:/x/y.png", {"shot /x/y.png"}, ""},
        {"padbutton:31", {"padbutton 31"}, ""},
        {"padbutton:32", {}, ""},
        {"padbutton:-1", {}, ""},
        {"padaxis:5,-32768", {"padaxis 5,-32768"}, ""},
        {"padaxis:6,0", {}, ""},
        {"padaxis:0,32768", {}, ""},
        {"frobnicate", {}, "[dbg] unknown command: frobnicate\n"},
    };
    for (const CommandCase& c : cases) {
        // A new recorder for each case keeps the calls of one row out of the next.
        Recorder r;
        LauncherModel m{};
        testing::internal::CaptureStderr();
        dbg_script_load(c.script);
        EXPECT_FALSE(dbg_script_run_step(&r.host, &m)) << c.script;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.calls, c.calls) << c.script;
        // Cuts off the load's own first line, "[dbg] script: 1 commands", and leaves only what the
        // step printed.
        EXPECT_EQ(err.substr(err.find('\n') + 1), c.err) << c.script;
        // A refused command is used up like an accepted one, so a bad line cannot stall the
        // script.
        EXPECT_EQ(dbg_script_state().next, 1) << c.script << ": the script goes on";
    }
}

// The two lengths differ on purpose: `typed` holds all 40 characters, while the host gets the
// first 31, ending in the 0 at index 30.
TEST(DebugScript, TextKeepsAllButSendsThirtyOne) {
    Recorder r;
    LauncherModel m{};
    std::string forty = "0123456789012345678901234567890123456789";
    std::string script = "text:" + forty;
    dbg_script_load(script.c_str());
    dbg_script_run_step(&r.host, &m);
    EXPECT_EQ(std::string(dbg_script_state().typed), forty);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0], "text " + forty.substr(0, 31));
}

TEST(DebugScript, ModelCommands) {
    LauncherModel m{};
    zui_model_init(&m, nullptr, nullptr, nullptr);
    m.shortcut_count = 4;
    Recorder r;
    struct PlayerCase {
        const char* script;
        int32_t player;
    };
    // Numbers are clamped to 0..7, even one too large for 32 bits. The rows share a model, so
    // their order matters: "x" is no number and must leave the 7 set by the row before.
    const PlayerCase players[] = {
        {"player:12", 7}, {"player:-3", 0}, {"player:4", 4}, {"player:99999999999", 7}, {"player:x", 7}};
    for (const PlayerCase& c : players) {
        dbg_script_load(c.script);
        dbg_script_run_step(&r.host, &m);
        EXPECT_EQ(m.selected_player, c.player) << c.script;
    }

    // Seven commands for the seven steps below; adding or removing one shifts every later check.
    dbg_script_load("view:settings;view:nowhere;view:credits;mod-select:3;caphk:2;capassist:1,1;capbtn:0");
    for (int i = 0; i < 2; ++i) dbg_script_run_step(&r.host, &m);
    EXPECT_EQ(m.screen, LAUNCHER_SCREEN_SETTINGS) << "an unknown view changes nothing";
    dbg_script_run_step(&r.host, &m);
    EXPECT_EQ(m.screen, LAUNCHER_SCREEN_CREDITS);
    dbg_script_run_step(&r.host, &m);
    EXPECT_EQ(m.mods_selected_index, 3);
    dbg_script_run_step(&r.host, &m);
    EXPECT_TRUE(m.capture.hotkey_capture);
    EXPECT_EQ(m.capture.hotkey_index, 2);
    dbg_script_run_step(&r.host, &m);
    EXPECT_TRUE(m.capture.shortcut_capture);
    EXPECT_TRUE(m.capture.capture_from_pad);
    EXPECT_EQ(m.capture.capture_index, 1);
    dbg_script_run_step(&r.host, &m);
    EXPECT_TRUE(m.capture.capturing);
    // The step before set this flag and index 1, so the checks show that capbtn overwrites both.
    EXPECT_FALSE(m.capture.capture_from_pad);
    EXPECT_EQ(m.capture.capture_index, 0);
}

// Entering the lobby browser from a script asks for the lobby list again; the
// other screens leave the request as it was.
TEST(DebugScript, NetplayViewAsksForTheLobbyListAgain) {
    struct Case {
        const char* script;
        int32_t screen;
        uint8_t browse_started;
    };
    const Case cases[] = {{"view:netplay", LAUNCHER_SCREEN_NETPLAY, 0},
                          {"view:lobby", LAUNCHER_SCREEN_LOBBY, 1},
                          {"view:netplay_mode", LAUNCHER_SCREEN_PLAY_MODE, 1},
                          {"view:nowhere", LAUNCHER_SCREEN_DASHBOARD, 1}};
    Recorder r;
    for (const Case& c : cases) {
        LauncherModel m{};
        zui_model_init(&m, nullptr, nullptr, nullptr);
        // Starts at 1 so that a reset to 0 can be seen.
        m.browse_started = 1;
        dbg_script_load(c.script);
        dbg_script_run_step(&r.host, &m);
        EXPECT_EQ(m.screen, c.screen) << c.script;
        EXPECT_EQ(m.browse_started, c.browse_started) << c.script;
    }
}

struct ArmCall {
    std::string mod, feature, key, path;
    int calls = 0;
};
// Global because the hook below captures nothing; its strings are copies, so they outlive the call
// that delivered them.
ArmCall g_arm;

TEST(DebugScript, ResourceImportArmsTheSelectedFeature) {
    // The hook is global too and must be put back at the end, or later tests would call this one.
    DbgArmImportFn saved = dbg_script_arm_import;
    dbg_script_arm_import = [](LauncherModel*, const char* mod, const char* feature, const char* key,
                               const char* path) {
        g_arm = {mod, feature, key, path, g_arm.calls + 1};
    };
    ModProviderStub provider;
    provider.features = {{"f0", "pkg0", 0, 1}, {"f1", "pkg1", 0, 1}};
    LauncherModel m{};
    m.mod_provider = &provider.table;
    m.mods_selected_index = 1;
    // One character more than the longest key would be too weak a claim to read from here: the
    // check only shows that 96 is refused.
    std::string long_key(96, 'k');
    // Only the first import is complete. Before the last one, mod-select:7 points past the two
    // features, so its valid key and path have nothing to arm.
    std::string script = "resource-import:bgm:/music/a b.ogg;resource-import:" + long_key +
                         ":/x;resource-import:nokey;mod-select:7;resource-import:k:/y";
    dbg_script_load(script.c_str());
    // The host may be null here, as none of these five commands needs a window.
    for (int i = 0; i < 5; ++i) dbg_script_run_step(nullptr, &m);
    EXPECT_EQ(g_arm.calls, 1) << "96-character keys, missing keys and empty slots arm nothing";
    EXPECT_EQ(g_arm.mod, "pkg1");
    EXPECT_EQ(g_arm.feature, "f1");
    EXPECT_EQ(g_arm.key, "bgm");
    EXPECT_EQ(g_arm.path, "/music/a b.ogg");
    dbg_script_arm_import = saved;
}

TEST(DebugScript, TicksWaitsAndTheEnd) {
    Recorder r;
    LauncherModel m{};
    // The first tick takes wait:2, the next two pass as its frames, and the fourth takes the shot.
    dbg_script_load("wait:2;shot:/a.png;wait-ready;view:settings");
    dbg_script_tick_with(&r.host, &m);  // wait:2
    dbg_script_tick_with(&r.host, &m);
    dbg_script_tick_with(&r.host, &m);
    EXPECT_TRUE(r.calls.empty()) << "two frames of waiting";
    dbg_script_tick_with(&r.host, &m);
    EXPECT_EQ(r.calls, std::vector<std::string>{"shot /a.png"});

    m.busy = 1;
    dbg_script_tick_with(&r.host, &m);
    dbg_script_tick_with(&r.host, &m);
    EXPECT_EQ(dbg_script_state().next, 2) << "wait-ready holds while a job runs";
    m.busy = 0;
    dbg_script_tick_with(&r.host, &m);
    EXPECT_EQ(dbg_script_state().next, 3);
    dbg_script_tick_with(&r.host, &m);
    EXPECT_EQ(m.screen, LAUNCHER_SCREEN_SETTINGS);
    EXPECT_EQ(m.action, LAUNCHER_ACTION_NONE);
    // The last command has already run; it takes one more tick, finding nothing left, to ask for
    // the close.
    dbg_script_tick_with(&r.host, &m);
    EXPECT_EQ(m.action, LAUNCHER_ACTION_CLOSE) << "the end of the script closes, quit or not";

    // While a job runs only window commands go on; "view:" waits for the model.
    r.calls.clear();
    dbg_script_load("wait:0;shot:/b.png;view:settings;quit");
    // Four early ticks use up wait:0 and the shot, then stay at index 2, because this variant has
    // no model to give to "view:".
    EXPECT_FALSE(dbg_script_tick_early_with(&r.host));
    EXPECT_FALSE(dbg_script_tick_early_with(&r.host));
    EXPECT_FALSE(dbg_script_tick_early_with(&r.host));
    EXPECT_FALSE(dbg_script_tick_early_with(&r.host));
    EXPECT_EQ(dbg_script_state().next, 2);
    EXPECT_EQ(r.calls, std::vector<std::string>{"shot /b.png"});
    LauncherModel n{};
    dbg_script_run_step(&r.host, &n);
    EXPECT_EQ(n.screen, LAUNCHER_SCREEN_SETTINGS);
    EXPECT_TRUE(dbg_script_tick_early_with(&r.host)) << "quit ends the script";
    EXPECT_TRUE(dbg_script_tick_early_with(&r.host)) << "and it stays ended";

    // Loading an empty script also clears the ended state: the early tick returned true just above
    // and must return false again.
    dbg_script_load("");
    LauncherModel idle{};
    dbg_script_tick_with(&r.host, &idle);
    EXPECT_EQ(idle.action, LAUNCHER_ACTION_NONE) << "no script, no close";
    EXPECT_FALSE(dbg_script_tick_early_with(&r.host));
}

}  // namespace
