// The event ring: recording with folding of the chattiest repeats, the read
// interface for hosts and tools, and the text dump (on demand and at exit).
// Recording sits on hot paths, so it does no formatting and allocates only once.
#include "core/event_ring.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/file_io.h"
#include "core/hw.h"
#include "core/text_escape.h"

CycEventRing cyc_event_ring;

namespace {

constexpr u64 kSlotMask = CYC_EVENT_CAPACITY - 1;

// How every dump begins: an earlier exit dump is known by it.
constexpr char kDumpMark[] = "# cyc event ring: ";

const char* const kKindNames[CYC_EV_KIND_COUNT] = {
    "none",       "fds.read",  "fds.write",  "fds.irq",     "fds.ack",      "fds.byte",  "fds.motor",
    "fds.rewind", "fds.ready", "fds.end",    "fds.side",    "fds.crc",      "fds.wrun",  "fds.wblock",
    "fds.save",   "fds.load",  "view.valid", "view.reject", "view.invalid", "view.exit", "ram.interp",
    "view.frame", "fds.env",   "fds.audio",  "fds.idreq",   "fds.idbytes",  "fds.span",  "fds.hle",
    "mod.hook",   "mod.call",  "mod.fail",   "state",       "video",        "cheat",     "replay",
};

// Kinds whose extra word is a value rather than a repeat count.
bool carries_value(u16 kind) {
    return (kind >= CYC_EV_FDS_WRUN && kind <= CYC_EV_FDS_LOAD) || (kind >= CYC_EV_FDS_IDREQ && kind <= CYC_EV_VIDEO) ||
           kind == CYC_EV_REPLAY;
}

CycEvent* newest() { return &cyc_event_ring.records[(cyc_event_ring.count - 1) & kSlotMask]; }

// Counts the event and stores it (or folds it into the newest record).
// Returns the record it landed in, or null when it was dropped.
CycEvent* append(u16 kind, u16 a, u32 b) {
    CycEventRing& r = cyc_event_ring;
    r.totals[kind] += 1;
    if (!r.records) [[unlikely]] {
        // calloc keeps the 24 MiB untouched until used; a failure drops this event only.
        r.records = static_cast<CycEvent*>(std::calloc(CYC_EVENT_CAPACITY, sizeof(CycEvent)));
        if (!r.records) return nullptr;
    }
    if ((kind == CYC_EV_FDS_READ || kind == CYC_EV_RAM_INTERP || kind == CYC_EV_FDS_ENV) && r.count > 0) {
        CycEvent* n = newest();
        if (n->kind == kind && (kind == CYC_EV_RAM_INTERP || n->a == a) && (kind == CYC_EV_FDS_ENV || n->b == b) &&
            n->frame == r.frame && n->extra != 0xFFFFFFFFu) {
            n->b = b;
            n->extra += 1;
            return n;
        }
    }
    CycEvent* e = &r.records[r.count & kSlotMask];
    e->cycle = cyc_hw.cycles;
    e->frame = r.frame;
    e->kind = kind;
    e->a = a;
    e->b = b;
    e->extra = 0;
    r.count += 1;
    return e;
}

const char* pick(u32 index, const char* const* names, u32 n) { return index < n ? names[index] : "?"; }

void write_detail(FILE* f, const CycEvent& e) {
    const u16 a = e.a;
    const u32 b = e.b;
    const u32 x = e.extra;
    switch (e.kind) {
    case CYC_EV_FDS_READ:
    case CYC_EV_FDS_WRITE: std::fprintf(f, "%04X %02X", a, b & 0xFF); break;
    case CYC_EV_FDS_IRQ: std::fprintf(f, "%s%s", (b & 1) ? "timer" : "", (b & 2) ? "disk" : ""); break;
    case CYC_EV_FDS_ACK: std::fprintf(f, "%04X cleared=%s%s", a, (b & 1) ? "timer " : "", (b & 2) ? "disk" : ""); break;
    case CYC_EV_FDS_BYTE:
        std::fprintf(f, "pos=%u %s=%02X%s%s%s%s%s", b & 0xFFFFFF, (a & 1) ? "wrote" : "read", b >> 24,
                     (a & 2) ? " gap-end" : "", (a & 4) ? " transfer" : "", (a & 8) ? " irq" : "",
                     (a & 16) ? " crc" : "", (a & 32) ? " stored" : "");
        break;
    case CYC_EV_FDS_MOTOR: std::fprintf(f, "%s%s", b ? "on" : "off", a ? " (end of side)" : ""); break;
    case CYC_EV_FDS_REWIND: std::fprintf(f, "delay=%u", b); break;
    case CYC_EV_FDS_READY: std::fprintf(f, "pos=%u", b); break;
    case CYC_EV_FDS_END: std::fprintf(f, "length=%u", b); break;
    case CYC_EV_FDS_SIDE:
        if (b == 255)
            std::fputs("ejected", f);
        else
            std::fprintf(f, "side %u inserted", b);
        if (a == 1)
            std::fputs(" (power-on)", f);
        else if (a == 2)
            std::fputs(" (hle)", f);
        break;
    case CYC_EV_FDS_CRC: std::fprintf(f, "%s acc=%04X", a ? "bad" : "good", b & 0xFFFF); break;
    case CYC_EV_FDS_WRUN: std::fprintf(f, "side=%u from=%u stored=%u changed=%u", b >> 24, b & 0xFFFFFF, x, a); break;
    case CYC_EV_FDS_WBLOCK: std::fprintf(f, "side=%u code=%u mark=%u length=%u", a >> 8, a & 0xFF, b, x); break;
    case CYC_EV_FDS_SAVE: {
        static const char* const reasons[] = {"?", "idle", "eject", "exit", "timeout"};
        std::fprintf(f, "%s (%s) sides=%u bytes=%u", (a & 1) ? "saved" : "FAILED", a <= 9 ? reasons[a / 2] : "?", b, x);
        break;
    }
    case CYC_EV_FDS_LOAD: std::fprintf(f, "%s sides=%u bytes=%u", a == 0 ? "save-file" : "ips-save", b, x); break;
    case CYC_EV_VIEW_VALID:
    case CYC_EV_VIEW_REJECT:
    case CYC_EV_VIEW_EXIT: std::fprintf(f, "pc=%04X view=%u", a, b); break;
    case CYC_EV_VIEW_INVALID: std::fprintf(f, "store=%04X view=%u", a, b); break;
    case CYC_EV_RAM_INTERP: std::fprintf(f, "pc=%04X chunk=%04X", a, b); break;
    case CYC_EV_VIEW_FRAME: std::fprintf(f, "entries=%u validated=%u", b, a); break;
    case CYC_EV_FDS_ENV: std::fprintf(f, "%s gain=%u", a ? "mod" : "volume", b); break;
    case CYC_EV_FDS_AUDIO: std::fprintf(f, "wave_steps=%u mod_steps=%u", b, a); break;
    case CYC_EV_FDS_IDREQ:
        std::fprintf(f, "id@%04X matches=%X drive=", a, b);
        if (x == 255)
            std::fputs("empty", f);
        else
            std::fprintf(f, "%u", x);
        break;
    case CYC_EV_FDS_IDBYTES: {
        u8 id[10];
        for (int i = 0; i < 4; ++i) id[i] = static_cast<u8>(b >> (8 * i));
        for (int i = 0; i < 4; ++i) id[4 + i] = static_cast<u8>(x >> (8 * i));
        id[8] = static_cast<u8>(a);
        id[9] = static_cast<u8>(a >> 8);
        std::fputs("id=", f);
        for (int i = 0; i < 10; ++i) std::fprintf(f, "%s%02X", i ? " " : "", id[i]);
        break;
    }
    case CYC_EV_FDS_SPAN:
        std::fprintf(f, "first=%u frames=%u load_frames=%u%s", b, x, a & 0x7FFF, (a & 0x8000) ? " fast" : "");
        break;
    case CYC_EV_FDS_HLE:
        switch (a) {
        case 1: std::fprintf(f, "config auto_swap=%u fast_load=%u id_check=%04X", b & 1, (b >> 1) & 1, x); break;
        case 2: std::fprintf(f, "keep side=%u matches=%X", b, x); break;
        case 3: std::fprintf(f, "swap side=%u matches=%X", b, x); break;
        case 4: std::fprintf(f, "ambiguous matches=%X drive=%u", b, x); break;
        case 5: std::fprintf(f, "nomatch drive=%u", x); break;
        case 6: std::fprintf(f, "wait put_back=%u poll_frames=%u", b, x); break;
        case 7: std::fprintf(f, "eject side=%u hold=%u", b, x); break;
        case 8: std::fprintf(f, "insert side=%u round=%u", b, x); break;
        case 9: std::fprintf(f, "cancel side=%u step=%u", b, x); break;
        default: std::fprintf(f, "code=%u value=%u length=%u", a, b, x); break;
        }
        break;
    case CYC_EV_MOD_HOOK: std::fprintf(f, "site=%u pc=%04X fired=%u handled=%u", b & 0xFFFF, a, x, b >> 16); break;
    case CYC_EV_MOD_CALL: std::fprintf(f, "routine=%04X calls=%u instructions=%u", a, b, x); break;
    case CYC_EV_MOD_FAIL: {
        static const char* const reasons[] = {"?", "budget", "stack", "jam"};
        std::fprintf(f, "routine=%04X %s instructions=%u", a, pick(b, reasons, 4), x);
        break;
    }
    case CYC_EV_STATE: {
        static const char* const ops[] = {"save", "load", "refused"};
        std::fprintf(f, "%s frame=%u bytes=%u", pick(a, ops, 3), b, x);
        break;
    }
    case CYC_EV_VIDEO: std::fprintf(f, "width=%u mode=%u drawable=%u", a, b, x); break;
    case CYC_EV_CHEAT: {
        static const char* const commands[] = {"poke", "hold", "hold_max", "hold_min"};
        std::fprintf(f, "%s addr=%04X old=%02X new=%02X", pick(b >> 16, commands, 4), a, (b >> 8) & 0xFF, b & 0xFF);
        break;
    }
    case CYC_EV_REPLAY: {
        static const char* const ops[] = {"open", "close", "discontinuity", "FAILED", "suspended", "evict"};
        std::fprintf(f, "%s segment=%u frame=%u", pick(a, ops, 6), b, x);
        break;
    }
    default: std::fprintf(f, "addr=%04X value=%08X", a, b); break;
    }
}

void dump_at_exit() {
    if (cyc_event_ring.dump_path) cyc_event_ring_write_dump(cyc_event_ring.dump_path);
}

bool dump_registered = false;

}  // namespace

