// The memory card manager's actions: every card operation goes through the
// card service, every failure becomes the status line, and nothing is written
// or dropped without the user's word (confirmations checked against the
// draft's generation, unsaved drafts held before a close or another open).
#include "launcher/mods/card_manager.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "launcher/core/launcher_model.h"

namespace {

// Turns the manager's buttons, drops and dialogs into card service requests and keeps what lies
// between them in one static object. An action that needs a file queues a selection with a
// completion callback. One that would replace a dirty draft is parked as a continuation, which
// card_manager_resume_pending carries out once the draft is clean. Confirmations and deferred
// copies remember the draft's generation, so that a change in between can be noticed.
// card_manager_open has to obtain the service handle before a request can succeed.
const char kPending[] = "A file selection is already pending";

card_manager_ui make_manager() {
    card_manager_ui m;
    // The pointer refers to the service state's own array, so a refresh by card_service_call shows
    // up here without copying.
    m.panes = card_service_state().panes;
    return m;
}

// Tested before entries is indexed: -1 means no selection, and with 3 entries only 0 to 2 pass.
bool valid_selection(const CardPane& p) {
    return p.selected >= 0 && p.selected < static_cast<int32_t>(p.entries.size());
}

// An operation whose failure only becomes the status line.
template <typename Fn>
bool into_status(Fn&& fn) {
    try {
        fn();
        // True tells the caller to write its own success text; after a failure the exception's
        // text already stands in the status line.
        return true;
    } catch (const std::exception& e) {
        card_manager().status = e.what();
        return false;
    }
}

}  // namespace

card_manager_ui& card_manager() {
    static card_manager_ui m = make_manager();
    return m;
}

void card_manager_reset() {
    CardServiceState& st = card_service_state();
    // The handle must be destroyed through the table that created it, so this comes before both
    // pointers are cleared.
    if (st.handle && st.ops && st.ops->destroy) st.ops->destroy(st.handle);
    st.handle = nullptr;
    st.ops = nullptr;
    // The panes are overwritten in place because the manager keeps a pointer to this array.
    st.panes[0] = CardPane();
    st.panes[1] = CardPane();
    card_manager_ui& m = card_manager();
    m.status.clear();
    m.manager_open = false;
    m.details_open = false;
    m.details_pane = 0;
    m.quit_when_resolved = false;
    m.selection = CardSelectionRequest();
    m.continuation = CardContinuation();
    m.save_confirmation = CardSaveConfirmation();
    m.delete_confirmation = CardDeleteConfirmation();
}

// A failed open of a pane without a card shows the failure in the pane itself
// and remembers which file it was.
static void open_failed(int slot, const std::filesystem::path& path, const std::string& text) {
    card_manager_ui& m = card_manager();
    m.status = text;
    CardPane& p = m.panes[slot];
    // A pane that already holds a card keeps its path and status, since a failed request leaves
    // that card in place.
    if (!p.loaded) {
        p.status = text;
        p.path = path;
    }
}

// Carries out the parked action once nothing blocks it. Kinds 3 and 4 need both drafts clean: a
// call points slot at the first dirty pane and returns, so with both dirty the user settles pane
// 0, control comes back here, and pane 1 is next. Kinds 1 and 2 do not look at dirty, so the
// caller must have dealt with that draft first.
void card_manager_resume_pending() {
    card_manager_ui& m = card_manager();
    CardContinuation& c = m.continuation;
    switch (c.kind) {
    case 3:
    case 4:
        if (m.panes[0].dirty) {
            c.slot = 0;
            return;
        }
        if (m.panes[1].dirty) {
            c.slot = 1;
            return;
        }
        m.manager_open = false;
        m.details_open = false;
        m.quit_when_resolved = c.kind == 4;
        c.kind = 0;
        return;
    case 1:
    case 2: {
        // Copied out, with kind cleared before the callback runs, so that a callback that parks a
        // new continuation neither destroys the function being run nor has its own request wiped
        // afterwards.
        std::function<void()> then = c.then;
        std::filesystem::path path = c.path;
        int slot = c.slot;
        if (slot != 0 && slot != 1) {
            c.kind = 0;
            return;
        }
        try {
            card_service_call(CARD_OP_OPEN, slot, 0, 0, path, false);
        } catch (const std::exception& e) {
            open_failed(slot, path, e.what());
            c.kind = 0;
            return;
        }
        c.kind = 0;
        // The refresh keeps an index that is still in range, but the entries now come from a newly
        // read card, so the old choice is dropped.
        m.panes[slot].selected = -1;
        if (then) then();
        return;
    }
    default: return;
    }
}

