// The menu front end in a bare Dear ImGui context (no window: the test sets the
// display size, the mouse and the frame time itself): the window's size and
// columns in the fixed and full-display forms, clicks on choice, range and
// page rows, hovering that leaves the focus alone, widget ids that hostile
// labels cannot change, the text field's Enter and Escape, and the toast's
// count-down by elapsed time.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>
#include <vector>

#include "window/overlay/menu_front_end.h"

namespace {

// A host with one value per row and one text, the rows on two pages.
struct Host {
    i32 values[8] = {};
    std::string text = "old";
    int text_sets = 0;
};
Host host;

bool get(void*, const RuntimeMenuItem* row, i32* out) {
    const int i = row->key[0] - '0';
    *out = host.values[i];
    return true;
}
bool set(void*, const RuntimeMenuItem* row, i32 v) {
    host.values[row->key[0] - '0'] = v;
    return true;
}
bool text_get(void*, const RuntimeMenuItem*, char* buffer, u64 size) {
    std::snprintf(buffer, size, "%s", host.text.c_str());
    return true;
}
bool text_set(void*, const RuntimeMenuItem*, const char* text) {
    host.text = text;
    ++host.text_sets;
    return true;
}

const char* const CHOICES[] = {"A", "B", "C"};
// Labels of rows 3 and 4 would collide or format if they reached an id or a format.
const RuntimeMenuItem ROWS[] = {
    {"0", "Look", "Mode", nullptr, RUNTIME_MENU_CHOICE, 0, 2, 1, CHOICES, 3, nullptr},
    {"1", "Look", "Level", nullptr, RUNTIME_MENU_RANGE, 0, 10, 1, nullptr, 0, nullptr},
    {"2", "Look", "Name", nullptr, RUNTIME_MENU_TEXT, 0, 0, 0, nullptr, 0, nullptr},
    {"3", "Look", "%s%n##same", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"4", "Look", "%s%n##same", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"5", "Sound", "Audio", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
};

RuntimeMenu* make_menu(u32 style = 0) {
    host = Host{};
    host.values[1] = 5;
    RuntimeMenuDesc d{};
    d.title = "Test";
    d.items = ROWS;
    d.item_count = sizeof ROWS / sizeof ROWS[0];
    d.get = get;
    d.set = set;
    d.text_get = text_get;
    d.text_set = text_set;
    d.console = "nes";
    d.style = style;
    return runtime_menu_create(&d);
}

enum { KEY_ENTER = 1, KEY_ESCAPE = 2 };

// One bare context per test, with the default font built and two keys mapped.
class MenuFrontEnd : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.KeyMap[ImGuiKey_Enter] = KEY_ENTER;
        io.KeyMap[ImGuiKey_Escape] = KEY_ESCAPE;
        display(1280, 720);
    }
    void TearDown() override {
        runtime_menu_destroy(menu_);
        ImGui::DestroyContext(context_);
    }
    void display(float w, float h) { ImGui::GetIO().DisplaySize = ImVec2(w, h); }
    void frame(float dt = 1.0f / 60.0f) {
        ImGui::GetIO().DeltaTime = dt;
        ImGui::NewFrame();
        runtime_menu_draw(menu_);
        ImGui::Render();
    }
    // A press and release at a point, with a frame to arrive there first.
    void click(ImVec2 at) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
    }
    void hover(ImVec2 at) {
        ImGui::GetIO().MousePos = at;
        frame();
    }
    // A child window of the menu by its id ("##items", "##sections", ...).
    ImGuiWindow* child(const char* id) {
        const std::string part = std::string("/") + id + "_";
        for (ImGuiWindow* w : context_->Windows)
            if (w->Active && std::strstr(w->Name, part.c_str())) return w;
        return nullptr;
    }
    // The middle of entry i of a list drawn in a child with rows of height 44.
    ImVec2 entry(ImGuiWindow* w, int i, float x_fraction = 0.5f) {
        const float top = w->DC.CursorStartPos.y + i * (44.0f + 8.0f);
        return ImVec2(w->WorkRect.Min.x + x_fraction * w->WorkRect.GetWidth(), top + 22.0f);
    }

    ImGuiContext* context_ = nullptr;
    RuntimeMenu* menu_ = nullptr;
};

