// The disk swap assistant and the runtime's side of it: the callbacks that reach
// the drive, the selected side, the host's press and swap entry points and the
// "HOST" save-state section that carries a pending swap across a state load.
#include "disk/fds_swap.h"

#include <cstdio>
#include <cstring>

#include "core/event_ring.h"
#include "disk/fds.h"
#include "disk/fds_save.h"

i32 disk_selected = 0;
i64 disk_assistant_frame_number = 0;
i64 disk_host_loaded_frame = -1;

namespace {

i32 next_after(i32 s, i32 n) {
    if (n <= 0) return -1;
    if (s < 0) return 0;
    return (s + 1) % n;
}

i32 current(const DiskAssistant* a) {
    return a->callbacks.current_side ? a->callbacks.current_side(a->callbacks.context) : -1;
}

i32 count(const DiskAssistant* a) {
    return a->callbacks.side_count ? a->callbacks.side_count(a->callbacks.context) : 0;
}

bool transfer_open(const DiskAssistant* a) {
    return a->callbacks.transfer_active && a->callbacks.transfer_active(a->callbacks.context);
}

void eject(DiskAssistant* a) {
    if (a->callbacks.eject) a->callbacks.eject(a->callbacks.context);
}

// Starts the swap to a->target_side: wait for an open write, or eject now.
DiskAction begin_swap(DiskAssistant* a, i32 cur) {
    if (cur < 0) return DISK_ACTION_INSERT;
    a->swaps++;
    a->last_side = cur;
    if (transfer_open(a))
        a->waiting_for_write = 1;
    else
        eject(a);
    return DISK_ACTION_SWAP;
}

}  // namespace

const char* disk_action_name(DiskAction action) {
    switch (action) {
    case DISK_ACTION_PEEK: return "peek";
    case DISK_ACTION_SWAP: return "swap";
    case DISK_ACTION_NEXT_SIDE: return "next side";
    case DISK_ACTION_INSERT: return "insert";
    default: return "none";
    }
}

void disk_assistant_init(DiskAssistant* a, const DiskHostCallbacks* callbacks) {
    std::memset(a, 0, sizeof *a);
    if (callbacks) a->callbacks = *callbacks;
    a->hold_ms = 3000;
    a->insert_delay_frames = 30;
    a->target_side = -1;
    a->last_side = a->callbacks.current_side ? current(a) : -1;
}

DiskAction disk_assistant_action(DiskAssistant* a, u64 now, i64 frame) {
    if (!a->callbacks.side_count) return DISK_ACTION_NONE;
    const i32 n = count(a);
    if (n == 0) return DISK_ACTION_NONE;
    a->presses++;
    const u64 deadline = now + a->hold_ms;
    if (!a->shown) {
        a->shown_until_ms = deadline;
        a->peeks++;
        a->shown = 1;
        return DISK_ACTION_PEEK;
    }
    if (!(now < a->shown_until_ms || a->target_side >= 0 || a->waiting_for_write)) {
        a->shown_until_ms = deadline;
        a->peeks++;
        return DISK_ACTION_PEEK;
    }
    a->shown_until_ms = deadline;
    if (a->target_side >= 0) {
        a->target_side = next_after(a->target_side, n);
        if (!a->waiting_for_write) a->insert_frame = frame + a->insert_delay_frames;
        return DISK_ACTION_NEXT_SIDE;
    }
    const i32 cur = current(a);
    a->target_side = next_after(cur < 0 ? a->last_side : cur, n);
    a->insert_frame = frame + a->insert_delay_frames;
    return begin_swap(a, cur);
}

DiskAction disk_assistant_swap_to(DiskAssistant* a, u64 now, i64 frame, i32 side) {
    if (!a->callbacks.side_count || static_cast<u32>(side) >= static_cast<u32>(count(a))) return DISK_ACTION_NONE;
    a->shown = 1;
    a->shown_until_ms = now + a->hold_ms;
    if (a->target_side >= 0) {
        a->target_side = side;
        if (!a->waiting_for_write) a->insert_frame = frame + a->insert_delay_frames;
        return DISK_ACTION_NEXT_SIDE;
    }
    const i32 cur = current(a);
    if (cur == side) return DISK_ACTION_PEEK;
    a->target_side = side;
    a->insert_frame = frame + a->insert_delay_frames;
    return begin_swap(a, cur);
}

void disk_assistant_cancel(DiskAssistant* a) {
    a->target_side = -1;
    a->waiting_for_write = 0;
}

