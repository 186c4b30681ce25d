// A mod provider with the low-latency audio feature the audio panel's buffer
// block draws: its target option (range and step as the panel expects, or
// not) and, when asked, the "diagnostics" switch; it keeps the last option
// written.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/api/mod_provider.h"

struct BufferProvider {
    ZindelLauncherCModProvider table{};
    int64_t min = 20, max = 180, step = 5;
    int enabled = 1;
    int options = 1;  // 2 adds the "diagnostics" switch after the target
    std::string value = "70";
    std::string diagnostics = "false";
    std::string last_set;
    BufferProvider() {
        table.user = this;
        table.feature_count = [](void*) { return 2; };
        table.get_feature = [](void* u, int index, ZindelLauncherCModFeature* out) {
            auto* self = static_cast<BufferProvider*>(u);
            std::snprintf(out->id, sizeof out->id, "%s", index == 0 ? "other" : "low-latency-audio");
            std::snprintf(out->package_id, sizeof out->package_id, "%s", "psx.audio.low-latency");
            out->enabled = self->enabled;
            out->option_count = self->options;
            return 1;
        };
        table.get_feature_option = [](void* u, const char*, const char*, int index, ZindelLauncherCModOption* o) {
            auto* self = static_cast<BufferProvider*>(u);
            if (index == 1) {
                std::snprintf(o->id, sizeof o->id, "%s", "diagnostics");
                std::snprintf(o->label, sizeof o->label, "%s", "Log buffer underruns");
                std::snprintf(o->value, sizeof o->value, "%s", self->diagnostics.c_str());
                o->type = 0;
                return 1;
            }
            std::snprintf(o->id, sizeof o->id, "%s", "target_ms");
            std::snprintf(o->value, sizeof o->value, "%s", self->value.c_str());
            o->min = self->min;
            o->max = self->max;
            o->step = self->step;
            o->type = 2;
            return 1;
        };
        table.set_feature_option = [](void* u, const char* pkg, const char* feat, const char* opt, const char* v) {
            auto* self = static_cast<BufferProvider*>(u);
            self->last_set = std::string(pkg) + "/" + feat + "/" + opt + "=" + v;
            (std::strcmp(opt, "diagnostics") == 0 ? self->diagnostics : self->value) = v;
            return 1;
        };
    }
};
