// The cartridge side of the console: the one cartridge record with its PRG and
// pattern slots, the 80-row board table, and the dispatch entry points through
// which the bus, the picture processor and the host reach the active board.
#pragma once
#include <cstdio>

#include "cart/boards.h"
#include "cart/chips.h"
#include "core/cart_header.h"
#include "core/types.h"

// PRG slot encoding (prg_off[i], i = (A >> 12) & 7 for A in $8000-$FFFF).
constexpr i32 CART_SLOT_UNMAPPED = 0x40000000;                // bit 30: open bus
constexpr i32 CART_SLOT_RAM = static_cast<i32>(0x80000000u);  // bit 31: PRG RAM

enum CartMirroring : u8 {
    MIRROR_HORIZONTAL = 0,  // page = PPU A11
    MIRROR_VERTICAL = 1,    // page = PPU A10
    MIRROR_ONE_LOWER = 2,
    MIRROR_ONE_UPPER = 3,
};

struct CartState {
    // Image.
    u8* prg_rom;
    u32 prg_size;
    u32 prg_banks_4k;
    u8* chr;
    u32 chr_size;
    u32 chr_banks_1k;
    u8 chr_is_ram;
    u32 chr_ram_offset;
    u32 chr_ram_size;
    u8 chr_writable[8];
    u8 chr_ciram_mask;
    i32 prg_off[8];
    u32 chr_off[8];
    CartHeaderInfo header;
    SerialEeprom eeprom[2];
    DatachReader datach;
    u8 extra_ram[1024];
    u32 prg_ram_size;
    u32 prg_ram_bank_offset;
    u16 board;
    u8 mirroring;
    u8 watches_ppu_bus;
    u8 cycle_tick;
    u8 disk_tick;
    u8 prg_ram[131072];
    u8 wram_present;
    u8 wram_readable;
    u8 wram_writable;

    // Generic board registers: everything from `shift` to the end of the record is
    // zeroed as one block by cart_reset.
    u8 shift;
    u8 shift_count;
    u8 ctrl;
    u8 chr0;
    u8 chr1;
    u8 prg;
    u64 cycle_stamp;
    u8 bank_select;
    u8 reg[8];
    u8 mirror_reg;
    u8 ram_protect;
    u8 irq_latch;
    u8 irq_counter;
    u8 irq_reload;
    u8 irq_enable;
    u8 irq_out;
    u8 a12;
    u64 a12_low_cycle;
    u8 latch;
    u8 ppudata_count;
    u8 pattern_pending;
    u16 pattern_addr;
    u16 vrc_chr[8];
    u16 irq_latch16;
    u16 irq_counter16;
    i16 irq_prescaler;
    u8 irq_mode;
    Mmc5State mmc5;
    FdsRegs fds_regs;
    FdsSound fds_sound;
    Vrc6Sound vrc6;
    Namco163Sound namco;
    Ss88006Regs ss88006;
    Rambo1State rambo1;
    Fme7Regs fme7;
    Sunsoft5bSound s5b;
    Vrc7Sound vrc7;
};

static_assert(sizeof(CartState) == 133720, "the CART section size is part of the save-state format");

extern CartState cyc_cart;

struct BoardInfo {
    i32 number;
    const char* name;
    u8 watches_ppu_bus;
    u8 default_prg_ram;
};
constexpr int BOARD_TABLE_ROWS = 80;
extern const BoardInfo board_table[BOARD_TABLE_ROWS];

const BoardInfo* board_find(i32 number);
bool board_supported(i32 number);
const char* board_name(i32 number);

