// Battery data of the Namco, Sunsoft and Bandai boards through a save file: the
// serial EEPROMs start erased and come back from the file, the Datach keeps its
// two devices in two files, and the Namco 163 saves its chip RAM after its PRG RAM.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/loader.h"
#include "core/machine.h"
#include "host/save_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace {

void load_board(int board, bool battery) {
    kt::InesSpec spec;
    spec.board = board;
    spec.prg_16k = 8;
    spec.chr_8k = board == 157 ? 0 : 8;
    spec.flags6_low = battery ? 0x02 : 0x00;
    std::vector<u8> file = kt::self_describing_image(spec);
    ASSERT_TRUE(cart_load_image_with(file.data(), file.size(), nullptr, 0)) << board;
}

TEST(EepromBattery, LoaderSizesAndErasedContents) {
    struct Case {
        int board;
        bool battery;
        u16 size0, size1;
        size_t image0, image1;  // battery image sizes of index 0 and 1
    };
    const Case cases[] = {
        {16, true, 256, 0, 256, 0},      {16, false, 0, 0, 0, 0},      {159, false, 128, 0, 128, 0},
        {157, true, 256, 128, 128, 256}, {157, false, 256, 0, 0, 256}, {69, true, 0, 0, 8192, 0},
    };
    for (const Case& t : cases) {
        load_board(t.board, t.battery);
        EXPECT_EQ(cyc_cart.eeprom[0].size, t.size0) << t.board;
        EXPECT_EQ(cyc_cart.eeprom[1].size, t.size1) << t.board;
        EXPECT_EQ(cyc_battery_size(0), t.image0) << t.board << " battery " << t.battery;
        EXPECT_EQ(cyc_battery_size(1), t.image1) << t.board << " battery " << t.battery;
        for (u32 i = 0; i < t.size0; ++i) ASSERT_EQ(cyc_cart.eeprom[0].data[i], 0xFF) << i;
        EXPECT_EQ(cyc_cart.eeprom[0].prev_scl, 1);
    }
}

// What a device stored reaches the file and comes back into a fresh, erased one.
TEST(EepromBattery, DevicesSurviveThroughTheSaveFiles) {
    struct Case {
        int board;
        u32 index;
        int device;
        u16 size;
    };
    const Case cases[] = {{16, 0, 0, 256}, {159, 0, 0, 128}, {157, 0, 1, 128}, {157, 1, 0, 256}};
    kt::ScratchDir dir;
    for (const Case& t : cases) {
        SCOPED_TRACE(t.board * 10 + static_cast<int>(t.index));
        const std::string path = dir.file(std::to_string(t.board) + "_" + std::to_string(t.index) + ".sav");
        load_board(t.board, true);
        SerialEeprom& e = cyc_cart.eeprom[t.device];
        for (u32 i = 0; i < t.size; ++i) e.data[i] = static_cast<u8>(i * 5 + t.size);
        ASSERT_TRUE(battery_save_write(path.c_str(), t.index));
        EXPECT_EQ(kt::read_file(path).size(), t.size);

        load_board(t.board, true);
        EXPECT_EQ(cyc_cart.eeprom[t.device].data[3], 0xFF);
        ASSERT_TRUE(battery_save_load(path.c_str(), t.index));
        for (u32 i = 0; i < t.size; ++i)
            ASSERT_EQ(cyc_cart.eeprom[t.device].data[i], static_cast<u8>(i * 5 + t.size)) << i;
        // The other device is untouched.
        if (t.board == 157) {
            EXPECT_EQ(cyc_cart.eeprom[1 - t.device].data[0], 0xFF);
        }
    }
}

// The devices' contents are part of the machine's memories, up to their size.
TEST(EepromBattery, ContentsReachTheMemoryHash) {
    load_board(157, true);
    u64 before = cyc_state_hash();
    cyc_cart.eeprom[1].data[127] = 0x00;
    EXPECT_NE(cyc_state_hash(), before);
    before = cyc_state_hash();
    cyc_cart.eeprom[1].data[128] = 0x00;  // past the 128-byte device
    EXPECT_EQ(cyc_state_hash(), before);
}

TEST(EepromBattery, Namco163SavesItsChipRamAfterItsPrgRam) {
    kt::ScratchDir dir;
    const std::string path = dir.file("n163.sav");
    load_board(19, true);
    ASSERT_EQ(cyc_battery_size(0), 8192u + 128u);
    cart_write(0xF800, 0x40);  // writes allowed everywhere, sound address 0
    cart_write(0x6000, 0x12);
    cart_write(0x7FFF, 0x34);
    cart_write(0xF800, 0x80 | 0x05);
    cart_write(0x4800, 0x56);
    cart_write(0x4800, 0x78);
    ASSERT_TRUE(battery_save_write(path.c_str(), 0));
    std::vector<u8> saved = kt::read_file(path);
    ASSERT_EQ(saved.size(), 8320u);
    EXPECT_EQ(saved[0], 0x12);
    EXPECT_EQ(saved[8191], 0x34);
    EXPECT_EQ(saved[8192 + 5], 0x56);
    EXPECT_EQ(saved[8192 + 6], 0x78);

    load_board(19, true);
    EXPECT_EQ(cyc_cart.extra_ram[5], 0);
    ASSERT_TRUE(battery_save_load(path.c_str(), 0));
    cart_write(0xF800, 0x80 | 0x05);
    u8 v = 0;
    ASSERT_TRUE(cart_read(0x4800, &v));
    EXPECT_EQ(v, 0x56);
    ASSERT_TRUE(cart_read(0x7FFF, &v));
    EXPECT_EQ(v, 0x34);
}

TEST(EepromBattery, Fme7RamSurvives) {
    kt::ScratchDir dir;
    const std::string path = dir.file("fme7.sav");
    load_board(69, true);
    cart_write(0x8000, 8);
    cart_write(0xA000, 0xC0);
    cart_write(0x6ABC, 0x9D);
    ASSERT_TRUE(battery_save_write(path.c_str(), 0));
    load_board(69, true);
    ASSERT_TRUE(battery_save_load(path.c_str(), 0));
    cart_write(0x8000, 8);
    cart_write(0xA000, 0xC0);
    u8 v = 0;
    ASSERT_TRUE(cart_read(0x6ABC, &v));
    EXPECT_EQ(v, 0x9D);
}

}  // namespace
