// Save-state slots on real files in a scratch folder: slot names, the picture
// reduction, a save and load round trip on the demo cartridge's real machine,
// slot and thumbnail files the slots must refuse, failed saves that keep the
// old slot, and the messages and log lines of every outcome.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/digest.h"
#include "core/run_loop.h"
#include "host/state.h"
#include "menu/rewind.h"
#include "menu/state_panel.h"
#include "menu/state_slots.h"
#include "tests/host/state_rig.h"
#include "tests/menu/state_fake.h"
#include "tests/support/each_player.h"
#include "tests/support/other_user.h"
#include "tests/support/testing.h"

namespace {

using state_fake::fake;
using state_fake::ScratchDir;

void write_bytes(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<u8> read_bytes(const std::string& path) {
    std::vector<u8> out;
    state_read_file(path.c_str(), out, ~0ull);
    return out;
}

// A ".thumb" file of `size` bytes: the digest of `state`, then pixels of `colour`.
std::vector<u8> thumb_file(const std::vector<u8>& state, size_t size, u32 colour) {
    std::vector<u8> t(size, 0);
    u8 digest[DIGEST_SHA1_SIZE];
    digest_sha1(state.data(), state.size(), digest);
    std::copy(digest, digest + 20, t.begin());
    for (size_t at = 20; at + 4 <= size; at += 4)
        for (int b = 0; b < 4; ++b) t[at + b] = static_cast<u8>(colour >> (8 * b));
    return t;
}

// A picture of the thumbnail's own shape, so that it fills it edge to edge.
void solid_thumbnail(u32 colour) {
    std::vector<u32> picture(STATE_THUMB_PIXELS, colour);
    state_thumbnail_from_frame(picture.data(), STATE_THUMB_WIDTH, STATE_THUMB_HEIGHT);
}

class StateSlots : public ::testing::Test {
protected:
    void TearDown() override { state_module_stop(); }
};

TEST_F(StateSlots, SlotFilesSitBesideTheQuickState) {
    struct Case {
        const char* base;
        int index;
        const char* want;
    };
    const Case cases[] = {
        {"dir/name.cycstate", 0, "dir/name.slot01.cycstate"},
        {"dir/name.cycstate", 11, "dir/name.slot12.cycstate"},
        {"dir/name", 0, "dir/name.slot01"},
        {"dir/a.b.state", 2, "dir/a.b.slot03.state"},
        {"dir.x/name", 0, "dir.x/name.slot01"},
        {"dir/.hidden", 0, "dir/.hidden.slot01"},
        {"name.cycstate", 4, "name.slot05.cycstate"},
        {"dir/name.cycstate", -1, ""},
        {"dir/name.cycstate", 12, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        state_fake::start(c.base);
        EXPECT_EQ(state_slot_path(c.index), c.want) << c.base << " " << c.index;
    }
}

TEST_F(StateSlots, PicturesAreReducedIntoTheThumbnail) {
    struct Case {
        int width, height;
        int x0, y0, dw, dh;
    };
    const Case cases[] = {
        {256, 240, 38, 0, 115, 108},
        {426, 240, 0, 0, 191, 108},
        {854, 240, 0, 27, 192, 53},
        {1, 1, 42, 0, 108, 108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Every source pixel its own colour, alpha 0: the thumbnail forces it to 0xFF.
        std::vector<u32> src(static_cast<size_t>(c.width) * c.height);
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<u32>(i + 1) & 0x00FFFFFF;
        state_thumbnail_from_frame(src.data(), c.width, c.height);
        const StateThumbnail& t = state_current_thumbnail;
        ASSERT_TRUE(t.valid);
        int lo_x = 192, lo_y = 108, hi_x = -1, hi_y = -1;
        for (int y = 0; y < 108; ++y)
            for (int x = 0; x < 192; ++x) {
                const u32 p = t.pixels[y * 192 + x];
                ASSERT_EQ(p >> 24, 0xFFu);
                if (p == STATE_THUMB_BACKGROUND) continue;
                lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x);
                lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y);
            }
        EXPECT_EQ(lo_x, c.x0);
        EXPECT_EQ(lo_y, c.y0);
        EXPECT_EQ(hi_x - lo_x + 1, c.dw);
        EXPECT_EQ(hi_y - lo_y + 1, c.dh);
    }
    // Nearest neighbour: thumbnail pixel (x, y) of the drawn area is source
    // row (y * height) / dh, column (x * width) / dw, alpha forced to 0xFF.
    struct Sampled {
        int width, height, x0, y0, dw, dh;
    };
    const Sampled sampled[] = {{256, 240, 38, 0, 115, 108}, {960, 896, 38, 0, 115, 108}, {854, 240, 0, 27, 192, 53}};
    for (const Sampled& c : sampled) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " sampled");
        std::vector<u32> src(static_cast<size_t>(c.width) * c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) src[static_cast<size_t>(y) * c.width + x] = static_cast<u32>(y << 12 | x);
        state_thumbnail_from_frame(src.data(), c.width, c.height);
        const StateThumbnail& t = state_current_thumbnail;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x) {
                const u32 want =
                    0xFF000000u | src[static_cast<size_t>(y * c.height / c.dh) * c.width + x * c.width / c.dw];
                ASSERT_EQ(t.pixels[(c.y0 + y) * STATE_THUMB_WIDTH + c.x0 + x], want) << x << "," << y;
            }
    }
    // Nothing to reduce leaves the picture as it was.
    const u32 before = state_current_thumbnail.pixels[100];
    const u32 one = 0x123456;
    state_thumbnail_from_frame(nullptr, 4, 4);
    state_thumbnail_from_frame(&one, 0, 1);
    state_thumbnail_from_frame(&one, 1, -1);
    EXPECT_EQ(state_current_thumbnail.pixels[100], before);
}

