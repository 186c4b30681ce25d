// The pinning plan on fixture topologies (tests/window/fixtures/sysfs): the
// largest L3 group, the emulation CPU and the main set without its siblings,
// ids that are missing or negative, CYC_PIN, a failed affinity read, the long
// CPU list, and pinning the calling thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "window/thread_pin.h"

namespace {

// Runs the pinning plan against scripted operations instead of the machine's own. A Topology is
// passed as the ctx of read_affinity and set_affinity, which take their answers from it and record
// the calls in it; a Plan installs both with a fixture folder and a message file. A test then
// calls thread_pin_plan or thread_pin and compares the message text, the CPU sets in
// thread_pin_state and the masks recorded. CYC_PIN belongs to the whole process, so each test sets
// or clears it before planning.
const std::string kFixtures = std::string(KESTROVA_TESTS_DIR) + "/window/fixtures/sysfs/";

struct Topology {
    std::vector<int> affinity;
    bool read_fails = false;
    // Counted before the failure check, so a refused read counts too.
    int reads = 0;
    std::vector<std::vector<int>> sets;  // each mask set on the calling thread
    // The mask is still recorded in sets when the call is told to fail.
    bool set_fails = false;
};

bool read_affinity(void* ctx, CpuMask* out) {
    Topology* t = static_cast<Topology*>(ctx);
    ++t->reads;
    if (t->read_fails) return false;
    // Emptied first so that only the scripted CPUs are in the mask; a failed read has returned
    // above without touching it.
    cpu_mask_clear(out);
    for (int cpu : t->affinity) cpu_mask_set(out, cpu);
    return true;
}

bool set_affinity(void* ctx, const CpuMask* mask) {
    Topology* t = static_cast<Topology*>(ctx);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_MASK_BITS; ++cpu)
        if (cpu_mask_has(mask, cpu)) cpus.push_back(cpu);
    t->sets.push_back(cpus);
    return !t->set_fails;
}

// Scans upwards, so the list comes out ascending, the order in which the expected lists are
// written.
std::vector<int> cpus_of(const CpuMask& m) {
    std::vector<int> out;
    for (int cpu = 0; cpu < CPU_MASK_BITS; ++cpu)
        if (cpu_mask_has(&m, cpu)) out.push_back(cpu);
    return out;
}

// Both ends are included: range(0, 3) is {0, 1, 2, 3}.
std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

// Installs the fixture and a message file; the messages are read back by text().
class Plan {
public:
    // The ops carry `t` as their ctx, so the Topology must outlive the plan; the tests declare it
    // first, which destroys it last.
    Plan(Topology* t, const std::string& root) : root_(root) {
        messages_ = std::tmpfile();
        const ThreadPinOps ops = {t, root_.c_str(), read_affinity, set_affinity, messages_};
        thread_pin_set_ops(&ops);
    }
    ~Plan() {
        // Done before the fclose, while the stream, the root and the Topology named by the ops
        // still exist.
        thread_pin_set_ops(nullptr);
        std::fclose(messages_);
    }
    // Returns everything written since the constructor, not just what is new, because each call
    // reads from the start of the file.
    std::string text() {
        std::fflush(messages_);
        std::rewind(messages_);
        std::string s;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, messages_)) > 0) s.append(buf, n);
        return s;
    }

private:
    // The constructor's argument is a temporary at each use; this copy keeps the characters behind
    // c_str() alive as long as the plan.
    std::string root_;
    FILE* messages_;
};

void set_pin_env(const char* value) {
    if (value)
        setenv("CYC_PIN", value, 1);
    else
        unsetenv("CYC_PIN");
}

// CPU 9 is in neither list, being the sibling of CPU 1. The 4 cores include the emulation core: 1
// + 1 + 6 CPUs at two a core.
const char kPinnedTwoGroups[] =
    "[cyc threads] emulation on CPU 1, main on CPUs 0,2,3,8,10,11 (same L3, 4 cores; CYC_PIN=0 turns this off)\n";

}  // namespace