bool disk_assistant_tick(DiskAssistant* a, u64 now, i64 frame) {
    const bool knows_side = a->callbacks.current_side != nullptr;
    const i32 cur = current(a);
    if (knows_side && cur >= 0) {
        if (a->waiting_for_write) {
            if (transfer_open(a)) return false;
            a->waiting_for_write = 0;
            eject(a);
            a->insert_frame = frame + a->insert_delay_frames;
            return false;
        }
        a->last_side = cur;
    } else if (a->waiting_for_write) {
        // Without a side callback the transfer decides alone; with one, the disk
        // went out by other means.
        if (!knows_side && transfer_open(a)) return false;
        a->waiting_for_write = 0;
        if (!knows_side) eject(a);
        a->insert_frame = frame + a->insert_delay_frames;
        return false;
    }
    if (a->target_side >= 0 && frame >= a->insert_frame) {
        const i32 target = a->target_side;
        a->target_side = -1;
        if (knows_side && current(a) >= 0) return false;
        if (!a->callbacks.insert || !a->callbacks.insert(a->callbacks.context, target)) return false;
        a->inserts++;
        a->last_side = target;
        a->shown = 1;
        a->shown_until_ms = now + a->hold_ms;
        return true;
    }
    return false;
}

bool disk_assistant_status(const DiskAssistant* a, u64 now, DiskAssistantStatus* out) {
    std::memset(out, 0, sizeof *out);
    out->side = current(a);
    out->target = a->target_side;
    out->side_count = count(a);
    out->waiting_for_write = a->waiting_for_write;
    out->swap_pending = a->target_side >= 0;
    if (out->side >= 0 && a->callbacks.motor_on) out->motor_on = a->callbacks.motor_on(a->callbacks.context);
    if (a->callbacks.save_text) {
        const char* t = a->callbacks.save_text(a->callbacks.context);
        out->save_text = t && t[0] ? t : nullptr;
    }
    if (a->target_side >= 0)
        out->next_side = next_after(a->target_side, out->side_count);
    else
        out->next_side = next_after(out->side >= 0 ? out->side : a->last_side, out->side_count);
    out->again_armed =
        out->side_count > 0 && a->shown && (now < a->shown_until_ms || a->target_side >= 0 || a->waiting_for_write);
    return out->again_armed;
}

void disk_side_label(char* buffer, size_t size, i32 side) {
    if (side < 0)
        std::snprintf(buffer, size, "NO DISK");
    else
        std::snprintf(buffer, size, "DISK %d SIDE %c", side / 2 + 1, 'A' + side % 2);
}

void disk_assistant_status_text(const DiskAssistantStatus* st, const char* key, char* title, size_t title_size,
                                char* body, size_t body_size) {
    char cur[24], tgt[24], nxt[24];
    disk_side_label(cur, sizeof cur, st->side);
    disk_side_label(tgt, sizeof tgt, st->target);
    disk_side_label(nxt, sizeof nxt, st->next_side);
    if (title && title_size) {
        if (st->waiting_for_write)
            std::snprintf(title, title_size, "%s", cur);
        else if (st->swap_pending)
            std::snprintf(title, title_size, "SWAPPING TO %s", tgt);
        else if (st->side < 0)
            std::snprintf(title, title_size, "DRIVE EMPTY");
        else
            std::snprintf(title, title_size, "%s", cur);
    }
    if (!body || body_size == 0) return;
    if (st->waiting_for_write)
        std::snprintf(body, body_size, "WAITING FOR THE DISK WRITE\nTHEN SWAPPING TO %s", tgt);
    else if (st->swap_pending)
        std::snprintf(body, body_size, "DRIVE EMPTY");
    else if (st->side < 0)
        std::snprintf(body, body_size, "NO DISK IN THE DRIVE");
    else
        std::snprintf(body, body_size, "MOTOR %s", st->motor_on ? "ON" : "OFF");
    auto append = [&](const char* fmt, const char* x, const char* y) {
        const size_t used = std::strlen(body);
        if (used + 1 < body_size) std::snprintf(body + used, body_size - used, fmt, x, y);
    };
    if (st->save_text) append("\nSAVE: %s%s", st->save_text, "");
    const char* k = key && key[0] ? key : "DISK";
    if (st->side_count <= 1 && st->side >= 0 && !st->swap_pending)
        append("\n%s AGAIN: REINSERT %s", k, nxt);
    else
        append("\n%s AGAIN: %s", k, nxt);
}

// ---------------------------------------------------------------------------
// The runtime's callbacks and entry points.

