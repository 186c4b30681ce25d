// Cartridge image loading: the iNES / NES 2.0 header decode, the repairs the
// cartridge database allows for old headers, the acceptance rules, and the
// image buffers that become the cartridge record. Also the disk-image probe.
#include "core/loader.h"
#include "core/run_loop.h"

#include <cstdlib>
#include <cstring>

#include "cart/cart.h"
#include "core/bus.h"
#include "core/crc32.h"
#include "core/rom_database.h"
#include "disk/fds.h"

namespace {

constexpr u64 HEADER_SIZE = 16;
constexpr u64 TRAINER_SIZE = 512;
constexpr u64 ROM_SIZE_LIMIT = 67108864;  // largest exponent-form size accepted
static_assert(CYC_CONTENT_FILE_LIMIT == HEADER_SIZE + TRAINER_SIZE + 2 * ROM_SIZE_LIMIT);

// The buffers of the loaded cartridge. Kept here rather than trusted from
// cyc_cart so that a record cleared or overwritten elsewhere never makes us
// free something we did not allocate, or lose what we did.
u8* loader_prg_buffer = nullptr;
u8* loader_chr_buffer = nullptr;

// NES 2.0 size field: byte `low` with a high nibble, either a plain count of
// `unit`-byte banks or, with the nibble 0xF, the exponent-multiplier form.
bool nes2_rom_size(u8 low, u8 high_nibble, u32 unit, u32* out) {
    if (high_nibble == 0x0F) {
        if (low > 107) return false;
        u64 size = static_cast<u64>(2 * (low & 3) + 1) << (low >> 2);
        if (size > ROM_SIZE_LIMIT) return false;
        *out = static_cast<u32>(size);
        return true;
    }
    *out = ((static_cast<u32>(high_nibble) << 8) | low) * unit;
    return true;
}

u32 nes2_ram_size(u8 shift) { return shift ? 64u << shift : 0; }

// Program RAM an iNES 1.0 header implies when byte 8 says nothing: what the
// boards of that number were commonly built with.
u32 ines_default_prg_ram(u16 board, u8 chr_banks_8k, bool battery) {
    switch (board) {
    case 5: return 65536;
    // clang-format off
    case 1: case 155: return 32768;
    case 10: case 21: case 73: case 85: case 118: return 8192;
    case 34: return chr_banks_8k > 1 ? 8192 : 0;   // only the variant with pattern ROM banks has it
    case 4: case 23: case 24: case 25: case 26: case 68: case 69: return 8192;
    case 18: case 19: case 206: case 210: return battery ? 8192 : 0;
    // clang-format on
    default: return 0;
    }
}

// The header bytes alone; no data beyond the header is looked at.
bool header_decode(const u8* d, size_t size, CartHeaderInfo* h) {
    if (!d || size < HEADER_SIZE) return false;
    if (d[0] != 'N' || d[1] != 'E' || d[2] != 'S' || d[3] != 0x1A) return false;
    const u8 b6 = d[6], b7 = d[7];
    h->nes2 = (b7 & 0x0C) == 0x08;
    h->board = static_cast<u16>((b6 >> 4) | (b7 & 0xF0));
    h->four_screen = (b6 >> 3) & 1;
    h->trainer = (b6 >> 2) & 1;
    h->battery = (b6 >> 1) & 1;
    h->vertical = b6 & 1;
    h->console_type = b7 & 3;
    h->data_offset = h->trainer ? HEADER_SIZE + TRAINER_SIZE : HEADER_SIZE;

    if (h->nes2) {
        h->board |= static_cast<u16>((d[8] & 0x0F) << 8);
        h->submapper = d[8] >> 4;
        if (!nes2_rom_size(d[4], d[9] & 0x0F, 16384, &h->prg_size)) return false;
        if (!nes2_rom_size(d[5], d[9] >> 4, 8192, &h->chr_size)) return false;
        h->prg_ram = nes2_ram_size(d[10] & 0x0F);
        h->prg_nvram = nes2_ram_size(d[10] >> 4);
        h->chr_ram = nes2_ram_size(d[11] & 0x0F);
        h->chr_nvram = nes2_ram_size(d[11] >> 4);
        h->timing = d[12] & 3;
    } else {
        h->prg_size = d[4] * 16384u;
        h->chr_size = d[5] * 8192u;
        const u16 board = h->board;
        const bool battery = h->battery;
        u32 ram = d[8] ? d[8] * 8192u : ines_default_prg_ram(board, d[5], battery);
        if (battery)
            h->prg_nvram = ram;
        else
            h->prg_ram = ram;

        // Boards whose "RAM" is a serial EEPROM or a small on-chip array.
        if (board == BOARD_BANDAI_DATACH) {
            h->prg_ram = 0;
            h->prg_nvram = battery ? 128 : 0;
        } else if (board == BOARD_BANDAI_BA_JUMP2) {
            h->prg_ram = 0;
            h->prg_nvram = 8192;
        } else if (board == BOARD_BANDAI_LZ93D50_X24C01) {
            h->prg_ram = 0;
            h->prg_nvram = 128;
        } else if (board == BOARD_BANDAI_FCG) {
            h->prg_ram = 0;
            h->prg_nvram = battery ? 256 : 0;
        } else if (board == BOARD_TAITO_X1005 || board == BOARD_TAITO_X1005_CHR_MIRRORING ||
                   board == BOARD_TAITO_X1017) {
            u32 onchip = board == BOARD_TAITO_X1017 ? 5120 : 128;
            h->prg_nvram = battery ? onchip : 0;
            h->prg_ram = battery ? 0 : onchip;
        }

        if (d[5] == 0) h->chr_ram = board == BOARD_CPROM ? 16384 : board == BOARD_OEKA_KIDS ? 32768 : 8192;
        if (board == BOARD_NAMCO_175_340 && !battery) h->prg_ram = h->prg_nvram = 0;
        if (board == BOARD_TQROM) h->chr_ram = 8192;
        if (board == BOARD_IREM_LROG017) {
            h->chr_ram = 8192;
            h->four_screen = 1;
        }
    }
    return h->prg_size >= 4096 && size >= h->data_offset;
}

// Old dumps often carry a pattern bank count one off from their bytes; when the
// bytes after the header are a known cartridge, believe the database.
void size_repair(const u8* d, size_t size, CartHeaderInfo* h, const RomDbRow* db, size_t db_rows) {
    if (h->nes2 || h->trainer || !db) return;
    const u64 after_header = size - HEADER_SIZE;
    if (after_header == static_cast<u64>(h->prg_size) + h->chr_size) return;
    const u32 crc = crc32_bytes(d + HEADER_SIZE, after_header);
    for (size_t i = 0; i < db_rows; ++i) {
        const RomDbRow& r = db[i];
        if (r.crc32 != crc || r.prg_size != h->prg_size) continue;
        if (r.chr_size == 0 || h->chr_size == 0) continue;
        if (r.board != h->board && r.alt_board != h->board) continue;
        if (static_cast<u64>(r.prg_size) + r.chr_size != after_header) continue;
        h->chr_size = r.chr_size;
        return;
    }
}

void database_corrections(const u8* d, CartHeaderInfo* h, u8 byte8, const RomDbRow* db, size_t db_rows) {
    const u16 header_board = h->board;
    const u32 header_prg_ram = h->prg_ram, header_prg_nvram = h->prg_nvram;

    // NES 2.0 headers are trusted, except for the two boards whose submapper
    // decides the chip and is often left 0.
    const bool lookup =
        !h->nes2 || ((h->board == BOARD_CNROM_PROTECTED || h->board == BOARD_NAMCO_175_340) && h->submapper == 0);
    const RomDbRow* row = nullptr;
    if (lookup) {
        u32 crc = crc32_bytes(d + h->data_offset, static_cast<size_t>(h->prg_size) + h->chr_size);
        row = rom_db_find(db, db_rows, crc, h->board);
    }

    if (row) {
        h->board = row->board;
        h->submapper = row->submapper;
        if (row->mirroring != ROMDB_MIRROR_KEEP) h->vertical = row->mirroring == ROMDB_MIRROR_VERTICAL;
        h->four_screen = row->four_screen != 0;
        if (row->ram_sizes_valid == 1) {
            h->prg_ram = row->prg_ram_size;
            h->prg_nvram = row->prg_nvram_size;
            h->battery = row->prg_nvram_size != 0;
        }
    } else {
        // Four-screen on board 78 is how old headers mark the variant with
        // single-screen mirroring control.
        if (!h->nes2 && h->board == BOARD_IREM_74HC161 && h->four_screen) {
            h->submapper = 3;
            h->four_screen = 0;
        }
        const u16 b = h->board;
        if ((b == 80 || b == 82 || b == 207 || b == 552) && h->prg_ram == 0 && h->prg_nvram == 0)
            h->prg_ram = (b == 82 || b == 552) ? 5120 : 128;
        if (b == 210 && h->submapper == 0) h->submapper = h->battery ? 1 : 2;
    }

    // A header that states its RAM in byte 8 for these common boards knows
    // better than a database row made from another dump of the same game.
    if (!h->nes2 && byte8 != 0 &&
        (header_board == BOARD_MMC1 || header_board == BOARD_UXROM || header_board == BOARD_MMC3 ||
         header_board == BOARD_MMC1A)) {
        h->prg_ram = header_prg_ram;
        h->prg_nvram = header_prg_nvram;
        h->battery = header_prg_nvram != 0;
    }
}

bool board_one_acceptable(const CartHeaderInfo& h, u64 ram, u64 chr) {
    if (h.four_screen || h.prg_size > 524288 || ram > 32768 || chr > 131072) return false;
    if (h.prg_size > 262144 && chr > 8192) return false;
    if (h.nes2 && ram > 8192 && chr > 8192 && (ram != 16384 || chr > 65536)) return false;
    switch (h.submapper) {
    // clang-format off
    case 0: case 3: case 7: return true;
    // clang-format on
    case 1: return h.prg_size == 524288 && ram == 8192 && chr == 8192;
    case 2: return h.prg_size <= 262144 && ram == 16384 && chr == 8192;
    case 4: return ram == 32768 && chr == 8192;
    case 5: return h.prg_size == 32768;
    default: return false;
    }
}

bool mmc5_ram_size_ok(u64 size) {
    return size == 0 || size == 8192 || size == 16384 || size == 32768 || size == 65536 || size == 131072;
}

u64 pow2_at_least(u64 n) {
    u64 p = 1;
    while (p < n) p <<= 1;
    return p;
}

// Where offset x of a power-of-two window lands in an image of `size` bytes that
// is not a power of two: the chips split into halves by the top address line, so
// the part past the end repeats the image's remainder (an 80 KB image's last
// 16 KB bank is its own last 16 KB, not padding).
u64 mirrored_offset(u64 x, u64 size) {
    u64 base = 0;
    for (;;) {
        const u64 p = pow2_at_least(size);
        x &= p - 1;
        if (x < size) return base + x;
        const u64 half = p / 2;
        base += half;
        x -= half;
        size -= half;
    }
}

// Lets the old cartridge go and starts a clear record on the new buffers; called
// only once nothing can fail any more.
void take_buffers(u8* prg, u8* chr) {
    std::free(loader_prg_buffer);
    std::free(loader_chr_buffer);
    loader_prg_buffer = prg;
    loader_chr_buffer = chr;
    std::memset(&cyc_cart, 0, sizeof cyc_cart);
    cyc_prg_modified = 0;
    cyc_native_disabled = 0;
}

}  // namespace

