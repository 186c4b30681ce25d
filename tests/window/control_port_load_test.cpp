// The game build's control port under load, over loopback: eight clients of
// 1,000 requests each (pings, memory reads, the state, screenshots), sent in
// batches, while a client stalls with its replies unread, one sits idle and
// one floods the port with junk it reads the answers of. Every well-behaved
// request is answered, in order; the stalled and idle clients are dropped; and
// the game's frame counter keeps up with the frames its pacing made due,
// counted in frames from the state replies, never timed by the test. The
// periods in which the game was ready to run but had no processor (a busy
// machine's doing, read from the kernel's scheduler statistics) were not the
// game's to run: they are taken off the frames due.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/control_client.h"
#include "tests/window/game_window_rig.h"

using nlohmann::json;

namespace {

constexpr int kClients = 8;
constexpr int kRequests = 1000;
constexpr int kBatch = 20;
constexpr int kReplyLimitMs = kt::kWaitMs;        // a client may wait for a place before its first reply
constexpr double kFramePeriodNs = 1e9 / 60.0988;  // the demo's console frame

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

// A sample from a state reply, with the game's wait for a processor read now.
bool sample_of(const json& r, pid_t game, Sample* s) {
    if (!r.is_object() || !r.contains("frame_periods")) return false;
    *s = {r["frame"].get<long>(), r["frame_periods"].get<long>(), waited_for_processor_ns(game)};
    return true;
}

// The most frames the game fell behind the frames due since the first sample:
// the frame periods gone by less those it spent waiting for a processor.
long frames_behind(const std::vector<Sample>& samples) {
    const Sample& first = samples.front();
    long worst = 0;
    for (const Sample& x : samples) {
        const long not_its_own = static_cast<long>(static_cast<double>(x.waited_ns - first.waited_ns) / kFramePeriodNs);
        worst = std::max(worst, (x.periods - x.frame - not_its_own) - (first.periods - first.frame));
    }
    return worst;
}

// The longest stretch, in frame periods less those spent waiting for a
// processor, over which the game ran no frame: a loop held up by one client
// shows as a long stretch, a slow build as short ones.
long longest_hold(const std::vector<Sample>& samples) {
    long longest = 0;
    size_t from = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].frame == samples[from].frame) {
            const long waited =
                static_cast<long>(static_cast<double>(samples[i].waited_ns - samples[from].waited_ns) / kFramePeriodNs);
            longest = std::max(longest, samples[i].periods - samples[from].periods - waited);
        } else {
            from = i;
        }
    }
    return longest;
}

// Whether the frame rate is checked against the pacing: in the optimised
// build. Under the sanitizers the game's own frames may take longer than a
// period, so there only a loop held up for long counts.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPacingChecked = false;
#else
constexpr bool kPacingChecked = true;
#endif

// Checks the samples of one run: in every build the loop was never held up
// for a second; in the optimised build it also kept the pace.
void expect_kept_running(std::vector<Sample> samples, const char* what) {
    ASSERT_GE(samples.size(), 2u);
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.periods < b.periods; });
    const Sample& first = samples.front();
    const Sample& last = samples.back();
    const long due = last.periods - first.periods;
    const long worst = frames_behind(samples);
    const long hold = longest_hold(samples);
    std::printf(
        "%s: %ld frame periods (%.0f waiting for a processor), %ld frames run, at most %ld frames behind, "
        "held up for at most %ld periods\n",
        what, due, static_cast<double>(last.waited_ns - first.waited_ns) / kFramePeriodNs, last.frame - first.frame,
        worst, hold);
    EXPECT_GE(due, 60) << "the run was too short to tell";
    EXPECT_GT(last.frame, first.frame) << "the game ran no frame " << what;
    EXPECT_LT(hold, 60) << "the game's loop was held up " << what;
    if (kPacingChecked) {
        EXPECT_LE(worst, 15 + due / 20) << "the game fell behind its frame rate " << what;
    }
}

struct GoodClient {
    int index = 0;
    int answered = 0;  // replies with the expected id and ok
    std::string first_problem;
    std::vector<Sample> samples;
};

std::string quoted(const std::string& text) { return json(text).dump(); }

std::string request_line(int client, int i, const std::string& folder) {
    const int id = client * 10000 + i;
    const std::string head = "{\"id\":" + std::to_string(id) + ",\"cmd\":";
    if (i % 50 == 0) return head + "\"state\"}";
    if (i % 100 == 7)
        return head + "\"screenshot\",\"path\":" + quoted(folder + "/shot-" + std::to_string(client) + ".png") + "}";
    if (i % 2) return head + "\"read_ram\",\"addr\":" + std::to_string(i % 2048) + ",\"len\":16}";
    return head + "\"ping\"}";
}

