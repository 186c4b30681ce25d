// Disk saves: the bookkeeping of unsaved disk writes, the autosave policy, the
// disk-save file with its validity rules, and the IPS disk saves exchanged with
// other programs (the patch written at every save and read at start-up).
#include "disk/fds_save.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/crc32.h"
#include "core/event_ring.h"
#include "core/file_io.h"
#include "core/text_escape.h"

// Compares the drive's sides with the copies loaded at the start and stores the changed ones in a
// checksummed save file, an IPS patch or both. disk_save_policy, given the frame number, decides
// when disk_save_write runs. The shared context ties them together: saved_changes holds the
// drive's change count at the last success, and a different fds_change_count means unsaved data.
// On the way back, disk_save_load checks a save before putting its sides in, and disk_ips_import
// rebuilds the streams from a patched copy of the image. disk_save_context_reset must come before
// the paths, image and identity are filled in, since it zeroes them.
DiskSaveContext disk_save_ctx;

namespace {

constexpr u8 kMagic[8] = {'T', 'K', 'F', 'D', 'S', 'A', 'V', 0x1A};
// The fixed part of a save, little-endian: magic at 0, version at 8, the image identity from 12 to
// 31, three option bytes at 32, the entry count at 35 and a zero word at 36. Entries start at 40
// and a CRC of everything before it closes the file, so a save without entries is 44 bytes.
constexpr size_t kHeader = 40;
constexpr u32 kMaxEntry = 1048576;
constexpr u32 kIpsSide = 65500;

void put32(std::vector<u8>& v, u32 x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<u8>(x >> (8 * i)));
}
void put64(std::vector<u8>& v, u64 x) {
    for (int i = 0; i < 8; ++i) v.push_back(static_cast<u8>(x >> (8 * i)));
}
// The top byte is widened to u32 before its shift, because a promoted int shifted by 24 could
// reach the sign bit.
u32 get32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
u64 get64(const u8* p) { return get32(p) | static_cast<u64>(get32(p + 4)) << 32; }

// What was last said of a failed disk save and of a failed IPS export: a
// retry that fails for the same reason is not said again. A save that
// succeeds clears it, so a later failure is news again. Plain arrays: the
// save at exit may come after the program's static objects are gone.
char said_save_failure[1024], said_export_failure[1024];

// Whether `text` is new since the last failure said in `said`; takes it.
bool news(char (&said)[1024], const char* text) {
    // Compares 1023 characters at most, the length the stored copy is cut to, so a longer repeated
    // message still matches.
    if (std::strncmp(said, text, sizeof said - 1) == 0) return false;
    std::snprintf(said, sizeof said, "%s", text);
    return true;
}

// A side without a current stream counts as unchanged, one without a loaded copy as changed. The
// lengths are compared first, so memcmp runs only when both streams hold n bytes.
bool side_changed(u32 s) {
    u32 n = 0, m = 0;
    const u8* cur = fds_side_data(s, &n);
    const u8* old = fds_side_loaded(s, &m);
    if (!cur) return false;
    return n != m || !old || std::memcmp(cur, old, n) != 0;
}

bool export_ips() {
    DiskSaveContext& c = disk_save_ctx;
    std::vector<u8> patch;
    bool cut = false;
    const bool fwnes = c.probe.header_size == 16;
    const bool built = disk_ips_export_build(c.image, c.image_size, fwnes, &patch, &cut);
    // The reason is the build's where it failed, else the write's own.
    char why[1024] = "";
    if (!built) std::snprintf(why, sizeof why, "the image is larger than an IPS patch can reach");
    const bool ok = built && file_write_output(c.export_path, patch.data(), patch.size(), 0600, why, sizeof why);
    // Taken straight after the write, before the fputs below can overwrite errno.
    const int error = errno;
    if (cut) std::fputs("--fds-export-ips: a side's blocks exceed 65500 bytes; cut there\n", stderr);
    if (ok) said_export_failure[0] = '\0';
    const char* reason = why[0] ? why : std::strerror(error);
    if (!ok && news(said_export_failure, reason))
        std::fprintf(stderr, "cannot write %s: %s\n", text_escaped(c.export_path).c_str(),
                     text_escaped(reason).c_str());
    return ok;
}

}  // namespace

