// A netplay service for the hand-off tests: accepts or refuses the launch
// record as told, settles a session or not, and records what it was handed.
// A mod provider that can refuse to clear the mods comes with it.
#pragma once
#include <cstring>
#include <string>

#include "launcher/api/mod_provider.h"
#include "launcher/core/launcher_entry.h"
#include "launcher/core/netplay_service.h"

struct HandoffServiceStub {
    NetplayServiceOps ops{};
    int accept_answer = 0;     // 0 accepts
    std::string refusal;       // written into the error buffer on refusal
    int session_answer = 1;    // get_session's result
    NetplaySession session{};  // what get_session fills
    const char* last_error = nullptr;
    bool with_last_error = true;
    std::string record_seen;
    int begin_calls = 0;

    HandoffServiceStub() {
        ops.context = this;
        session.valid = 1;
        session.slot = 2;
        session.session_id = 7;
        ops.accept_launch_record = [](void* ctx, const char* record, char* error, int32_t size) -> int32_t {
            auto* self = static_cast<HandoffServiceStub*>(ctx);
            self->record_seen = record;
            if (self->accept_answer != 0 && !self->refusal.empty())
                std::snprintf(error, size_t(size), "%s", self->refusal.c_str());
            return self->accept_answer;
        };
        ops.get_session = [](void* ctx, NetplaySession* out) -> int32_t {
            auto* self = static_cast<HandoffServiceStub*>(ctx);
            *out = self->session;
            return self->session_answer;
        };
        ops.begin_match = [](void* ctx) { ++static_cast<HandoffServiceStub*>(ctx)->begin_calls; };
        ops.last_error = [](void* ctx) -> const char* { return static_cast<HandoffServiceStub*>(ctx)->last_error; };
    }
    void drop_last_error() { ops.last_error = nullptr; }
};

struct ClearModsStub {
    ZindelLauncherCModProvider table{};
    int answer = 1;
    std::string content_seen;
    ClearModsStub() {
        table.user = this;
        table.clear_mods_for_match = [](void* u, const char* content) {
            auto* self = static_cast<ClearModsStub*>(u);
            self->content_seen = content ? content : "(null)";
            return self->answer;
        };
    }
};
