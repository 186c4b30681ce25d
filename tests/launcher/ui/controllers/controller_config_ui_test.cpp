// The controller configuration screen, its input-source list, the shortcut
// tables and the Assist Tools page drawn on a hidden window: which parts show
// for which console and host, what the cells read, and what pressing their
// buttons changes. Buttons are pressed through ImGui's own activation of an
// item id, so no test depends on where a widget lands.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/console_profiles.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/input/binds.h"
#include "launcher/input/binds_io.h"
#include "launcher/input/pad_frame.h"
#include "launcher/ui/controllers/controller_config.h"
#include "launcher/ui/controllers/pad_names.h"
#include "tests/launcher/support/fixtures.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/scratch.h"

namespace {

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

const char* const kShortcutNames[8] = {"Menu",   "Fast-forward (hold)", "Screenshot", "Fullscreen", "States",
                                       "Rewind", "Player 1: L",         "Player 1: R"};

// A model on one fixture console with the game's eight host shortcuts, its
// binding files in a scratch folder.
struct Screen {
    lt::TempDir dir;
    lt::GuiRig rig;
    LauncherTheme theme;
    LauncherModel* m = nullptr;

    explicit Screen(const char* fixture) {
        // Consoles without a binding file of their own keep one beside the
        // program: here, in the test's folder.
        binds_set_exe_folder(dir.path().c_str());
        bool found = false;
        const ZindelLauncherCGameDesc* desc = lt::fixture_desc(fixture, dir.path(), &found);
        LauncherSettings s = lt::fixture_settings();
        zui_model_init(&rig.model(), &s, desc, nullptr);
        m = &rig.model();
        theme = launcher_theme_for(m->profile ? m->profile->id : nullptr);
        m->shortcut_aux = kShortcutNames;
        m->shortcut_count = 8;
        binds_init(m, dir.file("config.ini").c_str(), dir.file("keybinds.ini").c_str());
        controller_config_reset();
    }
    ~Screen() { binds_set_exe_folder(nullptr); }
    bool open() { return rig.open(1100, 880); }
    std::string text() {
        return rig.frame_text([&] {
            zui_poll_gamepads_count(m);
            draw_controller_config(m, theme);
        });
    }
    void frame() {
        rig.frame_text([&] {
            zui_poll_gamepads_count(m);
            draw_controller_config(m, theme);
        });
    }
};

// The child region whose id is `region` in the rig's window.
ImGuiWindow* region_window(const char* region) {
    std::string part = std::string("/") + region + "_";
    for (ImGuiWindow* w : GImGui->Windows)
        if (std::strstr(w->Name, part.c_str())) return w;
    return nullptr;
}

// Presses the item `label` drawn directly in the region on the next frame.
bool press(const char* region, const char* label) {
    ImGuiWindow* w = region_window(region);
    if (!w) return false;
    ImGui::ActivateItem(ImHashStr(label, 0, w->ID));
    return true;
}

// Presses the entry `index` of an input-source list drawn in the rig's window.
void press_entry(int index) {
    ImGuiWindow* w = ImGui::FindWindowByName("##rig_text");
    ASSERT_NE(w, nullptr);
    ImGuiID seed = ImHashData(&index, sizeof index, w->ID);
    ImGui::ActivateItem(ImHashStr("##entry", 0, seed));
}

SDL_Event key_down(SDL_Scancode sc) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    return e;
}