TEST(ThreadPin, Plans) {
    struct Case {
        const char* name;
        const char* fixture;
        std::vector<int> affinity;
        const char* pin;  // CYC_PIN, null: unset
        bool read_fails;
        std::vector<int> emulation, main;  // empty: not pinned
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {"one L3 group, one core with two threads", "one_core_two_threads", {0, 1}, nullptr, false, {}, {},
         "[cyc threads] fewer than 2 cores available: threads not pinned\n"},
        {"two L3 groups of four cores: the first, without the emulation core's sibling", "two_l3_groups",
         range(0, 15), nullptr, false, {1}, {0, 2, 3, 8, 10, 11}, kPinnedTwoGroups},
        {"the affinity leaves only the second group", "two_l3_groups", {4, 5, 6, 7, 12, 13, 14, 15}, nullptr, false,
         {5}, {4, 6, 7, 12, 14, 15},
         "[cyc threads] emulation on CPU 5, main on CPUs 4,6,7,12,14,15 (same L3, 4 cores; CYC_PIN=0 turns this "
         "off)\n"},
        {"missing or negative ids", "missing_ids", range(0, 3), nullptr, false, {1}, {0, 2, 3},
         "[cyc threads] emulation on CPU 1, main on CPUs 0,2,3 (same L3, 3 cores; CYC_PIN=0 turns this off)\n"},
        {"no topology at all: every CPU a core of one group", "no_such_tree", range(0, 3), nullptr, false, {1},
         {0, 2, 3},
         "[cyc threads] emulation on CPU 1, main on CPUs 0,2,3 (same L3, 4 cores; CYC_PIN=0 turns this off)\n"},
        {"CYC_PIN=0", "two_l3_groups", range(0, 15), "0", false, {}, {},
         "[cyc threads] CYC_PIN=0: threads not pinned\n"},
        {"CYC_PIN=0x", "two_l3_groups", range(0, 15), "0x", false, {}, {},
         "[cyc threads] CYC_PIN=0: threads not pinned\n"},
        {"CYC_PIN=1", "two_l3_groups", range(0, 15), "1", false, {1}, {0, 2, 3, 8, 10, 11}, kPinnedTwoGroups},
        {"the affinity cannot be read: silently nothing", "two_l3_groups", range(0, 15), nullptr, true, {}, {}, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology t;
        t.affinity = c.affinity;
        t.read_fails = c.read_fails;
        // Sets or unsets the variable for every row, so one row's value cannot reach the next.
        set_pin_env(c.pin);
        Plan plan(&t, kFixtures + c.fixture);
        thread_pin_plan();
        EXPECT_EQ(plan.text(), c.message);
        // Expected in the rows that pin nothing as well, even after a failed read: it tells that
        // planning ran, not that it found a plan.
        EXPECT_EQ(thread_pin_state.planned, 1);
        EXPECT_EQ(thread_pin_state.pinning != 0, !c.emulation.empty());
        EXPECT_EQ(cpus_of(thread_pin_state.emulation), c.emulation);
        EXPECT_EQ(cpus_of(thread_pin_state.main), c.main);
    }
    unsetenv("CYC_PIN");
}

// 256 CPUs, each its own core: the main list stops while 8 of its 511
// characters are still needed.
TEST(ThreadPin, LongCpuListIsCut) {
    unsetenv("CYC_PIN");
    Topology t;
    t.affinity = range(0, 255);
    Plan plan(&t, kFixtures + "no_such_tree");
    thread_pin_plan();
    const std::string text = plan.text();
    const std::string head = "[cyc threads] emulation on CPU 1, main on CPUs 0,2,3,";
    const std::string tail = " (same L3, 256 cores; CYC_PIN=0 turns this off)\n";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
    // Keeps the unsigned subtractions below from wrapping; with a text shorter than the tail,
    // compare would throw std::out_of_range.
    ASSERT_GT(text.size(), head.size() + tail.size());
    ASSERT_EQ(text.compare(text.size() - tail.size(), tail.size(), tail), 0) << text;
    // The head already holds the list's first six characters, so only the words before them are
    // taken off. Uncut, the 255 numbers and 254 commas would need 911 characters.
    const size_t list = text.size() - tail.size() - (head.size() - std::string("0,2,3,").size());
    EXPECT_GE(list, 504u);
    EXPECT_LE(list, 511u);
    EXPECT_NE(text[text.size() - tail.size() - 1], ',');
    EXPECT_EQ(cpus_of(thread_pin_state.main).size(), 255u) << "the set itself is whole";
}

TEST(ThreadPin, PinsTheCallingThread) {
    unsetenv("CYC_PIN");
    Topology t;
    t.affinity = range(0, 15);
    {
        Plan plan(&t, kFixtures + "two_l3_groups");
        thread_pin(0);
        thread_pin(1);
        // Two thread_pin calls share one affinity read, so the second uses the plan the first one
        // made.
        EXPECT_EQ(t.reads, 1) << "planned once";
        ASSERT_EQ(t.sets.size(), 2u);
        EXPECT_EQ(t.sets[0], (std::vector<int>{0, 2, 3, 8, 10, 11}));
        EXPECT_EQ(t.sets[1], (std::vector<int>{1}));
        EXPECT_EQ(plan.text(), kPinnedTwoGroups);
    }
    t.set_fails = true;
    t.sets.clear();
    {
        // A new Plan makes the planning run again, so its line is expected once more, ahead of the
        // failures in call order.
        Plan plan(&t, kFixtures + "two_l3_groups");
        thread_pin(1);
        thread_pin(0);
        EXPECT_EQ(plan.text(), std::string(kPinnedTwoGroups) + "[cyc threads] could not pin the emulation thread\n" +
                                   "[cyc threads] could not pin the main thread\n");
    }
    // Not pinning: the thread's affinity is left alone.
    t.sets.clear();
    t.set_fails = false;
    {
        Plan plan(&t, kFixtures + "one_core_two_threads");
        // read_affinity looks at the Topology when it is called, so a change made after the Plan
        // is built still counts.
        t.affinity = {0, 1};
        thread_pin(1);
        EXPECT_TRUE(t.sets.empty());
    }
}
