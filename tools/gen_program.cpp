// The translator behind kestrova-gen. A static walk from the vectors and the
// given entries decodes the program page by page; every official instruction
// becomes straight-line calls of the helper kinds in core/native_gen.h, so each
// bus cycle, dummy access and poll point is the interpreter's. Anything it
// cannot translate gets no entry bit and stays with the interpreter.
#include "tools/gen_program.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "cart/cart.h"
#include "core/loader.h"
#include "core/machine.h"
#include "core/native.h"
#include "host/identity.h"

namespace {

enum Mode { IMP, ACC, IMM, ZP, ZPX, ZPY, ABS, ABX, ABY, IZX, IZY, IND, REL };
enum Kind { K_NONE, K_READ, K_STORE, K_RMW, K_IMPLIED, K_PUSH, K_PULL, K_JSR, K_RTS, K_RTI, K_JMP, K_BRK, K_BRANCH };

struct Op {
    Kind kind = K_NONE;
    Mode mode = IMP;
    const char* name = "";
    const char* effect = "";  // reads: uses m; implied: whole statement; stores: the value; rmw: the helper
};

int mode_length(Mode m) {
    // clang-format off
    switch (m) {
        case IMP: case ACC: return 1;
        case ABS: case ABX: case ABY: case IND: return 3;
        default: return 2;
        // clang-format on
    }
}

struct OpTable {
    Op ops[256];
    void set(int code, Kind k, Mode m, const char* name, const char* effect) { ops[code] = {k, m, name, effect}; }
    // clang-format off
    OpTable() {
        // The eight-mode ALU group.
        struct { int base; Kind k; const char* name; const char* effect; } alu[] = {
            {0x00, K_READ, "ORA", "c.a |= m; gen_nz(c.a);"}, {0x20, K_READ, "AND", "c.a &= m; gen_nz(c.a);"},
            {0x40, K_READ, "EOR", "c.a ^= m; gen_nz(c.a);"}, {0x60, K_READ, "ADC", "gen_adc(m);"},
            {0x80, K_STORE, "STA", "c.a"},                     {0xA0, K_READ, "LDA", "c.a = m; gen_nz(m);"},
            {0xC0, K_READ, "CMP", "gen_cmp(c.a, m);"},        {0xE0, K_READ, "SBC", "gen_sbc(m);"},
        };
        const std::pair<int, Mode> alu_modes[] = {{0x01, IZX}, {0x05, ZP}, {0x09, IMM}, {0x0D, ABS},
                                                  {0x11, IZY}, {0x15, ZPX}, {0x19, ABY}, {0x1D, ABX}};
        for (const auto& g : alu)
            for (const auto& [off, mode] : alu_modes)
                if (!(g.k == K_STORE && mode == IMM)) set(g.base + off, g.k, mode, g.name, g.effect);
        struct { int base; const char* name; const char* helper; } shifts[] = {
            {0x00, "ASL", "gen_asl"}, {0x20, "ROL", "gen_rol"}, {0x40, "LSR", "gen_lsr"}, {0x60, "ROR", "gen_ror"}};
        for (const auto& g : shifts) {
            set(g.base + 0x0A, K_IMPLIED, ACC, g.name, nullptr);
            set(g.base + 0x06, K_RMW, ZP, g.name, g.helper);
            set(g.base + 0x16, K_RMW, ZPX, g.name, g.helper);
            set(g.base + 0x0E, K_RMW, ABS, g.name, g.helper);
            set(g.base + 0x1E, K_RMW, ABX, g.name, g.helper);
        }
        ops[0x0A].effect = "c.a = gen_asl(c.a);";
        ops[0x2A].effect = "c.a = gen_rol(c.a);";
        ops[0x4A].effect = "c.a = gen_lsr(c.a);";
        ops[0x6A].effect = "c.a = gen_ror(c.a);";
        for (auto [base, name, helper] : {std::tuple{0xC0, "DEC", "gen_dec"}, std::tuple{0xE0, "INC", "gen_inc"}}) {
            set(base + 0x06, K_RMW, ZP, name, helper);
            set(base + 0x16, K_RMW, ZPX, name, helper);
            set(base + 0x0E, K_RMW, ABS, name, helper);
            set(base + 0x1E, K_RMW, ABX, name, helper);
        }
        set(0x86, K_STORE, ZP, "STX", "c.x");
        set(0x96, K_STORE, ZPY, "STX", "c.x");
        set(0x8E, K_STORE, ABS, "STX", "c.x");
        set(0x84, K_STORE, ZP, "STY", "c.y");
        set(0x94, K_STORE, ZPX, "STY", "c.y");
        set(0x8C, K_STORE, ABS, "STY", "c.y");
        const char* ldx = "c.x = m; gen_nz(m);";
        const char* ldy = "c.y = m; gen_nz(m);";
        set(0xA2, K_READ, IMM, "LDX", ldx);
        set(0xA6, K_READ, ZP, "LDX", ldx);
        set(0xB6, K_READ, ZPY, "LDX", ldx);
        set(0xAE, K_READ, ABS, "LDX", ldx);
        set(0xBE, K_READ, ABY, "LDX", ldx);
        set(0xA0, K_READ, IMM, "LDY", ldy);
        set(0xA4, K_READ, ZP, "LDY", ldy);
        set(0xB4, K_READ, ZPX, "LDY", ldy);
        set(0xAC, K_READ, ABS, "LDY", ldy);
        set(0xBC, K_READ, ABX, "LDY", ldy);
        for (auto [base, name, effect] : {std::tuple{0xC0, "CPY", "gen_cmp(c.y, m);"},
                                          std::tuple{0xE0, "CPX", "gen_cmp(c.x, m);"}}) {
            set(base + 0x00, K_READ, IMM, name, effect);
            set(base + 0x04, K_READ, ZP, name, effect);
            set(base + 0x0C, K_READ, ABS, name, effect);
        }
        set(0x24, K_READ, ZP, "BIT", "gen_bit(m);");
        set(0x2C, K_READ, ABS, "BIT", "gen_bit(m);");
        struct { int code; const char* name; const char* effect; } implied[] = {
            {0x18, "CLC", "c.c = 0;"}, {0x38, "SEC", "c.c = 1;"}, {0x58, "CLI", "c.i = 0;"},
            {0x78, "SEI", "c.i = 1;"}, {0xB8, "CLV", "c.v = 0;"}, {0xD8, "CLD", "c.d = 0;"},
            {0xF8, "SED", "c.d = 1;"}, {0x88, "DEY", "--c.y; gen_nz(c.y);"}, {0xC8, "INY", "++c.y; gen_nz(c.y);"},
            {0xCA, "DEX", "--c.x; gen_nz(c.x);"}, {0xE8, "INX", "++c.x; gen_nz(c.x);"},
            {0x8A, "TXA", "c.a = c.x; gen_nz(c.a);"}, {0x98, "TYA", "c.a = c.y; gen_nz(c.a);"},
            {0xA8, "TAY", "c.y = c.a; gen_nz(c.y);"}, {0xAA, "TAX", "c.x = c.a; gen_nz(c.x);"},
            {0xBA, "TSX", "c.x = c.s; gen_nz(c.x);"}, {0x9A, "TXS", "c.s = c.x;"}, {0xEA, "NOP", ""},
        };
        for (const auto& i : implied) set(i.code, K_IMPLIED, IMP, i.name, i.effect);
        set(0x48, K_PUSH, IMP, "PHA", "c.a");
        set(0x08, K_PUSH, IMP, "PHP", "gen_pack_p()");
        set(0x68, K_PULL, IMP, "PLA", "c.a = v; gen_nz(v);");
        set(0x28, K_PULL, IMP, "PLP", "gen_unpack_p(v);");
        set(0x20, K_JSR, ABS, "JSR", "");
        set(0x60, K_RTS, IMP, "RTS", "");
        set(0x40, K_RTI, IMP, "RTI", "");
        set(0x4C, K_JMP, ABS, "JMP", "");
        set(0x6C, K_JMP, IND, "JMP", "");
        set(0x00, K_BRK, IMP, "BRK", "");
        struct { int code; const char* name; const char* cond; } branches[] = {
            {0x10, "BPL", "!c.n"}, {0x30, "BMI", "c.n"}, {0x50, "BVC", "!c.v"}, {0x70, "BVS", "c.v"},
            {0x90, "BCC", "!c.c"}, {0xB0, "BCS", "c.c"}, {0xD0, "BNE", "!c.z"}, {0xF0, "BEQ", "c.z"},
        };
        for (const auto& b : branches) set(b.code, K_BRANCH, REL, b.name, b.cond);
    }
    // clang-format on
};

const OpTable& op_table() {
    static const OpTable table;
    return table;
}

// How many bytes from the opcode on the instruction fetches as known program
// bytes (operands and the dummy reads of code bytes).
int known_span(const Op& op) {
    // clang-format off
    switch (op.kind) {
        case K_BRK: return 1;
        case K_BRANCH: return 3;
        case K_IMPLIED: case K_PUSH: case K_PULL: case K_RTS: case K_RTI: return 2;
        default: return mode_length(op.mode);
        // clang-format on
    }
}

struct Insn {
    u32 page;
    u16 addr;
    u8 bytes[3];
    u8 opcode;
    bool crosses;  // fetches known bytes from the next CPU page
};

using Key = std::pair<u32, u16>;  // (PRG page, address)

std::string hex4(u32 v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%04X", v);
    return b;
}

std::string hex2(u32 v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%02X", v);
    return b;
}

class Generator {
public:
    Generator(const u8* prg, u32 prg_size) : prg_(prg), prg_size_(prg_size), pages_(prg_size / 4096) {}

