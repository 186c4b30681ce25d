// The FM synthesiser's operations: the shared tables, register decoding, the
// per-sample envelope, phase and operator arithmetic of the eighteen slots, the
// rhythm instruments and the mono and stereo sample loops.
#include "cart/fm/fm.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// Turns register writes into sample output. A write stores the byte, updates patch or slot fields
// and raises request bits; it computes no rates or levels itself. Each fm_step first commits those
// requests, then advances envelope and phase slot by slot, and finally runs the voices and drums
// into ch_out, which fm_calc or fm_calc_stereo mixes and passes through the converter if there is
// one. Slots come in pairs, 2 x channel the modulator and the next one the carrier, and patches
// pair up the same way per instrument. The lookup tables are shared by all cores and must be built
// before use.
FmAllocFn g_alloc = nullptr;
}  // namespace

// A replacement allocator must return memory that std::free accepts, because fm_destroy frees the
// core that way whichever allocator made it.
void* fm_alloc_shared(size_t count, size_t size) { return g_alloc ? g_alloc(count, size) : std::calloc(count, size); }

namespace {

// Eight bytes per instrument, instruments 0-18, for each chip type.
const u8 kToneSets[3][19][8] = {
    {
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x71, 0x61, 0x1E, 0x17, 0xD0, 0x78, 0x00, 0x17},
        {0x13, 0x41, 0x1A, 0x0D, 0xD8, 0xF7, 0x23, 0x13}, {0x13, 0x01, 0x99, 0x00, 0xF2, 0xC4, 0x21, 0x23},
        {0x11, 0x61, 0x0E, 0x07, 0x8D, 0x64, 0x70, 0x27}, {0x32, 0x21, 0x1E, 0x06, 0xE1, 0x76, 0x01, 0x28},
        {0x31, 0x22, 0x16, 0x05, 0xE0, 0x71, 0x00, 0x18}, {0x21, 0x61, 0x1D, 0x07, 0x82, 0x81, 0x11, 0x07},
        {0x33, 0x21, 0x2D, 0x13, 0xB0, 0x70, 0x00, 0x07}, {0x61, 0x61, 0x1B, 0x06, 0x64, 0x65, 0x10, 0x17},
        {0x41, 0x61, 0x0B, 0x18, 0x85, 0xF0, 0x81, 0x07}, {0x33, 0x01, 0x83, 0x11, 0xEA, 0xEF, 0x10, 0x04},
        {0x17, 0xC1, 0x24, 0x07, 0xF8, 0xF8, 0x22, 0x12}, {0x61, 0x50, 0x0C, 0x05, 0xD2, 0xF5, 0x40, 0x42},
        {0x01, 0x01, 0x55, 0x03, 0xE9, 0x90, 0x03, 0x02}, {0x41, 0x41, 0x89, 0x03, 0xF1, 0xE4, 0xC0, 0x13},
        {0x01, 0x01, 0x18, 0x0F, 0xDF, 0xF8, 0x6A, 0x6D}, {0x01, 0x01, 0x00, 0x00, 0xC8, 0xD8, 0xA7, 0x68},
        {0x05, 0x01, 0x00, 0x00, 0xF8, 0xAA, 0x59, 0x55},
    },
    {
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x03, 0x21, 0x05, 0x06, 0xE8, 0x81, 0x42, 0x27},
        {0x13, 0x41, 0x14, 0x0D, 0xD8, 0xF6, 0x23, 0x12}, {0x11, 0x11, 0x08, 0x08, 0xFA, 0xB2, 0x20, 0x12},
        {0x31, 0x61, 0x0C, 0x07, 0xA8, 0x64, 0x61, 0x27}, {0x32, 0x21, 0x1E, 0x06, 0xE1, 0x76, 0x01, 0x28},
        {0x02, 0x01, 0x06, 0x00, 0xA3, 0xE2, 0xF4, 0xF4}, {0x21, 0x61, 0x1D, 0x07, 0x82, 0x81, 0x11, 0x07},
        {0x23, 0x21, 0x22, 0x17, 0xA2, 0x72, 0x01, 0x17}, {0x35, 0x11, 0x25, 0x00, 0x40, 0x73, 0x72, 0x01},
        {0xB5, 0x01, 0x0F, 0x0F, 0xA8, 0xA5, 0x51, 0x02}, {0x17, 0xC1, 0x24, 0x07, 0xF8, 0xF8, 0x22, 0x12},
        {0x71, 0x23, 0x11, 0x06, 0x65, 0x74, 0x18, 0x16}, {0x01, 0x02, 0xD3, 0x05, 0xC9, 0x95, 0x03, 0x02},
        {0x61, 0x63, 0x0C, 0x00, 0x94, 0xC0, 0x33, 0xF6}, {0x21, 0x72, 0x0D, 0x00, 0xC1, 0xD5, 0x56, 0x06},
        {0x01, 0x01, 0x18, 0x0F, 0xDF, 0xF8, 0x6A, 0x6D}, {0x01, 0x01, 0x00, 0x00, 0xC8, 0xD8, 0xA7, 0x68},
        {0x05, 0x01, 0x00, 0x00, 0xF8, 0xAA, 0x59, 0x55},
    },
    {
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x62, 0x21, 0x1A, 0x07, 0xF0, 0x6F, 0x00, 0x16},
        {0x40, 0x10, 0x45, 0x00, 0xF6, 0x83, 0x73, 0x63}, {0x13, 0x01, 0x99, 0x00, 0xF2, 0xC3, 0x21, 0x23},
        {0x01, 0x61, 0x0B, 0x0F, 0xF9, 0x64, 0x70, 0x17}, {0x32, 0x21, 0x1E, 0x06, 0xE1, 0x76, 0x01, 0x28},
        {0x60, 0x01, 0x82, 0x0E, 0xF9, 0x61, 0x20, 0x27}, {0x21, 0x61, 0x1C, 0x07, 0x84, 0x81, 0x11, 0x07},
        {0x37, 0x32, 0xC9, 0x01, 0x66, 0x64, 0x40, 0x28}, {0x01, 0x21, 0x07, 0x03, 0xA5, 0x71, 0x51, 0x07},
        {0x06, 0x01, 0x5E, 0x07, 0xF3, 0xF3, 0xF6, 0x13}, {0x00, 0x00, 0x18, 0x06, 0xF5, 0xF3, 0x20, 0x23},
        {0x17, 0xC1, 0x24, 0x07, 0xF8, 0xF8, 0x22, 0x12}, {0x35, 0x64, 0x00, 0x00, 0xFF, 0xF3, 0x77, 0xF5},
        {0x11, 0x31, 0x00, 0x07, 0xDD, 0xF3, 0xFF, 0xFB}, {0x3A, 0x21, 0x00, 0x07, 0x80, 0x84, 0x0F, 0xF5},
        {0x01, 0x01, 0x18, 0x0F, 0xDF, 0xF8, 0x6A, 0x6D}, {0x01, 0x01, 0x00, 0x00, 0xC8, 0xD8, 0xA7, 0x68},
        {0x05, 0x01, 0x00, 0x00, 0xF8, 0xAA, 0x59, 0x55},
    },
};