void disk_save_context_reset() {
    std::memset(&disk_save_ctx, 0, sizeof disk_save_ctx);
    disk_save_ctx.enabled = 1;
    // Frame 0 is a real frame number, so -1 stands for "nothing unsaved".
    disk_save_ctx.first_unsaved_frame = -1;
    said_save_failure[0] = '\0';
    said_export_failure[0] = '\0';
}

// Two steps: list the changed sides, then write header, entries and trailing CRC. *changed_sides
// is set even when the result is false, but *out may then hold a partial file and must not be
// used. With no changed side it still succeeds, so a disk returned to its loaded state replaces an
// older save with an empty one.
bool disk_save_build(std::vector<u8>* out, u32* changed_sides) {
    const DiskSaveContext& c = disk_save_ctx;
    std::vector<u32> changed;
    const u32 count = fds_side_count();
    for (u32 s = 0; s < count; ++s)
        if (side_changed(s)) changed.push_back(s);
    *changed_sides = static_cast<u32>(changed.size());
    // The count and every side index are single bytes, and the reader refuses a
    // longer stream: a save that could not be read back must not count as written.
    if (changed.size() > 255 || (!changed.empty() && changed.back() > 255)) return false;

    std::vector<u8>& v = *out;
    v.clear();
    v.insert(v.end(), kMagic, kMagic + 8);
    put32(v, 1);
    put32(v, c.identity.crc32);
    put64(v, c.identity.fnv);
    put32(v, c.identity.total);
    put32(v, c.identity.geometry);
    v.push_back(c.options.profile != 0 ? 1 : 0);
    v.push_back(c.options.crc_mode == 1 ? 1 : 0);
    v.push_back(c.options.write_at == 1 ? 2 : 0);
    v.push_back(static_cast<u8>(changed.size()));
    put32(v, 0);
    for (u32 s : changed) {
        u32 n = 0;
        const u8* p = fds_side_data(s, &n);
        // The same limits disk_save_load applies to an entry's length; keep the two in step, or a
        // save could be written that is refused when read.
        if (n == 0 || n > kMaxEntry) return false;
        v.push_back(static_cast<u8>(s));
        v.insert(v.end(), 3, 0);
        put32(v, n);
        put32(v, crc32_bytes(p, n));
        v.insert(v.end(), p, p + n);
    }
    put32(v, crc32_bytes(v.data(), v.size()));
    return true;
}

bool disk_save_write(i32 reason) {
    DiskSaveContext& c = disk_save_ctx;
    // Read once before any output is built, and stored as saved_changes only after every requested
    // output has succeeded.
    const u64 changes = fds_change_count();
    if (changes == c.saved_changes) return true;

    bool ok = true;
    if (c.save_path) {
        std::vector<u8> file;
        u32 count = 0;
        const bool built = disk_save_build(&file, &count);
        char why[1024] = "the changed sides do not fit a disk save";
        const bool written =
            built && cyc_write_file_atomic(c.save_path, file.data(), file.size(), 0600, why, sizeof why);
        const u32 size = built ? static_cast<u32>(file.size()) : 0;
        // The event packs reason and outcome into one number: an eject save (2) gives 5 when
        // written and 4 when it failed. The outcome is the low bit.
        cyc_event_record_value(CYC_EV_FDS_SAVE, static_cast<u16>(reason * 2 + (written ? 1 : 0)), count, size);
        if (written) {
            said_save_failure[0] = '\0';
            c.saves_written++;
            std::printf("[cyc disk] f=%ld saved %u changed side%s to %s\n", static_cast<long>(c.frame), count,
                        count == 1 ? "" : "s", text_escaped(c.save_path).c_str());
            std::snprintf(c.status_text, sizeof c.status_text, "SAVED F%ld", static_cast<long>(c.frame));
        } else {
            c.save_failures++;
            if (news(said_save_failure, why)) file_say_save_unwritten("disk save", c.save_path, why);
            std::snprintf(c.status_text, sizeof c.status_text, "SAVE FAILED F%ld", static_cast<long>(c.frame));
            ok = false;
        }
    }
    // Tried even when the save file failed, since the two outputs are independent; either failure
    // leaves the changes marked unsaved.
    if (c.export_path && !export_ips()) ok = false;

    if (ok) {
        c.first_unsaved_frame = -1;
        c.saved_changes = changes;
    } else {
        // Restarts both waits from the current frame, so a failing path is tried again after
        // another quiet spell or timeout, not on every frame.
        c.first_unsaved_frame = c.frame;
        c.idle_frames = 0;
    }
    return ok;
}

