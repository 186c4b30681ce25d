// The mod screens' plain decisions: search matching, the number widget's
// parsing, snapping and decimals, binding texts and the capture's events,
// resource patterns and file URIs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/mods/mod_values.h"
#include "tests/support/scratch_dir.h"

namespace {

// Each row varies only the name and the stability. The id, package id and category are constants,
// so the rows searching "graphics" and "PKG.ONE" match against these fixed texts rather than
// anything in the row.
ZindelLauncherCModFeature feature(const char* name, int stability) {
    ZindelLauncherCModFeature f{};
    std::snprintf(f.name, sizeof f.name, "%s", name);
    std::snprintf(f.id, sizeof f.id, "%s", "feat");
    std::snprintf(f.package_id, sizeof f.package_id, "%s", "pkg.one");
    std::snprintf(f.category, sizeof f.category, "%s", "Graphics");
    f.stability = stability;
    return f;
}

// The name alone cannot explain these matches: "exp" finds "Wide screen" at stability 1 but not at
// 0, so the searched text includes a tag chosen from the stability number. The two accented rows
// differ only in the case of the first letter, and only the byte-identical one matches.
TEST(ModFeaturesSearch, HaystackHoldsTagsAndFoldsAsciiOnly) {
    struct Row {
        const char* search;
        const char* name;
        int stability;
        bool match;
    } rows[] = {
        {"", "Anything", 0, true},
        {"exp", "Wide screen", 1, true},  // the tag is searched
        {"EXPERIMENTAL", "Wide screen", 1, true},
        {"exp", "Wide screen", 0, false},
        {"developer", "Frame probe", 2, true},
        {"graphics", "Wide screen", 0, true},                  // category
        {"PKG.ONE", "Wide screen", 0, true},                   // package id, case folded
        {"screen wide", "Wide screen", 0, false},              // one substring, not words
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", 0, false},  // only ASCII letters fold
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.search) + " in " + r.name);
        EXPECT_EQ(mod_feature_matches(r.search, feature(r.name, r.stability)), r.match);
    }
}

// "colours art" matches although no single field holds it: the title ends in "Colours" and the id
// begins with "art", so the fields are searched as one text with a space between them. "mit" finds
// nothing because the license is left out of that text.
TEST(ModPackagesSearch, TitleIdAuthorsAndDescription) {
    ZindelLauncherCModPackage p{};
    std::snprintf(p.title, sizeof p.title, "%s", "Bright Colours");
    std::snprintf(p.id, sizeof p.id, "%s", "art.bright");
    std::snprintf(p.authors, sizeof p.authors, "%s", "Ana Ruiz");
    std::snprintf(p.description, sizeof p.description, "%s", "Brighter palette");
    std::snprintf(p.license, sizeof p.license, "%s", "MIT");
    struct Row {
        const char* search;
        bool match;
    } rows[] = {{"", true},        {"bright c", true}, {"ART.BRIGHT", true},  {"ruiz", true},
                {"palette", true}, {"mit", false},     {"colours art", true}, {"nothing", false}};
    for (const Row& r : rows) EXPECT_EQ(mod_package_matches(r.search, p), r.match) << r.search;
}

// Text that is not wholly a number gives min, so "12x" gives 3 and not 12. A number too large for
// 64 bits also gives min instead of the nearer bound: 9223372036854775808 in [-4, 4] reads -4,
// where a clamp would give 4.
TEST(ModOptionWidgetsNumber, ParseTable) {
    struct Row {
        const char* text;
        int64_t min, max, expect;
    } rows[] = {
        {"abc", 5, 100, 5},
        {"", 0, 100, 0},
        {"", 10, 100, 10},  // empty reads 0, then clamped
        {"57", 0, 100, 57},
        {"150", 0, 100, 100},
        {"-7", 0, 100, 0},
        {"12x", 3, 100, 3},
        {"9223372036854775807", INT64_MIN, INT64_MAX, INT64_MAX},
        {"-9223372036854775808", INT64_MIN, INT64_MAX, INT64_MIN},
        {"9223372036854775808", -4, 4, -4},  // out of range reads min
        {"-9223372036854775809", -4, 4, -4},
    };
    for (const Row& r : rows) EXPECT_EQ(mod_number_parse(r.text, r.min, r.max), r.expect) << r.text;
}

