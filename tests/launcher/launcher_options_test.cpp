// The launcher's options as advance/label pairs: per option a table of
// (start value, offers) -> (label, next value), the label collector, the
// aspect and renderer rules, restore defaults and the netplay activation hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/core/launcher_options.h"
#include "stubs/netplay_service_stub.h"

namespace {

// Gives a test its own model, initialised with no description or other input, so the built-in
// defaults apply. Optional features start out not offered, and a test has to raise the matching
// flag before a setter takes effect.
std::unique_ptr<LauncherModel> fresh() {
    auto m = std::make_unique<LauncherModel>();
    zui_model_init(m.get(), nullptr, nullptr, nullptr);
    return m;
}

// One row of the table. The pointer to member lets a single loop write and read a different
// setting per row. A null field stands for the deadzone, which is an array and can't be named by
// this pointer type.
struct OptionCase {
    const char* option;
    ZuiAdvanceFn advance;
    ZuiLabelFn label;
    int32_t LauncherSettings::*field;
    int32_t start;
    bool offered;
    const char* label_text;
    int32_t next;
};

// Sets twelve offer flags to the same value. The VRR flag isn't among them, which is why the vsync
// rows wrap from 3 to 1 instead of going on to 4; run-ahead, renderer, shader and solar offers
// also stay as they were.
void set_all_offers(LauncherModel& m, bool on) {
    uint8_t v = on ? 1 : 0;
    m.sharp_filter_offered = m.vsync_offered = m.fmv_filter_offered = m.rewind_offered = v;
    m.affine_smoothing_offered = m.frame_blend_offered = m.scanlines_offered = m.msu1_offered = v;
    m.integer_scale_offered = m.hd_textures_offered = m.fixed_widescreen_offered = m.adaptive_aspect_offered = v;
}

// Rows cover the wrap at the end of a list, values outside it and refused steps. Outside values
// are not treated alike: rewind depth 120 is shown as 50 and steps to 100, as if 50 were stored,
// while present target 100 keeps its own label and moves to 90. Rows with offered set to false
// still have a label for the stored value, but the step leaves it alone, as with vsync 1 staying
// 1.
TEST(LauncherOptions, AdvanceAndLabelTable) {
    using S = LauncherSettings;
    // clang-format off
    const OptionCase cases[] = {
        {"window size", zui_window_width_cycle, zui_window_size_label, &S::window_width, 1000, true,
         "1000 \xC3\x97 750", 1280},
        {"window size", zui_window_width_cycle, zui_window_size_label, &S::window_width, 1920, true,
         "1920 \xC3\x97 1440", 960},
        {"window size", zui_window_width_cycle, zui_window_size_label, &S::window_width, 0, true, "960 \xC3\x97 720",
         1280},
        {"window scale", zui_window_scale_cycle, zui_window_scale_label, &S::window_scale, 5, true, "5x", 6},
        {"window scale", zui_window_scale_cycle, zui_window_scale_label, &S::window_scale, 6, true, "6x", 1},
        {"window scale", zui_window_scale_cycle, zui_window_scale_label, &S::window_scale, 8, true, "8x", 1},
        {"window scale", zui_window_scale_cycle, zui_window_scale_label, &S::window_scale, 0, true, "1x", 1},
        {"window scale set", [](LauncherModel* m) { zui_window_scale_set(m, 9); }, zui_window_scale_label,
         &S::window_scale, 3, true, "3x", 6},
        {"window scale set", [](LauncherModel* m) { zui_window_scale_set(m, 0); }, zui_window_scale_label,
         &S::window_scale, 3, true, "3x", 1},
        {"sample rate", zui_sample_rate_cycle, zui_sample_rate_label, &S::audio_freq, 48000, true, "48000 Hz",
         32040},
        {"sample rate", zui_sample_rate_cycle, zui_sample_rate_label, &S::audio_freq, 22050, true, "22050 Hz",
         32000},
        {"vsync", zui_vsync_cycle, zui_vsync_label, &S::vsync, 3, true, "Adaptive", 1},
        {"vsync", zui_vsync_cycle, zui_vsync_label, &S::vsync, 9, true, "On", 2},
        {"vsync", zui_vsync_cycle, zui_vsync_label, &S::vsync, 1, false, "On", 1},
        {"supersampling", zui_supersampling_cycle, zui_supersampling_label, &S::supersampling, 0, true, "1x", 2},
        {"supersampling", zui_supersampling_cycle, zui_supersampling_label, &S::supersampling, 7, true, "4x", 1},
        {"antialiasing", zui_antialiasing_cycle, zui_antialiasing_label, &S::antialiasing, 3, true, "On", 0},
        {"antialiasing", zui_antialiasing_cycle, zui_antialiasing_label, &S::antialiasing, 4, true, "4x", 8},
        {"antialiasing", zui_antialiasing_cycle, zui_antialiasing_label, &S::antialiasing, 8, true, "8x", 0},
        {"texture filter", zui_texture_filter_cycle, zui_texture_filter_label, &S::texture_filter, 1, true,
         "Bilinear", 0},
        {"fmv filter", zui_fmv_filter_cycle, zui_fmv_filter_label, &S::fmv_filter, 4, true, "Bicubic", 1},
        {"fmv filter", zui_fmv_filter_cycle, zui_fmv_filter_label, &S::fmv_filter, 0, true, "Bicubic", 1},
        {"fmv filter", zui_fmv_filter_cycle, zui_fmv_filter_label, &S::fmv_filter, 2, true, "Bilinear", 3},
        {"fmv filter", zui_fmv_filter_cycle, zui_fmv_filter_label, &S::fmv_filter, 2, false, "Bilinear", 2},
        {"present target", zui_present_target_cycle, zui_present_target_label, &S::present_target, 0, true,
         "Display refresh", 90},
        {"present target", zui_present_target_cycle, zui_present_target_label, &S::present_target, 240, true,
         "240 fps", 0},
        {"present target", zui_present_target_cycle, zui_present_target_label, &S::present_target, 100, true,
         "100 fps", 90},
        {"rewind buffer", zui_rewind_buffer_cycle, zui_rewind_buffer_label, &S::rewind_depth, 200, true, "200", 50},
        {"rewind buffer", zui_rewind_buffer_cycle, zui_rewind_buffer_label, &S::rewind_depth, 120, true, "50", 100},
        {"rewind buffer", zui_rewind_buffer_cycle, zui_rewind_buffer_label, &S::rewind_depth, 100, false, "100",
         100},
        {"rewind interval", zui_rewind_interval_cycle, zui_rewind_interval_label, &S::rewind_interval, 30, true,
         "30", 1},
        {"rewind interval", zui_rewind_interval_cycle, zui_rewind_interval_label, &S::rewind_interval, 7, true,
         "15", 30},
        {"fullscreen", zui_fullscreen_cycle, zui_fullscreen_label, &S::fullscreen, 2, true, "Exclusive", 0},
        {"fullscreen", zui_fullscreen_cycle, zui_fullscreen_label, &S::fullscreen, -4, true, "Off", 0},
        {"screen model", zui_screen_model_cycle, zui_screen_model_label, &S::screen_model, 3, true, "Trinitron", 0},
        {"screen model", zui_screen_model_cycle, zui_screen_model_label, &S::screen_model, -1, true, "Raw", 1},
        {"screen layout", zui_screen_layout_cycle, zui_screen_layout_label, &S::screen_layout, 0, true, "Default",
         0},
                // The default profile has no cells option, so the step is refused.
        {"cells", [](LauncherModel* m) { zui_cells_step(m, 1); }, zui_cells_label, &S::cells, 0, true, "8 cells", 0},
        {"deadzone", zui_deadzone_step, zui_deadzone_label, nullptr, 47, true, "47%", 50},
        {"deadzone", zui_deadzone_step, zui_deadzone_label, nullptr, 50, true, "50%", 0},
    };
    // clang-format on
    for (const OptionCase& c : cases) {
        // All rows share the same checks below, so the trace is what tells which option and start
        // value failed.
        SCOPED_TRACE(std::string(c.option) + " from " + std::to_string(c.start));
        // A new model per row keeps the offers and settings of one row from leaking into the next.
        auto m = fresh();
        set_all_offers(*m, c.offered);
        // The deadzone start goes into element 0 and the result is read from element 1. The step
        // therefore has to take its value from the first and write the second too: 47 in element 0
        // must give 50 in element 1.
        if (c.field)
            m->settings.*c.field = c.start;
        else
            m->settings.deadzone[0] = c.start;
        // The label belongs to the start value, so it has to be read before the step changes the
        // setting.
        EXPECT_STREQ(c.label(m.get()), c.label_text);
        c.advance(m.get());
        if (c.field)
            EXPECT_EQ(m->settings.*c.field, c.next);
        else
            EXPECT_EQ(m->settings.deadzone[1], c.next);
        // Without a model nothing happens and the label has its default.
        c.advance(nullptr);
        // Checks for a usable pointer, not for a certain text, since each option has its own
        // default.
        EXPECT_NE(c.label(nullptr), nullptr);
    }
}

// The height follows from width and aspect. At width 1280, aspect 0 gives 1280 * 3 / 4 = 960,
// aspect 1 gives 1280 * 9 / 16 = 720, and aspect 2 gives 1280 * 9 / 21 = 548.57, cut to 548.
// Values outside the range act like the nearest end: -1 like 0 and 5 like 2.
TEST(LauncherOptions, WindowSizeFollowsAspect) {
    auto m = fresh();
    m->settings.window_width = 1280;
    const struct {
        int32_t aspect;
        const char* label;
    } cases[] = {{-1, "1280 \xC3\x97 960"},
                 {0, "1280 \xC3\x97 960"},
                 {1, "1280 \xC3\x97 720"},
                 {2, "1280 \xC3\x97 548"},
                 {5, "1280 \xC3\x97 548"}};
    for (const auto& c : cases) {
        m->settings.aspect = c.aspect;
        EXPECT_STREQ(zui_window_size_label(m.get()), c.label);
    }
}

// One model runs through the whole test, so each block starts from what the previous one left
// behind. Moving or removing a call changes the expected values after it.
TEST(LauncherOptions, FilterAndToggles) {
    auto m = fresh();
    zui_filter_cycle(m.get());  // not offered
    EXPECT_STREQ(zui_filter_label(m.get()), "Nearest");
    m->sharp_filter_offered = 1;
    // Three states in a ring, starting from Nearest. The fourth entry repeats Linear to prove that
    // the step after Nearest wraps.
    const char* expected[] = {"Linear", "Sharp fractional", "Nearest", "Linear"};
    for (const char* label : expected) {
        zui_filter_cycle(m.get());
        EXPECT_STREQ(zui_filter_label(m.get()), label);
    }
    // Puts the model in a state with only sharp filtering on, whatever the loop left. Turning
    // linear on must then clear sharp as well, since one filter label is derived from both
    // settings.
    m->settings.sharp_filtering = 1;
    m->settings.linear_filtering = 0;
    zui_linear_filter_toggle(m.get());
    EXPECT_EQ(m->settings.linear_filtering, 1);
    EXPECT_EQ(m->settings.sharp_filtering, 0);

    zui_scanlines_toggle(m.get());
    EXPECT_EQ(m->settings.scanlines, 0);  // not offered
    m->scanlines_offered = 1;
    zui_scanlines_toggle(m.get());
    EXPECT_EQ(m->settings.scanlines, 1);
    EXPECT_EQ(m->settings.scanline_strength, 50);
    // Strength is capped at 100 on the way in.
    zui_set_scanline_strength(m.get(), 400);
    EXPECT_EQ(zui_scanline_strength(m.get()), 100);
    // A stored 0 is read back as 50, so the getter and the raw setting can differ.
    m->settings.scanline_strength = 0;
    EXPECT_EQ(zui_scanline_strength(m.get()), 50);

    zui_vsync_toggle(m.get());
    EXPECT_EQ(m->settings.vsync, 0);  // not offered
    m->vsync_offered = 1;
    // Mode 4 needs its own offer on top of vsync_offered. The first call is refused and leaves 0;
    // the same call works once vrr_offered is set.
    zui_set_vsync_mode(m.get(), 4);
    EXPECT_EQ(m->settings.vsync, 0);
    m->vrr_offered = 1;
    zui_set_vsync_mode(m.get(), 4);
    EXPECT_EQ(m->settings.vsync, 4);
    EXPECT_STREQ(zui_vsync_label(m.get()), "VRR");
    // Mode 4 is the end of the cycle, so the next step goes to 1 and not to 0.
    zui_vsync_cycle(m.get());
    EXPECT_EQ(m->settings.vsync, 1);
    // The toggle differs from the cycle: here it switches between 1 and 2, so two calls return to
    // the start.
    zui_vsync_toggle(m.get());
    EXPECT_EQ(m->settings.vsync, 2);
    zui_vsync_toggle(m.get());
    EXPECT_EQ(m->settings.vsync, 1);

    zui_volume_step(m.get(), -5);
    EXPECT_EQ(m->settings.volume, 0);
    // Volume is 0 at this point, and 2000000000 is still below the int32_t maximum of 2147483647.
    // This tests the upper limit of 100 with a huge step, not an overflowing sum.
    zui_volume_step(m.get(), 2000000000);
    EXPECT_EQ(m->settings.volume, 100);
    zui_set_run_ahead(m.get(), 3);
    EXPECT_EQ(m->settings.run_ahead, 0);  // not offered
    m->run_ahead_offered = 1;
    // Once offered, a value above the range is limited: 9 becomes 4.
    zui_set_run_ahead(m.get(), 9);
    EXPECT_EQ(m->settings.run_ahead, 4);
}

// Adapts the callback interface to a vector. The lambda captures nothing so that it can convert to
// a plain function pointer, and the vector travels through the user pointer instead. Each text is
// copied into a std::string at once, which matters for labels that live in a reused buffer. The
// collector's return value goes to count so that it can be checked separately from the rows.
std::vector<std::string> collect(const LauncherModel* m, ZuiAdvanceFn advance, ZuiLabelFn label, int* count) {
    std::vector<std::string> out;
    *count = zui_collect_option_labels(
        m, advance, label,
        [](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); }, &out);
    return out;
}

