// The 16-bit console's config.ini keys on real files in a temporary folder:
// what loads, what is ignored, and that a save rewrites only the changed keys
// while every other line of the file stays byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "launcher/core/snes_config.h"
#include "tests/support/child_process.h"
#include "tests/support/child_start.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs snes_config_load and snes_config_save against a config.ini in a scratch folder and checks
// the settings record or the file's text. The fixture points the description at that file and
// leaves its option switches off, so a test turns on just the keys it wants offered. Loading fills
// a record and leaves a field alone when its key is refused. Saving compares a live record with an
// earlier snapshot, and the difference between the two decides which keys are written.
class SnesConfig : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("config.ini");
        desc.system_name = "SUPER NINTENDO";
        // desc keeps a bare pointer into path, so path must not be reassigned after this.
        desc.config_path = path.c_str();
    }
    void write(const std::string& text) {
        // Binary mode keeps line endings as given, and opening truncates, so each call replaces
        // the whole file.
        std::ofstream f(path, std::ios::binary);
        f << text;
    }
    // A file that cannot be opened reads as an empty string.
    std::string read() {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    kt::ScratchDir dir;
    std::string path;
    ZindelLauncherCGameDesc desc{};
};

// The oddities serve the tests: comments after values, a '#' inside a path, an interval of 0, keys
// that are not offered, and a header without its closing bracket followed by a second Volume.
const char* const sample =
    "; written by hand\n"
    "[Graphics]\n"
    "WindowScale = 3\n"
    "Fullscreen=1   # borderless\n"
    "OutputMethod = opengl\n"
    "VSync = FALSE\n"
    "DisplayAspect = SquarePixels\n"
    "Shader = shaders/crt #1.glsl\n"
    "Renderer = vulkan\n"
    "\n"
    "[Sound]\n"
    "Volume = 80 ; loud\n"
    "AudioFreq = 44100\n"
    "[General]\n"
    "RunAhead = 3\n"
    "SkipLauncher = true\n"
    "[rewind]\n"
    "depth = 600\n"
    "Interval = 0\n"
    "[GamepadMap]\n"
    "Deadzone = 25\n"
    "[Controller]\n"
    "GuidP1 = 030000005e0400008e02000014010000\n"
    "SourceP2 = 2\n"
    "[Broken\n"
    "Volume = 5\n";

TEST_F(SnesConfig, LoadReadsTheOfferedKeys) {
    write(sample);
    desc.vsync_option = 1;
    desc.aspect_key_option = 1;
    desc.custom_shader_option = 1;
    desc.rewind_option = 1;
    LauncherSettings s{};
    // Set beforehand so that a refused key shows as an unchanged 15 rather than as a zero that
    // could also have been loaded.
    s.rewind_interval = 15;
    s.renderer_key[0] = 'x';
    snes_config_load(&s, &desc);
    EXPECT_EQ(s.window_scale, 3);
    EXPECT_EQ(s.fullscreen, 1);
    EXPECT_EQ(s.output_method, 2);
    // FALSE loads as 2, not 0. The same 2 is saved as "VSync = 0" in SaveWordsAndMissingFile.
    EXPECT_EQ(s.vsync, 2);
    EXPECT_EQ(s.aspect, 1);
    EXPECT_STREQ(s.shader_path, "shaders/crt #1.glsl") << "text keys keep '#' and ';'";
    EXPECT_STREQ(s.renderer_key, "x") << "the renderer key is not offered";
    EXPECT_EQ(s.volume, 80) << "the key under \"[Broken\" belongs to no section";
    EXPECT_EQ(s.audio_freq, 44100);
    EXPECT_EQ(s.run_ahead, 0) << "run-ahead is not offered";
    EXPECT_EQ(s.skip_launcher, 1);
    EXPECT_EQ(s.rewind_depth, 600);
    EXPECT_EQ(s.rewind_interval, 15) << "0 is outside 1..60";
    EXPECT_EQ(s.deadzone[0], 25);
    EXPECT_STREQ(s.pad_guid[0], "030000005e0400008e02000014010000");
    // Keys count players from 1 and the arrays from 0, so SourceP2 lands in element 1.
    EXPECT_EQ(s.input_source[1], 2);
}

