// A host's ".sbi" resolver for the launcher tests: maps any companion file to
// the disc it was given, or refuses with a message.
#pragma once
#include <cstdio>
#include <string>

#include "launcher/core/launcher_records.h"

struct SbiResolverStub {
    static inline std::string answer;  // empty: refuse
    static inline std::string last_disc, last_sbi;

    static int32_t resolve(const char* disc, const char* sbi, char* out, int32_t out_size, char* message,
                           int32_t message_size) {
        last_disc = disc;
        last_sbi = sbi;
        if (answer.empty()) {
            std::snprintf(message, size_t(message_size), "%s", "That SBI file belongs to another disc.");
            return 0;
        }
        std::snprintf(out, size_t(out_size), "%s", answer.c_str());
        return 1;
    }
};
