// The system page of the interpreter build on a disk image: "Select BIOS..."
// asks the desktop picker (a stand-in answering a file), a usable BIOS is
// reported in the theme's good colour and remembered in config.ini and
// bios.cfg, and a file that is no BIOS is reported in the warning colour and
// changes no file. Click points were read from a reviewed screenshot of the
// default 1100 x 880 window.
#if defined(KESTROVA_INTERP_EXE) && defined(KESTROVA_DISK_BIOS)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/digest.h"
#include "launcher/core/launcher_theme.h"
#include "tests/launcher/support/png_probe.h"
#include "tests/launcher/support/runner.h"
#include "tests/launcher/support/scratch.h"
#include "tests/launcher/ui/pickers/fake_picker_rig.h"

namespace {

std::string folder_of(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// The remembered-selection files of a folder, put back as they were: the
// launcher writes them beside the program and in its working folder.
class SelectionFiles {
public:
    explicit SelectionFiles(const std::string& dir) : dir_(dir) {
        for (const char* n : kNames) saved_.push_back({lt::file_exists(dir_ + "/" + n), lt::read_file(dir_ + "/" + n)});
    }
    ~SelectionFiles() {
        for (size_t i = 0; i < saved_.size(); ++i) {
            std::string p = dir_ + "/" + kNames[i];
            if (saved_[i].first)
                lt::write_file(p, saved_[i].second);
            else
                std::remove(p.c_str());
        }
    }

private:
    static constexpr const char* kNames[3] = {"rom.cfg", "disc.cfg", "bios.cfg"};
    std::string dir_;
    std::vector<std::pair<bool, std::string>> saved_;
};

void write_disk_image(const std::string& path) {
    std::string disk(65500, '\0');
    disk[0] = 0x01;
    disk.replace(1, 14, "*NINTENDO-HVC*");
    lt::write_file(path, disk);
}

std::string ini_value(const std::string& ini, const std::string& section, const std::string& key) {
    bool in = false;
    size_t pos = 0;
    while (pos < ini.size()) {
        size_t end = ini.find('\n', pos);
        std::string line = ini.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? ini.size() : end + 1;
        if (!line.empty() && line[0] == '[') {
            in = line == "[" + section + "]";
            continue;
        }
        if (in && line.rfind(key + " =", 0) == 0)
            return line.size() > key.size() + 3 ? line.substr(key.size() + 3) : "";
    }
    return "";
}

lt::Rgb rgb(const LauncherColour& c) { return lt::png_colour_of(c.r, c.g, c.b); }

// Share of the status line's pixels close to a colour (text is thin, so a
// small share is a whole line of it).
double status_share(const lt::PngPicture& pic, const LauncherColour& c) {
    return lt::png_region_share(pic, 580, 474, 330, 24, rgb(c), 40);
}

struct Pick {
    const char* name;
    bool good;
};

TEST(SystemPage, BiosPickReachesTheCheckAndTheSettings) {
    const LauncherTheme t = launcher_theme_for("nes");
    const std::string bios_bytes = lt::read_file(KESTROVA_DISK_BIOS);
    ASSERT_EQ(bios_bytes.size(), 8192u);
    const std::string exe_dir = folder_of(KESTROVA_INTERP_EXE);
    SelectionFiles keep_exe(exe_dir), keep_cwd(".");
    for (const Pick& p : {Pick{"not a BIOS", false}, Pick{"synthetic BIOS", true}}) {
        std::remove((exe_dir + "/bios.cfg").c_str());
        std::remove("bios.cfg");
        lt::FakePickers pickers({"zenity"});
        lt::ScriptRun run;
        const std::string disk = run.dir().file("side.fds");
        write_disk_image(disk);
        // The synthetic BIOS is accepted through a sidecar naming its CRC.
        const std::string chosen = run.dir().file("disksys.rom");
        lt::write_file(chosen, p.good ? bios_bytes : std::string(8192, 'x'));
        char sidecar[64];
        std::snprintf(sidecar, sizeof sidecar, "crc32 = \"0x%08X\"\n",
                      digest_crc32(bios_bytes.data(), bios_bytes.size()));
        lt::write_file(run.dir().file("disksys.toml"), sidecar);
        const std::string answer = "print:" + chosen + "\\n";
        const std::string before = run.dir().file("before.png"), after = run.dir().file("after.png");
        lt::RunOutput r = run.run(
            KESTROVA_INTERP_EXE,
            "wait:2;view:settings;wait:4;shot:" + before + ";click:991,451;wait:1;shot:" + after + ";wait:2;quit",
            {disk},
            {{"TARVIK_NO_LAUNCHER", nullptr},
             {"TVQ_FORCE_USABLE_BOUNDS", "1920x1080"},
             {"KESTROVA_FAKE_ZENITY", answer.c_str()},
             {"ZINDEL_UI_BUILTIN_FILE_PICKER", nullptr}});
        EXPECT_EQ(r.code, 0) << p.name << "\n" << r.err;
        EXPECT_EQ(pickers.runs(), "zenity") << p.name;
        lt::PngPicture a = lt::png_load(before), b = lt::png_load(after);
        ASSERT_TRUE(a.ok() && b.ok()) << p.name << "\n" << r.out << r.err;
        // Before: no BIOS beside the disk, so "FDS BIOS required" in the warning colour.
        EXPECT_GT(status_share(a, t.warn), 0.01) << p.name;
        EXPECT_LT(status_share(a, t.ok), 0.002) << p.name;
        std::string ini = lt::read_file(run.config());
        std::string remembered = lt::read_file(exe_dir + "/bios.cfg");
        if (p.good) {
            EXPECT_GT(status_share(b, t.ok), 0.01) << p.name;
            EXPECT_LT(status_share(b, t.warn), 0.002) << p.name;
            EXPECT_EQ(ini_value(ini, "FDS", "Bios"), chosen) << ini;
            EXPECT_EQ(remembered, chosen + "\n");
        } else {
            EXPECT_GT(status_share(b, t.warn), 0.01) << p.name;
            EXPECT_EQ(ini_value(ini, "FDS", "Bios"), "") << ini;
            EXPECT_EQ(remembered, "") << "a refused file is not remembered";
        }
    }
}

}  // namespace
#endif