// Indexed by the top four bits of the F-number, at block 7; build_tables takes off 6 for each
// block below that.
const double kKeyScaleLevel[16] = {0,  18,   24,    27.75, 30,    32.25, 33.75, 35.25,
                                   36, 37.5, 38.25, 39,    39.75, 40.5,  41.25, 42};
// Values are doubled so that ML 0 can mean one half; calc_phase divides the factor out again.
// Entries 11, 13 and 14 repeat a neighbour: ML 11 multiplies by 10, just as ML 10 does.
const u8 kMultiplier[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
// Rows hold 4, 5, 6 and 7 ones out of eight, so the low two rate bits give even steps between one
// rate and the next, which runs twice as fast. The odd columns are all ones, which the rate 13
// decay relies on.
const u8 kEnvelopeStep[4][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1},
    {0, 1, 0, 1, 1, 1, 0, 1},
    {0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1},
};
// Rows go by the top three bits of the F-number, columns by the vibrato position. The offset is
// added to twice the F-number, so one unit is half an F-number step. Row 0 is all zero, so a small
// F-number can't be pushed below zero.
const i8 kVibrato[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},    {0, 0, 1, 0, 0, 0, -1, 0},   {0, 1, 2, 1, 0, -1, -2, -1}, {0, 1, 3, 1, 0, -1, -3, -1},
    {0, 2, 4, 2, 0, -2, -4, -2}, {0, 2, 5, 2, 0, -2, -5, -2}, {0, 3, 6, 3, 0, -3, -6, -3}, {0, 3, 7, 3, 0, -3, -7, -3},
};

constexpr int kTremoloSteps = 210;

bool g_built = false;
u16 g_exponent[256];
u16 g_quarter[256];
u16 g_wave[2][1024];
u8 g_tremolo[kTremoloSteps];
// Indexed by block and top F-number bits, then by level (0-63), then by KL. Entries use the same
// unit as eg_out, so the two can simply be added.
u32 g_tll[128][64][4];
u8 g_rks[16][2];
FmPatch g_tone_sets[3][38];

// The order matters: the wave tables are copied from g_quarter, and g_built is set last, after the
// tone sets are unpacked.
void build_tables() {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 256; ++i) {
        // Stores only the fraction above 1, scaled by 1024; to_linear adds the 1024 back. Entry 0
        // is 0 and entry 255 is 1018.
        g_exponent[i] = static_cast<u16>(std::lround((std::pow(2.0, i / 256.0) - 1.0) * 1024.0));
        // Log attenuation of a quarter sine, 256 units per halving. Sampling at i + 0.5 avoids the
        // logarithm of zero at i = 0, where the entry is 2137, and makes the mirrored quarter join
        // without a repeated zero.
        g_quarter[i] = static_cast<u16>(std::lround(-std::log2(std::sin((i + 0.5) * pi / 512.0)) * 256.0));
    }
    for (int i = 0; i < 256; ++i) {
        g_wave[0][i] = g_quarter[i];
        g_wave[0][256 + i] = g_quarter[255 - i];
    }
    // Bit 15 marks the negative half. The largest wave entry plus the largest attenuation, 2137 +
    // 127 x 16 = 4169, stays far below it, so adding attenuation can't disturb the sign.
    for (int i = 0; i < 512; ++i) g_wave[0][512 + i] = static_cast<u16>(0x8000 | g_wave[0][i]);
    for (int i = 0; i < 512; ++i) {
        g_wave[1][i] = g_wave[0][i];
        // The silent half of the half sine: 0x0FFF gives a right shift of at least 15 in
        // to_linear, which leaves zero.
        g_wave[1][512 + i] = 0x0FFF;
    }

    int t = 0;
    for (int v = 0; v <= 12; ++v)
        for (int k = 0; k < 8; ++k) g_tremolo[t++] = static_cast<u8>(v);
    // The ramp takes 104 entries up, 3 at the peak and 96 down, 203 in all; the last 7 of the 210
    // are filled with zeros, next to the 8 zeros the table starts with.
    for (int k = 0; k < 3; ++k) g_tremolo[t++] = 13;
    for (int v = 12; v >= 1; --v)
        for (int k = 0; k < 8; ++k) g_tremolo[t++] = static_cast<u8>(v);
    while (t < kTremoloSteps) g_tremolo[t++] = 0;

    for (int b = 0; b < 8; ++b) {
        for (int f = 0; f < 16; ++f) {
            for (int tl = 0; tl < 64; ++tl) {
                for (int k = 0; k < 4; ++k) {
                    // TL counts double in envelope units, so TL 63 becomes 126.
                    u32 v = 2u * tl;
                    if (k != 0) {
                        // KL 0 adds nothing; KL 3 takes the full amount, KL 2 half and KL 1 a
                        // quarter. At block 7 with f = 15, d is 42: KL 3 adds 42 / 0.375 = 112 and
                        // KL 1 adds (42 >> 2) / 0.375, cut to 26. At low blocks d falls below 1
                        // and nothing is added.
                        int d = static_cast<int>(kKeyScaleLevel[f] - 6.0 * (7 - b));
                        if (d >= 1) v += static_cast<u32>(static_cast<int>((d >> (3 - k)) / 0.375));
                    }
                    g_tll[(b << 4) | f][tl][k] = v;
                }
            }
        }
    }
    for (int i = 0; i < 16; ++i) {
        // The index is block x 2 plus the top F-number bit. Block 5 with that bit set is 11, which
        // gives 2 without KR and 11 with it.
        g_rks[i][0] = static_cast<u8>(i >> 2);
        g_rks[i][1] = static_cast<u8>(i);
    }
    for (int type = 0; type < 3; ++type)
        for (int n = 0; n < 19; ++n) fm_dump_to_patch(kToneSets[type][n], &g_tone_sets[type][2 * n]);
    g_built = true;
}

