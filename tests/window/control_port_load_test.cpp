// The control port under load, on the game build with the tests' own
// "counts" command: one client sends 1,000 requests in batches (pings, memory
// reads, the state, screenshots) or 20 screenshots in one write (answered in
// one frame, the game keeping its pace after them), and another
// user floods the port with connections beside thousands of idle ones of its
// own. Every request of the game's own client is answered, in order; every
// connection of the other user is closed unanswered; and the game's frame
// counter keeps up with the frame periods its pacing counted, both read from
// the game, never timed by the test. The periods in which the game was ready
// to run but had no processor (a busy machine's doing, read from the kernel's
// scheduler statistics) were not the game's to run: they are taken off the
// frames due.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/control_client.h"
#include "tests/support/other_user.h"
#include "tests/support/sanitizer.h"
#include "tests/window/game_window_rig.h"
#include "tests/window/other_clients.h"

using nlohmann::json;

namespace {

constexpr int kRequests = 1000;
constexpr int kBatch = 20;
constexpr double kFramePeriodNs = 1e9 / 60.0988;  // the demo's console frame
const char kCounts[] = R"({"cmd":"counts"})";

struct Sample {
    long frame;
    long periods;
    long long waited_ns;  // see waited_for_processor_ns
};

// How long the game's frame loop (its main thread and its emulation thread)
// has been ready to run and waiting for a processor, in nanoseconds: the
// second figure of each thread's scheduler statistics. 0 where the kernel
// keeps none.
long long waited_for_processor_ns(pid_t game) {
    long long total = 0;
    std::error_code ec;
    const std::string tasks = "/proc/" + std::to_string(game) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (task.path().filename() != std::to_string(game) && name != "nes-emulation") continue;
        long long running = 0, waiting = 0;
        if (std::ifstream(task.path() / "schedstat") >> running >> waiting) total += waiting;
    }
    return total;
}

// A sample from a counts reply, with the game's wait for a processor read now.
bool sample_of(const json& r, pid_t game, Sample* s) {
    if (!r.is_object() || !r.contains("periods")) return false;
    *s = {r["frame"].get<long>(), r["periods"].get<long>(), waited_for_processor_ns(game)};
    return true;
}

// The frame periods from a to b that were the game's to run: those it spent
// waiting for a processor are not.
long periods_due(const Sample& a, const Sample& b) {
    return b.periods - a.periods - static_cast<long>(static_cast<double>(b.waited_ns - a.waited_ns) / kFramePeriodNs);
}

// The most frames the game fell behind the frames due since the first sample.
long frames_behind(const std::vector<Sample>& samples) {
    long worst = 0;
    for (const Sample& x : samples)
        worst = std::max(worst, periods_due(samples.front(), x) - (x.frame - samples.front().frame));
    return worst;
}

// The longest stretch, in frame periods that were the game's, over which it
// ran no frame: a loop held up by the port shows as a long stretch, a slow
// build as short ones.
long longest_hold(const std::vector<Sample>& samples) {
    long longest = 0;
    size_t from = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].frame == samples[from].frame)
            longest = std::max(longest, periods_due(samples[from], samples[i]));
        else
            from = i;
    }
    return longest;
}

// Whether the frame rate is checked against the pacing: in the optimised
// build. Under the sanitizers the game's own frames may take longer than a
// period, so there only a loop held up for long counts.
constexpr bool kPacingChecked = !kt::kUnderSanitizer;

