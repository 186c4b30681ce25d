// The board framework: the cartridge record, the table of supported boards, the
// reset sequence, the slot arithmetic shared by every board, the PRG RAM rule,
// and the dispatch entry points that hand each access to its board family.
#include <cstddef>
#include <cstring>

#include "cart/cart.h"
#include "core/bus.h"
#include "core/hash.h"
#include "core/hw.h"
#include "disk/fds.h"
#include "disk/fds_hle.h"

// Holds the one global cartridge record and the functions that work on it. cart_reset clears the
// mapper state, settles the RAM flags, and then lets the board family's own reset map its banks
// over those defaults. From then on each access switches on cyc_cart.board: register writes go to
// the family, and reads go through the byte offsets cached in prg_off (4 KB slots) and chr_off (1
// KB slots). A few answers, such as cycle_tick and the cart_plain_ values, are computed at reset
// and must be refreshed if the board changes. The hash, the dump and the closing queries only read
// this record.
CartState cyc_cart;

// The two flags are watches_ppu_bus and default_prg_ram. The second counts only when the header
// records no PRG ROM. Listing more rows than BOARD_TABLE_ROWS does not compile, so the constant
// must grow with the table.
const BoardInfo board_table[BOARD_TABLE_ROWS] = {
    {20, "FDS RAM Adapter", 0, 1},
    {5, "MMC5", 0, 1},
    {69, "Sunsoft FME-7 / 5B", 0, 1},
    {19, "Namco 163", 0, 0},
    {18, "Jaleco SS88006", 0, 0},
    {64, "Tengen RAMBO-1", 1, 0},
    {158, "Tengen 800037 (RAMBO-1, CHR A17 mirroring)", 1, 0},
    {33, "Taito TC0190", 0, 0},
    {32, "Irem G-101", 0, 0},
    {65, "Irem H3001", 0, 0},
    {80, "Taito X1-005", 0, 0},
    {207, "Taito X1-005 (CHR mirroring)", 0, 0},
    {82, "Taito X1-017", 0, 0},
    {552, "Taito X1-017 (NES 2.0)", 0, 0},
    {48, "Taito TC0690", 1, 0},
    {210, "Namco 175 / 340", 0, 0},
    {68, "Sunsoft-4", 0, 1},
    {67, "Sunsoft-3", 0, 0},
    {41, "Caltron 6-in-1", 0, 0},
    {185, "CNROM + copy protection", 0, 0},
    {228, "Active Enterprises", 0, 0},
    {157, "Bandai Datach", 1, 0},
    {153, "Bandai BA-JUMP2", 1, 1},
    {16, "Bandai FCG / LZ93D50", 0, 0},
    {159, "Bandai LZ93D50 / X24C01", 0, 0},
    {85, "VRC7", 0, 1},
    {24, "VRC6a", 0, 1},
    {26, "VRC6b", 0, 1},
    {21, "VRC4a/c", 0, 1},
    {22, "VRC2a", 0, 0},
    {23, "VRC2b / VRC4e/f", 0, 1},
    {25, "VRC2c / VRC4b/d", 0, 1},
    {73, "VRC3", 0, 1},
    {31, "NSF cartridge", 0, 0},
    {40, "NTDEC 2722", 0, 0},
    {9, "MMC2", 0, 0},
    {10, "MMC4", 0, 1},
    {232, "Camerica Quattro", 0, 0},
    {184, "Sunsoft-1", 0, 0},
    {180, "Crazy Climber", 0, 0},
    {70, "Bandai 74161/7432", 0, 0},
    {78, "Irem 74HC161 / Jaleco JF-16", 0, 0},
    {89, "Sunsoft-2 (Sunsoft-3 board)", 0, 0},
    {93, "Sunsoft-2 (Sunsoft-3R board)", 0, 0},
    {97, "Irem TAM-S1", 0, 0},
    {72, "Jaleco JF-17", 0, 0},
    {92, "Jaleco JF-19", 0, 0},
    {86, "Jaleco JF-13", 0, 0},
    {101, "Jaleco JF-10 (mapper 101)", 0, 0},
    {77, "Irem LROG017", 0, 0},
    {96, "Bandai Oeka Kids", 1, 0},
    {144, "Color Dreams (Death Race)", 0, 0},
    {146, "Sachen 3015 / SA-016", 0, 0},
    {148, "Sachen SA-008-A / Tengen 800008", 0, 0},
    {152, "Bandai 74161/7432 (one-screen)", 0, 0},
    {140, "Jaleco JF-11/14", 0, 0},
    {113, "HES", 0, 0},
    {94, "UN1ROM", 0, 0},
    {87, "J87", 0, 0},
    {79, "NINA-003/006", 0, 0},
    {76, "Namco 109", 0, 0},
    {206, "DxROM", 0, 0},
    {88, "Namco 118 (CHR A16 = PPU A12)", 0, 0},
    {95, "Namco 118 (CHR A15 = CIRAM A10)", 0, 0},
    {154, "Namco 118 (CHR A16 = PPU A12, one-screen)", 0, 0},
    {75, "VRC1", 0, 0},
    {71, "Camerica", 0, 0},
    {34, "BNROM / NINA-001", 0, 0},
    {13, "CPROM", 0, 0},
    {11, "Color Dreams", 0, 0},
    {0, "NROM", 0, 0},
    {1, "MMC1", 1, 1},
    {155, "MMC1A", 1, 1},
    {2, "UxROM", 0, 0},
    {3, "CNROM", 0, 0},
    {4, "MMC3", 1, 1},
    {118, "TxSROM", 1, 1},
    {119, "TQROM", 1, 0},
    {7, "AxROM", 0, 0},
    {66, "GxROM", 0, 0},
};

