// Load acceleration: option words, the precedence of the five sources and the
// order of the refusals with the summary line and status text, the disk-ID
// request seen through the anchor, the swap machine's frames, and the loading
// signal's spans.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/hw.h"
#include "core/machine.h"
#include "disk/fds_hle.h"
#include "tests/disk/disk_rig.h"

using namespace disk_rig;

namespace {

TEST(DiskHleWords, Parse) {
    const struct {
        const char* text;
        bool ok;
        u8 swap, fast;
        const char* bad;
    } cases[] = {
        {"", true, 255, 255, nullptr},
        {"AUTO_SWAP,no_fast_load", true, 1, 0, nullptr},
        {"all no-auto-swap", true, 0, 1, nullptr},
        {" off + fast-load ,", true, 0, 1, nullptr},
        {"On", true, 1, 1, nullptr},
        {"none", true, 0, 0, nullptr},
        {"fast-load", true, 255, 1, nullptr},
        {"fast-load auto-swapx on", false, 0, 0, "auto-swapx on"},
        {"auto-", false, 0, 0, "auto-"},
    };
    for (const auto& c : cases) {
        u8 pair[2];
        const char* bad = nullptr;
        EXPECT_EQ(hle_words_parse(c.text, pair, &bad), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(pair[0], c.swap) << c.text;
            EXPECT_EQ(pair[1], c.fast) << c.text;
        } else {
            EXPECT_STREQ(bad, c.bad) << c.text;
        }
    }
}

struct SettingsCase {
    const char* what;
    u8 game[2], settings[2], env[2], cli[2];
    u8 disk, anchor;
    i32 sides, readable;
    const char* status;
    const char* line;  // summary line, "" for none
};

TEST(DiskHleSettings, PrecedenceRefusalsAndSummary) {
    const u8 U = HLE_UNSET;
    const SettingsCase cases[] = {
        {"nothing set", {U, U}, {U, U}, {U, U}, {U, U}, 1, 1, 2, 2, "HLE OFF", ""},
        {"one side, cli all",
         {U, U},
         {U, U},
         {U, U},
         {1, 1},
         1,
         1,
         1,
         1,
         "HLE FAST (NO SWAP)",
         "fds hle: auto-swap REFUSED (cli): the image has one side, fast-load on (cli)\n"},
        {"cli overrides env overrides settings",
         {1, 1},
         {0, 0},
         {1, U},
         {U, 0},
         1,
         1,
         2,
         2,
         "HLE SWAP",
         "fds hle: auto-swap on (env), fast-load off (cli)\n"},
        {"settings alone",
         {U, U},
         {U, 1},
         {U, U},
         {U, U},
         1,
         1,
         2,
         2,
         "HLE FAST",
         "fds hle: auto-swap off (default), fast-load on (settings)\n"},
        {"not a disk program",
         {U, U},
         {U, U},
         {U, U},
         {1, 1},
         0,
         0,
         0,
         0,
         "HLE OFF (NO SWAP)",
         "fds hle: auto-swap REFUSED (cli): not a Famicom Disk System program, fast-load REFUSED (cli): not a "
         "Famicom Disk System program\n"},
        {"no anchor before one side",
         {U, U},
         {U, U},
         {1, U},
         {U, U},
         1,
         0,
         1,
         0,
         "HLE OFF (NO SWAP)",
         "fds hle: auto-swap REFUSED (env): no disk-ID check anchor is known for this BIOS, fast-load off (default)\n"},
        {"one side before headers",
         {U, U},
         {U, U},
         {1, U},
         {U, U},
         1,
         1,
         1,
         0,
         "HLE OFF (NO SWAP)",
         "fds hle: auto-swap REFUSED (env): the image has one side, fast-load off (default)\n"},
        {"unreadable header",
         {1, U},
         {U, U},
         {U, U},
         {U, U},
         1,
         1,
         3,
         2,
         "HLE OFF (NO SWAP)",
         "fds hle: auto-swap REFUSED (game.toml): a side has no readable disk header, fast-load off (default)\n"},
        {"off wins over the build's words",
         {1, 1},
         {U, U},
         {U, U},
         {0, 0},
         1,
         1,
         2,
         2,
         "HLE OFF",
         "fds hle: auto-swap off (cli), fast-load off (cli)\n"},
    };
    for (const SettingsCase& c : cases) {
        hle_settings_init();
        HleSettings& s = hle_settings;
        std::memcpy(s.src_game, c.game, 2);
        std::memcpy(s.src_settings, c.settings, 2);
        std::memcpy(s.src_env, c.env, 2);
        std::memcpy(s.src_cli, c.cli, 2);
        s.is_disk_program = c.disk;
        s.anchor_known = c.anchor;
        s.config[2] = c.anchor ? 0x45 : 0;
        s.config[3] = c.anchor ? 0xE4 : 0;
        s.side_count = c.sides;
        s.readable_headers = c.readable;
        testing::internal::CaptureStdout();
        fds_hle_settings_update();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.what;
        EXPECT_STREQ(fds_hle_status_text(), c.status) << c.what;
        EXPECT_EQ(fds_hle.auto_swap, s.effective[0]) << c.what;
        EXPECT_EQ(fds_hle.fast_load, s.effective[1]) << c.what;
    }
    // The toggle source beats every other, and flips what is in effect.
    testing::internal::CaptureStdout();
    fds_hle_toggle(0);
    fds_hle_toggle(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "fds hle: auto-swap on (toggle), fast-load off (cli)\n"
              "fds hle: auto-swap on (toggle), fast-load on (toggle)\n");
    EXPECT_STREQ(fds_hle_status_text(), "HLE SWAP FAST");
}

// A three-sided image; side i's disk-information block carries ID byte 0 = 'a' + i.
Bytes id_image(bool readable_last = true) {
    std::vector<Bytes> sides;
    for (int i = 0; i < 3; ++i) {
        std::vector<Bytes> blocks = one_file_blocks();
        blocks[0][15] = static_cast<u8>('a' + i);
        if (i == 2 && !readable_last) blocks[0][0] = 3;
        sides.push_back(side_of(blocks, 65500, false));
    }
    return fwnes_image(sides, 3);
}

// Places the ten ID bytes at $0300 with the pointer at zero page $00, then reads
// the anchor and the byte after it as the processor fetches them.
void id_request(const u8 id[10]) {
    u8* ram = cyc_ram();
    ram[0] = 0x00;
    ram[1] = 0x03;
    std::memcpy(ram + 0x300, id, 10);
    fds_hle_read_notify(0xE445);
    cyc_hw.cycles += 1;
    fds_hle_read_notify(0xE446);
}

void configure(u8 auto_swap, u8 fast_load) {
    const u8 config[6] = {auto_swap, fast_load, 0x45, 0xE4, 0x00, 0};
    fds_hle_configure(config);
}

TEST(DiskHleSwap, IdentityMatches) {
    ASSERT_TRUE(load(id_image(), options(0)));
    std::memset(&fds_hle, 0, sizeof fds_hle);
    EXPECT_EQ(fds_hle_readable_headers(), 3);
    configure(1, 0);
    struct Case {
        const char* what;
        u8 id0;
        u32 mask;
    } cases[] = {{"side 2 only", 'c', 4}, {"every side", 0xFF, 7}, {"none", 'z', 0}};
    for (const Case& c : cases) {
        u8 id[10];
        std::memset(id, 0xFF, sizeof id);
        id[0] = c.id0;
        EXPECT_EQ(fds_hle_match_sides(id), c.mask) << c.what;
    }

    // A data read of the anchor alone triggers nothing.
    fds_hle_read_notify(0xE445);
    cyc_hw.cycles += 5;
    fds_hle_read_notify(0xE446);
    EXPECT_EQ(fds_hle.id_requests, 0u);

    // Side 0 in, the game asks for side 2: eject at the next frame step, insert three later.
    u8 id[10];
    std::memset(id, 0xFF, sizeof id);
    id[0] = 'c';
    id_request(id);
    EXPECT_EQ(fds_hle.id_requests, 1u);
    std::string sides;
    for (int f = 1; f <= 6; ++f) {
        fds_hle_frame();
        sides += std::to_string(fds_current_side()) + " ";
    }
    EXPECT_EQ(sides, "-1 -1 -1 2 2 2 ");
    EXPECT_EQ(fds_hle.swaps, 1u);

    // With the drive empty there is no eject; the insert comes at the same step.
    fds_drive_eject(0);
    id[0] = 'b';
    id_request(id);
    sides.clear();
    for (int f = 1; f <= 4; ++f) {
        fds_hle_frame();
        sides += std::to_string(fds_current_side()) + " ";
    }
    EXPECT_EQ(sides, "-1 -1 -1 1 ");

    // Turning auto-swap off while a swap waits with the drive empty puts the target in at once.
    id[0] = 'a';
    id_request(id);
    fds_hle_frame();  // ejects side 1
    ASSERT_EQ(fds_current_side(), -1);
    configure(0, 0);
    EXPECT_EQ(fds_current_side(), 0);
    EXPECT_EQ(fds_hle.swap_state, 0);
}

TEST(DiskHleSwap, BumpsAfterPolling) {
    ASSERT_TRUE(load(id_image(), options(0)));
    std::memset(&fds_hle, 0, sizeof fds_hle);
    configure(1, 0);
    u8 id[10];
    std::memset(id, 0xFF, sizeof id);
    id[0] = 'b';
    fds_drive_eject(0);
    fds_drive_insert(1, 0);
    id_request(id);  // matches the inserted side: kept, and arms the bumps
    // Each bump: 20 frames of polling, then eject at once and insert ten frames later.
    std::string inserted;
    i32 last = fds_current_side();
    for (int f = 0; f < 400 && inserted.size() < 6; ++f) {
        fds_hle_note_status_read();
        fds_hle_frame();
        const i32 now = fds_current_side();
        if (now >= 0 && last < 0) {
            inserted += std::to_string(now) + " ";
            // The BIOS spins the new disk up, which arms the next bump.
            fds_hle_note_motor_start();
            fds_hle_note_ready();
        }
        last = now;
    }
    // First the same side, then the following ones, wrapping to side 0.
    EXPECT_EQ(inserted, "1 2 0 ");
    EXPECT_EQ(fds_hle.reinserts, 1u);
    EXPECT_EQ(fds_hle.swaps, 2u);

    // A manual change stops the bumps until the next disk-ID request.
    fds_hle_swap_cancel();
    for (int f = 0; f < 100; ++f) {
        fds_hle_note_status_read();
        fds_hle_frame();
    }
    EXPECT_EQ(fds_hle.swaps, 2u);
}

TEST(DiskHleLoading, SignalAndSpans) {
    ASSERT_TRUE(load(id_image(), options(0)));
    std::memset(&fds_hle, 0, sizeof fds_hle);
    configure(0, 1);
    std::string signal;
    for (int f = 0; f < 8; ++f) {
        if (f == 1) fds_hle_note_motor_start();
        if (f == 3) fds_hle_note_ready();
        if (f == 3 || f == 4) fds_hle_note_data_port();
        fds_hle_frame();
        signal += fds_hle_fast_load_active() ? '1' : '0';
    }
    EXPECT_EQ(signal, "01111000");
    HleStatus st;
    fds_hle_status(&st);
    EXPECT_EQ(st.spans, 1u);  // still open
    for (int f = 0; f < 40; ++f) fds_hle_frame();
    fds_hle_status(&st);
    EXPECT_EQ(st.spans, 1u);
    EXPECT_EQ(fds_hle.spans, 1u);
    EXPECT_EQ(fds_hle.load_frames, 4u);
}

}  // namespace
