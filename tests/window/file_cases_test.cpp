// The game window's files through the table of cases: config.ini, virtual-pad
// files, the control port's written files and the pacing log, each read and
// written by the program's own code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/file_cases.h"
#include "window/frame_wait.h"
#include "window/pacing.h"
#include "window/settings.h"
#include "window/tcp/tcp_files.h"
#include "window/window.h"

namespace {

// Upper-case digits with no prefix or padding: 0x40 gives "40". Sixteen bytes hold the eight
// digits a u32 can need and the terminator.
std::string hex(u32 value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// Asked of freshly reset settings, so the expectations below follow the default if it changes.
std::string default_volume() {
    RuntimeSettings s;
    runtime_settings_reset(&s);
    return std::to_string(s.Volume);
}

// The table is built once, on the first call, and the reference stays valid for later ones.
const std::vector<kt::FileKind>& kinds() {
    static const std::vector<kt::FileKind> list = [] {
        std::vector<kt::FileKind> k;

        kt::FileKind config;
        config.name = "config_ini";
        config.file_name = "config.ini";
        // The reset comes first so that a file naming no volume reads back as the default, not as
        // an unset value.
        config.read = [](const std::string& path) {
            RuntimeSettings s;
            runtime_settings_reset(&s);
            if (!config_ini_read(&s, path.c_str(), nullptr, nullptr)) return std::string(kt::FILE_REFUSED);
            return std::to_string(s.Volume);
        };
        // No newline follows the last value, yet all of it must be read.
        config.unterminated = "[Audio]\nVolume = 35";
        config.unterminated_read = "35";
        config.empty_read = default_volume();
        config.one_byte_read = default_volume();
        config.write = [](const std::string& path) {
            RuntimeSettings s;
            runtime_settings_reset(&s);
            s.Volume = 35;
            return config_ini_write(&s, path.c_str(), nullptr);
        };
        // Its writer keeps the lines it does not know: the long value is one it replaces.
        config.longer_old = "[Audio]\nVolume = " + std::string(1000, '7') + "\n";
        // Part of the old value only: finding it after a write means old bytes were left behind.
        config.tail_mark = "7777777777777777";
        // The leading newline demands a whole line below another one. The search runs first, so
        // back() is not reached on an empty file.
        config.whole = [](const std::string& bytes) {
            return bytes.find("\nVolume = 35\n") != std::string::npos && bytes.back() == '\n';
        };
        k.push_back(config);

        kt::FileKind pad;
        pad.name = "virtual_pad_file";
        pad.read = [](const std::string& path) {
            // Steps live in the global game_window, so those of an earlier read are dropped first.
            virtual_pad_free();
            if (!virtual_pad_load(path.c_str())) return std::string(kt::FILE_REFUSED);
            std::string seen = std::to_string(game_window.step_count);
            // With no steps the index below would wrap; an empty file therefore gives just "0".
            if (game_window.step_count) {
                const VirtualPadStep& last = game_window.steps[game_window.step_count - 1];
                seen += " last " + std::to_string(last.frame) + ":" + hex(last.buttons);
            }
            return seen;
        };
        pad.unterminated = "2 a\n10 start";
        // Two steps, the last at frame 10 (decimal) with button mask 40 (hexadecimal).
        pad.unterminated_read = "2 last 10:40";
        pad.empty_read = "0";
        pad.one_byte_read = "1 last 1:0";
        k.push_back(pad);

        // Screenshots and ring dumps the port writes.
        kt::FileKind port;
        port.name = "port_written_file";
        // A refused target skips the write. 17 is the text's length without its terminator.
        port.write = [](const std::string& path) {
            bool folder = false;
            char message[TCP_FILE_MESSAGE_SIZE] = "";
            return tcp_file_write_target(path.c_str(), &folder, message, sizeof message) &&
                   tcp_file_write(path.c_str(), "# cyc event ring\n", 17);
        };
        port.whole = [](const std::string& bytes) { return bytes == "# cyc event ring\n"; };
        k.push_back(port);

        // The pacing log, opened at the first present of a run that names it.
        kt::FileKind pacing;
        pacing.name = "pacing_log";
        pacing.as_it_goes = true;
        pacing.write = [](const std::string& path) {
            // Static, since lambdas without captures can use it. Each reading adds 1000 ticks at
            // 1000000 a second, so 1 ms passes per reading and none in between.
            static u64 ticks = 0;
            static const FrameClock clock = {nullptr, [](void*) { return ticks += 1000; },
                                             [](void*) -> u64 { return 1000000; }, [](void*, u32) {}};
            // Must be set before the first present, and is removed afterwards so that later runs
            // in this process do not log here.
            setenv("CYC_PACING_LOG", path.c_str(), 1);
            pacing_start(&clock, nullptr, nullptr, 1.0 / 60);
            PacingPass pass = {};
            pass.frame = 1;
            pacing_present_main(pass);
            // Noted before pacing_finish ends the run.
            const bool opened = window_pacing.log != nullptr;
            pacing_finish();
            unsetenv("CYC_PACING_LOG");
            return opened;
        };
        // One record only: it opens with a newline at byte 0, has no second one, and ends in a
        // bar.
        pacing.whole = [](const std::string& bytes) {
            return bytes.rfind("\n1 frame: work ", 0) == 0 && bytes.find('\n', 1) == std::string::npos &&
                   bytes.back() == '|';
        };
        k.push_back(pacing);
        return k;
    }();
    return list;
}

KT_FILE_CASES(Window, kinds());

}  // namespace
