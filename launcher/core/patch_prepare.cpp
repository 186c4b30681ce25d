// The ROM patch panel's operations, the patched copy prepared when PLAY is
// pressed (checked against the digest the host expects and kept in a cache
// under a name made of two SHA-1 digests) and the MSU-1 copy beside the content.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/digest.h"
#include "core/file_io.h"
#include "core/text_escape.h"
#include "host/save_files.h"
#include "launcher/core/content.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/patch.h"

// Keeps the patch choice in the settings and turns it into a patched image on disk just before the
// game starts. Choosing or toggling a patch drops the prepared path and digest, so they do not
// outlive the choice they were made for. Preparation then reads the ROM and the patch, applies one
// to the other, checks the result and fills the path and digest in again. The MSU-1 copy takes a
// separate route: it is written beside the content and then identified as the new content.
void zui_set_patch_file(LauncherModel* m, const char* path) {
    if (!m || !m->patch_offered) return;
    zui_copy_text(m->settings.patch_path, sizeof m->settings.patch_path, path);
    m->patched_rom_path[0] = '\0';
    m->patched_sha1[0] = '\0';
    m->patch_status[0] = '\0';
    // A non-empty path switches patching on; an empty one leaves the switch as it was, and
    // preparation refuses an enabled patch without a path.
    if (m->settings.patch_path[0]) m->settings.patch_enabled = 1;
}

// Works even when no patch is offered. It also empties the source path and the two checksum texts
// in the settings, which choosing another file leaves in place.
void zui_clear_patch(LauncherModel* m) {
    if (!m) return;
    m->settings.patch_enabled = 0;
    m->settings.patch_path[0] = '\0';
    m->settings.patch_source_path[0] = '\0';
    m->settings.patched_sha1_text[0] = '\0';
    m->settings.patched_crc32_text[0] = '\0';
    m->patched_rom_path[0] = '\0';
    m->patched_sha1[0] = '\0';
    m->patch_status[0] = '\0';
}

void zui_toggle_patch(LauncherModel* m) {
    if (!m || !m->patch_offered) return;
    if (m->settings.patch_path[0]) {
        m->patched_rom_path[0] = '\0';
        m->patched_sha1[0] = '\0';
        m->settings.patch_enabled = m->settings.patch_enabled ? 0 : 1;
    } else {
        m->settings.patch_enabled = 0;
        zui_copy_text(m->patch_status, sizeof m->patch_status, "Select a patch file first.");
    }
}