// Rows come out in cycle order beginning with the current value, and collecting ends when a label
// comes round again. From 120, which is i = 2, the first row is "120 fps" and row k = 4 is
// order[(2 + 4) % 6], "Display refresh".
TEST(LauncherOptions, LabelCollector) {
    auto m = fresh();
    const int32_t starts[] = {0, 90, 120, 144, 165, 240};
    const std::vector<std::string> order = {"Display refresh", "90 fps", "120 fps", "144 fps", "165 fps", "240 fps"};
    for (int i = 0; i < 6; ++i) {
        m->settings.present_target = starts[i];
        int count = 0;
        std::vector<std::string> labels = collect(m.get(), zui_present_target_cycle, zui_present_target_label, &count);
        // An ASSERT, because the loop below indexes six labels and must not run on a shorter list.
        ASSERT_EQ(count, 6);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(labels[size_t(k)], order[size_t((i + k) % 6)]);
        EXPECT_EQ(m->settings.present_target, starts[i]) << "the live model is untouched";
    }

    // A label that never repeats stops at 64 rows.
    int count = 0;
    m->settings.volume = 0;
    // toggle_a serves as a plain counter here, giving a new label after each step. The rows run
    // from n0 to n63, so the label is taken before the first step.
    auto labels = collect(
        m.get(), [](LauncherModel* s) { s->settings.toggle_a++; },
        [](const LauncherModel* s) {
            // Static so that the returned pointer outlives the call. Each call overwrites the same
            // buffer, so a collector that remembered only the pointer of the first label would
            // find it equal to the current one and stop early.
            static char buf[16];
            std::snprintf(buf, sizeof buf, "n%d", s->settings.toggle_a);
            return (const char*)buf;
        },
        &count);
    EXPECT_EQ(count, ZUI_COLLECT_MAX);
    EXPECT_EQ(labels.back(), "n63");
    // Without a step function, or below without a model, nothing is collected. The null user
    // pointer is fine because this callback ignores it.
    EXPECT_EQ(zui_collect_option_labels(
                  m.get(), nullptr, zui_vsync_label, [](const char*, void*) {}, nullptr),
              0);
    EXPECT_EQ(zui_collect_option_labels(
                  nullptr, zui_vsync_cycle, zui_vsync_label, [](const char*, void*) {}, nullptr),
              0);
}

