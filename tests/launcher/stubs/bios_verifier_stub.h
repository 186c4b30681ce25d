// A host's BIOS verifier for the launcher tests: answers with the status and
// result it was given and counts its calls, remembering the last paths.
#pragma once
#include <cstring>
#include <string>

#include "launcher/core/launcher_records.h"

struct BiosVerifierStub {
    int32_t result = 1;
    ZindelLauncherCBiosStatus status{};
    int calls = 0;
    std::string last_bios, last_content;

    void answer(int32_t ok, int32_t usable, int32_t needs_build, const char* message, int32_t not_required = 0) {
        result = ok;
        status = ZindelLauncherCBiosStatus{};
        status.usable = usable;
        status.needs_build = needs_build;
        status.not_required = not_required;
        std::snprintf(status.message, sizeof status.message, "%s", message);
    }

    static int32_t verify_ex(void* cookie, const char* bios, const char* content, ZindelLauncherCBiosStatus* out) {
        auto* self = static_cast<BiosVerifierStub*>(cookie);
        ++self->calls;
        self->last_bios = bios;
        self->last_content = content;
        *out = self->status;
        return self->result;
    }
};
