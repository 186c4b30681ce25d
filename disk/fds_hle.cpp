// Load acceleration: the disk-ID request seen through the BIOS anchor, the
// per-frame loading signal with its load spans, the swap machine behind
// auto-swap and disk bumps, and the resolution of the two options from their
// sources into what the drive side runs with.
#include "disk/fds_hle.h"

#include <cstdio>
#include <cstring>

#include "core/event_ring.h"
#include "core/file_io.h"
#include "core/hw.h"
#include "core/machine.h"
#include "disk/fds.h"

// clang-format off
FdsHleState fds_hle;
// Every source unset until the start-up fills them, also for a cartridge program.
HleSettings hle_settings = {{HLE_UNSET, HLE_UNSET}, {HLE_UNSET, HLE_UNSET}, {HLE_UNSET, HLE_UNSET},
                            {HLE_UNSET, HLE_UNSET}, {HLE_UNSET, HLE_UNSET}, 0, 0, 0, 0, {}, {}, {}, {}, "HLE OFF", 0};
// clang-format on

const HleOptionRow hle_option_rows[2] = {
    {"auto-swap", "AutoSwap", "Auto disk swap", "Put in the side the game asks for."},
    {"fast-load", "FastLoad", "Fast disk loading", "Run disk loads at full speed."},
};

namespace {

FdsHleState& H = fds_hle;

void hle_event(u16 code, u32 b, u32 c) { cyc_event_record_value(CYC_EV_FDS_HLE, code, b, c); }

u8 peek(u16 address) {
    u8 v = 0;
    return bus_peek(address, &v) ? v : 0;
}

u32 inserted_or_none() {
    const i32 s = fds_current_side();
    return s < 0 ? 255u : static_cast<u32>(s);
}

// The offset of the disk-information mark when the stream opens with a whole
// disk-information block, else -1.
long info_mark(u32 side) {
    u32 n = 0;
    const u8* p = fds_side_data(side, &n);
    if (!p) return -1;
    u32 m = 0;
    while (m < n && p[m] == 0) ++m;
    if (m >= n || p[m] != 0x80 || n - m < 57 || p[m + 1] != 1) return -1;
    return static_cast<long>(m);
}

void extend_span(u32 frame) {
    if (!H.span_open) {
        H.span_open = 1;
        H.span_first = frame;
        H.load_frames = 1;
    } else {
        H.load_frames++;
    }
    H.quiet_frames = 0;
    H.span_last = frame;
}

}  // namespace

FdsHleState* fds_hle_record(size_t* size) {
    if (size) *size = sizeof fds_hle;
    return &fds_hle;
}

void fds_hle_configure(const u8 config[6]) {
    const u8 old_swap = H.auto_swap, old_fast = H.fast_load;
    std::memcpy(&H, config, 6);
    if (H.id_check_pc == 0) H.auto_swap = 0;
    if (old_swap && !H.auto_swap) {
        if (H.swap_state == 2 && fds_current_side() < 0) fds_drive_insert(H.swap_target, 2);
        H.swap_state = 0;
    }
    if (old_swap != H.auto_swap || old_fast != H.fast_load) hle_event(1, H.fast_load * 2u + H.auto_swap, H.id_check_pc);
}

void fds_hle_reset() {
    std::memset(reinterpret_cast<u8*>(&H) + 5, 0, sizeof H - 5);
    if (H.auto_swap || H.fast_load) hle_event(1, H.fast_load * 2u + H.auto_swap, H.id_check_pc);
}

void fds_hle_note_status_read() { H.status_reads++; }
void fds_hle_note_data_port() { H.activity |= 2; }
void fds_hle_note_transfer() { H.activity |= 2; }
void fds_hle_note_motor_start() {
    H.activity |= 4;
    H.spinning_up = 1;
    H.hold_frames = 0;
}
void fds_hle_note_ready() { H.spinning_up = 0; }

u32 fds_hle_match_sides(const u8 id[10]) {
    u32 mask = 0;
    const u32 sides = fds_side_count();
    for (u32 s = 0; s < sides && s < 32; ++s) {
        const long m = info_mark(s);
        if (m < 0) continue;
        const u8* p = fds_side_data(s, nullptr) + m + 16;
        bool same = true;
        for (int i = 0; i < 10 && same; ++i) same = id[i] == 0xFF || id[i] == p[i];
        if (same) mask |= 1u << s;
    }
    return mask;
}

i32 fds_hle_readable_headers() {
    i32 n = 0;
    for (u32 s = 0; s < fds_side_count(); ++s)
        if (info_mark(s) >= 0) ++n;
    return n;
}

