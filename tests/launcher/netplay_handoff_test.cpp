// The netplay hand-off: a launch record named by ZINDEL_NETPLAY_LAUNCH is
// served without a window and answered in "<record>.status" with one JSON line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>

#include "launcher/core/launcher_entry.h"
#include "tests/launcher/stubs/netplay_handoff_stub.h"
#include "tests/launcher/support/scratch.h"

namespace {

// Runs launcher_run_with against a record named in the environment and judges it by what it leaves
// behind: the result, the status line beside the record and the text on stderr. serve() does one
// such run and packs the three into an Answer, which the tests compare with what the service and
// mods stubs saw. Table cases build new stubs and a new folder per entry, so nothing carries over
// from one case to the next. Two tests go round serve(): one formats status lines directly, the
// other passes an empty variable and expects the window path.
struct Answer {
    int32_t result;
    bool ok;
    std::string why;
    std::string err;
};

// Serves the record through launcher_run_with, as a host's call would.
Answer serve(const std::string& record, LauncherSettings* settings, const ZindelLauncherCGameDesc* desc,
             const char* content = "game.nes", char* out = nullptr, int32_t out_size = 0) {
    lt::EnvVar env("ZINDEL_NETPLAY_LAUNCH", record.c_str());
    testing::internal::CaptureStderr();
    Answer a;
    a.result = launcher_run_with(nullptr, "t", settings, desc, ".", content, out, out_size);
    a.err = testing::internal::GetCapturedStderr();
    // env is still in scope here, so the null has to come from the launcher's own removal and not
    // from the helper's cleanup.
    EXPECT_EQ(std::getenv("ZINDEL_NETPLAY_LAUNCH"), nullptr) << "the variable is used once";
    std::string status = lt::read_file(record + ".status");
    EXPECT_FALSE(lt::file_exists(record + ".status.tmp"));
    // Needed besides the newline check: on an empty string find gives npos and size() - 1 wraps
    // round to the same value, so that check alone would pass.
    EXPECT_FALSE(status.empty());
    EXPECT_EQ(status.find('\n'), status.size() - 1) << "one line: " << status;
    // Malformed JSON throws here, which gtest reports as a failure of the calling test.
    nlohmann::json j = nlohmann::json::parse(status);
    a.ok = j.at("ok").get<bool>();
    // at() throws when the key is absent, so a refusal without a reason fails too; on success why
    // stays empty.
    if (!a.ok) a.why = j.at("why").get<std::string>();
    return a;
}

// setup is a plain function pointer, so the lambdas in the table cannot capture; each changes only
// the stubs it is handed.
struct Refusal {
    const char* name;
    void (*setup)(HandoffServiceStub& svc, ClearModsStub& mods);
    const char* why;
};

// Each case spoils one answer and leaves the others at the stubs' defaults, which the
// accepted-record test shows to be enough for a match.
TEST(NetplayHandoff, FailuresAnswerWithTheirReason) {
    const Refusal cases[] = {
        {"refused with text",
         [](HandoffServiceStub& s, ClearModsStub&) {
             s.accept_answer = 3;
             s.refusal = "wrong lobby";
         },
         "wrong lobby"},
        {"refused without text", [](HandoffServiceStub& s, ClearModsStub&) { s.accept_answer = 1; },
         "the game refused the launch record"},
        {"unsettled with last_error",
         [](HandoffServiceStub& s, ClearModsStub&) {
             s.session_answer = 0;
             s.last_error = "host left";
         },
         "the game could not settle the match: host left"},
        {"settled but not valid",
         [](HandoffServiceStub& s, ClearModsStub&) {
             // session_answer keeps its good default here: a session whose valid is 0 is still
             // unsettled. The empty last_error must not leave a dangling ": " after the text.
             s.session.valid = 0;
             s.last_error = "";
         },
         "the game could not settle the match"},
        {"unsettled without last_error",
         [](HandoffServiceStub& s, ClearModsStub&) {
             s.session_answer = 0;
             s.drop_last_error();
         },
         "the game could not settle the match"},
        {"mods not cleared", [](HandoffServiceStub&, ClearModsStub& m) { m.answer = 0; },
         "the game's mods could not be cleared for the match"},
    };
    for (const Refusal& c : cases) {
        lt::TempDir dir;
        std::string record = dir.file("match.json");
        lt::write_file(record, "{\"match\":1}");
        HandoffServiceStub svc;
        ClearModsStub mods;
        c.setup(svc, mods);
        ZindelLauncherCGameDesc desc{};
        desc.netplay = &svc.ops;
        desc.mod_provider = &mods.table;
        LauncherSettings settings{};
        // A non-zero value, so that a launcher clearing the settings on a refusal would show in
        // the memcmp below.
        settings.volume = 55;
        LauncherSettings before = settings;
        Answer a = serve(record, &settings, &desc);
        EXPECT_EQ(a.result, LAUNCHER_RESULT_CLOSED) << c.name;
        EXPECT_FALSE(a.ok) << c.name;
        EXPECT_EQ(a.why, c.why) << c.name;
        // The reason must reach stderr with the same words as the status file, closed by a line
        // end.
        EXPECT_NE(a.err.find(std::string("netplay handoff: ") + c.why + "\n"), std::string::npos) << c.name;
        EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0) << c.name << ": settings untouched";
        // In the mods case the record is accepted and the session settles, so this also pins the
        // order: mods are cleared before begin is called.
        EXPECT_EQ(svc.begin_calls, 0) << c.name;
    }
}

