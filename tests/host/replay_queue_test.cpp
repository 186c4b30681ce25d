// The bounded queue between the frame-running thread and the replay writer:
// records that wrap around the ring's end arrive whole and in order, a producer
// is refused (never blocked) when the ring is full or a write is too large, and
// a record the writer cannot carry out sets the file error.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "host/replay.h"
#include "tests/host/host_rig.h"
#include "tests/host/replay_rig.h"

namespace {

std::vector<u8> open_payload(const std::string& segment, const std::string& config, const std::string& header) {
    std::vector<u8> p(REPLAY_OPEN_PAYLOAD, 0);
    std::memcpy(p.data(), segment.c_str(), segment.size());
    std::memcpy(p.data() + REPLAY_PATH_FIELD, config.c_str(), config.size());
    std::memcpy(p.data() + 3 * REPLAY_PATH_FIELD, header.c_str(), header.size());
    return p;
}

std::vector<u8> pattern(size_t size, u32 seed) {
    std::vector<u8> v(size);
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        v[i] = static_cast<u8>(seed >> 16);
    }
    return v;
}

// Waits (1 ms naps, for at least kt::kWaitMs) until the writer has taken
// everything queued so far, or has failed.
bool drained(ReplayWriterQueue* q) {
    for (int i = 0; i < kt::kWaitMs; ++i) {
        if (q->consumer.load() == q->published.load() || q->error.load() != REPLAY_QUEUE_OK) return true;
        timespec ts{0, 1000000};
        nanosleep(&ts, nullptr);
    }
    return false;
}

struct Queue {
    ReplayWriterQueue* q = replay_queue_new();
    ~Queue() { replay_queue_free(q); }
};

TEST(ReplayQueue, RecordsAcrossTheRingEndArriveWholeAndInOrder) {
    host_rig::ScratchDir dir;
    Queue queue;
    ReplayWriterQueue* q = queue.q;
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(replay_writer_start(q));
    // The thread's name is cut to the 15 characters the system keeps.
    bool named = false;
    for (const std::string& task : replay_rig::files("/proc/self/task"))
        named = named || replay_rig::read_text("/proc/self/task/" + task + "/comm") == "cyc-replay-writ\n";
    EXPECT_TRUE(named);
    const std::string segment = dir.file("s.cycreplay");
    std::vector<u8> open = open_payload(segment, "", "HEAD\n");
    ASSERT_TRUE(replay_queue_push(q, REPLAY_RECORD_OPEN_SEGMENT, open.data(), open.size()));
    std::string expected = "HEAD\n";
    // Three rounds of 6 MiB in odd-sized records: the ring's end falls inside
    // some record's head or payload.
    for (u32 round = 0; round < 3; ++round) {
        for (u32 i = 0; i < 6; ++i) {
            std::vector<u8> a = pattern(700001 + i, round * 16 + i);
            std::vector<u8> b = pattern(348573, round * 16 + i + 100);
            ASSERT_TRUE(replay_queue_push(q, REPLAY_RECORD_APPEND, a.data(), a.size(), b.data(), b.size()));
            expected.append(a.begin(), a.end());
            expected.append(b.begin(), b.end());
        }
        ASSERT_TRUE(drained(q));
    }
    ASSERT_TRUE(replay_queue_push(q, REPLAY_RECORD_CLOSE, nullptr, 0));
    replay_writer_stop(q);
    EXPECT_EQ(q->error.load(), REPLAY_QUEUE_OK);
    std::vector<u8> written = host_rig::read_bytes(segment);
    EXPECT_TRUE(std::string(written.begin(), written.end()) == expected);
    EXPECT_LT(q->peak, REPLAY_QUEUE_BYTES);
}

