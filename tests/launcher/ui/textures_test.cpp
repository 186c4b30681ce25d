// Textures from image files, read back from GL: the colour key and its
// tolerance, and pictures refused from their header.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/ui/kit/gl_table.h"
#include "launcher/ui/kit/textures.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/scratch.h"

namespace {

// An 8 x 8 picture whose first pixel is magenta; pixel k of row 0 differs
// from magenta by kDiffs[k] on one channel.
const int kDiffs[8] = {0, 0, 5, 23, 24, 25, 60, 255};

std::string write_keyed_png(const lt::TempDir& dir) {
    std::vector<unsigned char> px(8 * 8 * 3);
    for (int i = 0; i < 64; ++i) {
        int d = kDiffs[i % 8];
        px[size_t(i) * 3 + 0] = 255;
        px[size_t(i) * 3 + 1] = (unsigned char)d;
        px[size_t(i) * 3 + 2] = 255;
    }
    std::string path = dir.file("keyed.png");
    EXPECT_NE(stbi_write_png(path.c_str(), 8, 8, 3, px.data(), 8 * 3), 0);
    return path;
}

std::vector<unsigned char> read_back(const LauncherTexture& t) {
    std::vector<unsigned char> px(size_t(t.width) * size_t(t.height) * 4);
    const LauncherGl* gl = launcher_gl();
    gl->BindTexture(LG_TEXTURE_2D, t.id);
    gl->PixelStorei(LG_PACK_ALIGNMENT, 1);
    gl->GetTexImage(LG_TEXTURE_2D, 0, LG_RGBA, LG_UNSIGNED_BYTE, px.data());
    gl->BindTexture(LG_TEXTURE_2D, 0);
    return px;
}

// A PNG signature and header chunk declaring a size, and nothing else.
std::string png_header_only(uint32_t w, uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    const unsigned char ihdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    s.append(reinterpret_cast<const char*>(ihdr), sizeof ihdr);
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char((v >> shift) & 0xFF));
    const unsigned char rest[] = {8, 6, 0, 0, 0, 0, 0, 0, 0};  // depth, RGBA, methods, a CRC nobody checks
    s.append(reinterpret_cast<const char*>(rest), sizeof rest);
    return s;
}

TEST(LauncherTextures, ColourKeyReadBackFromGl) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(64, 64));
    lt::TempDir dir;
    std::string path = write_keyed_png(dir);
    struct KeyCase {
        const char* name;
        LauncherTexture (*load)(const char*);
        int keyed_up_to;  // pixels whose difference is at most this get alpha 0; -1 none
    };
    const KeyCase cases[] = {
        {"no key", [](const char* p) { return zui_load_texture(p); }, -1},
        {"tolerance 0", [](const char* p) { return zui_load_texture_keyed(p, 0); }, 0},
        {"with_key -5 keys exact matches", [](const char* p) { return zui_load_texture_with_key(p, -5); }, 0},
        {"tolerance 24", [](const char* p) { return zui_load_texture_with_key(p, 24); }, 24},
        {"keyed -1 keys nothing", [](const char* p) { return zui_load_texture_keyed(p, -1); }, -1},
    };
    for (const KeyCase& c : cases) {
        LauncherTexture t = c.load(path.c_str());
        ASSERT_NE(t.id, 0u) << c.name;
        EXPECT_EQ(t.width, 8);
        EXPECT_EQ(t.height, 8);
        std::vector<unsigned char> px = read_back(t);
        for (int k = 0; k < 8; ++k) {
            int alpha = px[size_t(k) * 4 + 3];
            EXPECT_EQ(alpha, kDiffs[k] <= c.keyed_up_to ? 0 : 255) << c.name << ", difference " << kDiffs[k];
            EXPECT_EQ(px[size_t(k) * 4 + 1], kDiffs[k]) << "colours stay as they were";
        }
        zui_delete_texture(&t);
        EXPECT_EQ(t.id, 0u);
        EXPECT_EQ(t.width, 8) << "the size is left";
        zui_delete_texture(&t);
    }
    zui_delete_texture(nullptr);
}

TEST(LauncherTextures, PicturesRefusedFromTheirHeader) {
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(64, 64));
    lt::TempDir dir;
    struct RefuseCase {
        const char* name;
        std::string bytes;  // empty: no file
    };
    const RefuseCase cases[] = {
        {"5000 x 3400 (17,000,000 pixels)", png_header_only(5000, 3400)},
        {"wider than any texture", png_header_only(70000, 1)},
        {"header without pixels", png_header_only(16, 16)},
        {"not a picture", "hello, not an image"},
        {"missing file", ""},
    };
    for (const RefuseCase& c : cases) {
        std::string path = dir.file("refused");
        std::remove(path.c_str());
        if (!c.bytes.empty()) lt::write_file(path, c.bytes);
        LauncherTexture t = zui_load_texture(path.c_str());
        EXPECT_EQ(t.id, 0u) << c.name;
        EXPECT_EQ(t.width, 0) << c.name;
        int w = -1, h = -1;
        EXPECT_EQ(zui_load_image_rgba(path.c_str(), &w, &h), nullptr) << c.name;
    }
    EXPECT_EQ(zui_load_image_rgba(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(zui_load_image_rgba("", nullptr, nullptr), nullptr);

    // A small picture decodes to RGBA with opaque alpha.
    std::vector<unsigned char> small(size_t(16) * 9 * 3, 7);
    std::string path = dir.file("small.png");
    ASSERT_NE(stbi_write_png(path.c_str(), 16, 9, 3, small.data(), 16 * 3), 0);
    int w = 0, h = 0;
    unsigned char* px = zui_load_image_rgba(path.c_str(), &w, &h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 9);
    EXPECT_EQ(px[0], 7);
    EXPECT_EQ(px[3], 255);
    zui_free_image(px);
    zui_free_image(nullptr);
}

}  // namespace
