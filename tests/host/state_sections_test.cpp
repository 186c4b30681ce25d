// The named state sections and the host section: registration rules, how a
// registered section travels through a save state ("MOD " sections, the last
// of one name wins, absent ones reach check and load as null), the save that
// does not fit, refusals by a check, and the host section provider.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/state.h"
#include "host/state_sections.h"
#include "tests/host/host_rig.h"
#include "tests/host/state_rig.h"

namespace {

i32 save_none(u8*, u32) { return 0; }
bool load_any(const u8*, u32) { return true; }
bool load_other(const u8*, u32) { return true; }
bool check_no(const u8*, u32) { return false; }
bool check_yes(const u8*, u32) { return true; }

class StateSections : public ::testing::Test {
protected:
    void SetUp() override {
        cyc_state_sections_clear_for_test();
        cyc_state_set_host_section(nullptr);
        kt::InesSpec spec;
        ASSERT_TRUE(state_rig::load_image(host_rig::looping_image(spec)));
    }
    void TearDown() override {
        cyc_state_sections_clear_for_test();
        cyc_state_set_host_section(nullptr);
    }
};

TEST_F(StateSections, RegistrationRules) {
    EXPECT_FALSE(cyc_state_register_section(nullptr, save_none, load_any));
    EXPECT_FALSE(cyc_state_register_section("", save_none, load_any));
    EXPECT_FALSE(cyc_state_register_section("a", nullptr, load_any));
    EXPECT_FALSE(cyc_state_register_section("a", save_none, nullptr));
    std::string n63(63, 'n'), n64(64, 'n');
    EXPECT_TRUE(cyc_state_register_section(n63.c_str(), save_none, load_any));
    EXPECT_FALSE(cyc_state_register_section(n64.c_str(), save_none, load_any));
    EXPECT_EQ(cyc_state_section_count(), 1);
    EXPECT_STREQ(cyc_state_section_name(0), n63.c_str());
    EXPECT_EQ(cyc_state_section_name(1), nullptr);
    EXPECT_EQ(cyc_state_section_name(-1), nullptr);
    EXPECT_EQ(cyc_state_section_save_fn(5), nullptr);
    EXPECT_EQ(cyc_state_section_check_fn(5), nullptr);
    EXPECT_EQ(cyc_state_section_load_fn(nullptr), nullptr);
    EXPECT_EQ(cyc_state_section_load_fn("unknown"), nullptr);
    EXPECT_FALSE(cyc_state_section_set_check("unknown", check_yes));
    EXPECT_FALSE(cyc_state_section_set_check(nullptr, check_yes));
    EXPECT_FALSE(cyc_state_section_set_check(n63.c_str(), nullptr));
}

TEST_F(StateSections, SecondRegistrationKeepsOneRowAndItsCheck) {
    ASSERT_TRUE(cyc_state_register_section("x", save_none, load_any));
    ASSERT_TRUE(cyc_state_section_set_check("x", check_no));
    ASSERT_TRUE(cyc_state_register_section("x", save_none, load_other));
    EXPECT_EQ(cyc_state_section_count(), 1);
    EXPECT_EQ(cyc_state_section_load_fn("x"), &load_other);
    EXPECT_EQ(cyc_state_section_check_fn(0), &check_no);
}

TEST_F(StateSections, The33rdNameIsRefused) {
    for (int i = 0; i < 32; ++i) {
        std::string name = "s" + std::to_string(i);
        ASSERT_TRUE(cyc_state_register_section(name.c_str(), save_none, load_any));
    }
    EXPECT_FALSE(cyc_state_register_section("s32", save_none, load_any));
    EXPECT_TRUE(cyc_state_register_section("s7", save_none, load_other));
    EXPECT_EQ(cyc_state_section_count(), 32);
}

// A section whose payload is a counter; the load records what it received.
u8 payload_value;
std::vector<u8> received;
bool received_null;
int load_calls;
int check_calls;

i32 save_counter(u8* buf, u32 cap) {
    EXPECT_EQ(cap, 1048576u);
    buf[0] = payload_value;
    buf[1] = 0xAB;
    return 2;
}
bool load_record(const u8* data, u32 length) {
    ++load_calls;
    received_null = data == nullptr && length == 0;
    received.assign(data, data + length);
    return true;
}
bool check_record(const u8* data, u32 length) {
    ++check_calls;
    return data == nullptr || length == 2;
}

TEST_F(StateSections, SectionTravelsAsModWithItsNameField) {
    std::string name(63, 'q');
    ASSERT_TRUE(cyc_state_register_section(name.c_str(), save_counter, load_record));
    payload_value = 5;
    std::vector<u8> state = state_rig::save();
    state_rig::Parsed p = state_rig::parse(state);
    state_rig::Section* mod = state_rig::find(p, state_rig::tag("MOD "));
    ASSERT_NE(mod, nullptr);
    ASSERT_EQ(mod->data.size(), 64u + 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mod->data.data())), name);
    EXPECT_EQ(mod->data[63], 0);
    EXPECT_EQ(mod->data[64], 5);
    // "MOD " comes after the machine sections, just before "END ".
    EXPECT_EQ(p.sections.back().tag, state_rig::tag("MOD "));

    char msg[200] = "";
    load_calls = 0;
    ASSERT_TRUE(cyc_state_load(state.data(), state.size(), msg, sizeof msg)) << msg;
    EXPECT_EQ(load_calls, 1);
    EXPECT_EQ(received, (std::vector<u8>{5, 0xAB}));
}