// Checks the samples of one run: in every build the loop was never held up
// for a second; in the optimised build it also kept the pace (the pacing
// makes up a lateness below a quarter second, 15 frames, and drops a longer
// one, so frames fall behind only when the loop was held up).
void expect_kept_running(std::vector<Sample> samples, const char* what) {
    ASSERT_GE(samples.size(), 2u);
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.periods < b.periods; });
    const long due = periods_due(samples.front(), samples.back());
    const long worst = frames_behind(samples);
    const long hold = longest_hold(samples);
    std::printf(
        "%s: %ld frame periods the game's, %ld frames run, at most %ld frames behind, held up for at most %ld\n", what,
        due, samples.back().frame - samples.front().frame, worst, hold);
    EXPECT_GE(samples.back().periods - samples.front().periods, 60) << "the run was too short to tell";
    EXPECT_GT(samples.back().frame, samples.front().frame) << "the game ran no frame " << what;
    EXPECT_LT(hold, 60) << "the game's loop was held up " << what;
    if (kPacingChecked) {
        EXPECT_LE(worst, 15 + due / 20) << "the game fell behind its frame rate " << what;
    }
}

std::string quoted(const std::string& text) { return json(text).dump(); }

std::string request_line(int i, const std::string& folder) {
    const std::string head = "{\"id\":" + std::to_string(i) + ",\"cmd\":";
    if (i % 50 == 0) return head + "\"state\"}";
    if (i % 100 == 7) return head + "\"screenshot\",\"path\":" + quoted(folder + "/shot.png") + "}";
    if (i % 2) return head + "\"read_ram\",\"addr\":" + std::to_string(i % 2048) + ",\"len\":16}";
    return head + "\"ping\"}";
}

// Sends the lines in one write and reads their replies, which must come in
// order, each ok; "" when they did, else what went wrong.
std::string ask_batch(kt::ControlClient& c, const std::vector<std::string>& lines, int first_id) {
    std::string batch;
    for (const std::string& line : lines) batch += line + "\n";
    if (!c.send_raw(batch)) return "the connection ended";
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string reply = c.read_line();
        const json r = json::parse(reply, nullptr, false);
        if (!r.is_object() || r["id"] != first_id + static_cast<int>(i) || r["ok"] != true)
            return "request " + std::to_string(first_id + i) + " answered \"" + reply.substr(0, 200) + "\"";
    }
    return "";
}

Sample counted(kt::ControlClient& c) {
    Sample s{};
    EXPECT_TRUE(sample_of(json::parse(c.request(kCounts), nullptr, false), c.pid(), &s)) << "no counts";
    return s;
}

}  // namespace

TEST(ControlPortLoad, AThousandRequestsInBatchesKeepThePace) {
    window_rig::Scratch s;
    kt::ControlClient game(KESTROVA_COUNTED_EXE, s.path());
    ASSERT_TRUE(game.start()) << game.why();
    const int one = 1;
    setsockopt(game.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<Sample> samples = {counted(game)};
    for (int start = 0; start < kRequests; start += kBatch) {
        std::vector<std::string> lines;
        for (int i = start; i < start + kBatch; ++i) lines.push_back(request_line(i, s.path()));
        const std::string problem = ask_batch(game, lines, start);
        ASSERT_EQ(problem, "") << "batch at " << start;
        samples.push_back(counted(game));
    }
    // A second of the game's frames more, asked for now and then.
    while (samples.back().periods < samples.front().periods + 60) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        samples.push_back(counted(game));
    }
    EXPECT_TRUE(window_rig::read_png(s.file("shot.png")).ok());
    expect_kept_running(samples, "under a thousand requests");
    EXPECT_EQ(game.quit(), 0) << game.err();
}

