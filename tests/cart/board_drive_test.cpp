// Every board of the table driven with seeded random register writes, reads,
// cycle ticks and picture-processor notices over images of awkward sizes (not
// powers of two, CHR RAM of 2 KB, ROM with RAM behind it). After each operation
// every PRG and pattern slot must still lie inside the image; the buffers are
// exactly the image's size, so the sanitizer build also catches any access the
// boards make themselves outside them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/hw.h"
#include "tests/support/testing.h"

namespace {

// Sizes are in bytes and 0 means the memory is absent. load() turns a shape into cartridge state,
// and the name only labels failures.
struct Shape {
    const char* name;
    u32 prg_bytes;
    u32 chr_rom_bytes;
    u32 chr_ram_bytes;  // behind the ROM when both are given
    u32 prg_ram_bytes;
};

const Shape kShapes[] = {
    {"prg16k_chr8k", 16384, 8192, 0, 0},
    {"prg48k_chr24k_ram8k", 49152, 24576, 0, 8192},
    {"prg512k_chrram8k_ram8k", 524288, 0, 8192, 8192},
    {"prg128k_chrram2k", 131072, 0, 2048, 0},
    {"prg96k_chr136k_ram32k", 98304, 139264, 0, 32768},
    {"prg256k_chr64k_plus_chrram8k", 262144, 65536, 8192, 0},
    {"prg32k_chrram32k_ram16k", 32768, 0, 32768, 16384},
};

constexpr int kOpsPerShape = 1000;

// The cartridge state holds raw pointers into these two vectors, so they must outlive each run.
// Resizing one elsewhere than in load() would leave those pointers dangling.
std::vector<u8> prg_buf;
std::vector<u8> chr_buf;

// Builds the cartridge state by hand from a shape. The buffers are sized first because assign()
// may move their storage, and only then are their addresses stored.
void load(int board, const Shape& s, u8 submapper, bool vertical) {
    kt::machine_reset_bare();
    std::memset(&cyc_cart, 0, sizeof cyc_cart);
    prg_buf.assign(s.prg_bytes, 0);
    // Each byte holds its own 4 KB bank number. The largest shape has 128 banks, so the number
    // fits a byte.
    for (size_t i = 0; i < prg_buf.size(); ++i) prg_buf[i] = static_cast<u8>(i / 4096);
    chr_buf.assign(s.chr_rom_bytes + s.chr_ram_bytes, 0);
    for (size_t i = 0; i < chr_buf.size(); ++i) chr_buf[i] = static_cast<u8>(i / 1024);

    CartState& c = cyc_cart;
    c.prg_rom = prg_buf.data();
    c.prg_size = s.prg_bytes;
    c.prg_banks_4k = s.prg_bytes / 4096;
    c.chr = chr_buf.data();
    // With ROM present, chr_size covers the ROM alone and the RAM starts right after it: 64 KB
    // plus 8 KB gives chr_size 65536 and chr_ram_offset 65536. Without ROM, the RAM itself is the
    // pattern memory and starts at 0.
    if (s.chr_rom_bytes) {
        c.chr_size = s.chr_rom_bytes;
        c.chr_is_ram = 0;
        c.chr_ram_offset = s.chr_rom_bytes;
        c.chr_ram_size = s.chr_ram_bytes;
    } else {
        c.chr_size = s.chr_ram_bytes;
        c.chr_is_ram = 1;
        c.chr_ram_offset = 0;
        c.chr_ram_size = s.chr_ram_bytes;
    }
    c.chr_banks_1k = c.chr_size / 1024;
    c.board = static_cast<u16>(board);
    c.prg_ram_size = s.prg_ram_bytes;

    CartHeaderInfo& h = c.header;
    h.prg_size = s.prg_bytes;
    h.chr_size = s.chr_rom_bytes;
    h.chr_ram = s.chr_ram_bytes;
    h.prg_ram = s.prg_ram_bytes;
    h.board = c.board;
    h.submapper = submapper;
    h.nes2 = 1;
    h.vertical = vertical ? 1 : 0;
    h.data_offset = 16;
    // Reset comes last so that it runs with the board number, sizes and header already filled in.
    cart_reset();
}

// Empty when every slot lies inside the image.
std::string slot_fault() {
    const CartState& c = cyc_cart;
    char msg[160];
    for (int i = 0; i < 8; ++i) {
        const i32 slot = c.prg_off[i];
        if (slot & CART_SLOT_UNMAPPED) continue;
        if (slot & CART_SLOT_RAM) continue;  // masked to the 128 KB buffer by the bus
        // Adding in 64 bits keeps the end from wrapping around for a huge offset.
        const u64 end = static_cast<u64>(static_cast<u32>(slot)) + 4096;
        // A slot must start on a 4 KB boundary and fit whole. With 48 KB of PRG the last valid
        // offset is 0xB000, whose end is exactly 49152; 0xC000 is a fault.
        if (slot < 0 || (slot & 0xFFF) != 0 || end > prg_buf.size()) {
            std::snprintf(msg, sizeof msg, "prg_off[%d] = %08X past %zu bytes of PRG", i, static_cast<unsigned>(slot),
                          prg_buf.size());
            return msg;
        }
    }
    for (int i = 0; i < 8; ++i) {
        if (c.chr_ciram_mask & (1u << i)) continue;     // an offset into nametable RAM, masked by the reader
        if (c.chr_is_ram && c.chr_size != 0) continue;  // reduced modulo the RAM size
        const u64 end = static_cast<u64>(c.chr_off[i]) + 1024;
        // The limit is the whole buffer, not chr_size, so slots pointing at RAM behind the ROM
        // pass. For 64 KB plus 8 KB the last valid offset is 0x11C00.
        if (end > chr_buf.size()) {
            std::snprintf(msg, sizeof msg, "chr_off[%d] = %06X past %zu bytes of pattern memory", i, c.chr_off[i],
                          chr_buf.size());
            return msg;
        }
    }
    if (c.mirroring > 3) {
        std::snprintf(msg, sizeof msg, "mirroring %u", c.mirroring);
        return msg;
    }
    if (c.prg_ram_size > sizeof c.prg_ram) {
        std::snprintf(msg, sizeof msg, "prg_ram_size %u", c.prg_ram_size);
        return msg;
    }
    return {};
}

// A picture-processor pattern access through the slots, as the renderer makes it.
void ppu_pattern_access(u16 a, u8 value, bool write) {
    const CartState& c = cyc_cart;
    // Bits 10 to 12 pick one of eight 1 KB slots, so 0x1400 falls in slot 5.
    const u32 slot = (a >> 10) & 7;
    if (c.chr_ciram_mask & (1u << slot)) return;
    if (!write) {
        cart_chr_read(a);
        return;
    }
    if (!c.chr_writable[slot] || c.chr_size == 0) return;
    // The OR equals a sum only while the slot offset is a multiple of 1 KB.
    u32 offset = c.chr_off[slot] | (a & 0x3FFu);
    // With 2 KB of RAM, offset 0x1523 folds to 0x523.
    if (c.chr_is_ram) offset %= c.chr_size;
    // at() throws on a bad offset, so the test fails instead of writing outside the buffer.
    chr_buf.at(offset) = value;
}

// One address in eight falls in $4020-$5FFF, two in $6000-$7FFF and five in $8000-$FFFF.
u16 cpu_address(std::mt19937& rng) {
    // Mostly the register and RAM ranges; low bits random so every decode is hit.
    switch (rng() % 8) {
    case 0: return static_cast<u16>(0x4020 + rng() % 0x1FE0);
    // clang-format off
    case 1: case 2: return static_cast<u16>(0x6000 + rng() % 0x2000);
    // clang-format on
    default: return static_cast<u16>(0x8000 + rng() % 0x8000);
    }
}

class BoardDrive : public ::testing::TestWithParam<int> {};

TEST_P(BoardDrive, RandomOperationsKeepEverySlotInsideTheImage) {
    const int board = GetParam();
    FILE* devnull = std::fopen("/dev/null", "w");
    ASSERT_NE(devnull, nullptr);
    for (const Shape& shape : kShapes) {
        // The seed depends only on board and PRG size, so a failure repeats on the next run. Board
        // 4 with 48 KB gives 4 * 7919 + 12 = 31688. The PRG sizes in the table all differ, which
        // gives each shape its own sequence.
        std::mt19937 rng(static_cast<u32>(board * 7919 + shape.prg_bytes / 4096));
        // Three runs in four use submapper 0; the rest draw from 0 to 7.
        const u8 submapper = static_cast<u8>(rng() % 4 == 0 ? rng() % 8 : 0);
        load(board, shape, submapper, rng() & 1);
        std::string fault = slot_fault();
        ASSERT_TRUE(fault.empty()) << "board " << board << " " << shape.name << " after reset: " << fault;

        for (int step = 0; step < kOpsPerShape; ++step) {
            const u32 kind = rng() % 100;
            const u8 value = static_cast<u8>(rng());
            const char* what;
            // Register writes land a few cycles apart, as instructions make them.
            cyc_hw.cycles += 2 + rng() % 4;
            // The thresholds are cumulative percentages: 40 writes, 10 reads, 15 tick bursts, 20
            // picture accesses, 12 observations and 3 resets.
            if (kind < 40) {
                what = "write";
                cart_write(cpu_address(rng), value);
            } else if (kind < 50) {
                what = "read";
                // Starts from the current bus value, which stays in place if the board does not
                // drive the read.
                u8 v = cyc_hw.data_bus;
                const u16 a = cpu_address(rng);
                if (a < 0x8000)
                    cart_read(a, &v);
                else
                    cart_read_notify(a, cart_prg_peek(a));
            } else if (kind < 65) {
                what = "ticks";
                const int n = 1 + static_cast<int>(rng() % 64);
                for (int k = 0; k < n; ++k) {
                    ++cyc_hw.cycles;
                    if (cyc_cart.cycle_tick) cart_cycle_tick();
                    if (cyc_cart.disk_tick) cart_disk_tick();
                    // The result is dropped; the call is made only to exercise the board's code on
                    // every cycle.
                    cart_irq_line();
                }
            } else if (kind < 85) {
                what = "picture processor";
                const u16 a = static_cast<u16>(rng() & 0x3FFF);
                // The address notice goes out before the access, so a bank switch it triggers
                // already applies to the fetch below.
                if (cyc_cart.watches_ppu_bus) cart_ppu_addr_notify(a);
                if (a < 0x2000) {
                    ppu_pattern_access(a, value, rng() % 4 == 0);
                } else {
                    u8 v = 0;
                    const u16 page = cart_nametable_map(a);
                    // A nametable page must be 0, 0x400, 0x800 or 0xC00; any other bit is a fault.
                    // The break leaves the step loop, so the test moves on to the next shape.
                    if (page & ~0xC00) {
                        ADD_FAILURE() << "board " << board << " nametable page " << page;
                        break;
                    }
                    if (rng() & 1)
                        cart_nametable_read(a, rng() & 1, &v);
                    else
                        cart_nametable_write(a, value);
                }
                if (cyc_cart.board == 5 || cyc_cart.pattern_pending) cart_chr_latch_update(rng() & 1);
                if (rng() % 8 == 0) cart_ppudata_notify();
            } else if (kind < 97) {
                what = "observe";
                cart_expansion_sample();
                cart_state_hash(step);
                cart_prg_outer_bank_stable();
                cart_addr_is_rom(cpu_address(rng));
                if (rng() % 16 == 0) cart_dump_state(devnull);
            } else {
                what = "reset";
                // Resets in mid-run, with whatever banks and counters the earlier steps left
                // behind.
                cart_reset();
            }
            // Checked before the reads below, so a bad slot is reported with its step and
            // operation rather than first being read through.
            fault = slot_fault();
            if (!fault.empty()) {
                ADD_FAILURE() << "board " << board << " " << shape.name << " step " << step << " (" << what
                              << "): " << fault;
                break;
            }
            // The bus's own read of every mapped slot.
            for (int i = 0; i < 8; ++i) cart_prg_peek(static_cast<u16>(0x8000 + i * 0x1000 + (rng() & 0xFFF)));
        }
    }
    std::fclose(devnull);
}

std::vector<int> all_boards() {
    std::vector<int> out;
    // Parameters come from the board table itself, so a new row is tested without touching this
    // file.
    for (const BoardInfo& row : board_table) out.push_back(row.number);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Table, BoardDrive, ::testing::ValuesIn(all_boards()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Googletest requires unique parameter names, so a board number may
                             // appear only once in the table. Board 16 becomes "board16".
                             return "board" + std::to_string(info.param);
                         });

}  // namespace