// The value is clamped first, then moved down to min plus a whole number of steps. For 14 in [1,
// 100] with step 4 the distance is 13, which holds 3 steps, so the result is 1 + 12 = 13. Over the
// whole range the distance does not fit a signed 64-bit integer. In the last row it is 2^64 - 1,
// two steps of 2^63 - 1 with 1 left over, hence INT64_MAX - 1.
TEST(ModOptionWidgetsNumber, SnapTableIncludingWholeRange) {
    struct Row {
        int64_t value, min, max, step, expect;
    } rows[] = {
        {57, 0, 100, 10, 50},
        {150, 0, 100, 10, 100},
        {-5, 0, 100, 10, 0},
        {99, 0, 100, 10, 90},
        {7, 0, 100, 0, 7},  // a step below 1 counts as 1
        {7, 0, 100, -4, 7},
        {13, 1, 100, 4, 13},  // the grid starts at min
        {14, 1, 100, 4, 13},
        // (MAX - MIN) = 2^64 - 1, divisible by 3: MAX is on the grid.
        {INT64_MAX, INT64_MIN, INT64_MAX, 3, INT64_MAX},
        // 0 - MIN = 2^63, which leaves 2 over a multiple of 3.
        {0, INT64_MIN, INT64_MAX, 3, -2},
        {INT64_MIN, INT64_MIN, INT64_MAX, 3, INT64_MIN},
        {INT64_MAX, INT64_MIN, INT64_MAX, INT64_MAX, INT64_MAX - 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(mod_number_snap(r.value, r.min, r.max, r.step), r.expect)
            << r.value << " in [" << r.min << "," << r.max << "] step " << r.step;
}

// The digit count changes at 20 and 200, not at 10 and 100: scales 2 to 19 show one decimal, 20 to
// 199 show two, and 200 begins three.
TEST(ModOptionWidgetsNumber, ScaledSliderDecimalsAndStoredValue) {
    struct Row {
        int64_t scale;
        int decimals;
    } rows[] = {{2, 1}, {10, 1}, {19, 1}, {20, 2}, {100, 2}, {199, 2}, {200, 3}, {1000, 3}, {10000, 4}};
    for (const Row& r : rows) EXPECT_EQ(mod_scale_decimals(r.scale), r.decimals) << r.scale;
    EXPECT_EQ(mod_scaled_value(7.5, 100, 0, 10000), 750);
    EXPECT_EQ(mod_scaled_value(12.34, 100, 0, 10000), 1234);
    // 200.0 times 100 is 20000, above the maximum, so the stored value is clamped to 10000. The
    // limits are in stored units, not in the units shown on the slider.
    EXPECT_EQ(mod_scaled_value(200.0, 100, 0, 10000), 10000);
    EXPECT_EQ(mod_scaled_value(-1.0, 100, 0, 10000), 0);
    // The product lies far outside 64 bits, and converting such a double to an integer is
    // undefined in C++. The range therefore has to be checked while the value is still a double.
    EXPECT_EQ(mod_scaled_value(1e300, 1000, INT64_MIN, INT64_MAX), INT64_MAX);
    EXPECT_EQ(mod_scaled_value(-1e300, 1000, INT64_MIN, INT64_MAX), INT64_MIN);
}

TEST(ModOptionWidgetsBinding, SplitLabelsAndJoin) {
    // The numbers after "key:" are SDL scancodes, so 4 is the A key, and those after "mouse:" are
    // SDL button numbers, so 3 is the right button.
    ModBindingSlots s = mod_binding_split("key:4,none,mouse:3");
    EXPECT_EQ(mod_binding_label(s.slot[0]), "A");
    EXPECT_EQ(mod_binding_label(s.slot[1]), "Add...");
    EXPECT_EQ(mod_binding_label(s.slot[2]), "Right mouse");
    s.slot[2] = "none";  // right-click on the third
    // Unused slots at the end are dropped when joining: "key:4", "none", "none" becomes just
    // "key:4".
    EXPECT_EQ(mod_binding_join(s), "key:4");

    // An empty value still gives three usable slots. They hold "" rather than "none", yet both
    // show the same "Add..." label and both vanish from the end of a join.
    ModBindingSlots empty = mod_binding_split("");
    EXPECT_EQ(empty.slot[0], "");
    EXPECT_EQ(mod_binding_label(empty.slot[0]), "Add...");
    empty.slot[0] = "key:4";
    EXPECT_EQ(mod_binding_join(empty), "key:4");

    // Position carries meaning, so only trailing unused slots may go. "none,key:4,none" keeps its
    // leading "none"; without it the key would move from the second slot to the first.
    struct Row {
        const char* value;
        const char* joined;  // after a split and a join
    } rows[] = {
        {"none,key:4,none", "none,key:4"},
        {"none,none,key:5", "none,none,key:5"},
        {"key:1,key:2,key:3,key:9", "key:1,key:2,key:3"},  // past a third comma is ignored
        {"key:4,,key:5", "key:4,,key:5"},                  // an empty part stays empty
        {"gamepad:7", "gamepad:7"},
    };
    for (const Row& r : rows) EXPECT_EQ(mod_binding_join(mod_binding_split(r.value)), r.joined) << r.value;

    // clang-format off
    struct Label {
        // A slot that cannot be read as a known binding is shown unchanged, as with "mouse:6",
        // "key:4x" and scancodes 0 and 512. The "%s%n" row would fail, or crash, if the text were
        // ever used as a printf format.
        const char* slot;
        const char* text;
    } labels[] = {{"none", "Add..."},         {"wheel:up", "Wheel up"},      {"wheel:down", "Wheel down"},
                  {"mouse:1", "Left mouse"},  {"mouse:2", "Middle mouse"},   {"mouse:4", "Mouse X1"},
                  {"mouse:5", "Mouse X2"},    {"mouse:6", "mouse:6"},        {"key:0", "key:0"},
                  {"key:512", "key:512"},     {"key:41", "Escape"},          {"key:4x", "key:4x"},
                  {"%s%n", "%s%n"}};
    // clang-format on
    for (const Label& l : labels) EXPECT_EQ(mod_binding_label(l.slot), l.text) << l.slot;
}

SDL_Event key(SDL_Scancode code, bool repeat) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
// SDL keeps the button number in a Uint8, hence the explicit cast from int.
SDL_Event button(int b) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = Uint8(b);
    return e;
}
// SDL uses the same button struct for press and release, so changing the type of a press is
// enough.
SDL_Event button_up(int b) {
    SDL_Event e = button(b);
    e.type = SDL_MOUSEBUTTONUP;
    return e;
}
// With a flipped direction SDL reports the opposite sign, so y = -1 with flipped set means the
// wheel was turned up. The two flipped rows in the table below rest on this.
SDL_Event wheel(int y, bool flipped = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}
// SDL has no separate event type for losing focus; it arrives as a window event whose subtype says
// so.
SDL_Event focus_lost() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    return e;
}

