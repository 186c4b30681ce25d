// A host's selection callbacks for the launcher tests: record what the
// launcher told them.
#pragma once
#include <string>
#include <vector>

struct SelectionHookStub {
    int single_calls = 0, set_calls = 0;
    std::string content, bios;
    std::vector<std::string> discs;

    static void single(void* cookie, const char* content, const char* bios) {
        auto* self = static_cast<SelectionHookStub*>(cookie);
        ++self->single_calls;
        self->content = content;
        self->bios = bios;
    }

    static void set(void* cookie, const char* const* paths, int32_t count, const char* bios, int32_t) {
        auto* self = static_cast<SelectionHookStub*>(cookie);
        ++self->set_calls;
        self->discs.assign(paths, paths + count);
        self->bios = bios;
    }
};
