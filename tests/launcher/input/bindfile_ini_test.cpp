// ini_set_value on the cases users' hand-edited files hold: matching without
// regard to case, commented keys, insertion before trailing blanks, appended
// sections, and the texts it refuses to write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "launcher/input/ini_file.h"
#include "tests/launcher/input/bindfile_rig.h"

namespace {

using bindfile::read_all;
using bindfile::ScratchDir;
using bindfile::write_all;

// Lines are written with "/" between them, as the cases were reviewed.
std::string lines(const std::string& slashed) {
    std::string out;
    size_t at = 0;
    while (true) {
        size_t slash = slashed.find('/', at);
        out += slashed.substr(at, slash == std::string::npos ? std::string::npos : slash - at) + "\n";
        if (slash == std::string::npos) return out;
        at = slash + 1;
    }
}

struct SetCase {
    const char* name;
    std::string before;  // raw file text ("" = empty file)
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(BindFileIni, SetValueCases) {
    const SetCase cases[] = {
        {"empty file", "", "S", "k", "v", lines("[S]/k = v")},
        {"case-blind section and key", lines("[s]/K=1"), "S", "k", "2", lines("[s]/k = 2")},
        {"live line before comment", lines("[S]/# k = 1/k=3"), "S", "k", "4", lines("[S]/# k = 1/k = 4")},
        {"commented key taken", lines("[S]/#k=1"), "S", "k", "4", lines("[S]/k = 4")},
        {"only one # stepped over", lines("[S]/##k=1/;k=2"), "S", "k", "4", lines("[S]/##k=1/;k=2/k = 4")},
        {"insert before trailing blanks", lines("[S]/a = 1///[T]"), "S", "b", "2", lines("[S]/a = 1/b = 2///[T]")},
        {"append after unterminated line", "[A]\nx = 1", "B", "y", "2", lines("[A]/x = 1//[B]/y = 2")},
        {"null value", lines("[S]"), "S", "k", nullptr, lines("[S]/k = ")},
        {"blanks inside brackets differ", lines("[ S ]/k=1"), "S", "k", "2", lines("[ S ]/k=1//[S]/k = 2")},
        {"indented header, text after bracket", lines("  [S] tail/k=1"), "S", "k", "2", lines("  [S] tail/k = 2")},
        {"first block only", lines("[S]/a=1/[T]/[S]/k=1"), "S", "k", "2", lines("[S]/a=1/k = 2/[T]/[S]/k=1")},
        {"CRLF comes back LF", "[S]\r\nk=1\r\nz=2\r\n", "S", "k", "2", lines("[S]/k = 2/z=2")},
        {"prefix key is another key", lines("[S]/ControlsP2=1"), "S", "Controls", "x",
         lines("[S]/ControlsP2=1/Controls = x")},
        {"empty body before next header", lines("[S]/[T]/t=1"), "S", "k", "v", lines("[S]/k = v/[T]/t=1")},
        {"only first live duplicate", lines("[S]/k=1/k=2"), "S", "k", "3", lines("[S]/k = 3/k=2")},
        {"blank-only last line", lines("[A]/  "), "B", "y", "2", lines("[A]/  //[B]/y = 2")},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string path = dir.file("config.ini");
        write_all(path, c.before);
        EXPECT_TRUE(ini_set_value(path.c_str(), c.section, c.key, c.value));
        EXPECT_EQ(read_all(path), c.after);
    }
}

TEST(BindFileIni, MissingFileIsCreated) {
    ScratchDir dir;
    std::string path = dir.file("new.ini");
    EXPECT_TRUE(ini_set_value(path.c_str(), "GamepadMap", "EnableGamepad1", "true"));
    EXPECT_EQ(read_all(path), lines("[GamepadMap]/EnableGamepad1 = true"));
}

// A line break would plant lines of the caller's choosing; an over-long text
// would be cut into some other key or section; "]" or "=" could never be found
// again. All are refused with the file left as it was.
TEST(BindFileIni, RefusedTextsWriteNothing) {
    const std::string long_value(800, 'v');
    const std::string long_section(96, 's');
    struct Refused {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"LF in value", "S", "k", "1\n[Evil]"},
        {"CR in value", "S", "k", "1\r"},
        {"LF in key", "S", "k\nx", "1"},
        {"LF in section", "S\nT", "k", "1"},
        {"value past 767 characters", "S", "k", long_value.c_str()},
        {"section past 95 characters", long_section.c_str(), "k", "1"},
        {"bracket in section", "S]x", "k", "1"},
        {"equals sign in key", "S", "k=x", "1"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string path = dir.file("config.ini");
        write_all(path, "[S]\nk = 0\n");
        EXPECT_FALSE(ini_set_value(path.c_str(), c.section, c.key, c.value));
        EXPECT_EQ(read_all(path), "[S]\nk = 0\n");
    }
    // The longest line that fits is written whole.
    ScratchDir dir;
    std::string path = dir.file("config.ini");
    std::string longest(767 - 4, 'v');
    EXPECT_TRUE(ini_set_value(path.c_str(), "S", "k", longest.c_str()));
    EXPECT_EQ(read_all(path), "[S]\nk = " + longest + "\n");
}

TEST(BindFileIni, ReadFileWhole) {
    ScratchDir dir;
    std::string path = dir.file("f.bin");
    write_all(path, std::string("a\0b\n", 4));
    size_t length = 99;
    char* text = binds_read_file(path.c_str(), &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::string(text, 5), std::string("a\0b\n\0", 5));
    std::free(text);
    length = 99;
    EXPECT_EQ(binds_read_file(dir.file("missing").c_str(), &length), nullptr);
    EXPECT_EQ(length, 0u);
}

}  // namespace
