// The event ring: wrapping, folding of repeats, the per-kind totals, suspension,
// the text dump's header, filter and detail texts, and the dump at process exit
// (written into what stands at its name, never through another user's link).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/event_ring.h"
#include "core/file_io.h"
#include "core/hw.h"
#include "core/text_escape.h"
#include "tests/support/child_start.h"
#include "tests/support/other_user.h"
#include "tests/support/scratch_dir.h"

namespace {

void fresh_ring() {
    cyc_event_ring_reset();
    cyc_event_ring.suspended = 0;
    cyc_hw.cycles = 0;
}

std::string dump_text(u32 first = 0, u32 last = 0xFFFFFFFFu) {
    FILE* f = std::tmpfile();
    cyc_event_ring_dump(f, first, last);
    std::string s;
    std::rewind(f);
    for (int ch; (ch = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(ch));
    std::fclose(f);
    return s;
}

// The record lines only (the dump minus its three header lines).
std::vector<std::string> record_lines(u32 first = 0, u32 last = 0xFFFFFFFFu) {
    std::vector<std::string> lines;
    std::string text = dump_text(first, last);
    size_t pos = 0;
    for (int skipped = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (skipped < 3)
            ++skipped;
        else
            lines.push_back(line);
    }
    return lines;
}

struct Ev {
    u32 frame;
    u16 kind;
    u16 a;
    u32 b;
};

}  // namespace

TEST(RingEvent, WrapsAfterCapacityKeepingTheNewest) {
    fresh_ring();
    const u64 n = u64{CYC_EVENT_CAPACITY} + 1;
    for (u64 i = 0; i < n; ++i) {
        cyc_hw.cycles = i;
        cyc_event_record(CYC_EV_FDS_WRITE, 0x4024, static_cast<u32>(i));
    }
    EXPECT_EQ(cyc_event_count(), n);
    EXPECT_EQ(cyc_event_window().oldest, 1u);
    EXPECT_EQ(cyc_event_window().capacity, CYC_EVENT_CAPACITY);
    EXPECT_EQ(cyc_event_total(CYC_EV_FDS_WRITE), n);

    CycEvent e{};
    EXPECT_FALSE(cyc_event_get(0, &e));
    EXPECT_FALSE(cyc_event_get(n, &e));
    ASSERT_TRUE(cyc_event_get(1, &e));
    EXPECT_EQ(e.b, 1u);
    ASSERT_TRUE(cyc_event_get(CYC_EVENT_CAPACITY, &e));
    EXPECT_EQ(e.cycle, u64{CYC_EVENT_CAPACITY});
    EXPECT_EQ(cyc_event_ring.records[0].b, CYC_EVENT_CAPACITY);

    // Frame 1 matches nothing, so only the header prints: it still covers the whole ring.
    EXPECT_EQ(dump_text(1, 1),
              "# cyc event ring: 1048577 events recorded, 1048576 held (oldest index 1), capacity 1048576\n"
              "# totals since power-on (repeats included): fds.write=1048577\n"
              "# index frame cycle kind detail [xN folded repeats]\n");
}

TEST(RingEvent, FoldsOnlyTheChattiestRepeats) {
    struct Case {
        const char* name;
        std::vector<Ev> events;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"three reads in a frame",
         {{0, 1, 0x4031, 0x55}, {0, 1, 0x4031, 0x55}, {0, 1, 0x4031, 0x55}},
         {"0 0 0 fds.read 4031 55 x3"}},
        {"reads across a frame boundary",
         {{0, 1, 0x4031, 0x55}, {0, 1, 0x4031, 0x55}, {1, 1, 0x4031, 0x55}},
         {"0 0 0 fds.read 4031 55 x2", "1 1 0 fds.read 4031 55"}},
        {"reads of different values",
         {{0, 1, 0x4031, 0x55}, {0, 1, 0x4031, 0x56}},
         {"0 0 0 fds.read 4031 55", "1 0 0 fds.read 4031 56"}},
        {"envelope gains keep the last",
         {{2, 22, 1, 10}, {2, 22, 1, 11}, {2, 22, 1, 12}},
         {"0 2 0 fds.env mod gain=12 x3"}},
        {"envelope of the other unit",
         {{2, 22, 1, 10}, {2, 22, 0, 10}},
         {"0 2 0 fds.env mod gain=10", "1 2 0 fds.env volume gain=10"}},
        {"interpreted RAM keeps the first PC",
         {{0, 20, 0x0300, 0x0300}, {0, 20, 0x0305, 0x0300}, {0, 20, 0x0307, 0x0300}},
         {"0 0 0 ram.interp pc=0300 chunk=0300 x3"}},
        {"interpreted RAM of another chunk",
         {{0, 20, 0x0300, 0x0300}, {0, 20, 0x0400, 0x0400}},
         {"0 0 0 ram.interp pc=0300 chunk=0300", "1 0 0 ram.interp pc=0400 chunk=0400"}},
        {"writes never fold",
         {{0, 2, 0x4024, 7}, {0, 2, 0x4024, 7}},
         {"0 0 0 fds.write 4024 07", "1 0 0 fds.write 4024 07"}},
        {"a different kind in between",
         {{0, 1, 0x4030, 0}, {0, 2, 0x4024, 0}, {0, 1, 0x4030, 0}},
         {"0 0 0 fds.read 4030 00", "1 0 0 fds.write 4024 00", "2 0 0 fds.read 4030 00"}},
    };
    for (const Case& c : cases) {
        fresh_ring();
        for (const Ev& e : c.events) {
            cyc_event_ring.frame = e.frame;
            cyc_event_record(e.kind, e.a, e.b);
        }
        EXPECT_EQ(record_lines(), c.lines) << c.name;
        // Folded or not, every event counts in the totals.
        u64 sum = 0;
        for (u16 k = 0; k < CYC_EV_KIND_COUNT; ++k) sum += cyc_event_total(k);
        EXPECT_EQ(sum, c.events.size()) << c.name;
    }
}

