// The machine's flight recorder: a fixed ring of small typed events stamped with
// the processor cycle and frame, with per-kind totals since power-on, a text dump
// on demand and an optional dump at program exit.
#pragma once
#include <cstddef>
#include <cstdio>

#include "core/types.h"

enum CycEventKind : u16 {
    CYC_EV_NONE = 0,
    CYC_EV_FDS_READ = 1,
    CYC_EV_FDS_WRITE = 2,
    CYC_EV_FDS_IRQ = 3,
    CYC_EV_FDS_ACK = 4,
    CYC_EV_FDS_BYTE = 5,
    CYC_EV_FDS_MOTOR = 6,
    CYC_EV_FDS_REWIND = 7,
    CYC_EV_FDS_READY = 8,
    CYC_EV_FDS_END = 9,
    CYC_EV_FDS_SIDE = 10,
    CYC_EV_FDS_CRC = 11,
    CYC_EV_FDS_WRUN = 12,
    CYC_EV_FDS_WBLOCK = 13,
    CYC_EV_FDS_SAVE = 14,
    CYC_EV_FDS_LOAD = 15,
    CYC_EV_VIEW_VALID = 16,
    CYC_EV_VIEW_REJECT = 17,
    CYC_EV_VIEW_INVALID = 18,
    CYC_EV_VIEW_EXIT = 19,
    CYC_EV_RAM_INTERP = 20,
    CYC_EV_VIEW_FRAME = 21,
    CYC_EV_FDS_ENV = 22,
    CYC_EV_FDS_AUDIO = 23,
    CYC_EV_FDS_IDREQ = 24,
    CYC_EV_FDS_IDBYTES = 25,
    CYC_EV_FDS_SPAN = 26,
    CYC_EV_FDS_HLE = 27,
    CYC_EV_MOD_HOOK = 28,
    CYC_EV_MOD_CALL = 29,
    CYC_EV_MOD_FAIL = 30,
    CYC_EV_STATE = 31,
    CYC_EV_VIDEO = 32,
    CYC_EV_CHEAT = 33,
    CYC_EV_REPLAY = 34,
};
constexpr u16 CYC_EV_KIND_COUNT = 35;

// One record, also the element of the ring buffer.
struct CycEvent {
    u64 cycle;  // processor cycles at recording
    u32 frame;  // the ring's frame number at recording
    u16 kind;   // CycEventKind
    u16 a;      // first detail word
    u32 b;      // second detail word
    u32 extra;  // folded repeats, or the recorded value for kinds that carry one
};
static_assert(sizeof(CycEvent) == 24);
static_assert(offsetof(CycEvent, frame) == 8);
static_assert(offsetof(CycEvent, kind) == 12);
static_assert(offsetof(CycEvent, a) == 14);
static_assert(offsetof(CycEvent, b) == 16);
static_assert(offsetof(CycEvent, extra) == 20);

// A power of two, so the slot of index i is i & (capacity - 1).
constexpr u32 CYC_EVENT_CAPACITY = 1u << 20;

struct CycEventRing {
    u64 totals[CYC_EV_KIND_COUNT];  // per kind since power-on, repeats and overwritten ones included
    u64 count;                      // events appended since power-on
    CycEvent* records;              // CYC_EVENT_CAPACITY records, allocated at the first event
    u8 suspended;                   // recording off while an isolated routine call runs
    u32 frame;                      // stamped on new events; the run loop advances it per frame
    const char* dump_path;          // exit dump file, or null
};
extern CycEventRing cyc_event_ring;

struct CycEventWindow {
    u64 oldest;  // oldest held index
    u64 capacity;
};

void cyc_event_record(u16 kind, u16 a, u32 b);
void cyc_event_record_value(u16 kind, u16 a, u32 b, u32 value);

u64 cyc_event_count();
CycEventWindow cyc_event_window();
u64 cyc_event_total(u16 kind);
bool cyc_event_get(u64 index, CycEvent* out);
const char* cyc_event_kind_name(u16 kind);

void cyc_event_ring_reset();
void cyc_event_ring_dump(FILE* file, u32 first_frame, u32 last_frame);
void cyc_event_ring_env();
// The exit dump given up: its name leads where another file of the run is,
// which it must not replace. Nothing is written at exit.
void cyc_event_ring_drop_exit_dump();
// The exit dump's write: the whole ring to `path` as a file the player keeps,
// or into what stands there when that is no regular file (a FIFO, a device,
// standard error); nothing when the name cannot be written.
void cyc_event_ring_write_dump(const char* path);
