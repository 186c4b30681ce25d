// The settings table against the record and config.ini: each row's default and
// step fit its range and are what reset gives, and every row's key, written at
// either end of its range next to rows at the other end, reads back into its
// own field (a row wired to another row's field or key shows here); the text
// rows likewise, at their longest texts and every choice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

// Each text row at the longest text it takes, a short one and none, and each
// choice row at every value, next to rows holding other values: the file
// holds each row's key once with its value, reads back into the row's own
// field, and a write of what was read gives the same bytes.
TEST(SettingsTable, EveryTextRowReadsBackAndWritesTheSameBytes) {
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant == 0 ? "longest texts" : variant == 1 ? "short texts" : "no texts");
        RuntimeSettings s;
        runtime_settings_reset(&s);
        std::vector<std::string> lines;
        int n = 0;
        for (const SettingTextRow& row : SETTING_TEXT_ROWS) {
            for (int p = 0; p < (row.per_player ? 2 : 1); ++p, ++n) {
                const std::string key = (row.per_player ? "Player" + std::to_string(p + 1) : "") + row.key;
                if (row.kind == SETTING_TEXT_CHOICE) {
                    const i32 v = (n + variant) % 3 - 1;
                    *runtime_setting_choice(&s, row.id) = static_cast<i8>(v);
                    lines.push_back(key + " = " + setting_choice_word(v) + "\n");
                    continue;
                }
                std::string text;
                if (variant == 0) text = std::string(row.max_chars - 1u, static_cast<char>('a' + n)) + "Z";
                if (variant == 1) text = "row " + std::to_string(n);
                std::memcpy(runtime_setting_text(&s, row.id, p), text.c_str(), text.size() + 1);
                if (!(row.when_set && text.empty())) lines.push_back(key + " = " + text + "\n");
            }
        }
        ScratchDir dir;
        const std::string path = dir.file("config.ini");
        ASSERT_TRUE(config_ini_write(&s, path.c_str(), nullptr));
        const std::string written = startup_rig::read_text(path);
        for (const std::string& line : lines) {
            EXPECT_NE(written.find("\n" + line), std::string::npos) << line;
            EXPECT_EQ(written.find("\n" + line), written.rfind("\n" + line)) << line;
        }
        RuntimeSettings back;
        runtime_settings_reset(&back);
        ASSERT_TRUE(config_ini_read(&back, path.c_str(), stderr, nullptr));
        for (const SettingTextRow& row : SETTING_TEXT_ROWS) {
            for (int p = 0; p < (row.per_player ? 2 : 1); ++p) {
                if (row.kind == SETTING_TEXT_CHOICE)
                    EXPECT_EQ(*runtime_setting_choice(&back, row.id), *runtime_setting_choice(&s, row.id)) << row.key;
                else
                    EXPECT_STREQ(runtime_setting_text(&back, row.id, p), runtime_setting_text(&s, row.id, p))
                        << row.key << " player " << p + 1;
            }
        }
        ASSERT_TRUE(config_ini_write(&back, path.c_str(), nullptr));
        EXPECT_EQ(startup_rig::read_text(path), written);
    }
}

}  // namespace
