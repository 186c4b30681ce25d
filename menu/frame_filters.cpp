// Frame blending and flash reduction over 32-bit pixels. Sizes are worked out in
// 64 bits so that a huge frame is refused rather than wrapped into a small buffer.
#include "menu/frame_filters.h"

#include <cstdlib>
#include <cstring>

namespace {

// Both filters keep a packed copy of an earlier frame and rewrite the caller's pixels against it.
// A call passes frame_ok, then set_up, which sizes the copy and tells when the old one no longer
// counts. The blender stores raw input and averages four bytes at once: the bits two pixels share
// plus half of those that differ, masked so that no bit slips into the next byte (3 and 6 give 4).
// The flash reducer looks for reversals in the input's average colour, but stores its own output,
// because the next frame is pulled towards that.
inline u32 byte_average(u32 a, u32 b) { return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu); }

inline u32* frame_row(u32* pixels, int pitch, int y) {
    return reinterpret_cast<u32*>(reinterpret_cast<u8*>(pixels) + static_cast<size_t>(y) * static_cast<size_t>(pitch));
}

// The pitch is compared in 64 bits, since width * 4 could overflow an int. Passing also guarantees
// at least one pixel, which measure needs for its division.
bool frame_ok(const void* record, const u32* pixels, int width, int height, int pitch) {
    return record && pixels && width >= 1 && height >= 1 && static_cast<i64>(pitch) >= static_cast<i64>(width) * 4;
}

// Grows the packed buffer for a new size and forgets the previous frame; false
// when the buffer cannot be had (the record is then unchanged).
bool set_up(u32** buffer, u64* capacity, i32* cur_w, i32* cur_h, int width, int height, bool* started_over) {
    *started_over = false;
    // Same size: the stored frame stays valid, so started_over remains false and the caller keeps
    // its history.
    if (*buffer && *cur_w == width && *cur_h == height) return true;
    const u64 pixels = static_cast<u64>(width) * static_cast<u64>(height);
    // A smaller frame reuses the buffer: after 320 x 240 (76800 pixels), 256 x 224 (57344) needs
    // no allocation, yet still starts over because the row length differs.
    if (!*buffer || *capacity < pixels) {
        if (pixels > SIZE_MAX / sizeof(u32)) return false;
        // A failed realloc leaves the old block alive, so the result goes to a local first and the
        // record still owns its buffer.
        u32* grown = static_cast<u32*>(std::realloc(*buffer, static_cast<size_t>(pixels) * sizeof(u32)));
        if (!grown) return false;
        *buffer = grown;
        *capacity = pixels;
    }
    *cur_w = width;
    *cur_h = height;
    *started_over = true;
    return true;
}

// Drops the row padding: source rows are pitch bytes apart, stored rows exactly width pixels. The
// const_cast only satisfies frame_row; the pixels are just read here.
void store_frame(u32* buffer, const u32* pixels, int width, int height, int pitch) {
    for (int y = 0; y < height; y++) {
        std::memcpy(buffer + static_cast<size_t>(y) * static_cast<size_t>(width),
                    frame_row(const_cast<u32*>(pixels), pitch, y), static_cast<size_t>(width) * sizeof(u32));
    }
}

bool blend_set_up(FrameBlend* b, int width, int height) {
    bool started_over = false;
    if (!set_up(&b->previous, &b->capacity, &b->width, &b->height, width, height, &started_over)) return false;
    // Rows stored at the old width would pair wrong pixels, so a new size ends the history.
    if (started_over) b->has_previous = 0;
    return true;
}

// Averages of bytes 0, 1 and 2 over every fourth pixel of every second row.
void measure(const u32* pixels, int width, int height, int pitch, i32 out[3]) {
    u64 sum[3] = {0, 0, 0};
    u64 samples = 0;
    for (i64 y = 0; y < height; y += 2) {
        const u32* row = frame_row(const_cast<u32*>(pixels), pitch, static_cast<int>(y));
        for (i64 x = 0; x < width; x += 4) {
            const u32 p = row[x];
            sum[0] += p & 0xFF;
            sum[1] += (p >> 8) & 0xFF;
            sum[2] += (p >> 16) & 0xFF;
            samples++;
        }
    }
    for (int ch = 0; ch < 3; ch++) out[ch] = static_cast<i32>(sum[ch] / samples);
}