bool cart_decode_image(const u8* data, size_t size, CartHeaderInfo* info, const RomDbRow* db, size_t db_rows) {
    if (!info) return false;
    std::memset(info, 0, sizeof *info);
    CartHeaderInfo h{};
    if (!header_decode(data, size, &h)) return false;
    size_repair(data, size, &h, db, db_rows);
    if (size - h.data_offset < static_cast<u64>(h.prg_size) + h.chr_size) return false;
    database_corrections(data, &h, h.nes2 ? 0 : data[8], db, db_rows);
    *info = h;
    return true;
}

bool cyc_probe_cart_image(const u8* data, size_t size, CartHeaderInfo* info) {
    return cart_decode_image(data, size, info, rom_database, rom_database_rows);
}

bool cart_header_acceptable(const CartHeaderInfo* info) {
    if (!info) return false;
    const CartHeaderInfo& h = *info;
    if (h.console_type != 0) return false;
    if (h.nes2 && h.timing == 3) return false;
    const u64 ram = static_cast<u64>(h.prg_ram) + h.prg_nvram;
    const u64 chr_ram = static_cast<u64>(h.chr_ram) + h.chr_nvram;
    if (ram > 131072 || chr_ram > 1048576) return false;

    const u32 sub = h.submapper;
    const bool four = h.four_screen != 0;
    // Pattern ROM with a bank of pattern RAM after it.
    if (h.board == BOARD_TQROM)
        return sub == 0 && !four && h.chr_size >= 1 && h.chr_size <= 65536 && h.chr_ram == 8192 && h.chr_nvram == 0;
    if (h.board == BOARD_IREM_LROG017)
        return sub == 0 && four && h.chr_size >= 1 && h.chr_size <= 32768 && h.chr_ram == 8192 && h.chr_nvram == 0 &&
               h.prg_size <= 524288;

    const bool chr_rom = h.chr_size != 0;
    if (chr_rom ? chr_ram != 0 : chr_ram == 0) return false;
    const u64 chr = h.chr_size + chr_ram;

    switch (h.board) {
    // clang-format off
    case 1: case 155:
        return board_one_acceptable(h, ram, chr);
    case 2: case 3: case 7: case 21: case 34: case 85:
        return sub <= 2;
    // clang-format on
    case 5:
        if (sub != 0 || four || h.prg_size > 1048576 || h.chr_size > 1048576) return false;
        if (h.prg_ram != 0 && h.prg_nvram != 0)
            return (h.prg_ram == 8192 || h.prg_ram == 32768) && (h.prg_nvram == 8192 || h.prg_nvram == 32768);
        return mmc5_ram_size_ok(ram);
    case 16:
        return (sub == 0 || sub == 4 || sub == 5) && h.prg_ram == 0 &&
               // clang-format off
               (h.prg_nvram == 0 || (h.prg_nvram == 256 && sub != 4)) && h.prg_size <= 262144 &&
               h.chr_size <= 262144;
    case 18:
        return sub == 0 && !four && ram <= 8192;
    case 19:
        return chr_rom && sub <= 5 && !four && ram <= 8192 && (sub != 1 || ram == 0);
    case 20:
        return false;   // the disk add-on comes through its own entry
    case 23: case 25:
        return sub <= 3;
    case 32:
        return sub <= 1 && !four;
    case 40:
        return sub == 0 && !four && h.prg_size == 65536 && h.chr_size <= 8192 && ram == 0;
    case 68:
        return sub == 0 && !four && chr_rom && ram <= 8192;
    case 71: case 206: case 232:
        return sub <= 1;
    case 78:
        return (sub == 0 || sub == 1 || sub == 3) && !four;
    case 80: case 82: case 207: case 552:
        return sub == 0 && !four && ram <= 8192;
    case 96:
        return sub == 0 && !chr_rom && h.chr_ram == 32768 && h.prg_size <= 131072;
    case 118:
        return sub == 0 && !four;
        // clang-format on
    case 153:
        return sub == 0 && h.prg_ram == 0 && h.prg_nvram == 8192 && !chr_rom && h.chr_ram == 8192 && h.chr_nvram == 0 &&
               h.prg_size <= 524288;
    case 157:
        return sub == 0 && h.prg_ram == 0 && (h.prg_nvram == 0 || h.prg_nvram == 128) && !chr_rom &&
               h.chr_ram == 8192 && h.chr_nvram == 0 && h.prg_size <= 262144;
    case 159: return sub == 0 && h.prg_ram == 0 && h.prg_nvram == 128 && h.prg_size <= 262144 && h.chr_size <= 262144;
    case 185: return (sub == 0 || (sub >= 4 && sub <= 7)) && h.chr_size == 8192 && h.prg_size <= 32768 && ram == 0;
    case 210: return (sub == 1 || sub == 2) && chr_rom && !four && (sub == 1 ? ram <= 8192 : ram == 0);
    default: return sub == 0;
    }
}