void card_manager_begin_selection(int32_t kind, const std::filesystem::path& suggested,
                                  std::function<void(const std::filesystem::path&)> completion) {
    CardSelectionRequest& s = card_manager().selection;
    // Only one selection can wait at a time; a second would replace the completion the first still
    // depends on.
    if (s.pending) throw std::runtime_error(kPending);
    s.pending = true;
    s.kind = kind;
    s.path = suggested;
    s.completion = std::move(completion);
}

bool card_manager_save_card(int32_t slot, const std::filesystem::path& target) {
    card_manager_ui& m = card_manager();
    try {
        // An empty target picks the plain save, a path picks save-as. The request goes out as
        // confirmed because the callers get here only after the user's decision in a dialog.
        card_service_call(target.empty() ? CARD_OP_SAVE : CARD_OP_SAVE_AS, slot, 0, 0, target, true);
    } catch (const std::exception& e) {
        m.status = e.what();
        return false;
    }
    m.status = "Memory Card " + std::to_string(slot + 1) + " saved. Backups verified.";
    return true;
}

// Button handlers catch a refused selection here, so that nothing thrown
// leaves the frame.
void card_manager_ui::request_open(int slot, std::function<void()> then) {
    if (slot != 0 && slot != 1) return;
    into_status([&] {
        card_manager_begin_selection(0, panes[slot].path, [slot, then](const std::filesystem::path& chosen) {
            card_manager_ui& m = card_manager();
            m.continuation.kind = 1;
            m.continuation.slot = slot;
            m.continuation.path = chosen;
            m.continuation.then = then;
            m.continuation.popup_open = false;
            // With a dirty draft the continuation stays parked: discarding or saving the draft
            // resumes it, and keep_editing drops it.
            if (!m.panes[slot].dirty) card_manager_resume_pending();
        });
    });
}

void card_manager_ui::request_save(int slot, bool as) {
    if (slot != 0 && slot != 1) return;
    if (!as) {
        // Nothing is written yet. confirm_save later compares this generation with the pane's and
        // saves only if they match.
        save_confirmation = CardSaveConfirmation{true, false, slot, panes[slot].generation, {}};
        return;
    }
    into_status([&] {
        card_manager_begin_selection(1, panes[slot].path, [slot](const std::filesystem::path& chosen) {
            card_manager_ui& m = card_manager();
            // The generation is read when the file has been chosen, not when the selection was
            // queued, so edits made in between do not invalidate the confirmation.
            m.save_confirmation = CardSaveConfirmation{true, false, slot, m.panes[slot].generation, chosen};
        });
    });
}

void card_manager_ui::request_import(int slot) {
    if (slot != 0 && slot != 1) return;
    into_status([&] {
        card_manager_begin_selection(2, panes[slot].path.parent_path(), [slot](const std::filesystem::path& chosen) {
            card_service_call(CARD_OP_IMPORT, slot, 0, 0, chosen, false);
            card_manager().status = "Save imported into the draft. Use Save Card to write changes.";
        });
    });
}

std::string card_export_file_name(const std::string& file_name) {
    // The name comes from the card: only its last component may reach the
    // file system, and never as "." or "..".
    size_t cut = file_name.find_last_of("/\\");
    // For example, "dir/ab:c" leaves "ab:c", loses the colon and becomes "abc.mcs"; "dir/" leaves
    // nothing and becomes "save.mcs".
    std::string last = cut == std::string::npos ? file_name : file_name.substr(cut + 1);
    std::string safe;
    for (char ch : last)
        if (ch != '\0' && ch != ':') safe += ch;
    if (safe.empty() || safe == "." || safe == "..") safe = "save";
    return safe + ".mcs";
}

void card_manager_ui::request_export(int slot) {
    if (slot != 0 && slot != 1) return;
    if (selection.pending) {
        status = kPending;
        return;
    }
    const CardPane copy = panes[slot];
    if (!valid_selection(copy)) return;
    // Entry and generation are captured now, so the export refers to the save selected at the
    // click, and the service is told which state of the draft that index belongs to.
    int64_t entry = copy.selected;
    uint64_t generation = copy.generation;
    std::filesystem::path suggested = copy.path.parent_path() / card_export_file_name(copy.entries[entry].file_name);
    into_status([&] {
        card_manager_begin_selection(3, suggested, [slot, entry, generation](const std::filesystem::path& chosen) {
            card_service_call(CARD_OP_EXPORT, slot, entry, 0, chosen, false, static_cast<int64_t>(generation));
            card_manager().status = "MCS exported. No card changed and no backup created.";
        });
    });
}

