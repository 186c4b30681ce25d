// The in-memory card service behind the card manager's tests.
#include "test_card_service.h"

#include <cstring>

namespace {

// The create callback receives no context pointer, so the constructor leaves the service here for
// svc_create to find. With two services alive, the one built last is used.
TestCardService* g_service = nullptr;

// The handle is the test's own object, not a new allocation. A refused create returns null and is
// not counted.
void* svc_create() {
    if (!g_service || g_service->refuse_create) return nullptr;
    g_service->creates++;
    return g_service;
}

// Only counts the call; the object belongs to the test, which can still read it afterwards.
void svc_destroy(void* h) { static_cast<TestCardService*>(h)->destroys++; }

// The record is rebuilt from the draft on each call, and its pointers lead into storage kept in
// the service. They hold only until the next call for the same slot.
const CardRecord* svc_get_record(void* h, int32_t slot) {
    auto* s = static_cast<TestCardService*>(h);
    if (slot < 0 || slot > 1 || s->withhold_record[slot]) return nullptr;
    const TestCardDraft& d = s->drafts[slot];
    CardRecord& r = s->records[slot];
    std::vector<CardSaveInfo>& infos = s->infos[slot];
    s->names[slot].clear();
    // All names are copied before the loop below takes any c_str(), because a growing vector moves
    // its strings and would leave earlier pointers dangling.
    for (const TestCardSave& sv : d.saves) s->names[slot].push_back(sv.name);
    size_t count = s->hostile ? 1000 : d.saves.size();
    infos.assign(count, CardSaveInfo{});
    uint16_t used = 0;
    int next_block = 0;
    for (size_t i = 0; i < count; i++) {
        CardSaveInfo& info = infos[i];
        const TestCardSave* sv = i < d.saves.size() ? &d.saves[i] : nullptr;
        info.file_name = sv ? s->names[slot][i].c_str() : "X";
        info.title = sv ? s->names[slot][i].c_str() : nullptr;
        info.size = sv ? sv->blocks * 8192ull : 0;
        info.block_count = s->hostile ? 0xFFFFFFFFu : (sv ? sv->blocks : 0);
        info.icon_frame_count = s->hostile ? 9 : (sv ? sv->frames : 0);
        // Without a set colour, each frame and pixel gets a distinct value: frame 1, pixel 2 is
        // 0xFF000220.
        for (int f = 0; f < 3; f++)
            for (int p = 0; p < 256; p++)
                info.icon[f][p] = sv && sv->colour[f] ? sv->colour[f] : 0xFF000000u | (f + 1) * 0x10u | p << 8;
        // Saves take consecutive blocks from 0, stopping at 15. Saves of 2 and 3 blocks set bits 0
        // to 4, so used is 0x1F and 10 blocks stay free.
        for (uint32_t b = 0; sv && b < sv->blocks && next_block < 15; b++) used |= 1u << next_block++;
    }
    std::memset(&r, 0, sizeof r);
    r.path = d.loaded ? d.path.c_str() : nullptr;
    r.loaded = d.loaded;
    r.formatted = d.loaded && !d.damaged;
    r.structure_valid = d.structure_valid;
    r.writable = d.writable;
    r.dirty = d.dirty;
    r.free_blocks = s->hostile ? 1 << 30 : 15 - next_block;
    r.used_blocks = used;
    r.generation = d.generation;
    r.save_count = count;
    r.saves = infos.data();
    return &r;
}

// The unterminated mode fills every byte of the buffer, so a caller that looks for a terminator
// without using the size would read past the end.
int32_t fail(TestCardService* s, const char* text, char* err, int32_t size) {
    if (s->fail_next_unterminated) {
        std::memset(err, 'E', size);
        s->fail_next_unterminated = false;
        return 0;
    }
    std::strncpy(err, text, size - 1);
    return 0;
}

int32_t svc_execute(void* h, const CardRequest* rq, char* err, int32_t size) {
    auto* s = static_cast<TestCardService*>(h);
    // The request is logged before anything can refuse it, with its own copy of the path, since
    // the caller's pointer may not outlive the call.
    s->sent.push_back({*rq, rq->path ? rq->path : ""});
    if (!s->fail_next.empty() || s->fail_next_unterminated) {
        std::string text = s->fail_next;
        s->fail_next.clear();
        return fail(s, text.c_str(), err, size);
    }
    if (rq->slot < 0 || rq->slot > 1) return fail(s, "Bad slot", err, size);
    TestCardDraft& d = s->drafts[rq->slot];
    std::string path = rq->path ? rq->path : "";
    // Changes to a draft raise its generation, so a request built from an older record no longer
    // matches. Without this check an entry index could point at a different save.
    auto stale = [&](const TestCardDraft& x) { return x.generation != rq->generation; };
    switch (rq->op) {
    case CARD_OP_OPEN:
    case CARD_OP_DISCARD: {
        // Discard is an open of the draft's own path, which drops unsaved changes. If the file is
        // missing, the draft stays as it was.
        std::string from = rq->op == CARD_OP_OPEN ? path : d.path;
        auto it = s->files.find(from);
        if (it == s->files.end()) return fail(s, "Cannot open card file", err, size);
        d.loaded = true;
        d.path = from;
        d.saves = it->second;
        d.dirty = false;
        d.generation++;
        return 1;
    }
    case CARD_OP_COPY: {
        if (rq->target_slot < 0 || rq->target_slot > 1) return fail(s, "Bad target", err, size);
        TestCardDraft& t = s->drafts[rq->target_slot];
        // Only the source's generation is compared; the target merely has to be loaded.
        if (stale(d)) return fail(s, "Stale draft", err, size);
        if (rq->entry < 0 || rq->entry >= static_cast<int64_t>(d.saves.size()) || !t.loaded)
            return fail(s, "Nothing to copy", err, size);
        t.saves.push_back(d.saves[rq->entry]);
        t.dirty = true;
        t.generation++;
        return 1;
    }
    case CARD_OP_DELETE:
        if (stale(d)) return fail(s, "Stale draft", err, size);
        if (rq->entry < 0 || rq->entry >= static_cast<int64_t>(d.saves.size()))
            return fail(s, "No such save", err, size);
        d.saves.erase(d.saves.begin() + rq->entry);
        d.dirty = true;
        d.generation++;
        return 1;
    case CARD_OP_IMPORT:
        d.saves.push_back({path, 1, 1});
        d.dirty = true;
        d.generation++;
        return 1;
    case CARD_OP_EXPORT:
        if (stale(d)) return fail(s, "Stale draft", err, size);
        return 1;
    case CARD_OP_SAVE:
    case CARD_OP_SAVE_AS: {
        std::string to = rq->op == CARD_OP_SAVE ? d.path : path;
        if (rq->op == CARD_OP_SAVE_AS && s->files.count(to)) return fail(s, "Target exists", err, size);
        // A read-only card refuses saving in place but may still be saved under a new path, which
        // the draft then follows.
        if (!d.writable && rq->op == CARD_OP_SAVE) return fail(s, "Card is read-only", err, size);
        s->files[to] = d.saves;
        d.path = to;
        d.dirty = false;
        d.generation++;
        return 1;
    }
    case CARD_OP_BACKUP_PRIMARY:
    case CARD_OP_BACKUP_SECONDARY: s->backup[rq->op - CARD_OP_BACKUP_PRIMARY] = path; return 1;
    default: return fail(s, "Unknown operation", err, size);
    }
}

const char* svc_backup_folder(void* h, int32_t which) {
    auto* s = static_cast<TestCardService*>(h);
    if (which < 0 || which > 1 || s->backup[which].empty()) return nullptr;
    return s->backup[which].c_str();
}

}  // namespace

TestCardService::TestCardService() {
    ops = CardServiceOps{1, svc_create, svc_destroy, svc_get_record, svc_execute, svc_backup_folder};
    g_service = this;
}

TestCardService::~TestCardService() {
    // A newer service may have taken the pointer over, and it must keep it.
    if (g_service == this) g_service = nullptr;
}
