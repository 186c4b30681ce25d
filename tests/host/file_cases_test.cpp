// The host's files through the table of cases: battery saves, states named on
// the command line, pictures, input scripts, light-gun schedules and the
// capture log, each read and written by the program's own code.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/machine.h"
#include "core/ram_views.h"
#include "core/run_loop.h"
#include "host/capture_log.h"
#include "host/input_script.h"
#include "host/save_files.h"
#include "host/state.h"
#include "host/writers.h"
#include "tests/host/host_rig.h"
#include "tests/host/state_rig.h"
#include "tests/support/file_cases.h"

namespace {

// Builds a table of six kinds of host file and hands it to KT_FILE_CASES. Each entry ties a name
// to closures over the program's own loaders and writers, plus sample contents and the text that
// reading them must give. A reader boils what it took in down to a short string, or returns
// kt::FILE_REFUSED, so unlike formats compare the same way. The battery, state and capture entries
// work on a loaded cartridge, so their set_up has to run first.
std::string hex(u32 value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

void load_battery_cart() {
    std::vector<u8> image = host_rig::looping_image(host_rig::battery_spec());
    ASSERT_TRUE(cart_load_image(image.data(), image.size()));
}

// Saves the machine as it stands at the call, so a cartridge must be loaded first. The state entry
// takes both its sample file and its expected length from here.
std::string state_bytes() {
    const std::vector<u8> bytes = state_rig::save();
    return std::string(bytes.begin(), bytes.end());
}

const std::vector<kt::FileKind>& kinds() {
    static const std::vector<kt::FileKind> list = [] {
        std::vector<kt::FileKind> k;

        kt::FileKind battery;
        battery.name = "battery_save";
        battery.set_up = load_battery_cart;
        battery.read = [](const std::string& path) {
            if (!battery_save_load(path.c_str(), 0)) return std::string(kt::FILE_REFUSED);
            // The loaded cartridge gives the size, and the last byte stands for the whole save: a
            // load that lost the end of the file would show there.
            std::vector<u8> now(cyc_battery_size(0));
            cyc_battery_export(0, now.data(), now.size());
            return hex(now.back());
        };
        // 8191 zeros and one 5A make 8192 bytes, the single 8 KB unit of battery_spec, so the
        // marker is the very byte that read returns.
        battery.unterminated = std::string(8191, '\0') + "\x5A";
        battery.unterminated_read = "5A";
        battery.write = [](const std::string& path) { return battery_save_write(path.c_str(), 0); };
        battery.whole = [](const std::string& bytes) { return bytes.size() == 8192; };
        k.push_back(battery);

        kt::FileKind state;
        state.name = "state_from_the_command_line";
        state.set_up = [] { ASSERT_TRUE(state_rig::load_demo()); };
        state.read = [](const std::string& path) {
            char message[256] = "";
            return std::string(cyc_state_load_file(path.c_str(), message, sizeof message) ? "loaded"
                                                                                          : kt::FILE_REFUSED);
        };
        // A function and not a string, because the bytes depend on the demo that set_up loads.
        state.make_unterminated = state_bytes;
        state.unterminated_read = "loaded";
        state.write = [](const std::string& path) {
            char message[256] = "";
            return cyc_state_save_file(path.c_str(), message, sizeof message);
        };
        state.longer_old = std::string(2 << 20, 'T');
        state.whole = [](const std::string& bytes) {
            // rfind from position 0 tests the prefix alone. The length is held against a fresh
            // save of the same machine, so a tail left over from longer old contents would fail
            // here.
            return bytes.rfind("CYCSTATE", 0) == 0 && bytes.size() == state_bytes().size();
        };
        k.push_back(state);

        kt::FileKind picture;
        picture.name = "picture";
        picture.write = [](const std::string& path) {
            const u32 pixels[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
            return png_write_rgb(path.c_str(), pixels, 2, 2);
        };
        picture.whole = [](const std::string& bytes) {
            // A PNG ends in a 12-byte IEND chunk: length, type and CRC of four bytes each, so the
            // type starts 8 bytes before the end. The size test comes first and keeps that
            // subtraction from wrapping on a short file.
            return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0 && bytes.size() > 12 &&
                   bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
        };
        k.push_back(picture);

        kt::FileKind script;
        script.name = "input_script";
        script.read = [](const std::string& path) {
            input_script_reset();
            if (!input_script_load(path.c_str())) return std::string(kt::FILE_REFUSED);
            std::string seen = std::to_string(input_script_step_count());
            if (input_script_step_count()) {
                const InputScriptStep& last = input_script_steps()[input_script_step_count() - 1];
                seen += " last " + std::to_string(last.frame) + ":" + hex(last.buttons);
            }
            return seen;
        };
        // The last line has no newline and must still count: two steps, the last at frame 3 with
        // START, which is 0x10.
        script.unterminated = "1 A\n3 START";
        script.unterminated_read = "2 last 3:10";
        script.empty_read = "0";
        script.one_byte = "5";
        script.one_byte_read = "1 last 5:0";
        k.push_back(script);

        kt::FileKind gun;
        gun.name = "light_gun_schedule";
        gun.read = [](const std::string& path) {
            char message[512] = "";
            zapper_script_free();
            if (!zapper_script_load(path.c_str(), 0, message, sizeof message)) return std::string(kt::FILE_REFUSED);
            return std::to_string(zapper_script_step_count());
        };
        gun.unterminated = "10 128 120 1\n20 0 0 0";
        gun.unterminated_read = "2";
        gun.empty_read = "0";
        k.push_back(gun);

        // Read before it is written again with this run's records merged in:
        // what the merge took of it, as the number of instruction lines.
        kt::FileKind capture;
        capture.name = "capture_log";
        capture.file_name = "capture.log";
        capture.set_up = [] {
            load_battery_cart();
            cyc_power_on(0);
            cyc_exec_power_on();
        };
        // What is no file (a device) takes the log and is never read.
        capture.read = [](const std::string& path) {
            cyc_capture_enable();  // in the reader's own process
            const long lines = cyc_capture_log_write(path.c_str(), "capture-test");
            struct stat st;
            const bool regular = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
            return lines < 0 || !regular ? std::string(kt::FILE_REFUSED) : std::to_string(lines);
        };
        // Same address but different operand bytes, so the records stay apart and give 2. The
        // set-up runs no frame, and the 0 for an empty log shows that this run adds no lines of
        // its own.
        capture.unterminated = "insn 0300 A900 5\ninsn 0300 A901 7";
        capture.unterminated_read = "2";
        capture.empty_read = "0";
        capture.one_byte_read = "0";
        k.push_back(capture);
        return k;
    }();
    return list;
}

KT_FILE_CASES(Host, kinds());

}  // namespace
