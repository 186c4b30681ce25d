// RAM views: a view is looked up by the RAM index of the PC, validated once
// against memory and kept valid by the write watch until a store changes one of
// the bytes it was compiled from.
#include "core/ram_views.h"

#include <cstdlib>
#include <cstring>

#include "cart/cart.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/event_ring.h"
#include "core/hw.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/run_loop.h"

// Chooses and runs compiled views for code in RAM. cyc_views_reset sorts out the usable views and
// builds two lists per RAM index: views that can be entered there and views that depend on that
// byte. cyc_view_lookup uses the first list and compares memory when a view's state is unknown;
// cyc_view_run goes from view to view until none fits. view_store_watch uses the second list to
// return affected views to unknown, so the next lookup compares again. The tables and states are
// shared through V, and the reset has to come first, once the cartridge and program are set.
RamViewStats cyc_view_stats;
// Set to 1 by cyc_views_reset once the tables are built, even if none of the program's views
// turned out usable.
u8 cyc_views_live;

namespace {

// ---------------------------------------------------------------------------
// View tables.

struct Views {
    // Belongs to the generated program, so free_tables leaves it alone.
    const RamView* table;
    u32 count;  // the generated program's view count
    u32 usable;
    u8* states;      // one per view; null when the program has none
    // The views for index i are entry_list[entry_off[i]] up to, but not including, entry_off[i +
    // 1]; the extra slot gives the last index an end.
    u32* entry_off;  // VIEW_RAM_INDEXES + 1 offsets into entry_list
    u32* entry_list;
    u32* check_off;  // VIEW_RAM_INDEXES + 1 offsets into check_list / check_expected
    u32* check_list;
    // Runs parallel to check_list: position k holds the byte that view check_list[k] expects at
    // that index.
    u8* check_expected;
    u8 wram_views;  // $6000-$7FFF viewable (plain 8 KB work RAM)
    u8 disk_views;  // $6000-$DFFF viewable (disk RAM)
    u8 store_flag;  // a store made a valid view unknown during the current run
};
Views V;

// Undoes the mapping of static_index for events and captures: index $0800 becomes $6000 again.
inline u16 index_address(u32 index) { return static_cast<u16>(index < 0x800 ? index : index + 0x5800); }

// Viewable by the conditions fixed at setup.
bool static_index(u32 address, u32* index) {
    if (address < 0x800) {
        *index = address;
        return true;
    }
    // Subtracting $5800 closes the gap after the internal RAM: $6000 becomes $0800 and $DFFF
    // becomes $87FF. The output is left untouched when the address is refused.
    if (address >= 0x6000 &&
        ((address <= 0x7FFF && (V.wram_views || V.disk_views)) || (address <= 0xDFFF && V.disk_views))) {
        *index = address - 0x5800;
        return true;
    }
    return false;
}

// Viewable now: work RAM also needs the board to let code run from it at this moment.
i32 live_index(u16 pc, bool honour_disabled) {
    const bool wram = pc >= 0x6000 && pc <= 0x7FFF;
    if (honour_disabled && cyc_native_disabled) {
        // With native code disabled, work RAM is the one area where views may still run; internal
        // RAM and disk RAM then yield -1.
        if (wram && V.wram_views && mmc1_wram_view_ok()) return pc - 0x5800;
        return -1;
    }
    if (pc < 0x800) return pc;
    if (wram && V.wram_views) return mmc1_wram_view_ok() ? pc - 0x5800 : -1;
    if (pc >= 0x6000 && pc <= 0xDFFF && V.disk_views) return pc - 0x5800;
    return -1;
}

void free_tables() {
    std::free(V.states);
    std::free(V.entry_off);
    std::free(V.entry_list);
    std::free(V.check_off);
    std::free(V.check_list);
    std::free(V.check_expected);
    // Cleared so that a second reset does not free them twice, and because lookup and the store
    // watch take null as having no views.
    V.states = nullptr;
    V.entry_off = V.entry_list = V.check_off = V.check_list = nullptr;
    V.check_expected = nullptr;
}

// A view is refused as a whole if one entry or one checked byte lies outside viewable RAM, if a
// run is empty, if it touches the stack page or if its indexes are not consecutive.
bool view_usable(const RamView& v) {
    u32 index;
    for (u32 e = 0; e < v.entry_count; ++e)
        if (!static_index(v.entries[e], &index)) return false;
    for (u32 c = 0; c < v.check_count; ++c) {
        const u32 first = v.checks[c].address;
        const u32 length = v.checks[c].length;
        if (length == 0) return false;
        u32 first_index = 0;
        for (u32 k = 0; k < length; ++k) {
            const u32 a = first + k;
            if (a >= 0x100 && a <= 0x1FF) return false;
            if (!static_index(a, &index)) return false;
            if (k == 0)
                first_index = index;
            else if (index != first_index + k)
                return false;
        }
    }
    return true;
}

bool view_matches(const RamView& v) {
    const u8* want = v.expected;
    for (u32 c = 0; c < v.check_count; ++c) {
        for (u32 k = 0; k < v.checks[c].length; ++k) {
            const u32 a = v.checks[c].address + k;
            // Whatever is not internal RAM is read as PRG RAM at a - $6000, so this may be called
            // just for views that passed view_usable.
            const u8 have = a < 0x800 ? cyc_hw.ram[a] : cyc_cart.prg_ram[a - 0x6000];
            // The expected bytes of all runs lie end to end: with runs of 3 and 2 bytes, the
            // second run starts at expected[3].
            if (have != *want++) return false;
        }
    }
    return true;
}

// Counts per RAM index turned into offsets by a running sum.
void running_sum(u32* offsets, u32* total) {
    // Counts 2, 0, 3 and the empty last slot become 0, 2, 2, 5: index 1 has an empty range, index
    // 2 covers 2 to 4, and the last slot equals the total.
    u32 sum = 0;
    for (u32 i = 0; i <= VIEW_RAM_INDEXES; ++i) {
        const u32 n = offsets[i];
        offsets[i] = sum;
        sum += n;
    }
    *total = sum;
}

// Builds the lists in two passes, counting and then filling. The offset arrays must arrive zeroed
// and V.count nonzero. A false result can leave some tables allocated, which the caller deals with
// by dropping the states.
bool build_indexes() {
    const u32 n = V.count;
    V.states = static_cast<u8*>(std::malloc(n));
    if (!V.states) return false;
    for (u32 i = 0; i < n; ++i) {
        const bool ok = view_usable(V.table[i]);
        V.states[i] = ok ? VIEW_UNKNOWN : VIEW_UNUSABLE;
        if (!ok) continue;
        ++V.usable;
        // Counting pass; one slot past the index so the running sum gives the offsets.
        const RamView& v = V.table[i];
        u32 index;
        for (u32 e = 0; e < v.entry_count; ++e)
            if (static_index(v.entries[e], &index)) ++V.entry_off[index];
        for (u32 c = 0; c < v.check_count; ++c)
            for (u32 k = 0; k < v.checks[c].length; ++k)
                if (static_index(v.checks[c].address + k, &index)) ++V.check_off[index];
    }
    u32 entries = 0, checks = 0;
    running_sum(V.entry_off, &entries);
    running_sum(V.check_off, &checks);
    // At least one element is requested, since malloc of zero bytes may return null and would look
    // like a failure.
    V.entry_list = static_cast<u32*>(std::malloc((entries ? entries : 1) * sizeof(u32)));
    V.check_list = static_cast<u32*>(std::malloc((checks ? checks : 1) * sizeof(u32)));
    V.check_expected = static_cast<u8*>(std::malloc(checks ? checks : 1));
    u32* entry_fill = static_cast<u32*>(std::malloc((VIEW_RAM_INDEXES + 1) * sizeof(u32)));
    u32* check_fill = static_cast<u32*>(std::malloc((VIEW_RAM_INDEXES + 1) * sizeof(u32)));
    const bool ok = V.entry_list && V.check_list && V.check_expected && entry_fill && check_fill;
    if (ok) {
        // Filling advances a position per index, so it works on copies; the original offsets must
        // survive as the bounds of the lists.
        std::memcpy(entry_fill, V.entry_off, (VIEW_RAM_INDEXES + 1) * sizeof(u32));
        std::memcpy(check_fill, V.check_off, (VIEW_RAM_INDEXES + 1) * sizeof(u32));
        for (u32 i = 0; i < n; ++i) {
            if (V.states[i] == VIEW_UNUSABLE) continue;
            const RamView& v = V.table[i];
            u32 index;
            for (u32 e = 0; e < v.entry_count; ++e)
                if (static_index(v.entries[e], &index)) V.entry_list[entry_fill[index]++] = i;
            const u8* want = v.expected;
            for (u32 c = 0; c < v.check_count; ++c) {
                // The expected pointer advances in the loop header, so it stays in step with the
                // runs even when a byte is skipped by continue.
                for (u32 k = 0; k < v.checks[c].length; ++k, ++want) {
                    if (!static_index(v.checks[c].address + k, &index)) continue;
                    const u32 at = check_fill[index]++;
                    V.check_list[at] = i;
                    V.check_expected[at] = *want;
                    // Stores are watched just for bytes that a usable view depends on.
                    cyc_write_watch[index] = 1;
                }
            }
        }
    }
    std::free(entry_fill);
    std::free(check_fill);
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// Views.

void cyc_views_reset() {
    cyc_view_stats = {};
    // The board flags come first, because static_index reads them while the views are sorted into
    // usable and unusable.
    V.disk_views = cyc_cart.board == BOARD_FDS;
    V.wram_views = mmc1_wram_plain();
    const GeneratedProgramInfo* info = cyc_program->info;
    V.table = info ? static_cast<const RamView*>(info->views) : nullptr;
    V.count = V.table ? info->view_count : 0;
    V.usable = 0;
    V.store_flag = 0;
    free_tables();
    // Watch marks of the previous program are cleared before build_indexes sets new ones.
    std::memset(cyc_write_watch, 0, sizeof cyc_write_watch);
    cyc_write_watch_cb = view_store_watch;
    cyc_views_live = 0;
    V.entry_off = static_cast<u32*>(std::calloc(VIEW_RAM_INDEXES + 1, sizeof(u32)));
    V.check_off = static_cast<u32*>(std::calloc(VIEW_RAM_INDEXES + 1, sizeof(u32)));
    if (!V.entry_off || !V.check_off || V.count == 0) return;
    if (!build_indexes()) {
        // Without its tables no view can be found; the list still names them.
        std::free(V.states);
        V.states = nullptr;
        V.usable = 0;
        std::memset(cyc_write_watch, 0, sizeof cyc_write_watch);
    }
    cyc_views_live = V.states && V.entry_list ? 1 : 0;
}

i32 cyc_view_lookup(u16 pc) {
    if (!V.states || !V.entry_list) return -1;
    const i32 index = live_index(pc, true);
    if (index < 0) return -1;
    const u32 first = V.entry_off[index], last = V.entry_off[index + 1];
    // A valid view wins at once without reading memory. Among several, the earliest in the
    // program's table is taken, as the lists were filled in table order.
    for (u32 k = first; k < last; ++k)
        if (V.states[V.entry_list[k]] == VIEW_VALID) return static_cast<i32>(V.entry_list[k]);
    for (u32 k = first; k < last; ++k) {
        const u32 v = V.entry_list[k];
        // An invalid view is not compared again until a store to one of its checked bytes makes it
        // unknown, which spares repeated comparisons for the same mismatch.
        if (V.states[v] != VIEW_UNKNOWN) continue;
        if (view_matches(V.table[v])) {
            V.states[v] = VIEW_VALID;
            ++cyc_view_stats.validated;
            ++cyc_view_stats.frame_validations;
            cyc_event_record(CYC_EV_VIEW_VALID, pc, v);
            return static_cast<i32>(v);
        }
        V.states[v] = VIEW_INVALID;
        ++cyc_view_stats.rejected;
        cyc_event_record(CYC_EV_VIEW_REJECT, pc, v);
    }
    return -1;
}

// Runs the given view and then follows the PC into further views without returning to the caller.
// A negative view does nothing; on return the PC is wherever the last view left it.
void cyc_view_run(i32 view) {
    while (view >= 0) {
        ++cyc_view_stats.entries;
        ++cyc_view_stats.frame_runs;
        // Cleared before the view runs, so that the test afterwards sees just the stores made
        // during this run.
        V.store_flag = 0;
        const u16 pc = cyc_cpu.pc;
        if (pc >= 0x6000 && pc <= 0x7FFF && V.wram_views) {
            cyc_span_update_allowed();
            V.table[view].entry();
            cyc_span_stop();
        } else {
            V.table[view].entry();
        }
        if (V.store_flag) {
            ++cyc_view_stats.block_exits;
            cyc_event_record(CYC_EV_VIEW_EXIT, cyc_cpu.pc, static_cast<u32>(view));
        }
        // Tested before the next lookup, which would otherwise validate and count a view that is
        // not going to run.
        if (cyc_stop || cyc_native_break || cyc_cpu.jammed) return;
        view = cyc_view_lookup(cyc_cpu.pc);
    }
}

int cyc_views_frame_end() {
    RamViewStats& s = cyc_view_stats;
    if (s.frame_validations || s.frame_runs)
        cyc_event_record(CYC_EV_VIEW_FRAME,
                         static_cast<u16>(s.frame_validations > 0xFFFF ? 0xFFFF : s.frame_validations), s.frame_runs);
    s.frame_validations = 0;
    s.frame_runs = 0;
    return 0;
}

void view_store_watch(u32 index, u8 value, u8*) {
    // The index test also protects the read of check_off[index + 1] below.
    if (!V.states || !V.check_list || index >= VIEW_RAM_INDEXES) return;
    const u32 first = V.check_off[index], last = V.check_off[index + 1];
    bool expected = false;
    for (u32 k = first; k < last; ++k) {
        const u32 v = V.check_list[k];
        if (V.check_expected[k] == value) expected = true;
        if (V.states[v] == VIEW_VALID) {
            // The view is dropped to unknown even if the stored value is the expected one; the
            // next lookup decides by comparing.
            V.states[v] = VIEW_UNKNOWN;
            ++cyc_view_stats.invalidated;
            V.store_flag = 1;
            cyc_event_record(CYC_EV_VIEW_INVALID, index_address(index), v);
        } else if (V.states[v] == VIEW_INVALID) {
            // The store may have supplied the byte that was wrong, so a rejected view gets another
            // comparison.
            V.states[v] = VIEW_UNKNOWN;
        }
    }
    // Captured when the byte is watched but no view on the list expects the value. The record
    // carries the image hash of the first view listed for the byte.
    if (first != last && !expected)
        cyc_capture_store(index_address(index), value, V.table[V.check_list[first]].image_hash);
}

u32 cyc_view_count() { return V.states ? V.usable : 0; }

const char* cyc_view_state_name(u8 state) {
    switch (state) {
    case VIEW_UNKNOWN: return "unknown";
    case VIEW_VALID: return "valid";
    case VIEW_INVALID: return "invalid";
    case VIEW_UNUSABLE: return "unusable";
    default: return "?";
    }
}

// Counts unusable views too, since the saved block has one byte for each view in the table; the
// buffer given to cyc_view_state_save must be at least this large.
u32 cyc_view_state_size() { return V.states ? V.count : 0; }

void cyc_view_state_save(u8* buffer) {
    if (V.states) std::memcpy(buffer, V.states, V.count);
}

// A view's usability is decided by its own tables, never by a saved byte: an
// unusable view has no index entries, and a usable one must stay findable.
void cyc_view_state_load(const u8* data) {
    if (!V.states) return;
    for (u32 i = 0; i < V.count; ++i) {
        if (V.states[i] == VIEW_UNUSABLE) continue;
        // A saved valid state is taken over without a comparison, so the RAM contents must be
        // restored to match it. A byte of VIEW_UNUSABLE or above becomes unknown and is settled at
        // the next lookup.
        V.states[i] = data[i] < VIEW_UNUSABLE ? data[i] : static_cast<u8>(VIEW_UNKNOWN);
    }
}

// Forces a fresh comparison of each usable view at its next lookup, for when memory may have
// changed without passing the store watch.
void cyc_view_state_clear() {
    if (V.states)
        for (u32 i = 0; i < V.count; ++i)
            if (V.states[i] != VIEW_UNUSABLE) V.states[i] = VIEW_UNKNOWN;
    V.store_flag = 0;
}

void cyc_view_list_write(FILE* file) {
    std::fputs("# RAM views: index hash first-last entries folded-bytes runs state\n", file);
    for (u32 i = 0; i < V.count; ++i) {
        const RamView& v = V.table[i];
        // First and last are the ends of the entry array as stored, not a computed minimum and
        // maximum; a view without entries shows 0000-0000.
        const u16 first = v.entry_count ? v.entries[0] : 0;
        const u16 last = v.entry_count ? v.entries[v.entry_count - 1] : 0;
        u32 bytes = 0;
        for (u32 c = 0; c < v.check_count; ++c) bytes += v.checks[c].length;
        std::fprintf(file, "view %u %08X %04X-%04X %u %u %u %s\n", i, v.hash, first, last, v.entry_count, bytes,
                     v.check_count, V.states ? cyc_view_state_name(V.states[i]) : "-");
    }
}

bool cyc_view_index_fixed(u32 address, u32* index) { return static_index(address, index); }

// Passes false so that the capture still gets an index while native code is disabled; the board's
// current work-RAM state is still respected.
i32 cyc_view_index_now(u16 pc) { return live_index(pc, false); }
