// Helpers for the replay recorder's tests: environment settings that undo
// themselves, the recorder as at a run's start on the looping image, the
// window's per-frame calls around one machine frame, and the recorder's files
// read back from a scratch folder.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "core/dma.h"
#include "core/event_ring.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "host/game_module.h"
#include "host/present/present.h"
#include "host/replay.h"
#include "tests/host/host_rig.h"
#include "tests/host/state_rig.h"
#include "tests/support/control_client.h"

namespace replay_rig {

// The recorder's "H" line for the machine as it stands, without the newline.
inline std::string hash_line(u32 frame) {
    CpuSnapshot s;
    cyc_cpu_snapshot(&s);
    char line[160];
    std::snprintf(line, sizeof line, "H %u %016llX %016llX %04X %02X %02X %02X %02X %02X %llu", frame,
                  static_cast<unsigned long long>(cyc_state_hash()), static_cast<unsigned long long>(cyc_hw_hash()),
                  s.pc, s.a, s.x, s.y, s.s, s.status & 0xFF, static_cast<unsigned long long>(cyc_cpu_cycles()));
    return line;
}

// Sets the recorder's variables for one test and clears every one of them after.
class Env {
public:
    Env(std::initializer_list<std::pair<const char*, std::string>> values) {
        clear();
        for (const auto& v : values) setenv(v.first, v.second.c_str(), 1);
    }
    ~Env() { clear(); }

private:
    static void clear() {
        for (const char* name : {"TARVIK_REPLAY_RECORD", "TARVIK_REPLAY_HISTORY_MIB", "TARVIK_REPLAY_SEGMENT_FRAMES",
                                 "TARVIK_REPLAY_DIR", "TARVIK_DIAGNOSTICS_DIR", "TARVIK_REPLAY_TEST_STALL_MS"})
            unsetenv(name);
    }
};

// The recorder and the layers it reads as at the start of a run: no game
// module, the presenter reset, native code on, no settings file; the recorder
// shut down at the end.
struct Fresh {
    Fresh() {
        game_module_reset();
        present_reset();
        cyc_native_enabled = 1;
        replay_set_config_path(nullptr);
    }
    ~Fresh() {
        replay_shutdown();
        present_reset();
    }
};

// The looping image (a program that runs forever) loaded.
inline bool load_looping() {
    kt::InesSpec spec;
    return state_rig::load_image(host_rig::looping_image(spec));
}

// One frame as the window runs it: ports, recorder frame begin, machine frame,
// recorder frame end. `pad` goes to port 0 before and after the input hook.
inline void window_frame(u8 pad, u32 policy = 0) {
    const u8 before[2] = {pad, 0};
    const u8 input[4] = {pad, 0, 0, 0};
    const u8 after[2] = {pad, 0};
    input_set_port(0, after[0]);
    input_set_port(1, after[1]);
    replay_set_policy(policy);
    replay_frame_begin(before, input, after);
    cyc_run_frame();
    replay_frame_end();
}

inline std::vector<std::string> files(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") out.push_back(name);
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// One earlier session of `segments` segments with their sidecars, each file
// `bytes` long, last written `age` minutes ago.
inline std::vector<std::string> make_recording(const std::string& folder, const std::string& base, int segments,
                                               size_t bytes, int age) {
    std::vector<std::string> names;
    for (int n = 1; n <= segments; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "-%06d", n);
        for (const char* suffix : {"", ".state", ".config.ini"}) {
            const std::string name = base + number + ".cycreplay" + suffix;
            host_rig::write_bytes(folder + "/" + name, std::vector<u8>(bytes, 1));
            timespec times[2] = {{time(nullptr) - age * 60, 0}, {time(nullptr) - age * 60, 0}};
            utimensat(AT_FDCWD, (folder + "/" + name).c_str(), times, 0);
            names.push_back(name);
        }
    }
    return names;
}

// The session base path of the one session in `dir` ("" when there is none).
inline std::string session_base(const std::string& dir) {
    for (const std::string& name : files(dir)) {
        size_t at = name.find("-000001.cycreplay");
        if (at != std::string::npos) return dir + "/" + name.substr(0, at);
    }
    return "";
}

inline std::string segment_path(const std::string& base, unsigned n) {
    char number[16];
    std::snprintf(number, sizeof number, "-%06u", n);
    return base + number + ".cycreplay";
}

// Waits (1 ms naps, for at least kt::kWaitMs) until the writer has created `path`.
inline bool wait_for_file(const std::string& path) {
    for (int i = 0; i < kt::kWaitMs; ++i) {
        if (host_rig::exists(path)) return true;
        timespec ts{0, 1000000};
        nanosleep(&ts, nullptr);
    }
    return false;
}

inline std::string read_text(const std::string& path) {
    std::vector<u8> bytes = host_rig::read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The value of a header line ("WHY segment length" -> "segment length").
inline std::string header_value(const std::string& text, const std::string& key) {
    size_t at = text.find("\n" + key + " ");
    if (at == std::string::npos) return "";
    at += key.size() + 2;
    return text.substr(at, text.find('\n', at) - at);
}

}  // namespace replay_rig