    // Known program byte at CPU address x, seen from an instruction of `page` at a.
    bool known(u32 page, u16 a, int x, u8* out) const {
        if (x < 0x8000 || x > 0xFFFF) return false;
        i64 off = static_cast<i64>(page) * 4096 + (a & 0xFFF) + (x - a);
        if (off < 0 || off >= prg_size_) return false;
        *out = prg_[off];
        return true;
    }

    u8 byte_at(const Insn& in, int x) const {
        u8 v = 0;
        known(in.page, in.addr, x, &v);
        return v;
    }

    void walk(std::vector<Key> work) {
        const OpTable& t = op_table();
        while (!work.empty()) {
            Key k = work.back();
            work.pop_back();
            if (k.first >= pages_ || k.first > 31 || k.second < 0x8000) continue;
            if (insns_.count(k) || rejected_.count(k)) continue;
            Insn in{};
            in.page = k.first;
            in.addr = k.second;
            if (!known(in.page, in.addr, in.addr, &in.opcode)) {
                rejected_.insert(k);
                continue;
            }
            const Op& op = t.ops[in.opcode];
            int span = op.kind == K_NONE ? 0 : known_span(op);
            bool ok = op.kind != K_NONE;
            for (int i = 1; ok && i < span; ++i) ok = known(in.page, in.addr, in.addr + i, &in.bytes[i]);
            if (!ok) {
                rejected_.insert(k);
                continue;
            }
            in.bytes[0] = in.opcode;
            in.crosses = (in.addr & 0xFFF) + span > 0x1000;
            insns_[k] = in;
            for (Key s : successors(in, op)) work.push_back(s);
        }
    }