// Bit n of the mask allows aspect n, and aspect 0 stays reachable even when its bit is clear. Mask
// 4 allows only aspect 2 beside it, so the cycle is 0, 2, 0, and a start at 1 goes to 2. Mask 6
// gives the full 0, 1, 2 ring. Mask 1 sends 2 back to 0, while mask 0 leaves the aspect where it
// is.
TEST(LauncherOptions, AspectCycle) {
    const struct {
        int32_t mask;
        int32_t from;
        int32_t to;
    } cases[] = {{4, 0, 2}, {4, 2, 0}, {4, 1, 2}, {6, 0, 1}, {6, 1, 2},
                 {6, 2, 0}, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}, {0, 2, 2}};
    for (const auto& c : cases) {
        auto m = fresh();
        m->aspect_mask = c.mask;
        m->settings.aspect = c.from;
        zui_aspect_ratio_cycle(m.get());
        EXPECT_EQ(m->settings.aspect, c.to) << "mask " << c.mask << " from " << c.from;
    }
    auto m = fresh();
    static const char* const host[] = {"Stretch", "Fit", "Pixel"};
    // With a list from the host, the cycle runs over its entries. The stored value is first
    // brought into range: -1 counts as 0 and steps to 1, while 7 counts as the last index, 2, and
    // wraps to 0.
    m->aspect_labels = host;
    m->aspect_count = 3;
    m->settings.aspect = -1;
    zui_aspect_ratio_cycle(m.get());
    EXPECT_EQ(m->settings.aspect, 1);
    m->settings.aspect = 7;
    zui_aspect_ratio_cycle(m.get());
    EXPECT_EQ(m->settings.aspect, 0);
    EXPECT_STREQ(zui_aspect_ratio_label(m.get()), "Stretch");
    // Adaptive in fullscreen holds the aspect still.
    m->adaptive_aspect_offered = 1;
    // The hold needs the offer, the setting and fullscreen together. Without it, this step would
    // take the aspect from 0 to 1.
    m->settings.adaptive_aspect = 1;
    m->settings.fullscreen = 1;
    zui_aspect_ratio_cycle(m.get());
    EXPECT_EQ(m->settings.aspect, 0);

    // Back to a model with no host labels, where 9 is shown as the last built-in aspect.
    auto b = fresh();
    b->settings.aspect = 9;
    EXPECT_STREQ(zui_aspect_ratio_label(b.get()), "21:9 (Ultrawide)");
    // Mask 2 has only bit 1 set, so choice 1 is available and choice 2 isn't.
    b->aspect_mask = 2;
    EXPECT_EQ(zui_aspect_choice_available(b.get(), 1), 1);
    EXPECT_EQ(zui_aspect_choice_available(b.get(), 2), 0);
}

