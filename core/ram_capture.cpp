// The capture of RAM code that ran on the interpreter with no view: instruction
// variants per RAM address, snapshots of the code around them and the stores that
// no view expected, and the log text that carries them from run to run.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/event_ring.h"
#include "core/machine.h"
#include "core/ram_views.h"

namespace {

// Records instructions that the interpreter ran from RAM and converts the records to log text and
// back. cyc_capture_enable allocates the tables; until it succeeds, nothing is captured or merged.
// cyc_capture_interp then adds a variant and a chunk snapshot for an interpreted PC, and
// cyc_capture_store adds a store. cyc_capture_log_merge sends an older log through the same record
// functions, so old and new counts add up, and cyc_capture_log_format writes the result. Variants
// have to be recorded before snapshots, since snapshot matching consults them; live capture and
// the written line order both respect this. The capture state lives in C.
inline u16 index_address(u32 index) { return static_cast<u16>(index < 0x800 ? index : index + 0x5800); }

// ---------------------------------------------------------------------------
// Capture tables.

struct Variant {
    // Length covers the opcode too, so it runs from 1 to 3; entries of bytes past it stay zero and
    // take no part in comparisons.
    u8 length;
    u8 bytes[3];
    u32 count;
};
struct VariantList {
    Variant* items;
    u32 count;
    u32 cap;
};

constexpr u32 kChunkBytes = 1024;
// The two extra bytes complete an instruction that starts at the end of a chunk: one at offset
// 1023 with 3 bytes reaches offset 1025, the last byte of the snapshot.
constexpr u32 kSnapshotBytes = kChunkBytes + 2;
constexpr u32 kChunks = VIEW_RAM_INDEXES / kChunkBytes;  // 2 for $0000-$07FF, 32 for $6000-$DFFF
constexpr u32 kMaxVariants = 32768;
constexpr u32 kMaxSnapshots = 256;

struct Snapshot {
    u8 data[kSnapshotBytes];  // the chunk's bytes from its first address
    // One bit per chunk offset where an instruction was seen to start: offset 19 is bit 3 of byte
    // 2.
    u8 starts[kChunkBytes / 8];
    // Total of the executions credited to this snapshot, summed over its start addresses.
    u32 count;
};
struct SnapshotList {
    Snapshot* items;
    u32 count;
    u32 cap;
};

struct VolatileStore {
    // The hash of the view image that the store disagreed with; it is part of the key, so the same
    // address and value can appear once per image.
    u32 image;
    u32 count;
    u16 address;
    u8 value;
    // Marks an occupied slot. Address, value and image may all be zero in a real record, so an
    // empty slot cannot be told from the key.
    u8 used;
};

struct Capture {
    VariantList* variants;  // VIEW_RAM_INDEXES lists
    SnapshotList chunks[kChunks];
    VolatileStore* stores;
    // Zero before the first store, then a power of two, because store_find wraps its probe with a
    // mask of store_cap - 1.
    u32 store_cap;
    u32 store_used;
    // Captures lost to a full variant or snapshot list or to a failed allocation; a repeat of
    // something already recorded still counts there instead.
    u32 dropped;
    u8 enabled;
};
Capture C;

// Tests the room left before adding, so the sum cannot wrap: with to at 0xFFFFFFFE and n at 3, 3
// exceeds the room of 1 and the result sticks at 0xFFFFFFFF.
inline void add_sat(u32& to, u32 n) { to = n > 0xFFFFFFFFu - to ? 0xFFFFFFFFu : to + n; }

// Bytes of each opcode (operands included), by its addressing mode.
u8 insn_length(u8 op) {
    // The low two bits pick the opcode group and the next three the addressing mode. $AD gives
    // group 1, mode 3, hence 3 bytes; $A9 gives group 1, mode 2, hence 2.
    const u8 group = op & 3, mode = (op >> 2) & 7;
    if (group == 1 || group == 3) return (mode == 3 || mode == 6 || mode == 7) ? 3 : 2;
    if (group == 2) {
        if (mode == 0) return (op & 0x80) ? 2 : 1;  // LDX/NOP immediate; the rest jam
        // Modes 2 and 6 are one-byte implied or accumulator forms; mode 4 in this group jams the
        // CPU and has no operand.
        if (mode == 2 || mode == 4 || mode == 6) return 1;
        return (mode == 3 || mode == 7) ? 3 : 2;
    }
    switch (mode) {
    case 0:
        // JSR shares mode 0 with BRK, RTI and RTS but carries a two-byte target, so it must be
        // picked out before the general rule.
        if (op == 0x20) return 3;
        return (op & 0x80) ? 2 : 1;  // BRK, RTI, RTS; the immediates
    case 2:
    case 6: return 1;
    case 3:
    case 7: return 3;
    default: return 2;
    }
}

// Chunks 0 and 1 are the internal RAM; from chunk 2 on the addresses jump to $6000. Chunk 33, the
// last, starts at $6000 + 31 * $400 = $DC00.
u32 chunk_base(u32 chunk) { return chunk < 2 ? chunk * kChunkBytes : 0x6000 + (chunk - 2) * kChunkBytes; }

// Adds count to the variant of the same length and bytes, or appends a new one. Live capture
// passes a count of 1, a log merge the count of the older runs.
void record_variant(u32 index, u8 length, const u8* bytes, u32 count) {
    VariantList& l = C.variants[index];
    for (u32 i = 0; i < l.count; ++i) {
        Variant& v = l.items[i];
        if (v.length == length && std::memcmp(v.bytes, bytes, length) == 0) {
            add_sat(v.count, count);
            return;
        }
    }
    // The cap bounds memory for an address whose code is rewritten all the time; known variants
    // were matched above and go on counting.
    if (l.count >= kMaxVariants) {
        add_sat(C.dropped, 1);
        return;
    }
    if (l.count == l.cap) {
        const u32 cap = l.cap ? l.cap * 2 : 2;
        Variant* grown = static_cast<Variant*>(std::realloc(l.items, cap * sizeof(Variant)));
        if (!grown) {
            add_sat(C.dropped, 1);
            return;
        }
        // Stored only after the null test: a failed realloc leaves the old block allocated, and
        // the list must keep pointing to it.
        l.items = grown;
        l.cap = cap;
    }
    Variant& v = l.items[l.count++];
    std::memset(&v, 0, sizeof v);
    v.length = length;
    std::memcpy(v.bytes, bytes, length);
    v.count = count;
}

// Two different variants with this opcode: snapshots then match on the opcode alone.
bool opcode_varies(u32 index, u8 opcode) {
    const VariantList& l = C.variants[index];
    u32 n = 0;
    for (u32 i = 0; i < l.count; ++i)
        if (l.items[i].bytes[0] == opcode && ++n >= 2) return true;
    return false;
}

// `data` is the snapshot's content when merging from the log; null reads memory.
void record_snapshot(u32 index, u8 length, const u8* bytes, const u8* data, u32 count) {
    SnapshotList& l = C.chunks[index / kChunkBytes];
    const u32 off = index % kChunkBytes;
    // Code that rewrites its own operand would otherwise fill the list with snapshots. Once $A9
    // $01 and $A9 $02 are both known at an address, a later $A9 $03 matches a snapshot on $A9
    // alone.
    const u32 compare = opcode_varies(index, bytes[0]) ? 1 : length;
    // Searches from the newest snapshot back. Only the bytes of this instruction are compared, so
    // changes elsewhere in the chunk do not cause a new snapshot; a match just marks one more
    // start address.
    for (u32 i = l.count; i-- > 0;) {
        Snapshot& s = l.items[i];
        if (std::memcmp(s.data + off, bytes, compare) == 0) {
            s.starts[off / 8] |= static_cast<u8>(1u << (off & 7));
            add_sat(s.count, count);
            return;
        }
    }
    if (l.count >= kMaxSnapshots) {
        add_sat(C.dropped, 1);
        return;
    }
    if (l.count == l.cap) {
        const u32 cap = l.cap ? l.cap * 2 : 2;
        Snapshot* grown = static_cast<Snapshot*>(std::realloc(l.items, cap * sizeof(Snapshot)));
        if (!grown) {
            add_sat(C.dropped, 1);
            return;
        }
        l.items = grown;
        l.cap = cap;
    }
    Snapshot& s = l.items[l.count++];
    std::memset(&s, 0, sizeof s);
    if (data) {
        std::memcpy(s.data, data, kSnapshotBytes);
    } else {
        // Reads on for two bytes past the chunk, so chunk 1 also takes $0800 and $0801. A peek
        // that stores nothing leaves the byte at zero.
        const u32 base = chunk_base(index / kChunkBytes);
        for (u32 k = 0; k < kSnapshotBytes; ++k) {
            u8 b = 0;
            bus_peek(static_cast<u16>(base + k), &b);
            s.data[k] = b;
        }
    }
    s.starts[off / 8] = static_cast<u8>(1u << (off & 7));
    s.count = count;
}

inline u32 store_slot(u16 address, u8 value, u32 image) {
    return (static_cast<u32>(address) * 0x9E3779B1u) ^ (static_cast<u32>(value) * 40503u) ^ image;
}

// Linear probing: returns the slot holding the key or the first free one, and the caller tells
// them apart by used. It needs a nonzero store_cap and at least one free slot, or the loop would
// not end; record_store keeps both true.
VolatileStore* store_find(u16 address, u8 value, u32 image) {
    u32 i = store_slot(address, value, image) & (C.store_cap - 1);
    for (;;) {
        VolatileStore& e = C.stores[i];
        if (!e.used || (e.address == address && e.value == value && e.image == image)) return &e;
        i = (i + 1) & (C.store_cap - 1);
    }
}

void record_store(u16 address, u8 value, u32 image, u32 count) {
    // Looks for an existing record first, so a repeated store neither grows the table nor gets
    // dropped when memory runs out.
    if (C.store_cap) {
        VolatileStore* e = store_find(address, value, image);
        if (e->used) {
            add_sat(e->count, count);
            return;
        }
    }
    // Keeps the table at most half full. With 1024 slots, the 512th record still fits since 2 *
    // 511 + 2 is 1024; the next one needs 1026 and doubles the table to 2048.
    if (C.store_cap < 2 * C.store_used + 2) {
        const u32 cap = C.store_cap ? C.store_cap * 2 : 1024;
        VolatileStore* grown = static_cast<VolatileStore*>(std::calloc(cap, sizeof(VolatileStore)));
        if (!grown) {
            add_sat(C.dropped, 1);
            return;
        }
        VolatileStore* old = C.stores;
        const u32 old_cap = C.store_cap;
        // The new table and its size have to be in C before the copy, because store_find probes
        // C.stores with the new mask. Whole records move, so their counts survive and store_used
        // stays as it was.
        C.stores = grown;
        C.store_cap = cap;
        for (u32 i = 0; i < old_cap; ++i)
            if (old[i].used) *store_find(old[i].address, old[i].value, old[i].image) = old[i];
        std::free(old);
    }
    // Looked up again because growing the table changes the mask and so the slots.
    VolatileStore* e = store_find(address, value, image);
    *e = {image, count, address, value, 1};
    ++C.store_used;
}

// ---------------------------------------------------------------------------
// Capture log text.

struct Text {
    char* p;
    size_t length;
    size_t cap;
    // Stays set after the first failed allocation, turning later writes into no-ops, so the
    // formatter can test it once at the end.
    bool failed;
};

void put(Text& t, const char* s, size_t n) {
    if (t.failed) return;
    // The extra byte is room for the terminator, which length does not count. Doubling from 65536
    // keeps the number of reallocations small.
    if (t.length + n + 1 > t.cap) {
        size_t cap = t.cap ? t.cap : 65536;
        while (t.length + n + 1 > cap) cap *= 2;
        char* grown = static_cast<char*>(std::realloc(t.p, cap));
        if (!grown) {
            t.failed = true;
            return;
        }
        t.p = grown;
        t.cap = cap;
    }
    std::memcpy(t.p + t.length, s, n);
    t.length += n;
    t.p[t.length] = '\0';
}

void putf(Text& t, const char* format, ...) __attribute__((format(printf, 2, 3)));
void putf(Text& t, const char* format, ...) {
    char line[320];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    // vsnprintf returns the length it wanted, which may exceed the buffer; what goes out is then
    // the 319 characters that fit. The 2052 digits of a data line would not fit here, so put_hex
    // calls put directly.
    if (n > 0) put(t, line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

void put_hex(Text& t, const u8* bytes, u32 n) {
    static const char kHex[] = "0123456789ABCDEF";
    char pair[2];
    for (u32 i = 0; i < n; ++i) {
        pair[0] = kHex[bytes[i] >> 4];
        pair[1] = kHex[bytes[i] & 15];
        put(t, pair, 2);
    }
}

// 32-bit FNV-1a, with the XOR before the multiply. The value labels a code record in the log;
// merging parses it but matches snapshots by their bytes.
u32 fnv1a(const u8* data, u32 n) {
    u32 h = 0x811C9DC5u;
    for (u32 i = 0; i < n; ++i) {
        h ^= data[i];
        h *= 16777619u;
    }
    return h;
}

// The terminator is not a digit either and gives -1, which is how the parsers notice a line that
// ends too soon.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool starts_with(const char* line, const char* word) { return std::strncmp(line, word, std::strlen(word)) == 0; }

// Index of the first byte of a chunk for a log address, by the setup-time rules:
// earlier runs' records must not be lost because the board's RAM happens to be
// switched off when this run ends.
bool chunk_index(u32 address, u32* index) {
    // Merged snapshots must line up with the chunk grid: $6400 maps to index $0C00, a multiple of
    // 1024, and is accepted, while $6410 is refused.
    return address <= 0xFFFF && cyc_view_index_fixed(address, index) && *index % kChunkBytes == 0;
}

void merge_code(const char* line, const char* data_line, u32 number, CaptureLogSkipped skipped, void* ctx) {
    unsigned address = 0, count = 0;
    char hash[16];
    int at = 0;
    u32 index = 0;
    // The %n is not counted in the result, so a complete record yields 3. It leaves in at the
    // offset where the list of start addresses begins.
    if (std::sscanf(line, "code %x %15s %u %n", &address, hash, &count, &at) != 3 || at == 0) {
        skipped(ctx, number, "code record without address, hash and count");
        return;
    }
    if (!chunk_index(address, &index)) {
        skipped(ctx, number, "code record whose address is not the start of a RAM chunk here");
        return;
    }
    u8 data[kSnapshotBytes];
    // Skips the word data and its space, which merge_line has already checked.
    const char* hex = data_line + 5;
    for (u32 i = 0; i < kSnapshotBytes; ++i) {
        // The second digit is read only if the first was valid, so a short line stops at its
        // terminator instead of being read past it.
        const int hi = hex_value(hex[2 * i]), lo = hi < 0 ? -1 : hex_value(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            skipped(ctx, number, "code record whose data line does not hold 2052 hex digits");
            return;
        }
        data[i] = static_cast<u8>(hi << 4 | lo);
    }
    if (hex[2 * kSnapshotBytes] != '\0') {
        skipped(ctx, number, "code record whose data line does not hold 2052 hex digits");
        return;
    }
    bool first = true, bad_start = false;
    const char* p = line + at;
    while (*p) {
        char* end = nullptr;
        const unsigned long start = std::strtoul(p, &end, 16);
        if (end == p) {
            bad_start = true;
            break;
        }
        // An address outside the chunk is skipped and parsing goes on, whereas text that is not
        // hex or not separated by a comma ends the list. What was recorded up to then stays.
        if (start >= address && start - address < kChunkBytes) {
            const u32 off = static_cast<u32>(start - address);
            const u8 length = insn_length(data[off]);
            // The record has one count for all its starts, so the first start carries it and the
            // others pass 0; otherwise a record with three starts would come back with triple its
            // count.
            record_snapshot(index + off, length, data + off, data, first ? count : 0);
            first = false;
        } else {
            bad_start = true;
        }
        p = end;
        if (*p == ',')
            ++p;
        else if (*p) {
            bad_start = true;
            break;
        }
    }
    if (first && !bad_start)
        skipped(ctx, number, "code record without start addresses");
    else if (bad_start)
        skipped(ctx, number, "start addresses outside the chunk or not hex; the rest of the record merged");
}

void merge_line(const char* line, const char* next, u32 number, bool* used_next, CaptureLogSkipped skipped, void* ctx) {
    *used_next = false;
    if (line[0] == '\0' || line[0] == '#') return;
    if (starts_with(line, "insn ")) {
        unsigned address = 0, count = 0;
        char hex[16];
        if (std::sscanf(line, "insn %x %15s %u", &address, hex, &count) != 3) {
            skipped(ctx, number, "insn record without address, bytes and count");
            return;
        }
        const size_t digits = std::strlen(hex);
        // Two hex digits make a byte and the result is capped at 3, so 6 digits and 7 digits both
        // give 3 bytes.
        bool ok = digits >= 2 && digits <= 7;
        for (size_t i = 0; ok && i < digits; ++i) ok = hex_value(hex[i]) >= 0;
        u32 index = 0;
        if (!ok) {
            skipped(ctx, number, "insn record whose bytes are not 2 to 7 hex digits");
            return;
        }
        if (address > 0xFFFF || !cyc_view_index_fixed(address, &index)) {
            skipped(ctx, number, "insn record whose address is not viewable RAM here");
            return;
        }
        u8 bytes[3] = {0, 0, 0};
        const u8 n = static_cast<u8>(digits / 2 > 3 ? 3 : digits / 2);
        for (u8 i = 0; i < n; ++i) bytes[i] = static_cast<u8>(hex_value(hex[2 * i]) << 4 | hex_value(hex[2 * i + 1]));
        record_variant(index, n, bytes, count);
        return;
    }
    if (starts_with(line, "volatile ")) {
        unsigned address = 0, value = 0, image = 0, count = 0;
        if (std::sscanf(line, "volatile %x %x %x %u", &address, &value, &image, &count) != 4 || address > 0xFFFF ||
            value > 0xFF) {
            skipped(ctx, number, "volatile record without address, value, image and count in range");
            return;
        }
        record_store(static_cast<u16>(address), static_cast<u8>(value), image, count);
        return;
    }
    if (starts_with(line, "code ")) {
        if (!next || !starts_with(next, "data ")) {
            skipped(ctx, number, "code record without its data line");
            return;
        }
        *used_next = true;
        // The data line counts as used even if merge_code rejects the record, so it is not
        // reported a second time as a stray line.
        merge_code(line, next, number, skipped, ctx);
        return;
    }
    if (starts_with(line, "data ")) {
        skipped(ctx, number, "data line without its code record");
        return;
    }
    skipped(ctx, number, "not a capture-log record");
}

// Stands in for a null callback, so the merge code can report without testing the pointer.
void skip_quietly(void*, u32, const char*) {}

}  // namespace

void cyc_capture_store(u16 address, u8 value, u32 image) {
    if (C.enabled) record_store(address, value, image, 1);
}

void cyc_capture_enable() {
    if (C.enabled) return;
    // Zeroed memory is a valid set of empty lists. If the allocation fails, enabled stays 0 and
    // later capture calls do nothing; a later call may try again.
    C.variants = static_cast<VariantList*>(std::calloc(VIEW_RAM_INDEXES, sizeof(VariantList)));
    if (C.variants) C.enabled = 1;
}

bool cyc_capture_enabled() { return C.enabled != 0; }

void cyc_capture_interp(u16 pc) {
    // The statistic and the event are kept even with capture off. The event carries the PC and the
    // start of its 1 KB block, for example $0712 with $0400.
    ++cyc_view_stats.ram_interpreted;
    cyc_event_record(CYC_EV_RAM_INTERP, pc, pc & 0xFC00u);
    // The stack page is left out; view_usable likewise refuses views that check bytes there.
    if (!C.enabled || (pc >= 0x100 && pc <= 0x1FF)) return;
    const i32 index = cyc_view_index_now(pc);
    if (index < 0) return;
    u8 bytes[3] = {0, 0, 0};
    bus_peek(pc, &bytes[0]);
    const u8 length = insn_length(bytes[0]);
    for (u8 k = 1; k < length; ++k) bus_peek(static_cast<u16>(pc + k), &bytes[k]);
    // Must come before the snapshot: opcode_varies has to see this variant to decide whether the
    // operands still matter.
    record_variant(static_cast<u32>(index), length, bytes, 1);
    record_snapshot(static_cast<u32>(index), length, bytes, nullptr, 1);
}

// Adds the log's counts to those already held, so merging the same text twice counts it twice. A
// bad record is reported through skipped and the rest is still read.
void cyc_capture_log_merge(const char* text, size_t length, CaptureLogSkipped skipped, void* ctx) {
    if (!C.enabled || !text) return;
    if (!skipped) skipped = skip_quietly;
    // A private copy cut into lines (a line ends at a line feed or a carriage
    // return; CR LF ends one line), so a code record can take the line after it.
    char* copy = static_cast<char*>(std::malloc(length + 1));
    // Text of length bytes splits into at most length + 1 lines, which is reached when it consists
    // of line ends and an unended last line is allowed for.
    char** lines = static_cast<char**>(std::malloc((length + 1) * sizeof(char*)));
    if (!copy || !lines) {
        std::free(copy);
        std::free(lines);
        skipped(ctx, 0, "no memory to read the log; its records are not merged");
        return;
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    size_t count = 0;
    // Runs one step past the text so that a last line without a line end is closed too. For a, CR,
    // LF, b the CR ends line a, the LF is skipped, begin becomes 3 and the step at 4 closes line
    // b.
    for (size_t i = 0, begin = 0; i <= length; ++i) {
        if (i < length && copy[i] != '\n' && copy[i] != '\r') continue;
        if (i == length && begin == length) break;  // nothing after the last line end
        const bool crlf = i + 1 < length && copy[i] == '\r' && copy[i + 1] == '\n';
        copy[i] = '\0';
        lines[count++] = copy + begin;
        if (crlf) ++i;
        begin = i + 1;
    }
    for (size_t i = 0; i < count; ++i) {
        bool used_next = false;
        merge_line(lines[i], i + 1 < count ? lines[i + 1] : nullptr, static_cast<u32>(i + 1), &used_next, skipped, ctx);
        // Steps over the data line that the code record has consumed.
        if (used_next) ++i;
    }
    std::free(lines);
    std::free(copy);
}

// On success the caller owns the text in out and releases it with free; the return value is the
// number of insn records. With capture off or memory exhausted it returns -1 and leaves out null
// and length 0.
long cyc_capture_log_format(const char* program_name, char** out, size_t* length) {
    *out = nullptr;
    *length = 0;
    if (!C.enabled) return -1;
    Text t = {};
    long lines = 0;
    putf(t, "# RAM code that ran on the interpreter with no compiled view (cycle backend).\n");
    putf(t, "# Written by %s --capture-log (merged across runs); game.toml [game] cycle_capture_file.\n",
         program_name ? program_name : "cyc_interp");
    putf(t,
         "# insn ADDR BYTES COUNT | code ADDR HASH COUNT PCS + data HEX (1026 bytes) | volatile ADDR VALUE IMAGE "
         "COUNT\n");
    // The insn lines come first so that a later merge knows the variants before it reads the code
    // lines, whose snapshot matching depends on them.
    for (u32 index = 0; index < VIEW_RAM_INDEXES; ++index) {
        const VariantList& l = C.variants[index];
        for (u32 i = 0; i < l.count; ++i) {
            putf(t, "insn %04X ", index_address(index));
            put_hex(t, l.items[i].bytes, l.items[i].length);
            putf(t, " %u\n", l.items[i].count);
            ++lines;
        }
    }
    for (u32 chunk = 0; chunk < kChunks; ++chunk) {
        const SnapshotList& l = C.chunks[chunk];
        const u32 base = chunk_base(chunk);
        for (u32 i = 0; i < l.count; ++i) {
            const Snapshot& s = l.items[i];
            putf(t, "code %04X %08X %u ", base, fnv1a(s.data, kSnapshotBytes), s.count);
            bool first = true;
            // Walks the bitmap in ascending order, so the start addresses come out sorted; the
            // first one has no comma before it.
            for (u32 off = 0; off < kChunkBytes; ++off) {
                if (!((s.starts[off / 8] >> (off & 7)) & 1)) continue;
                putf(t, first ? "%04X" : ",%04X", base + off);
                first = false;
            }
            put(t, "\ndata ", 6);
            put_hex(t, s.data, kSnapshotBytes);
            put(t, "\n", 1);
        }
    }
    // Walks the hash slots, so these lines follow the table's layout and not the order of
    // addresses or stores.
    for (u32 i = 0; i < C.store_cap; ++i) {
        const VolatileStore& e = C.stores[i];
        if (e.used) putf(t, "volatile %04X %02X %08X %u\n", e.address, e.value, e.image, e.count);
    }
    if (C.dropped) putf(t, "# %u captures dropped (too many snapshots of one chunk)\n", C.dropped);
    if (t.failed) {
        std::free(t.p);
        return -1;
    }
    *out = t.p;
    *length = t.length;
    return lines;
}
