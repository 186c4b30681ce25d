// Choosing CPUs for the two threads that take turns on the machine: the
// largest group of cores behind one L3 cache, the emulation thread alone on
// one core and the main thread on the others, none of them on the emulation
// core's sibling hardware threads.
#include "window/thread_pin.h"

#include <sched.h>

#include <cstdlib>
#include <cstring>

// Reads which CPUs the calling thread may use and their package, core and L3 numbers, derives two
// disjoint CPU sets from them, and applies one set to each thread that asks. thread_pin is the
// usual way in: it makes the plan on first use, then hands the matching set to ops.set_affinity.
// The plan and the ops are plain globals without a lock, so the first call has to finish before
// another thread calls in. Whatever prevents a plan leaves pinning at 0, and thread_pin then
// changes nothing.
ThreadPinPlan thread_pin_state;

namespace {

// Joins a package number and an id within it into one key: package 1, core 3 gives 65539. Equal
// ids in different packages stay apart as long as ids are below 65536.
constexpr i64 kPackageStride = 65536;

bool system_read_affinity(void*, CpuMask* out) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    cpu_mask_clear(out);
    for (int cpu = 0; cpu < CPU_MASK_BITS && cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpu_mask_set(out, cpu);
    return true;
}

bool system_set_affinity(void*, const CpuMask* mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < CPU_MASK_BITS && cpu < CPU_SETSIZE; ++cpu)
        if (cpu_mask_has(mask, cpu)) CPU_SET(cpu, &set);
    // 0: the calling thread, not the whole process.
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

const ThreadPinOps kSystemOps = {nullptr, "/sys/devices/system/cpu", system_read_affinity, system_set_affinity,
                                 nullptr};
ThreadPinOps ops = kSystemOps;

FILE* messages() { return ops.messages ? ops.messages : stderr; }

// One number of the topology; false when the file is missing, unreadable or
// holds no number.
bool read_number(int cpu, const char* leaf, i64* out) {
    char path[1024];
    const int n = std::snprintf(path, sizeof path, "%s/cpu%d/%s", ops.sysfs_root ? ops.sysfs_root : "", cpu, leaf);
    // A path cut short could name a different file, so it counts as unreadable.
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) return false;
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char text[32] = "";
    const bool got = std::fgets(text, sizeof text, f) != nullptr;
    std::fclose(f);
    if (!got) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text) return false;
    *out = v;
    return true;
}

struct CpuTopology {
    int cpu;
    i64 core_key;
    i64 l3_key;
};

// The CPU numbers of a set joined by ","; a number is added only while at
// least 8 of the 511 characters are still free.
void cpu_list(const CpuMask* m, char* out, size_t size) {
    size_t len = 0;
    out[0] = 0;
    for (int cpu = 0; cpu < CPU_MASK_BITS; ++cpu) {
        if (!cpu_mask_has(m, cpu)) continue;
        // The longest piece, ",1023", has 5 characters, so with this room snprintf never cuts and
        // len stays the true length.
        if (size - 1 - len < 8) break;
        const int n = std::snprintf(out + len, size - len, len ? ",%d" : "%d", cpu);
        if (n < 0) break;
        len += static_cast<size_t>(n);
    }
}

}  // namespace

void cpu_mask_clear(CpuMask* m) { std::memset(m, 0, sizeof *m); }
void cpu_mask_set(CpuMask* m, int cpu) {
    if (cpu >= 0 && cpu < CPU_MASK_BITS) m->words[cpu / 64] |= 1ull << (cpu % 64);
}
bool cpu_mask_has(const CpuMask* m, int cpu) {
    return cpu >= 0 && cpu < CPU_MASK_BITS && (m->words[cpu / 64] >> (cpu % 64) & 1) != 0;
}

// The struct is copied, but ctx and sysfs_root stay the caller's and must outlive their use here.
// Affinities already set on threads are not undone.
void thread_pin_set_ops(const ThreadPinOps* o) {
    ops = o ? *o : kSystemOps;
    std::memset(&thread_pin_state, 0, sizeof thread_pin_state);
}

