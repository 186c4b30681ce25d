// A mod provider for the launcher tests: a fixed list of features and the two
// option setters, which record the last value they were handed.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "launcher/api/mod_provider.h"

// Offers the launcher a table of callbacks backed by a list the test fills in. The callbacks
// capture nothing and find the stub through the user pointer, so they read whatever features holds
// at the time of the call. The setters only record: they change no feature and report success.
struct ModFeatureRow {
    const char* id;
    const char* package_id;
    int32_t lockable;
    int32_t enabled;
};

struct ModProviderStub {
    ZindelLauncherCModProvider table{};
    std::vector<ModFeatureRow> features;
    int refuse_index = -1;  // get_feature fails for this index
    std::string last_call;

    ModProviderStub() {
        // The table points back at this very object. A copy of the stub would still lead to the
        // original, so hand it on by reference.
        table.user = this;
        table.feature_count = [](void* u) { return int(static_cast<ModProviderStub*>(u)->features.size()); };
        table.get_feature = [](void* u, int index, ZindelLauncherCModFeature* out) {
            auto* self = static_cast<ModProviderStub*>(u);
            // A refused index returns 0 and leaves out unwritten.
            if (index < 0 || index >= int(self->features.size()) || index == self->refuse_index) return 0;
            const ModFeatureRow& r = self->features[size_t(index)];
            std::strncpy(out->id, r.id, sizeof out->id - 1);
            std::strncpy(out->package_id, r.package_id, sizeof out->package_id - 1);
            out->lockable = r.lockable;
            out->enabled = r.enabled;
            return 1;
        };
        table.set_feature_option = [](void* u, const char* pkg, const char* feat, const char* opt, const char* v) {
            // Reads like "feature pkg/feat/opt=v"; a later call to either setter replaces it.
            static_cast<ModProviderStub*>(u)->last_call =
                std::string("feature ") + pkg + "/" + feat + "/" + opt + "=" + v;
            return 1;
        };
        table.set_package_option = [](void* u, const char* pkg, const char* opt, const char* v) {
            static_cast<ModProviderStub*>(u)->last_call = std::string("package ") + pkg + "/" + opt + "=" + v;
            return 1;
        };
    }
};