// Covers the built-in names first, then a host list. With host keys, the key is what identifies
// the renderer and the index follows it, so both settings have to be kept in step.
TEST(LauncherOptions, Renderer) {
    auto m = fresh();
    EXPECT_EQ(zui_renderer_count(m.get()), 2);
    EXPECT_STREQ(zui_renderer_item_label(m.get(), 0), "Software");
    EXPECT_STREQ(zui_renderer_item_label(m.get(), 3), "OpenGL");
    // The profile changes what an index means: Software is index 0 by default but index 1 here.
    m->profile = launcher_profile_by_id("nes");
    EXPECT_STREQ(zui_renderer_item_label(m.get(), 0), "Accelerated");
    EXPECT_STREQ(zui_renderer_item_label(m.get(), 1), "Software");

    static const char* const labels[] = {"Vulkan", "", "OpenGL 3.3"};
    static const char* const keys[] = {"vk", "gl2", "gl3"};
    // Labels and keys are parallel arrays that share one count, so entry n of both must describe
    // the same renderer.
    m->renderer_offered = 1;
    m->renderer_labels = labels;
    m->renderer_keys = keys;
    m->renderer_count = 3;
    EXPECT_STREQ(zui_renderer_item_label(m.get(), 1), "gl2");
    EXPECT_STREQ(zui_renderer_item_label(m.get(), 3), "");
    // Key and index disagree on purpose. The key wins, and the index is corrected from 0 to 2.
    std::strcpy(m->settings.renderer_key, "gl3");
    m->settings.renderer_index = 0;
    zui_renderer_fixup(m.get());
    EXPECT_EQ(m->settings.renderer_index, 2);
    // No entry has this key, so the fixup falls back to the first one and rewrites the key as
    // well. The index is 2 beforehand, which makes the reset to 0 visible.
    std::strcpy(m->settings.renderer_key, "metal");
    zui_renderer_fixup(m.get());
    EXPECT_EQ(m->settings.renderer_index, 0);
    EXPECT_STREQ(m->settings.renderer_key, "vk");
    // The index is limited to the last entry, 2, and the key is updated with it.
    zui_set_renderer(m.get(), 9);
    EXPECT_EQ(m->settings.renderer_index, 2);
    EXPECT_STREQ(m->settings.renderer_key, "gl3");
    EXPECT_STREQ(zui_renderer_label(m.get()), "OpenGL 3.3");

    // Labels without keys: an index outside the list goes to the first OpenGL.
    m->renderer_keys = nullptr;
    m->settings.renderer_index = 9;
    zui_renderer_fixup(m.get());
    EXPECT_EQ(m->settings.renderer_index, 2);

    // A shader path switches to OpenGL and the second host key.
    m->renderer_keys = keys;
    m->custom_shader_offered = 1;
    // The index is 2 before this call, so the move to 1 comes from setting the path. The key has
    // to change along with it, or the next fixup would move the index back.
    zui_set_shader_path(m.get(), "/s/crt.glsl");
    EXPECT_EQ(m->settings.output_method, 2);
    EXPECT_EQ(m->settings.renderer_index, 1);
    EXPECT_STREQ(m->settings.renderer_key, "gl2");
    zui_clear_shader_path(m.get());
    EXPECT_STREQ(m->settings.shader_path, "");
}