TEST_F(StateSections, LaterOfTwoSameNamedSectionsWins) {
    ASSERT_TRUE(cyc_state_register_section("dup", save_counter, load_record));
    payload_value = 1;
    state_rig::Parsed p = state_rig::parse(state_rig::save());
    state_rig::Section second = *state_rig::find(p, state_rig::tag("MOD "));
    second.data[64] = 2;
    p.sections.push_back(second);
    std::vector<u8> state = state_rig::build(p);
    char msg[200] = "";
    ASSERT_TRUE(cyc_state_load(state.data(), state.size(), msg, sizeof msg)) << msg;
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], 2);
}

TEST_F(StateSections, AbsentSectionReachesCheckAndLoadAsNull) {
    std::vector<u8> without = state_rig::save();
    ASSERT_TRUE(cyc_state_register_section("late", save_counter, load_record));
    ASSERT_TRUE(cyc_state_section_set_check("late", check_record));
    check_calls = load_calls = 0;
    char msg[200] = "";
    ASSERT_TRUE(cyc_state_load(without.data(), without.size(), msg, sizeof msg)) << msg;
    EXPECT_EQ(check_calls, 1);
    EXPECT_EQ(load_calls, 1);
    EXPECT_TRUE(received_null);
}

TEST_F(StateSections, UnregisteredModSectionsAreIgnored) {
    state_rig::Parsed p = state_rig::parse(state_rig::save());
    std::vector<u8> field(64 + 3, 0);
    std::memcpy(field.data(), "nobody", 6);
    p.sections.push_back({state_rig::tag("MOD "), field});
    p.sections.push_back({state_rig::tag("MOD "), std::vector<u8>(10, 0)});  // shorter than a name field
    std::vector<u8> state = state_rig::build(p);
    char msg[200] = "";
    EXPECT_TRUE(cyc_state_load(state.data(), state.size(), msg, sizeof msg)) << msg;
}

TEST_F(StateSections, CheckRefusalStopsTheLoadAndChangesNothing) {
    ASSERT_TRUE(cyc_state_register_section("picky", save_counter, load_record));
    std::vector<u8> state = state_rig::save();
    ASSERT_TRUE(cyc_state_section_set_check("picky", check_no));
    std::vector<u8> before = state_rig::save();
    load_calls = 0;
    char msg[200] = "";
    EXPECT_FALSE(cyc_state_load(state.data(), state.size(), msg, sizeof msg));
    EXPECT_STREQ(msg, "mod state 'picky' is incompatible; nothing loaded");
    EXPECT_EQ(load_calls, 0);
    EXPECT_EQ(state_rig::save(), before);
}

bool load_refuses(const u8*, u32) { return false; }