    // The page a target is expected in: the instruction's own page within its CPU
    // page, the next PRG page for the page that follows it, else the page mapped
    // there at power-on.
    bool target_key(const Insn& in, u32 target, Key* out) const {
        if (target < 0x8000 || target > 0xFFFF) return false;
        u32 cpu = (target >> 12) & 7, own = (in.addr >> 12) & 7;
        if (cpu == own) {
            *out = {in.page, static_cast<u16>(target)};
        } else if (cpu == own + 1 &&
                   target == static_cast<u32>(in.addr + mode_length(op_table().ops[in.opcode].mode))) {
            *out = {in.page + 1, static_cast<u16>(target)};
        } else {
            i32 slot = cyc_cart.prg_off[cpu];
            if (slot & (CART_SLOT_UNMAPPED | CART_SLOT_RAM)) return false;
            *out = {static_cast<u32>(slot) >> 12, static_cast<u16>(target)};
        }
        return true;
    }

    std::vector<Key> successors(const Insn& in, const Op& op) const {
        std::vector<u32> targets;
        u32 next = in.addr + mode_length(op.mode);
        // clang-format off
        switch (op.kind) {
            case K_JMP:
                if (op.mode == ABS) targets.push_back(in.bytes[1] | in.bytes[2] << 8);
                break;
            case K_JSR:
                targets.push_back(in.bytes[1] | in.bytes[2] << 8);
                targets.push_back(next);
                break;
            case K_BRANCH:
                targets.push_back(next);
                targets.push_back(static_cast<u16>(next + static_cast<i8>(in.bytes[1])));
                break;
            case K_BRK:
                targets.push_back(in.addr + 2u);
                break;
            case K_RTS: case K_RTI:
                break;
            default:
                targets.push_back(next);
            // clang-format on
        }
        std::vector<Key> out;
        for (u32 t : targets) {
            Key k;
            if (target_key(in, t, &k)) out.push_back(k);
        }
        return out;
    }

    std::map<Key, Insn> insns_;
    std::set<Key> rejected_;

    std::string emit(const GenOptions& opt, u32 prg_hash, u32 cart_constant);

private:
    struct Block {
        u32 page;
        u32 cpu;
        u32 window;
        std::vector<const Insn*> insns;  // address order
        std::set<u16> gotos;
    };

    const Insn* in_block(const Block& b, u32 target) const {
        if (target < 0x8000 || target > 0xFFFF) return nullptr;
        if (((target >> 12) & 7) != b.cpu || ((target & 0xFFF) >> 10) != b.window) return nullptr;
        auto it = insns_.find({b.page, static_cast<u16>(target)});
        if (it == insns_.end() || it->second.crosses) return nullptr;
        return &it->second;
    }

    // Writes one instruction's case body; true when it falls through into the next case.
    bool emit_insn(std::ostringstream& s, const Block& b, size_t index) const;
    // Control moves to `target` at the end of an instruction.
    void emit_continue(std::ostringstream& s, const Block& b, size_t index, u32 target, const char* indent,
                       bool* fell) const;