namespace {

// Returns false so that a caller can set the status text and leave in one statement.
bool fail(LauncherModel* m, const char* message) {
    zui_copy_text(m->patch_status, sizeof m->patch_status, message);
    return false;
}

// Returns a pointer into `path`, not a copy; zui_make_msu1_rom subtracts the two to get the folder
// length. A path without a separator comes back whole.
const char* file_part(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

}  // namespace

// True also covers the case of no patch being wanted, so false means that a wanted patch could not
// be prepared and patch_status says why.
bool zui_prepare_patched_rom(LauncherModel* m) {
    if (!m) return true;
    LauncherSettings& s = m->settings;
    if (!m->patch_offered || !s.patch_enabled) {
        m->patched_rom_path[0] = '\0';
        m->patched_sha1[0] = '\0';
        zui_copy_text(s.patch_source_path, sizeof s.patch_source_path, m->content_path);
        s.patched_sha1_text[0] = '\0';
        s.patched_crc32_text[0] = '\0';
        return true;
    }
    // sha1_hex must be filled as well, because it becomes the first half of the cache name.
    if (!m->content_selected || m->verdict != CONTENT_VERIFIED || !m->sha1_hex[0])
        return fail(m, "The source ROM must verify before applying a patch.");
    // Refusing an empty folder here is also what makes dir[dir_len - 1] below a valid index.
    if (!s.patch_path[0] || !m->patch_cache_dir || !m->patch_cache_dir[0])
        return fail(m, "Patch file or cache directory is unavailable.");

    u8 *rom = nullptr, *patch = nullptr;
    size_t rom_size = 0, patch_size = 0;
    if (!zui_read_whole_file(m->content_path, &rom, &rom_size) ||
        !zui_read_whole_file(s.patch_path, &patch, &patch_size)) {
        std::free(rom);
        return fail(m, "Could not read the source ROM or patch file.");
    }
    u8* image = nullptr;
    size_t image_size = 0;
    bool applied = patch_apply(rom, rom_size, patch, patch_size, &image, &image_size);
    // The ROM is done with here, but the patch bytes stay until their digest is taken for the
    // cache name.
    std::free(rom);
    if (!applied) {
        std::free(patch);
        return fail(m, "Patch rejected: wrong source, invalid data, or checksum failure.");
    }
    u8 digest[DIGEST_SHA1_SIZE];
    char patch_sha1[DIGEST_SHA1_HEX_SIZE], image_sha1[DIGEST_SHA1_HEX_SIZE];
    digest_sha1(patch, patch_size, digest);
    digest_sha1_hex(digest, patch_sha1);
    std::free(patch);
    digest_sha1(image, image_size, digest);
    digest_sha1_hex(digest, image_sha1);
    // Null or empty means that no particular image is expected. The comparison is case-sensitive
    // and comes before the write, so a refused image does not reach the cache.
    if (m->patch_expected_sha1 && m->patch_expected_sha1[0] && std::strcmp(m->patch_expected_sha1, image_sha1) != 0) {
        std::free(image);
        return fail(m, "This executable was built for a different patch release.");
    }
    std::snprintf(s.patched_crc32_text, sizeof s.patched_crc32_text, "%08x", digest_crc32(image, image_size));

    const char* dir = m->patch_cache_dir;
    size_t dir_len = std::strlen(dir);
    const char* sep = dir[dir_len - 1] == '/' || dir[dir_len - 1] == '\\' ? "" : "/";
    const char* name = file_part(m->content_path);
    const char* dot = std::strrchr(name, '.');
    // The limit counts the dot: "game.sfc" keeps ".sfc", while a name with no dot, or with 13 or
    // more characters from the dot on, gets ".rom".
    const char* ext = dot && std::strlen(dot) < 13 ? dot : ".rom";
    char cache[512];
    // Source digest first, patch digest second, so another source or another patch gets its own
    // file. With the folder "cache" and ".sfc" the path has 6 + 40 + 1 + 40 + 4 = 91 characters.
    int n = std::snprintf(cache, sizeof cache, "%s%s%s-%s%s", dir, sep, m->sha1_hex, patch_sha1, ext);
    if (n < 0 || size_t(n) >= sizeof cache) {
        std::free(image);
        return fail(m, "The patched-ROM cache path is too long.");
    }
    // The cache name holds the whole image or what it held before, never a
    // cut one. What stands there and is no file (a folder, a FIFO) is not
    // replaced: the image could not take the name.
    bool written = cyc_write_file_atomic(cache, image, image_size);
    // Taken before free, which may change errno; the message below depends on it.
    const int error = errno;
    std::free(image);
    if (!written)
        return fail(m, error == EINVAL ? "Could not publish the patched-ROM cache."
                                       : "Could not write the patched-ROM cache.");
    // The model is told only after the write has succeeded, so the path and digest set here belong
    // to a completely written image.
    zui_copy_text(m->patched_rom_path, sizeof m->patched_rom_path, cache);
    zui_copy_text(m->patched_sha1, sizeof m->patched_sha1, image_sha1);
    zui_copy_text(s.patched_sha1_text, sizeof s.patched_sha1_text, image_sha1);
    zui_copy_text(s.patch_source_path, sizeof s.patch_source_path, m->content_path);
    zui_copy_text(m->patch_status, sizeof m->patch_status, "Patch prepared and checksum-verified.");
    return true;
}

// A failed read ends without a message, while a failed patch or write is reported on stderr. In
// each of these cases the model stays as it was.
void zui_make_msu1_rom(LauncherModel* m) {
    if (!m || !m->msu1_offer_visible || !m->content_selected || !m->msu1_patch || !m->msu1_patch[0]) return;
    u8 *rom = nullptr, *patch = nullptr;
    size_t rom_size = 0, patch_size = 0;
    if (!zui_read_whole_file(m->content_path, &rom, &rom_size) ||
        !zui_read_whole_file(m->msu1_patch, &patch, &patch_size)) {
        std::free(rom);
        return;
    }
    u8* image = nullptr;
    size_t image_size = 0;
    bool applied = ips_apply(rom, rom_size, patch, patch_size, &image, &image_size);
    std::free(rom);
    std::free(patch);
    if (!applied) {
        std::fprintf(stderr, "launcher: IPS patch failed (%s)\n", text_escaped(m->msu1_patch).c_str());
        return;
    }
    const char* path = m->content_path;
    const char* name = file_part(path);
    const char* dot = std::strrchr(name, '.');
    // For "/roms/game.sfc" the folder length is 6 and the stem length 4, giving
    // "/roms/game.msu1.sfc"; without a dot, "game" becomes "game.msu1".
    int folder_len = int(name - path);
    int stem_len = dot ? int(dot - name) : int(std::strlen(name));
    char out[600];
    int n = std::snprintf(out, sizeof out, "%.*s%.*s.msu1%s", folder_len, path, stem_len, name, dot ? dot : "");
    if (n < 0 || size_t(n) >= sizeof out || !cyc_write_file_atomic(out, image, image_size)) {
        std::fprintf(stderr, "launcher: cannot write %s\n", text_escaped(out).c_str());
        std::free(image);
        return;
    }
    std::free(image);
    std::fprintf(stderr, "launcher: wrote MSU-1 patched ROM: %s\n", text_escaped(out).c_str());
    m->msu1_offer_skipped = 1;
    zui_identify_content(m, out);
}
