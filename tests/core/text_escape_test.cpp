// Outside text shown in messages: control bytes and bytes of no whole UTF-8
// character are written out as \xNN, everything else passes as it is.
#include <gtest/gtest.h>

#include <string>

#include "core/text_escape.h"

TEST(TextEscape, ControlBytesAreWrittenOut) {
    struct Case {
        std::string in, out;
    };
    // clang-format off
    const Case cases[] = {
        {"Volume = 40", "Volume = 40"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"\x1b[2J\r\n\t", "\\x1b[2J\\x0d\\x0a\\x09"},
        {"del\x7f", "del\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae"},  // 2, 3, 4 bytes
        {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},      // U+009B, a C1 control
        {"\xc2\xa0", "\xc2\xa0"},                 // U+00A0, the first past the C1 controls
        {"\x9b" "31m", "\\x9b31m"},               // a C1 byte on its own
        {"\xc0\xaf", "\\xc0\\xaf"},               // an overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},      // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"end \xe2\x82", "end \\xe2\\x82"},       // cut short
        {"\xff\xfe", "\\xff\\xfe"},
        {std::string("a\0b", 3), "a\\x00b"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(text_escaped(c.in.data(), c.in.size()), c.out) << c.out;
    EXPECT_EQ(text_escaped("\x1b"), "\\x1b");
    EXPECT_EQ(text_escaped(nullptr), "");
}