void cyc_event_ring_write_dump(const char* path) {
    // The whole dump is made first, so that a full disk leaves the old file
    // as it was.
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    if (!f) return;
    cyc_event_ring_dump(f, 0, 0xFFFFFFFFu);
    if (std::fclose(f) != 0 || !text) {
        std::free(text);
        return;
    }
    // The dump goes where it loses nothing anyone keeps: a new name, an empty
    // file or an earlier dump, or into what stands at the name where that is
    // no file to replace (a FIFO the player reads, a device, standard error).
    // Any other file is left as it was, whatever ended the run: the name may
    // be a save, the cartridge, a slot or a setting file of this very run,
    // or of another, and only the dump's own first line tells an earlier dump
    // apart. The name comes from the environment and may lie in a shared
    // folder, where a link someone else put there must not choose which file
    // is written; nor is another user's file written into.
    char why[1024] = "";
    const bool written = file_write_output_sparing(path, text, size, 0666 | FILE_LESS_UMASK | FILE_KEEP_OWN_MODE,
                                                   kDumpMark, "exit dump", why, sizeof why);
    const int error = errno;
    std::free(text);
    // A refusal is said, so that a player who set the name learns why no dump
    // came (a link the walk does not follow, another user's FIFO); a folder
    // that is missing, or a FIFO or pipe of the player's own that no one reads
    // (any more), is no refusal and passes quietly. A socket at the name is
    // one: nothing can ever be written there.
    if (!written && error != ENOENT && error != ENXIO && error != EPIPE)
        std::fprintf(stderr, "[cyc ring] exit dump not written to %s: %s\n", text_escaped(path).c_str(),
                     text_escaped(why[0] ? why : std::strerror(error)).c_str());
}