TEST(ModOptionWidgetsCapture, EventTable) {
    struct Row {
        const char* what;
        SDL_Event event;
        bool allow_wheel;
        // Taken and captured are separate answers. A key repeat or a button release is taken yet
        // captures nothing, while losing focus ends the capture without the event being taken. The
        // sixth button is refused on press, but its release is still taken.
        bool taken;
        const char* captured;  // null: the capture was reset
    } rows[] = {
        {"key", key(SDL_SCANCODE_A, false), false, true, "key:4"},
        {"key repeat", key(SDL_SCANCODE_A, true), false, true, ""},
        {"mouse 1", button(1), false, true, "mouse:1"},
        {"mouse 2", button(2), false, true, "mouse:2"},
        {"mouse 3", button(3), false, true, "mouse:3"},
        {"mouse 4", button(4), false, true, "mouse:4"},
        {"mouse 5", button(5), false, true, "mouse:5"},
        {"mouse 6", button(6), false, false, ""},
        {"wheel refused", wheel(1), false, false, ""},
        {"wheel up", wheel(1), true, true, "wheel:up"},
        {"wheel down", wheel(-2), true, true, "wheel:down"},
        {"flipped wheel turned up", wheel(-1, true), true, true, "wheel:up"},
        {"flipped wheel turned down", wheel(3, true), true, true, "wheel:down"},
        {"mouse 1 up", button_up(1), false, true, ""},
        {"mouse 6 up", button_up(6), false, true, ""},
        {"escape", key(SDL_SCANCODE_ESCAPE, false), false, true, nullptr},
        {"focus lost", focus_lost(), false, false, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // mod_bind_capture is one object shared by all rows, so text captured by the previous row
        // must be cleared first.
        mod_bind_capture_reset();
        // A non-zero widget id is what makes a capture active. The values set here all differ from
        // the reset state, so the else branch below can tell a real reset from fields that were
        // never touched.
        mod_bind_capture.widget_id = 77;
        mod_bind_capture.slot = 1;
        mod_bind_capture.last_frame = 9;
        mod_bind_capture.allow_wheel = r.allow_wheel;
        EXPECT_EQ(mod_bind_capture_event(r.event), r.taken);
        if (r.captured) {
            // A captured press leaves the capture active with its widget id in place; the text
            // waits there for the widget to collect it.
            EXPECT_EQ(mod_bind_capture.widget_id, 77u);
            EXPECT_EQ(mod_bind_capture.captured, r.captured);
        } else {
            EXPECT_EQ(mod_bind_capture.widget_id, 0u);
            EXPECT_EQ(mod_bind_capture.slot, 0);
            EXPECT_EQ(mod_bind_capture.last_frame, 0);
            EXPECT_FALSE(mod_bind_capture.allow_wheel);
            EXPECT_EQ(mod_bind_capture.captured, "");
        }
    }
    // Without a capture nothing is taken.
    mod_bind_capture_reset();
    SDL_Event k = key(SDL_SCANCODE_A, false);
    EXPECT_FALSE(mod_bind_capture_event(k));
    EXPECT_EQ(mod_bind_capture.captured, "");
    // The first delivered press wins until the widget applies it.
    mod_bind_capture.widget_id = 5;
    mod_bind_capture_event(key(SDL_SCANCODE_B, false));
    mod_bind_capture_event(button(2));
    // Scancode 5 is the B key. Had the later button press replaced it, the text would read
    // "mouse:2".
    EXPECT_EQ(mod_bind_capture.captured, "key:5");
    // The capture outlives this test, so it must not stay active for tests that run later in the
    // same process.
    mod_bind_capture_reset();
}

TEST(ModResourcesPatterns, EmptyPiecesDropped) {
    struct Row {
        const char* patterns;
        std::vector<std::string> filters;
    } rows[] = {
        {"*.png,,*.jpg", {"*.png", "*.jpg"}}, {",*.bin,", {"*.bin"}}, {"", {}}, {",,", {}},
        {"*.a, *.b", {"*.a", " *.b"}},  // pieces are kept as they are
    };
    for (const Row& r : rows) EXPECT_EQ(mod_pattern_split(r.patterns), r.filters) << r.patterns;
    // A null pattern list gives no filters, the same as an empty one.
    EXPECT_TRUE(mod_pattern_split(nullptr).empty());
}

// Escaping works on bytes, not characters: the accented letter is two bytes in UTF-8 and becomes
// "%C3%A9". A relative path is not resolved against the working directory; it only gains a leading
// slash. The slash, letters, digits and "-", "_", "." and "~" pass through as they are.
TEST(ModResourcesUri, PathToFileUriTable) {
    struct Row {
        const char* path;
        const char* uri;
    } rows[] = {
        {"/home/a b/x", "file:///home/a%20b/x"},
        {"C:/Games", "file:///C:/Games"},
        {"/x/\xC3\xA9t\xC3\xA9", "file:///x/%C3%A9t%C3%A9"},
        {"/a/./b/../c", "file:///a/c"},
        {"//server/share", "file:///server/share"},  // POSIX normal form folds the leading "//"
        {"rel/dir", "file:///rel/dir"},
        {"/q?#%", "file:///q%3F%23%25"},
        {"/a:b", "file:///a%3Ab"},  // a colon that is no drive letter
        {"/~x-y_z.1", "file:///~x-y_z.1"},
    };
    for (const Row& r : rows) EXPECT_EQ(path_to_file_uri(r.path), r.uri) << r.path;
}

TEST(ModResourcesUri, FolderToFileUriErrors) {
    namespace fs = std::filesystem;
    kt::ScratchDir scratch;
    fs::path dir = scratch.path();
    fs::create_directories(dir / "pack dir");
    // The unnamed stream is destroyed at the end of this statement, so the file is written and
    // closed before the checks below look at it.
    std::ofstream(dir / "file.bin") << "x";
    // Both outputs start with old text so the checks can show that a failure empties uri and a
    // success empties error.
    std::string uri = "stale", error = "stale";

    EXPECT_FALSE(folder_to_file_uri("", uri, error));
    EXPECT_EQ(uri, "");
    EXPECT_EQ(error, "No folder selected.");
    EXPECT_FALSE(folder_to_file_uri(nullptr, uri, error));
    EXPECT_EQ(error, "No folder selected.");

    // The path exists but is a regular file, and it gets the message for a missing folder. Only a
    // path that cannot be looked up at all gets the system's own text, as below.
    EXPECT_FALSE(folder_to_file_uri((dir / "file.bin").c_str(), uri, error));
    EXPECT_EQ(error, "The selected folder does not exist.");

    EXPECT_FALSE(folder_to_file_uri((dir / "gone").c_str(), uri, error));
    EXPECT_FALSE(error.empty());  // the system's reason
    EXPECT_EQ(uri, "");

    // ASSERT rather than EXPECT, since the checks that follow mean nothing without a URI.
    ASSERT_TRUE(folder_to_file_uri((dir / "pack dir").c_str(), uri, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(uri, path_to_file_uri(dir / "pack dir"));
    // The comparison above would still pass if both functions left the space alone, so the escaped
    // form is checked by itself.
    EXPECT_NE(uri.find("pack%20dir"), std::string::npos);
}

}  // namespace