TEST(NetplayHandoff, AcceptedRecordSettlesTheMatch) {
    lt::TempDir dir;
    std::string record = dir.file("match.json");
    lt::write_file(record, "{\"match\":2}");
    HandoffServiceStub svc;
    // A marker byte, looked for later in the settings to prove that the game's own data travels
    // with the session.
    svc.session.game_data[0] = 0xAB;
    ClearModsStub mods;
    ZindelLauncherCGameDesc desc{};
    desc.netplay = &svc.ops;
    desc.mod_provider = &mods.table;
    LauncherSettings settings{};
    // Starts with other text so that the content path written by the launcher can be told from a
    // buffer left alone.
    char out[64] = "old";
    Answer a = serve(record, &settings, &desc, "/games/k.nes", out, sizeof out);
    EXPECT_EQ(a.result, LAUNCHER_RESULT_PLAY);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(svc.record_seen, "{\"match\":2}");
    EXPECT_EQ(svc.begin_calls, 1);
    EXPECT_EQ(mods.content_seen, "/games/k.nes");
    EXPECT_STREQ(out, "/games/k.nes");
    // The settings carry the session as raw bytes, read back here through the struct's layout.
    // Slot 2 and session 7 are the stub's defaults, and the same pair must appear in the stderr
    // line.
    const NetplaySession* s = reinterpret_cast<const NetplaySession*>(settings.netplay_session);
    EXPECT_EQ(s->valid, 1);
    EXPECT_EQ(s->slot, 2);
    EXPECT_EQ(s->session_id, 7u);
    EXPECT_EQ(s->game_data[0], 0xAB);
    EXPECT_NE(a.err.find("netplay handoff: " + record + " -> session 7, slot 2\n"), std::string::npos) << a.err;
}

TEST(NetplayHandoff, RecordSizesAndPaths) {
    struct SizeCase {
        size_t size;
        bool accepted;
    };
    // The limit is 4 * 1024 * 1024 = 4194304 bytes, inclusive: one byte more is refused, and so is
    // an empty record, with the same text.
    const SizeCase sizes[] = {{0, false}, {1, true}, {4194304, true}, {4194305, false}};
    for (const SizeCase& c : sizes) {
        lt::TempDir dir;
        std::string record = dir.file("r");
        lt::write_file(record, std::string(c.size, 'x'));
        HandoffServiceStub svc;
        // No mod provider is set, and the sizes 1 and 4194304 are still accepted: a game without
        // one has nothing to clear.
        ZindelLauncherCGameDesc desc{};
        desc.netplay = &svc.ops;
        LauncherSettings settings{};
        Answer a = serve(record, &settings, &desc);
        EXPECT_EQ(a.ok, c.accepted) << c.size;
        if (c.accepted) {
            EXPECT_EQ(svc.record_seen.size(), c.size);
        } else
            EXPECT_EQ(a.why, "the launch record " + record + " is empty or too large") << c.size;
    }

    lt::TempDir dir;
    HandoffServiceStub svc;
    ZindelLauncherCGameDesc desc{};
    desc.netplay = &svc.ops;
    LauncherSettings settings{};
    std::string missing = dir.file("missing");
    // An unreadable record has its own text, apart from the empty one, and serve() still finds a
    // status file beside the missing name.
    EXPECT_EQ(serve(missing, &settings, &desc).why, "cannot read the launch record " + missing);

    // A path past 1,023 characters is refused whole, still answered beside it.
    std::string deep = dir.path();
    // Each round adds 101 characters, so the folder ends between 1030 and 1130 long. With "/r" the
    // record is past 1023 yet well below Linux's 4096, so the test can still create it.
    while (deep.size() < 1030) {
        deep += "/" + std::string(100, 'd');
        // One level per round, because mkdir does not create missing parents.
        mkdir(deep.c_str(), 0700);
    }
    std::string long_record = deep + "/r";
    lt::write_file(long_record, "x");
    Answer a = serve(long_record, &settings, &desc);
    EXPECT_EQ(a.why, "the launch record's path is longer than 1023 characters");
    // The same stub served the missing record, so this shows that neither of the two reached the
    // service.
    EXPECT_EQ(svc.record_seen, "");
}

