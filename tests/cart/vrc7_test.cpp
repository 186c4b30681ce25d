// The VRC7 board: its register lines per submapper, banking, the FM register file
// and which writes reach the synthesiser, the sound-reset edge, the sample clock
// (the first FM sample on the 37th cycle), the snapshot and state-file paths of
// the synthesiser, and the process exit when it cannot be allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "cart/fm/fm.h"
#include "core/hw.h"
#include "tests/cart/cart_rig.h"

using cart_rig::Image;
using cart_rig::run_cycles;

namespace {

Image vrc7(u8 submapper = 0) { return cart_rig::nes2_image(85, submapper, 8192); }

// FM register write through the board's two ports (submapper 0 wiring).
void fm(u8 address, u8 value) {
    cart_write(0x9010, address);
    cart_write(0x9030, value);
}

// A held note on channel 0 (instrument 3, full volume) and channel 1 (instrument 7).
void play_two_notes() {
    fm(0x30, 0x30);
    fm(0x10, 0xAC);
    fm(0x20, 0x18);
    fm(0x31, 0x70);
    fm(0x11, 0x20);
    fm(0x21, 0x19);
}

std::vector<i16> outputs(int samples) {
    std::vector<i16> out;
    for (int i = 0; i < samples; ++i) {
        run_cycles(36);
        out.push_back(cyc_cart.vrc7.output);
    }
    return out;
}

TEST(Vrc7Board, RegisterLinesPerSubmapper) {
    enum Effect { PRG0, PRG1, PRG2, LATCH, NONE };
    struct Case {
        u8 submapper;
        u16 address;
        Effect effect;
    };
    const Case cases[] = {
        {0, 0x8000, PRG0}, {1, 0x8008, PRG1},  {2, 0x8010, PRG1},  {2, 0x8008, PRG0},  {1, 0x8010, PRG0},
        {0, 0x8018, PRG1}, {0, 0x8020, NONE},  {2, 0x9008, PRG2},  {1, 0x9008, LATCH}, {0, 0x9008, LATCH},
        {1, 0x9010, PRG2}, {2, 0x9010, LATCH}, {0, 0x9010, LATCH}, {0, 0x9020, NONE},
    };
    for (const Case& t : cases) {
        cart_rig::load(vrc7(t.submapper));
        cart_write(t.address, 0x05);
        const CartState& c = cyc_cart;
        Effect seen = NONE;
        if (c.reg[0] == 5) seen = PRG0;
        if (c.reg[1] == 5) seen = PRG1;
        if (c.reg[2] == 5) seen = PRG2;
        if (c.vrc7.address == 5) seen = LATCH;
        EXPECT_EQ(seen, t.effect) << "submapper " << int(t.submapper) << " $" << std::hex << t.address;
    }
}

TEST(Vrc7Board, Banking) {
    cart_rig::load(vrc7());
    EXPECT_EQ(cart_rig::prg_pages(), (std::array<int, 8>{0, 1, 2, 3, 4, 5, 62, 63}));
    cart_write(0x8000, 0x47);  // 6 bits kept
    cart_write(0x8010, 0x02);
    cart_write(0x9000, 0x1E);
    cart_write(0xA000, 9);
    cart_write(0xA010, 10);
    cart_write(0xD010, 200);
    EXPECT_EQ(cart_rig::prg_pages(), (std::array<int, 8>{14, 15, 4, 5, 60, 61, 62, 63}));
    EXPECT_EQ(cart_rig::chr_pages(), (std::array<int, 8>{9, 10, 0, 0, 0, 0, 0, 200}));
    for (auto [ctrl, mirroring] : {std::pair<u8, u8>{0, MIRROR_VERTICAL},
                                   {1, MIRROR_HORIZONTAL},
                                   {2, MIRROR_ONE_LOWER},
                                   {3, MIRROR_ONE_UPPER}}) {
        cart_write(0xE000, ctrl);
        EXPECT_EQ(cyc_cart.mirroring, mirroring);
    }
    u8 v = 0;
    EXPECT_FALSE(cart_read(0x6000, &v));
    cart_write(0xE000, 0x80);
    cart_write(0x6000, 0x5C);
    ASSERT_TRUE(cart_read(0x6000, &v));
    EXPECT_EQ(v, 0x5C);
}

TEST(Vrc7Board, OnlyDecodedFmRegistersAreStored) {
    cart_rig::load(vrc7());
    FmCore* core = vrc7_core();
    ASSERT_NE(core, nullptr);
    fm(0x16, 0x77);
    EXPECT_EQ(cyc_cart.vrc7.reg[0x16], 0);
    EXPECT_EQ(core->reg[0x16], 0);
    fm(0x15, 0x77);
    EXPECT_EQ(cyc_cart.vrc7.reg[0x15], 0x77);
    EXPECT_EQ(core->reg[0x15], 0x77);
    // While the sound is held in reset, neither port listens.
    cart_write(0xE000, 0x40);
    fm(0x10, 0x33);
    EXPECT_EQ(cyc_cart.vrc7.reg[0x10], 0);
    EXPECT_EQ(cyc_cart.vrc7.address, 0);
}

TEST(Vrc7Board, SoundResetOnTheRisingEdgeOnly) {
    cart_rig::load(vrc7());
    FmCore* core = vrc7_core();
    fm(0x10, 0x55);
    cart_write(0xE000, 0x40);  // rising edge: the core and the register file clear
    EXPECT_EQ(cyc_cart.vrc7.reg[0x10], 0);
    EXPECT_EQ(core->reg[0x10], 0);
    fm_write_reg(core, 0x10, 0x66);
    cart_write(0xE000, 0x40);  // still set: no reset
    EXPECT_EQ(core->reg[0x10], 0x66);
    cart_write(0xE000, 0x00);
    cart_write(0xE000, 0x40);
    EXPECT_EQ(core->reg[0x10], 0);
    // The reset keeps the chip's identity and mute set.
    EXPECT_EQ(core->chip_type, static_cast<u32>(FM_CHIP_VRC7));
    EXPECT_EQ(core->mask, 0x3FC0u);
    EXPECT_EQ(core->out_step, core->inp_step);
}

// 36 x 39,374,995 = 1,417,499,820 falls short of the period, so the first sample
// comes on the 37th cycle; later ones follow the remainder (about one per 36).
TEST(Vrc7Board, FirstSampleOnTheThirtySeventhCycle) {
    cart_rig::load(vrc7());
    FmCore* core = vrc7_core();
    run_cycles(36);
    EXPECT_EQ(core->eg_counter, 0u);
    EXPECT_EQ(cyc_cart.vrc7.phase, 1417499820u);
    run_cycles(1);
    EXPECT_EQ(core->eg_counter, 1u);
    EXPECT_EQ(cyc_cart.vrc7.phase, 1417499820u + 39374995u - 1417500000u);
    run_cycles(36 * 1000 - 36);  // sample 1,000 falls on cycle 36,001
    EXPECT_EQ(core->eg_counter, 1000u);
    // The VRC7b wiring never clocks the sound.
    cart_rig::load(vrc7(1));
    run_cycles(1000);
    EXPECT_EQ(vrc7_core()->eg_counter, 0u);
    EXPECT_EQ(cyc_cart.vrc7.phase, 0u);
}

TEST(Vrc7Board, TestRegisterBitTwoSilencesTheOutput) {
    cart_rig::load(vrc7());
    play_two_notes();
    bool heard = false;
    for (i16 v : outputs(400)) heard |= v != 0;
    EXPECT_TRUE(heard);
    EXPECT_DOUBLE_EQ(cart_expansion_sample(), -(cyc_cart.vrc7.output / 32768.0));
    fm(0x0F, 0x04);
    u32 before = vrc7_core()->eg_counter;
    for (i16 v : outputs(200)) ASSERT_EQ(v, 0);
    EXPECT_GT(vrc7_core()->eg_counter, before + 190);  // the core keeps running
}

// A snapshot taken mid-note and restored, even into a synthesiser made anew by a
// reset, plays the same samples as the run it was taken from.
TEST(Vrc7Board, SnapshotRoundTripPlaysTheSameSound) {
    cart_rig::load(vrc7());
    play_two_notes();
    outputs(300);
    std::vector<u8> cart(sizeof(CartState));
    std::memcpy(cart.data(), &cyc_cart, sizeof(CartState));
    ASSERT_EQ(vrc7_state_size(), sizeof(FmCore));
    std::vector<u8> core(vrc7_state_size());
    vrc7_state_save(core.data());
    u64 cycles = cyc_hw.cycles;
    u64 hash = cart_state_hash(1);

    std::vector<i16> first = outputs(2000);
    ASSERT_NE(std::count(first.begin(), first.end(), 0), static_cast<std::ptrdiff_t>(first.size()));
    for (bool recreate : {false, true}) {
        if (recreate) cart_reset();
        std::memcpy(&cyc_cart, cart.data(), sizeof(CartState));
        vrc7_state_load(core.data());
        cyc_hw.cycles = cycles;
        EXPECT_EQ(cart_state_hash(1), hash);
        EXPECT_EQ(outputs(2000), first) << (recreate ? "re-created" : "same") << " synthesiser";
    }
}

// A state file carries only the cartridge record: the synthesiser is rebuilt
// from the register file, keeping the sample clock and the last output.
TEST(Vrc7Board, StateFileLoadReplaysTheRegisterFile) {
    cart_rig::load(vrc7());
    play_two_notes();
    fm(0x03, 0x1F);
    outputs(300);
    CartState saved = cyc_cart;
    cart_reset();  // another synthesiser, all silent
    cyc_cart = saved;
    vrc7_state_reapply();
    const FmCore* core = vrc7_core();
    EXPECT_EQ(cyc_cart.vrc7.phase, saved.vrc7.phase);
    EXPECT_EQ(cyc_cart.vrc7.output, saved.vrc7.output);
    EXPECT_EQ(std::memcmp(cyc_cart.vrc7.reg, saved.vrc7.reg, 64), 0);
    for (int r = 0; r < 64; ++r) {
        bool decoded =
            r <= 7 || r == 0x0F || (r >= 0x10 && r <= 0x15) || (r >= 0x20 && r <= 0x25) || (r >= 0x30 && r <= 0x35);
        EXPECT_EQ(core->reg[r], decoded ? saved.vrc7.reg[r] : 0) << r;
    }
    EXPECT_EQ(core->slot[1].key_flag, 1);
    EXPECT_EQ(core->patch[1].WS, 1);
    bool heard = false;
    for (i16 v : outputs(500)) heard |= v != 0;
    EXPECT_TRUE(heard);
}

TEST(Vrc7Board, StateSizeOnlyWithTheSynthesiser) {
    for (int board : {85, 24, 21, 0}) {
        Image im = vrc7();
        im.board = board;
        cart_rig::load(im);
        EXPECT_EQ(vrc7_state_size(), board == 85 ? sizeof(FmCore) : 0u) << board;
        EXPECT_EQ(vrc7_core() != nullptr, board == 85) << board;
    }
}

TEST(Vrc7Board, DumpAndHashCoverTheSoundBlock) {
    cart_rig::load(vrc7());
    fm(0x12, 0xA5);
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    cart_dump_state(f);
    std::fclose(f);
    std::string dump(text, size);
    std::free(text);
    EXPECT_NE(dump.find("cart.vrc7.address 12\ncart.vrc7.phase 0\ncart.vrc7.output 0\n"), std::string::npos);
    EXPECT_NE(dump.find("cart.vrc7.reg12 A5\n"), std::string::npos);
    EXPECT_LT(dump.find("cart.vrc7.reg3F"), dump.find("cart.vrc_chr[0]"));

    u64 h = cart_state_hash(0);
    vrc7_core()->slot[11].phase ^= 1;  // folded: slots 0-11
    EXPECT_NE(cart_state_hash(0), h);
    vrc7_core()->slot[11].phase ^= 1;
    vrc7_core()->slot[12].phase ^= 1;  // not folded
    EXPECT_EQ(cart_state_hash(0), h);
}

void* no_memory(size_t, size_t) { return nullptr; }

TEST(Vrc7BoardDeathTest, NoSynthesiserEndsTheRunWithCodeTwo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fm_set_allocator(no_memory);
            cart_rig::load(vrc7());
        },
        ::testing::ExitedWithCode(2), "Unable to allocate VRC7 sound core");
}

}  // namespace