namespace {

i32 host_current_side(void*) { return fds_current_side(); }
i32 host_side_count(void*) { return fds_is_active() ? static_cast<i32>(fds_side_count()) : 0; }
bool host_motor_on(void*) { return fds_motor_on(); }
bool host_transfer_active(void*) { return fds_transfer_active(); }
const char* host_save_text(void*) { return disk_save_status_text(); }

void action_eject(void*) {
    const i32 side = fds_current_side();
    if (!fds_eject()) return;
    disk_selected = side;
    std::printf("[cyc disk] f=%ld eject side %d (disk action)\n", static_cast<long>(disk_assistant_frame_number), side);
    std::fflush(stdout);
    disk_save_write(DISK_SAVE_EJECT);
}

bool action_insert(void*, i32 side) {
    if (!fds_insert(static_cast<u32>(side))) return false;
    disk_selected = side;
    std::printf("[cyc disk] f=%ld insert side %u (disk action)\n", static_cast<long>(disk_assistant_frame_number),
                static_cast<u32>(side));
    std::fflush(stdout);
    return true;
}

const DiskHostCallbacks kRuntimeCallbacks = {nullptr,       host_current_side, host_side_count,      action_eject,
                                             action_insert, host_motor_on,     host_transfer_active, host_save_text};

DiskAssistant assistant;
bool assistant_ready;

}  // namespace

DiskAssistant* disk_assistant_get() {
    if (!assistant_ready) {
        disk_assistant_init(&assistant, &kRuntimeCallbacks);
        assistant_ready = true;
    }
    return &assistant;
}

DiskAction disk_action(u64 now, i64 frame) {
    DiskAssistant* a = disk_assistant_get();
    disk_assistant_frame_number = frame;
    const DiskAction act = disk_assistant_action(a, now, frame);
    DiskAssistantStatus st;
    disk_assistant_status(a, now, &st);
    std::printf("[cyc disk] f=%ld disk action: %s (side %d, target %d)\n", static_cast<long>(frame),
                disk_action_name(act), st.side, st.target);
    std::fflush(stdout);
    return act;
}

DiskAction disk_swap_to(u64 now, i64 frame, i32 side) {
    disk_assistant_frame_number = frame;
    return disk_assistant_swap_to(disk_assistant_get(), now, frame, side);
}

bool disk_assistant_frame(u64 now, i64 frame) {
    if (!fds_is_active()) return false;
    disk_assistant_frame_number = frame;
    return disk_assistant_tick(disk_assistant_get(), now, frame);
}

i32 disk_selected_side() { return disk_selected; }

u32 disk_select_side(i32 side) {
    const u32 n = fds_is_active() ? fds_side_count() : 0;
    if (static_cast<u32>(side) < n) disk_selected = side;
    return n;
}

// ---------------------------------------------------------------------------
// "HOST" section.

namespace {
void put(u8* p, u64 v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
u64 get(const u8* p, int bytes) {
    u64 v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<u64>(p[i]) << (8 * i);
    return v;
}
}  // namespace

size_t disk_host_state_save(u8* buffer, size_t capacity) {
    if (!buffer || capacity < DISK_HOST_SECTION_SIZE) return DISK_HOST_SECTION_SIZE;
    const DiskAssistant* a = disk_assistant_get();
    std::memset(buffer, 0, DISK_HOST_SECTION_SIZE);
    put(buffer, 1, 4);
    put(buffer + 4, static_cast<u32>(disk_selected), 4);
    put(buffer + 8, cyc_event_ring.frame, 8);
    put(buffer + 16, static_cast<u64>(a->insert_frame), 8);
    put(buffer + 24, static_cast<u32>(a->target_side), 4);
    put(buffer + 28, static_cast<u32>(a->last_side), 4);
    buffer[32] = a->waiting_for_write;
    return DISK_HOST_SECTION_SIZE;
}

bool disk_host_state_load(const u8* p, size_t length, int apply) {
    if (!p || length != DISK_HOST_SECTION_SIZE || get(p, 4) != 1 || static_cast<i64>(get(p + 8, 8)) < 0) return false;
    if (!apply) return true;
    DiskAssistant* a = disk_assistant_get();
    disk_selected = static_cast<i32>(get(p + 4, 4));
    a->insert_frame = static_cast<i64>(get(p + 16, 8));
    a->target_side = static_cast<i32>(get(p + 24, 4));
    a->last_side = static_cast<i32>(get(p + 28, 4));
    a->waiting_for_write = p[32] != 0;
    disk_host_loaded_frame = static_cast<i64>(get(p + 8, 8));
    return true;
}