    const u8* prg_;
    i64 prg_size_;
    u32 pages_;
    std::vector<Block> blocks_;
};

enum AddrClass { AC_RAM, AC_OTHER };

void Generator::emit_continue(std::ostringstream& s, const Block& b, size_t index, u32 target, const char* indent,
                              bool* fell) const {
    const Insn* t = in_block(b, target);
    if (t && index + 1 < b.insns.size() && b.insns[index + 1] == t && fell) {
        *fell = true;
        return;
    }
    if (t) {
        s << indent << "goto L" << std::hex << std::uppercase << target << std::dec << ";\n";
        return;
    }
    s << indent << "c.pc = " << hex4(target & 0xFFFF) << ";\n" << indent << "return;\n";
}

bool Generator::emit_insn(std::ostringstream& s, const Block& b, size_t index) const {
    const Insn& in = *b.insns[index];
    const Op& op = op_table().ops[in.opcode];
    const u16 A = in.addr;
    const std::string a = hex4(A);
    const int len = mode_length(op.mode);
    const u32 next = A + len;
    auto fetch = [&](int k, const char* flags) {
        return "gen_operand_fetch(" + hex4(A + k) + ", " + hex2(byte_at(in, A + k)) + ", " + flags + ")";
    };
    const char* I = "            ";
    bool fell = false;

    // A branch within its page is made only of known program bytes: when its
    // taken form fits the open span it runs as one step of the span's count.
    const u16 nx = static_cast<u16>(A + 2);
    const u16 target = static_cast<u16>(nx + static_cast<i8>(in.bytes[1]));
    const bool span_branch = op.kind == K_BRANCH && ((nx ^ target) & 0xFF00) == 0;
    if (span_branch) {
        const std::string inner = std::string(I) + "        ";
        s << I << "if (gen_span_fits(3)) {\n"
          << I << "    if (" << op.effect << ") {\n"
          << I << "        gen_span_known(3, " << hex4(nx) << ", " << hex2(byte_at(in, nx)) << ");\n";
        emit_continue(s, b, index, target, inner.c_str(), nullptr);
        s << I << "    }\n"
          << I << "    gen_span_known(2, " << hex4(A + 1) << ", " << hex2(byte_at(in, A + 1)) << ");\n"
          << I << "} else {\n";
    }
    s << I << "if (gen_begin(" << a << ", " << hex2(in.opcode) << ")) return;\n";

    const u16 b1 = in.bytes[1];
    const u16 abs = static_cast<u16>(in.bytes[1] | in.bytes[2] << 8);
    // Emits the addressing cycles before the data access and defines `ea`; the
    // class says whether the data access is known to be internal RAM.
    auto address = [&](bool write_like) -> AddrClass {
        // clang-format off
        switch (op.mode) {
            case ZP:
                s << I << fetch(1, "0") << ";\n" << I << "const u16 ea = " << hex4(b1) << ";\n";
                return AC_RAM;
            case ZPX: case ZPY:
                s << I << fetch(1, "0") << ";\n"
                  << I << "gen_ram_read(" << hex4(b1) << ", 0);\n"
                  << I << "const u16 ea = static_cast<u8>(" << hex2(b1) << " + " << (op.mode == ZPX ? "c.x" : "c.y")
                  << ");\n";
                return AC_RAM;
            case ABS:
                s << I << fetch(1, "0") << ";\n" << I << fetch(2, "0") << ";\n"
                  << I << "const u16 ea = " << hex4(abs) << ";\n";
                return abs <= 0x1FFF ? AC_RAM : AC_OTHER;
            case ABX: case ABY: {
                const char* idx = op.mode == ABX ? "c.x" : "c.y";
                bool ram = abs + 0xFF <= 0x1FFF;
                const char* rd = ram ? "gen_ram_read" : "gen_read_cycle";
                s << I << fetch(1, "0") << ";\n" << I << fetch(2, "0") << ";\n"
                  << I << "const u16 ea = static_cast<u16>(" << hex4(abs) << " + " << idx << ");\n";
                if (write_like)
                    s << I << rd << "(static_cast<u16>(" << hex4(abs & 0xFF00) << " | (ea & 0xFF)), 0);\n";
                else
                    s << I << "if ((ea ^ " << hex4(abs) << ") & 0xFF00) " << rd
                      << "(static_cast<u16>(ea - 0x100), 0);\n";
                return ram ? AC_RAM : AC_OTHER;
            }
            case IZX:
                s << I << fetch(1, "0") << ";\n"
                  << I << "gen_ram_read(" << hex4(b1) << ", 0);\n"
                  << I << "const u8 t = static_cast<u8>(" << hex2(b1) << " + c.x);\n"
                  << I << "const u8 lo = gen_ram_read(t, 0);\n"
                  << I << "const u8 hi = gen_ram_read(static_cast<u8>(t + 1), 0);\n"
                  << I << "const u16 ea = static_cast<u16>(lo | hi << 8);\n";
                return AC_OTHER;
            case IZY:
                s << I << fetch(1, "0") << ";\n"
                  << I << "const u8 lo = gen_ram_read(" << hex4(b1) << ", 0);\n"
                  << I << "const u8 hi = gen_ram_read(" << hex4(static_cast<u8>(b1 + 1)) << ", 0);\n"
                  << I << "const u16 base = static_cast<u16>(lo | hi << 8);\n"
                  << I << "const u16 ea = static_cast<u16>(base + c.y);\n";
                if (write_like)
                    s << I << "gen_read_cycle(static_cast<u16>((base & 0xFF00) | (ea & 0xFF)), 0);\n";
                else
                    s << I << "if ((base ^ ea) & 0xFF00) gen_read_cycle(static_cast<u16>(ea - 0x100), 0);\n";
                return AC_OTHER;
            default:
                return AC_OTHER;
            // clang-format on
        }
    };
    // A store in cartridge space may switch the bank the following bytes come
    // from, so control goes back to native_run, which checks the mapping again.
    auto after_store = [&]() {
        bool never = op.mode == ZP || op.mode == ZPX || op.mode == ZPY || (op.mode == ABS && abs < 0x4020) ||
                     ((op.mode == ABX || op.mode == ABY) && abs + 0xFF < 0x4020);
        bool always = (op.mode == ABS && abs >= 0x4020) ||
                      ((op.mode == ABX || op.mode == ABY) && abs >= 0x4020 && abs + 0xFF <= 0xFFFF);
        if (always) {
            s << I << "c.pc = " << hex4(next) << ";\n" << I << "return;\n";
            return;
        }
        if (!never)
            s << I << "if (ea >= 0x4020) {\n"
              << I << "    c.pc = " << hex4(next) << ";\n"
              << I << "    return;\n"
              << I << "}\n";
        emit_continue(s, b, index, next, I, &fell);
    };
    const bool runtime_ea =
        op.mode == IZX || op.mode == IZY ||
        ((op.mode == ABX || op.mode == ABY) && !(abs + 0xFF <= 0x1FFF) && !(abs >= 0x2000 && abs + 0xFF <= 0xFFFF));

    switch (op.kind) {
    case K_READ: {
        if (op.mode == IMM) {
            s << I << "const u8 m = " << fetch(1, "CPU_POLL | CPU_LAST") << ";\n";
        } else {
            AddrClass ac = address(false);
            s << I << "u8 m = " << (ac == AC_RAM ? "gen_ram_read" : "gen_read_cycle") << "(ea, CPU_POLL | CPU_LAST);\n";
            if (ac == AC_RAM)
                s << I << "if (cyc_ram_read_hook) m = gen_ram_hook(" << a << ", ea, m);\n";
            else if (runtime_ea)
                s << I << "if (cyc_ram_read_hook && ea <= 0x1FFF) m = gen_ram_hook(" << a << ", ea, m);\n";
        }
        s << I << op.effect << "\n";
        emit_continue(s, b, index, next, I, &fell);
        break;
    }
    case K_STORE: {
        AddrClass ac = address(true);
        s << I << (ac == AC_RAM ? "gen_ram_write" : "gen_write_cycle") << "(ea, " << op.effect
          << ", CPU_POLL | CPU_LAST);\n";
        after_store();
        break;
    }
    case K_RMW: {
        AddrClass ac = address(true);
        const char* rd = ac == AC_RAM ? "gen_ram_read" : "gen_read_cycle";
        const char* wr = ac == AC_RAM ? "gen_ram_write" : "gen_write_cycle";
        s << I << "const u8 m = " << rd << "(ea, 0);\n"
          << I << wr << "(ea, m, 0);\n"
          << I << "const u8 r = " << op.effect << "(m);\n"
          << I << wr << "(ea, r, CPU_POLL | CPU_LAST);\n";
        after_store();
        break;
    }
    case K_IMPLIED:
        s << I << fetch(1, "CPU_POLL | CPU_LAST") << ";\n";
        if (*op.effect) s << I << op.effect << "\n";
        emit_continue(s, b, index, next, I, &fell);
        break;
    case K_PUSH:
        s << I << fetch(1, "0") << ";\n"
          << I << "gen_ram_write(gen_stack(c.s), " << op.effect << ", CPU_POLL | CPU_LAST);\n"
          << I << "--c.s;\n";
        emit_continue(s, b, index, next, I, &fell);
        break;
    case K_PULL:
        s << I << fetch(1, "0") << ";\n"
          << I << "gen_ram_read(gen_stack(c.s), 0);\n"
          << I << "++c.s;\n"
          << I << "const u8 v = gen_ram_read(gen_stack(c.s), CPU_POLL | CPU_LAST);\n"
          << I << op.effect << "\n";
        emit_continue(s, b, index, next, I, &fell);
        break;
    case K_JSR:
        s << I << fetch(1, "0") << ";\n"
          << I << "gen_ram_read(gen_stack(c.s), 0);\n"
          << I << "gen_ram_write(gen_stack(c.s), " << hex2((A + 2) >> 8 & 0xFF) << ", 0);\n"
          << I << "--c.s;\n"
          << I << "gen_ram_write(gen_stack(c.s), " << hex2((A + 2) & 0xFF) << ", 0);\n"
          << I << "--c.s;\n"
          << I << fetch(2, "CPU_POLL | CPU_LAST") << ";\n";
        emit_continue(s, b, index, abs, I, nullptr);
        break;
    case K_RTS:
        s << I << fetch(1, "0") << ";\n"
          << I << "gen_ram_read(gen_stack(c.s), 0);\n"
          << I << "const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0);\n"
          << I << "const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);\n"
          << I << "const u16 pulled = static_cast<u16>(lo | hi << 8);\n"
          << I << "gen_read_cycle(pulled, CPU_POLL | CPU_LAST);\n"
          << I << "c.s = static_cast<u8>(c.s + 2);\n"
          << I << "c.pc = static_cast<u16>(pulled + 1);\n"
          << I << "if (cyc_rts_hook) cyc_rts_hook();\n"
          << I << "return;\n";
        break;
    case K_RTI:
        s << I << fetch(1, "0") << ";\n"
          << I << "gen_ram_read(gen_stack(c.s), 0);\n"
          << I << "gen_unpack_p(gen_ram_read(gen_stack(static_cast<u8>(c.s + 1)), 0));\n"
          << I << "const u8 lo = gen_ram_read(gen_stack(static_cast<u8>(c.s + 2)), 0);\n"
          << I << "const u8 hi = gen_ram_read(gen_stack(static_cast<u8>(c.s + 3)), CPU_POLL | CPU_LAST);\n"
          << I << "c.s = static_cast<u8>(c.s + 3);\n"
          << I << "c.pc = static_cast<u16>(lo | hi << 8);\n"
          << I << "return;\n";
        break;
    case K_JMP:
        if (op.mode == ABS) {
            s << I << fetch(1, "0") << ";\n" << I << fetch(2, "CPU_POLL | CPU_LAST") << ";\n";
            emit_continue(s, b, index, abs, I, nullptr);
        } else {
            const u16 ptr2 = static_cast<u16>((abs & 0xFF00) | ((abs + 1) & 0xFF));
            const char* rd1 = abs <= 0x1FFF ? "gen_ram_read" : "gen_read_cycle";
            const char* rd2 = ptr2 <= 0x1FFF ? "gen_ram_read" : "gen_read_cycle";
            s << I << fetch(1, "0") << ";\n"
              << I << fetch(2, "0") << ";\n"
              << I << "const u8 lo = " << rd1 << "(" << hex4(abs) << ", 0);\n"
              << I << "const u8 hi = " << rd2 << "(" << hex4(ptr2) << ", CPU_POLL | CPU_LAST);\n"
              << I << "c.pc = static_cast<u16>(lo | hi << 8);\n"
              << I << "return;\n";
        }
        break;
    case K_BRK: s << I << "c.pc = " << a << ";\n" << I << "cpu_interrupt(1);\n" << I << "return;\n"; break;
    case K_BRANCH: {
        s << I << "if (" << op.effect << ") {\n";
        s << I << "    " << fetch(1, "CPU_POLL") << ";\n";
        if (((nx ^ target) & 0xFF00) == 0) {
            s << I << "    " << fetch(2, "CPU_LAST") << ";\n";
        } else {
            const u16 fix = static_cast<u16>((nx & 0xFF00) | (target & 0xFF));
            s << I << "    " << fetch(2, "0") << ";\n"
              << I << "    gen_operand_fetch(" << hex4(fix) << ", " << hex2(byte_at(in, fix))
              << ", CPU_POLL_SET | CPU_LAST);\n";
        }
        std::string inner = std::string(I) + "    ";
        emit_continue(s, b, index, target, inner.c_str(), nullptr);
        s << I << "}\n";
        s << I << fetch(1, "CPU_POLL | CPU_LAST") << ";\n";
        if (span_branch) s << I << "}\n";
        emit_continue(s, b, index, next, I, &fell);
        break;
    }
    case K_NONE: break;
    }
    return fell;
}

std::string Generator::emit(const GenOptions& opt, u32 prg_hash, u32 cart_constant) {
    // Blocks: one per (PRG page, CPU page, 1 KB window) holding instructions.
    std::map<std::tuple<u32, u32, u32>, Block> by_window;
    for (const auto& [k, in] : insns_) {
        u32 cpu = (in.addr >> 12) & 7, window = (in.addr & 0xFFF) >> 10;
        Block& b = by_window[{in.page, cpu, window}];
        b.page = in.page;
        b.cpu = cpu;
        b.window = window;
        b.insns.push_back(&in);
    }
    blocks_.clear();
    for (auto& [k, b] : by_window) blocks_.push_back(b);

    std::ostringstream body;
    for (Block& b : blocks_) {
        // First pass for the goto targets, so that only used labels are written.
        std::ostringstream scratch;
        for (size_t i = 0; i < b.insns.size(); ++i) emit_insn(scratch, b, i);
        const std::string text = scratch.str();
        for (size_t pos = text.find("goto L"); pos != std::string::npos; pos = text.find("goto L", pos + 1))
            b.gotos.insert(static_cast<u16>(std::stoul(text.substr(pos + 6, 4), nullptr, 16)));

        char name[64];
        std::snprintf(name, sizeof name, "block_p%02u_c%u_w%u", b.page, b.cpu, b.window);
        body << "void " << name << "() {\n    CpuState& c = cyc_cpu;\n    switch (c.pc) {\n";
        for (size_t i = 0; i < b.insns.size(); ++i) {
            const Insn& in = *b.insns[i];
            const Op& op = op_table().ops[in.opcode];
            body << "        case " << hex4(in.addr) << ":";
            if (b.gotos.count(in.addr))
                body << "\n        L" << std::hex << std::uppercase << in.addr << std::dec << ":";
            body << " {  // " << op.name << "\n";
            bool fell = emit_insn(body, b, i);
            body << "        }\n";
            if (fell) body << "        [[fallthrough]];\n";
        }
        body << "        default:\n            return;\n    }\n}\n\n";
    }
    const std::string blocks_text = body.str();

    std::ostringstream s;
    s << "// Native translation of the cartridge program, written by kestrova-gen";
    if (!opt.source_note.empty()) s << "\n// from " << opt.source_note;
    s << ". Do not edit: regenerate it.\n";
    s << "#include \"core/native.h\"\n#include \"core/native_gen.h\"\n\nnamespace {\n\n";
    s << blocks_text;

    // Rows.
    std::map<u32, std::vector<const Block*>> rows;  // page * 8 + cpu
    for (const Block& b : blocks_) rows[b.page * 8 + b.cpu].push_back(&b);
    for (const auto& [row, list] : rows) {
        u8 bitmap[512] = {};
        for (const auto& [k, in] : insns_)
            if (in.page * 8 + ((in.addr >> 12) & 7) == row) bitmap[(in.addr & 0xFFF) >> 3] |= 1u << (in.addr & 7);
        char name[32];
        std::snprintf(name, sizeof name, "p%02u_c%u", row / 8, row % 8);
        s << "const u8 entries_" << name << "[512] = {";
        for (int i = 0; i < 512; ++i) s << (i % 16 == 0 ? "\n    " : " ") << hex2(bitmap[i]) << ",";
        s << "\n};\n";
        s << "const NativeBlock blocks_" << name << "[4] = {";
        for (u32 w = 0; w < 4; ++w) {
            const Block* found = nullptr;
            for (const Block* b : list)
                if (b->window == w) found = b;
            char bn[64];
            std::snprintf(bn, sizeof bn, "block_p%02u_c%u_w%u", row / 8, row % 8, w);
            s << (w ? ", " : "") << (found ? bn : "nullptr");
        }
        s << "};\n\n";
    }
    s << "const NativeRow native_table[NATIVE_TABLE_ROWS] = {\n";
    for (u32 r = 0; r < static_cast<u32>(NATIVE_TABLE_ROWS); ++r) {
        if (rows.count(r)) {
            char name[32];
            std::snprintf(name, sizeof name, "p%02u_c%u", r / 8, r % 8);
            s << "    {entries_" << name << ", blocks_" << name << "},\n";
        } else {
            s << "    {nullptr, nullptr},\n";
        }
    }
    s << "};\n\n";

    std::vector<u8> code(NATIVE_CODE_BITMAP_BYTES, 0);
    for (const auto& [k, in] : insns_) {
        u32 off = in.page * 4096 + (in.addr & 0xFFF);
        if (off <= 0x1FFFF) code[off >> 3] |= 1u << (off & 7);
    }
    size_t used = code.size();
    while (used > 0 && code[used - 1] == 0) --used;
    s << "const u8 native_code_bitmap[NATIVE_CODE_BITMAP_BYTES] = {";
    for (size_t i = 0; i < used; ++i) s << (i % 16 == 0 ? "\n    " : " ") << hex2(code[i]) << ",";
    s << "\n};\n\n";

    std::vector<NativePageCross> cross(NATIVE_PAGE_CROSS_ROWS);
    for (const auto& [k, in] : insns_) {
        u32 off = in.addr & 0xFFF;
        if (off < 0xFFE) continue;
        NativePageCross& r = cross[in.page * 16 + ((in.addr >> 12) & 7) * 2 + (off - 0xFFE)];
        r.offset_next = (in.page + 1) * 4096;
        r.valid = 1;
        r.crosses = in.crosses ? 1 : 0;
    }
    size_t cross_used = cross.size();
    while (cross_used > 0 && !cross[cross_used - 1].valid) --cross_used;
    s << "const NativePageCross native_page_cross[NATIVE_PAGE_CROSS_ROWS] = {";
    for (size_t i = 0; i < cross_used; ++i)
        s << "\n    {" << hex4(cross[i].offset_next) << ", " << unsigned(cross[i].valid) << ", "
          << unsigned(cross[i].crosses) << ", {0, 0}},";
    s << "\n};\n\n";

    char hashes[160];
    std::snprintf(hashes, sizeof hashes,
                  "const GeneratedProgramInfo info = {{0, nullptr}, 0, nullptr, 0x%08Xu, 0, 0, 0x%08Xu};\n", prg_hash,
                  cart_constant);
    s << hashes << "\n}  // namespace\n\n";
    s << "extern const GeneratedProgram " << opt.symbol << ";\n";
    s << "const GeneratedProgram " << opt.symbol << " = {&info, native_table, native_code_bitmap, native_page_cross, \""
      << opt.program_name << "\", \"" << opt.game_title << "\"};\n";
    return s.str();
}

}  // namespace