const BoardInfo* board_find(i32 number) {
    // A linear search where the first row with the number wins, so a second row with the same
    // number would never be seen.
    for (const BoardInfo& row : board_table)
        if (row.number == number) return &row;
    // A null result is how an unsupported board is reported, so callers must test it before
    // reading a row.
    return nullptr;
}

bool board_supported(i32 number) { return board_find(number) != nullptr; }

const char* board_name(i32 number) {
    const BoardInfo* row = board_find(number);
    return row ? row->name : "unsupported";
}

// ---------------------------------------------------------------------------
// Slot arithmetic. Masking by (count - 1) keeps every bank inside the image even
// for sizes that are not powers of two; an image without PRG ROM leaves its PRG
// slots unmapped and one without pattern memory points every pattern slot at 0,
// so that no register value can reach outside the buffers.

i32 cart_prg_bank(u32 k) {
    // The mask is not a remainder. With 8 banks, k = 10 gives bank 2 and offset 0x2000; with 12
    // banks, k = 14 gives 14 & 11 = 10, where a remainder would give 2.
    u32 n = cyc_cart.prg_banks_4k;
    if (n == 0) return CART_SLOT_UNMAPPED;
    return static_cast<i32>((k & (n - 1)) * 4096u);
}

u32 cart_chr_bank(u32 k) {
    // Same rule as for PRG ROM, counted in 1 KB units: with 8 banks, k = 13 selects bank 5, offset
    // 0x1400.
    u32 m = cyc_cart.chr_banks_1k;
    if (m == 0) return 0;
    return (k & (m - 1)) * 1024u;
}

static void set_prg_slots(int first, int count, u32 first_bank) {
    // Each slot is masked on its own, so a run that passes the end of the image wraps slot by slot
    // instead of being rejected.
    for (int j = 0; j < count; ++j) cyc_cart.prg_off[first + j] = cart_prg_bank(first_bank + j);
}

static void set_chr_slots(int first, int count, u32 first_bank) {
    for (int j = 0; j < count; ++j) cyc_cart.chr_off[first + j] = cart_chr_bank(first_bank + j);
}

// The setters turn a bank number of their own size into the unit of the slots. 32 KB bank 3
// becomes 4 KB banks 24 to 31, and in a 32 KB image the mask folds those back to 0 to 7.
void cart_set_prg_32k(u32 bank) { set_prg_slots(0, 8, bank * 8); }
void cart_set_prg_16k_low(u32 bank) { set_prg_slots(0, 4, bank * 4); }
// Slots 4 to 7 are $C000-$FFFF. 16 KB bank 3 covers 4 KB banks 12 to 15 there, and the low half
// stays as it was.
void cart_set_prg_16k_high(u32 bank) { set_prg_slots(4, 4, bank * 4); }
void cart_set_chr_8k(u32 bank) { set_chr_slots(0, 8, bank * 8); }
void cart_set_chr_4k_low(u32 bank) { set_chr_slots(0, 4, bank * 4); }
void cart_set_chr_4k_high(u32 bank) { set_chr_slots(4, 4, bank * 4); }

void cart_map_identity_default() {
    set_prg_slots(0, 8, 0);
    set_chr_slots(0, 8, 0);
}

void cart_map_uxrom_default() {
    // With no PRG ROM this wraps to the largest u32, which is harmless because cart_prg_bank then
    // answers CART_SLOT_UNMAPPED for whatever it is given.
    u32 last = cyc_cart.prg_banks_4k - 1;
    set_prg_slots(0, 4, 0);
    // The last 16 KB sits at $C000 even when the image is not a multiple of 16 KB.
    cyc_cart.prg_off[4] = cart_prg_bank(last & ~3u);
    // Clearing bits of the last bank instead of subtracting from it repeats a short image across
    // the window. With 32 banks the four slots get 28, 29, 30 and 31; with 6 banks they get 4, 5,
    // 4 and 5.
    cyc_cart.prg_off[5] = cart_prg_bank(last & ~2u);
    cyc_cart.prg_off[6] = cart_prg_bank(last & ~1u);
    cyc_cart.prg_off[7] = cart_prg_bank(last);
    set_chr_slots(0, 8, 0);
}

u8 cart_prg_peek(u16 address) {
    // Bits 12 to 14 pick the slot, so $8000 uses slot 0 and $E123 uses slot 6. Bit 15 is not
    // checked, so the caller must pass an address in $8000-$FFFF.
    i32 slot = cyc_cart.prg_off[(address >> 12) & 7];
    // An unmapped slot drives nothing, so the read returns the value last left on the data bus.
    // This test must come before the slot is used as an offset.
    if (slot & CART_SLOT_UNMAPPED) return cyc_hw.data_bus;
    // Bank offsets are multiples of 4096, so OR works as an addition: slot 0x5000 with address
    // $9234 gives 0x5234.
    u32 off = static_cast<u32>(slot) | (address & 0xFFFu);
    // The offset still carries the RAM flag here. The mask strips it and keeps the index within
    // the 128 KB buffer.
    if (slot & CART_SLOT_RAM) return cyc_cart.prg_ram[off & 0x1FFFFu];
    return cyc_cart.prg_rom[off];
}

// On boards without bus-conflict protection the ROM drives the bus during a register write, and a
// 0 from either side wins. Writing 0x03 over a ROM byte of 0x01 stores 0x01.
u8 cart_bus_conflict(u16 address, u8 value) { return value & cart_prg_peek(address); }

