// The launcher shell on a hidden window and in process: the section table,
// play preflight and feature order, emoji text and flags, fonts, the main
// window's header, the footer's PLAY, the prompts and the frame loop's results.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/core/console_profiles.h"
#include "launcher/core/debug_script.h"
#include "launcher/core/emoji.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/mods/mods_ui.h"
#include "launcher/ui/shell/launcher_shell.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/theme_in_use.h"
#include "tests/support/scratch_dir.h"

namespace {

// ---- Section table --------------------------------------------------------

TEST(SectionTable, LookupIsExactAndAvailabilityFollowsTheModel) {
    EXPECT_STREQ(launcher_ui_library_name(), "Dear ImGui");
    int rows = 0;
    // The table ends at a row with a null id, and this count leaves that end row out. Adding a
    // section means changing the 12 here and, if rows move, the index 11 below.
    for (const LauncherSection* r = launcher_section_table(); r->id; ++r) ++rows;
    EXPECT_EQ(rows, 12);
    // Lookup compares case: "Game" finds nothing although "game" is a row. A null id gets a null
    // answer as well.
    EXPECT_EQ(launcher_find_section("Game"), nullptr);
    EXPECT_EQ(launcher_find_section(nullptr), nullptr);
    // The addresses are compared, so lookup has to return a pointer into launcher_sections itself
    // and not a copy of the row. Index 11 is the last of the 12 rows.
    EXPECT_EQ(launcher_find_section("controller_config"), &launcher_sections[11]);
    // A null model is accepted for a section that depends on nothing in it, while a null section
    // counts as unavailable. A failed lookup can therefore be passed straight on to the
    // availability check.
    EXPECT_TRUE(launcher_section_available(launcher_find_section("game"), nullptr));
    EXPECT_FALSE(launcher_section_available(nullptr, nullptr));
    auto m = std::make_unique<LauncherModel>();
    // With the model zeroed, each offer flag starts off, so solar_offered is the one thing that
    // differs between the two checks of the solar section.
    std::memset(m.get(), 0, sizeof *m);
    const LauncherSection* solar = launcher_find_section("solar");
    EXPECT_FALSE(launcher_section_available(solar, m.get()));
    m->solar_offered = 1;
    EXPECT_TRUE(launcher_section_available(solar, m.get()));
}

TEST(SectionTable, OfferedOnlyWhenListedAndAvailable) {
    auto m = std::make_unique<LauncherModel>();
    std::memset(m.get(), 0, sizeof *m);
    // The Transfer Pak section gets what it needs here: the offer, pak ports, and port 0 set to
    // mode 1. Taking away only the ports further down is enough to withdraw it.
    m->transfer_pak_offered = 1;
    m->pak_ports = 2;
    m->settings.pak_mode[0] = 1;
    const char* const without_tpak[] = {"game", "controller", nullptr};
    const char* const with_tpak[] = {"game", "tpak", nullptr};
    // Being available is not enough: the model would allow "tpak" here, but this console list does
    // not name it. The lists end with a null pointer, which the search relies on.
    EXPECT_EQ(find_offered_section(without_tpak, "tpak", m.get()), nullptr);
    EXPECT_EQ(find_offered_section(with_tpak, "tpak", m.get()), launcher_find_section("tpak"));
    m->pak_ports = 0;
    EXPECT_EQ(find_offered_section(with_tpak, "tpak", m.get()), nullptr);
    // An id that is in no list and a null list both give null, so callers have one failure value
    // to test for.
    EXPECT_EQ(find_offered_section(with_tpak, "nosuch", m.get()), nullptr);
    EXPECT_EQ(find_offered_section(nullptr, "game", m.get()), nullptr);
}

// ---- Play preflight and mod status ----------------------------------------

struct StubProvider {
    // The defaults describe a provider that agrees to everything: prepare and commit answer 1 and
    // there is no error text. A test changes just the answer it is about.
    int prepare_answer = 1;
    const char* error = "";
    int commits = 0;
    int commit_answer = 1;
};

// The provider keeps the bare pointer to the stub in its user field, so the stub has to outlive
// each call made through the provider. The callbacks capture nothing, which lets them convert to
// plain function pointers; their state arrives through the user argument.
ZindelLauncherCModProvider stub_provider(StubProvider* s) {
    ZindelLauncherCModProvider p{};
    p.user = s;
    p.prepare = [](void* u, const char*) { return static_cast<StubProvider*>(u)->prepare_answer; };
    p.last_error = [](void* u) { return static_cast<StubProvider*>(u)->error; };
    p.commit = [](void* u, const char*) {
        auto* s = static_cast<StubProvider*>(u);
        ++s->commits;
        return s->commit_answer;
    };
    return p;
}

TEST(PlayPreflight, PrepareAnswersAndErrorText) {
    // Without a model there is nothing to hold back, so preflight passes.
    EXPECT_TRUE(play_preflight(nullptr));
    // Answers 0 and 1 let play go on and leave the status empty; 2 and -1 stop it. The status then
    // takes the provider's own error text, or a general sentence when that text is empty, as with
    // answer 2.
    struct Case {
        int answer;
        const char* error;
        bool passes;
        const char* status;
    } cases[] = {
        {0, "", true, ""},
        {1, "", true, ""},
        {2, "", false, "The mod operation failed."},
        {-1, "bad manifest", false, "bad manifest"},
    };
    for (const Case& c : cases) {
        auto m = std::make_unique<LauncherModel>();
        // Each case gets a new model, so a status text left by one refusal cannot make the next
        // case pass or fail.
        zui_model_init(m.get(), nullptr, nullptr, nullptr);
        StubProvider s;
        s.prepare_answer = c.answer;
        s.error = c.error;
        ZindelLauncherCModProvider p = stub_provider(&s);
        m->mod_provider = &p;
        EXPECT_EQ(play_preflight(m.get()), c.passes) << c.answer;
        EXPECT_STREQ(m->mods_status, c.status) << c.answer;
    }
    auto m = std::make_unique<LauncherModel>();
    zui_model_init(m.get(), nullptr, nullptr, nullptr);
    EXPECT_TRUE(play_preflight(m.get())) << "no provider, no BIOS";
    EXPECT_STREQ(m->mods_status, "");
}

TEST(PlayPreflight, FeatureOrderIsCategoryNamePackageId) {
    auto entry = [](int index, const char* cat, const char* pkg, const char* name, const char* id) {
        ModFeatureListEntry e{};
        e.index = index;
        std::snprintf(e.feature.category, sizeof e.feature.category, "%s", cat);
        std::snprintf(e.feature.package_id, sizeof e.feature.package_id, "%s", pkg);
        std::snprintf(e.feature.name, sizeof e.feature.name, "%s", name);
        std::snprintf(e.feature.id, sizeof e.feature.id, "%s", id);
        return e;
    };
    // The entries are picked to separate the keys. 2 has the last package, "z", but comes early
    // through its name "alpha"; 0 differs from 1 only in package; 1 differs from 4 and 5 only in
    // id; 4 and 5 are equal in all four fields.
    std::vector<ModFeatureListEntry> list = {
        entry(0, "audio", "b", "zeta", "1"), entry(1, "audio", "a", "zeta", "1"), entry(2, "audio", "z", "alpha", "9"),
        entry(3, "Zed", "q", "q", "q"),      entry(4, "audio", "a", "zeta", "0"), entry(5, "audio", "a", "zeta", "0"),
    };
    // The sort must be a stable one: for entries 4 and 5 the comparison says "not less" both ways,
    // and a plain sort could then swap them and break the expected order.
    std::stable_sort(list.begin(), list.end(), mod_feature_order_less);
    std::vector<int> order;
    for (const auto& e : list) order.push_back(e.index);
    // Upper case first; the name decides before the package; equal entries keep their order.
    EXPECT_EQ(order, (std::vector<int>{3, 2, 4, 5, 1, 0}));
}

TEST(PlayPreflight, CommitNowWithAndWithoutProvider) {
    auto m = std::make_unique<LauncherModel>();
    zui_model_init(m.get(), nullptr, nullptr, nullptr);
    // With no provider there is nothing to commit, and that counts as success.
    EXPECT_TRUE(commit_mods_now(m.get()));
    StubProvider s;
    s.commit_answer = 0;
    s.error = "disk full";
    ZindelLauncherCModProvider p = stub_provider(&s);
    m->mod_provider = &p;
    // A failed commit does more than return false: it copies the provider's error into mods_status
    // and moves the model to the mods screen, where that text belongs.
    EXPECT_FALSE(commit_mods_now(m.get()));
    EXPECT_STREQ(m->mods_status, "disk full");
    EXPECT_EQ(m->screen, LAUNCHER_SCREEN_MODS);
}

// ---- Emoji text -----------------------------------------------------------

std::string flag(char a, char b) {
    // Builds a flag as two regional indicator characters of four UTF-8 bytes each, from capital
    // letters only. 'S' is letter 18, so it becomes U+1F1F8, bytes F0 9F 87 B8. The first two
    // bytes are the same for all 26 letters, which is why they are constants.
    std::string s;
    for (char c : {a, b}) {
        uint32_t cp = 0x1F1E6u + uint32_t(c - 'A');
        s += char(0xF0);
        s += char(0x9F);
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

// The text form of cached glyph number k, counted in the order the cache handed glyphs out: the
// first flag converted after a reset is glyph(0), the next new one glyph(1). The character is
// written as three UTF-8 bytes, which fits code points from 0x800 to 0xFFFF.
std::string glyph(uint32_t k) {
    uint32_t cp = EMOJI_GLYPH_BASE + k;
    std::string s;
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
    return s;
}

// The size includes the closing zero, so a size of 3 leaves room for two letters. The buffer is
// copied into the returned string before it goes away.
std::string convert(const std::string& in, size_t size = 256) {
    std::vector<char> out(size);
    emoji_text(in.c_str(), out.data(), size);
    return out.data();
}

// The glyph cache, the flag sheet and the glyph size are globals shared by the whole test program.
// The fixture empties the cache on both sides of each test, so glyph numbers start at 0 whatever
// ran before and nothing is left for later tests.
class EmojiText : public testing::Test {
protected:
    void SetUp() override {
        emoji_glyph_cache_reset_for_tests();
        ASSERT_TRUE(flag_sheet_load(resolve_asset_path("assets/img/flags.png").c_str()))
            << "the generated flag sheet beside the test program";
        // No fonts are built in the plain text tests, so the size a font build would set is given
        // by hand. At 0 no emoji are replaced.
        emoji_glyph_size = 16;
    }
    void TearDown() override {
        emoji_glyph_cache_reset_for_tests();
        emoji_glyph_size = 0;
    }
};

TEST_F(EmojiText, FlagsBecomeGlyphsOnceAndFailuresAreNotRetried) {
    EXPECT_EQ(convert("plain text"), "plain text");
    // Text that is too long is cut to what fits, with one byte kept for the closing zero: three
    // letters into three bytes gives "ab".
    EXPECT_EQ(convert("abc", 3), "ab");
    EXPECT_EQ(convert("hej " + flag('S', 'E')), "hej " + glyph(0));
    // A new glyph marks the atlas dirty: the text already names the glyph, but the fonts have to
    // be rebuilt before it can be drawn.
    EXPECT_TRUE(emoji_atlas_dirty);
    EXPECT_EQ(convert(flag('S', 'E') + "!"), glyph(0) + "!") << "same flag, same glyph";
    EXPECT_EQ(convert(flag('J', 'P')), glyph(1));
    const std::string smile = "\xF0\x9F\x98\x80";  // no colour backend here: it fails
    EXPECT_EQ(convert("a" + smile), "a" + smile);
    // Counted after the first failed try, because a failure takes a record too. The second
    // conversion of the same emoji must find that record and add none.
    int32_t count = emoji_glyph_count();
    EXPECT_EQ(convert(smile + "b"), smile + "b");
    EXPECT_EQ(emoji_glyph_count(), count) << "the failed run is remembered";
    // The eight letters and the closing zero use nine of the ten bytes, so the three-byte glyph is
    // dropped whole. Part of it would leave broken UTF-8 at the end.
    EXPECT_EQ(convert("abcdefgh" + flag('S', 'E'), 10), "abcdefgh") << "8 + 3 bytes do not fit in 10";
    emoji_glyph_size = 0;
    EXPECT_EQ(convert(flag('S', 'E')), flag('S', 'E')) << "no glyph size: no replacement";
}

TEST_F(EmojiText, RestoreTurnsGlyphsBack) {
    std::string in = "x" + flag('S', 'E') + "y" + flag('J', 'P');
    std::string mid = convert(in);
    char back[64];
    emoji_text_restore(mid.c_str(), back, sizeof back);
    EXPECT_EQ(std::string(back), in);
    // After "x" the first flag needs 8 bytes and the closing zero one more, 10 in all, but there
    // are 6. Output stops there: the "y" behind the flag would have fitted, yet it is left out
    // too, so the result is a true beginning of the text.
    emoji_text_restore(mid.c_str(), back, 6);
    EXPECT_EQ(std::string(back), "x") << "a sequence that does not fit is left out whole";
}

TEST_F(EmojiText, CacheHoldsAtMost1024Runs) {
    // Distinct single emoji, each a failed run with a record of its own.
    for (uint32_t k = 0; k < 1024; ++k) {
        // The code points run from U+1F300 to U+1F6FF, all of them four bytes long in UTF-8 with
        // F0 as the first byte.
        uint32_t cp = 0x1F300u + k;
        char run[5] = {char(0xF0), char(0x80 | ((cp >> 12) & 0x3F)), char(0x80 | ((cp >> 6) & 0x3F)),
                       char(0x80 | (cp & 0x3F)), 0};
        size_t s = 0, l = 0;
        // Not each code point in this range is taken as an emoji. Those that are not make no
        // record, so this loop alone can stay below the limit, and the flags below fill the rest.
        if (!emoji_find_run(run, 4, 0, &s, &l)) continue;
        convert(run);
    }
    int32_t before = emoji_glyph_count();
    // Fill up to the limit with flags if the emoji above did not.
    for (char a = 'A'; a <= 'Z' && emoji_glyph_count() < EMOJI_GLYPH_MAX; ++a)
        for (char b = 'A'; b <= 'Z' && emoji_glyph_count() < EMOJI_GLYPH_MAX; ++b) convert(flag(a, b));
    // The count from before the flags is printed on failure, to show which of the two loops fell
    // short.
    ASSERT_EQ(emoji_glyph_count(), EMOJI_GLYPH_MAX) << before;
    emoji_glyph_cache_reset_for_tests();
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b) convert(flag(a, b));
    // There are 26 times 26, or 676, letter pairs. From an empty cache they stay under the limit;
    // records that survived the reset would keep the count at it.
    ASSERT_LT(emoji_glyph_count(), EMOJI_GLYPH_MAX);
}

// ---- On a window ----------------------------------------------------------

LauncherTheme nes_theme() { return launcher_theme_for("nes"); }

// Builds the usual set of four faces, with paths resolved from the asset directory. An ImGui
// context has to exist, so tests open a rig first. The scale is the pixel density of the glyphs,
// not a change of the text's size in the layout.
void rebuild_fonts(const LauncherTheme& t, float scale = 1.0f) {
    theme_rebuild_fonts(t, resolve_asset_path("assets/fonts/LatoLatin-Regular.ttf").c_str(),
                        resolve_asset_path("assets/fonts/NotoSansJP-Subset.ttf").c_str(),
                        resolve_asset_path("assets/fonts/NotoSansSymbols2-Regular.ttf").c_str(),
                        resolve_asset_path("assets/fonts/OpenMoji-black-glyf.ttf").c_str(), scale);
}

TEST(LauncherFonts, FallbackGlyphsAndScale) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(300, 200));
    LauncherTheme t = nes_theme();
    // The build counter runs on through the whole program, so the test compares with its value
    // from before and not with a fixed number.
    int32_t builds = launcher_font_builds();
    rebuild_fonts(t, 2.0f);
    EXPECT_EQ(launcher_font_builds(), builds + 1);
    ImFont* f = ImGui::GetIO().Fonts->Fonts[0];
    // An ellipsis, a dash, a check mark and a Japanese letter, which no single face has to supply:
    // all are looked up in the one merged font. The lookup without fallback matters, since the
    // ordinary one would hand back a substitute glyph and hide a missing face.
    for (ImWchar c : {ImWchar(0x2026), ImWchar(0x2014), ImWchar(0x2713), ImWchar(0x3042)}) {
        const ImFontGlyph* g = f->FindGlyphNoFallback(c);
        EXPECT_NE(g, nullptr) << std::hex << int(c);
    }
    // The two values belong together: glyphs are made at twice the size and drawn at half scale,
    // so 2 times 0.5 leaves the layout as it was and only the sharpness changes.
    EXPECT_FLOAT_EQ(f->FontSize, t.font_size * 2.0f);
    EXPECT_FLOAT_EQ(ImGui::GetIO().FontGlobalScale, 0.5f);
    // The emoji size follows the same scaled font size, rounded to the nearest whole pixel by
    // adding one half before the cut.
    EXPECT_EQ(emoji_glyph_size, int32_t(t.font_size * 2.0f + 0.5f));
    rig.frame([] { ImGui::TextUnformatted("after rebuild"); });
}

