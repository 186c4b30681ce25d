// The controller section, the solar sensor section and the Transfer Pak body on
// a hidden launcher window: the text each shows for the model's state, and
// what clicks and typing on them store.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/core/console_profiles.h"
#include "launcher/core/launcher_entry.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/core/netplay_records.h"
#include "launcher/core/netplay_service.h"
#include "launcher/ui/controllers/controller_section.h"
#include "launcher/ui/controllers/pak_rows.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/pickers/picker_requests.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/ui/pickers/fake_picker_rig.h"

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Walks the string one character at a time by the length its lead byte announces. For C3 A9, C3
// masked with E0 gives C0, so n is 2, and A9 masked with C0 gives 80, so i moves on by 2. The
// check covers only this structure of lead and continuation bytes, which is what a cut inside a
// character breaks. An empty string passes.
bool valid_utf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // A continuation byte in lead position, 80 to BF, fits none of the patterns and gives 0.
        // That is how a string cut on its left inside a character is caught.
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // The second test catches a character cut off at the end of the string, and also keeps the
        // loop below from reading past it.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// The id of `label` in the last frame's window whose name holds `window_part`,
// with `push` pushed before it when it is not negative.
ImGuiID item_id(const char* window_part, const char* label, int push = -1) {
    for (ImGuiWindow* w : GImGui->Windows) {
        // Windows of earlier frames stay in ImGui's list, so inactive ones are skipped. The first
        // active match wins, so window_part has to be specific enough to pick the window meant.
        if (!w->Active || !std::strstr(w->Name, window_part)) continue;
        // Repeats ImGui's own id computation: the window's id is the seed, a pushed int is hashed
        // into it, then the label is hashed with the result. The label must be the full string
        // given to the widget, including any "##" part, and at most one pushed int is covered.
        ImGuiID seed = w->ID;
        if (push >= 0) seed = ImHashData(&push, sizeof push, seed);
        return ImHashStr(label, 0, seed);
    }
    // Zero is also ImGui's value for no item, so callers must not take two zeros for a match;
    // click() tests for that.
    return 0;
}

// A rig drawing one section in a window covering its display.
struct SectionRig {
    // When the window does not open or the console has no profile, ok stays false, and after a
    // failed open m is still null. Tests therefore assert ok before they touch m.
    explicit SectionRig(const char* console, int width = 700, int height = 700) : w(width), h(height) {
        if (!rig.open(width, height)) return;
        t = launcher_theme_for(console);
        // The global points at this rig's own member, so it must be cleared before the rig is
        // gone; the destructor does that.
        current_theme = &t;
        m = &rig.model();
        m->profile = launcher_profile_by_id(console);
        ok = m->profile != nullptr;
    }
    ~SectionRig() { current_theme = nullptr; }
    // Draws three frames and returns only the text of the last. ImGui sizes much of its layout
    // from the frame before, and a change of state made while drawing shows up a frame later, so a
    // single frame could give a stale picture.
    std::string text() {
        std::string s;
        for (int k = 0; k < 3; ++k) s = rig.frame_text(draw);
        return s;
    }
    // Sends one mouse event and draws one frame, so every call is a separate input step for ImGui.
    // The type chooses which member of the SDL_Event union is filled: motion for a move, button
    // for a press or release.
    void mouse(float x, float y, Uint32 type = SDL_MOUSEMOTION) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(rig.platform().window);
            e.motion.x = int(x);
            e.motion.y = int(y);
        } else {
            e.button.windowID = SDL_GetWindowID(rig.platform().window);
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = int(x);
            e.button.y = int(y);
        }
        rig.push(e);
        rig.frame_text(draw);
    }
    // Moves the mouse down column x until the item `id()` names is hovered,
    // then clicks it; false when no place along the column hovers it.
    bool click(float x, const std::function<ImGuiID()>& id) {
        // The first frames make the windows exist and settle, since item_id() can only find
        // windows that are active.
        text();
        // Steps of 3 pixels cannot skip an item that is 3 or more pixels tall. The search goes by
        // id rather than by a fixed height, so tests need to know only a column that crosses the
        // item.
        for (int y = 2; y < h; y += 3) {
            mouse(x, float(y));
            // HoveredId was set by the frame mouse() has just drawn. The test for zero matters
            // because item_id() returns 0 for a window it cannot find, which would otherwise match
            // a place where nothing is hovered.
            if (GImGui->HoveredId == 0 || GImGui->HoveredId != id()) continue;
            // Press and release go into separate frames, as an ImGui button normally acts on the
            // release after it has seen the press on itself.
            mouse(x, float(y), SDL_MOUSEBUTTONDOWN);
            mouse(x, float(y), SDL_MOUSEBUTTONUP);
            mouse(1.0f, float(h - 2));  // away, so nothing stays hovered
            return true;
        }
        return false;
    }
    // Sends the key down and then up with a frame after each, so ImGui sees a full press and the
    // key is not left held for later steps.
    void key(SDL_Keycode k) {
        for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = SDL_GetWindowID(rig.platform().window);
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = k;
            e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
            rig.push(e);
            rig.frame_text(draw);
        }
    }
    // Delivers the whole string as one SDL text event. The text goes to whichever field is active,
    // so a test clicks the field first. The event's buffer is a small fixed array, and snprintf
    // cuts longer strings to fit.
    void type(const char* s) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(rig.platform().window);
        std::snprintf(e.text.text, sizeof e.text.text, "%s", s);
        rig.push(e);
        rig.frame_text(draw);
    }

    lt::GuiRig rig;
    LauncherTheme t{};
    // Points into the rig's model, so it is valid only as long as the rig member above.
    LauncherModel* m = nullptr;
    bool ok = false;
    int w, h;
    // Every helper that draws passes this to the rig, so it is set before the first call of
    // text(), mouse(), click(), key() or type(). The lambdas capture the rig by reference or by
    // this, so a rig must not be copied or moved once draw is set.
    std::function<void()> draw;
};

