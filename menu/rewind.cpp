// Rewind capture, eviction and resume. The history holds the pictures and the
// sizes; the snapshot bytes live in the store under the frame's 32-bit key.
// The memory bound is enforced before a new snapshot is stored, so the history
// never holds more than 128 MiB of snapshots.
#include "menu/rewind.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "core/bounded.h"
#include "menu/snapshot_store.h"
#include "menu/state_panel.h"

// Keeps two collections in step: a deque of frames with their pictures, oldest first, and a store
// holding the snapshot bytes under the same keys. rewind_capture takes a snapshot from the state
// services, evicts old entries until it fits and adds it to both; rewind_resume_selected loads one
// back and drops whatever follows it from both. Changed settings empty the history.
// rewind_store_start must run before the first capture, because rewind_capture_due answers false
// without a store.
RewindSettings rewind_settings = {1, 100, 4, -1};

namespace {

std::deque<RewindEntry> history;
SnapshotStore* store;

// The history must not be empty. The store and the picture are released first, while the entry
// that holds the key still exists.
void drop_front() {
    RewindEntry& e = history.front();
    snapshot_store_remove(store, e.key);
    state_thumbnail_release(&e.thumb);
    history.pop_front();
}

}  // namespace

void rewind_configure(int enabled, int depth, int interval) {
    depth = cyc_clamp<int>(depth, REWIND_DEPTH_MIN, REWIND_DEPTH_MAX);
    interval = cyc_clamp<int>(interval, REWIND_INTERVAL_MIN, REWIND_INTERVAL_MAX);
    const u8 on = enabled ? 1 : 0;
    RewindSettings& s = rewind_settings;
    // Applying the same settings again keeps the history; going further would empty it.
    if (s.enabled == on && s.depth == depth && s.interval == interval) return;
    rewind_clear_history();
    s.enabled = on;
    s.depth = depth;
    s.interval = interval;
    // A store is created for a fixed depth, so a new depth needs a new one. Before the module
    // starts there is none to replace, and rewind_store_start will read the depth set here.
    if (store) {
        snapshot_store_destroy(store);
        store = snapshot_store_create(static_cast<u32>(depth));
    }
}

void rewind_clear_history() {
    for (RewindEntry& e : history) state_thumbnail_release(&e.thumb);
    history.clear();
    snapshot_store_clear(store);
    rewind_settings.last_capture_frame = -1;
    state_panel.rewind_selection = 0;
}

bool rewind_capture_due(i64 frame) {
    const RewindSettings& s = rewind_settings;
    if (!s.enabled || !store || state_panel_is_open() || !state_memory_available()) return false;
    // Due on the first capture, when the frame counter has gone back, or once the interval has
    // passed: with interval 4 and a capture at 100, frame 103 is not due and 104 is.
    return s.last_capture_frame < 0 || frame < s.last_capture_frame || frame - s.last_capture_frame >= s.interval;
}

void rewind_capture(i64 frame) {
    if (!state_memory_available()) {
        // While states are unavailable (online play) no history is kept at all.
        if (!history.empty() || rewind_settings.last_capture_frame >= 0) rewind_clear_history();
        return;
    }
    if (!rewind_capture_due(frame)) return;
    // A counter that went back would break the ascending order of entries that resuming relies on,
    // so the old history goes first.
    if (frame < rewind_settings.last_capture_frame) rewind_clear_history();

    char message[STATE_MESSAGE_SIZE] = {};
    u8* data = nullptr;
    size_t size = 0;
    if (!state_services().save_to_memory(&data, &size, message, sizeof message)) {
        message[sizeof message - 1] = 0;
        state_panel_report(message);
        return;
    }
    // After a successful save the buffer must be freed here on each refusal; once the store has
    // accepted it, this function leaves it alone.
    if (size == 0 || size > STATE_FILE_LIMIT) {
        std::free(data);
        state_panel_report("Rewind snapshot exceeds the memory limit");
        return;
    }
    u64 total = size;
    for (const RewindEntry& e : history) total += e.size;
    const size_t depth = static_cast<size_t>(rewind_settings.depth);
    // The total already includes the new snapshot. At depth 100 with 100 entries held, one is
    // dropped so that the new one makes 100 again.
    while (!history.empty() && (total > REWIND_TOTAL_LIMIT || history.size() >= depth)) {
        total -= history.front().size;
        drop_front();
    }
    const u32 key = static_cast<u32>(frame);
    if (!snapshot_store_put(store, key, data, size)) {
        std::free(data);
        state_panel_report("Could not retain rewind snapshot");
        return;
    }
    history.emplace_back();
    RewindEntry& e = history.back();
    e.key = key;
    e.frame = frame;
    e.size = size;
    std::memcpy(e.thumb.pixels, state_current_thumbnail.pixels, sizeof e.thumb.pixels);
    e.thumb.valid = state_current_thumbnail.valid;
    // Only the pixels are copied; the entry starts without a texture instead of sharing the
    // current thumbnail's.
    e.thumb.texture = nullptr;
    rewind_settings.last_capture_frame = frame;
}

void rewind_resume_selected() {
    if (!state_memory_available() || history.empty()) return;
    i32& selection = state_panel.rewind_selection;
    if (selection < 0) selection = 0;
    if (static_cast<size_t>(selection) >= history.size()) selection = static_cast<i32>(history.size() - 1);
    const RewindEntry& chosen = history[static_cast<size_t>(selection)];
    const u32 key = chosen.key;
    const i64 frame = chosen.frame;
    u64 size = 0;
    const u8* data = snapshot_store_get(store, key, &size);
    if (!data) {
        state_panel_report("History entry unavailable");
        return;
    }
    char message[STATE_MESSAGE_SIZE] = {};
    if (!state_services().load_from_memory(data, static_cast<size_t>(size), message, sizeof message)) {
        message[sizeof message - 1] = 0;
        state_panel_report(message);
        return;
    }
    // Nothing is forgotten until the load has succeeded, so a failed resume leaves the history
    // whole.
    snapshot_store_drop_after(store, key);
    // The chosen entry stays. With 100, 104, 108 and 112 held, resuming 104 leaves 100 and 104,
    // and at interval 4 the next capture is due at 108.
    while (!history.empty() && history.back().key > key) {
        state_thumbnail_release(&history.back().thumb);
        history.pop_back();
    }
    rewind_settings.last_capture_frame = frame;
    state_panel.panel = STATE_PANEL_CLOSED;
    state_panel_report("Resumed from rewind");
}

size_t rewind_count() { return history.size(); }

RewindEntry* rewind_entry(size_t position) { return position < history.size() ? &history[position] : nullptr; }

SnapshotStore* rewind_store() { return store; }

void rewind_store_start() {
    snapshot_store_destroy(store);
    store = snapshot_store_create(static_cast<u32>(rewind_settings.depth));
}

void rewind_store_stop() {
    snapshot_store_destroy(store);
    store = nullptr;
}
