// The runtime services on a loaded cartridge: pokes through the mirrors and
// program RAM with the write watch, refusals inside an isolated scope, ROM read
// patches and their 64-entry limit, image access and the translated-code rule,
// pattern and nametable writes, registers and hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cart/cart.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/hw.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "host/services.h"
#include "tests/host/host_rig.h"
#include "tests/host/state_rig.h"

namespace {

// The cartridge has pattern RAM instead of pattern ROM and banked program RAM, which the write
// tests need. Patches, the isolated scope, hooks and the native program are globals, so they are
// reset around each test.
class Services : public ::testing::Test {
protected:
    void SetUp() override {
        rom_patch_clear();
        cyc_isolated_scope = 0;
        kt::InesSpec spec;
        spec.board = 1;
        spec.chr_8k = 0;
        spec.byte8 = 2;  // 16 KB of program RAM
        // The image keeps its 16-byte iNES header, so tests add 16 to a ROM offset or copy from
        // begin() + 16.
        image = host_rig::looping_image(spec);
        ASSERT_TRUE(state_rig::load_image(image));
    }
    void TearDown() override {
        rom_patch_clear();
        cyc_isolated_scope = 0;
        cyc_set_rts_hook(nullptr);
        cyc_set_ram_read_hook(nullptr);
        native_install(nullptr);
    }
    std::vector<u8> image;
};

TEST_F(Services, PokeReachesRamThroughItsMirrorsAndNothingElse) {
    // The 2 KB of RAM repeats up to $1FFF: 0x0800 & 0x7FF and 0x1800 & 0x7FF are both 0, so the
    // two addresses reach the same byte.
    EXPECT_TRUE(cyc_poke(0x0800, 0x5A));
    EXPECT_EQ(cyc_hw.ram[0], 0x5A);
    EXPECT_EQ(cyc_peek(0x1800), 0x5A);
    EXPECT_FALSE(cyc_poke(0x8000, 1));
    EXPECT_FALSE(cyc_poke(0x2000, 1));
    EXPECT_FALSE(cyc_poke(0x5FFF, 1));
    EXPECT_FALSE(cyc_poke(0xE000, 1));
}

TEST_F(Services, PokeFollowsTheProgramRamBank) {
    // The address is taken relative to $6000 and added to the bank offset: 0x2000 + 1 = 0x2001.
    cyc_cart.prg_ram_bank_offset = 0x2000;
    EXPECT_TRUE(cyc_poke(0x6001, 0x77));
    EXPECT_EQ(cyc_cart.prg_ram[0x2001], 0x77);
    u8 v = 0;
    EXPECT_TRUE(cyc_peek_ok(0x6001, &v));
    EXPECT_EQ(v, 0x77);
}

TEST_F(Services, PokeWithoutProgramRamIsRefused) {
    // Loading the default spec replaces the fixture's cartridge with one that has no program RAM.
    kt::InesSpec spec;
    ASSERT_TRUE(state_rig::load_image(host_rig::looping_image(spec)));
    EXPECT_FALSE(cyc_poke(0x6000, 1));
    u8 v;
    EXPECT_FALSE(cyc_peek_ok(0x6000, &v));
    // cyc_peek has no way to report failure and gives 0 here; cyc_peek_ok tells an unreadable
    // address from a real zero.
    EXPECT_EQ(cyc_peek(0x6000), 0);
}

u32 watch_index;
u8 watch_value;
int watch_calls;
void watch_cb(u32 index, u8 value, u8*) {
    ++watch_calls;
    watch_index = index;
    watch_value = value;
}

TEST_F(Services, WriteWatchSeesAChangedByteBeforeItLands) {
    CycWriteWatchCb old = cyc_write_watch_cb;
    cyc_write_watch_cb = watch_cb;
    std::memset(cyc_write_watch, 0, sizeof cyc_write_watch);
    // The watch table covers RAM first, at 0 to 2047, and program RAM from 2048 on, so $6005 is
    // index 2048 + 5.
    cyc_write_watch[0x10] = 1;
    cyc_write_watch[2048 + 5] = 1;
    watch_calls = 0;
    // Stored directly, not through cyc_poke, so that the poke on the next line finds its own value
    // already there.
    cyc_hw.ram[0x10] = 3;
    EXPECT_TRUE(cyc_poke(0x10, 3));  // same value: no call
    EXPECT_EQ(watch_calls, 0);
    // 0x810 folds to 0x10, so the watch is looked up, and the callback told, by the folded index
    // and not by the mirror address.
    EXPECT_TRUE(cyc_poke(0x810, 4));
    EXPECT_EQ(watch_calls, 1);
    EXPECT_EQ(watch_index, 0x10u);
    EXPECT_EQ(watch_value, 4);
    EXPECT_TRUE(cyc_poke(0x6005, 9));
    EXPECT_EQ(watch_calls, 2);
    EXPECT_EQ(watch_index, 2048u + 5);
    // The table and callback are globals that the fixture does not reset, so the test puts them
    // back itself.
    std::memset(cyc_write_watch, 0, sizeof cyc_write_watch);
    cyc_write_watch_cb = old;
}

TEST_F(Services, WritersRefuseInsideAnIsolatedScope) {
    cyc_isolated_scope = 1;
    EXPECT_FALSE(cyc_poke(0x10, 1));
    EXPECT_FALSE(cyc_chr_write(0x0000, 1));
    u8 b = 0;
    EXPECT_FALSE(cyc_ciram_write(0, &b, 1));
    u32 size;
    EXPECT_EQ(cyc_prg_rom_access(&size), nullptr);
    // The bytes and the size are exactly right, so the scope alone can cause the refusal.
    std::vector<u8> img(image.begin() + 16, image.end());
    EXPECT_FALSE(cyc_image_replace(img.data(), img.size()));
    // Reads still work.
    u8 v;
    EXPECT_TRUE(cyc_peek_ok(0x10, &v));
}

TEST_F(Services, The65thRomPatchIsRefused) {
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(rom_patch_set_addr(static_cast<u16>(0x8000 + i), 0xEA));
    EXPECT_EQ(rom_patch_count(), 64);
    EXPECT_FALSE(rom_patch_set_addr(0x9000, 0xEA));
    // Address and offset patches share one table. The expected byte is correct here, so only the
    // full table can refuse it.
    EXPECT_FALSE(rom_patch_set_offset(0x10, image[16 + 0x10], 1));
    // The same address again replaces its value without a new entry.
    EXPECT_TRUE(rom_patch_set_addr(0x8003, 0x60));
    EXPECT_EQ(rom_patch_count(), 64);
    EXPECT_EQ(bus_read_decode(0x8003), 0x60);
    rom_patch_clear();
    EXPECT_EQ(rom_patch_count(), 0);
    // The pointer is null while no patch exists; the next test checks that a refused patch does
    // not set it.
    EXPECT_EQ(cyc_rom_patches, nullptr);
}

TEST_F(Services, RomPatchRules) {
    EXPECT_FALSE(rom_patch_set_addr(0x7FFF, 1));
    EXPECT_EQ(cyc_rom_patches, nullptr);
    ASSERT_TRUE(rom_patch_set_addr(0x8001, 0x12));
    EXPECT_NE(cyc_rom_patches, nullptr);
    EXPECT_EQ(bus_read_decode(0x8001), 0x12);

    const u32 off = 0x4000 + 1;  // second 16 KB bank, byte 1 (mapped at $C001 at power-on)
    const u8 rom = image[16 + off];
    // An offset patch must name the byte now in the ROM. rom ^ 1 is sure to differ from it, and
    // prg_size on the next line is one past the last valid offset.
    EXPECT_FALSE(rom_patch_set_offset(off, static_cast<u8>(rom ^ 1), 0x34));
    EXPECT_FALSE(rom_patch_set_offset(cyc_cart.prg_size, 0, 0x34));
    ASSERT_TRUE(rom_patch_set_offset(off, rom, 0x34));
    // The expected byte is compared with the ROM and not with the patch in force: `rom` still
    // matches although 0x34 is already being read there.
    ASSERT_TRUE(rom_patch_set_offset(off, rom, 0x35));  // replaces
    // One address patch and one offset patch; the replacement added no entry.
    EXPECT_EQ(rom_patch_count(), 2);
    EXPECT_EQ(bus_read_decode(0xC001), 0x35);
    EXPECT_TRUE(rom_patch_remove_offset(off));
    EXPECT_FALSE(rom_patch_remove_offset(off));
    EXPECT_EQ(bus_read_decode(0xC001), rom);
    EXPECT_EQ(rom_patch_count(), 1);
    EXPECT_FALSE(rom_patch_remove_offset(0x8001)) << "address patches leave only with a clear";
}

TEST_F(Services, ImageReadAndReplace) {
    std::vector<u8> img(image.begin() + 16, image.end());
    // A null buffer asks for the size. The return value is the size needed in every case, so a
    // caller must compare it with its own buffer to know whether anything was copied.
    EXPECT_EQ(cyc_image_read(nullptr, 0), img.size());
    std::vector<u8> out(img.size() - 1, 0);
    EXPECT_EQ(cyc_image_read(out.data(), out.size()), img.size());
    EXPECT_EQ(out, std::vector<u8>(img.size() - 1, 0)) << "too small: nothing copied";
    out.assign(img.size(), 0);
    EXPECT_EQ(cyc_image_read(out.data(), out.size()), img.size());
    EXPECT_EQ(out, img);

    EXPECT_FALSE(cyc_image_replace(img.data(), img.size() - 1));
    EXPECT_FALSE(cyc_image_replace(nullptr, img.size()));
    cyc_native_disabled = 0;
    EXPECT_TRUE(cyc_image_replace(img.data(), img.size()));
    EXPECT_EQ(cyc_native_disabled, 0) << "nothing differed";
    // Flipping every bit makes certain that the byte differs. One differing byte is enough to
    // disable native code, while the identical image above was accepted without that.
    img[5] ^= 0xFF;
    EXPECT_TRUE(cyc_image_replace(img.data(), img.size()));
    EXPECT_EQ(cyc_native_disabled, 1);
    EXPECT_EQ(cyc_cart.prg_rom[5], img[5]);
}

TEST_F(Services, PrgRomAccessDisablesNativeCode) {
    cyc_native_disabled = 0;
    u32 size = 0;
    u8* prg = cyc_prg_rom_access(&size);
    ASSERT_NE(prg, nullptr);
    EXPECT_EQ(size, cyc_cart.prg_size);
    // Handing out the writable pointer disables native code at once, before any byte has changed.
    EXPECT_EQ(cyc_native_disabled, 1);
}

TEST_F(Services, PatchDataRefusesTheFirstByteOfTranslatedCode) {
    // The installed program points at this bitmap, so both are static and stay valid until
    // TearDown uninstalls them.
    static u8 bitmap[NATIVE_CODE_BITMAP_BYTES];
    std::memset(bitmap, 0, sizeof bitmap);
    bitmap[0] = 1;  // PRG offset 0 starts a translated instruction
    static GeneratedProgram program = cyc_no_program;
    program.native_code_bitmap = bitmap;
    native_install(&program);

    std::vector<u8> img(image.begin() + 16, image.end());
    cyc_native_disabled = 0;
    cyc_prg_modified = 0;
    std::vector<u8> data_only = img;
    data_only[0x100] ^= 0xFF;
    EXPECT_TRUE(cyc_image_patch_data(data_only.data(), data_only.size()));
    EXPECT_EQ(cyc_cart.prg_rom[0x100], data_only[0x100]);
    EXPECT_EQ(cyc_prg_modified, 1);
    EXPECT_EQ(cyc_native_disabled, 0) << "native code stays in use";

    // Starting from data_only leaves just offsets 0 and 0x200 different from the ROM. Only offset
    // 0 is marked as code, yet 0x200 must stay unwritten too: the patch applies whole or not at
    // all.
    std::vector<u8> code = data_only;
    code[0] ^= 0xFF;
    code[0x200] ^= 0xFF;
    EXPECT_FALSE(cyc_image_patch_data(code.data(), code.size()));
    EXPECT_EQ(cyc_cart.prg_rom[0], img[0]) << "nothing changed";
    EXPECT_EQ(cyc_cart.prg_rom[0x200], img[0x200]);
}

TEST_F(Services, PatternAndNametableWrites) {
    EXPECT_TRUE(cyc_chr_write(0x1234, 0x99));
    u32 size = 0;
    u8* chr = cyc_chr_ram(&size);
    ASSERT_NE(chr, nullptr);
    // Pattern memory is mapped in 1 KB slots: 0x1234 >> 10 is slot 4, with 0x234 left as the
    // offset inside it.
    EXPECT_EQ(chr[(cyc_cart.chr_off[4] | 0x234) % size], 0x99);
    EXPECT_FALSE(cyc_chr_write(0x2000, 1));
    cyc_cart.chr_writable[0] = 0;
    EXPECT_FALSE(cyc_chr_write(0x0000, 1));

    u8 bytes[4] = {1, 2, 3, 4};
    // 2044 + 4 = 2048 ends exactly at the end of the 2 KB; starting at 2045 would run one byte
    // past it.
    EXPECT_TRUE(cyc_ciram_write(2044, bytes, 4));
    EXPECT_EQ(cyc_ppu.ciram[2047], 4);
    EXPECT_FALSE(cyc_ciram_write(2045, bytes, 4));
    // In 32 bits this offset plus 4 wraps round to 3, so a bound check on the plain sum would let
    // it through.
    EXPECT_FALSE(cyc_ciram_write(0xFFFFFFFFu, bytes, 4));
    // An empty write may start right at the end, but a null source is refused even with length 0.
    EXPECT_TRUE(cyc_ciram_write(2048, bytes, 0));
    EXPECT_FALSE(cyc_ciram_write(0, nullptr, 0));
}

TEST_F(Services, PatternWriteRefusedOnPatternRom) {
    kt::InesSpec spec;
    spec.chr_8k = 1;
    ASSERT_TRUE(state_rig::load_image(host_rig::looping_image(spec)));
    EXPECT_FALSE(cyc_chr_write(0x0010, 1));
}

TEST_F(Services, RegistersRoundTripWithoutPc) {
    IsolatedCallRegs r{0x11, 0x22, 0x33, 0xF0, 0xC3, 0x1234};
    u16 pc = cyc_cpu.pc;
    cyc_cpu_regs_set(&r);
    EXPECT_EQ(cyc_cpu.pc, pc);
    IsolatedCallRegs g{};
    cyc_cpu_regs_get(&g);
    EXPECT_EQ(g.a, 0x11);
    EXPECT_EQ(g.x, 0x22);
    EXPECT_EQ(g.y, 0x33);
    EXPECT_EQ(g.s, 0xF0);
    EXPECT_EQ(g.p, 0xE3);  // bit 5 always set
    EXPECT_EQ(g.pc, pc);
    // The processor keeps each flag in a field of its own, so setting P has to spread its bits
    // over them.
    EXPECT_EQ(cyc_cpu.c, 1);
    EXPECT_EQ(cyc_cpu.z, 1);
    EXPECT_EQ(cyc_cpu.n, 1);
    EXPECT_EQ(cyc_cpu.v, 1);
    EXPECT_EQ(cyc_cpu.i, 0);
}

int rts_calls;
void count_rts() { ++rts_calls; }

TEST_F(Services, RtsHookGoesThroughTheTrampoline) {
    auto trampoline = cyc_set_rts_hook(count_rts);
    // The installed hook is the trampoline and not count_rts itself. That lets it drop the call
    // inside an isolated scope unless cyc_isolated_scope_hooks is set.
    EXPECT_EQ(cyc_rts_hook, trampoline);
    EXPECT_EQ(cyc_rts_trampoline, trampoline);
    rts_calls = 0;
    cyc_rts_hook();
    EXPECT_EQ(rts_calls, 1);
    cyc_isolated_scope = 1;
    cyc_isolated_scope_hooks = 0;
    cyc_rts_hook();
    EXPECT_EQ(rts_calls, 1);
    cyc_isolated_scope_hooks = 1;
    cyc_rts_hook();
    EXPECT_EQ(rts_calls, 2);
    cyc_isolated_scope = 0;
    cyc_set_rts_hook(nullptr);
    EXPECT_EQ(cyc_rts_hook, nullptr);
}

u8 ram_hook(u16, u16 address, u8 value) { return static_cast<u8>(value + 1); }

// Unlike the RTS hook, this one is stored as given, with no trampoline in between to look at the
// isolated scope.
TEST_F(Services, RamReadHookIsInstalledDirectly) {
    cyc_set_ram_read_hook(ram_hook);
    EXPECT_EQ(cyc_ram_read_hook, &ram_hook);
    cyc_set_ram_read_hook(nullptr);
    EXPECT_EQ(cyc_ram_read_hook, nullptr);
}

}  // namespace