// ---- the controller section ----

TEST(ControllerSection, OnePlayerHasNoTabsAndShowsTheSlot) {
    SectionRig r("nes");
    ASSERT_TRUE(r.ok);
    r.m->max_players = 1;
    // Source 0 means no input, which the section shows twice: as "None" in the combo and as "not
    // assigned" beside it.
    r.m->settings.input_source[0] = 0;
    r.draw = [&] { section_draw_controller(r.m, r.t); };
    std::string text = r.text();
    EXPECT_FALSE(contains(text, "PLAYER 1")) << "no tab row for one player:\n" << text;
    EXPECT_TRUE(contains(text, "Configure")) << text;
    EXPECT_TRUE(contains(text, "not assigned")) << text;
    EXPECT_TRUE(contains(text, "None")) << "the source combo's preview:\n" << text;
}

// A pad name is outside text: shown whole, never formatted nor cut at "##".
TEST(ControllerSection, PadNameShownAsPlainText) {
    SectionRig r("nes");
    ASSERT_TRUE(r.ok);
    r.m->max_players = 1;
    // Used as a format string, this name would have printf fetch arguments that do not exist, and
    // used as an ImGui label it would lose everything from "##" on. Finding it whole in the
    // frame's text rules out both.
    zui_assign_input(r.m, 0, 2, 0, "Pad %s%n##x 100%", "03000000aaaa");
    r.draw = [&] { section_draw_controller(r.m, r.t); };
    std::string text = r.text();
    EXPECT_TRUE(contains(text, "Pad %s%n##x 100%")) << text;
    EXPECT_TRUE(contains(text, "connected")) << text;
    EXPECT_FALSE(contains(text, "not assigned")) << text;
}