inline FmSlot& mod_of(FmCore* c, int ch) { return c->slot[2 * ch]; }
inline FmSlot& car_of(FmCore* c, int ch) { return c->slot[2 * ch + 1]; }
inline const FmPatch& patch_of(const FmCore* c, const FmSlot& s) { return c->patch[s.patch]; }

// Requests accumulate until commit_updates runs, so several register writes between two samples
// cost one recalculation.
void request(FmSlot& s, u32 bits) { s.update_requests |= bits; }

void set_slot_patch(FmCore* c, int slot, u32 patch) {
    c->slot[slot].patch = patch;
    request(c->slot[slot], FM_UPDATE_ALL);
}

// Instrument n owns patches 2n and 2n + 1. Both slots get a full update because every derived
// value depends on the patch.
void set_instrument(FmCore* c, int ch, int n) {
    c->patch_number[ch] = n;
    set_slot_patch(c, 2 * ch, static_cast<u32>(2 * n));
    set_slot_patch(c, 2 * ch + 1, static_cast<u32>(2 * n + 1));
}

void set_frequency(FmCore* c, int ch, u16 fnum, u8 blk) {
    for (int s = 2 * ch; s <= 2 * ch + 1; ++s) {
        FmSlot& slot = c->slot[s];
        slot.fnum = fnum;
        slot.blk = blk;
        // Packed so that shifts yield table indexes: >> 5 gives block and four F-number bits for
        // g_tll, >> 8 gives block and one bit for g_rks. The F-number must fit in 9 bits or it
        // would spill into the block.
        slot.blk_fnum = static_cast<u16>((blk << 9) | fnum);
        request(slot, FM_UPDATE_TLL | FM_UPDATE_RKS | FM_UPDATE_EG);
    }
}

// Key flags follow the key bits; a key-off releases only what sounds, so a
// modulator keeps its envelope running into the next note.
void update_key_status(FmCore* c) {
    // One bit per slot. A channel key sets both of its slots, so channel 2 sets bits 4 and 5. In
    // rhythm mode the drum bits are ORed in, so a drum slot sounds if either its channel key or
    // its drum key is on.
    u32 status = 0;
    for (int ch = 0; ch < 9; ++ch)
        if (c->reg[0x20 + ch] & 0x10) status |= 3u << (2 * ch);
    if (c->rhythm_mode) {
        u8 r = c->reg[0x0E];
        if (r & 0x10) status |= (1u << 12) | (1u << 13);
        if (r & 0x08) status |= 1u << 15;
        if (r & 0x01) status |= 1u << 14;
        if (r & 0x04) status |= 1u << 16;
        if (r & 0x02) status |= 1u << 17;
    }
    // Acting on changed bits alone means that rewriting a register with the key still held, as a
    // pitch change does, doesn't restart the note.
    u32 changed = status ^ c->slot_key_status;
    for (int i = 0; i < 18; ++i) {
        if (!(changed & (1u << i))) continue;
        FmSlot& s = c->slot[i];
        if (status & (1u << i)) {
            s.key_flag = 1;
            // A new note starts in the damp state, which first fades what is still sounding;
            // calc_envelope moves on to attack or decay once the level is near silence.
            s.eg_state = FM_DAMP;
            request(s, FM_UPDATE_EG);
        } else {
            s.key_flag = 0;
            if (s.type & 1) {
                s.eg_state = FM_RELEASE;
                request(s, FM_UPDATE_EG);
            }
        }
    }
    c->slot_key_status = status;
}

// Slots are reconfigured only when the mode bit changes, but keys are refreshed on each call,
// since the same register carries the drum keys. The caller must have stored the byte in reg[0x0E]
// already, because update_key_status reads it from there.
void update_rhythm_mode(FmCore* c, u8 value) {
    u8 mode = (value >> 5) & 1;
    if (mode != c->rhythm_mode) {
        c->rhythm_mode = mode;
        if (mode) {
            // Type 3 has its low bit set, so these slots take their level from volume and release
            // on key-off as carriers do, but calc_envelope doesn't let them reset a neighbour's
            // phase. Slots 12 and 13 stay an ordinary pair.
            for (int i = 14; i <= 17; ++i) c->slot[i].type = 3;
            // The phases of slots 14 and 17 feed short_cut, so a key-on must not reset them.
            c->slot[14].keep_phase = 1;
            c->slot[17].keep_phase = 1;
            // Channels 6-8 take instruments 16-18, which are patches 32-37; the next line reaches
            // the same numbers as 20 + slot.
            for (int ch = 6; ch <= 8; ++ch) c->patch_number[ch] = 10 + ch;
            for (int i = 12; i <= 17; ++i) c->slot[i].patch = static_cast<u64>(20 + i);
            c->slot[14].volume = (c->reg[0x37] >> 4) * 4;
            c->slot[16].volume = (c->reg[0x38] >> 4) * 4;
        } else {
            c->slot[14].type = 0;
            c->slot[15].type = 1;
            c->slot[16].type = 0;
            c->slot[17].type = 1;
            c->slot[14].keep_phase = 0;
            c->slot[17].keep_phase = 0;
            for (int ch = 6; ch <= 8; ++ch) {
                // The instrument choice comes back from the register's high nibble, which is
                // stored even while rhythm mode uses it otherwise.
                int n = c->reg[0x30 + ch] >> 4;
                c->patch_number[ch] = n;
                c->slot[2 * ch].patch = static_cast<u64>(2 * n);
                c->slot[2 * ch + 1].patch = static_cast<u64>(2 * n + 1);
            }
        }
        for (int i = 12; i <= 17; ++i) request(c->slot[i], FM_UPDATE_ALL);
    }
    update_key_status(c);
}

