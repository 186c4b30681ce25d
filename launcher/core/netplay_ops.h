// The operations between the launcher's netplay screens and a host's netplay
// service: presence, bounded copies of the service's texts and records, the
// display name, connecting, joining and hosting, error codes as texts, match
// start and hand-over, local addresses, the block list and the network
// settings file. Everything returns at once without a service.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/bounded.h"
#include "launcher/api/mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/netplay_records.h"
#include "launcher/core/netplay_service.h"

// The service when the model enables netplay and carries one, else null.
NetplayServiceOps* netplay_service(const LauncherModel* m);

// Copies text into a buffer, cut at a UTF-8 character boundary (null reads as "").
inline void netplay_copy_text(char* dst, size_t size, const char* src) { cyc_copy_text(dst, size, src, true); }
// Zeroes memory the compiler may not drop (secrets).
void netplay_wipe(void* p, size_t n);
// The join and host passwords, wiped; every path that is done with one calls it.
void netplay_wipe_secrets(LauncherModel* m);

// Service records, zeroed before the call and terminated after it; false when
// the operation is absent or answers 0.
bool netplay_fetch_lobby(const NetplayServiceOps* s, int32_t index, NetplayLobbyInfo* out);
bool netplay_fetch_member(const NetplayServiceOps* s, int32_t index, NetplayMemberInfo* out);
bool netplay_fetch_online(const NetplayServiceOps* s, int32_t index, NetplayOnlinePlayer* out);
bool netplay_fetch_queue(const NetplayServiceOps* s, int32_t index, NetplayQueueInfo* out);
bool netplay_fetch_offer(const NetplayServiceOps* s, NetplayMatchOffer* out);
typedef int32_t (*NetplayChatGetFn)(void* ctx, int32_t index, NetplayChatEntry* out, int32_t reserved);
bool netplay_fetch_chat(NetplayChatGetFn get, void* ctx, int32_t index, NetplayChatEntry* out);
// A text the service returned (may be null), copied with bounds.
void netplay_service_text(const char* text, char* out, size_t size);

const char* online_display_name(LauncherModel* m);
void open_player_name_editor(LauncherModel* m);
void netplay_connect_and_refresh(LauncherModel* m);
void join_automatch_queue(LauncherModel* m, const char* queue_id);
// The text of a lobby error code, and where it goes.
enum NetplayErrorTarget : int32_t { NETPLAY_ERROR_STATUS = 0, NETPLAY_ERROR_NAME = 1, NETPLAY_ERROR_LOBBY_NAME = 2 };
const char* netplay_error_code_text(const char* code, const char* last_error, int32_t wording, char* buf, size_t size,
                                    int32_t* target);
void netplay_lobby_error_text(LauncherModel* m, const NetplayServiceOps* s);
// The commit of the player's mods every match makes before it starts (false:
// the match does not start). The launcher's screens install theirs when the
// launcher starts; with none installed there is nothing to commit.
void netplay_install_commit_mods(bool (*commit)(LauncherModel* m));
void start_netplay_match(LauncherModel* m);

struct NetplayLocalAddress {
    char address[64];
    char label[64];
};
extern NetplayLocalAddress netplay_local_addresses[8];
extern int32_t netplay_local_address_count;
void refresh_local_addresses(LauncherModel* m);
void send_block_list_if_changed(LauncherModel* m);
void netplay_block_list_forget_for_tests();

// "saves/netplay/network settings" under this folder (the executable's; "." until set).
void netplay_set_settings_folder(const char* folder);
// Whether a folder was given (the browser gives the executable's when none was).
bool netplay_settings_folder_chosen();
std::string netplay_settings_path();
void read_network_settings(LauncherModel* m);
// 0 written; -1 a value holds CR or LF (nothing written) or the file could not be replaced.
int32_t write_network_settings(LauncherModel* m);

// Match settings at start from the largest round trip to another member.
int32_t netplay_auto_input_delay(int32_t rtt_ms, bool rollback);
int32_t netplay_auto_prediction(int32_t input_delay);
// A port typed by the user: decimal digits only, 1..65535.
bool netplay_port_text_valid(const char* text);

// Joining.
enum NetplayJoinFrom : int32_t { NETPLAY_JOIN_ROW = 0, NETPLAY_JOIN_PASSWORD = 1, NETPLAY_JOIN_DIRECT = 2 };
const char* netplay_join_answer_text(int32_t answer, int32_t from);
void join_selected_lobby(LauncherModel* m);
// "Join" of "Join Lobby" and of "Join Direct": true when the dialog may close.
bool netplay_join_with_password(LauncherModel* m);
bool netplay_join_direct(LauncherModel* m);

// Hosting: the "Host Lobby" dialog's state.
struct NetplayHostDialog {
    uint8_t open;
    uint8_t lan;
    uint8_t kind;  // 1 linked consoles
    int32_t players;
    char password[64];
    char error[160];
    char lobby_name_error[128];
    int32_t option_a;
    int32_t option_c;
};
extern NetplayHostDialog netplay_host;
void open_host_lobby(LauncherModel* m);
bool netplay_host_create_enabled(const LauncherModel* m);
// "Create Lobby": true when the dialog may close.
bool netplay_host_create(LauncherModel* m);
void netplay_host_cancel(LauncherModel* m);

// The lobby room.
void build_lobby_view(LauncherModel* m, const NetplayServiceOps* s, LobbyView* out);
std::string mod_resource_names(LauncherModel* m, const char* list);
std::vector<ZindelLauncherCModResource> collect_missing_mod_files(LauncherModel* m, const NetplayServiceOps* s);
// Why the host's PLAY is disabled, or null.
const char* netplay_lobby_play_block(const LobbyView& v);
void netplay_lobby_start(LauncherModel* m);
void netplay_leave_lobby(LauncherModel* m);
bool netplay_in_lobby(LauncherModel* m);
// A seat row dropped on another: moves, seat requests and swaps.
void lobby_drop_member(LauncherModel* m, const NetplayServiceOps* s, const LobbySeatTable* tables, int32_t count,
                       int32_t source_seat, const LobbySeatTable* target, int32_t index, bool is_host);

// "Player Name" Save: true when the dialog may close.
bool netplay_save_player_name(LauncherModel* m);