// Dispatch entry points (a switch on the board number each).
void cart_reset();
void cart_write(u16 address, u8 value);
bool cart_read(u16 address, u8* value);
void cart_read_notify(u16 address, u8 value);
void cart_ppudata_notify();
u8 cart_chr_read(u16 address);
void cart_chr_latch_update(u8 rd);
void mmc1_ppu_addr_notify(u16 address);
void cart_ppu_addr_notify_board(u16 address);
// Called on every picture-bus address of the boards that watch it. The MMC1
// boards only care when A12 moves, which most addresses do not do: that test
// stays in the caller.
inline void cart_ppu_addr_notify(u16 address) {
    const u16 board = cyc_cart.board;
    if (board == BOARD_MMC1 || board == BOARD_MMC1A) {
        if (((address >> 12) & 1) != cyc_cart.a12) mmc1_ppu_addr_notify(address);
        return;
    }
    cart_ppu_addr_notify_board(address);
}
// Called every cycle: boards 5 and 20 work their line out, the others hold it in irq_out.
bool cart_irq_line_board();
inline bool cart_irq_line() {
    const u16 board = cyc_cart.board;
    if (board != BOARD_MMC5 && board != BOARD_FDS) return cyc_cart.irq_out != 0;
    return cart_irq_line_board();
}
void cart_disk_tick();
void cart_cycle_tick();
// Once per frame from the run loop, after the frame: the disk add-on's sound
// statistics event and its load accelerator's step (nothing for a cartridge).
void cart_frame_end();
u16 cart_nametable_map(u16 address);
bool cart_nametable_read(u16 address, bool perform, u8* value);
bool cart_nametable_write(u16 address, u8 value);
double cart_expansion_sample();
bool cart_default_famicom();
u64 cart_state_hash(u64 seed);
void cart_dump_state(FILE* f);
// Asked before every native block: only boards 1, 155 and 153 can answer no.
bool cart_prg_outer_bank_stable_board();
inline bool cart_prg_outer_bank_stable() {
    const u16 board = cyc_cart.board;
    if (board != BOARD_MMC1 && board != BOARD_MMC1A && board != BOARD_BANDAI_BA_JUMP2) return true;
    return cart_prg_outer_bank_stable_board();
}
inline bool cart_addr_is_rom(u16 address) {
    if (address < 0x8000) return false;
    const i32 slot = cyc_cart.prg_off[(address >> 12) & 7];
    return (slot & (CART_SLOT_UNMAPPED | CART_SLOT_RAM)) == 0;
}
u32 vrc7_state_size();
void vrc7_state_save(u8* dst);
void vrc7_state_load(const u8* src);
void vrc7_state_reapply();
bool mmc1_wram_plain();
bool mmc1_wram_view_ok();

// Common bank operations (slots only, never registers).
void cart_set_prg_32k(u32 bank);
void cart_set_prg_16k_low(u32 bank);
void cart_set_prg_16k_high(u32 bank);
void cart_map_uxrom_default();
void cart_map_identity_default();
void cart_set_chr_8k(u32 bank);
void cart_set_chr_4k_low(u32 bank);
void cart_set_chr_4k_high(u32 bank);
// Slot values of 4 KB PRG bank k and 1 KB CHR bank k after the size masks
// (a PRG bank of an image without PRG ROM is unmapped).
i32 cart_prg_bank(u32 k);
u32 cart_chr_bank(u32 k);
// The byte a CPU read of address would see through the PRG slots (bus conflicts).
u8 cart_prg_peek(u16 address);
// V AND the byte under the written address, for boards whose latch fights the ROM.
u8 cart_bus_conflict(u16 address, u8 value);
// $6000-$7FFF through PRG RAM for boards that keep the plain rule; the read
// reports whether the board drove the bus.
bool cart_wram_read(u16 address, u8* value);
void cart_wram_write(u16 address, u8 value);
// A pattern fetch through the slots, CHR RAM wrapped to its size.
u8 cart_chr_slot_read(u16 address);

// The board whose pattern reads are plain slot reads (cart_chr_slot_read) and the
// board whose nametable reads are plain CIRAM reads by the mirroring value, so the
// picture processor may read there itself; CART_NO_BOARD when the loaded board is
// not one. Kept as board numbers so a board changed without cart_reset never
// matches. cart_reset sets both; cart_fetch_full_only (tests) keeps every read on
// the boards' own paths.
constexpr u16 CART_NO_BOARD = 0xFFFF;
extern u16 cart_plain_chr_board;
extern u16 cart_plain_nt_board;
extern u8 cart_fetch_full_only;
void cart_fetch_refresh();

