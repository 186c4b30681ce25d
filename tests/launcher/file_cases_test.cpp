// The launcher's own files through the table of cases: launcher-window.ini,
// the network settings, the remembered selection (rom.cfg, disc.cfg,
// bios.cfg), read and written by the launcher's own code.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/core/content.h"
#include "launcher/core/launcher_entry.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/netplay_ops.h"
#include "launcher/core/selection.h"
#include "tests/support/file_cases.h"
#include "tests/support/scratch_dir.h"

namespace {

// The folder whose "saves/netplay/network settings" the path is.
std::string settings_folder(const std::string& path) {
    const std::string tail = "saves/netplay/network settings";
    return path.substr(0, path.size() - tail.size());
}

// A content file for the remembered selection to name: it must open for the
// name to be remembered, for root and for the ordinary player alike.
const std::string& named_content() {
    static kt::ScratchDir folder;
    static const std::string path = [] {
        chmod(folder.path().c_str(), 0755);
        const std::string p = folder.file("content.nes");
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f) {
            std::fputs("rom", f);
            std::fclose(f);
            chmod(p.c_str(), 0644);
        }
        return p;
    }();
    return path;
}

// The remembered file at `path` read as the launcher reads rom.cfg and
// disc.cfg: the content it names, by its name, when that opens. The
// executable's copy is not looked for.
std::string remembered(const std::string& path) {
    zui_selection_set_exe_folder("");
    char dest[ZUI_CFG_LINE_SIZE] = "";
    if (!zui_resolve_remembered(path.c_str(), dest)) return kt::FILE_REFUSED;
    const std::string named = dest;
    return "remembered " + named.substr(named.rfind('/') + 1);
}

const std::vector<kt::FileKind>& kinds() {
    static const std::vector<kt::FileKind> list = [] {
        std::vector<kt::FileKind> k;

        kt::FileKind window;
        window.name = "launcher_window_ini";
        window.file_name = "launcher-window.ini";
        auto config_beside = [](const std::string& path) {
            return path.substr(0, path.size() - std::string("launcher-window.ini").size()) + "config.ini";
        };
        window.read = [config_beside](const std::string& path) {
            const std::string config = config_beside(path);
            ZindelLauncherCGameDesc desc{};
            desc.config_path = config.c_str();
            LauncherWindowIni ini;
            launcher_window_ini_read(&desc, &ini);
            // The default size: nothing was taken from the file.
            if (ini.width == LAUNCHER_WINDOW_DEFAULT_W && ini.height == LAUNCHER_WINDOW_DEFAULT_H)
                return std::string(kt::FILE_REFUSED);
            return std::to_string(ini.width) + "x" + std::to_string(ini.height);
        };
        window.unterminated = "logical_width=900\nlogical_height=700";
        window.unterminated_read = "900x700";
        window.write = [config_beside](const std::string& path) {
            const std::string config = config_beside(path);
            ZindelLauncherCGameDesc desc{};
            desc.config_path = config.c_str();
            LauncherWindowIni ini;
            launcher_window_ini_read(&desc, &ini);
            launcher_window_ini_write(&ini, 900, 700);
            return true;
        };
        window.whole = [](const std::string& bytes) {
            return bytes.find("logical_height=700\n") != std::string::npos && bytes.back() == '\n';
        };
        window.says_failure = false;
        k.push_back(window);

        kt::FileKind network;
        network.name = "network_settings";
        network.file_name = "saves/netplay/network settings";
        network.read = [](const std::string& path) {
            netplay_set_settings_folder(settings_folder(path).c_str());
            auto m = std::make_unique<LauncherModel>();
            zui_model_init(m.get(), nullptr, nullptr, nullptr);
            const std::string before = m->preferred_port;
            read_network_settings(m.get());
            // The model's own port: nothing was taken from the file.
            return m->preferred_port == before ? std::string(kt::FILE_REFUSED) : std::string(m->preferred_port);
        };
        network.unterminated = "lobby_url=wss://x\npreferred_ip=10.1.1.1\npreferred_port=7781";
        network.unterminated_read = "7781";
        network.write = [](const std::string& path) {
            netplay_set_settings_folder(settings_folder(path).c_str());
            auto m = std::make_unique<LauncherModel>();
            zui_model_init(m.get(), nullptr, nullptr, nullptr);
            std::strcpy(m->preferred_ip, "10.1.1.1");
            std::strcpy(m->preferred_port, "7781");
            return write_network_settings(m.get()) == 0;
        };
        network.whole = [](const std::string& bytes) {
            return bytes.find("preferred_port=7781\n") != std::string::npos && bytes.back() == '\n';
        };
        k.push_back(network);

        // The answer to a netplay launch record, "<record>.status": here the
        // hand-off's refusal, as a game without a netplay service gives it.
        kt::FileKind status;
        status.name = "netplay_status";
        status.file_name = "launch.status";
        status.write = [](const std::string& path) {
            const std::string record = path.substr(0, path.size() - std::string(".status").size());
            launcher_netplay_handoff(record.c_str(), nullptr, nullptr, nullptr, nullptr, 0);
            return true;
        };
        status.whole = [](const std::string& bytes) {
            return bytes.rfind("{\"ok\":false", 0) == 0 && bytes.back() == '\n';
        };
        status.says_failure = false;
        k.push_back(status);

        kt::FileKind rom;
        rom.name = "rom_cfg";
        rom.file_name = "rom.cfg";
        // Made here, before any case's child process could make one of its own.
        rom.set_up = [] { named_content(); };
        rom.read = remembered;
        rom.make_unterminated = [] { return named_content(); };
        rom.unterminated_read = "remembered content.nes";
        rom.write = [](const std::string& path) { return zui_write_cfg_line(nullptr, path.c_str(), named_content().c_str()); };
        rom.whole = [](const std::string& bytes) { return bytes == named_content() + "\n"; };
        k.push_back(rom);

        kt::FileKind disc = rom;
        disc.name = "disc_cfg";
        disc.file_name = "disc.cfg";
        disc.make_unterminated = [] { return named_content() + "\n" + named_content(); };
        disc.write = [](const std::string& path) {
            const std::string two = named_content() + "\n" + named_content();
            return zui_write_cfg_text(nullptr, path.c_str(), two.c_str(), true);
        };
        disc.whole = [](const std::string& bytes) { return bytes == named_content() + "\n" + named_content() + "\n"; };
        k.push_back(disc);

        // Written for the host and a rebuilt game; this program never reads it.
        kt::FileKind bios;
        bios.name = "bios_cfg";
        bios.file_name = "bios.cfg";
        bios.set_up = rom.set_up;
        bios.write = rom.write;
        bios.whole = rom.whole;
        k.push_back(bios);
        return k;
    }();
    return list;
}

KT_FILE_CASES(Launcher, kinds());

}  // namespace
