// RAM views over view tables of the tests' own: which views setup accepts, lookup
// with validation and its guards, the write watch that makes a view unknown again,
// the view list, and a view translated by hand that must leave the machine exactly
// as the interpreter does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/bus.h"
#include "core/hw.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/native_gen.h"
#include "core/ram_views.h"
#include "core/run_loop.h"
#include "tests/core/hand_block.h"
#include "tests/support/testing.h"

namespace {

// The RAM routine, as the cartridge copies it to $0300, counting at $0400, and
// its view function translated by hand.
using Routine = hand_block::CountingLoop<0x0300, 0x0400>;
const auto& kRoutine = Routine::bytes;
constexpr auto view_0300 = Routine::block;

void no_code() {}

const auto& kRoutineEntries = Routine::entries;
const RamViewCheck kRoutineCheck[] = {{0x0300, sizeof kRoutine}};

// Two compiled contents of the same four bytes, differing in the operand.
const u8 kFirst[] = {0xA9, 0x05, 0x85, 0x10};
const u8 kSecond[] = {0xA9, 0x07, 0x85, 0x10};
const u16 kAt0300[] = {0x0300};
const u16 kAt0800[] = {0x0800};
const u16 kAt6000[] = {0x6000};
const RamViewCheck kCheck0300[] = {{0x0300, 4}};
// Covers $01FE-$0201, so it includes $01FF.
const RamViewCheck kCheckStackEnd[] = {{0x01FE, 4}};
const RamViewCheck kCheckEmpty[] = {{0x0300, 0}};
// Covers $07FE-$0801, two bytes beyond the end of internal RAM.
const RamViewCheck kCheckPastRam[] = {{0x07FE, 4}};
const u8 kFour[] = {0, 0, 0, 0};

GeneratedProgramInfo info;
GeneratedProgram program;

// Only pointers are chained here, program to info and info to the caller's array, so the array has
// to live as long as the program is in use. Starting from cyc_no_program leaves the views as the
// only thing this program adds.
void install(const RamView* views, u32 count) {
    info = {};
    info.view_count = count;
    info.views = views;
    program = cyc_no_program;
    program.info = &info;
    program.program_name = "views-test";
    native_install(&program);
}

std::vector<u8> g_image;

// The cartridge is loaded before the views are installed, because whether a view at $6000 is
// usable depends on the board. The disabled flag is cleared last, so a value set by another test
// cannot hide the views.
void power_on(const RamView* views, u32 count) {
    g_image = hand_block::ram_routine_image(Routine::bytes);
    ASSERT_TRUE(cart_load_image(g_image.data(), g_image.size()));
    install(views, count);
    cyc_power_on(0);
    cyc_exec_power_on();
    cyc_native_disabled = 0;
}

// One byte for each view in table order, unusable ones included, so an index here is the view's
// index in the table. With no views the save is not called at all.
std::vector<u8> states() {
    std::vector<u8> s(cyc_view_state_size());
    if (!s.empty()) cyc_view_state_save(s.data());
    return s;
}

std::string view_list() {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    cyc_view_list_write(f);
    // The stream's text and size are only dependable once it is closed, and the buffer then
    // belongs to the caller, who must free it.
    std::fclose(f);
    std::string s(text, size);
    std::free(text);
    return s;
}

class RamViews : public testing::Test {
protected:
    // Takes out the program and the view state, so the next test does not start with this test's
    // tables.
    void TearDown() override {
        native_install(nullptr);
        cyc_views_reset();
    }
};

TEST_F(RamViews, SetupRefusesViewsOutsideViewableRam) {
    struct Case {
        const char* what;
        RamView view;
        u8 state;
    };
    // A row's position is also its view's index, and the hashes run from 1 to 7 so that a line of
    // the view list can be tied to its row.
    const Case cases[] = {
        {"internal RAM", {no_code, kAt0300, kCheck0300, kFour, 1, 1, 1, 0}, VIEW_UNKNOWN},
        {"no check range", {no_code, kAt0300, nullptr, nullptr, 1, 0, 2, 0}, VIEW_UNKNOWN},
        {"check touching $01FF", {no_code, kAt0300, kCheckStackEnd, kFour, 1, 1, 3, 0}, VIEW_UNUSABLE},
        {"entry in a RAM mirror", {no_code, kAt0800, kCheck0300, kFour, 1, 1, 4, 0}, VIEW_UNUSABLE},
        {"work RAM on a board without it", {no_code, kAt6000, kCheck0300, kFour, 1, 1, 5, 0}, VIEW_UNUSABLE},
        {"empty check range", {no_code, kAt0300, kCheckEmpty, kFour, 1, 1, 6, 0}, VIEW_UNUSABLE},
        {"check running past $07FF", {no_code, kAt0300, kCheckPastRam, kFour, 1, 1, 7, 0}, VIEW_UNUSABLE},
    };
    std::vector<RamView> views;
    for (const Case& c : cases) views.push_back(c.view);
    power_on(views.data(), static_cast<u32>(views.size()));
    std::vector<u8> s = states();
    ASSERT_EQ(s.size(), views.size());
    u32 usable = 0;
    for (size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(s[i], cases[i].state) << cases[i].what;
        usable += cases[i].state == VIEW_UNKNOWN;
    }
    EXPECT_EQ(cyc_view_count(), usable);
    // Only usable views watch their bytes.
    EXPECT_TRUE(cyc_write_watch[0x300]);
    // Of the rows above, only the refused stack check covers $01FF, so a clear watch there shows
    // that refused views leave none behind.
    EXPECT_FALSE(cyc_write_watch[0x1FF]);
    // Refused views still appear in the list. This is row 2: hash 3, a single entry at $0300, four
    // bytes in one run.
    EXPECT_NE(view_list().find("view 2 00000003 0300-0300 1 4 1 unusable\n"), std::string::npos) << view_list();
}

TEST_F(RamViews, WithoutViewsNothingIsFoundAndTheListIsItsHeader) {
    power_on(nullptr, 0);
    // RAM holds bytes that a view could match, so the failed lookup comes from the empty table and
    // not from the contents.
    std::memcpy(cyc_hw.ram + 0x300, kFirst, sizeof kFirst);
    EXPECT_EQ(cyc_view_count(), 0u);
    EXPECT_EQ(cyc_view_state_size(), 0u);
    EXPECT_EQ(cyc_view_lookup(0x0300), -1);
    EXPECT_EQ(view_list(), "# RAM views: index hash first-last entries folded-bytes runs state\n");
}

// Two views entered at $0300, compiled for two contents of it. Each step stores a
// byte (or not) and looks up $0300.
TEST_F(RamViews, StoresMakeValidViewsUnknownAndLookupValidatesAgain) {
    const RamView views[] = {
        {no_code, kAt0300, kCheck0300, kFirst, 1, 1, 0x11, 0xA},
        {no_code, kAt0300, kCheck0300, kSecond, 1, 1, 0x22, 0xB},
    };
    power_on(views, 2);
    // A plain copy does not pass through the write watch. That does no harm here because no view
    // has a verdict yet; later changes must go through bus_write.
    std::memcpy(cyc_hw.ram + 0x300, kFirst, sizeof kFirst);
    struct Step {
        const char* what;
        i32 store_at;  // -1: no store
        u8 value;
        i32 found;
        u8 first_state, second_state;  // after the lookup
    };
    // Each step starts from the states the one before it left, so the order matters. Lookup stops
    // at the first match, which is why the second view stays unknown in the first step. $0B01 is
    // $0301 plus $0800, so the fourth step changes the operand: the first view is checked again
    // and fails, and the second matches. The fifth step shows that a changed byte makes an invalid
    // view unknown too, or the first view could not be found again.
    const Step steps[] = {
        {"first content validates the first view", -1, 0, 0, VIEW_VALID, VIEW_UNKNOWN},
        {"a valid view is found without checking", -1, 0, 0, VIEW_VALID, VIEW_UNKNOWN},
        {"storing the same byte changes nothing", 0x0301, 0x05, 0, VIEW_VALID, VIEW_UNKNOWN},
        {"a store through a mirror changes the operand", 0x0B01, 0x07, 1, VIEW_INVALID, VIEW_VALID},
        {"storing the first operand back", 0x0301, 0x05, 0, VIEW_VALID, VIEW_UNKNOWN},
        {"a byte neither view expects", 0x0302, 0x00, -1, VIEW_INVALID, VIEW_INVALID},
    };
    for (const Step& s : steps) {
        if (s.store_at >= 0) bus_write(static_cast<u16>(s.store_at), s.value);
        EXPECT_EQ(cyc_view_lookup(0x0300), s.found) << s.what;
        std::vector<u8> st = states();
        EXPECT_EQ(st[0], s.first_state) << s.what;
        EXPECT_EQ(st[1], s.second_state) << s.what;
    }
    // Steps four, five and six each cost one valid view its verdict. Storing the same byte does
    // not count, nor does an invalid view turning unknown.
    EXPECT_EQ(cyc_view_stats.invalidated, 3u);
    EXPECT_EQ(cyc_view_lookup(0x0301), -1);  // not an entry
    EXPECT_EQ(cyc_view_lookup(0x8000), -1);  // not RAM

    // A patched program keeps no internal-RAM views.
    bus_write(0x0302, 0x85);
    // The bytes are those of kFirst again, so the -1 can only come from this flag, and clearing it
    // finds view 0 at once.
    cyc_native_disabled = 1;
    EXPECT_EQ(cyc_view_lookup(0x0300), -1);
    cyc_native_disabled = 0;
    EXPECT_EQ(cyc_view_lookup(0x0300), 0);

    // A cleared state forgets every verdict; a loaded one cannot make a view unusable.
    cyc_view_state_clear();
    EXPECT_EQ(states(), (std::vector<u8>{VIEW_UNKNOWN, VIEW_UNKNOWN}));
    // Loading takes the second view as valid although $0300 still holds kFirst: verdicts are
    // restored without comparing bytes, so they belong with the RAM they were saved beside.
    const u8 saved[] = {VIEW_UNUSABLE, VIEW_VALID};
    cyc_view_state_load(saved);
    EXPECT_EQ(states(), (std::vector<u8>{VIEW_UNKNOWN, VIEW_VALID}));
}

// MMC1 with 8 KB of work RAM and CHR RAM: views may live at $6000, but run only
// while the board lets the processor read code there.
TEST_F(RamViews, WorkRamViewsNeedTheBoardToLetCodeRunThere) {
    kt::InesSpec spec;
    spec.board = 1;
    spec.chr_8k = 0;
    spec.byte8 = 1;
    g_image = kt::ines_header(spec);
    g_image.resize(g_image.size() + 32768, 0xEA);
    ASSERT_TRUE(cart_load_image(g_image.data(), g_image.size()));
    const RamViewCheck check[] = {{0x6000, 4}};
    const RamView views[] = {{no_code, kAt6000, check, kFirst, 1, 1, 0x60, 0}};
    install(views, 1);
    cyc_power_on(0);
    cyc_exec_power_on();
    ASSERT_EQ(cyc_view_count(), 1u);
    std::memcpy(cyc_cart.prg_ram, kFirst, sizeof kFirst);

    struct Case {
        const char* what;
        u8 prg, chr0, patched;
        i32 found;
    };
    // The first row validates the view and no row stores to RAM, so the -1 results show that the
    // board is asked even when the view is already valid. Bit 4 (0x10) of either register switches
    // the RAM off.
    const Case cases[] = {
        {"work RAM readable", 0x00, 0x00, 0, 0},
        {"a patched program keeps work-RAM views", 0x00, 0x00, 1, 0},
        {"RAM switched off by the PRG register", 0x10, 0x00, 0, -1},
        {"RAM switched off by the first CHR register", 0x00, 0x10, 0, -1},
    };
    const u8 prg = cyc_cart.prg, chr0 = cyc_cart.chr0;
    for (const Case& c : cases) {
        // Built from the saved registers each time, so a row does not inherit the bits of the row
        // before.
        cyc_cart.prg = static_cast<u8>(prg | c.prg);
        cyc_cart.chr0 = static_cast<u8>(chr0 | c.chr0);
        cyc_native_disabled = c.patched;
        EXPECT_EQ(cyc_view_lookup(0x6000), c.found) << c.what;
    }
    // The registers must be back before the store below, which has to reach the RAM.
    cyc_cart.prg = prg;
    cyc_cart.chr0 = chr0;
    cyc_native_disabled = 0;

    // A store into the checked work RAM reaches the watch through the board.
    ASSERT_EQ(cyc_view_lookup(0x6000), 0);
    // Changes the operand from 5 to 7. The store itself only makes the view unknown; the lookup
    // after it does the comparing and finds no match.
    bus_write(0x6001, 0x07);
    EXPECT_EQ(states(), (std::vector<u8>{VIEW_UNKNOWN}));
    EXPECT_EQ(cyc_view_lookup(0x6000), -1);
}

struct FrameLine {
    u64 state, hw;
    CpuSnapshot cpu;
    bool operator==(const FrameLine& o) const {
        return state == o.state && hw == o.hw && cpu.pc == o.cpu.pc && cpu.a == o.cpu.a && cpu.x == o.cpu.x &&
               cpu.y == o.cpu.y && cpu.s == o.cpu.s && cpu.status == o.cpu.status &&
               cpu.irq_pending == o.cpu.irq_pending;
    }
};

// Powers on afresh each time, so two runs differ only in their views. Recording every frame
// catches a difference that later frames might cover up.
std::vector<FrameLine> run(const RamView* views, u32 count, int frames) {
    power_on(views, count);
    std::vector<FrameLine> lines;
    for (int f = 0; f < frames; ++f) {
        cyc_run_frame();
        FrameLine l{cyc_state_hash(), cyc_hw_hash(), {}};
        cyc_cpu_snapshot(&l.cpu);
        lines.push_back(l);
    }
    return lines;
}

TEST_F(RamViews, ARoutineRunAsAViewMatchesTheInterpreterFrameByFrame) {
    const RamView views[] = {{view_0300, kRoutineEntries, kRoutineCheck, kRoutine, 7, 1, 0x300, 0x1}};
    // The counters add up across runs, so they are cleared before each one.
    cyc_exec_stats = {};
    std::vector<FrameLine> interp = run(nullptr, 0, 20);
    EXPECT_EQ(cyc_exec_stats.view_cycles, 0u);
    cyc_exec_stats = {};
    std::vector<FrameLine> viewed = run(views, 1, 20);
    // Without this the comparison could pass with the interpreter doing nearly all the work in
    // both runs.
    EXPECT_GT(cyc_exec_stats.view_cycles, cyc_exec_stats.interp_ram_cycles);
    // The program has no native code besides the view, so the two counts must agree.
    EXPECT_EQ(cyc_exec_stats.native_cycles, cyc_exec_stats.view_cycles);
    EXPECT_GT(cyc_view_stats.validated, 0u);
    EXPECT_TRUE(interp == viewed);
}

}  // namespace