void fds_hle_read_notify(u16 a) {
    if (H.id_check_pc == 0) return;
    if (a == H.id_check_pc) {
        H.anchor_cycle = cyc_hw.cycles;
        H.anchor_seen = 1;
        return;
    }
    if (a != static_cast<u16>(H.id_check_pc + 1) || !H.anchor_seen) return;
    H.anchor_seen = 0;
    if (cyc_hw.cycles != H.anchor_cycle + cyc_dma_stall + 1) return;
    const u16 ptr = static_cast<u16>(peek(H.id_pointer) | peek(static_cast<u8>(H.id_pointer + 1)) << 8);
    u8 id[10];
    for (int i = 0; i < 10; ++i) id[i] = peek(static_cast<u16>(ptr + i));
    const u32 mask = fds_hle_match_sides(id);
    const u32 inserted = inserted_or_none();
    H.id_requests++;
    H.activity |= 1;
    cyc_event_record_value(CYC_EV_FDS_IDREQ, ptr, mask, inserted);
    cyc_event_record_value(CYC_EV_FDS_IDBYTES, static_cast<u16>(id[8] | id[9] << 8),
                           id[0] | id[1] << 8 | id[2] << 16 | static_cast<u32>(id[3]) << 24,
                           id[4] | id[5] << 8 | id[6] << 16 | static_cast<u32>(id[7]) << 24);
    if (!H.auto_swap) return;
    H.bump_round = 0;
    H.bump_stopped = 0;
    if (mask == 0) {
        hle_event(5, 0, inserted);
    } else if (inserted != 255 && (mask >> inserted & 1)) {
        hle_event(2, inserted, mask);
        H.swap_state = 0;
    } else if ((mask & (mask - 1)) == 0) {
        const u32 t = static_cast<u32>(__builtin_ctz(mask));
        hle_event(3, t, mask);
        H.swap_target = static_cast<u8>(t);
        H.swap_state = 1;
        H.swap_delay = 3;
    } else {
        hle_event(4, mask, inserted);
    }
}

void fds_hle_frame() {
    const u32 frame = cyc_event_ring.frame;
    const u8 activity = H.activity;
    const u32 reads = H.status_reads;
    H.activity = 0;
    H.status_reads = 0;
    const bool pending = H.auto_swap && H.swap_state != 0;
    u8 busy = 0;
    if (activity) {
        if (H.hold_frames > 0) H.hold_frames--;
        if (activity & 1) H.hold_frames = 60;
        H.loading = 1;
        busy = activity;
        extend_span(frame);
    } else if (H.spinning_up) {
        if (H.hold_frames > 0) H.hold_frames--;
        H.loading = 1;
        extend_span(frame);
    } else {
        const bool active = H.hold_frames > 0 || pending;
        if (H.hold_frames > 0) H.hold_frames--;
        H.loading = active;
        if (active) {
            extend_span(frame);
        } else if (H.span_open && ++H.quiet_frames > 30) {
            H.span_open = 0;
            H.spans++;
            const u32 shown = H.load_frames < 32767 ? H.load_frames : 32767;
            cyc_event_record_value(CYC_EV_FDS_SPAN, static_cast<u16>(H.fast_load << 15 | shown), H.span_first,
                                   H.span_last + 1 - H.span_first);
        }
    }
    if (H.auto_swap) fds_hle_swap_step(busy, reads);
}

void fds_hle_swap_step(u8 busy, u32 reads) {
    switch (H.swap_state) {
    case 1: {
        const i32 side = fds_current_side();
        if (side >= 0) {
            H.previous_side = static_cast<u8>(side);
            fds_drive_eject(2);
            hle_event(7, static_cast<u32>(side), H.swap_delay);
        } else {
            H.previous_side = 255;
        }
        H.swap_state = 2;
        return;
    }
    case 2:
        if (--H.swap_delay != 0) return;
        H.swap_state = 0;
        if (fds_current_side() >= 0 || !fds_drive_insert(H.swap_target, 2)) return;
        if (H.swap_target == H.previous_side)
            H.reinserts++;
        else
            H.swaps++;
        hle_event(8, H.swap_target, H.bump_round);
        return;
    default: break;
    }
    if (busy || H.spinning_up || H.hold_frames > 0) {
        if (!H.bump_stopped) H.bump_armed = 1;
        H.poll_frames = H.idle_frames = 0;
        return;
    }
    const i32 side = fds_current_side();
    if (!H.bump_armed || side < 0) return;
    if (reads) {
        H.idle_frames = 0;
        H.poll_frames++;
    } else if (++H.idle_frames > 30) {
        H.poll_frames = H.idle_frames = 0;
        return;
    }
    if (H.poll_frames <= 19) return;
    const u32 count = fds_side_count();
    const u32 target = H.bump_round == 0 ? static_cast<u32>(side) : (static_cast<u32>(side) + 1) % count;
    hle_event(6, target, H.poll_frames);
    H.swap_target = static_cast<u8>(target);
    H.swap_state = 1;
    H.swap_delay = 10;
    H.bump_armed = 0;
    H.poll_frames = H.idle_frames = 0;
    if (H.bump_round != 255) H.bump_round++;
    fds_hle_swap_step(busy, reads);
}