u8 cart_chr_slot_read(u16 address) {
    // Without pattern memory all slots point at 0, but there is no byte to read there. The check
    // also keeps the remainder below from dividing by zero.
    if (cyc_cart.chr_size == 0) return 0;
    u32 index = cyc_cart.chr_off[(address >> 10) & 7] | (address & 0x3FFu);
    // Only pattern RAM is wrapped to its size here. For ROM, the offsets in chr_off must already
    // lie inside the image.
    if (cyc_cart.chr_is_ram) index %= cyc_cart.chr_size;
    return cyc_cart.chr[index];
}

// ---------------------------------------------------------------------------
// PRG RAM at $6000-$7FFF. A size of zero answers like absent RAM, and the
// offset stays inside the 128 KB buffer whatever size the loader recorded.

static bool wram_offset(u16 address, u32* offset) {
    // The zero test also protects the remainder on the next line. When this returns false, *offset
    // is not set, so callers must not use it.
    if (!cyc_cart.wram_present || cyc_cart.prg_ram_size == 0) return false;
    // RAM smaller than the window repeats through it: with 2 KB, $7FFF gives 0x1FFF % 0x800 =
    // 0x7FF. The bank offset is added before the wrap, so an offset past the end folds back too.
    u32 off = ((address & 0x1FFFu) + cyc_cart.prg_ram_bank_offset) % cyc_cart.prg_ram_size;
    *offset = off & 0x1FFFFu;
    return true;
}

bool cart_wram_read(u16 address, u8* value) {
    u32 off;
    // The order matters, since off is only filled in when wram_offset succeeds. On failure *value
    // is left untouched and the caller gets false.
    if (!wram_offset(address, &off) || !cyc_cart.wram_readable) return false;
    *value = cyc_cart.prg_ram[off];
    return true;
}

void cart_wram_write(u16 address, u8 value) {
    u32 off;
    // Stores to absent or write-protected RAM are dropped before the watch callback can hear of
    // them.
    if (!wram_offset(address, &off) || !cyc_cart.wram_writable) return;
    // Only the first 32 KB has watch flags; the RAM views see a store before it lands.
    if (off < 32768 && cyc_write_watch_cb) {
        // Cartridge RAM starts at entry 2048 of the watch table, so RAM offset 0x10 is entry 2064.
        u32 index = 2048 + off;
        // A store that repeats the byte already there does not trigger the callback; only a real
        // change does.
        if (cyc_write_watch[index] && cyc_cart.prg_ram[off] != value) cyc_write_watch_cb(index, value, cyc_write_watch);
    }
    cyc_cart.prg_ram[off] = value;
}

// ---------------------------------------------------------------------------
// Reset.

static bool board_ticks_each_cycle() {
    // These are the boards that have a case in cart_cycle_tick. The answer is cached in cycle_tick
    // at reset, so a board added to one switch must be added to the other.
    switch (cyc_cart.board) {
    // clang-format off
    case 5: case 16: case 18: case 19: case 21: case 24: case 26: case 40: case 48:
    case 64: case 65: case 67: case 69: case 73: case 85: case 153: case 157:
    case 158: case 159:
        return true;
    case 23: case 25:
        // clang-format on
        // Submapper 3 is the VRC2 wiring, which has no IRQ counter.
        return cyc_cart.header.submapper != 3;
    default: return false;
    }
}