void cyc_event_record(u16 kind, u16 a, u32 b) {
    if (kind >= CYC_EV_KIND_COUNT || cyc_event_ring.suspended) return;
    append(kind, a, b);
}

void cyc_event_record_value(u16 kind, u16 a, u32 b, u32 value) {
    // No held record has a kind above 34, so such a call has nothing to update.
    if (kind >= CYC_EV_KIND_COUNT || cyc_event_ring.suspended) return;
    if (CycEvent* e = append(kind, a, b)) e->extra = value;
}

u64 cyc_event_count() { return cyc_event_ring.count; }

CycEventWindow cyc_event_window() {
    const u64 n = cyc_event_ring.count;
    return {n > CYC_EVENT_CAPACITY ? n - CYC_EVENT_CAPACITY : 0, CYC_EVENT_CAPACITY};
}

u64 cyc_event_total(u16 kind) { return kind < CYC_EV_KIND_COUNT ? cyc_event_ring.totals[kind] : 0; }

bool cyc_event_get(u64 index, CycEvent* out) {
    if (!cyc_event_ring.records || index >= cyc_event_ring.count || index < cyc_event_window().oldest) return false;
    *out = cyc_event_ring.records[index & kSlotMask];
    return true;
}

const char* cyc_event_kind_name(u16 kind) { return kind < CYC_EV_KIND_COUNT ? kKindNames[kind] : "?"; }