// Both settings store a value from the host's list, not a position in it, so they can hold
// something the list lacks. The setter for the internal resolution, however, takes an index.
TEST(LauncherOptions, InternalResolutionAndTextureFilter) {
    auto m = fresh();
    static const char* const labels[] = {"1x", "2x", "4x"};
    static const int32_t values[] = {1, 2, 4};
    m->internal_resolution_labels = labels;
    m->internal_resolution_values = values;
    m->internal_resolution_count = 3;
    // A filled list isn't enough; the option also has to be offered.
    EXPECT_FALSE(zui_internal_resolution_available(m.get()));
    m->internal_resolution_offered = 1;
    // 3 lies between listed values but isn't one of them, so the index is -1. The fixup picks the
    // first value, 1, not the nearest.
    m->settings.internal_resolution = 3;
    EXPECT_EQ(zui_internal_resolution_index(m.get()), -1);
    EXPECT_STREQ(zui_internal_resolution_label(m.get()), "");
    zui_internal_resolution_fixup(m.get());
    EXPECT_EQ(m->settings.internal_resolution, 1);
    // Index 2 stores the value 4.
    zui_set_internal_resolution(m.get(), 2);
    EXPECT_STREQ(zui_internal_resolution_label(m.get()), "4x");
    // Index 3 is one past the end, and the setting ends up at the last value, 4.
    zui_set_internal_resolution(m.get(), 3);
    EXPECT_EQ(m->settings.internal_resolution, 4);

    static const char* const tf_labels[] = {"Point", "Smooth", "xBR"};
    static const int32_t tf_keys[] = {10, 20, 30};
    m->texture_filter_labels = tf_labels;
    m->texture_filter_keys = tf_keys;
    m->texture_filter_count = 3;
    // 5 matches no key. The label shows the first entry, and the first step goes to that entry's
    // key, 10, instead of past it. Three more steps go through 20 and 30 and back to 10.
    m->settings.texture_filter = 5;
    EXPECT_STREQ(zui_texture_filter_label(m.get()), "Point");
    zui_texture_filter_cycle(m.get());
    EXPECT_EQ(m->settings.texture_filter, 10);
    zui_texture_filter_cycle(m.get());
    zui_texture_filter_cycle(m.get());
    zui_texture_filter_cycle(m.get());
    EXPECT_EQ(m->settings.texture_filter, 10);
}

