// The script line reader at its edges: what each file's bytes read as, line by
// line, through the stream every script reader opens; and a FIFO whose lines
// come in pieces.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "core/file_io.h"
#include "host/script_lines.h"
#include "tests/host/host_rig.h"

namespace {

// Each line as "N:TEXT", or "N: too long"; the end as nothing more.
std::vector<std::string> lines_of(FILE* f) {
    std::vector<std::string> got;
    ScriptLineReader r = script_lines_begin(f);
    for (ScriptLineRead read; (read = script_lines_next(&r)) != SCRIPT_LINE_END;) {
        const std::string number = std::to_string(r.number) + ":";
        got.push_back(read == SCRIPT_LINE_TOO_LONG ? number + " too long" : number + std::string(r.text, r.length));
        if (got.size() > 100) break;
    }
    return got;
}

}  // namespace

TEST(ScriptLines, EachFileReadsAsItsLines) {
    const std::string at_limit(SCRIPT_LINE_MAX, 'c'), over(SCRIPT_LINE_MAX + 1, 'c');
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", "", {}},
        {"one byte", "x", {"1:x"}},
        {"one line feed", "\n", {"1:"}},
        {"no final line feed", "0 A\n5 B", {"1:0 A", "2:5 B"}},
        {"a line at the limit", at_limit + "\n10 START\n", {"1:" + at_limit, "2:10 START"}},
        {"a line at the limit, the file's last", at_limit, {"1:" + at_limit}},
        // The rest of a long line is no line of its own; the next one is.
        {"one over", "#" + std::string(SCRIPT_LINE_MAX, 'c') + "10 START\n20 B\n", {"1: too long", "2:20 B"}},
        {"one over, the file's last", over, {"1: too long"}},
        {"CRLF at the limit", at_limit + "\r\n0 A\r\n", {"1:" + at_limit, "2:0 A"}},
        {"CRLF one over", over + "\r\n", {"1: too long"}},
        {"a carriage return before the file's end", "0 A\r", {"1:0 A"}},
        // Inside the line a carriage return is one of its characters.
        {"a carriage return inside", "0 A\rB\r\r\n", {"1:0 A\rB\r"}},
        {"a carriage return inside, one over", std::string(SCRIPT_LINE_MAX - 1, 'c') + "\rc\n", {"1: too long"}},
        // What follows a NUL byte is no text: a run of zero bytes is a blank line.
        {"a NUL ends the text", std::string("0 A\0", 4) + over + "\n5 B\n", {"1:0 A", "2:5 B"}},
        {"a run of zero bytes", std::string(100000, '\0') + "\n5 B", {"1:", "2:5 B"}},
        {"blank lines counted", "\n\n\n9 A\n", {"1:", "2:", "3:", "4:9 A"}},
    };
    host_rig::ScratchDir dir;
    const std::string path = dir.file("script.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_rig::write_bytes(path, std::vector<u8>(c.bytes.begin(), c.bytes.end()));
        bool missing = false;
        FILE* f = file_read_stream(path.c_str(), &missing);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(lines_of(f), c.lines);
        std::fclose(f);
    }
}

// A stream that gives its bytes as they come: a line is whole however its
// pieces arrive, and the end comes when the writer closes.
TEST(ScriptLines, AFifosLinesComeWholeFromTheirPieces) {
    host_rig::ScratchDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> pieces = {"0 ", "A\r", "\n", std::string(200, 'c'), std::string(100, 'c') + "\n5",
                                             " B"};
    // Both ends open before a byte is read: the reader then waits for the
    // writer's pieces, and meets the end only as the writer closes.
    const int in = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(in, 0);
    const int out = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(out, 0);
    ASSERT_EQ(fcntl(in, F_SETFL, 0), 0);
    FILE* f = fdopen(in, "r");
    ASSERT_NE(f, nullptr);
    std::thread writer([&] {
        for (const std::string& p : pieces)
            if (write(out, p.data(), p.size()) != static_cast<ssize_t>(p.size())) break;
        close(out);
    });
    EXPECT_EQ(lines_of(f), (std::vector<std::string>{"1:0 A", "2: too long", "3:5 B"}));
    writer.join();
    std::fclose(f);
}

TEST(ScriptLines, ALineTooLongIsSaidWithItsFileAndLine) {
    EXPECT_EQ(script_line_too_long_said("pad2.txt", 1), "pad2.txt:1: line longer than 255 characters");
    EXPECT_EQ(script_line_too_long_said("in\x1b[2J.txt", 12), "in\\x1b[2J.txt:12: line longer than 255 characters");
}