// Save, run on, load: the machine is back where it was saved, the rewind
// history is gone and the panel closed; a slot file with one byte changed is
// refused by the loader and the machine runs on untouched.
TEST_F(StateSlots, SaveAndLoadTheRealMachine) {
    ASSERT_TRUE(state_rig::load_demo());
    ScratchDir dir;
    const std::string base = dir.file("saves/demo.cycstate");
    state_fake::start(base.c_str(), 100, 1);
    StateServices real = state_fake::services(base.c_str());
    real.save_to_memory = cyc_state_save;
    real.load_from_memory = cyc_state_load;
    state_module_start(&real);

    for (int i = 0; i < 30; ++i) cyc_run_frame();
    solid_thumbnail(0xFF20A040);
    ASSERT_TRUE(state_panel_open(0));
    state_panel.selected_slot = 2;
    fake.frame = 30;
    testing::internal::CaptureStdout();
    state_slot_save();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[cyc states] f=30 State saved\n");
    const auto saved = state_rig::hash_line();
    const std::string slot = dir.file("saves/demo.slot03.cycstate");
    const std::vector<u8> bytes = read_bytes(slot);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(read_bytes(slot + ".thumb"), thumb_file(bytes, STATE_THUMB_FILE_SIZE, 0xFF20A040));
    EXPECT_TRUE(state_slots[2].exists);
    EXPECT_TRUE(state_slots[2].thumb.valid);
    EXPECT_EQ(std::string(state_slots[2].time_text).size(), 16u);  // "YYYY-MM-DD HH:MM"

    state_panel_close();
    for (int i = 0; i < 60; ++i) {
        cyc_run_frame();
        rewind_capture(31 + i);
    }
    ASSERT_NE(state_rig::hash_line(), saved);
    ASSERT_GT(rewind_count(), 0u);
    ASSERT_TRUE(state_panel_open(0));
    EXPECT_EQ(state_panel.selected_slot, 2);
    state_slot_load();
    EXPECT_STREQ(state_panel.message, "State loaded");
    EXPECT_EQ(state_rig::hash_line(), saved);
    EXPECT_EQ(rewind_count(), 0u);
    EXPECT_FALSE(state_panel_is_open());

    for (int i = 0; i < 10; ++i) cyc_run_frame();
    const auto before = state_rig::hash_line();
    std::vector<u8> damaged = bytes;
    damaged[12] ^= 0x01;  // the program hash in the header
    write_bytes(slot, damaged);
    char expected[STATE_MESSAGE_SIZE] = {};
    ASSERT_FALSE(cyc_state_load(damaged.data(), damaged.size(), expected, sizeof expected));
    ASSERT_NE(expected[0], 0);
    state_slot_load();
    EXPECT_STREQ(state_panel.message, expected);
    EXPECT_EQ(state_rig::hash_line(), before);
    cyc_run_frame();
    EXPECT_NE(state_rig::hash_line(), before);
}

