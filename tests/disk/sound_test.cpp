// The disk sound channel through its registers: gain limits, the modulation
// counter's wrap and table writes, the wave position per profile, the low-pass
// of "hardware" and the byte layout of the exported block.
#include <gtest/gtest.h>

#include <cmath>

#include "cart/cart.h"
#include "disk/fds.h"
#include "tests/disk/disk_rig.h"

using namespace disk_rig;

namespace {

const FdsSound& S() { return cyc_cart.fds_sound; }

void load_profile(i32 profile) {
    ASSERT_TRUE(load(fwnes_image({side_of(one_file_blocks(), 65500, false)}, 1), options(profile)));
}

TEST(DiskSound, ResetAndGain) {
    load_profile(0);
    EXPECT_EQ(S().master_speed, 232);
    EXPECT_EQ(S().vol_timer, 0u);
    // A gain written above 32 reads back as written but counts as 32.
    reg_write(0x4080, 0x80 | 50);
    EXPECT_EQ(reg_read(0x4090, 0xC0), 0xC0 | 50);
    reg_write(0x4089, 0x80);  // wave RAM writable
    reg_write(0x4040, 63);
    reg_write(0x4089, 0x00);  // master volume factor 36
    reg_write(0x4083, 0x80);  // halted: level of wave entry 0
    ticks(1);
    EXPECT_EQ(S().level, 32 * 36 * 63 / 1152);
    // Sound registers off: the reads fall through to open bus.
    reg_write(0x4023, 0x01);
    EXPECT_EQ(reg_read(0x4090, 0x5A), 0x5A);
}

TEST(DiskSound, ModulationCounterAndTable) {
    load_profile(0);
    reg_write(0x4088, 3);  // ignored while modulation runs
    EXPECT_EQ(S().mod_table[0], 0);
    reg_write(0x4087, 0x80);
    reg_write(0x4088, 3);  // +4, fills two entries
    EXPECT_EQ(S().mod_table[0], 3);
    EXPECT_EQ(S().mod_table[1], 3);
    EXPECT_EQ(S().mod_pos, 2);
    const struct {
        u8 counter;
        u8 step;
        i8 want;
    } cases[] = {{63, 3, -61}, {0x40, 7, 63}, {5, 4, 0}, {10, 5, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.counter));
        reg_write(0x4087, 0x80);
        for (int i = 0; i < 32; ++i) reg_write(0x4088, c.step);
        reg_write(0x4085, c.counter);
        reg_write(0x4086, 0xFF);
        reg_write(0x4087, 0x0F);  // frequency $FFF, running
        // At the highest frequency the accumulator overflows on the 17th cycle.
        const u8 pos = S().mod_pos;
        for (int i = 0; i < 17 && S().mod_pos == pos; ++i) ticks(1);
        EXPECT_EQ(S().mod_counter, c.want);
    }
}

TEST(DiskSound, HaltResetsTheWavePositionByProfile) {
    for (i32 profile : {0, 1}) {
        SCOPED_TRACE(profile);
        load_profile(profile);
        reg_write(0x4082, 0xFF);
        reg_write(0x4083, 0x0F);
        ticks(200);
        ASSERT_NE(S().wave_pos, 0);
        reg_write(0x4083, 0x8F);
        EXPECT_EQ(S().wave_pos == 0, profile != 0);  // at the write with the alternate behaviour
        ticks(1);
        EXPECT_EQ(S().wave_pos, 0);
    }
}

TEST(DiskSound, HardwareProfileFiltersTowardsTheScaledLevel) {
    load_profile(2);
    reg_write(0x4089, 0x80);
    for (u16 a = 0x4040; a < 0x4080; ++a) reg_write(a, 40);
    reg_write(0x4089, 0x00);
    reg_write(0x4080, 0x80 | 32);
    ticks(1);
    const double target = S().level * 0.00566917917977328;
    double y = 0;
    for (int i = 0; i < 4000; ++i) y = cart_expansion_sample();
    EXPECT_NEAR(y, target, target * 1e-6);
    load_profile(0);
    EXPECT_DOUBLE_EQ(cart_expansion_sample(), S().level * 0.004);
}

TEST(DiskSound, ExportLayout) {
    load_profile(1);
    reg_write(0x4080, 0x80 | 0x21);
    reg_write(0x4082, 0x34);
    reg_write(0x4083, 0x02);
    reg_write(0x4084, 0x80 | 0x05);
    reg_write(0x4085, 0x7F);  // -1
    reg_write(0x4086, 0x78);
    reg_write(0x4087, 0x86);
    reg_write(0x4088, 5);
    reg_write(0x4089, 0x83);
    reg_write(0x4047, 0x2A);
    u8 b[FDS_AUDIO_EXPORT_SIZE];
    ASSERT_EQ(fds_audio_export(b), FDS_AUDIO_EXPORT_SIZE);
    EXPECT_EQ(b[0], 0x21);
    EXPECT_EQ(b[1], 0x21);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(b[4] | b[5] << 8, 0x234);
    EXPECT_EQ(b[10], 232);
    EXPECT_EQ(b[12], 5);
    EXPECT_EQ(b[15] | b[16] << 8, 0x678);
    EXPECT_EQ(b[21], 232);
    EXPECT_EQ(static_cast<i8>(b[22]), -1);
    EXPECT_EQ(b[23], 1);
    EXPECT_EQ(b[24], 2);
    EXPECT_EQ(b[27], 5);
    EXPECT_EQ(b[28], 5);
    EXPECT_EQ(b[95], 1);
    EXPECT_EQ(b[98], 3);
    for (int i = 101; i <= 104; ++i) EXPECT_EQ(b[i], 0);
    EXPECT_EQ(b[107 + 7], 0x2A);
}

}  // namespace