bool cart_load_image_with(const u8* data, size_t size, const RomDbRow* db, size_t db_rows) {
    CartHeaderInfo h;
    if (!cart_decode_image(data, size, &h, db, db_rows)) return false;
    if (!board_supported(h.board)) return false;
    if (!cart_header_acceptable(&h)) return false;

    const bool ram_after_rom = h.board == BOARD_TQROM || h.board == BOARD_IREM_LROG017;
    const u64 prg_buffer_size = pow2_at_least(h.prg_size);
    const u64 pattern_size = h.chr_size ? h.chr_size : static_cast<u64>(h.chr_ram) + h.chr_nvram;
    const u64 chr_pow2 = pow2_at_least(pattern_size > 4096 ? pattern_size : 4096);
    const u64 chr_buffer_size = chr_pow2 + (ram_after_rom ? h.chr_ram : 0);

    u8* prg = static_cast<u8*>(std::calloc(prg_buffer_size, 1));
    u8* chr = static_cast<u8*>(std::calloc(chr_buffer_size, 1));
    if (!prg || !chr) {
        std::free(prg);
        std::free(chr);
        return false;
    }
    std::memcpy(prg, data + h.data_offset, h.prg_size);
    for (u64 o = h.prg_size; o < prg_buffer_size && h.prg_size; ++o) prg[o] = prg[mirrored_offset(o, h.prg_size)];
    if (h.chr_size) std::memcpy(chr, data + h.data_offset + h.prg_size, h.chr_size);

    // Nothing can fail from here on: only now is the old cartridge let go.
    take_buffers(prg, chr);

    CartState& c = cyc_cart;
    c.prg_rom = prg;
    c.prg_size = h.prg_size;
    c.prg_banks_4k = static_cast<u32>(prg_buffer_size / 4096);
    c.chr = chr;
    c.chr_size = static_cast<u32>(pattern_size);
    // Board 119 and 77 bank their ROM over the power-of-two part only; the RAM
    // behind it is reached through chr_ram_offset.
    c.chr_banks_1k = static_cast<u32>(chr_pow2 / 1024);
    c.chr_is_ram = h.chr_size == 0;
    if (ram_after_rom) {
        c.chr_ram_offset = static_cast<u32>(chr_pow2);
        c.chr_ram_size = h.chr_ram;
    } else {
        c.chr_ram_offset = 0;
        c.chr_ram_size = h.chr_size ? 0 : static_cast<u32>(pattern_size);
    }
    c.header = h;
    c.board = h.board;
    c.prg_ram_size = h.prg_ram + h.prg_nvram;
    c.mirroring = h.vertical ? MIRROR_VERTICAL : MIRROR_HORIZONTAL;
    // Board 153's save RAM starts out reading $FF, as a fresh cartridge does.
    if (h.board == BOARD_BANDAI_BA_JUMP2) std::memset(c.prg_ram, 0xFF, 8192);
    // The serial EEPROMs start erased.
    if (h.board == BOARD_BANDAI_FCG || h.board == BOARD_BANDAI_LZ93D50_X24C01 || h.board == BOARD_BANDAI_DATACH) {
        std::memset(c.eeprom[0].data, 0xFF, sizeof c.eeprom[0].data);
        std::memset(c.eeprom[1].data, 0xFF, sizeof c.eeprom[1].data);
        if (h.board == BOARD_BANDAI_DATACH) {
            c.eeprom[0].size = 256;
            c.eeprom[1].size = h.prg_nvram >= 128 ? 128 : 0;
        } else {
            c.eeprom[0].size = h.prg_nvram >= 256 ? 256 : h.prg_nvram >= 128 ? 128 : 0;
        }
    }

    cart_reset();
    return true;
}

