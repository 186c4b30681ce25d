// The launcher's text helpers: the argument filter and skip decision, the
// version label, the bounded mod option cache and the mod wrappers driven by a
// stub provider.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/launcher_text.h"
#include "stubs/mod_provider_stub.h"

namespace {

// The filter removes the launcher switches from argv in place and returns 1 to show the launcher,
// 2 to skip it and 0 when no switch was given. When several are given the last one wins, so
// --no-launcher followed by --launcher gives 1. A bare -- ends the search, and what follows it
// stays in argv untouched.
TEST(LauncherText, ArgFilter) {
    struct Case {
        std::vector<const char*> in;
        std::vector<std::string> out;
        int result;
    } cases[] = {
        {{"game", "/roms/a.nes", "--launcher", "--skip-launcher", "-v"}, {"game", "/roms/a.nes", "-v"}, 2},
        {{"game", "--", "--launcher"}, {"game", "--", "--launcher"}, 0},
        {{"game", "--no-launcher", "x", "--launcher"}, {"game", "x"}, 1},
        {{"game", "--launcher", "--", "--no-launcher", "y"}, {"game", "--", "--no-launcher", "y"}, 1},
        {{"game"}, {"game"}, 0},
    };
    for (const Case& c : cases) {
        // A fresh array for each case, because the filter rewrites both the array and the count.
        std::vector<char*> argv;
        for (const char* a : c.in) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        int argc = int(c.in.size());
        EXPECT_EQ(zui_launcher_arg_filter(&argc, argv.data()), c.result);
        // Stops the test on a wrong count, since the loop below reads both lists up to argc.
        ASSERT_EQ(argc, int(c.out.size()));
        // The expected side is a std::string, so this compares the text and not the pointers.
        for (int i = 0; i < argc; ++i) EXPECT_EQ(argv[size_t(i)], c.out[size_t(i)]);
        // After entries are removed, the closing null must move down to the new end, as code that
        // walks argv relies on it.
        EXPECT_EQ(argv[size_t(argc)], nullptr);
    }
    // A null entry inside the count changes nothing.
    char* broken[] = {const_cast<char*>("game"), nullptr, const_cast<char*>("--launcher"), nullptr};
    // The count includes the null entry. The filter must return 0 and leave --launcher in place,
    // where a partial edit would have removed it.
    int argc = 3;
    EXPECT_EQ(zui_launcher_arg_filter(&argc, broken), 0);
    EXPECT_EQ(argc, 3);
    EXPECT_STREQ(broken[2], "--launcher");
    EXPECT_EQ(zui_launcher_arg_filter(nullptr, broken), 0);
    // With a count of 0 there is not even a program name, and the filter returns 0.
    argc = 0;
    EXPECT_EQ(zui_launcher_arg_filter(&argc, broken), 0);
}

// The command-line switch outranks the stored setting: 1 shows the launcher even when skip is set,
// 2 skips it even when it is not, and 0 leaves the choice to skip.
TEST(LauncherText, SkipDecision) {
    const struct {
        int sw, skip;
        bool skipped;
    } cases[] = {{1, 1, false}, {0, 1, true}, {2, 0, true}, {0, 0, false}, {2, 1, true}, {1, 0, false}};
    for (const auto& c : cases) EXPECT_EQ(zui_launcher_skipped(c.sw, c.skip, 99), c.skipped) << c.sw << c.skip;
}

TEST(LauncherText, TextHookLanguageAndVersion) {
    EXPECT_STREQ(zui_text(nullptr), "");
    const char* s = "PLAY";
    // Pointers are compared here: the text comes back as the same string, not as a copy.
    EXPECT_EQ(zui_text(s), s);
    EXPECT_STREQ(zui_ui_language(), "en");
    // The label is shared by the whole process, so this holds only if no earlier test has left one
    // behind.
    EXPECT_STREQ(zui_version_label(), "");
    // A label that is too long is cut and not refused: 200 characters become 127.
    std::string long_label(200, 'v');
    zui_set_version_label(long_label.c_str());
    EXPECT_EQ(std::strlen(zui_version_label()), 127u);
    // Null clears the label, which also leaves the shared state empty for later tests.
    zui_set_version_label(nullptr);
    EXPECT_STREQ(zui_version_label(), "");
}

// Builds an option record for the cache tests. The texts are copied without a length check, so
// callers must pass short ones. At most 8 values are copied, although count takes the full number
// given.
ModOptionValue value_of(const char* text, std::vector<const char*> values) {
    ModOptionValue v{};
    std::strcpy(v.text, text);
    v.count = int32_t(values.size());
    for (size_t i = 0; i < values.size() && i < 8; ++i) std::strcpy(v.values[i], values[i]);
    return v;
}

TEST(LauncherText, ModOptionCache) {
    // Two variables used just for their distinct addresses, which serve as provider identities.
    static int provider_a, provider_b;
    ModOptionValue good = value_of("x", {"a", "b"});
    ModOptionValue out{};
    // Stored with a null feature and found again with an empty one: the two count as the same key.
    EXPECT_EQ(zui_mod_option_cache_put(&provider_a, "mod", nullptr, "k", &good), 1);
    EXPECT_EQ(zui_mod_option_cache_get(&provider_a, "mod", "", "k", &out), 1);
    EXPECT_STREQ(out.values[1], "b");
    // The provider is part of the key, so the same names under another provider are a miss.
    EXPECT_EQ(zui_mod_option_cache_get(&provider_b, "mod", "", "k", &out), 0);
    EXPECT_EQ(out.count, 0) << "a miss clears the out record";

    // Invalid values and keys are refused.
    ModOptionValue nine = value_of("x", {});
    // One more than the 8 values a record can hold. The count is set by hand because the list
    // itself is empty.
    nine.count = 9;
    // The count says two values but the second is empty, which is refused as well.
    ModOptionValue hole = value_of("x", {"a", ""});
    // An id of 96 characters is too long, whether it is given as the mod or as the feature.
    std::string id96(96, 'i');
    EXPECT_EQ(zui_mod_option_cache_put(&provider_a, "mod", "", "k", &nine), 0);
    EXPECT_EQ(zui_mod_option_cache_put(&provider_a, "mod", "", "k", &hole), 0);
    EXPECT_EQ(zui_mod_option_cache_put(&provider_a, "", "", "k", &good), 0);
    EXPECT_EQ(zui_mod_option_cache_put(nullptr, "mod", "", "k", &good), 0);
    EXPECT_EQ(zui_mod_option_cache_put(&provider_a, id96.c_str(), "", "k", &good), 0);
    EXPECT_EQ(zui_mod_option_cache_put(&provider_a, "mod", id96.c_str(), "k", &good), 0);

    // Removing: an existing entry goes, a missing one is still a success.
    EXPECT_EQ(zui_mod_option_cache_put(&provider_a, "mod", "", "k", nullptr), 1);
    // A null out record is allowed when the caller just wants to know whether the entry exists.
    EXPECT_EQ(zui_mod_option_cache_get(&provider_a, "mod", "", "k", nullptr), 0);
    EXPECT_EQ(zui_mod_option_cache_put(&provider_a, "mod", "", "k", nullptr), 1);

    // 128 distinct keys fit; the 129th is refused; replacing one still works.
    for (int i = 0; i < ZUI_MOD_OPTION_CACHE_MAX; ++i)
        ASSERT_EQ(zui_mod_option_cache_put(&provider_b, "mod", "", std::to_string(i).c_str(), &good), 1) << i;
    // The loop used the keys "0" to "127", so "128" would be the 129th entry.
    EXPECT_EQ(zui_mod_option_cache_put(&provider_b, "mod", "", "128", &good), 0);
    ModOptionValue other = value_of("y", {"z"});
    // Replacing needs no free slot, so it must work while the cache is full. The new record takes
    // over whole: its count is 1, not the old 2.
    EXPECT_EQ(zui_mod_option_cache_put(&provider_b, "mod", "", "5", &other), 1);
    EXPECT_EQ(zui_mod_option_cache_get(&provider_b, "mod", "", "5", &out), 1);
    EXPECT_STREQ(out.text, "y");
    EXPECT_EQ(out.count, 1);
    // Dropping a provider frees its slots, which is why the key refused above is accepted
    // afterwards.
    zui_mod_option_cache_drop_provider(&provider_b);
    EXPECT_EQ(zui_mod_option_cache_get(&provider_b, "mod", "", "5", nullptr), 0);
    EXPECT_EQ(zui_mod_option_cache_put(&provider_b, "mod", "", "128", &good), 1);
    // The cache outlives the test, so the last entry is removed again.
    zui_mod_option_cache_drop_provider(&provider_b);
}

// An option is sent to the feature call when a feature is named and to the package call when it is
// null or empty. The stub writes down the call it received, which shows the route taken.
TEST(LauncherText, ModSetOption) {
    ModProviderStub stub;
    // One value at the longest accepted length and one a single character beyond it.
    std::string v127(127, 'a'), v128(128, 'a');
    EXPECT_EQ(zui_mod_set_option(&stub.table, "pkg", "feat", "opt", v127.c_str()), 1);
    EXPECT_EQ(stub.last_call, "feature pkg/feat/opt=" + v127);
    // Cleared so that an empty string afterwards proves the provider was never called for the
    // value that was too long.
    stub.last_call.clear();
    EXPECT_EQ(zui_mod_set_option(&stub.table, "pkg", "feat", "opt", v128.c_str()), 0);
    EXPECT_TRUE(stub.last_call.empty());
    EXPECT_EQ(zui_mod_set_option(&stub.table, "pkg", "", "opt", "on"), 1);
    EXPECT_EQ(stub.last_call, "package pkg/opt=on");
    EXPECT_EQ(zui_mod_set_option(&stub.table, "pkg", nullptr, nullptr, "on"), 0);
    // A provider may lack this function; the wrapper then returns 0 and does not call through the
    // null pointer.
    stub.table.set_package_option = nullptr;
    EXPECT_EQ(zui_mod_set_option(&stub.table, "pkg", nullptr, "opt", "on"), 0);
    EXPECT_EQ(zui_mod_set_option(nullptr, "pkg", nullptr, "opt", "on"), 0);
}

// A feature counts as locked when the provider's lock is on and the feature is both lockable and
// enabled. A mod cannot be disabled while it has such a feature.
TEST(LauncherText, ModFeatureLocking) {
    ModProviderStub stub;
    // The last two numbers of each entry are lockable and enabled, so f1 and f4 are on, f2 is
    // lockable but off, and f3 is not lockable.
    stub.features = {{"f1", "alpha", 1, 1}, {"f2", "alpha", 1, 0}, {"f3", "beta", 0, 0}, {"f4", "gamma", 1, 1}};
    ZindelLauncherCModFeature lockable_on{}, lockable_off{}, plain{};
    lockable_on.lockable = 1;
    lockable_on.enabled = 1;
    lockable_off.lockable = 1;
    EXPECT_FALSE(zui_mod_feature_locked(&stub.table, &lockable_on));
    EXPECT_TRUE(zui_mod_feature_switchable(&stub.table, &lockable_on));
    // A lockable feature that is off cannot be switched even while the provider is unlocked.
    EXPECT_FALSE(zui_mod_feature_switchable(&stub.table, &lockable_off));
    EXPECT_TRUE(zui_mod_feature_switchable(&stub.table, &plain));
    EXPECT_FALSE(zui_mod_feature_switchable(&stub.table, nullptr));
    // f1, f3 and f4 count; f2 does not, because it is lockable and off.
    EXPECT_EQ(zui_count_switchable_features(&stub.table), 3);
    EXPECT_TRUE(zui_mod_can_disable(&stub.table, "alpha")) << "nothing is locked";

    // With the lock on, f1 and f4 drop out of the count as well, which leaves f3.
    stub.table.locked = 1;
    EXPECT_TRUE(zui_mod_feature_locked(&stub.table, &lockable_on));
    EXPECT_FALSE(zui_mod_feature_switchable(&stub.table, &lockable_on));
    EXPECT_EQ(zui_count_switchable_features(&stub.table), 1);
    // f1 is enough to hold the whole mod, even though f2 is off.
    EXPECT_FALSE(zui_mod_can_disable(&stub.table, "alpha"));
    EXPECT_TRUE(zui_mod_can_disable(&stub.table, "beta"));
    EXPECT_TRUE(zui_mod_can_disable(&stub.table, "delta")) << "no feature of that mod";
    stub.refuse_index = 3;  // gamma's only feature cannot be read
    // gamma was held by f4 alone. A feature that cannot be read is passed over, so nothing holds
    // the mod any more.
    EXPECT_TRUE(zui_mod_can_disable(&stub.table, "gamma"));
    EXPECT_TRUE(zui_mod_can_disable(nullptr, "alpha"));
    EXPECT_EQ(zui_count_switchable_features(nullptr), 0);
}

}  // namespace