TEST(RingEvent, TotalsCountFoldedAndOverwrittenEvents) {
    fresh_ring();
    for (int i = 0; i < 5; ++i) cyc_event_record(CYC_EV_FDS_READ, 0x4031, 0);
    cyc_event_record(CYC_EV_STATE, 0, 0);
    EXPECT_EQ(cyc_event_count(), 2u);
    EXPECT_EQ(cyc_event_total(CYC_EV_FDS_READ), 5u);
    EXPECT_EQ(cyc_event_total(CYC_EV_STATE), 1u);
    EXPECT_EQ(cyc_event_total(CYC_EV_KIND_COUNT), 0u);
    std::string text = dump_text();
    EXPECT_NE(text.find("(repeats included): fds.read=5 state=1\n"), std::string::npos) << text;
}

TEST(RingEvent, FoldStopsAtTheLimitOfTheRepeatWord) {
    fresh_ring();
    cyc_event_record(CYC_EV_FDS_READ, 0x4031, 0);
    cyc_event_ring.records[0].extra = 0xFFFFFFFEu;
    cyc_event_record(CYC_EV_FDS_READ, 0x4031, 0);  // reaches the limit
    cyc_event_record(CYC_EV_FDS_READ, 0x4031, 0);  // starts a new record
    EXPECT_EQ(record_lines(),
              (std::vector<std::string>{"0 0 0 fds.read 4031 00 x4294967296", "1 0 0 fds.read 4031 00"}));
}

// clang-format off
TEST(RingEvent, ValueKindsCarryTheirValueAndNoRepeatSuffix) {
    fresh_ring();
    cyc_event_record_value(CYC_EV_STATE, 1, 40, 1234);
    cyc_event_record_value(CYC_EV_STATE, 1, 40, 1234);
    cyc_event_record_value(CYC_EV_MOD_CALL, 0xC000, 3, 0);
    EXPECT_EQ(record_lines(), (std::vector<std::string>{"0 0 0 state load frame=40 bytes=1234",
                                                        "1 0 0 state load frame=40 bytes=1234",
                                                        "2 0 0 mod.call routine=C000 calls=3 instructions=0"}));
}
// clang-format on

