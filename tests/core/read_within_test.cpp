// The tests' bounded read of what a child writes (kt::read_within): a line or
// a whole text, an end with no line, a line with no final feed, the next line
// left for the next read, a FIFO whose writer opens it late, a writer that
// writes on past the quiet time, and one that hangs and one that never stops,
// each given up with what came said.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace {

// A pipe that holds `text`, its write end closed when `closed` (else left
// open in `*writer`: a writer that hangs).
int pipe_holding(const std::string& text, bool closed, int* writer) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    if (!text.empty() && write(ends[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) return -1;
    if (closed)
        close(ends[1]);
    else
        *writer = ends[1];
    return ends[0];
}

}  // namespace

// What a writer that has gone left is read whole, at once: to its end, or to
// its first line feed (the rest left for the next read).
TEST(ReadWithin, ReadsWhatAGoneWriterLeft) {
    struct Case {
        const char* name;
        const char* text;
        bool to_line;
        const char* heard;
        bool line;
        bool ended;
    };
    const Case cases[] = {
        {"nothing, to its end", "", false, "", false, true},
        {"nothing, a line", "", true, "", false, true},
        {"one byte, to its end", "x", false, "x", false, true},
        {"one byte, a line", "x", true, "x", false, true},
        {"no final line feed", "one two", true, "one two", false, true},
        {"a line feed alone", "\n", true, "", true, false},
        {"a text of lines, to its end", "one\ntwo\n", false, "one\ntwo\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = pipe_holding(c.text, true, nullptr);
        ASSERT_GE(fd, 0);
        const kt::Heard heard = kt::read_within(fd, c.to_line);
        close(fd);
        EXPECT_EQ(heard.text, c.heard);
        EXPECT_EQ(heard.line, c.line);
        EXPECT_EQ(heard.ended, c.ended);
        EXPECT_EQ(heard.given_up, "");
    }
    SCOPED_TRACE("lines one by one");
    const int fd = pipe_holding("one\ntwo\nthree", true, nullptr);
    ASSERT_GE(fd, 0);
    for (const char* line : {"one", "two"}) {
        const kt::Heard heard = kt::read_within(fd, true);
        EXPECT_EQ(heard.text, line);
        EXPECT_TRUE(heard.line);
    }
    const kt::Heard last = kt::read_within(fd, true);
    EXPECT_EQ(last.text, "three");
    EXPECT_TRUE(last.ended && !last.line);
    close(fd);
}

// A FIFO opened before any writer has: the read waits for the writer (it is
// no end of file), then reads its line and, once it has gone, the end.
TEST(ReadWithin, WaitsForAFifosWriter) {
    kt::ScratchDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::fflush(nullptr);
    const pid_t writer = kt::start_child();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // Late: once the reader waits (in poll, or ppoll: /proc says which
        // call a process is in), before any writer came.
        const std::string call = "/proc/" + std::to_string(getppid()) + "/syscall";
        for (int look = 0; look < 18000; ++look) {
            const std::string now = kt::read_text(call);
            if (now.rfind("7 ", 0) == 0 || now.rfind("271 ", 0) == 0) break;
            usleep(10000);
        }
        const int out = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        _exit(out >= 0 && write(out, "late\nrest", 9) == 9 ? 0 : 1);
    }
    const kt::Heard line = kt::read_within(fd, true);
    const kt::Heard rest = line.line ? kt::read_within(fd, false) : kt::Heard{};
    close(fd);
    EXPECT_EQ(kt::wait_exit_code(writer), 0);
    EXPECT_EQ(line.text, "late") << line.given_up;
    EXPECT_TRUE(line.line);
    EXPECT_EQ(rest.text, "rest") << rest.given_up;
    EXPECT_TRUE(rest.ended);
}

// A writer that writes on, a byte at a time, for longer than the wait's quiet
// time is followed to its line's end: the quiet time begins again with each
// byte.
TEST(ReadWithin, FollowsAWriterPastItsQuietTime) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t writer = kt::start_child();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(ends[0]);
        // 150 bytes 10 ms apart: three times the quiet time at the least.
        for (int i = 0; i < 150; ++i) {
            if (write(ends[1], "x", 1) != 1) _exit(1);
            usleep(10000);
        }
        _exit(write(ends[1], "\n", 1) == 1 ? 0 : 1);
    }
    close(ends[1]);
    const kt::Heard heard = kt::read_within(ends[0], true, {500, 600000});
    close(ends[0]);
    EXPECT_EQ(kt::wait_exit_code(writer), 0);
    EXPECT_EQ(heard.text, std::string(150, 'x')) << heard.given_up;
    EXPECT_TRUE(heard.line);
}

// A writer that hangs (its end held open, nothing more written) is given up
// once no byte came for the wait's quiet time, and one that never stops once
// the wait's whole time has passed; each says why, with what came.
TEST(ReadWithin, GivesUpOnAWriterThatHangsOrNeverStops) {
    const kt::ReadWait short_quiet = {300, 600000};
    for (const bool to_line : {true, false}) {
        SCOPED_TRACE(to_line ? "a line" : "to its end");
        int writer = -1;
        const int fd = pipe_holding("part of it", false, &writer);
        ASSERT_GE(fd, 0);
        const kt::Heard heard = kt::read_within(fd, to_line, short_quiet);
        close(fd);
        close(writer);
        EXPECT_EQ(heard.text, "part of it");
        EXPECT_FALSE(heard.line || heard.ended);
        EXPECT_EQ(heard.given_up.rfind("no byte came for ", 0), 0u) << heard.given_up;
        EXPECT_NE(heard.given_up.find("what came: \"part of it\""), std::string::npos) << heard.given_up;
    }
    SCOPED_TRACE("a writer that never stops");
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t writer = kt::start_child();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(ends[0]);
        for (;;) {
            if (write(ends[1], "x", 1) != 1) _exit(1);
            usleep(10000);
        }
    }
    close(ends[1]);
    const kt::Heard heard = kt::read_within(ends[0], true, {600000, 300});
    close(ends[0]);
    kill(writer, SIGKILL);  // not yet waited for
    kt::wait_exit_code(writer);
    EXPECT_FALSE(heard.line || heard.ended);
    EXPECT_EQ(heard.given_up.rfind("bytes still came after ", 0), 0u) << heard.given_up;
    EXPECT_NE(heard.given_up.find("what came: \"x"), std::string::npos) << heard.given_up;
}
