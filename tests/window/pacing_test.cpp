// The window's pacing on a stand-in clock: whole passes (one present per frame
// period, the in-between pictures and their phases, the catch-up after a late
// pass, VSync and the aligned present, the smoothed cost, a cut schedule handed
// on to the next pass), the pacing log line by line, and a real game run that
// writes it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/window/game_window_rig.h"
#include "tests/window/pacing_rig.h"
#include "window/emu_thread.h"
#include "window/pacing.h"

using namespace pacing_rig;

namespace {

struct PassRecord {
    size_t sleeps;  // sleeps recorded up to the end of the pass
    u64 deadline;   // frame deadline after the pass
    u64 end;        // counter after the pass
    bool pending;
};

struct Passes {
    u64 first_deadline;
    std::vector<PassRecord> passes;
};

Passes run_passes(Fake& f, const std::vector<PassScript>& passes) {
    Passes r{window_pacing.pacer.deadline, {}};
    i64 frame = 1;
    for (const PassScript& p : passes) {
        run_pass(f, frame++, p);
        r.passes.push_back({f.sleeps.size(), window_pacing.pacer.deadline, f.now, inbetween_schedule.pending != 0});
    }
    return r;
}

// A pass that presents early in its period: room for every picture.
PassScript quick() {
    PassScript p;
    p.work = ms_ticks(0.5);
    p.emu = ms_ticks(1);
    p.extras = 0;
    p.draw = ms_ticks(0.5);
    return p;
}

PassScript late_by(double ms) {
    PassScript p;
    p.work = ms_ticks(ms);
    return p;
}

std::vector<PassScript> repeat(const PassScript& p, int n) { return std::vector<PassScript>(n, p); }

void expect_phases(const Fake& f, std::vector<double> phases) {
    const std::vector<Present> ib = inbetweens(f);
    ASSERT_EQ(ib.size(), phases.size());
    for (size_t i = 0; i < phases.size(); ++i) EXPECT_NEAR(ib[i].phase, phases[i], 1e-3) << i;
}

bool near(u64 a, u64 b, u64 slack = 200) { return a > b ? a - b <= slack : b - a <= slack; }

}  // namespace