TEST(ReplayQueue, ProducerIsRefusedNotBlocked) {
    const struct {
        const char* name;
        size_t record;  // payload bytes of each push
        bool stop_first;
        i32 error;
    } cases[] = {
        {"full ring", 1 << 20, false, REPLAY_QUEUE_FULL},
        {"record over the limit", REPLAY_RECORD_MAX - 7, false, REPLAY_QUEUE_INVALID},
        {"stopped", 16, true, REPLAY_QUEUE_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Queue queue;
        ReplayWriterQueue* q = queue.q;
        if (c.stop_first) q->stop.store(1);
        std::vector<u8> payload(c.record, 0x55);
        size_t accepted = 0;
        while (replay_queue_push(q, REPLAY_RECORD_APPEND, payload.data(), payload.size())) accepted += c.record + 8;
        EXPECT_LT(accepted, REPLAY_QUEUE_BYTES);
        EXPECT_EQ(q->error.load(), c.error);
        // Nothing gets in after a refusal, however small.
        EXPECT_FALSE(replay_queue_push(q, REPLAY_RECORD_CLOSE, nullptr, 0));
    }
}

TEST(ReplayQueue, WriterFailuresSetTheFileError) {
    host_rig::ScratchDir dir;
    const std::string segment = dir.file("s.cycreplay");
    const std::vector<u8> good_open = open_payload(segment, dir.file("missing.ini"), "H\n");
    const std::vector<u8> short_open(100, 0);
    const std::string missing = dir.file("none/s.cycreplay");
    std::vector<u8> checkpoint(REPLAY_PATH_FIELD + 4, 0);
    std::memcpy(checkpoint.data(), missing.c_str(), missing.size());
    const std::string gone = dir.file("never-there");
    const struct {
        const char* name;
        bool open_first;
        u32 type;
        std::vector<u8> payload;
        i32 error;
    } cases[] = {
        {"text without an open segment", false, REPLAY_RECORD_APPEND, {'x'}, REPLAY_QUEUE_FILE},
        {"unknown record type", true, 9, {}, REPLAY_QUEUE_FILE},
        {"open record of the wrong size", false, REPLAY_RECORD_OPEN_SEGMENT, short_open, REPLAY_QUEUE_FILE},
        {"checkpoint into a missing folder", true, REPLAY_RECORD_CHECKPOINT, checkpoint, REPLAY_QUEUE_FILE},
        {"delete of a missing file", true, REPLAY_RECORD_DELETE, std::vector<u8>(gone.begin(), gone.end()),
         REPLAY_QUEUE_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Queue queue;
        ReplayWriterQueue* q = queue.q;
        ASSERT_TRUE(replay_writer_start(q));
        if (c.open_first) {
            ASSERT_TRUE(replay_queue_push(q, REPLAY_RECORD_OPEN_SEGMENT, good_open.data(), good_open.size()));
        }
        ASSERT_TRUE(replay_queue_push(q, c.type, c.payload.data(), c.payload.size()));
        ASSERT_TRUE(drained(q));
        replay_writer_stop(q);
        EXPECT_EQ(q->error.load(), c.error);
        if (c.open_first) {
            EXPECT_FALSE(host_rig::exists(segment + ".config.ini"));
        }
    }
}

}  // namespace

namespace {

// The writer thread's voluntary context switches so far, -1 when not found.
long writer_switches() {
    for (const std::string& task : replay_rig::files("/proc/self/task")) {
        const std::string dir = "/proc/self/task/" + task;
        if (replay_rig::read_text(dir + "/comm") != "cyc-replay-writ\n") continue;
        const std::string status = replay_rig::read_text(dir + "/status");
        const size_t at = status.find("voluntary_ctxt_switches:");
        if (at == std::string::npos) return -1;
        return std::stol(status.substr(at + std::strlen("voluntary_ctxt_switches:")));
    }
    return -1;
}

}  // namespace

// With nothing queued the writer sleeps until a record or the stop arrives:
// over half a second idle it wakes a handful of times at most (a writer that
// polled every few milliseconds would switch a hundred times), and it still
// takes the next record and the stop at once.
TEST(ReplayQueue, IdleWriterWaitsForWork) {
    host_rig::ScratchDir dir;
    Queue queue;
    ReplayWriterQueue* q = queue.q;
    ASSERT_TRUE(replay_writer_start(q));
    const long before = writer_switches();
    ASSERT_GE(before, 0);
    timespec half{0, 500000000};
    nanosleep(&half, nullptr);
    EXPECT_LE(writer_switches() - before, 5);
    const std::string segment = dir.file("s.cycreplay");
    std::vector<u8> open = open_payload(segment, "", "HEAD\n");
    ASSERT_TRUE(replay_queue_push(q, REPLAY_RECORD_OPEN_SEGMENT, open.data(), open.size()));
    ASSERT_TRUE(drained(q));
    EXPECT_EQ(q->consumer.load(), q->published.load());
    replay_writer_stop(q);
    EXPECT_EQ(q->error.load(), REPLAY_QUEUE_OK);
    EXPECT_EQ(replay_rig::read_text(segment), "HEAD\n");
}
