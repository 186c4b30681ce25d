// The provider records keep their widths and offsets, and a provider that
// leaves no terminator anywhere is read only within each field.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "launcher/api/mod_provider.h"

namespace {

TEST(ModProviderLayout, RecordWidthsAndOffsets) {
    struct Row {
        const char* what;
        size_t got;
        size_t want;
    } rows[] = {
        {"package", sizeof(ZindelLauncherCModPackage), 4148},
        {"feature", sizeof(ZindelLauncherCModFeature), 4420},
        {"option", sizeof(ZindelLauncherCModOption), 1144},
        {"option.min", offsetof(ZindelLauncherCModOption, min), 1096},
        {"option.scale", offsetof(ZindelLauncherCModOption, scale), 1136},
        {"resource", sizeof(ZindelLauncherCModResource), 2348},
        {"issue", sizeof(ZindelLauncherCModIssue), 900},
        {"choice", sizeof(ZindelLauncherCModChoice), 256},
        {"version", sizeof(ZindelLauncherCModVersion), 40},
        {"author", sizeof(ZindelLauncherCModAuthor), 320},
        // 30 pointer slots before `locked`, which shares one pointer's room with `async_commit`.
        {"provider.prepare", offsetof(ZindelLauncherCModProvider, prepare), 30 * sizeof(void*) + 8},
        {"provider.clear_mods_for_match", offsetof(ZindelLauncherCModProvider, clear_mods_for_match),
         30 * sizeof(void*) + 8 + 5 * sizeof(void*)},
    };
    for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
}

// Every byte 'A': after termination each text field reads as width - 1 letters
// and nothing beyond it (AddressSanitizer would catch an overrun in the reads).
template <class R>
void fill_all(R* r) {
    std::memset(static_cast<void*>(r), 'A', sizeof *r);
}

template <size_t N>
void expect_cut(const char (&field)[N], const char* what) {
    EXPECT_EQ(std::strlen(field), N - 1) << what;
}

TEST(ModProviderLayout, UnterminatedRecordsAreCutToTheirFields) {
    auto package = new ZindelLauncherCModPackage;
    fill_all(package);
    mod_record_terminate(package);
    expect_cut(package->id, "package id");
    expect_cut(package->author_links[7].url, "package author url");
    expect_cut(package->problem, "package problem");
    expect_cut(package->source_url, "package source url");
    delete package;

    auto feature = new ZindelLauncherCModFeature;
    fill_all(feature);
    mod_record_terminate(feature);
    expect_cut(feature->id, "feature id");
    expect_cut(feature->author_links[0].name, "feature author name");
    expect_cut(feature->note, "feature note");
    expect_cut(feature->category, "feature category");
    delete feature;

    ZindelLauncherCModOption option;
    fill_all(&option);
    mod_record_terminate(&option);
    expect_cut(option.default_value, "option default");
    expect_cut(option.tooltip, "option tooltip");

    ZindelLauncherCModResource resource;
    fill_all(&resource);
    mod_record_terminate(&resource);
    expect_cut(resource.path, "resource path");
    expect_cut(resource.kind, "resource kind");

    ZindelLauncherCModIssue issue;
    fill_all(&issue);
    mod_record_terminate(&issue);
    expect_cut(issue.related_feature, "issue related feature");
    expect_cut(issue.subject, "issue subject");

    ZindelLauncherCModChoice choice;
    fill_all(&choice);
    mod_record_terminate(&choice);
    expect_cut(choice.label, "choice label");

    ZindelLauncherCModVersion version;
    fill_all(&version);
    mod_record_terminate(&version);
    expect_cut(version.label, "version label");
}

}  // namespace
