// A two-operator FM synthesiser: nine channels of two slots, a five-instrument
// rhythm mode, three built-in tone sets, tremolo and vibrato, and an optional
// windowed-sinc rate converter. It knows nothing of the cartridge; the board that
// carries the chip creates one, writes its registers and pulls samples from it.
#pragma once
#include <cstddef>

#include "core/types.h"

enum FmChipType : u32 {
    FM_CHIP_YM2413 = 0,
    FM_CHIP_VRC7 = 1,
    FM_CHIP_YMF281B = 2,
};

enum FmEnvelopeState : u8 {
    FM_ATTACK = 0,
    FM_DECAY = 1,
    FM_SUSTAIN = 2,
    FM_RELEASE = 3,
    FM_DAMP = 4,
};

// Update requests a slot carries until its next sample derives the values again.
enum : u32 {
    FM_UPDATE_WAVE = 1,
    FM_UPDATE_TLL = 2,
    FM_UPDATE_RKS = 4,
    FM_UPDATE_EG = 8,
    FM_UPDATE_ALL = 15,
};

// Mute-mask bits beyond the nine channels.
enum : u32 {
    FM_MASK_HH = 1u << 9,
    FM_MASK_CYM = 1u << 10,
    FM_MASK_TOM = 1u << 11,
    FM_MASK_SD = 1u << 12,
    FM_MASK_BD = 1u << 13,
};

// One operator's instrument parameters.
struct FmPatch {
    i32 TL, FB, EG, ML, AR, DR, SL, RR, KR, KL, AM, PM, WS;
};
static_assert(sizeof(FmPatch) == 52);

// One operator. Its patch and wave are indexes, not addresses, so that a copy of
// the whole core stays valid in another core of the same build.
struct FmSlot {
    u8 number;
    u8 type;        // 0 modulator, 1 carrier, 3 single rhythm operator
    u64 patch;      // index into FmCore::patch
    i32 output[2];  // newest first
    u64 wave;       // 0 full sine, 1 half sine
    u32 phase;      // 19-bit accumulator
    u32 pg_out;     // top 10 bits of the phase
    u8 keep_phase;
    u16 blk_fnum;  // block << 9 | F-number
    u16 fnum;
    u8 blk;
    u8 eg_state;
    i32 volume;  // channel volume x 4
    u8 key_flag;
    u8 sus_flag;
    u16 tll;
    u8 rks;
    u8 eg_rate_h;
    u8 eg_rate_l;
    u32 eg_shift;
    u32 eg_out;  // 0 loudest, 127 silent
    u32 update_requests;
};
static_assert(sizeof(FmSlot) == 72);

struct FmResampler {
    i32 channels;
    double position;
    double step;
    i16* table;          // 2,048 coefficients
    i16 (*history)[16];  // one window per channel, oldest first
};

struct FmCore {
    u32 clk;
    u32 rate;
    u32 chip_type;
    u32 adr;
    double out_step;
    double inp_step;
    double out_time;
    u8 reg[64];
    u8 test_flag;
    u32 slot_key_status;
    u8 rhythm_mode;
    u32 eg_counter;
    u32 pm_phase;
    u32 am_phase;
    u8 lfo_am;
    u32 noise;
    u8 short_cut;
    i32 patch_number[9];
    FmSlot slot[18];
    FmPatch patch[38];
    u8 pan[16];
    float pan_fine[16][2];
    u32 mask;
    i16 ch_out[14];
    i16 mix_out[2];
    FmResampler* conv;
};
// The board's snapshots copy the record whole; its size is what they reserve.
static_assert(sizeof(FmCore) == 3640);
static_assert(offsetof(FmCore, slot) == 176);
static_assert(offsetof(FmCore, patch) == 1472);
static_assert(offsetof(FmCore, conv) == 3632);

// Allocation used by fm_create and the converter; tests swap it to see the
// failure path. Null restores the C library's calloc.
using FmAllocFn = void* (*)(size_t count, size_t size);
void fm_set_allocator(FmAllocFn fn);

FmCore* fm_create(u32 clk, u32 rate);
void fm_destroy(FmCore* core);
void fm_reset(FmCore* core);
void fm_reset_if_any(FmCore* core);
void fm_update_rate(FmCore* core);
void fm_set_rate(FmCore* core, u32 rate);
void fm_set_quality(FmCore* core, u32 value);
void fm_set_chip_type(FmCore* core, u32 type);
void fm_write_reg(FmCore* core, u32 address, u8 value);
void fm_write_io(FmCore* core, u32 port, u8 value);
void fm_set_pan(FmCore* core, u32 channel, u8 bits);
void fm_set_pan_fine(FmCore* core, u32 channel, const float gains[2]);
void fm_dump_to_patch(const u8* dump, FmPatch* patch);
void fm_patch_to_dump(const FmPatch* patch, u8* dump);
void fm_get_default_patch(u32 type, u32 instrument, FmPatch* patch);
void fm_set_patches(FmCore* core, const u8* dump);
void fm_copy_patch(FmCore* core, u32 n, const FmPatch* patch);
void fm_load_tone_set(FmCore* core, u32 type);
void fm_refresh_patches(FmCore* core);
i16 fm_calc(FmCore* core);
void fm_calc_stereo(FmCore* core, i32 out[2]);
u32 fm_set_mask(FmCore* core, u32 mask);
u32 fm_toggle_mask(FmCore* core, u32 bits);

FmResampler* fm_resampler_create(i32 channels, double input_rate, double output_rate);
void fm_resampler_reset(FmResampler* conv);
void fm_resampler_put(FmResampler* conv, i32 channel, i16 sample);
i16 fm_resampler_get(FmResampler* conv, i32 channel);
void fm_resampler_destroy(FmResampler* conv);

// The shared tables, built by the first fm_create (or by this call).
void fm_build_tables();
const u16* fm_exponent_table();      // 256 entries
const u16* fm_quarter_wave_table();  // 256 entries
const u16* fm_wave_table(u32 wave);  // 1,024 entries: 0 full sine, 1 half sine