TEST(LauncherOptions, RestoreDefaultsAndPrompts) {
    auto m = fresh();
    // Without default settings there is nothing to restore, so no prompt opens.
    zui_request_restore_defaults(m.get());
    EXPECT_EQ(m->restore_defaults_prompt, 0);
    m->has_default_settings = 1;
    // The defaults are checked while being restored, not just copied. Depth 120 isn't a valid
    // choice and becomes 50, run-ahead -2 becomes 0, and the valid interval 30 and volume 77 pass
    // through.
    m->default_settings.rewind_depth = 120;
    m->default_settings.rewind_interval = 30;
    m->default_settings.run_ahead = -2;
    m->default_settings.volume = 77;
    m->settings.volume = 10;
    zui_request_restore_defaults(m.get());
    EXPECT_EQ(m->restore_defaults_prompt, 1);
    zui_restore_default_settings(m.get());
    EXPECT_EQ(m->restore_defaults_prompt, 0);
    EXPECT_EQ(m->settings.volume, 77);
    EXPECT_EQ(m->settings.rewind_depth, 50);
    EXPECT_EQ(m->settings.rewind_interval, 30);
    EXPECT_EQ(m->settings.run_ahead, 0);
    // An interval outside the list becomes 15. This second restore also shows that the call works
    // without a prompt being open.
    m->default_settings.rewind_interval = 7;
    zui_restore_default_settings(m.get());
    EXPECT_EQ(m->settings.rewind_interval, 15);

    // Turning the skip on takes two steps: the toggle only opens the prompt, and the confirmation
    // stores the setting. Turning it off again needs no prompt.
    zui_toggle_skip_launcher(m.get());
    EXPECT_EQ(m->skip_launcher_prompt, 1);
    EXPECT_EQ(m->settings.skip_launcher, 0);
    zui_confirm_skip_launcher(m.get());
    EXPECT_EQ(m->settings.skip_launcher, 1);
    EXPECT_EQ(m->skip_launcher_prompt, 0);
    zui_toggle_skip_launcher(m.get());
    EXPECT_EQ(m->settings.skip_launcher, 0);
    EXPECT_EQ(m->skip_launcher_prompt, 0);

    // The player index is limited to 7, and the controller screen opens all the same.
    zui_open_controller_for_player(m.get(), 12);
    EXPECT_EQ(m->screen, LAUNCHER_SCREEN_CONTROLLER);
    EXPECT_EQ(m->selected_player, 7);
}