TEST(ControllerSection, TabsPerPlayerAndTheSelectionFallsBack) {
    SectionRig r("psx", 900);
    ASSERT_TRUE(r.ok);
    r.m->max_players = 4;
    r.m->settings.multitap = 1;
    r.draw = [&] { section_draw_controller(r.m, r.t); };
    // The selected tab is a global that outlives the rig, so the test sets it before drawing and
    // puts it back at the end; otherwise a test run later could start on another player's tab.
    controller_selected_tab = 0;
    std::string text = r.text();
    for (const char* tab : {"PLAYER 1", "PLAYER 2", "PLAYER 3", "PLAYER 4"}) EXPECT_TRUE(contains(text, tab)) << tab;
    EXPECT_FALSE(contains(text, "PLAYER 5"));
    // A click on the third tab selects it (the tabs are 120 wide, 4 apart).
    ASSERT_TRUE(r.click(8.0f + 2.0f * 124.0f + 60.0f, [] { return item_id("##rig_text", "###ptab2"); }));
    // Tabs count from 0, so the third is 2. The click went to x = 8 + 248 + 60 = 316, the middle
    // of a tab that spans 256 to 376.
    EXPECT_EQ(controller_selected_tab, 2);
    // Drawing is what corrects the selection, so frames have to pass before it means anything that
    // the value is still 2.
    r.text();
    EXPECT_EQ(controller_selected_tab, 2) << "the selection stays while the player is active";
    // Without the multitap only two players are active: back to player 1.
    r.m->settings.multitap = 0;
    text = r.text();
    EXPECT_EQ(controller_selected_tab, 0);
    EXPECT_FALSE(contains(text, "PLAYER 3"));
    controller_selected_tab = 0;
}

// A keyboard player on a console without a type list: "Analog" is disabled
// and does nothing, "D-Pad" takes; a pad player can choose either.
TEST(ControllerSection, ControllerTypeButtons) {
    // k is the int pushed before the button's label, and also picks the column to click. A button
    // that works starts from the other type, so its click must change the value: D-Pad goes from 1
    // to 2 and Analog from 2 to 1. In the first row the value starts at 2, so an Analog click that
    // took effect would show as 1.
    struct Case {
        int source;
        const char* button;
        int k;
        int32_t before, after;
    } cases[] = {
        {1, "Analog", 0, 2, 2},
        {1, "D-Pad", 1, 1, 2},
        {2, "Analog", 0, 2, 1},
        {2, "D-Pad", 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " source " + std::to_string(c.source));
        SectionRig r("snes", 600);
        ASSERT_TRUE(r.ok);
        r.m->max_players = 1;
        r.m->controller_types_offered = 1;
        r.m->analog_offered = 1;
        r.m->settings.input_source[0] = c.source;
        r.m->settings.controller_type[0] = c.before;
        r.draw = [&] { section_draw_controller(r.m, r.t); };
        std::string text = r.text();
        EXPECT_TRUE(contains(text, "Analog") && contains(text, "D-Pad")) << text;
        // Two equal buttons across the slot: the first's middle lies at a
        // quarter of the page, the second's at three quarters.
        float x = c.k == 0 ? 150.0f : 450.0f;
        // The buttons sit in a child window whose name holds "player0". The disabled button must
        // be found here too: the click has to reach it for the unchanged type to mean anything.
        ASSERT_TRUE(r.click(x, [&] { return item_id("player0", c.button, c.k); }));
        EXPECT_EQ(r.m->settings.controller_type[0], c.after);
    }
}

TEST(ControllerSection, HiddenByTheModelFlag) {
    SectionRig r("psx", 900);
    ASSERT_TRUE(r.ok);
    r.m->max_players = 2;
    r.m->hide_controller_section = 1;
    r.draw = [&] { section_draw_controller(r.m, r.t); };
    std::string text = r.text();
    for (const char* gone : {"PLAYER", "Configure", "not assigned"}) EXPECT_FALSE(contains(text, gone)) << text;
    // Drawing the same model again without the flag shows that the flag alone hid the section, and
    // not some other part of the set-up.
    r.m->hide_controller_section = 0;
    EXPECT_TRUE(contains(r.text(), "Configure"));
}

