// The cover gallery on temporary folders: which files are listed and in what
// order, which serials are refused before the disk is read, and the pixel
// budget, held through a counting texture loader so that a picture that
// cannot fit is never decoded.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/ui/dashboard/dashboard.h"
#include "tests/launcher/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// Keeps the file names in the order given, so expectations do not depend on where the temporary
// folder lies.
std::vector<std::string> names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const fs::path& p : paths) out.push_back(p.filename().string());
    return out;
}

void touch(const std::string& path, const std::string& bytes = "x") { lt::write_file(path, bytes); }

TEST(CoverGallery, ListsPicturesFrontFirst) {
    lt::TempDir base;
    std::string dir = base.file("SLUS-00001");
    fs::create_directory(dir);
    // The names cover each reason to be listed or not. Extensions match in any case; a bare
    // ".png", other types, a folder and a symbolic link are left out, even when their names end in
    // .png. Front, back and disc lead, and the remaining four follow by name, where "scan10"
    // precedes "scan2" because '1' sorts before '2'.
    for (const char* n : {"Back.JPG", "front.png", "disc.tga", "extra.jpeg", "scan2.png", "scan10.png", ".png",
                          "cover.gif", "cover.PNG", "notes.txt"})
        touch(dir + "/" + n);
    fs::create_directory(dir + "/folder.png");
    fs::create_symlink(dir + "/front.png", dir + "/link_front.png");
    std::vector<std::string> got = names(scan_cover_gallery(base.path(), "SLUS-00001"));
    std::vector<std::string> want = {"front.png",  "Back.JPG",   "disc.tga", "cover.PNG",
                                     "extra.jpeg", "scan10.png", "scan2.png"};
    EXPECT_EQ(got, want);
    // Relative bases are made absolute.
    std::vector<fs::path> paths = scan_cover_gallery(base.path(), "SLUS-00001");
    // Stops the test here on an empty list, since the next line reads the first element.
    ASSERT_FALSE(paths.empty());
    EXPECT_TRUE(paths[0].is_absolute());
}

TEST(CoverGallery, RankAndOrder) {
    // The rank comes from a word found anywhere in the name, in any case, and the lowest rank wins
    // when two are present: "back_front.png" is 0 and "discback.png" is 1.
    struct Case {
        const char* name;
        int rank;
    } cases[] = {{"back_front.png", 0}, {"discback.png", 1}, {"DISC1.tga", 2}, {"x.png", 3}, {"FRONT.JPG", 0}};
    for (const Case& c : cases) EXPECT_EQ(cover_rank(c.name), c.rank) << c.name;
    EXPECT_TRUE(cover_less("/a/front.png", "/a/back.png"));
    EXPECT_FALSE(cover_less("/a/back.png", "/a/front.png"));
    EXPECT_TRUE(cover_less("/a/scan10.png", "/a/scan2.png"));
    EXPECT_TRUE(cover_less("/a/x.png", "/a/x.png.png")) << "a prefix first";
    // A name is not less than itself, which std::sort requires of its comparison.
    EXPECT_FALSE(cover_less("/a/x.png", "/a/x.png"));
}

TEST(CoverGallery, SerialsThatCannotNameOneFolderAreRefused) {
    lt::TempDir base;
    // This serial uses a dash, an underscore and an inner dot, all of which are accepted; a
    // leading dot is not.
    fs::create_directory(base.file("ABCD-01234_A.1"));
    touch(base.file("ABCD-01234_A.1/front.png"));
    fs::create_directory(base.file("a"));
    fs::create_directory(base.file("a/b"));
    touch(base.file("a/b/front.png"));
    fs::create_directory(base.file(".hidden"));
    touch(base.file(".hidden/front.png"));
    // A picture directly in the base folder would be found if "" or "." were let through. Together
    // with the ones in a/b and .hidden, it makes an empty result show a refusal and not just a
    // missing folder.
    touch(base.file("front.png"));
    EXPECT_EQ(scan_cover_gallery(base.path(), "ABCD-01234_A.1").size(), 1u);
    for (std::string id : {std::string(""), std::string(".hidden"), std::string("a/b"), std::string(".."),
                           std::string("."), std::string(65, 'A'), std::string("x y"), std::string("\xC3\xA9")})
        EXPECT_TRUE(scan_cover_gallery(base.path(), id).empty()) << id;
    std::string longest(64, 'B');
    fs::create_directory(base.file(longest));
    touch(base.file(longest + "/front.png"));
    EXPECT_EQ(scan_cover_gallery(base.path(), longest).size(), 1u) << "64 bytes are accepted";
    // A base folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(scan_cover_gallery(base.file("missing"), "ABCD").empty());
}