// The order of steps matters: defaults come first, corrections for particular boards next, and the
// family's reset last so that it can override them. The header, the board number and the sizes
// must be filled in before the call.
void cart_reset() {
    CartState& c = cyc_cart;
    // Wipes each member declared from shift to the end of CartState, so the order of declaration
    // decides what survives. Whatever is read further down, such as header, board and
    // prg_ram_size, has to be declared before shift.
    std::memset(&c.shift, 0, sizeof(CartState) - offsetof(CartState, shift));

    // Extra RAM may hold saved data, so it is cleared only when the header declares neither a
    // battery nor non-volatile RAM.
    if (!c.header.battery && c.header.prg_nvram == 0) std::memset(c.extra_ram, 0, sizeof c.extra_ram);

    // The flag is used as the fill byte, so every entry becomes 1 for pattern RAM and 0 for
    // pattern ROM.
    std::memset(c.chr_writable, c.chr_is_ram, sizeof c.chr_writable);
    c.chr_ciram_mask = 0;
    // Zero is a valid offset, the start of the image, and not an unmapped marker. The real layout
    // comes from the family's reset at the end.
    std::memset(c.prg_off, 0, sizeof c.prg_off);
    std::memset(c.chr_off, 0, sizeof c.chr_off);

    const BoardInfo* row = board_find(c.board);
    // A board that is missing from the table gets no PPU address notifications and, below, no
    // default RAM.
    c.watches_ppu_bus = row ? row->watches_ppu_bus : 0;
    c.cycle_tick = board_ticks_each_cycle() ? 1 : 0;

    c.prg_ram_bank_offset = 0;
    c.mirroring = c.header.vertical ? MIRROR_VERTICAL : MIRROR_HORIZONTAL;

    if (c.header.prg_size != 0) {
        c.wram_present = c.prg_ram_size != 0 ? 1 : 0;
    } else {
        // No image yet: assume the RAM the board normally carries.
        u8 present = row ? row->default_prg_ram : 0;
        // Board 34 covers two circuits. More than 8 KB of pattern memory marks the one with PRG
        // RAM, so 16 KB gives present = 1 and 8 KB gives 0.
        if (c.board == BOARD_BNROM_NINA001) present = c.chr_banks_1k > 8 ? 1 : 0;
        c.wram_present = present;
        c.prg_ram_size = present ? 8192 : 0;
    }
    // Both permissions start out equal to presence. The family's reset runs later and may still
    // narrow them.
    c.wram_readable = c.wram_present;
    c.wram_writable = c.wram_present;

    if (c.header.prg_nvram != 0) {
        // Battery-backed contents were loaded before the reset and must survive.
        u32 volatile_bytes = c.header.prg_ram < sizeof c.prg_ram ? c.header.prg_ram : sizeof c.prg_ram;
        // Volatile RAM sits at the front of the buffer with the saved part behind it. With 8 KB of
        // each, 0x0000-0x1FFF is cleared and everything from 0x2000 up is kept.
        std::memset(c.prg_ram, 0, volatile_bytes);
    } else {
        std::memset(c.prg_ram, 0, sizeof c.prg_ram);
    }

    // Has to follow the RAM setup above, which would otherwise turn these flags back on. With them
    // cleared, cart_wram_read and cart_wram_write refuse every access.
    switch (c.board) {
    // clang-format off
    case 16: case 157: case 159:
        // clang-format on
        // $6000-$7FFF is an EEPROM or barcode port on these boards.
        c.wram_present = c.wram_readable = c.wram_writable = 0;
        break;
    default: break;
    }

    // Serial EEPROMs (their contents stay), the barcode reader and the
    // expansion-sound cores.
    vrc7_sound_reset(true);
    bandai_chips_reset();
    // A linear feedback shift register that holds zero stays at zero, so it needs a non-zero seed.
    c.s5b.lfsr = 1;
    expansion_volume_table_build();

    c.disk_tick = c.board == BOARD_FDS ? 1 : 0;
    // The cached plain-fetch boards depend on the board number and must be recomputed whenever a
    // cartridge is reset.
    cart_fetch_refresh();

    // Runs last so that each family starts from the defaults above and can replace the mapping,
    // the mirroring and the RAM flags.
    switch (c.board) {
    BOARD_CASES_VRC2_VRC4:
        vrc24_reset();
        break;
    case 75: vrc1_reset(); break;
    case 73:
        vrc3_reset();
        break;
    BOARD_CASES_VRC6:
        vrc6_reset();
        break;
    case 85:
        vrc7_reset();
        break;
    BOARD_CASES_DISCRETE:
        discrete_reset();
        break;
    BOARD_CASES_NAMCO_163_175:
        namco_reset();
        break;
    BOARD_CASES_SUNSOFT:
        sunsoft_reset();
        break;
    BOARD_CASES_BANDAI:
        bandai_reset();
        break;
    case 5:
        mmc5_reset();
        break;
    BOARD_CASES_MMC1:
        mmc1_reset();
        break;
    BOARD_CASES_MMC3:
        mmc3_reset();
        break;
    BOARD_CASES_NAMCO_108:
        namco108_reset();
        break;
    BOARD_CASES_RAMBO1:
        rambo1_reset();
        break;
    BOARD_CASES_MMC2_MMC4:
        latch_reset();
        break;
    case 31: nsf_reset(); break;
    case 40: ntdec2722_reset(); break;
    case 20:
        fds_reset();
        break;
    BOARD_CASES_IREM:
        irem_reset();
        break;
    BOARD_CASES_JALECO:
        jaleco_reset();
        break;
    BOARD_CASES_TAITO:
        taito_reset();
        break;
    // A board outside every family still gets a usable layout: the first 32 KB of PRG ROM and the
    // first 8 KB of pattern memory.
    default: cart_map_identity_default(); break;
    }
}

// ---------------------------------------------------------------------------
// Dispatch entry points.

void cart_write(u16 address, u8 value) {
    // The family receives the address unfiltered, including $6000-$7FFF, so its handler must deal
    // with PRG RAM itself.
    switch (cyc_cart.board) {
    BOARD_CASES_VRC2_VRC4:
        vrc24_write(address, value);
        break;
    case 75: vrc1_write(address, value); break;
    case 73:
        vrc3_write(address, value);
        break;
    BOARD_CASES_VRC6:
        vrc6_write(address, value);
        break;
    case 85: vrc7_write(address, value); break;
    case 5:
        mmc5_write(address, value);
        break;
    BOARD_CASES_DISCRETE:
        discrete_write(address, value);
        break;
    BOARD_CASES_NAMCO_163_175:
        namco_write(address, value);
        break;
    BOARD_CASES_SUNSOFT:
        sunsoft_write(address, value);
        break;
    BOARD_CASES_BANDAI:
        bandai_write(address, value);
        break;
    BOARD_CASES_MMC1:
        mmc1_write(address, value);
        break;
    BOARD_CASES_MMC3:
        mmc3_write(address, value);
        break;
    BOARD_CASES_NAMCO_108:
        namco108_write(address, value);
        break;
    BOARD_CASES_RAMBO1:
        rambo1_write(address, value);
        break;
    BOARD_CASES_MMC2_MMC4:
        latch_write(address, value);
        break;
    case 31: nsf_write(address, value); break;
    case 40: ntdec2722_write(address, value); break;
    case 20:
        fds_write(address, value);
        break;
    BOARD_CASES_IREM:
        irem_write(address, value);
        break;
    BOARD_CASES_JALECO:
        jaleco_write(address, value);
        break;
    BOARD_CASES_TAITO:
        taito_write(address, value);
        break;
    default:
        // Only boards with no family get here. Their writes reach PRG RAM, and a store to the ROM
        // area is ignored.
        if (address >= 0x6000 && address <= 0x7FFF) cart_wram_write(address, value);
        break;
    }
}