// For every channel playing the user instrument, raise `bits` on its modulator
// (which = 0) or carrier (which = 1).
void request_user(FmCore* c, int which, u32 bits) {
    for (int ch = 0; ch < 9; ++ch)
        if (c->patch_number[ch] == 0) request(c->slot[2 * ch + which], bits);
}

void write_reg_internal(FmCore* c, u32 address, u8 v) {
    if (address > 63) return;
    // Addresses 9-15 of these three blocks mirror channels 0-6, so 0x19 lands on 0x10 and 0x3F on
    // 0x36.
    if ((address >= 0x19 && address <= 0x1F) || (address >= 0x29 && address <= 0x2F) ||
        (address >= 0x39 && address <= 0x3F))
        address -= 9;
    // Must come before the decoding: the key and rhythm updates below read their bits from reg,
    // not from v.
    c->reg[address & 63] = v;

    switch (address) {
    // clang-format off
    case 0x00: case 0x01: {
        // clang-format on
        FmPatch& p = c->patch[address];
        p.AM = (v >> 7) & 1;
        p.PM = (v >> 6) & 1;
        p.EG = (v >> 5) & 1;
        p.KR = (v >> 4) & 1;
        p.ML = v & 15;
        // AM, PM and ML are read from the patch on each sample and need no request; KR and EG feed
        // cached rates.
        request_user(c, static_cast<int>(address), FM_UPDATE_RKS | FM_UPDATE_EG);
        return;
    }
    case 0x02:
        c->patch[0].KL = (v >> 6) & 3;
        c->patch[0].TL = v & 0x3F;
        request_user(c, 0, FM_UPDATE_TLL);
        return;
    case 0x03:
        c->patch[1].KL = (v >> 6) & 3;
        c->patch[1].WS = (v >> 4) & 1;
        c->patch[0].WS = (v >> 3) & 1;
        c->patch[0].FB = v & 7;
        request_user(c, 0, FM_UPDATE_WAVE);
        // The carrier's KL shares this register with the feedback, so its total level has to be
        // derived again as well.
        request_user(c, 1, FM_UPDATE_WAVE | FM_UPDATE_TLL);
        return;
    // clang-format off
    case 0x04: case 0x05: {
        // clang-format on
        FmPatch& p = c->patch[address - 4];
        p.AR = (v >> 4) & 15;
        p.DR = v & 15;
        request_user(c, static_cast<int>(address - 4), FM_UPDATE_EG);
        return;
    }
    // clang-format off
    case 0x06: case 0x07: {
        // clang-format on
        FmPatch& p = c->patch[address - 6];
        p.SL = (v >> 4) & 15;
        p.RR = v & 15;
        request_user(c, static_cast<int>(address - 6), FM_UPDATE_EG);
        return;
    }
    case 0x0E:
        if (c->chip_type == FM_CHIP_VRC7) return;
        update_rhythm_mode(c, v);
        return;
    case 0x0F: c->test_flag = v; return;
    default: break;
    }

    int ch = static_cast<int>(address & 0x0F);
    if (ch > 8) return;
    switch (address & 0xF0) {
    case 0x10:
        // The F-number's ninth bit lives in the 0x20 register, so either write rebuilds the full
        // pitch from its own byte and the other stored one.
        set_frequency(c, ch, static_cast<u16>(((c->reg[0x20 + ch] & 1) << 8) | v),
                      static_cast<u8>((c->reg[0x20 + ch] >> 1) & 7));
        break;
    case 0x20:
        set_frequency(c, ch, static_cast<u16>(((v & 1) << 8) | c->reg[0x10 + ch]), static_cast<u8>((v >> 1) & 7));
        car_of(c, ch).sus_flag = (v >> 5) & 1;
        // In rhythm mode slots 14 and 16 are sounding operators in the modulator position, so they
        // follow the sustain bit too.
        if (mod_of(c, ch).type == 3) mod_of(c, ch).sus_flag = (v >> 5) & 1;
        update_key_status(c);
        break;
    case 0x30:
        // Volume is an attenuation: 15 becomes 60, which g_tll doubles to 120, close to silence.
        car_of(c, ch).volume = (v & 15) * 4;
        request(car_of(c, ch), FM_UPDATE_TLL);
        // In rhythm mode the high nibble of channels 7 and 8 is a drum volume, not an instrument.
        // For channel 6 it has no effect until the mode ends.
        if (c->rhythm_mode && ch >= 6) {
            if (ch == 7) {
                c->slot[14].volume = (v >> 4) * 4;
                request(c->slot[14], FM_UPDATE_TLL);
            } else if (ch == 8) {
                c->slot[16].volume = (v >> 4) * 4;
                request(c->slot[16], FM_UPDATE_TLL);
            }
        } else {
            set_instrument(c, ch, v >> 4);
        }
        break;
    default: break;
    }
}

