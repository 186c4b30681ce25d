// RAM views: compiled code for one particular content of a RAM region, entered
// only while memory still holds the bytes it was compiled from, and the capture
// of RAM code that ran on the interpreter, from which new views can be compiled.
#pragma once
#include <cstddef>
#include <cstdio>

#include "core/types.h"

struct RamViewCheck {
    u16 address;
    u16 length;
};

// One view as the generated program supplies it.
struct RamView {
    void (*entry)();             // runs from the current PC, returns when execution leaves the view
    const u16* entries;          // entry addresses
    const RamViewCheck* checks;  // byte ranges that must match
    const u8* expected;          // the expected bytes of all ranges, back to back in range order
    u16 entry_count;
    u16 check_count;
    u32 hash;        // identifier of the view
    u32 image_hash;  // identifier of the RAM image it was compiled from
};

enum RamViewState : u8 { VIEW_UNKNOWN = 0, VIEW_VALID = 1, VIEW_INVALID = 2, VIEW_UNUSABLE = 3 };

// RAM index of a viewable address: the address below $0800, address - $5800 from $6000.
constexpr u32 VIEW_RAM_INDEXES = 34816;

struct RamViewStats {
    u64 entries;  // views run
    u64 validated;
    u64 rejected;
    u64 invalidated;      // valid views made unknown by a store
    u64 block_exits;      // runs during which a store changed a checked byte of a valid view
    u64 ram_interpreted;  // RAM instructions interpreted
    u32 frame_validations;
    u32 frame_runs;
};
extern RamViewStats cyc_view_stats;
// Set while a lookup can find a view at all (the program has views and their
// tables were built); the run loop skips the lookup without it.
extern u8 cyc_views_live;

void cyc_views_reset();
i32 cyc_view_lookup(u16 pc);
void cyc_view_run(i32 view);
int cyc_views_frame_end();
void view_store_watch(u32 index, u8 value, u8* flags);
u32 cyc_view_count();
const char* cyc_view_state_name(u8 state);

u32 cyc_view_state_size();
void cyc_view_state_save(u8* buffer);
void cyc_view_state_load(const u8* data);
void cyc_view_state_clear();

void cyc_view_list_write(FILE* file);

// The RAM index of an address by the conditions fixed at the last setup, or of
// a PC by those of this moment (work RAM must be switched on); false / -1 when
// the address is not viewable.
bool cyc_view_index_fixed(u32 address, u32* index);
i32 cyc_view_index_now(u16 pc);

// A store into a checked byte that no view expected; counted while capturing.
void cyc_capture_store(u16 address, u8 value, u32 image);
void cyc_capture_enable();
bool cyc_capture_enabled();
void cyc_capture_interp(u16 pc);

// The capture log's text. The merge adds every record of `text` to the tables and
// hands each line it cannot take to `skipped` (1-based line number and why);
// the format returns a malloc'd buffer (caller frees) and the number of
// instruction-variant lines, or -1 when capturing is off or memory ran out.
using CaptureLogSkipped = void (*)(void* ctx, u32 line, const char* why);
void cyc_capture_log_merge(const char* text, size_t length, CaptureLogSkipped skipped, void* ctx);
long cyc_capture_log_format(const char* program_name, char** out, size_t* length);