bool cart_read(u16 address, u8* value) {
    // The return value tells whether the cartridge answered. Boards without a case here, the MMC1
    // and MMC3 among them, use the plain PRG RAM rule and answer false outside $6000-$7FFF.
    switch (cyc_cart.board) {
    BOARD_CASES_VRC2_VRC4:
        return vrc24_read(address, value);
    case 5: return mmc5_read(address, value);
    case 40: return ntdec2722_read(address, value);
    case 20:
        return fds_read(address, value);
    BOARD_CASES_NAMCO_163_175:
        return namco_read(address, value);
    BOARD_CASES_SUNSOFT:
        return sunsoft_read(address, value);
    BOARD_CASES_BANDAI:
        return bandai_read(address, value);
    // clang-format off
    case 80: case 82: case 207: case 552:
        // Only the X1-005 and X1-017 boards read through their own code. Boards 33 and 48 share
        // the family's write and reset handlers but use the default read.
        return taito_x1_read(address, value);
    // clang-format on
    default:
        if (address >= 0x6000 && address <= 0x7FFF) return cart_wram_read(address, value);
        return false;
    }
}

void cart_read_notify(u16 address, u8 value) {
    switch (cyc_cart.board) {
    case 20: fds_hle_read_notify(address); break;
    case 5: mmc5_read_notify(address, value); break;
    default: break;
    }
}

void cart_ppudata_notify() {
    switch (cyc_cart.board) {
    case 185: discrete_ppudata_notify(); break;
    default: break;
    }
}

// Holds the current board's number while its pattern reads come straight from the slots, and
// CART_NO_BOARD otherwise. cart_plain_nt_board does the same for nametables.
u16 cart_plain_chr_board = CART_NO_BOARD;
u16 cart_plain_nt_board = CART_NO_BOARD;
// Any non-zero value turns both shortcuts off. It takes effect only at the next
// cart_fetch_refresh, so call that after changing it.
u8 cart_fetch_full_only;

// Who answers a pattern read, by board: the one list cart_chr_read dispatches on
// and cart_fetch_refresh consults.
enum class ChrReader : u8 { Slots, Mmc5, Discrete, Sunsoft, Latch };

static ChrReader chr_reader(u16 board) {
    switch (board) {
    case 5: return ChrReader::Mmc5;
    case 185: return ChrReader::Discrete;
    case 93: return ChrReader::Sunsoft;
    // clang-format off
    case 9: case 10: return ChrReader::Latch;
    // clang-format on
    default: return ChrReader::Slots;
    }
}

// Who arranges the nametables (cart_nametable_map) and who answers their reads
// and writes (cart_nametable_read/write), by board.
enum class NtArrangement : u8 { Mirroring, Vrc6, Mmc3Family, Namco, TaitoX1005 };
enum class NtMemory : u8 { Ciram, Vrc6, Mmc5, Namco, Sunsoft4 };

static NtArrangement nt_arrangement(u16 board) {
    switch (board) {
    // clang-format off
    case 24: case 26: return NtArrangement::Vrc6;
    // Boards 95 and 158 belong to other families for writes, yet they share the MMC3 file's
    // nametable mapping.
    case 95: case 118: case 158: return NtArrangement::Mmc3Family;
    // clang-format on
    case 19: return NtArrangement::Namco;
    case 207: return NtArrangement::TaitoX1005;
    default: return NtArrangement::Mirroring;
    }
}

static NtMemory nt_memory(u16 board) {
    switch (board) {
    // clang-format off
    case 24: case 26: return NtMemory::Vrc6;
    // clang-format on
    case 5: return NtMemory::Mmc5;
    case 19: return NtMemory::Namco;
    // This board has its own nametable source while its arrangement stays the ordinary mirroring,
    // which is why the two questions have separate lists.
    case 68: return NtMemory::Sunsoft4;
    default: return NtMemory::Ciram;
    }
}

void cart_fetch_refresh() {
    const u16 board = cyc_cart.board;
    const bool full = cart_fetch_full_only != 0;
    cart_plain_chr_board = full || chr_reader(board) != ChrReader::Slots ? CART_NO_BOARD : board;
    // Either kind of special handling rules out the shortcut. Board 68 passes the first test but
    // fails the second, so it ends up with CART_NO_BOARD.
    const bool own_nt = nt_arrangement(board) != NtArrangement::Mirroring || nt_memory(board) != NtMemory::Ciram;
    cart_plain_nt_board = full || own_nt ? CART_NO_BOARD : board;
}

u8 cart_chr_read(u16 address) {
    switch (chr_reader(cyc_cart.board)) {
    case ChrReader::Mmc5: return mmc5_chr_read(address);
    case ChrReader::Discrete: return discrete_chr_read(address);
    case ChrReader::Sunsoft: return sunsoft_chr_read(address);
    case ChrReader::Latch: return latch_chr_read(address);
    // The default must stay the plain slot read, because cart_fetch_refresh treats
    // ChrReader::Slots as meaning exactly that.
    default: return cart_chr_slot_read(address);
    }
}

void cart_chr_latch_update(u8 rd) {
    switch (cyc_cart.board) {
    case 5:
        mmc5_chr_latch_update(rd);
        break;
    BOARD_CASES_MMC2_MMC4:
        latch_chr_latch_update(rd);
        break;
    default: break;
    }
}