bool disk_save_policy(i64 f) {
    DiskSaveContext& c = disk_save_ctx;
    c.frame = f;
    // Also ends a pending wait when the changes were saved by another route, such as
    // disk_save_now.
    if (!fds_is_active() || fds_change_count() == c.saved_changes) {
        c.first_unsaved_frame = -1;
        return true;
    }
    if (c.first_unsaved_frame < 0) {
        c.first_unsaved_frame = f;
        c.idle_frames = 0;
        if (c.save_path) std::snprintf(c.status_text, sizeof c.status_text, "UNSAVED");
    }
    // A running motor restarts the quiet count. The save comes on the 60th call in a row with the
    // motor off, and the call that first notices the change can already count as one of them.
    if (fds_motor_on()) {
        c.idle_frames = 0;
    } else if (++c.idle_frames > 59) {
        return disk_save_write(DISK_SAVE_IDLE);
    }
    // Bounds the wait when the motor never rests long enough: 3600 frames after the change was
    // noticed, the save is made even while the drive is running.
    if (f - c.first_unsaved_frame >= 3600) return disk_save_write(DISK_SAVE_TIMEOUT);
    return true;
}

bool disk_save_now() { return fds_is_active() ? disk_save_write(DISK_SAVE_EJECT) : true; }
const char* disk_save_status_text() { return disk_save_ctx.status_text; }
bool disk_save_enabled() { return disk_save_ctx.enabled != 0; }

const char* disk_save_verdict_text(i32 verdict) {
    switch (verdict) {
    case DISK_SAVE_ACCEPTED: return "accepted";
    case DISK_SAVE_NEWER: return "written by a newer version";
    case DISK_SAVE_OTHER_IMAGE: return "made for a different disk image";
    default: return "corrupt or truncated";
    }
}