TEST(RingEvent, IgnoresUnknownKindsAndSuspendedRecording) {
    fresh_ring();
    cyc_event_record(CYC_EV_KIND_COUNT, 1, 2);
    cyc_event_record_value(CYC_EV_KIND_COUNT, 1, 2, 3);
    cyc_event_ring.suspended = 1;
    cyc_event_record(CYC_EV_FDS_READ, 0x4031, 0);
    cyc_event_record_value(CYC_EV_STATE, 0, 0, 1);
    cyc_event_ring.suspended = 0;
    EXPECT_EQ(cyc_event_count(), 0u);
    for (u16 k = 0; k <= CYC_EV_KIND_COUNT; ++k) EXPECT_EQ(cyc_event_total(k), 0u) << k;
    EXPECT_EQ(dump_text(),
              "# cyc event ring: 0 events recorded, 0 held (oldest index 0), capacity 1048576\n"
              "# totals since power-on (repeats included):\n"
              "# index frame cycle kind detail [xN folded repeats]\n");

    // A value for an unknown kind leaves the newest record alone.
    cyc_event_record_value(CYC_EV_STATE, 0, 0, 77);
    cyc_event_record_value(CYC_EV_KIND_COUNT + CYC_EV_STATE, 0, 0, 99);
    CycEvent e{};
    ASSERT_TRUE(cyc_event_get(0, &e));
    EXPECT_EQ(e.extra, 77u);
}

TEST(RingEvent, ResetForgetsHeldRecords) {
    fresh_ring();
    cyc_event_ring.frame = 9;
    cyc_event_record(CYC_EV_FDS_WRITE, 0x4025, 1);
    cyc_event_record(CYC_EV_FDS_WRITE, 0x4025, 2);
    cyc_event_ring_reset();
    EXPECT_EQ(cyc_event_ring.frame, 0u);
    EXPECT_EQ(cyc_event_total(CYC_EV_FDS_WRITE), 0u);
    CycEvent e{};
    EXPECT_FALSE(cyc_event_get(0, &e));
    // A fold must not reach back into a record from before the reset.
    cyc_event_record(CYC_EV_FDS_READ, 0x4031, 0);
    cyc_event_record(CYC_EV_FDS_READ, 0x4031, 0);
    EXPECT_EQ(record_lines(), (std::vector<std::string>{"0 0 0 fds.read 4031 00 x2"}));
}

TEST(RingEvent, DumpFiltersByFrameAndStampsCycles) {
    fresh_ring();
    for (u32 f = 0; f < 8; ++f) {
        cyc_event_ring.frame = f;
        cyc_hw.cycles = 1000 + f;
        cyc_event_record(CYC_EV_FDS_READY, 0, f);
    }
    EXPECT_EQ(record_lines(3, 5), (std::vector<std::string>{"3 3 1003 fds.ready pos=3", "4 4 1004 fds.ready pos=4",
                                                            "5 5 1005 fds.ready pos=5"}));
}