void thread_pin_plan() {
    ThreadPinPlan& plan = thread_pin_state;
    // Set before the early returns, so a plan that came to nothing is not tried again on each
    // thread_pin call.
    plan.planned = 1;
    plan.pinning = 0;
    cpu_mask_clear(&plan.emulation);
    cpu_mask_clear(&plan.main);
    const char* env = std::getenv("CYC_PIN");
    if (env && env[0] == '0') {
        std::fputs("[cyc threads] CYC_PIN=0: threads not pinned\n", messages());
        return;
    }
    CpuMask affinity;
    if (!ops.read_affinity || !ops.read_affinity(ops.ctx, &affinity)) return;

    CpuTopology cpus[THREAD_PIN_MAX_CPU];
    int count = 0;
    // Stopping at the array's size keeps count within cpus; allowed CPUs numbered 256 and up are
    // left out.
    for (int cpu = 0; cpu < THREAD_PIN_MAX_CPU; ++cpu) {
        if (!cpu_mask_has(&affinity, cpu)) continue;
        i64 package = 0, core = -1, l3 = -1;
        if (!read_number(cpu, "topology/physical_package_id", &package) || package < 0) package = 0;
        const bool has_core = read_number(cpu, "topology/core_id", &core) && core >= 0;
        const bool has_l3 = read_number(cpu, "cache/index3/id", &l3) && l3 >= 0;
        cpus[count].cpu = cpu;
        // Without a core id each CPU counts as a core of its own; without an L3 id the whole
        // package counts as one group.
        cpus[count].core_key = has_core ? package * kPackageStride + core : cpu;
        cpus[count].l3_key = has_l3 ? package * kPackageStride + l3 : package;
        ++count;
    }

    // Each L3 group in order of first appearance, with its distinct cores.
    i64 best_key = 0;
    int best_cores = 0;
    bool have_best = false;
    for (int i = 0; i < count; ++i) {
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j) seen = cpus[j].l3_key == cpus[i].l3_key;
        if (seen) continue;
        int cores = 0;
        for (int a = i; a < count; ++a) {
            if (cpus[a].l3_key != cpus[i].l3_key) continue;
            bool counted = false;
            // Index i is the group's first member, so the search can start there. Core keys 0, 0,
            // 1, 1 count as 2 cores.
            for (int b = i; b < a && !counted; ++b)
                counted = cpus[b].l3_key == cpus[i].l3_key && cpus[b].core_key == cpus[a].core_key;
            if (!counted) ++cores;
        }
        // Strictly more, so on a tie the group met first, with the lowest CPU number, wins.
        if (!have_best || cores > best_cores) {
            best_key = cpus[i].l3_key;
            best_cores = cores;
            have_best = true;
        }
    }
    // Also catches an empty CPU list. Past this point the group has two distinct cores, so the
    // search below always sets emulation.
    if (best_cores <= 1) {
        std::fputs("[cyc threads] fewer than 2 cores available: threads not pinned\n", messages());
        return;
    }

    // Emulation gets the first CPU on a core other than the group's first. With CPUs 0 to 3 on
    // core keys 0, 0, 1, 1 it takes CPU 2, main gets 0 and 1, and CPU 3 is in neither set.
    int first = -1, emulation = -1;
    for (int i = 0; i < count; ++i) {
        if (cpus[i].l3_key != best_key) continue;
        if (first < 0) {
            first = i;
        } else if (cpus[i].core_key != cpus[first].core_key) {
            emulation = i;
            break;
        }
    }
    cpu_mask_set(&plan.emulation, cpus[emulation].cpu);
    for (int i = 0; i < count; ++i)
        if (cpus[i].l3_key == best_key && cpus[i].core_key != cpus[emulation].core_key)
            cpu_mask_set(&plan.main, cpus[i].cpu);
    plan.pinning = 1;

    char emu_list[512], main_list[512];
    cpu_list(&plan.emulation, emu_list, sizeof emu_list);
    cpu_list(&plan.main, main_list, sizeof main_list);
    std::fprintf(messages(),
                 "[cyc threads] emulation on CPU %s, main on CPUs %s (same L3, %d cores; CYC_PIN=0 turns this off)\n",
                 emu_list, main_list, best_cores);
}

void thread_pin(int which) {
    if (!thread_pin_state.planned) thread_pin_plan();
    if (!thread_pin_state.pinning) return;
    const CpuMask* set = which == 1 ? &thread_pin_state.emulation : &thread_pin_state.main;
    // A failure is only reported; pinning stays on, so the other thread still tries its own set.
    if (!ops.set_affinity || !ops.set_affinity(ops.ctx, set))
        std::fprintf(messages(), "[cyc threads] could not pin the %s thread\n", which == 1 ? "emulation" : "main");
}