TEST(LauncherFonts, AssetPaths) {
    // An empty path gives the asset directory itself, with its closing slash, so a relative name
    // can be appended directly.
    std::string base = resolve_asset_path("");
    ASSERT_FALSE(base.empty());
    EXPECT_EQ(base.back(), '/');
    // Backslashes become slashes before anything else is judged by the result. A relative name
    // then gets the base in front, while a leading slash or a drive letter marks a path that stays
    // where it is.
    EXPECT_EQ(resolve_asset_path("assets\\img\\x.tga"), base + "assets/img/x.tga");
    EXPECT_EQ(resolve_asset_path("/abs/x"), "/abs/x");
    EXPECT_EQ(resolve_asset_path("C:\\x\\y"), "C:/x/y");
    std::string font = resolve_asset_path("assets/fonts/LatoLatin-Regular.ttf");
    // A full path matches either the relative asset name it was resolved from or itself. An empty
    // name matches nothing, although it could be read as the end of any path.
    EXPECT_TRUE(shader_path_matches(font, "assets/fonts/LatoLatin-Regular.ttf"));
    EXPECT_TRUE(shader_path_matches(font, font.c_str()));
    EXPECT_FALSE(shader_path_matches(font, ""));
    EXPECT_FALSE(shader_path_matches(font, "assets/fonts/nosuch.ttf"));
}