// Works in two passes over the entries: the first proves every bound and checksum, the second puts
// the sides in. The identity is compared between them, so a damaged file is reported as corrupt
// and not as belonging to another image. With apply false it stops after the checks, having set
// *sides.
i32 disk_save_load(const u8* p, size_t n, const DiskImageIdentity* id, bool apply, u32* sides, u32* bad_side) {
    if (sides) *sides = 0;
    if (n < kHeader + 4 || std::memcmp(p, kMagic, 8) != 0) return DISK_SAVE_CORRUPT;
    // Checked before the version is read, so a newer save is recognised as such only if it keeps
    // this magic and the closing CRC.
    if (crc32_bytes(p, n - 4) != get32(p + n - 4)) return DISK_SAVE_CORRUPT;
    const u32 version = get32(p + 8);
    if (version > 1) return DISK_SAVE_NEWER;
    if (version != 1) return DISK_SAVE_CORRUPT;
    // The low 16 bits of the geometry word are the image's side count, which bounds both the
    // number of entries and their indexes.
    const u32 side_count = get32(p + 28) & 0xFFFF;
    const u32 count = p[35];
    if (get32(p + 36) != 0 || count > side_count) return DISK_SAVE_CORRUPT;
    const size_t end = n - 4;
    size_t at = kHeader;
    int previous = -1;
    for (u32 i = 0; i < count; ++i) {
        // Guarantees room for the 12-byte entry header, without which end - at - 12 below would
        // wrap round to a huge value.
        if (end - at < 12) return DISK_SAVE_CORRUPT;
        const u32 index = p[at];
        const u32 len = get32(p + at + 4);
        // Indexes must rise strictly, which rules out duplicate sides; previous starts at -1 so
        // that side 0 can come first.
        if (p[at + 1] || p[at + 2] || p[at + 3] || len == 0 || len > kMaxEntry || len > end - at - 12 ||
            index >= side_count || static_cast<int>(index) <= previous ||
            crc32_bytes(p + at + 12, len) != get32(p + at + 8))
            return DISK_SAVE_CORRUPT;
        previous = static_cast<int>(index);
        at += 12 + len;
    }
    if (at != end) return DISK_SAVE_CORRUPT;
    if (get32(p + 12) != id->crc32 || get64(p + 16) != id->fnv || get32(p + 24) != id->total ||
        get32(p + 28) != id->geometry)
        return DISK_SAVE_OTHER_IMAGE;
    if (sides) *sides = count;
    if (!apply) return DISK_SAVE_ACCEPTED;
    at = kHeader;
    // Needs no bounds checks of its own, because the first pass walked the same bytes with the
    // same steps.
    for (u32 i = 0; i < count; ++i) {
        const u32 len = get32(p + at + 4);
        if (!fds_side_replace(p[at], p + at + 12, len)) {
            if (bad_side) *bad_side = p[at];
            return DISK_SAVE_NOT_PUT_BACK;
        }
        at += 12 + len;
    }
    // The count is read after the replacements, so the policy does not take the sides just loaded
    // for unsaved work.
    disk_save_ctx.saved_changes = fds_change_count();
    return DISK_SAVE_ACCEPTED;
}

// ---------------------------------------------------------------------------
// IPS export.

namespace {

// IPS numbers are big-endian, unlike those in the disk save.
void put_offset(std::vector<u8>& v, size_t at) {
    v.push_back(static_cast<u8>(at >> 16));
    v.push_back(static_cast<u8>(at >> 8));
    v.push_back(static_cast<u8>(at));
}

// Copies one side's blocks from its drive stream to the image layout; true when
// something had to be dropped past the side's end.
bool rebuild_side(const u8* s, u32 n, u8* out) {
    // pos walks the drive stream while next counts the bytes laid out for the image. Gaps, the
    // 0x80 marks and the two bytes after each block are skipped, so blocks end up back to back.
    u32 pos = 0, next = 0, file_size = 0;
    bool cut = false;
    while (true) {
        while (pos < n && s[pos] != 0x80) ++pos;
        if (pos + 1 >= n) break;
        const u32 code_at = pos + 1;
        const u8 code = s[code_at];
        u32 len = 1;
        if (code == 1)
            len = 56;
        else if (code == 2)
            len = 2;
        else if (code == 3)
            len = 16;
        else if (code == 4)
            len = file_size + 1;
        // A block that would run past the stream is not copied at all, and the walk ends there.
        if (static_cast<u64>(code_at) + len > n) break;
        // The size in a code 3 block sets the length of the code 4 block after it. Bytes 0x2C and
        // 0x01 give 300, so that block takes 301 bytes with its code byte.
        if (code == 3) file_size = s[code_at + 13] | s[code_at + 14] << 8;
        for (u32 i = 0; i < len; ++i, ++next) {
            if (next >= kIpsSide)
                cut = true;
            else
                out[next] = s[code_at + i];
        }
        pos = code_at + len + 2;
    }
    return cut;
}

}  // namespace

