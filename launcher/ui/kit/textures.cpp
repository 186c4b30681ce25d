// Loading images into GL textures. The header is read before the pixels so
// that a small file declaring a huge picture is refused without decoding it.
#include "launcher/ui/kit/textures.h"

#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>

#include "launcher/ui/kit/gl_table.h"

namespace {

// The picture's size from its header; the file position is left where it was.
bool header_size(FILE* f, int* w, int* h) {
    int comp = 0;
    return stbi_info_from_file(f, w, h, &comp) != 0;
}

bool size_allowed(int w, int h, int max_side) {
    if (w <= 0 || h <= 0) return false;
    if (int64_t(w) * int64_t(h) > LAUNCHER_IMAGE_MAX_PIXELS) return false;
    return max_side <= 0 || (w <= max_side && h <= max_side);
}

unsigned char* decode(const char* path, int max_side, int* w, int* h) {
    if (!path || !*path) return nullptr;
    FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    int hw = 0, hh = 0;
    bool ok = header_size(f, &hw, &hh) && size_allowed(hw, hh, max_side);
    std::fclose(f);
    if (!ok) return nullptr;
    f = std::fopen(path, "rb");
    if (!f) return nullptr;
    int comp = 0;
    unsigned char* px = stbi_load_from_file(f, w, h, &comp, 4);
    std::fclose(f);
    if (px && (*w != hw || *h != hh || !size_allowed(*w, *h, max_side))) {
        stbi_image_free(px);
        return nullptr;
    }
    return px;
}

}  // namespace

unsigned char* zui_load_image_rgba(const char* path, int* width, int* height) {
    int w = 0, h = 0;
    unsigned char* px = decode(path, 0, &w, &h);
    if (!px) return nullptr;
    if (width) *width = w;
    if (height) *height = h;
    return px;
}

void zui_free_image(unsigned char* pixels) {
    if (pixels) stbi_image_free(pixels);
}

LauncherTexture zui_load_texture_keyed(const char* path, int tolerance) {
    LauncherTexture none = {0, 0, 0};
    const LauncherGl* gl = launcher_gl();
    if (!gl) return none;
    LgInt max_side = 0;
    gl->GetIntegerv(LG_MAX_TEXTURE_SIZE, &max_side);
    if (max_side <= 0) return none;
    int w = 0, h = 0;
    unsigned char* px = decode(path, max_side, &w, &h);
    if (!px) return none;
    if (tolerance >= 0) {
        int kr = px[0], kg = px[1], kb = px[2];
        size_t n = size_t(w) * size_t(h);
        for (size_t i = 0; i < n; ++i) {
            unsigned char* q = px + i * 4;
            int dr = std::abs(q[0] - kr), dg = std::abs(q[1] - kg), db = std::abs(q[2] - kb);
            int d = dr > dg ? dr : dg;
            if (db > d) d = db;
            if (d <= tolerance) q[3] = 0;
        }
    }
    LgUint id = 0;
    gl->GenTextures(1, &id);
    gl->BindTexture(LG_TEXTURE_2D, id);
    gl->PixelStorei(LG_UNPACK_ALIGNMENT, 1);
    gl->TexParameteri(LG_TEXTURE_2D, LG_TEXTURE_MIN_FILTER, LG_LINEAR);
    gl->TexParameteri(LG_TEXTURE_2D, LG_TEXTURE_MAG_FILTER, LG_LINEAR);
    gl->TexParameteri(LG_TEXTURE_2D, LG_TEXTURE_WRAP_S, LG_CLAMP_TO_EDGE);
    gl->TexParameteri(LG_TEXTURE_2D, LG_TEXTURE_WRAP_T, LG_CLAMP_TO_EDGE);
    gl->TexImage2D(LG_TEXTURE_2D, 0, LG_RGBA, w, h, 0, LG_RGBA, LG_UNSIGNED_BYTE, px);
    gl->BindTexture(LG_TEXTURE_2D, 0);
    stbi_image_free(px);
    return {id, w, h};
}

LauncherTexture zui_load_texture(const char* path) { return zui_load_texture_keyed(path, -1); }

LauncherTexture zui_load_texture_with_key(const char* path, int tolerance) {
    return zui_load_texture_keyed(path, tolerance < 0 ? 0 : tolerance);
}

void zui_delete_texture(LauncherTexture* t) {
    if (!t || t->id == 0) return;
    if (const LauncherGl* gl = launcher_gl()) {
        LgUint id = t->id;
        gl->DeleteTextures(1, &id);
    }
    t->id = 0;
}