// The lines of standard error written while `fn` runs.
std::string stderr_of(const std::function<void()>& fn) {
    kt::ScratchDir dir;
    std::string path = dir.file("fonts_err.txt");
    // The swap is made on descriptor 2 and not on the stream, so text still buffered has to go out
    // first, or it would be counted as written by fn.
    std::fflush(stderr);
    int saved = dup(2);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (saved < 0 || !f) return "";
    dup2(fileno(f), 2);
    fn();
    // Flushed while descriptor 2 still points at the file; later the last lines would go to the
    // real standard error and be missing from the result.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(f);
    std::string text;
    if (FILE* r = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, r)) > 0) text.append(buf, n);
        std::fclose(r);
    }
    return text;
}

// In a fresh process: the backend line's count over three font builds, or
// 100 when a line names the backend wrongly.
int backend_lines_in_a_fresh_run() {
    std::string err = stderr_of([] {
        // The flag sheet is loaded before the first font build, because the expected line names
        // the bundled sheet as the source of the flags.
        flag_sheet_load(resolve_asset_path("assets/img/flags.png").c_str());
        lt::GuiRig rig;
        if (!rig.open(200, 100)) return;
        LauncherTheme t = launcher_theme_for("nes");
        // The middle scale differs, so that a real rebuild at a new size is among the three and
        // would show a second line if one were printed per build.
        for (float scale : {1.0f, 2.0f, 1.0f}) rebuild_fonts(t, scale);
    });
    int lines = 0;
    size_t at = 0;
    const std::string want = "[zui] color emoji backend: none; flags: bundled sheet\n";
    // The search uses only the start of the line, then the whole line is compared. A line with
    // another backend or flag source is thus found and reported as 100 instead of being passed
    // over.
    while ((at = err.find("[zui] color emoji backend", at)) != std::string::npos) {
        if (err.compare(at, want.size(), want) != 0) return 100;
        ++lines;
        // Moves past the line just counted; otherwise the search would find the same line again
        // without end.
        at += want.size();
    }
    return lines;
}

TEST(LauncherFonts, ColorEmojiBackendLineOncePerRun) {
    // The threadsafe style starts the test program anew for the child. A simple fork would inherit
    // the state of earlier tests, in which the line may already have been printed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The number of lines comes back as the exit code, so exactly one line gives 1. The output
    // pattern is empty because the child sends the text it checks to a file of its own.
    EXPECT_EXIT(std::exit(backend_lines_in_a_fresh_run()), testing::ExitedWithCode(1), "");
}

