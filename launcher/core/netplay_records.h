// The records a netplay service fills for the launcher (lobbies, members, chat
// lines, players online, automatch queues and offers, the lobby mod plan) and
// the lobby room's per-frame snapshot. Widths are fixed: a host built against
// them fills them in place.
#pragma once
#include <cstddef>
#include <cstdint>

struct NetplayLobbyInfo {
    char id[40];  // "lan:" prefix for LAN / Direct IP lobbies
    char name[160];
    int32_t players;
    int32_t max_players;
    int32_t locked;
    int32_t latency_ms;  // < 0 unknown
    int32_t kind;        // 1 linked consoles
    char country[4];
    int32_t spectators_allowed;
    int32_t spectator_seats;
    int32_t spectators;
    int32_t latency_estimated;
};
static_assert(sizeof(NetplayLobbyInfo) == 240, "lobby record width");
static_assert(offsetof(NetplayLobbyInfo, max_players) == 204, "lobby player limit");
static_assert(offsetof(NetplayLobbyInfo, locked) == 208, "lobby password flag");

struct NetplayMemberInfo {
    int32_t seat;
    char name[64];
    char account_id[40];
    int32_t ready;
    int32_t is_host;
    int32_t latency_ms;
    int32_t is_you;
    int32_t bios_known;
    int32_t has_scph_dump;
    int32_t bios_open;
    int32_t spectator;
    int32_t card_capable;
    int32_t card_present;
    int32_t card_offered;
    char country[4];
    int32_t mods_known;
    int32_t missing_mods;
    int32_t missing_files;
    char needed_files[256];  // "package/feature" tokens separated by ';'
};
static_assert(sizeof(NetplayMemberInfo) == 424, "member record width");
static_assert(offsetof(NetplayMemberInfo, needed_files) == 168, "member mod file list");

struct NetplayChatEntry {
    char name[64];
    char message_id[40];
    char account_id[40];
    char text[256];
    int32_t from_self;
    int32_t system;
    int32_t serial;
};
static_assert(sizeof(NetplayChatEntry) == 412, "chat record width");

struct NetplayOnlinePlayer {
    char name[64];
    char account_id[40];
    char country[4];
    char lobby_name[64];
    int32_t in_lobby;
    int32_t hosting;
    int32_t is_you;
};
static_assert(sizeof(NetplayOnlinePlayer) == 184, "online player record width");

struct NetplayQueueInfo {
    char id[48];
    char label[64];
    char description[128];
    char release[48];
    int32_t reserved;
};
static_assert(offsetof(NetplayQueueInfo, reserved) == 288 && sizeof(NetplayQueueInfo) == 292, "queue record");

struct NetplayMatchOffer {
    char opponent[64];
    char handle[64];
    char country[4];
    char queue[64];
    int32_t latency_ms;  // < 0 unknown
    int32_t seconds_left;
};
static_assert(offsetof(NetplayMatchOffer, seconds_left) == 200 && sizeof(NetplayMatchOffer) == 204, "offer record");

// One entry of the lobby's mod plan: a package and the comma-separated
// features of it the lobby uses.
struct NetplayModPlanEntry {
    char package_id[96];
    char features[416];
};
static_assert(sizeof(NetplayModPlanEntry) == 512, "mod plan record width");

// The room as the service reports it for one frame; copied records only.
struct LobbyView {
    NetplayMemberInfo seats[8];
    uint8_t seat_taken[8];
    NetplayMemberInfo spectators[4];
    uint8_t spectator_taken[4];
    int32_t seat_count;       // 2..8
    int32_t spectator_seats;  // 0..4
    int32_t spectator_base;
    int32_t seated;
    int32_t not_ready_count;
    char not_ready_names[160];
    int32_t needs_files_count;
    char needs_files_text[256];
    int32_t missing_files_count;
    char missing_files_text[160];
    uint8_t content_missing;
    uint8_t is_host;
    uint8_t psx_link;
};

// One seat table of the room: a run of seats drawn as one table.
struct LobbySeatTable {
    const NetplayMemberInfo* members;
    const uint8_t* taken;
    int32_t rows;
    int32_t first_seat;
    uint8_t spectator;
    const char* prefix;  // "P" or "S"
};