// The boards other than the MMC1's (cart_ppu_addr_notify tests for those inline).
void cart_ppu_addr_notify_board(u16 address) {
    switch (cyc_cart.board) {
    // clang-format off
    case 96: case 153: case 157:
        // clang-format on
        bandai_ppu_addr_notify(address);
        break;
    BOARD_CASES_MMC3:
        mmc3_ppu_addr_notify(address);
        break;
    BOARD_CASES_RAMBO1:
        rambo1_ppu_addr_notify(address);
        break;
    // Board 48 is in the Taito family, but its PPU address changes are handled by the MMC3 code.
    case 48: mmc3_ppu_addr_notify(address); break;
    default: break;
    }
}

bool cart_irq_line_board() {
    // The MMC5 and the disk adapter work out their line when asked. Other boards keep it in
    // irq_out, where any non-zero value means asserted.
    switch (cyc_cart.board) {
    case 5: return mmc5_irq_line();
    case 20: return fds_irq_line();
    default: return cyc_cart.irq_out != 0;
    }
}

void cart_disk_tick() {
    switch (cyc_cart.board) {
    case 20: fds_tick(); break;
    default: break;
    }
}

void cart_cycle_tick() {
    // Callers are expected to test cycle_tick first: boards 23 and 25 have a case here, but with
    // submapper 3 that flag is 0 because they have no counter to run.
    switch (cyc_cart.board) {
    // clang-format off
    case 21: case 23: case 25:
        // clang-format on
        vrc_irq_tick();
        break;
    BOARD_CASES_VRC6:
        vrc6_cycle_tick();
        break;
    case 85: vrc7_cycle_tick(); break;
    case 73: vrc3_cycle_tick(); break;
    case 5:
        mmc5_cycle_tick();
        break;
    BOARD_CASES_RAMBO1:
        rambo1_cycle_tick();
        break;
    // clang-format off
    case 40:
        ntdec2722_cycle_tick();
        break;
    case 19:
        namco_cycle_tick();
        break;
    case 67: case 69:
        sunsoft_cycle_tick();
        break;
    case 16: case 153: case 157: case 159:
        bandai_cycle_tick();
        break;
    case 65:
        irem_h3001_cycle_tick();
        break;
    case 18:
        jaleco_ss88006_cycle_tick();
        break;
    case 48:
        taito_tc0690_cycle_tick();
        break;
    default:
        break;
        // clang-format on
    }
}

void cart_frame_end() {
    if (cyc_cart.board != BOARD_FDS) return;
    fds_audio_flush_events();
    fds_hle_frame();
}

u16 cart_nametable_map(u16 address) {
    // The result is an offset into the console's 2 KB of nametable memory, 0 or 0x400 for the
    // plain mirroring modes.
    switch (nt_arrangement(cyc_cart.board)) {
    case NtArrangement::Vrc6: return vrc6_nametable_map(address);
    case NtArrangement::Mmc3Family: return mmc3_family_nametable_map(address);
    case NtArrangement::Namco: return namco_nametable_map(address);
    case NtArrangement::TaitoX1005: return taito_x1005_nametable_map(address);
    default:
        // Boards without their own arrangement answer from the mirroring value.
        switch (cyc_cart.mirroring) {
        // Horizontal mirroring follows address bit 11: $2000 and $2400 give 0, $2800 and $2C00
        // give 0x400.
        case MIRROR_HORIZONTAL: return (address & 0x800) ? 0x400 : 0;
        // Vertical mirroring follows bit 10 instead, so $2000 and $2800 share offset 0 while $2400
        // and $2C00 share 0x400.
        case MIRROR_VERTICAL: return address & 0x400;
        case MIRROR_ONE_LOWER: return 0;
        // Whatever value is left selects the upper page for all four nametables.
        default: return 0x400;
        }
    }
}

bool cart_nametable_read(u16 address, bool perform, u8* value) {
    switch (nt_memory(cyc_cart.board)) {
    case NtMemory::Vrc6: return vrc6_nametable_read(address, perform, value);
    case NtMemory::Mmc5: return mmc5_nametable_read(address, perform, value);
    case NtMemory::Namco: return namco_nametable_read(address, perform, value);
    case NtMemory::Sunsoft4: return sunsoft4_nametable_read(address, perform, value);
    // False means the board has no nametable source of its own, and *value is left untouched.
    default: return false;
    }
}

bool cart_nametable_write(u16 address, u8 value) {
    switch (nt_memory(cyc_cart.board)) {
    case NtMemory::Vrc6: return vrc6_nametable_write(address, value);
    case NtMemory::Mmc5: return mmc5_nametable_write(address, value);
    case NtMemory::Namco: return namco_nametable_write(address, value);
    case NtMemory::Sunsoft4: return sunsoft4_nametable_write(address, value);
    default: return false;
    }
}

double cart_expansion_sample() {
    // Boards without a sound case contribute exact silence, so the result can be mixed in without
    // asking which board is present.
    switch (cyc_cart.board) {
    BOARD_CASES_VRC6:
        return vrc6_sample();
    case 85: return vrc7_sample();
    case 5: return mmc5_expansion_sample();
    case 19: return namco_sample();
    case 69: return s5b_sample();
    case 20: return fds_audio_sample();
    default: return 0.0;
    }
}

