// Controller button and binding-code texts and the shortcut tables'
// controller-column test.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "launcher/core/console_profiles.h"
#include "launcher/ui/pad_names.h"

namespace {

// Copies the text out of a local buffer, so a case can compare it as a string; 96 bytes hold every
// text expected below.
std::string text_of(int32_t code) {
    char out[96];
    pad_binding_text(code, out, sizeof out);
    return out;
}

TEST(PadNames, ButtonNamesAndBindingCodes) {
    // Codes 1 to 99 are a button index plus one, from 100 on two per axis (105 is axis 2, plus
    // side), and from 1000 on a button mask: 1080 holds 80 = 16 + 64, bits 4 and 6, select and
    // start. An empty mask reads as unbound.
    struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {1, "a"},          {5, "select"},  {8, "l3"},       {9, "r3"},       {10, "l1"},
        {11, "r1"},        {7, "start"},   {100, "leftx-"}, {101, "leftx+"}, {105, "rightx+"},
        {1080, "select + start"},          {1000, "(unbound)"}, {0, "(unbound)"}, {-4, "(unbound)"},
        {99, "button"},    {150, "axis-"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(c.code), c.text) << c.code;
    EXPECT_STREQ(pad_button_short_name(-1), "button");
    // Six bytes leave room for five characters and the terminator, so the text is cut.
    char small[6];
    pad_binding_text(1080, small, sizeof small);
    EXPECT_STREQ(small, "selec");
}

TEST(PadNames, ShortcutPadColumn) {
    std::unique_ptr<LauncherModel> owned(new LauncherModel{});
    LauncherModel* m = owned.get();
    // Zero is a valid instance id, so a zeroed slot would already match the pad below.
    for (int32_t& id : m->pad_instance) id = -1;
    EXPECT_TRUE(shortcut_pad_column_shown(nullptr, nullptr, 0));
    m->profile = launcher_profile_by_id("snes");
    EXPECT_TRUE(shortcut_pad_column_shown(m, nullptr, 0));
    m->profile = launcher_profile_by_id("psx");
    EXPECT_FALSE(shortcut_pad_column_shown(m, nullptr, 0));

    LauncherPadInfo pad{};
    pad.instance_id = 0;  // SDL's first pad
    std::snprintf(pad.guid, sizeof pad.guid, "%s", "abcd");
    m->settings.input_source[0] = 2;
    EXPECT_FALSE(shortcut_pad_column_shown(m, &pad, 1));
    m->pad_instance[0] = 0;
    EXPECT_TRUE(shortcut_pad_column_shown(m, &pad, 1));
    // With the instance cleared, only the stored GUID can match.
    m->pad_instance[0] = -1;
    std::snprintf(m->settings.pad_guid[0], sizeof m->settings.pad_guid[0], "%s", "abcd");
    EXPECT_TRUE(shortcut_pad_column_shown(m, &pad, 1));
    // The GUID still matches here; the input source alone hides the column.
    m->settings.input_source[0] = 1;
    EXPECT_FALSE(shortcut_pad_column_shown(m, &pad, 1));
}

}  // namespace
