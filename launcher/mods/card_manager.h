// The memory card manager's state and actions: two drafts, the queued card-file
// selection, the action held back by unsaved changes, and the confirmations
// the dialogs ask for. Drawing lives with the launcher's screens.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "launcher/mods/card_service.h"

struct LauncherModel;

struct CardSelectionRequest {
    bool pending = false;
    int32_t kind = 0;  // 0 open a card, 1 save a draft as, 2 import a save, 3 export a save
    std::filesystem::path path;
    std::function<void(const std::filesystem::path&)> completion;
};

struct CardContinuation {
    int32_t kind = 0;  // 0 none, 1 open, 2 reread, 3 close the manager, 4 close the launcher
    int32_t slot = 0;
    std::filesystem::path path;
    std::function<void()> then;
    bool popup_open = false;
};

struct CardSaveConfirmation {
    bool requested = false;
    bool popup_open = false;
    int32_t slot = 0;
    uint64_t generation = 0;
    std::filesystem::path target;
};

struct CardDeleteConfirmation {
    bool requested = false;
    bool popup_open = false;
    int32_t slot = 0;
    int64_t entry = 0;
    uint64_t generation = 0;
    std::string file_name;
    std::string title;
};

struct card_manager_ui {
    CardPane* panes;  // the service state's two panes
    std::string status;
    bool manager_open = false;
    bool details_open = false;
    int32_t details_pane = 0;
    bool quit_when_resolved = false;
    CardSelectionRequest selection;
    CardContinuation continuation;
    CardSaveConfirmation save_confirmation;
    CardDeleteConfirmation delete_confirmation;

    void request_open(int slot, std::function<void()> then);
    void request_save(int slot, bool as);
    void request_import(int slot);
    void request_export(int slot);
    void copy_selected(LauncherModel* model, int slot);
    // Reads the pane's card file again, asking first when its draft is dirty.
    void request_refresh(int slot);
    // Asks to delete the pane's selected save (nothing without a selection).
    void request_delete(int slot);

    // The dialogs' decisions (their buttons call these).
    void confirm_save();
    void confirm_delete();
    void keep_editing();
    void discard_and_continue();
    void save_and_continue();
    void save_as_and_continue();
};

card_manager_ui& card_manager();

void card_manager_reset();
void card_manager_resume_pending();
void card_manager_begin_selection(int32_t kind, const std::filesystem::path& suggested,
                                  std::function<void(const std::filesystem::path&)> completion);
bool card_manager_save_card(int32_t slot, const std::filesystem::path& target);

// Opens the service from the model's table and the two configured card images
// into the panes; false (manager closed, reason in `status`) without a usable
// service or when the service cannot be opened.
bool card_manager_open(LauncherModel* model, const char* card0, const char* card1);

// Frame-loop hooks. Before the window closes: true when the close must wait for
// unsaved drafts (the manager then asks). After the manager is drawn: answers a
// queued selection, since this platform offers no card-file dialog.
bool card_manager_hold_close();
void card_manager_serve_selection();

// A save dragged from a pane: which draft, which save, and the draft's
// generation when the drag began.
struct CardSavePayload {
    int32_t source_slot;
    uint8_t pad_[4];
    int64_t entry;
    uint64_t generation;
};
static_assert(sizeof(CardSavePayload) == 24, "the drag payload's size is how a drop recognises it");
static_assert(offsetof(CardSavePayload, entry) == 8);
static_assert(offsetof(CardSavePayload, generation) == 16);
constexpr const char kCardSavePayloadType[] = "PS1_CARD_SAVE";

// A save dropped onto pane `target_slot`: copies it there through the service
// with the payload's generation, so a drag begun before the source draft
// changed is refused by the service. Nothing happens for a pane that cannot
// be edited, a payload of another size or one naming no pane. True when the
// copy was asked for; its outcome is the status line.
bool card_manager_drop_save(int32_t target_slot, const void* data, size_t size);

// The icon frame shown at `seconds`: two frames alternate every 0.32 s, any
// other count steps every 0.22 s; -1 without frames.
int card_icon_frame(size_t frame_count, double seconds);

// The text cut at a UTF-8 character boundary so that it and "..." fit `width`
// as measured by `measure`; the text itself when it fits.
std::string ellipsize_right(const std::string& text, float width,
                            const std::function<float(const std::string&)>& measure);

// A file name for exporting a save: the last safe component of the save's
// directory name, "save" when nothing safe is left, with ".mcs" appended.
std::string card_export_file_name(const std::string& file_name);