// Board families, reached only from the dispatch switches.
void discrete_reset();
void discrete_write(u16 address, u8 value);
u8 discrete_chr_read(u16 address);
void discrete_ppudata_notify();
void mmc1_reset();
void mmc1_write(u16 address, u8 value);
// Konami boards: VRC1, VRC2/VRC4 and VRC3 (vrc.cpp), VRC6 (vrc6.cpp), VRC7 (vrc7.cpp),
// and the IRQ counter with the scanline prescaler that VRC4, VRC6 and VRC7 share.
void vrc_irq_control(u8 value);
void vrc_irq_acknowledge();
void vrc_irq_tick();
void vrc1_reset();
void vrc1_write(u16 address, u8 value);
void vrc24_reset();
void vrc24_write(u16 address, u8 value);
bool vrc24_read(u16 address, u8* value);
void vrc3_reset();
void vrc3_write(u16 address, u8 value);
void vrc3_cycle_tick();
void vrc6_reset();
void vrc6_write(u16 address, u8 value);
void vrc6_cycle_tick();
u16 vrc6_nametable_map(u16 address);
bool vrc6_nametable_read(u16 address, bool perform, u8* value);
bool vrc6_nametable_write(u16 address, u8 value);
double vrc6_sample();
u64 vrc6_hash_fold(u64 h);
void vrc6_dump(FILE* f);
// create: release any synthesiser and make a fresh one for board 85; otherwise
// reset the existing one in place. A failed allocation ends the process.
void vrc7_sound_reset(bool create);
void vrc7_reset();
void vrc7_write(u16 address, u8 value);
void vrc7_cycle_tick();
double vrc7_sample();
u64 vrc7_hash_fold(u64 h);
void vrc7_dump(FILE* f);
struct FmCore;
FmCore* vrc7_core();  // the board's synthesiser, null unless board 85 is loaded
// Board 5. mmc5_chr_address is also the picture processor's pattern offset for it.
u32 mmc5_chr_address(u16 address);
i32 mmc5_prg_ram_slot(u8 value);
void mmc5_update_prg();
void mmc5_reset();
void mmc5_write(u16 address, u8 value);
bool mmc5_read(u16 address, u8* value);
void mmc5_read_notify(u16 address, u8 value);
u8 mmc5_chr_read(u16 address);
void mmc5_chr_latch_update(u8 rd);
bool mmc5_nametable_read(u16 address, bool perform, u8* value);
bool mmc5_nametable_write(u16 address, u8 value);
bool mmc5_irq_line();
void mmc5_cycle_tick();
double mmc5_expansion_sample();
u64 mmc5_hash_fold(u64 h);
void mmc3_update_banks();
void mmc3_reset();
void mmc3_write(u16 address, u8 value);
void mmc3_ppu_addr_notify(u16 address);
void namco108_reset();
void namco108_write(u16 address, u8 value);
void rambo1_update_banks();
void rambo1_reset();
void rambo1_write(u16 address, u8 value);
void rambo1_ppu_addr_notify(u16 address);
void rambo1_cycle_tick();
u16 mmc3_family_nametable_map(u16 address);  // boards 95, 118, 158
void latch_reset();
void latch_write(u16 address, u8 value);
u8 latch_chr_read(u16 address);
void latch_chr_latch_update(u8 rd);
void nsf_reset();
void nsf_write(u16 address, u8 value);
void ntdec2722_reset();
bool ntdec2722_read(u16 address, u8* value);
void ntdec2722_write(u16 address, u8 value);
void ntdec2722_cycle_tick();
// Namco 163 and 175/340 (namco.cpp).
void namco_reset();
void namco_write(u16 address, u8 value);
bool namco_read(u16 address, u8* value);
void namco_cycle_tick();
u16 namco_nametable_map(u16 address);
bool namco_nametable_read(u16 address, bool perform, u8* value);
bool namco_nametable_write(u16 address, u8 value);
double namco_sample();
// Sunsoft-1 to -4 and the FME-7 with its 5B sound (sunsoft.cpp).
extern double expansion_volume_table[32];
void expansion_volume_table_build();
void sunsoft_reset();
void sunsoft_write(u16 address, u8 value);
bool sunsoft_read(u16 address, u8* value);
u8 sunsoft_chr_read(u16 address);
bool sunsoft4_nametable_read(u16 address, bool perform, u8* value);
bool sunsoft4_nametable_write(u16 address, u8 value);
void sunsoft_cycle_tick();
double s5b_sample();
void fme7_dump(FILE* f);
// Bandai FCG family, 74161/7432 latches and Oeka Kids (bandai.cpp), with the
// serial EEPROMs and the barcode reader they carry.
void bandai_chips_reset();
void bandai_reset();
void bandai_write(u16 address, u8 value);
bool bandai_read(u16 address, u8* value);
void bandai_cycle_tick();
void bandai_ppu_addr_notify(u16 address);
u64 bandai_hash_fold(u64 h);
// Irem G-101, H3001, 74HC161, TAM-S1, LROG017 (irem.cpp).
void irem_reset();
void irem_write(u16 address, u8 value);
void irem_h3001_cycle_tick();
// Jaleco SS88006, JF-10/11/13/14/17/19 (jaleco.cpp).
void jaleco_reset();
void jaleco_write(u16 address, u8 value);
void jaleco_ss88006_cycle_tick();
u64 jaleco_ss88006_hash_fold(u64 h);
// Taito TC0190, TC0690, X1-005, X1-017 (taito.cpp); the TC0690 counter is the
// MMC3 one (mmc3_ppu_addr_notify), its IRQ delay runs here.
void taito_reset();
void taito_write(u16 address, u8 value);
bool taito_x1_read(u16 address, u8* value);
void taito_tc0690_cycle_tick();
u16 taito_x1005_nametable_map(u16 address);