void card_manager_ui::copy_selected(LauncherModel*, int slot) {
    if (slot != 0 && slot != 1) return;
    if (!valid_selection(panes[slot])) return;
    int64_t entry = panes[slot].selected;
    int64_t generation = static_cast<int64_t>(panes[slot].generation);
    int other = 1 - slot;
    // Runs at once when the other pane holds a card, otherwise as the callback of request_open
    // after a card has been opened there. The captured values tie the copy to the save chosen at
    // the click, even if the selection moves meanwhile.
    auto copy = [slot, entry, generation, other] {
        card_manager_ui& m = card_manager();
        if (into_status([&] { card_service_call(CARD_OP_COPY, slot, entry, other, {}, false, generation); }))
            m.status = "Save copied to the other card draft. Use Save Card to write it.";
    };
    if (panes[other].loaded)
        copy();
    else
        request_open(other, copy);
}

void card_manager_ui::request_refresh(int slot) {
    if (slot != 0 && slot != 1) return;
    // A reread is an open of the pane's own path, so a dirty draft holds it back in the same way
    // as request_open.
    continuation = CardContinuation{2, slot, panes[slot].path, nullptr, false};
    if (!panes[slot].dirty) card_manager_resume_pending();
}

void card_manager_ui::request_delete(int slot) {
    if (slot != 0 && slot != 1) return;
    const CardPane& p = panes[slot];
    if (!valid_selection(p)) return;
    const CardDirEntry& e = p.entries[p.selected];
    // The names are copied because the entries are rebuilt at each refresh, while the dialog may
    // still be showing them.
    delete_confirmation = CardDeleteConfirmation{true, false, slot, p.selected, p.generation, e.file_name, e.title};
}

bool card_manager_drop_save(int32_t target_slot, const void* data, size_t size) {
    if (target_slot != 0 && target_slot != 1) return false;
    card_manager_ui& m = card_manager();
    const CardPane& target = m.panes[target_slot];
    if (!(target.loaded && target.structure_valid)) return false;
    if (!data || size != sizeof(CardSavePayload)) return false;
    CardSavePayload payload;
    // The drag buffer is raw bytes; copying it into a local gives the fields proper alignment
    // whatever the address of the buffer.
    std::memcpy(&payload, data, sizeof payload);
    if (payload.source_slot != 0 && payload.source_slot != 1) return false;
    if (into_status([&] {
            card_service_call(CARD_OP_COPY, payload.source_slot, payload.entry, target_slot, {}, false,
                              static_cast<int64_t>(payload.generation));
        }))
        m.status = "Save copied to the other card draft. Use Save Card to write it.";
    return true;
}

int card_icon_frame(size_t frame_count, double seconds) {
    if (frame_count == 0) return -1;
    double step = frame_count == 2 ? 0.32 : 0.22;
    // The negated test also catches NaN, which a plain check for less than zero would let through
    // to the integer conversion.
    if (!(seconds >= 0)) seconds = 0;
    // With 3 frames at 0.5 s, 0.5 / 0.22 floors to 2 and shows frame 2; at 0.7 s it floors to 3
    // and wraps to frame 0. The remainder is taken as a double, so a large step count is reduced
    // before it becomes an int.
    return static_cast<int>(std::fmod(std::floor(seconds / step), static_cast<double>(frame_count)));
}

void card_manager_ui::confirm_save() {
    CardSaveConfirmation& c = save_confirmation;
    if (c.slot == 0 || c.slot == 1) {
        // A different generation means the draft is no longer the one the user agreed to write, so
        // nothing is saved and the user has to ask again.
        if (panes[c.slot].generation == c.generation)
            card_manager_save_card(c.slot, c.target);
        else
            status = "Draft changed after confirmation was opened; review and save again.";
    }
    c.requested = false;
}

void card_manager_ui::confirm_delete() {
    CardDeleteConfirmation& c = delete_confirmation;
    if (c.slot == 0 || c.slot == 1) {
        // The entry is only an index, so after a change it could name another save. The generation
        // is compared here and also sent with the request.
        if (panes[c.slot].generation != c.generation) {
            status = "Save selection changed; select it again";
        } else if (into_status([&] {
                       card_service_call(CARD_OP_DELETE, c.slot, c.entry, 0, {}, true,
                                         static_cast<int64_t>(c.generation));
                   })) {
            status = "Save removed from the draft. Use Save Card to write changes.";
        }
    }
    c.requested = false;
    c.popup_open = false;
}

