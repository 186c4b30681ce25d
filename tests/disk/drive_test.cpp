// The drive against its registers, one CPU cycle at a time: spin-up and byte
// timing, the end of a side per profile, the status registers, the timer IRQ
// and what writes store where.
#include <gtest/gtest.h>

#include "cart/cart.h"
#include "disk/fds.h"
#include "tests/disk/disk_rig.h"

using namespace disk_rig;

namespace {

Bytes one_file_image() { return fwnes_image({side_of(one_file_blocks(), 65500, false)}, 1); }

const FdsRegs& R() { return cyc_cart.fds_regs; }

// Parks the head, then starts the motor with ctrl; returns after the rewind cycle.
void start_motor(u8 ctrl) {
    reg_write(0x4025, 0x00);
    ticks(1);
    reg_write(0x4025, ctrl);
    ticks(1);
}

TEST(DiskDrive, FirstByteAfterSpinUpThenOneEvery150Cycles) {
    for (i32 profile : {0, 1, 2}) {
        SCOPED_TRACE(profile);
        ASSERT_TRUE(load(one_file_image(), options(profile)));
        start_motor(0x45);
        EXPECT_EQ(R().position, 0u);
        EXPECT_EQ(R().delay, 50000u);
        EXPECT_EQ(reg_read(0x4032) & 2, 2);  // not ready while spinning up
        ticks(50000);
        EXPECT_EQ(R().position, 0u);
        ticks(1);  // 50,001 cycles after the rewind
        EXPECT_EQ(R().position, 1u);
        EXPECT_EQ(reg_read(0x4032) & 7, 0);
        ticks(149);
        EXPECT_EQ(R().position, 1u);
        ticks(1);
        EXPECT_EQ(R().position, 2u);
        // The leading gap passes untransferred; the mark is the first byte read.
        ticks(150 * (3537 - 2));
        EXPECT_EQ(R().position, 3537u);
        EXPECT_EQ(reg_read(0x4030) & 2, 0);
        ticks(150);
        EXPECT_EQ(reg_read(0x4030) & 2, 2);
        EXPECT_EQ(reg_read(0x4031), 0x80);
        ticks(150);
        EXPECT_EQ(reg_read(0x4031), 0x01);  // block code of the information block
    }
}

TEST(DiskDrive, EndOfSideByProfile) {
    struct Case {
        i32 profile;
        bool irq;
        u8 end_bit;
    };
    const Case cases[] = {{0, false, 0}, {1, true, 0}, {2, true, 0x40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(load(one_file_image(), options(c.profile)));
        u32 length = 0;
        ASSERT_NE(fds_side_data(0, &length), nullptr);
        start_motor(0x85);  // IRQ enable, read mode, read/write start off
        ticks(50001 + (length - 1) * 150);
        EXPECT_EQ(R().position, length);
        EXPECT_EQ(R().at_end, 1);
        EXPECT_EQ(R().motor_on, 0);
        EXPECT_FALSE(fds_motor_on());
        EXPECT_EQ(cart_irq_line(), c.irq);
        EXPECT_EQ(reg_read(0x4030) & 0x40, c.end_bit);
        EXPECT_FALSE(cart_irq_line());  // the status read acknowledged it
        // The next cycle parks the head; a new motor start rewinds to 0.
        ticks(1);
        EXPECT_EQ(R().end_of_head, 1);
        reg_write(0x4025, 0x85);
        ticks(1);
        EXPECT_EQ(R().position, 0u);
        EXPECT_EQ(R().at_end, 0);
    }
}

TEST(DiskDrive, StatusRegisters) {
    struct Case {
        i32 profile;
        u8 open_bus;
        u8 ctrl;
        u8 want_4030;  // with no flags pending
    };
    const Case cases[] = {
        {0, 0xFF, 0x08, 0x2C},                         // bit 3 is open bus with "compat"
        {0, 0x00, 0x08, 0x00}, {1, 0xFF, 0x08, 0x2C},  // horizontal: bit 3 set
        {1, 0xFF, 0x00, 0x24}, {2, 0x00, 0x08, 0x08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.profile << " " << int(c.open_bus) << " " << int(c.ctrl));
        ASSERT_TRUE(load(one_file_image(), options(c.profile)));
        reg_write(0x4025, c.ctrl);
        EXPECT_EQ(reg_read(0x4030, c.open_bus), c.want_4030);
    }
    // $4032: empty drive, inserted, write-protected.
    DiskLoadOptions o = options(0);
    o.boot_side = -1;
    ASSERT_TRUE(load(one_file_image(), o));
    EXPECT_EQ(reg_read(0x4032, 0xFF), 0xFF);
    EXPECT_EQ(reg_read(0x4032, 0x00), 0x07);
    o.boot_side = 0;
    o.write_protect = 1;
    ASSERT_TRUE(load(one_file_image(), o));
    EXPECT_EQ(reg_read(0x4032, 0x00), 0x06);
    // $4033 bit 7 follows the transfer reset with "hardware" only.
    for (i32 profile : {0, 2}) {
        ASSERT_TRUE(load(one_file_image(), options(profile)));
        reg_write(0x4026, 0x05);
        reg_write(0x4025, 0x00);
        EXPECT_EQ(reg_read(0x4033), profile == 2 ? 0x85 : 0x05);
        reg_write(0x4025, 0x02);
        EXPECT_EQ(reg_read(0x4033), 0x05);
    }
    // With the disk registers off the page is open bus.
    reg_write(0x4023, 0x00);
    EXPECT_EQ(reg_read(0x4030, 0x5A), 0x5A);
}

TEST(DiskDrive, TimerIrq) {
    ASSERT_TRUE(load(one_file_image(), options(0)));
    reg_write(0x4020, 3);
    reg_write(0x4021, 0);
    reg_write(0x4022, 0x03);  // start, repeat
    ticks(3);
    EXPECT_FALSE(cart_irq_line());
    ticks(1);  // reload N fires every N + 1 cycles
    EXPECT_TRUE(cart_irq_line());
    EXPECT_EQ(reg_read(0x4030) & 1, 1);
    EXPECT_FALSE(cart_irq_line());
    ticks(4);
    EXPECT_TRUE(cart_irq_line());
    // Reload 0 fires on every cycle.
    reg_write(0x4020, 0);
    reg_write(0x4022, 0x03);
    reg_read(0x4030);
    ticks(1);
    EXPECT_TRUE(cart_irq_line());
    // Starting it with the disk registers off stops it and clears the flag.
    reg_write(0x4023, 0x02);
    reg_write(0x4022, 0x03);
    EXPECT_FALSE(cart_irq_line());
    EXPECT_EQ(R().irq_enabled, 0);
}

TEST(DiskDrive, WritesLandWhereTheModeSays) {
    struct Case {
        i32 write_at;
        u8 protect;
        i64 stored_at;  // offset from the position of the written byte, or -1000 for none
    };
    const Case cases[] = {{0, 0, 0}, {1, 0, -2}, {0, 1, -1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.write_at << " " << int(c.protect));
        DiskLoadOptions o = options(2, 0, c.write_at);
        o.write_protect = c.protect;
        ASSERT_TRUE(load(one_file_image(), o));
        const Bytes before = side_stream(0);
        start_motor(0x05);
        ticks(50001 + 150 * 99);  // 100 bytes read: the head is at 100
        reg_write(0x4024, 0xC3);
        reg_write(0x4025, 0x41);  // write mode, read/write start
        ticks(150);               // one byte written at position 100
        reg_write(0x4025, 0x05);
        ticks(150);  // a read step closes the run
        const Bytes after = side_stream(0);
        if (c.stored_at == -1000) {
            EXPECT_TRUE(after == before);
            EXPECT_EQ(fds_write_count(), 0u);
            continue;
        }
        const size_t at = static_cast<size_t>(100 + c.stored_at);
        EXPECT_EQ(after[at], 0xC3);
        EXPECT_EQ(fds_write_count(), 1u);
        EXPECT_EQ(fds_change_count(), 1u);
        u32 n = 0;
        EXPECT_EQ(fds_side_loaded(0, &n)[at], before[at]);  // the loaded stream never changes
    }
}

TEST(DiskDrive, RewritingTheSameByteChangesNothing) {
    ASSERT_TRUE(load(one_file_image(), options(2)));
    start_motor(0x05);
    ticks(50001 + 150 * 9);
    reg_write(0x4024, 0x00);  // the gap already holds zero
    reg_write(0x4025, 0x41);
    ticks(150);
    EXPECT_EQ(fds_drive.wrun_open, 1);
    EXPECT_EQ(fds_drive.wrun_count, 1u);
    EXPECT_EQ(fds_drive.wrun_changed, 0u);
    EXPECT_EQ(fds_write_count(), 0u);
    EXPECT_EQ(fds_change_count(), 0u);
}

TEST(DiskDrive, EjectAndInsert) {
    ASSERT_TRUE(load(fwnes_image({side_of(one_file_blocks(), 65500, false)}, 2), options(0)));
    EXPECT_FALSE(fds_insert(1));  // a side is in
    EXPECT_TRUE(fds_eject());
    EXPECT_FALSE(fds_eject());
    EXPECT_EQ(fds_current_side(), -1);
    EXPECT_FALSE(fds_insert(2));
    EXPECT_TRUE(fds_insert(1));
    EXPECT_EQ(fds_current_side(), 1);
    const u64 h1 = fds_drive_hash(7);
    fds_eject();
    EXPECT_NE(fds_drive_hash(7), h1);
}

}  // namespace