// Derives rate and shift for the current envelope state. It may change the state and raise a new
// request, which is then handled on the next sample.
void commit_rates(FmSlot& s, const FmPatch& p) {
    if ((s.type & 1) == 0 && !s.key_flag) {
        // A modulator without its key stays where it is.
        s.eg_rate_h = 0;
        s.eg_rate_l = 0;
        if (s.eg_state == FM_ATTACK && s.eg_out == 0) {
            s.eg_state = FM_DECAY;
            request(s, FM_UPDATE_EG);
        }
        return;
    }
    int base = 0;
    switch (s.eg_state) {
    case FM_ATTACK:
        base = p.AR;
        if (p.AR == 0 && s.eg_out == 0) {
            s.eg_state = FM_DECAY;
            request(s, FM_UPDATE_EG);
        }
        break;
    case FM_DECAY: base = p.DR; break;
    // With EG set the level holds during sustain; without it the level keeps falling at RR while
    // the key is down.
    case FM_SUSTAIN: base = p.EG ? 0 : p.RR; break;
    // The sustain flag overrides the patch with rate 5; otherwise a patch with EG uses its own RR
    // and one without uses 7.
    case FM_RELEASE: base = s.sus_flag ? 5 : (p.EG ? p.RR : 7); break;
    default: base = 12; break;
    }
    if (base == 0) {
        s.eg_rate_h = 0;
        s.eg_rate_l = 0;
        s.eg_shift = 0;
        return;
    }
    // Key scaling supplies the upper part and the low bits pick the row of kEnvelopeStep. A base
    // of 4 with rks 6 gives rate 5, row 2 and, outside attack, shift 8: one chance to step in 256
    // samples.
    int h = base + (s.rks >> 2);
    if (h > 15) h = 15;
    s.eg_rate_h = static_cast<u8>(h);
    s.eg_rate_l = s.rks & 3;
    if (s.eg_state == FM_ATTACK)
        s.eg_shift = (h >= 1 && h <= 11) ? static_cast<u32>(13 - h) : 0;
    else
        s.eg_shift = h > 12 ? 0 : static_cast<u32>(13 - h);
}

void commit_updates(FmCore* c, FmSlot& s) {
    u32 r = s.update_requests;
    if (!r) return;
    // Cleared before the work starts, so that a request raised by commit_rates survives to the
    // next sample.
    s.update_requests = 0;
    const FmPatch& p = patch_of(c, s);
    if (r & FM_UPDATE_WAVE) s.wave = static_cast<u64>(p.WS & 1);
    if (r & FM_UPDATE_TLL) {
        // Sounding slots take their level from the channel or drum volume, modulators from the
        // patch's TL.
        u32 level = (s.type & 1) ? static_cast<u32>(s.volume) : static_cast<u32>(p.TL);
        s.tll = static_cast<u16>(g_tll[(s.blk_fnum >> 5) & 127][level & 63][p.KL & 3]);
    }
    // Must precede commit_rates, which reads the new rks.
    if (r & FM_UPDATE_RKS) s.rks = g_rks[(s.blk_fnum >> 8) & 15][p.KR & 1];
    if (r & (FM_UPDATE_RKS | FM_UPDATE_EG)) commit_rates(s, p);
}

void set_state(FmSlot& s, u8 state) {
    s.eg_state = state;
    request(s, FM_UPDATE_EG);
}

void calc_envelope(FmCore* c, int index, u32 n) {
    FmSlot& s = c->slot[index];
    const FmPatch& p = patch_of(c, s);
    // Below the fast rates, the level may move only when the low eg_shift bits of the counter are
    // zero; the three bits above them walk through the step row.
    u32 mask = (1u << s.eg_shift) - 1;
    u32 i = (n >> s.eg_shift) & 7;
    // Fast rates pick an even column from counter bits 2 and 3, so the choice holds for four
    // samples.
    u32 j = (n >> 1) & 6;
    const u8* step = kEnvelopeStep[s.eg_rate_l & 3];

    if (s.eg_state == FM_ATTACK) {
        // Attack ignores the two lowest counter bits, so a slow rate steps on four samples in a
        // row each time its gate opens. At rate 15 the level doesn't move here; the jump to full
        // level is made when damping ends.
        if (s.eg_out > 0 && s.eg_rate_h != 0 && (n & mask & 0xFFFCu) == 0) {
            u32 k = 0;
            switch (s.eg_rate_h) {
            case 12: k = 4u - step[j]; break;
            case 13: k = 3u - step[j]; break;
            case 14: k = 2u - step[j]; break;
            case 15: break;
            default:
                if (step[i]) k = 4;
                break;
            }
            if (k != 0) {
                // Each step removes a fraction of what is left, so the attack starts fast and
                // flattens out: with k = 4, 127 becomes 127 - 7 - 1 = 119. The extra 1 makes sure
                // it reaches zero.
                i32 level = static_cast<i32>(s.eg_out) - static_cast<i32>(s.eg_out >> k) - 1;
                s.eg_out = level < 0 ? 0u : static_cast<u32>(level);
            }
        }
        if (s.eg_out == 0) set_state(s, FM_DECAY);
    } else {
        if (s.eg_rate_h != 0 && (n & mask) == 0) {
            u32 add;
            switch (s.eg_rate_h) {
            case 15: add = 2; break;
            case 14: add = step[j] + 1u; break;
            case 13: add = step[j + (n & 1)]; break;
            default: add = step[i]; break;
            }
            s.eg_out += add;
            if (s.eg_out > 127) s.eg_out = 127;
        }
        if (s.eg_state == FM_DECAY) {
            // Compares bands of eight levels, so SL 3 means 24 to 31. A step adds at most 2, so
            // the falling level can't jump over a band.
            if ((s.eg_out >> 3) == static_cast<u32>(p.SL)) set_state(s, FM_SUSTAIN);
        } else if (s.eg_state == FM_DAMP) {
            if (s.eg_out >= 123 && (n & mask) == 0) {
                // An attack rate of 15 or more skips the attack state and begins the decay at full
                // level.
                if ((s.rks >> 2) + p.AR >= 15) {
                    set_state(s, FM_DECAY);
                    s.eg_out = 0;
                } else {
                    set_state(s, FM_ATTACK);
                }
                // A carrier restarts its modulator's phase along with its own, so both operators
                // of a note begin together. A modulator finishing its own damping resets nothing.
                if ((s.type & 1) && !s.keep_phase) s.phase = 0;
                if (s.type == 1) {
                    FmSlot& m = c->slot[index - 1];
                    if (!m.keep_phase) m.phase = 0;
                }
            }
        }
    }
    if (c->test_flag & 1) s.eg_out = 0;
}

