// The launcher's steps for the settings the game window also keeps: every value
// they reach lies in the window's range for that setting, so nothing the user
// picks in the launcher is silently clamped on the way back.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "host/settings_table.h"
#include "launcher/core/launcher_options.h"

namespace {

struct SharedCase {
    const char* name;
    SettingId setting;
    int32_t LauncherSettings::*field;
    void (*step)(LauncherModel* m);
    bool wraps;  // a cycle always moves; a step stops at the end
};

void volume_up(LauncherModel* m) { zui_volume_step(m, 5); }
void volume_down(LauncherModel* m) { zui_volume_step(m, -35); }

TEST(LauncherSharedSettings, EveryValueTheLauncherReachesIsInTheWindowsRange) {
    const SharedCase cases[] = {
        {"window scale", SETTING_WINDOW_SCALE, &LauncherSettings::window_scale, zui_window_scale_cycle, true},
        {"fullscreen", SETTING_FULLSCREEN, &LauncherSettings::fullscreen, zui_fullscreen_cycle, true},
        {"rewind depth", SETTING_REWIND_DEPTH, &LauncherSettings::rewind_depth, zui_rewind_buffer_cycle, true},
        {"rewind interval", SETTING_REWIND_INTERVAL, &LauncherSettings::rewind_interval, zui_rewind_interval_cycle,
         true},
        {"volume up", SETTING_VOLUME, &LauncherSettings::volume, volume_up, false},
        {"volume down", SETTING_VOLUME, &LauncherSettings::volume, volume_down, false},
    };
    for (const SharedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingRow& row = setting_row(c.setting);
        // From each value the window can hand over.
        for (int32_t start = row.min; start <= row.max; ++start) {
            auto m = std::make_unique<LauncherModel>();
            zui_model_init(m.get(), nullptr, nullptr, nullptr);
            m->rewind_offered = 1;
            m->settings.*c.field = start;
            std::set<int32_t> seen;
            for (int i = 0; i < 32; ++i) {
                c.step(m.get());
                const int32_t v = m->settings.*c.field;
                seen.insert(v);
                EXPECT_EQ(setting_take(c.setting, v), v) << "from " << start;
            }
            if (c.wraps) {
                EXPECT_GT(seen.size(), 1u) << "the step moved nothing from " << start;
            }
        }
    }
}

}  // namespace
