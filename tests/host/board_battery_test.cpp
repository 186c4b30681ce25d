// Battery-backed RAM of the Taito X1 chips and the Jaleco SS88006 through a save
// file: what the game stored behind the chip's RAM enables is what a later
// power-up finds there, and the file holds exactly the battery-backed bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/loader.h"
#include "core/machine.h"
#include "host/save_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/testing.h"

namespace {

struct Write {
    u16 address;
    u8 value;
};

struct BatteryCase {
    int board;
    bool nes2;
    u8 byte10;                // NES 2.0 PRG RAM sizes
    size_t size;              // battery image bytes
    std::vector<Write> keys;  // RAM enables
    std::vector<u16> addresses;
};

const Write kX1017Keys[] = {{0x7EF7, 0xCA}, {0x7EF8, 0x69}, {0x7EF9, 0x84}};

const BatteryCase kCases[] = {
    {80, false, 0, 128, {{0x7EF8, 0xA3}}, {0x7F00, 0x7F7F, 0x7F31}},
    {207, false, 0, 128, {{0x7EF9, 0xA3}}, {0x7F00, 0x7FFF}},
    {82, false, 0, 5120, {std::begin(kX1017Keys), std::end(kX1017Keys)}, {0x6000, 0x67FF, 0x6800, 0x7000, 0x73FF}},
    {552, true, 0x70, 8192, {std::begin(kX1017Keys), std::end(kX1017Keys)}, {0x6000, 0x6ABC, 0x73FF}},
    {18, false, 0, 8192, {{0x9002, 0x03}}, {0x6000, 0x6123, 0x7FFF}},
};

void load_board(const BatteryCase& t) {
    kt::InesSpec ines;
    ines.board = t.board;
    ines.prg_16k = 8;
    ines.chr_8k = 8;
    ines.flags6_low = 0x02;  // battery
    ines.nes2 = t.nes2;
    ines.byte10 = t.byte10;
    std::vector<u8> file = kt::self_describing_image(ines);
    ASSERT_TRUE(cart_load_image_with(file.data(), file.size(), nullptr, 0)) << t.board;
    for (const Write& w : t.keys) cart_write(w.address, w.value);
}

u8 marker(u16 address) { return static_cast<u8>((address * 7) ^ 0x5A); }

TEST(BoardBattery, ChipRamSurvivesThroughTheSaveFile) {
    kt::ScratchDir dir;
    for (const BatteryCase& t : kCases) {
        SCOPED_TRACE(t.board);
        const std::string path = dir.file(std::to_string(t.board) + ".sav");

        load_board(t);
        ASSERT_EQ(cyc_battery_size(0), t.size);
        for (u16 a : t.addresses) cart_write(a, marker(a));
        ASSERT_TRUE(battery_save_write(path.c_str(), 0));

        std::vector<u8> saved = kt::read_file(path);
        ASSERT_EQ(saved.size(), t.size);

        load_board(t);  // a fresh power-up: the RAM starts empty
        for (u16 a : t.addresses) {
            u8 v = 0xEE;
            ASSERT_TRUE(cart_read(a, &v));
            EXPECT_EQ(v, 0) << std::hex << a;
        }
        ASSERT_TRUE(battery_save_load(path.c_str(), 0));
        for (u16 a : t.addresses) {
            u8 v = 0xEE;
            ASSERT_TRUE(cart_read(a, &v));
            EXPECT_EQ(v, marker(a)) << std::hex << a;
        }
    }
}

}  // namespace