TEST(LauncherFonts, CachedEmojiGlyphsAreDrawnAgainAtANewSize) {
    emoji_glyph_cache_reset_for_tests();
    ASSERT_TRUE(flag_sheet_load(resolve_asset_path("assets/img/flags.png").c_str()));
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(200, 80));
    LauncherTheme t = nes_theme();
    rebuild_fonts(t, 1.0f);
    // Converted after the first build, since it is the build that sets the glyph size. The second
    // build then has to redraw a glyph that is already in the cache.
    std::string text = convert(flag('S', 'E'));
    ASSERT_EQ(text, glyph(0));
    int32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    ASSERT_TRUE(emoji_glyph_pixels(0, &w1, &h1));
    rebuild_fonts(t, 2.0f);  // a display twice as dense
    ASSERT_TRUE(emoji_glyph_pixels(0, &w2, &h2));
    // One row of slack allows for rounding: a flag 13 rows high has to become at least 25, where
    // an unchanged one would still have 13.
    EXPECT_GE(h2, 2 * h1 - 1) << "the cached flag kept its old size";
    EXPECT_GE(w2, 2 * w1 - 2);
    // On screen the flag stays one line high, drawn from the new pixels.
    rig.clear = {0.0f, 0.0f, 0.0f, 1.0f};
    lt::PngPicture pic = rig.shot(
        [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(200, 80));
            ImGui::Begin("##flag", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            ImGui::SetCursorScreenPos(ImVec2(20, 20));
            ImGui::TextUnformatted(text.c_str());
            ImGui::End();
        },
        2, false);
    ASSERT_TRUE(pic.ok());
    int top = -1, bottom = -1;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            lt::Rgb c = pic.at(x, y);
            // The background is black, so a pixel whose three channels add up to less than 40 is
            // taken as background. The first and last rows with a brighter pixel give the height
            // of the flag.
            if (c.r + c.g + c.b < 40) continue;
            if (top < 0) top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0) << "no flag drawn";
    // After the second build text is drawn at half scale, so pixels of the old size would show
    // about half a line high. Three quarters of the font size lies between that and a full line:
    // 12 rows for a font of 16.
    EXPECT_GE(bottom - top + 1, int(t.font_size * 0.75f)) << "drawn from the old, smaller pixels";
    // The cache is emptied before the last build, so that build has no glyphs to carry over.
    emoji_glyph_cache_reset_for_tests();
    rebuild_fonts(t, 1.0f);
}

TEST(LauncherFonts, StyleTakesTheThemeTableOverTheDarkDefaults) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(320, 200));
    LauncherTheme t = nes_theme();
    rebuild_fonts(t, 1.0f);
    const ImGuiStyle& s = ImGui::GetStyle();
    EXPECT_FLOAT_EQ(s.ChildBorderSize, 1.0f);
    EXPECT_FLOAT_EQ(s.FrameBorderSize, 1.0f);
    // A style of its own filled with the dark colours serves as the reference, so the test follows
    // the library's defaults instead of repeating their values.
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    // The comparison is exact on purpose: theme colours have to reach the style unchanged, without
    // rounding or blending.
    auto same = [](const ImVec4& a, const LauncherColour& b) {
        return a.x == b.r && a.y == b.g && a.z == b.b && a.w == b.a;
    };
    struct Slot {
        ImGuiCol col;
        const LauncherColour* theme;  // null: the dark style's own
    } slots[] = {{ImGuiCol_ChildBg, &t.panel},
                 {ImGuiCol_PopupBg, &t.panel},
                 {ImGuiCol_ScrollbarBg, &t.panel},
                 {ImGuiCol_ScrollbarGrab, &t.border},
                 {ImGuiCol_ScrollbarGrabHovered, &t.control_hover},
                 {ImGuiCol_Header, &t.control_hover},
                 {ImGuiCol_ButtonActive, &t.accent},
                 {ImGuiCol_HeaderActive, &t.accent},
                 {zui_col_nav_cursor, &t.focus},
                 {ImGuiCol_SliderGrab, nullptr},
                 {ImGuiCol_ModalWindowDimBg, nullptr},
                 {ImGuiCol_TitleBgActive, nullptr}};
    for (const Slot& k : slots) {
        const ImVec4& c = s.Colors[k.col];
        if (k.theme)
            EXPECT_TRUE(same(c, *k.theme)) << ImGui::GetStyleColorName(k.col);
        else
            EXPECT_TRUE(c.x == dark.Colors[k.col].x && c.y == dark.Colors[k.col].y && c.z == dark.Colors[k.col].z &&
                        c.w == dark.Colors[k.col].w)
                << ImGui::GetStyleColorName(k.col) << " is not the dark style's";
    }
    EXPECT_FLOAT_EQ(s.PopupRounding, dark.PopupRounding);
    // On screen: a bordered child filled with the panel colour, and a button
    // framed in the border colour.
    ImRect child, button;
    lt::PngPicture pic = rig.shot(
        [&] {
            ImGui::SetCursorScreenPos(ImVec2(20, 20));
            ImGui::BeginChild("box", ImVec2(260, 140), true);
            ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
            child = ImRect(at.x, at.y, at.x + size.x, at.y + size.y);
            ImGui::SetCursorScreenPos(ImVec2(60, 60));
            ImGui::Button("Go", ImVec2(120, 40));
            // Must be read directly after the button, before another item replaces the last item's
            // data.
            button = GImGui->LastItemData.Rect;
            ImGui::EndChild();
        },
        2, true);
    ASSERT_TRUE(pic.ok());
    lt::Rgb panel = lt::png_colour_of(t.panel.r, t.panel.g, t.panel.b);
    lt::Rgb border = lt::png_colour_of(t.border.r, t.border.g, t.border.b);
    std::string why;
    // A patch near the lower right corner of the child, from (240, 130) when the box spans (20,
    // 20) to (280, 160). It stays clear of the button and of the child's own border.
    EXPECT_TRUE(lt::png_region_is(pic, int(child.Max.x) - 40, int(child.Max.y) - 30, 20, 12, panel, 3, &why)) << why;
    // The button's left edge is tested in a column one pixel wide and eight rows high around its
    // middle, away from the corners. The looser tolerance of 12 allows for smoothing on the edge.
    int mid = int((button.Min.y + button.Max.y) * 0.5f);
    EXPECT_TRUE(lt::png_region_is(pic, int(button.Min.x), mid - 4, 1, 8, border, 12, &why)) << why;
}

TEST(LauncherFonts, FacesTakeTheirCharacterRanges) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(200, 100));
    LauncherTheme t = nes_theme();
    // Any outline face stands in for the emoji one.
    std::string symbols = resolve_asset_path("assets/fonts/NotoSansSymbols2-Regular.ttf");
    theme_rebuild_fonts(t, resolve_asset_path("assets/fonts/LatoLatin-Regular.ttf").c_str(),
                        resolve_asset_path("assets/fonts/NotoSansJP-Subset.ttf").c_str(), symbols.c_str(),
                        symbols.c_str(), 1.0f);
    // A range list is a row of first and last code points that ends with a zero. A face without a
    // list gives an empty result.
    auto ranges = [](const ImFontConfig& c) {
        std::vector<uint32_t> out;
        for (const ImWchar* r = c.GlyphRanges; r && *r; ++r) out.push_back(*r);
        return out;
    };
    // Faces are stored in the order they were added, so index 2 is the symbols face and index 3
    // the emoji one. The checks below depend on that order.
    const ImVector<ImFontConfig>& faces = ImGui::GetIO().Fonts->ConfigData;
    ASSERT_GE(faces.Size, 3);
    std::vector<uint32_t> want_symbols = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF,
                                          0x25A0, 0x25FF, 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF};
    EXPECT_EQ(ranges(faces[2]), want_symbols);
    std::vector<uint32_t> want_emoji = {0x1F300, 0x1F5FF, 0x1F600, 0x1F64F, 0x1F680, 0x1F6FF, 0x1F900, 0x1F9FF};
    if (sizeof(ImWchar) >= 4) {
        ASSERT_EQ(faces.Size, 4);
        EXPECT_EQ(ranges(faces[3]), want_emoji);
    } else {
        // The emoji lie beyond the 16-bit characters of this ImGui: the face
        // adds nothing, and above all not the symbols face's dingbats.
        EXPECT_EQ(faces.Size, 3);
    }
    EXPECT_NE(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(0x2713), nullptr) << "the symbols face's check mark";
    rebuild_fonts(t, 1.0f);
}