// Takes the worst channel, not the sum, so a swing in one colour alone still counts in full.
i32 largest_difference(const i32 a[3], const i32 b[3]) {
    i32 most = 0;
    for (int ch = 0; ch < 3; ch++) {
        const i32 d = a[ch] > b[ch] ? a[ch] - b[ch] : b[ch] - a[ch];
        if (d > most) most = d;
    }
    return most;
}

}  // namespace

// Zeroed memory is the valid empty state: a null buffer with capacity 0 makes the first set_up
// allocate.
FrameBlend* frame_blend_create() { return static_cast<FrameBlend*>(std::calloc(1, sizeof(FrameBlend))); }

void frame_blend_destroy(FrameBlend* blend) {
    if (!blend) return;
    std::free(blend->previous);
    std::free(blend);
}

void frame_blend_reset(FrameBlend* blend) {
    if (blend) blend->has_previous = 0;
}

bool frame_blend_push(FrameBlend* blend, u32* pixels, int width, int height, int pitch) {
    if (!frame_ok(blend, pixels, width, height, pitch) || !blend_set_up(blend, width, height)) return false;
    const bool blended = blend->has_previous != 0;
    for (int y = 0; y < height; y++) {
        u32* row = frame_row(pixels, pitch, y);
        u32* kept = blend->previous + static_cast<size_t>(y) * static_cast<size_t>(width);
        if (!blended) {
            std::memcpy(kept, row, static_cast<size_t>(width) * sizeof(u32));
            continue;
        }
        for (int x = 0; x < width; x++) {
            const u32 current = row[x];
            // The raw pixel must be read before this write and stored after it; keeping the
            // blended value would let old pictures trail on through later frames.
            row[x] = byte_average(current, kept[x]);
            kept[x] = current;
        }
    }
    blend->has_previous = 1;
    return blended;
}

bool frame_blend_apply(FrameBlend* blend, u32* pixels, int width, int height, int pitch) {
    if (!frame_ok(blend, pixels, width, height, pitch) || !blend_set_up(blend, width, height)) return false;
    // blend_set_up has already cleared the flag if the size changed, so this one test covers both
    // a missing and an outdated frame.
    if (!blend->has_previous) return false;
    for (int y = 0; y < height; y++) {
        u32* row = frame_row(pixels, pitch, y);
        const u32* kept = blend->previous + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; x++) row[x] = byte_average(row[x], kept[x]);
    }
    return true;
}

FlashReducer* flash_reducer_create() {
    FlashReducer* r = static_cast<FlashReducer*>(std::calloc(1, sizeof(FlashReducer)));
    // Needed because the zero left by calloc would mean switched off.
    if (r) r->threshold = FLASH_REDUCER_DEFAULT_THRESHOLD;
    return r;
}

void flash_reducer_destroy(FlashReducer* reducer) {
    if (!reducer) return;
    std::free(reducer->previous);
    std::free(reducer);
}

void flash_reducer_set_threshold(FlashReducer* reducer, int value) {
    if (!reducer) return;
    reducer->threshold = value < 0 ? 0 : (value > 255 ? 255 : value);
}

int flash_reducer_threshold(const FlashReducer* reducer) { return reducer ? reducer->threshold : 0; }

void flash_reducer_reset(FlashReducer* reducer) {
    if (!reducer) return;
    reducer->has_previous = 0;
    reducer->consecutive_limited = 0;
    reducer->last_direction = 0;
    reducer->cooldown = 0;
}