TEST(LauncherOptions, NetplayHookOnScreenChanges) {
    // The service and the description are declared before the model, so they are destroyed after
    // it and pointers to them stay valid for its whole life.
    NetplayStub service;
    ZindelLauncherCGameDesc d{};
    d.netplay_option = 1;
    d.netplay = &service.ops;
    d.netplay_activate = netplay_hook_record;
    auto m = std::make_unique<LauncherModel>();
    zui_model_init(m.get(), nullptr, &d, nullptr);
    // The record is shared between calls and tests, so it is emptied after the model is set up and
    // before the screen changes that count.
    netplay_hook_calls().clear();
    zui_set_screen(m.get(), 9);
    zui_set_screen(m.get(), 9);
    zui_set_screen(m.get(), 3);
    // Set by hand to show that going to screen 1 closes the lobby dialog.
    m->join_lobby_open = 1;
    zui_set_screen(m.get(), 1);
    EXPECT_EQ(m->join_lobby_open, 0);
    zui_set_screen(m.get(), 0);
    // Screen 10 is refused and the model stays on 0.
    zui_set_screen(m.get(), 10);
    EXPECT_EQ(m->screen, 0);
    // Six calls leave only two records, 1 and then 0. The hook reports a change between on and
    // off, not each screen change, and asking for the same screen twice adds nothing.
    EXPECT_EQ(netplay_hook_calls(), (std::vector<int32_t>{1, 0}));

    // Without the netplay option the hook is never called.
    d.netplay_option = 0;
    // The hook pointer is still set in the description, so the option alone decides. The model has
    // to be initialised again to pick up the change.
    zui_model_init(m.get(), nullptr, &d, nullptr);
    netplay_hook_calls().clear();
    zui_set_screen(m.get(), 3);
    EXPECT_EQ(m->screen, 3);
    EXPECT_TRUE(netplay_hook_calls().empty());
}