// Runs a script of clicks against the main window until it ends.
void run_window(lt::GuiRig& rig, const LauncherTheme& t, const char* script) {
    dbg_script_load(script);
    // Declared before the run and kept until it is over, because what is drawn in between relies
    // on a theme being in use.
    lt::ThemeInUse in_use(t);
    rig.run([&] { draw_launcher_window(&rig.model(), t, rig.platform().width); }, 40);
}

TEST(MainWindow, HeaderButtonsFromTheRightEdge) {
    LauncherTheme t = nes_theme();
    StubProvider s;
    ZindelLauncherCModProvider p = stub_provider(&s);
    // launcher_shell() gives access to state shared by the whole program. The copy is put back at
    // the end, so later tests do not see the assist offer or the credits text.
    LauncherShellState saved = launcher_shell();
    launcher_shell().assist_offered = 1;
    launcher_shell().credits_text = "Made by us";
    struct Case {
        float from_right;  // click x, from the content's right edge
        // The first two clicks lie 5 pixels on either side of a button's left edge, 458 from the
        // right: one opens the settings, the other misses and leaves the dashboard. The distances
        // hold for the set-up above, with a mod provider, assist and credits.
        int screen;
    } cases[] = {
        {458.0f - 5.0f, LAUNCHER_SCREEN_SETTINGS},
        {458.0f + 5.0f, LAUNCHER_SCREEN_DASHBOARD},
        {110.0f - 5.0f, LAUNCHER_SCREEN_CREDITS},
        {226.0f - 5.0f, LAUNCHER_SCREEN_ASSIST},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so each click starts from a fresh model and not from the screen
        // the last click opened.
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(900, 600));
        rebuild_fonts(t);
        rig.model().mod_provider = &p;
        float right = 900.0f - t.space_lg;
        char script[128];
        std::snprintf(script, sizeof script, "wait:1;click:%d,%d;wait:2;quit", int(right - c.from_right),
                      int(t.space_lg + 6.0f + 17.0f));
        run_window(rig, t, script);
        EXPECT_EQ(rig.model().screen, c.screen) << c.from_right;
    }
    launcher_shell() = saved;
}

TEST(MainWindow, BackAndCreditsAndUnknownScreen) {
    LauncherTheme t = nes_theme();
    // Where the back button leads depends on the screen: sign-in returns to the choice of play
    // mode, mods and settings to the dashboard. The click lands at the same place each time, 50
    // pixels in from the right edge of the content.
    struct Case {
        int from;
        int to;
    } cases[] = {{LAUNCHER_SCREEN_SIGN_IN, LAUNCHER_SCREEN_PLAY_MODE},
                 {LAUNCHER_SCREEN_MODS, LAUNCHER_SCREEN_DASHBOARD},
                 {LAUNCHER_SCREEN_SETTINGS, LAUNCHER_SCREEN_DASHBOARD}};
    for (const Case& c : cases) {
        lt::GuiRig rig;
        ASSERT_TRUE(rig.open(900, 600));
        rebuild_fonts(t);
        rig.model().screen = c.from;
        char script[128];
        std::snprintf(script, sizeof script, "wait:1;click:%d,%d;wait:2;quit", int(900.0f - t.space_lg - 50.0f),
                      int(t.space_lg + 23.0f));
        run_window(rig, t, script);
        EXPECT_EQ(rig.model().screen, c.to) << c.from;
    }
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(900, 600));
    // The frames below are drawn without run_window, so the theme has to be put in use here.
    lt::ThemeInUse in_use(t);
    rig.model().screen = LAUNCHER_SCREEN_CREDITS;
    std::string text = rig.logged([&] { draw_launcher_window(&rig.model(), t, 900); });
    EXPECT_NE(text.find("Credits have not been supplied for this title."), std::string::npos) << text;
    // A screen number without a page of its own leaves the body empty; the window must still draw
    // the parts around it, so the user keeps a way on.
    rig.model().screen = 10;
    text = rig.logged([&] { draw_launcher_window(&rig.model(), t, 900); });
    EXPECT_NE(text.find("PLAY"), std::string::npos) << "header and footer still drawn: " << text;
}

// The footer in the rig's window; the PLAY button's centre comes back.
ImVec2 draw_footer(LauncherModel* m, const LauncherTheme& t) {
    // The position is taken before the footer is drawn, because drawing moves the cursor.
    float y = ImGui::GetCursorScreenPos().y;
    float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    draw_launcher_footer(m, t);
    // PLAY is 210 wide and 46 high, so its centre is 105 from the right edge and 23 below its own
    // top. With the 1.5 and 22.25 above it, the centre lies 46.75 below the footer's start. A
    // change to the footer's layout has to be repeated here.
    return ImVec2(right - 105.0f, y + 1.5f + 22.25f + 23.0f);
}

TEST(LauncherFooter, PlayRunningGameAndDisabledTips) {
    LauncherTheme t = nes_theme();
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(900, 300));
    LauncherModel& m = rig.model();
    ImVec2 play;
    std::string text = rig.logged([&] { play = draw_footer(&m, t); });
    EXPECT_NE(text.find("Skip launcher on boot"), std::string::npos) << text;
    // Hovering the disabled PLAY without content names the content.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = int(play.x);
    e.motion.y = int(play.y);
    rig.push(e);
    // This frame only takes in the mouse movement. The tip is read from the next one, when the
    // hover has settled.
    rig.logged([&] { draw_footer(&m, t); });
    text = rig.logged([&] { draw_footer(&m, t); });
    EXPECT_NE(text.find("Select a valid ROM first"), std::string::npos) << text;
    LauncherShellState saved = launcher_shell();
    // With a game running the footer changes its offer: RESUME and QUIT GAME appear and NETPLAY
    // goes away.
    launcher_shell().game_running = 1;
    text = rig.logged([&] { draw_footer(&m, t); });
    EXPECT_NE(text.find("RESUME"), std::string::npos) << text;
    EXPECT_NE(text.find("QUIT GAME"), std::string::npos) << text;
    EXPECT_EQ(text.find("NETPLAY"), std::string::npos) << text;
    launcher_shell() = saved;
}

TEST(LauncherFooter, DisabledPlayTipsInOrder) {
    auto m = std::make_unique<LauncherModel>();
    zui_model_init(m.get(), nullptr, nullptr, nullptr);
    char tip[1400];
    // No content: the content noun.
    launcher_play_disabled_tip(m.get(), tip, sizeof tip);
    EXPECT_STREQ(tip, "Select a valid ROM first");
    m->content_selected = 1;
    std::snprintf(m->size_text, sizeof m->size_text, "--");
    launcher_play_disabled_tip(m.get(), tip, sizeof tip);
    EXPECT_STREQ(tip, "Select a valid ROM first") << "an unread size counts as no content";
    std::snprintf(m->size_text, sizeof m->size_text, "40 KiB");
    // The job in progress comes first once content is present, so a user is told to wait before
    // being asked to change anything.
    m->busy = 1;
    launcher_play_disabled_tip(m.get(), tip, sizeof tip);
    EXPECT_STREQ(tip, "Wait for the current setup job to finish");
    m->busy = 0;
    std::snprintf(m->identity_message, sizeof m->identity_message, "A %s dump", "known");
    launcher_play_disabled_tip(m.get(), tip, sizeof tip);
    EXPECT_NE(std::strstr(tip, "A known dump"), nullptr) << tip;
    m->identity_message[0] = '\0';
    // With content chosen, its size read, no job and no message left, there is no better reason to
    // give, and the tip falls back to the content sentence.
    launcher_play_disabled_tip(m.get(), tip, sizeof tip);
    EXPECT_STREQ(tip, "Select a valid ROM first");
    // The same state with a required but unusable BIOS: now the BIOS is named instead of that
    // fallback.
    m->bios_required = 1;
    m->bios_usable = 0;
    launcher_play_disabled_tip(m.get(), tip, sizeof tip);
    EXPECT_STREQ(tip, "Select a valid BIOS first (or Use OpenBIOS when this build allows it).");
}