TEST(CoverGallery, FilesOver32MiBAreLeftOut) {
    lt::TempDir base;
    fs::create_directory(base.file("S"));
    // Sparse files: the size is what counts, not the bytes on disk.
    for (auto [name, size] : {std::pair<const char*, uintmax_t>{"front.png", COVER_FILE_MAX_BYTES},
                              std::pair<const char*, uintmax_t>{"back.png", COVER_FILE_MAX_BYTES + 1}}) {
        // The file is created empty and then stretched to its size, one at the limit and one a
        // byte past it; the limit itself is still accepted.
        touch(base.file(std::string("S/") + name), "");
        fs::resize_file(base.file(std::string("S/") + name), size);
    }
    EXPECT_EQ(names(scan_cover_gallery(base.path(), "S")), std::vector<std::string>{"front.png"});
}

// A loader that reads a picture's size from its name ("<w>x<h>_..."), counts
// its calls and hands out numbered textures.
struct Counting {
    int info = 0, loads = 0, releases = 0;
    std::vector<std::string> loaded;
};
// The texture operations are plain function pointers and cannot carry state, so the counts live in
// a global. Each test that installs them resets it first.
Counting counting;

// Counts the call before parsing, so a name without a size is counted too, though it reports
// failure.
bool fake_info(const char* path, int* w, int* h) {
    ++counting.info;
    return std::sscanf(fs::path(path).filename().c_str(), "%dx%d_", w, h) == 2;
}
LauncherTexture fake_load(const char* path) {
    // Counting first makes the ids start at 1, which keeps them apart from the 0 that fake_release
    // writes.
    ++counting.loads;
    counting.loaded.push_back(fs::path(path).filename().string());
    int w = 0, h = 0;
    std::sscanf(fs::path(path).filename().c_str(), "%dx%d_", &w, &h);
    return LauncherTexture{uint32_t(counting.loads), w, h};
}
void fake_release(LauncherTexture* t) {
    ++counting.releases;
    t->id = 0;
}
const CoverTextureOps kCounting = {fake_info, fake_load, fake_release};

TEST(CoverGallery, PixelBudgetIsCheckedBeforeDecoding) {
    lt::TempDir base;
    counting = Counting{};
    cover_texture_ops = &kCounting;
    // This string outlives the model below, which is given its c_str() pointer.
    std::string artwork = base.path();
    auto m = std::make_unique<LauncherModel>();
    zui_model_init(m.get(), nullptr, nullptr, nullptr);
    m->artwork_dir = artwork.c_str();
    fs::create_directory(base.file("BIG"));
    // Two 4096 x 4096 pictures fill the budget exactly; neither the third nor a
    // small one after it is decoded.
    for (const char* n : {"4096x4096_front.png", "4096x4096_back.png", "4096x4096_disc.png", "9x9_extra.png"})
        touch(base.file(std::string("BIG/") + n));
    std::snprintf(m->disc_serial, sizeof m->disc_serial, "%s", "BIG");
    cover_gallery_refresh(m.get());
    // The paths keep all the listed files, while the textures hold only those that fitted: 2 *
    // 4096 * 4096 = 33,554,432 pixels leave no room even for 9 x 9.
    EXPECT_EQ(cover_gallery.paths.size(), 4u);
    EXPECT_EQ(cover_gallery.textures.size(), 2u);
    EXPECT_EQ(counting.loads, 2) << "the headers were enough to leave the others out";
    EXPECT_EQ(counting.info, 4);
    EXPECT_EQ(counting.loaded, (std::vector<std::string>{"4096x4096_front.png", "4096x4096_back.png"}));

    // Same serial: nothing is read again.
    int info_before = counting.info;
    cover_gallery_refresh(m.get());
    EXPECT_EQ(counting.info, info_before);

    // A smaller picture after one too big still fits.
    fs::create_directory(base.file("MIX"));
    // The front picture alone is 67,108,864 pixels, twice the budget. It is skipped without using
    // any of it, so the 100 x 100 one loads.
    for (const char* n : {"8192x8192_front.png", "100x100_back.png"}) touch(base.file(std::string("MIX/") + n));
    std::snprintf(m->disc_serial, sizeof m->disc_serial, "%s", "MIX");
    // Both are moved off their defaults so that the checks below can see the change of serial
    // reset them.
    cover_gallery.index = 1;
    cover_gallery.enlarged = true;
    cover_gallery_refresh(m.get());
    EXPECT_EQ(counting.releases, 2) << "the old textures were released";
    ASSERT_EQ(cover_gallery.textures.size(), 1u);
    EXPECT_EQ(cover_gallery.textures[0].width, 100);
    EXPECT_EQ(cover_gallery.index, 0u);
    EXPECT_FALSE(cover_gallery.enlarged);

    // Content without a serial empties the gallery.
    m->disc_serial[0] = '\0';
    cover_gallery_refresh(m.get());
    EXPECT_TRUE(cover_gallery.textures.empty());
    EXPECT_TRUE(cover_gallery.paths.empty());
    EXPECT_EQ(counting.releases, 3);

    // The gallery is a global shared by the tests. Empty it while the test's operations are still
    // installed, and only then clear the pointer.
    cover_gallery_release();
    cover_texture_ops = nullptr;
}