void calc_phase(FmCore* c, FmSlot& s, u32 pm_index) {
    const FmPatch& p = patch_of(c, s);
    i32 v = p.PM ? kVibrato[(s.fnum >> 6) & 7][pm_index] : 0;
    // The shift by 2 undoes the doubled F-number and the doubled multiplier. F-number 288, block
    // 4, ML 1: (576 x 2) << 4 is 18432, >> 2 is 4608, so the 19-bit phase wraps about every 114
    // samples.
    u32 inc = (static_cast<u32>((s.fnum * 2 + v) * kMultiplier[p.ML & 15]) << s.blk) >> 2;
    u32 base = (c->test_flag & 4) ? 0 : s.phase;
    s.phase = (base + inc) & 0x7FFFF;
    s.pg_out = s.phase >> 9;
}

// Attenuation (in 1/16 steps of the log table) and wave position to a linear level.
i32 to_linear(const FmSlot& s, u32 attenuation, i32 index) {
    if (s.eg_out > 123) return 0;
    if (attenuation > 127) attenuation = 127;
    u16 e = static_cast<u16>(g_wave[s.wave & 1][index & 1023] + attenuation * 16);
    i32 m = (g_exponent[255 - (e & 255)] + 1024) >> ((e >> 8) & 31);
    // The negative half uses the one's complement, so its peak is -4086 rather than -4084.
    return (e & 0x8000) ? 2 * ~m : 2 * m;
}

u32 attenuation_of(const FmCore* c, const FmSlot& s) {
    u32 a = s.eg_out + s.tll;
    if (patch_of(c, s).AM) a += c->lfo_am;
    return a;
}

void push(FmSlot& s, i32 v) {
    s.output[1] = s.output[0];
    s.output[0] = v;
}

// One two-slot voice; returns the carrier's level.
i32 run_voice(FmCore* c, int ch) {
    FmSlot& m = mod_of(c, ch);
    FmSlot& k = car_of(c, ch);
    const FmPatch& mp = patch_of(c, m);
    // Feedback averages the last two modulator outputs, which the sum and the shift do together.
    // FB 7 shifts by 2 and FB 1 by 8; FB 0 turns it off.
    i32 fb = mp.FB ? (m.output[0] + m.output[1]) >> (9 - mp.FB) : 0;
    // The modulator has to run first, because the carrier's position uses its fresh output.
    push(m, to_linear(m, attenuation_of(c, m), static_cast<i32>(m.pg_out) + fb));
    push(k, to_linear(k, attenuation_of(c, k), static_cast<i32>(k.pg_out) + m.output[0]));
    return k.output[0];
}

// A shift register whose low bit feeds back into bits 22 and 8. Zero would stay zero for good, so
// fm_reset seeds it with 1.
void noise_step(FmCore* c, int times) {
    for (int i = 0; i < times; ++i) {
        if (c->noise & 1) c->noise ^= 0x800200;
        c->noise >>= 1;
    }
}

// Unlike run_voice, this leaves tremolo out and takes a wave position chosen by the caller.
i32 rhythm_slot(FmCore* c, int index, i32 wave_index) {
    FmSlot& s = c->slot[index];
    push(s, to_linear(s, s.eg_out + s.tll, wave_index));
    return s.output[0];
}

void fm_step(FmCore* c) {
    u32 pm_index = 0;
    if (c->test_flag & 2) {
        c->pm_phase = 0;
        c->am_phase = 0;
        c->lfo_am = 0;
    } else {
        c->pm_phase += (c->test_flag & 8) ? 1024 : 1;
        // Vibrato moves on every 1024 samples and repeats after 8192; tremolo below moves every 64
        // and repeats after 13440. Test bit 3 speeds both up.
        pm_index = (c->pm_phase >> 10) & 7;
        c->am_phase += (c->test_flag & 8) ? 64 : 1;
        c->lfo_am = g_tremolo[(c->am_phase >> 6) % kTremoloSteps];
    }

    // Read before the slot loop, so short_cut comes from the phases of the previous sample.
    u32 h = c->slot[14].pg_out, y = c->slot[17].pg_out;
    c->short_cut = static_cast<u8>(((((h >> 2) ^ (h >> 7)) | ((h >> 3) ^ (y >> 5)) | ((y >> 5) ^ (y >> 3))) & 1));

    c->eg_counter++;
    // Sixteen bits suffice: the largest shift is 12 and three more bits select the step, so the
    // wrap falls on a pattern boundary.
    u32 n = c->eg_counter & 0xFFFF;
    for (int i = 0; i < 18; ++i) {
        FmSlot& s = c->slot[i];
        // Order within a slot: new rates before the envelope uses them, and the envelope before
        // the phase, which a note start may have reset.
        commit_updates(c, s);
        calc_envelope(c, i, n);
        calc_phase(c, s, pm_index);
    }

    int voices = c->rhythm_mode ? 6 : 9;
    for (int ch = 0; ch < voices; ++ch) {
        // Envelope and phase have already run above, so an unmuted voice resumes at its current
        // point in the note.
        if (c->mask & (1u << ch)) continue;
        c->ch_out[ch] = static_cast<i16>((-run_voice(c, ch)) >> 1);
    }
    if (!c->rhythm_mode) {
        // Both modes advance the noise 18 steps per sample; with drums the steps are split 14, 2
        // and 2 around the slots. Keep the total equal when changing either path.
        noise_step(c, 18);
        return;
    }
    // Drums are stored at full scale, while melodic voices are negated and halved. The ch_out
    // order here is BD, HH, SD, TOM, CYM, which differs from the order of the mask bits.
    if (!(c->mask & FM_MASK_BD)) c->ch_out[9] = static_cast<i16>(run_voice(c, 6));
    noise_step(c, 14);
    u32 z = c->noise & 1;
    if (!(c->mask & FM_MASK_HH)) {
        i32 idx = c->short_cut ? (z ? 0x2D0 : 0x234) : (z ? 0x34 : 0xD0);
        c->ch_out[10] = static_cast<i16>(rhythm_slot(c, 14, idx));
    }
    if (!(c->mask & FM_MASK_SD)) {
        i32 idx = (c->slot[15].pg_out & 0x100) ? (z ? 0x300 : 0x200) : (z ? 0 : 0x100);
        c->ch_out[11] = static_cast<i16>(rhythm_slot(c, 15, idx));
    }
    noise_step(c, 2);
    if (!(c->mask & FM_MASK_TOM))
        c->ch_out[12] = static_cast<i16>(rhythm_slot(c, 16, static_cast<i32>(c->slot[16].pg_out)));
    if (!(c->mask & FM_MASK_CYM)) c->ch_out[13] = static_cast<i16>(rhythm_slot(c, 17, c->short_cut ? 0x300 : 0x100));
    noise_step(c, 2);
}

