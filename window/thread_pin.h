// Pinning the main thread and "nes-emulation" to separate physical cores that
// share one L3 cache, so the hand-off between them stays in that cache and the
// two never share a core's hardware threads. CYC_PIN=0 turns it off.
#pragma once
#include <cstdio>

#include "core/types.h"

constexpr int CPU_MASK_BITS = 1024;
constexpr int THREAD_PIN_MAX_CPU = 256;  // CPUs looked at by the plan

struct CpuMask {
    u64 words[CPU_MASK_BITS / 64];
};
void cpu_mask_clear(CpuMask* m);
void cpu_mask_set(CpuMask* m, int cpu);
bool cpu_mask_has(const CpuMask* m, int cpu);

struct ThreadPinPlan {
    u8 planned;
    u8 pinning;  // the two sets below are to be used
    CpuMask emulation;
    CpuMask main;
};
extern ThreadPinPlan thread_pin_state;

// Where the plan reads the machine's topology and affinity and where it sets
// a thread's affinity. The default is the system's (sysfs root
// "/sys/devices/system/cpu", the process's affinity, the calling thread's
// affinity, messages to stderr).
struct ThreadPinOps {
    void* ctx;
    const char* sysfs_root;
    bool (*read_affinity)(void* ctx, CpuMask* out);
    bool (*set_affinity)(void* ctx, const CpuMask* mask);
    FILE* messages;
};
// Null restores the system's; the plan is forgotten either way.
void thread_pin_set_ops(const ThreadPinOps* ops);

// Chooses the two CPU sets (marks the plan made).
void thread_pin_plan();
// Pins the calling thread: which 1 the emulation thread, 0 the main thread.
// Plans on first use.
void thread_pin(int which);
