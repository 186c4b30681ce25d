// The cheat parser as a table: the lines it accepts with the record they give,
// and the lines it refuses with their exact message.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host/cheats.h"
#include "tests/support/case_name.h"

namespace {

struct Accepted {
    const char* line;
    i32 kind;
    u16 first;
    u16 last;
    u8 value;
    u8 has_if;
    i32 if_op;
    u16 if_address;
    u8 if_value;
};

// The row's place, then the line's words: lines that differ only in blanks,
// signs and line ends have the same words.
template <class Row>
std::string row_name(const ::testing::TestParamInfo<Row>& i) {
    return "Row" + std::to_string(i.index) + "_" + kt::case_name(i.param.line);
}

void PrintTo(const Accepted& a, std::ostream* os) { *os << ::testing::PrintToString(std::string(a.line)); }

class CheatParseAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(CheatParseAccepted, GivesTheRecord) {
    const Accepted& a = GetParam();
    CheatCommand c;
    char msg[160] = "";
    ASSERT_TRUE(cheat_parse(a.line, &c, msg, sizeof msg)) << a.line << ": " << msg;
    EXPECT_EQ(c.kind, a.kind);
    EXPECT_EQ(c.first, a.first);
    EXPECT_EQ(c.last, a.last);
    EXPECT_EQ(c.value, a.value);
    EXPECT_EQ(c.has_if, a.has_if);
    EXPECT_EQ(c.if_op, a.if_op);
    EXPECT_EQ(c.if_address, a.if_address);
    EXPECT_EQ(c.if_value, a.if_value);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, CheatParseAccepted,
    ::testing::Values(Accepted{"hold $10 5", 1, 0x10, 0x10, 5, 0, 0, 0, 0},
                      Accepted{"HOLD 0x10 05", 1, 0x10, 0x10, 5, 0, 0, 0, 0},
                      Accepted{"  \thold 10 5 # keep lives", 1, 0x10, 0x10, 5, 0, 0, 0, 0},
                      Accepted{"hold 10 5\n", 1, 0x10, 0x10, 5, 0, 0, 0, 0},
                      Accepted{"hold 10 5\r\n", 1, 0x10, 0x10, 5, 0, 0, 0, 0},
                      Accepted{"poke 6000-dfff 00", 0, 0x6000, 0xDFFF, 0, 0, 0, 0, 0},
                      Accepted{"poke 8000 12", 0, 0x8000, 0x8000, 0x12, 0, 0, 0, 0},
                      Accepted{"poke 0-1fff ff", 0, 0, 0x1FFF, 0xFF, 0, 0, 0, 0},
                      Accepted{"Hold_Max 0300-0301 63 if 0040 == 01", 2, 0x300, 0x301, 0x63, 1, 0, 0x40, 1},
                      Accepted{"hold_min 300 10", 3, 0x300, 0x300, 0x10, 0, 0, 0, 0},
                      Accepted{"poke 10 01 if 20 & 80", 0, 0x10, 0x10, 1, 1, 6, 0x20, 0x80},
                      Accepted{"poke 10 01 IF 20 !& 80", 0, 0x10, 0x10, 1, 1, 7, 0x20, 0x80},
                      Accepted{"poke 10 01 if 20 != 3", 0, 0x10, 0x10, 1, 1, 1, 0x20, 3},
                      Accepted{"poke 10 01 if 20 <= 3", 0, 0x10, 0x10, 1, 1, 3, 0x20, 3},
                      Accepted{"poke 10 01 if 20 >= 3", 0, 0x10, 0x10, 1, 1, 5, 0x20, 3},
                      Accepted{"poke 10 01 if 20 < 3", 0, 0x10, 0x10, 1, 1, 2, 0x20, 3},
                      Accepted{"poke 10 01 if $FFFF>3", 0, 0x10, 0x10, 1, 1, 4, 0xFFFF, 3},
                      Accepted{"unhold 0304-0305", 4, 0x304, 0x305, 0, 0, 0, 0, 0},
                      Accepted{"unhold all", 5, 0, 0xFFFF, 0, 0, 0, 0, 0},
                      Accepted{"UNHOLD ALL # everything", 5, 0, 0xFFFF, 0, 0, 0, 0, 0}),
    row_name<Accepted>);
// clang-format on

struct Refused {
    const char* line;
    const char* message;
};

void PrintTo(const Refused& r, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(r.line)) << " -> " << r.message;
}

class CheatParseRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(CheatParseRefused, GivesTheMessage) {
    const Refused& r = GetParam();
    CheatCommand c;
    c.kind = 99;
    char msg[160] = "";
    EXPECT_FALSE(cheat_parse(r.line, &c, msg, sizeof msg)) << r.line;
    EXPECT_EQ(std::string(msg), r.message) << r.line;
    EXPECT_EQ(c.kind, 0) << "the record is cleared first";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CheatParseRefused,
    ::testing::Values(
        Refused{"", "unknown cheat command"}, Refused{"   ", "unknown cheat command"},
        Refused{"holdx 10 5", "unknown cheat command"}, Refused{"hol 10 5", "unknown cheat command"},
        Refused{"# comment", "unknown cheat command"}, Refused{"hold 10", "cheat: bad byte value"},
        Refused{"hold 10 100", "cheat: bad byte value"}, Refused{"hold 10 x", "cheat: bad byte value"},
        Refused{"hold 10 5 extra", "cheat: trailing text"}, Refused{"unhold all more", "cheat: trailing text"},
        Refused{"unhold 10 5", "cheat: trailing text"}, Refused{"hold", "cheat: bad address"},
        Refused{"hold 10000 5", "cheat: bad address"}, Refused{"hold $ 5", "cheat: bad address"},
        Refused{"hold 0xg 5", "cheat: bad address"}, Refused{"hold 20-10 5", "cheat: bad address range"},
        Refused{"hold 10- 5", "cheat: bad address range"}, Refused{"hold 10-10000 5", "cheat: bad address range"},
        Refused{"poke 1ff0-2010 00", "cheat: $1FF0-$2010 is not RAM ($0000-$1FFF, $6000-$DFFF)"},
        Refused{"poke e000 00", "cheat: $E000-$E000 is not RAM ($0000-$1FFF, $6000-$DFFF)"},
        Refused{"poke 5fff-6000 00", "cheat: $5FFF-$6000 is not RAM ($0000-$1FFF, $6000-$DFFF)"},
        Refused{"unhold dfff-e000", "cheat: $DFFF-$E000 is not RAM ($0000-$1FFF, $6000-$DFFF)"},
        Refused{"poke 10 1 if", "cheat: bad IF address"}, Refused{"poke 10 1 if 10000 == 1", "cheat: bad IF address"},
        Refused{"poke 10 1 if 20 = 1", "cheat: IF needs == != < <= > >= & !&"},
        Refused{"poke 10 1 if 20 ! 1", "cheat: IF needs == != < <= > >= & !&"},
        Refused{"poke 10 1 if 20 == 100", "cheat: bad IF byte"},
        Refused{"poke 10 1 if 20 == 1 x", "cheat: trailing text"},
        Refused{"poke 10 1 iff 20 == 1", "cheat: trailing text"}),
    row_name<Refused>);

TEST(CheatParse, NullMessageBufferIsAllowed) {
    CheatCommand c;
    EXPECT_FALSE(cheat_parse("nonsense", &c, nullptr, 0));
    EXPECT_TRUE(cheat_parse("poke 10 1", &c, nullptr, 0));
}

}  // namespace
