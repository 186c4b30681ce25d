// The session configuration text: writing with current and default values and
// the cut at the buffer's end, applying with every refusal and its message, the
// key table's limits, and the one-line escape, which must give back every text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "host/session_text.h"

namespace {

// Stands in for the host's settings: the setters write to it, the current formatters read from it,
// and clearing it shows whether an applied text really brought the values back.
std::map<std::string, std::string> values;
int applied;
int resets;

// Each key keeps its value in `values` under its own name; the formatter of a
// key escapes it, so a value may hold any text.
template <const char* Name>
void current(char* buffer, size_t size) {
    // Looking up a name that is absent creates an empty value, so a key that was never set is
    // written as empty text.
    cyc_session_escape(values[Name].c_str(), buffer, size);
}
template <const char* Name>
void fallback(char* buffer, size_t size) {
    std::snprintf(buffer, size, "default-%s", Name);
}
template <const char* Name>
bool set(const char* value) {
    // The one value that every setter rejects, used to reach the "cannot apply" message.
    if (std::strcmp(value, "refuse") == 0) return false;
    char text[CYC_SESSION_VALUE_CAP];
    cyc_session_unescape(value, text, sizeof text);
    values[Name] = text;
    return true;
}
void count_reset() { ++resets; }
void count_applied() { ++applied; }

// Named arrays are needed because a string literal cannot be a template argument; each name gives
// its own set of callbacks.
constexpr char kSpeed[] = "speed";
constexpr char kTitle[] = "title";

class SessionText : public testing::Test {
protected:
    void SetUp() override {
        cyc_session_clear();
        values.clear();
        applied = resets = 0;
        cyc_session_set_applied_callback(count_applied);
    }
    void TearDown() override { cyc_session_clear(); }
    // The order matters: speed comes first in the written text and is the first key reported when
    // both are absent.
    void register_both() {
        ASSERT_TRUE(cyc_session_register_key(kSpeed, fallback<kSpeed>, set<kSpeed>, count_reset));
        ASSERT_TRUE(cyc_session_register_key(kTitle, fallback<kTitle>, set<kTitle>, nullptr));
    }
    static std::string apply(const std::string& text, bool* ok) {
        // The filled-in text shows whether apply wrote a message; a success must leave it as it
        // is.
        char message[128] = "untouched";
        *ok = cyc_session_apply(text.c_str(), message, sizeof message);
        return message;
    }
};

TEST_F(SessionText, WithoutKeysTheFirstLineAloneApplies) {
    bool ok;
    apply("nes-session/1\n", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(applied, 1);
    char text[64];
    EXPECT_EQ(cyc_session_write(text, sizeof text), 14u);
    EXPECT_STREQ(text, "nes-session/1\n");
}

TEST_F(SessionText, ValuesWithSeparatorsAndLineBreaksComeBackExactly) {
    register_both();
    ASSERT_TRUE(cyc_session_set_current(kSpeed, current<kSpeed>));
    ASSERT_TRUE(cyc_session_set_current(kTitle, current<kTitle>));
    const std::map<std::string, std::string> sent = {
        {kSpeed, "a=b;c"},
        {kTitle, "two\nlines; with \\ and \\;\n"},
    };
    values = sent;
    char text[512];
    size_t n = cyc_session_write(text, sizeof text);
    ASSERT_EQ(n, std::strlen(text));
    // The first break ends the 13-character first line. Three breaks in all, one for that line and
    // one per key, prove that those inside the title were folded.
    EXPECT_EQ(std::string(text).find('\n'), 13u);
    EXPECT_EQ(std::count(text, text + n, '\n'), 3);
    // Emptied so that the values compared below can only come from the applied text.
    values.clear();
    bool ok;
    EXPECT_EQ(apply(text, &ok), "untouched");
    ASSERT_TRUE(ok);
    EXPECT_EQ(values, sent);
    EXPECT_EQ(applied, 1);
}

TEST_F(SessionText, DefaultsAreWrittenInRegistrationOrder) {
    register_both();
    ASSERT_TRUE(cyc_session_set_current(kSpeed, current<kSpeed>));
    values[kSpeed] = "3";
    char text[128];
    cyc_session_write(text, sizeof text);
    EXPECT_STREQ(text, "nes-session/1\nspeed=3\ntitle=default-title\n");
    // Title has no current formatter and falls back to its default in both texts, while speed's
    // current value of 3 is passed over here.
    cyc_session_write_defaults(text, sizeof text);
    EXPECT_STREQ(text, "nes-session/1\nspeed=default-speed\ntitle=default-title\n");
}

TEST_F(SessionText, ACutTextReportsTheLengthItNeeds) {
    register_both();
    const size_t first_key = std::strlen("speed=default-speed\n");
    struct Case {
        size_t size;
        size_t length;
        const char* text;
    };
    // The length returned runs to the end of the first line that did not fit, not of the whole
    // text. Each key line is 20 characters, so size 15 gives 14 + 20 = 34, and size 35 gives 54. A
    // caller that grows its buffer to the length plus one may have to do so more than once.
    const Case cases[] = {
        {14, 14, "nes-session/1"},
        {15, 14 + first_key, "nes-session/1\n"},
        {20, 14 + first_key, "nes-session/1\nspeed"},
        {14 + first_key + 1, 14 + first_key + std::strlen("title=default-title\n"),
         "nes-session/1\nspeed=default-speed\n"},
    };
    for (const Case& c : cases) {
        char text[128];
        // Filled with '#' so that a missing terminator would show up in the comparison.
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(cyc_session_write(text, c.size), c.length) << c.size;
        EXPECT_STREQ(text, c.text) << c.size;
    }
    EXPECT_EQ(cyc_session_write(nullptr, 10), 0u);
}

TEST_F(SessionText, ApplyRefusalsNameWhatWentWrong) {
    register_both();
    struct Case {
        const char* text;
        const char* message;
    };
    // The first line must match exactly, each further line needs '=', the whole key name must
    // match, and every registered key must be given. A missing key is named in the message.
    const Case cases[] = {
        {"nes-session/2\nspeed=1\ntitle=x\n", "not a nes-session/1 configuration"},
        {"speed=1\n", "not a nes-session/1 configuration"},
        {"nes-session/1\nspeed 1\n", "malformed line 'speed 1'"},
        {"nes-session/1\n=1\n", "unknown session key ''"},
        {"nes-session/1\nspeeds=1\n", "unknown session key 'speeds'"},
        {"nes-session/1\nspeed=refuse\ntitle=x\n", "cannot apply speed=refuse"},
        {"nes-session/1\ntitle=x\n", "host did not settle 'speed'"},
        {"nes-session/1\n", "host did not settle 'speed'"},
    };
    for (const Case& c : cases) {
        bool ok;
        EXPECT_EQ(apply(c.text, &ok), c.message) << c.text;
        EXPECT_FALSE(ok) << c.text;
    }
    // The applied callback must not run for any refused text, not even one where some keys had
    // already been set.
    EXPECT_EQ(applied, 0);

    bool ok;
    // Blank lines are skipped, keys may come in any order, only the first '=' splits the line, and
    // the last line needs no break.
    apply("nes-session/1\n\ntitle=a=b\nspeed=2", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(values[kTitle], "a=b");
    EXPECT_EQ(values[kSpeed], "2");
    EXPECT_FALSE(cyc_session_apply("nes-session/1\n", nullptr, 0));
}

TEST_F(SessionText, TheKeyTableRefusesBadNamesAndAThirteenthKey) {
    EXPECT_FALSE(cyc_session_register_key("", fallback<kSpeed>, set<kSpeed>, nullptr));
    EXPECT_FALSE(cyc_session_register_key(nullptr, fallback<kSpeed>, set<kSpeed>, nullptr));
    // 31 characters is the longest name accepted; this one is a single character over.
    EXPECT_FALSE(cyc_session_register_key(std::string(32, 'k').c_str(), fallback<kSpeed>, set<kSpeed>, nullptr));
    EXPECT_FALSE(cyc_session_register_key("k", nullptr, set<kSpeed>, nullptr));
    EXPECT_FALSE(cyc_session_register_key("k", fallback<kSpeed>, nullptr, nullptr));
    EXPECT_TRUE(cyc_session_register_key(std::string(31, 'k').c_str(), fallback<kSpeed>, set<kSpeed>, nullptr));
    // The 31-character name already holds one entry, so k1 to k11 fill the remaining ones.
    for (int i = 1; i < CYC_SESSION_KEY_MAX; ++i)
        ASSERT_TRUE(
            cyc_session_register_key(("k" + std::to_string(i)).c_str(), fallback<kSpeed>, set<kSpeed>, count_reset));
    EXPECT_FALSE(cyc_session_register_key("one-too-many", fallback<kSpeed>, set<kSpeed>, nullptr));
    // Registering a known name again replaces its callbacks and keeps its current formatter.
    ASSERT_TRUE(cyc_session_set_current("k1", current<kTitle>));
    values[kTitle] = "now";
    // Allowed although the table is full, because the name is already in it. It also replaces k1's
    // reset callback with none.
    EXPECT_TRUE(cyc_session_register_key("k1", fallback<kTitle>, set<kTitle>, nullptr));
    char text[1024];
    cyc_session_write(text, sizeof text);
    EXPECT_NE(std::string(text).find("\nk1=now\n"), std::string::npos);
    EXPECT_FALSE(cyc_session_set_current("k99", current<kTitle>));
    EXPECT_TRUE(cyc_session_has_key("k11"));
    EXPECT_FALSE(cyc_session_has_key("k12"));
    cyc_session_reset_all();
    // Two of the twelve keys have no reset callback, the 31-character name and the replaced k1,
    // which leaves 10 calls.
    EXPECT_EQ(resets, CYC_SESSION_KEY_MAX - 2);
}

TEST_F(SessionText, EscapingFoldsLinesAndGivesEveryTextBack) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    // A line break becomes ';' and a real ';' becomes '\;'. Backslashes are doubled only where
    // they stand directly before one of those two. When read back, an odd run before ';' means a
    // semicolon and an even run a line break: two give one backslash and a break, three give one
    // backslash and ';'.
    const Case cases[] = {
        {"two\nlines", "two;lines"},
        {"key=value, \\ path\\", "key=value, \\ path\\"},
        {"a;b", "a\\;b"},
        {"\\;", "\\\\\\;"},
        {"\\\n", "\\\\;"},
        {"\\\\\n;", "\\\\\\\\;\\;"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char escaped[64], back[64];
        cyc_session_escape(c.text, escaped, sizeof escaped);
        EXPECT_STREQ(escaped, c.escaped) << c.text;
        cyc_session_unescape(escaped, back, sizeof back);
        EXPECT_STREQ(back, c.text) << c.escaped;
    }
    char out[8] = "x";
    cyc_session_escape(nullptr, out, sizeof out);
    EXPECT_STREQ(out, "");
    cyc_session_escape("abcdefghij", out, sizeof out);
    EXPECT_STREQ(out, "abcdefg");
    // Escaped, this needs 8 characters and only 7 fit. The two-character '\;' is dropped whole, so
    // no lone backslash is left at the end.
    cyc_session_escape("abcdef;", out, sizeof out);
    EXPECT_STREQ(out, "abcdef");
    // The cut counts characters written, not read: "ab", the line break and "cdef" make 7.
    cyc_session_unescape("ab;cdefghij", out, sizeof out);
    EXPECT_STREQ(out, "ab\ncdef");
}

}  // namespace