// A netplay service answering the seat questions from plain fields.
struct SeatService {
    // The operations are plain function pointers, so the lambdas capture nothing and reach the
    // fields through the context pointer. That pointer is this object's address: a copy would
    // still answer from the original, and the object must outlive any model that points to its
    // ops. Fields are read at each call, so a test can fill them after construction.
    NetplayServiceOps ops{};
    int session_answer = 0;  // nonzero: the session query succeeds
    int32_t session_slot = -1;
    const char* local_name = nullptr;
    std::vector<std::pair<int32_t, std::string>> members;  // {seat, name}
    SeatService() {
        ops.context = this;
        ops.get_session = [](void* ctx, NetplaySession* out) -> int32_t {
            // The slot is written even when the query reports failure, so a caller has to look at
            // the answer before using it.
            auto* s = static_cast<SeatService*>(ctx);
            out->valid = s->session_answer;
            out->slot = s->session_slot;
            return s->session_answer;
        };
        ops.local_display_name = [](void* ctx) { return static_cast<SeatService*>(ctx)->local_name; };
        ops.member_count = [](void* ctx) { return int32_t(static_cast<SeatService*>(ctx)->members.size()); };
        ops.get_member = [](void* ctx, int32_t k, NetplayMemberInfo* out, int32_t) -> int32_t {
            auto* s = static_cast<SeatService*>(ctx);
            // An index outside the list is answered with 0 and leaves the output untouched.
            if (k < 0 || k >= int32_t(s->members.size())) return 0;
            out->seat = s->members[size_t(k)].first;
            std::snprintf(out->name, sizeof out->name, "%s", s->members[size_t(k)].second.c_str());
            return 1;
        };
    }
};