TEST(Pacing, WholePasses) {
    const u64 period240 = kFrequency / 240;
    struct Case {
        const char* name;
        i32 rate;
        bool emu_ok;
        std::vector<PassScript> passes;
        std::function<void(const Fake&, const Passes&)> check;
        u64 draw_cost = ms_ticks(0.5);
        u64 present_cost = ms_ticks(0.25);
    };
    PassScript vsync_quick = quick();
    vsync_quick.vsync = true;
    PassScript two_ms = quick();
    two_ms.work = ms_ticks(2);
    PassScript vsync_first = two_ms;
    vsync_first.vsync = true;
    PassScript absent = quick();
    absent.present = false;
    PassScript absent_vsync = absent;
    absent_vsync.vsync = true;

    // clang-format off
    const Case cases[] = {
        {"rate 0: one present per pass, paced to P, no thread", 0, true, repeat(PassScript{}, 5),
         [](const Fake& f, const Passes& r) {
             const std::vector<Present> m = mains(f);
             ASSERT_EQ(m.size(), 5u);
             EXPECT_TRUE(inbetweens(f).empty());
             for (size_t i = 1; i < m.size(); ++i) EXPECT_TRUE(near(m[i].at - m[i - 1].at, kP)) << i;
             for (size_t i = 0; i < r.passes.size(); ++i) {
                 EXPECT_EQ(r.passes[i].deadline, r.first_deadline + (i + 1) * kP) << i;
                 EXPECT_EQ(r.passes[i].sleeps, i + 1) << "one sleep per pass";
             }
             EXPECT_EQ(emu_handoff.thread, nullptr);
             EXPECT_EQ(f.frames, 5);
             EXPECT_EQ(f.frames_on_thread, 0);
         }},
        {"rate 240: three pictures near 1/4, 2/4, 3/4, no fourth", 240, false, {quick()},
         [&](const Fake& f, const Passes& r) {
             expect_phases(f, {0.25, 0.5, 0.75});
             EXPECT_EQ(inbetween_schedule.period, period240);
             for (const Present& p : inbetweens(f)) EXPECT_LT(p.at, r.first_deadline + kP);
         }},
        {"rate 180: two pictures", 180, false, {quick()},
         [](const Fake& f, const Passes&) { expect_phases(f, {1.0 / 3, 2.0 / 3}); }},
        {"rate 120: one picture", 120, false, {quick()}, [](const Fake& f, const Passes&) { expect_phases(f, {0.5}); }},
        {"0.3 s late: the deadline restarts from now", 0, false, {late_by(300), PassScript{}},
         [](const Fake& f, const Passes& r) {
             EXPECT_EQ(r.passes[0].sleeps, 0u);
             EXPECT_TRUE(near(r.passes[0].deadline, r.passes[0].end, 10));
             // The next pass is paced from there again.
             EXPECT_EQ(r.passes[1].deadline, r.passes[0].deadline + kP);
             EXPECT_EQ(r.passes[1].sleeps, 1u);
             EXPECT_EQ(r.passes[1].end, r.passes[1].deadline + 1);
             (void)f;
         }},
        {"0.1 s late: no waits until the backlog is made up", 0, false,
         [] {
             std::vector<PassScript> v = {late_by(100)};
             for (int i = 0; i < 13; ++i) v.push_back(PassScript{});
             return v;
         }(),
         [](const Fake&, const Passes& r) {
             // Passes of about 7 ms make up about 9.4 ms each: the eleventh waits again.
             for (size_t i = 0; i < r.passes.size(); ++i) {
                 EXPECT_EQ(r.passes[i].deadline, r.first_deadline + (i + 1) * kP) << i;
                 if (i < 10) {
                    EXPECT_EQ(r.passes[i].sleeps, 0u) << i;
                }
             }
             EXPECT_GT(r.passes.back().sleeps, 0u);
         }},
        {"aligned present: one period after the last, less 0.2 ms", 240, true, {two_ms, quick()},
         [&](const Fake& f, const Passes& r) {
             const std::vector<Present> m = mains(f);
             ASSERT_EQ(m.size(), 2u);
             EXPECT_TRUE(near(m[1].at, m[0].at + kP - kFrequency / 5000, 10));
             // Without VSync the pictures follow the main present.
             const std::vector<Present> ib = inbetweens(f);
             ASSERT_EQ(ib.size(), 6u);
             EXPECT_TRUE(near(ib[0].at, m[0].at + f.present_cost + period240 + f.draw_cost));
             (void)r;
         }},
        {"VSync: no aligned wait, the pictures from the deadline", 240, true, {vsync_first, vsync_quick},
         [&](const Fake& f, const Passes& r) {
             const std::vector<Present> m = mains(f);
             ASSERT_EQ(m.size(), 2u);
             const u64 ready = r.passes[0].deadline + quick().work + quick().emu + quick().draw;
             EXPECT_TRUE(near(m[1].at, ready));
             const std::vector<Present> ib = inbetweens(f);
             ASSERT_EQ(ib.size(), 6u);
             EXPECT_TRUE(near(ib[0].at, r.first_deadline + period240 + f.draw_cost));
         }},
        {"no VSync, nothing presented: no schedule", 240, true, {absent},
         [](const Fake& f, const Passes& r) {
             EXPECT_TRUE(f.presents.empty());
             EXPECT_FALSE(r.passes[0].pending);
         }},
        {"VSync, nothing presented: the schedule starts at the deadline", 240, true, {absent_vsync},
         [](const Fake& f, const Passes&) { expect_phases(f, {0.25, 0.5, 0.75}); }},
        {"the smoothed cost makes the dues earlier", 240, false, {quick()},
         [&](const Fake& f, const Passes&) {
             const std::vector<Present> m = mains(f), ib = inbetweens(f);
             ASSERT_EQ(ib.size(), 3u);
             const u64 start = m[0].at + f.present_cost;
             const u64 cost = f.draw_cost + f.present_cost;
             // Presents follow their draw; the first had no cost to go by.
             EXPECT_TRUE(near(ib[0].at - f.draw_cost, start + period240));
             EXPECT_TRUE(near(ib[1].at - f.draw_cost, start + 2 * period240 - cost));
             EXPECT_TRUE(near(ib[2].at - f.draw_cost, start + 3 * period240 - cost));
             EXPECT_TRUE(near(inbetween_schedule.cost, cost, 20));
         },
         ms_ticks(1), ms_ticks(0.5)},
        {"a cut schedule: the next frame is handed off while the rest is shown", 240, true,
         {PassScript{}, PassScript{}},
         [](const Fake& f, const Passes& r) {
             EXPECT_TRUE(r.passes[0].pending);
             // Two pictures of the first frame, its third beside the second
             // frame, two of the second frame.
             const std::vector<Present> ib = inbetweens(f);
             ASSERT_EQ(ib.size(), 5u);
             for (size_t i = 0; i < ib.size(); ++i) EXPECT_EQ(ib[i].handed_off, i == 2) << i;
             EXPECT_NEAR(ib[2].phase, 0.75, 1e-3);
             EXPECT_EQ(f.frames_on_thread, 1);
             EXPECT_GE(f.saw_presents, 3) << "the frame ran while the picture was shown";
             EXPECT_NE(emu_handoff.thread, nullptr);
             EXPECT_EQ(f.overlaps.load(), 0);
         }},
        {"a cut schedule without the thread: the rest is dropped", 240, false, {PassScript{}, PassScript{}},
         [](const Fake& f, const Passes& r) {
             EXPECT_TRUE(r.passes[0].pending);
             EXPECT_EQ(inbetweens(f).size(), 2u + 2u) << "two of the first frame, two of the second";
             EXPECT_EQ(f.frames_on_thread, 0);
             EXPECT_EQ(emu_handoff.thread, nullptr);
         }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fake f;
        f.draw_cost = c.draw_cost;
        f.present_cost = c.present_cost;
        f.wait_for_presents = 3;
        start(f, c.rate, c.emu_ok);
        const Passes r = run_passes(f, c.passes);
        c.check(f, r);
        finish();
    }
}

// Reviewed once: pass 1 presents 7 ms into its period, shows pictures 1 and 2
// and leaves 3 for later; pass 2 hands its frame off and shows picture 3
// meanwhile (on pass 1's line, as its emu+ib of 3.00 covers both), waits for
// its aligned present (pass 1's plus a period less 0.2 ms: work 6.80, the wait
// counted in draw+hold) and makes its pictures earlier by the cost learnt
// (+3.42); pass 3 is paused and shows the last frame's stamps.
TEST(Pacing, LogLines) {
    window_rig::Scratch s;
    const std::string path = s.file("pacing.log");
    setenv("CYC_PACING_LOG", path.c_str(), 1);
    Fake f;
    f.wait_for_presents = 3;
    start(f, 240, true);
    PassScript early, paused;
    early.work = ms_ticks(0.5);
    paused.paused = true;
    run_passes(f, {PassScript{}, early, paused});
    finish();
    unsetenv("CYC_PACING_LOG");
    const std::string expected =
        "\n1 frame: work 7.00 present 0.25 vsync 0 (late 2.00 emu+ib 3.00 extras 1.00 draw+hold 1.00) |"
        " [1 at +4.17 shown +4.92] [2 at +7.58 shown +8.33] [3 later] [3 at +11.75 shown +12.50]"
        "\n2 frame: work 6.80 present 0.25 vsync 0 (late 0.50 emu+ib 3.00 extras 1.00 draw+hold 2.30) |"
        " [1 at +3.42 shown +4.17] [2 at +7.58 shown +8.33] [3 later]"
        "\n3 frame: work 3.00 present 0.25 vsync 0 (late -16.17 emu+ib 3.00 extras 1.00 draw+hold 15.17) |";
    EXPECT_EQ(window_rig::read_text(path), expected);
}

TEST(Pacing, LogThatCannotBeWrittenIsSaidOnce) {
    window_rig::Scratch s;
    const std::string path = s.file("no such folder/pacing.log");
    setenv("CYC_PACING_LOG", path.c_str(), 1);
    Fake f;
    start(f, 240, false);
    testing::internal::CaptureStderr();
    run_passes(f, repeat(PassScript{}, 3));
    const std::string err = testing::internal::GetCapturedStderr();
    finish();
    unsetenv("CYC_PACING_LOG");
    EXPECT_EQ(err, "cannot write " + path + "\n");
    EXPECT_EQ(mains(f).size(), 3u) << "the run goes on without the log";
    EXPECT_FALSE(inbetweens(f).empty());
}

// The in-between entries of one pacing log line (what follows its "|"), read
// as the schedule writes them: pictures 1, 2, ... in order, each shown after
// it was due, at most three at 240 pictures a second; a picture cut at the
// deadline ("later") ends its pass's entries, and only that picture and the
// ones after it may follow (shown meanwhile by the next pass). How many there
// are depends on how early the pass ended, so a late pass may have none.
// "" when they are so, else what is wrong.
std::string inbetween_entries_fault(const std::string& tail) {
    constexpr double kPeriodMs = 1000.0 / 240.0;
    unsigned long next = 1;
    bool cut = false;
    for (size_t at = 0; at < tail.size();) {
        const size_t end = tail.find(']', at);
        if (tail.compare(at, 2, " [") != 0 || end == std::string::npos) return "no entry at " + std::to_string(at);
        const std::string entry = tail.substr(at + 2, end - at - 2);
        at = end + 1;
        unsigned long k = 0;
        double due = 0, shown = 0;
        // %n says how far the pattern matched: the whole entry, or not this form.
        const int whole = static_cast<int>(entry.size());
        int read = -1;
        std::sscanf(entry.c_str(), "%lu later%n", &k, &read);
        if (read == whole) {
            if (cut || k != next) return "[" + entry + "] out of order";
            cut = true;
            continue;
        }
        read = -1;
        std::sscanf(entry.c_str(), "%lu at %lf shown %lf%n", &k, &due, &shown, &read);
        if (read != whole) return "[" + entry + "] unreadable";
        if (k != next || k > 3) return "[" + entry + "] out of order";
        // Shown once drawn, after it was due; due no earlier than its place in
        // the period less the smoothed cost, which is at most half a period.
        if (shown < due || due < k * kPeriodMs - kPeriodMs / 2 - 0.01) return "[" + entry + "] out of time";
        ++next;
    }
    return "";
}

TEST(Pacing, InbetweenEntriesAsTheScheduleWritesThem) {
    struct Case {
        const char* tail;
        bool ok;
    };
    // clang-format off
    const Case cases[] = {
        {"", true},
        {" [1 at +4.17 shown +4.92] [2 at +7.58 shown +8.33] [3 later] [3 at +11.75 shown +12.50]", true},
        {" [1 later]", true},
        {" [1 later] [1 at +3.00 shown +3.10] [2 at +7.58 shown +8.33]", true},
        {" [2 at +7.58 shown +8.33]", false},                            // picture 1 missing
        {" [1 at +4.17 shown +4.92] [1 at +7.58 shown +8.33]", false},   // picture 1 twice
        {" [1 later] [2 at +7.58 shown +8.33]", false},                  // the cut picture skipped
        {" [1 later] [1 at +3.00 shown +3.10] [2 later]", false},        // cut twice
        {" [1 at +4.17 shown +4.92] [2 at +7.58 shown +8.33] [3 at +11.75 shown +12.50] [4 at +15.00 shown +15.10]",
         false},                                                         // a fourth does not fit
        {" [1 at +4.17 shown +4.00]", false},                            // shown before it was due
        {" [1 at +1.00 shown +1.20]", false},                            // due before its place less the cost
        {" [1 at +4.17]", false},
        {"[1 later]", false},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(inbetween_entries_fault(c.tail).empty(), c.ok) << c.tail;
}

// The game build itself: a line per presented frame, with the in-between
// entries its passes had time for. A pass that runs late has time for none,
// so how many there are depends on the machine's speed: only their form is
// checked, and one line for each of the run's frames.
TEST(Pacing, GameWritesItsLog) {
    using namespace window_rig;
    Scratch s;
    // Without VSync every pass presents, however late it runs.
    std::vector<std::string> args = window_args(s, "[Display]\nWindowScale = 1\nVSync = 0\n");
    args.insert(args.end(), {"--exit-after", "120", "--present-rate", "240"});
    const GameRun r = run_game(s, args, {{"CYC_PACING_LOG", s.file("pacing.log")}});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string log = read_text(s.file("pacing.log"));
    ASSERT_FALSE(log.empty());
    ASSERT_EQ(log[0], '\n');
    size_t lines = 0;
    long last = -1;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at + 1);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at + 1, end - at - 1);
        at = end;
        ++lines;
        long frame = -1;
        int head = -1;
        ASSERT_EQ(std::sscanf(line.c_str(),
                              "%ld frame: work %*f present %*f vsync %*d (late %*f emu+ib %*f extras %*f "
                              "draw+hold %*f) |%n",
                              &frame, &head),
                  1)
            << line;
        ASSERT_GT(head, 0) << line;
        EXPECT_EQ(inbetween_entries_fault(line.substr(static_cast<size_t>(head))), "") << line;
        EXPECT_GT(frame, last) << line;
        last = frame;
    }
    EXPECT_EQ(lines, 120u);
    EXPECT_EQ(last, 120);
}
