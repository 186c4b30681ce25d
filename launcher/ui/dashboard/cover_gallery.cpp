// The cover gallery of disc consoles: the picture files in the artwork folder
// named after the disc's serial, front cover first, loaded as textures within
// a pixel budget when the serial changes and released when the launcher closes.
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "launcher/ui/dashboard/dashboard.h"
#include "launcher/ui/kit/launcher_kit.h"

namespace fs = std::filesystem;

CoverGallery cover_gallery;
const CoverTextureOps* cover_texture_ops = nullptr;

namespace {

bool header_size(const char* path, int* w, int* h) {
    int comp = 0;
    return stbi_info(path, w, h, &comp) != 0;
}

LauncherTexture load_texture(const char* path) { return zui_load_texture(path); }

void release_texture(LauncherTexture* t) { zui_delete_texture(t); }

const CoverTextureOps kDefaultOps = {header_size, load_texture, release_texture};

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool id_acceptable(const std::string& id) {
    if (id.empty() || id.size() > 64 || id[0] == '.') return false;
    for (char c : id) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                  c == '_';
        if (!ok) return false;
    }
    return true;
}

bool picture_extension(const fs::path& file) {
    // A name that only starts with a dot (".png") has no extension.
    std::string ext = lower_ascii(file.extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga";
}

void clear_textures(CoverGallery& g, const CoverTextureOps& ops) {
    for (LauncherTexture& t : g.textures) ops.release(&t);
    g.textures.clear();
}

fs::path default_base() {
    fs::path exe = fs::path(resolve_asset_path("")).lexically_normal();
    if (!exe.has_filename()) exe = exe.parent_path();
    return exe / "artwork";
}

}  // namespace

const CoverTextureOps& cover_texture_ops_default() { return kDefaultOps; }

std::vector<fs::path> scan_cover_gallery(const fs::path& base, const std::string& id) {
    std::vector<fs::path> out;
    if (!id_acceptable(id)) return out;
    try {
        std::error_code ec;
        fs::path folder = fs::absolute(base / id, ec);
        if (ec) return {};
        folder = folder.lexically_normal();
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        if (ec) return {};
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const fs::directory_entry& e = *it;
            std::error_code ec2;
            if (e.is_symlink(ec2)) continue;
            if (!e.is_regular_file(ec2) || ec2) continue;
            if (!picture_extension(e.path())) continue;
            uintmax_t size = e.file_size(ec2);
            if (ec2 || size > COVER_FILE_MAX_BYTES) continue;
            out.push_back(e.path());
        }
        std::sort(out.begin(), out.end(), cover_less);
        return out;
    } catch (...) {
        return {};
    }
}

int32_t cover_rank(const fs::path& file) {
    std::string name = lower_ascii(file.filename().string());
    if (name.find("front") != std::string::npos) return 0;
    if (name.find("back") != std::string::npos) return 1;
    if (name.find("disc") != std::string::npos) return 2;
    return 3;
}

bool cover_less(const fs::path& a, const fs::path& b) {
    int32_t ra = cover_rank(a), rb = cover_rank(b);
    if (ra != rb) return ra < rb;
    return a.string() < b.string();
}

void cover_gallery_refresh(LauncherModel* m) {
    if (!m) return;
    CoverGallery& g = cover_gallery;
    const CoverTextureOps& ops = cover_texture_ops ? *cover_texture_ops : kDefaultOps;
    std::string serial(m->disc_serial, strnlen(m->disc_serial, sizeof m->disc_serial));
    if (serial == g.serial) return;
    clear_textures(g, ops);
    g.paths.clear();
    g.index = 0;
    g.enlarged = false;
    g.serial = serial;
    // The host's artwork folder, else artwork/ beside the executable.
    fs::path base = m->artwork_dir && *m->artwork_dir ? fs::path(m->artwork_dir) : default_base();
    g.paths = scan_cover_gallery(base, g.serial);
    int64_t total = 0;
    for (const fs::path& p : g.paths) {
        // The header tells the size: a picture that cannot fit is never decoded.
        int w = 0, h = 0;
        if (!ops.info(p.c_str(), &w, &h) || w <= 0 || h <= 0) continue;
        if (total + int64_t(w) * int64_t(h) > COVER_PIXEL_BUDGET) continue;
        LauncherTexture t = ops.load(p.c_str());
        if (!t.id) continue;
        int64_t pixels = int64_t(t.width) * int64_t(t.height);
        if (total + pixels > COVER_PIXEL_BUDGET) {
            ops.release(&t);
            continue;
        }
        g.textures.push_back(t);
        total += pixels;
    }
}

void cover_gallery_release() {
    CoverGallery& g = cover_gallery;
    clear_textures(g, cover_texture_ops ? *cover_texture_ops : kDefaultOps);
    g.paths.clear();
    g.serial.clear();
    g.index = 0;
    g.enlarged = false;
}