// Player 1's title names the local seat while the seat flag is set: the
// session's seat, else the seat of the member with the local display name
// (the settings' player name first), else 1.
TEST(ControllerSection, NetplaySeatTitleForPlayerOne) {
    // Seats count from 0 and titles from 1, so session slot 2 reads PLAYER 3. In the third case
    // the settings' name "Bo" wins over the service's "Ann" and gives seat 1, PLAYER 2. "Dee" has
    // seat -1 and stands at place 2 in the list, hence PLAYER 3. With "Zed" nobody matches, and
    // Ann's seat 1 must not be taken instead.
    struct Case {
        const char* name;
        bool service;
        int session_answer;
        int32_t session_slot;
        const char* player_name;
        const char* local_name;
        std::vector<std::pair<int32_t, std::string>> members;
        const char* title;
    } cases[] = {
        {"no service", false, 0, -1, "", nullptr, {}, "PLAYER 1 / NETPLAY"},
        {"session seat", true, 1, 2, "", nullptr, {{0, "Ann"}}, "PLAYER 3 / NETPLAY"},
        {"session without a seat: member by player name",
         true,
         1,
         -1,
         "Bo",
         "Ann",
         {{0, "Ann"}, {1, "Bo"}},
         "PLAYER 2 / NETPLAY"},
        {"failed session: member by the service's name",
         true,
         0,
         3,
         "",
         "Cy",
         {{0, "Ann"}, {3, "Cy"}},
         "PLAYER 4 / NETPLAY"},
        {"member without a seat counts by place",
         true,
         0,
         -1,
         "Dee",
         nullptr,
         {{0, "Ann"}, {-1, "X"}, {-1, "Dee"}},
         "PLAYER 3 / NETPLAY"},
        {"nobody matches", true, 0, -1, "Zed", nullptr, {{1, "Ann"}}, "PLAYER 1 / NETPLAY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SectionRig r("nes");
        ASSERT_TRUE(r.ok);
        SeatService svc;
        svc.session_answer = c.session_answer;
        svc.session_slot = c.session_slot;
        svc.local_name = c.local_name;
        svc.members = c.members;
        r.m->netplay_seat = 1;
        r.m->netplay = c.service ? &svc.ops : nullptr;
        std::snprintf(r.m->settings.player_name, sizeof r.m->settings.player_name, "%s", c.player_name);
        char title[64];
        // The title is asked for directly and no frame is drawn, so this test needs no draw
        // function.
        player_slot_title(r.m, 0, title, sizeof title);
        EXPECT_STREQ(title, c.title);
        // Without the flag the title is the plain one.
        r.m->netplay_seat = 0;
        player_slot_title(r.m, 0, title, sizeof title);
        EXPECT_STREQ(title, "PLAYER 1");
        // The service is declared after the rig and so is destroyed before it; clearing the
        // pointer keeps the model from holding a dangling one while the rig closes.
        r.m->netplay = nullptr;
    }
}

// Only player 1 carries the seat; the others keep their own number.
TEST(ControllerSection, NetplaySeatLeavesOtherPlayersPlain) {
    // No window is needed, as the title depends only on the model. The loop starts at 1 because
    // index 0 is the player who carries the seat.
    LauncherModel m{};
    m.netplay_seat = 1;
    char title[64];
    for (int i = 1; i < 8; ++i) {
        player_slot_title(&m, i, title, sizeof title);
        EXPECT_EQ(std::string(title), "PLAYER " + std::to_string(i + 1));
    }
}

// ---- the solar sensor section ----

struct SolarRig : SectionRig {
    // The value 0 in solar_live is the live mode and 1 the fixed one, as the tests below show. The
    // edit state is a global, so it is reset here and again in the destructor, and a field left
    // open by one test does not appear open in the next.
    SolarRig() : SectionRig("gba", 700, 500) {
        if (!ok) return;
        m->solar_offered = 1;
        m->settings.solar_live = 0;
        m->settings.solar_full_sun = 0;
        solar_edit = SolarEditState{};
        draw = [this] { section_draw_solar(m, t); };
    }
    ~SolarRig() { solar_edit = SolarEditState{}; }
};

// Checks the rows first with nothing stored and then with stored values. The doubled percent signs
// in the snprintf format store a single one each, so the postal code under test is "%s%n##9",
// which would come out changed if it were used as a format or a label.
TEST(SolarSection, LiveRowsAndTheirEmptyForms) {
    SolarRig r;
    ASSERT_TRUE(r.ok);
    std::string text = r.text();
    EXPECT_TRUE(contains(text, "Live \xE2\x9C\x93")) << text;
    EXPECT_FALSE(contains(text, "Fixed \xE2\x9C\x93")) << text;
    EXPECT_TRUE(contains(text, "(not set \xE2\x80\x94 sensor stays dark)")) << text;
    EXPECT_TRUE(contains(text, "us")) << text;
    EXPECT_TRUE(contains(text, "900 W/m\xC2\xB2")) << "full sun 0 reads as 900:\n" << text;
    // The level out of 8 belongs to the fixed mode and must not show in the live one.
    EXPECT_FALSE(contains(text, "/ 8"));
    // Stored texts are typed by the user: shown as they are.
    std::snprintf(r.m->settings.solar_postal_code, sizeof r.m->settings.solar_postal_code, "%%s%%n##9");
    std::snprintf(r.m->settings.solar_country, sizeof r.m->settings.solar_country, "de");
    r.m->settings.solar_full_sun = 650;
    text = r.text();
    EXPECT_TRUE(contains(text, "%s%n##9")) << text;
    EXPECT_FALSE(contains(text, "sensor stays dark"));
    EXPECT_TRUE(contains(text, "650 W/m\xC2\xB2")) << text;
}

TEST(SolarSection, FixedHidesTheLocationRows) {
    SolarRig r;
    ASSERT_TRUE(r.ok);
    r.m->settings.solar_level = 5;
    // The column is x = 700 - 8 - 48 = 644, measured from the right edge because the button stands
    // at that end of its row.
    ASSERT_TRUE(r.click(700.0f - 8.0f - 48.0f, [] { return item_id("solar", "###solarfixed"); }));
    EXPECT_EQ(r.m->settings.solar_live, 1);
    std::string text = r.text();
    EXPECT_TRUE(contains(text, "Fixed \xE2\x9C\x93")) << text;
    EXPECT_TRUE(contains(text, "5 / 8")) << text;
    // "W/m" is looked for without a number, so the check holds for any full-sun value.
    for (const char* gone : {"Postal code", "Country", "Full sun", "W/m"}) EXPECT_FALSE(contains(text, gone)) << gone;
}

// Enter in the postal-code field stores the text without "Save"; Cancel in
// the country field stores nothing.
TEST(SolarSection, EnterStoresThePostalCode) {
    SolarRig r;
    ASSERT_TRUE(r.ok);
    std::snprintf(r.m->settings.solar_country, sizeof r.m->settings.solar_country, "fr");
    // Both rows have a button that reads "Edit". The country's carries "##cc", which ImGui does
    // not show but does hash, so the two ids differ and the click cannot land on the wrong row.
    ASSERT_TRUE(r.click(700.0f - 8.0f - 39.0f, [] { return item_id("solar", "Edit"); }));
    EXPECT_TRUE(solar_edit.postal_editing);
    ASSERT_TRUE(r.click(200.0f, [] { return item_id("solar", "##solarzip"); }));
    // The blanks around the code are deliberate: the stored text is expected without them.
    r.type(" 80331 ");
    r.key(SDLK_RETURN);
    r.text();
    EXPECT_STREQ(r.m->settings.solar_postal_code, "80331");
    EXPECT_FALSE(solar_edit.postal_editing);

    ASSERT_TRUE(r.click(700.0f - 8.0f - 39.0f, [] { return item_id("solar", "Edit##cc"); }));
    EXPECT_TRUE(solar_edit.country_editing);
    // The edit works on its own buffer, filled from the setting when it opens. Cancel can
    // therefore drop the buffer and leave the setting as it was.
    EXPECT_STREQ(solar_edit.country, "fr") << "Edit starts from the stored code";
    ASSERT_TRUE(r.click(700.0f - 8.0f - 39.0f, [] { return item_id("solar", "Cancel##cc"); }));
    EXPECT_FALSE(solar_edit.country_editing);
    EXPECT_STREQ(r.m->settings.solar_country, "fr");
}

TEST(SolarSection, FullSunSliderStoresItsValue) {
    SolarRig r;
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.click(700.0f - 8.0f - 50.0f, [] { return item_id("solar", "##solarfullsun"); }));
    // The setting starts at 0, which the section shows as 900. Requiring more than 900 therefore
    // proves that the click itself stored a value, and the bounds of 300 and 1200 prove that it
    // stayed in range.
    int32_t v = r.m->settings.solar_full_sun;
    EXPECT_GE(v, 300);
    EXPECT_LE(v, 1200);
    EXPECT_GT(v, 900) << "a click right of the middle";
}

