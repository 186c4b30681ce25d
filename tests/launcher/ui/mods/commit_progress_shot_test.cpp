// The mod commit job's progress window in the real frame loop: a scripted
// provider that needs a commit and reports half its work until it is told to
// stop; the screenshot shows the window centred, 420 wide, with its bar half
// filled. Closing the window stops the commit, and the launcher closes.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "launcher/core/debug_script.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/kit/platform.h"
#include "tests/launcher/mods/test_mod_provider.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/support/scratch_dir.h"

namespace {

// The bar's fill colour as the theme's style sets it.
lt::Rgb fill_colour(const LauncherTheme& t) {
    ImGuiContext* ctx = ImGui::CreateContext();
    theme_apply_style(t);
    ImVec4 c = ImGui::GetStyle().Colors[ImGuiCol_PlotHistogram];
    ImGui::DestroyContext(ctx);
    return lt::png_colour_of(c.x, c.y, c.z);
}

TEST(ModCommitJobShot, ProgressWindowCentredWithHalfFilledBar) {
    LauncherTheme theme = launcher_theme_for("nes");
    lt::Rgb fill = fill_colour(theme);
    TestModProvider provider;
    provider.prepare_default = 0;
    provider.progress_steps = {{"Copying files", 0.5f}};
    provider.report_until_stopped = true;

    kt::ScratchDir dir;
    std::string path = dir.file("commit_shot.png");
    std::string script = "wait:3;shot:" + path + ";quit";
    setenv("TVQ_SCRIPT", script.c_str(), 1);
    LauncherPlatform platform{};
    auto model = std::make_unique<LauncherModel>();
    ZindelLauncherCGameDesc desc{};
    desc.title = "Kestrova";
    desc.system_name = "nes";
    zui_model_init(model.get(), nullptr, &desc, nullptr);
    model->mod_provider = &provider.table;
    model->content_selected = 1;
    std::snprintf(model->content_path, sizeof model->content_path, "%s", "/roms/kestrova.nes");
    int32_t result = -1;
    ASSERT_TRUE(zui_platform_open(&platform, "commit", 640, 480));
    result = backend_run(&platform, model.get(), theme);
    zui_platform_close(&platform);
    dbg_script_load(nullptr);  // the script ended with its run
    unsetenv("TVQ_SCRIPT");

    EXPECT_EQ(result, LAUNCHER_ACTION_CLOSE) << "closing during the job closes without play";
    EXPECT_EQ(provider.count("commit_with_progress(/roms/kestrova.nes)"), 1);
    EXPECT_EQ(provider.progress_answers_zero, 1) << "the close asked the commit to stop";

    lt::PngPicture pic = lt::png_load(path);
    ASSERT_TRUE(pic.ok());
    ASSERT_EQ(pic.width, 640);
    // The longest run of the fill colour on any row is the bar's filled half.
    int best_len = 0, best_x = 0, best_y = 0;
    for (int y = 0; y < pic.height; ++y) {
        int run = 0;
        for (int x = 0; x <= pic.width; ++x) {
            bool on = x < pic.width && lt::png_region_share(pic, x, y, 1, 1, fill, 10) > 0.5;
            if (on) {
                ++run;
            } else {
                if (run > best_len) best_len = run, best_x = x - run, best_y = y;
                run = 0;
            }
        }
    }
    // 420 wide, centred at 320: the content (420 less the window's side
    // padding) runs from about 110 to 530 and its left half is filled.
    EXPECT_GE(best_len, 160) << "row " << best_y;
    EXPECT_LE(best_len, 210) << "row " << best_y;
    EXPECT_GE(best_x, 110);
    EXPECT_LE(best_x, 150);
    // The bar's right end mirrors its left end about the centre.
    int bar_right = best_x + 2 * best_len;
    EXPECT_NEAR((best_x + bar_right) / 2.0, 320.0, 4.0);
}

}  // namespace
