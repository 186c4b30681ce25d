// The menu engine against a recording host: the pages and entries a small row
// table makes, scripted input sequences and what they leave behind, value texts,
// value steps at the ends of the 32-bit range and texts cut at whole characters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "menu/runtime_menu.h"
#include "tests/menu/menu_fake.h"

namespace {

// Drives the menu engine through a recording host and compares the state it leaves. A shared row
// table becomes pages and nested sub-pages; the scripts feed it key by key and then check
// position, breadcrumb, value, toast and the host's log. Smaller menus of one or two rows test
// stepping, value texts and cutting. The host holds the values and answers what is disabled,
// unknown or refused, so it must outlive the menu that points at it. Reordering the shared rows
// shifts the indexes used by the scripts, the locations and the confirmation.
const char* const NUMBER_LABELS[] = {"Ten", "Twenty", "Thirty"};
// Stored values for the labels above, by the same index. None of them is 0, so a host with no
// value for the row shows "?".
const i32 NUMBER_VALUES[] = {10, 20, 30};

// Row index 9 ("p.quit") asks for a second press; see make_menu.
const RuntimeMenuItem ROWS[] = {
    {"a.null", nullptr, "Null page", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"a.empty", "", "Empty page", "Steps by one", RUNTIME_MENU_RANGE, 0, 10, 0, nullptr, 0, nullptr},
    {"a.settings", "Settings", "Named", nullptr, RUNTIME_MENU_CHOICE, 0, 0, 1, NUMBER_LABELS, 3, NUMBER_VALUES},
    {"x.hidden", "/hidden", "Hidden", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"x.double", "a//b", "Double", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"x.trailing", "a/", "Trailing", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"p.top", "Video", "Top", nullptr, RUNTIME_MENU_ACTION, 0, 0, 0, nullptr, 0, nullptr},
    {"p.sub1", "Video/Advanced", "Sub one", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"p.letters", "VideoX", "Name", nullptr, RUNTIME_MENU_TEXT, 0, 0, 0, nullptr, 0, nullptr},
    {"p.quit", "Video", "Quit", nullptr, RUNTIME_MENU_ACTION, 0, 0, 0, nullptr, 0, nullptr},
    {"p.sub2", "Video/Advanced", "Sub two", nullptr, RUNTIME_MENU_RANGE, 0, 5, 1, nullptr, 0, nullptr},
    {"d.bottom", "Deep/l1/l2/l3/l4/l5/l6/l7/l8/l9", "Bottom", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0,
     nullptr},
};
constexpr u64 ROW_COUNT = sizeof ROWS / sizeof ROWS[0];

// A menu over ROWS whose "p.quit" row asks "Really?" before it runs; the
// confirmation array is handed over as the standard catalogue does.
RuntimeMenu* make_menu(menu_fake::Host* host, u32 flags = 0) {
    RuntimeMenuDesc d = menu_fake::desc(host, ROWS, ROW_COUNT, flags);
    RuntimeMenu* m = runtime_menu_create(&d);
    if (!m) return nullptr;
    // Zero-filled, so rows without a text have a null entry and run at once. The array comes from
    // the heap because the menu takes it over; the tests do not free it themselves.
    m->confirm_texts = static_cast<const char**>(std::calloc(ROW_COUNT, sizeof(const char*)));
    m->confirm_texts[9] = "Really?";
    return m;
}

std::vector<std::string> page_names(const RuntimeMenu* m) {
    std::vector<std::string> out;
    for (u64 p = 0; p < m->page_count; ++p) out.push_back(m->pages[p]);
    return out;
}

// The labels (rows) or names (sub-page entries, in brackets) of the current location.
std::vector<std::string> entries(const RuntimeMenu* m) {
    std::vector<std::string> out;
    for (u64 i = 0; i < runtime_menu_row_count(m); ++i) {
        char name[96];
        const RuntimeMenuItem* item = runtime_menu_row_item(m, i, name, sizeof name);
        // A null item marks a sub-page entry, whose name was written into the buffer; the brackets
        // keep it apart from a row with the same text.
        out.push_back(item ? std::string(item->label) : "[" + std::string(name) + "]");
    }
    return out;
}

TEST(MenuEngine, PagesAndEntriesFollowThePaths) {
    menu_fake::Host host;
    RuntimeMenu* m = make_menu(&host);
    ASSERT_NE(m, nullptr);
    // Pages stand in the order their first row appears. A null or empty page goes to "Settings",
    // shared with the row that names it, and the three paths with an empty part, "/hidden", "a//b"
    // and "a/", yield no page.
    EXPECT_EQ(page_names(m), (std::vector<std::string>{"Settings", "Video", "VideoX", "Deep"}));

    struct Location {
        u64 page;
        std::vector<u64> path;  // sub-page entries to enter, by row
        std::vector<std::string> entries;
    };
    // The row numbers in a path are entries of the location reached so far. On "Video" entry 1 is
    // "Advanced", which is listed once, at the place of its first row, and gathers both of its
    // rows although others lie between them in the table. On "Deep", 0 and 0 lead through l1 to
    // l2, which shows l3.
    const Location locations[] = {
        {0, {}, {"Null page", "Empty page", "Named"}},
        {1, {}, {"Top", "[Advanced]", "Quit"}},
        {1, {1}, {"Sub one", "Sub two"}},
        {2, {}, {"Name"}},
        {3, {0, 0}, {"[l3]"}},
    };
    for (const Location& l : locations) {
        runtime_menu_select_page(m, l.page);
        for (u64 row : l.path) ASSERT_EQ(runtime_menu_enter_subpage(m, row), 1);
        EXPECT_EQ(entries(m), l.entries) << "page " << l.page;
    }
    // Exact page comparison: rows with a null or empty page are shown on
    // "Settings" but not counted for it; sub-page rows do not count either.
    EXPECT_EQ(runtime_menu_page_item_count(m, 0), 1u);
    EXPECT_EQ(runtime_menu_page_item_count(m, 1), 2u);
    // Counted without sub-page rows, "p.top" is item 0 and "p.quit" item 1; item 2 and page 4 lie
    // one past the end and give null and zero.
    EXPECT_STREQ(runtime_menu_page_item(m, 1, 1)->key, "p.quit");
    EXPECT_EQ(runtime_menu_page_item(m, 1, 2), nullptr);
    EXPECT_EQ(runtime_menu_page_item_count(m, 4), 0u);
    runtime_menu_destroy(m);

    RuntimeMenuDesc d = menu_fake::desc(&host, ROWS, 0);
    EXPECT_EQ(runtime_menu_create(&d), nullptr);
    d = menu_fake::desc(&host, nullptr, 3);
    EXPECT_EQ(runtime_menu_create(&d), nullptr);
    EXPECT_EQ(runtime_menu_create(nullptr), nullptr);
}

// One run from a closed menu: the steps are played in order, then the fields from returns on are
// compared. Only input steps add a digit to returns; t and x act on the toast and add none, so "m
// d a u a t a" gives six.
struct Script {
    const char* name;
    const char* steps;  // m b u d l r a = codes 0..6, a digit a raw code; suffix * repeat, ^ release;
                        // t the toast runs out, x another toast replaces it
    u32 flags;
    std::set<std::string> disabled;
    std::map<std::string, i32> values;
    // Expected afterwards.
    const char* returns;
    bool open;
    bool in_page;
    // Page and row keep their last values after closing: ClosingWhilePendingClearsTheToast still
    // expects page 1 and row 2 while in_page is false.
    u64 page;
    u64 row;
    const char* breadcrumb;
    const char* value;  // value text of the selected setting row ("" otherwise)
    const char* toast;  // "" when none is up
    const char* log;
};

void PrintTo(const Script& c, std::ostream* os) { *os << c.name; }

class MenuScript : public ::testing::TestWithParam<Script> {};

TEST_P(MenuScript, LeavesTheExpectedState) {
    const Script& s = GetParam();
    menu_fake::Host host;
    host.disabled = s.disabled;
    host.values = s.values;
    RuntimeMenu* m = make_menu(&host, s.flags);
    ASSERT_NE(m, nullptr);

    std::string returns;
    for (const char* p = s.steps; *p; ++p) {
        if (*p == ' ') continue;
        if (*p == 't') {
            // Only the frame count is cleared, in place of letting the frames pass; the text stays
            // in the buffer, which is why a toast counts as up by its frames.
            m->toast_frames = 0;
            continue;
        }
        if (*p == 'x') {
            runtime_menu_toast(m, "other");
            continue;
        }
        // The letter's position in the string is its code: m is 0, d is 3 and a is 6. strchr
        // returns null for a character not in the string, so steps may hold only these letters,
        // digits, spaces, t and x, plus the suffixes.
        i32 code = *p >= '0' && *p <= '9' ? *p - '0' : static_cast<i32>(std::strchr("mbudlra", *p) - "mbudlra");
        int pressed = p[1] == '^' ? 0 : 1;
        int repeat = p[1] == '*' ? 1 : 0;
        // Steps over the suffix so that the loop does not read it as a step of its own. Looking at
        // p[1] stays within the string even at the last step, where it sees the terminating zero.
        if (p[1] == '^' || p[1] == '*') ++p;
        returns += std::to_string(runtime_menu_input(m, code, pressed, repeat));
    }

    EXPECT_EQ(returns, s.returns);
    EXPECT_EQ(runtime_menu_is_open(m), s.open);
    EXPECT_EQ(m->in_page != 0, s.in_page);
    EXPECT_EQ(m->page, s.page);
    EXPECT_EQ(m->row, s.row);
    char crumb[256];
    runtime_menu_breadcrumb(m, crumb, sizeof crumb);
    EXPECT_STREQ(crumb, s.breadcrumb);
    RuntimeMenuRowView view{};
    std::string value;
    // A sub-page entry has no item, so it leaves the value empty, as does the list of pages.
    if (m->in_page && runtime_menu_row_view(m, m->row, &view) && view.item) value = view.value;
    EXPECT_EQ(value, s.value);
    EXPECT_STREQ(m->toast_frames ? m->toast : "", s.toast);
    EXPECT_EQ(host.log, s.log);
    runtime_menu_destroy(m);
}

// FirstAcceptAsksForASecond: m opens, d goes to "Video", a enters at row 0, u wraps to row 2,
// "Quit", and a raises "Really?" without running it. A held accept, or one after the toast has
// gone, does not run it either. For the unmatched choices, 99 fits none of 10, 20 and 30, so a
// step right counts from the first and gives 20, while a step left wraps to 30.
// NinthLevelIsRefused: of ten accepts one enters "Deep", eight go down to l8 and the last changes
// nothing, yet still returns 1.
const Script SCRIPTS[] = {
    {"ClosedIgnoresAllButAPress", "m^ m* a u", 0, {}, {}, "0000", false, false, 0, 0, "Settings", "", "", ""},
    {"UnknownCodesAndReleasesAreTaken", "m 7 9 d^", 0, {}, {}, "1111", true, false, 0, 0, "Settings", "", "", "open;"},
    {"UpFromTheFirstPageWraps", "m u", 0, {}, {}, "11", true, false, 3, 0, "Deep", "", "", "open;"},
    {"DownFromTheLastPageWraps", "m u d", 0, {}, {}, "111", true, false, 0, 0, "Settings", "", "", "open;"},
    {"AcceptFlipsAToggle",
     "m a a",
     0,
     {},
     {},
     "111",
     true,
     true,
     0,
     0,
     "Settings",
     "On",
     "Saved",
     "open;set a.null=1;changed;"},
    {"HeldToggleChangesOnce",
     "m a r r* r* l*",
     0,
     {},
     {},
     "111111",
     true,
     true,
     0,
     0,
     "Settings",
     "On",
     "Saved",
     "open;set a.null=1;changed;"},
    {"RowsWrapBothWays", "m a u", 0, {}, {}, "111", true, true, 0, 2, "Settings", "?", "", "open;"},
    {"StepZeroStepsByOne",
     "m a d l",
     0,
     {},
     {{"a.empty", 10}},
     "1111",
     true,
     true,
     0,
     1,
     "Settings",
     "9",
     "Saved",
     "open;set a.empty=9;changed;"},
    {"RangeAtItsMaximumStaysQuiet",
     "m a d r r*",
     0,
     {},
     {{"a.empty", 10}},
     "11111",
     true,
     true,
     0,
     1,
     "Settings",
     "10",
     "",
     "open;"},
    {"UnmatchedChoiceGoesRightToTheSecond",
     "m a d d r",
     0,
     {},
     {{"a.settings", 99}},
     "11111",
     true,
     true,
     0,
     2,
     "Settings",
     "Twenty",
     "Saved",
     "open;set a.settings=20;changed;"},
    {"UnmatchedChoiceGoesLeftToTheLast",
     "m a d d l",
     0,
     {},
     {{"a.settings", 99}},
     "11111",
     true,
     true,
     0,
     2,
     "Settings",
     "Thirty",
     "Saved",
     "open;set a.settings=30;changed;"},
    {"ChoiceWrapsPastTheEnd",
     "m a d d r",
     0,
     {},
     {{"a.settings", 30}},
     "11111",
     true,
     true,
     0,
     2,
     "Settings",
     "Ten",
     "Saved",
     "open;set a.settings=10;changed;"},
    {"SubPageShowsItsRows", "m d a d a d", 0, {}, {}, "111111", true, true, 1, 1, "Video > Advanced", "0", "", "open;"},
    {"BackFromASubPageRestoresTheEntry",
     "m d a d a d b",
     0,
     {},
     {},
     "1111111",
     true,
     true,
     1,
     1,
     "Video",
     "",
     "",
     "open;"},
    {"BackAtTheTopShowsThePages", "m d a d b", 0, {}, {}, "11111", true, false, 1, 0, "Video", "", "", "open;"},
    {"BackOnThePagesCloses", "m d a b b", 0, {}, {}, "11111", false, false, 1, 0, "Video", "", "", "open;close;"},
    {"ReopeningKeepsThePage",
     "m d a b b m",
     0,
     {},
     {},
     "111111",
     true,
     false,
     1,
     0,
     "Video",
     "",
     "",
     "open;close;open;"},
    {"FirstAcceptAsksForASecond", "m d a u a", 0, {}, {}, "11111", true, true, 1, 2, "Video", ">", "Really?", "open;"},
    {"SecondAcceptWhileUpRuns",
     "m d a u a a",
     0,
     {},
     {},
     "111111",
     true,
     true,
     1,
     2,
     "Video",
     ">",
     "Done",
     "open;act p.quit;"},
    {"HeldAcceptDoesNotConfirm",
     "m d a u a a*",
     0,
     {},
     {},
     "111111",
     true,
     true,
     1,
     2,
     "Video",
     ">",
     "Really?",
     "open;"},
    {"AfterTheToastRanOutItAsksAgain",
     "m d a u a t a",
     0,
     {},
     {},
     "111111",
     true,
     true,
     1,
     2,
     "Video",
     ">",
     "Really?",
     "open;"},
    {"AnotherToastCancelsTheConfirmation",
     "m d a u a x a",
     0,
     {},
     {},
     "111111",
     true,
     true,
     1,
     2,
     "Video",
     ">",
     "Really?",
     "open;"},
    {"ClosingWhilePendingClearsTheToast",
     "m d a u a m",
     0,
     {},
     {},
     "111111",
     false,
     false,
     1,
     2,
     "Video",
     "",
     "",
     "open;close;"},
    {"ClosingOtherwiseKeepsTheToast",
     "m a a m",
     0,
     {},
     {},
     "1111",
     false,
     false,
     0,
     0,
     "Settings",
     "",
     "Saved",
     "open;set a.null=1;changed;close;"},
    {"ActionWithoutConfirmationRuns",
     "m d a a",
     0,
     {},
     {},
     "1111",
     true,
     true,
     1,
     0,
     "Video",
     ">",
     "Done",
     "open;act p.top;"},
    {"NinthLevelIsRefused",
     "m u a a a a a a a a a a",
     0,
     {},
     {},
     "111111111111",
     true,
     true,
     3,
     0,
     "Deep > l1 > l2 > l3 > l4 > l5 > l6 > l7 > l8",
     "",
     "",
     "open;"},
    {"DisabledRowsDoNotChange", "m a a r", 0, {"a.null"}, {}, "1111", true, true, 0, 0, "Settings", "Off", "", "open;"},
    {"SkipPassesDisabledRows",
     "m a d",
     RUNTIME_MENU_FLAG_SKIP_DISABLED,
     {"a.empty"},
     {},
     "111",
     true,
     true,
     0,
     2,
     "Settings",
     "?",
     "",
     "open;"},
    {"SkipStartsOnTheFirstEnabledRow",
     "m a",
     RUNTIME_MENU_FLAG_SKIP_DISABLED,
     {"a.null"},
     {},
     "11",
     true,
     true,
     0,
     1,
     "Settings",
     "0",
     "",
     "open;"},
    {"SkipWithEveryRowDisabledStays",
     "m a d d u",
     RUNTIME_MENU_FLAG_SKIP_DISABLED,
     {"a.null", "a.empty", "a.settings"},
     {},
     "11111",
     true,
     true,
     0,
     0,
     "Settings",
     "Off",
     "",
     "open;"},
    {"SkipStopsAtSubPageEntries",
     "m d a d",
     RUNTIME_MENU_FLAG_SKIP_DISABLED,
     {"p.top", "p.quit"},
     {},
     "1111",
     true,
     true,
     1,
     1,
     "Video",
     "",
     "",
     "open;"},
};

INSTANTIATE_TEST_SUITE_P(MenuEngine, MenuScript, ::testing::ValuesIn(SCRIPTS),
                         [](const ::testing::TestParamInfo<Script>& i) { return std::string(i.param.name); });

// One row of its own, stepped once from a starting value.
struct Step {
    const char* name;
    // Members not given in the initialiser are zero or null, so a row without labels has no
    // choices array and a count of 0.
    RuntimeMenuItem row;
    i32 start;
    int direction;
    // Tells a value that was left alone from one stored again unchanged; expected alone could not.
    bool stored;
    i32 expected;
};

void PrintTo(const Step& c, std::ostream* os) { *os << c.name; }

class MenuStep : public ::testing::TestWithParam<Step> {};

const char* const AB[] = {"A", "B"};
const i32 NEAR_LIMITS[] = {INT32_MIN, 0, INT32_MAX};

TEST_P(MenuStep, StepsWideAndClamps) {
    const Step& s = GetParam();
    menu_fake::Host host;
    host.values["k"] = s.start;
    RuntimeMenuDesc d = menu_fake::desc(&host, &s.row, 1);
    RuntimeMenu* m = runtime_menu_create(&d);
    ASSERT_NE(m, nullptr);
    // The step needs a selected row but no call to runtime_menu_open; choosing page 0 puts row 0,
    // the only one, under the selection.
    runtime_menu_select_page(m, 0);
    runtime_menu_adjust(m, s.direction, 0, 0);
    EXPECT_EQ(host.log.find("set") != std::string::npos, s.stored) << host.log;
    EXPECT_EQ(host.values["k"], s.expected);
    runtime_menu_destroy(m);
}

// Sums and spans here can exceed 32 bits. RangeUpToTheTop adds 2147483647 to 2147483646 and must
// stop at the maximum; the full-span choice has 4294967296 values and must still wrap from one end
// to the other. A sum below the minimum is raised: -100 plus 1 gives -99 and is stored as 5,
// whereas the labelled choice counts from its first label and lands on 1. EmptySpanDoesNothing has
// max 1 below min 3, so there is nothing to store. Kind 9 takes 8 plus 4 as 12 and is held at 10.
const Step STEPS[] = {
    {"RangeUpToTheTop",
     {"k", "P", "r", nullptr, RUNTIME_MENU_RANGE, INT32_MIN, INT32_MAX, INT32_MAX},
     INT32_MAX - 1,
     1,
     true,
     INT32_MAX},
    {"RangeDownToTheBottom",
     {"k", "P", "r", nullptr, RUNTIME_MENU_RANGE, INT32_MIN, INT32_MAX, INT32_MAX},
     INT32_MIN + 1,
     -1,
     true,
     INT32_MIN},
    {"RangeBelowItsMinimumIsRaised", {"k", "P", "r", nullptr, RUNTIME_MENU_RANGE, 5, 9, 1}, -100, 1, true, 5},
    {"FullSpanChoiceWrapsUp",
     {"k", "P", "c", nullptr, RUNTIME_MENU_CHOICE, INT32_MIN, INT32_MAX, 1},
     INT32_MAX,
     1,
     true,
     INT32_MIN},
    {"FullSpanChoiceWrapsDown",
     {"k", "P", "c", nullptr, RUNTIME_MENU_CHOICE, INT32_MIN, INT32_MAX, 1},
     INT32_MIN,
     -1,
     true,
     INT32_MAX},
    {"LabelledChoiceFarBelowItsMinimum",
     {"k", "P", "c", nullptr, RUNTIME_MENU_CHOICE, 0, 1, 1, AB, 2},
     INT32_MIN,
     1,
     true,
     1},
    {"ValuedChoiceAtTheLimits",
     {"k", "P", "c", nullptr, RUNTIME_MENU_CHOICE, 0, 0, 1, AB, 3, NEAR_LIMITS},
     INT32_MAX,
     1,
     true,
     INT32_MIN},
    {"EmptySpanDoesNothing", {"k", "P", "c", nullptr, RUNTIME_MENU_CHOICE, 3, 1, 1}, 2, 1, false, 2},
    {"OtherKindsStepLikeARange", {"k", "P", "o", nullptr, 9, 0, 10, 4}, 8, 1, true, 10},
};

INSTANTIATE_TEST_SUITE_P(MenuEngine, MenuStep, ::testing::ValuesIn(STEPS),
                         [](const ::testing::TestParamInfo<Step>& i) { return std::string(i.param.name); });

TEST(MenuEngine, ValueTexts) {
    const char* const LABELS[] = {"Low", "High"};
    const i32 VALUES[] = {7, 9};
    struct Case {
        RuntimeMenuItem row;
        i32 value;
        const char* text;
    };
    // With a value array the stored value is searched for: 9 is the second entry, 8 matches none.
    // Without one the label index is value minus min: for min 5, 6 gives index 1, 4 gives -1 and 7
    // gives 2, past the end. INT32_MAX minus INT32_MIN needs more than 32 bits and must not come
    // out as a valid index. A choice without labels shows its number, and a toggle shows -3 as On.
    const Case cases[] = {
        {{"k", "P", "", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1}, 0, "Off"},
        {{"k", "P", "", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1}, -3, "On"},
        {{"k", "P", "", nullptr, RUNTIME_MENU_RANGE, -9, 9, 1}, -4, "-4"},
        {{"k", "P", "", nullptr, RUNTIME_MENU_ACTION}, 0, ">"},
        {{"k", "P", "", nullptr, RUNTIME_MENU_CHOICE, 0, 1, 1, LABELS, 2, VALUES}, 9, "High"},
        {{"k", "P", "", nullptr, RUNTIME_MENU_CHOICE, 0, 1, 1, LABELS, 2, VALUES}, 8, "?"},
        {{"k", "P", "", nullptr, RUNTIME_MENU_CHOICE, 0, 1, 1, LABELS, 0, VALUES}, 7, "?"},
        {{"k", "P", "", nullptr, RUNTIME_MENU_CHOICE, 5, 6, 1, LABELS, 2}, 6, "High"},
        {{"k", "P", "", nullptr, RUNTIME_MENU_CHOICE, 5, 6, 1, LABELS, 2}, 4, "?"},
        {{"k", "P", "", nullptr, RUNTIME_MENU_CHOICE, 5, 6, 1, LABELS, 2}, 7, "?"},
        {{"k", "P", "", nullptr, RUNTIME_MENU_CHOICE, INT32_MIN, 6, 1, LABELS, 2}, INT32_MAX, "?"},
        {{"k", "P", "", nullptr, RUNTIME_MENU_CHOICE, 0, 3, 1}, 2, "2"},
        {{"u", "P", "", nullptr, RUNTIME_MENU_RANGE, 0, 3, 1}, 2, "?"},  // the host cannot read "u"
    };
    for (const Case& c : cases) {
        menu_fake::Host host;
        host.values["k"] = c.value;
        host.unknown = {"u"};
        RuntimeMenuDesc d = menu_fake::desc(&host, &c.row, 1);
        RuntimeMenu* m = runtime_menu_create(&d);
        // runtime_menu_value_text is given no size, so the buffer has to be declared with this
        // capacity.
        char text[RUNTIME_MENU_VIEW_CAP];
        runtime_menu_value_text(m, &c.row, text);
        EXPECT_STREQ(text, c.text) << "kind " << c.row.kind << " value " << c.value;
        runtime_menu_destroy(m);
    }
}

TEST(MenuEngine, OpenPageSelectPageAndText) {
    menu_fake::Host host;
    RuntimeMenu* m = make_menu(&host, RUNTIME_MENU_FLAG_SKIP_DISABLED);
    // Set after the menu was made and still obeyed below, since the menu asks the host when it
    // enters the page.
    host.disabled = {"p.top"};
    EXPECT_EQ(runtime_menu_open_page(m, "Vid"), 0);
    EXPECT_FALSE(runtime_menu_is_open(m));
    EXPECT_EQ(runtime_menu_open_page(m, "Video"), 1);
    EXPECT_TRUE(runtime_menu_is_open(m));
    EXPECT_EQ(m->in_page, 1u);
    EXPECT_EQ(m->row, 1u);  // the first entry that is not disabled
    EXPECT_EQ(runtime_menu_open_page(m, "VideoX"), 1);
    EXPECT_EQ(host.log, "open;");  // opened is called once

    // Text rows: accept starts editing with the host's text; storing it says "Saved".
    runtime_menu_input(m, RUNTIME_MENU_NAV_ACCEPT, 1, 0);
    EXPECT_TRUE(runtime_menu_is_editing(m));
    EXPECT_STREQ(m->edit, "Kes");
    RuntimeMenuRowView view{};
    ASSERT_EQ(runtime_menu_row_view(m, 0, &view), 1);
    EXPECT_STREQ(view.value, "Kes");
    EXPECT_EQ(runtime_menu_set_text(m, view.item, "Tova"), 1);
    EXPECT_STREQ(m->toast, "Saved");
    EXPECT_EQ(m->toast_frames, 90u);
    host.refused = {"p.letters"};
    // A text the host refuses and a null text both return 0, and the log compared below keeps only
    // the entry for "Tova".
    EXPECT_EQ(runtime_menu_set_text(m, view.item, "No"), 0);
    EXPECT_EQ(runtime_menu_set_text(m, view.item, nullptr), 0);
    EXPECT_EQ(host.log, "open;text p.letters=Tova;changed;");

    runtime_menu_select_page(m, 9);  // out of range: nothing
    EXPECT_EQ(m->page, 2u);
    runtime_menu_show_pages(m);
    EXPECT_EQ(m->in_page, 0u);
    EXPECT_EQ(runtime_menu_visible_count(m), 4u);
    EXPECT_EQ(runtime_menu_selection(m), 2u);
    runtime_menu_close(m);
    EXPECT_FALSE(runtime_menu_is_editing(m));
    runtime_menu_open(m);
    runtime_menu_destroy(m);  // open: closes first
    // The two closes come from runtime_menu_close and from destroying the reopened menu, so the
    // host hears one close for each open.
    EXPECT_EQ(host.log, "open;text p.letters=Tova;changed;close;open;close;");

    // A null menu is accepted everywhere.
    runtime_menu_open(nullptr);
    EXPECT_EQ(runtime_menu_input(nullptr, 0, 1, 0), 0);
    EXPECT_EQ(runtime_menu_row_count(nullptr), 0u);
    EXPECT_FALSE(runtime_menu_has_notice(nullptr));
    runtime_menu_destroy(nullptr);
}

TEST(MenuEngine, DimAndOpacityClamp) {
    menu_fake::Host host;
    RuntimeMenu* m = make_menu(&host);
    EXPECT_FLOAT_EQ(m->dim, 150.0f / 255.0f);
    EXPECT_FLOAT_EQ(m->opacity, 1.0f);
    runtime_menu_set_dim(m, -1.0f, 2.0f);
    // Both settings are held within 0 and 1: -1 becomes 0 and 2 becomes 1. These ends are exact in
    // a float, so plain equality will do; 150/255 is not and gets the tolerant compare.
    EXPECT_EQ(m->dim, 0.0f);
    EXPECT_EQ(m->opacity, 1.0f);
    runtime_menu_destroy(m);
}

// Texts cut to fit their buffers end before the first character that does not
// fit whole; "\xE2\x82\xAC" is three bytes.
TEST(MenuEngine, TextsAreCutAtWholeCharacters) {
    const std::string euro = "\xE2\x82\xAC";
    menu_fake::Host host;
    RuntimeMenu* m = make_menu(&host);

    // 45 bytes plus the three of the euro sign make 48 and leave no room for the closing zero, so
    // the sign is dropped whole; 44 plus three make 47 and fit.
    runtime_menu_toast(m, (std::string(45, 't') + euro).c_str());
    EXPECT_EQ(std::string(m->toast), std::string(45, 't'));
    runtime_menu_toast(m, (std::string(44, 't') + euro).c_str());
    EXPECT_EQ(std::string(m->toast), std::string(44, 't') + euro);
    runtime_menu_toast(m, nullptr);
    EXPECT_EQ(m->toast_frames, 0u);

    runtime_menu_set_notice(m, (std::string(94, 'n') + euro).c_str(), (std::string(317, 'x') + euro).c_str());
    EXPECT_EQ(std::string(m->notice_title), std::string(94, 'n'));
    EXPECT_EQ(std::string(m->notice_text), std::string(317, 'x'));
    EXPECT_TRUE(runtime_menu_has_notice(m));
    runtime_menu_set_notice(m, nullptr, nullptr);
    EXPECT_FALSE(runtime_menu_has_notice(m));

    // Row labels (96 bytes) and a host text cut mid-character by its own callback.
    const std::string long_label = std::string(94, 'l') + euro;
    const RuntimeMenuItem rows[] = {
        {"k", "P", long_label.c_str(), nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1},
        {"t", "P", "t", nullptr, RUNTIME_MENU_TEXT},
    };
    RuntimeMenuDesc d = menu_fake::desc(&host, rows, 2);
    RuntimeMenu* r = runtime_menu_create(&d);
    runtime_menu_select_page(r, 0);
    RuntimeMenuRowView view{};
    ASSERT_EQ(runtime_menu_row_view(r, 0, &view), 1);
    EXPECT_EQ(std::string(view.label), std::string(94, 'l'));
    host.text = std::string(93, 'e') + euro;  // 96 bytes: the host's copy ends mid-character
    ASSERT_EQ(runtime_menu_row_view(r, 1, &view), 1);
    EXPECT_EQ(std::string(view.value), std::string(93, 'e'));
    ASSERT_EQ(runtime_menu_open_page(r, "P"), 1);
    runtime_menu_input(r, RUNTIME_MENU_NAV_DOWN, 1, 0);
    // Row 1 is the text row. The edit buffer is larger than the view's: the same 96 bytes fit
    // here, while 125 plus three make 128, without room for the closing zero, and are cut to 125.
    runtime_menu_adjust(r, 1, 1, 0);
    EXPECT_EQ(std::string(r->edit), host.text);
    host.text = std::string(125, 'e') + euro;  // 128 bytes
    runtime_menu_adjust(r, 1, 1, 0);
    EXPECT_EQ(std::string(r->edit), std::string(125, 'e'));

    // Breadcrumbs: room for " > " or one whole character and the end.
    const char* names[] = {"Video/Advanced", "Caf\xC3\xA9/x"};
    // The expected texts follow from a fixed reserve: writing stops when fewer than five bytes are
    // left, whatever the next character needs. In 8 bytes the two-byte character at offset 3 has
    // five left and is written; in 7 it has four and is dropped. In 10 bytes "Video > " ends at
    // offset 8 with two left, and in 4 not even the first letter is written.
    struct Crumb {
        int row;
        size_t size;
        const char* text;
    } crumbs[] = {{0, 256, "Video > Advanced"}, {0, 10, "Video > "}, {0, 4, ""}, {1, 8, "Caf\xC3\xA9"}, {1, 7, "Caf"}};
    const RuntimeMenuItem paths[] = {
        {"a", names[0], "a", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1},
        {"b", names[1], "b", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1},
    };
    d = menu_fake::desc(&host, paths, 2);
    RuntimeMenu* p = runtime_menu_create(&d);
    for (const Crumb& c : crumbs) {
        // The two rows lie on different pages, so the row number serves as page number too; entry
        // 0 is the only sub-page there.
        runtime_menu_select_page(p, static_cast<u64>(c.row));
        ASSERT_EQ(runtime_menu_enter_subpage(p, 0), 1);
        char out[256];
        // Filled so that a missing closing zero would show up as # characters in the comparison.
        std::memset(out, '#', sizeof out);
        runtime_menu_breadcrumb(p, out, c.size);
        EXPECT_STREQ(out, c.text) << "size " << c.size;
    }
    runtime_menu_destroy(p);
    runtime_menu_destroy(r);
    runtime_menu_destroy(m);
}

}  // namespace
