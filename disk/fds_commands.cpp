// Disk commands and scheduled disk events: what a script or the command line
// asks of the drive at a given frame, and the host's own eject and insert.
#include "disk/fds_commands.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/machine.h"
#include "disk/fds.h"
#include "disk/fds_save.h"
#include "disk/fds_swap.h"

namespace {

DiskEvent* events;
u32 event_count;
u32 event_capacity;
u32 event_next;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

i32 disk_side_parse(const char* t) {
    if (!t || !t[0]) return -1;
    if (t[0] >= '1' && t[0] <= '9' && t[1] && !t[2]) {
        const char l = t[1];
        if (l == 'A' || l == 'a') return (t[0] - '1') * 2;
        if (l == 'B' || l == 'b') return (t[0] - '1') * 2 + 1;
    }
    if (!t[1] && (t[0] == 'A' || t[0] == 'a')) return 0;
    if (!t[1] && (t[0] == 'B' || t[0] == 'b')) return 1;
    i32 v = 0;
    for (const char* p = t; *p; ++p) {
        if (!is_digit(*p)) return -1;
        v = v * 10 + (*p - '0');
        if (v > 255) return -1;
    }
    return v;
}

bool disk_event_add(i64 frame, const char* word, const char* arg) {
    if (!word) return false;
    const bool has_arg = arg && arg[0];
    u8 kind = 0;
    i32 side = -1;
    if (!std::strcmp(word, "eject") || !std::strcmp(word, "DISK_EJECT"))
        kind = 'E';
    else if (!std::strcmp(word, "insert") || !std::strcmp(word, "DISK_INSERT"))
        kind = 'I';
    else if (!std::strcmp(word, "select") || !std::strcmp(word, "DISK_SELECT"))
        kind = 'S';
    else if (!std::strcmp(word, "action") || !std::strcmp(word, "DISK_ACTION"))
        kind = 'A';
    else
        return false;
    if (kind == 'A' && has_arg) return false;
    if (has_arg) {
        side = disk_side_parse(arg);
        if (side < 0) return false;
    }
    if (kind == 'S' && side < 0) return false;
    if (kind == 'E') side = -1;  // checked, not used
    if (event_count == event_capacity) {
        const u32 cap = event_capacity ? event_capacity * 2 : 16;
        auto* grown = static_cast<DiskEvent*>(std::realloc(events, cap * sizeof(DiskEvent)));
        if (!grown) return false;
        events = grown;
        event_capacity = cap;
    }
    u32 at = event_count;
    while (at > event_next && events[at - 1].frame > frame) --at;
    std::memmove(events + at + 1, events + at, (event_count - at) * sizeof(DiskEvent));
    events[at] = DiskEvent{};
    events[at].frame = frame;
    events[at].kind = kind;
    events[at].side = side;
    ++event_count;
    return true;
}

bool disk_event_parse_option(const char* value) {
    char text[64];
    std::snprintf(text, sizeof text, "%s", value ? value : "");
    char* colon = std::strchr(text, ':');
    if (!colon || colon == text) return false;
    *colon = 0;
    i64 frame = 0;
    for (const char* p = text; *p; ++p) {
        if (!is_digit(*p) || frame > (INT64_MAX - 9) / 10) return false;
        frame = frame * 10 + (*p - '0');
    }
    char* word = colon + 1;
    char* side = std::strchr(word, '=');
    if (side) *side++ = 0;
    return disk_event_add(frame, word, side);
}

const DiskEvent* disk_events(u32* count) {
    *count = event_count;
    return events;
}

void disk_events_clear() {
    std::free(events);
    events = nullptr;
    event_count = event_capacity = event_next = 0;
}

void disk_events_skip_before(i64 frame) {
    while (event_next < event_count && events[event_next].frame < frame) ++event_next;
}

void disk_events_run(i64 f) {
    const long fl = static_cast<long>(f);
    while (event_next < event_count && events[event_next].frame <= f) {
        const DiskEvent e = events[event_next++];
        switch (e.kind) {
        case 'E': {
            const i32 side = fds_current_side();
            if (fds_eject()) {
                disk_selected = side;
                std::printf("[cyc disk] f=%ld eject%s\n", fl, "");
                if (fds_is_active()) disk_save_write(DISK_SAVE_EJECT);
            } else {
                std::printf("[cyc disk] f=%ld eject%s\n", fl, " (drive already empty)");
            }
            break;
        }
        case 'A': {
            const u64 now = static_cast<u64>(static_cast<double>(f) * 1000.0 / 60.0988);
            DiskAssistant* a = disk_assistant_get();
            disk_assistant_frame_number = f;
            const DiskAction act = disk_assistant_action(a, now, f);
            DiskAssistantStatus st;
            disk_assistant_status(a, now, &st);
            std::printf("[cyc disk] f=%ld disk action: %s (side %d, target %d)\n", fl, disk_action_name(act), st.side,
                        st.target);
            std::fflush(stdout);
            break;
        }
        case 'S': {
            const bool ok = fds_current_side() < 0 && static_cast<u32>(e.side) < fds_side_count();
            if (ok) disk_selected = e.side;
            std::printf("[cyc disk] f=%ld select side %d%s\n", fl, e.side,
                        ok ? "" : " (refused: drive not empty or no such side)");
            break;
        }
        case 'I': {
            const i32 side = e.side >= 0 ? e.side : disk_selected;
            const bool ok = fds_insert(static_cast<u32>(side));
            if (ok) disk_selected = side;
            std::printf("[cyc disk] f=%ld insert side %u%s\n", fl, static_cast<u32>(side),
                        ok ? "" : " (refused: drive not empty or no such side)");
            break;
        }
        default: break;
        }
    }
}

bool disk_eject(i64 f) {
    disk_assistant_cancel(disk_assistant_get());
    disk_assistant_frame_number = f;
    const i32 side = fds_current_side();
    if (!fds_eject()) return false;
    disk_selected = side;
    std::printf("[cyc disk] f=%ld eject side %d\n", static_cast<long>(f), side);
    std::fflush(stdout);
    if (fds_is_active()) disk_save_write(DISK_SAVE_EJECT);
    return true;
}

bool disk_insert(i64 f, i32 side) {
    disk_assistant_cancel(disk_assistant_get());
    const bool ok = fds_insert(static_cast<u32>(side));
    if (ok) {
        disk_selected = side;
        std::printf("[cyc disk] f=%ld insert side %u\n", static_cast<long>(f), static_cast<u32>(side));
        std::fflush(stdout);
    }
    return ok;
}

double runtime_frame_period() { return cyc_frame_period(); }
