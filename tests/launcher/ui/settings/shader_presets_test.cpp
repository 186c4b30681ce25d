// Shader presets on temporary folders: which files are listed and under what
// names and order, how a picked preset is stored per console, a browsed file
// recognised as its preset, the Clear and Folder buttons, and file URIs.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/core/debug_script.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/settings/settings_panels.h"
#include "tests/launcher/support/gui_rig.h"
#include "tests/launcher/support/scratch.h"
#include "tests/launcher/support/theme_in_use.h"
#include "tests/launcher/ui/pickers/fake_picker_rig.h"

namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, so a nested name such as crt/scanline.glsl works. Each file
// gets the same one-line body, because these tests look at paths and names rather than shader
// contents.
void touch(const lt::TempDir& dir, const std::string& rel) {
    fs::path p = fs::path(dir.path()) / rel;
    fs::create_directories(p.parent_path());
    lt::write_file(p.string(), "void main() {}\n");
}

// Keeps the order of shader_presets, so comparing the result with a list checks sorting as well as
// naming.
std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const NamePathPair& p : shader_presets) out.push_back(p.name);
    return out;
}

// Points the preset folder at a test folder for one scope.
struct PresetFolder {
    // The folder exists before the constructor body passes its path on, and the destructor body
    // resets the setting before this member is destroyed. Neither of them scans, so shader_presets
    // keeps its old entries until the next scan.
    lt::TempDir dir;
    PresetFolder() { shader_preset_folder_set(dir.path()); }
    ~PresetFolder() { shader_preset_folder_set(""); }
};

// clang-format off
TEST(ShaderPresets, NamesExclusionsExtensionsAndByteOrder) {
    PresetFolder f;
    for (const char* rel : {"crt/royale-kurozumi.glslp", "_work/test.glsl", ".hidden.glsl", ".git/inside.glsl",
                            "crt/_draft.glsl", "plain.GLSL", "Mixed.GlslP", "notes.txt", "slang/x.slang",
                            "zeta_blur.glsl", "alpha.glsl"})
        touch(f.dir, rel);
    fs::create_directories(fs::path(f.dir.path()) / "folder.glsl");  // a folder is no preset
    scan_shader_presets();
    // Five of the eleven files remain. A leading dot or underscore on a file or any folder above
    // it drops the entry, as do .txt and .slang, while .GLSL and .GlslP count whatever their case.
    // The name joins folder and file words without the extension: crt/royale-kurozumi.glslp gives
    // "Crt Royale Kurozumi".
    std::vector<std::string> want = {"Alpha", "Crt Royale Kurozumi", "Mixed", "Plain", "Zeta Blur"};
    EXPECT_EQ(names(), want);
    for (const NamePathPair& p : shader_presets) EXPECT_EQ(p.path.find('\\'), std::string::npos);
    ASSERT_EQ(shader_presets.size(), 5u);
    EXPECT_EQ(shader_presets[1].path, (fs::path(f.dir.path()) / "crt/royale-kurozumi.glslp").string());
    // Upper-case names sort before lower-case ones (plain byte order).
    touch(f.dir, "Ab.glsl");
    // The two names differ only in case, so this part needs a file system that keeps them as
    // separate files.
    touch(f.dir, "AB.glsl");
    scan_shader_presets();
    std::vector<std::string> got = names();
    ASSERT_GE(got.size(), 3u);
    // All three names start with A, so the second byte decides: B (0x42), b (0x62), then l (0x6C).
    EXPECT_EQ(got[0], "AB");
    EXPECT_EQ(got[1], "Ab");
    EXPECT_EQ(got[2], "Alpha");
}
// clang-format on

TEST(ShaderPresets, MissingFolderGivesNoPresets) {
    shader_preset_folder_set("/nonexistent/kestrova/shaders");
    // A planted entry makes the empty result meaningful: the scan has to drop old entries even
    // when the folder does not exist.
    shader_presets.push_back({"Stale", "/x"});
    scan_shader_presets();
    EXPECT_TRUE(shader_presets.empty());
    shader_preset_folder_set("");
}

// For the exact name "SUPER NINTENDO" the preset folder's own path is replaced by assets/shaders,
// keeping the part below it. For other names the stored path must lead from the working folder to
// the real file.
TEST(ShaderPresets, StoreRulePerConsole) {
    PresetFolder f;
    touch(f.dir, "crt/scanline.glsl");
    scan_shader_presets();
    ASSERT_EQ(shader_presets.size(), 1u);
    LauncherModel m{};
    m.system_name = "SUPER NINTENDO";
    EXPECT_EQ(shader_preset_store_path(&m, shader_presets[0].path), "assets/shaders/crt/scanline.glsl");
    m.system_name = "NINTENDO ENTERTAINMENT SYSTEM";
    std::string rel = shader_preset_store_path(&m, shader_presets[0].path);
    // Both sides are resolved, so ".." steps and symbolic links do not matter. Joining with an
    // absolute path yields that path alone, so the check holds for either form.
    EXPECT_EQ(fs::weakly_canonical(fs::current_path() / rel), fs::weakly_canonical(shader_presets[0].path)) << rel;
    EXPECT_EQ(rel.find('\\'), std::string::npos);
    m.system_name = "super nintendo";  // the rule is case-sensitive
    EXPECT_NE(shader_preset_store_path(&m, shader_presets[0].path).rfind("assets/shaders", 0), 0u);
}