// Each pass over a changed byte emits one record, literal or run, and continues right behind it.
// Both buffers must hold size bytes, and offsets must fit the 24 bits put_offset writes.
void disk_ips_diff(const u8* a, const u8* b, size_t size, std::vector<u8>* patch) {
    std::vector<u8>& v = *patch;
    v.assign({'P', 'A', 'T', 'C', 'H'});
    size_t i = 0;
    while (i < size) {
        if (a[i] == b[i]) {
            ++i;
            continue;
        }
        // A record at offset "EOF" would read as the end of the patch; start it
        // one byte earlier so no change is lost.
        if (i == 0x454F46) --i;
        const size_t start = i;
        size_t len = 1;
        bool same = true;
        size_t tail = 1;  // trailing bytes of one value
        bool rle = false;
        // A record stops at an unchanged byte or at 65535 bytes, the most its 16-bit length can
        // state; a longer change goes on in the next record.
        while (start + len < size && len < 65535 && a[start + len] != b[start + len]) {
            const u8 x = b[start + len];
            if (rle) {
                if (x != b[start]) break;
                ++len;
                continue;
            }
            tail = x == b[start + len - 1] ? tail + 1 : 1;
            same = same && x == b[start];
            ++len;
            if (same && len >= 4) {
                rle = true;
            } else if (!same && tail >= 14 && start + len - 14 != 0x454F46) {
                // Gives a run at the end of a literal back, to become a record of its own. For 1,
                // 2 and fourteen 7s, len reaches 16 and drops to 2. The run costs 8 bytes and a
                // literal header after it 5, still below 14. If the run would start at the "EOF"
                // offset, the split comes one byte later.
                len -= 14;
                break;
            }
        }
        put_offset(v, start);
        if (rle) {
            // A zero length marks a run: a 16-bit count and one value follow.
            v.insert(v.end(), {0, 0, static_cast<u8>(len >> 8), static_cast<u8>(len), b[start]});
        } else {
            v.push_back(static_cast<u8>(len >> 8));
            v.push_back(static_cast<u8>(len));
            v.insert(v.end(), b + start, b + start + len);
        }
        i = start + len;
    }
    v.insert(v.end(), {'E', 'O', 'F'});
}

bool disk_ips_export_build(const u8* original, size_t original_size, bool fwnes, std::vector<u8>* patch, bool* cut) {
    const u32 sides = fds_side_count();
    const size_t header = fwnes ? 16 : 0;
    const size_t total = header + static_cast<size_t>(sides) * kIpsSide;
    // At 65500 bytes a side, 256 sides make 16,768,000 bytes and fit; 257 do not.
    if (total > 0xFFFFFF) return false;  // beyond what a record offset can name
    std::vector<u8> image(total, 0);
    if (fwnes) {
        std::memcpy(image.data(), "FDS\x1A", 4);
        image[4] = static_cast<u8>(sides);
    }
    *cut = false;
    for (u32 s = 0; s < sides; ++s) {
        u32 n = 0;
        const u8* p = fds_side_data(s, &n);
        if (p && rebuild_side(p, n, image.data() + header + static_cast<size_t>(s) * kIpsSide)) *cut = true;
    }
    // Bytes the original lacks count as changed.
    std::vector<u8> from(image.size(), 0);
    const size_t common = original_size < image.size() ? original_size : image.size();
    if (common) std::memcpy(from.data(), original, common);
    // Inverting the new byte makes it differ for certain, so even zeros past the original's end
    // get a record and the patched file reaches its full length.
    for (size_t i = common; i < from.size(); ++i) from[i] = static_cast<u8>(~image[i]);
    disk_ips_diff(from.data(), image.data(), image.size(), patch);
    return true;
}

// ---------------------------------------------------------------------------
// IPS reader.