bool flash_reducer_apply(FlashReducer* r, u32* pixels, int width, int height, int pitch) {
    // At threshold 0 the call ends before anything is recorded, so such frames are not counted and
    // the stored averages stay as they were.
    if (!frame_ok(r, pixels, width, height, pitch) || r->threshold == 0) return false;
    bool started_over = false;
    if (!set_up(&r->previous, &r->capacity, &r->width, &r->height, width, height, &started_over)) return false;
    if (started_over) {
        r->has_previous = 0;
        r->consecutive_limited = 0;
        r->last_direction = 0;
        r->cooldown = 0;
    }
    r->frames++;

    i32 measured[3];
    measure(pixels, width, height, pitch, measured);
    // With nothing to compare against, the first frame passes untouched and becomes the reference
    // for both input and output.
    if (!r->has_previous) {
        if (r->cooldown > 0) r->cooldown--;
        std::memcpy(r->input_average, measured, sizeof measured);
        std::memcpy(r->output_average, measured, sizeof measured);
        store_frame(r->previous, pixels, width, height, pitch);
        r->has_previous = 1;
        r->consecutive_limited = 0;
        return false;
    }

    // Direction of the change of the input picture; a reversal opens (or renews)
    // the cooldown, and only one that opens it counts as a flash.
    i32 sum = 0;
    const i32 change = largest_difference(measured, r->input_average);
    for (int ch = 0; ch < 3; ch++) sum += measured[ch] - r->input_average[ch];
    if (change > r->peak_change) r->peak_change = change;
    // The worst channel decides whether the change is strong, the signed sum which way it goes.
    // With threshold 12, changes of +30, +5, 0 give +1; +30, 0, -30 cancel out and give 0.
    const i32 direction = (sum == 0 || change < r->threshold) ? 0 : (sum > 0 ? 1 : -1);
    if (direction != 0 && r->last_direction != 0 && direction != r->last_direction) {
        if (r->cooldown == 0) r->flash_events++;
        r->last_direction = direction;
        r->cooldown = FLASH_REDUCER_COOLDOWN;
    } else {
        // Calm frames keep the last direction, so a bright jump, a pause and then a dark jump
        // still make a reversal.
        if (direction != 0) r->last_direction = direction;
        if (r->cooldown > 0) r->cooldown--;
    }
    // Updated whether or not the frame gets limited, so reversals are judged on the input and not
    // on the softened output.
    std::memcpy(r->input_average, measured, sizeof measured);

    const i32 distance = largest_difference(measured, r->output_average);
    // Outside a cooldown at most two frames in a row are limited and the third passes as it is, so
    // a lasting scene change arrives after a short delay. During a cooldown the limiting goes on.
    if (distance <= r->threshold || (r->consecutive_limited >= 2 && r->cooldown == 0)) {
        r->consecutive_limited = 0;
        store_frame(r->previous, pixels, width, height, pitch);
        std::memcpy(r->output_average, measured, sizeof measured);
        return false;
    }

    // Pull every colour byte towards the last output by the weight w / 256.
    i32 weight = r->threshold * 256 / distance;
    if (weight < 1) weight = 1;
    if (weight > 255) weight = 255;
    for (int y = 0; y < height; y++) {
        u32* row = frame_row(pixels, pitch, y);
        u32* kept = r->previous + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; x++) {
            const u32 current = row[x], before = kept[x];
            u32 out = current & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const i32 p = static_cast<i32>((before >> shift) & 0xFF);
                const i32 q = static_cast<i32>((current >> shift) & 0xFF);
                // With threshold 12 and distance 60 the weight is 3072 / 60 = 51, so a byte going
                // from 100 to 200 becomes 100 + (5100 >> 8) = 119. The shift rounds down, also for
                // negative differences, and the result stays between the two bytes.
                const i32 v = p + ((weight * (q - p)) >> 8);
                out |= static_cast<u32>(v & 0xFF) << shift;
            }
            row[x] = out;
            kept[x] = out;
        }
    }
    // Measured again from the limited pixels, so the next distance starts from what was put out.
    measure(pixels, width, height, pitch, r->output_average);
    r->consecutive_limited++;
    r->limited_frames++;
    return true;
}

void flash_reducer_stats(const FlashReducer* reducer, FlashReducerStats* out) {
    if (!out) return;
    // Cleared before the null test, so a null reducer reports zeros.
    std::memset(out, 0, sizeof *out);
    if (!reducer) return;
    out->frames = reducer->frames;
    out->limited_frames = reducer->limited_frames;
    out->flash_events = reducer->flash_events;
    out->peak_change = reducer->peak_change;
    out->cooldown_active = reducer->cooldown > 0 ? 1 : 0;
}