bool cart_load_image(const u8* data, size_t size) {
    return cart_load_image_with(data, size, rom_database, rom_database_rows);
}

bool cart_load_disk(const u8* bios, size_t bios_size, const u8* image, size_t image_size,
                    const DiskLoadOptions* options) {
    if (!bios || bios_size != 8192) return false;
    u8* prg = static_cast<u8*>(std::malloc(8192));
    u8* chr = static_cast<u8*>(std::calloc(8192, 1));
    if (!prg || !chr) {
        std::free(prg);
        std::free(chr);
        return false;
    }
    std::memcpy(prg, bios, 8192);
    // The drive keeps its old sides when the image is refused.
    if (!fds_load_image(image, image_size, options)) {
        std::free(prg);
        std::free(chr);
        return false;
    }
    take_buffers(prg, chr);

    CartState& c = cyc_cart;
    c.header.prg_size = 8192;
    c.header.prg_ram = 32768;
    c.header.chr_ram = 8192;
    c.header.board = 20;
    c.header.vertical = 1;
    c.prg_rom = prg;
    c.prg_size = 8192;
    c.prg_banks_4k = 2;
    c.chr = chr;
    c.chr_size = 8192;
    c.chr_banks_1k = 8;
    c.chr_is_ram = 1;
    c.chr_ram_size = 8192;
    c.board = 20;
    c.prg_ram_size = 32768;
    c.mirroring = MIRROR_VERTICAL;
    cart_reset();
    return true;
}