// One virtual game controller, attached until destroyed.
struct VirtualPad {
    explicit VirtualPad(const char* name) {
        SDL_VirtualJoystickDesc desc;
        std::memset(&desc, 0, sizeof desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = name;
        int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) return;
        instance = SDL_JoystickGetDeviceInstanceID(index);
        joystick = SDL_JoystickOpen(index);
        // Triggers rest at the bottom of the joystick range.
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            SDL_JoystickSetVirtualAxis(joystick, a, a >= SDL_CONTROLLER_AXIS_TRIGGERLEFT ? -32768 : 0);
    }
    ~VirtualPad() {
        if (!joystick) return;
        SDL_JoystickClose(joystick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
        SDL_JoystickUpdate();
    }
    void button(int b, bool down) {
        SDL_JoystickSetVirtualButton(joystick, b, down ? SDL_PRESSED : SDL_RELEASED);
        SDL_GameControllerUpdate();
    }
    SDL_Joystick* joystick = nullptr;
    int32_t instance = -1;
};

int list_index(int32_t instance) {
    int count = 0;
    const LauncherPadInfo* pads = launcher_connected_pads(&count);
    for (int i = 0; i < count; ++i)
        if (pads[i].instance_id == instance) return i;
    return -1;
}

LauncherPadInfo pad_info(int32_t instance, const char* guid, const char* name) {
    LauncherPadInfo p{};
    p.instance_id = instance;
    std::snprintf(p.guid, sizeof p.guid, "%s", guid);
    std::snprintf(p.name, sizeof p.name, "%s", name);
    return p;
}

// ---- the screen ------------------------------------------------------------

// This game: one player with bindings in the settings record. Live parts show,
// the dormant ones (pak, mouse, motion, camera, light gun, fast forward) do not.
TEST(ControllerConfig, GameScreenShowsItsLivePartsOnly) {
    Screen s("nes");
    ASSERT_TRUE(s.open());
    s.m->settings.input_source[0] = 1;
    s.m->settings.key_bindings[0][4] = SDL_SCANCODE_X;
    s.m->settings.key_bindings[0][5] = 9999;  // a hand-edited config.ini
    s.m->settings.shortcut_keys[1] = SDL_SCANCODE_TAB;
    std::string text = s.text();
    for (const char* part : {"CONTROLLER - PLAYER 1", "Input source", "Deadzone", "INPUT BINDINGS - PLAYER 1",
                             "Auto Map All", "Reset to Defaults", "HOST SHORTCUTS", "(keyboard and controller)",
                             "Fast-forward (hold)", "Player 1: R", "Controller", "Tab"})
        EXPECT_TRUE(has(text, part)) << part << "\n" << text;
    for (const char* part : {"CONTROLLER PAK", "MOUSE", "MOTION", "3D CAMERA", "ZAPPER", "FAST FORWARD",
                             "KEYBOARD BINDINGS", "Save Profile"})
        EXPECT_FALSE(has(text, part)) << part;
    EXPECT_TRUE(has(text, "A [ X ]")) << "one key slot per button, by SDL's scancode name\n" << text;
    EXPECT_TRUE(has(text, "B [ (unbound) ]")) << text;
    EXPECT_EQ(s.m->settings.key_bindings[0][5], 9999) << "a strange code stays until rebound";

    // On gamepad input the cells read the pad codes; a strange one names what it can.
    s.m->settings.input_source[0] = 2;
    s.m->settings.pad_bindings[0][4] = 1;
    s.m->settings.pad_bindings[0][5] = 150;
    text = s.text();
    std::string a_name = SDL_GameControllerGetStringForButton(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(has(text, ("A [ " + a_name + " ]").c_str())) << text;
    EXPECT_TRUE(has(text, "B [ axis- ]")) << text;
    EXPECT_EQ(s.m->settings.pad_bindings[0][5], 150);
}

// The slider's top is 50 while the value is 50 or less and 100 above: typing
// more than the top into it (ctrl-click's text entry) stores the top.
TEST(ControllerConfig, DeadzoneRangeFollowsTheValue) {
    struct {
        int stored;
        const char* typed;
        int top;
    } cases[] = {{60, "100", 100}, {40, "99", 50}};
    for (const auto& c : cases) {
        Screen s("nes");
        ASSERT_TRUE(s.open());
        s.m->settings.deadzone[0] = c.stored;
        for (int k = 0; k < 3; ++k) s.frame();  // the regions take their height
        ImGuiWindow* w = region_window("cfg_src");
        ASSERT_NE(w, nullptr);
        ImGuiID slider = ImHashStr("##dz", 0, w->ID);
        s.rig.frame_text([&] {
            GImGui->NavActivateInputId = slider;
            draw_controller_config(s.m, s.theme);
        });
        s.rig.frame_text([&] {
            ImGui::GetIO().AddInputCharactersUTF8(c.typed);
            draw_controller_config(s.m, s.theme);
        });
        s.frame();
        EXPECT_EQ(s.m->settings.deadzone[0], c.top) << "stored " << c.stored;
    }
}

// A host with a speed scale above 1 gets the fast-forward block: 25 at scale 10
// reads 2.5x, "4x" stores 40, a typed speed is clamped and rounded, and one
// that is not a number is ignored.
TEST(ControllerConfig, FastForwardOnTheHostScale) {
    Screen s("nes");
    ASSERT_TRUE(s.open());
    s.m->hotkey_limit = 10;
    s.m->count_floor = 10;
    s.m->count_cap = 50;
    s.m->settings.fast_forward_speed = 25;
    std::string text = s.text();
    EXPECT_TRUE(has(text, "FAST FORWARD")) << text;
    EXPECT_TRUE(has(text, "2.5x")) << text;
    EXPECT_FLOAT_EQ(controller_ff_speed(s.m), 2.5f);
    ASSERT_TRUE(press("cfg_assist_binds", "4x"));
    s.frame();
    EXPECT_EQ(s.m->settings.fast_forward_speed, 40);

    struct {
        float typed;
        int32_t stored;
    } cases[] = {{3.14f, 31}, {9.0f, 50}, {0.2f, 10}, {NAN, 10}, {INFINITY, 10}};
    for (const auto& c : cases) {
        controller_ff_store_speed(s.m, c.typed);
        EXPECT_EQ(s.m->settings.fast_forward_speed, c.stored) << c.typed;
    }
}

// A host that keeps the binding editor to itself drops the bindings, the
// light gun and the shortcuts.
TEST(ControllerConfig, HiddenBindingEditorEndsTheScreenAfterTheSource) {
    Screen s("nes");
    ASSERT_TRUE(s.open());
    s.m->zapper_offered = 1;
    EXPECT_TRUE(has(s.text(), "ZAPPER (LIGHT GUN)"));
    s.m->controller_page_offered = 1;
    std::string text = s.text();
    EXPECT_TRUE(has(text, "Deadzone")) << text;
    for (const char* part : {"INPUT BINDINGS", "ZAPPER", "HOST SHORTCUTS", "Auto Map All"})
        EXPECT_FALSE(has(text, part)) << part;
}

// The light-gun section on a description that offers it: its toggles flip the
// settings' tri-states and write no keybinds file.
TEST(ControllerConfig, ZapperTogglesFlipTheSettingsOnly) {
    Screen s("nes");
    ASSERT_TRUE(s.open());
    s.m->zapper_offered = 1;
    s.m->zapper_mouse = 1;
    s.m->zapper_crosshair = 1;
    s.m->settings.zapper_mouse_setting = 1;
    s.m->settings.zapper_crosshair_setting = 1;
    std::string text = s.text();
    EXPECT_TRUE(has(text, "The mouse is the Zapper: move to aim, left-click to fire.")) << text;
    ASSERT_TRUE(press("cfg_zapper", "Mouse acts as the Zapper"));
    s.frame();
    EXPECT_EQ(s.m->settings.zapper_mouse_setting, -1);
    EXPECT_EQ(s.m->settings.zapper_crosshair_setting, 1);
    ASSERT_TRUE(press("cfg_zapper", "Show crosshair (hides the OS cursor)"));
    s.frame();
    EXPECT_EQ(s.m->settings.zapper_crosshair_setting, -1);
    EXPECT_FALSE(lt::file_exists(s.dir.file("keybinds.ini")));
}

// Auto Map over the keyboard captures every button in order, one key a frame.
TEST(ControllerConfig, AutoMapOverKeys) {
    Screen s("nes");
    ASSERT_TRUE(s.open());
    s.m->settings.input_source[0] = 1;
    s.rig.on_event = [&](SDL_Event* e) { return capture_binding_event(s.m, e); };
    s.frame();
    ASSERT_TRUE(press("cfg_binds", "Auto Map All"));
    s.frame();
    EXPECT_EQ(controller_config_state().auto_map_player, 0);
    const SDL_Scancode keys[8] = {SDL_SCANCODE_W, SDL_SCANCODE_S, SDL_SCANCODE_A,      SDL_SCANCODE_D,
                                  SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_RETURN, SDL_SCANCODE_RSHIFT};
    std::string text = s.text();
    EXPECT_TRUE(has(text, "Auto Map 1/8 - press Up")) << text;
    for (SDL_Scancode k : keys) {
        s.rig.push(key_down(k));
        s.frame();
    }
    s.frame();
    for (int b = 0; b < 8; ++b) EXPECT_EQ(s.m->settings.key_bindings[0][b], keys[b]) << b;
    EXPECT_EQ(controller_config_state().auto_map_step, -1);
    EXPECT_FALSE(s.m->capture.capturing);
    s.rig.on_event = nullptr;
}

// With a held pad Auto Map waits ("release the controller") and starts the
// next capture once the pad is idle.
TEST(ControllerConfig, AutoMapWaitsForAHeldPad) {
    Screen s("nes");
    ASSERT_TRUE(s.open());
    // A hidden window never has focus: pads report to it only with this hint.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    VirtualPad pad("Rig Pad Held");
    ASSERT_GE(pad.instance, 0) << SDL_GetError();
    s.frame();
    zui_assign_input(s.m, 0, 2, pad.instance, "Rig Pad Held", "");
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    s.frame();
    EXPECT_EQ(zui_gamepad_idle(pad.instance), 0) << zui_gamepad_button_mask(pad.instance);
    controller_config_state().auto_map_step = 0;
    controller_config_state().auto_map_player = 0;
    std::string text = s.text();
    EXPECT_TRUE(has(text, "Auto Map - release the controller to continue")) << text;
    EXPECT_FALSE(s.m->capture.capturing);
    EXPECT_EQ(controller_config_state().auto_map_step, 0);
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    s.frame();
    text = s.text();
    EXPECT_TRUE(s.m->capture.capturing);
    EXPECT_TRUE(s.m->capture.capture_from_pad);
    EXPECT_EQ(controller_config_state().auto_map_step, 1);
    EXPECT_TRUE(has(text, "Auto Map 1/8 - press Up on the controller")) << text;
    controller_config_reset();
    zui_cancel_capture(s.m);
}

// The binding part and the profile buttons by console and input source.
TEST(ControllerConfig, FormsByConsoleAndSource) {
    struct {
        const char* console;
        int source;
        const char* guid;
        std::vector<const char*> shown;
        std::vector<const char*> absent;
    } cases[] = {
        {"psx",
         1,
         "",
         {"KEYBOARD BINDINGS - PLAYER 1", "yellow = bound more than once", "Map All Bindings", "Save Profile",
          "Rename Gamepad", "Delete Gamepad"},
         {"GAMEPAD BINDINGS", "Auto Map All"}},
        {"psx",
         2,
         "030000ffee",
         {"GAMEPAD BINDINGS - PLAYER 1", "Map All Bindings", "Rename Gamepad"},
         {"KEYBOARD BINDINGS"}},
        {"snes",
         1,
         "",
         {"KEYBOARD BINDINGS - PLAYER 1", "Auto Map All", "Save Profile", "Rename", "Delete Profile"},
         {"Input Profile Saved!", "INPUT BINDINGS"}},
        {"n64",
         2,
         "030000ffee",
         {"KEYBOARD BINDINGS - PLAYER 1", "Save Profile", "Rename Gamepad", "Delete Gamepad", "{ None }"},
         {"Map All Bindings"}},
    };
    for (const auto& c : cases) {
        Screen s(c.console);
        ASSERT_TRUE(s.open());
        if (c.source == 2)
            zui_assign_input(s.m, 0, 2, 0, "Pad", c.guid);
        else
            zui_assign_input(s.m, 0, c.source, -1, nullptr, nullptr);
        std::string text;
        for (int k = 0; k < 2; ++k) text = s.text();
        for (const char* part : c.shown) EXPECT_TRUE(has(text, part)) << c.console << ": " << part << "\n" << text;
        for (const char* part : c.absent) EXPECT_FALSE(has(text, part)) << c.console << ": " << part;
    }
}

// Each console's rename popup holds its own name field: only that id takes
// the text input.
TEST(ControllerConfig, RenameFieldIdPerConsole) {
    const char* const ids[] = {"##snes_rename_pad", "##n64_rename_pad", "##rename_pad"};
    struct {
        const char* console;
        const char* button;
        const char* title;
        const char* field;
    } cases[] = {
        {"snes", "Rename", "Rename Controller", "##snes_rename_pad"},
        {"n64", "Rename Gamepad", "Rename Gamepad", "##n64_rename_pad"},
        {"psx", "Rename Gamepad", "Rename Gamepad", "##rename_pad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.console);
        Screen s(c.console);
        ASSERT_TRUE(s.open());
        zui_assign_input(s.m, 0, 2, 0, "Pad", "030000ffee");
        for (int k = 0; k < 3; ++k) s.frame();
        ASSERT_TRUE(press("cfg_src", c.button));
        for (int k = 0; k < 2; ++k) s.frame();
        ImGuiWindow* popup = ImGui::FindWindowByName(c.title);
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->Active);
        // The other ids first: none of them is drawn, so none becomes active.
        for (const char* id : ids) {
            if (std::strcmp(id, c.field) == 0) continue;
            const ImGuiID other = ImHashStr(id, 0, popup->ID);
            s.rig.frame_text([&] {
                GImGui->NavActivateInputId = other;
                draw_controller_config(s.m, s.theme);
            });
            EXPECT_NE(GImGui->ActiveId, other) << id;
        }
        const ImGuiID own = ImHashStr(c.field, 0, popup->ID);
        s.rig.frame_text([&] {
            GImGui->NavActivateInputId = own;
            draw_controller_config(s.m, s.theme);
        });
        EXPECT_EQ(GImGui->ActiveId, own);
        controller_config_reset();
    }
}

// ---- the input-source list ---------------------------------------------------

// This game's console lists the connected pads by their own names and assigns
// the chosen one; with none, a disabled "(no gamepad connected)".
TEST(InputSourceList, GamePadsByNameAndChoosingAssigns) {
    Screen s("nes");
    ASSERT_TRUE(s.open());
    auto list = [&] {
        return s.rig.frame_text([&] {
            zui_poll_gamepads_count(s.m);
            draw_input_source_combo(s.m, 0);
        });
    };
    std::string text = list();
    EXPECT_TRUE(has(text, "None")) << text;
    EXPECT_TRUE(has(text, "Keyboard")) << text;
    EXPECT_TRUE(has(text, "(no gamepad connected)")) << text;

    VirtualPad pad("Rig Pad %s ##odd");
    ASSERT_GE(pad.instance, 0) << SDL_GetError();
    text = list();
    EXPECT_TRUE(has(text, "Rig Pad %s ##odd")) << "the name is shown as it is\n" << text;
    EXPECT_FALSE(has(text, "(no gamepad connected)"));
    int index = list_index(pad.instance);
    ASSERT_GE(index, 0);
    press_entry(index);
    list();
    EXPECT_EQ(s.m->settings.input_source[0], 2);
    EXPECT_EQ(s.m->settings.pad_attach[0], pad.instance + 1);
    EXPECT_STREQ(s.m->pad_name[0], "Rig Pad %s ##odd");
}

// Other consoles: pads of one kind are told apart, a pad another player uses
// is listed but cannot be chosen.
TEST(InputSourceList, SameKindPadsAndPadsInUse) {
    Screen s("n64");
    ASSERT_TRUE(s.open());
    LauncherPadInfo pads[2] = {pad_info(0, "03000000aaaa", "Gamepad"), pad_info(1, "03000000aaaa", "Gamepad")};
    InputSourceCandidate list[INPUT_SOURCE_MAX_CANDIDATES];
    int n = input_source_candidates(s.m, 0, pads, 2, list, INPUT_SOURCE_MAX_CANDIDATES);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(list[0].name, "Controller");
    EXPECT_STREQ(list[1].name, "Controller (2)");

    // Player 2 holds SDL's first pad (instance 0, attached field 1).
    zui_assign_input(s.m, 1, 2, 0, "Controller", "03000000aaaa");
    auto draw = [&] { draw_input_source_combo(s.m, 0, pads, 2); };
    std::string text = s.rig.frame_text(draw);
    EXPECT_TRUE(has(text, "Controller (2)")) << text;
    press_entry(0);
    s.rig.frame_text(draw);
    EXPECT_NE(s.m->settings.input_source[0], 2) << "a pad in use is not choosable";
    press_entry(1);
    s.rig.frame_text(draw);
    EXPECT_EQ(s.m->settings.input_source[0], 2);
    EXPECT_EQ(s.m->settings.pad_attach[0], 2) << "instance 1";
}

// The disc console lists the pads its pad file remembers; one not connected
// reads "(disconnected)" and can be chosen.
TEST(InputSourceList, RememberedDiscPadDisconnected) {
    Screen s("psx");
    lt::write_file(s.dir.file("input.ini"), "[gamepads]\n030000aabbcc = Old Pad\n");
    binds_init(s.m, s.dir.file("config.ini").c_str(), s.dir.file("keybinds.ini").c_str());
    ASSERT_TRUE(s.open());
    auto draw = [&] { draw_input_source_combo(s.m, 0, nullptr, 0); };
    std::string text = s.rig.frame_text(draw);
    ASSERT_TRUE(has(text, "Old Pad (disconnected)")) << text;
    EXPECT_FALSE(has(text, "(no gamepad connected)"));
    press_entry(0);
    s.rig.frame_text(draw);
    EXPECT_EQ(s.m->settings.input_source[0], 2);
    EXPECT_STREQ(s.m->settings.pad_guid[0], "030000aabbcc");
}

// ---- shortcut tables ---------------------------------------------------------

// The two forms differ in their waiting texts; only the captured cell reads
// one, and the listening line follows the table on the controller screen.
TEST(ShortcutTable, CaptureMarksOneCellInEachForm) {
    Screen s("nes");
    ASSERT_TRUE(s.open());
    s.m->settings.shortcut_keys[0] = 0;
    s.m->settings.shortcut_keys[2] = 9999;
    s.m->capture.capturing = 1;
    s.m->capture.shortcut_capture = 1;
    s.m->capture.capture_index = 3;
    struct {
        ShortcutTableForm form;
        const char* waiting;
    } cases[] = {{SHORTCUT_TABLE_CONTROLLER, "[ key... ]"}, {SHORTCUT_TABLE_ASSIST, "[ press a key... ]"}};
    for (const auto& c : cases) {
        std::string text = s.rig.frame_text([&] { draw_shortcut_table(s.m, s.theme, c.form, nullptr, 0); });
        EXPECT_EQ(count_of(text, c.waiting), 1) << text;
        EXPECT_GE(count_of(text, "(unbound)"), 2) << "no code and a code SDL does not know\n" << text;
        EXPECT_TRUE(has(text, "Controller")) << "the column shows on this console without a pad";
    }
    EXPECT_TRUE(has(s.text(), "Listening... (Esc cancels, Backspace unbinds)"));
    EXPECT_EQ(s.m->settings.shortcut_keys[2], 9999);
    zui_cancel_capture(s.m);
}

// On the disc console the controller column needs player 1's own pad; single
// buttons read "select + " and bring the Select hint.
TEST(ShortcutTable, DiscConsoleColumnAndSelectHint) {
    Screen s("psx");
    ASSERT_TRUE(s.open());
    LauncherPadInfo pad = pad_info(0, "030000ffee", "Disc Pad");
    auto draw = [&] { draw_shortcut_table(s.m, s.theme, SHORTCUT_TABLE_CONTROLLER, &pad, 1); };
    s.m->settings.input_source[0] = 1;
    std::string text = s.rig.frame_text(draw);
    EXPECT_TRUE(has(text, "| Action | Keyboard |")) << text;
    EXPECT_FALSE(has(text, "| Controller |")) << text;
    EXPECT_TRUE(has(text, "Controller shortcuts hidden: set Player 1's input source to a gamepad.")) << text;
    s.m->settings.input_source[0] = 2;
    text = s.rig.frame_text(draw);
    EXPECT_TRUE(has(text, "Controller shortcuts hidden: Player 1's gamepad is not connected.")) << text;

    zui_assign_input(s.m, 0, 2, 0, "Disc Pad", "030000ffee");
    s.m->settings.shortcut_pads[0] = 1;
    text = s.rig.frame_text(draw);
    std::string a_name = SDL_GameControllerGetStringForButton(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(has(text, ("select + " + a_name).c_str())) << text;
    EXPECT_TRUE(has(text, "Single-button shortcuts fire with Select held")) << text;
    s.m->settings.shortcut_pads[0] = 1080;
    EXPECT_FALSE(has(s.rig.frame_text(draw), "Single-button shortcuts")) << "a chord needs no Select";
}

// ---- Assist Tools page -------------------------------------------------------

TEST(AssistTools, SpeedSliderOnlyForARangeAndPsxKeyboardHidesTheColumn) {
    Screen s("nes");
    ASSERT_TRUE(s.open());
    auto page = [&] { return s.rig.frame_text([&] { draw_assist_tools_page(s.m, s.theme); }); };
    s.m->count_floor = 2;
    s.m->count_cap = 2;
    std::string text = page();
    EXPECT_TRUE(has(text, "Enable Assist Tools / Cheats")) << text;
    EXPECT_TRUE(has(text, "This optional host mode enables game-specific convenience features.")) << text;
    EXPECT_FALSE(has(text, "FAST-FORWARD SPEED")) << text;
    EXPECT_TRUE(has(text, "HOST SHORTCUTS")) << text;
    EXPECT_TRUE(has(text, "Press a controller button or chord.")) << text;
    s.m->count_cap = 8;
    s.m->settings.fast_forward_speed = 6;
    text = page();
    EXPECT_TRUE(has(text, "FAST-FORWARD SPEED")) << text;
    EXPECT_TRUE(has(text, "6x")) << text;

    Screen psx("psx");
    psx.m->settings.input_source[0] = 1;
    for (int k = 0; k < 3; ++k) text = s.rig.frame_text([&] { draw_assist_tools_page(psx.m, psx.theme); });
    EXPECT_TRUE(has(text, "| Action | Keyboard |")) << text;
    EXPECT_FALSE(has(text, "| Controller |")) << text;
    EXPECT_TRUE(has(text, "Controller shortcuts hidden: set Player 1's input source to a gamepad.")) << text;
}

// Reset copies the host's defaults over the live shortcuts; on this game's
// console it writes no binding file.
TEST(AssistTools, ResetHostShortcutsWritesNoFileOnTheGameConsole) {
    Screen s("nes");
    ASSERT_TRUE(s.open());
    for (int i = 0; i < 8; ++i) {
        s.m->default_shortcut_keys[i] = SDL_SCANCODE_F1 + i;
        s.m->settings.shortcut_keys[i] = 0;
    }
    s.m->has_default_settings = 1;
    auto page = [&] { return s.rig.frame_text([&] { draw_assist_tools_page(s.m, s.theme); }); };
    page();
    ASSERT_TRUE(press("assist_tools_page", "Reset Host Shortcuts"));
    page();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.m->settings.shortcut_keys[i], SDL_SCANCODE_F1 + i) << i;
    EXPECT_FALSE(lt::file_exists(s.dir.file("keybinds.ini")));
    EXPECT_FALSE(lt::file_exists(s.dir.file("config.ini")));

    s.m->capture.capturing = 1;
    s.m->capture.shortcut_capture = 1;
    s.m->capture.capture_index = 3;
    std::string text = page();
    EXPECT_EQ(count_of(text, "[ press a key... ]"), 1) << text;
    EXPECT_TRUE(has(text, "Listening... (Esc cancels, Backspace unbinds)")) << text;
    zui_cancel_capture(s.m);
}

}  // namespace
