// The memory-card service a host may supply: its function table, the request
// and record layouts shared with the host, the launcher's copy of a draft
// (CardPane) and card_service_call, the one path for every card operation.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct CardRequest {
    int32_t op;
    int32_t slot;
    int32_t target_slot;
    int32_t confirmed;
    int64_t entry;
    uint64_t generation;
    const char* path;
};
static_assert(sizeof(CardRequest) == 40, "CardRequest is part of the host interface");
static_assert(offsetof(CardRequest, entry) == 16);
static_assert(offsetof(CardRequest, generation) == 24);
static_assert(offsetof(CardRequest, path) == 32);

struct CardSaveInfo {
    const char* file_name;
    const char* title;
    const char* region;
    const char* game_id;
    const char* raw_title;
    uint64_t size;
    uint32_t block_count;
    uint32_t icon_frame_count;
    uint32_t icon[3][256];
};
static_assert(sizeof(CardSaveInfo) == 3128, "CardSaveInfo stride is part of the host interface");
static_assert(offsetof(CardSaveInfo, size) == 40);
static_assert(offsetof(CardSaveInfo, block_count) == 48);
static_assert(offsetof(CardSaveInfo, icon) == 56);

struct CardRecord {
    const char* path;
    const char* error;
    const char* notice;
    int32_t loaded;
    int32_t formatted;
    int32_t structure_valid;
    int32_t writable;
    int32_t dirty;
    int32_t free_blocks;
    uint16_t used_blocks;
    uint8_t pad_[6];
    uint64_t generation;
    uint64_t save_count;
    const CardSaveInfo* saves;
};
static_assert(sizeof(CardRecord) == 80, "CardRecord is part of the host interface");
static_assert(offsetof(CardRecord, loaded) == 24);
static_assert(offsetof(CardRecord, used_blocks) == 48);
static_assert(offsetof(CardRecord, generation) == 56);
static_assert(offsetof(CardRecord, saves) == 72);

struct CardServiceOps {
    int32_t version;  // only 1 is understood
    void* (*create)();
    void (*destroy)(void* handle);
    const CardRecord* (*get_record)(void* handle, int32_t slot);
    int32_t (*execute)(void* handle, const CardRequest* request, char* error, int32_t error_size);
    const char* (*backup_folder)(void* handle, int32_t which);
};

enum CardOp : int32_t {
    CARD_OP_OPEN = 0,
    CARD_OP_DISCARD = 1,
    CARD_OP_COPY = 2,
    CARD_OP_DELETE = 3,
    CARD_OP_IMPORT = 4,
    CARD_OP_EXPORT = 5,
    CARD_OP_SAVE = 6,
    CARD_OP_SAVE_AS = 7,
    CARD_OP_BACKUP_PRIMARY = 8,
    CARD_OP_BACKUP_SECONDARY = 9,
};

// Limits of a card: what a record claims beyond them is clamped.
constexpr int kCardDataBlocks = 15;
constexpr int kCardIconFrames = 3;

struct CardDirEntry {
    std::string file_name;
    std::string title;
    std::string region;
    std::string game_id;
    std::string raw_title;
    uint64_t size = 0;
    std::vector<int32_t> blocks;
    std::vector<std::array<uint8_t, 1024>> icon_frames;
};

struct CardPane {
    std::filesystem::path path;
    bool read_only = false;
    std::vector<CardDirEntry> entries;
    std::vector<std::string> messages;
    std::vector<std::string> more_messages;
    bool used[15] = {};
    int32_t free_blocks = 0;
    bool formatted = false;
    bool structure_valid = false;
    std::string status;
    int32_t selected = -1;
    uint64_t generation = 0;
    bool loaded = false;
    bool dirty = false;
    bool writable = false;
};

// The service table and handle open while the manager is in use, and the two
// panes the service refreshes.
struct CardServiceState {
    const CardServiceOps* ops = nullptr;
    void* handle = nullptr;
    CardPane panes[2];
};

// The manager's own service state (one per launcher run).
CardServiceState& card_service_state();

// A table the launcher may use: present and of version 1.
bool card_service_usable(const CardServiceOps* ops);

// Copies one record into a pane, clamping what the record claims to a card's
// limits; keeps the selection only while it still names a save.
void card_pane_refresh(CardPane* pane, const CardRecord& record);

// Performs one request on `state` and refreshes both panes; throws
// std::runtime_error with the service's text on any failure (panes unchanged).
void card_service_call(CardServiceState& state, int32_t op, int32_t slot, int64_t entry, int32_t target_slot,
                       const std::filesystem::path& path, bool confirmed, int64_t generation = -1);
// The same on the manager's own state.
void card_service_call(int32_t op, int32_t slot, int64_t entry, int32_t target_slot, const std::filesystem::path& path,
                       bool confirmed, int64_t generation = -1);
