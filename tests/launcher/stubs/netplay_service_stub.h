// A netplay service for the launcher tests: it counts the activation hook's
// calls, answers a player name and a lobby size, and nothing else.
#pragma once
#include <vector>

#include "launcher/core/netplay_service.h"

struct NetplayStub {
    NetplayServiceOps ops{};
    const char* name = nullptr;
    int32_t lobby_players = 0;

    NetplayStub() {
        ops.context = this;
        ops.local_display_name = [](void* ctx) -> const char* { return static_cast<NetplayStub*>(ctx)->name; };
        ops.max_players_for_kind = [](void* ctx, int32_t) -> int32_t {
            return static_cast<NetplayStub*>(ctx)->lobby_players;
        };
    }
};

// The description's activation hook takes no context, so its calls land here.
inline std::vector<int32_t>& netplay_hook_calls() {
    static std::vector<int32_t> calls;
    return calls;
}

inline void netplay_hook_record(int32_t active) { netplay_hook_calls().push_back(active); }
