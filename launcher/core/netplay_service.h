/* A host game's netplay service as the launcher sees it: a table of function
 * pointers whose first member is the service's context, passed first to every
 * call. Any member may be null; callers test each before use. This game
 * supplies no service, so the table only ever arrives from a host's description. */
#pragma once

#include <stdint.h>

#include "launcher/core/launcher_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sets out the calling contract between the launcher and a host's netplay service and holds no
   code of its own. A call hands context back and gets its answer as an integer, as a text pointer,
   or in a record or buffer the caller provides; lists are read by taking a count and then fetching
   by index. The record types are only declared here, and those the launcher fetches are laid out
   in netplay_records.h. Both sides find a member by its position in the table, so inserting,
   removing or reordering one breaks a host built against the old order. */
struct NetplaySession;
struct NetplayLobbyInfo;
struct NetplayMemberInfo;
struct NetplayChatEntry;
struct NetplayOnlinePlayer;
struct NetplayQueueInfo;
struct NetplayMatchOffer;

/* "ok" results: 0 success, nonzero failure. "flag" results: nonzero true. */
typedef struct NetplayServiceOps {
    void* context;
    /* The table has no call to release a returned text, so the launcher must not free it. */
    const char* (*lobby_server_name)(void* ctx);
    void (*set_lobby_server)(void* ctx, const char* url);
    void (*connect)(void* ctx);
    int32_t (*is_connected)(void* ctx);
    void (*pump)(void* ctx);
    void (*set_display_name)(void* ctx, const char* name);
    const char* (*local_display_name)(void* ctx);
    void (*refresh_lobbies)(void* ctx);
    int32_t (*lobby_count)(void* ctx);
    /* A "flag" result, not an "ok" one: netplay_fetch_lobby takes 0 as no record. The service
       writes straight into the caller's 240-byte struct, so both sides must agree on its width. */
    int32_t (*get_lobby)(void* ctx, int32_t index, struct NetplayLobbyInfo* out, int32_t reserved);
    int32_t (*public_address)(void* ctx, char* buf, int32_t size);
    void (*leave_lobby)(void* ctx);
    int32_t (*in_lobby)(void* ctx);
    int32_t (*is_host)(void* ctx);
    int32_t (*member_count)(void* ctx);
    /* The index counts members, not seats. The seat is a field of the record, and that is the
       number move_member and kick expect. */
    int32_t (*get_member)(void* ctx, int32_t index, struct NetplayMemberInfo* out, int32_t reserved);
    /* Names both seats, while request_seat and request_swap pass only the seat wanted and leave
       the asking player implied. */
    int32_t (*move_member)(void* ctx, int32_t from_seat, int32_t to_seat);
    void (*set_mods_gate)(void* ctx, int32_t flag);
    /* The settings pointer is not const, so the service may change them during the call. */
    int32_t (*start_match)(void* ctx, LauncherSettings* settings);
    int32_t (*match_ready)(void* ctx);
    void (*kick)(void* ctx, int32_t seat);
    int32_t (*input_delay)(void* ctx);
    /* Counted in frames, while the latencies in the records are in milliseconds; convert before
       passing one on. */
    void (*set_input_delay)(void* ctx, int32_t frames);
    int32_t (*lobby_max_players)(void* ctx);
    int32_t (*rollback_enabled)(void* ctx);
    void (*set_rollback_enabled)(void* ctx, int32_t flag);
    int32_t (*input_prediction)(void* ctx);
    void (*set_input_prediction)(void* ctx, int32_t frames);
    int32_t (*multitap_analog)(void* ctx);
    void (*set_multitap_analog)(void* ctx, int32_t flag);
    int32_t (*connecting)(void* ctx);
    int32_t (*psx_link_offered)(void* ctx);
    int32_t (*lobby_kind)(void* ctx);
    int32_t (*mods_missing)(void* ctx, int32_t which);
    int32_t (*request_seat)(void* ctx, int32_t seat);
    int32_t (*request_swap)(void* ctx, int32_t seat);
    /* Gives back two values beside its result: a name, in a buffer of name_size bytes, and a seat.
       answer_swap carries neither, so only one request can be under discussion at a time. */
    int32_t (*swap_request)(void* ctx, char* name, int32_t name_size, int32_t* seat);
    void (*answer_swap)(void* ctx, int32_t accept);
    int32_t (*swap_state)(void* ctx);
    void (*clear_swap_state)(void* ctx);
    int32_t (*spectators_enabled)(void* ctx);
    /* LobbyView has room for 4 spectators and 8 seats, so a larger answer must be cut before it is
       used to index those arrays. */
    int32_t (*spectator_seats)(void* ctx);
    int32_t (*spectator_base)(void* ctx, int32_t reserved);
    void (*set_memory_card)(void* ctx, int32_t card, int32_t offer);
    int32_t (*memory_cards_allowed)(void* ctx);
    void (*set_guest_memory_cards)(void* ctx, int32_t flag);
    int32_t (*lobby_chat_send)(void* ctx, const char* text);
    int32_t (*lobby_chat_count)(void* ctx);
    /* Keeps the same signature as server_chat_get, since NetplayChatGetFn describes both and lets
       netplay_fetch_chat read either list. */
    int32_t (*lobby_chat_get)(void* ctx, int32_t index, struct NetplayChatEntry* out, int32_t reserved);
    int32_t (*host_can_spectate)(void* ctx, int32_t seat, int32_t reserved);
    int32_t (*online_count)(void* ctx);
    int32_t (*get_online_player)(void* ctx, int32_t index, struct NetplayOnlinePlayer* out, int32_t reserved);
    int32_t (*server_chat_send)(void* ctx, const char* text);
    int32_t (*server_chat_count)(void* ctx);
    int32_t (*server_chat_get)(void* ctx, int32_t index, struct NetplayChatEntry* out, int32_t reserved);
    int32_t (*claim_display_name)(void* ctx, const char* name);
    int32_t (*sign_in_available)(void* ctx);
    int32_t (*start_sign_in)(void* ctx);
    int32_t (*sign_in_state)(void* ctx);
    const char* (*account_name)(void* ctx);
    const char* (*account_handle)(void* ctx);
    const char* (*sign_in_error)(void* ctx);
    void (*sign_out)(void* ctx);
    int32_t (*rename_account)(void* ctx, const char* name);
    /* ids is an array of count separate texts, unlike send_block_list, which takes all its ids in
       one text. */
    int32_t (*report_message)(void* ctx, const char** ids, int32_t count, const char* reason, const char* note);
    void (*set_browse_mode)(void* ctx, int32_t mode);
    int32_t (*automatch_available)(void* ctx);
    int32_t (*queue_count)(void* ctx);
    int32_t (*get_queue)(void* ctx, int32_t index, struct NetplayQueueInfo* out, int32_t reserved);
    /* Takes the queue's id text rather than its index, so the choice does not depend on the list
       keeping its order after get_queue. */
    int32_t (*join_queue)(void* ctx, const char* queue_id);
    void (*leave_queue)(void* ctx);
    int32_t (*automatch_state)(void* ctx);
    int32_t (*queue_seconds)(void* ctx);
    int32_t (*queue_waiting)(void* ctx);
    /* There is no index, and answer_offer names no offer either, so the pair deals with a single
       current offer. */
    int32_t (*get_offer)(void* ctx, struct NetplayMatchOffer* out);
    void (*answer_offer)(void* ctx, int32_t accept);
    const char* (*last_error)(void* ctx);
    int32_t (*connection_type_count)(void* ctx);
    /* index is the position in the list; the value written through id is what set_connection_type
       takes. The two need not be equal, so never pass the index on. */
    const char* (*connection_type_name)(void* ctx, int32_t index, int32_t* id);
    int32_t (*connection_type)(void* ctx);
    void (*set_connection_type)(void* ctx, int32_t id);
    void (*browse_hint_b)(void* ctx, int32_t flag);
    int32_t (*match_relay)(void* ctx, char* buf, int32_t size);
    void (*set_content_ready)(void* ctx, int32_t flag);
    void (*browse_hint_a)(void* ctx, int32_t flag);
    /* Members used by the hand-off, the host dialog, joining, error texts,
     * local addresses and the mod plan. */
    const char* (*local_network_name)(void* ctx);
    /* lobby is untyped, so the compiler cannot check what is passed. The launcher wipes its
       password once done with it, so a service that needs it longer must keep its own copy. */
    int32_t (*join_lobby)(void* ctx, const void* lobby, const char* password, const char* bind);
    void (*begin_match)(void* ctx);
    int32_t (*get_session)(void* ctx, struct NetplaySession* out);
    int32_t (*get_local_address)(void* ctx, int32_t index, char* entry, int32_t reserved);
    const char* (*lobby_error)(void* ctx);
    void (*clear_lobby_error)(void* ctx);
    int32_t (*mod_plan_count)(void* ctx);
    /* out is untyped here; the plan's record is NetplayModPlanEntry, 512 bytes made of a 96-byte
       package id and 416 bytes of features. */
    int32_t (*get_mod_plan)(void* ctx, int32_t index, void* out);
    void (*send_block_list)(void* ctx, const char* ids);
    int32_t (*max_players_for_kind)(void* ctx, int32_t players);
    int32_t (*accept_launch_record)(void* ctx, const char* record, char* error, int32_t error_size);
    int32_t (*refusal_wording)(void* ctx, int32_t reserved);
    /* Members of the "Host Lobby" dialog. host_lobby answers 0 hosted, -4 port
     * in use, anything else failed. */
    int32_t (*host_lobby)(void* ctx, const char* name, const char* endpoint, const char* password,
                          LauncherSettings* settings, int32_t lan, int32_t players);
    int32_t (*lobby_name_rejected)(void* ctx, const char* name);
    int32_t (*lobby_kinds_available)(void* ctx);
    /* Value 1 means linked consoles, as in the kind fields of NetplayLobbyInfo and
       NetplayHostDialog. */
    void (*set_lobby_kind)(void* ctx, int32_t kind);
    int32_t (*set_lobby_kind_for_players)(void* ctx, int32_t players);
    int32_t (*spectators_allowed)(void* ctx);
    void (*set_spectators_allowed)(void* ctx, int32_t flag);
    void (*set_host_option_a)(void* ctx, int32_t value);
    void (*set_host_option_b)(void* ctx, int32_t flag, int32_t value);
    void (*set_host_option_c)(void* ctx, int32_t value);
} NetplayServiceOps;

#ifdef __cplusplus
}
#endif