// ---- the Transfer Pak body ----

struct PakRig : SectionRig {
    // Starts with no cartridge and draws the body for port 0. Tests add a cartridge with cart()
    // and, separately, what the host reports about it with info().
    explicit PakRig(int width = 700) : SectionRig("n64", width, 500) {
        if (!ok) return;
        m->max_players = 4;
        draw = [this] { pak_body_transfer(m, t, 0); };
    }
    // Writes both paths, so leaving out save clears an earlier one. It also sets the pak mode to
    // 1, so a test that wants another mode must set it after this call.
    void cart(const char* rom, const char* save = "") {
        std::snprintf(m->settings.tpak_rom[0], sizeof m->settings.tpak_rom[0], "%s", rom);
        std::snprintf(m->settings.tpak_save[0], sizeof m->settings.tpak_save[0], "%s", save);
        m->settings.pak_mode[0] = 1;
    }
    // Stands in for a successful inspection by the host. Without this call the valid flag stays 0
    // and the body has to make do with the file names.
    void info(const char* title, const char* detail, const char* id, int picture) {
        m->pak_info_valid[0] = 1;
        ZindelLauncherCPakInfo& i = m->pak_info[0];
        std::snprintf(i.title, sizeof i.title, "%s", title);
        std::snprintf(i.detail, sizeof i.detail, "%s", detail);
        std::snprintf(i.id, sizeof i.id, "%s", id);
        i.picture = picture;
    }
};