TEST(RingEvent, DetailTexts) {
    struct Case {
        u16 kind;
        u16 a;
        u32 b;
        u32 value;  // recorded with cyc_event_record_value when the kind carries one
        const char* detail;
    };
    const Case cases[] = {
        {0, 0x1234, 0xABCDEF01, 0, "addr=1234 value=ABCDEF01"},
        {3, 0, 3, 0, "timerdisk"},
        {3, 0, 0, 0, ""},
        {4, 0x4030, 1, 0, "4030 cleared=timer "},
        {4, 0x4030, 2, 0, "4030 cleared=disk"},
        {5, 0x3F, 0xA5000123, 0, "pos=291 wrote=A5 gap-end transfer irq crc stored"},
        {5, 0, 0x0F000010, 0, "pos=16 read=0F"},
        {6, 1, 0, 0, "off (end of side)"},
        {6, 0, 1, 0, "on"},
        {7, 0, 500, 0, "delay=500"},
        {9, 0, 65500, 0, "length=65500"},
        {10, 1, 0, 0, "side 0 inserted (power-on)"},
        {10, 2, 255, 0, "ejected (hle)"},
        {10, 0, 3, 0, "side 3 inserted"},
        {11, 1, 0x12345, 0, "bad acc=2345"},
        {11, 0, 0, 0, "good acc=0000"},
        {12, 7, 0x02000100, 9, "side=2 from=256 stored=9 changed=7"},
        {13, 0x0103, 3, 4096, "side=1 code=3 mark=3 length=4096"},
        {14, 7, 2, 131000, "saved (exit) sides=2 bytes=131000"},
        {14, 8, 1, 0, "FAILED (timeout) sides=1 bytes=0"},
        {14, 10, 1, 0, "FAILED (?) sides=1 bytes=0"},
        {15, 0, 2, 10, "save-file sides=2 bytes=10"},
        {15, 1, 2, 10, "ips-save sides=2 bytes=10"},
        {16, 0x8000, 4, 0, "pc=8000 view=4"},
        {17, 0x8000, 4, 0, "pc=8000 view=4"},
        {18, 0x0301, 4, 0, "store=0301 view=4"},
        {19, 0x8000, 4, 0, "pc=8000 view=4"},
        {20, 0x0305, 0x0300, 0, "pc=0305 chunk=0300"},
        {21, 5, 9, 0, "entries=9 validated=5"},
        {23, 3, 7, 0, "wave_steps=7 mod_steps=3"},
        {24, 0x0120, 0x5, 255, "id@0120 matches=5 drive=empty"},
        {24, 0x0120, 0x1F, 1, "id@0120 matches=1F drive=1"},
        {25, 0x0A09, 0x04030201, 0x08070605, "id=01 02 03 04 05 06 07 08 09 0A"},
        {26, 0x8010, 100, 50, "first=100 frames=50 load_frames=16 fast"},
        {26, 0x0010, 100, 50, "first=100 frames=50 load_frames=16"},
        {27, 1, 3, 0x1F, "config auto_swap=1 fast_load=1 id_check=001F"},
        {27, 2, 1, 0xA, "keep side=1 matches=A"},
        {27, 3, 0, 0xB, "swap side=0 matches=B"},
        {27, 4, 0xC, 2, "ambiguous matches=C drive=2"},
        {27, 5, 0, 1, "nomatch drive=1"},
        {27, 6, 1, 30, "wait put_back=1 poll_frames=30"},
        {27, 7, 1, 20, "eject side=1 hold=20"},
        {27, 8, 2, 1, "insert side=2 round=1"},
        {27, 9, 3, 4, "cancel side=3 step=4"},
        {27, 12, 5, 6, "code=12 value=5 length=6"},
        {28, 0xC123, 0x00030002, 7, "site=2 pc=C123 fired=7 handled=3"},
        {29, 0xC000, 2, 150, "routine=C000 calls=2 instructions=150"},
        {30, 0xC000, 3, 9, "routine=C000 jam instructions=9"},
        {30, 0xC000, 4, 9, "routine=C000 ? instructions=9"},
        {31, 2, 10, 0, "refused frame=10 bytes=0"},
        {31, 3, 10, 0, "? frame=10 bytes=0"},
        {32, 256, 2, 1, "width=256 mode=2 drawable=1"},
        {33, 0x0075, 0x00031204, 0, "hold_min addr=0075 old=12 new=04"},
        {33, 0x0075, 0x00041204, 0, "? addr=0075 old=12 new=04"},
        {34, 2, 17, 3600, "discontinuity segment=17 frame=3600"},
        {34, 6, 17, 3600, "? segment=17 frame=3600"},
    };
    for (const Case& c : cases) {
        fresh_ring();
        const bool value = (c.kind >= 12 && c.kind <= 15) || (c.kind >= 24 && c.kind <= 32) || c.kind == 34;
        if (value)
            cyc_event_record_value(c.kind, c.a, c.b, c.value);
        else
            cyc_event_record(c.kind, c.a, c.b);
        std::vector<std::string> lines = record_lines();
        ASSERT_EQ(lines.size(), 1u) << c.kind;
        EXPECT_EQ(lines[0], std::string("0 0 0 ") + cyc_event_kind_name(c.kind) + " " + c.detail) << "kind " << c.kind;
    }
    EXPECT_STREQ(cyc_event_kind_name(34), "replay");
    EXPECT_STREQ(cyc_event_kind_name(35), "?");
}