TEST_F(MenuFrontEnd, LayoutByDisplayAndStyle) {
    struct Case {
        u32 style;
        float dw, dh;
        float w, h;
        bool two_columns;
        float row_height, margin;
    };
    const Case cases[] = {
        {0, 1280, 720, 780, 672, true, 44, 48},
        {0, 600, 720, 552, 672, false, 44, 48},
        {RUNTIME_MENU_STYLE_FULL_DISPLAY, 3840, 2160, 3732, 2052, true, 124, 108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dw << "x" << c.dh << " style " << c.style);
        RuntimeMenuTheme theme;
        runtime_menu_theme(&theme, "nes");
        RuntimeMenuLayout layout;
        ASSERT_TRUE(runtime_menu_layout(&theme, c.style, c.dw, c.dh, &layout));
        EXPECT_FLOAT_EQ(layout.theme.row_height, c.row_height);
        EXPECT_FLOAT_EQ(layout.margin, c.margin);
        EXPECT_EQ(layout.two_columns != 0, c.two_columns);

        runtime_menu_destroy(menu_);
        menu_ = make_menu(c.style);
        runtime_menu_open(menu_);
        display(c.dw, c.dh);
        frame();
        frame();
        ImGuiWindow* w = ImGui::FindWindowByName("##zindel-runtime-ui");
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->Size.x, c.w);
        EXPECT_FLOAT_EQ(w->Size.y, c.h);
        EXPECT_FLOAT_EQ(w->Pos.x, (c.dw - c.w) / 2);
        EXPECT_EQ(child("##sections") != nullptr, c.two_columns);
        EXPECT_EQ(child("##content") != nullptr, !c.two_columns);
    }
    RuntimeMenuTheme theme;
    runtime_menu_theme(&theme, "nes");
    RuntimeMenuLayout layout;
    EXPECT_FALSE(runtime_menu_layout(&theme, 0, 0, 720, &layout));
}

TEST_F(MenuFrontEnd, ThemeByConsole) {
    struct Case {
        const char* console;
        float accent_r;
    };
    const Case cases[] = {{"nes", 0.898f},     {"NES", 0.898f}, {"psx", 0.180f}, {"gba", 0.463f},  {"gb", 0.604f},
                          {"genesis", 0.090f}, {"n64", 0.204f}, {"nds", 0.329f}, {"snes", 0.604f}, {nullptr, 0.604f}};
    for (const Case& c : cases) {
        RuntimeMenuTheme t;
        runtime_menu_theme(&t, c.console);
        EXPECT_FLOAT_EQ(t.accent[0], c.accent_r) << (c.console ? c.console : "(null)");
        EXPECT_FLOAT_EQ(t.row_height, 44.0f);
    }
}

TEST_F(MenuFrontEnd, ClicksOnRowsAndButtons) {
    menu_ = make_menu();
    runtime_menu_open(menu_);
    frame();
    ImGuiWindow* items = child("##items");
    ASSERT_NE(items, nullptr);

    click(entry(items, 0));  // a choice advances
    EXPECT_EQ(host.values[0], 1);
    EXPECT_EQ(menu_->row, 0u);
    EXPECT_EQ(menu_->in_page, 1u);

    click(entry(items, 1, 0.1f));  // a range's label only selects
    EXPECT_EQ(host.values[1], 5);
    EXPECT_EQ(menu_->row, 1u);

    const float right = items->WorkRect.Max.x;
    const float y = entry(items, 1).y;
    click(ImVec2(right - 8 - 19, y));  // "+"
    EXPECT_EQ(host.values[1], 6);
    click(ImVec2(right - 8 - 38 - 6 - 19, y));  // "-"
    click(ImVec2(right - 8 - 38 - 6 - 19, y));
    EXPECT_EQ(host.values[1], 4);

    // Two rows with the same hostile label: each click reaches its own row.
    click(entry(items, 4));
    EXPECT_EQ(host.values[3], 0);
    EXPECT_EQ(host.values[4], 1);
    click(entry(items, 3));
    EXPECT_EQ(host.values[3], 1);
    EXPECT_EQ(host.values[4], 1);
}