bool cart_default_famicom() {
    // This is not the list of boards with expansion sound: 5 and 69 produce samples above but
    // answer false here.
    switch (cyc_cart.board) {
    // clang-format off
    case 19: case 20: case 24: case 26: case 85:
        return true;
    default:
        return false;
        // clang-format on
    }
}

// ---------------------------------------------------------------------------
// Hash and dump.

static bool board_has_vrc_block_in_hash(u16 b) {
    // Wider than the dump's list by 80, 82, 207 and 552, so a change in their shared counters
    // alters the hash without showing up in the dump.
    switch (b) {
    // clang-format off
    case 16: case 21: case 22: case 23: case 24: case 25: case 26: case 40: case 65:
    case 67: case 73: case 80: case 82: case 85: case 153: case 157: case 159:
    case 207: case 552:
        return true;
    default:
        return false;
        // clang-format on
    }
}

static bool board_has_vrc_block_in_dump(u16 b) {
    switch (b) {
    // clang-format off
    case 16: case 21: case 22: case 23: case 24: case 25: case 26: case 40: case 65:
    case 67: case 73: case 85: case 153: case 157: case 159:
        return true;
    default:
        return false;
        // clang-format on
    }
}

// Multiplying before adding makes the order count: folding 1 then 2 gives 133, folding 2 then 1
// gives 263. Overflow wraps modulo 2^64. Adding, removing or moving a fold therefore changes the
// hashes that follow.
static inline u64 fold(u64 h, u64 v) { return h * 131 + v; }

u64 cart_state_hash(u64 seed) {
    const CartState& c = cyc_cart;
    u64 h = 0;
    // The offsets are signed, so they are sign-extended to 64 bits explicitly before being folded
    // as unsigned.
    for (i32 v : c.prg_off) h = fold(h, static_cast<u64>(static_cast<i64>(v)));
    for (u32 v : c.chr_off) h = fold(h, v);
    h = fold(h, c.mirroring);
    h = fold(h, c.wram_readable);
    h = fold(h, c.wram_writable);
    h = fold(h, c.shift);
    h = fold(h, c.shift_count);
    h = fold(h, c.ctrl);
    h = fold(h, c.chr0);
    h = fold(h, c.chr1);
    h = fold(h, c.prg);
    h = fold(h, c.bank_select);
    for (u8 v : c.reg) h = fold(h, v);
    h = fold(h, c.mirror_reg);
    h = fold(h, c.ram_protect);
    h = fold(h, c.irq_latch);
    h = fold(h, c.irq_counter);
    h = fold(h, c.irq_reload);
    h = fold(h, c.irq_enable);
    h = fold(h, c.irq_out);
    h = fold(h, c.a12);
    h = fold(h, c.latch);

    if (c.board == BOARD_MMC2 || c.board == BOARD_MMC4 || c.board == BOARD_OEKA_KIDS) {
        h = fold(h, c.pattern_pending);
        h = fold(h, c.pattern_addr);
    }
    // Folding these fields only for the boards that use them leaves the hashes of the other boards
    // independent of this block.
    if (board_has_vrc_block_in_hash(c.board)) {
        for (u16 v : c.vrc_chr) h = fold(h, v);
        h = fold(h, c.irq_latch16);
        h = fold(h, c.irq_counter16);
        h = fold(h, static_cast<u64>(static_cast<i64>(c.irq_prescaler)));
        h = fold(h, c.irq_mode);
        h = fold(h, c.cycle_stamp);
    }
    // The chip blocks of the boards with their own state fold in after this.
    if (c.board == BOARD_VRC6A || c.board == BOARD_VRC6B) h = vrc6_hash_fold(h);
    if (c.board == BOARD_VRC7) h = vrc7_hash_fold(h);
    if (c.board == BOARD_MMC5) h = mmc5_hash_fold(h);
    if (c.board == BOARD_FDS) h = fds_state_hash(h);
    if (c.board == BOARD_RAMBO1 || c.board == BOARD_RAMBO1_CHR_MIRRORING) {
        // The block is folded as raw bytes, so its layout matters: reordering or resizing its
        // members changes the hash even when their values do not.
        const u8* p = reinterpret_cast<const u8*>(&c.rambo1);
        for (size_t i = 0; i < sizeof c.rambo1; ++i) h = fold(h, p[i]);
    }
    if (c.board == BOARD_JALECO_SS88006) h = jaleco_ss88006_hash_fold(h);
    if (c.board == BOARD_NAMCO_163 || c.board == BOARD_NAMCO_175_340) {
        const u8* p = reinterpret_cast<const u8*>(&c.namco);
        for (size_t i = 0; i < sizeof c.namco; ++i) h = fold(h, p[i]);
        // Which pattern slots are backed by nametable memory is not part of the namco block, so it
        // is folded separately.
        h = fold(h, c.chr_ciram_mask);
    }
    if (c.board == BOARD_FME7) {
        const u8* p = reinterpret_cast<const u8*>(&c.fme7);
        for (size_t i = 0; i < sizeof c.fme7; ++i) h = fold(h, p[i]);
        p = reinterpret_cast<const u8*>(&c.s5b);
        for (size_t i = 0; i < sizeof c.s5b; ++i) h = fold(h, p[i]);
    }
    if (c.board == BOARD_BANDAI_FCG || c.board == BOARD_BANDAI_BA_JUMP2 || c.board == BOARD_BANDAI_DATACH ||
        c.board == BOARD_BANDAI_LZ93D50_X24C01)
        h = bandai_hash_fold(h);
    // The caller's seed comes in only here, so h itself depends on the cartridge state alone.
    return cyc_hash_combine(seed, h);
}