TEST_F(SnesConfig, LoadIgnoresWhatDoesNotConvert) {
    // 15 characters, 2100 spaces and a line feed make 2116 bytes. The value 2 lies inside 1..8, so
    // only the line's length can rule it out.
    std::string long_line = "WindowScale = 2" + std::string(2100, ' ') + "\n";
    write("[Graphics]\nVSync = yes\nWindowScale = 9\n" + long_line +
          "OutputMethod = Direct3D\n"
          "Fullscreen = 1x\nShader = " +
          std::string(600, 'p') + "\n");
    desc.vsync_option = 1;
    desc.custom_shader_option = 1;
    LauncherSettings s{};
    // The starting values differ from what a careless conversion would leave: 4 is neither the 9
    // nor the 2 in the file, and fullscreen is 2 where "1x" cut short would give 1.
    s.vsync = 3;
    s.window_scale = 4;
    s.output_method = 1;
    s.fullscreen = 2;
    snes_config_load(&s, &desc);
    EXPECT_EQ(s.vsync, 3);
    EXPECT_EQ(s.window_scale, 4);
    EXPECT_EQ(s.output_method, 1);
    EXPECT_EQ(s.fullscreen, 2);
    // A path of 600 characters is dropped whole, not cut to fit.
    EXPECT_STREQ(s.shader_path, "");
}

TEST_F(SnesConfig, OtherConsolesTouchNothing) {
    write(sample);
    LauncherSettings s{}, snap{};
    s.window_scale = 6;
    // The expected name is only the beginning of this one, and that must not count as a match.
    desc.system_name = "SUPER NINTENDO ENTERTAINMENT";
    snes_config_load(&snap, &desc);
    EXPECT_EQ(snap.window_scale, 0);
    snes_config_save(&s, &snap, &desc);
    EXPECT_EQ(read(), sample);
    EXPECT_FALSE(zui_is_16bit_console(nullptr));
    desc.system_name = "super nintendo";
    EXPECT_TRUE(zui_is_16bit_console(&desc));
    // The same two records as in the save above, which changed nothing. Now that the name matches
    // apart from case, the difference of 6 against 0 is written.
    snes_config_save(&s, &snap, &desc);
    EXPECT_NE(read().find("WindowScale = 6\n"), std::string::npos);
}

