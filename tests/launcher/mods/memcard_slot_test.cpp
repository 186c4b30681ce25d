// A memory-card slot cell's figures: the card's name, the used count and the
// picture and block sizes for compact and filling cells.
#include <gtest/gtest.h>

#include <string>

#include "launcher/mods/saves_section.h"

namespace {

TEST(MemcardSlot, Names) {
    struct Case {
        const char* path;
        int slot;
        std::string want;
    } cases[] = {
        {nullptr, 0, "Memory Card 1"},
        {"", 1, "Memory Card 2"},
        {"/cards/", 0, "Memory Card 1"},  // a path ending in a separator has no name
        {"C:\\cards\\one.mcd", 0, "one.mcd"},
        {"/x/"
         "0123456789012345678901234567890123456789.mcd",
         0, "012345678901234567890123456789012345678"},
    };
    for (const Case& c : cases) EXPECT_EQ(memcard_slot_name(c.path, c.slot, "Memory Card"), c.want);
    // Thirty-nine whole characters, never half of one.
    std::string wide;
    for (int i = 0; i < 45; i++) wide += "\xC3\xA9";
    EXPECT_EQ(memcard_slot_name(wide.c_str(), 0, "Memory Card").size(), 78u);
}

TEST(MemcardSlot, Layout) {
    struct Case {
        uint16_t mask;
        bool fill;
        float w, h, ratio;
        int used;
        float pic_h, pic_w, side;
    } cases[] = {
        {0x7FFF, false, 400, 400, 0, 15, 108, 97.4634f, 18},
        {0xFFFF, false, 150, 400, 0, 15, 108, 97.4634f, (150 - 56) / 15.0f},
        {37, true, 300, 150, 0, 3, 92, 83.02439f, (300 - 56) / 15.0f},  // a very short filling cell
        {0, true, 600, 1000, 2.0f, 0, 200, 400, 18},                    // capped, texture's own ratio
    };
    for (const Case& c : cases) {
        MemcardSlotLayout l = memcard_slot_layout(c.mask, c.fill, c.w, c.h, c.ratio);
        EXPECT_EQ(l.used, c.used);
        EXPECT_NEAR(l.picture_height, c.pic_h, 1e-3);
        EXPECT_NEAR(l.picture_width, c.pic_w, 1e-3);
        EXPECT_NEAR(l.block_side, c.side, 1e-4);
    }
}

}  // namespace
