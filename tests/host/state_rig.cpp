// Save-state test helpers: cartridges from bytes, states as vectors, and the
// section-level editing the refusal tests are built on.
#include "tests/host/state_rig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "host/state.h"
#include "tests/support/testing.h"

namespace state_rig {

u32 tag(const char (&s)[5]) { return cyc_state_tag(s); }

bool load_image(const std::vector<u8>& image, bool pal) {
    static std::vector<u8> kept;
    kept = image;
    if (!cart_load_image(kept.data(), kept.size())) {
        ADD_FAILURE() << "cartridge refused";
        return false;
    }
    cyc_set_region(pal ? 1 : 0);
    cyc_power_on(0);
    cyc_exec_power_on();
    return true;
}

bool load_demo() {
#ifdef KESTROVA_DEMO_CART
    std::vector<u8> image = kt::read_file(KESTROVA_DEMO_CART);
    if (image.empty()) {
        ADD_FAILURE() << "demo cartridge missing: " << KESTROVA_DEMO_CART;
        return false;
    }
    return load_image(image);
#else
    ADD_FAILURE() << "the demo cartridge path was not given to the tests";
    return false;
#endif
}

std::vector<u8> save() {
    u8* data = nullptr;
    size_t size = 0;
    char msg[200] = "";
    if (!cyc_state_save(&data, &size, msg, sizeof msg)) {
        ADD_FAILURE() << "save failed: " << msg;
        return {};
    }
    std::vector<u8> out(data, data + size);
    std::free(data);
    return out;
}

static u32 rd(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

Parsed parse(const std::vector<u8>& state) {
    Parsed p;
    p.header.assign(state.begin(), state.begin() + 32);
    size_t at = 32;
    while (at + 8 <= state.size()) {
        u32 t = rd(&state[at]);
        u32 n = rd(&state[at + 4]);
        at += 8;
        if (t == tag("END ")) break;
        p.sections.push_back({t, std::vector<u8>(state.begin() + at, state.begin() + at + n)});
        at += n;
    }
    return p;
}

std::vector<u8> build(const Parsed& p) {
    std::vector<u8> out = p.header;
    auto put = [&out](u32 v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
    };
    for (const Section& s : p.sections) {
        put(s.tag);
        put(static_cast<u32>(s.data.size()));
        out.insert(out.end(), s.data.begin(), s.data.end());
    }
    put(tag("END "));
    put(0);
    return out;
}

Section* find(Parsed& p, u32 t) {
    for (Section& s : p.sections)
        if (s.tag == t) return &s;
    return nullptr;
}

void remove(Parsed& p, u32 t) {
    for (size_t i = 0; i < p.sections.size(); ++i)
        if (p.sections[i].tag == t) {
            p.sections.erase(p.sections.begin() + static_cast<long>(i));
            return;
        }
}

void set_u32(std::vector<u8>& bytes, size_t offset, u32 value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<u8>(value >> (8 * i));
}

std::pair<u64, u64> hash_line() { return {cyc_state_hash(), cyc_hw_hash()}; }

}  // namespace state_rig
