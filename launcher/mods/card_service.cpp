// The single path from the memory-card manager to the host's card service:
// one request, then a fresh copy of both drafts. The service's records are
// outside input and are clamped to what a card can hold before use.
#include "launcher/mods/card_service.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

// Sends card operations to the host's function table and, after a success, copies both records
// into the panes, since a copy between cards names two of them. card_service_call throws on
// failure before it touches a pane. card_pane_refresh turns the host's pointers and counts into
// owned strings and bounded vectors, so the panes do not depend on the host's memory afterwards.
// One static state holds the table, the handle and the panes.
CardServiceState& card_service_state() {
    static CardServiceState state;
    return state;
}

bool card_service_usable(const CardServiceOps* ops) { return ops && ops->version == 1; }

namespace {

std::string text_or_empty(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

void card_pane_refresh(CardPane* pane, const CardRecord& r) {
    pane->read_only = r.writable == 0;
    pane->path = text_or_empty(r.path);
    pane->status = text_or_empty(r.error);
    pane->loaded = r.loaded != 0;
    pane->dirty = r.dirty != 0;
    pane->writable = r.writable != 0;
    pane->generation = r.generation;

    pane->entries.clear();
    // A null array counts as no saves, and a claimed count of 40 is cut to 15.
    uint64_t count = r.saves ? std::min<uint64_t>(r.save_count, kCardDataBlocks) : 0;
    for (uint64_t i = 0; i < count; i++) {
        const CardSaveInfo& s = r.saves[i];
        CardDirEntry e;
        e.file_name = text_or_empty(s.file_name);
        e.title = text_or_empty(s.title);
        e.region = text_or_empty(s.region);
        e.game_id = text_or_empty(s.game_id);
        e.raw_title = text_or_empty(s.raw_title);
        e.size = s.size;
        // The record gives a number of blocks but not which ones, so the vector's length carries
        // the count and its elements stay 0.
        e.blocks.assign(std::min<uint32_t>(s.block_count, kCardDataBlocks), 0);
        uint32_t frames = std::min<uint32_t>(s.icon_frame_count, kCardIconFrames);
        e.icon_frames.resize(frames);
        // One frame is 256 values of 4 bytes, 1024 in all; the cap of 3 keeps f inside the icon
        // array.
        for (uint32_t f = 0; f < frames; f++) std::memcpy(e.icon_frames[f].data(), s.icon[f], 1024);
        pane->entries.push_back(std::move(e));
    }

    pane->messages.clear();
    if (r.notice && *r.notice) pane->messages.emplace_back(r.notice);
    pane->more_messages.clear();
    // Bit k stands for block k: a value of 5, binary 101, marks blocks 0 and 2.
    for (int k = 0; k < kCardDataBlocks; k++) pane->used[k] = (r.used_blocks >> k) & 1;
    pane->formatted = r.formatted != 0;
    pane->structure_valid = r.structure_valid != 0;
    pane->free_blocks = std::clamp<int32_t>(r.free_blocks, 0, kCardDataBlocks);
    // Must follow the rebuild of entries: with 3 saves left, a selection of 3 becomes -1.
    if (pane->selected >= static_cast<int32_t>(pane->entries.size())) pane->selected = -1;
}

void card_service_call(CardServiceState& st, int32_t op, int32_t slot, int64_t entry, int32_t target_slot,
                       const std::filesystem::path& path, bool confirmed, int64_t generation) {
    if (!st.handle || !card_service_usable(st.ops) || !st.ops->execute) throw std::runtime_error("No card service");
    // Kept in a local because the request only points at the text, which must live until execute
    // returns.
    std::string text = path.string();
    CardRequest req{};
    req.op = op;
    req.slot = slot;
    req.target_slot = target_slot;
    req.confirmed = confirmed ? 1 : 0;
    req.entry = entry;
    // -1 means the pane's present generation; callers acting on an earlier choice pass the one
    // they remembered.
    if (generation == -1)
        req.generation = (slot == 0 || slot == 1) ? st.panes[slot].generation : 0;
    else
        req.generation = static_cast<uint64_t>(generation);
    req.path = text.c_str();

    char error[1024];
    std::memset(error, 0, sizeof error);
    if (st.ops->execute(st.handle, &req, error, static_cast<int32_t>(sizeof error)) == 0) {
        // The service may fill the whole buffer without a terminator.
        error[sizeof error - 1] = '\0';
        throw std::runtime_error(error);
    }
    if (!st.ops->get_record) return;
    for (int s = 0; s < 2; s++) {
        const CardRecord* rec = st.ops->get_record(st.handle, s);
        if (rec) card_pane_refresh(&st.panes[s], *rec);
    }
}

void card_service_call(int32_t op, int32_t slot, int64_t entry, int32_t target_slot, const std::filesystem::path& path,
                       bool confirmed, int64_t generation) {
    card_service_call(card_service_state(), op, slot, entry, target_slot, path, confirmed, generation);
}