bool gen_parse_entries(const std::string& text, std::vector<GenEntry>* out, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        unsigned page = 0, address = 0;
        GenEntry e{};
        if (std::sscanf(line.c_str(), "4k:%x:%x", &page, &address) == 2) {
            e.page = page;
        } else if (std::sscanf(line.c_str(), "%x", &address) == 1) {
            e.page = UINT32_MAX;  // the page mapped there at power-on
        } else {
            *error = "entry line " + std::to_string(number) + " is not an entry: " + line;
            return false;
        }
        if (address < 0x8000 || address > 0xFFFF) {
            *error = "entry line " + std::to_string(number) + " names an address outside $8000-$FFFF";
            return false;
        }
        e.address = static_cast<u16>(address);
        out->push_back(e);
    }
    return true;
}

bool gen_program(const std::vector<u8>& image, const std::vector<GenEntry>& entries, const GenOptions& options,
                 std::string* unit, std::string* error) {
    if (!cart_load_image(image.data(), image.size())) {
        *error = "not a cartridge image the runtime can load";
        return false;
    }
    // The identity values the start-up compares, from the same functions it uses.
    const CartHeaderInfo& h = cyc_cart.header;
    const u32 prg_hash = cart_prg_hash();
    const u32 cart_constant = h.board == BOARD_CAMERICA && h.nes2
                                  ? cart_metadata_digest(&h, 1, (h.timing & 3) == 2 ? 2 : 0)
                                  : cart_metadata_digest(&h, 0, 0);

    Generator g(cyc_cart.prg_rom, cyc_cart.prg_size);
    auto mapped = [](u16 address, u32* page) {
        i32 slot = cyc_cart.prg_off[(address >> 12) & 7];
        if (slot & (CART_SLOT_UNMAPPED | CART_SLOT_RAM)) return false;
        *page = static_cast<u32>(slot) >> 12;
        return true;
    };
    std::vector<Key> work;
    for (u16 vector : {0xFFFA, 0xFFFC, 0xFFFE}) {
        u32 page;
        if (!mapped(vector, &page)) continue;
        u32 off = page * 4096 + (vector & 0xFFF);
        if (off + 1 >= cyc_cart.prg_size) continue;
        u16 target = static_cast<u16>(cyc_cart.prg_rom[off] | cyc_cart.prg_rom[off + 1] << 8);
        u32 tpage;
        if (target >= 0x8000 && mapped(target, &tpage)) work.push_back({tpage, target});
    }
    for (const GenEntry& e : entries) {
        u32 page = e.page;
        if (page == UINT32_MAX && !mapped(e.address, &page)) continue;
        work.push_back({page, e.address});
    }
    // Walk in a fixed order so that the output depends only on the inputs.
    std::sort(work.begin(), work.end());
    work.erase(std::unique(work.begin(), work.end()), work.end());
    std::reverse(work.begin(), work.end());
    g.walk(work);
    *unit = g.emit(options, prg_hash, cart_constant);
    return true;
}
