// The settings table against the record and config.ini: each row's default and
// step fit its range and are what reset gives, and every row's key, written at
// either end of its range next to rows at the other end, reads back into its
// own field (a row wired to another row's field or key shows here).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/window/startup_rig.h"
#include "window/settings.h"

namespace {

using startup_rig::ScratchDir;

TEST(SettingsTable, DefaultsAndStepsFitTheRangeAndAreWhatResetGives) {
    RuntimeSettings s;
    runtime_settings_reset(&s);
    for (const SettingRow& row : SETTING_ROWS) {
        SCOPED_TRACE(std::string(row.section) + "." + row.key);
        EXPECT_LE(row.min, row.fallback);
        EXPECT_LE(row.fallback, row.max);
        ASSERT_GT(row.step, 0);
        EXPECT_EQ((row.max - row.min) % row.step, 0) << "a menu walking the range by its step misses the end";
        EXPECT_EQ(runtime_setting_value(&s, row.id, 0), row.fallback);
        if (row.kind == SETTING_WORDS) {
            EXPECT_NE(row.words, nullptr);
        }
    }
}

TEST(SettingsTable, EveryRowReadsBackAsWritten) {
    for (int flip = 0; flip < 2; ++flip) {
        SCOPED_TRACE(flip ? "odd rows at min" : "odd rows at max");
        RuntimeSettings s;
        runtime_settings_reset(&s);
        int n = 0;
        for (const SettingRow& row : SETTING_ROWS) {
            for (int p = 0; p < (row.per_player ? 2 : 1); ++p, ++n)
                *runtime_setting_field(&s, row.id, p) = (n + flip) % 2 ? row.max : row.min;
        }
        ScratchDir dir;
        const std::string path = dir.file("config.ini");
        ASSERT_TRUE(config_ini_write(&s, path.c_str(), nullptr));
        RuntimeSettings back;
        runtime_settings_reset(&back);
        ASSERT_TRUE(config_ini_read(&back, path.c_str(), stderr, nullptr));
        for (const SettingRow& row : SETTING_ROWS) {
            for (int p = 0; p < (row.per_player ? 2 : 1); ++p)
                EXPECT_EQ(runtime_setting_value(&back, row.id, p), runtime_setting_value(&s, row.id, p))
                    << row.section << "." << row.key << " player " << p + 1;
        }
    }
}

}  // namespace