// The handler runs as the process exits; a forked child records and exits, and
// the parent reads what it left behind.
TEST(RingEvent, DumpsAtExitWhenTheEnvironmentNamesAFile) {
    kt::ScratchDir dir;
    const std::string path = dir.file("ring_exit_dump.txt");
    EXPECT_EXIT(
        {
            setenv("TARVIK_CYC_RING_DUMP", path.c_str(), 1);
            fresh_ring();
            cyc_event_ring_env();
            cyc_hw.cycles = 42;
            cyc_event_record_value(CYC_EV_REPLAY, 0, 1, 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string s;
    for (int ch; (ch = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(ch));
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(s,
              "# cyc event ring: 1 events recorded, 1 held (oldest index 0), capacity 1048576\n"
              "# totals since power-on (repeats included): replay=1\n"
              "# index frame cycle kind detail [xN folded repeats]\n"
              "0 0 42 replay open segment=1 frame=0\n");
}

namespace {

std::string text_of(const std::string& path) {
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        for (int ch; (ch = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(ch));
        std::fclose(f);
    }
    return s;
}

void write_text(const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text, f);
    std::fclose(f);
}

bool is_dump(const std::string& text) { return text.rfind("# cyc event ring: 1 events recorded", 0) == 0; }

// An earlier exit dump, known by its first line, and longer than the next.
const std::string kEarlierDump = "# cyc event ring: 7 events recorded (an earlier run)\n" + std::string(70000, 'T') + "\n";

// A process (of `user` when given) that records one event and exits normally
// with the exit dump named `path`; its standard error is `err`.
bool dump_in_child(const std::string& path, int err, const kt::OtherUser* user) {
    auto act = [&] {
        if (dup2(err, 2) < 0) return false;
        setenv("TARVIK_CYC_RING_DUMP", path.c_str(), 1);
        fresh_ring();
        cyc_event_ring_env();
        cyc_event_record_value(CYC_EV_REPLAY, 0, 1, 0);
        std::exit(0);
        return true;
    };
    std::fflush(nullptr);
    if (user) return kt::as_user(*user, act);
    const pid_t pid = kt::start_child();
    if (pid == 0) _exit(act() ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The same with what it says on stderr going to the file `said`.
bool dump_in_child(const std::string& path, const std::string& said, const kt::OtherUser* user) {
    const int err = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (err < 0) return false;
    const bool exited = dump_in_child(path, err, user);
    close(err);
    return exited;
}

// Where the exit dump goes when its name is: a FIFO that someone reads, a
// socket, the player's link to an earlier dump, a name in a folder the user
// may not write to that holds an earlier dump of the user's, a name in a
// missing folder, and another user's link in a folder anyone may add to. An
// earlier dump takes the new one in place; what is no file is written into,
// as opening the name for writing would; another user's link in a shared
// folder is not followed, nor is
// another user's file written into, and each refusal is said in one line
// naming the file and the reason (a socket, which takes nothing, among them);
// a missing folder passes quietly.
TEST(RingEvent, ExitDumpWritesIntoWhatStandsAtItsName) {
    kt::ScratchDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    kt::OtherUser other;
    std::string no_other;
    const bool have_other = kt::other_user(&other, &no_other);
    const std::string notes = dir.file("notes.txt"), said = dir.file("said.txt");
    struct Row {
        const char* what;
        bool needs_other;  // another user places a link, or writes the dump
        bool as_other;     // the dump written by that user, for whom root's rights do not open a folder
        bool refused;      // the dump is refused, and says so
        // Makes what stands at the name; the name.
        std::function<std::string()> make;
        // What the row's files hold afterwards.
        std::function<void(const std::string& name)> check;
    };
    int fifo_reader = -1;
    const Row rows[] = {
        {"a FIFO with a reader", false, false, false,
         [&] {
             const std::string name = dir.file("ring.fifo");
             EXPECT_EQ(mkfifo(name.c_str(), 0600), 0);
             fifo_reader = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             EXPECT_GE(fifo_reader, 0);
             return name;
         },
         [&](const std::string& name) {
             std::string got;
             char buffer[4096];
             for (ssize_t n; (n = read(fifo_reader, buffer, sizeof buffer)) > 0;)
                 got.append(buffer, static_cast<size_t>(n));
             close(fifo_reader);
             EXPECT_TRUE(is_dump(got)) << got;
             struct stat st;
             ASSERT_EQ(lstat(name.c_str(), &st), 0);
             EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
         }},
        {"the player's link to an earlier dump", false, false, false,
         [&] {
             write_text(notes, kEarlierDump.c_str());
             const std::string name = dir.file("ring-link.txt");
             EXPECT_EQ(symlink("notes.txt", name.c_str()), 0);
             return name;
         },
         [&](const std::string& name) {
             EXPECT_TRUE(is_dump(text_of(notes))) << text_of(notes);
             struct stat st;
             ASSERT_EQ(lstat(name.c_str(), &st), 0);
             EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
         }},
        {"the user's socket", false, false, true,
         [&] {
             // Bound through the folder's descriptor: the socket's whole path
             // may be longer than a socket's name may be.
             const std::string name = dir.file("ring.sock");
             const int folder = open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
             const std::string via = "/proc/self/fd/" + std::to_string(folder) + "/ring.sock";
             sockaddr_un at{};
             at.sun_family = AF_UNIX;
             std::snprintf(at.sun_path, sizeof at.sun_path, "%s", via.c_str());
             const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             EXPECT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
             close(s);
             close(folder);
             return name;
         },
         [&](const std::string& name) {
             EXPECT_NE(text_of(said).find(name + " is a socket, which cannot be opened as a file; nothing written"),
                       std::string::npos)
                 << text_of(said);
             struct stat st;
             ASSERT_EQ(lstat(name.c_str(), &st), 0);
             EXPECT_TRUE(S_ISSOCK(st.st_mode)) << "the socket was replaced";
         }},
        {"a name in a missing folder", false, false, false, [&] { return dir.file("missing/ring.txt"); },
         [&](const std::string&) {
             struct stat st;
             EXPECT_NE(stat(dir.file("missing").c_str(), &st), 0);
         }},
        {"the user's own earlier dump in a folder the user may not write to", true, true, false,
         [&] {
             const std::string folder = dir.file("closed"), name = folder + "/ring.txt";
             EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
             write_text(name, kEarlierDump.c_str());
             EXPECT_EQ(chown(name.c_str(), other.uid, other.gid), 0);
             return name;
         },
         [&](const std::string& name) { EXPECT_TRUE(is_dump(text_of(name))) << text_of(name); }},
        {"another user's writable file in a folder the user may not write to", true, true, true,
         [&] {
             const std::string folder = dir.file("closed2"), name = folder + "/ring.txt";
             EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
             write_text(name, "old\n");
             EXPECT_EQ(chmod(name.c_str(), 0666), 0);
             return name;
         },
         [&](const std::string& name) { EXPECT_EQ(text_of(name), "old\n") << "another user's file was written into"; }},
        {"another user's link in a folder anyone may add to", true, false, true,
         [&] {
             write_text(notes, "my notes\n");
             const std::string shared = dir.file("shared"), name = shared + "/ring.txt";
             EXPECT_TRUE(kt::make_shared_folder(shared));
             EXPECT_TRUE(kt::as_user(other, [&] { return symlink(notes.c_str(), name.c_str()) == 0; }));
             return name;
         },
         [&](const std::string& name) {
             EXPECT_EQ(text_of(notes), "my notes\n");
             struct stat st;
             ASSERT_EQ(lstat(name.c_str(), &st), 0);
             EXPECT_TRUE(S_ISLNK(st.st_mode));
             EXPECT_EQ(st.st_uid, other.uid);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needs_other && !have_other) continue;
        const std::string name = row.make();
        write_text(said, "");
        ASSERT_EQ(chmod(said.c_str(), 0666), 0);
        ASSERT_TRUE(dump_in_child(name, said, row.as_other ? &other : nullptr));
        const std::string told = text_of(said);
        if (row.refused) {
            const std::string head = "[cyc ring] exit dump not written to " + name + ": ";
            EXPECT_EQ(told.rfind(head, 0), 0u) << told;
            EXPECT_GT(told.size(), head.size() + 1) << "no reason given: " << told;
            EXPECT_EQ(told.find('\n'), told.size() - 1) << "not one line: " << told;
        } else {
            EXPECT_EQ(told, "") << "the exit dump says nothing";
        }
        row.check(name);
    }
    if (!have_other) GTEST_SKIP() << no_other;
}

// "/dev/stderr" and "/dev/stdout" lead through the process's own links to
// its descriptors: the exit dump and an output opened there reach a pipe that
// is not the player's to open again (one root made and gave the ordinary
// player as its standard error and output, as `runuser -u player ... | cat`
// and supervisors do), written through the player's own descriptors.
TEST(RingEvent, ExitDumpToStandardErrorReachesAPipeGivenToThePlayer) {
    for (kt::PlayerKind kind : {kt::PlayerKind::Root, kt::PlayerKind::User}) {
        SCOPED_TRACE(kt::player_name(kind));
        kt::Player player;
        std::string why;
        if (!kt::player_for(kind, &player, &why)) {
            std::printf("%s player not played: %s\n", kt::player_name(kind), why.c_str());
            continue;
        }
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        struct stat st;
        ASSERT_EQ(fstat(ends[1], &st), 0);
        ASSERT_EQ(st.st_mode & 0777, 0600u) << "the pipe is open to others";
        const kt::ChildOutcome r = kt::as_player(player, "", [&] {
            if (dup2(ends[1], 2) < 0 || dup2(ends[1], 1) < 0) return std::string("no standard error");
            close(ends[0]);
            fresh_ring();
            cyc_event_record_value(CYC_EV_REPLAY, 0, 1, 0);
            cyc_event_ring_write_dump("/dev/stderr");
            char said[256] = "";
            const int out = file_create_out("/dev/stdout", said, sizeof said);
            if (out < 0) return std::string("/dev/stdout not opened: ") + said;
            const bool written = write(out, "output\n", 7) == 7;
            return std::string(close(out) == 0 && written ? "" : "output not written");
        });
        close(ends[1]);
        std::string got;
        char buffer[4096];
        for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
        close(ends[0]);
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(is_dump(got)) << got;
        EXPECT_EQ(got.find("exit dump not written"), std::string::npos) << got;
        EXPECT_EQ(got.size() > 7 ? got.substr(got.size() - 7) : got, "output\n") << got;
        // A pipe whose reader has gone takes nothing, and the player's
        // process is not ended for it: nothing is said.
        ASSERT_EQ(pipe(ends), 0);
        close(ends[0]);
        const kt::ChildOutcome gone = kt::as_player(player, "", [&] {
            if (dup2(ends[1], 2) < 0) return std::string("no standard error");
            fresh_ring();
            cyc_event_record_value(CYC_EV_REPLAY, 0, 1, 0);
            cyc_event_ring_write_dump("/dev/stderr");
            return std::string("ended");
        });
        close(ends[1]);
        EXPECT_EQ(gone.out, "ended") << "the dump into a pipe no one reads ended the process";
    }
}

// The exit dump takes the place of nothing anyone keeps: where a file stands
// at its name, only an empty one or an earlier dump (its first line begins as
// every dump's does) takes it, every byte of it new. Any other file (one byte,
// a first line only near the dump's, the dump's words second or past a space,
// a save's bytes) keeps every byte, and the run, which exits as it would, says
// so in one line naming the file (escaped, as every outside name is) and the
// reason.
TEST(RingEvent, ExitDumpTakesThePlaceOfNoFileAnyoneKeeps) {
    kt::ScratchDir dir;
    const std::string said = dir.file("said.txt");
    struct Row {
        const char* what;
        std::string old;  // what stands at the name
        bool taken;
    };
    const Row rows[] = {
        {"an empty file", "", true},
        {"an earlier dump, longer", kEarlierDump, true},
        {"an earlier dump of its first words alone", "# cyc event ring: ", true},
        {"one byte", "#", false},
        {"the first line short of the dump's words", "# cyc event ring:", false},
        {"the first line near the dump's", "# cyc event rings: 1\n", false},
        {"the dump's words after a space", " # cyc event ring: 1\n", false},
        {"the dump's line second", "notes\n# cyc event ring: 1\n", false},
        {"a save", std::string(8192, '\x5A'), false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every name is odd, so that the line shows it escaped.
        const std::string name = dir.file("r\x01ng" + std::to_string(n++) + ".txt");
        write_text(name, "");
        if (!row.old.empty()) {
            FILE* f = std::fopen(name.c_str(), "w");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(std::fwrite(row.old.data(), 1, row.old.size(), f), row.old.size());
            std::fclose(f);
        }
        ASSERT_TRUE(dump_in_child(name, said, nullptr)) << "the exit code was not the run's own";
        const std::string now = text_of(name), told = text_of(said);
        if (row.taken) {
            EXPECT_TRUE(is_dump(now)) << now.substr(0, 80);
            EXPECT_EQ(now.find('T'), std::string::npos) << "the earlier dump's tail is left";
            EXPECT_EQ(told, "");
        } else {
            EXPECT_EQ(now, row.old) << "the file was written";
            EXPECT_EQ(told, "[cyc ring] exit dump not written to " + text_escaped(name.c_str()) + ": " + text_escaped(name.c_str()) +
                                " is a file that is neither empty nor an earlier exit dump; left as it is\n");
        }
    }
}

}  // namespace