// "Select a verified %s first" follows the console's kind of check: the disc
// acceptance on a disc console, the content's digests when the host names the
// dumps it expects; not checked yet (0) holds PLAY back as a refusal (3) does.
TEST(LauncherFooter, VerifiedContentTipByTheConsolesCheck) {
    struct Case {
        const char* name;
        const char* profile;
        int32_t expected_crc;
        int32_t verdict;
        int32_t acceptance;
        const char* tip;
    };
    // With digests on a cartridge console, a verdict of none or wrong asks for a verified ROM;
    // without them the verdict is not consulted. On a disc console only the acceptance counts: 3
    // refuses even a verified verdict, and 1 passes even though digests are expected and none were
    // checked.
    const Case cases[] = {
        {"digests, not checked", "nes", 1, CONTENT_NONE, 0, "Select a verified ROM first"},
        {"digests, another dump", "nes", 1, CONTENT_WRONG, 0, "Select a verified ROM first"},
        {"digests, unknown file", "nes", 1, CONTENT_UNKNOWN, 0, "Unknown file"},
        {"no digests, another dump", "nes", 0, CONTENT_WRONG, 0, "Unknown file"},
        {"no digests, not checked", "nes", 0, CONTENT_NONE, 0, "Unknown file"},
        {"disc, not checked", "psx", 0, CONTENT_NONE, 0, "Select a verified Disc first"},
        {"disc, refused", "psx", 0, CONTENT_VERIFIED, 3, "Select a verified Disc first"},
        {"disc, accepted", "psx", 1, CONTENT_NONE, 1, "Unknown file"},
    };
    for (const Case& c : cases) {
        auto m = std::make_unique<LauncherModel>();
        zui_model_init(m.get(), nullptr, nullptr, nullptr);
        m->profile = launcher_profile_by_id(c.profile);
        ASSERT_NE(m->profile, nullptr) << c.profile;
        // The model is set up without a console, so the noun that fills the sentence is chosen
        // here to match the profile.
        m->content_noun = m->profile->disc_console ? "Disc" : "ROM";
        m->content_selected = 1;
        std::snprintf(m->size_text, sizeof m->size_text, "40 KiB");
        m->has_expected_crc32 = c.expected_crc;
        m->verdict = c.verdict;
        m->disc_acceptance = c.acceptance;
        // The message is present in all cases. It shows up in the tip only when the verified check
        // has nothing to object to, which is how the test tells the two outcomes apart.
        std::snprintf(m->identity_message, sizeof m->identity_message, "%s", "Unknown file");
        char tip[1400];
        launcher_play_disabled_tip(m.get(), tip, sizeof tip);
        EXPECT_NE(std::strstr(tip, c.tip), nullptr) << c.name << ": " << tip;
    }
}

TEST(LauncherPrompts, SkipPromptStaysUntilAnswered) {
    LauncherTheme t = nes_theme();
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(900, 600));
    LauncherModel& m = rig.model();
    std::string text = rig.frame_text([&] { draw_main_window_prompts(&m, t); });
    EXPECT_EQ(text.find("The launcher will no longer appear"), std::string::npos);
    m.skip_launcher_prompt = 1;
    // Only the text of the third frame is checked: a popup may need a frame to appear, and it has
    // to be there still when nobody has answered it.
    for (int k = 0; k < 3; ++k) text = rig.logged([&] { draw_main_window_prompts(&m, t); });
    EXPECT_NE(text.find("The launcher will no longer appear"), std::string::npos) << text;
    EXPECT_NE(text.find("Skip on Boot"), std::string::npos) << text;
    m.restore_defaults_prompt = 1;
    for (int k = 0; k < 3; ++k) text = rig.logged([&] { draw_restore_defaults_prompt(&m, t); });
    EXPECT_NE(text.find("This resets display, audio, controller"), std::string::npos) << text;
}

TEST(LauncherWidgets, DisabledModeCardReportsNoClickAndOutsideTextIsVerbatim) {
    LauncherTheme t = nes_theme();
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(600, 400));
    int clicks[2] = {0, 0};
    // The first click falls in the left card, which spans x 20 to 220, the second in the right
    // one, from 320 to 520. The waits give each press and release frames of their own before the
    // next step.
    dbg_script_load("wait:1;click:100,60;wait:2;click:400,60;wait:2;quit");
    rig.run(
        [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(600, 400));
            ImGui::Begin("##cards", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::SetCursorScreenPos(ImVec2(20, 20));
            if (draw_mode_card("off", "Off", "disabled", t, 200, 150, false, false)) ++clicks[0];
            ImGui::SetCursorScreenPos(ImVec2(320, 20));
            if (draw_mode_card("on", "On", "enabled", t, 200, 150, true, true)) ++clicks[1];
            ImGui::End();
        },
        30);
    EXPECT_EQ(clicks[0], 0);
    EXPECT_EQ(clicks[1], 1);
    char out[64];
    std::string text = rig.frame_text([&] {
        ImGui::SetNextItemWidth(300);
        draw_setting_label("Volume");
        // The path is cut from the left to fit 80 pixels, because its end, the file name, is the
        // part a user needs to see.
        ellipsize_left("/a/very/long/path/to/some/file.nes", out, sizeof out, 80.0f);
        ImGui::TextUnformatted(out);
        // One letter, or a digit in place of a letter, is not a country code: neither a flag nor
        // the bracketed text may appear.
        draw_country_flag(t, "s");
        draw_country_flag(t, "1e");
        ImGui::NewLine();
        // In a widget's label the part from "##" on is an id and stays hidden. Plain text has no
        // id, so here it has to be shown in full.
        ImGui::TextUnformatted("100% ##name");
    });
    EXPECT_EQ(std::strncmp(out, "\xE2\x80\xA6", 3), 0) << out;
    EXPECT_NE(std::string(out).find("file.nes"), std::string::npos) << out;
    EXPECT_NE(text.find("100% ##name"), std::string::npos) << text;
    EXPECT_EQ(text.find("[S"), std::string::npos) << "bad codes draw nothing: " << text;
}

TEST(CountryFlag, SheetCellOrBracketedCode) {
    LauncherTheme t = nes_theme();
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(400, 200));
    emoji_glyph_cache_reset_for_tests();
    emoji_glyph_size = 16;
    ASSERT_TRUE(flag_sheet_load(resolve_asset_path("assets/img/flags.png").c_str()));
    // The code may be given in lower case. As the first flag since the reset it gets glyph 0,
    // which shows that it went through the emoji cache and not through the bracketed form.
    std::string text = rig.frame_text([&] { draw_country_flag(t, "se"); });
    EXPECT_NE(text.find(glyph(0)), std::string::npos) << "the flag through emoji text";
    // A well-formed code that has no cell in the sheet is shown as capital letters in brackets, so
    // the place is not left blank.
    text = rig.frame_text([&] { draw_country_flag(t, "qz"); });
    EXPECT_NE(text.find("[QZ]"), std::string::npos) << "no cell: " << text;
    emoji_glyph_cache_reset_for_tests();
    emoji_glyph_size = 0;
}

