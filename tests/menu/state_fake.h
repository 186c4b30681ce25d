// A stand-in for the window's memory services in the save-state and rewind
// tests: saves hand out buffers tagged with the frame they were made at (of a
// chosen size, calloc'ed so that large ones cost no memory until touched),
// loads record the tag they were given, and every answer can be made to fail.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "menu/rewind.h"
#include "menu/state_panel.h"
#include "menu/state_slots.h"
#include "tests/support/scratch_dir.h"

namespace state_fake {

struct Fake {
    i64 frame = 0;          // the window's frame counter
    u64 size = 64;          // bytes of the next saved state (at least 8 hold the tag)
    std::vector<u8> bytes;  // when not empty: the exact bytes saved instead
    bool save_ok = true, load_ok = true, available = true;
    std::string save_error = "save refused", load_error = "load refused";
    int saves = 0, loads = 0;
    i64 loaded_tag = -1;  // the first 8 bytes of the last loaded buffer
    u64 loaded_size = 0;
};
inline Fake fake;

inline i64 tag_of(const u8* data, u64 size) {
    i64 tag = -1;
    if (size >= sizeof tag) std::memcpy(&tag, data, sizeof tag);
    return tag;
}

inline bool save(u8** data, size_t* size, char* message, size_t capacity) {
    ++fake.saves;
    if (!fake.save_ok) {
        std::snprintf(message, capacity, "%s", fake.save_error.c_str());
        return false;
    }
    const u64 n = fake.bytes.empty() ? fake.size : fake.bytes.size();
    u8* buffer = static_cast<u8*>(std::calloc(n ? n : 1, 1));
    if (!fake.bytes.empty())
        std::memcpy(buffer, fake.bytes.data(), n);
    else if (n >= sizeof fake.frame)
        std::memcpy(buffer, &fake.frame, sizeof fake.frame);
    *data = buffer;
    *size = n;
    return true;
}

inline bool load(const u8* data, size_t size, char* message, size_t capacity) {
    ++fake.loads;
    if (!fake.load_ok) {
        std::snprintf(message, capacity, "%s", fake.load_error.c_str());
        return false;
    }
    fake.loaded_tag = tag_of(data, size);
    fake.loaded_size = size;
    return true;
}

inline bool available() { return fake.available; }
inline i64 frame_counter() { return fake.frame; }

inline StateServices services(const char* state_path) {
    StateServices s{};
    s.frame_counter = frame_counter;
    s.state_path = state_path;
    s.save_to_memory = save;
    s.load_from_memory = load;
    s.states_available = available;
    s.seconds_per_frame = 1.0 / 60.0;
    return s;
}

// Fresh fake, closed panel, rewind at (on, depth, interval), module started on
// `state_path` (may be null).
inline void start(const char* state_path, int depth = 100, int interval = 1) {
    state_module_stop();
    fake = Fake{};
    state_panel = StatePanel{STATE_PANEL_CLOSED, 0, 0, 0, "", 4};
    rewind_configure(1, depth, interval);
    const StateServices s = services(state_path);
    state_module_start(&s);
}

// A folder of its own under the system's temporary folder, removed afterwards.
using ScratchDir = kt::ScratchDir;

}  // namespace state_fake