u16 disk_crc16(const u8* data, size_t size) {
    u16 crc = 0x8408;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    }
    return crc;
}

bool cyc_probe_disk_image(const u8* data, size_t size, u32 kind, DiskImageProbe* probe) {
    static const u8 disk_info_signature[15] = {0x01, '*', 'N', 'I', 'N', 'T', 'E', 'N',
                                               'D',  'O', '-', 'H', 'V', 'C', '*'};
    constexpr u32 SIDE_RAW = 65500;
    constexpr u32 SIDE_QD = 65536;

    DiskImageProbe p{};
    p.data = data;
    p.size = size;
    p.status = DISK_PROBE_UNKNOWN;
    bool recognised = true;
    u64 expected = 0;

    if (!data) {
        recognised = false;
    } else if (size > 15 && std::memcmp(data, "FDS\x1A", 4) == 0 && kind != DISK_KIND_QD) {
        p.kind = DISK_KIND_HEADERED;
        p.header_size = HEADER_SIZE;
        p.side_size = SIDE_RAW;
        p.side_count = data[4];
        expected = HEADER_SIZE + static_cast<u64>(p.side_count) * SIDE_RAW;
    } else if (size >= 15 && std::memcmp(data, disk_info_signature, 15) == 0) {
        bool qd = kind == DISK_KIND_QD;
        // Without a hint, a QD dump shows itself by the checksum that follows
        // the 56-byte information block, before the file-count block (code 2).
        if (kind == 0 && size >= 59 && data[58] == 2) {
            u16 stored = static_cast<u16>(data[56] | (data[57] << 8));
            qd = disk_crc16(data, 56) == stored;
        }
        p.kind = qd ? DISK_KIND_QD : DISK_KIND_RAW;
        p.side_size = qd ? SIDE_QD : SIDE_RAW;
    } else if (kind == DISK_KIND_QD && size >= 1) {
        p.kind = DISK_KIND_QD;
        p.side_size = SIDE_QD;
    } else {
        recognised = false;
    }

    if (!recognised) {
        if (probe) *probe = p;
        return false;
    }
    if (p.kind != DISK_KIND_HEADERED) {
        p.side_count = static_cast<u32>(size / p.side_size);
        expected = static_cast<u64>(p.side_count) * p.side_size;
    }
    if (expected > size) p.flags |= DISK_PROBE_SHORT;
    if (expected < size) p.flags |= DISK_PROBE_TRAILING;
    // A header may announce sides the file does not hold; one whole side must be there.
    const bool whole_side = p.side_count != 0 && size >= p.header_size + p.side_size;
    p.status = whole_side ? DISK_PROBE_OK : DISK_PROBE_NO_SIDE;
    if (probe) *probe = p;
    return whole_side;
}