TEST(LauncherOptions, SmallSettersAndTexts) {
    auto m = fresh();
    m->solar_offered = 1;
    // Blanks and tabs are trimmed at both ends before the text is cut to 15 characters, which
    // drops the final 0. Cutting first would lose two more digits to the leading blanks.
    zui_set_solar_postal_code(m.get(), " \t90210-1234567890\t ");
    EXPECT_STREQ(m->settings.solar_postal_code, "90210-123456789");
    zui_set_solar_country(m.get(), "\tUS ");
    EXPECT_STREQ(m->settings.solar_country, "US");
    // Both values are brought into range: level 12 drops to 8, and full sun 10 rises to 300.
    zui_set_solar_level(m.get(), 12);
    zui_set_solar_full_sun(m.get(), 10);
    EXPECT_EQ(m->settings.solar_level, 8);
    EXPECT_EQ(m->settings.solar_full_sun, 300);
    zui_set_solar_postal_code(m.get(), nullptr);
    EXPECT_STREQ(m->settings.solar_postal_code, "");

    // This profile has the cells option, so the step that the default profile refuses works here.
    // The result is held between 1 and 16.
    m->profile = launcher_profile_by_id("genesis");
    zui_cells_step(m.get(), 20);
    EXPECT_EQ(m->settings.cells, 16);
    zui_cells_step(m.get(), -40);
    EXPECT_STREQ(zui_cells_label(m.get()), "1 cells");

    EXPECT_STREQ(zui_audio_device_label(m.get()), "(system default)");
    // Much longer than the setting can hold. The name is cut to 127 characters and still ends with
    // a terminating zero.
    std::string long_name(300, 'x');
    zui_set_audio_device(m.get(), long_name.c_str());
    EXPECT_EQ(std::strlen(m->settings.audio_device), 127u);

    m->msu1_offer_visible = 1;
    // Skipping hides the offer and also records that it was skipped, as two separate flags.
    zui_skip_msu1_offer(m.get());
    EXPECT_EQ(m->msu1_offer_visible, 0);
    EXPECT_EQ(m->msu1_offer_skipped, 1);

    EXPECT_EQ(zui_netplay_refusal_text("", 0), nullptr);
    // An unknown code gives a null pointer, so a caller must check the result before using it as
    // text.
    EXPECT_EQ(zui_netplay_refusal_text("nope", 0), nullptr);
    // Wrapped in std::string to compare the texts and not the pointers. The second argument
    // changes the wording for the same code.
    EXPECT_NE(std::string(zui_netplay_refusal_text("relay_unavailable", 1)),
              std::string(zui_netplay_refusal_text("relay_unavailable", 0)));
    EXPECT_STREQ(zui_netplay_refusal_text("host_relay_spectators", 0),
                 "A match carried by the host can't include spectators. Remove them and press Play again.");
}

}  // namespace