TEST_F(SnesConfig, SaveWritesOnlyChangedKeys) {
    write(sample);
    desc.vsync_option = 1;
    desc.custom_shader_option = 1;
    desc.aspect_key_option = 1;
    LauncherSettings snap{};
    // The snapshot comes from the file itself, so the edits to live below are the only differences
    // the save can see.
    snes_config_load(&snap, &desc);
    LauncherSettings live = snap;
    live.vsync = 3;   // written as "adaptive"
    live.aspect = 2;  // written as "1:1"
    live.volume = 81;
    live.window_scale = 9;                  // outside 1..8: not written
    live.run_ahead = 2;                     // not offered: not written
    std::strcpy(live.shader_path, "a\nb");  // a line feed is never written
    live.input_source[0] = 2;               // SourceP1 and EnableGamepad1
    snes_config_save(&live, &snap, &desc);

    std::string expected = sample;
    auto replace = [&](const std::string& from, const std::string& to) {
        size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("VSync = FALSE\n", "VSync = adaptive\n");
    replace("DisplayAspect = SquarePixels\n", "DisplayAspect = 1:1\n");
    // The whole value part is rewritten, so the trailing comment on a changed line goes with it.
    replace("Volume = 80 ; loud\n", "Volume = 81\n");
    std::string text = read();
    EXPECT_NE(text.find("SourceP1 = 2\n"), std::string::npos);
    EXPECT_NE(text.find("EnableGamepad1 = true\n"), std::string::npos);
    // Player 2's source is 2 in both records, so no key is added for that player.
    EXPECT_EQ(text.find("EnableGamepad2"), std::string::npos);
    EXPECT_EQ(text.find("RunAhead = 2"), std::string::npos);
    EXPECT_EQ(text.find("WindowScale = 9"), std::string::npos);
    EXPECT_NE(text.find("Shader = shaders/crt #1.glsl\n"), std::string::npos);

    // Every line the save did not set stays exactly as it was.
    std::istringstream want(expected), got(text);
    std::string w, g;
    // Each expected line is looked for anywhere in the saved text, because the keys added for
    // player 1 rule out comparing the two texts as a whole.
    while (std::getline(want, w)) {
        bool found = false;
        std::istringstream scan(text);
        while (std::getline(scan, g))
            if (g == w) found = true;
        EXPECT_TRUE(found) << "line lost or changed: " << w;
    }

    // Saving the same record again changes nothing.
    std::string before = read();
    snes_config_save(&live, &live, &desc);
    EXPECT_EQ(read(), before);
}

TEST_F(SnesConfig, SaveWordsAndMissingFile) {
    desc.vsync_option = 1;
    LauncherSettings snap{}, live{};
    snap.vsync = 1;
    live.vsync = 2;
    live.output_method = 1;
    live.skip_launcher = 1;
    // Player 2 goes from 2 to 1, which has to be saved as "EnableGamepad2 = false". In the test
    // above, a change to 2 gave true.
    live.input_source[1] = 1;
    snap.input_source[1] = 2;
    snes_config_save(&live, &snap, &desc);  // creates the file through the INI setter
    std::string text = read();
    EXPECT_NE(text.find("VSync = 0\n"), std::string::npos);
    EXPECT_NE(text.find("OutputMethod = SDL-Software\n"), std::string::npos);
    EXPECT_NE(text.find("SkipLauncher = 1\n"), std::string::npos);
    EXPECT_NE(text.find("EnableGamepad2 = false\n"), std::string::npos);

    LauncherSettings untouched{};
    untouched.volume = 33;
    desc.config_path = "";
    std::string missing = dir.file("absent/config.ini");
    desc.config_path = missing.c_str();
    // Neither the file nor its folder exists, and the record must come back as it went in.
    snes_config_load(&untouched, &desc);
    EXPECT_EQ(untouched.volume, 33);
    // A null record has nothing to check afterwards; both calls just have to return.
    snes_config_save(nullptr, &snap, &desc);
    snes_config_load(nullptr, &desc);
}

// config.ini is a settings file: one of exactly the cap is read, one a byte
// longer is not (nothing taken from it), and a FIFO at its name is never
// waited on.
TEST_F(SnesConfig, LoadTakesASettingsFileUpToTheCapOnly) {
    const std::string head = "[Sound]\nVolume = 42\n;";
    for (const size_t size : {size_t(1) << 20, (size_t(1) << 20) + 1}) {
        SCOPED_TRACE(size);
        // The head, the filler and the line feed add up to exactly size bytes. The head ends in
        // ';', so the filler is one long comment and Volume is the only key.
        write(head + std::string(size - head.size() - 1, 'x') + "\n");
        LauncherSettings s{};
        snes_config_load(&s, &desc);
        EXPECT_EQ(s.volume, size == size_t(1) << 20 ? 42 : 0);
    }

    // mkfifo fails when the name is already taken, so the regular file has to go first.
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Flushed first, so the child does not start with a copy of output still waiting in the
    // buffers.
    std::fflush(nullptr);
    const pid_t child = kt::start_child();
    if (child == 0) {
        LauncherSettings s{};
        s.volume = 33;
        snes_config_load(&s, &desc);
        // The exit code carries the verdict. _exit ends the child here; going on would run the
        // rest of the test and its teardown a second time.
        _exit(s.volume == 33 ? 0 : 1);
    }
    EXPECT_EQ(kt::wait_exit_code(child), 0) << "the load waited on the FIFO, or took something from it";
}

}  // namespace