i16 mix_of(const FmCore* c) {
    i32 sum = 0;
    for (i16 v : c->ch_out) sum += v;
    return static_cast<i16>(sum);
}

}  // namespace

void fm_set_allocator(FmAllocFn fn) { g_alloc = fn; }

void fm_build_tables() {
    if (!g_built) build_tables();
}

// These tables hold zeros until fm_build_tables has run.
const u16* fm_exponent_table() { return g_exponent; }
const u16* fm_quarter_wave_table() { return g_quarter; }
const u16* fm_wave_table(u32 wave) { return g_wave[wave & 1]; }

// Returns null if the allocation fails. The record is cleared before fm_reset, which destroys any
// converter it finds in conv and so needs that pointer to be null. The caller owns the result and
// releases it with fm_destroy.
FmCore* fm_create(u32 clk, u32 rate) {
    fm_build_tables();
    auto* c = static_cast<FmCore*>(fm_alloc_shared(1, sizeof(FmCore)));
    if (!c) return nullptr;
    std::memset(c, 0, sizeof *c);
    c->clk = clk;
    c->rate = rate;
    c->mask = 0;
    c->conv = nullptr;
    fm_reset(c);
    c->chip_type = FM_CHIP_YM2413;
    fm_load_tone_set(c, 0);
    return c;
}

void fm_destroy(FmCore* core) {
    if (!core) return;
    fm_resampler_destroy(core->conv);
    std::free(core);
}

// Restarts the timing and replaces the converter. A clk of 3579545 gives about 49715.9 samples a
// second, so output rates of 49715 and 49716 both run without one.
void fm_update_rate(FmCore* c) {
    c->out_step = c->rate;
    c->inp_step = c->clk / 72.0;
    c->out_time = 0;
    fm_resampler_destroy(c->conv);
    c->conv = nullptr;
    // A rate within rounding of the chip's own needs no converter.
    if (c->rate == static_cast<u32>(c->inp_step) || c->rate == static_cast<u32>(c->inp_step + 0.5)) return;
    c->conv = fm_resampler_create(2, c->inp_step, c->rate);
}

// Keeps clock, output rate, chip type and instruments 1-18. The sweep of zero writes clears the
// user instrument and brings the slots' pitch and volume in line with the registers; muting is
// lifted and panning returns to the centre.
void fm_reset(FmCore* c) {
    c->adr = 0;
    c->am_phase = 0;
    c->noise = 1;
    c->mask = 0;
    c->rhythm_mode = 0;
    c->slot_key_status = 0;
    c->eg_counter = 0;
    c->pm_phase = 0;
    fm_update_rate(c);
    for (int i = 0; i < 18; ++i) {
        FmSlot& s = c->slot[i];
        std::memset(&s, 0, sizeof s);
        s.number = static_cast<u8>(i);
        s.type = static_cast<u8>(i & 1);
        s.wave = 0;
        s.eg_state = FM_RELEASE;
        s.eg_out = 127;
        s.patch = static_cast<u64>(i & 1);
        s.update_requests = FM_UPDATE_ALL;
    }
    for (i32& n : c->patch_number) n = 0;
    for (u32 a = 0; a < 64; ++a) write_reg_internal(c, a, 0);
    for (int i = 0; i < 15; ++i) {
        c->pan[i] = 3;
        c->pan_fine[i][0] = 1.0f;
        c->pan_fine[i][1] = 1.0f;
    }
    for (i16& v : c->ch_out) v = 0;
}

void fm_reset_if_any(FmCore* core) {
    if (core) fm_reset(core);
}

void fm_set_rate(FmCore* c, u32 rate) {
    c->rate = rate;
    fm_update_rate(c);
}

void fm_set_quality(FmCore*, u32) {}

// Decides only whether register 0x0E is obeyed; the instruments stay as loaded until
// fm_load_tone_set is called.
void fm_set_chip_type(FmCore* c, u32 type) { c->chip_type = type; }

void fm_write_reg(FmCore* c, u32 address, u8 value) {
    if (address <= 63) write_reg_internal(c, address, value);
}

// Even ports latch the register number and odd ports write to it. The latch survives a write, so
// repeated data goes to the same register.
void fm_write_io(FmCore* c, u32 port, u8 value) {
    if (port & 1) {
        if (c->adr <= 63) write_reg_internal(c, c->adr, value);
    } else {
        c->adr = value & 0xFFu;
    }
}

// Bit 1 enables left and bit 0 right. Channels follow the ch_out order, with the drums at 9-13.
void fm_set_pan(FmCore* c, u32 channel, u8 bits) { c->pan[channel & 15] = bits; }

void fm_set_pan_fine(FmCore* c, u32 channel, const float gains[2]) {
    c->pan_fine[channel & 15][0] = gains[0];
    c->pan_fine[channel & 15][1] = gains[1];
}

