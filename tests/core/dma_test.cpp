// Stolen bus cycles counted through the real clock and bus: sprite DMA length by
// start parity, sample fetches alone and inside a sprite DMA, the one-cycle
// implicit abort, and controller reads, including ones a sample fetch repeats.
#include <vector>

#include "core/bus.h"
#include "core/dma.h"
#include "tests/core/apu_test_support.h"

namespace {

// Drives the clock and bus one cycle at a time with no processor running, so a test decides
// exactly which read meets a pending DMA. A test first sets the parity, then raises a request
// through $4014 or by setting the sample channel's fields, and then makes one read. That single
// read_cycle call serves the whole DMA, after which cyc_dma_stall tells how many cycles it took.
// Everything works on the global machine state, so parity and leftover requests carry from one
// call to the next.
struct DmaFixture : kt::ApuFixture {
    // Every byte is the same, so a sample fetch from any mapped address must deliver $A5.
    std::vector<u8> prg = std::vector<u8>(32768, 0xA5);

    void SetUp() override {
        kt::ApuFixture::SetUp();
        cyc_cart.prg_rom = prg.data();
        cyc_cart.prg_size = 32768;
        cyc_cart.prg_banks_4k = 8;
        // Eight slots of 4096 bytes cover the 32768 bytes in order, so $C000 reads offset $4000.
        for (int i = 0; i < 8; ++i) cyc_cart.prg_off[i] = i * 4096;
        apu_write_register(0x4017, 0x40);  // keep the frame interrupt out of the way
    }

