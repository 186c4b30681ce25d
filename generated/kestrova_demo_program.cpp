// Native translation of the cartridge program, written by kestrova-gen
// from kestrova-demo.nes and kestrova-demo.entries. Do not edit: regenerate it.
#include "core/native.h"
#include "core/native_gen.h"

namespace {

void block_p00_c0_w0() {
    CpuState& c = cyc_cpu;
    switch (c.pc) {
        case 0x8000: {  // SEI
            if (gen_begin(0x8000, 0x78)) return;
            gen_operand_fetch(0x8001, 0xD8, CPU_POLL | CPU_LAST);
            c.i = 1;
        }
        [[fallthrough]];
        case 0x8001: {  // CLD
            if (gen_begin(0x8001, 0xD8)) return;
            gen_operand_fetch(0x8002, 0xA2, CPU_POLL | CPU_LAST);
            c.d = 0;
        }
        [[fallthrough]];
        case 0x8002: {  // LDX
            if (gen_begin(0x8002, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8003, 0x40, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8004: {  // STX
            if (gen_begin(0x8004, 0x8E)) return;
            gen_operand_fetch(0x8005, 0x17, 0);
            gen_operand_fetch(0x8006, 0x40, 0);
            const u16 ea = 0x4017;
            gen_write_cycle(ea, c.x, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8007: {  // LDX
            if (gen_begin(0x8007, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8008, 0xFF, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8009: {  // TXS
            if (gen_begin(0x8009, 0x9A)) return;
            gen_operand_fetch(0x800A, 0xE8, CPU_POLL | CPU_LAST);
            c.s = c.x;
        }
        [[fallthrough]];
        case 0x800A: {  // INX
            if (gen_begin(0x800A, 0xE8)) return;
            gen_operand_fetch(0x800B, 0x8E, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x800B: {  // STX
            if (gen_begin(0x800B, 0x8E)) return;
            gen_operand_fetch(0x800C, 0x00, 0);
            gen_operand_fetch(0x800D, 0x20, 0);
            const u16 ea = 0x2000;
            gen_write_cycle(ea, c.x, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x800E: {  // STX
            if (gen_begin(0x800E, 0x8E)) return;
            gen_operand_fetch(0x800F, 0x01, 0);
            gen_operand_fetch(0x8010, 0x20, 0);
            const u16 ea = 0x2001;
            gen_write_cycle(ea, c.x, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8011: {  // STX
            if (gen_begin(0x8011, 0x8E)) return;
            gen_operand_fetch(0x8012, 0x10, 0);
            gen_operand_fetch(0x8013, 0x40, 0);
            const u16 ea = 0x4010;
            gen_write_cycle(ea, c.x, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8014: {  // STX
            if (gen_begin(0x8014, 0x8E)) return;
            gen_operand_fetch(0x8015, 0x15, 0);
            gen_operand_fetch(0x8016, 0x40, 0);
            const u16 ea = 0x4015;
            gen_write_cycle(ea, c.x, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8017: {  // BIT
            if (gen_begin(0x8017, 0x2C)) return;
            gen_operand_fetch(0x8018, 0x02, 0);
            gen_operand_fetch(0x8019, 0x20, 0);
            const u16 ea = 0x2002;
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            gen_bit(m);
        }
        [[fallthrough]];
        case 0x801A:
        L801A: {  // BIT
            if (gen_begin(0x801A, 0x2C)) return;
            gen_operand_fetch(0x801B, 0x02, 0);
            gen_operand_fetch(0x801C, 0x20, 0);
            const u16 ea = 0x2002;
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            gen_bit(m);
        }
        [[fallthrough]];
        case 0x801D: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x801F, 0xA9);
                    goto L801A;
                }
                gen_span_known(2, 0x801E, 0xFB);
            } else {
            if (gen_begin(0x801D, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x801E, 0xFB, CPU_POLL);
                gen_operand_fetch(0x801F, 0xA9, CPU_LAST);
                goto L801A;
            }
            gen_operand_fetch(0x801E, 0xFB, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x801F: {  // LDA
            if (gen_begin(0x801F, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8020, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8021:
        L8021: {  // STA
            if (gen_begin(0x8021, 0x95)) return;
            gen_operand_fetch(0x8022, 0x00, 0);
            gen_ram_read(0x0000, 0);
            const u16 ea = static_cast<u8>(0x00 + c.x);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8023: {  // STA
            if (gen_begin(0x8023, 0x9D)) return;
            gen_operand_fetch(0x8024, 0x00, 0);
            gen_operand_fetch(0x8025, 0x01, 0);
            const u16 ea = static_cast<u16>(0x0100 + c.x);
            gen_ram_read(static_cast<u16>(0x0100 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8026: {  // STA
            if (gen_begin(0x8026, 0x9D)) return;
            gen_operand_fetch(0x8027, 0x00, 0);
            gen_operand_fetch(0x8028, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0300 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8029: {  // STA
            if (gen_begin(0x8029, 0x9D)) return;
            gen_operand_fetch(0x802A, 0x00, 0);
            gen_operand_fetch(0x802B, 0x04, 0);
            const u16 ea = static_cast<u16>(0x0400 + c.x);
            gen_ram_read(static_cast<u16>(0x0400 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x802C: {  // STA
            if (gen_begin(0x802C, 0x9D)) return;
            gen_operand_fetch(0x802D, 0x00, 0);
            gen_operand_fetch(0x802E, 0x05, 0);
            const u16 ea = static_cast<u16>(0x0500 + c.x);
            gen_ram_read(static_cast<u16>(0x0500 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x802F: {  // STA
            if (gen_begin(0x802F, 0x9D)) return;
            gen_operand_fetch(0x8030, 0x00, 0);
            gen_operand_fetch(0x8031, 0x06, 0);
            const u16 ea = static_cast<u16>(0x0600 + c.x);
            gen_ram_read(static_cast<u16>(0x0600 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8032: {  // STA
            if (gen_begin(0x8032, 0x9D)) return;
            gen_operand_fetch(0x8033, 0x00, 0);
            gen_operand_fetch(0x8034, 0x07, 0);
            const u16 ea = static_cast<u16>(0x0700 + c.x);
            gen_ram_read(static_cast<u16>(0x0700 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8035: {  // INX
            if (gen_begin(0x8035, 0xE8)) return;
            gen_operand_fetch(0x8036, 0xD0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8036: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8038, 0xA9);
                    goto L8021;
                }
                gen_span_known(2, 0x8037, 0xE9);
            } else {
            if (gen_begin(0x8036, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8037, 0xE9, CPU_POLL);
                gen_operand_fetch(0x8038, 0xA9, CPU_LAST);
                goto L8021;
            }
            gen_operand_fetch(0x8037, 0xE9, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8038: {  // LDA
            if (gen_begin(0x8038, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8039, 0xFF, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x803A:
        L803A: {  // STA
            if (gen_begin(0x803A, 0x9D)) return;
            gen_operand_fetch(0x803B, 0x00, 0);
            gen_operand_fetch(0x803C, 0x02, 0);
            const u16 ea = static_cast<u16>(0x0200 + c.x);
            gen_ram_read(static_cast<u16>(0x0200 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x803D: {  // INX
            if (gen_begin(0x803D, 0xE8)) return;
            gen_operand_fetch(0x803E, 0xD0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x803E: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8040, 0x2C);
                    goto L803A;
                }
                gen_span_known(2, 0x803F, 0xFA);
            } else {
            if (gen_begin(0x803E, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x803F, 0xFA, CPU_POLL);
                gen_operand_fetch(0x8040, 0x2C, CPU_LAST);
                goto L803A;
            }
            gen_operand_fetch(0x803F, 0xFA, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8040:
        L8040: {  // BIT
            if (gen_begin(0x8040, 0x2C)) return;
            gen_operand_fetch(0x8041, 0x02, 0);
            gen_operand_fetch(0x8042, 0x20, 0);
            const u16 ea = 0x2002;
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            gen_bit(m);
        }
        [[fallthrough]];
        case 0x8043: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x8045, 0x20);
                    goto L8040;
                }
                gen_span_known(2, 0x8044, 0xFB);
            } else {
            if (gen_begin(0x8043, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x8044, 0xFB, CPU_POLL);
                gen_operand_fetch(0x8045, 0x20, CPU_LAST);
                goto L8040;
            }
            gen_operand_fetch(0x8044, 0xFB, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8045: {  // JSR
            if (gen_begin(0x8045, 0x20)) return;
            gen_operand_fetch(0x8046, 0xB9, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x80, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x47, 0);
            --c.s;
            gen_operand_fetch(0x8047, 0x8B, CPU_POLL | CPU_LAST);
            c.pc = 0x8BB9;
            return;
        }
        case 0x8048: {  // JSR
            if (gen_begin(0x8048, 0x20)) return;
            gen_operand_fetch(0x8049, 0xBD, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x80, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x4A, 0);
            --c.s;
            gen_operand_fetch(0x804A, 0x88, CPU_POLL | CPU_LAST);
            c.pc = 0x88BD;
            return;
        }
        case 0x804B: {  // LDA
            if (gen_begin(0x804B, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x804C, 0xE1, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x804D: {  // STA
            if (gen_begin(0x804D, 0x85)) return;
            gen_operand_fetch(0x804E, 0x18, 0);
            const u16 ea = 0x0018;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x804F: {  // LDA
            if (gen_begin(0x804F, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8050, 0xAC, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8051: {  // STA
            if (gen_begin(0x8051, 0x85)) return;
            gen_operand_fetch(0x8052, 0x19, 0);
            const u16 ea = 0x0019;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8053: {  // JSR
            if (gen_begin(0x8053, 0x20)) return;
            gen_operand_fetch(0x8054, 0xA5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x80, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x55, 0);
            --c.s;
            gen_operand_fetch(0x8055, 0x81, CPU_POLL | CPU_LAST);
            goto L81A5;
        }
        case 0x8056: {  // JSR
            if (gen_begin(0x8056, 0x20)) return;
            gen_operand_fetch(0x8057, 0xCE, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x80, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x58, 0);
            --c.s;
            gen_operand_fetch(0x8058, 0x83, CPU_POLL | CPU_LAST);
            goto L83CE;
        }
        case 0x8059: {  // LDA
            if (gen_begin(0x8059, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x805A, 0x88, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x805B: {  // STA
            if (gen_begin(0x805B, 0x85)) return;
            gen_operand_fetch(0x805C, 0x04, 0);
            const u16 ea = 0x0004;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x805D: {  // JSR
            if (gen_begin(0x805D, 0x20)) return;
            gen_operand_fetch(0x805E, 0x23, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x80, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x5F, 0);
            --c.s;
            gen_operand_fetch(0x805F, 0x87, CPU_POLL | CPU_LAST);
            c.pc = 0x8723;
            return;
        }
        case 0x8060: {  // JSR
            if (gen_begin(0x8060, 0x20)) return;
            gen_operand_fetch(0x8061, 0x78, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x80, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x62, 0);
            --c.s;
            gen_operand_fetch(0x8062, 0x88, CPU_POLL | CPU_LAST);
            c.pc = 0x8878;
            return;
        }
        case 0x8063: {  // LDA
            if (gen_begin(0x8063, 0xA5)) return;
            gen_operand_fetch(0x8064, 0x08, 0);
            const u16 ea = 0x0008;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8063, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8065: {  // STA
            if (gen_begin(0x8065, 0x85)) return;
            gen_operand_fetch(0x8066, 0x06, 0);
            const u16 ea = 0x0006;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8067: {  // LDA
            if (gen_begin(0x8067, 0xA5)) return;
            gen_operand_fetch(0x8068, 0x09, 0);
            const u16 ea = 0x0009;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8067, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8069: {  // STA
            if (gen_begin(0x8069, 0x85)) return;
            gen_operand_fetch(0x806A, 0x07, 0);
            const u16 ea = 0x0007;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x806B: {  // LDA
            if (gen_begin(0x806B, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x806C, 0x18, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x806D: {  // STA
            if (gen_begin(0x806D, 0x85)) return;
            gen_operand_fetch(0x806E, 0x05, 0);
            const u16 ea = 0x0005;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x806F: {  // LDA
            if (gen_begin(0x806F, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8070, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8071: {  // STA
            if (gen_begin(0x8071, 0x85)) return;
            gen_operand_fetch(0x8072, 0x03, 0);
            const u16 ea = 0x0003;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8073: {  // STA
            if (gen_begin(0x8073, 0x85)) return;
            gen_operand_fetch(0x8074, 0x00, 0);
            const u16 ea = 0x0000;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8075: {  // LDA
            if (gen_begin(0x8075, 0xA5)) return;
            gen_operand_fetch(0x8076, 0x04, 0);
            const u16 ea = 0x0004;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8075, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8077: {  // STA
            if (gen_begin(0x8077, 0x8D)) return;
            gen_operand_fetch(0x8078, 0x00, 0);
            gen_operand_fetch(0x8079, 0x20, 0);
            const u16 ea = 0x2000;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x807A: {  // CLI
            if (gen_begin(0x807A, 0x58)) return;
            gen_operand_fetch(0x807B, 0xA5, CPU_POLL | CPU_LAST);
            c.i = 0;
        }
        [[fallthrough]];
        case 0x807B:
        L807B: {  // LDA
            if (gen_begin(0x807B, 0xA5)) return;
            gen_operand_fetch(0x807C, 0x01, 0);
            const u16 ea = 0x0001;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x807B, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x807D: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x807F, 0xA9);
                    goto L807B;
                }
                gen_span_known(2, 0x807E, 0xFC);
            } else {
            if (gen_begin(0x807D, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x807E, 0xFC, CPU_POLL);
                gen_operand_fetch(0x807F, 0xA9, CPU_LAST);
                goto L807B;
            }
            gen_operand_fetch(0x807E, 0xFC, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x807F: {  // LDA
            if (gen_begin(0x807F, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8080, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8081: {  // STA
            if (gen_begin(0x8081, 0x85)) return;
            gen_operand_fetch(0x8082, 0x01, 0);
            const u16 ea = 0x0001;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8083: {  // JSR
            if (gen_begin(0x8083, 0x20)) return;
            gen_operand_fetch(0x8084, 0xFB, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x80, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x85, 0);
            --c.s;
            gen_operand_fetch(0x8085, 0x82, CPU_POLL | CPU_LAST);
            goto L82FB;
        }
        case 0x8086: {  // JSR
            if (gen_begin(0x8086, 0x20)) return;
            gen_operand_fetch(0x8087, 0x2A, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x80, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x88, 0);
            --c.s;
            gen_operand_fetch(0x8088, 0x83, CPU_POLL | CPU_LAST);
            goto L832A;
        }
        case 0x8089: {  // JSR
            if (gen_begin(0x8089, 0x20)) return;
            gen_operand_fetch(0x808A, 0x23, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x80, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x8B, 0);
            --c.s;
            gen_operand_fetch(0x808B, 0x87, CPU_POLL | CPU_LAST);
            c.pc = 0x8723;
            return;
        }
        case 0x808C: {  // JSR
            if (gen_begin(0x808C, 0x20)) return;
            gen_operand_fetch(0x808D, 0x78, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x80, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x8E, 0);
            --c.s;
            gen_operand_fetch(0x808E, 0x88, CPU_POLL | CPU_LAST);
            c.pc = 0x8878;
            return;
        }
        case 0x808F: {  // LDA
            if (gen_begin(0x808F, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8090, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8091: {  // STA
            if (gen_begin(0x8091, 0x85)) return;
            gen_operand_fetch(0x8092, 0x00, 0);
            const u16 ea = 0x0000;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8093: {  // JMP
            if (gen_begin(0x8093, 0x4C)) return;
            gen_operand_fetch(0x8094, 0x7B, 0);
            gen_operand_fetch(0x8095, 0x80, CPU_POLL | CPU_LAST);
            goto L807B;
        }
        case 0x8096: {  // PHA
            if (gen_begin(0x8096, 0x48)) return;
            gen_operand_fetch(0x8097, 0x8A, 0);
            gen_ram_write(gen_stack(c.s), c.a, CPU_POLL | CPU_LAST);
            --c.s;
        }
        [[fallthrough]];
        case 0x8097: {  // TXA
            if (gen_begin(0x8097, 0x8A)) return;
            gen_operand_fetch(0x8098, 0x48, CPU_POLL | CPU_LAST);
            c.a = c.x; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8098: {  // PHA
            if (gen_begin(0x8098, 0x48)) return;
            gen_operand_fetch(0x8099, 0x98, 0);
            gen_ram_write(gen_stack(c.s), c.a, CPU_POLL | CPU_LAST);
            --c.s;
        }
        [[fallthrough]];
        case 0x8099: {  // TYA
            if (gen_begin(0x8099, 0x98)) return;
            gen_operand_fetch(0x809A, 0x48, CPU_POLL | CPU_LAST);
            c.a = c.y; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x809A: {  // PHA
            if (gen_begin(0x809A, 0x48)) return;
            gen_operand_fetch(0x809B, 0xA5, 0);
            gen_ram_write(gen_stack(c.s), c.a, CPU_POLL | CPU_LAST);
            --c.s;
        }
        [[fallthrough]];
        case 0x809B: {  // LDA
            if (gen_begin(0x809B, 0xA5)) return;
            gen_operand_fetch(0x809C, 0x00, 0);
            const u16 ea = 0x0000;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x809B, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x809D: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x809F, 0xA9);
                    goto L80CE;
                }
                gen_span_known(2, 0x809E, 0x2F);
            } else {
            if (gen_begin(0x809D, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x809E, 0x2F, CPU_POLL);
                gen_operand_fetch(0x809F, 0xA9, CPU_LAST);
                goto L80CE;
            }
            gen_operand_fetch(0x809E, 0x2F, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x809F: {  // LDA
            if (gen_begin(0x809F, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x80A0, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80A1: {  // STA
            if (gen_begin(0x80A1, 0x8D)) return;
            gen_operand_fetch(0x80A2, 0x03, 0);
            gen_operand_fetch(0x80A3, 0x20, 0);
            const u16 ea = 0x2003;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x80A4: {  // LDA
            if (gen_begin(0x80A4, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x80A5, 0x02, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80A6: {  // STA
            if (gen_begin(0x80A6, 0x8D)) return;
            gen_operand_fetch(0x80A7, 0x14, 0);
            gen_operand_fetch(0x80A8, 0x40, 0);
            const u16 ea = 0x4014;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x80A9: {  // LDA
            if (gen_begin(0x80A9, 0xA5)) return;
            gen_operand_fetch(0x80AA, 0x0A, 0);
            const u16 ea = 0x000A;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x80A9, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80AB: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x80AD, 0x20);
                    goto L80B4;
                }
                gen_span_known(2, 0x80AC, 0x07);
            } else {
            if (gen_begin(0x80AB, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x80AC, 0x07, CPU_POLL);
                gen_operand_fetch(0x80AD, 0x20, CPU_LAST);
                goto L80B4;
            }
            gen_operand_fetch(0x80AC, 0x07, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x80AD: {  // JSR
            if (gen_begin(0x80AD, 0x20)) return;
            gen_operand_fetch(0x80AE, 0x26, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x80, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xAF, 0);
            --c.s;
            gen_operand_fetch(0x80AF, 0x81, CPU_POLL | CPU_LAST);
            goto L8126;
        }
        case 0x80B0: {  // LDA
            if (gen_begin(0x80B0, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x80B1, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80B2: {  // STA
            if (gen_begin(0x80B2, 0x85)) return;
            gen_operand_fetch(0x80B3, 0x0A, 0);
            const u16 ea = 0x000A;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x80B4:
        L80B4: {  // JSR
            if (gen_begin(0x80B4, 0x20)) return;
            gen_operand_fetch(0x80B5, 0x4A, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x80, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xB6, 0);
            --c.s;
            gen_operand_fetch(0x80B6, 0x81, CPU_POLL | CPU_LAST);
            goto L814A;
        }
        case 0x80B7: {  // LDA
            if (gen_begin(0x80B7, 0xA5)) return;
            gen_operand_fetch(0x80B8, 0x0D, 0);
            const u16 ea = 0x000D;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x80B7, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80B9: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x80BB, 0x20);
                    goto L80C2;
                }
                gen_span_known(2, 0x80BA, 0x07);
            } else {
            if (gen_begin(0x80B9, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x80BA, 0x07, CPU_POLL);
                gen_operand_fetch(0x80BB, 0x20, CPU_LAST);
                goto L80C2;
            }
            gen_operand_fetch(0x80BA, 0x07, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x80BB: {  // JSR
            if (gen_begin(0x80BB, 0x20)) return;
            gen_operand_fetch(0x80BC, 0x8E, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x80, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xBD, 0);
            --c.s;
            gen_operand_fetch(0x80BD, 0x81, CPU_POLL | CPU_LAST);
            goto L818E;
        }
        case 0x80BE: {  // LDA
            if (gen_begin(0x80BE, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x80BF, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80C0: {  // STA
            if (gen_begin(0x80C0, 0x85)) return;
            gen_operand_fetch(0x80C1, 0x0D, 0);
            const u16 ea = 0x000D;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x80C2:
        L80C2: {  // LDA
            if (gen_begin(0x80C2, 0xA5)) return;
            gen_operand_fetch(0x80C3, 0x08, 0);
            const u16 ea = 0x0008;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x80C2, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80C4: {  // STA
            if (gen_begin(0x80C4, 0x85)) return;
            gen_operand_fetch(0x80C5, 0x06, 0);
            const u16 ea = 0x0006;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x80C6: {  // LDA
            if (gen_begin(0x80C6, 0xA5)) return;
            gen_operand_fetch(0x80C7, 0x09, 0);
            const u16 ea = 0x0009;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x80C6, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80C8: {  // STA
            if (gen_begin(0x80C8, 0x85)) return;
            gen_operand_fetch(0x80C9, 0x07, 0);
            const u16 ea = 0x0007;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x80CA: {  // LDA
            if (gen_begin(0x80CA, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x80CB, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80CC: {  // STA
            if (gen_begin(0x80CC, 0x85)) return;
            gen_operand_fetch(0x80CD, 0x00, 0);
            const u16 ea = 0x0000;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x80CE:
        L80CE: {  // LDA
            if (gen_begin(0x80CE, 0xA5)) return;
            gen_operand_fetch(0x80CF, 0x05, 0);
            const u16 ea = 0x0005;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x80CE, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80D0: {  // STA
            if (gen_begin(0x80D0, 0x8D)) return;
            gen_operand_fetch(0x80D1, 0x01, 0);
            gen_operand_fetch(0x80D2, 0x20, 0);
            const u16 ea = 0x2001;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x80D3: {  // LDA
            if (gen_begin(0x80D3, 0xA5)) return;
            gen_operand_fetch(0x80D4, 0x04, 0);
            const u16 ea = 0x0004;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x80D3, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80D5: {  // STA
            if (gen_begin(0x80D5, 0x8D)) return;
            gen_operand_fetch(0x80D6, 0x00, 0);
            gen_operand_fetch(0x80D7, 0x20, 0);
            const u16 ea = 0x2000;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x80D8: {  // LDA
            if (gen_begin(0x80D8, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x80D9, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80DA: {  // STA
            if (gen_begin(0x80DA, 0x8D)) return;
            gen_operand_fetch(0x80DB, 0x05, 0);
            gen_operand_fetch(0x80DC, 0x20, 0);
            const u16 ea = 0x2005;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x80DD: {  // STA
            if (gen_begin(0x80DD, 0x8D)) return;
            gen_operand_fetch(0x80DE, 0x05, 0);
            gen_operand_fetch(0x80DF, 0x20, 0);
            const u16 ea = 0x2005;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x80E0: {  // LDA
            if (gen_begin(0x80E0, 0xA5)) return;
            gen_operand_fetch(0x80E1, 0x03, 0);
            const u16 ea = 0x0003;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x80E0, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80E2: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x80E4, 0x20);
                    goto L80E7;
                }
                gen_span_known(2, 0x80E3, 0x03);
            } else {
            if (gen_begin(0x80E2, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x80E3, 0x03, CPU_POLL);
                gen_operand_fetch(0x80E4, 0x20, CPU_LAST);
                goto L80E7;
            }
            gen_operand_fetch(0x80E3, 0x03, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x80E4: {  // JSR
            if (gen_begin(0x80E4, 0x20)) return;
            gen_operand_fetch(0x80E5, 0xF6, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x80, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xE6, 0);
            --c.s;
            gen_operand_fetch(0x80E6, 0x80, CPU_POLL | CPU_LAST);
            goto L80F6;
        }
        case 0x80E7:
        L80E7: {  // JSR
            if (gen_begin(0x80E7, 0x20)) return;
            gen_operand_fetch(0x80E8, 0x2A, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x80, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xE9, 0);
            --c.s;
            gen_operand_fetch(0x80E9, 0x89, CPU_POLL | CPU_LAST);
            c.pc = 0x892A;
            return;
        }
        case 0x80EA: {  // INC
            if (gen_begin(0x80EA, 0xE6)) return;
            gen_operand_fetch(0x80EB, 0x02, 0);
            const u16 ea = 0x0002;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_inc(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x80EC: {  // LDA
            if (gen_begin(0x80EC, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x80ED, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80EE: {  // STA
            if (gen_begin(0x80EE, 0x85)) return;
            gen_operand_fetch(0x80EF, 0x01, 0);
            const u16 ea = 0x0001;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x80F0: {  // PLA
            if (gen_begin(0x80F0, 0x68)) return;
            gen_operand_fetch(0x80F1, 0xA8, 0);
            gen_ram_read(gen_stack(c.s), 0);
            ++c.s;
            const u8 v = gen_ram_read(gen_stack(c.s), CPU_POLL | CPU_LAST);
            c.a = v; gen_nz(v);
        }
        [[fallthrough]];
        case 0x80F1: {  // TAY
            if (gen_begin(0x80F1, 0xA8)) return;
            gen_operand_fetch(0x80F2, 0x68, CPU_POLL | CPU_LAST);
            c.y = c.a; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x80F2: {  // PLA
            if (gen_begin(0x80F2, 0x68)) return;
            gen_operand_fetch(0x80F3, 0xAA, 0);
            gen_ram_read(gen_stack(c.s), 0);
            ++c.s;
            const u8 v = gen_ram_read(gen_stack(c.s), CPU_POLL | CPU_LAST);
            c.a = v; gen_nz(v);
        }
        [[fallthrough]];
        case 0x80F3: {  // TAX
            if (gen_begin(0x80F3, 0xAA)) return;
            gen_operand_fetch(0x80F4, 0x68, CPU_POLL | CPU_LAST);
            c.x = c.a; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x80F4: {  // PLA
            if (gen_begin(0x80F4, 0x68)) return;
            gen_operand_fetch(0x80F5, 0x40, 0);
            gen_ram_read(gen_stack(c.s), 0);
            ++c.s;
            const u8 v = gen_ram_read(gen_stack(c.s), CPU_POLL | CPU_LAST);
            c.a = v; gen_nz(v);
        }
        [[fallthrough]];
        case 0x80F5: {  // RTI
            if (gen_begin(0x80F5, 0x40)) return;
            gen_operand_fetch(0x80F6, 0xA2, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_unpack_p(gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0));
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 3)), CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 3);
            c.pc = static_cast<u16>(lo | hi << 8);
            return;
        }
        case 0x80F6:
        L80F6: {  // LDX
            if (gen_begin(0x80F6, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x80F7, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80F8: {  // LDY
            if (gen_begin(0x80F8, 0xA0)) return;
            const u8 m = gen_operand_fetch(0x80F9, 0x0C, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x80FA:
        L80FA: {  // BIT
            if (gen_begin(0x80FA, 0x2C)) return;
            gen_operand_fetch(0x80FB, 0x02, 0);
            gen_operand_fetch(0x80FC, 0x20, 0);
            const u16 ea = 0x2002;
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            gen_bit(m);
        }
        [[fallthrough]];
        case 0x80FD: {  // BVC
            if (gen_begin(0x80FD, 0x50)) return;
            if (!c.v) {
                gen_operand_fetch(0x80FE, 0x07, CPU_POLL);
                gen_operand_fetch(0x80FF, 0xCA, 0);
                gen_operand_fetch(0x8006, 0x40, CPU_POLL_SET | CPU_LAST);
                goto L8106;
            }
            gen_operand_fetch(0x80FE, 0x07, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x80FF: {  // DEX
            if (gen_begin(0x80FF, 0xCA)) return;
            gen_operand_fetch(0x8100, 0xD0, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8100: {  // BNE
            if (gen_begin(0x8100, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8101, 0xF8, CPU_POLL);
                gen_operand_fetch(0x8102, 0x88, 0);
                gen_operand_fetch(0x81FA, 0x8D, CPU_POLL_SET | CPU_LAST);
                goto L80FA;
            }
            gen_operand_fetch(0x8101, 0xF8, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8102: {  // DEY
            if (gen_begin(0x8102, 0x88)) return;
            gen_operand_fetch(0x8103, 0xD0, CPU_POLL | CPU_LAST);
            --c.y; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x8103: {  // BNE
            if (gen_begin(0x8103, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8104, 0xF5, CPU_POLL);
                gen_operand_fetch(0x8105, 0x60, 0);
                gen_operand_fetch(0x81FA, 0x8D, CPU_POLL_SET | CPU_LAST);
                goto L80FA;
            }
            gen_operand_fetch(0x8104, 0xF5, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8105: {  // RTS
            if (gen_begin(0x8105, 0x60)) return;
            gen_operand_fetch(0x8106, 0xA2, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8106:
        L8106: {  // LDX
            if (gen_begin(0x8106, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8107, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8108: {  // LDY
            if (gen_begin(0x8108, 0xA0)) return;
            const u8 m = gen_operand_fetch(0x8109, 0x0C, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x810A:
        L810A: {  // BIT
            if (gen_begin(0x810A, 0x2C)) return;
            gen_operand_fetch(0x810B, 0x02, 0);
            gen_operand_fetch(0x810C, 0x20, 0);
            const u16 ea = 0x2002;
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            gen_bit(m);
        }
        [[fallthrough]];
        case 0x810D: {  // BVS
            if (gen_span_fits(3)) {
                if (c.v) {
                    gen_span_known(3, 0x810F, 0xCA);
                    goto L8116;
                }
                gen_span_known(2, 0x810E, 0x07);
            } else {
            if (gen_begin(0x810D, 0x70)) return;
            if (c.v) {
                gen_operand_fetch(0x810E, 0x07, CPU_POLL);
                gen_operand_fetch(0x810F, 0xCA, CPU_LAST);
                goto L8116;
            }
            gen_operand_fetch(0x810E, 0x07, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x810F: {  // DEX
            if (gen_begin(0x810F, 0xCA)) return;
            gen_operand_fetch(0x8110, 0xD0, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8110: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8112, 0x88);
                    goto L810A;
                }
                gen_span_known(2, 0x8111, 0xF8);
            } else {
            if (gen_begin(0x8110, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8111, 0xF8, CPU_POLL);
                gen_operand_fetch(0x8112, 0x88, CPU_LAST);
                goto L810A;
            }
            gen_operand_fetch(0x8111, 0xF8, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8112: {  // DEY
            if (gen_begin(0x8112, 0x88)) return;
            gen_operand_fetch(0x8113, 0xD0, CPU_POLL | CPU_LAST);
            --c.y; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x8113: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8115, 0x60);
                    goto L810A;
                }
                gen_span_known(2, 0x8114, 0xF5);
            } else {
            if (gen_begin(0x8113, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8114, 0xF5, CPU_POLL);
                gen_operand_fetch(0x8115, 0x60, CPU_LAST);
                goto L810A;
            }
            gen_operand_fetch(0x8114, 0xF5, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8115: {  // RTS
            if (gen_begin(0x8115, 0x60)) return;
            gen_operand_fetch(0x8116, 0xA5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8116:
        L8116: {  // LDA
            if (gen_begin(0x8116, 0xA5)) return;
            gen_operand_fetch(0x8117, 0x06, 0);
            const u16 ea = 0x0006;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8116, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8118: {  // STA
            if (gen_begin(0x8118, 0x8D)) return;
            gen_operand_fetch(0x8119, 0x05, 0);
            gen_operand_fetch(0x811A, 0x20, 0);
            const u16 ea = 0x2005;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x811B: {  // LDA
            if (gen_begin(0x811B, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x811C, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x811D: {  // STA
            if (gen_begin(0x811D, 0x8D)) return;
            gen_operand_fetch(0x811E, 0x05, 0);
            gen_operand_fetch(0x811F, 0x20, 0);
            const u16 ea = 0x2005;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8120: {  // LDA
            if (gen_begin(0x8120, 0xA5)) return;
            gen_operand_fetch(0x8121, 0x07, 0);
            const u16 ea = 0x0007;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8120, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8122: {  // STA
            if (gen_begin(0x8122, 0x8D)) return;
            gen_operand_fetch(0x8123, 0x00, 0);
            gen_operand_fetch(0x8124, 0x20, 0);
            const u16 ea = 0x2000;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8125: {  // RTS
            if (gen_begin(0x8125, 0x60)) return;
            gen_operand_fetch(0x8126, 0xA5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8126:
        L8126: {  // LDA
            if (gen_begin(0x8126, 0xA5)) return;
            gen_operand_fetch(0x8127, 0x04, 0);
            const u16 ea = 0x0004;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8126, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8128: {  // ORA
            if (gen_begin(0x8128, 0x09)) return;
            const u8 m = gen_operand_fetch(0x8129, 0x04, CPU_POLL | CPU_LAST);
            c.a |= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x812A: {  // STA
            if (gen_begin(0x812A, 0x8D)) return;
            gen_operand_fetch(0x812B, 0x00, 0);
            gen_operand_fetch(0x812C, 0x20, 0);
            const u16 ea = 0x2000;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x812D: {  // LDA
            if (gen_begin(0x812D, 0xA5)) return;
            gen_operand_fetch(0x812E, 0x0C, 0);
            const u16 ea = 0x000C;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x812D, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x812F: {  // STA
            if (gen_begin(0x812F, 0x8D)) return;
            gen_operand_fetch(0x8130, 0x06, 0);
            gen_operand_fetch(0x8131, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8132: {  // LDA
            if (gen_begin(0x8132, 0xA5)) return;
            gen_operand_fetch(0x8133, 0x0B, 0);
            const u16 ea = 0x000B;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8132, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8134: {  // STA
            if (gen_begin(0x8134, 0x8D)) return;
            gen_operand_fetch(0x8135, 0x06, 0);
            gen_operand_fetch(0x8136, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8137: {  // LDX
            if (gen_begin(0x8137, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8138, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8139:
        L8139: {  // LDA
            if (gen_begin(0x8139, 0xBD)) return;
            gen_operand_fetch(0x813A, 0x00, 0);
            gen_operand_fetch(0x813B, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0300 + c.x);
            if ((ea ^ 0x0300) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8139, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x813C: {  // STA
            if (gen_begin(0x813C, 0x8D)) return;
            gen_operand_fetch(0x813D, 0x07, 0);
            gen_operand_fetch(0x813E, 0x20, 0);
            const u16 ea = 0x2007;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x813F: {  // INX
            if (gen_begin(0x813F, 0xE8)) return;
            gen_operand_fetch(0x8140, 0xE0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8140: {  // CPX
            if (gen_begin(0x8140, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x8141, 0x1A, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x8142: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8144, 0xA5);
                    goto L8139;
                }
                gen_span_known(2, 0x8143, 0xF5);
            } else {
            if (gen_begin(0x8142, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8143, 0xF5, CPU_POLL);
                gen_operand_fetch(0x8144, 0xA5, CPU_LAST);
                goto L8139;
            }
            gen_operand_fetch(0x8143, 0xF5, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8144: {  // LDA
            if (gen_begin(0x8144, 0xA5)) return;
            gen_operand_fetch(0x8145, 0x04, 0);
            const u16 ea = 0x0004;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8144, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8146: {  // STA
            if (gen_begin(0x8146, 0x8D)) return;
            gen_operand_fetch(0x8147, 0x00, 0);
            gen_operand_fetch(0x8148, 0x20, 0);
            const u16 ea = 0x2000;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8149: {  // RTS
            if (gen_begin(0x8149, 0x60)) return;
            gen_operand_fetch(0x814A, 0xA9, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x814A:
        L814A: {  // LDA
            if (gen_begin(0x814A, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x814B, 0x20, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x814C: {  // STA
            if (gen_begin(0x814C, 0x8D)) return;
            gen_operand_fetch(0x814D, 0x06, 0);
            gen_operand_fetch(0x814E, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x814F: {  // LDA
            if (gen_begin(0x814F, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8150, 0x27, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8151: {  // STA
            if (gen_begin(0x8151, 0x8D)) return;
            gen_operand_fetch(0x8152, 0x06, 0);
            gen_operand_fetch(0x8153, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8154: {  // LDX
            if (gen_begin(0x8154, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8155, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8156:
        L8156: {  // LDA
            if (gen_begin(0x8156, 0xBD)) return;
            gen_operand_fetch(0x8157, 0x1A, 0);
            gen_operand_fetch(0x8158, 0x03, 0);
            const u16 ea = static_cast<u16>(0x031A + c.x);
            if ((ea ^ 0x031A) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8156, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8159: {  // ORA
            if (gen_begin(0x8159, 0x09)) return;
            const u8 m = gen_operand_fetch(0x815A, 0x30, CPU_POLL | CPU_LAST);
            c.a |= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x815B: {  // STA
            if (gen_begin(0x815B, 0x8D)) return;
            gen_operand_fetch(0x815C, 0x07, 0);
            gen_operand_fetch(0x815D, 0x20, 0);
            const u16 ea = 0x2007;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x815E: {  // INX
            if (gen_begin(0x815E, 0xE8)) return;
            gen_operand_fetch(0x815F, 0xE0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x815F: {  // CPX
            if (gen_begin(0x815F, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x8160, 0x05, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x8161: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8163, 0xA9);
                    goto L8156;
                }
                gen_span_known(2, 0x8162, 0xF3);
            } else {
            if (gen_begin(0x8161, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8162, 0xF3, CPU_POLL);
                gen_operand_fetch(0x8163, 0xA9, CPU_LAST);
                goto L8156;
            }
            gen_operand_fetch(0x8162, 0xF3, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8163: {  // LDA
            if (gen_begin(0x8163, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8164, 0x20, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8165: {  // STA
            if (gen_begin(0x8165, 0x8D)) return;
            gen_operand_fetch(0x8166, 0x06, 0);
            gen_operand_fetch(0x8167, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8168: {  // LDA
            if (gen_begin(0x8168, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8169, 0x31, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x816A: {  // STA
            if (gen_begin(0x816A, 0x8D)) return;
            gen_operand_fetch(0x816B, 0x06, 0);
            gen_operand_fetch(0x816C, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x816D: {  // LDX
            if (gen_begin(0x816D, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x816E, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x816F:
        L816F: {  // LDA
            if (gen_begin(0x816F, 0xBD)) return;
            gen_operand_fetch(0x8170, 0x1F, 0);
            gen_operand_fetch(0x8171, 0x03, 0);
            const u16 ea = static_cast<u16>(0x031F + c.x);
            if ((ea ^ 0x031F) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x816F, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8172: {  // ORA
            if (gen_begin(0x8172, 0x09)) return;
            const u8 m = gen_operand_fetch(0x8173, 0x30, CPU_POLL | CPU_LAST);
            c.a |= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8174: {  // STA
            if (gen_begin(0x8174, 0x8D)) return;
            gen_operand_fetch(0x8175, 0x07, 0);
            gen_operand_fetch(0x8176, 0x20, 0);
            const u16 ea = 0x2007;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8177: {  // INX
            if (gen_begin(0x8177, 0xE8)) return;
            gen_operand_fetch(0x8178, 0xE0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8178: {  // CPX
            if (gen_begin(0x8178, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x8179, 0x05, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x817A: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x817C, 0xA9);
                    goto L816F;
                }
                gen_span_known(2, 0x817B, 0xF3);
            } else {
            if (gen_begin(0x817A, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x817B, 0xF3, CPU_POLL);
                gen_operand_fetch(0x817C, 0xA9, CPU_LAST);
                goto L816F;
            }
            gen_operand_fetch(0x817B, 0xF3, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x817C: {  // LDA
            if (gen_begin(0x817C, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x817D, 0x20, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x817E: {  // STA
            if (gen_begin(0x817E, 0x8D)) return;
            gen_operand_fetch(0x817F, 0x06, 0);
            gen_operand_fetch(0x8180, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8181: {  // LDA
            if (gen_begin(0x8181, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8182, 0x3E, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8183: {  // STA
            if (gen_begin(0x8183, 0x8D)) return;
            gen_operand_fetch(0x8184, 0x06, 0);
            gen_operand_fetch(0x8185, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8186: {  // LDA
            if (gen_begin(0x8186, 0xA5)) return;
            gen_operand_fetch(0x8187, 0x39, 0);
            const u16 ea = 0x0039;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8186, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8188: {  // ORA
            if (gen_begin(0x8188, 0x09)) return;
            const u8 m = gen_operand_fetch(0x8189, 0x30, CPU_POLL | CPU_LAST);
            c.a |= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x818A: {  // STA
            if (gen_begin(0x818A, 0x8D)) return;
            gen_operand_fetch(0x818B, 0x07, 0);
            gen_operand_fetch(0x818C, 0x20, 0);
            const u16 ea = 0x2007;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x818D: {  // RTS
            if (gen_begin(0x818D, 0x60)) return;
            gen_operand_fetch(0x818E, 0xA9, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x818E:
        L818E: {  // LDA
            if (gen_begin(0x818E, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x818F, 0x20, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8190: {  // STA
            if (gen_begin(0x8190, 0x8D)) return;
            gen_operand_fetch(0x8191, 0x06, 0);
            gen_operand_fetch(0x8192, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8193: {  // LDA
            if (gen_begin(0x8193, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8194, 0x40, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8195: {  // STA
            if (gen_begin(0x8195, 0x8D)) return;
            gen_operand_fetch(0x8196, 0x06, 0);
            gen_operand_fetch(0x8197, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8198: {  // LDY
            if (gen_begin(0x8198, 0xA0)) return;
            const u8 m = gen_operand_fetch(0x8199, 0x00, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x819A:
        L819A: {  // LDA
            if (gen_begin(0x819A, 0xB1)) return;
            gen_operand_fetch(0x819B, 0x0E, 0);
            const u8 lo = gen_ram_read(0x000E, 0);
            const u8 hi = gen_ram_read(0x000F, 0);
            const u16 base = static_cast<u16>(lo | hi << 8);
            const u16 ea = static_cast<u16>(base + c.y);
            if ((base ^ ea) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook && ea <= 0x1FFF) m = gen_ram_hook(0x819A, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x819C: {  // STA
            if (gen_begin(0x819C, 0x8D)) return;
            gen_operand_fetch(0x819D, 0x07, 0);
            gen_operand_fetch(0x819E, 0x20, 0);
            const u16 ea = 0x2007;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x819F: {  // INY
            if (gen_begin(0x819F, 0xC8)) return;
            gen_operand_fetch(0x81A0, 0xC0, CPU_POLL | CPU_LAST);
            ++c.y; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x81A0: {  // CPY
            if (gen_begin(0x81A0, 0xC0)) return;
            const u8 m = gen_operand_fetch(0x81A1, 0x20, CPU_POLL | CPU_LAST);
            gen_cmp(c.y, m);
        }
        [[fallthrough]];
        case 0x81A2: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x81A4, 0x60);
                    goto L819A;
                }
                gen_span_known(2, 0x81A3, 0xF6);
            } else {
            if (gen_begin(0x81A2, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x81A3, 0xF6, CPU_POLL);
                gen_operand_fetch(0x81A4, 0x60, CPU_LAST);
                goto L819A;
            }
            gen_operand_fetch(0x81A3, 0xF6, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x81A4: {  // RTS
            if (gen_begin(0x81A4, 0x60)) return;
            gen_operand_fetch(0x81A5, 0xA9, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x81A5:
        L81A5: {  // LDA
            if (gen_begin(0x81A5, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x81A6, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x81A7: {  // STA
            if (gen_begin(0x81A7, 0x85)) return;
            gen_operand_fetch(0x81A8, 0x04, 0);
            const u16 ea = 0x0004;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x81A9: {  // STA
            if (gen_begin(0x81A9, 0x8D)) return;
            gen_operand_fetch(0x81AA, 0x00, 0);
            gen_operand_fetch(0x81AB, 0x20, 0);
            const u16 ea = 0x2000;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x81AC: {  // BIT
            if (gen_begin(0x81AC, 0x2C)) return;
            gen_operand_fetch(0x81AD, 0x02, 0);
            gen_operand_fetch(0x81AE, 0x20, 0);
            const u16 ea = 0x2002;
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            gen_bit(m);
        }
        [[fallthrough]];
        case 0x81AF: {  // LDA
            if (gen_begin(0x81AF, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x81B0, 0x3F, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x81B1: {  // STA
            if (gen_begin(0x81B1, 0x8D)) return;
            gen_operand_fetch(0x81B2, 0x06, 0);
            gen_operand_fetch(0x81B3, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x81B4: {  // LDA
            if (gen_begin(0x81B4, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x81B5, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x81B6: {  // STA
            if (gen_begin(0x81B6, 0x8D)) return;
            gen_operand_fetch(0x81B7, 0x06, 0);
            gen_operand_fetch(0x81B8, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x81B9: {  // LDX
            if (gen_begin(0x81B9, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x81BA, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x81BB:
        L81BB: {  // LDA
            if (gen_begin(0x81BB, 0xBD)) return;
            gen_operand_fetch(0x81BC, 0x2D, 0);
            gen_operand_fetch(0x81BD, 0x8C, 0);
            const u16 ea = static_cast<u16>(0x8C2D + c.x);
            if ((ea ^ 0x8C2D) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x81BE: {  // STA
            if (gen_begin(0x81BE, 0x8D)) return;
            gen_operand_fetch(0x81BF, 0x07, 0);
            gen_operand_fetch(0x81C0, 0x20, 0);
            const u16 ea = 0x2007;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x81C1: {  // INX
            if (gen_begin(0x81C1, 0xE8)) return;
            gen_operand_fetch(0x81C2, 0xE0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x81C2: {  // CPX
            if (gen_begin(0x81C2, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x81C3, 0x20, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x81C4: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x81C6, 0xA9);
                    goto L81BB;
                }
                gen_span_known(2, 0x81C5, 0xF5);
            } else {
            if (gen_begin(0x81C4, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x81C5, 0xF5, CPU_POLL);
                gen_operand_fetch(0x81C6, 0xA9, CPU_LAST);
                goto L81BB;
            }
            gen_operand_fetch(0x81C5, 0xF5, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x81C6: {  // LDA
            if (gen_begin(0x81C6, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x81C7, 0x20, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x81C8: {  // STA
            if (gen_begin(0x81C8, 0x8D)) return;
            gen_operand_fetch(0x81C9, 0x06, 0);
            gen_operand_fetch(0x81CA, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x81CB: {  // LDA
            if (gen_begin(0x81CB, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x81CC, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x81CD: {  // STA
            if (gen_begin(0x81CD, 0x8D)) return;
            gen_operand_fetch(0x81CE, 0x06, 0);
            gen_operand_fetch(0x81CF, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x81D0: {  // TAX
            if (gen_begin(0x81D0, 0xAA)) return;
            gen_operand_fetch(0x81D1, 0xA0, CPU_POLL | CPU_LAST);
            c.x = c.a; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x81D1: {  // LDY
            if (gen_begin(0x81D1, 0xA0)) return;
            const u8 m = gen_operand_fetch(0x81D2, 0x08, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x81D3:
        L81D3: {  // STA
            if (gen_begin(0x81D3, 0x8D)) return;
            gen_operand_fetch(0x81D4, 0x07, 0);
            gen_operand_fetch(0x81D5, 0x20, 0);
            const u16 ea = 0x2007;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x81D6: {  // INX
            if (gen_begin(0x81D6, 0xE8)) return;
            gen_operand_fetch(0x81D7, 0xD0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x81D7: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x81D9, 0x88);
                    goto L81D3;
                }
                gen_span_known(2, 0x81D8, 0xFA);
            } else {
            if (gen_begin(0x81D7, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x81D8, 0xFA, CPU_POLL);
                gen_operand_fetch(0x81D9, 0x88, CPU_LAST);
                goto L81D3;
            }
            gen_operand_fetch(0x81D8, 0xFA, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x81D9: {  // DEY
            if (gen_begin(0x81D9, 0x88)) return;
            gen_operand_fetch(0x81DA, 0xD0, CPU_POLL | CPU_LAST);
            --c.y; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x81DA: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x81DC, 0xA9);
                    goto L81D3;
                }
                gen_span_known(2, 0x81DB, 0xF7);
            } else {
            if (gen_begin(0x81DA, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x81DB, 0xF7, CPU_POLL);
                gen_operand_fetch(0x81DC, 0xA9, CPU_LAST);
                goto L81D3;
            }
            gen_operand_fetch(0x81DB, 0xF7, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x81DC: {  // LDA
            if (gen_begin(0x81DC, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x81DD, 0x20, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x81DE: {  // STA
            if (gen_begin(0x81DE, 0x8D)) return;
            gen_operand_fetch(0x81DF, 0x06, 0);
            gen_operand_fetch(0x81E0, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x81E1: {  // LDA
            if (gen_begin(0x81E1, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x81E2, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x81E3: {  // STA
            if (gen_begin(0x81E3, 0x8D)) return;
            gen_operand_fetch(0x81E4, 0x06, 0);
            gen_operand_fetch(0x81E5, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x81E6: {  // LDX
            if (gen_begin(0x81E6, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x81E7, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x81E8:
        L81E8: {  // LDA
            if (gen_begin(0x81E8, 0xBD)) return;
            gen_operand_fetch(0x81E9, 0x4D, 0);
            gen_operand_fetch(0x81EA, 0x8C, 0);
            const u16 ea = static_cast<u16>(0x8C4D + c.x);
            if ((ea ^ 0x8C4D) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x81EB: {  // STA
            if (gen_begin(0x81EB, 0x8D)) return;
            gen_operand_fetch(0x81EC, 0x07, 0);
            gen_operand_fetch(0x81ED, 0x20, 0);
            const u16 ea = 0x2007;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x81EE: {  // INX
            if (gen_begin(0x81EE, 0xE8)) return;
            gen_operand_fetch(0x81EF, 0xE0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x81EF: {  // CPX
            if (gen_begin(0x81EF, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x81F0, 0x80, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x81F1: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x81F3, 0xA9);
                    goto L81E8;
                }
                gen_span_known(2, 0x81F2, 0xF5);
            } else {
            if (gen_begin(0x81F1, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x81F2, 0xF5, CPU_POLL);
                gen_operand_fetch(0x81F3, 0xA9, CPU_LAST);
                goto L81E8;
            }
            gen_operand_fetch(0x81F2, 0xF5, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x81F3: {  // LDA
            if (gen_begin(0x81F3, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x81F4, 0x24, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x81F5: {  // STA
            if (gen_begin(0x81F5, 0x8D)) return;
            gen_operand_fetch(0x81F6, 0x06, 0);
            gen_operand_fetch(0x81F7, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x81F8: {  // LDA
            if (gen_begin(0x81F8, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x81F9, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x81FA: {  // STA
            if (gen_begin(0x81FA, 0x8D)) return;
            gen_operand_fetch(0x81FB, 0x06, 0);
            gen_operand_fetch(0x81FC, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x81FD: {  // LDA
            if (gen_begin(0x81FD, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x81FE, 0x02, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x81FF: {  // LDX
            if (gen_begin(0x81FF, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8200, 0x80, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8201:
        L8201: {  // STA
            if (gen_begin(0x8201, 0x8D)) return;
            gen_operand_fetch(0x8202, 0x07, 0);
            gen_operand_fetch(0x8203, 0x20, 0);
            const u16 ea = 0x2007;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8204: {  // DEX
            if (gen_begin(0x8204, 0xCA)) return;
            gen_operand_fetch(0x8205, 0xD0, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8205: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8207, 0xA9);
                    goto L8201;
                }
                gen_span_known(2, 0x8206, 0xFA);
            } else {
            if (gen_begin(0x8205, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8206, 0xFA, CPU_POLL);
                gen_operand_fetch(0x8207, 0xA9, CPU_LAST);
                goto L8201;
            }
            gen_operand_fetch(0x8206, 0xFA, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8207: {  // LDA
            if (gen_begin(0x8207, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8208, 0x23, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8209: {  // JSR
            if (gen_begin(0x8209, 0x20)) return;
            gen_operand_fetch(0x820A, 0x28, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x82, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x0B, 0);
            --c.s;
            gen_operand_fetch(0x820B, 0x82, CPU_POLL | CPU_LAST);
            goto L8228;
        }
        case 0x820C: {  // LDA
            if (gen_begin(0x820C, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x820D, 0x27, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x820E: {  // JSR
            if (gen_begin(0x820E, 0x20)) return;
            gen_operand_fetch(0x820F, 0x28, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x82, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x10, 0);
            --c.s;
            gen_operand_fetch(0x8210, 0x82, CPU_POLL | CPU_LAST);
            goto L8228;
        }
        case 0x8211: {  // LDA
            if (gen_begin(0x8211, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8212, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8213: {  // STA
            if (gen_begin(0x8213, 0x85)) return;
            gen_operand_fetch(0x8214, 0x2B, 0);
            const u16 ea = 0x002B;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8215:
        L8215: {  // LDA
            if (gen_begin(0x8215, 0xA5)) return;
            gen_operand_fetch(0x8216, 0x2B, 0);
            const u16 ea = 0x002B;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8215, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8217: {  // JSR
            if (gen_begin(0x8217, 0x20)) return;
            gen_operand_fetch(0x8218, 0x3E, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x82, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x19, 0);
            --c.s;
            gen_operand_fetch(0x8219, 0x82, CPU_POLL | CPU_LAST);
            goto L823E;
        }
        case 0x821A: {  // JSR
            if (gen_begin(0x821A, 0x20)) return;
            gen_operand_fetch(0x821B, 0x26, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x82, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x1C, 0);
            --c.s;
            gen_operand_fetch(0x821C, 0x81, CPU_POLL | CPU_LAST);
            goto L8126;
        }
        case 0x821D: {  // INC
            if (gen_begin(0x821D, 0xE6)) return;
            gen_operand_fetch(0x821E, 0x2B, 0);
            const u16 ea = 0x002B;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_inc(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x821F: {  // LDA
            if (gen_begin(0x821F, 0xA5)) return;
            gen_operand_fetch(0x8220, 0x2B, 0);
            const u16 ea = 0x002B;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x821F, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8221: {  // CMP
            if (gen_begin(0x8221, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x8222, 0x22, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8223: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8225, 0xC6);
                    goto L8215;
                }
                gen_span_known(2, 0x8224, 0xF0);
            } else {
            if (gen_begin(0x8223, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8224, 0xF0, CPU_POLL);
                gen_operand_fetch(0x8225, 0xC6, CPU_LAST);
                goto L8215;
            }
            gen_operand_fetch(0x8224, 0xF0, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8225: {  // DEC
            if (gen_begin(0x8225, 0xC6)) return;
            gen_operand_fetch(0x8226, 0x2B, 0);
            const u16 ea = 0x002B;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_dec(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8227: {  // RTS
            if (gen_begin(0x8227, 0x60)) return;
            gen_operand_fetch(0x8228, 0x8D, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8228:
        L8228: {  // STA
            if (gen_begin(0x8228, 0x8D)) return;
            gen_operand_fetch(0x8229, 0x06, 0);
            gen_operand_fetch(0x822A, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x822B: {  // LDA
            if (gen_begin(0x822B, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x822C, 0xC0, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x822D: {  // STA
            if (gen_begin(0x822D, 0x8D)) return;
            gen_operand_fetch(0x822E, 0x06, 0);
            gen_operand_fetch(0x822F, 0x20, 0);
            const u16 ea = 0x2006;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8230: {  // LDX
            if (gen_begin(0x8230, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8231, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8232:
        L8232: {  // LDA
            if (gen_begin(0x8232, 0xBD)) return;
            gen_operand_fetch(0x8233, 0x6D, 0);
            gen_operand_fetch(0x8234, 0x8D, 0);
            const u16 ea = static_cast<u16>(0x8D6D + c.x);
            if ((ea ^ 0x8D6D) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8235: {  // STA
            if (gen_begin(0x8235, 0x8D)) return;
            gen_operand_fetch(0x8236, 0x07, 0);
            gen_operand_fetch(0x8237, 0x20, 0);
            const u16 ea = 0x2007;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8238: {  // INX
            if (gen_begin(0x8238, 0xE8)) return;
            gen_operand_fetch(0x8239, 0xE0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8239: {  // CPX
            if (gen_begin(0x8239, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x823A, 0x40, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x823B: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x823D, 0x60);
                    goto L8232;
                }
                gen_span_known(2, 0x823C, 0xF5);
            } else {
            if (gen_begin(0x823B, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x823C, 0xF5, CPU_POLL);
                gen_operand_fetch(0x823D, 0x60, CPU_LAST);
                goto L8232;
            }
            gen_operand_fetch(0x823C, 0xF5, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x823D: {  // RTS
            if (gen_begin(0x823D, 0x60)) return;
            gen_operand_fetch(0x823E, 0x85, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x823E:
        L823E: {  // STA
            if (gen_begin(0x823E, 0x85)) return;
            gen_operand_fetch(0x823F, 0x14, 0);
            const u16 ea = 0x0014;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8240: {  // AND
            if (gen_begin(0x8240, 0x29)) return;
            const u8 m = gen_operand_fetch(0x8241, 0x1F, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8242: {  // ORA
            if (gen_begin(0x8242, 0x09)) return;
            const u8 m = gen_operand_fetch(0x8243, 0x80, CPU_POLL | CPU_LAST);
            c.a |= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8244: {  // STA
            if (gen_begin(0x8244, 0x85)) return;
            gen_operand_fetch(0x8245, 0x0B, 0);
            const u16 ea = 0x000B;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8246: {  // LDA
            if (gen_begin(0x8246, 0xA5)) return;
            gen_operand_fetch(0x8247, 0x14, 0);
            const u16 ea = 0x0014;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8246, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8248: {  // AND
            if (gen_begin(0x8248, 0x29)) return;
            const u8 m = gen_operand_fetch(0x8249, 0x20, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x824A: {  // LSR
            if (gen_begin(0x824A, 0x4A)) return;
            gen_operand_fetch(0x824B, 0x4A, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x824B: {  // LSR
            if (gen_begin(0x824B, 0x4A)) return;
            gen_operand_fetch(0x824C, 0x4A, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x824C: {  // LSR
            if (gen_begin(0x824C, 0x4A)) return;
            gen_operand_fetch(0x824D, 0x09, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x824D: {  // ORA
            if (gen_begin(0x824D, 0x09)) return;
            const u8 m = gen_operand_fetch(0x824E, 0x20, CPU_POLL | CPU_LAST);
            c.a |= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x824F: {  // STA
            if (gen_begin(0x824F, 0x85)) return;
            gen_operand_fetch(0x8250, 0x0C, 0);
            const u16 ea = 0x000C;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8251: {  // LDA
            if (gen_begin(0x8251, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8252, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8253: {  // LDX
            if (gen_begin(0x8253, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8254, 0x13, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8255:
        L8255: {  // STA
            if (gen_begin(0x8255, 0x9D)) return;
            gen_operand_fetch(0x8256, 0x00, 0);
            gen_operand_fetch(0x8257, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0300 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8258: {  // DEX
            if (gen_begin(0x8258, 0xCA)) return;
            gen_operand_fetch(0x8259, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8259: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x825B, 0xA9);
                    goto L8255;
                }
                gen_span_known(2, 0x825A, 0xFA);
            } else {
            if (gen_begin(0x8259, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x825A, 0xFA, CPU_POLL);
                gen_operand_fetch(0x825B, 0xA9, CPU_LAST);
                goto L8255;
            }
            gen_operand_fetch(0x825A, 0xFA, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x825B: {  // LDA
            if (gen_begin(0x825B, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x825C, 0x8A, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x825D: {  // STA
            if (gen_begin(0x825D, 0x8D)) return;
            gen_operand_fetch(0x825E, 0x14, 0);
            gen_operand_fetch(0x825F, 0x03, 0);
            const u16 ea = 0x0314;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8260: {  // LDX
            if (gen_begin(0x8260, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8261, 0x15, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8262:
        L8262: {  // TXA
            if (gen_begin(0x8262, 0x8A)) return;
            gen_operand_fetch(0x8263, 0x45, CPU_POLL | CPU_LAST);
            c.a = c.x; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8263: {  // EOR
            if (gen_begin(0x8263, 0x45)) return;
            gen_operand_fetch(0x8264, 0x14, 0);
            const u16 ea = 0x0014;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8263, ea, m);
            c.a ^= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8265: {  // AND
            if (gen_begin(0x8265, 0x29)) return;
            const u8 m = gen_operand_fetch(0x8266, 0x01, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8267: {  // CLC
            if (gen_begin(0x8267, 0x18)) return;
            gen_operand_fetch(0x8268, 0x69, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x8268: {  // ADC
            if (gen_begin(0x8268, 0x69)) return;
            const u8 m = gen_operand_fetch(0x8269, 0x8B, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x826A: {  // STA
            if (gen_begin(0x826A, 0x9D)) return;
            gen_operand_fetch(0x826B, 0x00, 0);
            gen_operand_fetch(0x826C, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0300 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x826D: {  // INX
            if (gen_begin(0x826D, 0xE8)) return;
            gen_operand_fetch(0x826E, 0xE0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x826E: {  // CPX
            if (gen_begin(0x826E, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x826F, 0x1A, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x8270: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8272, 0xA5);
                    goto L8262;
                }
                gen_span_known(2, 0x8271, 0xF0);
            } else {
            if (gen_begin(0x8270, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8271, 0xF0, CPU_POLL);
                gen_operand_fetch(0x8272, 0xA5, CPU_LAST);
                goto L8262;
            }
            gen_operand_fetch(0x8271, 0xF0, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8272: {  // LDA
            if (gen_begin(0x8272, 0xA5)) return;
            gen_operand_fetch(0x8273, 0x14, 0);
            const u16 ea = 0x0014;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8272, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8274: {  // LSR
            if (gen_begin(0x8274, 0x4A)) return;
            gen_operand_fetch(0x8275, 0x4A, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x8275: {  // LSR
            if (gen_begin(0x8275, 0x4A)) return;
            gen_operand_fetch(0x8276, 0x4A, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x8276: {  // LSR
            if (gen_begin(0x8276, 0x4A)) return;
            gen_operand_fetch(0x8277, 0xAA, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x8277: {  // TAX
            if (gen_begin(0x8277, 0xAA)) return;
            gen_operand_fetch(0x8278, 0xBD, CPU_POLL | CPU_LAST);
            c.x = c.a; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8278: {  // LDA
            if (gen_begin(0x8278, 0xBD)) return;
            gen_operand_fetch(0x8279, 0xAD, 0);
            gen_operand_fetch(0x827A, 0x8D, 0);
            const u16 ea = static_cast<u16>(0x8DAD + c.x);
            if ((ea ^ 0x8DAD) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x827B: {  // STA
            if (gen_begin(0x827B, 0x85)) return;
            gen_operand_fetch(0x827C, 0x15, 0);
            const u16 ea = 0x0015;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x827D: {  // LDA
            if (gen_begin(0x827D, 0xA5)) return;
            gen_operand_fetch(0x827E, 0x14, 0);
            const u16 ea = 0x0014;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x827D, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x827F: {  // AND
            if (gen_begin(0x827F, 0x29)) return;
            const u8 m = gen_operand_fetch(0x8280, 0x07, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8281: {  // STA
            if (gen_begin(0x8281, 0x85)) return;
            gen_operand_fetch(0x8282, 0x16, 0);
            const u16 ea = 0x0016;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8283: {  // BIT
            if (gen_begin(0x8283, 0x24)) return;
            gen_operand_fetch(0x8284, 0x15, 0);
            const u16 ea = 0x0015;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8283, ea, m);
            gen_bit(m);
        }
        [[fallthrough]];
        case 0x8285: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x8287, 0xA5);
                    goto L82B5;
                }
                gen_span_known(2, 0x8286, 0x2E);
            } else {
            if (gen_begin(0x8285, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x8286, 0x2E, CPU_POLL);
                gen_operand_fetch(0x8287, 0xA5, CPU_LAST);
                goto L82B5;
            }
            gen_operand_fetch(0x8286, 0x2E, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8287: {  // LDA
            if (gen_begin(0x8287, 0xA5)) return;
            gen_operand_fetch(0x8288, 0x16, 0);
            const u16 ea = 0x0016;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8287, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8289: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x828B, 0xC9);
                    goto L82B5;
                }
                gen_span_known(2, 0x828A, 0x2A);
            } else {
            if (gen_begin(0x8289, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x828A, 0x2A, CPU_POLL);
                gen_operand_fetch(0x828B, 0xC9, CPU_LAST);
                goto L82B5;
            }
            gen_operand_fetch(0x828A, 0x2A, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x828B: {  // CMP
            if (gen_begin(0x828B, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x828C, 0x06, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x828D: {  // BCS
            if (gen_span_fits(3)) {
                if (c.c) {
                    gen_span_known(3, 0x828F, 0xA0);
                    goto L82B5;
                }
                gen_span_known(2, 0x828E, 0x26);
            } else {
            if (gen_begin(0x828D, 0xB0)) return;
            if (c.c) {
                gen_operand_fetch(0x828E, 0x26, CPU_POLL);
                gen_operand_fetch(0x828F, 0xA0, CPU_LAST);
                goto L82B5;
            }
            gen_operand_fetch(0x828E, 0x26, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x828F: {  // LDY
            if (gen_begin(0x828F, 0xA0)) return;
            const u8 m = gen_operand_fetch(0x8290, 0x01, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8291: {  // CMP
            if (gen_begin(0x8291, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x8292, 0x01, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8293: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8295, 0xA0);
                    goto L8297;
                }
                gen_span_known(2, 0x8294, 0x02);
            } else {
            if (gen_begin(0x8293, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8294, 0x02, CPU_POLL);
                gen_operand_fetch(0x8295, 0xA0, CPU_LAST);
                goto L8297;
            }
            gen_operand_fetch(0x8294, 0x02, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8295: {  // LDY
            if (gen_begin(0x8295, 0xA0)) return;
            const u8 m = gen_operand_fetch(0x8296, 0x00, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8297:
        L8297: {  // CMP
            if (gen_begin(0x8297, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x8298, 0x05, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8299: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x829B, 0xA0);
                    goto L829D;
                }
                gen_span_known(2, 0x829A, 0x02);
            } else {
            if (gen_begin(0x8299, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x829A, 0x02, CPU_POLL);
                gen_operand_fetch(0x829B, 0xA0, CPU_LAST);
                goto L829D;
            }
            gen_operand_fetch(0x829A, 0x02, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x829B: {  // LDY
            if (gen_begin(0x829B, 0xA0)) return;
            const u8 m = gen_operand_fetch(0x829C, 0x02, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x829D:
        L829D: {  // LDA
            if (gen_begin(0x829D, 0xA5)) return;
            gen_operand_fetch(0x829E, 0x15, 0);
            const u16 ea = 0x0015;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x829D, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x829F: {  // LSR
            if (gen_begin(0x829F, 0x4A)) return;
            gen_operand_fetch(0x82A0, 0x4A, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x82A0: {  // LSR
            if (gen_begin(0x82A0, 0x4A)) return;
            gen_operand_fetch(0x82A1, 0x4A, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x82A1: {  // LSR
            if (gen_begin(0x82A1, 0x4A)) return;
            gen_operand_fetch(0x82A2, 0x4A, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x82A2: {  // LSR
            if (gen_begin(0x82A2, 0x4A)) return;
            gen_operand_fetch(0x82A3, 0x29, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x82A3: {  // AND
            if (gen_begin(0x82A3, 0x29)) return;
            const u8 m = gen_operand_fetch(0x82A4, 0x06, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x82A5: {  // CLC
            if (gen_begin(0x82A5, 0x18)) return;
            gen_operand_fetch(0x82A6, 0x69, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x82A6: {  // ADC
            if (gen_begin(0x82A6, 0x69)) return;
            const u8 m = gen_operand_fetch(0x82A7, 0x02, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x82A8: {  // TAX
            if (gen_begin(0x82A8, 0xAA)) return;
            gen_operand_fetch(0x82A9, 0x98, CPU_POLL | CPU_LAST);
            c.x = c.a; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x82A9: {  // TYA
            if (gen_begin(0x82A9, 0x98)) return;
            gen_operand_fetch(0x82AA, 0x18, CPU_POLL | CPU_LAST);
            c.a = c.y; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x82AA: {  // CLC
            if (gen_begin(0x82AA, 0x18)) return;
            gen_operand_fetch(0x82AB, 0x69, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x82AB: {  // ADC
            if (gen_begin(0x82AB, 0x69)) return;
            const u8 m = gen_operand_fetch(0x82AC, 0x80, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x82AD: {  // STA
            if (gen_begin(0x82AD, 0x9D)) return;
            gen_operand_fetch(0x82AE, 0x00, 0);
            gen_operand_fetch(0x82AF, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0300 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x82B0: {  // ADC
            if (gen_begin(0x82B0, 0x69)) return;
            const u8 m = gen_operand_fetch(0x82B1, 0x03, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x82B2: {  // STA
            if (gen_begin(0x82B2, 0x9D)) return;
            gen_operand_fetch(0x82B3, 0x01, 0);
            gen_operand_fetch(0x82B4, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0301 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x82B5:
        L82B5: {  // LDA
            if (gen_begin(0x82B5, 0xA5)) return;
            gen_operand_fetch(0x82B6, 0x15, 0);
            const u16 ea = 0x0015;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x82B5, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x82B7: {  // LSR
            if (gen_begin(0x82B7, 0x4A)) return;
            gen_operand_fetch(0x82B8, 0x4A, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x82B8: {  // LSR
            if (gen_begin(0x82B8, 0x4A)) return;
            gen_operand_fetch(0x82B9, 0x4A, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x82B9: {  // LSR
            if (gen_begin(0x82B9, 0x4A)) return;
            gen_operand_fetch(0x82BA, 0x29, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x82BA: {  // AND
            if (gen_begin(0x82BA, 0x29)) return;
            const u8 m = gen_operand_fetch(0x82BB, 0x03, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x82BC: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x82BE, 0xA8);
                    goto L82CB;
                }
                gen_span_known(2, 0x82BD, 0x0D);
            } else {
            if (gen_begin(0x82BC, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x82BD, 0x0D, CPU_POLL);
                gen_operand_fetch(0x82BE, 0xA8, CPU_LAST);
                goto L82CB;
            }
            gen_operand_fetch(0x82BD, 0x0D, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x82BE: {  // TAY
            if (gen_begin(0x82BE, 0xA8)) return;
            gen_operand_fetch(0x82BF, 0xB9, CPU_POLL | CPU_LAST);
            c.y = c.a; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x82BF: {  // LDA
            if (gen_begin(0x82BF, 0xB9)) return;
            gen_operand_fetch(0x82C0, 0xCB, 0);
            gen_operand_fetch(0x82C1, 0x82, 0);
            const u16 ea = static_cast<u16>(0x82CB + c.y);
            if ((ea ^ 0x82CB) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x82C2: {  // JSR
            if (gen_begin(0x82C2, 0x20)) return;
            gen_operand_fetch(0x82C3, 0xD2, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x82, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xC4, 0);
            --c.s;
            gen_operand_fetch(0x82C4, 0x82, CPU_POLL | CPU_LAST);
            goto L82D2;
        }
        case 0x82C5: {  // LDA
            if (gen_begin(0x82C5, 0xB9)) return;
            gen_operand_fetch(0x82C6, 0xCE, 0);
            gen_operand_fetch(0x82C7, 0x82, 0);
            const u16 ea = static_cast<u16>(0x82CE + c.y);
            if ((ea ^ 0x82CE) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x82C8: {  // JSR
            if (gen_begin(0x82C8, 0x20)) return;
            gen_operand_fetch(0x82C9, 0xE3, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x82, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xCA, 0);
            --c.s;
            gen_operand_fetch(0x82CA, 0x82, CPU_POLL | CPU_LAST);
            goto L82E3;
        }
        case 0x82CB:
        L82CB: {  // RTS
            if (gen_begin(0x82CB, 0x60)) return;
            gen_operand_fetch(0x82CC, 0x04, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x82D2:
        L82D2: {  // STA
            if (gen_begin(0x82D2, 0x85)) return;
            gen_operand_fetch(0x82D3, 0x17, 0);
            const u16 ea = 0x0017;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x82D4: {  // LDA
            if (gen_begin(0x82D4, 0xA5)) return;
            gen_operand_fetch(0x82D5, 0x16, 0);
            const u16 ea = 0x0016;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x82D4, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x82D6: {  // SEC
            if (gen_begin(0x82D6, 0x38)) return;
            gen_operand_fetch(0x82D7, 0xE5, CPU_POLL | CPU_LAST);
            c.c = 1;
        }
        [[fallthrough]];
        case 0x82D7: {  // SBC
            if (gen_begin(0x82D7, 0xE5)) return;
            gen_operand_fetch(0x82D8, 0x17, 0);
            const u16 ea = 0x0017;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x82D7, ea, m);
            gen_sbc(m);
        }
        [[fallthrough]];
        case 0x82D9: {  // CMP
            if (gen_begin(0x82D9, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x82DA, 0x02, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x82DB: {  // BCS
            if (gen_span_fits(3)) {
                if (c.c) {
                    gen_span_known(3, 0x82DD, 0x69);
                    goto L82E2;
                }
                gen_span_known(2, 0x82DC, 0x05);
            } else {
            if (gen_begin(0x82DB, 0xB0)) return;
            if (c.c) {
                gen_operand_fetch(0x82DC, 0x05, CPU_POLL);
                gen_operand_fetch(0x82DD, 0x69, CPU_LAST);
                goto L82E2;
            }
            gen_operand_fetch(0x82DC, 0x05, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x82DD: {  // ADC
            if (gen_begin(0x82DD, 0x69)) return;
            const u8 m = gen_operand_fetch(0x82DE, 0x86, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x82DF: {  // STA
            if (gen_begin(0x82DF, 0x8D)) return;
            gen_operand_fetch(0x82E0, 0x13, 0);
            gen_operand_fetch(0x82E1, 0x03, 0);
            const u16 ea = 0x0313;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x82E2:
        L82E2: {  // RTS
            if (gen_begin(0x82E2, 0x60)) return;
            gen_operand_fetch(0x82E3, 0xC5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x82E3:
        L82E3: {  // CMP
            if (gen_begin(0x82E3, 0xC5)) return;
            gen_operand_fetch(0x82E4, 0x16, 0);
            const u16 ea = 0x0016;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x82E3, ea, m);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x82E5: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x82E7, 0xA9);
                    goto L82FA;
                }
                gen_span_known(2, 0x82E6, 0x13);
            } else {
            if (gen_begin(0x82E5, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x82E6, 0x13, CPU_POLL);
                gen_operand_fetch(0x82E7, 0xA9, CPU_LAST);
                goto L82FA;
            }
            gen_operand_fetch(0x82E6, 0x13, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x82E7: {  // LDA
            if (gen_begin(0x82E7, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x82E8, 0x88, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x82E9: {  // STA
            if (gen_begin(0x82E9, 0x8D)) return;
            gen_operand_fetch(0x82EA, 0x0F, 0);
            gen_operand_fetch(0x82EB, 0x03, 0);
            const u16 ea = 0x030F;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x82EC: {  // LDA
            if (gen_begin(0x82EC, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x82ED, 0x89, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x82EE: {  // STA
            if (gen_begin(0x82EE, 0x8D)) return;
            gen_operand_fetch(0x82EF, 0x10, 0);
            gen_operand_fetch(0x82F0, 0x03, 0);
            const u16 ea = 0x0310;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x82F1: {  // STA
            if (gen_begin(0x82F1, 0x8D)) return;
            gen_operand_fetch(0x82F2, 0x11, 0);
            gen_operand_fetch(0x82F3, 0x03, 0);
            const u16 ea = 0x0311;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x82F4: {  // STA
            if (gen_begin(0x82F4, 0x8D)) return;
            gen_operand_fetch(0x82F5, 0x12, 0);
            gen_operand_fetch(0x82F6, 0x03, 0);
            const u16 ea = 0x0312;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x82F7: {  // STA
            if (gen_begin(0x82F7, 0x8D)) return;
            gen_operand_fetch(0x82F8, 0x13, 0);
            gen_operand_fetch(0x82F9, 0x03, 0);
            const u16 ea = 0x0313;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x82FA:
        L82FA: {  // RTS
            if (gen_begin(0x82FA, 0x60)) return;
            gen_operand_fetch(0x82FB, 0xA5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x82FB:
        L82FB: {  // LDA
            if (gen_begin(0x82FB, 0xA5)) return;
            gen_operand_fetch(0x82FC, 0x10, 0);
            const u16 ea = 0x0010;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x82FB, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x82FD: {  // STA
            if (gen_begin(0x82FD, 0x85)) return;
            gen_operand_fetch(0x82FE, 0x11, 0);
            const u16 ea = 0x0011;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x82FF:
        L82FF: {  // JSR
            if (gen_begin(0x82FF, 0x20)) return;
            gen_operand_fetch(0x8300, 0x16, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x01, 0);
            --c.s;
            gen_operand_fetch(0x8301, 0x83, CPU_POLL | CPU_LAST);
            goto L8316;
        }
        case 0x8302: {  // LDA
            if (gen_begin(0x8302, 0xA5)) return;
            gen_operand_fetch(0x8303, 0x13, 0);
            const u16 ea = 0x0013;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8302, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8304: {  // PHA
            if (gen_begin(0x8304, 0x48)) return;
            gen_operand_fetch(0x8305, 0x20, 0);
            gen_ram_write(gen_stack(c.s), c.a, CPU_POLL | CPU_LAST);
            --c.s;
        }
        [[fallthrough]];
        case 0x8305: {  // JSR
            if (gen_begin(0x8305, 0x20)) return;
            gen_operand_fetch(0x8306, 0x16, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x07, 0);
            --c.s;
            gen_operand_fetch(0x8307, 0x83, CPU_POLL | CPU_LAST);
            goto L8316;
        }
        case 0x8308: {  // PLA
            if (gen_begin(0x8308, 0x68)) return;
            gen_operand_fetch(0x8309, 0xC5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            ++c.s;
            const u8 v = gen_ram_read(gen_stack(c.s), CPU_POLL | CPU_LAST);
            c.a = v; gen_nz(v);
        }
        [[fallthrough]];
        case 0x8309: {  // CMP
            if (gen_begin(0x8309, 0xC5)) return;
            gen_operand_fetch(0x830A, 0x13, 0);
            const u16 ea = 0x0013;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8309, ea, m);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x830B: {  // BNE
            if (gen_begin(0x830B, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x830C, 0xF2, CPU_POLL);
                gen_operand_fetch(0x830D, 0x85, 0);
                gen_operand_fetch(0x83FF, 0x85, CPU_POLL_SET | CPU_LAST);
                goto L82FF;
            }
            gen_operand_fetch(0x830C, 0xF2, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x830D: {  // STA
            if (gen_begin(0x830D, 0x85)) return;
            gen_operand_fetch(0x830E, 0x10, 0);
            const u16 ea = 0x0010;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x830F: {  // EOR
            if (gen_begin(0x830F, 0x45)) return;
            gen_operand_fetch(0x8310, 0x11, 0);
            const u16 ea = 0x0011;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x830F, ea, m);
            c.a ^= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8311: {  // AND
            if (gen_begin(0x8311, 0x25)) return;
            gen_operand_fetch(0x8312, 0x10, 0);
            const u16 ea = 0x0010;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8311, ea, m);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8313: {  // STA
            if (gen_begin(0x8313, 0x85)) return;
            gen_operand_fetch(0x8314, 0x12, 0);
            const u16 ea = 0x0012;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8315: {  // RTS
            if (gen_begin(0x8315, 0x60)) return;
            gen_operand_fetch(0x8316, 0xA9, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8316:
        L8316: {  // LDA
            if (gen_begin(0x8316, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8317, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8318: {  // STA
            if (gen_begin(0x8318, 0x8D)) return;
            gen_operand_fetch(0x8319, 0x16, 0);
            gen_operand_fetch(0x831A, 0x40, 0);
            const u16 ea = 0x4016;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x831B: {  // STA
            if (gen_begin(0x831B, 0x85)) return;
            gen_operand_fetch(0x831C, 0x13, 0);
            const u16 ea = 0x0013;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x831D: {  // LSR
            if (gen_begin(0x831D, 0x4A)) return;
            gen_operand_fetch(0x831E, 0x8D, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x831E: {  // STA
            if (gen_begin(0x831E, 0x8D)) return;
            gen_operand_fetch(0x831F, 0x16, 0);
            gen_operand_fetch(0x8320, 0x40, 0);
            const u16 ea = 0x4016;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8321:
        L8321: {  // LDA
            if (gen_begin(0x8321, 0xAD)) return;
            gen_operand_fetch(0x8322, 0x16, 0);
            gen_operand_fetch(0x8323, 0x40, 0);
            const u16 ea = 0x4016;
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8324: {  // LSR
            if (gen_begin(0x8324, 0x4A)) return;
            gen_operand_fetch(0x8325, 0x26, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x8325: {  // ROL
            if (gen_begin(0x8325, 0x26)) return;
            gen_operand_fetch(0x8326, 0x13, 0);
            const u16 ea = 0x0013;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_rol(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8327: {  // BCC
            if (gen_span_fits(3)) {
                if (!c.c) {
                    gen_span_known(3, 0x8329, 0x60);
                    goto L8321;
                }
                gen_span_known(2, 0x8328, 0xF8);
            } else {
            if (gen_begin(0x8327, 0x90)) return;
            if (!c.c) {
                gen_operand_fetch(0x8328, 0xF8, CPU_POLL);
                gen_operand_fetch(0x8329, 0x60, CPU_LAST);
                goto L8321;
            }
            gen_operand_fetch(0x8328, 0xF8, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8329: {  // RTS
            if (gen_begin(0x8329, 0x60)) return;
            gen_operand_fetch(0x832A, 0xA5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x832A:
        L832A: {  // LDA
            if (gen_begin(0x832A, 0xA5)) return;
            gen_operand_fetch(0x832B, 0x25, 0);
            const u16 ea = 0x0025;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x832A, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x832C: {  // CMP
            if (gen_begin(0x832C, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x832D, 0x01, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x832E: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8330, 0xC9);
                    goto L835B;
                }
                gen_span_known(2, 0x832F, 0x2B);
            } else {
            if (gen_begin(0x832E, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x832F, 0x2B, CPU_POLL);
                gen_operand_fetch(0x8330, 0xC9, CPU_LAST);
                goto L835B;
            }
            gen_operand_fetch(0x832F, 0x2B, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8330: {  // CMP
            if (gen_begin(0x8330, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x8331, 0x02, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8332: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8334, 0x20);
                    goto L8347;
                }
                gen_span_known(2, 0x8333, 0x13);
            } else {
            if (gen_begin(0x8332, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8333, 0x13, CPU_POLL);
                gen_operand_fetch(0x8334, 0x20, CPU_LAST);
                goto L8347;
            }
            gen_operand_fetch(0x8333, 0x13, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8334: {  // JSR
            if (gen_begin(0x8334, 0x20)) return;
            gen_operand_fetch(0x8335, 0xA8, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x36, 0);
            --c.s;
            gen_operand_fetch(0x8336, 0x88, CPU_POLL | CPU_LAST);
            c.pc = 0x88A8;
            return;
        }
        case 0x8337: {  // JSR
            if (gen_begin(0x8337, 0x20)) return;
            gen_operand_fetch(0x8338, 0xB8, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x39, 0);
            --c.s;
            gen_operand_fetch(0x8339, 0x83, CPU_POLL | CPU_LAST);
            goto L83B8;
        }
        case 0x833A: {  // JSR
            if (gen_begin(0x833A, 0x20)) return;
            gen_operand_fetch(0x833B, 0xE0, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x3C, 0);
            --c.s;
            gen_operand_fetch(0x833C, 0x86, CPU_POLL | CPU_LAST);
            c.pc = 0x86E0;
            return;
        }
        case 0x833D: {  // LDA
            if (gen_begin(0x833D, 0xA5)) return;
            gen_operand_fetch(0x833E, 0x12, 0);
            const u16 ea = 0x0012;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x833D, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x833F: {  // AND
            if (gen_begin(0x833F, 0x29)) return;
            const u8 m = gen_operand_fetch(0x8340, 0x10, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8341: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8343, 0x4C);
                    goto L8346;
                }
                gen_span_known(2, 0x8342, 0x03);
            } else {
            if (gen_begin(0x8341, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8342, 0x03, CPU_POLL);
                gen_operand_fetch(0x8343, 0x4C, CPU_LAST);
                goto L8346;
            }
            gen_operand_fetch(0x8342, 0x03, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8343: {  // JMP
            if (gen_begin(0x8343, 0x4C)) return;
            gen_operand_fetch(0x8344, 0xF1, 0);
            gen_operand_fetch(0x8345, 0x83, CPU_POLL | CPU_LAST);
            goto L83F1;
        }
        case 0x8346:
        L8346: {  // RTS
            if (gen_begin(0x8346, 0x60)) return;
            gen_operand_fetch(0x8347, 0x20, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8347:
        L8347: {  // JSR
            if (gen_begin(0x8347, 0x20)) return;
            gen_operand_fetch(0x8348, 0xE0, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x49, 0);
            --c.s;
            gen_operand_fetch(0x8349, 0x86, CPU_POLL | CPU_LAST);
            c.pc = 0x86E0;
            return;
        }
        case 0x834A: {  // LDA
            if (gen_begin(0x834A, 0xA5)) return;
            gen_operand_fetch(0x834B, 0x3A, 0);
            const u16 ea = 0x003A;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x834A, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x834C: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x834E, 0xC6);
                    goto L8351;
                }
                gen_span_known(2, 0x834D, 0x03);
            } else {
            if (gen_begin(0x834C, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x834D, 0x03, CPU_POLL);
                gen_operand_fetch(0x834E, 0xC6, CPU_LAST);
                goto L8351;
            }
            gen_operand_fetch(0x834D, 0x03, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x834E: {  // DEC
            if (gen_begin(0x834E, 0xC6)) return;
            gen_operand_fetch(0x834F, 0x3A, 0);
            const u16 ea = 0x003A;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_dec(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8350: {  // RTS
            if (gen_begin(0x8350, 0x60)) return;
            gen_operand_fetch(0x8351, 0xA5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8351:
        L8351: {  // LDA
            if (gen_begin(0x8351, 0xA5)) return;
            gen_operand_fetch(0x8352, 0x12, 0);
            const u16 ea = 0x0012;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8351, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8353: {  // AND
            if (gen_begin(0x8353, 0x29)) return;
            const u8 m = gen_operand_fetch(0x8354, 0x10, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8355: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8357, 0x4C);
                    goto L835A;
                }
                gen_span_known(2, 0x8356, 0x03);
            } else {
            if (gen_begin(0x8355, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8356, 0x03, CPU_POLL);
                gen_operand_fetch(0x8357, 0x4C, CPU_LAST);
                goto L835A;
            }
            gen_operand_fetch(0x8356, 0x03, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8357: {  // JMP
            if (gen_begin(0x8357, 0x4C)) return;
            gen_operand_fetch(0x8358, 0xF1, 0);
            gen_operand_fetch(0x8359, 0x83, CPU_POLL | CPU_LAST);
            goto L83F1;
        }
        case 0x835A:
        L835A: {  // RTS
            if (gen_begin(0x835A, 0x60)) return;
            gen_operand_fetch(0x835B, 0xA5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x835B:
        L835B: {  // LDA
            if (gen_begin(0x835B, 0xA5)) return;
            gen_operand_fetch(0x835C, 0x12, 0);
            const u16 ea = 0x0012;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x835B, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x835D: {  // AND
            if (gen_begin(0x835D, 0x29)) return;
            const u8 m = gen_operand_fetch(0x835E, 0x10, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x835F: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8361, 0x20);
                    goto L8364;
                }
                gen_span_known(2, 0x8360, 0x03);
            } else {
            if (gen_begin(0x835F, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8360, 0x03, CPU_POLL);
                gen_operand_fetch(0x8361, 0x20, CPU_LAST);
                goto L8364;
            }
            gen_operand_fetch(0x8360, 0x03, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8361: {  // JSR
            if (gen_begin(0x8361, 0x20)) return;
            gen_operand_fetch(0x8362, 0x93, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x63, 0);
            --c.s;
            gen_operand_fetch(0x8363, 0x83, CPU_POLL | CPU_LAST);
            goto L8393;
        }
        case 0x8364:
        L8364: {  // LDA
            if (gen_begin(0x8364, 0xA5)) return;
            gen_operand_fetch(0x8365, 0x26, 0);
            const u16 ea = 0x0026;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8364, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8366: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8368, 0x60);
                    goto L8369;
                }
                gen_span_known(2, 0x8367, 0x01);
            } else {
            if (gen_begin(0x8366, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8367, 0x01, CPU_POLL);
                gen_operand_fetch(0x8368, 0x60, CPU_LAST);
                goto L8369;
            }
            gen_operand_fetch(0x8367, 0x01, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8368: {  // RTS
            if (gen_begin(0x8368, 0x60)) return;
            gen_operand_fetch(0x8369, 0x20, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8369:
        L8369: {  // JSR
            if (gen_begin(0x8369, 0x20)) return;
            gen_operand_fetch(0x836A, 0xA8, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x6B, 0);
            --c.s;
            gen_operand_fetch(0x836B, 0x88, CPU_POLL | CPU_LAST);
            c.pc = 0x88A8;
            return;
        }
        case 0x836C: {  // JSR
            if (gen_begin(0x836C, 0x20)) return;
            gen_operand_fetch(0x836D, 0xB8, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x6E, 0);
            --c.s;
            gen_operand_fetch(0x836E, 0x83, CPU_POLL | CPU_LAST);
            goto L83B8;
        }
        case 0x836F: {  // JSR
            if (gen_begin(0x836F, 0x20)) return;
            gen_operand_fetch(0x8370, 0xA5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x71, 0);
            --c.s;
            gen_operand_fetch(0x8371, 0x84, CPU_POLL | CPU_LAST);
            c.pc = 0x84A5;
            return;
        }
        case 0x8372: {  // LDA
            if (gen_begin(0x8372, 0xA5)) return;
            gen_operand_fetch(0x8373, 0x2C, 0);
            const u16 ea = 0x002C;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8372, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8374: {  // JSR
            if (gen_begin(0x8374, 0x20)) return;
            gen_operand_fetch(0x8375, 0x8C, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x76, 0);
            --c.s;
            gen_operand_fetch(0x8376, 0x85, CPU_POLL | CPU_LAST);
            c.pc = 0x858C;
            return;
        }
        case 0x8377: {  // JSR
            if (gen_begin(0x8377, 0x20)) return;
            gen_operand_fetch(0x8378, 0xCD, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x79, 0);
            --c.s;
            gen_operand_fetch(0x8379, 0x85, CPU_POLL | CPU_LAST);
            c.pc = 0x85CD;
            return;
        }
        case 0x837A: {  // JSR
            if (gen_begin(0x837A, 0x20)) return;
            gen_operand_fetch(0x837B, 0x1E, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x7C, 0);
            --c.s;
            gen_operand_fetch(0x837C, 0x86, CPU_POLL | CPU_LAST);
            c.pc = 0x861E;
            return;
        }
        case 0x837D: {  // JSR
            if (gen_begin(0x837D, 0x20)) return;
            gen_operand_fetch(0x837E, 0xE0, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x7F, 0);
            --c.s;
            gen_operand_fetch(0x837F, 0x86, CPU_POLL | CPU_LAST);
            c.pc = 0x86E0;
            return;
        }
        case 0x8380: {  // JSR
            if (gen_begin(0x8380, 0x20)) return;
            gen_operand_fetch(0x8381, 0x6B, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x82, 0);
            --c.s;
            gen_operand_fetch(0x8382, 0x86, CPU_POLL | CPU_LAST);
            c.pc = 0x866B;
            return;
        }
        case 0x8383: {  // JSR
            if (gen_begin(0x8383, 0x20)) return;
            gen_operand_fetch(0x8384, 0xA5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x85, 0);
            --c.s;
            gen_operand_fetch(0x8385, 0x86, CPU_POLL | CPU_LAST);
            c.pc = 0x86A5;
            return;
        }
        case 0x8386: {  // LDA
            if (gen_begin(0x8386, 0xA5)) return;
            gen_operand_fetch(0x8387, 0x38, 0);
            const u16 ea = 0x0038;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8386, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8388: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x838A, 0xC6);
                    goto L838C;
                }
                gen_span_known(2, 0x8389, 0x02);
            } else {
            if (gen_begin(0x8388, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8389, 0x02, CPU_POLL);
                gen_operand_fetch(0x838A, 0xC6, CPU_LAST);
                goto L838C;
            }
            gen_operand_fetch(0x8389, 0x02, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x838A: {  // DEC
            if (gen_begin(0x838A, 0xC6)) return;
            gen_operand_fetch(0x838B, 0x38, 0);
            const u16 ea = 0x0038;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_dec(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x838C:
        L838C: {  // LDA
            if (gen_begin(0x838C, 0xA5)) return;
            gen_operand_fetch(0x838D, 0x28, 0);
            const u16 ea = 0x0028;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x838C, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x838E: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8390, 0xC6);
                    goto L8392;
                }
                gen_span_known(2, 0x838F, 0x02);
            } else {
            if (gen_begin(0x838E, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x838F, 0x02, CPU_POLL);
                gen_operand_fetch(0x8390, 0xC6, CPU_LAST);
                goto L8392;
            }
            gen_operand_fetch(0x838F, 0x02, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8390: {  // DEC
            if (gen_begin(0x8390, 0xC6)) return;
            gen_operand_fetch(0x8391, 0x28, 0);
            const u16 ea = 0x0028;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_dec(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8392:
        L8392: {  // RTS
            if (gen_begin(0x8392, 0x60)) return;
            gen_operand_fetch(0x8393, 0xA5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8393:
        L8393: {  // LDA
            if (gen_begin(0x8393, 0xA5)) return;
            gen_operand_fetch(0x8394, 0x26, 0);
            const u16 ea = 0x0026;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8393, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8395: {  // EOR
            if (gen_begin(0x8395, 0x49)) return;
            const u8 m = gen_operand_fetch(0x8396, 0x01, CPU_POLL | CPU_LAST);
            c.a ^= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8397: {  // STA
            if (gen_begin(0x8397, 0x85)) return;
            gen_operand_fetch(0x8398, 0x26, 0);
            const u16 ea = 0x0026;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8399: {  // STA
            if (gen_begin(0x8399, 0x8D)) return;
            gen_operand_fetch(0x839A, 0x72, 0);
            gen_operand_fetch(0x839B, 0x03, 0);
            const u16 ea = 0x0372;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x839C: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x839E, 0xA5);
                    goto L83AB;
                }
                gen_span_known(2, 0x839D, 0x0D);
            } else {
            if (gen_begin(0x839C, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x839D, 0x0D, CPU_POLL);
                gen_operand_fetch(0x839E, 0xA5, CPU_LAST);
                goto L83AB;
            }
            gen_operand_fetch(0x839D, 0x0D, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x839E: {  // LDA
            if (gen_begin(0x839E, 0xA5)) return;
            gen_operand_fetch(0x839F, 0x05, 0);
            const u16 ea = 0x0005;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x839E, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83A0: {  // ORA
            if (gen_begin(0x83A0, 0x09)) return;
            const u8 m = gen_operand_fetch(0x83A1, 0x01, CPU_POLL | CPU_LAST);
            c.a |= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x83A2: {  // STA
            if (gen_begin(0x83A2, 0x85)) return;
            gen_operand_fetch(0x83A3, 0x05, 0);
            const u16 ea = 0x0005;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x83A4: {  // LDA
            if (gen_begin(0x83A4, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x83A5, 0x0D, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83A6: {  // LDX
            if (gen_begin(0x83A6, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x83A7, 0x8D, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83A8: {  // JMP
            if (gen_begin(0x83A8, 0x4C)) return;
            gen_operand_fetch(0x83A9, 0xC5, 0);
            gen_operand_fetch(0x83AA, 0x83, CPU_POLL | CPU_LAST);
            goto L83C5;
        }
        case 0x83AB:
        L83AB: {  // LDA
            if (gen_begin(0x83AB, 0xA5)) return;
            gen_operand_fetch(0x83AC, 0x05, 0);
            const u16 ea = 0x0005;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x83AB, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83AD: {  // AND
            if (gen_begin(0x83AD, 0x29)) return;
            const u8 m = gen_operand_fetch(0x83AE, 0xFE, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x83AF: {  // STA
            if (gen_begin(0x83AF, 0x85)) return;
            gen_operand_fetch(0x83B0, 0x05, 0);
            const u16 ea = 0x0005;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x83B1: {  // LDA
            if (gen_begin(0x83B1, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x83B2, 0xED, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83B3: {  // LDX
            if (gen_begin(0x83B3, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x83B4, 0x8C, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83B5: {  // JMP
            if (gen_begin(0x83B5, 0x4C)) return;
            gen_operand_fetch(0x83B6, 0xC5, 0);
            gen_operand_fetch(0x83B7, 0x83, CPU_POLL | CPU_LAST);
            goto L83C5;
        }
        case 0x83B8:
        L83B8: {  // LDA
            if (gen_begin(0x83B8, 0xA5)) return;
            gen_operand_fetch(0x83B9, 0x12, 0);
            const u16 ea = 0x0012;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x83B8, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83BA: {  // AND
            if (gen_begin(0x83BA, 0x29)) return;
            const u8 m = gen_operand_fetch(0x83BB, 0x20, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x83BC: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x83BE, 0xA5);
                    goto L83C4;
                }
                gen_span_known(2, 0x83BD, 0x06);
            } else {
            if (gen_begin(0x83BC, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x83BD, 0x06, CPU_POLL);
                gen_operand_fetch(0x83BE, 0xA5, CPU_LAST);
                goto L83C4;
            }
            gen_operand_fetch(0x83BD, 0x06, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x83BE: {  // LDA
            if (gen_begin(0x83BE, 0xA5)) return;
            gen_operand_fetch(0x83BF, 0x27, 0);
            const u16 ea = 0x0027;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x83BE, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83C0: {  // EOR
            if (gen_begin(0x83C0, 0x49)) return;
            const u8 m = gen_operand_fetch(0x83C1, 0x01, CPU_POLL | CPU_LAST);
            c.a ^= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x83C2: {  // STA
            if (gen_begin(0x83C2, 0x85)) return;
            gen_operand_fetch(0x83C3, 0x27, 0);
            const u16 ea = 0x0027;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x83C4:
        L83C4: {  // RTS
            if (gen_begin(0x83C4, 0x60)) return;
            gen_operand_fetch(0x83C5, 0x85, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x83C5:
        L83C5: {  // STA
            if (gen_begin(0x83C5, 0x85)) return;
            gen_operand_fetch(0x83C6, 0x0E, 0);
            const u16 ea = 0x000E;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x83C7: {  // STX
            if (gen_begin(0x83C7, 0x86)) return;
            gen_operand_fetch(0x83C8, 0x0F, 0);
            const u16 ea = 0x000F;
            gen_ram_write(ea, c.x, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x83C9: {  // LDA
            if (gen_begin(0x83C9, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x83CA, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83CB: {  // STA
            if (gen_begin(0x83CB, 0x85)) return;
            gen_operand_fetch(0x83CC, 0x0D, 0);
            const u16 ea = 0x000D;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x83CD: {  // RTS
            if (gen_begin(0x83CD, 0x60)) return;
            gen_operand_fetch(0x83CE, 0xA9, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x83CE:
        L83CE: {  // LDA
            if (gen_begin(0x83CE, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x83CF, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83D0: {  // STA
            if (gen_begin(0x83D0, 0x85)) return;
            gen_operand_fetch(0x83D1, 0x25, 0);
            const u16 ea = 0x0025;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x83D2: {  // LDA
            if (gen_begin(0x83D2, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x83D3, 0x40, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83D4: {  // STA
            if (gen_begin(0x83D4, 0x85)) return;
            gen_operand_fetch(0x83D5, 0x2E, 0);
            const u16 ea = 0x002E;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x83D6: {  // LDA
            if (gen_begin(0x83D6, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x83D7, 0xB0, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83D8: {  // STA
            if (gen_begin(0x83D8, 0x85)) return;
            gen_operand_fetch(0x83D9, 0x30, 0);
            const u16 ea = 0x0030;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x83DA: {  // LDA
            if (gen_begin(0x83DA, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x83DB, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83DC: {  // STA
            if (gen_begin(0x83DC, 0x85)) return;
            gen_operand_fetch(0x83DD, 0x33, 0);
            const u16 ea = 0x0033;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x83DE: {  // LDA
            if (gen_begin(0x83DE, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x83DF, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83E0: {  // STA
            if (gen_begin(0x83E0, 0x85)) return;
            gen_operand_fetch(0x83E1, 0x37, 0);
            const u16 ea = 0x0037;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x83E2: {  // LDA
            if (gen_begin(0x83E2, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x83E3, 0x03, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83E4: {  // STA
            if (gen_begin(0x83E4, 0x85)) return;
            gen_operand_fetch(0x83E5, 0x39, 0);
            const u16 ea = 0x0039;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x83E6: {  // LDA
            if (gen_begin(0x83E6, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x83E7, 0x14, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83E8: {  // STA
            if (gen_begin(0x83E8, 0x85)) return;
            gen_operand_fetch(0x83E9, 0x3D, 0);
            const u16 ea = 0x003D;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x83EA: {  // LDA
            if (gen_begin(0x83EA, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x83EB, 0xCD, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83EC: {  // LDX
            if (gen_begin(0x83EC, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x83ED, 0x8C, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83EE: {  // JMP
            if (gen_begin(0x83EE, 0x4C)) return;
            gen_operand_fetch(0x83EF, 0xC5, 0);
            gen_operand_fetch(0x83F0, 0x83, CPU_POLL | CPU_LAST);
            goto L83C5;
        }
        case 0x83F1:
        L83F1: {  // LDA
            if (gen_begin(0x83F1, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x83F2, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83F3: {  // STA
            if (gen_begin(0x83F3, 0x85)) return;
            gen_operand_fetch(0x83F4, 0x25, 0);
            const u16 ea = 0x0025;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x83F5: {  // LDX
            if (gen_begin(0x83F5, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x83F6, 0x04, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83F7: {  // LDA
            if (gen_begin(0x83F7, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x83F8, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x83F9:
        L83F9: {  // STA
            if (gen_begin(0x83F9, 0x9D)) return;
            gen_operand_fetch(0x83FA, 0x1A, 0);
            gen_operand_fetch(0x83FB, 0x03, 0);
            const u16 ea = static_cast<u16>(0x031A + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x83FC: {  // DEX
            if (gen_begin(0x83FC, 0xCA)) return;
            gen_operand_fetch(0x83FD, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x83FD: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x83FF, 0x85);
                    goto L83F9;
                }
                gen_span_known(2, 0x83FE, 0xFA);
            } else {
            if (gen_begin(0x83FD, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x83FE, 0xFA, CPU_POLL);
                gen_operand_fetch(0x83FF, 0x85, CPU_LAST);
                goto L83F9;
            }
            gen_operand_fetch(0x83FE, 0xFA, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x83FF: {  // STA
            if (gen_begin(0x83FF, 0x85)) return;
            gen_operand_fetch(0x8400, 0x26, 0);
            const u16 ea = 0x0026;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
            c.pc = 0x8401;
            return;
        }
        default:
            return;
    }
}

void block_p00_c0_w1() {
    CpuState& c = cyc_cpu;
    switch (c.pc) {
        case 0x8401: {  // STA
            if (gen_begin(0x8401, 0x85)) return;
            gen_operand_fetch(0x8402, 0x38, 0);
            const u16 ea = 0x0038;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8403: {  // STA
            if (gen_begin(0x8403, 0x85)) return;
            gen_operand_fetch(0x8404, 0x2D, 0);
            const u16 ea = 0x002D;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8405: {  // LDX
            if (gen_begin(0x8405, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8406, 0x01, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8407:
        L8407: {  // STA
            if (gen_begin(0x8407, 0x9D)) return;
            gen_operand_fetch(0x8408, 0x24, 0);
            gen_operand_fetch(0x8409, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0324 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x840A: {  // DEX
            if (gen_begin(0x840A, 0xCA)) return;
            gen_operand_fetch(0x840B, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x840B: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x840D, 0xA2);
                    goto L8407;
                }
                gen_span_known(2, 0x840C, 0xFA);
            } else {
            if (gen_begin(0x840B, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x840C, 0xFA, CPU_POLL);
                gen_operand_fetch(0x840D, 0xA2, CPU_LAST);
                goto L8407;
            }
            gen_operand_fetch(0x840C, 0xFA, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x840D: {  // LDX
            if (gen_begin(0x840D, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x840E, 0x03, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x840F:
        L840F: {  // STA
            if (gen_begin(0x840F, 0x9D)) return;
            gen_operand_fetch(0x8410, 0x2A, 0);
            gen_operand_fetch(0x8411, 0x03, 0);
            const u16 ea = static_cast<u16>(0x032A + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8412: {  // DEX
            if (gen_begin(0x8412, 0xCA)) return;
            gen_operand_fetch(0x8413, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8413: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x8415, 0xA9);
                    goto L840F;
                }
                gen_span_known(2, 0x8414, 0xFA);
            } else {
            if (gen_begin(0x8413, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x8414, 0xFA, CPU_POLL);
                gen_operand_fetch(0x8415, 0xA9, CPU_LAST);
                goto L840F;
            }
            gen_operand_fetch(0x8414, 0xFA, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8415: {  // LDA
            if (gen_begin(0x8415, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8416, 0x03, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8417: {  // STA
            if (gen_begin(0x8417, 0x85)) return;
            gen_operand_fetch(0x8418, 0x39, 0);
            const u16 ea = 0x0039;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8419: {  // LDA
            if (gen_begin(0x8419, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x841A, 0x78, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x841B: {  // STA
            if (gen_begin(0x841B, 0x85)) return;
            gen_operand_fetch(0x841C, 0x3B, 0);
            const u16 ea = 0x003B;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x841D: {  // LDA
            if (gen_begin(0x841D, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x841E, 0x1E, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x841F: {  // STA
            if (gen_begin(0x841F, 0x85)) return;
            gen_operand_fetch(0x8420, 0x3C, 0);
            const u16 ea = 0x003C;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8421: {  // LDA
            if (gen_begin(0x8421, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8422, 0x05, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8423: {  // JSR
            if (gen_begin(0x8423, 0x20)) return;
            gen_operand_fetch(0x8424, 0x14, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x84, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x25, 0);
            --c.s;
            gen_operand_fetch(0x8425, 0x89, CPU_POLL | CPU_LAST);
            c.pc = 0x8914;
            return;
        }
        case 0x8426: {  // JSR
            if (gen_begin(0x8426, 0x20)) return;
            gen_operand_fetch(0x8427, 0x10, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x84, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x28, 0);
            --c.s;
            gen_operand_fetch(0x8428, 0x8C, CPU_POLL | CPU_LAST);
            c.pc = 0x8C10;
            return;
        }
        case 0x8429: {  // LDA
            if (gen_begin(0x8429, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x842A, 0xED, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x842B: {  // LDX
            if (gen_begin(0x842B, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x842C, 0x8C, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x842D: {  // JMP
            if (gen_begin(0x842D, 0x4C)) return;
            gen_operand_fetch(0x842E, 0xC5, 0);
            gen_operand_fetch(0x842F, 0x83, CPU_POLL | CPU_LAST);
            c.pc = 0x83C5;
            return;
        }
        case 0x8430:
        L8430: {  // LDA
            if (gen_begin(0x8430, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8431, 0x02, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8432: {  // STA
            if (gen_begin(0x8432, 0x85)) return;
            gen_operand_fetch(0x8433, 0x25, 0);
            const u16 ea = 0x0025;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8434: {  // LDA
            if (gen_begin(0x8434, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8435, 0x5A, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8436: {  // STA
            if (gen_begin(0x8436, 0x85)) return;
            gen_operand_fetch(0x8437, 0x3A, 0);
            const u16 ea = 0x003A;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8438: {  // LDA
            if (gen_begin(0x8438, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8439, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x843A: {  // STA
            if (gen_begin(0x843A, 0x85)) return;
            gen_operand_fetch(0x843B, 0x38, 0);
            const u16 ea = 0x0038;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x843C: {  // LDX
            if (gen_begin(0x843C, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x843D, 0x01, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x843E:
        L843E: {  // STA
            if (gen_begin(0x843E, 0x9D)) return;
            gen_operand_fetch(0x843F, 0x24, 0);
            gen_operand_fetch(0x8440, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0324 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8441: {  // DEX
            if (gen_begin(0x8441, 0xCA)) return;
            gen_operand_fetch(0x8442, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8442: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x8444, 0xA2);
                    goto L843E;
                }
                gen_span_known(2, 0x8443, 0xFA);
            } else {
            if (gen_begin(0x8442, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x8443, 0xFA, CPU_POLL);
                gen_operand_fetch(0x8444, 0xA2, CPU_LAST);
                goto L843E;
            }
            gen_operand_fetch(0x8443, 0xFA, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8444: {  // LDX
            if (gen_begin(0x8444, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8445, 0x03, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8446:
        L8446: {  // STA
            if (gen_begin(0x8446, 0x9D)) return;
            gen_operand_fetch(0x8447, 0x2A, 0);
            gen_operand_fetch(0x8448, 0x03, 0);
            const u16 ea = static_cast<u16>(0x032A + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8449: {  // DEX
            if (gen_begin(0x8449, 0xCA)) return;
            gen_operand_fetch(0x844A, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x844A: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x844C, 0x20);
                    goto L8446;
                }
                gen_span_known(2, 0x844B, 0xFA);
            } else {
            if (gen_begin(0x844A, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x844B, 0xFA, CPU_POLL);
                gen_operand_fetch(0x844C, 0x20, CPU_LAST);
                goto L8446;
            }
            gen_operand_fetch(0x844B, 0xFA, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x844C: {  // JSR
            if (gen_begin(0x844C, 0x20)) return;
            gen_operand_fetch(0x844D, 0x6D, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x84, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x4E, 0);
            --c.s;
            gen_operand_fetch(0x844E, 0x84, CPU_POLL | CPU_LAST);
            goto L846D;
        }
        case 0x844F: {  // BCC
            if (gen_span_fits(3)) {
                if (!c.c) {
                    gen_span_known(3, 0x8451, 0xA2);
                    goto L8466;
                }
                gen_span_known(2, 0x8450, 0x15);
            } else {
            if (gen_begin(0x844F, 0x90)) return;
            if (!c.c) {
                gen_operand_fetch(0x8450, 0x15, CPU_POLL);
                gen_operand_fetch(0x8451, 0xA2, CPU_LAST);
                goto L8466;
            }
            gen_operand_fetch(0x8450, 0x15, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8451: {  // LDX
            if (gen_begin(0x8451, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8452, 0x04, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8453:
        L8453: {  // LDA
            if (gen_begin(0x8453, 0xBD)) return;
            gen_operand_fetch(0x8454, 0x1A, 0);
            gen_operand_fetch(0x8455, 0x03, 0);
            const u16 ea = static_cast<u16>(0x031A + c.x);
            if ((ea ^ 0x031A) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8453, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8456: {  // STA
            if (gen_begin(0x8456, 0x9D)) return;
            gen_operand_fetch(0x8457, 0x1F, 0);
            gen_operand_fetch(0x8458, 0x03, 0);
            const u16 ea = static_cast<u16>(0x031F + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8459: {  // DEX
            if (gen_begin(0x8459, 0xCA)) return;
            gen_operand_fetch(0x845A, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x845A: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x845C, 0x20);
                    goto L8453;
                }
                gen_span_known(2, 0x845B, 0xF7);
            } else {
            if (gen_begin(0x845A, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x845B, 0xF7, CPU_POLL);
                gen_operand_fetch(0x845C, 0x20, CPU_LAST);
                goto L8453;
            }
            gen_operand_fetch(0x845B, 0xF7, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x845C: {  // JSR
            if (gen_begin(0x845C, 0x20)) return;
            gen_operand_fetch(0x845D, 0x02, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x84, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x5E, 0);
            --c.s;
            gen_operand_fetch(0x845E, 0x8C, CPU_POLL | CPU_LAST);
            c.pc = 0x8C02;
            return;
        }
        case 0x845F: {  // LDA
            if (gen_begin(0x845F, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8460, 0x4D, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8461: {  // LDX
            if (gen_begin(0x8461, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8462, 0x8D, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8463: {  // JMP
            if (gen_begin(0x8463, 0x4C)) return;
            gen_operand_fetch(0x8464, 0xC5, 0);
            gen_operand_fetch(0x8465, 0x83, CPU_POLL | CPU_LAST);
            c.pc = 0x83C5;
            return;
        }
        case 0x8466:
        L8466: {  // LDA
            if (gen_begin(0x8466, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8467, 0x2D, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8468: {  // LDX
            if (gen_begin(0x8468, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8469, 0x8D, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x846A: {  // JMP
            if (gen_begin(0x846A, 0x4C)) return;
            gen_operand_fetch(0x846B, 0xC5, 0);
            gen_operand_fetch(0x846C, 0x83, CPU_POLL | CPU_LAST);
            c.pc = 0x83C5;
            return;
        }
        case 0x846D:
        L846D: {  // LDX
            if (gen_begin(0x846D, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x846E, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x846F:
        L846F: {  // LDA
            if (gen_begin(0x846F, 0xBD)) return;
            gen_operand_fetch(0x8470, 0x1A, 0);
            gen_operand_fetch(0x8471, 0x03, 0);
            const u16 ea = static_cast<u16>(0x031A + c.x);
            if ((ea ^ 0x031A) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x846F, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8472: {  // CMP
            if (gen_begin(0x8472, 0xDD)) return;
            gen_operand_fetch(0x8473, 0x1F, 0);
            gen_operand_fetch(0x8474, 0x03, 0);
            const u16 ea = static_cast<u16>(0x031F + c.x);
            if ((ea ^ 0x031F) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8472, ea, m);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8475: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8477, 0xE8);
                    goto L847D;
                }
                gen_span_known(2, 0x8476, 0x06);
            } else {
            if (gen_begin(0x8475, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8476, 0x06, CPU_POLL);
                gen_operand_fetch(0x8477, 0xE8, CPU_LAST);
                goto L847D;
            }
            gen_operand_fetch(0x8476, 0x06, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8477: {  // INX
            if (gen_begin(0x8477, 0xE8)) return;
            gen_operand_fetch(0x8478, 0xE0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8478: {  // CPX
            if (gen_begin(0x8478, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x8479, 0x05, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x847A: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x847C, 0x18);
                    goto L846F;
                }
                gen_span_known(2, 0x847B, 0xF3);
            } else {
            if (gen_begin(0x847A, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x847B, 0xF3, CPU_POLL);
                gen_operand_fetch(0x847C, 0x18, CPU_LAST);
                goto L846F;
            }
            gen_operand_fetch(0x847B, 0xF3, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x847C: {  // CLC
            if (gen_begin(0x847C, 0x18)) return;
            gen_operand_fetch(0x847D, 0x60, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x847D:
        L847D: {  // RTS
            if (gen_begin(0x847D, 0x60)) return;
            gen_operand_fetch(0x847E, 0x18, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x847E:
        L847E: {  // CLC
            if (gen_begin(0x847E, 0x18)) return;
            gen_operand_fetch(0x847F, 0x7D, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x847F: {  // ADC
            if (gen_begin(0x847F, 0x7D)) return;
            gen_operand_fetch(0x8480, 0x1A, 0);
            gen_operand_fetch(0x8481, 0x03, 0);
            const u16 ea = static_cast<u16>(0x031A + c.x);
            if ((ea ^ 0x031A) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x847F, ea, m);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x8482:
        L8482: {  // CMP
            if (gen_begin(0x8482, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x8483, 0x0A, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8484: {  // BCC
            if (gen_span_fits(3)) {
                if (!c.c) {
                    gen_span_known(3, 0x8486, 0xE9);
                    goto L8496;
                }
                gen_span_known(2, 0x8485, 0x10);
            } else {
            if (gen_begin(0x8484, 0x90)) return;
            if (!c.c) {
                gen_operand_fetch(0x8485, 0x10, CPU_POLL);
                gen_operand_fetch(0x8486, 0xE9, CPU_LAST);
                goto L8496;
            }
            gen_operand_fetch(0x8485, 0x10, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8486: {  // SBC
            if (gen_begin(0x8486, 0xE9)) return;
            const u8 m = gen_operand_fetch(0x8487, 0x0A, CPU_POLL | CPU_LAST);
            gen_sbc(m);
        }
        [[fallthrough]];
        case 0x8488: {  // STA
            if (gen_begin(0x8488, 0x9D)) return;
            gen_operand_fetch(0x8489, 0x1A, 0);
            gen_operand_fetch(0x848A, 0x03, 0);
            const u16 ea = static_cast<u16>(0x031A + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x848B: {  // DEX
            if (gen_begin(0x848B, 0xCA)) return;
            gen_operand_fetch(0x848C, 0x30, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x848C: {  // BMI
            if (gen_span_fits(3)) {
                if (c.n) {
                    gen_span_known(3, 0x848E, 0xBD);
                    goto L849A;
                }
                gen_span_known(2, 0x848D, 0x0C);
            } else {
            if (gen_begin(0x848C, 0x30)) return;
            if (c.n) {
                gen_operand_fetch(0x848D, 0x0C, CPU_POLL);
                gen_operand_fetch(0x848E, 0xBD, CPU_LAST);
                goto L849A;
            }
            gen_operand_fetch(0x848D, 0x0C, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x848E: {  // LDA
            if (gen_begin(0x848E, 0xBD)) return;
            gen_operand_fetch(0x848F, 0x1A, 0);
            gen_operand_fetch(0x8490, 0x03, 0);
            const u16 ea = static_cast<u16>(0x031A + c.x);
            if ((ea ^ 0x031A) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x848E, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8491: {  // ADC
            if (gen_begin(0x8491, 0x69)) return;
            const u8 m = gen_operand_fetch(0x8492, 0x00, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x8493: {  // JMP
            if (gen_begin(0x8493, 0x4C)) return;
            gen_operand_fetch(0x8494, 0x82, 0);
            gen_operand_fetch(0x8495, 0x84, CPU_POLL | CPU_LAST);
            goto L8482;
        }
        case 0x8496:
        L8496: {  // STA
            if (gen_begin(0x8496, 0x9D)) return;
            gen_operand_fetch(0x8497, 0x1A, 0);
            gen_operand_fetch(0x8498, 0x03, 0);
            const u16 ea = static_cast<u16>(0x031A + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8499: {  // RTS
            if (gen_begin(0x8499, 0x60)) return;
            gen_operand_fetch(0x849A, 0xA2, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x849A:
        L849A: {  // LDX
            if (gen_begin(0x849A, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x849B, 0x04, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x849C: {  // LDA
            if (gen_begin(0x849C, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x849D, 0x09, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x849E:
        L849E: {  // STA
            if (gen_begin(0x849E, 0x9D)) return;
            gen_operand_fetch(0x849F, 0x1A, 0);
            gen_operand_fetch(0x84A0, 0x03, 0);
            const u16 ea = static_cast<u16>(0x031A + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x84A1: {  // DEX
            if (gen_begin(0x84A1, 0xCA)) return;
            gen_operand_fetch(0x84A2, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x84A2: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x84A4, 0x60);
                    goto L849E;
                }
                gen_span_known(2, 0x84A3, 0xFA);
            } else {
            if (gen_begin(0x84A2, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x84A3, 0xFA, CPU_POLL);
                gen_operand_fetch(0x84A4, 0x60, CPU_LAST);
                goto L849E;
            }
            gen_operand_fetch(0x84A3, 0xFA, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x84A4: {  // RTS
            if (gen_begin(0x84A4, 0x60)) return;
            gen_operand_fetch(0x84A5, 0xA9, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x84A5: {  // LDA
            if (gen_begin(0x84A5, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x84A6, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x84A7: {  // STA
            if (gen_begin(0x84A7, 0x85)) return;
            gen_operand_fetch(0x84A8, 0x2C, 0);
            const u16 ea = 0x002C;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x84A9: {  // STA
            if (gen_begin(0x84A9, 0x85)) return;
            gen_operand_fetch(0x84AA, 0x35, 0);
            const u16 ea = 0x0035;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x84AB: {  // LDY
            if (gen_begin(0x84AB, 0xA0)) return;
            const u8 m = gen_operand_fetch(0x84AC, 0x01, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x84AD: {  // LDA
            if (gen_begin(0x84AD, 0xA5)) return;
            gen_operand_fetch(0x84AE, 0x10, 0);
            const u16 ea = 0x0010;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x84AD, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x84AF: {  // AND
            if (gen_begin(0x84AF, 0x29)) return;
            const u8 m = gen_operand_fetch(0x84B0, 0x40, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x84B1: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x84B3, 0xC8);
                    goto L84B4;
                }
                gen_span_known(2, 0x84B2, 0x01);
            } else {
            if (gen_begin(0x84B1, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x84B2, 0x01, CPU_POLL);
                gen_operand_fetch(0x84B3, 0xC8, CPU_LAST);
                goto L84B4;
            }
            gen_operand_fetch(0x84B2, 0x01, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x84B3: {  // INY
            if (gen_begin(0x84B3, 0xC8)) return;
            gen_operand_fetch(0x84B4, 0x84, CPU_POLL | CPU_LAST);
            ++c.y; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x84B4:
        L84B4: {  // STY
            if (gen_begin(0x84B4, 0x84)) return;
            gen_operand_fetch(0x84B5, 0x14, 0);
            const u16 ea = 0x0014;
            gen_ram_write(ea, c.y, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x84B6: {  // LDA
            if (gen_begin(0x84B6, 0xA5)) return;
            gen_operand_fetch(0x84B7, 0x10, 0);
            const u16 ea = 0x0010;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x84B6, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x84B8: {  // AND
            if (gen_begin(0x84B8, 0x29)) return;
            const u8 m = gen_operand_fetch(0x84B9, 0x01, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x84BA: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x84BC, 0xA9);
                    goto L84D7;
                }
                gen_span_known(2, 0x84BB, 0x1B);
            } else {
            if (gen_begin(0x84BA, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x84BB, 0x1B, CPU_POLL);
                gen_operand_fetch(0x84BC, 0xA9, CPU_LAST);
                goto L84D7;
            }
            gen_operand_fetch(0x84BB, 0x1B, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x84BC: {  // LDA
            if (gen_begin(0x84BC, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x84BD, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x84BE: {  // STA
            if (gen_begin(0x84BE, 0x85)) return;
            gen_operand_fetch(0x84BF, 0x34, 0);
            const u16 ea = 0x0034;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x84C0: {  // INC
            if (gen_begin(0x84C0, 0xE6)) return;
            gen_operand_fetch(0x84C1, 0x35, 0);
            const u16 ea = 0x0035;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_inc(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x84C2: {  // LDA
            if (gen_begin(0x84C2, 0xA5)) return;
            gen_operand_fetch(0x84C3, 0x2E, 0);
            const u16 ea = 0x002E;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x84C2, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x84C4: {  // CMP
            if (gen_begin(0x84C4, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x84C5, 0x78, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x84C6: {  // BCS
            if (gen_span_fits(3)) {
                if (c.c) {
                    gen_span_known(3, 0x84C8, 0x18);
                    goto L84D0;
                }
                gen_span_known(2, 0x84C7, 0x08);
            } else {
            if (gen_begin(0x84C6, 0xB0)) return;
            if (c.c) {
                gen_operand_fetch(0x84C7, 0x08, CPU_POLL);
                gen_operand_fetch(0x84C8, 0x18, CPU_LAST);
                goto L84D0;
            }
            gen_operand_fetch(0x84C7, 0x08, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x84C8: {  // CLC
            if (gen_begin(0x84C8, 0x18)) return;
            gen_operand_fetch(0x84C9, 0x65, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x84C9: {  // ADC
            if (gen_begin(0x84C9, 0x65)) return;
            gen_operand_fetch(0x84CA, 0x14, 0);
            const u16 ea = 0x0014;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x84C9, ea, m);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x84CB: {  // STA
            if (gen_begin(0x84CB, 0x85)) return;
            gen_operand_fetch(0x84CC, 0x2E, 0);
            const u16 ea = 0x002E;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x84CD: {  // JMP
            if (gen_begin(0x84CD, 0x4C)) return;
            gen_operand_fetch(0x84CE, 0xEE, 0);
            gen_operand_fetch(0x84CF, 0x84, CPU_POLL | CPU_LAST);
            goto L84EE;
        }
        case 0x84D0:
        L84D0: {  // LDA
            if (gen_begin(0x84D0, 0xA5)) return;
            gen_operand_fetch(0x84D1, 0x14, 0);
            const u16 ea = 0x0014;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x84D0, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x84D2: {  // STA
            if (gen_begin(0x84D2, 0x85)) return;
            gen_operand_fetch(0x84D3, 0x2C, 0);
            const u16 ea = 0x002C;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x84D4: {  // JMP
            if (gen_begin(0x84D4, 0x4C)) return;
            gen_operand_fetch(0x84D5, 0xEE, 0);
            gen_operand_fetch(0x84D6, 0x84, CPU_POLL | CPU_LAST);
            goto L84EE;
        }
        case 0x84D7:
        L84D7: {  // LDA
            if (gen_begin(0x84D7, 0xA5)) return;
            gen_operand_fetch(0x84D8, 0x10, 0);
            const u16 ea = 0x0010;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x84D7, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x84D9: {  // AND
            if (gen_begin(0x84D9, 0x29)) return;
            const u8 m = gen_operand_fetch(0x84DA, 0x02, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x84DB: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x84DD, 0xA9);
                    goto L84EE;
                }
                gen_span_known(2, 0x84DC, 0x11);
            } else {
            if (gen_begin(0x84DB, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x84DC, 0x11, CPU_POLL);
                gen_operand_fetch(0x84DD, 0xA9, CPU_LAST);
                goto L84EE;
            }
            gen_operand_fetch(0x84DC, 0x11, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x84DD: {  // LDA
            if (gen_begin(0x84DD, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x84DE, 0x40, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x84DF: {  // STA
            if (gen_begin(0x84DF, 0x85)) return;
            gen_operand_fetch(0x84E0, 0x34, 0);
            const u16 ea = 0x0034;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x84E1: {  // INC
            if (gen_begin(0x84E1, 0xE6)) return;
            gen_operand_fetch(0x84E2, 0x35, 0);
            const u16 ea = 0x0035;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_inc(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x84E3: {  // LDA
            if (gen_begin(0x84E3, 0xA5)) return;
            gen_operand_fetch(0x84E4, 0x2E, 0);
            const u16 ea = 0x002E;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x84E3, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x84E5: {  // SEC
            if (gen_begin(0x84E5, 0x38)) return;
            gen_operand_fetch(0x84E6, 0xE5, CPU_POLL | CPU_LAST);
            c.c = 1;
        }
        [[fallthrough]];
        case 0x84E6: {  // SBC
            if (gen_begin(0x84E6, 0xE5)) return;
            gen_operand_fetch(0x84E7, 0x14, 0);
            const u16 ea = 0x0014;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x84E6, ea, m);
            gen_sbc(m);
        }
        [[fallthrough]];
        case 0x84E8: {  // CMP
            if (gen_begin(0x84E8, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x84E9, 0x08, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x84EA: {  // BCC
            if (gen_span_fits(3)) {
                if (!c.c) {
                    gen_span_known(3, 0x84EC, 0x85);
                    goto L84EE;
                }
                gen_span_known(2, 0x84EB, 0x02);
            } else {
            if (gen_begin(0x84EA, 0x90)) return;
            if (!c.c) {
                gen_operand_fetch(0x84EB, 0x02, CPU_POLL);
                gen_operand_fetch(0x84EC, 0x85, CPU_LAST);
                goto L84EE;
            }
            gen_operand_fetch(0x84EB, 0x02, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x84EC: {  // STA
            if (gen_begin(0x84EC, 0x85)) return;
            gen_operand_fetch(0x84ED, 0x2E, 0);
            const u16 ea = 0x002E;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x84EE:
        L84EE: {  // LDA
            if (gen_begin(0x84EE, 0xA5)) return;
            gen_operand_fetch(0x84EF, 0x33, 0);
            const u16 ea = 0x0033;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x84EE, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x84F0: {  // BEQ
            if (gen_begin(0x84F0, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x84F1, 0x1A, CPU_POLL);
                gen_operand_fetch(0x84F2, 0xA5, 0);
                gen_operand_fetch(0x840C, 0xFA, CPU_POLL_SET | CPU_LAST);
                goto L850C;
            }
            gen_operand_fetch(0x84F1, 0x1A, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x84F2: {  // LDA
            if (gen_begin(0x84F2, 0xA5)) return;
            gen_operand_fetch(0x84F3, 0x12, 0);
            const u16 ea = 0x0012;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x84F2, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x84F4: {  // AND
            if (gen_begin(0x84F4, 0x29)) return;
            const u8 m = gen_operand_fetch(0x84F5, 0x80, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x84F6: {  // BEQ
            if (gen_begin(0x84F6, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x84F7, 0x71, CPU_POLL);
                gen_operand_fetch(0x84F8, 0xA9, 0);
                gen_operand_fetch(0x8469, 0x8D, CPU_POLL_SET | CPU_LAST);
                goto L8569;
            }
            gen_operand_fetch(0x84F7, 0x71, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x84F8: {  // LDA
            if (gen_begin(0x84F8, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x84F9, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x84FA: {  // STA
            if (gen_begin(0x84FA, 0x85)) return;
            gen_operand_fetch(0x84FB, 0x31, 0);
            const u16 ea = 0x0031;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x84FC: {  // LDA
            if (gen_begin(0x84FC, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x84FD, 0xFB, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x84FE: {  // STA
            if (gen_begin(0x84FE, 0x85)) return;
            gen_operand_fetch(0x84FF, 0x32, 0);
            const u16 ea = 0x0032;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8500: {  // LDA
            if (gen_begin(0x8500, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8501, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8502: {  // STA
            if (gen_begin(0x8502, 0x85)) return;
            gen_operand_fetch(0x8503, 0x33, 0);
            const u16 ea = 0x0033;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8504: {  // LDA
            if (gen_begin(0x8504, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8505, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8506: {  // JSR
            if (gen_begin(0x8506, 0x20)) return;
            gen_operand_fetch(0x8507, 0x14, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x85, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x08, 0);
            --c.s;
            gen_operand_fetch(0x8508, 0x89, CPU_POLL | CPU_LAST);
            c.pc = 0x8914;
            return;
        }
        case 0x8509: {  // JMP
            if (gen_begin(0x8509, 0x4C)) return;
            gen_operand_fetch(0x850A, 0x69, 0);
            gen_operand_fetch(0x850B, 0x85, CPU_POLL | CPU_LAST);
            goto L8569;
        }
        case 0x850C:
        L850C: {  // LDA
            if (gen_begin(0x850C, 0xA5)) return;
            gen_operand_fetch(0x850D, 0x10, 0);
            const u16 ea = 0x0010;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x850C, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x850E: {  // AND
            if (gen_begin(0x850E, 0x29)) return;
            const u8 m = gen_operand_fetch(0x850F, 0x80, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8510: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8512, 0xA5);
                    goto L8522;
                }
                gen_span_known(2, 0x8511, 0x10);
            } else {
            if (gen_begin(0x8510, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8511, 0x10, CPU_POLL);
                gen_operand_fetch(0x8512, 0xA5, CPU_LAST);
                goto L8522;
            }
            gen_operand_fetch(0x8511, 0x10, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8512: {  // LDA
            if (gen_begin(0x8512, 0xA5)) return;
            gen_operand_fetch(0x8513, 0x32, 0);
            const u16 ea = 0x0032;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8512, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8514: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x8516, 0xC9);
                    goto L8522;
                }
                gen_span_known(2, 0x8515, 0x0C);
            } else {
            if (gen_begin(0x8514, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x8515, 0x0C, CPU_POLL);
                gen_operand_fetch(0x8516, 0xC9, CPU_LAST);
                goto L8522;
            }
            gen_operand_fetch(0x8515, 0x0C, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8516: {  // CMP
            if (gen_begin(0x8516, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x8517, 0xFE, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8518: {  // BCS
            if (gen_span_fits(3)) {
                if (c.c) {
                    gen_span_known(3, 0x851A, 0xA9);
                    goto L8522;
                }
                gen_span_known(2, 0x8519, 0x08);
            } else {
            if (gen_begin(0x8518, 0xB0)) return;
            if (c.c) {
                gen_operand_fetch(0x8519, 0x08, CPU_POLL);
                gen_operand_fetch(0x851A, 0xA9, CPU_LAST);
                goto L8522;
            }
            gen_operand_fetch(0x8519, 0x08, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x851A: {  // LDA
            if (gen_begin(0x851A, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x851B, 0xFE, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x851C: {  // STA
            if (gen_begin(0x851C, 0x85)) return;
            gen_operand_fetch(0x851D, 0x32, 0);
            const u16 ea = 0x0032;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x851E: {  // LDA
            if (gen_begin(0x851E, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x851F, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8520: {  // STA
            if (gen_begin(0x8520, 0x85)) return;
            gen_operand_fetch(0x8521, 0x31, 0);
            const u16 ea = 0x0031;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8522:
        L8522: {  // CLC
            if (gen_begin(0x8522, 0x18)) return;
            gen_operand_fetch(0x8523, 0xA5, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x8523: {  // LDA
            if (gen_begin(0x8523, 0xA5)) return;
            gen_operand_fetch(0x8524, 0x31, 0);
            const u16 ea = 0x0031;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8523, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8525: {  // ADC
            if (gen_begin(0x8525, 0x69)) return;
            const u8 m = gen_operand_fetch(0x8526, 0x40, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x8527: {  // STA
            if (gen_begin(0x8527, 0x85)) return;
            gen_operand_fetch(0x8528, 0x31, 0);
            const u16 ea = 0x0031;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8529: {  // LDA
            if (gen_begin(0x8529, 0xA5)) return;
            gen_operand_fetch(0x852A, 0x32, 0);
            const u16 ea = 0x0032;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8529, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x852B: {  // ADC
            if (gen_begin(0x852B, 0x69)) return;
            const u8 m = gen_operand_fetch(0x852C, 0x00, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x852D: {  // STA
            if (gen_begin(0x852D, 0x85)) return;
            gen_operand_fetch(0x852E, 0x32, 0);
            const u16 ea = 0x0032;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x852F: {  // BMI
            if (gen_span_fits(3)) {
                if (c.n) {
                    gen_span_known(3, 0x8531, 0xC9);
                    goto L853D;
                }
                gen_span_known(2, 0x8530, 0x0C);
            } else {
            if (gen_begin(0x852F, 0x30)) return;
            if (c.n) {
                gen_operand_fetch(0x8530, 0x0C, CPU_POLL);
                gen_operand_fetch(0x8531, 0xC9, CPU_LAST);
                goto L853D;
            }
            gen_operand_fetch(0x8530, 0x0C, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8531: {  // CMP
            if (gen_begin(0x8531, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x8532, 0x04, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8533: {  // BCC
            if (gen_span_fits(3)) {
                if (!c.c) {
                    gen_span_known(3, 0x8535, 0xA9);
                    goto L853D;
                }
                gen_span_known(2, 0x8534, 0x08);
            } else {
            if (gen_begin(0x8533, 0x90)) return;
            if (!c.c) {
                gen_operand_fetch(0x8534, 0x08, CPU_POLL);
                gen_operand_fetch(0x8535, 0xA9, CPU_LAST);
                goto L853D;
            }
            gen_operand_fetch(0x8534, 0x08, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8535: {  // LDA
            if (gen_begin(0x8535, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8536, 0x04, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8537: {  // STA
            if (gen_begin(0x8537, 0x85)) return;
            gen_operand_fetch(0x8538, 0x32, 0);
            const u16 ea = 0x0032;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8539: {  // LDA
            if (gen_begin(0x8539, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x853A, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x853B: {  // STA
            if (gen_begin(0x853B, 0x85)) return;
            gen_operand_fetch(0x853C, 0x31, 0);
            const u16 ea = 0x0031;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x853D:
        L853D: {  // CLC
            if (gen_begin(0x853D, 0x18)) return;
            gen_operand_fetch(0x853E, 0xA5, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x853E: {  // LDA
            if (gen_begin(0x853E, 0xA5)) return;
            gen_operand_fetch(0x853F, 0x2F, 0);
            const u16 ea = 0x002F;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x853E, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8540: {  // ADC
            if (gen_begin(0x8540, 0x65)) return;
            gen_operand_fetch(0x8541, 0x31, 0);
            const u16 ea = 0x0031;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8540, ea, m);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x8542: {  // STA
            if (gen_begin(0x8542, 0x85)) return;
            gen_operand_fetch(0x8543, 0x2F, 0);
            const u16 ea = 0x002F;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8544: {  // LDA
            if (gen_begin(0x8544, 0xA5)) return;
            gen_operand_fetch(0x8545, 0x30, 0);
            const u16 ea = 0x0030;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8544, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8546: {  // ADC
            if (gen_begin(0x8546, 0x65)) return;
            gen_operand_fetch(0x8547, 0x32, 0);
            const u16 ea = 0x0032;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8546, ea, m);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x8548: {  // STA
            if (gen_begin(0x8548, 0x85)) return;
            gen_operand_fetch(0x8549, 0x30, 0);
            const u16 ea = 0x0030;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x854A: {  // LDA
            if (gen_begin(0x854A, 0xA5)) return;
            gen_operand_fetch(0x854B, 0x32, 0);
            const u16 ea = 0x0032;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x854A, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x854C: {  // BMI
            if (gen_span_fits(3)) {
                if (c.n) {
                    gen_span_known(3, 0x854E, 0xA5);
                    goto L8569;
                }
                gen_span_known(2, 0x854D, 0x1B);
            } else {
            if (gen_begin(0x854C, 0x30)) return;
            if (c.n) {
                gen_operand_fetch(0x854D, 0x1B, CPU_POLL);
                gen_operand_fetch(0x854E, 0xA5, CPU_LAST);
                goto L8569;
            }
            gen_operand_fetch(0x854D, 0x1B, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x854E: {  // LDA
            if (gen_begin(0x854E, 0xA5)) return;
            gen_operand_fetch(0x854F, 0x30, 0);
            const u16 ea = 0x0030;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x854E, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8550: {  // CMP
            if (gen_begin(0x8550, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x8551, 0xB0, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8552: {  // BCC
            if (gen_span_fits(3)) {
                if (!c.c) {
                    gen_span_known(3, 0x8554, 0xA9);
                    goto L8569;
                }
                gen_span_known(2, 0x8553, 0x15);
            } else {
            if (gen_begin(0x8552, 0x90)) return;
            if (!c.c) {
                gen_operand_fetch(0x8553, 0x15, CPU_POLL);
                gen_operand_fetch(0x8554, 0xA9, CPU_LAST);
                goto L8569;
            }
            gen_operand_fetch(0x8553, 0x15, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8554: {  // LDA
            if (gen_begin(0x8554, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8555, 0xB0, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8556: {  // STA
            if (gen_begin(0x8556, 0x85)) return;
            gen_operand_fetch(0x8557, 0x30, 0);
            const u16 ea = 0x0030;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8558: {  // LDA
            if (gen_begin(0x8558, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8559, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x855A: {  // STA
            if (gen_begin(0x855A, 0x85)) return;
            gen_operand_fetch(0x855B, 0x2F, 0);
            const u16 ea = 0x002F;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x855C: {  // STA
            if (gen_begin(0x855C, 0x85)) return;
            gen_operand_fetch(0x855D, 0x31, 0);
            const u16 ea = 0x0031;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x855E: {  // STA
            if (gen_begin(0x855E, 0x85)) return;
            gen_operand_fetch(0x855F, 0x32, 0);
            const u16 ea = 0x0032;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8560: {  // LDA
            if (gen_begin(0x8560, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8561, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8562: {  // STA
            if (gen_begin(0x8562, 0x85)) return;
            gen_operand_fetch(0x8563, 0x33, 0);
            const u16 ea = 0x0033;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8564: {  // LDA
            if (gen_begin(0x8564, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8565, 0x02, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8566: {  // JSR
            if (gen_begin(0x8566, 0x20)) return;
            gen_operand_fetch(0x8567, 0x14, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x85, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x68, 0);
            --c.s;
            gen_operand_fetch(0x8568, 0x89, CPU_POLL | CPU_LAST);
            c.pc = 0x8914;
            return;
        }
        case 0x8569:
        L8569: {  // LDA
            if (gen_begin(0x8569, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x856A, 0x09, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x856B: {  // LDX
            if (gen_begin(0x856B, 0xA6)) return;
            gen_operand_fetch(0x856C, 0x33, 0);
            const u16 ea = 0x0033;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x856B, ea, m);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x856D: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x856F, 0xA9);
                    goto L8589;
                }
                gen_span_known(2, 0x856E, 0x1A);
            } else {
            if (gen_begin(0x856D, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x856E, 0x1A, CPU_POLL);
                gen_operand_fetch(0x856F, 0xA9, CPU_LAST);
                goto L8589;
            }
            gen_operand_fetch(0x856E, 0x1A, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x856F: {  // LDA
            if (gen_begin(0x856F, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8570, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8571: {  // LDX
            if (gen_begin(0x8571, 0xA6)) return;
            gen_operand_fetch(0x8572, 0x35, 0);
            const u16 ea = 0x0035;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8571, ea, m);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8573: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8575, 0xE6);
                    goto L8589;
                }
                gen_span_known(2, 0x8574, 0x14);
            } else {
            if (gen_begin(0x8573, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8574, 0x14, CPU_POLL);
                gen_operand_fetch(0x8575, 0xE6, CPU_LAST);
                goto L8589;
            }
            gen_operand_fetch(0x8574, 0x14, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8575: {  // INC
            if (gen_begin(0x8575, 0xE6)) return;
            gen_operand_fetch(0x8576, 0x36, 0);
            const u16 ea = 0x0036;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_inc(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8577: {  // LDX
            if (gen_begin(0x8577, 0xA6)) return;
            gen_operand_fetch(0x8578, 0x36, 0);
            const u16 ea = 0x0036;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8577, ea, m);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8579: {  // CPX
            if (gen_begin(0x8579, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x857A, 0x08, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x857B: {  // BCC
            if (gen_span_fits(3)) {
                if (!c.c) {
                    gen_span_known(3, 0x857D, 0xA9);
                    goto L8589;
                }
                gen_span_known(2, 0x857C, 0x0C);
            } else {
            if (gen_begin(0x857B, 0x90)) return;
            if (!c.c) {
                gen_operand_fetch(0x857C, 0x0C, CPU_POLL);
                gen_operand_fetch(0x857D, 0xA9, CPU_LAST);
                goto L8589;
            }
            gen_operand_fetch(0x857C, 0x0C, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x857D: {  // LDA
            if (gen_begin(0x857D, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x857E, 0x05, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x857F: {  // CPX
            if (gen_begin(0x857F, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x8580, 0x10, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x8581: {  // BCC
            if (gen_span_fits(3)) {
                if (!c.c) {
                    gen_span_known(3, 0x8583, 0xA2);
                    goto L8589;
                }
                gen_span_known(2, 0x8582, 0x06);
            } else {
            if (gen_begin(0x8581, 0x90)) return;
            if (!c.c) {
                gen_operand_fetch(0x8582, 0x06, CPU_POLL);
                gen_operand_fetch(0x8583, 0xA2, CPU_LAST);
                goto L8589;
            }
            gen_operand_fetch(0x8582, 0x06, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8583: {  // LDX
            if (gen_begin(0x8583, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8584, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8585: {  // STX
            if (gen_begin(0x8585, 0x86)) return;
            gen_operand_fetch(0x8586, 0x36, 0);
            const u16 ea = 0x0036;
            gen_ram_write(ea, c.x, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8587: {  // LDA
            if (gen_begin(0x8587, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8588, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8589:
        L8589: {  // STA
            if (gen_begin(0x8589, 0x85)) return;
            gen_operand_fetch(0x858A, 0x37, 0);
            const u16 ea = 0x0037;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x858B: {  // RTS
            if (gen_begin(0x858B, 0x60)) return;
            gen_operand_fetch(0x858C, 0xF0, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x858C: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x858E, 0x18);
                    goto L85CC;
                }
                gen_span_known(2, 0x858D, 0x3E);
            } else {
            if (gen_begin(0x858C, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x858D, 0x3E, CPU_POLL);
                gen_operand_fetch(0x858E, 0x18, CPU_LAST);
                goto L85CC;
            }
            gen_operand_fetch(0x858D, 0x3E, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x858E: {  // CLC
            if (gen_begin(0x858E, 0x18)) return;
            gen_operand_fetch(0x858F, 0x65, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x858F: {  // ADC
            if (gen_begin(0x858F, 0x65)) return;
            gen_operand_fetch(0x8590, 0x29, 0);
            const u16 ea = 0x0029;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x858F, ea, m);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x8591: {  // STA
            if (gen_begin(0x8591, 0x85)) return;
            gen_operand_fetch(0x8592, 0x29, 0);
            const u16 ea = 0x0029;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8593: {  // LDA
            if (gen_begin(0x8593, 0xA5)) return;
            gen_operand_fetch(0x8594, 0x2A, 0);
            const u16 ea = 0x002A;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8593, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8595: {  // ADC
            if (gen_begin(0x8595, 0x69)) return;
            const u8 m = gen_operand_fetch(0x8596, 0x00, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x8597: {  // STA
            if (gen_begin(0x8597, 0x85)) return;
            gen_operand_fetch(0x8598, 0x2A, 0);
            const u16 ea = 0x002A;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8599: {  // STA
            if (gen_begin(0x8599, 0x85)) return;
            gen_operand_fetch(0x859A, 0x14, 0);
            const u16 ea = 0x0014;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x859B: {  // LDA
            if (gen_begin(0x859B, 0xA5)) return;
            gen_operand_fetch(0x859C, 0x29, 0);
            const u16 ea = 0x0029;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x859B, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x859D: {  // LSR
            if (gen_begin(0x859D, 0x46)) return;
            gen_operand_fetch(0x859E, 0x14, 0);
            const u16 ea = 0x0014;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_lsr(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x859F: {  // ROR
            if (gen_begin(0x859F, 0x6A)) return;
            gen_operand_fetch(0x85A0, 0x46, CPU_POLL | CPU_LAST);
            c.a = gen_ror(c.a);
        }
        [[fallthrough]];
        case 0x85A0: {  // LSR
            if (gen_begin(0x85A0, 0x46)) return;
            gen_operand_fetch(0x85A1, 0x14, 0);
            const u16 ea = 0x0014;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_lsr(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x85A2: {  // ROR
            if (gen_begin(0x85A2, 0x6A)) return;
            gen_operand_fetch(0x85A3, 0x46, CPU_POLL | CPU_LAST);
            c.a = gen_ror(c.a);
        }
        [[fallthrough]];
        case 0x85A3: {  // LSR
            if (gen_begin(0x85A3, 0x46)) return;
            gen_operand_fetch(0x85A4, 0x14, 0);
            const u16 ea = 0x0014;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_lsr(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x85A5: {  // ROR
            if (gen_begin(0x85A5, 0x6A)) return;
            gen_operand_fetch(0x85A6, 0x18, CPU_POLL | CPU_LAST);
            c.a = gen_ror(c.a);
        }
        [[fallthrough]];
        case 0x85A6: {  // CLC
            if (gen_begin(0x85A6, 0x18)) return;
            gen_operand_fetch(0x85A7, 0x69, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x85A7: {  // ADC
            if (gen_begin(0x85A7, 0x69)) return;
            const u8 m = gen_operand_fetch(0x85A8, 0x21, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x85A9: {  // CMP
            if (gen_begin(0x85A9, 0xC5)) return;
            gen_operand_fetch(0x85AA, 0x2B, 0);
            const u16 ea = 0x002B;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x85A9, ea, m);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x85AB: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x85AD, 0x85);
                    goto L85B6;
                }
                gen_span_known(2, 0x85AC, 0x09);
            } else {
            if (gen_begin(0x85AB, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x85AC, 0x09, CPU_POLL);
                gen_operand_fetch(0x85AD, 0x85, CPU_LAST);
                goto L85B6;
            }
            gen_operand_fetch(0x85AC, 0x09, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x85AD: {  // STA
            if (gen_begin(0x85AD, 0x85)) return;
            gen_operand_fetch(0x85AE, 0x2B, 0);
            const u16 ea = 0x002B;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x85AF: {  // JSR
            if (gen_begin(0x85AF, 0x20)) return;
            gen_operand_fetch(0x85B0, 0x3E, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x85, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xB1, 0);
            --c.s;
            gen_operand_fetch(0x85B1, 0x82, CPU_POLL | CPU_LAST);
            c.pc = 0x823E;
            return;
        }
        case 0x85B2: {  // LDA
            if (gen_begin(0x85B2, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x85B3, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x85B4: {  // STA
            if (gen_begin(0x85B4, 0x85)) return;
            gen_operand_fetch(0x85B5, 0x0A, 0);
            const u16 ea = 0x000A;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x85B6:
        L85B6: {  // LDA
            if (gen_begin(0x85B6, 0xA5)) return;
            gen_operand_fetch(0x85B7, 0x2D, 0);
            const u16 ea = 0x002D;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x85B6, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x85B8: {  // CLC
            if (gen_begin(0x85B8, 0x18)) return;
            gen_operand_fetch(0x85B9, 0x65, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x85B9: {  // ADC
            if (gen_begin(0x85B9, 0x65)) return;
            gen_operand_fetch(0x85BA, 0x2C, 0);
            const u16 ea = 0x002C;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x85B9, ea, m);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x85BB: {  // CMP
            if (gen_begin(0x85BB, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x85BC, 0x10, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x85BD: {  // BCC
            if (gen_span_fits(3)) {
                if (!c.c) {
                    gen_span_known(3, 0x85BF, 0xE9);
                    goto L85CA;
                }
                gen_span_known(2, 0x85BE, 0x0B);
            } else {
            if (gen_begin(0x85BD, 0x90)) return;
            if (!c.c) {
                gen_operand_fetch(0x85BE, 0x0B, CPU_POLL);
                gen_operand_fetch(0x85BF, 0xE9, CPU_LAST);
                goto L85CA;
            }
            gen_operand_fetch(0x85BE, 0x0B, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x85BF: {  // SBC
            if (gen_begin(0x85BF, 0xE9)) return;
            const u8 m = gen_operand_fetch(0x85C0, 0x10, CPU_POLL | CPU_LAST);
            gen_sbc(m);
        }
        [[fallthrough]];
        case 0x85C1: {  // STA
            if (gen_begin(0x85C1, 0x85)) return;
            gen_operand_fetch(0x85C2, 0x2D, 0);
            const u16 ea = 0x002D;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x85C3: {  // LDA
            if (gen_begin(0x85C3, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x85C4, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x85C5: {  // LDX
            if (gen_begin(0x85C5, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x85C6, 0x04, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x85C7: {  // JMP
            if (gen_begin(0x85C7, 0x4C)) return;
            gen_operand_fetch(0x85C8, 0x7E, 0);
            gen_operand_fetch(0x85C9, 0x84, CPU_POLL | CPU_LAST);
            goto L847E;
        }
        case 0x85CA:
        L85CA: {  // STA
            if (gen_begin(0x85CA, 0x85)) return;
            gen_operand_fetch(0x85CB, 0x2D, 0);
            const u16 ea = 0x002D;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x85CC:
        L85CC: {  // RTS
            if (gen_begin(0x85CC, 0x60)) return;
            gen_operand_fetch(0x85CD, 0xC6, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x85CD: {  // DEC
            if (gen_begin(0x85CD, 0xC6)) return;
            gen_operand_fetch(0x85CE, 0x3B, 0);
            const u16 ea = 0x003B;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_dec(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x85CF: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x85D1, 0x20);
                    goto L85F6;
                }
                gen_span_known(2, 0x85D0, 0x25);
            } else {
            if (gen_begin(0x85CF, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x85D0, 0x25, CPU_POLL);
                gen_operand_fetch(0x85D1, 0x20, CPU_LAST);
                goto L85F6;
            }
            gen_operand_fetch(0x85D0, 0x25, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x85D1: {  // JSR
            if (gen_begin(0x85D1, 0x20)) return;
            gen_operand_fetch(0x85D2, 0xA8, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x85, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xD3, 0);
            --c.s;
            gen_operand_fetch(0x85D3, 0x88, CPU_POLL | CPU_LAST);
            c.pc = 0x88A8;
            return;
        }
        case 0x85D4: {  // AND
            if (gen_begin(0x85D4, 0x29)) return;
            const u8 m = gen_operand_fetch(0x85D5, 0x3F, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x85D6: {  // CLC
            if (gen_begin(0x85D6, 0x18)) return;
            gen_operand_fetch(0x85D7, 0x69, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x85D7: {  // ADC
            if (gen_begin(0x85D7, 0x69)) return;
            const u8 m = gen_operand_fetch(0x85D8, 0x3C, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x85D9: {  // STA
            if (gen_begin(0x85D9, 0x85)) return;
            gen_operand_fetch(0x85DA, 0x3B, 0);
            const u16 ea = 0x003B;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x85DB: {  // LDX
            if (gen_begin(0x85DB, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x85DC, 0x01, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x85DD:
        L85DD: {  // LDA
            if (gen_begin(0x85DD, 0xBD)) return;
            gen_operand_fetch(0x85DE, 0x24, 0);
            gen_operand_fetch(0x85DF, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0324 + c.x);
            if ((ea ^ 0x0324) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x85DD, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x85E0: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x85E2, 0xCA);
                    goto L85E7;
                }
                gen_span_known(2, 0x85E1, 0x05);
            } else {
            if (gen_begin(0x85E0, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x85E1, 0x05, CPU_POLL);
                gen_operand_fetch(0x85E2, 0xCA, CPU_LAST);
                goto L85E7;
            }
            gen_operand_fetch(0x85E1, 0x05, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x85E2: {  // DEX
            if (gen_begin(0x85E2, 0xCA)) return;
            gen_operand_fetch(0x85E3, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x85E3: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x85E5, 0x30);
                    goto L85DD;
                }
                gen_span_known(2, 0x85E4, 0xF8);
            } else {
            if (gen_begin(0x85E3, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x85E4, 0xF8, CPU_POLL);
                gen_operand_fetch(0x85E5, 0x30, CPU_LAST);
                goto L85DD;
            }
            gen_operand_fetch(0x85E4, 0xF8, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x85E5: {  // BMI
            if (gen_span_fits(3)) {
                if (c.n) {
                    gen_span_known(3, 0x85E7, 0xA9);
                    goto L85F6;
                }
                gen_span_known(2, 0x85E6, 0x0F);
            } else {
            if (gen_begin(0x85E5, 0x30)) return;
            if (c.n) {
                gen_operand_fetch(0x85E6, 0x0F, CPU_POLL);
                gen_operand_fetch(0x85E7, 0xA9, CPU_LAST);
                goto L85F6;
            }
            gen_operand_fetch(0x85E6, 0x0F, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x85E7:
        L85E7: {  // LDA
            if (gen_begin(0x85E7, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x85E8, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x85E9: {  // STA
            if (gen_begin(0x85E9, 0x9D)) return;
            gen_operand_fetch(0x85EA, 0x24, 0);
            gen_operand_fetch(0x85EB, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0324 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x85EC: {  // LDA
            if (gen_begin(0x85EC, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x85ED, 0xFF, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x85EE: {  // STA
            if (gen_begin(0x85EE, 0x9D)) return;
            gen_operand_fetch(0x85EF, 0x26, 0);
            gen_operand_fetch(0x85F0, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0326 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x85F1: {  // LDA
            if (gen_begin(0x85F1, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x85F2, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x85F3: {  // STA
            if (gen_begin(0x85F3, 0x9D)) return;
            gen_operand_fetch(0x85F4, 0x28, 0);
            gen_operand_fetch(0x85F5, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0328 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x85F6:
        L85F6: {  // LDA
            if (gen_begin(0x85F6, 0xA5)) return;
            gen_operand_fetch(0x85F7, 0x2C, 0);
            const u16 ea = 0x002C;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x85F6, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x85F8: {  // CLC
            if (gen_begin(0x85F8, 0x18)) return;
            gen_operand_fetch(0x85F9, 0x69, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x85F9: {  // ADC
            if (gen_begin(0x85F9, 0x69)) return;
            const u8 m = gen_operand_fetch(0x85FA, 0x01, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x85FB: {  // STA
            if (gen_begin(0x85FB, 0x85)) return;
            gen_operand_fetch(0x85FC, 0x14, 0);
            const u16 ea = 0x0014;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x85FD: {  // LDX
            if (gen_begin(0x85FD, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x85FE, 0x01, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x85FF:
        L85FF: {  // LDA
            if (gen_begin(0x85FF, 0xBD)) return;
            gen_operand_fetch(0x8600, 0x24, 0);
            gen_operand_fetch(0x8601, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0324 + c.x);
            if ((ea ^ 0x0324) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x85FF, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8602: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8604, 0xFE);
                    goto L861A;
                }
                gen_span_known(2, 0x8603, 0x16);
            } else {
            if (gen_begin(0x8602, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8603, 0x16, CPU_POLL);
                gen_operand_fetch(0x8604, 0xFE, CPU_LAST);
                goto L861A;
            }
            gen_operand_fetch(0x8603, 0x16, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8604: {  // INC
            if (gen_begin(0x8604, 0xFE)) return;
            gen_operand_fetch(0x8605, 0x28, 0);
            gen_operand_fetch(0x8606, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0328 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_inc(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8607: {  // LDA
            if (gen_begin(0x8607, 0xBD)) return;
            gen_operand_fetch(0x8608, 0x26, 0);
            gen_operand_fetch(0x8609, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0326 + c.x);
            if ((ea ^ 0x0326) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8607, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x860A: {  // SEC
            if (gen_begin(0x860A, 0x38)) return;
            gen_operand_fetch(0x860B, 0xE5, CPU_POLL | CPU_LAST);
            c.c = 1;
        }
        [[fallthrough]];
        case 0x860B: {  // SBC
            if (gen_begin(0x860B, 0xE5)) return;
            gen_operand_fetch(0x860C, 0x14, 0);
            const u16 ea = 0x0014;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x860B, ea, m);
            gen_sbc(m);
        }
        [[fallthrough]];
        case 0x860D: {  // BCC
            if (gen_span_fits(3)) {
                if (!c.c) {
                    gen_span_known(3, 0x860F, 0x9D);
                    goto L8615;
                }
                gen_span_known(2, 0x860E, 0x06);
            } else {
            if (gen_begin(0x860D, 0x90)) return;
            if (!c.c) {
                gen_operand_fetch(0x860E, 0x06, CPU_POLL);
                gen_operand_fetch(0x860F, 0x9D, CPU_LAST);
                goto L8615;
            }
            gen_operand_fetch(0x860E, 0x06, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x860F: {  // STA
            if (gen_begin(0x860F, 0x9D)) return;
            gen_operand_fetch(0x8610, 0x26, 0);
            gen_operand_fetch(0x8611, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0326 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8612: {  // JMP
            if (gen_begin(0x8612, 0x4C)) return;
            gen_operand_fetch(0x8613, 0x1A, 0);
            gen_operand_fetch(0x8614, 0x86, CPU_POLL | CPU_LAST);
            goto L861A;
        }
        case 0x8615:
        L8615: {  // LDA
            if (gen_begin(0x8615, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8616, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8617: {  // STA
            if (gen_begin(0x8617, 0x9D)) return;
            gen_operand_fetch(0x8618, 0x24, 0);
            gen_operand_fetch(0x8619, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0324 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x861A:
        L861A: {  // DEX
            if (gen_begin(0x861A, 0xCA)) return;
            gen_operand_fetch(0x861B, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x861B: {  // BPL
            if (gen_begin(0x861B, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x861C, 0xE2, CPU_POLL);
                gen_operand_fetch(0x861D, 0x60, 0);
                gen_operand_fetch(0x86FF, 0xA5, CPU_POLL_SET | CPU_LAST);
                goto L85FF;
            }
            gen_operand_fetch(0x861C, 0xE2, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x861D: {  // RTS
            if (gen_begin(0x861D, 0x60)) return;
            gen_operand_fetch(0x861E, 0xC6, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x861E: {  // DEC
            if (gen_begin(0x861E, 0xC6)) return;
            gen_operand_fetch(0x861F, 0x3C, 0);
            const u16 ea = 0x003C;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_dec(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8620: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8622, 0x20);
                    goto L864D;
                }
                gen_span_known(2, 0x8621, 0x2B);
            } else {
            if (gen_begin(0x8620, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8621, 0x2B, CPU_POLL);
                gen_operand_fetch(0x8622, 0x20, CPU_LAST);
                goto L864D;
            }
            gen_operand_fetch(0x8621, 0x2B, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8622: {  // JSR
            if (gen_begin(0x8622, 0x20)) return;
            gen_operand_fetch(0x8623, 0xA8, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x86, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x24, 0);
            --c.s;
            gen_operand_fetch(0x8624, 0x88, CPU_POLL | CPU_LAST);
            c.pc = 0x88A8;
            return;
        }
        case 0x8625: {  // AND
            if (gen_begin(0x8625, 0x29)) return;
            const u8 m = gen_operand_fetch(0x8626, 0x1F, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8627: {  // CLC
            if (gen_begin(0x8627, 0x18)) return;
            gen_operand_fetch(0x8628, 0x69, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x8628: {  // ADC
            if (gen_begin(0x8628, 0x69)) return;
            const u8 m = gen_operand_fetch(0x8629, 0x28, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x862A: {  // STA
            if (gen_begin(0x862A, 0x85)) return;
            gen_operand_fetch(0x862B, 0x3C, 0);
            const u16 ea = 0x003C;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x862C: {  // LDX
            if (gen_begin(0x862C, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x862D, 0x03, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x862E:
        L862E: {  // LDA
            if (gen_begin(0x862E, 0xBD)) return;
            gen_operand_fetch(0x862F, 0x2A, 0);
            gen_operand_fetch(0x8630, 0x03, 0);
            const u16 ea = static_cast<u16>(0x032A + c.x);
            if ((ea ^ 0x032A) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x862E, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8631: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8633, 0xCA);
                    goto L8638;
                }
                gen_span_known(2, 0x8632, 0x05);
            } else {
            if (gen_begin(0x8631, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8632, 0x05, CPU_POLL);
                gen_operand_fetch(0x8633, 0xCA, CPU_LAST);
                goto L8638;
            }
            gen_operand_fetch(0x8632, 0x05, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8633: {  // DEX
            if (gen_begin(0x8633, 0xCA)) return;
            gen_operand_fetch(0x8634, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8634: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x8636, 0x30);
                    goto L862E;
                }
                gen_span_known(2, 0x8635, 0xF8);
            } else {
            if (gen_begin(0x8634, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x8635, 0xF8, CPU_POLL);
                gen_operand_fetch(0x8636, 0x30, CPU_LAST);
                goto L862E;
            }
            gen_operand_fetch(0x8635, 0xF8, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8636: {  // BMI
            if (gen_span_fits(3)) {
                if (c.n) {
                    gen_span_known(3, 0x8638, 0xA9);
                    goto L864D;
                }
                gen_span_known(2, 0x8637, 0x15);
            } else {
            if (gen_begin(0x8636, 0x30)) return;
            if (c.n) {
                gen_operand_fetch(0x8637, 0x15, CPU_POLL);
                gen_operand_fetch(0x8638, 0xA9, CPU_LAST);
                goto L864D;
            }
            gen_operand_fetch(0x8637, 0x15, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8638:
        L8638: {  // LDA
            if (gen_begin(0x8638, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8639, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x863A: {  // STA
            if (gen_begin(0x863A, 0x9D)) return;
            gen_operand_fetch(0x863B, 0x2A, 0);
            gen_operand_fetch(0x863C, 0x03, 0);
            const u16 ea = static_cast<u16>(0x032A + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x863D: {  // LDA
            if (gen_begin(0x863D, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x863E, 0xFF, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x863F: {  // STA
            if (gen_begin(0x863F, 0x9D)) return;
            gen_operand_fetch(0x8640, 0x2E, 0);
            gen_operand_fetch(0x8641, 0x03, 0);
            const u16 ea = static_cast<u16>(0x032E + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8642: {  // JSR
            if (gen_begin(0x8642, 0x20)) return;
            gen_operand_fetch(0x8643, 0xA8, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x86, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x44, 0);
            --c.s;
            gen_operand_fetch(0x8644, 0x88, CPU_POLL | CPU_LAST);
            c.pc = 0x88A8;
            return;
        }
        case 0x8645: {  // AND
            if (gen_begin(0x8645, 0x29)) return;
            const u8 m = gen_operand_fetch(0x8646, 0x3F, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8647: {  // CLC
            if (gen_begin(0x8647, 0x18)) return;
            gen_operand_fetch(0x8648, 0x69, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x8648: {  // ADC
            if (gen_begin(0x8648, 0x69)) return;
            const u8 m = gen_operand_fetch(0x8649, 0x70, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x864A: {  // STA
            if (gen_begin(0x864A, 0x9D)) return;
            gen_operand_fetch(0x864B, 0x32, 0);
            gen_operand_fetch(0x864C, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0332 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x864D:
        L864D: {  // LDX
            if (gen_begin(0x864D, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x864E, 0x03, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x864F:
        L864F: {  // LDA
            if (gen_begin(0x864F, 0xBD)) return;
            gen_operand_fetch(0x8650, 0x2A, 0);
            gen_operand_fetch(0x8651, 0x03, 0);
            const u16 ea = static_cast<u16>(0x032A + c.x);
            if ((ea ^ 0x032A) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x864F, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8652: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8654, 0xBD);
                    goto L8667;
                }
                gen_span_known(2, 0x8653, 0x13);
            } else {
            if (gen_begin(0x8652, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8653, 0x13, CPU_POLL);
                gen_operand_fetch(0x8654, 0xBD, CPU_LAST);
                goto L8667;
            }
            gen_operand_fetch(0x8653, 0x13, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8654: {  // LDA
            if (gen_begin(0x8654, 0xBD)) return;
            gen_operand_fetch(0x8655, 0x2E, 0);
            gen_operand_fetch(0x8656, 0x03, 0);
            const u16 ea = static_cast<u16>(0x032E + c.x);
            if ((ea ^ 0x032E) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8654, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8657: {  // SEC
            if (gen_begin(0x8657, 0x38)) return;
            gen_operand_fetch(0x8658, 0xE5, CPU_POLL | CPU_LAST);
            c.c = 1;
        }
        [[fallthrough]];
        case 0x8658: {  // SBC
            if (gen_begin(0x8658, 0xE5)) return;
            gen_operand_fetch(0x8659, 0x2C, 0);
            const u16 ea = 0x002C;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8658, ea, m);
            gen_sbc(m);
        }
        [[fallthrough]];
        case 0x865A: {  // BCC
            if (gen_span_fits(3)) {
                if (!c.c) {
                    gen_span_known(3, 0x865C, 0x9D);
                    goto L8662;
                }
                gen_span_known(2, 0x865B, 0x06);
            } else {
            if (gen_begin(0x865A, 0x90)) return;
            if (!c.c) {
                gen_operand_fetch(0x865B, 0x06, CPU_POLL);
                gen_operand_fetch(0x865C, 0x9D, CPU_LAST);
                goto L8662;
            }
            gen_operand_fetch(0x865B, 0x06, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x865C: {  // STA
            if (gen_begin(0x865C, 0x9D)) return;
            gen_operand_fetch(0x865D, 0x2E, 0);
            gen_operand_fetch(0x865E, 0x03, 0);
            const u16 ea = static_cast<u16>(0x032E + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x865F: {  // JMP
            if (gen_begin(0x865F, 0x4C)) return;
            gen_operand_fetch(0x8660, 0x67, 0);
            gen_operand_fetch(0x8661, 0x86, CPU_POLL | CPU_LAST);
            goto L8667;
        }
        case 0x8662:
        L8662: {  // LDA
            if (gen_begin(0x8662, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8663, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8664: {  // STA
            if (gen_begin(0x8664, 0x9D)) return;
            gen_operand_fetch(0x8665, 0x2A, 0);
            gen_operand_fetch(0x8666, 0x03, 0);
            const u16 ea = static_cast<u16>(0x032A + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8667:
        L8667: {  // DEX
            if (gen_begin(0x8667, 0xCA)) return;
            gen_operand_fetch(0x8668, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8668: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x866A, 0x60);
                    goto L864F;
                }
                gen_span_known(2, 0x8669, 0xE5);
            } else {
            if (gen_begin(0x8668, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x8669, 0xE5, CPU_POLL);
                gen_operand_fetch(0x866A, 0x60, CPU_LAST);
                goto L864F;
            }
            gen_operand_fetch(0x8669, 0xE5, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x866A: {  // RTS
            if (gen_begin(0x866A, 0x60)) return;
            gen_operand_fetch(0x866B, 0xA2, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x866B: {  // LDX
            if (gen_begin(0x866B, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x866C, 0x03, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x866D:
        L866D: {  // LDA
            if (gen_begin(0x866D, 0xBD)) return;
            gen_operand_fetch(0x866E, 0x2A, 0);
            gen_operand_fetch(0x866F, 0x03, 0);
            const u16 ea = static_cast<u16>(0x032A + c.x);
            if ((ea ^ 0x032A) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x866D, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8670: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8672, 0xBD);
                    goto L86A1;
                }
                gen_span_known(2, 0x8671, 0x2F);
            } else {
            if (gen_begin(0x8670, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8671, 0x2F, CPU_POLL);
                gen_operand_fetch(0x8672, 0xBD, CPU_LAST);
                goto L86A1;
            }
            gen_operand_fetch(0x8671, 0x2F, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8672: {  // LDA
            if (gen_begin(0x8672, 0xBD)) return;
            gen_operand_fetch(0x8673, 0x2E, 0);
            gen_operand_fetch(0x8674, 0x03, 0);
            const u16 ea = static_cast<u16>(0x032E + c.x);
            if ((ea ^ 0x032E) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8672, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8675: {  // SEC
            if (gen_begin(0x8675, 0x38)) return;
            gen_operand_fetch(0x8676, 0xE5, CPU_POLL | CPU_LAST);
            c.c = 1;
        }
        [[fallthrough]];
        case 0x8676: {  // SBC
            if (gen_begin(0x8676, 0xE5)) return;
            gen_operand_fetch(0x8677, 0x2E, 0);
            const u16 ea = 0x002E;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8676, ea, m);
            gen_sbc(m);
        }
        [[fallthrough]];
        case 0x8678: {  // CLC
            if (gen_begin(0x8678, 0x18)) return;
            gen_operand_fetch(0x8679, 0x69, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x8679: {  // ADC
            if (gen_begin(0x8679, 0x69)) return;
            const u8 m = gen_operand_fetch(0x867A, 0x06, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x867B: {  // CMP
            if (gen_begin(0x867B, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x867C, 0x12, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x867D: {  // BCS
            if (gen_span_fits(3)) {
                if (c.c) {
                    gen_span_known(3, 0x867F, 0xBD);
                    goto L86A1;
                }
                gen_span_known(2, 0x867E, 0x22);
            } else {
            if (gen_begin(0x867D, 0xB0)) return;
            if (c.c) {
                gen_operand_fetch(0x867E, 0x22, CPU_POLL);
                gen_operand_fetch(0x867F, 0xBD, CPU_LAST);
                goto L86A1;
            }
            gen_operand_fetch(0x867E, 0x22, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x867F: {  // LDA
            if (gen_begin(0x867F, 0xBD)) return;
            gen_operand_fetch(0x8680, 0x32, 0);
            gen_operand_fetch(0x8681, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0332 + c.x);
            if ((ea ^ 0x0332) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x867F, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8682: {  // SEC
            if (gen_begin(0x8682, 0x38)) return;
            gen_operand_fetch(0x8683, 0xE5, CPU_POLL | CPU_LAST);
            c.c = 1;
        }
        [[fallthrough]];
        case 0x8683: {  // SBC
            if (gen_begin(0x8683, 0xE5)) return;
            gen_operand_fetch(0x8684, 0x30, 0);
            const u16 ea = 0x0030;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8683, ea, m);
            gen_sbc(m);
        }
        [[fallthrough]];
        case 0x8685: {  // CLC
            if (gen_begin(0x8685, 0x18)) return;
            gen_operand_fetch(0x8686, 0x69, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x8686: {  // ADC
            if (gen_begin(0x8686, 0x69)) return;
            const u8 m = gen_operand_fetch(0x8687, 0x06, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x8688: {  // CMP
            if (gen_begin(0x8688, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x8689, 0x16, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x868A: {  // BCS
            if (gen_span_fits(3)) {
                if (c.c) {
                    gen_span_known(3, 0x868C, 0xA9);
                    goto L86A1;
                }
                gen_span_known(2, 0x868B, 0x15);
            } else {
            if (gen_begin(0x868A, 0xB0)) return;
            if (c.c) {
                gen_operand_fetch(0x868B, 0x15, CPU_POLL);
                gen_operand_fetch(0x868C, 0xA9, CPU_LAST);
                goto L86A1;
            }
            gen_operand_fetch(0x868B, 0x15, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x868C: {  // LDA
            if (gen_begin(0x868C, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x868D, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x868E: {  // STA
            if (gen_begin(0x868E, 0x9D)) return;
            gen_operand_fetch(0x868F, 0x2A, 0);
            gen_operand_fetch(0x8690, 0x03, 0);
            const u16 ea = static_cast<u16>(0x032A + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8691: {  // TXA
            if (gen_begin(0x8691, 0x8A)) return;
            gen_operand_fetch(0x8692, 0x48, CPU_POLL | CPU_LAST);
            c.a = c.x; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8692: {  // PHA
            if (gen_begin(0x8692, 0x48)) return;
            gen_operand_fetch(0x8693, 0xA9, 0);
            gen_ram_write(gen_stack(c.s), c.a, CPU_POLL | CPU_LAST);
            --c.s;
        }
        [[fallthrough]];
        case 0x8693: {  // LDA
            if (gen_begin(0x8693, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8694, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8695: {  // LDX
            if (gen_begin(0x8695, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8696, 0x03, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8697: {  // JSR
            if (gen_begin(0x8697, 0x20)) return;
            gen_operand_fetch(0x8698, 0x7E, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x86, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x99, 0);
            --c.s;
            gen_operand_fetch(0x8699, 0x84, CPU_POLL | CPU_LAST);
            goto L847E;
        }
        case 0x869A: {  // LDA
            if (gen_begin(0x869A, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x869B, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x869C: {  // JSR
            if (gen_begin(0x869C, 0x20)) return;
            gen_operand_fetch(0x869D, 0x14, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x86, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x9E, 0);
            --c.s;
            gen_operand_fetch(0x869E, 0x89, CPU_POLL | CPU_LAST);
            c.pc = 0x8914;
            return;
        }
        case 0x869F: {  // PLA
            if (gen_begin(0x869F, 0x68)) return;
            gen_operand_fetch(0x86A0, 0xAA, 0);
            gen_ram_read(gen_stack(c.s), 0);
            ++c.s;
            const u8 v = gen_ram_read(gen_stack(c.s), CPU_POLL | CPU_LAST);
            c.a = v; gen_nz(v);
        }
        [[fallthrough]];
        case 0x86A0: {  // TAX
            if (gen_begin(0x86A0, 0xAA)) return;
            gen_operand_fetch(0x86A1, 0xCA, CPU_POLL | CPU_LAST);
            c.x = c.a; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x86A1:
        L86A1: {  // DEX
            if (gen_begin(0x86A1, 0xCA)) return;
            gen_operand_fetch(0x86A2, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x86A2: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x86A4, 0x60);
                    goto L866D;
                }
                gen_span_known(2, 0x86A3, 0xC9);
            } else {
            if (gen_begin(0x86A2, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x86A3, 0xC9, CPU_POLL);
                gen_operand_fetch(0x86A4, 0x60, CPU_LAST);
                goto L866D;
            }
            gen_operand_fetch(0x86A3, 0xC9, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x86A4: {  // RTS
            if (gen_begin(0x86A4, 0x60)) return;
            gen_operand_fetch(0x86A5, 0xA5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x86A5: {  // LDA
            if (gen_begin(0x86A5, 0xA5)) return;
            gen_operand_fetch(0x86A6, 0x38, 0);
            const u16 ea = 0x0038;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x86A5, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x86A7: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x86A9, 0xA5);
                    goto L86C6;
                }
                gen_span_known(2, 0x86A8, 0x1D);
            } else {
            if (gen_begin(0x86A7, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x86A8, 0x1D, CPU_POLL);
                gen_operand_fetch(0x86A9, 0xA5, CPU_LAST);
                goto L86C6;
            }
            gen_operand_fetch(0x86A8, 0x1D, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x86A9: {  // LDA
            if (gen_begin(0x86A9, 0xA5)) return;
            gen_operand_fetch(0x86AA, 0x30, 0);
            const u16 ea = 0x0030;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x86A9, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x86AB: {  // CMP
            if (gen_begin(0x86AB, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x86AC, 0xA5, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x86AD: {  // BCC
            if (gen_span_fits(3)) {
                if (!c.c) {
                    gen_span_known(3, 0x86AF, 0xA2);
                    goto L86C6;
                }
                gen_span_known(2, 0x86AE, 0x17);
            } else {
            if (gen_begin(0x86AD, 0x90)) return;
            if (!c.c) {
                gen_operand_fetch(0x86AE, 0x17, CPU_POLL);
                gen_operand_fetch(0x86AF, 0xA2, CPU_LAST);
                goto L86C6;
            }
            gen_operand_fetch(0x86AE, 0x17, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x86AF: {  // LDX
            if (gen_begin(0x86AF, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x86B0, 0x01, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x86B1:
        L86B1: {  // LDA
            if (gen_begin(0x86B1, 0xBD)) return;
            gen_operand_fetch(0x86B2, 0x24, 0);
            gen_operand_fetch(0x86B3, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0324 + c.x);
            if ((ea ^ 0x0324) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x86B1, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x86B4: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x86B6, 0xBD);
                    goto L86C3;
                }
                gen_span_known(2, 0x86B5, 0x0D);
            } else {
            if (gen_begin(0x86B4, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x86B5, 0x0D, CPU_POLL);
                gen_operand_fetch(0x86B6, 0xBD, CPU_LAST);
                goto L86C3;
            }
            gen_operand_fetch(0x86B5, 0x0D, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x86B6: {  // LDA
            if (gen_begin(0x86B6, 0xBD)) return;
            gen_operand_fetch(0x86B7, 0x26, 0);
            gen_operand_fetch(0x86B8, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0326 + c.x);
            if ((ea ^ 0x0326) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x86B6, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x86B9: {  // SEC
            if (gen_begin(0x86B9, 0x38)) return;
            gen_operand_fetch(0x86BA, 0xE5, CPU_POLL | CPU_LAST);
            c.c = 1;
        }
        [[fallthrough]];
        case 0x86BA: {  // SBC
            if (gen_begin(0x86BA, 0xE5)) return;
            gen_operand_fetch(0x86BB, 0x2E, 0);
            const u16 ea = 0x002E;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x86BA, ea, m);
            gen_sbc(m);
        }
        [[fallthrough]];
        case 0x86BC: {  // CLC
            if (gen_begin(0x86BC, 0x18)) return;
            gen_operand_fetch(0x86BD, 0x69, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x86BD: {  // ADC
            if (gen_begin(0x86BD, 0x69)) return;
            const u8 m = gen_operand_fetch(0x86BE, 0x0A, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x86BF: {  // CMP
            if (gen_begin(0x86BF, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x86C0, 0x14, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x86C1: {  // BCC
            if (gen_span_fits(3)) {
                if (!c.c) {
                    gen_span_known(3, 0x86C3, 0xCA);
                    goto L86C7;
                }
                gen_span_known(2, 0x86C2, 0x04);
            } else {
            if (gen_begin(0x86C1, 0x90)) return;
            if (!c.c) {
                gen_operand_fetch(0x86C2, 0x04, CPU_POLL);
                gen_operand_fetch(0x86C3, 0xCA, CPU_LAST);
                goto L86C7;
            }
            gen_operand_fetch(0x86C2, 0x04, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x86C3:
        L86C3: {  // DEX
            if (gen_begin(0x86C3, 0xCA)) return;
            gen_operand_fetch(0x86C4, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x86C4: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x86C6, 0x60);
                    goto L86B1;
                }
                gen_span_known(2, 0x86C5, 0xEB);
            } else {
            if (gen_begin(0x86C4, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x86C5, 0xEB, CPU_POLL);
                gen_operand_fetch(0x86C6, 0x60, CPU_LAST);
                goto L86B1;
            }
            gen_operand_fetch(0x86C5, 0xEB, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x86C6:
        L86C6: {  // RTS
            if (gen_begin(0x86C6, 0x60)) return;
            gen_operand_fetch(0x86C7, 0xA9, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x86C7:
        L86C7: {  // LDA
            if (gen_begin(0x86C7, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x86C8, 0x78, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x86C9: {  // STA
            if (gen_begin(0x86C9, 0x85)) return;
            gen_operand_fetch(0x86CA, 0x38, 0);
            const u16 ea = 0x0038;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x86CB: {  // LDA
            if (gen_begin(0x86CB, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x86CC, 0x18, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x86CD: {  // STA
            if (gen_begin(0x86CD, 0x85)) return;
            gen_operand_fetch(0x86CE, 0x28, 0);
            const u16 ea = 0x0028;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x86CF: {  // LDA
            if (gen_begin(0x86CF, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x86D0, 0x03, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x86D1: {  // JSR
            if (gen_begin(0x86D1, 0x20)) return;
            gen_operand_fetch(0x86D2, 0x14, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x86, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xD3, 0);
            --c.s;
            gen_operand_fetch(0x86D3, 0x89, CPU_POLL | CPU_LAST);
            c.pc = 0x8914;
            return;
        }
        case 0x86D4: {  // LDA
            if (gen_begin(0x86D4, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x86D5, 0x04, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x86D6: {  // JSR
            if (gen_begin(0x86D6, 0x20)) return;
            gen_operand_fetch(0x86D7, 0x14, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x86, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xD8, 0);
            --c.s;
            gen_operand_fetch(0x86D8, 0x89, CPU_POLL | CPU_LAST);
            c.pc = 0x8914;
            return;
        }
        case 0x86D9: {  // DEC
            if (gen_begin(0x86D9, 0xC6)) return;
            gen_operand_fetch(0x86DA, 0x39, 0);
            const u16 ea = 0x0039;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_dec(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x86DB: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x86DD, 0x4C);
                    goto L86C6;
                }
                gen_span_known(2, 0x86DC, 0xE9);
            } else {
            if (gen_begin(0x86DB, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x86DC, 0xE9, CPU_POLL);
                gen_operand_fetch(0x86DD, 0x4C, CPU_LAST);
                goto L86C6;
            }
            gen_operand_fetch(0x86DC, 0xE9, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x86DD: {  // JMP
            if (gen_begin(0x86DD, 0x4C)) return;
            gen_operand_fetch(0x86DE, 0x30, 0);
            gen_operand_fetch(0x86DF, 0x84, CPU_POLL | CPU_LAST);
            goto L8430;
        }
        case 0x86E0: {  // LDA
            if (gen_begin(0x86E0, 0xA5)) return;
            gen_operand_fetch(0x86E1, 0x3E, 0);
            const u16 ea = 0x003E;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x86E0, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x86E2: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x86E4, 0xC6);
                    goto L86FF;
                }
                gen_span_known(2, 0x86E3, 0x1B);
            } else {
            if (gen_begin(0x86E2, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x86E3, 0x1B, CPU_POLL);
                gen_operand_fetch(0x86E4, 0xC6, CPU_LAST);
                goto L86FF;
            }
            gen_operand_fetch(0x86E3, 0x1B, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x86E4: {  // DEC
            if (gen_begin(0x86E4, 0xC6)) return;
            gen_operand_fetch(0x86E5, 0x3D, 0);
            const u16 ea = 0x003D;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_dec(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x86E6: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x86E8, 0xA9);
                    goto L86FE;
                }
                gen_span_known(2, 0x86E7, 0x16);
            } else {
            if (gen_begin(0x86E6, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x86E7, 0x16, CPU_POLL);
                gen_operand_fetch(0x86E8, 0xA9, CPU_LAST);
                goto L86FE;
            }
            gen_operand_fetch(0x86E7, 0x16, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x86E8: {  // LDA
            if (gen_begin(0x86E8, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x86E9, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x86EA: {  // STA
            if (gen_begin(0x86EA, 0x85)) return;
            gen_operand_fetch(0x86EB, 0x3E, 0);
            const u16 ea = 0x003E;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x86EC: {  // LDA
            if (gen_begin(0x86EC, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x86ED, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x86EE: {  // STA
            if (gen_begin(0x86EE, 0x85)) return;
            gen_operand_fetch(0x86EF, 0x3F, 0);
            const u16 ea = 0x003F;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x86F0: {  // LDA
            if (gen_begin(0x86F0, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x86F1, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x86F2: {  // STA
            if (gen_begin(0x86F2, 0x85)) return;
            gen_operand_fetch(0x86F3, 0x40, 0);
            const u16 ea = 0x0040;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x86F4: {  // JSR
            if (gen_begin(0x86F4, 0x20)) return;
            gen_operand_fetch(0x86F5, 0xA8, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x86, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xF6, 0);
            --c.s;
            gen_operand_fetch(0x86F6, 0x88, CPU_POLL | CPU_LAST);
            c.pc = 0x88A8;
            return;
        }
        case 0x86F7: {  // AND
            if (gen_begin(0x86F7, 0x29)) return;
            const u8 m = gen_operand_fetch(0x86F8, 0x3F, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x86F9: {  // CLC
            if (gen_begin(0x86F9, 0x18)) return;
            gen_operand_fetch(0x86FA, 0x69, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x86FA: {  // ADC
            if (gen_begin(0x86FA, 0x69)) return;
            const u8 m = gen_operand_fetch(0x86FB, 0x28, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x86FC: {  // STA
            if (gen_begin(0x86FC, 0x85)) return;
            gen_operand_fetch(0x86FD, 0x41, 0);
            const u16 ea = 0x0041;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x86FE:
        L86FE: {  // RTS
            if (gen_begin(0x86FE, 0x60)) return;
            gen_operand_fetch(0x86FF, 0xA5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x86FF:
        L86FF: {  // LDA
            if (gen_begin(0x86FF, 0xA5)) return;
            gen_operand_fetch(0x8700, 0x3F, 0);
            const u16 ea = 0x003F;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x86FF, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8701: {  // SEC
            if (gen_begin(0x8701, 0x38)) return;
            gen_operand_fetch(0x8702, 0xE9, CPU_POLL | CPU_LAST);
            c.c = 1;
        }
        [[fallthrough]];
        case 0x8702: {  // SBC
            if (gen_begin(0x8702, 0xE9)) return;
            const u8 m = gen_operand_fetch(0x8703, 0x02, CPU_POLL | CPU_LAST);
            gen_sbc(m);
        }
        [[fallthrough]];
        case 0x8704: {  // STA
            if (gen_begin(0x8704, 0x85)) return;
            gen_operand_fetch(0x8705, 0x3F, 0);
            const u16 ea = 0x003F;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8706: {  // LDA
            if (gen_begin(0x8706, 0xA5)) return;
            gen_operand_fetch(0x8707, 0x40, 0);
            const u16 ea = 0x0040;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8706, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8708: {  // SBC
            if (gen_begin(0x8708, 0xE9)) return;
            const u8 m = gen_operand_fetch(0x8709, 0x00, CPU_POLL | CPU_LAST);
            gen_sbc(m);
        }
        [[fallthrough]];
        case 0x870A: {  // STA
            if (gen_begin(0x870A, 0x85)) return;
            gen_operand_fetch(0x870B, 0x40, 0);
            const u16 ea = 0x0040;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x870C: {  // BPL
            if (gen_begin(0x870C, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x870D, 0xF0, CPU_POLL);
                gen_operand_fetch(0x870E, 0xA5, 0);
                gen_operand_fetch(0x87FE, 0x88, CPU_POLL_SET | CPU_LAST);
                goto L86FE;
            }
            gen_operand_fetch(0x870D, 0xF0, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x870E: {  // LDA
            if (gen_begin(0x870E, 0xA5)) return;
            gen_operand_fetch(0x870F, 0x3F, 0);
            const u16 ea = 0x003F;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x870E, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8710: {  // CMP
            if (gen_begin(0x8710, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x8711, 0x60, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8712: {  // BCS
            if (gen_begin(0x8712, 0xB0)) return;
            if (c.c) {
                gen_operand_fetch(0x8713, 0xEA, CPU_POLL);
                gen_operand_fetch(0x8714, 0xA9, 0);
                gen_operand_fetch(0x87FE, 0x88, CPU_POLL_SET | CPU_LAST);
                goto L86FE;
            }
            gen_operand_fetch(0x8713, 0xEA, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8714: {  // LDA
            if (gen_begin(0x8714, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8715, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8716: {  // STA
            if (gen_begin(0x8716, 0x85)) return;
            gen_operand_fetch(0x8717, 0x3E, 0);
            const u16 ea = 0x003E;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8718: {  // JSR
            if (gen_begin(0x8718, 0x20)) return;
            gen_operand_fetch(0x8719, 0xA8, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x87, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x1A, 0);
            --c.s;
            gen_operand_fetch(0x871A, 0x88, CPU_POLL | CPU_LAST);
            c.pc = 0x88A8;
            return;
        }
        case 0x871B: {  // AND
            if (gen_begin(0x871B, 0x29)) return;
            const u8 m = gen_operand_fetch(0x871C, 0x3F, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x871D: {  // CLC
            if (gen_begin(0x871D, 0x18)) return;
            gen_operand_fetch(0x871E, 0x69, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x871E: {  // ADC
            if (gen_begin(0x871E, 0x69)) return;
            const u8 m = gen_operand_fetch(0x871F, 0xB4, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x8720: {  // STA
            if (gen_begin(0x8720, 0x85)) return;
            gen_operand_fetch(0x8721, 0x3D, 0);
            const u16 ea = 0x003D;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8722: {  // RTS
            if (gen_begin(0x8722, 0x60)) return;
            gen_operand_fetch(0x8723, 0xA9, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8723: {  // LDA
            if (gen_begin(0x8723, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8724, 0xFF, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8725: {  // LDX
            if (gen_begin(0x8725, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8726, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8727:
        L8727: {  // STA
            if (gen_begin(0x8727, 0x9D)) return;
            gen_operand_fetch(0x8728, 0x00, 0);
            gen_operand_fetch(0x8729, 0x02, 0);
            const u16 ea = static_cast<u16>(0x0200 + c.x);
            gen_ram_read(static_cast<u16>(0x0200 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x872A: {  // INX
            if (gen_begin(0x872A, 0xE8)) return;
            gen_operand_fetch(0x872B, 0xE8, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x872B: {  // INX
            if (gen_begin(0x872B, 0xE8)) return;
            gen_operand_fetch(0x872C, 0xE8, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x872C: {  // INX
            if (gen_begin(0x872C, 0xE8)) return;
            gen_operand_fetch(0x872D, 0xE8, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x872D: {  // INX
            if (gen_begin(0x872D, 0xE8)) return;
            gen_operand_fetch(0x872E, 0xD0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x872E: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8730, 0xA9);
                    goto L8727;
                }
                gen_span_known(2, 0x872F, 0xF7);
            } else {
            if (gen_begin(0x872E, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x872F, 0xF7, CPU_POLL);
                gen_operand_fetch(0x8730, 0xA9, CPU_LAST);
                goto L8727;
            }
            gen_operand_fetch(0x872F, 0xF7, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8730: {  // LDA
            if (gen_begin(0x8730, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8731, 0x1B, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8732: {  // STA
            if (gen_begin(0x8732, 0x8D)) return;
            gen_operand_fetch(0x8733, 0x00, 0);
            gen_operand_fetch(0x8734, 0x02, 0);
            const u16 ea = 0x0200;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8735: {  // LDA
            if (gen_begin(0x8735, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8736, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8737: {  // STA
            if (gen_begin(0x8737, 0x8D)) return;
            gen_operand_fetch(0x8738, 0x01, 0);
            gen_operand_fetch(0x8739, 0x02, 0);
            const u16 ea = 0x0201;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x873A: {  // LDA
            if (gen_begin(0x873A, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x873B, 0x23, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x873C: {  // STA
            if (gen_begin(0x873C, 0x8D)) return;
            gen_operand_fetch(0x873D, 0x02, 0);
            gen_operand_fetch(0x873E, 0x02, 0);
            const u16 ea = 0x0202;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x873F: {  // LDA
            if (gen_begin(0x873F, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8740, 0x60, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8741: {  // STA
            if (gen_begin(0x8741, 0x8D)) return;
            gen_operand_fetch(0x8742, 0x03, 0);
            gen_operand_fetch(0x8743, 0x02, 0);
            const u16 ea = 0x0203;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8744: {  // LDA
            if (gen_begin(0x8744, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8745, 0x04, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8746: {  // STA
            if (gen_begin(0x8746, 0x85)) return;
            gen_operand_fetch(0x8747, 0x1A, 0);
            const u16 ea = 0x001A;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8748: {  // JSR
            if (gen_begin(0x8748, 0x20)) return;
            gen_operand_fetch(0x8749, 0x54, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x87, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x4A, 0);
            --c.s;
            gen_operand_fetch(0x874A, 0x87, CPU_POLL | CPU_LAST);
            goto L8754;
        }
        case 0x874B: {  // JSR
            if (gen_begin(0x874B, 0x20)) return;
            gen_operand_fetch(0x874C, 0x74, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x87, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x4D, 0);
            --c.s;
            gen_operand_fetch(0x874D, 0x87, CPU_POLL | CPU_LAST);
            goto L8774;
        }
        case 0x874E: {  // JSR
            if (gen_begin(0x874E, 0x20)) return;
            gen_operand_fetch(0x874F, 0xA3, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x87, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x50, 0);
            --c.s;
            gen_operand_fetch(0x8750, 0x87, CPU_POLL | CPU_LAST);
            goto L87A3;
        }
        case 0x8751: {  // JMP
            if (gen_begin(0x8751, 0x4C)) return;
            gen_operand_fetch(0x8752, 0xCD, 0);
            gen_operand_fetch(0x8753, 0x87, CPU_POLL | CPU_LAST);
            goto L87CD;
        }
        case 0x8754:
        L8754: {  // LDA
            if (gen_begin(0x8754, 0xA5)) return;
            gen_operand_fetch(0x8755, 0x25, 0);
            const u16 ea = 0x0025;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8754, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8756: {  // CMP
            if (gen_begin(0x8756, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x8757, 0x02, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8758: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x875A, 0xA5);
                    goto L8773;
                }
                gen_span_known(2, 0x8759, 0x19);
            } else {
            if (gen_begin(0x8758, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8759, 0x19, CPU_POLL);
                gen_operand_fetch(0x875A, 0xA5, CPU_LAST);
                goto L8773;
            }
            gen_operand_fetch(0x8759, 0x19, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x875A: {  // LDA
            if (gen_begin(0x875A, 0xA5)) return;
            gen_operand_fetch(0x875B, 0x38, 0);
            const u16 ea = 0x0038;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x875A, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x875C: {  // AND
            if (gen_begin(0x875C, 0x29)) return;
            const u8 m = gen_operand_fetch(0x875D, 0x04, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x875E: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8760, 0xA5);
                    goto L8773;
                }
                gen_span_known(2, 0x875F, 0x13);
            } else {
            if (gen_begin(0x875E, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x875F, 0x13, CPU_POLL);
                gen_operand_fetch(0x8760, 0xA5, CPU_LAST);
                goto L8773;
            }
            gen_operand_fetch(0x875F, 0x13, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8760: {  // LDA
            if (gen_begin(0x8760, 0xA5)) return;
            gen_operand_fetch(0x8761, 0x2E, 0);
            const u16 ea = 0x002E;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8760, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8762: {  // STA
            if (gen_begin(0x8762, 0x85)) return;
            gen_operand_fetch(0x8763, 0x1F, 0);
            const u16 ea = 0x001F;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8764: {  // LDA
            if (gen_begin(0x8764, 0xA5)) return;
            gen_operand_fetch(0x8765, 0x30, 0);
            const u16 ea = 0x0030;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8764, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8766: {  // STA
            if (gen_begin(0x8766, 0x85)) return;
            gen_operand_fetch(0x8767, 0x20, 0);
            const u16 ea = 0x0020;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8768: {  // LDA
            if (gen_begin(0x8768, 0xA5)) return;
            gen_operand_fetch(0x8769, 0x37, 0);
            const u16 ea = 0x0037;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8768, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x876A: {  // STA
            if (gen_begin(0x876A, 0x85)) return;
            gen_operand_fetch(0x876B, 0x21, 0);
            const u16 ea = 0x0021;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x876C: {  // LDA
            if (gen_begin(0x876C, 0xA5)) return;
            gen_operand_fetch(0x876D, 0x34, 0);
            const u16 ea = 0x0034;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x876C, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x876E: {  // STA
            if (gen_begin(0x876E, 0x85)) return;
            gen_operand_fetch(0x876F, 0x22, 0);
            const u16 ea = 0x0022;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8770: {  // JMP
            if (gen_begin(0x8770, 0x4C)) return;
            gen_operand_fetch(0x8771, 0x12, 0);
            gen_operand_fetch(0x8772, 0x88, CPU_POLL | CPU_LAST);
            c.pc = 0x8812;
            return;
        }
        case 0x8773:
        L8773: {  // RTS
            if (gen_begin(0x8773, 0x60)) return;
            gen_operand_fetch(0x8774, 0xA2, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8774:
        L8774: {  // LDX
            if (gen_begin(0x8774, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8775, 0x01, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8776:
        L8776: {  // LDA
            if (gen_begin(0x8776, 0xBD)) return;
            gen_operand_fetch(0x8777, 0x24, 0);
            gen_operand_fetch(0x8778, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0324 + c.x);
            if ((ea ^ 0x0324) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8776, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8779: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x877B, 0xBD);
                    goto L879B;
                }
                gen_span_known(2, 0x877A, 0x20);
            } else {
            if (gen_begin(0x8779, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x877A, 0x20, CPU_POLL);
                gen_operand_fetch(0x877B, 0xBD, CPU_LAST);
                goto L879B;
            }
            gen_operand_fetch(0x877A, 0x20, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x877B: {  // LDA
            if (gen_begin(0x877B, 0xBD)) return;
            gen_operand_fetch(0x877C, 0x26, 0);
            gen_operand_fetch(0x877D, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0326 + c.x);
            if ((ea ^ 0x0326) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x877B, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x877E: {  // STA
            if (gen_begin(0x877E, 0x85)) return;
            gen_operand_fetch(0x877F, 0x1F, 0);
            const u16 ea = 0x001F;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8780: {  // LDA
            if (gen_begin(0x8780, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8781, 0xB0, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8782: {  // STA
            if (gen_begin(0x8782, 0x85)) return;
            gen_operand_fetch(0x8783, 0x20, 0);
            const u16 ea = 0x0020;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8784: {  // LDA
            if (gen_begin(0x8784, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8785, 0x0D, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8786: {  // STA
            if (gen_begin(0x8786, 0x85)) return;
            gen_operand_fetch(0x8787, 0x21, 0);
            const u16 ea = 0x0021;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8788: {  // LDA
            if (gen_begin(0x8788, 0xBD)) return;
            gen_operand_fetch(0x8789, 0x28, 0);
            gen_operand_fetch(0x878A, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0328 + c.x);
            if ((ea ^ 0x0328) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8788, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x878B: {  // LSR
            if (gen_begin(0x878B, 0x4A)) return;
            gen_operand_fetch(0x878C, 0x4A, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x878C: {  // LSR
            if (gen_begin(0x878C, 0x4A)) return;
            gen_operand_fetch(0x878D, 0x4A, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x878D: {  // LSR
            if (gen_begin(0x878D, 0x4A)) return;
            gen_operand_fetch(0x878E, 0x29, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x878E: {  // AND
            if (gen_begin(0x878E, 0x29)) return;
            const u8 m = gen_operand_fetch(0x878F, 0x03, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8790: {  // TAY
            if (gen_begin(0x8790, 0xA8)) return;
            gen_operand_fetch(0x8791, 0xB9, CPU_POLL | CPU_LAST);
            c.y = c.a; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x8791: {  // LDA
            if (gen_begin(0x8791, 0xB9)) return;
            gen_operand_fetch(0x8792, 0x9F, 0);
            gen_operand_fetch(0x8793, 0x87, 0);
            const u16 ea = static_cast<u16>(0x879F + c.y);
            if ((ea ^ 0x879F) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8794: {  // ORA
            if (gen_begin(0x8794, 0x09)) return;
            const u8 m = gen_operand_fetch(0x8795, 0x21, CPU_POLL | CPU_LAST);
            c.a |= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8796: {  // STA
            if (gen_begin(0x8796, 0x85)) return;
            gen_operand_fetch(0x8797, 0x22, 0);
            const u16 ea = 0x0022;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8798: {  // JSR
            if (gen_begin(0x8798, 0x20)) return;
            gen_operand_fetch(0x8799, 0x12, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x87, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x9A, 0);
            --c.s;
            gen_operand_fetch(0x879A, 0x88, CPU_POLL | CPU_LAST);
            c.pc = 0x8812;
            return;
        }
        case 0x879B:
        L879B: {  // DEX
            if (gen_begin(0x879B, 0xCA)) return;
            gen_operand_fetch(0x879C, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x879C: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x879E, 0x60);
                    goto L8776;
                }
                gen_span_known(2, 0x879D, 0xD8);
            } else {
            if (gen_begin(0x879C, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x879D, 0xD8, CPU_POLL);
                gen_operand_fetch(0x879E, 0x60, CPU_LAST);
                goto L8776;
            }
            gen_operand_fetch(0x879D, 0xD8, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x879E: {  // RTS
            if (gen_begin(0x879E, 0x60)) return;
            gen_operand_fetch(0x879F, 0x00, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x87A3:
        L87A3: {  // LDX
            if (gen_begin(0x87A3, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x87A4, 0x03, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x87A5:
        L87A5: {  // LDA
            if (gen_begin(0x87A5, 0xBD)) return;
            gen_operand_fetch(0x87A6, 0x2A, 0);
            gen_operand_fetch(0x87A7, 0x03, 0);
            const u16 ea = static_cast<u16>(0x032A + c.x);
            if ((ea ^ 0x032A) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x87A5, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x87A8: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x87AA, 0x8A);
                    goto L87C9;
                }
                gen_span_known(2, 0x87A9, 0x1F);
            } else {
            if (gen_begin(0x87A8, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x87A9, 0x1F, CPU_POLL);
                gen_operand_fetch(0x87AA, 0x8A, CPU_LAST);
                goto L87C9;
            }
            gen_operand_fetch(0x87A9, 0x1F, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x87AA: {  // TXA
            if (gen_begin(0x87AA, 0x8A)) return;
            gen_operand_fetch(0x87AB, 0x0A, CPU_POLL | CPU_LAST);
            c.a = c.x; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x87AB: {  // ASL
            if (gen_begin(0x87AB, 0x0A)) return;
            gen_operand_fetch(0x87AC, 0x0A, CPU_POLL | CPU_LAST);
            c.a = gen_asl(c.a);
        }
        [[fallthrough]];
        case 0x87AC: {  // ASL
            if (gen_begin(0x87AC, 0x0A)) return;
            gen_operand_fetch(0x87AD, 0x65, CPU_POLL | CPU_LAST);
            c.a = gen_asl(c.a);
        }
        [[fallthrough]];
        case 0x87AD: {  // ADC
            if (gen_begin(0x87AD, 0x65)) return;
            gen_operand_fetch(0x87AE, 0x02, 0);
            const u16 ea = 0x0002;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x87AD, ea, m);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x87AF: {  // AND
            if (gen_begin(0x87AF, 0x29)) return;
            const u8 m = gen_operand_fetch(0x87B0, 0x04, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x87B1: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x87B3, 0xBD);
                    goto L87C9;
                }
                gen_span_known(2, 0x87B2, 0x16);
            } else {
            if (gen_begin(0x87B1, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x87B2, 0x16, CPU_POLL);
                gen_operand_fetch(0x87B3, 0xBD, CPU_LAST);
                goto L87C9;
            }
            gen_operand_fetch(0x87B2, 0x16, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x87B3: {  // LDA
            if (gen_begin(0x87B3, 0xBD)) return;
            gen_operand_fetch(0x87B4, 0x2E, 0);
            gen_operand_fetch(0x87B5, 0x03, 0);
            const u16 ea = static_cast<u16>(0x032E + c.x);
            if ((ea ^ 0x032E) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x87B3, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x87B6: {  // STA
            if (gen_begin(0x87B6, 0x85)) return;
            gen_operand_fetch(0x87B7, 0x1B, 0);
            const u16 ea = 0x001B;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x87B8: {  // LDY
            if (gen_begin(0x87B8, 0xBC)) return;
            gen_operand_fetch(0x87B9, 0x32, 0);
            gen_operand_fetch(0x87BA, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0332 + c.x);
            if ((ea ^ 0x0332) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x87B8, ea, m);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x87BB: {  // DEY
            if (gen_begin(0x87BB, 0x88)) return;
            gen_operand_fetch(0x87BC, 0x84, CPU_POLL | CPU_LAST);
            --c.y; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x87BC: {  // STY
            if (gen_begin(0x87BC, 0x84)) return;
            gen_operand_fetch(0x87BD, 0x1C, 0);
            const u16 ea = 0x001C;
            gen_ram_write(ea, c.y, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x87BE: {  // LDA
            if (gen_begin(0x87BE, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x87BF, 0x11, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x87C0: {  // STA
            if (gen_begin(0x87C0, 0x85)) return;
            gen_operand_fetch(0x87C1, 0x1D, 0);
            const u16 ea = 0x001D;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x87C2: {  // LDA
            if (gen_begin(0x87C2, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x87C3, 0x22, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x87C4: {  // STA
            if (gen_begin(0x87C4, 0x85)) return;
            gen_operand_fetch(0x87C5, 0x1E, 0);
            const u16 ea = 0x001E;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x87C6: {  // JSR
            if (gen_begin(0x87C6, 0x20)) return;
            gen_operand_fetch(0x87C7, 0x59, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x87, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xC8, 0);
            --c.s;
            gen_operand_fetch(0x87C8, 0x88, CPU_POLL | CPU_LAST);
            c.pc = 0x8859;
            return;
        }
        case 0x87C9:
        L87C9: {  // DEX
            if (gen_begin(0x87C9, 0xCA)) return;
            gen_operand_fetch(0x87CA, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x87CA: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x87CC, 0x60);
                    goto L87A5;
                }
                gen_span_known(2, 0x87CB, 0xD9);
            } else {
            if (gen_begin(0x87CA, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x87CB, 0xD9, CPU_POLL);
                gen_operand_fetch(0x87CC, 0x60, CPU_LAST);
                goto L87A5;
            }
            gen_operand_fetch(0x87CB, 0xD9, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x87CC: {  // RTS
            if (gen_begin(0x87CC, 0x60)) return;
            gen_operand_fetch(0x87CD, 0xA5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x87CD:
        L87CD: {  // LDA
            if (gen_begin(0x87CD, 0xA5)) return;
            gen_operand_fetch(0x87CE, 0x3E, 0);
            const u16 ea = 0x003E;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x87CD, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x87CF: {  // BEQ
            if (gen_begin(0x87CF, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x87D0, 0x40, CPU_POLL);
                gen_operand_fetch(0x87D1, 0xA5, 0);
                gen_operand_fetch(0x8711, 0x60, CPU_POLL_SET | CPU_LAST);
                c.pc = 0x8811;
                return;
            }
            gen_operand_fetch(0x87D0, 0x40, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x87D1: {  // LDA
            if (gen_begin(0x87D1, 0xA5)) return;
            gen_operand_fetch(0x87D2, 0x3F, 0);
            const u16 ea = 0x003F;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x87D1, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x87D3: {  // STA
            if (gen_begin(0x87D3, 0x85)) return;
            gen_operand_fetch(0x87D4, 0x14, 0);
            const u16 ea = 0x0014;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x87D5: {  // LDA
            if (gen_begin(0x87D5, 0xA5)) return;
            gen_operand_fetch(0x87D6, 0x40, 0);
            const u16 ea = 0x0040;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x87D5, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x87D7: {  // STA
            if (gen_begin(0x87D7, 0x85)) return;
            gen_operand_fetch(0x87D8, 0x15, 0);
            const u16 ea = 0x0015;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x87D9: {  // LDX
            if (gen_begin(0x87D9, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x87DA, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x87DB: {  // LDA
            if (gen_begin(0x87DB, 0xA5)) return;
            gen_operand_fetch(0x87DC, 0x15, 0);
            const u16 ea = 0x0015;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x87DB, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x87DD: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x87DF, 0xA5);
                    goto L87FF;
                }
                gen_span_known(2, 0x87DE, 0x20);
            } else {
            if (gen_begin(0x87DD, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x87DE, 0x20, CPU_POLL);
                gen_operand_fetch(0x87DF, 0xA5, CPU_LAST);
                goto L87FF;
            }
            gen_operand_fetch(0x87DE, 0x20, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x87DF: {  // LDA
            if (gen_begin(0x87DF, 0xA5)) return;
            gen_operand_fetch(0x87E0, 0x14, 0);
            const u16 ea = 0x0014;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x87DF, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x87E1: {  // STA
            if (gen_begin(0x87E1, 0x85)) return;
            gen_operand_fetch(0x87E2, 0x1B, 0);
            const u16 ea = 0x001B;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x87E3: {  // LDA
            if (gen_begin(0x87E3, 0xA5)) return;
            gen_operand_fetch(0x87E4, 0x41, 0);
            const u16 ea = 0x0041;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x87E3, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x87E5: {  // STA
            if (gen_begin(0x87E5, 0x85)) return;
            gen_operand_fetch(0x87E6, 0x1C, 0);
            const u16 ea = 0x001C;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x87E7: {  // LDA
            if (gen_begin(0x87E7, 0xA5)) return;
            gen_operand_fetch(0x87E8, 0x02, 0);
            const u16 ea = 0x0002;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x87E7, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x87E9: {  // LSR
            if (gen_begin(0x87E9, 0x4A)) return;
            gen_operand_fetch(0x87EA, 0x4A, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x87EA: {  // LSR
            if (gen_begin(0x87EA, 0x4A)) return;
            gen_operand_fetch(0x87EB, 0x4A, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x87EB: {  // LSR
            if (gen_begin(0x87EB, 0x4A)) return;
            gen_operand_fetch(0x87EC, 0x86, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x87EC: {  // STX
            if (gen_begin(0x87EC, 0x86)) return;
            gen_operand_fetch(0x87ED, 0x16, 0);
            const u16 ea = 0x0016;
            gen_ram_write(ea, c.x, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x87EE: {  // CLC
            if (gen_begin(0x87EE, 0x18)) return;
            gen_operand_fetch(0x87EF, 0x65, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x87EF: {  // ADC
            if (gen_begin(0x87EF, 0x65)) return;
            gen_operand_fetch(0x87F0, 0x16, 0);
            const u16 ea = 0x0016;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x87EF, ea, m);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x87F1: {  // AND
            if (gen_begin(0x87F1, 0x29)) return;
            const u8 m = gen_operand_fetch(0x87F2, 0x01, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x87F3: {  // CLC
            if (gen_begin(0x87F3, 0x18)) return;
            gen_operand_fetch(0x87F4, 0x69, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x87F4: {  // ADC
            if (gen_begin(0x87F4, 0x69)) return;
            const u8 m = gen_operand_fetch(0x87F5, 0x12, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x87F6: {  // STA
            if (gen_begin(0x87F6, 0x85)) return;
            gen_operand_fetch(0x87F7, 0x1D, 0);
            const u16 ea = 0x001D;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x87F8: {  // LDA
            if (gen_begin(0x87F8, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x87F9, 0x03, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x87FA: {  // STA
            if (gen_begin(0x87FA, 0x85)) return;
            gen_operand_fetch(0x87FB, 0x1E, 0);
            const u16 ea = 0x001E;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x87FC: {  // JSR
            if (gen_begin(0x87FC, 0x20)) return;
            gen_operand_fetch(0x87FD, 0x59, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x87, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xFE, 0);
            --c.s;
            gen_operand_fetch(0x87FE, 0x88, CPU_POLL | CPU_LAST);
            c.pc = 0x8859;
            return;
        }
        case 0x87FF:
        L87FF: {  // LDA
            if (gen_begin(0x87FF, 0xA5)) return;
            gen_operand_fetch(0x8800, 0x14, 0);
            const u16 ea = 0x0014;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x87FF, ea, m);
            c.a = m; gen_nz(m);
            c.pc = 0x8801;
            return;
        }
        default:
            return;
    }
}

void block_p00_c0_w2() {
    CpuState& c = cyc_cpu;
    switch (c.pc) {
        case 0x8801: {  // CLC
            if (gen_begin(0x8801, 0x18)) return;
            gen_operand_fetch(0x8802, 0x69, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x8802: {  // ADC
            if (gen_begin(0x8802, 0x69)) return;
            const u8 m = gen_operand_fetch(0x8803, 0x10, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x8804: {  // STA
            if (gen_begin(0x8804, 0x85)) return;
            gen_operand_fetch(0x8805, 0x14, 0);
            const u16 ea = 0x0014;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8806: {  // LDA
            if (gen_begin(0x8806, 0xA5)) return;
            gen_operand_fetch(0x8807, 0x15, 0);
            const u16 ea = 0x0015;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8806, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8808: {  // ADC
            if (gen_begin(0x8808, 0x69)) return;
            const u8 m = gen_operand_fetch(0x8809, 0x00, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x880A: {  // STA
            if (gen_begin(0x880A, 0x85)) return;
            gen_operand_fetch(0x880B, 0x15, 0);
            const u16 ea = 0x0015;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x880C: {  // INX
            if (gen_begin(0x880C, 0xE8)) return;
            gen_operand_fetch(0x880D, 0xE0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x880D: {  // CPX
            if (gen_begin(0x880D, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x880E, 0x0A, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x880F: {  // BNE
            if (gen_begin(0x880F, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8810, 0xCA, CPU_POLL);
                gen_operand_fetch(0x8811, 0x60, 0);
                gen_operand_fetch(0x88DB, 0x40, CPU_POLL_SET | CPU_LAST);
                c.pc = 0x87DB;
                return;
            }
            gen_operand_fetch(0x8810, 0xCA, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8811: {  // RTS
            if (gen_begin(0x8811, 0x60)) return;
            gen_operand_fetch(0x8812, 0x8A, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8812: {  // TXA
            if (gen_begin(0x8812, 0x8A)) return;
            gen_operand_fetch(0x8813, 0x48, CPU_POLL | CPU_LAST);
            c.a = c.x; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8813: {  // PHA
            if (gen_begin(0x8813, 0x48)) return;
            gen_operand_fetch(0x8814, 0xA2, 0);
            gen_ram_write(gen_stack(c.s), c.a, CPU_POLL | CPU_LAST);
            --c.s;
        }
        [[fallthrough]];
        case 0x8814: {  // LDX
            if (gen_begin(0x8814, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8815, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8816:
        L8816: {  // TXA
            if (gen_begin(0x8816, 0x8A)) return;
            gen_operand_fetch(0x8817, 0x29, CPU_POLL | CPU_LAST);
            c.a = c.x; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8817: {  // AND
            if (gen_begin(0x8817, 0x29)) return;
            const u8 m = gen_operand_fetch(0x8818, 0x01, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8819: {  // BIT
            if (gen_begin(0x8819, 0x24)) return;
            gen_operand_fetch(0x881A, 0x22, 0);
            const u16 ea = 0x0022;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8819, ea, m);
            gen_bit(m);
        }
        [[fallthrough]];
        case 0x881B: {  // BVC
            if (gen_span_fits(3)) {
                if (!c.v) {
                    gen_span_known(3, 0x881D, 0x49);
                    goto L881F;
                }
                gen_span_known(2, 0x881C, 0x02);
            } else {
            if (gen_begin(0x881B, 0x50)) return;
            if (!c.v) {
                gen_operand_fetch(0x881C, 0x02, CPU_POLL);
                gen_operand_fetch(0x881D, 0x49, CPU_LAST);
                goto L881F;
            }
            gen_operand_fetch(0x881C, 0x02, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x881D: {  // EOR
            if (gen_begin(0x881D, 0x49)) return;
            const u8 m = gen_operand_fetch(0x881E, 0x01, CPU_POLL | CPU_LAST);
            c.a ^= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x881F:
        L881F: {  // STA
            if (gen_begin(0x881F, 0x85)) return;
            gen_operand_fetch(0x8820, 0x23, 0);
            const u16 ea = 0x0023;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8821: {  // TXA
            if (gen_begin(0x8821, 0x8A)) return;
            gen_operand_fetch(0x8822, 0x4A, CPU_POLL | CPU_LAST);
            c.a = c.x; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8822: {  // LSR
            if (gen_begin(0x8822, 0x4A)) return;
            gen_operand_fetch(0x8823, 0x24, CPU_POLL | CPU_LAST);
            c.a = gen_lsr(c.a);
        }
        [[fallthrough]];
        case 0x8823: {  // BIT
            if (gen_begin(0x8823, 0x24)) return;
            gen_operand_fetch(0x8824, 0x22, 0);
            const u16 ea = 0x0022;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8823, ea, m);
            gen_bit(m);
        }
        [[fallthrough]];
        case 0x8825: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x8827, 0x49);
                    goto L8829;
                }
                gen_span_known(2, 0x8826, 0x02);
            } else {
            if (gen_begin(0x8825, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x8826, 0x02, CPU_POLL);
                gen_operand_fetch(0x8827, 0x49, CPU_LAST);
                goto L8829;
            }
            gen_operand_fetch(0x8826, 0x02, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8827: {  // EOR
            if (gen_begin(0x8827, 0x49)) return;
            const u8 m = gen_operand_fetch(0x8828, 0x01, CPU_POLL | CPU_LAST);
            c.a ^= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8829:
        L8829: {  // STA
            if (gen_begin(0x8829, 0x85)) return;
            gen_operand_fetch(0x882A, 0x24, 0);
            const u16 ea = 0x0024;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x882B: {  // LDA
            if (gen_begin(0x882B, 0xA5)) return;
            gen_operand_fetch(0x882C, 0x23, 0);
            const u16 ea = 0x0023;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x882B, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x882D: {  // ASL
            if (gen_begin(0x882D, 0x0A)) return;
            gen_operand_fetch(0x882E, 0x0A, CPU_POLL | CPU_LAST);
            c.a = gen_asl(c.a);
        }
        [[fallthrough]];
        case 0x882E: {  // ASL
            if (gen_begin(0x882E, 0x0A)) return;
            gen_operand_fetch(0x882F, 0x0A, CPU_POLL | CPU_LAST);
            c.a = gen_asl(c.a);
        }
        [[fallthrough]];
        case 0x882F: {  // ASL
            if (gen_begin(0x882F, 0x0A)) return;
            gen_operand_fetch(0x8830, 0x18, CPU_POLL | CPU_LAST);
            c.a = gen_asl(c.a);
        }
        [[fallthrough]];
        case 0x8830: {  // CLC
            if (gen_begin(0x8830, 0x18)) return;
            gen_operand_fetch(0x8831, 0x65, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x8831: {  // ADC
            if (gen_begin(0x8831, 0x65)) return;
            gen_operand_fetch(0x8832, 0x1F, 0);
            const u16 ea = 0x001F;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8831, ea, m);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x8833: {  // BCS
            if (gen_span_fits(3)) {
                if (c.c) {
                    gen_span_known(3, 0x8835, 0x85);
                    goto L8851;
                }
                gen_span_known(2, 0x8834, 0x1C);
            } else {
            if (gen_begin(0x8833, 0xB0)) return;
            if (c.c) {
                gen_operand_fetch(0x8834, 0x1C, CPU_POLL);
                gen_operand_fetch(0x8835, 0x85, CPU_LAST);
                goto L8851;
            }
            gen_operand_fetch(0x8834, 0x1C, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8835: {  // STA
            if (gen_begin(0x8835, 0x85)) return;
            gen_operand_fetch(0x8836, 0x1B, 0);
            const u16 ea = 0x001B;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8837: {  // LDA
            if (gen_begin(0x8837, 0xA5)) return;
            gen_operand_fetch(0x8838, 0x24, 0);
            const u16 ea = 0x0024;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8837, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8839: {  // ASL
            if (gen_begin(0x8839, 0x0A)) return;
            gen_operand_fetch(0x883A, 0x0A, CPU_POLL | CPU_LAST);
            c.a = gen_asl(c.a);
        }
        [[fallthrough]];
        case 0x883A: {  // ASL
            if (gen_begin(0x883A, 0x0A)) return;
            gen_operand_fetch(0x883B, 0x0A, CPU_POLL | CPU_LAST);
            c.a = gen_asl(c.a);
        }
        [[fallthrough]];
        case 0x883B: {  // ASL
            if (gen_begin(0x883B, 0x0A)) return;
            gen_operand_fetch(0x883C, 0x18, CPU_POLL | CPU_LAST);
            c.a = gen_asl(c.a);
        }
        [[fallthrough]];
        case 0x883C: {  // CLC
            if (gen_begin(0x883C, 0x18)) return;
            gen_operand_fetch(0x883D, 0x65, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x883D: {  // ADC
            if (gen_begin(0x883D, 0x65)) return;
            gen_operand_fetch(0x883E, 0x20, 0);
            const u16 ea = 0x0020;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x883D, ea, m);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x883F: {  // SEC
            if (gen_begin(0x883F, 0x38)) return;
            gen_operand_fetch(0x8840, 0xE9, CPU_POLL | CPU_LAST);
            c.c = 1;
        }
        [[fallthrough]];
        case 0x8840: {  // SBC
            if (gen_begin(0x8840, 0xE9)) return;
            const u8 m = gen_operand_fetch(0x8841, 0x01, CPU_POLL | CPU_LAST);
            gen_sbc(m);
        }
        [[fallthrough]];
        case 0x8842: {  // STA
            if (gen_begin(0x8842, 0x85)) return;
            gen_operand_fetch(0x8843, 0x1C, 0);
            const u16 ea = 0x001C;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8844: {  // TXA
            if (gen_begin(0x8844, 0x8A)) return;
            gen_operand_fetch(0x8845, 0x18, CPU_POLL | CPU_LAST);
            c.a = c.x; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8845: {  // CLC
            if (gen_begin(0x8845, 0x18)) return;
            gen_operand_fetch(0x8846, 0x65, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x8846: {  // ADC
            if (gen_begin(0x8846, 0x65)) return;
            gen_operand_fetch(0x8847, 0x21, 0);
            const u16 ea = 0x0021;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8846, ea, m);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x8848: {  // STA
            if (gen_begin(0x8848, 0x85)) return;
            gen_operand_fetch(0x8849, 0x1D, 0);
            const u16 ea = 0x001D;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x884A: {  // LDA
            if (gen_begin(0x884A, 0xA5)) return;
            gen_operand_fetch(0x884B, 0x22, 0);
            const u16 ea = 0x0022;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x884A, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x884C: {  // STA
            if (gen_begin(0x884C, 0x85)) return;
            gen_operand_fetch(0x884D, 0x1E, 0);
            const u16 ea = 0x001E;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x884E: {  // JSR
            if (gen_begin(0x884E, 0x20)) return;
            gen_operand_fetch(0x884F, 0x59, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x88, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x50, 0);
            --c.s;
            gen_operand_fetch(0x8850, 0x88, CPU_POLL | CPU_LAST);
            goto L8859;
        }
        case 0x8851:
        L8851: {  // INX
            if (gen_begin(0x8851, 0xE8)) return;
            gen_operand_fetch(0x8852, 0xE0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8852: {  // CPX
            if (gen_begin(0x8852, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x8853, 0x04, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x8854: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8856, 0x68);
                    goto L8816;
                }
                gen_span_known(2, 0x8855, 0xC0);
            } else {
            if (gen_begin(0x8854, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8855, 0xC0, CPU_POLL);
                gen_operand_fetch(0x8856, 0x68, CPU_LAST);
                goto L8816;
            }
            gen_operand_fetch(0x8855, 0xC0, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8856: {  // PLA
            if (gen_begin(0x8856, 0x68)) return;
            gen_operand_fetch(0x8857, 0xAA, 0);
            gen_ram_read(gen_stack(c.s), 0);
            ++c.s;
            const u8 v = gen_ram_read(gen_stack(c.s), CPU_POLL | CPU_LAST);
            c.a = v; gen_nz(v);
        }
        [[fallthrough]];
        case 0x8857: {  // TAX
            if (gen_begin(0x8857, 0xAA)) return;
            gen_operand_fetch(0x8858, 0x60, CPU_POLL | CPU_LAST);
            c.x = c.a; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8858: {  // RTS
            if (gen_begin(0x8858, 0x60)) return;
            gen_operand_fetch(0x8859, 0xA4, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8859:
        L8859: {  // LDY
            if (gen_begin(0x8859, 0xA4)) return;
            gen_operand_fetch(0x885A, 0x1A, 0);
            const u16 ea = 0x001A;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8859, ea, m);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x885B: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x885D, 0xA5);
                    goto L8877;
                }
                gen_span_known(2, 0x885C, 0x1A);
            } else {
            if (gen_begin(0x885B, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x885C, 0x1A, CPU_POLL);
                gen_operand_fetch(0x885D, 0xA5, CPU_LAST);
                goto L8877;
            }
            gen_operand_fetch(0x885C, 0x1A, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x885D: {  // LDA
            if (gen_begin(0x885D, 0xA5)) return;
            gen_operand_fetch(0x885E, 0x1C, 0);
            const u16 ea = 0x001C;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x885D, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x885F: {  // STA
            if (gen_begin(0x885F, 0x99)) return;
            gen_operand_fetch(0x8860, 0x00, 0);
            gen_operand_fetch(0x8861, 0x02, 0);
            const u16 ea = static_cast<u16>(0x0200 + c.y);
            gen_ram_read(static_cast<u16>(0x0200 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8862: {  // LDA
            if (gen_begin(0x8862, 0xA5)) return;
            gen_operand_fetch(0x8863, 0x1D, 0);
            const u16 ea = 0x001D;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8862, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8864: {  // STA
            if (gen_begin(0x8864, 0x99)) return;
            gen_operand_fetch(0x8865, 0x01, 0);
            gen_operand_fetch(0x8866, 0x02, 0);
            const u16 ea = static_cast<u16>(0x0201 + c.y);
            gen_ram_read(static_cast<u16>(0x0200 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8867: {  // LDA
            if (gen_begin(0x8867, 0xA5)) return;
            gen_operand_fetch(0x8868, 0x1E, 0);
            const u16 ea = 0x001E;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8867, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8869: {  // STA
            if (gen_begin(0x8869, 0x99)) return;
            gen_operand_fetch(0x886A, 0x02, 0);
            gen_operand_fetch(0x886B, 0x02, 0);
            const u16 ea = static_cast<u16>(0x0202 + c.y);
            gen_ram_read(static_cast<u16>(0x0200 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x886C: {  // LDA
            if (gen_begin(0x886C, 0xA5)) return;
            gen_operand_fetch(0x886D, 0x1B, 0);
            const u16 ea = 0x001B;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x886C, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x886E: {  // STA
            if (gen_begin(0x886E, 0x99)) return;
            gen_operand_fetch(0x886F, 0x03, 0);
            gen_operand_fetch(0x8870, 0x02, 0);
            const u16 ea = static_cast<u16>(0x0203 + c.y);
            gen_ram_read(static_cast<u16>(0x0200 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8871: {  // INY
            if (gen_begin(0x8871, 0xC8)) return;
            gen_operand_fetch(0x8872, 0xC8, CPU_POLL | CPU_LAST);
            ++c.y; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x8872: {  // INY
            if (gen_begin(0x8872, 0xC8)) return;
            gen_operand_fetch(0x8873, 0xC8, CPU_POLL | CPU_LAST);
            ++c.y; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x8873: {  // INY
            if (gen_begin(0x8873, 0xC8)) return;
            gen_operand_fetch(0x8874, 0xC8, CPU_POLL | CPU_LAST);
            ++c.y; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x8874: {  // INY
            if (gen_begin(0x8874, 0xC8)) return;
            gen_operand_fetch(0x8875, 0x84, CPU_POLL | CPU_LAST);
            ++c.y; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x8875: {  // STY
            if (gen_begin(0x8875, 0x84)) return;
            gen_operand_fetch(0x8876, 0x1A, 0);
            const u16 ea = 0x001A;
            gen_ram_write(ea, c.y, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8877:
        L8877: {  // RTS
            if (gen_begin(0x8877, 0x60)) return;
            gen_operand_fetch(0x8878, 0xA9, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8878: {  // LDA
            if (gen_begin(0x8878, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8879, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x887A: {  // LDX
            if (gen_begin(0x887A, 0xA6)) return;
            gen_operand_fetch(0x887B, 0x27, 0);
            const u16 ea = 0x0027;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x887A, ea, m);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x887C: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x887E, 0xA6);
                    goto L8882;
                }
                gen_span_known(2, 0x887D, 0x04);
            } else {
            if (gen_begin(0x887C, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x887D, 0x04, CPU_POLL);
                gen_operand_fetch(0x887E, 0xA6, CPU_LAST);
                goto L8882;
            }
            gen_operand_fetch(0x887D, 0x04, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x887E: {  // LDX
            if (gen_begin(0x887E, 0xA6)) return;
            gen_operand_fetch(0x887F, 0x28, 0);
            const u16 ea = 0x0028;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x887E, ea, m);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8880: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8882, 0xA5);
                    goto L888A;
                }
                gen_span_known(2, 0x8881, 0x08);
            } else {
            if (gen_begin(0x8880, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8881, 0x08, CPU_POLL);
                gen_operand_fetch(0x8882, 0xA5, CPU_LAST);
                goto L888A;
            }
            gen_operand_fetch(0x8881, 0x08, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8882:
        L8882: {  // LDA
            if (gen_begin(0x8882, 0xA5)) return;
            gen_operand_fetch(0x8883, 0x02, 0);
            const u16 ea = 0x0002;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8882, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8884: {  // AND
            if (gen_begin(0x8884, 0x29)) return;
            const u8 m = gen_operand_fetch(0x8885, 0x07, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8886: {  // TAX
            if (gen_begin(0x8886, 0xAA)) return;
            gen_operand_fetch(0x8887, 0xBD, CPU_POLL | CPU_LAST);
            c.x = c.a; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8887: {  // LDA
            if (gen_begin(0x8887, 0xBD)) return;
            gen_operand_fetch(0x8888, 0xA0, 0);
            gen_operand_fetch(0x8889, 0x88, 0);
            const u16 ea = static_cast<u16>(0x88A0 + c.x);
            if ((ea ^ 0x88A0) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x888A:
        L888A: {  // LDX
            if (gen_begin(0x888A, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x888B, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x888C: {  // CMP
            if (gen_begin(0x888C, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x888D, 0x80, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x888E: {  // BCC
            if (gen_span_fits(3)) {
                if (!c.c) {
                    gen_span_known(3, 0x8890, 0xCA);
                    goto L8891;
                }
                gen_span_known(2, 0x888F, 0x01);
            } else {
            if (gen_begin(0x888E, 0x90)) return;
            if (!c.c) {
                gen_operand_fetch(0x888F, 0x01, CPU_POLL);
                gen_operand_fetch(0x8890, 0xCA, CPU_LAST);
                goto L8891;
            }
            gen_operand_fetch(0x888F, 0x01, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8890: {  // DEX
            if (gen_begin(0x8890, 0xCA)) return;
            gen_operand_fetch(0x8891, 0x18, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8891:
        L8891: {  // CLC
            if (gen_begin(0x8891, 0x18)) return;
            gen_operand_fetch(0x8892, 0x65, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x8892: {  // ADC
            if (gen_begin(0x8892, 0x65)) return;
            gen_operand_fetch(0x8893, 0x29, 0);
            const u16 ea = 0x0029;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8892, ea, m);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x8894: {  // STA
            if (gen_begin(0x8894, 0x85)) return;
            gen_operand_fetch(0x8895, 0x08, 0);
            const u16 ea = 0x0008;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8896: {  // TXA
            if (gen_begin(0x8896, 0x8A)) return;
            gen_operand_fetch(0x8897, 0x65, CPU_POLL | CPU_LAST);
            c.a = c.x; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8897: {  // ADC
            if (gen_begin(0x8897, 0x65)) return;
            gen_operand_fetch(0x8898, 0x2A, 0);
            const u16 ea = 0x002A;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8897, ea, m);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x8899: {  // AND
            if (gen_begin(0x8899, 0x29)) return;
            const u8 m = gen_operand_fetch(0x889A, 0x01, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x889B: {  // ORA
            if (gen_begin(0x889B, 0x05)) return;
            gen_operand_fetch(0x889C, 0x04, 0);
            const u16 ea = 0x0004;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x889B, ea, m);
            c.a |= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x889D: {  // STA
            if (gen_begin(0x889D, 0x85)) return;
            gen_operand_fetch(0x889E, 0x09, 0);
            const u16 ea = 0x0009;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x889F: {  // RTS
            if (gen_begin(0x889F, 0x60)) return;
            gen_operand_fetch(0x88A0, 0x00, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x88A8: {  // LDY
            if (gen_begin(0x88A8, 0xA0)) return;
            const u8 m = gen_operand_fetch(0x88A9, 0x08, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x88AA: {  // LDA
            if (gen_begin(0x88AA, 0xA5)) return;
            gen_operand_fetch(0x88AB, 0x18, 0);
            const u16 ea = 0x0018;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x88AA, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x88AC:
        L88AC: {  // ASL
            if (gen_begin(0x88AC, 0x0A)) return;
            gen_operand_fetch(0x88AD, 0x26, CPU_POLL | CPU_LAST);
            c.a = gen_asl(c.a);
        }
        [[fallthrough]];
        case 0x88AD: {  // ROL
            if (gen_begin(0x88AD, 0x26)) return;
            gen_operand_fetch(0x88AE, 0x19, 0);
            const u16 ea = 0x0019;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_rol(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x88AF: {  // BCC
            if (gen_span_fits(3)) {
                if (!c.c) {
                    gen_span_known(3, 0x88B1, 0x49);
                    goto L88B3;
                }
                gen_span_known(2, 0x88B0, 0x02);
            } else {
            if (gen_begin(0x88AF, 0x90)) return;
            if (!c.c) {
                gen_operand_fetch(0x88B0, 0x02, CPU_POLL);
                gen_operand_fetch(0x88B1, 0x49, CPU_LAST);
                goto L88B3;
            }
            gen_operand_fetch(0x88B0, 0x02, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x88B1: {  // EOR
            if (gen_begin(0x88B1, 0x49)) return;
            const u8 m = gen_operand_fetch(0x88B2, 0x39, CPU_POLL | CPU_LAST);
            c.a ^= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x88B3:
        L88B3: {  // DEY
            if (gen_begin(0x88B3, 0x88)) return;
            gen_operand_fetch(0x88B4, 0xD0, CPU_POLL | CPU_LAST);
            --c.y; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x88B4: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x88B6, 0x85);
                    goto L88AC;
                }
                gen_span_known(2, 0x88B5, 0xF6);
            } else {
            if (gen_begin(0x88B4, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x88B5, 0xF6, CPU_POLL);
                gen_operand_fetch(0x88B6, 0x85, CPU_LAST);
                goto L88AC;
            }
            gen_operand_fetch(0x88B5, 0xF6, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x88B6: {  // STA
            if (gen_begin(0x88B6, 0x85)) return;
            gen_operand_fetch(0x88B7, 0x18, 0);
            const u16 ea = 0x0018;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x88B8: {  // RTS
            if (gen_begin(0x88B8, 0x60)) return;
            gen_operand_fetch(0x88B9, 0x00, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x88BD: {  // LDA
            if (gen_begin(0x88BD, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x88BE, 0x0F, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x88BF: {  // STA
            if (gen_begin(0x88BF, 0x8D)) return;
            gen_operand_fetch(0x88C0, 0x15, 0);
            gen_operand_fetch(0x88C1, 0x40, 0);
            const u16 ea = 0x4015;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x88C2: {  // LDA
            if (gen_begin(0x88C2, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x88C3, 0x30, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x88C4: {  // STA
            if (gen_begin(0x88C4, 0x8D)) return;
            gen_operand_fetch(0x88C5, 0x00, 0);
            gen_operand_fetch(0x88C6, 0x40, 0);
            const u16 ea = 0x4000;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x88C7: {  // STA
            if (gen_begin(0x88C7, 0x8D)) return;
            gen_operand_fetch(0x88C8, 0x04, 0);
            gen_operand_fetch(0x88C9, 0x40, 0);
            const u16 ea = 0x4004;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x88CA: {  // STA
            if (gen_begin(0x88CA, 0x8D)) return;
            gen_operand_fetch(0x88CB, 0x0C, 0);
            gen_operand_fetch(0x88CC, 0x40, 0);
            const u16 ea = 0x400C;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x88CD: {  // LDA
            if (gen_begin(0x88CD, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x88CE, 0x08, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x88CF: {  // STA
            if (gen_begin(0x88CF, 0x8D)) return;
            gen_operand_fetch(0x88D0, 0x01, 0);
            gen_operand_fetch(0x88D1, 0x40, 0);
            const u16 ea = 0x4001;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x88D2: {  // STA
            if (gen_begin(0x88D2, 0x8D)) return;
            gen_operand_fetch(0x88D3, 0x05, 0);
            gen_operand_fetch(0x88D4, 0x40, 0);
            const u16 ea = 0x4005;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x88D5: {  // LDA
            if (gen_begin(0x88D5, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x88D6, 0x80, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x88D7: {  // STA
            if (gen_begin(0x88D7, 0x8D)) return;
            gen_operand_fetch(0x88D8, 0x08, 0);
            gen_operand_fetch(0x88D9, 0x40, 0);
            const u16 ea = 0x4008;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x88DA: {  // LDA
            if (gen_begin(0x88DA, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x88DB, 0x40, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x88DC: {  // STA
            if (gen_begin(0x88DC, 0x8D)) return;
            gen_operand_fetch(0x88DD, 0x11, 0);
            gen_operand_fetch(0x88DE, 0x40, 0);
            const u16 ea = 0x4011;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x88DF: {  // LDA
            if (gen_begin(0x88DF, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x88E0, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x88E1: {  // STA
            if (gen_begin(0x88E1, 0x8D)) return;
            gen_operand_fetch(0x88E2, 0x10, 0);
            gen_operand_fetch(0x88E3, 0x40, 0);
            const u16 ea = 0x4010;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x88E4: {  // JSR
            if (gen_begin(0x88E4, 0x20)) return;
            gen_operand_fetch(0x88E5, 0x08, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x88, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xE6, 0);
            --c.s;
            gen_operand_fetch(0x88E6, 0x89, CPU_POLL | CPU_LAST);
            goto L8908;
        }
        case 0x88E7: {  // LDX
            if (gen_begin(0x88E7, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x88E8, 0x04, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x88E9:
        L88E9: {  // LDA
            if (gen_begin(0x88E9, 0xBD)) return;
            gen_operand_fetch(0x88EA, 0x90, 0);
            gen_operand_fetch(0x88EB, 0xC2, 0);
            const u16 ea = static_cast<u16>(0xC290 + c.x);
            if ((ea ^ 0xC290) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x88EC: {  // STA
            if (gen_begin(0x88EC, 0x9D)) return;
            gen_operand_fetch(0x88ED, 0x36, 0);
            gen_operand_fetch(0x88EE, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0336 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x88EF: {  // LDA
            if (gen_begin(0x88EF, 0xBD)) return;
            gen_operand_fetch(0x88F0, 0x95, 0);
            gen_operand_fetch(0x88F1, 0xC2, 0);
            const u16 ea = static_cast<u16>(0xC295 + c.x);
            if ((ea ^ 0xC295) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x88F2: {  // STA
            if (gen_begin(0x88F2, 0x9D)) return;
            gen_operand_fetch(0x88F3, 0x3B, 0);
            gen_operand_fetch(0x88F4, 0x03, 0);
            const u16 ea = static_cast<u16>(0x033B + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x88F5: {  // LDA
            if (gen_begin(0x88F5, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x88F6, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x88F7: {  // STA
            if (gen_begin(0x88F7, 0x9D)) return;
            gen_operand_fetch(0x88F8, 0x40, 0);
            gen_operand_fetch(0x88F9, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0340 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x88FA: {  // LDA
            if (gen_begin(0x88FA, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x88FB, 0x0E, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x88FC: {  // STA
            if (gen_begin(0x88FC, 0x9D)) return;
            gen_operand_fetch(0x88FD, 0x45, 0);
            gen_operand_fetch(0x88FE, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0345 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x88FF: {  // LDA
            if (gen_begin(0x88FF, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8900, 0x48, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8901: {  // STA
            if (gen_begin(0x8901, 0x9D)) return;
            gen_operand_fetch(0x8902, 0x4A, 0);
            gen_operand_fetch(0x8903, 0x03, 0);
            const u16 ea = static_cast<u16>(0x034A + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8904: {  // DEX
            if (gen_begin(0x8904, 0xCA)) return;
            gen_operand_fetch(0x8905, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8905: {  // BPL
            if (gen_begin(0x8905, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x8906, 0xE2, CPU_POLL);
                gen_operand_fetch(0x8907, 0x60, 0);
                gen_operand_fetch(0x89E9, 0x43, CPU_POLL_SET | CPU_LAST);
                goto L88E9;
            }
            gen_operand_fetch(0x8906, 0xE2, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8907: {  // RTS
            if (gen_begin(0x8907, 0x60)) return;
            gen_operand_fetch(0x8908, 0xA9, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8908:
        L8908: {  // LDA
            if (gen_begin(0x8908, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8909, 0xFF, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x890A: {  // STA
            if (gen_begin(0x890A, 0x8D)) return;
            gen_operand_fetch(0x890B, 0x6F, 0);
            gen_operand_fetch(0x890C, 0x03, 0);
            const u16 ea = 0x036F;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x890D: {  // STA
            if (gen_begin(0x890D, 0x8D)) return;
            gen_operand_fetch(0x890E, 0x70, 0);
            gen_operand_fetch(0x890F, 0x03, 0);
            const u16 ea = 0x0370;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8910: {  // STA
            if (gen_begin(0x8910, 0x8D)) return;
            gen_operand_fetch(0x8911, 0x71, 0);
            gen_operand_fetch(0x8912, 0x03, 0);
            const u16 ea = 0x0371;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8913: {  // RTS
            if (gen_begin(0x8913, 0x60)) return;
            gen_operand_fetch(0x8914, 0x8E, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8914: {  // STX
            if (gen_begin(0x8914, 0x8E)) return;
            gen_operand_fetch(0x8915, 0x74, 0);
            gen_operand_fetch(0x8916, 0x03, 0);
            const u16 ea = 0x0374;
            gen_ram_write(ea, c.x, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8917: {  // STY
            if (gen_begin(0x8917, 0x8C)) return;
            gen_operand_fetch(0x8918, 0x75, 0);
            gen_operand_fetch(0x8919, 0x03, 0);
            const u16 ea = 0x0375;
            gen_ram_write(ea, c.y, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x891A: {  // TAY
            if (gen_begin(0x891A, 0xA8)) return;
            gen_operand_fetch(0x891B, 0xBE, CPU_POLL | CPU_LAST);
            c.y = c.a; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x891B: {  // LDX
            if (gen_begin(0x891B, 0xBE)) return;
            gen_operand_fetch(0x891C, 0x67, 0);
            gen_operand_fetch(0x891D, 0xC3, 0);
            const u16 ea = static_cast<u16>(0xC367 + c.y);
            if ((ea ^ 0xC367) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x891E: {  // INY
            if (gen_begin(0x891E, 0xC8)) return;
            gen_operand_fetch(0x891F, 0x98, CPU_POLL | CPU_LAST);
            ++c.y; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x891F: {  // TYA
            if (gen_begin(0x891F, 0x98)) return;
            gen_operand_fetch(0x8920, 0x9D, CPU_POLL | CPU_LAST);
            c.a = c.y; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8920: {  // STA
            if (gen_begin(0x8920, 0x9D)) return;
            gen_operand_fetch(0x8921, 0x5E, 0);
            gen_operand_fetch(0x8922, 0x03, 0);
            const u16 ea = static_cast<u16>(0x035E + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8923: {  // LDX
            if (gen_begin(0x8923, 0xAE)) return;
            gen_operand_fetch(0x8924, 0x74, 0);
            gen_operand_fetch(0x8925, 0x03, 0);
            const u16 ea = 0x0374;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8923, ea, m);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8926: {  // LDY
            if (gen_begin(0x8926, 0xAC)) return;
            gen_operand_fetch(0x8927, 0x75, 0);
            gen_operand_fetch(0x8928, 0x03, 0);
            const u16 ea = 0x0375;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8926, ea, m);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8929: {  // RTS
            if (gen_begin(0x8929, 0x60)) return;
            gen_operand_fetch(0x892A, 0xAD, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x892A: {  // LDA
            if (gen_begin(0x892A, 0xAD)) return;
            gen_operand_fetch(0x892B, 0x72, 0);
            gen_operand_fetch(0x892C, 0x03, 0);
            const u16 ea = 0x0372;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x892A, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x892D: {  // CMP
            if (gen_begin(0x892D, 0xCD)) return;
            gen_operand_fetch(0x892E, 0x73, 0);
            gen_operand_fetch(0x892F, 0x03, 0);
            const u16 ea = 0x0373;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x892D, ea, m);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8930: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8932, 0x8D);
                    goto L8947;
                }
                gen_span_known(2, 0x8931, 0x15);
            } else {
            if (gen_begin(0x8930, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8931, 0x15, CPU_POLL);
                gen_operand_fetch(0x8932, 0x8D, CPU_LAST);
                goto L8947;
            }
            gen_operand_fetch(0x8931, 0x15, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8932: {  // STA
            if (gen_begin(0x8932, 0x8D)) return;
            gen_operand_fetch(0x8933, 0x73, 0);
            gen_operand_fetch(0x8934, 0x03, 0);
            const u16 ea = 0x0373;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8935: {  // CMP
            if (gen_begin(0x8935, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x8936, 0x00, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8937: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8939, 0xA9);
                    goto L893F;
                }
                gen_span_known(2, 0x8938, 0x06);
            } else {
            if (gen_begin(0x8937, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8938, 0x06, CPU_POLL);
                gen_operand_fetch(0x8939, 0xA9, CPU_LAST);
                goto L893F;
            }
            gen_operand_fetch(0x8938, 0x06, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8939: {  // LDA
            if (gen_begin(0x8939, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x893A, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x893B: {  // STA
            if (gen_begin(0x893B, 0x8D)) return;
            gen_operand_fetch(0x893C, 0x15, 0);
            gen_operand_fetch(0x893D, 0x40, 0);
            const u16 ea = 0x4015;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x893E: {  // RTS
            if (gen_begin(0x893E, 0x60)) return;
            gen_operand_fetch(0x893F, 0xA9, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x893F:
        L893F: {  // LDA
            if (gen_begin(0x893F, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8940, 0x0F, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8941: {  // STA
            if (gen_begin(0x8941, 0x8D)) return;
            gen_operand_fetch(0x8942, 0x15, 0);
            gen_operand_fetch(0x8943, 0x40, 0);
            const u16 ea = 0x4015;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8944: {  // JSR
            if (gen_begin(0x8944, 0x20)) return;
            gen_operand_fetch(0x8945, 0x08, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x89, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x46, 0);
            --c.s;
            gen_operand_fetch(0x8946, 0x89, CPU_POLL | CPU_LAST);
            goto L8908;
        }
        case 0x8947:
        L8947: {  // LDA
            if (gen_begin(0x8947, 0xAD)) return;
            gen_operand_fetch(0x8948, 0x73, 0);
            gen_operand_fetch(0x8949, 0x03, 0);
            const u16 ea = 0x0373;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8947, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x894A: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x894C, 0x60);
                    goto L894D;
                }
                gen_span_known(2, 0x894B, 0x01);
            } else {
            if (gen_begin(0x894A, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x894B, 0x01, CPU_POLL);
                gen_operand_fetch(0x894C, 0x60, CPU_LAST);
                goto L894D;
            }
            gen_operand_fetch(0x894B, 0x01, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x894C: {  // RTS
            if (gen_begin(0x894C, 0x60)) return;
            gen_operand_fetch(0x894D, 0x20, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x894D:
        L894D: {  // JSR
            if (gen_begin(0x894D, 0x20)) return;
            gen_operand_fetch(0x894E, 0xE7, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x89, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x4F, 0);
            --c.s;
            gen_operand_fetch(0x894F, 0x8A, CPU_POLL | CPU_LAST);
            goto L8AE7;
        }
        case 0x8950: {  // LDX
            if (gen_begin(0x8950, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8951, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8952:
        L8952: {  // JSR
            if (gen_begin(0x8952, 0x20)) return;
            gen_operand_fetch(0x8953, 0x92, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x89, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x54, 0);
            --c.s;
            gen_operand_fetch(0x8954, 0x89, CPU_POLL | CPU_LAST);
            goto L8992;
        }
        case 0x8955: {  // INX
            if (gen_begin(0x8955, 0xE8)) return;
            gen_operand_fetch(0x8956, 0xE0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8956: {  // CPX
            if (gen_begin(0x8956, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x8957, 0x05, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x8958: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x895A, 0xA2);
                    goto L8952;
                }
                gen_span_known(2, 0x8959, 0xF8);
            } else {
            if (gen_begin(0x8958, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8959, 0xF8, CPU_POLL);
                gen_operand_fetch(0x895A, 0xA2, CPU_LAST);
                goto L8952;
            }
            gen_operand_fetch(0x8959, 0xF8, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x895A: {  // LDX
            if (gen_begin(0x895A, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x895B, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x895C: {  // JSR
            if (gen_begin(0x895C, 0x20)) return;
            gen_operand_fetch(0x895D, 0x87, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x89, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x5E, 0);
            --c.s;
            gen_operand_fetch(0x895E, 0x89, CPU_POLL | CPU_LAST);
            goto L8987;
        }
        case 0x895F: {  // LDX
            if (gen_begin(0x895F, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8960, 0x01, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8961: {  // JSR
            if (gen_begin(0x8961, 0x20)) return;
            gen_operand_fetch(0x8962, 0x87, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x89, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x63, 0);
            --c.s;
            gen_operand_fetch(0x8963, 0x89, CPU_POLL | CPU_LAST);
            goto L8987;
        }
        case 0x8964: {  // LDX
            if (gen_begin(0x8964, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8965, 0x02, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8966: {  // LDA
            if (gen_begin(0x8966, 0xAD)) return;
            gen_operand_fetch(0x8967, 0x6D, 0);
            gen_operand_fetch(0x8968, 0x03, 0);
            const u16 ea = 0x036D;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8966, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8969: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x896B, 0x20);
                    goto L8971;
                }
                gen_span_known(2, 0x896A, 0x06);
            } else {
            if (gen_begin(0x8969, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x896A, 0x06, CPU_POLL);
                gen_operand_fetch(0x896B, 0x20, CPU_LAST);
                goto L8971;
            }
            gen_operand_fetch(0x896A, 0x06, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x896B: {  // JSR
            if (gen_begin(0x896B, 0x20)) return;
            gen_operand_fetch(0x896C, 0x51, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x89, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x6D, 0);
            --c.s;
            gen_operand_fetch(0x896D, 0x8B, CPU_POLL | CPU_LAST);
            goto L8B51;
        }
        case 0x896E: {  // JMP
            if (gen_begin(0x896E, 0x4C)) return;
            gen_operand_fetch(0x896F, 0x74, 0);
            gen_operand_fetch(0x8970, 0x89, CPU_POLL | CPU_LAST);
            goto L8974;
        }
        case 0x8971:
        L8971: {  // JSR
            if (gen_begin(0x8971, 0x20)) return;
            gen_operand_fetch(0x8972, 0x50, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x89, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x73, 0);
            --c.s;
            gen_operand_fetch(0x8973, 0x8A, CPU_POLL | CPU_LAST);
            goto L8A50;
        }
        case 0x8974:
        L8974: {  // LDX
            if (gen_begin(0x8974, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8975, 0x03, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8976: {  // LDA
            if (gen_begin(0x8976, 0xAD)) return;
            gen_operand_fetch(0x8977, 0x6E, 0);
            gen_operand_fetch(0x8978, 0x03, 0);
            const u16 ea = 0x036E;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8976, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8979: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x897B, 0x20);
                    goto L8981;
                }
                gen_span_known(2, 0x897A, 0x06);
            } else {
            if (gen_begin(0x8979, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x897A, 0x06, CPU_POLL);
                gen_operand_fetch(0x897B, 0x20, CPU_LAST);
                goto L8981;
            }
            gen_operand_fetch(0x897A, 0x06, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x897B: {  // JSR
            if (gen_begin(0x897B, 0x20)) return;
            gen_operand_fetch(0x897C, 0x51, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x89, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x7D, 0);
            --c.s;
            gen_operand_fetch(0x897D, 0x8B, CPU_POLL | CPU_LAST);
            goto L8B51;
        }
        case 0x897E: {  // JMP
            if (gen_begin(0x897E, 0x4C)) return;
            gen_operand_fetch(0x897F, 0x84, 0);
            gen_operand_fetch(0x8980, 0x89, CPU_POLL | CPU_LAST);
            goto L8984;
        }
        case 0x8981:
        L8981: {  // JSR
            if (gen_begin(0x8981, 0x20)) return;
            gen_operand_fetch(0x8982, 0x7F, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x89, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x83, 0);
            --c.s;
            gen_operand_fetch(0x8983, 0x8A, CPU_POLL | CPU_LAST);
            goto L8A7F;
        }
        case 0x8984:
        L8984: {  // JMP
            if (gen_begin(0x8984, 0x4C)) return;
            gen_operand_fetch(0x8985, 0xB0, 0);
            gen_operand_fetch(0x8986, 0x8A, CPU_POLL | CPU_LAST);
            goto L8AB0;
        }
        case 0x8987:
        L8987: {  // LDA
            if (gen_begin(0x8987, 0xBD)) return;
            gen_operand_fetch(0x8988, 0x6B, 0);
            gen_operand_fetch(0x8989, 0x03, 0);
            const u16 ea = static_cast<u16>(0x036B + c.x);
            if ((ea ^ 0x036B) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8987, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x898A: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x898C, 0x4C);
                    goto L898F;
                }
                gen_span_known(2, 0x898B, 0x03);
            } else {
            if (gen_begin(0x898A, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x898B, 0x03, CPU_POLL);
                gen_operand_fetch(0x898C, 0x4C, CPU_LAST);
                goto L898F;
            }
            gen_operand_fetch(0x898B, 0x03, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x898C: {  // JMP
            if (gen_begin(0x898C, 0x4C)) return;
            gen_operand_fetch(0x898D, 0x51, 0);
            gen_operand_fetch(0x898E, 0x8B, CPU_POLL | CPU_LAST);
            goto L8B51;
        }
        case 0x898F:
        L898F: {  // JMP
            if (gen_begin(0x898F, 0x4C)) return;
            gen_operand_fetch(0x8990, 0x15, 0);
            gen_operand_fetch(0x8991, 0x8A, CPU_POLL | CPU_LAST);
            goto L8A15;
        }
        case 0x8992:
        L8992: {  // LDA
            if (gen_begin(0x8992, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8993, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8994: {  // STA
            if (gen_begin(0x8994, 0x9D)) return;
            gen_operand_fetch(0x8995, 0x59, 0);
            gen_operand_fetch(0x8996, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0359 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8997: {  // DEC
            if (gen_begin(0x8997, 0xDE)) return;
            gen_operand_fetch(0x8998, 0x40, 0);
            gen_operand_fetch(0x8999, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0340 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_dec(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x899A: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x899C, 0x20);
                    goto L89BE;
                }
                gen_span_known(2, 0x899B, 0x22);
            } else {
            if (gen_begin(0x899A, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x899B, 0x22, CPU_POLL);
                gen_operand_fetch(0x899C, 0x20, CPU_LAST);
                goto L89BE;
            }
            gen_operand_fetch(0x899B, 0x22, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x899C:
        L899C: {  // JSR
            if (gen_begin(0x899C, 0x20)) return;
            gen_operand_fetch(0x899D, 0xE0, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x89, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x9E, 0);
            --c.s;
            gen_operand_fetch(0x899E, 0x89, CPU_POLL | CPU_LAST);
            goto L89E0;
        }
        case 0x899F: {  // CMP
            if (gen_begin(0x899F, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x89A0, 0xFF, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x89A1: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x89A3, 0xC9);
                    goto L89CF;
                }
                gen_span_known(2, 0x89A2, 0x2C);
            } else {
            if (gen_begin(0x89A1, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x89A2, 0x2C, CPU_POLL);
                gen_operand_fetch(0x89A3, 0xC9, CPU_LAST);
                goto L89CF;
            }
            gen_operand_fetch(0x89A2, 0x2C, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x89A3: {  // CMP
            if (gen_begin(0x89A3, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x89A4, 0xC0, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x89A5: {  // BCS
            if (gen_span_fits(3)) {
                if (c.c) {
                    gen_span_known(3, 0x89A7, 0xC9);
                    goto L89BF;
                }
                gen_span_known(2, 0x89A6, 0x18);
            } else {
            if (gen_begin(0x89A5, 0xB0)) return;
            if (c.c) {
                gen_operand_fetch(0x89A6, 0x18, CPU_POLL);
                gen_operand_fetch(0x89A7, 0xC9, CPU_LAST);
                goto L89BF;
            }
            gen_operand_fetch(0x89A6, 0x18, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x89A7: {  // CMP
            if (gen_begin(0x89A7, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x89A8, 0x80, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x89A9: {  // BCS
            if (gen_span_fits(3)) {
                if (c.c) {
                    gen_span_known(3, 0x89AB, 0x9D);
                    goto L89C7;
                }
                gen_span_known(2, 0x89AA, 0x1C);
            } else {
            if (gen_begin(0x89A9, 0xB0)) return;
            if (c.c) {
                gen_operand_fetch(0x89AA, 0x1C, CPU_POLL);
                gen_operand_fetch(0x89AB, 0x9D, CPU_LAST);
                goto L89C7;
            }
            gen_operand_fetch(0x89AA, 0x1C, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x89AB: {  // STA
            if (gen_begin(0x89AB, 0x9D)) return;
            gen_operand_fetch(0x89AC, 0x4A, 0);
            gen_operand_fetch(0x89AD, 0x03, 0);
            const u16 ea = static_cast<u16>(0x034A + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x89AE: {  // LDA
            if (gen_begin(0x89AE, 0xBD)) return;
            gen_operand_fetch(0x89AF, 0x45, 0);
            gen_operand_fetch(0x89B0, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0345 + c.x);
            if ((ea ^ 0x0345) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x89AE, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x89B1: {  // STA
            if (gen_begin(0x89B1, 0x9D)) return;
            gen_operand_fetch(0x89B2, 0x40, 0);
            gen_operand_fetch(0x89B3, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0340 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x89B4: {  // LDA
            if (gen_begin(0x89B4, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x89B5, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x89B6: {  // STA
            if (gen_begin(0x89B6, 0x9D)) return;
            gen_operand_fetch(0x89B7, 0x54, 0);
            gen_operand_fetch(0x89B8, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0354 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x89B9: {  // LDA
            if (gen_begin(0x89B9, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x89BA, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x89BB: {  // STA
            if (gen_begin(0x89BB, 0x9D)) return;
            gen_operand_fetch(0x89BC, 0x59, 0);
            gen_operand_fetch(0x89BD, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0359 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x89BE:
        L89BE: {  // RTS
            if (gen_begin(0x89BE, 0x60)) return;
            gen_operand_fetch(0x89BF, 0x29, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x89BF:
        L89BF: {  // AND
            if (gen_begin(0x89BF, 0x29)) return;
            const u8 m = gen_operand_fetch(0x89C0, 0x0F, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x89C1: {  // STA
            if (gen_begin(0x89C1, 0x9D)) return;
            gen_operand_fetch(0x89C2, 0x4F, 0);
            gen_operand_fetch(0x89C3, 0x03, 0);
            const u16 ea = static_cast<u16>(0x034F + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x89C4: {  // JMP
            if (gen_begin(0x89C4, 0x4C)) return;
            gen_operand_fetch(0x89C5, 0x9C, 0);
            gen_operand_fetch(0x89C6, 0x89, CPU_POLL | CPU_LAST);
            goto L899C;
        }
        case 0x89C7:
        L89C7: {  // AND
            if (gen_begin(0x89C7, 0x29)) return;
            const u8 m = gen_operand_fetch(0x89C8, 0x3F, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x89C9: {  // STA
            if (gen_begin(0x89C9, 0x9D)) return;
            gen_operand_fetch(0x89CA, 0x45, 0);
            gen_operand_fetch(0x89CB, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0345 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x89CC: {  // JMP
            if (gen_begin(0x89CC, 0x4C)) return;
            gen_operand_fetch(0x89CD, 0x9C, 0);
            gen_operand_fetch(0x89CE, 0x89, CPU_POLL | CPU_LAST);
            goto L899C;
        }
        case 0x89CF:
        L89CF: {  // JSR
            if (gen_begin(0x89CF, 0x20)) return;
            gen_operand_fetch(0x89D0, 0xE0, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x89, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xD1, 0);
            --c.s;
            gen_operand_fetch(0x89D1, 0x89, CPU_POLL | CPU_LAST);
            goto L89E0;
        }
        case 0x89D2: {  // PHA
            if (gen_begin(0x89D2, 0x48)) return;
            gen_operand_fetch(0x89D3, 0x20, 0);
            gen_ram_write(gen_stack(c.s), c.a, CPU_POLL | CPU_LAST);
            --c.s;
        }
        [[fallthrough]];
        case 0x89D3: {  // JSR
            if (gen_begin(0x89D3, 0x20)) return;
            gen_operand_fetch(0x89D4, 0xE0, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x89, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xD5, 0);
            --c.s;
            gen_operand_fetch(0x89D5, 0x89, CPU_POLL | CPU_LAST);
            goto L89E0;
        }
        case 0x89D6: {  // STA
            if (gen_begin(0x89D6, 0x9D)) return;
            gen_operand_fetch(0x89D7, 0x3B, 0);
            gen_operand_fetch(0x89D8, 0x03, 0);
            const u16 ea = static_cast<u16>(0x033B + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x89D9: {  // PLA
            if (gen_begin(0x89D9, 0x68)) return;
            gen_operand_fetch(0x89DA, 0x9D, 0);
            gen_ram_read(gen_stack(c.s), 0);
            ++c.s;
            const u8 v = gen_ram_read(gen_stack(c.s), CPU_POLL | CPU_LAST);
            c.a = v; gen_nz(v);
        }
        [[fallthrough]];
        case 0x89DA: {  // STA
            if (gen_begin(0x89DA, 0x9D)) return;
            gen_operand_fetch(0x89DB, 0x36, 0);
            gen_operand_fetch(0x89DC, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0336 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x89DD: {  // JMP
            if (gen_begin(0x89DD, 0x4C)) return;
            gen_operand_fetch(0x89DE, 0x9C, 0);
            gen_operand_fetch(0x89DF, 0x89, CPU_POLL | CPU_LAST);
            goto L899C;
        }
        case 0x89E0:
        L89E0: {  // LDA
            if (gen_begin(0x89E0, 0xBD)) return;
            gen_operand_fetch(0x89E1, 0x36, 0);
            gen_operand_fetch(0x89E2, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0336 + c.x);
            if ((ea ^ 0x0336) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x89E0, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x89E3: {  // STA
            if (gen_begin(0x89E3, 0x85)) return;
            gen_operand_fetch(0x89E4, 0x42, 0);
            const u16 ea = 0x0042;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x89E5: {  // LDA
            if (gen_begin(0x89E5, 0xBD)) return;
            gen_operand_fetch(0x89E6, 0x3B, 0);
            gen_operand_fetch(0x89E7, 0x03, 0);
            const u16 ea = static_cast<u16>(0x033B + c.x);
            if ((ea ^ 0x033B) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x89E5, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x89E8: {  // STA
            if (gen_begin(0x89E8, 0x85)) return;
            gen_operand_fetch(0x89E9, 0x43, 0);
            const u16 ea = 0x0043;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x89EA: {  // LDY
            if (gen_begin(0x89EA, 0xA0)) return;
            const u8 m = gen_operand_fetch(0x89EB, 0x00, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x89EC: {  // LDA
            if (gen_begin(0x89EC, 0xB1)) return;
            gen_operand_fetch(0x89ED, 0x42, 0);
            const u8 lo = gen_ram_read(0x0042, 0);
            const u8 hi = gen_ram_read(0x0043, 0);
            const u16 base = static_cast<u16>(lo | hi << 8);
            const u16 ea = static_cast<u16>(base + c.y);
            if ((base ^ ea) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook && ea <= 0x1FFF) m = gen_ram_hook(0x89EC, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x89EE: {  // INC
            if (gen_begin(0x89EE, 0xFE)) return;
            gen_operand_fetch(0x89EF, 0x36, 0);
            gen_operand_fetch(0x89F0, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0336 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_inc(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x89F1: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x89F3, 0xFE);
                    goto L89F6;
                }
                gen_span_known(2, 0x89F2, 0x03);
            } else {
            if (gen_begin(0x89F1, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x89F2, 0x03, CPU_POLL);
                gen_operand_fetch(0x89F3, 0xFE, CPU_LAST);
                goto L89F6;
            }
            gen_operand_fetch(0x89F2, 0x03, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x89F3: {  // INC
            if (gen_begin(0x89F3, 0xFE)) return;
            gen_operand_fetch(0x89F4, 0x3B, 0);
            gen_operand_fetch(0x89F5, 0x03, 0);
            const u16 ea = static_cast<u16>(0x033B + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_inc(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x89F6:
        L89F6: {  // RTS
            if (gen_begin(0x89F6, 0x60)) return;
            gen_operand_fetch(0x89F7, 0xBC, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x89F7:
        L89F7: {  // LDY
            if (gen_begin(0x89F7, 0xBC)) return;
            gen_operand_fetch(0x89F8, 0x4F, 0);
            gen_operand_fetch(0x89F9, 0x03, 0);
            const u16 ea = static_cast<u16>(0x034F + c.x);
            if ((ea ^ 0x034F) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x89F7, ea, m);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x89FA: {  // LDA
            if (gen_begin(0x89FA, 0xB9)) return;
            gen_operand_fetch(0x89FB, 0x55, 0);
            gen_operand_fetch(0x89FC, 0xC2, 0);
            const u16 ea = static_cast<u16>(0xC255 + c.y);
            if ((ea ^ 0xC255) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x89FD: {  // STA
            if (gen_begin(0x89FD, 0x85)) return;
            gen_operand_fetch(0x89FE, 0x42, 0);
            const u16 ea = 0x0042;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x89FF: {  // LDA
            if (gen_begin(0x89FF, 0xB9)) return;
            gen_operand_fetch(0x8A00, 0x59, 0);
            gen_operand_fetch(0x8A01, 0xC2, 0);
            const u16 ea = static_cast<u16>(0xC259 + c.y);
            if ((ea ^ 0xC259) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A02: {  // STA
            if (gen_begin(0x8A02, 0x85)) return;
            gen_operand_fetch(0x8A03, 0x43, 0);
            const u16 ea = 0x0043;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8A04: {  // LDY
            if (gen_begin(0x8A04, 0xBC)) return;
            gen_operand_fetch(0x8A05, 0x54, 0);
            gen_operand_fetch(0x8A06, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0354 + c.x);
            if ((ea ^ 0x0354) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8A04, ea, m);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A07: {  // LDA
            if (gen_begin(0x8A07, 0xB1)) return;
            gen_operand_fetch(0x8A08, 0x42, 0);
            const u8 lo = gen_ram_read(0x0042, 0);
            const u8 hi = gen_ram_read(0x0043, 0);
            const u16 base = static_cast<u16>(lo | hi << 8);
            const u16 ea = static_cast<u16>(base + c.y);
            if ((base ^ ea) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook && ea <= 0x1FFF) m = gen_ram_hook(0x8A07, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A09: {  // CMP
            if (gen_begin(0x8A09, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x8A0A, 0xFF, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8A0B: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8A0D, 0x88);
                    goto L8A11;
                }
                gen_span_known(2, 0x8A0C, 0x04);
            } else {
            if (gen_begin(0x8A0B, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8A0C, 0x04, CPU_POLL);
                gen_operand_fetch(0x8A0D, 0x88, CPU_LAST);
                goto L8A11;
            }
            gen_operand_fetch(0x8A0C, 0x04, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8A0D: {  // DEY
            if (gen_begin(0x8A0D, 0x88)) return;
            gen_operand_fetch(0x8A0E, 0xB1, CPU_POLL | CPU_LAST);
            --c.y; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x8A0E: {  // LDA
            if (gen_begin(0x8A0E, 0xB1)) return;
            gen_operand_fetch(0x8A0F, 0x42, 0);
            const u8 lo = gen_ram_read(0x0042, 0);
            const u8 hi = gen_ram_read(0x0043, 0);
            const u16 base = static_cast<u16>(lo | hi << 8);
            const u16 ea = static_cast<u16>(base + c.y);
            if ((base ^ ea) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook && ea <= 0x1FFF) m = gen_ram_hook(0x8A0E, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A10: {  // RTS
            if (gen_begin(0x8A10, 0x60)) return;
            gen_operand_fetch(0x8A11, 0xFE, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8A11:
        L8A11: {  // INC
            if (gen_begin(0x8A11, 0xFE)) return;
            gen_operand_fetch(0x8A12, 0x54, 0);
            gen_operand_fetch(0x8A13, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0354 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_inc(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8A14: {  // RTS
            if (gen_begin(0x8A14, 0x60)) return;
            gen_operand_fetch(0x8A15, 0x20, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8A15:
        L8A15: {  // JSR
            if (gen_begin(0x8A15, 0x20)) return;
            gen_operand_fetch(0x8A16, 0xF7, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x8A, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x17, 0);
            --c.s;
            gen_operand_fetch(0x8A17, 0x89, CPU_POLL | CPU_LAST);
            goto L89F7;
        }
        case 0x8A18: {  // LDY
            if (gen_begin(0x8A18, 0xBC)) return;
            gen_operand_fetch(0x8A19, 0x4A, 0);
            gen_operand_fetch(0x8A1A, 0x03, 0);
            const u16 ea = static_cast<u16>(0x034A + c.x);
            if ((ea ^ 0x034A) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8A18, ea, m);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A1B: {  // CPY
            if (gen_begin(0x8A1B, 0xC0)) return;
            const u8 m = gen_operand_fetch(0x8A1C, 0x48, CPU_POLL | CPU_LAST);
            gen_cmp(c.y, m);
        }
        [[fallthrough]];
        case 0x8A1D: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8A1F, 0xA9);
                    goto L8A21;
                }
                gen_span_known(2, 0x8A1E, 0x02);
            } else {
            if (gen_begin(0x8A1D, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8A1E, 0x02, CPU_POLL);
                gen_operand_fetch(0x8A1F, 0xA9, CPU_LAST);
                goto L8A21;
            }
            gen_operand_fetch(0x8A1E, 0x02, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8A1F: {  // LDA
            if (gen_begin(0x8A1F, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8A20, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A21:
        L8A21: {  // LDY
            if (gen_begin(0x8A21, 0xBC)) return;
            gen_operand_fetch(0x8A22, 0x4F, 0);
            gen_operand_fetch(0x8A23, 0x03, 0);
            const u16 ea = static_cast<u16>(0x034F + c.x);
            if ((ea ^ 0x034F) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8A21, ea, m);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A24: {  // ORA
            if (gen_begin(0x8A24, 0x19)) return;
            gen_operand_fetch(0x8A25, 0x51, 0);
            gen_operand_fetch(0x8A26, 0xC2, 0);
            const u16 ea = static_cast<u16>(0xC251 + c.y);
            if ((ea ^ 0xC251) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a |= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8A27: {  // ORA
            if (gen_begin(0x8A27, 0x09)) return;
            const u8 m = gen_operand_fetch(0x8A28, 0x30, CPU_POLL | CPU_LAST);
            c.a |= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8A29: {  // LDY
            if (gen_begin(0x8A29, 0xBC)) return;
            gen_operand_fetch(0x8A2A, 0xB9, 0);
            gen_operand_fetch(0x8A2B, 0x88, 0);
            const u16 ea = static_cast<u16>(0x88B9 + c.x);
            if ((ea ^ 0x88B9) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A2C: {  // STA
            if (gen_begin(0x8A2C, 0x99)) return;
            gen_operand_fetch(0x8A2D, 0x00, 0);
            gen_operand_fetch(0x8A2E, 0x40, 0);
            const u16 ea = static_cast<u16>(0x4000 + c.y);
            gen_read_cycle(static_cast<u16>(0x4000 | (ea & 0xFF)), 0);
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
            if (ea >= 0x4020) {
                c.pc = 0x8A2F;
                return;
            }
        }
        [[fallthrough]];
        case 0x8A2F: {  // LDY
            if (gen_begin(0x8A2F, 0xBC)) return;
            gen_operand_fetch(0x8A30, 0x4A, 0);
            gen_operand_fetch(0x8A31, 0x03, 0);
            const u16 ea = static_cast<u16>(0x034A + c.x);
            if ((ea ^ 0x034A) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8A2F, ea, m);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A32: {  // CPY
            if (gen_begin(0x8A32, 0xC0)) return;
            const u8 m = gen_operand_fetch(0x8A33, 0x48, CPU_POLL | CPU_LAST);
            gen_cmp(c.y, m);
        }
        [[fallthrough]];
        case 0x8A34: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8A36, 0xB9);
                    goto L8A4F;
                }
                gen_span_known(2, 0x8A35, 0x19);
            } else {
            if (gen_begin(0x8A34, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8A35, 0x19, CPU_POLL);
                gen_operand_fetch(0x8A36, 0xB9, CPU_LAST);
                goto L8A4F;
            }
            gen_operand_fetch(0x8A35, 0x19, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8A36: {  // LDA
            if (gen_begin(0x8A36, 0xB9)) return;
            gen_operand_fetch(0x8A37, 0xC1, 0);
            gen_operand_fetch(0x8A38, 0xC1, 0);
            const u16 ea = static_cast<u16>(0xC1C1 + c.y);
            if ((ea ^ 0xC1C1) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A39: {  // PHA
            if (gen_begin(0x8A39, 0x48)) return;
            gen_operand_fetch(0x8A3A, 0xB9, 0);
            gen_ram_write(gen_stack(c.s), c.a, CPU_POLL | CPU_LAST);
            --c.s;
        }
        [[fallthrough]];
        case 0x8A3A: {  // LDA
            if (gen_begin(0x8A3A, 0xB9)) return;
            gen_operand_fetch(0x8A3B, 0x09, 0);
            gen_operand_fetch(0x8A3C, 0xC2, 0);
            const u16 ea = static_cast<u16>(0xC209 + c.y);
            if ((ea ^ 0xC209) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A3D: {  // LDY
            if (gen_begin(0x8A3D, 0xBC)) return;
            gen_operand_fetch(0x8A3E, 0xB9, 0);
            gen_operand_fetch(0x8A3F, 0x88, 0);
            const u16 ea = static_cast<u16>(0x88B9 + c.x);
            if ((ea ^ 0x88B9) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A40: {  // CMP
            if (gen_begin(0x8A40, 0xDD)) return;
            gen_operand_fetch(0x8A41, 0x6F, 0);
            gen_operand_fetch(0x8A42, 0x03, 0);
            const u16 ea = static_cast<u16>(0x036F + c.x);
            if ((ea ^ 0x036F) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8A40, ea, m);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8A43: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8A45, 0x9D);
                    goto L8A4B;
                }
                gen_span_known(2, 0x8A44, 0x06);
            } else {
            if (gen_begin(0x8A43, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8A44, 0x06, CPU_POLL);
                gen_operand_fetch(0x8A45, 0x9D, CPU_LAST);
                goto L8A4B;
            }
            gen_operand_fetch(0x8A44, 0x06, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8A45: {  // STA
            if (gen_begin(0x8A45, 0x9D)) return;
            gen_operand_fetch(0x8A46, 0x6F, 0);
            gen_operand_fetch(0x8A47, 0x03, 0);
            const u16 ea = static_cast<u16>(0x036F + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8A48: {  // STA
            if (gen_begin(0x8A48, 0x99)) return;
            gen_operand_fetch(0x8A49, 0x03, 0);
            gen_operand_fetch(0x8A4A, 0x40, 0);
            const u16 ea = static_cast<u16>(0x4003 + c.y);
            gen_read_cycle(static_cast<u16>(0x4000 | (ea & 0xFF)), 0);
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
            if (ea >= 0x4020) {
                c.pc = 0x8A4B;
                return;
            }
        }
        [[fallthrough]];
        case 0x8A4B:
        L8A4B: {  // PLA
            if (gen_begin(0x8A4B, 0x68)) return;
            gen_operand_fetch(0x8A4C, 0x99, 0);
            gen_ram_read(gen_stack(c.s), 0);
            ++c.s;
            const u8 v = gen_ram_read(gen_stack(c.s), CPU_POLL | CPU_LAST);
            c.a = v; gen_nz(v);
        }
        [[fallthrough]];
        case 0x8A4C: {  // STA
            if (gen_begin(0x8A4C, 0x99)) return;
            gen_operand_fetch(0x8A4D, 0x02, 0);
            gen_operand_fetch(0x8A4E, 0x40, 0);
            const u16 ea = static_cast<u16>(0x4002 + c.y);
            gen_read_cycle(static_cast<u16>(0x4000 | (ea & 0xFF)), 0);
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
            if (ea >= 0x4020) {
                c.pc = 0x8A4F;
                return;
            }
        }
        [[fallthrough]];
        case 0x8A4F:
        L8A4F: {  // RTS
            if (gen_begin(0x8A4F, 0x60)) return;
            gen_operand_fetch(0x8A50, 0xAD, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8A50:
        L8A50: {  // LDA
            if (gen_begin(0x8A50, 0xAD)) return;
            gen_operand_fetch(0x8A51, 0x5B, 0);
            gen_operand_fetch(0x8A52, 0x03, 0);
            const u16 ea = 0x035B;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8A50, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A53: {  // ORA
            if (gen_begin(0x8A53, 0x0D)) return;
            gen_operand_fetch(0x8A54, 0x71, 0);
            gen_operand_fetch(0x8A55, 0x03, 0);
            const u16 ea = 0x0371;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8A53, ea, m);
            c.a |= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8A56: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8A58, 0xA9);
                    goto L8A75;
                }
                gen_span_known(2, 0x8A57, 0x1D);
            } else {
            if (gen_begin(0x8A56, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8A57, 0x1D, CPU_POLL);
                gen_operand_fetch(0x8A58, 0xA9, CPU_LAST);
                goto L8A75;
            }
            gen_operand_fetch(0x8A57, 0x1D, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8A58: {  // LDA
            if (gen_begin(0x8A58, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8A59, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A5A: {  // STA
            if (gen_begin(0x8A5A, 0x8D)) return;
            gen_operand_fetch(0x8A5B, 0x71, 0);
            gen_operand_fetch(0x8A5C, 0x03, 0);
            const u16 ea = 0x0371;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8A5D: {  // LDY
            if (gen_begin(0x8A5D, 0xAC)) return;
            gen_operand_fetch(0x8A5E, 0x4C, 0);
            gen_operand_fetch(0x8A5F, 0x03, 0);
            const u16 ea = 0x034C;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8A5D, ea, m);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A60: {  // CPY
            if (gen_begin(0x8A60, 0xC0)) return;
            const u8 m = gen_operand_fetch(0x8A61, 0x48, CPU_POLL | CPU_LAST);
            gen_cmp(c.y, m);
        }
        [[fallthrough]];
        case 0x8A62: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8A64, 0xA9);
                    goto L8A76;
                }
                gen_span_known(2, 0x8A63, 0x12);
            } else {
            if (gen_begin(0x8A62, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8A63, 0x12, CPU_POLL);
                gen_operand_fetch(0x8A64, 0xA9, CPU_LAST);
                goto L8A76;
            }
            gen_operand_fetch(0x8A63, 0x12, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8A64: {  // LDA
            if (gen_begin(0x8A64, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8A65, 0xFF, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A66: {  // STA
            if (gen_begin(0x8A66, 0x8D)) return;
            gen_operand_fetch(0x8A67, 0x08, 0);
            gen_operand_fetch(0x8A68, 0x40, 0);
            const u16 ea = 0x4008;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8A69: {  // LDA
            if (gen_begin(0x8A69, 0xB9)) return;
            gen_operand_fetch(0x8A6A, 0xC1, 0);
            gen_operand_fetch(0x8A6B, 0xC1, 0);
            const u16 ea = static_cast<u16>(0xC1C1 + c.y);
            if ((ea ^ 0xC1C1) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A6C: {  // STA
            if (gen_begin(0x8A6C, 0x8D)) return;
            gen_operand_fetch(0x8A6D, 0x0A, 0);
            gen_operand_fetch(0x8A6E, 0x40, 0);
            const u16 ea = 0x400A;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8A6F: {  // LDA
            if (gen_begin(0x8A6F, 0xB9)) return;
            gen_operand_fetch(0x8A70, 0x09, 0);
            gen_operand_fetch(0x8A71, 0xC2, 0);
            const u16 ea = static_cast<u16>(0xC209 + c.y);
            if ((ea ^ 0xC209) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A72: {  // STA
            if (gen_begin(0x8A72, 0x8D)) return;
            gen_operand_fetch(0x8A73, 0x0B, 0);
            gen_operand_fetch(0x8A74, 0x40, 0);
            const u16 ea = 0x400B;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8A75:
        L8A75: {  // RTS
            if (gen_begin(0x8A75, 0x60)) return;
            gen_operand_fetch(0x8A76, 0xA9, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8A76:
        L8A76: {  // LDA
            if (gen_begin(0x8A76, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8A77, 0x80, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A78: {  // STA
            if (gen_begin(0x8A78, 0x8D)) return;
            gen_operand_fetch(0x8A79, 0x08, 0);
            gen_operand_fetch(0x8A7A, 0x40, 0);
            const u16 ea = 0x4008;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8A7B: {  // STA
            if (gen_begin(0x8A7B, 0x8D)) return;
            gen_operand_fetch(0x8A7C, 0x0B, 0);
            gen_operand_fetch(0x8A7D, 0x40, 0);
            const u16 ea = 0x400B;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8A7E: {  // RTS
            if (gen_begin(0x8A7E, 0x60)) return;
            gen_operand_fetch(0x8A7F, 0xA2, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8A7F:
        L8A7F: {  // LDX
            if (gen_begin(0x8A7F, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8A80, 0x03, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A81: {  // LDA
            if (gen_begin(0x8A81, 0xAD)) return;
            gen_operand_fetch(0x8A82, 0x5C, 0);
            gen_operand_fetch(0x8A83, 0x03, 0);
            const u16 ea = 0x035C;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8A81, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A84: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8A86, 0xAC);
                    goto L8A9E;
                }
                gen_span_known(2, 0x8A85, 0x18);
            } else {
            if (gen_begin(0x8A84, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8A85, 0x18, CPU_POLL);
                gen_operand_fetch(0x8A86, 0xAC, CPU_LAST);
                goto L8A9E;
            }
            gen_operand_fetch(0x8A85, 0x18, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8A86: {  // LDY
            if (gen_begin(0x8A86, 0xAC)) return;
            gen_operand_fetch(0x8A87, 0x4D, 0);
            gen_operand_fetch(0x8A88, 0x03, 0);
            const u16 ea = 0x034D;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8A86, ea, m);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A89: {  // CPY
            if (gen_begin(0x8A89, 0xC0)) return;
            const u8 m = gen_operand_fetch(0x8A8A, 0x48, CPU_POLL | CPU_LAST);
            gen_cmp(c.y, m);
        }
        [[fallthrough]];
        case 0x8A8B: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8A8D, 0xB9);
                    goto L8A9E;
                }
                gen_span_known(2, 0x8A8C, 0x11);
            } else {
            if (gen_begin(0x8A8B, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8A8C, 0x11, CPU_POLL);
                gen_operand_fetch(0x8A8D, 0xB9, CPU_LAST);
                goto L8A9E;
            }
            gen_operand_fetch(0x8A8C, 0x11, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8A8D: {  // LDA
            if (gen_begin(0x8A8D, 0xB9)) return;
            gen_operand_fetch(0x8A8E, 0x8C, 0);
            gen_operand_fetch(0x8A8F, 0xC2, 0);
            const u16 ea = static_cast<u16>(0xC28C + c.y);
            if ((ea ^ 0xC28C) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A90: {  // STA
            if (gen_begin(0x8A90, 0x8D)) return;
            gen_operand_fetch(0x8A91, 0x52, 0);
            gen_operand_fetch(0x8A92, 0x03, 0);
            const u16 ea = 0x0352;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8A93: {  // LDA
            if (gen_begin(0x8A93, 0xB9)) return;
            gen_operand_fetch(0x8A94, 0x8E, 0);
            gen_operand_fetch(0x8A95, 0xC2, 0);
            const u16 ea = static_cast<u16>(0xC28E + c.y);
            if ((ea ^ 0xC28E) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A96: {  // STA
            if (gen_begin(0x8A96, 0x8D)) return;
            gen_operand_fetch(0x8A97, 0x0E, 0);
            gen_operand_fetch(0x8A98, 0x40, 0);
            const u16 ea = 0x400E;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8A99: {  // LDA
            if (gen_begin(0x8A99, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8A9A, 0x08, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8A9B: {  // STA
            if (gen_begin(0x8A9B, 0x8D)) return;
            gen_operand_fetch(0x8A9C, 0x0F, 0);
            gen_operand_fetch(0x8A9D, 0x40, 0);
            const u16 ea = 0x400F;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8A9E:
        L8A9E: {  // JSR
            if (gen_begin(0x8A9E, 0x20)) return;
            gen_operand_fetch(0x8A9F, 0xF7, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x8A, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xA0, 0);
            --c.s;
            gen_operand_fetch(0x8AA0, 0x89, CPU_POLL | CPU_LAST);
            goto L89F7;
        }
        case 0x8AA1: {  // LDY
            if (gen_begin(0x8AA1, 0xAC)) return;
            gen_operand_fetch(0x8AA2, 0x4D, 0);
            gen_operand_fetch(0x8AA3, 0x03, 0);
            const u16 ea = 0x034D;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8AA1, ea, m);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8AA4: {  // CPY
            if (gen_begin(0x8AA4, 0xC0)) return;
            const u8 m = gen_operand_fetch(0x8AA5, 0x48, CPU_POLL | CPU_LAST);
            gen_cmp(c.y, m);
        }
        [[fallthrough]];
        case 0x8AA6: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8AA8, 0xA9);
                    goto L8AAA;
                }
                gen_span_known(2, 0x8AA7, 0x02);
            } else {
            if (gen_begin(0x8AA6, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8AA7, 0x02, CPU_POLL);
                gen_operand_fetch(0x8AA8, 0xA9, CPU_LAST);
                goto L8AAA;
            }
            gen_operand_fetch(0x8AA7, 0x02, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8AA8: {  // LDA
            if (gen_begin(0x8AA8, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8AA9, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8AAA:
        L8AAA: {  // ORA
            if (gen_begin(0x8AAA, 0x09)) return;
            const u8 m = gen_operand_fetch(0x8AAB, 0x30, CPU_POLL | CPU_LAST);
            c.a |= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8AAC: {  // STA
            if (gen_begin(0x8AAC, 0x8D)) return;
            gen_operand_fetch(0x8AAD, 0x0C, 0);
            gen_operand_fetch(0x8AAE, 0x40, 0);
            const u16 ea = 0x400C;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8AAF: {  // RTS
            if (gen_begin(0x8AAF, 0x60)) return;
            gen_operand_fetch(0x8AB0, 0xAD, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8AB0:
        L8AB0: {  // LDA
            if (gen_begin(0x8AB0, 0xAD)) return;
            gen_operand_fetch(0x8AB1, 0x5D, 0);
            gen_operand_fetch(0x8AB2, 0x03, 0);
            const u16 ea = 0x035D;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8AB0, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8AB3: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8AB5, 0xAC);
                    goto L8AC4;
                }
                gen_span_known(2, 0x8AB4, 0x0F);
            } else {
            if (gen_begin(0x8AB3, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8AB4, 0x0F, CPU_POLL);
                gen_operand_fetch(0x8AB5, 0xAC, CPU_LAST);
                goto L8AC4;
            }
            gen_operand_fetch(0x8AB4, 0x0F, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8AB5: {  // LDY
            if (gen_begin(0x8AB5, 0xAC)) return;
            gen_operand_fetch(0x8AB6, 0x4E, 0);
            gen_operand_fetch(0x8AB7, 0x03, 0);
            const u16 ea = 0x034E;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8AB5, ea, m);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8AB8: {  // CPY
            if (gen_begin(0x8AB8, 0xC0)) return;
            const u8 m = gen_operand_fetch(0x8AB9, 0x48, CPU_POLL | CPU_LAST);
            gen_cmp(c.y, m);
        }
        [[fallthrough]];
        case 0x8ABA: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8ABC, 0xAD);
                    goto L8AC4;
                }
                gen_span_known(2, 0x8ABB, 0x08);
            } else {
            if (gen_begin(0x8ABA, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8ABB, 0x08, CPU_POLL);
                gen_operand_fetch(0x8ABC, 0xAD, CPU_LAST);
                goto L8AC4;
            }
            gen_operand_fetch(0x8ABB, 0x08, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8ABC: {  // LDA
            if (gen_begin(0x8ABC, 0xAD)) return;
            gen_operand_fetch(0x8ABD, 0x76, 0);
            gen_operand_fetch(0x8ABE, 0x03, 0);
            const u16 ea = 0x0376;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8ABC, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8ABF: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8AC1, 0x4C);
                    goto L8AC4;
                }
                gen_span_known(2, 0x8AC0, 0x03);
            } else {
            if (gen_begin(0x8ABF, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8AC0, 0x03, CPU_POLL);
                gen_operand_fetch(0x8AC1, 0x4C, CPU_LAST);
                goto L8AC4;
            }
            gen_operand_fetch(0x8AC0, 0x03, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8AC1: {  // JMP
            if (gen_begin(0x8AC1, 0x4C)) return;
            gen_operand_fetch(0x8AC2, 0xC5, 0);
            gen_operand_fetch(0x8AC3, 0x8A, CPU_POLL | CPU_LAST);
            goto L8AC5;
        }
        case 0x8AC4:
        L8AC4: {  // RTS
            if (gen_begin(0x8AC4, 0x60)) return;
            gen_operand_fetch(0x8AC5, 0xA9, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8AC5:
        L8AC5: {  // LDA
            if (gen_begin(0x8AC5, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8AC6, 0x0F, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8AC7: {  // STA
            if (gen_begin(0x8AC7, 0x8D)) return;
            gen_operand_fetch(0x8AC8, 0x15, 0);
            gen_operand_fetch(0x8AC9, 0x40, 0);
            const u16 ea = 0x4015;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8ACA: {  // LDA
            if (gen_begin(0x8ACA, 0xB9)) return;
            gen_operand_fetch(0x8ACB, 0x65, 0);
            gen_operand_fetch(0x8ACC, 0xC3, 0);
            const u16 ea = static_cast<u16>(0xC365 + c.y);
            if ((ea ^ 0xC365) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8ACD: {  // ORA
            if (gen_begin(0x8ACD, 0x09)) return;
            const u8 m = gen_operand_fetch(0x8ACE, 0x80, CPU_POLL | CPU_LAST);
            c.a |= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8ACF: {  // STA
            if (gen_begin(0x8ACF, 0x8D)) return;
            gen_operand_fetch(0x8AD0, 0x77, 0);
            gen_operand_fetch(0x8AD1, 0x03, 0);
            const u16 ea = 0x0377;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8AD2: {  // STA
            if (gen_begin(0x8AD2, 0x8D)) return;
            gen_operand_fetch(0x8AD3, 0x10, 0);
            gen_operand_fetch(0x8AD4, 0x40, 0);
            const u16 ea = 0x4010;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8AD5: {  // LDA
            if (gen_begin(0x8AD5, 0xB9)) return;
            gen_operand_fetch(0x8AD6, 0x61, 0);
            gen_operand_fetch(0x8AD7, 0xC3, 0);
            const u16 ea = static_cast<u16>(0xC361 + c.y);
            if ((ea ^ 0xC361) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8AD8: {  // STA
            if (gen_begin(0x8AD8, 0x8D)) return;
            gen_operand_fetch(0x8AD9, 0x12, 0);
            gen_operand_fetch(0x8ADA, 0x40, 0);
            const u16 ea = 0x4012;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8ADB: {  // LDA
            if (gen_begin(0x8ADB, 0xB9)) return;
            gen_operand_fetch(0x8ADC, 0x63, 0);
            gen_operand_fetch(0x8ADD, 0xC3, 0);
            const u16 ea = static_cast<u16>(0xC363 + c.y);
            if ((ea ^ 0xC363) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8ADE: {  // STA
            if (gen_begin(0x8ADE, 0x8D)) return;
            gen_operand_fetch(0x8ADF, 0x13, 0);
            gen_operand_fetch(0x8AE0, 0x40, 0);
            const u16 ea = 0x4013;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8AE1: {  // LDA
            if (gen_begin(0x8AE1, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8AE2, 0x1F, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8AE3: {  // STA
            if (gen_begin(0x8AE3, 0x8D)) return;
            gen_operand_fetch(0x8AE4, 0x15, 0);
            gen_operand_fetch(0x8AE5, 0x40, 0);
            const u16 ea = 0x4015;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8AE6: {  // RTS
            if (gen_begin(0x8AE6, 0x60)) return;
            gen_operand_fetch(0x8AE7, 0xA2, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8AE7:
        L8AE7: {  // LDX
            if (gen_begin(0x8AE7, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8AE8, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8AE9:
        L8AE9: {  // LDA
            if (gen_begin(0x8AE9, 0xBD)) return;
            gen_operand_fetch(0x8AEA, 0x5E, 0);
            gen_operand_fetch(0x8AEB, 0x03, 0);
            const u16 ea = static_cast<u16>(0x035E + c.x);
            if ((ea ^ 0x035E) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8AE9, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8AEC: {  // BEQ
            if (gen_begin(0x8AEC, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8AED, 0x46, CPU_POLL);
                gen_operand_fetch(0x8AEE, 0x38, 0);
                gen_operand_fetch(0x8A34, 0xF0, CPU_POLL_SET | CPU_LAST);
                goto L8B34;
            }
            gen_operand_fetch(0x8AED, 0x46, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8AEE: {  // SEC
            if (gen_begin(0x8AEE, 0x38)) return;
            gen_operand_fetch(0x8AEF, 0xE9, CPU_POLL | CPU_LAST);
            c.c = 1;
        }
        [[fallthrough]];
        case 0x8AEF: {  // SBC
            if (gen_begin(0x8AEF, 0xE9)) return;
            const u8 m = gen_operand_fetch(0x8AF0, 0x01, CPU_POLL | CPU_LAST);
            gen_sbc(m);
        }
        [[fallthrough]];
        case 0x8AF1: {  // TAY
            if (gen_begin(0x8AF1, 0xA8)) return;
            gen_operand_fetch(0x8AF2, 0xA9, CPU_POLL | CPU_LAST);
            c.y = c.a; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x8AF2: {  // LDA
            if (gen_begin(0x8AF2, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8AF3, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8AF4: {  // STA
            if (gen_begin(0x8AF4, 0x9D)) return;
            gen_operand_fetch(0x8AF5, 0x5E, 0);
            gen_operand_fetch(0x8AF6, 0x03, 0);
            const u16 ea = static_cast<u16>(0x035E + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8AF7: {  // LDA
            if (gen_begin(0x8AF7, 0xB9)) return;
            gen_operand_fetch(0x8AF8, 0x6D, 0);
            gen_operand_fetch(0x8AF9, 0xC3, 0);
            const u16 ea = static_cast<u16>(0xC36D + c.y);
            if ((ea ^ 0xC36D) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8AFA: {  // STA
            if (gen_begin(0x8AFA, 0x85)) return;
            gen_operand_fetch(0x8AFB, 0x42, 0);
            const u16 ea = 0x0042;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8AFC: {  // LDA
            if (gen_begin(0x8AFC, 0xB9)) return;
            gen_operand_fetch(0x8AFD, 0x73, 0);
            gen_operand_fetch(0x8AFE, 0xC3, 0);
            const u16 ea = static_cast<u16>(0xC373 + c.y);
            if ((ea ^ 0xC373) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8AFF: {  // STA
            if (gen_begin(0x8AFF, 0x85)) return;
            gen_operand_fetch(0x8B00, 0x43, 0);
            const u16 ea = 0x0043;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8B01: {  // CPX
            if (gen_begin(0x8B01, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x8B02, 0x04, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x8B03: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8B05, 0xA5);
                    goto L8B25;
                }
                gen_span_known(2, 0x8B04, 0x20);
            } else {
            if (gen_begin(0x8B03, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8B04, 0x20, CPU_POLL);
                gen_operand_fetch(0x8B05, 0xA5, CPU_LAST);
                goto L8B25;
            }
            gen_operand_fetch(0x8B04, 0x20, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8B05: {  // LDA
            if (gen_begin(0x8B05, 0xA5)) return;
            gen_operand_fetch(0x8B06, 0x42, 0);
            const u16 ea = 0x0042;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8B05, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B07: {  // STA
            if (gen_begin(0x8B07, 0x9D)) return;
            gen_operand_fetch(0x8B08, 0x63, 0);
            gen_operand_fetch(0x8B09, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0363 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8B0A: {  // LDA
            if (gen_begin(0x8B0A, 0xA5)) return;
            gen_operand_fetch(0x8B0B, 0x43, 0);
            const u16 ea = 0x0043;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8B0A, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B0C: {  // STA
            if (gen_begin(0x8B0C, 0x9D)) return;
            gen_operand_fetch(0x8B0D, 0x67, 0);
            gen_operand_fetch(0x8B0E, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0367 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8B0F: {  // JSR
            if (gen_begin(0x8B0F, 0x20)) return;
            gen_operand_fetch(0x8B10, 0x3A, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x8B, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x11, 0);
            --c.s;
            gen_operand_fetch(0x8B11, 0x8B, CPU_POLL | CPU_LAST);
            goto L8B3A;
        }
        case 0x8B12: {  // CPX
            if (gen_begin(0x8B12, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x8B13, 0x02, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x8B14: {  // BCS
            if (gen_span_fits(3)) {
                if (c.c) {
                    gen_span_known(3, 0x8B16, 0xBC);
                    goto L8B1C;
                }
                gen_span_known(2, 0x8B15, 0x06);
            } else {
            if (gen_begin(0x8B14, 0xB0)) return;
            if (c.c) {
                gen_operand_fetch(0x8B15, 0x06, CPU_POLL);
                gen_operand_fetch(0x8B16, 0xBC, CPU_LAST);
                goto L8B1C;
            }
            gen_operand_fetch(0x8B15, 0x06, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8B16: {  // LDY
            if (gen_begin(0x8B16, 0xBC)) return;
            gen_operand_fetch(0x8B17, 0xB9, 0);
            gen_operand_fetch(0x8B18, 0x88, 0);
            const u16 ea = static_cast<u16>(0x88B9 + c.x);
            if ((ea ^ 0x88B9) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B19: {  // STA
            if (gen_begin(0x8B19, 0x99)) return;
            gen_operand_fetch(0x8B1A, 0x01, 0);
            gen_operand_fetch(0x8B1B, 0x40, 0);
            const u16 ea = static_cast<u16>(0x4001 + c.y);
            gen_read_cycle(static_cast<u16>(0x4000 | (ea & 0xFF)), 0);
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
            if (ea >= 0x4020) {
                c.pc = 0x8B1C;
                return;
            }
        }
        [[fallthrough]];
        case 0x8B1C:
        L8B1C: {  // JSR
            if (gen_begin(0x8B1C, 0x20)) return;
            gen_operand_fetch(0x8B1D, 0x3A, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x8B, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x1E, 0);
            --c.s;
            gen_operand_fetch(0x8B1E, 0x8B, CPU_POLL | CPU_LAST);
            goto L8B3A;
        }
        case 0x8B1F: {  // STA
            if (gen_begin(0x8B1F, 0x9D)) return;
            gen_operand_fetch(0x8B20, 0x6B, 0);
            gen_operand_fetch(0x8B21, 0x03, 0);
            const u16 ea = static_cast<u16>(0x036B + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8B22: {  // JMP
            if (gen_begin(0x8B22, 0x4C)) return;
            gen_operand_fetch(0x8B23, 0x34, 0);
            gen_operand_fetch(0x8B24, 0x8B, CPU_POLL | CPU_LAST);
            goto L8B34;
        }
        case 0x8B25:
        L8B25: {  // LDY
            if (gen_begin(0x8B25, 0xA0)) return;
            const u8 m = gen_operand_fetch(0x8B26, 0x00, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B27: {  // LDA
            if (gen_begin(0x8B27, 0xB1)) return;
            gen_operand_fetch(0x8B28, 0x42, 0);
            const u8 lo = gen_ram_read(0x0042, 0);
            const u8 hi = gen_ram_read(0x0043, 0);
            const u16 base = static_cast<u16>(lo | hi << 8);
            const u16 ea = static_cast<u16>(base + c.y);
            if ((base ^ ea) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook && ea <= 0x1FFF) m = gen_ram_hook(0x8B27, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B29: {  // TAY
            if (gen_begin(0x8B29, 0xA8)) return;
            gen_operand_fetch(0x8B2A, 0xA9, CPU_POLL | CPU_LAST);
            c.y = c.a; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x8B2A: {  // LDA
            if (gen_begin(0x8B2A, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8B2B, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B2C: {  // STA
            if (gen_begin(0x8B2C, 0x8D)) return;
            gen_operand_fetch(0x8B2D, 0x76, 0);
            gen_operand_fetch(0x8B2E, 0x03, 0);
            const u16 ea = 0x0376;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8B2F: {  // JSR
            if (gen_begin(0x8B2F, 0x20)) return;
            gen_operand_fetch(0x8B30, 0xC5, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x8B, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x31, 0);
            --c.s;
            gen_operand_fetch(0x8B31, 0x8A, CPU_POLL | CPU_LAST);
            goto L8AC5;
        }
        case 0x8B32: {  // LDX
            if (gen_begin(0x8B32, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8B33, 0x04, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B34:
        L8B34: {  // INX
            if (gen_begin(0x8B34, 0xE8)) return;
            gen_operand_fetch(0x8B35, 0xE0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8B35: {  // CPX
            if (gen_begin(0x8B35, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x8B36, 0x05, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x8B37: {  // BNE
            if (gen_begin(0x8B37, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8B38, 0xB0, CPU_POLL);
                gen_operand_fetch(0x8B39, 0x60, 0);
                gen_operand_fetch(0x8BE9, 0xCA, CPU_POLL_SET | CPU_LAST);
                goto L8AE9;
            }
            gen_operand_fetch(0x8B38, 0xB0, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8B39: {  // RTS
            if (gen_begin(0x8B39, 0x60)) return;
            gen_operand_fetch(0x8B3A, 0xBD, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8B3A:
        L8B3A: {  // LDA
            if (gen_begin(0x8B3A, 0xBD)) return;
            gen_operand_fetch(0x8B3B, 0x63, 0);
            gen_operand_fetch(0x8B3C, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0363 + c.x);
            if ((ea ^ 0x0363) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8B3A, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B3D: {  // STA
            if (gen_begin(0x8B3D, 0x85)) return;
            gen_operand_fetch(0x8B3E, 0x42, 0);
            const u16 ea = 0x0042;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8B3F: {  // LDA
            if (gen_begin(0x8B3F, 0xBD)) return;
            gen_operand_fetch(0x8B40, 0x67, 0);
            gen_operand_fetch(0x8B41, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0367 + c.x);
            if ((ea ^ 0x0367) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8B3F, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B42: {  // STA
            if (gen_begin(0x8B42, 0x85)) return;
            gen_operand_fetch(0x8B43, 0x43, 0);
            const u16 ea = 0x0043;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8B44: {  // LDY
            if (gen_begin(0x8B44, 0xA0)) return;
            const u8 m = gen_operand_fetch(0x8B45, 0x00, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B46: {  // LDA
            if (gen_begin(0x8B46, 0xB1)) return;
            gen_operand_fetch(0x8B47, 0x42, 0);
            const u8 lo = gen_ram_read(0x0042, 0);
            const u8 hi = gen_ram_read(0x0043, 0);
            const u16 base = static_cast<u16>(lo | hi << 8);
            const u16 ea = static_cast<u16>(base + c.y);
            if ((base ^ ea) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook && ea <= 0x1FFF) m = gen_ram_hook(0x8B46, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B48: {  // INC
            if (gen_begin(0x8B48, 0xFE)) return;
            gen_operand_fetch(0x8B49, 0x63, 0);
            gen_operand_fetch(0x8B4A, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0363 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_inc(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8B4B: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8B4D, 0xFE);
                    goto L8B50;
                }
                gen_span_known(2, 0x8B4C, 0x03);
            } else {
            if (gen_begin(0x8B4B, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8B4C, 0x03, CPU_POLL);
                gen_operand_fetch(0x8B4D, 0xFE, CPU_LAST);
                goto L8B50;
            }
            gen_operand_fetch(0x8B4C, 0x03, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8B4D: {  // INC
            if (gen_begin(0x8B4D, 0xFE)) return;
            gen_operand_fetch(0x8B4E, 0x67, 0);
            gen_operand_fetch(0x8B4F, 0x03, 0);
            const u16 ea = static_cast<u16>(0x0367 + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_inc(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8B50:
        L8B50: {  // RTS
            if (gen_begin(0x8B50, 0x60)) return;
            gen_operand_fetch(0x8B51, 0x20, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8B51:
        L8B51: {  // JSR
            if (gen_begin(0x8B51, 0x20)) return;
            gen_operand_fetch(0x8B52, 0x3A, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x8B, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x53, 0);
            --c.s;
            gen_operand_fetch(0x8B53, 0x8B, CPU_POLL | CPU_LAST);
            goto L8B3A;
        }
        case 0x8B54: {  // LDY
            if (gen_begin(0x8B54, 0xBC)) return;
            gen_operand_fetch(0x8B55, 0xB9, 0);
            gen_operand_fetch(0x8B56, 0x88, 0);
            const u16 ea = static_cast<u16>(0x88B9 + c.x);
            if ((ea ^ 0x88B9) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B57: {  // STA
            if (gen_begin(0x8B57, 0x99)) return;
            gen_operand_fetch(0x8B58, 0x00, 0);
            gen_operand_fetch(0x8B59, 0x40, 0);
            const u16 ea = static_cast<u16>(0x4000 + c.y);
            gen_read_cycle(static_cast<u16>(0x4000 | (ea & 0xFF)), 0);
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
            if (ea >= 0x4020) {
                c.pc = 0x8B5A;
                return;
            }
        }
        [[fallthrough]];
        case 0x8B5A: {  // JSR
            if (gen_begin(0x8B5A, 0x20)) return;
            gen_operand_fetch(0x8B5B, 0x3A, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x8B, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x5C, 0);
            --c.s;
            gen_operand_fetch(0x8B5C, 0x8B, CPU_POLL | CPU_LAST);
            goto L8B3A;
        }
        case 0x8B5D: {  // PHA
            if (gen_begin(0x8B5D, 0x48)) return;
            gen_operand_fetch(0x8B5E, 0x20, 0);
            gen_ram_write(gen_stack(c.s), c.a, CPU_POLL | CPU_LAST);
            --c.s;
        }
        [[fallthrough]];
        case 0x8B5E: {  // JSR
            if (gen_begin(0x8B5E, 0x20)) return;
            gen_operand_fetch(0x8B5F, 0x3A, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x8B, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x60, 0);
            --c.s;
            gen_operand_fetch(0x8B60, 0x8B, CPU_POLL | CPU_LAST);
            goto L8B3A;
        }
        case 0x8B61: {  // CMP
            if (gen_begin(0x8B61, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x8B62, 0xFF, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8B63: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8B65, 0xA8);
                    goto L8B81;
                }
                gen_span_known(2, 0x8B64, 0x1C);
            } else {
            if (gen_begin(0x8B63, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8B64, 0x1C, CPU_POLL);
                gen_operand_fetch(0x8B65, 0xA8, CPU_LAST);
                goto L8B81;
            }
            gen_operand_fetch(0x8B64, 0x1C, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8B65: {  // TAY
            if (gen_begin(0x8B65, 0xA8)) return;
            gen_operand_fetch(0x8B66, 0x68, CPU_POLL | CPU_LAST);
            c.y = c.a; gen_nz(c.y);
        }
        [[fallthrough]];
        case 0x8B66: {  // PLA
            if (gen_begin(0x8B66, 0x68)) return;
            gen_operand_fetch(0x8B67, 0x48, 0);
            gen_ram_read(gen_stack(c.s), 0);
            ++c.s;
            const u8 v = gen_ram_read(gen_stack(c.s), CPU_POLL | CPU_LAST);
            c.a = v; gen_nz(v);
        }
        [[fallthrough]];
        case 0x8B67: {  // PHA
            if (gen_begin(0x8B67, 0x48)) return;
            gen_operand_fetch(0x8B68, 0x84, 0);
            gen_ram_write(gen_stack(c.s), c.a, CPU_POLL | CPU_LAST);
            --c.s;
        }
        [[fallthrough]];
        case 0x8B68: {  // STY
            if (gen_begin(0x8B68, 0x84)) return;
            gen_operand_fetch(0x8B69, 0x42, 0);
            const u16 ea = 0x0042;
            gen_ram_write(ea, c.y, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8B6A: {  // LDY
            if (gen_begin(0x8B6A, 0xBC)) return;
            gen_operand_fetch(0x8B6B, 0xB9, 0);
            gen_operand_fetch(0x8B6C, 0x88, 0);
            const u16 ea = static_cast<u16>(0x88B9 + c.x);
            if ((ea ^ 0x88B9) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B6D: {  // STA
            if (gen_begin(0x8B6D, 0x99)) return;
            gen_operand_fetch(0x8B6E, 0x02, 0);
            gen_operand_fetch(0x8B6F, 0x40, 0);
            const u16 ea = static_cast<u16>(0x4002 + c.y);
            gen_read_cycle(static_cast<u16>(0x4000 | (ea & 0xFF)), 0);
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
            if (ea >= 0x4020) {
                c.pc = 0x8B70;
                return;
            }
        }
        [[fallthrough]];
        case 0x8B70: {  // LDA
            if (gen_begin(0x8B70, 0xA5)) return;
            gen_operand_fetch(0x8B71, 0x42, 0);
            const u16 ea = 0x0042;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8B70, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B72: {  // CPX
            if (gen_begin(0x8B72, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x8B73, 0x02, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x8B74: {  // BCS
            if (gen_span_fits(3)) {
                if (c.c) {
                    gen_span_known(3, 0x8B76, 0xDD);
                    goto L8B7E;
                }
                gen_span_known(2, 0x8B75, 0x08);
            } else {
            if (gen_begin(0x8B74, 0xB0)) return;
            if (c.c) {
                gen_operand_fetch(0x8B75, 0x08, CPU_POLL);
                gen_operand_fetch(0x8B76, 0xDD, CPU_LAST);
                goto L8B7E;
            }
            gen_operand_fetch(0x8B75, 0x08, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8B76: {  // CMP
            if (gen_begin(0x8B76, 0xDD)) return;
            gen_operand_fetch(0x8B77, 0x6F, 0);
            gen_operand_fetch(0x8B78, 0x03, 0);
            const u16 ea = static_cast<u16>(0x036F + c.x);
            if ((ea ^ 0x036F) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8B76, ea, m);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8B79: {  // BEQ
            if (gen_span_fits(3)) {
                if (c.z) {
                    gen_span_known(3, 0x8B7B, 0x9D);
                    goto L8B81;
                }
                gen_span_known(2, 0x8B7A, 0x06);
            } else {
            if (gen_begin(0x8B79, 0xF0)) return;
            if (c.z) {
                gen_operand_fetch(0x8B7A, 0x06, CPU_POLL);
                gen_operand_fetch(0x8B7B, 0x9D, CPU_LAST);
                goto L8B81;
            }
            gen_operand_fetch(0x8B7A, 0x06, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8B7B: {  // STA
            if (gen_begin(0x8B7B, 0x9D)) return;
            gen_operand_fetch(0x8B7C, 0x6F, 0);
            gen_operand_fetch(0x8B7D, 0x03, 0);
            const u16 ea = static_cast<u16>(0x036F + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8B7E:
        L8B7E: {  // STA
            if (gen_begin(0x8B7E, 0x99)) return;
            gen_operand_fetch(0x8B7F, 0x03, 0);
            gen_operand_fetch(0x8B80, 0x40, 0);
            const u16 ea = static_cast<u16>(0x4003 + c.y);
            gen_read_cycle(static_cast<u16>(0x4000 | (ea & 0xFF)), 0);
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
            if (ea >= 0x4020) {
                c.pc = 0x8B81;
                return;
            }
        }
        [[fallthrough]];
        case 0x8B81:
        L8B81: {  // PLA
            if (gen_begin(0x8B81, 0x68)) return;
            gen_operand_fetch(0x8B82, 0xDE, 0);
            gen_ram_read(gen_stack(c.s), 0);
            ++c.s;
            const u8 v = gen_ram_read(gen_stack(c.s), CPU_POLL | CPU_LAST);
            c.a = v; gen_nz(v);
        }
        [[fallthrough]];
        case 0x8B82: {  // DEC
            if (gen_begin(0x8B82, 0xDE)) return;
            gen_operand_fetch(0x8B83, 0x6B, 0);
            gen_operand_fetch(0x8B84, 0x03, 0);
            const u16 ea = static_cast<u16>(0x036B + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_dec(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8B85: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8B87, 0xE0);
                    goto L8BA0;
                }
                gen_span_known(2, 0x8B86, 0x19);
            } else {
            if (gen_begin(0x8B85, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8B86, 0x19, CPU_POLL);
                gen_operand_fetch(0x8B87, 0xE0, CPU_LAST);
                goto L8BA0;
            }
            gen_operand_fetch(0x8B86, 0x19, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8B87: {  // CPX
            if (gen_begin(0x8B87, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x8B88, 0x02, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x8B89: {  // BCS
            if (gen_span_fits(3)) {
                if (c.c) {
                    gen_span_known(3, 0x8B8B, 0xA9);
                    goto L8B99;
                }
                gen_span_known(2, 0x8B8A, 0x0E);
            } else {
            if (gen_begin(0x8B89, 0xB0)) return;
            if (c.c) {
                gen_operand_fetch(0x8B8A, 0x0E, CPU_POLL);
                gen_operand_fetch(0x8B8B, 0xA9, CPU_LAST);
                goto L8B99;
            }
            gen_operand_fetch(0x8B8A, 0x0E, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8B8B: {  // LDA
            if (gen_begin(0x8B8B, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8B8C, 0x08, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B8D: {  // LDY
            if (gen_begin(0x8B8D, 0xBC)) return;
            gen_operand_fetch(0x8B8E, 0xB9, 0);
            gen_operand_fetch(0x8B8F, 0x88, 0);
            const u16 ea = static_cast<u16>(0x88B9 + c.x);
            if ((ea ^ 0x88B9) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.y = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B90: {  // STA
            if (gen_begin(0x8B90, 0x99)) return;
            gen_operand_fetch(0x8B91, 0x01, 0);
            gen_operand_fetch(0x8B92, 0x40, 0);
            const u16 ea = static_cast<u16>(0x4001 + c.y);
            gen_read_cycle(static_cast<u16>(0x4000 | (ea & 0xFF)), 0);
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
            if (ea >= 0x4020) {
                c.pc = 0x8B93;
                return;
            }
        }
        [[fallthrough]];
        case 0x8B93: {  // LDA
            if (gen_begin(0x8B93, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8B94, 0xFF, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B95: {  // STA
            if (gen_begin(0x8B95, 0x9D)) return;
            gen_operand_fetch(0x8B96, 0x6F, 0);
            gen_operand_fetch(0x8B97, 0x03, 0);
            const u16 ea = static_cast<u16>(0x036F + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8B98: {  // RTS
            if (gen_begin(0x8B98, 0x60)) return;
            gen_operand_fetch(0x8B99, 0xD0, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8B99:
        L8B99: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8B9B, 0xA9);
                    goto L8BA0;
                }
                gen_span_known(2, 0x8B9A, 0x05);
            } else {
            if (gen_begin(0x8B99, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8B9A, 0x05, CPU_POLL);
                gen_operand_fetch(0x8B9B, 0xA9, CPU_LAST);
                goto L8BA0;
            }
            gen_operand_fetch(0x8B9A, 0x05, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8B9B: {  // LDA
            if (gen_begin(0x8B9B, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8B9C, 0x01, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8B9D: {  // STA
            if (gen_begin(0x8B9D, 0x8D)) return;
            gen_operand_fetch(0x8B9E, 0x71, 0);
            gen_operand_fetch(0x8B9F, 0x03, 0);
            const u16 ea = 0x0371;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8BA0:
        L8BA0: {  // RTS
            if (gen_begin(0x8BA0, 0x60)) return;
            gen_operand_fetch(0x8BA1, 0x48, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8BA1: {  // PHA
            if (gen_begin(0x8BA1, 0x48)) return;
            gen_operand_fetch(0x8BA2, 0xAD, 0);
            gen_ram_write(gen_stack(c.s), c.a, CPU_POLL | CPU_LAST);
            --c.s;
        }
        [[fallthrough]];
        case 0x8BA2: {  // LDA
            if (gen_begin(0x8BA2, 0xAD)) return;
            gen_operand_fetch(0x8BA3, 0x15, 0);
            gen_operand_fetch(0x8BA4, 0x40, 0);
            const u16 ea = 0x4015;
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8BA5: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x8BA7, 0xAD);
                    goto L8BB7;
                }
                gen_span_known(2, 0x8BA6, 0x10);
            } else {
            if (gen_begin(0x8BA5, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x8BA6, 0x10, CPU_POLL);
                gen_operand_fetch(0x8BA7, 0xAD, CPU_LAST);
                goto L8BB7;
            }
            gen_operand_fetch(0x8BA6, 0x10, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8BA7: {  // LDA
            if (gen_begin(0x8BA7, 0xAD)) return;
            gen_operand_fetch(0x8BA8, 0x77, 0);
            gen_operand_fetch(0x8BA9, 0x03, 0);
            const u16 ea = 0x0377;
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8BA7, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8BAA: {  // AND
            if (gen_begin(0x8BAA, 0x29)) return;
            const u8 m = gen_operand_fetch(0x8BAB, 0x0F, CPU_POLL | CPU_LAST);
            c.a &= m; gen_nz(c.a);
        }
        [[fallthrough]];
        case 0x8BAC: {  // STA
            if (gen_begin(0x8BAC, 0x8D)) return;
            gen_operand_fetch(0x8BAD, 0x10, 0);
            gen_operand_fetch(0x8BAE, 0x40, 0);
            const u16 ea = 0x4010;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8BAF: {  // LDA
            if (gen_begin(0x8BAF, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8BB0, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8BB1: {  // STA
            if (gen_begin(0x8BB1, 0x8D)) return;
            gen_operand_fetch(0x8BB2, 0x76, 0);
            gen_operand_fetch(0x8BB3, 0x03, 0);
            const u16 ea = 0x0376;
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8BB4: {  // INC
            if (gen_begin(0x8BB4, 0xEE)) return;
            gen_operand_fetch(0x8BB5, 0x78, 0);
            gen_operand_fetch(0x8BB6, 0x03, 0);
            const u16 ea = 0x0378;
            const u8 m = gen_ram_read(ea, 0);
            gen_ram_write(ea, m, 0);
            const u8 r = gen_inc(m);
            gen_ram_write(ea, r, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8BB7:
        L8BB7: {  // PLA
            if (gen_begin(0x8BB7, 0x68)) return;
            gen_operand_fetch(0x8BB8, 0x40, 0);
            gen_ram_read(gen_stack(c.s), 0);
            ++c.s;
            const u8 v = gen_ram_read(gen_stack(c.s), CPU_POLL | CPU_LAST);
            c.a = v; gen_nz(v);
        }
        [[fallthrough]];
        case 0x8BB8: {  // RTI
            if (gen_begin(0x8BB8, 0x40)) return;
            gen_operand_fetch(0x8BB9, 0xA2, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_unpack_p(gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0));
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 3)), CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 3);
            c.pc = static_cast<u16>(lo | hi << 8);
            return;
        }
        case 0x8BB9: {  // LDX
            if (gen_begin(0x8BB9, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8BBA, 0x07, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8BBB:
        L8BBB: {  // LDA
            if (gen_begin(0x8BBB, 0xBD)) return;
            gen_operand_fetch(0x8BBC, 0x00, 0);
            gen_operand_fetch(0x8BBD, 0x60, 0);
            const u16 ea = static_cast<u16>(0x6000 + c.x);
            if ((ea ^ 0x6000) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8BBE: {  // CMP
            if (gen_begin(0x8BBE, 0xDD)) return;
            gen_operand_fetch(0x8BBF, 0xCD, 0);
            gen_operand_fetch(0x8BC0, 0x8D, 0);
            const u16 ea = static_cast<u16>(0x8DCD + c.x);
            if ((ea ^ 0x8DCD) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8BC1: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8BC3, 0xCA);
                    goto L8BDE;
                }
                gen_span_known(2, 0x8BC2, 0x1B);
            } else {
            if (gen_begin(0x8BC1, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8BC2, 0x1B, CPU_POLL);
                gen_operand_fetch(0x8BC3, 0xCA, CPU_LAST);
                goto L8BDE;
            }
            gen_operand_fetch(0x8BC2, 0x1B, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8BC3: {  // DEX
            if (gen_begin(0x8BC3, 0xCA)) return;
            gen_operand_fetch(0x8BC4, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8BC4: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x8BC6, 0x20);
                    goto L8BBB;
                }
                gen_span_known(2, 0x8BC5, 0xF5);
            } else {
            if (gen_begin(0x8BC4, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x8BC5, 0xF5, CPU_POLL);
                gen_operand_fetch(0x8BC6, 0x20, CPU_LAST);
                goto L8BBB;
            }
            gen_operand_fetch(0x8BC5, 0xF5, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8BC6: {  // JSR
            if (gen_begin(0x8BC6, 0x20)) return;
            gen_operand_fetch(0x8BC7, 0x1F, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x8B, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0xC8, 0);
            --c.s;
            gen_operand_fetch(0x8BC8, 0x8C, CPU_POLL | CPU_LAST);
            c.pc = 0x8C1F;
            return;
        }
        case 0x8BC9: {  // CMP
            if (gen_begin(0x8BC9, 0xCD)) return;
            gen_operand_fetch(0x8BCA, 0x0F, 0);
            gen_operand_fetch(0x8BCB, 0x60, 0);
            const u16 ea = 0x600F;
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8BCC: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8BCE, 0xA2);
                    goto L8BDE;
                }
                gen_span_known(2, 0x8BCD, 0x10);
            } else {
            if (gen_begin(0x8BCC, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8BCD, 0x10, CPU_POLL);
                gen_operand_fetch(0x8BCE, 0xA2, CPU_LAST);
                goto L8BDE;
            }
            gen_operand_fetch(0x8BCD, 0x10, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8BCE: {  // LDX
            if (gen_begin(0x8BCE, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8BCF, 0x04, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8BD0:
        L8BD0: {  // LDA
            if (gen_begin(0x8BD0, 0xBD)) return;
            gen_operand_fetch(0x8BD1, 0x08, 0);
            gen_operand_fetch(0x8BD2, 0x60, 0);
            const u16 ea = static_cast<u16>(0x6008 + c.x);
            if ((ea ^ 0x6008) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8BD3: {  // CMP
            if (gen_begin(0x8BD3, 0xC9)) return;
            const u8 m = gen_operand_fetch(0x8BD4, 0x0A, CPU_POLL | CPU_LAST);
            gen_cmp(c.a, m);
        }
        [[fallthrough]];
        case 0x8BD5: {  // BCS
            if (gen_span_fits(3)) {
                if (c.c) {
                    gen_span_known(3, 0x8BD7, 0x9D);
                    goto L8BDE;
                }
                gen_span_known(2, 0x8BD6, 0x07);
            } else {
            if (gen_begin(0x8BD5, 0xB0)) return;
            if (c.c) {
                gen_operand_fetch(0x8BD6, 0x07, CPU_POLL);
                gen_operand_fetch(0x8BD7, 0x9D, CPU_LAST);
                goto L8BDE;
            }
            gen_operand_fetch(0x8BD6, 0x07, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8BD7: {  // STA
            if (gen_begin(0x8BD7, 0x9D)) return;
            gen_operand_fetch(0x8BD8, 0x1F, 0);
            gen_operand_fetch(0x8BD9, 0x03, 0);
            const u16 ea = static_cast<u16>(0x031F + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8BDA: {  // DEX
            if (gen_begin(0x8BDA, 0xCA)) return;
            gen_operand_fetch(0x8BDB, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8BDB: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x8BDD, 0x60);
                    goto L8BD0;
                }
                gen_span_known(2, 0x8BDC, 0xF3);
            } else {
            if (gen_begin(0x8BDB, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x8BDC, 0xF3, CPU_POLL);
                gen_operand_fetch(0x8BDD, 0x60, CPU_LAST);
                goto L8BD0;
            }
            gen_operand_fetch(0x8BDC, 0xF3, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8BDD: {  // RTS
            if (gen_begin(0x8BDD, 0x60)) return;
            gen_operand_fetch(0x8BDE, 0xA2, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8BDE:
        L8BDE: {  // LDX
            if (gen_begin(0x8BDE, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8BDF, 0x04, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8BE0:
        L8BE0: {  // LDA
            if (gen_begin(0x8BE0, 0xBD)) return;
            gen_operand_fetch(0x8BE1, 0xD5, 0);
            gen_operand_fetch(0x8BE2, 0x8D, 0);
            const u16 ea = static_cast<u16>(0x8DD5 + c.x);
            if ((ea ^ 0x8DD5) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8BE3: {  // STA
            if (gen_begin(0x8BE3, 0x9D)) return;
            gen_operand_fetch(0x8BE4, 0x08, 0);
            gen_operand_fetch(0x8BE5, 0x60, 0);
            const u16 ea = static_cast<u16>(0x6008 + c.x);
            gen_read_cycle(static_cast<u16>(0x6000 | (ea & 0xFF)), 0);
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
            c.pc = 0x8BE6;
            return;
        }
        case 0x8BE6: {  // STA
            if (gen_begin(0x8BE6, 0x9D)) return;
            gen_operand_fetch(0x8BE7, 0x1F, 0);
            gen_operand_fetch(0x8BE8, 0x03, 0);
            const u16 ea = static_cast<u16>(0x031F + c.x);
            gen_ram_read(static_cast<u16>(0x0300 | (ea & 0xFF)), 0);
            gen_ram_write(ea, c.a, CPU_POLL | CPU_LAST);
        }
        [[fallthrough]];
        case 0x8BE9: {  // DEX
            if (gen_begin(0x8BE9, 0xCA)) return;
            gen_operand_fetch(0x8BEA, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8BEA: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x8BEC, 0xA9);
                    goto L8BE0;
                }
                gen_span_known(2, 0x8BEB, 0xF4);
            } else {
            if (gen_begin(0x8BEA, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x8BEB, 0xF4, CPU_POLL);
                gen_operand_fetch(0x8BEC, 0xA9, CPU_LAST);
                goto L8BE0;
            }
            gen_operand_fetch(0x8BEB, 0xF4, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8BEC: {  // LDA
            if (gen_begin(0x8BEC, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8BED, 0x00, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8BEE: {  // STA
            if (gen_begin(0x8BEE, 0x8D)) return;
            gen_operand_fetch(0x8BEF, 0x0D, 0);
            gen_operand_fetch(0x8BF0, 0x60, 0);
            const u16 ea = 0x600D;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
            c.pc = 0x8BF1;
            return;
        }
        case 0x8BF1: {  // STA
            if (gen_begin(0x8BF1, 0x8D)) return;
            gen_operand_fetch(0x8BF2, 0x0E, 0);
            gen_operand_fetch(0x8BF3, 0x60, 0);
            const u16 ea = 0x600E;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
            c.pc = 0x8BF4;
            return;
        }
        case 0x8BF4: {  // LDX
            if (gen_begin(0x8BF4, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8BF5, 0x07, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8BF6:
        L8BF6: {  // LDA
            if (gen_begin(0x8BF6, 0xBD)) return;
            gen_operand_fetch(0x8BF7, 0xCD, 0);
            gen_operand_fetch(0x8BF8, 0x8D, 0);
            const u16 ea = static_cast<u16>(0x8DCD + c.x);
            if ((ea ^ 0x8DCD) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8BF9: {  // STA
            if (gen_begin(0x8BF9, 0x9D)) return;
            gen_operand_fetch(0x8BFA, 0x00, 0);
            gen_operand_fetch(0x8BFB, 0x60, 0);
            const u16 ea = static_cast<u16>(0x6000 + c.x);
            gen_read_cycle(static_cast<u16>(0x6000 | (ea & 0xFF)), 0);
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
            c.pc = 0x8BFC;
            return;
        }
        case 0x8BFC: {  // DEX
            if (gen_begin(0x8BFC, 0xCA)) return;
            gen_operand_fetch(0x8BFD, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8BFD: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x8BFF, 0x4C);
                    goto L8BF6;
                }
                gen_span_known(2, 0x8BFE, 0xF7);
            } else {
            if (gen_begin(0x8BFD, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x8BFE, 0xF7, CPU_POLL);
                gen_operand_fetch(0x8BFF, 0x4C, CPU_LAST);
                goto L8BF6;
            }
            gen_operand_fetch(0x8BFE, 0xF7, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8BFF: {  // JMP
            if (gen_begin(0x8BFF, 0x4C)) return;
            gen_operand_fetch(0x8C00, 0x18, 0);
            gen_operand_fetch(0x8C01, 0x8C, CPU_POLL | CPU_LAST);
            c.pc = 0x8C18;
            return;
        }
        default:
            return;
    }
}

void block_p00_c0_w3() {
    CpuState& c = cyc_cpu;
    switch (c.pc) {
        case 0x8C02: {  // LDX
            if (gen_begin(0x8C02, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8C03, 0x04, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8C04:
        L8C04: {  // LDA
            if (gen_begin(0x8C04, 0xBD)) return;
            gen_operand_fetch(0x8C05, 0x1F, 0);
            gen_operand_fetch(0x8C06, 0x03, 0);
            const u16 ea = static_cast<u16>(0x031F + c.x);
            if ((ea ^ 0x031F) & 0xFF00) gen_ram_read(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_ram_read(ea, CPU_POLL | CPU_LAST);
            if (cyc_ram_read_hook) m = gen_ram_hook(0x8C04, ea, m);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8C07: {  // STA
            if (gen_begin(0x8C07, 0x9D)) return;
            gen_operand_fetch(0x8C08, 0x08, 0);
            gen_operand_fetch(0x8C09, 0x60, 0);
            const u16 ea = static_cast<u16>(0x6008 + c.x);
            gen_read_cycle(static_cast<u16>(0x6000 | (ea & 0xFF)), 0);
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
            c.pc = 0x8C0A;
            return;
        }
        case 0x8C0A: {  // DEX
            if (gen_begin(0x8C0A, 0xCA)) return;
            gen_operand_fetch(0x8C0B, 0x10, CPU_POLL | CPU_LAST);
            --c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8C0B: {  // BPL
            if (gen_span_fits(3)) {
                if (!c.n) {
                    gen_span_known(3, 0x8C0D, 0x4C);
                    goto L8C04;
                }
                gen_span_known(2, 0x8C0C, 0xF7);
            } else {
            if (gen_begin(0x8C0B, 0x10)) return;
            if (!c.n) {
                gen_operand_fetch(0x8C0C, 0xF7, CPU_POLL);
                gen_operand_fetch(0x8C0D, 0x4C, CPU_LAST);
                goto L8C04;
            }
            gen_operand_fetch(0x8C0C, 0xF7, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8C0D: {  // JMP
            if (gen_begin(0x8C0D, 0x4C)) return;
            gen_operand_fetch(0x8C0E, 0x18, 0);
            gen_operand_fetch(0x8C0F, 0x8C, CPU_POLL | CPU_LAST);
            goto L8C18;
        }
        case 0x8C10: {  // INC
            if (gen_begin(0x8C10, 0xEE)) return;
            gen_operand_fetch(0x8C11, 0x0D, 0);
            gen_operand_fetch(0x8C12, 0x60, 0);
            const u16 ea = 0x600D;
            const u8 m = gen_read_cycle(ea, 0);
            gen_write_cycle(ea, m, 0);
            const u8 r = gen_inc(m);
            gen_write_cycle(ea, r, CPU_POLL | CPU_LAST);
            c.pc = 0x8C13;
            return;
        }
        case 0x8C13: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8C15, 0xEE);
                    goto L8C18;
                }
                gen_span_known(2, 0x8C14, 0x03);
            } else {
            if (gen_begin(0x8C13, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8C14, 0x03, CPU_POLL);
                gen_operand_fetch(0x8C15, 0xEE, CPU_LAST);
                goto L8C18;
            }
            gen_operand_fetch(0x8C14, 0x03, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8C15: {  // INC
            if (gen_begin(0x8C15, 0xEE)) return;
            gen_operand_fetch(0x8C16, 0x0E, 0);
            gen_operand_fetch(0x8C17, 0x60, 0);
            const u16 ea = 0x600E;
            const u8 m = gen_read_cycle(ea, 0);
            gen_write_cycle(ea, m, 0);
            const u8 r = gen_inc(m);
            gen_write_cycle(ea, r, CPU_POLL | CPU_LAST);
            c.pc = 0x8C18;
            return;
        }
        case 0x8C18:
        L8C18: {  // JSR
            if (gen_begin(0x8C18, 0x20)) return;
            gen_operand_fetch(0x8C19, 0x1F, 0);
            gen_ram_read(gen_stack(c.s), 0);
            gen_ram_write(gen_stack(c.s), 0x8C, 0);
            --c.s;
            gen_ram_write(gen_stack(c.s), 0x1A, 0);
            --c.s;
            gen_operand_fetch(0x8C1A, 0x8C, CPU_POLL | CPU_LAST);
            goto L8C1F;
        }
        case 0x8C1B: {  // STA
            if (gen_begin(0x8C1B, 0x8D)) return;
            gen_operand_fetch(0x8C1C, 0x0F, 0);
            gen_operand_fetch(0x8C1D, 0x60, 0);
            const u16 ea = 0x600F;
            gen_write_cycle(ea, c.a, CPU_POLL | CPU_LAST);
            c.pc = 0x8C1E;
            return;
        }
        case 0x8C1E: {  // RTS
            if (gen_begin(0x8C1E, 0x60)) return;
            gen_operand_fetch(0x8C1F, 0xA9, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        case 0x8C1F:
        L8C1F: {  // LDA
            if (gen_begin(0x8C1F, 0xA9)) return;
            const u8 m = gen_operand_fetch(0x8C20, 0xA5, CPU_POLL | CPU_LAST);
            c.a = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8C21: {  // LDX
            if (gen_begin(0x8C21, 0xA2)) return;
            const u8 m = gen_operand_fetch(0x8C22, 0x00, CPU_POLL | CPU_LAST);
            c.x = m; gen_nz(m);
        }
        [[fallthrough]];
        case 0x8C23:
        L8C23: {  // CLC
            if (gen_begin(0x8C23, 0x18)) return;
            gen_operand_fetch(0x8C24, 0x7D, CPU_POLL | CPU_LAST);
            c.c = 0;
        }
        [[fallthrough]];
        case 0x8C24: {  // ADC
            if (gen_begin(0x8C24, 0x7D)) return;
            gen_operand_fetch(0x8C25, 0x08, 0);
            gen_operand_fetch(0x8C26, 0x60, 0);
            const u16 ea = static_cast<u16>(0x6008 + c.x);
            if ((ea ^ 0x6008) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);
            u8 m = gen_read_cycle(ea, CPU_POLL | CPU_LAST);
            gen_adc(m);
        }
        [[fallthrough]];
        case 0x8C27: {  // INX
            if (gen_begin(0x8C27, 0xE8)) return;
            gen_operand_fetch(0x8C28, 0xE0, CPU_POLL | CPU_LAST);
            ++c.x; gen_nz(c.x);
        }
        [[fallthrough]];
        case 0x8C28: {  // CPX
            if (gen_begin(0x8C28, 0xE0)) return;
            const u8 m = gen_operand_fetch(0x8C29, 0x07, CPU_POLL | CPU_LAST);
            gen_cmp(c.x, m);
        }
        [[fallthrough]];
        case 0x8C2A: {  // BNE
            if (gen_span_fits(3)) {
                if (!c.z) {
                    gen_span_known(3, 0x8C2C, 0x60);
                    goto L8C23;
                }
                gen_span_known(2, 0x8C2B, 0xF7);
            } else {
            if (gen_begin(0x8C2A, 0xD0)) return;
            if (!c.z) {
                gen_operand_fetch(0x8C2B, 0xF7, CPU_POLL);
                gen_operand_fetch(0x8C2C, 0x60, CPU_LAST);
                goto L8C23;
            }
            gen_operand_fetch(0x8C2B, 0xF7, CPU_POLL | CPU_LAST);
            }
        }
        [[fallthrough]];
        case 0x8C2C: {  // RTS
            if (gen_begin(0x8C2C, 0x60)) return;
            gen_operand_fetch(0x8C2D, 0x21, 0);
            gen_ram_read(gen_stack(c.s), 0);
            const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);
            const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);
            const u16 pulled = static_cast<u16>(lo | hi << 8);
            gen_read_cycle(pulled, CPU_POLL | CPU_LAST);
            c.s = static_cast<u8>(c.s + 2);
            c.pc = static_cast<u16>(pulled + 1);
            if (cyc_rts_hook) cyc_rts_hook();
            return;
        }
        default:
            return;
    }
}

const u8 entries_p00_c0[512] = {
    0x97, 0x4E, 0x92, 0xA4, 0x4A, 0x92, 0x64, 0x65, 0x29, 0xA9, 0x4A, 0x2A, 0xA9, 0xAA, 0xAA, 0xAC,
    0x4A, 0x92, 0xCA, 0xAF, 0x52, 0x2A, 0x95, 0x4A, 0x55, 0x55, 0x29, 0x25, 0x95, 0x54, 0x7F, 0xA5,
    0x6D, 0xA5, 0x6D, 0x29, 0x65, 0xA5, 0x94, 0x92, 0x55, 0x96, 0x52, 0xCA, 0x2A, 0xA5, 0x94, 0x55,
    0x4A, 0x65, 0x29, 0x95, 0xB5, 0x92, 0x52, 0x4A, 0x56, 0x29, 0xCB, 0x56, 0x4A, 0xC9, 0x2A, 0xA5,
    0xB2, 0x52, 0xAA, 0xA4, 0xAA, 0x29, 0x25, 0x6B, 0x55, 0xBD, 0x2A, 0x2B, 0xAD, 0x65, 0xF5, 0xA9,
    0xAA, 0xAA, 0xAA, 0xAA, 0x6F, 0x2F, 0xA5, 0xD7, 0x24, 0x09, 0xD4, 0xAA, 0xAC, 0x52, 0x92, 0xAC,
    0x34, 0xAB, 0x6A, 0x69, 0xB2, 0x56, 0x95, 0xA4, 0xCA, 0x54, 0xAB, 0xAC, 0x52, 0x93, 0x94, 0x24,
    0x49, 0x55, 0xAD, 0x52, 0x55, 0xA9, 0x2A, 0x55, 0xB5, 0x6A, 0x55, 0x55, 0x55, 0x55, 0xAA, 0xB2,
    0xAA, 0xAC, 0xAC, 0xAA, 0x4A, 0x2A, 0x55, 0x55, 0x56, 0x96, 0x4A, 0x96, 0x4A, 0xA5, 0xA4, 0xF5,
    0x54, 0x59, 0x4A, 0x56, 0xB6, 0xAA, 0x5A, 0x55, 0x55, 0x2B, 0x95, 0xAA, 0x6A, 0x55, 0x55, 0x55,
    0x55, 0x52, 0x55, 0x55, 0xAD, 0xAA, 0xAA, 0x6A, 0x55, 0x55, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA,
    0xAA, 0xDA, 0xAA, 0xAA, 0xED, 0xAA, 0x54, 0xAB, 0xAA, 0xB4, 0xD2, 0x2A, 0xAD, 0x52, 0x4A, 0xAB,
    0x94, 0xAC, 0xA4, 0x6C, 0xA5, 0x55, 0x5A, 0xA5, 0xA4, 0xA5, 0x94, 0x95, 0x94, 0x2D, 0x65, 0xAB,
    0x6C, 0x55, 0xAE, 0x94, 0xB7, 0xAA, 0x52, 0xB6, 0xDA, 0xAA, 0x52, 0x2A, 0x55, 0x55, 0x95, 0xD6,
    0x56, 0x55, 0x55, 0x69, 0xAD, 0x7C, 0xA5, 0x94, 0x52, 0x49, 0x52, 0x55, 0x55, 0x55, 0x59, 0x4A,
    0x55, 0x79, 0x53, 0x59, 0x28, 0xBD, 0x4A, 0x59, 0x55, 0xB6, 0xAA, 0xAA, 0xAA, 0xDE, 0x5A, 0x95,
    0x56, 0xB5, 0xDE, 0xAA, 0xAE, 0xEA, 0xAB, 0xBE, 0x75, 0x55, 0xD6, 0xAB, 0x94, 0x52, 0xBE, 0x55,
    0xD5, 0x54, 0xD7, 0xAA, 0x00, 0xB5, 0x5A, 0xA1, 0x94, 0xA4, 0xA4, 0x94, 0x92, 0x92, 0xA4, 0x94,
    0xB2, 0x25, 0x99, 0xCC, 0x49, 0x26, 0xA5, 0xCA, 0x92, 0x34, 0x65, 0x95, 0x52, 0x4A, 0x52, 0x4A,
    0x92, 0x94, 0x94, 0x94, 0xAA, 0x4A, 0x52, 0xCA, 0x92, 0x92, 0x4C, 0x26, 0x29, 0x55, 0xCA, 0xA4,
    0x94, 0x6A, 0x33, 0xA9, 0x92, 0x92, 0x54, 0x26, 0x29, 0x99, 0x49, 0x25, 0x55, 0x92, 0x64, 0xC9,
    0x52, 0x2A, 0x49, 0x4A, 0x52, 0x95, 0x29, 0x95, 0xB2, 0xA4, 0x24, 0x49, 0xCA, 0xD2, 0x96, 0x94,
    0xAA, 0x94, 0x54, 0x92, 0xA4, 0x96, 0xB4, 0xA6, 0x54, 0x29, 0x93, 0x64, 0xEA, 0x25, 0x55, 0x4A,
    0xA6, 0x2A, 0x29, 0x2B, 0xA7, 0x94, 0x92, 0x4B, 0x5A, 0x52, 0xA9, 0x6C, 0x49, 0x56, 0x52, 0xB2,
    0x94, 0x2C, 0x29, 0xC9, 0x9A, 0x15, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
const NativeBlock blocks_p00_c0[4] = {block_p00_c0_w0, block_p00_c0_w1, block_p00_c0_w2, block_p00_c0_w3};

const NativeRow native_table[NATIVE_TABLE_ROWS] = {
    {entries_p00_c0, blocks_p00_c0},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
};

const u8 native_code_bitmap[NATIVE_CODE_BITMAP_BYTES] = {
    0x97, 0x4E, 0x92, 0xA4, 0x4A, 0x92, 0x64, 0x65, 0x29, 0xA9, 0x4A, 0x2A, 0xA9, 0xAA, 0xAA, 0xAC,
    0x4A, 0x92, 0xCA, 0xAF, 0x52, 0x2A, 0x95, 0x4A, 0x55, 0x55, 0x29, 0x25, 0x95, 0x54, 0x7F, 0xA5,
    0x6D, 0xA5, 0x6D, 0x29, 0x65, 0xA5, 0x94, 0x92, 0x55, 0x96, 0x52, 0xCA, 0x2A, 0xA5, 0x94, 0x55,
    0x4A, 0x65, 0x29, 0x95, 0xB5, 0x92, 0x52, 0x4A, 0x56, 0x29, 0xCB, 0x56, 0x4A, 0xC9, 0x2A, 0xA5,
    0xB2, 0x52, 0xAA, 0xA4, 0xAA, 0x29, 0x25, 0x6B, 0x55, 0xBD, 0x2A, 0x2B, 0xAD, 0x65, 0xF5, 0xA9,
    0xAA, 0xAA, 0xAA, 0xAA, 0x6F, 0x2F, 0xA5, 0xD7, 0x24, 0x09, 0xD4, 0xAA, 0xAC, 0x52, 0x92, 0xAC,
    0x34, 0xAB, 0x6A, 0x69, 0xB2, 0x56, 0x95, 0xA4, 0xCA, 0x54, 0xAB, 0xAC, 0x52, 0x93, 0x94, 0x24,
    0x49, 0x55, 0xAD, 0x52, 0x55, 0xA9, 0x2A, 0x55, 0xB5, 0x6A, 0x55, 0x55, 0x55, 0x55, 0xAA, 0xB2,
    0xAA, 0xAC, 0xAC, 0xAA, 0x4A, 0x2A, 0x55, 0x55, 0x56, 0x96, 0x4A, 0x96, 0x4A, 0xA5, 0xA4, 0xF5,
    0x54, 0x59, 0x4A, 0x56, 0xB6, 0xAA, 0x5A, 0x55, 0x55, 0x2B, 0x95, 0xAA, 0x6A, 0x55, 0x55, 0x55,
    0x55, 0x52, 0x55, 0x55, 0xAD, 0xAA, 0xAA, 0x6A, 0x55, 0x55, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA,
    0xAA, 0xDA, 0xAA, 0xAA, 0xED, 0xAA, 0x54, 0xAB, 0xAA, 0xB4, 0xD2, 0x2A, 0xAD, 0x52, 0x4A, 0xAB,
    0x94, 0xAC, 0xA4, 0x6C, 0xA5, 0x55, 0x5A, 0xA5, 0xA4, 0xA5, 0x94, 0x95, 0x94, 0x2D, 0x65, 0xAB,
    0x6C, 0x55, 0xAE, 0x94, 0xB7, 0xAA, 0x52, 0xB6, 0xDA, 0xAA, 0x52, 0x2A, 0x55, 0x55, 0x95, 0xD6,
    0x56, 0x55, 0x55, 0x69, 0xAD, 0x7C, 0xA5, 0x94, 0x52, 0x49, 0x52, 0x55, 0x55, 0x55, 0x59, 0x4A,
    0x55, 0x79, 0x53, 0x59, 0x28, 0xBD, 0x4A, 0x59, 0x55, 0xB6, 0xAA, 0xAA, 0xAA, 0xDE, 0x5A, 0x95,
    0x56, 0xB5, 0xDE, 0xAA, 0xAE, 0xEA, 0xAB, 0xBE, 0x75, 0x55, 0xD6, 0xAB, 0x94, 0x52, 0xBE, 0x55,
    0xD5, 0x54, 0xD7, 0xAA, 0x00, 0xB5, 0x5A, 0xA1, 0x94, 0xA4, 0xA4, 0x94, 0x92, 0x92, 0xA4, 0x94,
    0xB2, 0x25, 0x99, 0xCC, 0x49, 0x26, 0xA5, 0xCA, 0x92, 0x34, 0x65, 0x95, 0x52, 0x4A, 0x52, 0x4A,
    0x92, 0x94, 0x94, 0x94, 0xAA, 0x4A, 0x52, 0xCA, 0x92, 0x92, 0x4C, 0x26, 0x29, 0x55, 0xCA, 0xA4,
    0x94, 0x6A, 0x33, 0xA9, 0x92, 0x92, 0x54, 0x26, 0x29, 0x99, 0x49, 0x25, 0x55, 0x92, 0x64, 0xC9,
    0x52, 0x2A, 0x49, 0x4A, 0x52, 0x95, 0x29, 0x95, 0xB2, 0xA4, 0x24, 0x49, 0xCA, 0xD2, 0x96, 0x94,
    0xAA, 0x94, 0x54, 0x92, 0xA4, 0x96, 0xB4, 0xA6, 0x54, 0x29, 0x93, 0x64, 0xEA, 0x25, 0x55, 0x4A,
    0xA6, 0x2A, 0x29, 0x2B, 0xA7, 0x94, 0x92, 0x4B, 0x5A, 0x52, 0xA9, 0x6C, 0x49, 0x56, 0x52, 0xB2,
    0x94, 0x2C, 0x29, 0xC9, 0x9A, 0x15,
};

const NativePageCross native_page_cross[NATIVE_PAGE_CROSS_ROWS] = {
};

const GeneratedProgramInfo info = {{0, nullptr}, 0, nullptr, 0x4199910Du, 0, 0, 0x16A26D25u};

}  // namespace

extern const GeneratedProgram kestrova_game_program;
const GeneratedProgram kestrova_game_program = {&info, native_table, native_code_bitmap, native_page_cross, "game", "Kestrova"};
