// The cheat parser, the hold table (holds never overlap: every new range is
// first cut out of the existing ones), the frame schedule and the per-frame
// application. Writes go through the runtime's poke, so only RAM is reached.
#include "host/cheats.h"

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bounded.h"
#include "core/event_ring.h"
#include "host/services.h"

// Turns cheat text into commands and carries them out on the running game's memory. cheat_parse
// fills a CheatCommand, which cheat_execute runs at once or cheat_schedule files under a frame. A
// poke writes straight away, while the other kinds only change the hold table. cheat_frame first
// runs the commands that have come due and then applies the whole table, so a hold scheduled for a
// frame already works in that frame. Table, schedule and cursor are shared by all these functions
// without a lock, so calls from several threads must not overlap.
CheatWriteObserver cheat_write_observer;

namespace {

CheatCommand holds[CHEAT_MAX_HOLDS];
int hold_count;

CheatScheduleEntry* schedule;
size_t schedule_count;
size_t schedule_capacity;
// Entries before the cursor have been run or skipped and stay in the array until cheat_reset;
// those from the cursor on are still waiting, sorted by frame.
size_t schedule_cursor;

// ---------------------------------------------------------------------------
// Parsing.

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_word(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void skip_blanks(const char*& p) {
    while (is_blank(*p)) ++p;
}

// The word at p (not consumed) compared case-insensitively with `word` in full.
bool word_is(const char* p, const char* word) {
    size_t n = 0;
    while (is_word(p[n])) ++n;
    // The length test makes this a match of the whole word: at "HOLD_MAX" the word is 8 characters
    // long, so "HOLD" with its 4 does not match, and the command table may list the two in either
    // order.
    return n == std::strlen(word) && strncasecmp(p, word, n) == 0;
}

// A hexadecimal number with an optional "$" or "0x" prefix; false when no digit follows.
bool read_number(const char*& p, u64* out) {
    // Works on a copy of the position, so p stays where it was when no digit follows the prefix.
    const char* q = p;
    if (*q == '$')
        ++q;
    else if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X'))
        q += 2;
    if (hex_digit(*q) < 0) return false;
    u64 v = 0;
    // Digits past the guard are still consumed but no longer added, so v cannot wrap round to a
    // small number. It can end above 32 bits, which every caller's range check then refuses.
    for (int d; (d = hex_digit(*q)) >= 0; ++q)
        if (v <= 0xFFFFFFFFull) v = v * 16 + static_cast<u64>(d);
    *out = v;
    p = q;
    return true;
}

// Returns false in every case, so that a parser branch can set its message and give up in one
// statement.
bool fail(char* message, size_t size, const char* text) {
    cyc_copy_text(message, size, text);
    return false;
}

bool at_end(const char* p) { return *p == '\0' || *p == '\n' || *p == '\r' || *p == '#'; }

// ---------------------------------------------------------------------------
// Applying.

bool condition_true(const CheatCommand& c) {
    u8 b;
    // A byte that cannot be read makes any condition false, the negated ones (!= and !&) included.
    if (!cyc_peek_ok(c.if_address, &b)) return false;
    switch (c.if_op) {
    case CHEAT_IF_EQ: return b == c.if_value;
    case CHEAT_IF_NE: return b != c.if_value;
    case CHEAT_IF_LT: return b < c.if_value;
    case CHEAT_IF_LE: return b <= c.if_value;
    case CHEAT_IF_GT: return b > c.if_value;
    case CHEAT_IF_GE: return b >= c.if_value;
    case CHEAT_IF_AND: return (b & c.if_value) != 0;
    case CHEAT_IF_NAND: return (b & c.if_value) == 0;
    default: return false;
    }
}

void apply_range(const CheatCommand& c) {
    // The counter is wider than an address: with last at 0xFFFF a 16-bit one would wrap to 0 and
    // the loop would never end.
    for (u32 a = c.first; a <= c.last; ++a) {
        const u16 address = static_cast<u16>(a);
        u8 old;
        if (!cyc_peek_ok(address, &old)) continue;
        bool write;
        switch (c.kind) {
        case CHEAT_POKE:
        // A byte that already has the wanted value is not written, so a steady hold adds no event
        // and no observer call on frames where nothing changed it.
        case CHEAT_HOLD: write = old != c.value; break;
        case CHEAT_HOLD_MAX: write = old > c.value; break;
        case CHEAT_HOLD_MIN: write = old < c.value; break;
        default: write = false; break;
        }
        if (!write || !cyc_poke(address, c.value)) continue;
        // Kind, old byte and new byte are packed into one number: a HOLD_MAX (2) that lowers $63
        // to $09 records 0x026309.
        cyc_event_record(CYC_EV_CHEAT, address, static_cast<u32>(c.kind) << 16 | static_cast<u32>(old) << 8 | c.value);
        if (cheat_write_observer) cheat_write_observer(address, c.value);
    }
}

// Rebuilds the table without the addresses first to last. A hold that reaches past both ends is
// split in two: $0010-$0020 cut by $0014-$0016 leaves $0010-$0013 and $0017-$0020, each with the
// old value and condition. The order of the table is kept.
void cut_range(u16 first, u16 last) {
    CheatCommand kept[CHEAT_MAX_HOLDS];
    int n = 0;
    for (int i = 0; i < hold_count; ++i) {
        const CheatCommand& h = holds[i];
        if (h.last < first || h.first > last) {
            if (n < CHEAT_MAX_HOLDS) kept[n++] = h;
            continue;
        }
        if (h.first < first && n < CHEAT_MAX_HOLDS) {
            kept[n] = h;
            // Cannot wrap below 0, as first is greater than h.first here; in the same way last + 1
            // below stays within 0xFFFF because h.last is greater than last.
            kept[n++].last = static_cast<u16>(first - 1);
        }
        if (h.last > last && n < CHEAT_MAX_HOLDS) {
            kept[n] = h;
            kept[n++].first = static_cast<u16>(last + 1);
        }
    }
    std::memcpy(holds, kept, sizeof(CheatCommand) * static_cast<size_t>(n));
    hold_count = n;
}

// The hold-table part of a command (everything but POKE).
void change_holds(const CheatCommand& c) {
    switch (c.kind) {
    case CHEAT_UNHOLD: cut_range(c.first, c.last); break;
    case CHEAT_UNHOLD_ALL: hold_count = 0; break;
    case CHEAT_HOLD:
    case CHEAT_HOLD_MAX:
    case CHEAT_HOLD_MIN:
        cut_range(c.first, c.last);
        // Tested after the cut, since cutting away a hold that the new one covers frees its entry.
        if (hold_count >= CHEAT_MAX_HOLDS) {
            std::fprintf(stderr, "cheat: more than %d holds; $%04X ignored\n", CHEAT_MAX_HOLDS, c.first);
            break;
        }
        holds[hold_count++] = c;
        break;
    default: break;
    }
}

void run_command(const CheatCommand& c) {
    if (c.kind == CHEAT_POKE) {
        if (!c.has_if || condition_true(c)) apply_range(c);
    } else {
        change_holds(c);
    }
}

const char* op_text(i32 op) {
    // Indexed by the CheatOp values, so the order here must follow that enum.
    static const char* const ops[] = {"==", "!=", "<", "<=", ">", ">=", "&", "!&"};
    return op >= 0 && op <= 7 ? ops[op] : "?";
}

}  // namespace

bool cheat_parse(const char* text, CheatCommand* out, char* message, size_t message_size) {
    CheatCommand c{};
    // The result is cleared before anything is parsed, and a cleared command has the kind
    // CHEAT_POKE. Callers must therefore go by the return value and not by the contents of out.
    if (out) *out = c;
    const char* p = text ? text : "";
    skip_blanks(p);
    static const struct {
        const char* word;
        i32 kind;
    } words[] = {{"POKE", CHEAT_POKE},
                 {"HOLD_MAX", CHEAT_HOLD_MAX},
                 {"HOLD_MIN", CHEAT_HOLD_MIN},
                 {"HOLD", CHEAT_HOLD},
                 {"UNHOLD", CHEAT_UNHOLD}};
    bool known = false;
    for (const auto& w : words) {
        if (word_is(p, w.word)) {
            c.kind = w.kind;
            known = true;
            break;
        }
    }
    if (!known) return fail(message, message_size, "unknown cheat command");
    while (is_word(*p)) ++p;
    skip_blanks(p);

    if (c.kind == CHEAT_UNHOLD && word_is(p, "ALL")) {
        p += 3;
        c.kind = CHEAT_UNHOLD_ALL;
        c.first = 0;
        c.last = 0xFFFF;
    } else {
        u64 first, last;
        if (!read_number(p, &first) || first > 0xFFFF) return fail(message, message_size, "cheat: bad address");
        last = first;
        // The dash must follow the first address directly, as no blanks are skipped here. A single
        // address becomes a range of one byte.
        if (*p == '-') {
            ++p;
            if (!read_number(p, &last) || last > 0xFFFF || last < first)
                return fail(message, message_size, "cheat: bad address range");
        }
        // The whole range has to lie in one of the two RAM areas; $1F00-$6010 is refused although
        // both of its ends are RAM.
        bool ram = last <= 0x1FFF || (first >= 0x6000 && last <= 0xDFFF);
        if (!ram) {
            if (message && message_size)
                std::snprintf(message, message_size, "cheat: $%04lX-$%04lX is not RAM ($0000-$1FFF, $6000-$DFFF)",
                              static_cast<unsigned long>(first), static_cast<unsigned long>(last));
            return false;
        }
        c.first = static_cast<u16>(first);
        c.last = static_cast<u16>(last);
        if (c.kind != CHEAT_UNHOLD) {
            skip_blanks(p);
            u64 value;
            if (!read_number(p, &value) || value > 0xFF) return fail(message, message_size, "cheat: bad byte value");
            c.value = static_cast<u8>(value);
            skip_blanks(p);
            if (word_is(p, "IF")) {
                p += 2;
                skip_blanks(p);
                u64 if_address;
                if (!read_number(p, &if_address) || if_address > 0xFFFF)
                    return fail(message, message_size, "cheat: bad IF address");
                skip_blanks(p);
                static const struct {
                    const char* text;
                    i32 op;
                } ops[] = {{"==", CHEAT_IF_EQ}, {"!=", CHEAT_IF_NE}, {"<=", CHEAT_IF_LE}, {">=", CHEAT_IF_GE},
                           {"<", CHEAT_IF_LT},  {">", CHEAT_IF_GT},  {"&", CHEAT_IF_AND}, {"!&", CHEAT_IF_NAND}};
                bool op_found = false;
                // The first match wins, so "<=" and ">=" must stand before "<" and ">"; otherwise
                // "<=" would be read as "<" and the "=" left over would spoil the byte that
                // follows.
                for (const auto& o : ops) {
                    size_t n = std::strlen(o.text);
                    if (std::strncmp(p, o.text, n) == 0) {
                        c.if_op = o.op;
                        p += n;
                        op_found = true;
                        break;
                    }
                }
                if (!op_found) return fail(message, message_size, "cheat: IF needs == != < <= > >= & !&");
                skip_blanks(p);
                u64 if_value;
                if (!read_number(p, &if_value) || if_value > 0xFF)
                    return fail(message, message_size, "cheat: bad IF byte");
                c.has_if = 1;
                c.if_address = static_cast<u16>(if_address);
                c.if_value = static_cast<u8>(if_value);
            }
        }
    }
    skip_blanks(p);
    if (!at_end(p)) return fail(message, message_size, "cheat: trailing text");
    if (out) *out = c;
    return true;
}

bool cheat_execute(const CheatCommand* command) {
    // A hold only enters the table here and first writes at the next cheat_frame; a poke writes
    // before this returns. A null command does nothing and still counts as success.
    if (command) run_command(*command);
    return true;
}

bool cheat_schedule(i64 frame, const CheatCommand* command) {
    if (!command) return false;
    if (schedule_count == schedule_capacity) {
        size_t cap = schedule_capacity ? schedule_capacity * 2 : 64;
        // The result goes to a variable of its own, so that a failed allocation leaves the old
        // schedule whole and in use.
        auto* grown = static_cast<CheatScheduleEntry*>(std::realloc(schedule, cap * sizeof(CheatScheduleEntry)));
        if (!grown) return false;
        schedule = grown;
        schedule_capacity = cap;
    }
    // Walks back from the end past later frames only. With 10, 20 and 30 waiting, a new 20 lands
    // behind the old one, so commands of the same frame run in the order they were added. The walk
    // stops at the cursor, so a late entry is never put among those already run.
    size_t at = schedule_count;
    while (at > schedule_cursor && schedule[at - 1].frame > frame) --at;
    std::memmove(&schedule[at + 1], &schedule[at], (schedule_count - at) * sizeof(CheatScheduleEntry));
    schedule[at] = {frame, *command};
    ++schedule_count;
    return true;
}

void cheat_frame(i64 frame) {
    // Takes in frames already past as well, so a command scheduled too late runs at the next call
    // instead of being lost.
    while (schedule_cursor < schedule_count && schedule[schedule_cursor].frame <= frame) {
        // The command is copied and the cursor moved on before it runs, so the loop does not
        // depend on the array staying in place while the write observer is called.
        CheatCommand c = schedule[schedule_cursor].command;
        ++schedule_cursor;
        run_command(c);
    }
    // Holds are applied in table order, and a condition sees what earlier holds have written in
    // this same frame.
    for (int i = 0; i < hold_count; ++i) {
        const CheatCommand& h = holds[i];
        if (!h.has_if || condition_true(h)) apply_range(h);
    }
}

void cheat_schedule_skip_to(i64 frame) {
    // Stops before the target frame itself, whose commands are left for cheat_frame. Skipped pokes
    // are dropped, while hold changes are still made, so the table ends up as if those frames had
    // been run.
    while (schedule_cursor < schedule_count && schedule[schedule_cursor].frame < frame) {
        const CheatCommand c = schedule[schedule_cursor].command;
        ++schedule_cursor;
        if (c.kind != CHEAT_POKE) change_holds(c);
    }
}

int cheat_hold_count() { return hold_count; }

// The pointer leads into the table itself, so the next change to the holds may put another hold
// under it.
const CheatCommand* cheat_hold(int index) { return index >= 0 && index < hold_count ? &holds[index] : nullptr; }

void cheat_list_text(char* buffer, size_t size) {
    if (!buffer || !size) return;
    buffer[0] = '\0';
    size_t used = 0;
    static const char* const names[] = {"poke", "hold", "hold_max", "hold_min"};
    for (int i = 0; i < hold_count; ++i) {
        // Stops while there is still room for a whole entry, the longest being 23 characters
        // without its condition, so the list ends between holds and not inside one. A buffer under
        // 48 bytes gets an empty text.
        if (size - used < 48) break;
        const CheatCommand& h = holds[i];
        const char* name = h.kind >= 1 && h.kind <= 3 ? names[h.kind] : "hold";
        int n = std::snprintf(buffer + used, size - used, "%s%s %04X-%04X %02X", i ? ", " : "", name, h.first, h.last,
                              h.value);
        if (n < 0) break;
        used += static_cast<size_t>(n);
        if (h.has_if && size - used > 24) {
            n = std::snprintf(buffer + used, size - used, " if %04X %s %02X", h.if_address, op_text(h.if_op),
                              h.if_value);
            if (n < 0) break;
            used += static_cast<size_t>(n);
        }
        if (used >= size) {
            buffer[size - 1] = '\0';
            break;
        }
    }
}

void cheat_reset() {
    // The write observer stays installed; only the holds and the schedule are dropped, and with a
    // null pointer and no capacity the next cheat_schedule allocates afresh.
    hold_count = 0;
    std::free(schedule);
    schedule = nullptr;
    schedule_count = 0;
    schedule_capacity = 0;
    schedule_cursor = 0;
}
