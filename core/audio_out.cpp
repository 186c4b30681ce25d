// The audio output stage: one input sample per processor cycle in, filtered
// 16-bit samples at the host's rate out. Averaging or band-limited down-sampling,
// the NES or Famicom output filters, and the ring the host drains every frame.
#include "core/audio_out.h"

#include <cmath>

#include "cart/cart.h"
#include "core/apu.h"
#include "core/machine.h"

// Reduces mixer levels to host-rate samples along one of two paths, fixed at each start. Averaging
// emits the mean of a run of inputs, while the band-limited path turns each change of level into a
// kernel-shaped impulse and integrates the result. Both paths end in the same filter, scaling and
// ring step, and keep their progress in cyc_audio. audio_start has to come before any unguarded
// push, because it sets the step, the filter factors and, for the second path, the kernel.
AudioOutState cyc_audio;
AudioRing cyc_audio_ring;

namespace {

// Row p is the impulse for a change p/256 of the way between two outputs. The extra row 256 lets
// phase 255 interpolate towards p + 1 without leaving the table.
double kernel[AUDIO_KERNEL_PHASES][AUDIO_KERNEL_TAPS];
bool kernel_built;

constexpr double kPi = 3.14159265358979323846;

void build_kernel() {
    for (int p = 0; p < AUDIO_KERNEL_PHASES; ++p) {
        double sum = 0.0;
        for (int j = 0; j < AUDIO_KERNEL_TAPS; ++j) {
            double u = static_cast<double>(j - 32) - static_cast<double>(p) / 256.0;
            double v = 0.0;
            // Tap 0 has u <= -32 in every row, so its weight is zero. A later input in the same
            // output interval therefore adds nothing to the slot emit_due has just cleared.
            if (std::fabs(u) < 32.0) {
                double sinc = std::fabs(u) < 1e-12 ? 1.0 : std::sin(kPi * u) / (kPi * u);
                double a = kPi * u / 32.0;
                double window =
                    0.35875 + 0.48829 * std::cos(a) + 0.14128 * std::cos(2.0 * a) + 0.01168 * std::cos(3.0 * a);
                v = sinc * window;
            }
            kernel[p][j] = v;
            sum += v;
        }
        // Each row sums to 1, so a change of d finally moves the running sum by d whatever its
        // phase.
        for (int j = 0; j < AUDIO_KERNEL_TAPS; ++j) kernel[p][j] /= sum;
    }
    kernel_built = true;
}

i32 board_default_type() { return cart_default_famicom() ? 2 : 1; }

inline void push_averaging(double x) {
    AudioOutState& a = cyc_audio;
    a.avg_sum += x;
    a.avg_count += 1;
    // The phase carries the fraction left over. With step 2.5 the first output averages three
    // inputs and leaves 0.5, the next averages two and leaves 0.
    if (a.step <= a.avg_phase + 1.0) {
        a.avg_phase = a.avg_phase + 1.0 - a.step;
        double y = a.avg_sum / a.avg_count;
        a.avg_sum = 0.0;
        a.avg_count = 0;
        audio_output_sample(y);
    } else {
        a.avg_phase += 1.0;
    }
}

// Emits the output samples whose impulses can no longer change: the output runs
// 32 samples behind the input so the kernel's right half has been added.
inline void emit_due(double t) {
    AudioOutState& a = cyc_audio;
    while (static_cast<double>(a.next_output + 32) <= t) {
        double& slot = a.accumulator[a.next_output & (AUDIO_ACCUMULATOR - 1)];
        a.running_sum += slot;
        // The slot is cleared for reuse by the output numbered 256 higher.
        slot = 0.0;
        audio_output_sample(a.running_sum);
        a.next_output += 1;
    }
}

inline void push_band_limited(double x) {
    AudioOutState& a = cyc_audio;
    // The position is divided out of the input count each time, so rounding does not build up.
    // Input 50 at step 40 gives t = 1.25, hence i0 = 1, p = 64, w = 0.
    double t = static_cast<double>(a.input_counter) / a.step;
    if (!(x == a.previous)) {
        double d = x - a.previous;
        double i0f = std::floor(t);
        i64 i0 = static_cast<i64>(i0f);
        double f = (t - i0f) * 256.0;
        int p = static_cast<int>(f);
        double w = f - p;
        if (p > 255) {
            p = 255;
            w = 1.0;
        }
        const double* k0 = kernel[p];
        const double* k1 = kernel[p + 1];
        for (i64 i = i0 - 32; i <= i0 + 32; ++i) {
            // Outputs start at 0; a negative number would be masked onto a slot that belongs to a
            // later output.
            if (i < 0) continue;
            int j = static_cast<int>(i - i0 + 32);
            a.accumulator[static_cast<u64>(i) & (AUDIO_ACCUMULATOR - 1)] += d * (k0[j] + w * (k1[j] - k0[j]));
        }
    }
    a.previous = x;
    emit_due(t);
    a.input_counter += 1;
}

}  // namespace