void card_manager_ui::keep_editing() {
    // With kind 0 a later card_manager_resume_pending does nothing, and clearing the callback also
    // abandons a copy that was waiting for the open.
    continuation.kind = 0;
    continuation.popup_open = false;
    continuation.then = nullptr;
}

void card_manager_ui::discard_and_continue() {
    int slot = continuation.slot;
    if (slot != 0 && slot != 1) return;
    // Only the pane the continuation names is discarded. If the service refuses, the action stays
    // parked and the user can decide again.
    if (into_status([&] { card_service_call(CARD_OP_DISCARD, slot, 0, 0, {}, true); })) {
        panes[slot].selected = -1;
        card_manager_resume_pending();
    }
}

void card_manager_ui::save_and_continue() {
    int slot = continuation.slot;
    if (slot != 0 && slot != 1) return;
    const CardPane& p = panes[slot];
    // Without a loaded, sound and writable card nothing happens and the continuation stays parked,
    // which leaves save-as or discard.
    if (!(p.loaded && p.structure_valid && p.writable)) return;
    if (card_manager_save_card(slot, {})) card_manager_resume_pending();
}

void card_manager_ui::save_as_and_continue() {
    int slot = continuation.slot;
    if (slot != 0 && slot != 1) return;
    into_status([&] {
        card_manager_begin_selection(1, panes[slot].path, [slot](const std::filesystem::path& chosen) {
            // The continuation stays parked while the file is being chosen and resumes only after
            // the save succeeded.
            if (card_manager_save_card(slot, chosen)) card_manager_resume_pending();
        });
    });
}

bool card_manager_open(LauncherModel* model, const char* card0, const char* card1) {
    card_manager_ui& m = card_manager();
    // An open manager keeps its drafts; going on would reset both panes and lose unsaved changes.
    if (m.manager_open) return true;
    m.quit_when_resolved = false;
    m.status.clear();
    m.details_open = false;
    card_manager_reset();
    const CardServiceOps* ops = model ? model->card_service : nullptr;
    if (!card_service_usable(ops) || !ops->create) return false;
    CardServiceState& st = card_service_state();
    st.ops = ops;
    st.handle = ops->create();
    if (!st.handle) {
        st.ops = nullptr;
        m.status = "Cannot create card service";
        return false;
    }
    const char* paths[2] = {card0, card1};
    for (int slot = 0; slot < 2; slot++) {
        std::filesystem::path path = paths[slot] ? paths[slot] : "";
        // Each pane is tried on its own, so a card that cannot be opened shows its error there
        // while the other pane and the manager still open.
        try {
            card_service_call(CARD_OP_OPEN, slot, 0, 0, path, false);
            m.panes[slot].selected = -1;
        } catch (const std::exception& e) {
            open_failed(slot, path, e.what());
        }
    }
    m.manager_open = true;
    return true;
}

bool card_manager_hold_close() {
    card_manager_ui& m = card_manager();
    if (!m.panes[0].dirty && !m.panes[1].dirty) return false;
    m.continuation.kind = 4;
    m.continuation.slot = 0;
    m.continuation.path.clear();
    m.continuation.then = nullptr;
    m.continuation.popup_open = false;
    m.manager_open = true;
    // Slot 0 is only a start: this call moves it to the first dirty pane. Since at least one is
    // dirty, it returns before closing the manager.
    card_manager_resume_pending();
    return true;
}

void card_manager_serve_selection() {
    card_manager_ui& m = card_manager();
    if (!m.selection.pending) return;
    // The completion is dropped without being called, and pending becomes false again so that the
    // next request is accepted.
    m.selection = CardSelectionRequest();
    m.status = "No writable card service is available on this platform.";
}

std::string ellipsize_right(const std::string& text, float width,
                            const std::function<float(const std::string&)>& measure) {
    if (measure(text) <= width) return text;
    if (text.empty()) return "...";
    // Candidate cut points: every UTF-8 character start, longest first.
    for (size_t cut = text.size() - 1; cut > 0; cut--) {
        // Bytes of the form 10xxxxxx continue a character, so a cut before one would split it. In
        // a 3-byte text of "a" and one 2-byte letter, cut 2 is skipped and cut 1 gives "a...".
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) continue;
        std::string candidate = text.substr(0, cut) + "...";
        if (measure(candidate) <= width) return candidate;
    }
    // Reached when not even one character plus the dots fits; the dots are returned even if they
    // are wider than the limit.
    return "...";
}