// ---- Frame loop -----------------------------------------------------------

struct LoopRun {
    // Starts zeroed, since the destructor closes the platform whether or not open was called or
    // succeeded.
    LauncherPlatform platform{};
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    LoopRun() { zui_model_init(model.get(), nullptr, nullptr, nullptr); }
    bool open() { return zui_platform_open(&platform, "loop", 640, 480); }
    // The destructor's body runs before the members go, so the platform is closed while the model
    // still exists.
    ~LoopRun() { zui_platform_close(&platform); }
};

TEST(FrameLoop, SmokeFramesAndCloseResults) {
    LauncherTheme t = nes_theme();
    {
        // Each run has a scope of its own, so its window is closed before the next one opens.
        LoopRun run;
        ASSERT_TRUE(run.open());
        setenv("TVQ_SMOKE_FRAMES", "3", 1);
        int32_t result = backend_run(&run.platform, run.model.get(), t);
        // Removed before anything is checked, so the frame limit cannot end the runs that follow.
        unsetenv("TVQ_SMOKE_FRAMES");
        EXPECT_EQ(result, LAUNCHER_ACTION_CLOSE);
        EXPECT_EQ(backend_run_frames_drawn(), 3);
        // The loop must let go of the theme when it returns; the pointer would otherwise outlast
        // the caller's theme.
        EXPECT_EQ(current_theme, nullptr);
    }
    {
        LoopRun run;
        ASSERT_TRUE(run.open());
        LauncherShellState saved = launcher_shell();
        launcher_shell().game_running = 1;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // Queued before the loop starts, so the loop finds the close request in its first look at
        // the events. With a game running, closing the launcher means going back to that game,
        // hence the play result.
        SDL_PushEvent(&quit);
        EXPECT_EQ(backend_run(&run.platform, run.model.get(), t), LAUNCHER_ACTION_PLAY) << "the game resumes";
        launcher_shell() = saved;
    }
    {
        LoopRun run;
        ASSERT_TRUE(run.open());
        // An action that is already set ends the loop before its first frame, and the loop returns
        // that action unchanged.
        run.model->action = LAUNCHER_ACTION_RESTART;
        EXPECT_EQ(backend_run(&run.platform, run.model.get(), t), LAUNCHER_ACTION_RESTART);
        EXPECT_EQ(backend_run_frames_drawn(), 0);
    }
}

}  // namespace

// ---- Screenshots of the whole shell ---------------------------------------

namespace {

// The theme travels with the picture so that tests compare pixels with the colours that were
// really used.
struct Shot {
    lt::PngPicture pic;
    LauncherTheme theme;
};

// One run of the frame loop on the NES theme that takes a screenshot.
Shot shell_shot(const char* force_scale) {
    Shot s;
    s.theme = launcher_theme_for("nes");
    kt::ScratchDir dir;
    std::string path = dir.file("shell_shot.png");
    std::string script = "wait:2;shot:" + path + ";quit";
    if (force_scale) setenv("TVQ_FORCE_SCALE", force_scale, 1);
    // The script and the scale are set before the window is opened, since the run picks both up
    // from the environment by itself.
    setenv("TVQ_SCRIPT", script.c_str(), 1);
    {
        LoopRun run;
        ZindelLauncherCGameDesc desc{};
        desc.title = "Kestrova";
        desc.system_name = "nes";
        // Replaces the plain set-up made by LoopRun's constructor: the title and the console come
        // from the description. It holds no content, which is why PLAY is dimmed in these
        // pictures.
        zui_model_init(run.model.get(), nullptr, &desc, nullptr);
        if (run.open()) backend_run(&run.platform, run.model.get(), s.theme);
    }
    dbg_script_load(nullptr);  // the script ended with its run
    unsetenv("TVQ_SCRIPT");
    unsetenv("TVQ_FORCE_SCALE");
    // Read while the scratch directory still exists. If the window did not open there is no
    // picture, and the callers check for that first.
    s.pic = lt::png_load(path);
    return s;
}

lt::Rgb rgb(const LauncherColour& c) { return lt::png_colour_of(c.r, c.g, c.b); }

TEST(ShellShots, BackdropHeaderLineAndDimmedPlay) {
    Shot s = shell_shot(nullptr);
    ASSERT_TRUE(s.pic.ok());
    ASSERT_EQ(s.pic.width, 640);
    ASSERT_EQ(s.pic.height, 480);
    // Darker rows every 3 pixels in an empty stretch of the body.
    int darker = 0, x = 320;
    // Each row is compared with the one below. With one dark row in three, 30 rows give 10 such
    // steps; one more or less is allowed because the stretch may begin anywhere in the pattern.
    for (int y = 200; y < 230; ++y) {
        lt::Rgb a = s.pic.at(x, y), b = s.pic.at(x, y + 1);
        if (a.r + a.g + a.b < b.r + b.g + b.b) ++darker;
    }
    EXPECT_GE(darker, 9);
    EXPECT_LE(darker, 11);
    // The header line in accent_alt somewhere on its left part.
    // The header line: a row of accent_alt's red (fading, so by hue) right of the title.
    bool found = false;
    // A row counts as the line only if all 40 of its pixels are red enough: (150, 40) in red and
    // green passes, (150, 60) fails because 150 is less than three times 60. Several rows are
    // tried, so the header's exact height does not matter.
    for (int y = 40; y < 140 && !found; ++y) {
        found = true;
        for (int px = 300; px < 340; ++px) {
            lt::Rgb c = s.pic.at(px, y);
            if (c.r < 110 || c.r < 3 * c.g) found = false;
        }
    }
    EXPECT_TRUE(found) << "header line";
    // No content: PLAY (210 x 46 at the right end of the footer) is dimmed, not the full accent.
    lt::Rgb accent = rgb(s.theme.accent);
    double full = 0.0;
    // The strongest match in any one row of a strip 20 pixels wide, near PLAY's left end. Taking
    // the best row avoids fixing the footer's exact height.
    for (int y = 380; y < 470; ++y) full = std::max(full, lt::png_region_share(s.pic, 640 - 220, y, 20, 1, accent, 12));
    EXPECT_LT(full, 0.5) << "a disabled PLAY is drawn dimmed";
    // The check above would also hold with no button at all. This one looks for the accent at half
    // brightness, with a wide tolerance, so PLAY has to be there.
    double some = 0.0;
    for (int y = 380; y < 470; ++y)
        some = std::max(some, lt::png_region_share(s.pic, 640 - 220, y, 20, 1,
                                                   lt::Rgb{accent.r / 2, accent.g / 2, accent.b / 2}, 40));
    EXPECT_GT(some, 0.5) << "PLAY is there, dimmed";
}

TEST(ShellShots, ForcedScaleDoublesThePicture) {
    Shot s = shell_shot("2");
    ASSERT_TRUE(s.pic.ok());
    // The window is still 640 by 480 in layout units; at scale 2 the picture has twice as many
    // pixels each way.
    EXPECT_EQ(s.pic.width, 1280);
    EXPECT_EQ(s.pic.height, 960);
}

}  // namespace

#ifdef KESTROVA_GAME_EXE
#include "tests/launcher/support/runner.h"
#include "tests/launcher/support/scratch.h"
#include "tests/support/testing.h"