    static u8 read_cycle(u16 address) {
        bus_cycle_begin(address, CYC_BUS_READ);
        u8 v = bus_read(address);
        bus_cycle_end(false);
        return v;
    }
    static void write_cycle(u16 address, u8 value) {
        bus_cycle_begin(address, CYC_BUS_WRITE);
        bus_write(address, value);
        bus_cycle_end(false);
    }
    // Lines the next cycle up so that its first stolen cycle has the given parity.
    static void next_cycle_parity(u8 put) {
        if (cyc_apu.put != put) read_cycle(0x0000);
    }
    // Sets the request directly instead of waiting for the sample channel to run dry. With 4 bytes
    // left, one fetch leaves 3 and does not end the sample. Tests that need another address or
    // count must override it after this call.
    static void request_sample_fetch() {
        cyc_apu.dmc_playing = 1;
        cyc_apu.dmc_bytes = 4;
        cyc_apu.dmc_addr = 0xC000;
        cyc_apu.dmc_dma = cyc_apu.dmc_dma_halt = 1;
    }
};

struct SpriteCase {
    const char* name;
    u8 first_put;
    bool sample_fetch;
    // Stolen cycles only; the read that was held up adds one more to the clock.
    u32 stalls;
};

void PrintTo(const SpriteCase& c, std::ostream* os) { *os << c.name; }

// The 256 bytes take 512 cycles, a get and a put each. Halting on a put leaves the next cycle a
// get, giving 1 + 512 = 513; halting on a get needs one more cycle to line up, giving 514. A
// sample fetch inside the transfer adds 2 to either.
const SpriteCase kSpriteCases[] = {
    {"get_start", 0, false, 514},
    {"put_start", 1, false, 513},
    {"get_start_with_sample_fetch", 0, true, 516},
    {"put_start_with_sample_fetch", 1, true, 515},
};

struct DmaSprite : DmaFixture, ::testing::WithParamInterface<SpriteCase> {};

TEST_P(DmaSprite, StallsTheNextReadCycle) {
    const SpriteCase& c = GetParam();
    // Each byte equals its index, so the last one sent is recognisable as $FF.
    for (int i = 0; i < 256; ++i) cyc_hw.ram[0x200 + i] = static_cast<u8>(i);
    // The write cycle's own step flips the parity once more.
    if (cyc_apu.put == c.first_put) read_cycle(0x0000);
    write_cycle(0x4014, 0x02);
    EXPECT_EQ(cyc_apu.oam_dma, 1);
    if (c.sample_fetch) request_sample_fetch();
    u64 before = cyc_hw.cycles;
    read_cycle(0x0000);
    EXPECT_EQ(cyc_dma_stall, c.stalls);
    EXPECT_EQ(cyc_hw.cycles - before, c.stalls + 1);
    EXPECT_EQ(cyc_apu.oam_dma, 0);
    EXPECT_EQ(cyc_apu.oam_dma_index, 0);
    EXPECT_EQ(cyc_apu.oam_dma_value, 0xFF);  // the last byte of the page went out last
    if (c.sample_fetch) {
        EXPECT_EQ(cyc_apu.dmc_bytes, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Parity, DmaSprite, ::testing::ValuesIn(kSpriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The processor can be halted only on a read, so a write cycle passes unstalled and the request
// stays pending.
TEST_F(DmaFixture, SpriteDmaWaitsForAReadCycle) {
    write_cycle(0x4014, 0x02);
    write_cycle(0x0000, 0x00);
    EXPECT_EQ(cyc_dma_stall, 0u);
    EXPECT_EQ(cyc_apu.oam_dma, 1);
}

// The fetch itself must fall on a get. From a get: halt, dummy, fetch, 3 cycles. From a put, an
// alignment cycle comes before the fetch, making 4.
TEST_F(DmaFixture, SampleFetchAloneTakesThreeOrFourCycles) {
    for (u8 put : {0, 1}) {
        SCOPED_TRACE(put ? "put" : "get");
        next_cycle_parity(put);
        request_sample_fetch();
        read_cycle(0x0000);
        EXPECT_EQ(cyc_dma_stall, put ? 4u : 3u);
        EXPECT_EQ(cyc_apu.dmc_have_buffer, 1);
        EXPECT_EQ(cyc_apu.dmc_buffer, 0xA5);
        EXPECT_EQ(cyc_apu.dmc_addr, 0xC001);
        // Cleared by hand so that the first parity's fetch leaves no cooldown for the second.
        cyc_apu.dmc_dma_cooldown = 0;
    }
}

TEST_F(DmaFixture, FetchAtTheLastAddressWrapsToEightThousand) {
    request_sample_fetch();
    cyc_apu.dmc_addr = 0xFFFF;
    read_cycle(0x0000);
    EXPECT_EQ(cyc_apu.dmc_addr, 0x8000);
}

TEST_F(DmaFixture, LastByteEndsOrLoopsTheSample) {
    struct Case {
        u8 loop, irq_enable;
        u8 playing_after, irq_after;
        u16 bytes_after;
    };
    // The looping row has its interrupt enabled too, yet expects none: the sample restarts instead
    // of ending.
    for (Case c : {Case{0, 1, 0, 1, 0}, Case{0, 0, 0, 0, 0}, Case{1, 1, 1, 0, 17}}) {
        SCOPED_TRACE(int(c.loop * 2 + c.irq_enable));
        power(false);
        apu_write_register(0x4017, 0x40);
        apu_write_register(0x4010, static_cast<u8>(c.irq_enable << 7 | c.loop << 6));
        // The length is the register times 16 plus 1, so 1 gives the 17 bytes that the looping row
        // reloads.
        apu_write_register(0x4013, 0x01);
        request_sample_fetch();
        cyc_apu.dmc_bytes = 1;
        read_cycle(0x0000);
        EXPECT_EQ(cyc_apu.dmc_playing, c.playing_after);
        EXPECT_EQ(cyc_apu.dmc_irq, c.irq_after);
        EXPECT_EQ(cyc_apu.dmc_bytes, c.bytes_after);
    }
}

TEST_F(DmaFixture, ImplicitAbortHoldsTheBusForOneCycle) {
    cyc_apu.dmc_playing = 0;
    cyc_apu.dmc_dma = cyc_apu.dmc_dma_halt = 1;
    cyc_apu.implicit_abort = 1;
    read_cycle(0x0000);
    EXPECT_EQ(cyc_dma_stall, 1u);
    EXPECT_EQ(cyc_apu.implicit_abort, 0);
    // A second read shows that the abort was used up and does not stall again.
    read_cycle(0x0000);
    EXPECT_EQ(cyc_dma_stall, 0u);
}

// Reads a port the way LDA $4016 does: three fetch cycles, then the read.
u8 read_port(u16 address) {
    DmaFixture::read_cycle(0x0000);
    DmaFixture::read_cycle(0x0000);
    DmaFixture::read_cycle(0x0000);
    return DmaFixture::read_cycle(address);
}

void strobe() {
    DmaFixture::write_cycle(0x4016, 1);
    DmaFixture::read_cycle(0x0000);
    DmaFixture::read_cycle(0x0000);
    DmaFixture::write_cycle(0x4016, 0);
}

TEST_F(DmaFixture, EightReadsGiveTheButtonsThenOnes) {
    for (u8 buttons : {0x00, 0xFF, 0x80, 0x01, 0xA5}) {
        SCOPED_TRACE(int(buttons));
        input_set_port(0, buttons);
        // The second port holds the complement, so reading the wrong port's buttons would fail.
        input_set_port(1, static_cast<u8>(~buttons));
        strobe();
        u8 got0 = 0, got1 = 0;
        for (int i = 0; i < 8; ++i) {
            // The first bit read ends up as bit 7: $A5 arrives as 1, 0, 1, 0, 0, 1, 0, 1.
            got0 = static_cast<u8>(got0 << 1 | (read_port(0x4016) & 1));
            got1 = static_cast<u8>(got1 << 1 | (read_port(0x4017) & 1));
        }
        EXPECT_EQ(got0, buttons);
        EXPECT_EQ(got1, static_cast<u8>(~buttons));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(read_port(0x4016) & 1, 1);
            EXPECT_EQ(read_port(0x4017) & 1, 1);
        }
    }
}

// While the strobe is high, reads do not advance the buttons. The first read after it drops
// therefore still gives bit 7 of $80, and the second gives the 0 behind it.
TEST_F(DmaFixture, ReadsWhileStrobingRepeatTheFirstButton) {
    input_set_port(0, 0x80);
    write_cycle(0x4016, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(read_port(0x4016) & 1, 1);
    write_cycle(0x4016, 0);
    EXPECT_EQ(read_port(0x4016) & 1, 1);
    EXPECT_EQ(read_port(0x4016) & 1, 0);
}

TEST_F(DmaFixture, PortReadKeepsOpenBusHighBits) {
    input_set_port(0, 0x80);
    strobe();
    cyc_hw.ram[0] = 0x40;  // what the fetch cycles before the read leave on the bus
    // Bit 0 is the button and the $40 is left over from the bus, hence $41.
    EXPECT_EQ(read_port(0x4016), 0x41);
}

TEST_F(DmaFixture, SampleFetchDuringAPortReadShiftsAnExtraBit) {
    for (u8 put : {0, 1}) {
        SCOPED_TRACE(put ? "put" : "get");
        input_set_port(0, 0x80);  // only A held
        strobe();
        read_cycle(0x0000);
        read_cycle(0x0000);
        // The cycles are spelled out here because read_port would let one of its own fetch cycles
        // serve the request. It has to be raised right before the port read, once the parity is
        // set.
        next_cycle_parity(put);
        request_sample_fetch();
        EXPECT_EQ(read_cycle(0x4016) & 1, 0);  // A went by during the halt reads
        EXPECT_NE(cyc_dma_stall, 0u);
        cyc_apu.dmc_dma_cooldown = 0;
    }
}

}  // namespace
