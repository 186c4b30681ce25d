// Controller button and binding-code texts and the shortcut tables'
// controller-column test.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "launcher/core/console_profiles.h"
#include "launcher/ui/controllers/pad_names.h"

namespace {

// The 96-byte buffer leaves room for each text expected below, so a mismatch means a wrong name
// and not a cut one. Cutting is checked separately with a six-byte buffer.
std::string text_of(int32_t code) {
    char out[96];
    pad_binding_text(code, out, sizeof out);
    return out;
}

// Expected names are asked of SDL at run time, so the tables follow the SDL in use. SDL returns
// null for a value it does not name, which must not reach std::string, so pass only real
// enumerators here.
std::string sdl_button(SDL_GameControllerButton b) { return SDL_GameControllerGetStringForButton(b); }
std::string sdl_axis(SDL_GameControllerAxis a) { return SDL_GameControllerGetStringForAxis(a); }

// Codes against SDL's own names: buttons with the launcher's short forms,
// half axes, held-button masks and the codes that name nothing.
TEST(PadNames, ButtonNamesAndBindingCodes) {
    // Three ranges share one integer. A button is its SDL index plus 1, so 5 is index 4. A half
    // axis is 100 + 2 * axis, plus 1 for the positive side, so 105 is axis 2 "+". From 1000 up the
    // rest is a bit mask of held buttons: 1080 leaves 80 = 16 + 64, bits 4 and 6, joined lowest
    // first. An empty mask, 1000, reads as unbound.
    struct {
        int32_t code;
        std::string text;
    } cases[] = {
        {0, "(unbound)"},
        {-5, "(unbound)"},
        {1, sdl_button(SDL_CONTROLLER_BUTTON_A)},
        {5, "select"},
        {7, sdl_button(SDL_CONTROLLER_BUTTON_START)},
        {8, "l3"},
        {9, "r3"},
        {10, "l1"},
        {11, "r1"},
        {100, sdl_axis(SDL_CONTROLLER_AXIS_LEFTX) + "-"},
        {101, sdl_axis(SDL_CONTROLLER_AXIS_LEFTX) + "+"},
        {105, sdl_axis(SDL_CONTROLLER_AXIS_RIGHTX) + "+"},
        {1000, "(unbound)"},
        {1080, "select + " + sdl_button(SDL_CONTROLLER_BUTTON_START)},
        {99, "button"},  // an index SDL does not name
        {150, "axis-"},  // an axis SDL does not name
        {1000 + (1 << 30), "button"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(c.code), c.text) << c.code;
    EXPECT_STREQ(pad_button_short_name(-1), "button");
    // Six bytes hold five characters and the terminator, so "select + ..." is cut to "selec" and
    // still ends properly.
    char small[6];
    pad_binding_text(1080, small, sizeof small);
    EXPECT_STREQ(small, "selec");
}

TEST(PadNames, ShortcutPadTextPrefixesSelectOnTheDiscConsole) {
    std::unique_ptr<LauncherModel> owned(new LauncherModel{});
    LauncherModel* m = owned.get();
    char out[SHORTCUT_PAD_TEXT_SIZE];
    struct {
        const char* console;
        int32_t code;
        std::string text;
    } cases[] = {
        {"psx", 1, "select + " + sdl_button(SDL_CONTROLLER_BUTTON_A)},
        {"psx", 101, "select + " + sdl_axis(SDL_CONTROLLER_AXIS_LEFTX) + "+"},
        {"psx", 1080, "select + " + sdl_button(SDL_CONTROLLER_BUTTON_START)},  // a chord has no prefix
        {"psx", 0, "(unbound)"},
        {"nes", 1, sdl_button(SDL_CONTROLLER_BUTTON_A)},
    };
    for (const auto& c : cases) {
        // One model serves all the cases, and only its profile decides whether the prefix appears.
        m->profile = launcher_profile_by_id(c.console);
        shortcut_pad_text(m, c.code, out);
        EXPECT_EQ(std::string(out), c.text) << c.console << " " << c.code;
    }
    // Without a model there is no console to ask, so the plain binding text comes out, as for
    // "nes".
    shortcut_pad_text(nullptr, 1, out);
    EXPECT_EQ(std::string(out), sdl_button(SDL_CONTROLLER_BUTTON_A));
}

TEST(PadNames, ShortcutPadColumn) {
    std::unique_ptr<LauncherModel> owned(new LauncherModel{});
    LauncherModel* m = owned.get();
    // Instance ids start at 0, so a zeroed model would seem to hold SDL's first pad; -1 marks each
    // slot as empty.
    for (int32_t& id : m->pad_instance) id = -1;
    EXPECT_TRUE(assist_pad_column_shown(nullptr, nullptr, 0));
    m->profile = launcher_profile_by_id("snes");
    EXPECT_TRUE(assist_pad_column_shown(m, nullptr, 0)) << "shown with no pad connected";
    m->profile = launcher_profile_by_id("psx");
    EXPECT_FALSE(assist_pad_column_shown(m, nullptr, 0));

    LauncherPadInfo pad{};
    pad.instance_id = 0;  // SDL's first pad
    std::snprintf(pad.guid, sizeof pad.guid, "%s", "abcd");
    // Source 2 is the setting under which an attached pad makes the column show. The last check
    // sets it to 1 and the column goes, though the pad still matches.
    m->settings.input_source[0] = 2;
    EXPECT_FALSE(assist_pad_column_shown(m, &pad, 1)) << "no pad attached";
    m->pad_instance[0] = 0;
    EXPECT_FALSE(assist_pad_column_shown(m, &pad, 1)) << "presence is the attached-pad field, not the instance";
    m->settings.pad_attach[0] = 1;  // instance 0 + 1
    EXPECT_TRUE(assist_pad_column_shown(m, &pad, 1));
    // With the attachment cleared, the stored GUID alone has to find the pad, by matching the
    // "abcd" in its description.
    m->settings.pad_attach[0] = 0;
    std::snprintf(m->settings.pad_guid[0], sizeof m->settings.pad_guid[0], "%s", "abcd");
    EXPECT_TRUE(assist_pad_column_shown(m, &pad, 1));
    m->settings.input_source[0] = 1;
    EXPECT_FALSE(assist_pad_column_shown(m, &pad, 1));
}

}  // namespace