TEST_F(StateSlots, OnlyWholeRegularFilesUpToTheLimitAreLoaded) {
    ScratchDir dir;
    const std::string base = dir.file("game.cycstate");
    const std::string slot = dir.file("game.slot01.cycstate");
    enum Kind { SPARSE, NONE, FOLDER, FIFO };
    struct Case {
        const char* name;
        Kind kind;
        u64 size;
        bool listed;
        u64 loaded;  // 0: refused
    };
    const Case cases[] = {
        {"exactly 64 MiB", SPARSE, STATE_FILE_LIMIT, true, STATE_FILE_LIMIT},
        {"one byte more", SPARSE, STATE_FILE_LIMIT + 1, true, 0},
        {"empty", SPARSE, 0, true, 0},
        {"missing", NONE, 0, false, 0},
        {"a folder", FOLDER, 0, false, 0},
        {"a FIFO", FIFO, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(slot);
        if (c.kind == SPARSE) {
            std::ofstream(slot, std::ios::binary).flush();
            ASSERT_EQ(truncate(slot.c_str(), static_cast<off_t>(c.size)), 0);
        } else if (c.kind == FOLDER) {
            std::filesystem::create_directory(slot);
        } else if (c.kind == FIFO) {
            ASSERT_EQ(mkfifo(slot.c_str(), 0600), 0);
        }
        state_fake::start(base.c_str());
        state_slot_refresh(0);
        EXPECT_EQ(state_slots[0].exists, c.listed);
        EXPECT_EQ(state_slots[0].time_text[0] != 0, c.listed);
        EXPECT_FALSE(state_slots[0].thumb.valid);
        state_slot_load();
        EXPECT_EQ(fake.loads, c.loaded ? 1 : 0);
        EXPECT_EQ(fake.loaded_size, c.loaded);
        EXPECT_STREQ(state_panel.message, c.loaded ? "State loaded" : "No readable state in this slot");
    }
    std::filesystem::remove_all(slot);
}

// Opening the browser reads every slot on the thread that opens it (the
// frame loop), before it returns: the bytes are counted in this thread, and
// each slot shows its file and picture at once. A slot's state is read only
// where a picture may belong to it.
TEST_F(StateSlots, TheBrowserReadsEverySlotOnItsOwnThreadAtOnce) {
    ScratchDir dir;
    const std::string base = dir.file("game.cycstate");
    state_fake::start(base.c_str());
    constexpr u64 kLarge = 4u << 20;
    int pictured = 0;
    for (int i = 0; i < STATE_SLOT_COUNT; ++i) {
        const std::string slot = state_slot_path(i);
        write_bytes(slot, {static_cast<u8>(i + 1)});
        ASSERT_EQ(truncate(slot.c_str(), static_cast<off_t>(kLarge)), 0);
        if (i % 3 != 0) continue;
        std::vector<u8> whole(kLarge, 0);
        whole[0] = static_cast<u8>(i + 1);
        write_bytes(slot + ".thumb", thumb_file(whole, STATE_THUMB_FILE_SIZE, 0xFF000000u | static_cast<u32>(i)));
        ++pictured;
    }
    const u64 here = state_bytes_read_here(), everywhere = state_bytes_read();
    ASSERT_TRUE(state_panel_open(0));
    const u64 expected = pictured * (kLarge + STATE_THUMB_FILE_SIZE);
    EXPECT_EQ(state_bytes_read_here() - here, expected) << "slot files were read on another thread";
    EXPECT_EQ(state_bytes_read() - everywhere, expected);
    for (int i = 0; i < STATE_SLOT_COUNT; ++i) {
        EXPECT_TRUE(state_slots[i].exists) << i;
        EXPECT_EQ(state_slots[i].thumb.valid, i % 3 == 0) << i;
        if (state_slots[i].thumb.valid) {
            EXPECT_EQ(state_slots[i].thumb.pixels[0], 0xFF000000u | i) << i;
        }
    }
    // A file changed behind the browser shows when its slot is read again.
    std::filesystem::remove(state_slot_path(0));
    state_slot_refresh(0);
    EXPECT_FALSE(state_slots[0].exists);
    EXPECT_FALSE(state_slots[0].thumb.valid);
}

TEST_F(StateSlots, APictureIsShownOnlyForTheStateItWasSavedWith) {
    ScratchDir dir;
    const std::string base = dir.file("game.cycstate");
    const std::string slot = dir.file("game.slot01.cycstate");
    const std::vector<u8> state = {'C', 'Y', 'C', 1, 2, 3};
    write_bytes(slot, state);
    struct Case {
        const char* name;
        std::vector<u8> thumb;
        bool shown;
    };
    std::vector<u8> wrong_digest = thumb_file(state, STATE_THUMB_FILE_SIZE, 0xFF0000FF);
    wrong_digest[19] ^= 0x80;
    const Case cases[] = {
        {"matching", thumb_file(state, STATE_THUMB_FILE_SIZE, 0xFF0000FF), true},
        {"one byte short", thumb_file(state, STATE_THUMB_FILE_SIZE - 1, 0xFF0000FF), false},
        {"one byte long", thumb_file(state, STATE_THUMB_FILE_SIZE + 1, 0xFF0000FF), false},
        {"another state's digest", wrong_digest, false},
    };
    state_fake::start(base.c_str());
    for (const Case& c : cases) {
        write_bytes(slot + ".thumb", c.thumb);
        state_slot_refresh(0);
        EXPECT_TRUE(state_slots[0].exists) << c.name;
        EXPECT_EQ(state_slots[0].thumb.valid, c.shown) << c.name;
        if (c.shown) {
            EXPECT_EQ(state_slots[0].thumb.pixels[20735], 0xFF0000FFu);
        }
    }

    // A save without a picture writes no ".thumb": the old one matches no more.
    fake.bytes = state;
    solid_thumbnail(0xFF102030);
    state_slot_save();
    ASSERT_TRUE(state_slots[0].thumb.valid);
    EXPECT_EQ(state_slots[0].thumb.pixels[0], 0xFF102030u);
    state_current_thumbnail.valid = 0;
    fake.bytes = {'C', 'Y', 'C', 9};
    state_slot_save();
    EXPECT_STREQ(state_panel.message, "State saved");
    EXPECT_EQ(read_bytes(slot), fake.bytes);
    EXPECT_TRUE(std::filesystem::exists(slot + ".thumb"));
    EXPECT_FALSE(state_slots[0].thumb.valid);
}

TEST_F(StateSlots, FailedSavesAndLoadsSayWhy) {
    ScratchDir dir;
    write_bytes(dir.file("blocker"), {1});
    const std::string good = dir.file("deep/er/game.cycstate");
    const std::string blocked = dir.file("blocker/game.cycstate");
    struct Case {
        const char* name;
        const std::string& base;
        void (*arrange)(StateServices&);
        u64 size;
        const char* save_message;
        const char* load_message;
        std::string said = "";  // on stderr: why the slot was not written
    };
    const char* UNAVAILABLE = "Save states are unavailable during online play";
    const std::string good_slot = dir.file("deep/er/game.slot01.cycstate");
    const std::string blocked_slot = dir.file("blocker/game.slot01.cycstate");
    const Case cases[] = {
        {"saved into new folders", good, [](StateServices&) {}, 64, "State saved", "State loaded"},
        {"a size-0 state", good, [](StateServices&) {}, 0, "Could not write this save slot",
         "No readable state in this slot", "cannot write save slot " + good_slot + ": the state is empty\n"},
        {"a state of exactly 64 MiB", good, [](StateServices&) {}, STATE_FILE_LIMIT, "State saved", "State loaded"},
        {"a state above 64 MiB", good, [](StateServices&) {}, STATE_FILE_LIMIT + 1, "Could not write this save slot",
         "No readable state in this slot",
         "cannot write save slot " + good_slot + ": the state is larger than 67108864 bytes\n"},
        {"a folder that is a file", blocked, [](StateServices&) {}, 64, "Could not write this save slot",
         "No readable state in this slot",
         "cannot write save slot " + blocked_slot + ": " + std::strerror(ENOTDIR) + "\n"},
        {"the save refuses", good, [](StateServices&) { fake.save_ok = false; }, 64, "save refused",
         "No readable state in this slot"},
        {"no save service", good, [](StateServices& s) { s.save_to_memory = nullptr; }, 64, UNAVAILABLE, UNAVAILABLE},
        {"no load service", good, [](StateServices& s) { s.load_from_memory = nullptr; }, 64, UNAVAILABLE, UNAVAILABLE},
        {"states unavailable", good, [](StateServices&) { fake.available = false; }, 64, UNAVAILABLE, UNAVAILABLE},
        {"no frame counter", good, [](StateServices& s) { s.frame_counter = nullptr; }, 64, "State saved",
         "State loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.file("deep"));
        state_fake::start(nullptr);
        StateServices s = state_fake::services(c.base.c_str());
        c.arrange(s);
        state_module_start(&s);
        fake.size = c.size;
        fake.frame = 12;
        const std::string frame = s.frame_counter ? "12" : "0";
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        state_slot_save();
        state_slot_load();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "[cyc states] f=" + frame + " " + c.save_message +
                                                              "\n[cyc states] f=" + frame + " " + c.load_message +
                                                              "\n");
        const bool written = std::string(c.save_message) == "State saved";
        EXPECT_EQ(std::filesystem::exists(dir.file("deep/er/game.slot01.cycstate")), written);
    }
    EXPECT_EQ(std::filesystem::status(dir.file("blocker")).type(), std::filesystem::file_type::regular);
}

// A save goes through the player's own link to its target, which keeps its
// permission bits, and the link stays; what is no file at the slot's name (a
// FIFO, a device) is never replaced: the save fails and it stays as it was.
TEST_F(StateSlots, SavesFollowThePlayersLinkAndNeverReplaceWhatIsNoFile) {
    ScratchDir dir;
    const std::string base = dir.file("game.cycstate");
    const std::string slot = dir.file("game.slot01.cycstate");
    ASSERT_EQ(mkdir(dir.file("kept").c_str(), 0700), 0);
    const std::string target = dir.file("kept/first.cycstate");
    enum Kind { OWN_LINK, FIFO, DEVICE };
    struct Case {
        const char* name;
        Kind kind;
        mode_t stays;  // S_IF... at the slot's name afterwards
        const char* message;
    };
    const Case cases[] = {
        {"the player's own link", OWN_LINK, S_IFLNK, "State saved"},
        {"a FIFO", FIFO, S_IFIFO, "Could not write this save slot"},
        {"a device", DEVICE, S_IFCHR, "Could not write this save slot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(slot);
        if (c.kind == OWN_LINK) {
            write_bytes(target, {1, 2, 3});
            ASSERT_EQ(chmod(target.c_str(), 0640), 0);
            ASSERT_EQ(symlink("kept/first.cycstate", slot.c_str()), 0);
        } else if (c.kind == FIFO) {
            ASSERT_EQ(mkfifo(slot.c_str(), 0600), 0);
        } else if (mknod(slot.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
            std::printf("no device node can be made here (%s); that case is left out\n", std::strerror(errno));
            continue;
        }
        state_fake::start(base.c_str());
        fake.bytes = {'C', 'Y', 'C', 7};
        state_current_thumbnail.valid = 0;
        testing::internal::CaptureStderr();
        state_slot_save();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_STREQ(state_panel.message, c.message);
        EXPECT_EQ(said, c.kind == OWN_LINK ? "" : "cannot write save slot " + slot + ": not a regular file\n");
        struct stat st;
        ASSERT_EQ(lstat(slot.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.stays) << "replaced";
        if (c.kind == OWN_LINK) {
            EXPECT_EQ(read_bytes(target), fake.bytes);
            // A save state like every other: the writer's own file, 0600.
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
    }
    std::filesystem::remove(slot);
}

// The slots follow the link rule of every kept file. In a folder every user
// may write to, another user's link is followed neither to make the folders a
// save needs (shared/dl -> the owner's folder: no folder is made in it) nor to
// tell whether a slot is there and when it was saved (a link at a slot's name
// to the owner's file shows an empty slot).
TEST_F(StateSlots, AnotherUsersLinkIsNeitherMadeThroughNorListed) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    ScratchDir dir;
    const std::string shared = dir.file("shared"), mine = dir.file("mine");
    ASSERT_TRUE(kt::make_shared_folder(shared));
    ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
    const std::string secret = mine + "/secret.cycstate";
    write_bytes(secret, {'C', 'Y', 'C', 1});
    const std::string dl = shared + "/dl", slot_link = shared + "/game.slot01.cycstate";
    ASSERT_TRUE(kt::as_user(other, [&] {
        return symlink(mine.c_str(), dl.c_str()) == 0 && symlink(secret.c_str(), slot_link.c_str()) == 0;
    }));

    state_fake::start((dl + "/new/game.cycstate").c_str());
    fake.bytes = {'C', 'Y', 'C', 7};
    state_current_thumbnail.valid = 0;
    state_slot_save();
    EXPECT_STREQ(state_panel.message, "Could not write this save slot");
    EXPECT_FALSE(std::filesystem::exists(mine + "/new")) << "a folder was made through the other user's link";
    state_module_stop();

    state_fake::start((shared + "/game.cycstate").c_str());
    state_slot_refresh(0);
    EXPECT_EQ(state_slots[0].exists, 0) << "the other user's link was listed as a slot";
    EXPECT_STREQ(state_slots[0].time_text, "");
    EXPECT_EQ(read_bytes(secret), (std::vector<u8>{'C', 'Y', 'C', 1}));
}

// A save into a saves folder the player may not add to: the panel keeps its
// one line, and stderr says why, naming the folder; root, who may add to it,
// saves.
TEST_F(StateSlots, ASaveInAFolderThatTakesNoNewFileSaysWhyOnStderr) {
    kt::as_each_player(
        [](const kt::Player& player, const std::string& dir) {
            return kt::players_folder(player, dir + "/saves", 0555) ? std::string() : std::string("no folder");
        },
        [](const kt::Player& player, const std::string& dir) {
            const std::string saves = dir + "/saves", err = dir + "/err.txt";
            state_fake::start((saves + "/game.cycstate").c_str());
            fake.bytes = {'C', 'Y', 'C', 5};
            state_current_thumbnail.valid = 0;
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int was = dup(2);
            if (e < 0 || was < 0) return std::string("cannot set up");
            std::fflush(nullptr);
            dup2(e, 2);
            state_slot_save();
            std::fflush(nullptr);
            dup2(was, 2);
            close(e);
            const std::string said = kt::read_text(err), message = state_panel.message;
            state_module_stop();
            if (player.kind == kt::PlayerKind::Root)
                return message == "State saved" ? std::string() : "root's save: " + message + ", " + said;
            const std::string line = "cannot write save slot " + saves + "/game.slot01.cycstate: " + saves + ": " +
                                     std::strerror(EACCES) + "\n";
            if (message != "Could not write this save slot") return "the panel says " + message;
            return said == line ? std::string() : "said: " + said;
        });
}

// A save into a folder that is not there yet makes it, as before.
TEST_F(StateSlots, ASaveMakesTheFoldersItNeeds) {
    ScratchDir dir;
    state_fake::start(dir.file("states/game/quick.cycstate").c_str());
    fake.bytes = {'C', 'Y', 'C', 3};
    state_current_thumbnail.valid = 0;
    state_slot_save();
    EXPECT_STREQ(state_panel.message, "State saved");
    EXPECT_EQ(read_bytes(dir.file("states/game/quick.slot01.cycstate")), fake.bytes);
}

// A write that fails halfway (the file size limit here, which binds root too)
// keeps the old slot and leaves no temporary file beside it.
TEST_F(StateSlots, AFailedWriteKeepsTheOldSlot) {
    ScratchDir dir;
    const std::string base = dir.file("game.cycstate");
    state_fake::start(base.c_str());
    fake.bytes = std::vector<u8>(100, 0xAB);
    state_slot_save();
    ASSERT_STREQ(state_panel.message, "State saved");

    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    struct rlimit small = old_limit;
    small.rlim_cur = 1000;
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    fake.bytes = std::vector<u8>(4096, 0xCD);
    testing::internal::CaptureStderr();
    state_slot_save();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);

    EXPECT_STREQ(state_panel.message, "Could not write this save slot");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot write save slot " + dir.file("game.slot01.cycstate") + ": " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(read_bytes(dir.file("game.slot01.cycstate")), std::vector<u8>(100, 0xAB));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"game.slot01.cycstate"}));
}

}  // namespace