// An empty rom means cart() is not called at all. Without a reported title the heading is the file
// name alone, after the last slash or backslash: "/roms/Pocket Red.gbc" gives "Pocket Red.gbc". A
// reported detail takes the place of "No save data", and the id is joined to it only when there is
// one.
TEST(TransferPak, TitleDetailAndRowsForTheCartridge) {
    struct Case {
        const char* name;
        const char* rom;
        const char* save;
        bool valid;
        const char* title;
        const char* detail;
        const char* id;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
        // clang-format off
    } cases[] = {
        {"empty", "", "", false, "", "", "", {"Empty", "No cartridge", "Insert cartridge..."},
         {"Change cartridge", "Remove", "Battery save", "Browse save", "Use default"}},
        {"inspection failed", "/roms/Pocket Red.gbc", "", false, "", "", "",
         {"Pocket Red.gbc", "No save data", "Change cartridge...", "Remove", "Battery save",
          "Default (runtime chooses)", "Browse save...", "Use default"},
         {"Insert cartridge", "/roms", "Empty"}},
        {"backslashes", "C:\\roms\\gb\\blue.gb", "D:\\saves\\blue.srm", false, "", "", "", {"blue.gb", "blue.srm"},
         {"roms", "saves", "Default (runtime"}},
        {"title and id", "/r/a.gb", "", true, "%s%n##POCKET", "MBC3+RAM+BATTERY", "AAUE",
         {"%s%n##POCKET", "MBC3+RAM+BATTERY  \xC2\xB7  ID AAUE"}, {"a.gb", "No save data"}},
        // clang-format on
        {"detail without id", "/r/a.gb", "", true, "", "ROM only", "", {"a.gb", "ROM only"}, {"ID", "No save data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PakRig r;
        ASSERT_TRUE(r.ok);
        if (c.rom[0]) r.cart(c.rom, c.save);
        if (c.valid) r.info(c.title, c.detail, c.id, 2);
        std::string text = r.text();
        for (const char* s : c.shown) EXPECT_TRUE(contains(text, s)) << s << "\n" << text;
        for (const char* s : c.hidden) EXPECT_FALSE(contains(text, s)) << s << "\n" << text;
    }
}

TEST(TransferPak, RemoveKeepsThePakInsertedAndEmpty) {
    PakRig r;
    ASSERT_TRUE(r.ok);
    r.cart("/roms/red.gb", "/saves/red.srm");
    // Has to come after cart(), which sets the mode to 1.
    r.m->settings.pak_mode[0] = 0;  // automatic: the cartridge alone makes the pak present
    ASSERT_TRUE(zui_port_has_pak(r.m, 0));
    ASSERT_TRUE(r.click(8.0f + 100.0f + 40.0f, [] { return item_id("##rig_text", "Remove"); }));
    EXPECT_EQ(r.m->settings.tpak_rom[0][0], '\0');
    EXPECT_EQ(r.m->settings.tpak_save[0][0], '\0');
    // The cartridge was the only reason the pak counted as present, so Remove must also leave a
    // setting that keeps it present. Otherwise the body would vanish along with the cartridge.
    EXPECT_TRUE(zui_port_has_pak(r.m, 0));
    std::string text = r.text();
    EXPECT_TRUE(contains(text, "Empty") && contains(text, "Insert cartridge...")) << text;
}

TEST(TransferPak, UseDefaultDropsTheChosenSave) {
    PakRig r;
    ASSERT_TRUE(r.ok);
    r.cart("/roms/red.gb", "/saves/mine.srm");
    // Makes sure the chosen save is on show first, so that the default text at the end is the work
    // of the click.
    ASSERT_TRUE(contains(r.text(), "mine.srm"));
    ASSERT_TRUE(r.click(8.0f + 320.0f, [] { return item_id("##rig_text", "Use default"); }));
    EXPECT_EQ(r.m->settings.tpak_save[0][0], '\0');
    EXPECT_STREQ(r.m->settings.tpak_rom[0], "/roms/red.gb");
    EXPECT_TRUE(contains(r.text(), "Default (runtime chooses)"));
}

// The cartridge and save buttons ask the desktop picker with their titles and
// filters; a chosen file is stored, a cancelled choice changes nothing.
TEST(TransferPak, PickersForCartridgeAndSave) {
    struct Case {
        const char* name;
        bool inserted;
        const char* button;
        float x;
        const char* answer;
        const char *rom, *save;
        const char *title, *filter;
    } cases[] = {
        {"insert", false, "###tpak_cart", 160.0f, "print:/g/red.gbc\n", "/g/red.gbc", "",
         "--title=Select Game Boy cartridge", "--file-filter=Game Boy cartridge (.gb .gbc) | *.gb *.gbc"},
        {"insert cancelled", false, "###tpak_cart", 160.0f, "cancel", "", "", "--title=Select Game Boy cartridge",
         nullptr},
        {"change", true, "###tpak_cart", 160.0f, "print:/g/blue.gb\n", "/g/blue.gb", "/s/old.srm", nullptr, nullptr},
        {"browse save", true, "Browse save...", 60.0f, "print:/s/new.srm\n", "/g/old.gb", "/s/new.srm",
         "--title=Select battery save", "--file-filter=Game Boy battery save (.srm) | *.srm"},
        {"browse cancelled", true, "Browse save...", 60.0f, "cancel", "/g/old.gb", "/s/old.srm", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lt::FakePickers fake({"zenity"});
        lt::EnvVar forced("ZINDEL_UI_BUILTIN_FILE_PICKER", nullptr);
        lt::EnvVar answer("KESTROVA_FAKE_ZENITY", c.answer);
        // A global that outlives each case, so it is cleared before every one.
        file_picker_failed = false;
        PakRig r;
        ASSERT_TRUE(r.ok);
        if (c.inserted) r.cart("/g/old.gb", "/s/old.srm");
        const char* button = c.button;
        // "###" makes ImGui hash only what follows it, so the cartridge button keeps one id
        // whether it reads "Insert cartridge..." or "Change cartridge...".
        ASSERT_TRUE(r.click(c.x, [button] { return item_id("##rig_text", button); }));
        // Checked for the cancelled cases as well: the settings stayed the same because the picker
        // was asked and gave nothing, not because the click missed.
        EXPECT_EQ(fake.runs(), "zenity");
        EXPECT_STREQ(r.m->settings.tpak_rom[0], c.rom);
        EXPECT_STREQ(r.m->settings.tpak_save[0], c.save);
        std::vector<std::string> args = fake.last_lines("arg:");
        auto has = [&](const char* a) { return std::find(args.begin(), args.end(), a) != args.end(); };
        if (c.title) {
            EXPECT_TRUE(has(c.title)) << fake.log();
        }
        if (c.filter) {
            EXPECT_TRUE(has(c.filter)) << fake.log();
        }
    }
}

// A long name of two-byte characters is shortened from the left into whole
// characters, in a narrow row as in a wide one.
TEST(TransferPak, ShortenedNamesStayValidUtf8) {
    // The rom path is 6 + 240 + 3 = 249 bytes long and the save path 7 + 600 + 4 = 611. The save
    // uses three-byte characters, so a cut that counts bytes has two wrong places in each
    // character instead of one.
    std::string name = "/roms/";
    for (int k = 0; k < 120; ++k) name += "\xC3\xA9";
    name += ".gb";
    std::string save = "/saves/";
    for (int k = 0; k < 200; ++k) save += "\xE6\x97\xA5";
    save += ".srm";
    for (int width : {300, 700}) {
        SCOPED_TRACE(width);
        PakRig r(width);
        ASSERT_TRUE(r.ok);
        r.cart(name.c_str(), save.c_str());
        std::string text = r.text();
        // A cut inside a character would leave a continuation byte with no lead byte before it,
        // which valid_utf8() rejects.
        EXPECT_TRUE(valid_utf8(text)) << text;
        EXPECT_TRUE(contains(text, "\xE2\x80\xA6")) << "shortened with an ellipsis:\n" << text;
        EXPECT_TRUE(contains(text, "\xC3\xA9.gb")) << "the end of the name is kept:\n" << text;
    }
}

}  // namespace