// Reads eight bytes into a modulator and carrier pair. Bytes 0, 1 and 4-7 alternate between the
// two; bytes 2 and 3 are shared out unevenly, so the carrier has no TL or FB and keeps them at 0.
// A first byte of 0x61 means PM and EG on with ML 1.
void fm_dump_to_patch(const u8* d, FmPatch* p) {
    for (int op = 0; op < 2; ++op) {
        FmPatch& x = p[op];
        x = FmPatch{};
        x.AM = (d[op] >> 7) & 1;
        x.PM = (d[op] >> 6) & 1;
        x.EG = (d[op] >> 5) & 1;
        x.KR = (d[op] >> 4) & 1;
        x.ML = d[op] & 15;
        x.AR = (d[4 + op] >> 4) & 15;
        x.DR = d[4 + op] & 15;
        x.SL = (d[6 + op] >> 4) & 15;
        x.RR = d[6 + op] & 15;
    }
    p[0].KL = (d[2] >> 6) & 3;
    p[0].TL = d[2] & 0x3F;
    p[1].KL = (d[3] >> 6) & 3;
    p[1].WS = (d[3] >> 4) & 1;
    p[0].WS = (d[3] >> 3) & 1;
    p[0].FB = d[3] & 7;
}

void fm_patch_to_dump(const FmPatch* p, u8* d) {
    for (int op = 0; op < 2; ++op) {
        const FmPatch& x = p[op];
        d[op] = static_cast<u8>(((x.AM & 1) << 7) | ((x.PM & 1) << 6) | ((x.EG & 1) << 5) | ((x.KR & 1) << 4) |
                                (x.ML & 15));
        d[4 + op] = static_cast<u8>(((x.AR & 15) << 4) | (x.DR & 15));
        d[6 + op] = static_cast<u8>(((x.SL & 15) << 4) | (x.RR & 15));
    }
    d[2] = static_cast<u8>(((p[0].KL & 3) << 6) | (p[0].TL & 0x3F));
    d[3] = static_cast<u8>(((p[1].KL & 3) << 6) | ((p[1].WS & 1) << 4) | ((p[0].WS & 1) << 3) | (p[0].FB & 7));
}

// Out-of-range numbers wrap: type 3 reads set 0 and instrument 19 reads instrument 0.
void fm_get_default_patch(u32 type, u32 instrument, FmPatch* patch) {
    fm_build_tables();
    patch[0] = g_tone_sets[type % 3][2 * (instrument % 19)];
    patch[1] = g_tone_sets[type % 3][2 * (instrument % 19) + 1];
}

// Needs 19 x 8 = 152 bytes. Slots keep their cached wave, level and rates until fm_refresh_patches
// requests new ones.
void fm_set_patches(FmCore* c, const u8* dump) {
    for (int i = 0; i < 19; ++i) fm_dump_to_patch(dump + 8 * i, &c->patch[2 * i]);
}

// n counts single operators, not instruments: instrument 5's carrier is 11. Numbers of 38 and up
// are ignored.
void fm_copy_patch(FmCore* c, u32 n, const FmPatch* patch) {
    if (n < 38) c->patch[n] = *patch;
}

void fm_load_tone_set(FmCore* c, u32 type) {
    fm_build_tables();
    std::memcpy(c->patch, g_tone_sets[type % 3], sizeof c->patch);
}

// Call this after replacing patches during play. It also fits rhythm mode, since patch_number then
// holds 16-18 for the drum channels.
void fm_refresh_patches(FmCore* c) {
    if (!c) return;
    for (int ch = 0; ch < 9; ++ch) {
        c->slot[2 * ch].patch = static_cast<u64>(2 * c->patch_number[ch]);
        c->slot[2 * ch + 1].patch = static_cast<u64>(2 * c->patch_number[ch] + 1);
    }
    for (FmSlot& s : c->slot) request(s, FM_UPDATE_ALL);
}

// Runs as many chip samples as one output sample needs and carries the remainder in out_time. With
// inp_step 48000 and out_step 24000 it steps twice per call; at output rates above the chip's,
// some calls step not at all. The output rate must be above zero, or the loop would not end.
i16 fm_calc(FmCore* c) {
    while (c->inp_step > c->out_time) {
        c->out_time += c->out_step;
        fm_step(c);
        c->mix_out[0] = mix_of(c);
        if (c->conv) fm_resampler_put(c->conv, 0, c->mix_out[0]);
    }
    c->out_time -= c->inp_step;
    return c->conv ? fm_resampler_get(c->conv, 0) : c->mix_out[0];
}

// Keeps time exactly as fm_calc does and shares out_time with it, so each output sample should
// come from one of the two, not both.
void fm_calc_stereo(FmCore* c, i32 out[2]) {
    while (c->inp_step > c->out_time) {
        c->out_time += c->out_step;
        fm_step(c);
        i32 left = 0, right = 0;
        for (int i = 0; i < 14; ++i) {
            if (c->pan[i] & 2) left += static_cast<i32>(c->ch_out[i] * c->pan_fine[i][0]);
            if (c->pan[i] & 1) right += static_cast<i32>(c->ch_out[i] * c->pan_fine[i][1]);
        }
        c->mix_out[0] = static_cast<i16>(left);
        c->mix_out[1] = static_cast<i16>(right);
        if (c->conv) {
            fm_resampler_put(c->conv, 0, c->mix_out[0]);
            fm_resampler_put(c->conv, 1, c->mix_out[1]);
        }
    }
    c->out_time -= c->inp_step;
    if (c->conv) {
        out[0] = fm_resampler_get(c->conv, 0);
        out[1] = fm_resampler_get(c->conv, 1);
    } else {
        out[0] = c->mix_out[0];
        out[1] = c->mix_out[1];
    }
}

// Returns the previous mask so that a caller can restore it; a null core gives 0.
u32 fm_set_mask(FmCore* c, u32 mask) {
    if (!c) return 0;
    u32 old = c->mask;
    c->mask = mask;
    return old;
}

u32 fm_toggle_mask(FmCore* c, u32 bits) {
    if (!c) return 0;
    u32 old = c->mask;
    c->mask ^= bits;
    return old;
}