namespace {

// The game opens the launcher first; its skip prompt writes SkipLauncher = 1.
// clang-format off
TEST(ShellShots, GameShowsLauncherAndSkipOnBootIsSaved) {
    lt::ScriptRun run;
    std::string shot = run.dir().file("s.png");
    // The first click ticks the skip option in the footer, the second answers the prompt it opens,
    // with waits so that each is drawn and handled. The positions fit a window of 1100 by 880; the
    // forced screen bounds keep that size the same on all displays.
    lt::RunOutput r = run.run(KESTROVA_GAME_EXE,
                              "wait:2;shot:" + shot + ";click:40,818;wait:3;click:617,501;wait:3;quit", {},
                              {{"TARVIK_NO_LAUNCHER", nullptr}, {"TVQ_FORCE_USABLE_BOUNDS", "1920x1080"}});
    EXPECT_EQ(r.code, 0) << r.err;
    lt::PngPicture pic = lt::png_load(shot);
    ASSERT_TRUE(pic.ok()) << r.out << r.err;
    EXPECT_EQ(pic.width, 1100);
    EXPECT_EQ(pic.height, 880);
    LauncherTheme t = launcher_theme_for("nes");
    // The demo cartridge is playable: the top of PLAY's body in the full
    // accent (its gradient darkens downwards; every third row lies under a
    // scanline).
    EXPECT_GT(lt::png_region_share(pic, 900, 796, 40, 9, rgb(t.accent), 16), 0.55);
    std::string ini;
    // The settings are read after the game has ended, so what is checked is what was saved and not
    // a state in memory.
    if (FILE* f = std::fopen(run.config().c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) ini.append(buf, n);
        std::fclose(f);
    }
    EXPECT_NE(ini.find("SkipLauncher = 1"), std::string::npos) << ini;
}
// clang-format on

// The game build knows the image it was made for: a copy of the demo cartridge
// keeps PLAY lit, the same copy with one byte changed dims it.
TEST(ShellShots, ChangedCopyOfTheCartridgeDimsPlay) {
    std::vector<u8> image = kt::read_file(KESTROVA_DEMO_CART);
    // Makes sure that the byte changed below, at 0x1010, lies inside the image.
    ASSERT_GT(image.size(), 0x2000u);
    LauncherTheme t = launcher_theme_for("nes");
    const struct {
        int flip_at;  // -1: the copy is left as it is
        bool lit;
    } cases[] = {{-1, true}, {0x1010, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flip_at);
        lt::ScriptRun run;
        std::vector<u8> copy = image;
        // Flips the lowest bit of one byte. The length and the rest stay the same, so only a check
        // of the contents can tell the copies apart.
        if (c.flip_at >= 0) copy[size_t(c.flip_at)] ^= 0x01;
        std::string cart = run.dir().file("copy.nes");
        lt::write_file(cart, std::string(copy.begin(), copy.end()));
        std::string shot = run.dir().file("s.png");
        lt::RunOutput r = run.run(KESTROVA_GAME_EXE, "wait:2;shot:" + shot + ";quit", {cart},
                                  {{"TARVIK_NO_LAUNCHER", nullptr}, {"TVQ_FORCE_USABLE_BOUNDS", "1920x1080"}});
        EXPECT_EQ(r.code, 0) << r.err;
        lt::PngPicture pic = lt::png_load(shot);
        ASSERT_TRUE(pic.ok()) << r.out << r.err;
        // The same patch of PLAY as in the test before, so a lit button gives the same share. A
        // dimmed one has next to no pixel in the full accent.
        double lit = lt::png_region_share(pic, 900, 796, 40, 9, rgb(t.accent), 16);
        if (c.lit)
            EXPECT_GT(lit, 0.55);
        else
            EXPECT_LT(lit, 0.05) << "PLAY is dimmed";
    }
}

}  // namespace
#endif

namespace {

TEST(LauncherWidgets, CompatLinkOpensThroughTheHookAndChildFollowsContent) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(400, 300));
    // Static because the hook is a plain function pointer: its lambda cannot capture a local, but
    // it can use a static one.
    static std::string opened;
    // The hook is shared by the whole program and is put back after the run. While it is replaced,
    // a click on the link only records the address and opens nothing.
    ZuiOpenUrlFn saved = zui_open_url_hook();
    zui_open_url_hook() = [](const char* url) {
        opened = url;
        return 0;
    };
    float child_h = 0.0f;
    dbg_script_load("wait:1;click:30,28;wait:2;quit");
    rig.run(
        [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(400, 300));
            ImGui::Begin("##compat", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::SetCursorScreenPos(ImVec2(20, 20));
            zui_text_link_open_url("the folder", "file:///tmp/x%20y");
            // The child's height comes from the content it held in the frame before, so the first
            // frame cannot show it yet. child_h is written in each frame and keeps the last value,
            // taken after the height has settled.
            zui_begin_child_auto_y("grow", 200.0f, true);
            for (int k = 0; k < 5; ++k) ImGui::TextUnformatted("line");
            child_h = ImGui::GetWindowSize().y;
            zui_end_child_auto_y("grow");
            ImGui::End();
        },
        30);
    zui_open_url_hook() = saved;
    EXPECT_EQ(opened, "file:///tmp/x%20y");
    // Five lines with the spacing and padding around them are higher than five bare lines.
    EXPECT_GT(child_h, 5.0f * ImGui::GetTextLineHeight()) << "the child took last frame's content height";
}

TEST_F(EmojiText, FlagGlyphShowsTheSheetsColoursNextFrame) {
    emoji_glyph_cache_reset_for_tests();
    ASSERT_TRUE(flag_sheet_load(resolve_asset_path("assets/img/flags.png").c_str()));
    LauncherTheme t = launcher_theme_for("nes");
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(300, 120));
    rebuild_fonts(t);
    kt::ScratchDir dir;
    std::string path = dir.file("flag_glyph.png");
    dbg_script_load(("wait:3;shot:" + path + ";quit").c_str());
    std::string se = flag('S', 'E');
    auto draw = [&] {
        char shown[32];
        emoji_text(se.c_str(), shown, sizeof shown);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 120));
        ImGui::Begin("##flag", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetCursorScreenPos(ImVec2(40, 40));
        // Three times the size gives the flag enough pixels for its colours to be measured in the
        // patch below.
        ImGui::SetWindowFontScale(3.0f);
        ImGui::TextUnformatted(shown);
        ImGui::End();
    };
    // The loop ends when the script's quit reaches the model or the platform; the limit of 30
    // keeps the test from hanging if it never does.
    for (int k = 0; k < 30 && rig.model().action == LAUNCHER_ACTION_NONE && !rig.platform().close_requested; ++k) {
        // The first frame creates the glyph while it is being drawn, too late for the atlas in
        // use. ImGui locks the atlas during a frame, so the rebuild has to wait for the gap
        // between two; the script takes its picture after that.
        if (emoji_atlas_dirty) rebuild_fonts(t);  // as the frame loop does before a frame
        rig.frame(draw);
    }
    lt::PngPicture pic = lt::png_load(path);
    ASSERT_TRUE(pic.ok());
    // The shares are low because the patch also covers background around the flag and the
    // tolerance leaves out blended edge pixels.
    EXPECT_GT(lt::png_region_share(pic, 40, 40, 60, 50, lt::Rgb{0, 82, 147}, 30), 0.05) << "the field's blue";
    EXPECT_GT(lt::png_region_share(pic, 40, 40, 60, 50, lt::Rgb{254, 204, 0}, 30), 0.02) << "the cross's yellow";
    emoji_glyph_cache_reset_for_tests();
}

}  // namespace