void cart_dump_state(FILE* f) {
    const CartState& c = cyc_cart;
    // The lines of the chips with their own blocks (disk, Sunsoft, VRC7, VRC6) go first.
    if (c.board == BOARD_FDS) {
        fds_dump_state(f);
        fds_audio_dump(f);
    }
    if (c.board == BOARD_FME7) fme7_dump(f);
    if (c.board == BOARD_VRC7) vrc7_dump(f);
    if (c.board == BOARD_VRC6A || c.board == BOARD_VRC6B) vrc6_dump(f);
    if (board_has_vrc_block_in_dump(c.board)) {
        for (unsigned i = 0; i < 8; ++i) std::fprintf(f, "cart.vrc_chr[%u] %03X\n", i, c.vrc_chr[i]);
        std::fprintf(f, "cart.irq_latch16 %04X\ncart.irq_counter16 %04X\ncart.irq_prescaler %d\ncart.irq_mode %u\n",
                     c.irq_latch16, c.irq_counter16, c.irq_prescaler, c.irq_mode);
    }
    if (c.board == BOARD_MMC2 || c.board == BOARD_MMC4)
        std::fprintf(f, "cart.pattern_pending %u\ncart.pattern_addr %04X\n", c.pattern_pending, c.pattern_addr);

    // Six digits is a minimum width. A slot marked unmapped or RAM prints its marker bits along
    // with the offset.
    for (int i = 0; i < 8; ++i) std::fprintf(f, "cart.prg_off[%d] %06X\n", i, static_cast<unsigned>(c.prg_off[i]));
    for (int i = 0; i < 8; ++i) std::fprintf(f, "cart.chr_off[%d] %06X\n", i, c.chr_off[i]);
    std::fprintf(f, "cart.mirroring %02X\ncart.wram_readable %02X\ncart.wram_writable %02X\n", c.mirroring,
                 c.wram_readable, c.wram_writable);
    std::fprintf(
        f, "cart.shift %02X\ncart.shift_count %02X\ncart.ctrl %02X\ncart.chr0 %02X\ncart.chr1 %02X\ncart.prg %02X\n",
        c.shift, c.shift_count, c.ctrl, c.chr0, c.chr1, c.prg);
    std::fprintf(f, "cart.bank_select %02X\n", c.bank_select);
    for (int i = 0; i < 8; ++i) std::fprintf(f, "cart.reg[%d] %02X\n", i, c.reg[i]);
    std::fprintf(f,
                 "cart.mirror_reg %02X\ncart.ram_protect %02X\ncart.irq_latch %02X\ncart.irq_counter %02X\n"
                 "cart.irq_reload %02X\ncart.irq_enable %02X\ncart.irq_out %02X\ncart.a12 %02X\ncart.latch %02X\n",
                 c.mirror_reg, c.ram_protect, c.irq_latch, c.irq_counter, c.irq_reload, c.irq_enable, c.irq_out, c.a12,
                 c.latch);
}

// ---------------------------------------------------------------------------
// Questions the run loop and the native-code dispatcher ask.

bool cart_prg_outer_bank_stable_board() {
    const CartState& c = cyc_cart;
    switch (c.board) {
    BOARD_CASES_MMC1:
        // Above 256 KB in 4 KB CHR mode the outer bank follows whichever CHR
        // register PPU A12 selects; it is only certain when both agree.
        if (c.prg_banks_4k <= 64 || !(c.ctrl & 0x10)) return true;
        // Bit 4 carries the outer bank. With chr0 = 0x12 and chr1 = 0x1F both have it set and the
        // answer is true; with 0x02 and 0x1F it would change with A12.
        return (c.chr0 & 0x10) == (c.chr1 & 0x10);
    case 153: {
        // 64 banks of 4 KB make 256 KB. Up to that size there is no outer bank to select, so the
        // registers need no comparison.
        if (c.prg_banks_4k <= 64) return true;
        u8 bit = c.reg[0] & 1;
        // Bit 0 of registers 0 to 3 must agree: 1, 3, 5, 7 is stable, while 1, 2, 1, 1 is not.
        return (c.reg[1] & 1) == bit && (c.reg[2] & 1) == bit && (c.reg[3] & 1) == bit;
    }
    default: return true;
    }
}

bool mmc1_wram_plain() {
    const CartState& c = cyc_cart;
    // Accepts only the simplest MMC1 layout: a single 8 KB RAM bank, at most 8 KB of pattern RAM
    // and at most 256 KB of PRG ROM. Board 155 is excluded even though it shares the MMC1
    // handlers.
    return c.board == BOARD_MMC1 && c.header.submapper == 0 && c.wram_present && c.prg_ram_size == 8192 &&
           c.chr_is_ram && c.chr_banks_1k <= 8 && c.prg_banks_4k <= 64;
}

bool mmc1_wram_view_ok() {
    const CartState& c = cyc_cart;
    // The plain layout is necessary but not sufficient. The RAM must also be readable now, with
    // its window at the start of the buffer.
    if (!mmc1_wram_plain() || !c.wram_readable || c.prg_ram_bank_offset != 0) return false;
    // Bit 4 of these registers can switch the RAM off under a running view.
    if ((c.chr0 & 0x10) || (c.prg & 0x10)) return false;
    // chr1 matters only in 4 KB CHR mode, selected by bit 4 of ctrl. In 8 KB mode a set bit there
    // does not block the view, whereas chr0 is checked in both modes.
    if ((c.ctrl & 0x10) && (c.chr1 & 0x10)) return false;
    return true;
}