void cyc_event_ring_reset() {
    cyc_event_ring.count = 0;
    cyc_event_ring.frame = 0;
    std::memset(cyc_event_ring.totals, 0, sizeof cyc_event_ring.totals);
}

void cyc_event_ring_dump(FILE* f, u32 first_frame, u32 last_frame) {
    const CycEventRing& r = cyc_event_ring;
    const u64 oldest = cyc_event_window().oldest;
    const u64 held = r.records ? r.count - oldest : 0;
    std::fputs(kDumpMark, f);
    std::fprintf(f, "%llu events recorded, %llu held (oldest index %llu), capacity %u\n",
                 static_cast<unsigned long long>(r.count), static_cast<unsigned long long>(held),
                 static_cast<unsigned long long>(oldest), CYC_EVENT_CAPACITY);
    std::fputs("# totals since power-on (repeats included):", f);
    for (u16 k = 1; k < CYC_EV_KIND_COUNT; ++k) {
        if (r.totals[k]) std::fprintf(f, " %s=%llu", kKindNames[k], static_cast<unsigned long long>(r.totals[k]));
    }
    std::fputs("\n# index frame cycle kind detail [xN folded repeats]\n", f);
    if (!r.records) return;
    for (u64 i = oldest; i < r.count; ++i) {
        const CycEvent& e = r.records[i & kSlotMask];
        if (e.frame < first_frame || e.frame > last_frame) continue;
        std::fprintf(f, "%llu %u %llu %s ", static_cast<unsigned long long>(i), e.frame,
                     static_cast<unsigned long long>(e.cycle), cyc_event_kind_name(e.kind));
        write_detail(f, e);
        // Counted in 64 bits: a record folded to the limit holds 2^32 events.
        if (e.extra && !carries_value(e.kind)) std::fprintf(f, " x%llu", static_cast<unsigned long long>(e.extra) + 1);
        std::fputc('\n', f);
    }
}

void cyc_event_ring_env() {
    const char* path = std::getenv("TARVIK_CYC_RING_DUMP");
    if (!path || !*path || cyc_event_ring.dump_path) return;
    // Our own copy: the environment may change before exit.
    char* copy = strdup(path);
    if (!copy) return;
    cyc_event_ring.dump_path = copy;
    // Once: a name read again after one was given up needs no second writer.
    if (!dump_registered) dump_registered = std::atexit(dump_at_exit) == 0;
}

void cyc_event_ring_drop_exit_dump() {
    std::free(const_cast<char*>(cyc_event_ring.dump_path));
    cyc_event_ring.dump_path = nullptr;
}
