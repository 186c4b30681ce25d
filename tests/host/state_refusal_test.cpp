// Every refusal of the save-state loader, each with its exact message, and the
// machine exactly as it was after each one: the framing (short header, magic,
// version, identity, truncation, trailing bytes), the section sizes, the
// version rules of TIME, ZAPP and REGN, and the records' own offsets and
// positions (slots, bank offsets, clock and picture positions, table indices).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/event_ring.h"
#include "core/hw.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/run_loop.h"
#include "core/zapper.h"
#include "host/state.h"
#include "tests/host/host_rig.h"
#include "tests/host/state_rig.h"

namespace {

using state_rig::Parsed;
using state_rig::tag;

// Messages shared by many cases. They are compared as whole strings, so changing the loader's
// wording means changing it here too.
constexpr const char* SECTIONS = "save state sections do not match this machine";
constexpr const char* TIME_MSG = "invalid CPU budget enhancement state";
constexpr const char* ZAPP_MSG = "invalid Zapper state";
constexpr const char* REGION = "save state has incompatible region or invalid clock phase";

// A cartridge that loops forever; with chr_8k = 0 its pattern memory is RAM.
void load_looping(int board, int chr_8k, bool pal = false) {
    kt::InesSpec spec;
    spec.board = board;
    spec.chr_8k = chr_8k;
    ASSERT_TRUE(state_rig::load_image(host_rig::looping_image(spec), pal));
    // A few frames carry the machine past power-on, so the states compared later hold values of a
    // running program.
    for (int f = 0; f < 3; ++f) cyc_run_frame();
}

// Loads `bad` and expects the refusal `message` with the machine untouched.
void expect_refused(const std::vector<u8>& bad, const std::string& message) {
    // Everything is recorded before the load: the saved bytes, the hash line and the processor
    // record. All three must come out the same afterwards.
    std::vector<u8> before = state_rig::save();
    auto line = state_rig::hash_line();
    CpuState cpu = cyc_cpu;
    char msg[200] = "";
    EXPECT_FALSE(cyc_state_load(bad.data(), bad.size(), msg, sizeof msg));
    EXPECT_EQ(std::string(msg), message);
    EXPECT_EQ(std::memcmp(&cpu, &cyc_cpu, sizeof cpu), 0);
    EXPECT_EQ(state_rig::hash_line(), line);
    // Saving again and comparing every byte catches a loader that copies some sections before it
    // finds the bad one.
    EXPECT_EQ(state_rig::save(), before) << "the refused load changed the machine";
}

template <typename T>
void put(std::vector<u8>& bytes, size_t offset, T value) {
    // memcpy allows any offset, aligned or not. T is named by the caller and sets how many bytes
    // change, so it must match the field's width; the range is not checked.
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// One way to spoil a good state, with the message it must give. The name becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct EditCase {
    const char* name;
    std::function<void(Parsed&)> edit;
    const char* message;
};

// Taking the tag as char[5] makes a tag of the wrong length fail to compile, which is why short
// names are padded with spaces, as in "HW  ".
void section_edit(Parsed& p, const char (&t)[5], const std::function<void(std::vector<u8>&)>& f) {
    state_rig::Section* s = state_rig::find(p, tag(t));
    // The assertion leaves only this helper, so with a missing section the edit is skipped and the
    // test goes on with an unedited state.
    ASSERT_NE(s, nullptr) << t;
    f(s->data);
}

const std::vector<EditCase>& edit_cases() {
    // Built on the first call, so the list is ready whenever test registration asks for its size,
    // and the references handed out stay valid for the whole run.
    static const std::vector<EditCase> cases = {
        {"MagicChanged", [](Parsed& p) { p.header[0] = 'X'; }, "not a save state"},
        {"VersionZero", [](Parsed& p) { state_rig::set_u32(p.header, 8, 0); }, "save state of another version"},
        {"VersionFive", [](Parsed& p) { state_rig::set_u32(p.header, 8, 5); }, "save state of another version"},
        {"OtherPrgHash", [](Parsed& p) { p.header[12] ^= 1; }, "save state of another program"},
        {"OtherBuildConstant", [](Parsed& p) { p.header[16] ^= 1; }, "save state of another program"},
        {"OtherNameCrc", [](Parsed& p) { p.header[24] ^= 1; }, "save state of another program"},
        {"OtherLayout", [](Parsed& p) { p.header[20] ^= 1; }, "save state of another build"},
        {"NoSectionBeforeEnd", [](Parsed& p) { p.sections.clear(); }, SECTIONS},
        {"CpuMissing", [](Parsed& p) { state_rig::remove(p, tag("CPU ")); }, SECTIONS},
        {"CpuOneByteShort", [](Parsed& p) { section_edit(p, "CPU ", [](auto& d) { d.pop_back(); }); }, SECTIONS},
        {"HwOneByteLong", [](Parsed& p) { section_edit(p, "HW  ", [](auto& d) { d.push_back(0); }); }, SECTIONS},
        {"CartShort", [](Parsed& p) { section_edit(p, "CART", [](auto& d) { d.resize(d.size() - 8); }); }, SECTIONS},
        {"PpuMissing", [](Parsed& p) { state_rig::remove(p, tag("PPU ")); }, SECTIONS},
        {"PiciShort", [](Parsed& p) { section_edit(p, "PICI", [](auto& d) { d.resize(100); }); }, SECTIONS},
        {"PiclMissing", [](Parsed& p) { state_rig::remove(p, tag("PICL")); }, SECTIONS},
        {"PicbLong", [](Parsed& p) { section_edit(p, "PICB", [](auto& d) { d.push_back(0); }); }, SECTIONS},
        {"ApuShort", [](Parsed& p) { section_edit(p, "APU ", [](auto& d) { d.pop_back(); }); }, SECTIONS},
        {"TraceShort", [](Parsed& p) { section_edit(p, "TRAC", [](auto& d) { d.pop_back(); }); }, SECTIONS},
        {"ChrRamOnAChrRomCartridge",
         [](Parsed& p) {
             // 8192 bytes is the right length for a cartridge with pattern RAM, so the section is
             // refused for being there and not for its size.
             p.sections.push_back({tag("CHRR"), std::vector<u8>(8192, 0)});
         },
         SECTIONS},
        {"TimeMissingInVersion2", [](Parsed& p) { state_rig::remove(p, tag("TIME")); }, TIME_MSG},
        {"TimePresentInVersion1", [](Parsed& p) { state_rig::set_u32(p.header, 8, 1); }, TIME_MSG},
        {"TimeWrongLength", [](Parsed& p) { section_edit(p, "TIME", [](auto& d) { d.push_back(0); }); }, TIME_MSG},
        {"ExtraLinesOnNrom", [](Parsed& p) { section_edit(p, "TIME", [](auto& d) { put<u16>(d, 0, 5); }); }, TIME_MSG},
        {"ExtraLinesAbove262", [](Parsed& p) { section_edit(p, "TIME", [](auto& d) { put<u16>(d, 0, 263); }); },
         TIME_MSG},
        {"ActiveWithoutLine", [](Parsed& p) { section_edit(p, "TIME", [](auto& d) { d[4] = 1; }); }, TIME_MSG},
        {"LineWithoutActive", [](Parsed& p) { section_edit(p, "TIME", [](auto& d) { put<u16>(d, 2, 3); }); }, TIME_MSG},
        {"TimeReservedByte", [](Parsed& p) { section_edit(p, "TIME", [](auto& d) { d[7] = 1; }); }, TIME_MSG},
        {"ZapperMissingInVersion3", [](Parsed& p) { state_rig::set_u32(p.header, 8, 3); }, ZAPP_MSG},
        {"ZapperInVersion2",
         [](Parsed& p) {
             // The record would pass the field checks: no position is written as -1 in both
             // coordinates, and the port is 1. Only the version number, still 2, makes the section
             // wrong.
             std::vector<u8> z(24, 0);
             put<i16>(z, 16, -1);
             put<i16>(z, 18, -1);
             z[20] = 1;
             p.sections.insert(p.sections.begin() + 3, {tag("ZAPP"), z});
         },
         ZAPP_MSG},
        {"RegionInVersion2",
         [](Parsed& p) {
             // Region 0 agrees with the NTSC machine, so it is the presence of the section in a
             // version-2 state that is refused.
             p.sections.insert(p.sections.begin() + 3, {tag("REGN"), std::vector<u8>(8, 0)});
         },
         REGION},
        {"Version4OnNtsc",
         [](Parsed& p) {
             // Version and section agree with each other here; what fails is region 1 on a machine
             // running as NTSC.
             state_rig::set_u32(p.header, 8, 4);
             std::vector<u8> r(8, 0);
             r[0] = 1;
             p.sections.insert(p.sections.begin() + 3, {tag("REGN"), r});
         },
         REGION},
        {"MasterTickPastTheCycle", [](Parsed& p) { section_edit(p, "HW  ", [](auto& d) { d[0] = 13; }); }, REGION},
        {"AlignmentAbove3", [](Parsed& p) { section_edit(p, "HW  ", [](auto& d) { d[1] = 4; }); }, REGION},
        {"ScanlinePastTheFrame", [](Parsed& p) { section_edit(p, "PPU ", [](auto& d) { put<u16>(d, 0, 262); }); },
         REGION},
        {"DotPastTheLine", [](Parsed& p) { section_edit(p, "PPU ", [](auto& d) { put<u16>(d, 2, 341); }); }, REGION},
        {"ProcessorFlagNotABit",
         [](Parsed& p) { section_edit(p, "CPU ", [](auto& d) { d[offsetof(CpuState, c)] = 2; }); },
         "invalid processor state"},
        {"PrgSlotPastTheRom",
         [](Parsed& p) {
             // Each slot offset takes 4 bytes, so 4 * 7 reaches the eighth slot. The offset of 1
             // MB lies past this cartridge's ROM.
             section_edit(p, "CART", [](auto& d) { put<i32>(d, offsetof(CartState, prg_off) + 4 * 7, 0x100000); });
         },
         "invalid cartridge state"},
        {"PrgSlotNegativeRom",
         [](Parsed& p) {
             section_edit(p, "CART", [](auto& d) { put<i32>(d, offsetof(CartState, prg_off), 0x20000000); });
         },
         "invalid cartridge state"},
        {"PrgRamSlotPast128K",
         [](Parsed& p) {
             // 0x1F800 is 0x800 short of 128 KB (0x20000). The start alone is in range, and it is
             // the end of the slot that runs over.
             section_edit(p, "CART",
                          [](auto& d) { put<i32>(d, offsetof(CartState, prg_off), CART_SLOT_RAM | 0x1F800); });
         },
         "invalid cartridge state"},
        {"ChrSlotPastThePatternRom",
         [](Parsed& p) {
             // The second slot gets 0x2000, which is the full size of the single 8 KB pattern ROM
             // and so the first offset past its end.
             section_edit(p, "CART", [](auto& d) { put<u32>(d, offsetof(CartState, chr_off) + 4, 0x2000); });
         },
         "invalid cartridge state"},
        {"PrgRamBankOffsetWithoutRam",
         [](Parsed& p) {
             // The offset would suit a cartridge with 16 KB of program RAM, but this one has none
             // to bank.
             section_edit(p, "CART", [](auto& d) { put<u32>(d, offsetof(CartState, prg_ram_bank_offset), 0x2000); });
         },
         "invalid cartridge state"},
        {"OtherBoardNumber",
         [](Parsed& p) { section_edit(p, "CART", [](auto& d) { put<u16>(d, offsetof(CartState, board), 2); }); },
         "invalid cartridge state"},
        {"OtherPrgSize",
         [](Parsed& p) {
             // The record carries its own copy of the ROM size, and that copy must equal the size
             // of the loaded cartridge.
             section_edit(p, "CART", [](auto& d) { put<u32>(d, offsetof(CartState, prg_size), 1u << 30); });
         },
         "invalid cartridge state"},
        {"MirroringAbove3",
         [](Parsed& p) { section_edit(p, "CART", [](auto& d) { d[offsetof(CartState, mirroring)] = 4; }); },
         "invalid cartridge state"},
        {"SecondaryOamIndexPast32",
         [](Parsed& p) { section_edit(p, "PPU ", [](auto& d) { d[offsetof(PpuState, oam2_addr)] = 32; }); },
         "invalid picture processor state"},
        {"ColourPipelinePast63",
         [](Parsed& p) { section_edit(p, "PPU ", [](auto& d) { d[offsetof(PpuState, color) + 3] = 64; }); },
         "invalid picture processor state"},
        {"PictureEntryPast511", [](Parsed& p) { section_edit(p, "PICI", [](auto& d) { put<u16>(d, 1000, 512); }); },
         "invalid picture processor state"},
        {"DutyPositionPast7",
         [](Parsed& p) {
             section_edit(p, "APU ", [](auto& d) {
                 // Adding sizeof(ApuPulse) moves on to the second pulse channel. The duty position
                 // counts 0 to 7, so 8 is the first bad value.
                 d[offsetof(ApuState, pulse) + sizeof(ApuPulse) + offsetof(ApuPulse, duty_pos)] = 8;
             });
         },
         "invalid sound processor state"},
        {"TriangleStepPast31",
         [](Parsed& p) {
             // The triangle's sequence has 32 steps, numbered 0 to 31.
             section_edit(p, "APU ",
                          [](auto& d) { d[offsetof(ApuState, triangle) + offsetof(ApuTriangle, step)] = 32; });
         },
         "invalid sound processor state"},
        {"DiskSectionOnACartridge",
         [](Parsed& p) {
             // The section alone decides this message; the rest of the state is still a good one
             // for the loaded cartridge.
             p.sections.push_back({tag("FDSH"), std::vector<u8>(80, 0)});
         },
         "save state of a disk program"},
        {"HostSectionWithoutProvider",
         [](Parsed& p) {
             // No host provider is registered in these tests, so there is nothing that could take
             // the section in.
             p.sections.push_back({tag("HOST"), std::vector<u8>(40, 0)});
         },
         "save state's host section does not match this host"},
    };
    return cases;
}

// The parameter is an index into edit_cases() and not the case itself.
class StateRefusal : public ::testing::TestWithParam<size_t> {};

TEST_P(StateRefusal, RefusedWithItsMessageAndNothingChanged) {
    const EditCase& c = edit_cases()[GetParam()];
    // The cases count on this base: board 0 on NTSC with pattern ROM. Extra lines, pattern RAM or
    // a region section would be judged differently on another machine.
    load_looping(0, 1);
    Parsed p = state_rig::parse(state_rig::save());
    c.edit(p);
    expect_refused(state_rig::build(p), c.message);
}

// The range follows the size of the list, so a new entry in edit_cases() is run without a change
// here.
INSTANTIATE_TEST_SUITE_P(Edits, StateRefusal, ::testing::Range<size_t>(0, edit_cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(edit_cases()[info.param].name);
                         });

TEST(StateFraming, ShortHeaderTrailingByteAndTruncation) {
    load_looping(0, 1);
    std::vector<u8> good = state_rig::save();
    // The header is 32 bytes, so 31 is the longest input that still cannot hold one.
    expect_refused(std::vector<u8>(good.begin(), good.begin() + 31), "not a save state");
    // With no bytes at all the pointer may be null, so the size has to be looked at before the
    // magic.
    expect_refused({}, "not a save state");
    std::vector<u8> longer = good;
    longer.push_back(0);
    expect_refused(longer, "trailing bytes after the save state");
    expect_refused(std::vector<u8>(good.begin(), good.end() - 1), "truncated save state");
    // Without its "END " head the walk runs out of bytes.
    expect_refused(std::vector<u8>(good.begin(), good.end() - 8), "truncated save state");
    // A section head claiming more bytes than follow.
    std::vector<u8> too_long = good;
    // The first section head follows the 32-byte header: four bytes of tag, then the length at 36.
    // Added to the data's start at 40, this length would wrap in 32 bits to 24, so it has to be
    // compared with the bytes that remain.
    state_rig::set_u32(too_long, 32 + 4, 0xFFFFFFF0u);
    expect_refused(too_long, "truncated save state");
}

TEST(StateFraming, TwoHundredFiftySixSectionsWithoutEndAreTruncated) {
    load_looping(0, 1);
    Parsed p = state_rig::parse(state_rig::save());
    // The copy is padded with empty sections under a tag the loader does not know. With 256 of
    // them the end marker comes one place too late.
    Parsed many = p;
    while (many.sections.size() < 256) many.sections.push_back({tag("JUNK"), {}});
    expect_refused(state_rig::build(many), "truncated save state");
    // 255 indexed sections and the end marker are fine as framing.
    many.sections.resize(255);
    std::vector<u8> ok = state_rig::build(many);
    char msg[200] = "";
    // The load succeeds with the padding still in the state, so unknown tags are skipped and not
    // refused.
    EXPECT_TRUE(cyc_state_load(ok.data(), ok.size(), msg, sizeof msg)) << msg;
}

TEST(StateChrRam, MissingOrWrongSizedChrRamIsRefused) {
    load_looping(0, 0);
    Parsed p = state_rig::parse(state_rig::save());
    ASSERT_NE(state_rig::find(p, tag("CHRR")), nullptr);
    EXPECT_EQ(state_rig::find(p, tag("CHRR"))->data.size(), 8192u);
    // Each edit works on its own copy, so the second case starts from a complete state again.
    Parsed missing = p;
    state_rig::remove(missing, tag("CHRR"));
    expect_refused(state_rig::build(missing), SECTIONS);
    Parsed shorter = p;
    state_rig::find(shorter, tag("CHRR"))->data.pop_back();
    expect_refused(state_rig::build(shorter), SECTIONS);
}

TEST(StateChrRam, PatternRamTravelsWithTheState) {
    load_looping(0, 0);
    u32 size = 0;
    u8* chr = cyc_chr_ram(&size);
    ASSERT_NE(chr, nullptr);
    // Written straight into pattern RAM, then zeroed after the save, so the value can only return
    // from the state. The pointer taken before the load is used again after it: the bytes are
    // copied into the same memory.
    chr[100] = 0x5A;
    std::vector<u8> state = state_rig::save();
    chr[100] = 0;
    char msg[200] = "";
    ASSERT_TRUE(cyc_state_load(state.data(), state.size(), msg, sizeof msg)) << msg;
    EXPECT_EQ(chr[100], 0x5A);
}

TEST(StateVersions, LightGunMakesVersion3AndItsSectionIsRequired) {
    load_looping(0, 1);
    Parsed plain = state_rig::parse(state_rig::save());
    // The version follows from what the state holds. Without a light gun on an NTSC machine it is
    // 2, and neither optional section is written.
    EXPECT_EQ(plain.header[8], 2);
    EXPECT_EQ(state_rig::find(plain, tag("ZAPP")), nullptr);
    EXPECT_EQ(state_rig::find(plain, tag("REGN")), nullptr);

    ASSERT_TRUE(cyc_zapper_set_port(2));
    Parsed gun = state_rig::parse(state_rig::save());
    EXPECT_EQ(gun.header[8], 3);
    ASSERT_NE(state_rig::find(gun, tag("ZAPP")), nullptr);

    // Each case breaks one rule of the 24-byte record: two 64-bit times at 0 and 8, x at 16, y at
    // 18, port at 20, trigger at 21 and a reserved byte at 23. Where x is the bad one, y is given
    // a good value and the other way round; -1 is valid only in both together.
    struct ZCase {
        const char* name;
        std::function<void(std::vector<u8>&)> edit;
    };
    // clang-format off
    const ZCase cases[] = {
        {"port 3", [](auto& z) { z[20] = 3; }},
        {"port 0", [](auto& z) { z[20] = 0; }},
        {"trigger 2", [](auto& z) { z[21] = 2; }},
        {"x 256", [](auto& z) { put<i16>(z, 16, 256); put<i16>(z, 18, 10); }},
        {"y 240", [](auto& z) { put<i16>(z, 16, 10); put<i16>(z, 18, 240); }},
        {"x -1 alone", [](auto& z) { put<i16>(z, 16, -1); put<i16>(z, 18, 10); }},
        {"reserved", [](auto& z) { z[23] = 1; }},
        {"light too far ahead", [](auto& z) { put<u64>(z, 0, 10); put<u64>(z, 8, 10 + 6821); }},
        {"short", [](auto& z) { z.pop_back(); }},
    };
    // clang-format on
    for (const ZCase& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p = gun;
        c.edit(state_rig::find(p, tag("ZAPP"))->data);
        expect_refused(state_rig::build(p), ZAPP_MSG);
    }
    // The header still says version 3 here, and that version cannot do without the section.
    Parsed removed = gun;
    state_rig::remove(removed, tag("ZAPP"));
    expect_refused(state_rig::build(removed), ZAPP_MSG);

    // Light up to 6,820 dots ahead is fine.
    Parsed near = gun;
    put<u64>(state_rig::find(near, tag("ZAPP"))->data, 0, 10);
    // The last distance allowed; the case above, one dot further, is refused.
    put<u64>(state_rig::find(near, tag("ZAPP"))->data, 8, 10 + 6820);
    std::vector<u8> ok = state_rig::build(near);
    char msg[200] = "";
    EXPECT_TRUE(cyc_state_load(ok.data(), ok.size(), msg, sizeof msg)) << msg;

    // A version-2 state loads the light gun as detached.
    std::vector<u8> v2 = state_rig::build(plain);
    ASSERT_TRUE(cyc_state_load(v2.data(), v2.size(), msg, sizeof msg)) << msg;
    // The gun was in use until this load. A state without its section detaches it instead of
    // leaving the current one in place.
    EXPECT_EQ(cyc_zapper.port, 0);
    EXPECT_EQ(cyc_zapper.x, -1);
    EXPECT_EQ(cyc_zapper.y, -1);
}

TEST(StateVersions, Version1WithoutTimeLoadsWithNoExtraLines) {
    load_looping(0, 1);
    Parsed p = state_rig::parse(state_rig::save());
    // Both changes are needed together: version 1 with a TIME section and version 2 without one
    // are each refused among the edit cases.
    state_rig::remove(p, tag("TIME"));
    state_rig::set_u32(p.header, 8, 1);
    std::vector<u8> v1 = state_rig::build(p);
    char msg[200] = "";
    EXPECT_TRUE(cyc_state_load(v1.data(), v1.size(), msg, sizeof msg)) << msg;
    EXPECT_EQ(cyc_timing.extra_scanlines, 0);
}

TEST(StateVersions, RegionMustMatchTheRunningMachine) {
    load_looping(0, 1, true);
    std::vector<u8> pal = state_rig::save();
    Parsed pp = state_rig::parse(pal);
    // A PAL machine alone raises the version to 4, and the region section comes with it.
    EXPECT_EQ(pp.header[8], 4);
    ASSERT_NE(state_rig::find(pp, tag("REGN")), nullptr);

    // PAL clock positions: tick up to 16, scanline up to 311.
    struct RCase {
        const char* name;
        std::function<void(Parsed&)> edit;
    };
    // Clock limits depend on the region. NTSC refuses tick 13 and scanline 262 in the edit cases,
    // while here the first bad values are 17 and 312. The last two cases break the pairing of
    // version 4 with its section from either side.
    const RCase cases[] = {
        {"phase 5", [](Parsed& p) { state_rig::find(p, tag("REGN"))->data[1] = 5; }},
        {"reserved", [](Parsed& p) { state_rig::find(p, tag("REGN"))->data[7] = 1; }},
        {"region NTSC", [](Parsed& p) { state_rig::find(p, tag("REGN"))->data[0] = 0; }},
        {"tick 17", [](Parsed& p) { state_rig::find(p, tag("HW  "))->data[0] = 17; }},
        {"scanline 312", [](Parsed& p) { put<u16>(state_rig::find(p, tag("PPU "))->data, 0, 312); }},
        {"no REGN", [](Parsed& p) { state_rig::remove(p, tag("REGN")); }},
        {"version 2", [](Parsed& p) { state_rig::set_u32(p.header, 8, 2); }},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p = pp;
        c.edit(p);
        expect_refused(state_rig::build(p), REGION);
    }

    // The same cartridge is loaded again with only the region changed, and the mismatch is tried
    // in both directions.
    load_looping(0, 1, false);
    std::vector<u8> ntsc = state_rig::save();
    expect_refused(pal, REGION);
    load_looping(0, 1, true);
    expect_refused(ntsc, REGION);
}

TEST(StateVersions, ExtraScanlinesAreAllowedOnMmc1) {
    load_looping(1, 0);
    // The NROM cartridge of the edit cases refuses extra lines in its state; board 1 takes them.
    ASSERT_TRUE(cyc_set_extra_scanlines(20));
    std::vector<u8> state = state_rig::save();
    // Set back to 0 so that the 20 read at the end can only come from the loaded state.
    ASSERT_TRUE(cyc_set_extra_scanlines(0));
    char msg[200] = "";
    ASSERT_TRUE(cyc_state_load(state.data(), state.size(), msg, sizeof msg)) << msg;
    EXPECT_EQ(cyc_extra_scanlines(), 20);
}

TEST(StateFiles, MissingEmptyAndUnwritableFiles) {
    host_rig::ScratchDir dir;
    load_looping(0, 1);
    char msg[200] = "";
    EXPECT_FALSE(cyc_state_load_file(dir.file("none").c_str(), msg, sizeof msg));
    EXPECT_STREQ(msg, "no save state there");
    host_rig::write_bytes(dir.file("empty"), {});
    EXPECT_FALSE(cyc_state_load_file(dir.file("empty").c_str(), msg, sizeof msg));
    // An empty file gets a message of its own and does not reach the loader's "not a save state".
    EXPECT_STREQ(msg, "cannot read the save state file: it is empty");
    // The parent folders do not exist and are not created; the message ends with the system's own
    // text for the error.
    EXPECT_FALSE(cyc_state_save_file(dir.file("no/such/folder/s").c_str(), msg, sizeof msg));
    EXPECT_STREQ(msg, "cannot write the save state file: No such file or directory");
    // A null message buffer suppresses the message.
    EXPECT_FALSE(cyc_state_load_file(dir.file("none").c_str(), nullptr, 0));
}

TEST(StateFiles, RefusedFileLeavesTheMachineAndFileAlone) {
    host_rig::ScratchDir dir;
    load_looping(0, 1);
    std::vector<u8> good = state_rig::save();
    // The same extra byte gives the same message as a load from memory, so a file goes through the
    // same checks.
    good.push_back(1);
    host_rig::write_bytes(dir.file("bad"), good);
    std::vector<u8> before = state_rig::save();
    char msg[200] = "";
    EXPECT_FALSE(cyc_state_load_file(dir.file("bad").c_str(), msg, sizeof msg));
    EXPECT_STREQ(msg, "trailing bytes after the save state");
    EXPECT_EQ(state_rig::save(), before);
}

}  // namespace

