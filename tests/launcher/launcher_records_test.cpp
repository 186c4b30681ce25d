// The description and settings records as the model reads them: an all-zero
// description offers nothing, and a list counts only with a pointer and at
// least one entry, whatever the other half says.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "launcher/core/launcher_model.h"

namespace {

// Passes the description through unchanged and leaves the other init arguments null, so what the
// model holds comes from the description or from built-in defaults.
std::unique_ptr<LauncherModel> build(const ZindelLauncherCGameDesc& d) {
    auto m = std::make_unique<LauncherModel>();
    zui_model_init(m.get(), nullptr, &d, nullptr);
    return m;
}

// clang-format off
TEST(LauncherRecords, AllZeroDescriptionOffersNothing) {
    // The braces zero each field, pointers included, which is the state of a host that fills in
    // nothing.
    ZindelLauncherCGameDesc d{};
    auto m = build(d);
    // Gathering the flags in one array lets a single loop check them. A new flag has to be added
    // here by hand, and it must be no wider than a byte, since a brace list does not allow
    // narrowing.
    const uint8_t offered[] = {
        m->fixed_widescreen_offered, m->msu1_offered,         m->has_save_file,        m->solar_offered,
        m->integer_scale_offered,    m->hd_textures_offered,  m->zapper_offered,       m->render_thread_offered,
        m->controller_page_offered,  m->keyboard_mouse_offered, m->gyro_offered,       m->sharp_filter_offered,
        m->affine_smoothing_offered, m->frame_blend_offered,  m->run_ahead_offered,    m->custom_shader_offered,
        m->netplay_available,        m->jobs_offered,         m->patch_offered,        m->adaptive_aspect_offered,
        m->assist_tools_offered,     m->stylus_offered,       m->bindings_in_settings, m->controller_types_offered,
        m->analog_offered,           m->transfer_pak_offered, m->window_size_offered,  m->renderer_offered,
        m->internal_resolution_offered, m->antialiasing_offered, m->texture_filter_offered, m->fmv_filter_offered,
        m->screen_model_offered,     m->scanlines_offered,    m->frame_interpolation_offered,
        m->audio_section_offered,    m->rewind_offered,       m->vsync_offered,        m->vrr_offered,
        m->skip_fmv_offered,         m->bios_required,        m->deadzone_offered,     m->identity_offered,
        m->has_default_settings};
    // The elements are one byte each, so sizeof is also their number. The printed index is the
    // flag's position in the list above.
    for (size_t i = 0; i < sizeof offered; ++i) EXPECT_EQ(offered[i], 0) << "flag " << i;
    // One sum stands for all these counts, so a failure does not tell which list was filled. It
    // relies on no count being negative, which would let two errors cancel out.
    EXPECT_EQ(m->audio_device_count + m->renderer_count + m->internal_resolution_count + m->aspect_count +
                  m->layout_count + m->known_dump_count + m->texture_filter_count + m->content_pattern_count +
                  m->bios_pattern_count + m->language_count + m->disc_count + m->lobby_kind_count,
              0);
    EXPECT_EQ(m->expected_sha256_count + m->expected_sha1_count, 0);
    EXPECT_EQ(m->pak_ports, 0);
    EXPECT_EQ(m->shortcut_count, 0);
    // No callback may appear in the job table when the host gave none.
    EXPECT_EQ(m->jobs.disc_prepare, nullptr);
    // The title and the content noun are never null: missing text is replaced by these defaults,
    // so they can be shown directly.
    EXPECT_STREQ(m->title, "Unknown Game");
    EXPECT_STREQ(m->content_noun, "ROM");
}
// clang-format on

TEST(LauncherRecords, ListNeedsPointerAndCount) {
    static const char* const names[] = {"A", "B"};
    static const uint8_t digest[32] = {1};
    // Three broken pairs and one good one: a count of 5 without a pointer, then a pointer with 0
    // and with -3, must each give an empty list. Two names with a count of 2 keep their count.
    struct Case {
        const char* const* list;
        int32_t count;
        int32_t expect;
    } cases[] = {{nullptr, 5, 0}, {names, 0, 0}, {names, -3, 0}, {names, 2, 2}};
    for (const Case& c : cases) {
        ZindelLauncherCGameDesc d{};
        d.languages = c.list;
        d.language_count = c.count;
        d.audio_devices = c.list;
        d.audio_device_count = c.count;
        d.layout_labels = c.list;
        d.layout_count = c.count;
        d.expected_sha1 = c.list;
        d.expected_sha1_count = c.count;
        // This list is raw bytes and not strings, so it needs its own pointer, which is null in
        // the same case as the others.
        d.expected_sha256 = c.list ? digest : nullptr;
        d.expected_sha256_count = c.count;
        auto m = build(d);
        EXPECT_EQ(m->language_count, c.expect);
        EXPECT_EQ(m->audio_device_count, c.expect);
        EXPECT_EQ(m->layout_count, c.expect);
        EXPECT_EQ(m->expected_sha1_count, c.expect);
        EXPECT_EQ(m->expected_sha256_count, c.expect);
        // The pointer is dropped together with the count. With names and -3, for example,
        // languages must be null as well, so either half can be tested to see whether there is a
        // list.
        EXPECT_EQ(m->languages == nullptr, c.expect == 0);
        EXPECT_EQ(m->expected_sha256 == nullptr, c.expect == 0);
    }
}

// Builds the same description twice, with jobs_option as the one difference, to show that the
// option alone decides whether the job callbacks and their texts reach the model.
TEST(LauncherRecords, JobCallbacksOnlyWithTheJobsOption) {
    ZindelLauncherCGameDesc d{};
    d.rebuild = [](const char*, char*, int32_t, char*, int32_t, LauncherJobProgressFn, void*) -> int32_t { return 1; };
    d.rebuild_status = "building";
    d.toolchain_needed = 1;
    auto without = build(d);
    // The callback, its status text and the toolchain flag are all filled in, yet the model leaves
    // them out while the option is 0.
    EXPECT_EQ(without->jobs.rebuild, nullptr);
    EXPECT_EQ(without->jobs.toolchain_needed, 0);
    d.jobs_option = 1;
    auto with = build(d);
    // The model must hold the host's own function, so the pointers are compared and not the
    // results.
    EXPECT_EQ(with->jobs.rebuild, d.rebuild);
    EXPECT_STREQ(with->jobs.rebuild_status, "building");
    EXPECT_EQ(with->jobs.toolchain_needed, 1);
    EXPECT_EQ(with->jobs_offered, 1);
}

}  // namespace