bool disk_ips_apply(const u8* P, size_t n, const u8* S, size_t s, u8* D, size_t capacity, size_t* out_size) {
    if (!P || n < 8 || std::memcmp(P, "PATCH", 5) != 0) return false;
    size_t size = s;
    size_t final_size = s;
    // Pass 0 checks every record and finds the final size; pass 1 walks the same records and
    // writes. A null D ends after pass 0, which is how a caller learns the size to allocate.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            if (!D) break;
            // The first call reports the truncated size; that is all a caller
            // allocates, so only the bytes below it are written.
            if (capacity < final_size) return false;
            const size_t keep = s < final_size ? s : final_size;
            if (keep) std::memcpy(D, S, keep);
            // Clears what the source does not cover, so gaps between records past its end read as
            // zero.
            if (final_size > keep) std::memset(D + keep, 0, final_size - keep);
        }
        size_t at = 5;
        while (true) {
            if (n - at < 3) return false;
            if (std::memcmp(P + at, "EOF", 3) == 0) {
                if (pass == 0) {
                    final_size = size;
                    if (n - at - 3 >= 3) {
                        const size_t t = static_cast<size_t>(P[at + 3]) << 16 | P[at + 4] << 8 | P[at + 5];
                        // The optional three bytes after "EOF" can only shorten the result, never
                        // extend it.
                        if (t < size) final_size = t;
                    }
                }
                break;
            }
            if (n - at < 5) return false;
            const size_t off = static_cast<size_t>(P[at]) << 16 | P[at + 1] << 8 | P[at + 2];
            const size_t len = P[at + 3] << 8 | P[at + 4];
            at += 5;
            const u8* data = P + at;
            size_t count = len;
            if (len == 0) {
                if (n - at < 3) return false;
                count = P[at] << 8 | P[at + 1];
                at += 3;
            } else {
                if (n - at < len) return false;
                at += len;
            }
            if (pass == 0 && off + count > size) size = off + count;
            if (pass == 1 && off < final_size) {
                // Clips a record at the truncated end: 6 bytes at offset 8 with a final size of 12
                // write 4.
                const size_t m = off + count <= final_size ? count : final_size - off;
                if (len == 0)
                    std::memset(D + off, data[2], m);
                else
                    std::memcpy(D + off, data, m);
            }
            if (n - at < 3) return false;
        }
    }
    *out_size = final_size;
    return true;
}

// The patch is applied to the image as read at start-up, not to the drive's current sides, so a
// side it leaves alone goes back to its original stream.
bool disk_ips_import(const u8* patch, size_t patch_length, u32* sides_put_in) {
    const DiskSaveContext& c = disk_save_ctx;
    *sides_put_in = 0;
    size_t size = 0;
    if (!disk_ips_apply(patch, patch_length, c.image, c.image_size, nullptr, 0, &size)) return false;
    // Never empty, because a null destination would make the second call measure only.
    std::vector<u8> out(size ? size : 1);
    if (!disk_ips_apply(patch, patch_length, c.image, c.image_size, out.data(), out.size(), &size)) return false;
    DiskImageProbe probe;
    if (!fds_image_layout(out.data(), size, &c.options, &probe) || probe.side_count != fds_side_count()) return false;
    const int not_compat = c.options.profile != 0 ? 1 : 0;
    const int compat_crc = c.options.crc_mode == 1 ? 1 : 0;
    // Every stream is built before any side is replaced, so a patch that cannot be turned into
    // streams leaves the drive untouched.
    std::vector<std::vector<u8>> built(probe.side_count);
    for (u32 s = 0; s < probe.side_count; ++s) {
        const u32 n = fds_side_build_ips(&probe, s, not_compat, compat_crc, nullptr, 0);
        if (n == 0 || n > FDS_STREAM_CAP) return false;
        built[s].resize(n);
        if (fds_side_build_ips(&probe, s, not_compat, compat_crc, built[s].data(), n) != n) return false;
    }
    for (u32 s = 0; s < probe.side_count; ++s) {
        u32 n = 0;
        const u8* cur = fds_side_data(s, &n);
        if (cur && n == built[s].size() && std::memcmp(cur, built[s].data(), n) == 0) continue;
        if (!fds_side_replace(s, built[s].data(), static_cast<u32>(built[s].size()))) return false;
        ++*sides_put_in;
    }
    return true;
}
