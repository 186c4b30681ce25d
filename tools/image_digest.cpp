// Build-time tool: writes a C++ unit naming the SHA-256 of a cartridge image's
// contents (after its header, as the launcher hashes content), so the game build
// can tell the launcher which image it was made for. The unit is rewritten only
// when its text changes, so nothing relinks needlessly.
//   kestrova-image-digest <image> <out.cpp>
#include <cstdio>
#include <string>
#include <vector>

#include "core/digest.h"
#include "launcher/core/content.h"

namespace {

bool read_all(const char* path, std::vector<u8>& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    u8 buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <image> <out.cpp>\n", argv[0]);
        return 2;
    }
    std::vector<u8> image;
    if (!read_all(argv[1], image) || image.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    size_t skip = zui_content_header_size(image.data(), image.size());
    u8 sha[DIGEST_SHA256_SIZE];
    digest_sha256(image.data() + skip, image.size() - skip, sha);
    std::string hex;
    for (u8 b : sha) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    std::string text =
        "// Written by the build from the demo cartridge image; do not edit.\n"
        "extern const char* const kestrova_supported_image_sha256;\n"
        "const char* const kestrova_supported_image_sha256 = \"" +
        hex + "\";\n";
    std::vector<u8> old;
    if (read_all(argv[2], old) && std::string(old.begin(), old.end()) == text) return 0;
    std::string tmp = std::string(argv[2]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0 ||
        std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