namespace {

CycEvent last_event() {
    CycEvent e{};
    // The newest event has the highest index. If the lookup fails, the test is marked as failed
    // and the zeroed event is still returned.
    EXPECT_TRUE(cyc_event_get(cyc_event_count() - 1, &e));
    return e;
}

TEST(StateEvents, SaveLoadAndRefusalAreRecordedAndLoadsCounted) {
    load_looping(0, 1);
    // 77 fits in one byte, so the test can look for it in the single header byte at offset 28.
    cyc_event_ring.frame = 77;
    std::vector<u8> state = state_rig::save();
    // Read straight after the save, because each later save or load adds an event of its own and
    // this one would no longer be the last.
    CycEvent saved = last_event();
    EXPECT_EQ(saved.kind, CYC_EV_STATE);
    // Field a tells the outcomes apart: 0 for a save, 1 for a load, 2 for a refusal. Field b holds
    // the frame and extra the length of the state in bytes.
    EXPECT_EQ(saved.a, 0);
    EXPECT_EQ(saved.b, 77u);
    EXPECT_EQ(saved.extra, state.size());
    EXPECT_EQ(state[28], 77) << "the header carries the ring's frame";

    // Moved away from 77 so that its return after the load proves it came from the header.
    cyc_event_ring.frame = 90;
    u64 loads = cyc_state_load_count;
    char msg[200] = "";
    ASSERT_TRUE(cyc_state_load(state.data(), state.size(), msg, sizeof msg)) << msg;
    EXPECT_EQ(cyc_state_load_count, loads + 1);
    EXPECT_EQ(cyc_event_ring.frame, 77u) << "the frame number comes back from the header";
    CycEvent loaded = last_event();
    EXPECT_EQ(loaded.kind, CYC_EV_STATE);
    EXPECT_EQ(loaded.a, 1);
    EXPECT_EQ(loaded.extra, state.size());

    state.push_back(0);
    EXPECT_FALSE(cyc_state_load(state.data(), state.size(), msg, sizeof msg));
    // A refused load is recorded as an event but does not raise the count, so the count tells how
    // often the machine was really replaced.
    EXPECT_EQ(cyc_state_load_count, loads + 1);
    CycEvent refused = last_event();
    EXPECT_EQ(refused.kind, CYC_EV_STATE);
    EXPECT_EQ(refused.a, 2);
}

}  // namespace
