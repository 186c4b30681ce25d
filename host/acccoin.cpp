// The accuracy-test cartridge's two automatic players. Both read the test table
// from the cartridge's program ROM and the menu state from internal RAM.
#include "host/acccoin.h"

#include <cstring>

namespace {

constexpr u8 PAD_A = 0x80;
constexpr u8 PAD_START = 0x10;
constexpr u8 PAD_UP = 0x08;
constexpr u8 PAD_DOWN = 0x04;
constexpr u8 PAD_RIGHT = 0x01;

// Bounds of the table walk, far above what the test cartridge holds, so that a
// ROM without the table ends the walk quickly instead of reading 32 KB strings.
constexpr int kMaxPages = 64;
constexpr int kMaxRows = 64;
constexpr u32 kMaxString = 256;

// A CPU address of $8000-$FFFF read from the image, masked to its size.
struct Table {
    // Borrowed pointer: the table copies nothing, so the image must outlive it.
    const u8* prg;
    u32 size;

    // Offsets wrap at the image size; an image that is not a power of two
    // (a trimmed dump) still reads in bounds.
    u8 at(u32 address) const {
        // The fallback $FF doubles as the string terminator and the end-of-rows mark, so a bad
        // pointer ends a walk.
        if (!prg || size == 0 || address < 0x8000u || address > 0xFFFFu) return 0xFF;
        u32 offset = address - 0x8000u;
        // A 16 KB image maps $C000 to offset 0x4000 & 0x3FFF = 0, a mirror of $8000.
        offset = (size & (size - 1)) == 0 ? offset & (size - 1) : offset % size;
        return prg[offset];
    }
    u16 word(u32 address) const { return static_cast<u16>(at(address) | at(address + 1) << 8); }

    int page_count() const {
        // The pointer list at $8100 ends where the first page's data starts, so the first pointer
        // gives the count: $811E means 0x1E / 2 = 15 pages.
        u16 first = word(0x8100);
        if (first < 0x8102) return 0;
        int pages = (first - 0x8100) / 2;
        // A cartridge without the table reads garbage here; a real menu has a
        // few dozen pages at most.
        return pages > kMaxPages ? 0 : pages;
    }

    // Reads a $FF-terminated string at *p into out, keeping at most 95 characters
    // and skipping the rest up to the terminator.
    void string(u32* p, char* out) const {
        // Truncation affects the copy alone: *p still moves past the terminator, where the caller
        // expects the row's address bytes.
        int n = 0;
        for (u32 guard = 0; guard < kMaxString && *p <= 0xFFFFu; ++guard) {
            u8 c = at(*p);
            ++*p;
            if (c == 0xFF) break;
            if (n < 95) out[n++] = (c >= 32 && c <= 126) ? static_cast<char>(c) : '?';
        }
        out[n] = 0;
    }
};

// One character per code: 9 gives '9', 10 gives 'A', 35 gives 'Z'.
char code_char(int v) { return v < 10 ? static_cast<char>('0' + v) : static_cast<char>('A' + v - 10); }

}  // namespace

void acccoin_driver_init(AccuracyCoinDriver* d) { std::memset(d, 0, sizeof *d); }

// Call once per frame; the return value is the buttons to hold for that frame. n is 1 on the first
// call in a state, because go() zeroes the counter.
u8 acccoin_driver_step(AccuracyCoinDriver* d, const u8* ram) {
    int n = ++d->frames_in_state;
    auto go = [d](int s) {
        d->state = s;
        d->frames_in_state = 0;
    };
    switch (d->state) {
    case 0:
        if (ram[0xEC] > 9 && n > 30)
            go(1);
        else if (ram[0xEC] <= 9 && n > 3600) {
            d->done = 1;
            d->timed_out = 1;
            go(5);
        }
        return 0;
    case 1:
        // START is held for four calls, since the fourth still returns it while moving on; state 2
        // then releases it.
        if (n > 3) go(2);
        return PAD_START;
    case 2:
        // If the run has not begun after 120 calls, START is pressed again.
        if (ram[0x35] == 1)
            go(3);
        else if (n > 120)
            go(1);
        return 0;
    case 3:
        // The quiet calls must be consecutive: one busy reading restarts the count, so a short gap
        // does not end the run.
        if (ram[0x35] == 0 && ram[0xEC] > 9)
            ++d->quiet_frames;
        else
            d->quiet_frames = 0;
        if (d->quiet_frames >= 60)
            go(4);
        else if (n > 72000) {
            // A timeout still passes through the settling state, so done is set later than
            // timed_out.
            d->timed_out = 1;
            go(4);
        }
        return 0;
    case 4:
        if (n > 120) {
            d->done = 1;
            go(5);
        }
        return 0;
    default: return 0;
    }
}