TEST(NetplayHandoff, ThisGameWithoutServiceOrSettingsIsRefused) {
    const char* no_service = "this build of the game cannot start a match it did not negotiate itself; update the game";
    lt::TempDir dir;
    std::string record = dir.file("r");
    lt::write_file(record, "x");
    LauncherSettings settings{};
    ZindelLauncherCGameDesc bare{};
    // A null description and one without a netplay service get the same answer.
    EXPECT_EQ(serve(record, &settings, nullptr).why, no_service);
    EXPECT_EQ(serve(record, &settings, &bare).why, no_service);

    HandoffServiceStub svc;
    ZindelLauncherCGameDesc desc{};
    desc.netplay = &svc.ops;
    Answer a = serve(record, nullptr, &desc);
    EXPECT_EQ(a.result, LAUNCHER_RESULT_CLOSED);
    EXPECT_EQ(a.why, "the game handed over no settings record for the match");
    EXPECT_EQ(svc.record_seen, "") << "refused before the service saw it";

    char small[8];
    // The path has 25 characters and needs 26 bytes with its terminator; it is refused rather than
    // cut to the 8 available.
    a = serve(record, &settings, &desc, "/a/path/longer/than/eight", small, sizeof small);
    EXPECT_EQ(a.why, "the content path does not fit the game's buffer");
}

TEST(NetplayHandoff, ReasonIsEscapedIntoOneLine) {
    struct EscapeCase {
        const char* reason;
        const char* line;
    };
    // Control characters and DEL become a space, quotes and backslashes are escaped, and valid
    // UTF-8 passes through. Invalid bytes are replaced one by one with U+FFFD: C0 AF gives two, ED
    // A0 80 three. The DEL literal is split because a hex escape would otherwise swallow the "de"
    // of "del".
    const EscapeCase cases[] = {
        {"line\nfeed \"q\" back\\slash", "{\"ok\":false,\"why\":\"line feed \\\"q\\\" back\\\\slash\"}\n"},
        {"tab\there\x7f"
         "del",
         "{\"ok\":false,\"why\":\"tab here del\"}\n"},
        {"caf\xC3\xA9 ok", "{\"ok\":false,\"why\":\"caf\xC3\xA9 ok\"}\n"},
        {"bad \xC3 byte", "{\"ok\":false,\"why\":\"bad \xEF\xBF\xBD byte\"}\n"},
        {"overlong \xC0\xAF", "{\"ok\":false,\"why\":\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\"}\n"},
        {"surrogate \xED\xA0\x80", "{\"ok\":false,\"why\":\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}\n"},
    };
    for (const EscapeCase& c : cases) {
        std::string line = launcher_status_line(false, c.reason);
        EXPECT_EQ(line, c.line) << c.reason;
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    }
    // Success has no "why" member, so a null reason is allowed.
    EXPECT_EQ(launcher_status_line(true, nullptr), "{\"ok\":true}\n");
}

TEST(NetplayHandoff, EmptyVariableOpensTheWindowInstead) {
    lt::EnvVar env("ZINDEL_NETPLAY_LAUNCH", "");
    struct Probe {
        int opened = 0;
    } probe;
    LauncherWindowOps ops{};
    ops.ctx = &probe;
    ops.open = [](void* ctx, const char*, int32_t, int32_t) {
        ++static_cast<Probe*>(ctx)->opened;
        // A window that fails to open gives LAUNCHER_RESULT_UNAVAILABLE, which ends the run
        // without user input while the counter proves that the window was tried.
        return false;
    };
    ops.run = [](void*, LauncherModel*, const LauncherTheme*) -> int32_t { return 0; };
    EXPECT_EQ(launcher_run_with(&ops, nullptr, nullptr, nullptr, ".", nullptr, nullptr, 0),
              LAUNCHER_RESULT_UNAVAILABLE);
    EXPECT_EQ(probe.opened, 1);
}

}  // namespace