TEST_F(MenuFrontEnd, PagesShowWithoutTakingTheFocus) {
    menu_ = make_menu();
    runtime_menu_open(menu_);
    frame();
    ImGuiWindow* sections = child("##sections");
    ASSERT_NE(sections, nullptr);
    hover(entry(sections, 1));
    EXPECT_EQ(menu_->page, 1u);
    EXPECT_EQ(menu_->in_page, 0u);
    click(entry(sections, 0));
    EXPECT_EQ(menu_->page, 0u);
    EXPECT_EQ(menu_->in_page, 0u);
}

// A pointer left resting over the list does not take the selection back
// from the keys (navigation once seemed dead that way); once it moves,
// hovering picks again. The same for the page list.
TEST_F(MenuFrontEnd, KeysMoveTheSelectionUnderAStillPointer) {
    menu_ = make_menu();
    runtime_menu_open(menu_);
    frame();
    runtime_menu_input(menu_, RUNTIME_MENU_NAV_ACCEPT, 1, 0);
    frame();
    ImGuiWindow* items = child("##items");
    ASSERT_NE(items, nullptr);
    hover(entry(items, 2));
    EXPECT_EQ(menu_->row, 2u);
    runtime_menu_input(menu_, RUNTIME_MENU_NAV_DOWN, 1, 0);
    frame();
    frame();
    EXPECT_EQ(menu_->row, 3u);
    runtime_menu_input(menu_, RUNTIME_MENU_NAV_UP, 1, 0);
    runtime_menu_input(menu_, RUNTIME_MENU_NAV_UP, 1, 0);
    frame();
    frame();
    EXPECT_EQ(menu_->row, 1u);
    hover(entry(items, 4));
    EXPECT_EQ(menu_->row, 4u);

    runtime_menu_input(menu_, RUNTIME_MENU_NAV_BACK, 1, 0);
    frame();
    ImGuiWindow* sections = child("##sections");
    ASSERT_NE(sections, nullptr);
    hover(entry(sections, 1));
    EXPECT_EQ(menu_->page, 1u);
    runtime_menu_input(menu_, RUNTIME_MENU_NAV_UP, 1, 0);
    frame();
    frame();
    EXPECT_EQ(menu_->page, 0u);
}

TEST_F(MenuFrontEnd, TextFieldEnterStoresEscapeKeeps) {
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter ? "Enter" : "Escape");
        runtime_menu_destroy(menu_);
        menu_ = make_menu();
        runtime_menu_open(menu_);
        frame();
        ImGuiWindow* items = child("##items");
        ASSERT_NE(items, nullptr);
        click(entry(items, 2, 0.2f));
        ASSERT_TRUE(runtime_menu_is_editing(menu_));
        EXPECT_STREQ(menu_->edit, "old");
        frame();  // the field takes the keyboard focus
        ImGuiIO& io = ImGui::GetIO();
        for (const char* c = "new"; *c; ++c) io.AddInputCharacter(static_cast<unsigned>(*c));
        frame();
        EXPECT_STREQ(menu_->edit, "new");  // the old text was selected whole
        const int key = enter ? KEY_ENTER : KEY_ESCAPE;
        io.KeysDown[key] = true;
        frame();
        io.KeysDown[key] = false;
        frame();
        EXPECT_FALSE(runtime_menu_is_editing(menu_));
        EXPECT_EQ(host.text, enter ? "new" : "old");
        EXPECT_EQ(host.text_sets, enter ? 1 : 0);
        EXPECT_STREQ(menu_->toast, enter ? "Saved" : "");
    }
}

TEST_F(MenuFrontEnd, ToastCountsElapsedTime) {
    struct Case {
        float dt;
        int frames_to_go;
    };
    const Case cases[] = {{1.0f / 60.0f, 180}, {1.0f / 30.0f, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames_to_go);
        runtime_menu_destroy(menu_);
        menu_ = make_menu();
        runtime_menu_open(menu_);
        runtime_menu_toast(menu_, "hello");
        ASSERT_EQ(menu_->toast_frames, 180u);
        for (int i = 0; i < c.frames_to_go - 1; ++i) frame(c.dt);
        EXPECT_GT(menu_->toast_frames, 0u);
        frame(c.dt);
        EXPECT_EQ(menu_->toast_frames, 0u);
    }
    // Not drawn, not counted.
    runtime_menu_toast(menu_, "kept");
    runtime_menu_close(menu_);
    for (int i = 0; i < 400; ++i) frame();
    EXPECT_EQ(menu_->toast_frames, 180u);
}

}  // namespace
