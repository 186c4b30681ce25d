// The known-failures list: which rows parse, at which alignments they count,
// and how a verdict reads against them.
#include <gtest/gtest.h>

#include "tests/host/testrom_known.h"

namespace {

TEST(TestRomKnown, RowsAndTheirAlignments) {
    struct Case {
        const char* row;
        unsigned mask;  // 0: refused
    };
    const Case cases[] = {
        {"a.nes\tall\twhy", 0xF}, {"a.nes\t0\twhy", 0x1},  {"a.nes\t0,2,3\twhy", 0xD}, {"a.nes\t3,1\twhy", 0xA},
        {"a.nes\twhy", 0},  // the old two-field form
        {"a.nes\t4\twhy", 0},     {"a.nes\t0,,1\twhy", 0}, {"a.nes\t0,\twhy", 0},      {"a.nes\t1,1\twhy", 0},
        {"a.nes\t\twhy", 0},      {"a.nes\tall\t", 0},     {"\tall\twhy", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        auto known = kt::parse_known_failures(std::string("# comment\n\n") + c.row + "\n", &errors);
        if (c.mask == 0) {
            EXPECT_TRUE(known.empty()) << c.row;
            ASSERT_EQ(errors.size(), 1u) << c.row;
            EXPECT_EQ(errors[0].rfind("line 3 ", 0), 0u) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty()) << c.row;
            ASSERT_EQ(known.count("a.nes"), 1u) << c.row;
            EXPECT_EQ(known["a.nes"].alignments, c.mask) << c.row;
            EXPECT_EQ(known["a.nes"].reason, "why");
        }
    }
    std::vector<std::string> errors;
    auto twice = kt::parse_known_failures("a.nes\t0\tone\r\na.nes\t1\ttwo\n", &errors);
    EXPECT_EQ(twice["a.nes"].reason, "one");
    EXPECT_EQ(errors.size(), 1u);
}

TEST(TestRomKnown, VerdictAgainstTheList) {
    auto known = kt::parse_known_failures("a.nes\t2,3\tslow flag\n", nullptr);
    struct Case {
        const char* path;
        unsigned alignment;
        bool passed;
        bool regression, is_known, now_passes;
    };
    const Case cases[] = {
        {"a.nes", 2, false, false, true, false},
        {"a.nes", 0, false, true, false, false},  // listed, but not at this alignment
        {"a.nes", 3, true, false, false, true},
        {"a.nes", 1, true, false, false, false},
        {"b.nes", 2, false, true, false, false},
        {"b.nes", 2, true, false, false, false},
    };
    for (const Case& c : cases) {
        kt::KnownVerdict v = kt::judge_verdict(known, c.path, c.alignment, c.passed);
        EXPECT_EQ(v.regression, c.regression) << c.path << " at " << c.alignment;
        EXPECT_EQ(v.known, c.is_known) << c.path << " at " << c.alignment;
        EXPECT_EQ(v.now_passes, c.now_passes) << c.path << " at " << c.alignment;
    }
    EXPECT_EQ(kt::judge_verdict(known, "a.nes", 2, false).note, "  (known: slow flag)");
    EXPECT_EQ(kt::judge_verdict(known, "a.nes", 3, true).note,
              "  (listed as a known failure at alignment 3: remove it there)");
}

}  // namespace