void fds_hle_swap_cancel() {
    if (H.swap_state != 0) hle_event(9, H.swap_target, H.swap_state);
    H.swap_state = 0;
    H.bump_armed = 0;
    H.poll_frames = H.idle_frames = 0;
    H.bump_stopped = 1;
}

bool fds_hle_fast_load_active() { return H.loading != 0; }

void fds_hle_status(HleStatus* out) {
    std::memset(out, 0, sizeof *out);
    out->auto_swap = H.auto_swap;
    out->fast_load = H.fast_load;
    out->anchor_known = H.id_check_pc != 0;
    out->loading = H.loading;
    out->pending_target = H.swap_state != 0 ? H.swap_target : -1;
    out->swaps = H.swaps;
    out->reinserts = H.reinserts;
    out->spans = H.spans + (H.span_open ? 1 : 0);
    out->id_requests = H.id_requests;
}

u64 fds_hle_hash(u64 h) {
    if (!H.auto_swap) return h;
    const u8 v[] = {H.swap_state,
                    H.swap_delay,
                    H.swap_target,
                    H.bump_armed,
                    H.bump_round,
                    H.bump_stopped,
                    H.previous_side,
                    static_cast<u8>(H.poll_frames),
                    static_cast<u8>(H.poll_frames >> 8),
                    static_cast<u8>(H.idle_frames),
                    static_cast<u8>(H.idle_frames >> 8),
                    static_cast<u8>(H.hold_frames),
                    H.spinning_up,
                    165};
    for (u8 x : v) h = h * 131 + x;
    return h;
}

// ---------------------------------------------------------------------------
// Settings.

void hle_settings_init() {
    std::memset(&hle_settings, 0, sizeof hle_settings);
    std::memset(hle_settings.src_game, HLE_UNSET, 10);
    std::snprintf(hle_settings.status_text, sizeof hle_settings.status_text, "HLE OFF");
}

bool option_word_match(const char* word, size_t length, const char* name) {
    size_t i = 0;
    for (; i < length && name[i]; ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '_') c = '-';
        if (c != name[i]) return false;
    }
    return i == length && !name[i];
}

bool hle_words_parse(const char* text, u8 pair[2], const char** bad_word) {
    pair[0] = pair[1] = HLE_UNSET;
    if (bad_word) *bad_word = nullptr;
    if (!text) return true;
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '+'; };
    const char* p = text;
    while (true) {
        while (*p && separator(*p)) ++p;
        if (!*p) return true;
        const char* w = p;
        while (*p && !separator(*p)) ++p;
        const size_t n = static_cast<size_t>(p - w);
        if (option_word_match(w, n, "off") || option_word_match(w, n, "none"))
            pair[0] = pair[1] = 0;
        else if (option_word_match(w, n, "on") || option_word_match(w, n, "all"))
            pair[0] = pair[1] = 1;
        else if (option_word_match(w, n, "auto-swap"))
            pair[0] = 1;
        else if (option_word_match(w, n, "no-auto-swap"))
            pair[0] = 0;
        else if (option_word_match(w, n, "fast-load"))
            pair[1] = 1;
        else if (option_word_match(w, n, "no-fast-load"))
            pair[1] = 0;
        else {
            if (bad_word) *bad_word = w;
            return false;
        }
    }
}