void acccoin_report(AccuracyCoinResult* out, const u8* prg, u32 prg_size, const u8* ram, FILE* stream, bool verbose) {
    std::memset(out, 0, sizeof *out);
    Table t{prg, prg_size};
    int pages = t.page_count();
    char title[96], name[96];
    for (int pg = 0; pg < pages; ++pg) {
        u32 p = t.word(0x8100 + 2u * pg);
        t.string(&p, title);
        if (verbose) std::fprintf(stream, "Page %d: %s\n", pg + 1, title);
        // A $FF where the next name would begin closes the page's rows.
        for (int guard = 0; guard < kMaxRows && p <= 0xFFFFu && t.at(p) != 0xFF; ++guard) {
            t.string(&p, name);
            u16 address = t.word(p);
            // Four bytes follow each name; the first two are the result address and the rest are
            // stepped over.
            p += 4;
            // These rows are left out before total is raised, so they appear in no counter.
            if ((address >> 8) == 0x03) continue;
            // The mask folds the address into 2 KB, so ram must hold 2048 bytes.
            u8 v = ram[address & 0x7FF];
            ++out->total;
            const char* label;
            char suffix[16] = "";
            bool print;
            // This must be tested first: $FF has bit 0 set and would otherwise count as a pass.
            if (v == 0xFF) {
                ++out->skipped;
                label = "SKIP";
                print = verbose;
            } else if (v & 1) {
                ++out->passed;
                label = "PASS";
                if (v >= 4) std::snprintf(suffix, sizeof suffix, " (code %c)", code_char(v >> 2));
                print = verbose;
            } else if (v & 2) {
                ++out->failed;
                label = "FAIL";
                // For $2A, bit 0 is clear, bit 1 is set and 0x2A >> 2 is 10, printed as "error A".
                std::snprintf(suffix, sizeof suffix, " (error %c)", code_char(v >> 2));
                print = true;
            } else {
                ++out->not_run;
                label = "----";
                print = true;
            }
            if (print) std::fprintf(stream, "  [%s] %-28s $%03X=%02X%s\n", label, name, address, v, suffix);
        }
    }
    std::fprintf(stream, "AccuracyCoin: %d/%d passed, %d failed, %d skipped, %d not run\n", out->passed, out->total,
                 out->failed, out->skipped, out->not_run);
}

// Rows count from zero and include those the report leaves out, so a row number is its position in
// the table. Returns 0 when the page or row does not exist.
u16 acccoin_row_result_address(const u8* prg, u32 prg_size, int page, int row) {
    Table t{prg, prg_size};
    if (page < 0 || page >= t.page_count() || row < 0) return 0;
    u32 p = t.word(0x8100 + 2u * page);
    char buf[96];
    t.string(&p, buf);
    for (int r = 0; r < kMaxRows && p <= 0xFFFFu && t.at(p) != 0xFF; ++r) {
        t.string(&p, buf);
        u16 address = t.word(p);
        p += 4;
        if (r == row) return address;
    }
    return 0;
}

namespace {

// A xorshift step, so equal seeds give equal sequences. A zero state would stay zero forever,
// which is why the init function replaces a zero seed with 1.
bool coin(SpamRunner* r) {
    u32 x = r->rng;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    r->rng = x;
    return x & 1;
}

}  // namespace

void spam_runner_init(SpamRunner* r, const u8* prg, u32 prg_size, int page, int row, u32 seed, bool dpad) {
    std::memset(r, 0, sizeof *r);
    r->page = page;
    r->row = row;
    r->rng = seed ? seed : 1;
    r->dpad = dpad ? 1 : 0;
    r->address_a = acccoin_row_result_address(prg, prg_size, page, row);
    // The following row is watched too, because the optional up and down presses can move the
    // cursor onto it.
    r->address_b = acccoin_row_result_address(prg, prg_size, page, row + 1);
}

u8 spam_runner_step(SpamRunner* r, const u8* ram, FILE* stream) {
    ++r->frame;
    int n = ++r->frames_in_state;
    auto go = [r](int s) {
        r->state = s;
        r->frames_in_state = 0;
    };
    u8 pad = 0;
    switch (r->state) {
    case 0:
        if (ram[0xEC] > 9 && n > 30) go(1);
        return 0;
    case 1:
        // Pressing on random frames also leaves frames with the button up, until the page number
        // in RAM matches.
        if (ram[0x14] == static_cast<u8>(r->page)) {
            go(2);
            return 0;
        }
        return coin(r) ? PAD_RIGHT : 0;
    case 2:
        if (ram[0x16] == 0xFF) return coin(r) ? PAD_DOWN : 0;
        go(3);
        return 0;
    case 3:
        if (ram[0x16] < static_cast<u8>(r->row)) return coin(r) ? PAD_DOWN : 0;
        go(4);
        std::fprintf(stream, "spam: page %d row %d, results $%03X and $%03X\n", r->page + 1, r->row, r->address_a,
                     r->address_b);
        return 0;
    default: {
        for (int k = 0; k < 2; ++k) {
            u16 address = k ? r->address_b : r->address_a;
            u8& last = k ? r->last_b : r->last_a;
            u8 v = ram[address & 0x7FF];
            // A result counts when the byte goes straight from 3 to another nonzero value. Passing
            // through 0 first is not counted, and neither is a value already present at the start,
            // since last begins at 0.
            if (last == 3 && v != 0 && v != 3) {
                ++r->results;
                if (v & 1) {
                    ++r->passed;
                } else {
                    std::fprintf(stream, "frame %ld: row %d FAIL error %u ($%03X=%02X) after %d results\n",
                                 static_cast<long>(r->frame), r->row + k, (v >> 2) & 63u, address, v, r->results);
                }
            }
            last = v;
        }
        if (coin(r)) pad |= PAD_A;
        // Off the target row this presses UP, on it DOWN, so the cursor moves between that row and
        // the next. The second coin is drawn only with dpad set, so the option changes the random
        // sequence.
        if (r->dpad && coin(r)) pad |= ram[0x16] != static_cast<u8>(r->row) ? PAD_UP : PAD_DOWN;
        return pad;
    }
    }
}