// Twenty screenshots of the window's picture in one write, between two pings:
// all are handled in the frame that reads them (the pings see one frame
// number), and the game keeps its pace from there on.
TEST(ControlPortLoad, ScreenshotsInOneWriteAreAnsweredInOneFrame) {
    window_rig::Scratch s;
    kt::ControlClient game(KESTROVA_COUNTED_EXE, s.path());
    ASSERT_TRUE(game.start()) << game.why();
    std::string batch = "{\"cmd\":\"ping\",\"id\":0}\n";
    for (int i = 1; i <= 20; ++i)
        batch += "{\"cmd\":\"screenshot\",\"id\":" + std::to_string(i) +
                 ",\"path\":" + quoted(s.file("shot-" + std::to_string(i % 4) + ".png")) + "}\n";
    batch += "{\"cmd\":\"ping\",\"id\":21}\n";
    ASSERT_TRUE(game.send_raw(batch));
    json replies[22];
    for (int i = 0; i <= 21; ++i) {
        replies[i] = json::parse(game.read_line(), nullptr, false);
        ASSERT_TRUE(replies[i].is_object()) << "no reply " << i;
        EXPECT_EQ(replies[i]["id"], i);
        EXPECT_EQ(replies[i]["ok"], true) << replies[i].dump();
    }
    EXPECT_EQ(replies[0]["frame"], replies[21]["frame"]) << "the screenshots were spread over frames";
    EXPECT_TRUE(window_rig::read_png(s.file("shot-3.png")).ok());
    std::vector<Sample> samples = {counted(game)};
    while (samples.back().periods < samples.front().periods + 60) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        samples.push_back(counted(game));
    }
    expect_kept_running(samples, "after the screenshots");
    EXPECT_EQ(game.quit(), 0) << game.err();
}

// Another user's flood of connections, with thousands of its idle ones open
// beside it, costs the game next to nothing: each poll takes at most one
// connection and asks the kernel for its one owner. The game's frames while
// the flood runs are set against the frame periods of that stretch; under the
// sanitizers, where the game may not keep the pace on its own, against its
// frames over as long a stretch without the flood.
TEST(ControlPortLoad, AnotherUsersFloodOfConnectionsCostsTheGameNoFrames) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    window_rig::Scratch s;
    kt::ControlClient game(KESTROVA_COUNTED_EXE, s.path());
    ASSERT_TRUE(game.start()) << game.why();
    // Without the flood: as many periods as the flood will take at least.
    const Sample quiet_from = counted(game);
    Sample quiet_to = quiet_from;
    while (quiet_to.periods < quiet_from.periods + 180) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        quiet_to = counted(game);
    }
    const Sample from = counted(game);
    game.disconnect();

    constexpr size_t kRefusals = 180;
    other_clients::Flood flood(other, game.port(), 256, 2000);
    ASSERT_TRUE(flood.started());
    ASSERT_TRUE(flood.running()) << "the flood did not start";
    // The flood runs until the game has refused that many of its connections
    // (said on stderr once a second).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kt::kWaitMs);
    while (other_clients::refusals_said(game.err()) < kRefusals && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const other_clients::Flood::Result flooded = flood.stop();
    ASSERT_TRUE(game.connect()) << game.why();
    const Sample to = counted(game);

    const size_t refused = other_clients::refusals_said(game.err());
    EXPECT_GE(refused, kRefusals) << "the flood did not reach the port";
    EXPECT_TRUE(flooded.ok);
    EXPECT_GT(flooded.connections, 0);
    EXPECT_EQ(flooded.answered, 0) << "another user's connection was answered";
    const long due = periods_due(from, to), run = to.frame - from.frame;
    const long quiet_due = periods_due(quiet_from, quiet_to), quiet_run = quiet_to.frame - quiet_from.frame;
    std::printf("flood: %zu connections refused; %ld frames in %ld periods the game's (without: %ld in %ld)\n", refused,
                run, due, quiet_run, quiet_due);
    EXPECT_GE(to.periods - from.periods, 60) << "the flood was too short to tell";
    if (kPacingChecked) {
        EXPECT_GE(run, due - (15 + due / 20)) << "the game fell behind its frame rate under the flood";
    } else {
        ASSERT_GT(quiet_due, 0);
        EXPECT_GE(static_cast<double>(run) / std::max(due, 1L),
                  0.5 * static_cast<double>(quiet_run) / static_cast<double>(quiet_due))
            << "the flood took half the game's frames";
    }
    EXPECT_EQ(game.quit(), 0) << game.err();
}