void fds_hle_settings_update() {
    HleSettings& s = hle_settings;
    s.generation++;
    static const char* const kSourceNames[5] = {"game.toml", "settings", "env", "cli", "toggle"};
    const u8* sources[5] = {s.src_game, s.src_settings, s.src_env, s.src_cli, s.src_toggle};
    u8 asked[2] = {0, 0};
    bool any_set = false;
    for (int o = 0; o < 2; ++o) {
        s.source[o] = "default";
        for (int k = 0; k < 5; ++k) {
            if (sources[k][o] & 0x80) continue;
            asked[o] = sources[k][o];
            s.source[o] = kSourceNames[k];
            any_set = true;
        }
    }
    s.reason[0] = s.reason[1] = nullptr;
    std::memset(s.effective, 0, sizeof s.effective);
    const char* not_disk = "not a Famicom Disk System program";
    if (asked[1]) {
        if (s.is_disk_program)
            s.effective[1] = 1;
        else
            s.reason[1] = not_disk;
    }
    if (asked[0]) {
        if (!s.is_disk_program)
            s.reason[0] = not_disk;
        else if (!s.anchor_known)
            s.reason[0] = "no disk-ID check anchor is known for this BIOS";
        else if (s.side_count < 2)
            s.reason[0] = "the image has one side";
        else if (s.readable_headers < s.side_count)
            s.reason[0] = "a side has no readable disk header";
        else
            s.effective[0] = 1;
    }
    s.effective[2] = s.reason[0] != nullptr;
    s.effective[3] = s.reason[1] != nullptr;
    s.config[0] = s.effective[0];
    s.config[1] = s.effective[1];
    fds_hle_configure(s.config);
    std::snprintf(s.status_text, sizeof s.status_text, "HLE%s%s%s%s", s.effective[0] ? " SWAP" : "",
                  s.effective[1] ? " FAST" : "", !s.effective[0] && !s.effective[1] ? " OFF" : "",
                  s.effective[2] ? " (NO SWAP)" : "");
    if (!any_set) return;
    std::printf("fds hle:");
    for (int o = 0; o < 2; ++o) {
        const char* state = s.effective[o] ? "on" : s.effective[2 + o] ? "REFUSED" : "off";
        std::printf("%s %s %s (%s)%s%s", o == 0 ? "" : ",", hle_option_rows[o].name, state, s.source[o],
                    s.reason[o] ? ": " : "", s.reason[o] ? s.reason[o] : "");
    }
    std::printf("\n");
}

void fds_hle_set(u32 index, u8 value) {
    if (index > 1) return;
    hle_settings.src_settings[index] = (value & 0x80) ? HLE_UNSET : value ? 1 : 0;
    fds_hle_settings_update();
    std::fflush(stdout);
}

const char* fds_hle_toggle(u32 index) {
    if (index <= 1) {
        hle_settings.src_toggle[index] = hle_settings.effective[index] ? 0 : 1;
        fds_hle_settings_update();
        std::fflush(stdout);
    }
    return hle_settings.status_text;
}

const u8* fds_hle_flags() { return hle_settings.effective; }
const u8* fds_hle_sources() { return hle_settings.src_game; }
const char* fds_hle_status_text() { return hle_settings.status_text; }
bool fds_hle_fast_load_on() { return hle_settings.effective[1] && H.loading; }

u16 fds_hle_find_anchor(bool known_bios, const char* bios_path, u8* id_pointer) {
    *id_pointer = 0;
    u8 b[3];
    if (known_bios) {
        for (int i = 0; i < 3; ++i)
            if (!bus_peek(static_cast<u16>(0xE445 + i), &b[i])) return 0;
        return b[0] == 0x20 && b[1] == 0xE3 && b[2] == 0xE6 ? 0xE445 : 0;
    }
    char path[FDS_BIOS_PATH_CAP + 8];
    if (!bios_path || !fds_bios_sidecar_path(bios_path, path, sizeof path)) return 0;
    // Read as the BIOS check reads it: through the walk, a regular file of
    // settings size, never waiting.
    bool missing = false;
    FILE* f = file_read_stream(path, &missing, FILE_SETTINGS_LIMIT);
    if (!f) return 0;
    unsigned anchor = 0, pointer = 0;
    char line[258];
    while (fds_sidecar_next_line(f, line, sizeof line)) {
        unsigned v;
        if (std::sscanf(line, " hle_id_check = \"0x%x\"", &v) == 1 ||
            std::sscanf(line, " hle_id_check = 0x%x", &v) == 1)
            anchor = v;
        if (std::sscanf(line, " hle_id_pointer = \"0x%x\"", &v) == 1 ||
            std::sscanf(line, " hle_id_pointer = 0x%x", &v) == 1)
            pointer = v;
    }
    std::fclose(f);
    *id_pointer = static_cast<u8>(pointer);
    if (anchor == 0 || anchor < 0xE000 || anchor > 0xFFFF) return 0;
    return bus_peek(static_cast<u16>(anchor), &b[0]) && b[0] == 0x20 ? static_cast<u16>(anchor) : 0;
}