TEST(ShaderPresets, RowPreviewClearAndFolderButton) {
    PresetFolder f;
    touch(f.dir, "crt/royale-kurozumi.glslp");
    // Static so that the hook below can reach it without a capture; cleared because it outlives a
    // single run of the test.
    static std::vector<std::string> opened;
    opened.clear();
    ZuiOpenUrlFn saved = zui_open_url_hook();
    zui_open_url_hook() = [](const char* url) {
        opened.push_back(url);
        return 0;
    };
    LauncherTheme t = launcher_theme_for("nes");
    lt::ThemeInUse in_use(t);
    lt::GuiRig rig;
    ASSERT_TRUE(rig.open(800, 300));
    LauncherModel& m = rig.model();
    m.custom_shader_offered = 1;
    m.system_name = "NINTENDO ENTERTAINMENT SYSTEM";
    struct Case {
        std::string stored;
        const char* preview;
    } cases[] = {{"", "None"},
                 {(fs::path(f.dir.path()) / "crt/royale-kurozumi.glslp").string(), "Crt Royale Kurozumi"},
                 {"/nonexistent/custom.glsl", "Custom"}};
    // Nothing stored shows "None", a path in the preset list shows that preset's name, and a path
    // outside it shows "Custom".
    for (const Case& c : cases) {
        std::snprintf(m.settings.shader_path, sizeof m.settings.shader_path, "%s", c.stored.c_str());
        std::string text = rig.frame_text([&] { draw_shader_row(&m, t); });
        EXPECT_NE(text.find(c.preview), std::string::npos) << text;
    }
    // Buttons at the row's right edge: Clear (64), Folder (72) and Browse (78).
    const float W = 800.0f;
    // With the window at the origin and no padding, the row spans x = 0 to 800, which the click
    // points below rely on. The padding can be popped right after Begin, which has already read
    // it.
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(W, 300));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("##row", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::PopStyleVar();
        draw_shader_row(&m, t);
        ImGui::End();
    };
    float gap = 0;
    // The spacing is read inside a drawn frame, so the click points use the style the row is
    // really laid out with.
    rig.frame([&] {
        draw();
        gap = ImGui::GetStyle().ItemSpacing.x;
    });
    // Button centres, counted from the right edge. With a gap of 8, Clear covers 736..800 with its
    // centre at 768, and Folder covers 656..728 with its centre at 692.
    int clear_x = int(W - 32), folder_x = int(W - 64 - gap - 36);
    m.settings.shader_path[0] = '\0';
    // Runs one script over twelve frames, enough for the short waits used here. The action is
    // reset afterwards because a script's end asks the launcher to close, which must not carry
    // over into later frames.
    auto play = [&](const std::string& script) {
        m.action = LAUNCHER_ACTION_NONE;
        dbg_script_load(script.c_str());
        for (int k = 0; k < 12; ++k) rig.frame(draw);
        dbg_script_load(nullptr);
        m.action = LAUNCHER_ACTION_NONE;
    };
    play("wait:1;click:" + std::to_string(clear_x) + ",15;wait:2;click:" + std::to_string(folder_x) + ",15;wait:2");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], path_to_file_uri(fs::path(f.dir.path())));
    // Clear is greyed while nothing is stored, and clears once something is.
    std::snprintf(m.settings.shader_path, sizeof m.settings.shader_path, "%s", "/nonexistent/custom.glsl");
    play("wait:1;click:" + std::to_string(clear_x) + ",15;wait:2");
    EXPECT_EQ(m.settings.shader_path[0], '\0');
    zui_open_url_hook() = saved;

    // Browse: the desktop picker's answer inside the preset folder is shown
    // as that preset, and choosing a file moves the renderer to OpenGL.
    {
        const std::string file = (fs::path(f.dir.path()) / "crt/royale-kurozumi.glslp").string();
        lt::FakePickers pickers({"zenity"});
        lt::EnvVar answer("KESTROVA_FAKE_ZENITY", ("print:" + file + "\\n").c_str());
        lt::EnvVar builtin("ZINDEL_UI_BUILTIN_FILE_PICKER", nullptr);
        // Left of Clear, Folder and two gaps, then half of Browse's 78: with a gap of 8 that is
        // 800 - 64 - 72 - 39 - 16 = 609.
        int browse_x = int(W - 64 - 72 - 39 - 2 * gap);
        play("wait:1;click:" + std::to_string(browse_x) + ",15;wait:2");
        EXPECT_EQ(pickers.runs(), "zenity");
        EXPECT_STREQ(m.settings.shader_path, file.c_str());
        EXPECT_EQ(m.settings.output_method, 2);
        std::string text = rig.frame_text([&] { draw_shader_row(&m, t); });
        EXPECT_NE(text.find("Crt Royale Kurozumi"), std::string::npos) << text;
    }
}

// Bytes are escaped one at a time, so a two-byte UTF-8 letter becomes two escapes, and a literal
// percent sign becomes %25. Slashes and the drive colon stay, dot segments are folded away, and a
// path without a leading slash gains one without the working folder being added.
TEST(ShaderPresets, FileUris) {
    struct Case {
        const char* path;
        const char* uri;
    } cases[] = {
        {"/home/a b/x", "file:///home/a%20b/x"},
        {"C:/Games", "file:///C:/Games"},
        {"/tmp/\xC3\xA9t\xC3\xA9", "file:///tmp/%C3%A9t%C3%A9"},
        {"/p/#1/100%/q", "file:///p/%231/100%25/q"},
        {"/a/./b/../c", "file:///a/c"},
        {"rel/dir~-_.", "file:///rel/dir~-_."},
    };
    for (const Case& c : cases) EXPECT_EQ(path_to_file_uri(c.path), c.uri) << c.path;
}

}  // namespace
