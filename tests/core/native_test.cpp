// Native code dispatch decisions: when translated code may run at a PC (PRG ROM
// mapped, entry bit set, operand bytes from the page the translation assumed),
// and how native_run chains blocks and hands control back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cart/cart.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "core/loader.h"
#include "core/native.h"
#include "core/run_loop.h"
#include "tests/support/testing.h"

namespace {

u8 bitmaps[NATIVE_TABLE_ROWS][512];
NativeBlock blocks[NATIVE_TABLE_ROWS][4];
NativeRow rows[NATIVE_TABLE_ROWS];
u8 code_bitmap[NATIVE_CODE_BITMAP_BYTES];
NativePageCross cross[NATIVE_PAGE_CROSS_ROWS];
GeneratedProgramInfo info;
GeneratedProgram program = {&info, rows, code_bitmap, cross, "test", "Test"};

int block_calls;

void mark_entry(u32 prg_page, u32 cpu_page, u32 offset, NativeBlock block) {
    u32 r = prg_page * 8 + cpu_page;
    rows[r].entry_bitmap = bitmaps[r];
    rows[r].blocks = blocks[r];
    bitmaps[r][offset >> 3] |= static_cast<u8>(1u << (offset & 7));
    blocks[r][offset >> 10] = block;
}

// A block that leaves the processor at a PC with no translated code.
void leave_block() {
    ++block_calls;
    cyc_cpu.pc = 0x9000;
}

// A block that runs itself again until it has been entered three times.
void loop_block() {
    ++block_calls;
    if (block_calls == 3) cyc_stop = 1;
}

struct NativeFixture : ::testing::Test {
    std::vector<u8> image;

    void load(int board, int prg_16k) {
        kt::InesSpec s;
        s.board = board;
        s.prg_16k = prg_16k;
        s.chr_8k = 1;
        image = kt::self_describing_image(s);
        ASSERT_TRUE(cart_load_image(image.data(), image.size()));
        kt::machine_reset_bare();
    }

    void SetUp() override {
        std::memset(bitmaps, 0, sizeof bitmaps);
        std::memset(blocks, 0, sizeof blocks);
        std::memset(rows, 0, sizeof rows);
        std::memset(cross, 0, sizeof cross);
        block_calls = 0;
        native_install(&program);
    }
    void TearDown() override { native_install(nullptr); }
};

}  // namespace

TEST_F(NativeFixture, WithoutAProgramNothingIsNative) {
    load(0, 2);
    mark_entry(0, 0, 0x010, leave_block);
    native_install(nullptr);
    EXPECT_EQ(cyc_program->program_name, nullptr);
    EXPECT_FALSE(native_available(0x8010));
}

TEST_F(NativeFixture, EntryBitsDecide) {
    load(0, 2);  // 32 KB: CPU page k shows PRG page k
    mark_entry(1, 1, 0x234, leave_block);
    EXPECT_TRUE(native_available(0x9234));
    EXPECT_FALSE(native_available(0x9235));
    EXPECT_FALSE(native_available(0xA234));  // another CPU page, no row
    EXPECT_FALSE(native_available(0x0234));  // RAM
}

TEST_F(NativeFixture, PrgRamMappedAtTheAddressNeverRunsNatively) {
    load(0, 2);
    mark_entry(0, 0, 0x000, leave_block);
    EXPECT_TRUE(native_available(0x8000));
    cyc_cart.prg_off[0] = CART_SLOT_RAM;  // a board that maps RAM there
    EXPECT_FALSE(native_available(0x8000));
    cyc_cart.prg_off[0] = CART_SLOT_UNMAPPED;
    EXPECT_FALSE(native_available(0x8000));
}

TEST_F(NativeFixture, PageCrossingOperandNeedsTheNextPrgPage) {
    load(2, 8);  // UxROM 128 KB: $8000 switchable 16 KB, $C000 fixed to the last bank
    // An instruction at $BFFF (PRG page 27 when bank 6 is selected) whose operand
    // lies at $C000, which the translation took from PRG page 28.
    mark_entry(27, 3, 0xFFF, leave_block);
    NativePageCross& pc = cross[27 * 16 + 3 * 2 + 1];
    pc.valid = 1;
    pc.crosses = 1;
    cart_write(0x8000, 6);
    ASSERT_EQ(cart_prg_bank_4k(0xBFFF), 27u);
    ASSERT_EQ(cart_prg_bank_4k(0xC000), 28u);
    EXPECT_TRUE(native_available(0xBFFF));
    // Bank 0 maps PRG page 3 at $B000; no row for it.
    cart_write(0x8000, 0);
    EXPECT_FALSE(native_available(0xBFFF));
    // A row for page 3 exists, but its operand page would be page 28, not 4.
    mark_entry(3, 3, 0xFFF, leave_block);
    NativePageCross& pc3 = cross[3 * 16 + 3 * 2 + 1];
    pc3.valid = 1;
    pc3.crosses = 1;
    EXPECT_FALSE(native_available(0xBFFF));
    pc3.crosses = 0;  // operand within its own page: no condition
    EXPECT_TRUE(native_available(0xBFFF));
}

TEST_F(NativeFixture, RunChainsBlocksAndStops) {
    load(0, 2);
    mark_entry(0, 0, 0x100, leave_block);
    cyc_cpu.pc = 0x8100;
    cyc_stop = 0;
    native_run();
    EXPECT_EQ(block_calls, 1);  // $9000 has no translated code: back to the run loop
    EXPECT_EQ(cyc_cpu.pc, 0x9000);

    block_calls = 0;
    mark_entry(0, 0, 0x200, loop_block);
    cyc_cpu.pc = 0x8200;
    native_run();
    EXPECT_EQ(block_calls, 3);  // chained until the stop flag
    cyc_stop = 1;
    block_calls = 0;
    native_run();
    EXPECT_EQ(block_calls, 0);  // nothing runs once stopped
    cyc_stop = 0;
}

TEST_F(NativeFixture, CodeBitmapLookup) {
    code_bitmap[0x10] = 0x04;  // offset $82
    EXPECT_TRUE(native_prg_is_code(0x82));
    EXPECT_FALSE(native_prg_is_code(0x83));
    EXPECT_FALSE(native_prg_is_code(0x20000));
}

TEST(RunLoop, PrgKeySplit) {
    i32 page;
    u16 address;
    u32 key = 5u << 15 | (0xC123 & 0x7FFF);
    cyc_prg_key_split(key, &page, &address);
    EXPECT_EQ(page, 5);
    EXPECT_EQ(address, 0xC123);
}
