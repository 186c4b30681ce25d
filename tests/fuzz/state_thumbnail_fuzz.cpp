// libFuzzer target for the save-state slots' pictures: a slot file and its
// ".thumb" file from the input (the picture's digest made to match the state's
// when the first byte asks for it, so the pixels are read too), and a picture
// of any size reduced into the current thumbnail. A slot's picture is taken
// only from a whole thumbnail file tied to the slot's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/fuzz/run_folder.h"

#include "core/digest.h"
#include "menu/state_slots.h"

namespace {

const std::string& folder() {
    // Kept alive past static destruction: the run folder's removal at exit
    // takes it with it.
    static const std::string* dir = [] {
        auto* made = new std::string(fuzz_run::folder() + "/slot-XXXXXX");
        if (!mkdtemp(made->data())) std::abort();
        return made;
    }();
    return *dir;
}

void write_file(const std::string& path, const u8* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

u32 le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const std::string quick = folder() + "/game.cycstate";
    StateServices services{};
    services.state_path = quick.c_str();
    state_module_start(&services);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const u8 flags = data[0];
    // The state's length, then the state, then the picture file: a short
    // picture file is stretched to the whole size by repeating its bytes.
    size_t state_size = (data[1] | data[2] << 8) % (size - 2);
    const u8* state = data + 3;
    if (state_size > size - 3) state_size = size - 3;
    const u8* rest = state + state_size;
    const size_t rest_size = size - 3 - state_size;
    std::vector<u8> thumb(rest, rest + rest_size);
    if ((flags & 2) && !thumb.empty())
        while (thumb.size() < STATE_THUMB_FILE_SIZE) thumb.push_back(thumb[thumb.size() % rest_size]);
    if ((flags & 1) && thumb.size() >= STATE_THUMB_DIGEST_SIZE) digest_sha1(state, state_size, thumb.data());

    const std::string slot = state_slot_path(0);
    if (slot != folder() + "/game.slot01.cycstate") std::abort();
    write_file(slot, state, state_size);
    write_file(slot + ".thumb", thumb.data(), thumb.size());
    state_slot_refresh(0);
    const StateSlot& s = state_slots[0];
    if (!s.exists || std::memchr(s.time_text, '\0', sizeof s.time_text) == nullptr) std::abort();
    if (s.thumb.valid) {
        u8 digest[DIGEST_SHA1_SIZE];
        digest_sha1(state, state_size, digest);
        if (state_size == 0 || thumb.size() != STATE_THUMB_FILE_SIZE ||
            std::memcmp(digest, thumb.data(), sizeof digest) != 0)
            std::abort();
        for (int i = 0; i < STATE_THUMB_PIXELS; ++i)
            if (s.thumb.pixels[i] != le32(&thumb[STATE_THUMB_DIGEST_SIZE + static_cast<size_t>(i) * 4])) std::abort();
    }

    // A picture of the input's pixels, its width from the flags' other bits.
    const size_t pixels = rest_size / 4;
    if (pixels > 0) {
        std::vector<u32> picture(pixels);
        for (size_t i = 0; i < pixels; ++i) picture[i] = le32(rest + i * 4);
        const int width = 1 + (flags >> 2) % static_cast<int>(pixels < 64 ? pixels : 64);
        const int height = static_cast<int>(pixels / static_cast<size_t>(width));
        if (height > 0) {
            state_thumbnail_from_frame(picture.data(), width, height);
            if (!state_current_thumbnail.valid) std::abort();
            for (u32 p : state_current_thumbnail.pixels)
                if ((p >> 24) != 0xFF) std::abort();
        }
    }
    return 0;
}