TEST(CoverGallery, ATextureLargerThanItsHeaderSaidIsReleased) {
    lt::TempDir base;
    counting = Counting{};
    // The header claims 1 x 1, the decoded picture is the full budget plus one row.
    static const CoverTextureOps lying = {[](const char*, int* w, int* h) {
                                              *w = *h = 1;
                                              return true;
                                          },
                                          [](const char*) {
                                              ++counting.loads;
                                              return LauncherTexture{7, 8192, 4097};
                                          },
                                          fake_release};
    cover_texture_ops = &lying;
    std::string artwork = base.path();
    fs::create_directory(base.file("L"));
    touch(base.file("L/front.png"));
    auto m = std::make_unique<LauncherModel>();
    zui_model_init(m.get(), nullptr, nullptr, nullptr);
    m->artwork_dir = artwork.c_str();
    std::snprintf(m->disc_serial, sizeof m->disc_serial, "%s", "L");
    cover_gallery_refresh(m.get());
    EXPECT_EQ(counting.loads, 1);
    // One load and one release: the refused texture is given back during the refresh and not kept
    // until the gallery is emptied.
    EXPECT_EQ(counting.releases, 1);
    EXPECT_TRUE(cover_gallery.textures.empty());
    cover_gallery_release();
    cover_texture_ops = nullptr;
}

// The covers lie under the folder the host's description names; a host that
// names none gets artwork/ beside the program, which holds no such serial here.
TEST(CoverGallery, HostArtworkFolderFromTheDescription) {
    lt::TempDir base;
    counting = Counting{};
    cover_texture_ops = &kCounting;
    fs::create_directory(base.file("SLUS-00042"));
    touch(base.file("SLUS-00042/16x16_back.png"));
    touch(base.file("SLUS-00042/16x16_front.png"));
    std::string artwork = base.path();
    struct Case {
        const char* artwork_dir;
        std::vector<std::string> loaded;
    };
    // The back picture is created first, yet the front one must load first. An empty folder name
    // and a null one are expected to behave alike.
    const Case cases[] = {{artwork.c_str(), {"16x16_front.png", "16x16_back.png"}}, {"", {}}, {nullptr, {}}};
    for (const Case& c : cases) {
        ZindelLauncherCGameDesc desc{};
        desc.artwork_dir = c.artwork_dir;
        auto m = std::make_unique<LauncherModel>();
        // Here the folder reaches the model through the description, unlike the tests above, which
        // set it after the init.
        zui_model_init(m.get(), nullptr, &desc, nullptr);
        std::snprintf(m->disc_serial, sizeof m->disc_serial, "%s", "SLUS-00042");
        // Only the list of names is cleared for each case; the counters run on, so they are not
        // checked here.
        counting.loaded.clear();
        cover_gallery_refresh(m.get());
        EXPECT_EQ(counting.loaded, c.loaded) << (c.artwork_dir ? c.artwork_dir : "null");
        EXPECT_EQ(cover_gallery.textures.size(), c.loaded.size());
        cover_gallery_release();
    }
    cover_texture_ops = nullptr;
}

}  // namespace