// A client that is done keeps its place, asking for the state now and then,
// until `release`:
// the places of the idle client and the stalled one are the only ones that
// free up meanwhile.
void run_good_client(int port, pid_t game, const std::string& folder, const std::atomic<bool>* release, GoodClient* c) {
    const int fd = kt::loopback_connect(port);
    if (fd < 0) {
        c->first_problem = "no connection";
        return;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string pending;
    for (int start = 0; start < kRequests && c->first_problem.empty(); start += kBatch) {
        std::string batch;
        for (int i = start; i < start + kBatch; ++i) batch += request_line(c->index, i, folder) + "\n";
        size_t sent = 0;
        while (sent < batch.size()) {
            const ssize_t n = send(fd, batch.data() + sent, batch.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        if (sent < batch.size()) {
            c->first_problem = "the connection ended at request " + std::to_string(start);
            break;
        }
        for (int i = start; i < start + kBatch; ++i) {
            std::string line;
            if (!kt::read_line_from(fd, &pending, &line, kReplyLimitMs)) {
                c->first_problem = "no reply to request " + std::to_string(i);
                break;
            }
            const json r = json::parse(line, nullptr, false);
            if (!r.is_object() || r["id"] != c->index * 10000 + i || r["ok"] != true) {
                c->first_problem = "request " + std::to_string(i) + " answered " + line.substr(0, 200);
                break;
            }
            ++c->answered;
            Sample s;
            if (sample_of(r, game, &s)) c->samples.push_back(s);
        }
    }
    for (int i = 0; i < 300 && !release->load() && c->first_problem.empty(); ++i) {
        std::string line;
        const std::string ask = "{\"cmd\":\"state\",\"id\":" + std::to_string(c->index) + "}\n";
        if (send(fd, ask.data(), ask.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(ask.size()) ||
            !kt::read_line_from(fd, &pending, &line, kReplyLimitMs)) {
            c->first_problem = "dropped while it waited, asking for the state";
            break;
        }
        Sample s;
        if (sample_of(json::parse(line, nullptr, false), game, &s)) c->samples.push_back(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    close(fd);
}

// Junk as fast as the port takes it: words, long lines and pings; the answers
// are read so that the flood keeps its place.
void run_flood(int fd, const std::atomic<bool>* stop, size_t* sent_total) {
    std::string junk;
    unsigned seed = 12345;
    while (junk.size() < 64 * 1024) {
        seed = seed * 1103515245u + 12345u;
        const unsigned kind = seed >> 24;
        if (kind < 8)
            junk += "ping\n";
        else if (kind < 10)
            junk += std::string(10000, 'z') + "\n";
        else if (kind < 40)
            junk += "{\"cmd\":\"nosuch\",\"id\":" + std::to_string(seed % 1000) + "}\n";
        else
            junk += std::string(1, static_cast<char>('a' + seed % 26)) + (kind < 200 ? "" : " \n");
    }
    std::thread reader([&] {
        char chunk[65536];
        while (!stop->load()) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            if (recv(fd, chunk, sizeof chunk, 0) <= 0) break;
        }
    });
    size_t at = 0;
    while (!stop->load()) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = send(fd, junk.data() + at, junk.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) break;
        *sent_total += static_cast<size_t>(n);
        at = (at + static_cast<size_t>(n)) % junk.size();
    }
    reader.join();
}

// Memory reads of 4 KiB in bursts, never a reply read, until the port lets go.
void run_stalled(int fd, const std::atomic<bool>* stop, bool* dropped) {
    std::string burst;
    for (int i = 0; i < 10; ++i)
        burst += R"({"cmd":"read_ram","addr":0,"len":4096})"
                 "\n";
    while (!stop->load() && !*dropped) {
        const ssize_t n = send(fd, burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) *dropped = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Whether the connection ends (end of stream or reset) within limit_ms; what
// arrived before the end is read and thrown away.
bool ends_within(int fd, int limit_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    char chunk[65536];
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
    return false;
}

}  // namespace

TEST(ControlPortLoad, EightClientsAStalledOneAnIdleOneAndAFlood) {
    window_rig::Scratch s;
    kt::ControlClient game(KESTROVA_GAME_EXE, s.path());
    ASSERT_TRUE(game.start(false)) << game.why();
    const int port = game.port();

    // The troublemakers connect first and take their places before the others.
    const int flood = kt::loopback_connect(port);
    const int stalled = kt::loopback_connect(port, kt::kWaitMs, 4096);
    const int idle = kt::loopback_connect(port);
    ASSERT_GE(flood, 0);
    ASSERT_GE(stalled, 0);
    ASSERT_GE(idle, 0);
    std::atomic<bool> stop{false};
    size_t flood_bytes = 0;
    bool stalled_dropped = false;
    std::thread flood_thread(run_flood, flood, &stop, &flood_bytes);
    std::thread stalled_thread(run_stalled, stalled, &stop, &stalled_dropped);

    std::vector<GoodClient> good(kClients);
    std::vector<std::thread> threads;
    std::atomic<bool> release{false};
    for (int k = 0; k < kClients; ++k) {
        good[k].index = k + 1;
        threads.emplace_back(run_good_client, port, game.pid(), s.path(), &release, &good[k]);
    }
    // Clients wait for places while the idle one sits: it must go.
    const bool idle_dropped = ends_within(idle, kt::kWaitMs);
    release = true;
    for (std::thread& t : threads) t.join();
    stop = true;
    flood_thread.join();
    stalled_thread.join();
    if (!stalled_dropped) stalled_dropped = ends_within(stalled, kt::kWaitMs);
    close(flood);
    close(stalled);
    close(idle);

    std::vector<Sample> samples;
    for (const GoodClient& c : good) {
        EXPECT_EQ(c.answered, kRequests) << "client " << c.index << ": " << c.first_problem;
        samples.insert(samples.end(), c.samples.begin(), c.samples.end());
    }
    EXPECT_TRUE(stalled_dropped) << "the client that reads no reply kept its place";
    EXPECT_TRUE(idle_dropped) << "the idle client kept its place";
    EXPECT_GT(flood_bytes, 0u);

    // The frames run against the frames due, from the first state reply to the
    // last: the pacing makes up a lateness below a quarter second (15 frames)
    // and drops a longer one, so frames fall behind only when the loop was held
    // up, by the port or (not counted) by a machine that gave it no processor.
    std::printf("flood: %zu bytes\n", flood_bytes);
    expect_kept_running(samples, "under the load");

    ASSERT_EQ(game.connect(), true) << game.why();
    EXPECT_EQ(game.quit(), 0) << game.err();
    const std::string err = game.err();
    EXPECT_NE(err.find("[cyc tcp] client dropped: it sent no request"), std::string::npos) << err;
}

TEST(ControlPortLoad, ScreenshotsAsFastAsTheyAreAnswered) {
    window_rig::Scratch s;
    kt::ControlClient game(KESTROVA_GAME_EXE, s.path());
    ASSERT_TRUE(game.start(false)) << game.why();
    // 100 screenshot requests in one write.
    GoodClient shots;
    std::atomic<bool> done{false};
    std::thread shooter([&] {
        const int fd = kt::loopback_connect(game.port());
        if (fd < 0) {
            shots.first_problem = "no connection";
            done = true;
            return;
        }
        std::string pending;
        for (int round = 0; round < 1 && shots.first_problem.empty(); ++round) {
            std::string batch;
            for (int i = 0; i < 100; ++i)
                batch += "{\"cmd\":\"screenshot\",\"id\":" + std::to_string(round * 100 + i) +
                         ",\"path\":" + quoted(s.file("shot-" + std::to_string(i % 4) + ".png")) + "}\n";
            if (send(fd, batch.data(), batch.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(batch.size())) {
                shots.first_problem = "the connection ended";
                break;
            }
            for (int i = 0; i < 100; ++i) {
                std::string line;
                const json r =
                    kt::read_line_from(fd, &pending, &line, kReplyLimitMs) ? json::parse(line, nullptr, false) : json();
                if (!r.is_object() || r["id"] != round * 100 + i || r["ok"] != true) {
                    shots.first_problem = "screenshot " + std::to_string(round * 100 + i) + " answered " + line;
                    break;
                }
                ++shots.answered;
            }
        }
        close(fd);
        done = true;
    });
    // Another client reads the frame counter meanwhile.
    ASSERT_TRUE(game.connect()) << game.why();
    std::vector<Sample> samples;
    while (!done.load()) {
        Sample x;
        if (sample_of(json::parse(game.request(R"({"cmd":"state"})"), nullptr, false), game.pid(), &x))
            samples.push_back(x);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    shooter.join();
    EXPECT_EQ(shots.answered, 100) << shots.first_problem;
    EXPECT_TRUE(window_rig::read_png(s.file("shot-3.png")).ok());
    expect_kept_running(samples, "while taking screenshots");
    EXPECT_EQ(game.quit(), 0) << game.err();
}
