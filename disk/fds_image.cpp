// Disk images and the drive's media: the three image layouts, the drive stream
// each side becomes (gaps, gap-end marks, blocks and their CRCs), installing the
// sides, replacing a side's bytes, the "FDSM" section and an image's identity.
// Images are outside input: every read of the image is bounds-checked and each
// side's stream is capped before anything is allocated.
#include <cstdlib>
#include <cstring>
#include <new>

#include "cart/cart.h"
#include "core/crc32.h"
#include "core/loader.h"
#include "disk/fds.h"

namespace {

constexpr u32 SIDE_RAW = 65500;
constexpr u32 SIDE_QD = 65536;
constexpr size_t MEDIA_HEAD = 96;

const u8 kDiskInfoSignature[15] = {0x01, '*', 'N', 'I', 'N', 'T', 'E', 'N', 'D', 'O', '-', 'H', 'V', 'C', '*'};

void put_u32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
void put_u64(u8* p, u64 v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
u32 get_u32(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}
// The first 16 bytes of a media record: the load options it was made under
// (byte 15 stays zero).
void put_options(u8* p, const DiskLoadOptions& o) {
    put_u32(p + 0, static_cast<u32>(o.profile));
    put_u32(p + 4, static_cast<u32>(o.crc_mode));
    put_u32(p + 8, static_cast<u32>(o.write_at));
    p[12] = o.crc_check;
    p[13] = o.write_protect;
    p[14] = o.qd;
    p[15] = 0;
}
u64 get_u64(const u8* p) { return static_cast<u64>(get_u32(p)) | static_cast<u64>(get_u32(p + 4)) << 32; }

// The stream writer: counts every position, stores only those below the capacity.
struct Stream {
    u8* buffer;
    u32 capacity;
    u64 p;
    void put(u8 b) {
        if (buffer && p < capacity) buffer[p] = b;
        ++p;
    }
};

struct SideReader {
    const DiskImageProbe* probe;
    u32 side;
    bool not_compat;
    // Byte k of the side; missing (and read as 0) outside the image's side data,
    // and with not_compat outside the side itself. Offsets before the side reach
    // the previous side's bytes but never the header or anything before the buffer.
    bool missing(i64 k) const {
        if (not_compat && (k < 0 || k >= static_cast<i64>(probe->side_size))) return true;
        const i64 abs = static_cast<i64>(probe->header_size) + static_cast<i64>(side) * probe->side_size + k;
        return abs < static_cast<i64>(probe->header_size) || abs >= static_cast<i64>(probe->size);
    }
    u8 at(i64 k) const {
        if (missing(k)) return 0;
        return probe->data[probe->header_size + static_cast<u64>(side) * probe->side_size + k];
    }
};

u16 crc_step(u16 crc, u8 byte) {
    crc ^= byte;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    return crc;
}

u64 build(const DiskImageProbe* probe, u32 side, int not_compat, int compat_crc, u8* buffer, u32 capacity) {
    if (!probe || !probe->data || probe->side_size == 0) return 0;
    const SideReader in{probe, side, not_compat != 0};
    const i64 side_size = probe->side_size;
    const i64 q = probe->kind == DISK_KIND_QD ? 2 : 0;
    Stream out{buffer, capacity, 0};
    for (u32 i = 0; i < FDS_LEADING_GAP; ++i) out.put(0);

    bool tail = false;
    i64 e = 0;
    for (;;) {
        if (in.not_compat && e >= side_size) {
            tail = true;
            break;
        }
        if (in.missing(e)) {
            tail = in.not_compat;
            break;
        }
        i64 m;
        switch (in.at(e)) {
        case 1: m = 56; break;
        case 2: m = 2; break;
        case 3: m = 16; break;
        case 4: m = (in.at(e - 3 - q) | in.at(e - 2 - q) << 8) + 1; break;
        default: m = -1; break;
        }
        if (m < 0) {
            tail = in.not_compat;
            break;
        }
        const i64 n = e + m + q;
        const bool accepted = in.not_compat ? n < side_size : !in.missing(n - 1);
        if (!accepted) break;
        out.put(0x80);
        u16 crc = 0x8408;
        for (i64 k = e; k < n; ++k) {
            const u8 b = in.at(k);
            out.put(b);
            crc = crc_step(crc, b);
        }
        if (q == 0) {
            out.put(compat_crc ? 'M' : static_cast<u8>(crc));
            out.put(compat_crc ? 'b' : static_cast<u8>(crc >> 8));
        }
        for (u32 i = 0; i < FDS_BLOCK_GAP; ++i) out.put(0);
        if (n >= side_size) break;
        e = n;
        // A crafted side cannot make the measure run on without end: past the
        // cap the length only has to show that it is too long.
        if (out.p > FDS_STREAM_CAP) return out.p;
    }
    if (tail) {
        out.put(0x80);
        for (i64 k = e; k < side_size; ++k) out.put(in.at(k));
    }
    while (out.p < static_cast<u64>(side_size)) out.put(0);
    return out.p;
}

void free_sides(DiskSide* sides, u32 count) {
    if (!sides) return;
    for (u32 i = 0; i < count; ++i) {
        std::free(sides[i].data);
        std::free(sides[i].loaded);
    }
    std::free(sides);
}

}  // namespace

void fds_load_options_init(DiskLoadOptions* o) { std::memset(o, 0, sizeof *o); }

bool fds_image_layout(const u8* image, size_t length, const DiskLoadOptions* o, DiskImageProbe* probe) {
    DiskImageProbe p{};
    p.data = image;
    p.size = length;
    p.status = DISK_PROBE_UNKNOWN;
    if (!image || !o) return false;
    if (length >= 16 && std::memcmp(image, "FDS\x1A", 4) == 0 && !o->qd) {
        p.kind = DISK_KIND_HEADERED;
        p.header_size = 16;
        p.side_size = SIDE_RAW;
        p.side_count = image[4];
    } else if (length < 15 || std::memcmp(image, kDiskInfoSignature, 15) != 0) {
        if (!(o->qd && length > 0)) return false;
        p.kind = DISK_KIND_QD;
        p.side_size = SIDE_QD;
    } else if (o->qd) {
        p.kind = DISK_KIND_QD;
        p.side_size = SIDE_QD;
    } else if (length < 59 || image[58] != 2) {
        p.kind = DISK_KIND_RAW;
        p.side_size = SIDE_RAW;
    } else {
        const u16 stored = static_cast<u16>(image[56] | image[57] << 8);
        const bool qd = disk_crc16(image, 56) == stored;
        p.kind = qd ? DISK_KIND_QD : DISK_KIND_RAW;
        p.side_size = qd ? SIDE_QD : SIDE_RAW;
    }
    if (p.kind != DISK_KIND_HEADERED) {
        p.side_count = static_cast<u32>(length / p.side_size);
    }
    if (p.side_count == 0) return false;
    p.status = DISK_PROBE_OK;
    if (probe) *probe = p;
    return true;
}

u32 fds_side_build(const DiskImageProbe* probe, u32 side, int not_compat, int compat_crc, u8* buffer, u32 capacity) {
    const u64 n = build(probe, side, not_compat, compat_crc, buffer, capacity);
    return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(n);
}

u32 fds_side_build_ips(const DiskImageProbe* probe, u32 side, int not_compat, int compat_crc, u8* buffer,
                       u32 capacity) {
    return fds_side_build(probe, side, not_compat, compat_crc, buffer, capacity);
}

bool fds_load_image(const u8* image, size_t length, const DiskLoadOptions* options) {
    DiskLoadOptions o;
    if (options)
        o = *options;
    else
        fds_load_options_init(&o);
    DiskImageProbe probe;
    if (!fds_image_layout(image, length, &o, &probe)) return false;

    const int not_compat = o.profile != 0 ? 1 : 0;
    const int compat_crc = o.crc_mode == 1 ? 1 : 0;
    DiskSide* sides = static_cast<DiskSide*>(std::calloc(probe.side_count, sizeof(DiskSide)));
    if (!sides) return false;
    for (u32 s = 0; s < probe.side_count; ++s) {
        const u32 n = fds_side_build(&probe, s, not_compat, compat_crc, nullptr, 0);
        if (n == 0 || n > FDS_STREAM_CAP) {
            free_sides(sides, probe.side_count);
            return false;
        }
        sides[s].data = static_cast<u8*>(std::malloc(n));
        sides[s].loaded = static_cast<u8*>(std::malloc(n));
        if (!sides[s].data || !sides[s].loaded ||
            fds_side_build(&probe, s, not_compat, compat_crc, sides[s].data, n) != n) {
            free_sides(sides, probe.side_count);
            return false;
        }
        std::memcpy(sides[s].loaded, sides[s].data, n);
        sides[s].size = n;
        sides[s].loaded_size = n;
    }

    free_sides(fds_drive.sides, fds_drive.side_count);
    DiskDrive& d = fds_drive;
    d.options = o;
    d.wrun_open = 0;
    d.wrun_side = 0;
    d.wrun_start = d.wrun_count = d.wrun_changed = 0;
    d.wblock_state = d.wblock_start = d.wblock_crc_bytes = 0;
    d.wblock_code = 0;
    d.sides = sides;
    d.side_count = probe.side_count;
    d.write_digest = 0;
    d.write_count = 0;
    d.change_count = 0;
    d.is_qd = probe.kind == DISK_KIND_QD ? 1 : 0;
    d.current_side = (o.boot_side >= 0 && static_cast<u32>(o.boot_side) < d.side_count) ? o.boot_side : -1;
    return true;
}

void fds_media_release() {
    free_sides(fds_drive.sides, fds_drive.side_count);
    fds_drive.sides = nullptr;
    fds_drive.side_count = 0;
    fds_drive.current_side = -1;
}

bool fds_side_replace(u32 s, const u8* bytes, u32 n) {
    DiskDrive& d = fds_drive;
    if (s >= d.side_count || !bytes || n == 0) return false;
    FdsRegs& r = cyc_cart.fds_regs;
    if (static_cast<i32>(s) == d.current_side && r.motor_on) return false;
    DiskSide& side = d.sides[s];
    if (n != side.size) {
        u8* p = static_cast<u8*>(std::realloc(side.data, n));
        if (!p) return false;
        if (n > side.size) std::memset(p + side.size, 0, n - side.size);
        side.data = p;
        side.size = n;
        d.change_count++;
    }
    if (std::memcmp(side.data, bytes, n) != 0) {
        std::memcpy(side.data, bytes, n);
        d.change_count++;
    }
    d.write_digest =
        (d.write_digest ^ (static_cast<u64>(crc32_bytes(bytes, n)) | static_cast<u64>(s) << 40)) * 0x100000001B3ull;
    if (static_cast<i32>(s) == d.current_side && r.position >= n) r.position = n - 1;
    return true;
}

size_t fds_media_save(u8* buffer, size_t capacity) {
    const DiskDrive& d = fds_drive;
    size_t need = MEDIA_HEAD;
    for (u32 s = 0; s < d.side_count; ++s) need += 12 + static_cast<size_t>(d.sides[s].size);
    if (!buffer || capacity < need) return need;
    std::memset(buffer, 0, MEDIA_HEAD);
    u8* p = buffer;
    put_options(p, d.options);
    put_u32(p + 16, static_cast<u32>(d.options.boot_side));
    put_u32(p + 20, d.side_count);
    put_u32(p + 24, static_cast<u32>(d.current_side));
    p[28] = d.is_qd;
    put_u64(p + 32, d.write_digest);
    put_u32(p + 40, d.write_count);
    put_u64(p + 48, d.change_count);
    p[56] = d.wrun_open;
    put_u32(p + 60, static_cast<u32>(d.wrun_side));
    put_u32(p + 64, d.wrun_start);
    put_u32(p + 68, d.wrun_count);
    put_u32(p + 72, d.wrun_changed);
    put_u32(p + 76, d.wblock_state);
    put_u32(p + 80, d.wblock_start);
    put_u32(p + 84, d.wblock_crc_bytes);
    p[88] = d.wblock_code;
    p += MEDIA_HEAD;
    for (u32 s = 0; s < d.side_count; ++s) {
        const DiskSide& side = d.sides[s];
        put_u32(p, side.loaded_size);
        put_u32(p + 4, crc32_bytes(side.loaded, side.loaded_size));
        put_u32(p + 8, side.size);
        std::memcpy(p + 12, side.data, side.size);
        p += 12 + side.size;
    }
    return need;
}

bool fds_media_load(const u8* bytes, size_t length, bool apply) {
    DiskDrive& d = fds_drive;
    if (!bytes || length < MEDIA_HEAD) return false;
    u8 opts[16] = {};
    put_options(opts, d.options);
    if (get_u32(bytes + 20) != d.side_count || std::memcmp(bytes, opts, 16) != 0 ||
        static_cast<i32>(get_u32(bytes + 16)) != d.options.boot_side)
        return false;
    const i32 current = static_cast<i32>(get_u32(bytes + 24));
    if (current < -1 || current >= static_cast<i64>(d.side_count)) return false;

    size_t at = MEDIA_HEAD;
    for (u32 s = 0; s < d.side_count; ++s) {
        if (length - at < 12) return false;
        const DiskSide& side = d.sides[s];
        const u32 size = get_u32(bytes + at + 8);
        if (get_u32(bytes + at) != side.loaded_size ||
            get_u32(bytes + at + 4) != crc32_bytes(side.loaded, side.loaded_size) || size == 0 ||
            size > length - at - 12)
            return false;
        at += 12 + static_cast<size_t>(size);
    }
    if (at != length) return false;
    if (!apply) return true;

    // Every buffer whose size changes is allocated before any side is touched,
    // so that a failure leaves the media exactly as it was.
    u8** fresh = static_cast<u8**>(std::calloc(d.side_count ? d.side_count : 1, sizeof(u8*)));
    if (!fresh) return false;
    at = MEDIA_HEAD;
    for (u32 s = 0; s < d.side_count; ++s) {
        const u32 size = get_u32(bytes + at + 8);
        if (size != d.sides[s].size) {
            fresh[s] = static_cast<u8*>(std::malloc(size));
            if (!fresh[s]) {
                for (u32 k = 0; k < s; ++k) std::free(fresh[k]);
                std::free(fresh);
                return false;
            }
        }
        at += 12 + static_cast<size_t>(size);
    }
    at = MEDIA_HEAD;
    for (u32 s = 0; s < d.side_count; ++s) {
        DiskSide& side = d.sides[s];
        const u32 size = get_u32(bytes + at + 8);
        if (fresh[s]) {
            std::free(side.data);
            side.data = fresh[s];
            side.size = size;
        }
        std::memcpy(side.data, bytes + at + 12, size);
        at += 12 + static_cast<size_t>(size);
    }
    std::free(fresh);

    d.current_side = current;
    d.write_digest = get_u64(bytes + 32);
    d.is_qd = bytes[28] != 0 ? 1 : 0;
    d.write_count = get_u32(bytes + 40);
    d.wrun_open = bytes[56];
    d.wrun_side = static_cast<i32>(get_u32(bytes + 60));
    d.wrun_start = get_u32(bytes + 64);
    d.wrun_count = get_u32(bytes + 68);
    d.wrun_changed = get_u32(bytes + 72);
    d.wblock_state = get_u32(bytes + 76);
    d.wblock_start = get_u32(bytes + 80);
    d.wblock_crc_bytes = get_u32(bytes + 84);
    d.wblock_code = bytes[88];
    d.change_count++;
    return true;
}

DiskImageIdentity fds_image_identity(const DiskImageProbe* probe) {
    DiskImageIdentity id{};
    if (!probe || !probe->data) return id;
    const u64 total = static_cast<u64>(probe->side_size) * probe->side_count;
    u32 crc = 0;
    u64 fnv = 0xCBF29CE484222325ull;
    const u8* base = probe->data + probe->header_size;
    const u64 present_end = probe->size > probe->header_size ? probe->size - probe->header_size : 0;
    const u64 present = present_end < total ? present_end : total;
    crc = crc32_update(crc, base, present);
    for (u64 i = 0; i < present; ++i) fnv = (fnv ^ base[i]) * 0x100000001B3ull;
    static const u8 zeros[4096] = {};
    for (u64 left = total - present; left > 0;) {
        const u64 n = left < sizeof zeros ? left : sizeof zeros;
        crc = crc32_update(crc, zeros, n);
        for (u64 i = 0; i < n; ++i) fnv *= 0x100000001B3ull;
        left -= n;
    }
    id.crc32 = crc;
    id.total = static_cast<u32>(total);
    id.fnv = fnv;
    id.geometry = (probe->side_count & 0xFFFF) | (probe->side_size << 16);
    return id;
}