// A rate of zero or less stops the output and returns false. Filter history and samples already in
// the ring are left as they are.
bool audio_start(i32 rate) {
    AudioOutState& a = cyc_audio;
    apu_mark_mix_dirty();
    if (rate <= 0) {
        a.running = 0;
        return false;
    }
    a.running = 1;
    a.mode = a.chosen_mode;
    a.step = cyc_cpu_clock() / static_cast<double>(rate);
    a.avg_phase = 0.0;
    a.avg_sum = 0.0;
    a.avg_count = 0;

    if (a.mode == 1) {
        if (!kernel_built) build_kernel();
        a.input_counter = 0;
        a.next_output = 0;
        for (double& s : a.accumulator) s = 0.0;
        a.previous = 0.0;
        a.running_sum = 0.0;
    }

    a.type = a.chosen_type ? a.chosen_type : board_default_type();

    double dt = 1.0 / static_cast<double>(rate);
    const double rc1 = 0.0017683882565766166;    // 90 Hz high-pass
    const double rc2 = 0.0003617157797543079;    // 440 Hz high-pass
    const double rc3 = 0.000011368210220849678;  // 14 kHz low-pass
    const double rc4 = 0.004301484948429608;     // 37 Hz high-pass
    // The high-pass factors are rc / (rc + dt) and the low-pass factor is dt / (rc + dt), so they
    // depend on the rate. At 48000 Hz, k3 is about 0.65.
    a.k1 = rc1 / (rc1 + dt);
    a.k2 = rc2 / (rc2 + dt);
    a.k3 = dt / (rc3 + dt);
    a.k4 = rc4 / (rc4 + dt);

    // Entry 0 is set apart because the formula divides by n. As an example, n = 15 gives about
    // 0.149.
    a.pulse_table[0] = 0.0f;
    for (int n = 1; n < 31; ++n) a.pulse_table[n] = static_cast<float>(95.52 / (8128.0 / n + 100.0));
    a.tnd_table[0] = 0.0f;
    for (int n = 1; n < 203; ++n) a.tnd_table[n] = static_cast<float>(163.67 / (24329.0 / n + 100.0));
    return true;
}

// Never waits: it returns fewer than n samples once the ring is empty, which is when both indexes
// are equal.
i32 audio_read(i16* samples, i32 n) {
    AudioRing& r = cyc_audio_ring;
    i32 count = 0;
    while (count < n && r.read != r.write) {
        samples[count++] = r.samples[r.read];
        r.read = (r.read + 1) & (AUDIO_RING_SIZE - 1);
    }
    return count;
}

void audio_set_mode(i32 mode) { cyc_audio.chosen_mode = mode == 1 ? 1 : 0; }

i32 audio_mode() { return cyc_audio.running ? cyc_audio.mode : cyc_audio.chosen_mode; }

void cyc_set_console_type(i32 type) {
    cyc_audio.chosen_type = type;
    // Takes effect on the next sample, unlike the mode, which waits for a start.
    if (cyc_audio.running) cyc_audio.type = type ? type : board_default_type();
}

i32 cyc_console_type() { return cyc_audio.chosen_type ? cyc_audio.chosen_type : board_default_type(); }

const char* cyc_console_type_name(i32 type) {
    if (type == 1) return "nes";
    if (type == 2) return "famicom";
    return "default";
}

void audio_push(double x) {
    if (cyc_audio.mode == 1)
        push_band_limited(x);
    else
        push_averaging(x);
}

void audio_push_if_running(double x) {
    if (cyc_audio.running) audio_push(x);
}

void audio_push_repeat(double x, u32 k) {
    if (k == 0) return;
    if (cyc_audio.mode != 1) {
        // One addition per input keeps the sum and phase bit-identical to single pushes.
        for (u32 i = 0; i < k; ++i) push_averaging(x);
        return;
    }
    push_band_limited(x);
    // Also keeps k - 2 below from wrapping.
    if (k == 1) return;
    // Equal inputs add no impulses, so the remaining k - 1 only make outputs due.
    AudioOutState& a = cyc_audio;
    // Number of the last input in the run. With k = 4 and the counter at 10, the push leaves 11,
    // last is 13 and the counter ends at 14.
    u64 last = a.input_counter + (k - 2);
    emit_due(static_cast<double>(last) / a.step);
    a.input_counter = last + 1;
}

void audio_output_sample(double y) {
    AudioOutState& a = cyc_audio;
    // All new values are formed before any history is overwritten, since h2 needs the old h1 and
    // fh the old y. Both console chains run every time, so a change of type finds its filter up to
    // date.
    double h1 = a.k1 * (a.h1_prev + y - a.y_prev);
    double h2 = a.k2 * (a.h2_prev + h1 - a.h1_prev);
    double lp = a.lp_prev + a.k3 * (h2 - a.lp_prev);
    double fh = a.k4 * (a.fh_prev + y - a.y_prev);
    a.y_prev = y;
    a.h1_prev = h1;
    a.h2_prev = h2;
    a.lp_prev = lp;
    a.fh_prev = fh;

    double v = (a.type == 2 ? fh : lp) * 30000.0;
    i16 s;
    if (v > 32767.0)
        s = 32767;
    else if (v < -32768.0)
        s = -32768;
    else if (v != v)
        s = 0;  // a NaN input has no integer value
    else
        s = static_cast<i16>(v);  // truncates toward zero

    AudioRing& r = cyc_audio_ring;
    r.samples[r.write] = s;
    r.write = (r.write + 1) & (AUDIO_RING_SIZE - 1);
    // When full, the oldest sample is dropped so that equal indexes still mean empty; the ring
    // thus holds at most 32767 samples.
    if (r.write == r.read) r.read = (r.read + 1) & (AUDIO_RING_SIZE - 1);
}
