// The Dashboard in screenshots of whole runs: the game on the demo cartridge
// (the game panel's column at two window sizes, the game's own logo and box
// art), and the fixture host for the verdict colours, the box-art
// placeholder, a disc console's covers and a content pick, through the
// desktop picker or the built-in browser, that the next run remembers.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/digest.h"
#include "core/types.h"
#include "launcher/core/launcher_theme.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/runner.h"
#include "tests/launcher/support/scratch.h"
#include "tests/launcher/ui/pickers/fake_picker_rig.h"

#if defined(KESTROVA_GAME_EXE) && defined(KESTROVA_DEMO_CART)

namespace {

lt::Rgb rgb(const LauncherColour& c) { return lt::png_colour_of(c.r, c.g, c.b); }

int lum(lt::Rgb c) { return c.r + c.g + c.b; }

// The window's size for the next run of a program started in `run`'s folder.
void window_size(const lt::ScriptRun& run, int w, int h) {
    lt::write_file(run.dir().file("launcher-window.ini"),
                   "logical_width=" + std::to_string(w) + "\nlogical_height=" + std::to_string(h) + "\n");
}

// Columns of row band [y, y + 3) that are brighter than the pixels two to
// either side (a one-pixel border line), between x0 and x1.
std::vector<int> border_columns(const lt::PngPicture& pic, int y, int x0, int x1) {
    std::vector<int> out;
    for (int x = std::max(2, x0); x < std::min(pic.width - 2, x1); ++x) {
        int best = 0;
        for (int dy = 0; dy < 3; ++dy) {
            int c = lum(pic.at(x, y + dy));
            best = std::max(best, std::min(c - lum(pic.at(x - 2, y + dy)), c - lum(pic.at(x + 2, y + dy))));
        }
        if (best >= 24) out.push_back(x);
    }
    return out;
}

bool near_any(const std::vector<int>& xs, int want, int slack) {
    for (int x : xs)
        if (std::abs(x - want) <= slack) return true;
    return false;
}

// Pixels within tol of `colour` in a region.
int count_colour(const lt::PngPicture& pic, int x, int y, int w, int h, lt::Rgb colour, int tol) {
    return int(lt::png_region_share(pic, x, y, w, h, colour, tol) * double(w) * double(h) + 0.5);
}

lt::PngPicture shot_of(lt::ScriptRun& run, const std::string& exe, const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, const char*>>& env, const std::string& before = "",
                       lt::RunOutput* out = nullptr) {
    std::string file = run.dir().file("shot.png");
    std::remove(file.c_str());
    lt::RunOutput r = run.run(exe, "wait:3;" + before + "shot:" + file + ";quit", args, env);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    if (out) *out = r;
    return lt::png_load(file);
}

const std::vector<std::pair<std::string, const char*>> kGameEnv = {{"TARVIK_NO_LAUNCHER", nullptr}};

// The game panel's left border sits at the page padding in both layouts; it
// is 400 wide beside the controller column from 820 points, full width below.
TEST(DashboardShots, GamePanelColumnAtBothWidths) {
    lt::TempDir no_pickers;
    lt::EnvVar path("PATH", no_pickers.path().c_str());
    lt::ScriptRun run;
    window_size(run, 1280, 800);
    lt::PngPicture wide = shot_of(run, KESTROVA_GAME_EXE, {KESTROVA_DEMO_CART}, kGameEnv);
    ASSERT_TRUE(wide.ok());
    ASSERT_EQ(wide.width, 1280);
    std::vector<int> cols = border_columns(wide, 300, 0, 1280);
    ASSERT_FALSE(cols.empty());
    int pad = cols.front();
    EXPECT_GE(pad, 8);
    EXPECT_LE(pad, 40);
    EXPECT_TRUE(near_any(cols, pad + 399, 1)) << "the right border 400 points on";
    // The controller column's own borders start one column gap (16) on.
    for (int x : cols) EXPECT_FALSE(x > pad + 402 && x < pad + 399 + 16) << "nothing bordered in the gap at " << x;

    window_size(run, 800, 900);
    lt::PngPicture narrow = shot_of(run, KESTROVA_GAME_EXE, {KESTROVA_DEMO_CART}, kGameEnv);
    ASSERT_TRUE(narrow.ok());
    ASSERT_EQ(narrow.width, 800);
    cols = border_columns(narrow, 300, 0, 800);
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(cols.front(), pad);
    // The controller section below makes the page scroll: its scroll bar may
    // take a few points off the right.
    EXPECT_TRUE(std::any_of(cols.begin(), cols.end(), [&](int x) { return x >= 800 - pad - 1 - 24 && x <= 800 - pad; }))
        << "one column across the page";
}

// The game's own pictures, made with the game build itself: Kes's yellow
// (as the title screen shows her) in the header's logo and in the game
// panel's box, and none of the placeholder box's blue.
TEST(DashboardShots, GameLogoAndBoxShowKes) {
    const lt::Rgb kes{232, 173, 0}, placeholder_blue{70, 90, 150};
    lt::ScriptRun run;
    window_size(run, 1280, 800);
    lt::PngPicture pic = shot_of(run, KESTROVA_GAME_EXE, {KESTROVA_DEMO_CART}, kGameEnv);
    ASSERT_TRUE(pic.ok());
    EXPECT_GT(count_colour(pic, 0, 0, 240, 90, kes, 12), 60) << "Kes in the logo";
    EXPECT_GT(count_colour(pic, 24, 100, 400, 440, kes, 12), 400) << "Kes in the box";
    EXPECT_LT(count_colour(pic, 24, 100, 400, 440, placeholder_blue, 6), 100) << "no placeholder box";
}

std::string sha256_hex_of(const std::string& bytes) {
    u8 d[DIGEST_SHA256_SIZE];
    digest_sha256(bytes.data(), bytes.size(), d);
    char hex[2 * DIGEST_SHA256_SIZE + 1];
    for (size_t i = 0; i < DIGEST_SHA256_SIZE; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return hex;
}

// The verdict mark and text: colour 13 for the cartridge the description
// names, colour 14 for a copy with one byte changed.
TEST(DashboardShots, VerdictColoursOfTheDemoCartridgeAndAChangedCopy) {
    std::string cart = lt::read_file(KESTROVA_DEMO_CART);
    ASSERT_FALSE(cart.empty());
    // Identification digests what follows the 16-byte cartridge header.
    std::string sha = sha256_hex_of(cart.substr(16));
    lt::TempDir files;
    std::string changed = cart;
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x01);
    std::string changed_path = files.file("changed.nes");
    lt::write_file(changed_path, changed);
    LauncherTheme t = launcher_theme_for("nes");
    struct Case {
        std::string content;
        bool verified;
    } cases[] = {{KESTROVA_DEMO_CART, true}, {changed_path, false}};
    for (const Case& c : cases) {
        lt::ScriptRun run;
        window_size(run, 1280, 800);
        lt::PngPicture pic = shot_of(run, KESTROVA_FIXTURE_HOST,
                                     {"--fixture", "nes", "--content", c.content, "--expect-sha256", sha}, {});
        ASSERT_TRUE(pic.ok());
        // The verdict line lies in the panel's column (below the picture, or at
        // its top when a message leaves no room for one).
        int ok = count_colour(pic, 24, 120, 400, 400, rgb(t.ok), 30);
        int warn = count_colour(pic, 24, 120, 400, 400, rgb(t.warn), 30);
        if (c.verified) {
            EXPECT_GT(ok, 40) << c.content;
            EXPECT_LT(warn, ok / 10) << c.content;
        } else {
            EXPECT_GT(warn, 40) << c.content;
            EXPECT_LT(ok, warn / 10) << c.content;
        }
    }
}

// Without a box-art picture the panel draws its placeholder: a card with the
// cartridge shape in the dark accent.
TEST(DashboardShots, PlaceholderWithoutBoxArt) {
    LauncherTheme t = launcher_theme_for("nes");
    int dark[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        lt::ScriptRun run;
        window_size(run, 1280, 800);
        std::vector<std::string> args = {"--fixture", "nes"};
        if (k == 1) args.insert(args.end(), {"--boxart", run.dir().file("no-such-picture.tga")});
        lt::PngPicture pic = shot_of(run, KESTROVA_FIXTURE_HOST, args, {});
        ASSERT_TRUE(pic.ok());
        dark[k] = count_colour(pic, 30, 120, 390, 280, rgb(t.accent_dark), 10);
        if (k == 1) {
            EXPECT_GT(count_colour(pic, 30, 120, 390, 280, rgb(t.card), 6), 4000) << "the card";
        }
    }
    EXPECT_GT(dark[1], 1500) << "the cartridge shape";
    EXPECT_GT(dark[1], 4 * dark[0] + 100) << "not in the box art";
}

void solid_png(const std::string& path, int w, int h, lt::Rgb c) {
    std::vector<unsigned char> px(size_t(w) * size_t(h) * 3);
    for (size_t i = 0; i < px.size(); i += 3) {
        px[i] = (unsigned char)c.r;
        px[i + 1] = (unsigned char)c.g;
        px[i + 2] = (unsigned char)c.b;
    }
    ASSERT_NE(stbi_write_png(path.c_str(), w, h, 3, px.data(), w * 3), 0);
}

// A disc console with three one-colour covers: the front shows first and the
// "next" arrow brings the back.
TEST(DashboardShots, CoverGalleryFrontFirstNextShowsBack) {
    lt::FakePickers pickers({"zenity"});  // a desktop picker exists: no built-in row
    lt::TempDir art;
    const lt::Rgb red{220, 30, 30}, green{30, 200, 60}, blue{40, 60, 220};
    std::string folder = art.file("SLUS-12345");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    solid_png(folder + "/back.png", 40, 60, green);
    solid_png(folder + "/front.png", 40, 60, red);
    solid_png(folder + "/disc.png", 40, 60, blue);
    lt::write_file(art.file("game.cue"), "FILE \"game.bin\" BINARY\n");
    std::vector<std::string> args = {"--fixture", "psx",      "--content",     art.file("game.cue"),
                                     "--artwork", art.path(), "--disc-serial", "SLUS-12345"};
    lt::ScriptRun run;
    window_size(run, 1280, 1000);
    lt::PngPicture first = shot_of(run, KESTROVA_FIXTURE_HOST, args, {});
    ASSERT_TRUE(first.ok());
    // The red front: its rows in the panel's column.
    int top = -1, bottom = -1;
    for (int y = 0; y < first.height; ++y)
        if (lt::png_region_share(first, 24, y, 400, 1, red, 12) > 0.05) {
            if (top < 0) top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0) << "the front cover shows first";
    EXPECT_EQ(count_colour(first, 24, top, 400, bottom - top + 1, green, 12), 0);
    EXPECT_GT(bottom - top, 90) << "drawn at least 96 high";
    // The arrows sit at half the picture's height at the panel's edges.
    int mid = (top + bottom) / 2;
    int right = 0;
    for (int x = 24; x < 424; ++x)
        if (lt::png_region_share(first, x, top, 1, bottom - top, red, 12) > 0.5) right = x;
    int arrow_x = (right + 424) / 2;
    lt::PngPicture next = shot_of(run, KESTROVA_FIXTURE_HOST, args, {},
                                  "click:" + std::to_string(arrow_x - 6) + "," + std::to_string(mid) + ";wait:3;");
    ASSERT_TRUE(next.ok());
    EXPECT_GT(count_colour(next, 24, top, 400, bottom - top + 1, green, 12), 500) << "the back after next";
    EXPECT_EQ(count_colour(next, 24, top, 400, bottom - top + 1, red, 12), 0);
}

// The first row of the content button below y0 in the panel's column.
int button_row(const lt::PngPicture& pic, int y0, const LauncherTheme& t) {
    for (int y = y0; y < pic.height - 10; ++y)
        if (lt::png_region_share(pic, 60, y, 330, 1, rgb(t.control), 8) > 0.9) return y;
    return -1;
}

// Bright (text) pixels in the value column of the file line, which lies just
// above the content button.
int value_text_pixels(const lt::PngPicture& pic, int button_y) {
    int n = 0;
    for (int y = button_y - 44; y < button_y - 8; ++y)
        for (int x = 160; x < 420; ++x)
            if (lum(pic.at(x, y)) > 450) ++n;
    return n;
}

// A file chosen through the desktop picker is identified, remembered in
// rom.cfg and shown on the file line by the next run. (The host here names no
// content of its own, so the remembered one is taken.)
TEST(DashboardShots, PickedContentIsRememberedForTheNextRun) {
    LauncherTheme t = launcher_theme_for("nes");
    std::string cart = lt::read_file(KESTROVA_DEMO_CART);
    lt::FakePickers pickers({"zenity"});
    lt::TempDir files;
    std::string rom = files.file("a-much-longer-file-name.nes");
    lt::write_file(rom, cart);
    std::string answer = "print:" + rom + "\\n";
    lt::EnvVar zen("KESTROVA_FAKE_ZENITY", answer.c_str());
    lt::ScriptRun run;
    window_size(run, 1280, 800);
    lt::PngPicture before = shot_of(run, KESTROVA_FIXTURE_HOST, {"--fixture", "nes"}, {});
    ASSERT_TRUE(before.ok());
    int y = button_row(before, 300, t);
    ASSERT_GT(y, 0) << "the content button";
    lt::RunOutput r;
    shot_of(run, KESTROVA_FIXTURE_HOST, {"--fixture", "nes"}, {}, "click:224," + std::to_string(y + 14) + ";wait:3;",
            &r);
    EXPECT_NE(pickers.runs().find("zenity"), std::string::npos) << pickers.log();
    std::string remembered = lt::read_file(run.dir().file("rom.cfg"));
    EXPECT_NE(remembered.find(rom), std::string::npos) << remembered << r.out << r.err;
    lt::PngPicture after = shot_of(run, KESTROVA_FIXTURE_HOST, {"--fixture", "nes"}, {});
    ASSERT_TRUE(after.ok());
    int y_after = button_row(after, 300, t);
    ASSERT_GT(y_after, 0);
    EXPECT_GT(value_text_pixels(after, y_after), value_text_pixels(before, y) + 40) << "the longer file name";
}

// Without a picker program the built-in browser's button does the same: the
// file typed into the browser is identified, remembered and shown next run.
TEST(DashboardShots, BuiltinBrowserPickIsRememberedForTheNextRun) {
    LauncherTheme t = launcher_theme_for("nes");
    lt::TempDir home, no_pickers;
    std::string rom = home.file("browsed-file-with-long-name.nes");
    lt::write_file(rom, lt::read_file(KESTROVA_DEMO_CART));
    lt::EnvVar home_var("HOME", home.path().c_str());
    lt::EnvVar path("PATH", no_pickers.path().c_str());
    lt::EnvVar forced("ZINDEL_UI_BUILTIN_FILE_PICKER", nullptr);
    lt::ScriptRun run;
    window_size(run, 1280, 800);
    const std::vector<std::string> args = {"--fixture", "nes"};
    lt::PngPicture before = shot_of(run, KESTROVA_FIXTURE_HOST, args, {});
    ASSERT_TRUE(before.ok());
    int content_y = button_row(before, 300, t);
    ASSERT_GT(content_y, 0);
    int builtin_y = button_row(before, content_y + 40, t);
    ASSERT_GT(builtin_y, 0) << "the built-in browser's button";
    std::string open_and_type =
        "click:224," + std::to_string(builtin_y + 12) + ";wait:3;text:browsed-file-with-long-name.nes;wait:2;";
    lt::PngPicture browser = shot_of(run, KESTROVA_FIXTURE_HOST, args, {}, open_and_type);
    ASSERT_TRUE(browser.ok());
    // "Use selected file": the lowest control-coloured row with a gap before
    // the Cancel button beside it.
    int use_y = -1;
    for (int y = browser.height - 20; y > 100 && use_y < 0; --y)
        if (lt::png_region_share(browser, 330, y, 130, 1, rgb(t.control), 8) > 0.9 &&
            lt::png_region_share(browser, 486, y, 12, 1, rgb(t.control), 8) < 0.5)
            use_y = y;
    ASSERT_GT(use_y, 0) << "the browser's accept button";
    lt::RunOutput r;
    shot_of(run, KESTROVA_FIXTURE_HOST, args, {},
            open_and_type + "click:394," + std::to_string(use_y - 12) + ";wait:3;", &r);
    std::string remembered = lt::read_file(run.dir().file("rom.cfg"));
    EXPECT_NE(remembered.find(rom), std::string::npos) << remembered << r.out << r.err;
    lt::PngPicture after = shot_of(run, KESTROVA_FIXTURE_HOST, args, {});
    ASSERT_TRUE(after.ok());
    int after_y = button_row(after, 300, t);
    ASSERT_GT(after_y, 0);
    EXPECT_GT(value_text_pixels(after, after_y), value_text_pixels(before, content_y) + 40) << "the file line";
}

}  // namespace

#endif