TEST_F(StateSections, RefusingLoadIsReportedAndTheLoadGoesOn) {
    ASSERT_TRUE(cyc_state_register_section("stubborn", save_counter, load_refuses));
    std::vector<u8> state = state_rig::save();
    char msg[200] = "";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(cyc_state_load(state.data(), state.size(), msg, sizeof msg));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[cyc state] mod 'stubborn' did not take its state\n");
}

i32 save_too_big(u8*, u32) { return 1048577; }
i32 save_negative(u8*, u32) { return -1; }

TEST_F(StateSections, SaveThatDoesNotFitFailsAndLeavesTheFileAlone) {
    host_rig::ScratchDir dir;
    std::string path = dir.file("slot.state");
    char msg[200] = "";
    ASSERT_TRUE(cyc_state_save_file(path.c_str(), msg, sizeof msg)) << msg;
    std::vector<u8> old = host_rig::read_bytes(path);

    ASSERT_TRUE(cyc_state_register_section("huge", save_too_big, load_any));
    EXPECT_FALSE(cyc_state_save_file(path.c_str(), msg, sizeof msg));
    EXPECT_STREQ(msg, "mod state 'huge' does not fit; nothing saved");
    EXPECT_EQ(host_rig::read_bytes(path), old);

    ASSERT_TRUE(cyc_state_register_section("huge", save_negative, load_any));
    u8* data = nullptr;
    size_t size = 0;
    EXPECT_FALSE(cyc_state_save(&data, &size, msg, sizeof msg));
    EXPECT_STREQ(msg, "mod state 'huge' does not fit; nothing saved");
    EXPECT_EQ(data, nullptr);
}

// Host section provider: a 40-byte record.
u8 host_record[40];
int host_apply_calls;
bool host_accept = true;
size_t host_size = 40;
size_t host_save(u8* buf, size_t cap) {
    if (!buf || cap < host_size) return host_size;
    std::memcpy(buf, host_record, host_size);
    return host_size;
}
bool host_load(const u8* data, size_t length, int apply) {
    if (length != 40 || !host_accept) return false;
    if (apply) {
        ++host_apply_calls;
        std::memcpy(host_record, data, 40);
    }
    return true;
}
size_t host_save_wrong(u8* buf, size_t cap) { return buf ? 39 : 40; }

TEST_F(StateSections, HostSectionRoundTripAndMismatches) {
    const CycStateHostSection provider{host_save, host_load};
    cyc_state_set_host_section(&provider);
    host_accept = true;
    std::memset(host_record, 0x11, sizeof host_record);
    std::vector<u8> with_host = state_rig::save();
    state_rig::Parsed parsed = state_rig::parse(with_host);
    ASSERT_NE(state_rig::find(parsed, state_rig::tag("HOST")), nullptr);
    std::memset(host_record, 0, sizeof host_record);
    char msg[200] = "";
    host_apply_calls = 0;
    ASSERT_TRUE(cyc_state_load(with_host.data(), with_host.size(), msg, sizeof msg)) << msg;
    EXPECT_EQ(host_apply_calls, 1);
    EXPECT_EQ(host_record[0], 0x11);

    host_accept = false;
    EXPECT_FALSE(cyc_state_load(with_host.data(), with_host.size(), msg, sizeof msg));
    EXPECT_STREQ(msg, "save state's host section does not match this host");
    host_accept = true;

    cyc_state_set_host_section(nullptr);
    EXPECT_FALSE(cyc_state_load(with_host.data(), with_host.size(), msg, sizeof msg));
    EXPECT_STREQ(msg, "save state's host section does not match this host");
    std::vector<u8> without = state_rig::save();
    cyc_state_set_host_section(&provider);
    EXPECT_FALSE(cyc_state_load(without.data(), without.size(), msg, sizeof msg));
    EXPECT_STREQ(msg, "save state's host section does not match this host");

    const CycStateHostSection wrong{host_save_wrong, host_load};
    cyc_state_set_host_section(&wrong);
    u8* data = nullptr;
    size_t size = 0;
    EXPECT_FALSE(cyc_state_save(&data, &size, msg, sizeof msg));
    EXPECT_STREQ(msg, "host section failed");
}

}  // namespace
