// Save-state slots: slot file names beside the quick state, whole-file reads of
// regular files only, atomic writes through the player's links keeping modes,
// the ".thumb" pictures tied to a slot's bytes by SHA-1, and saving and loading
// through the window's memory services. Everything runs on the calling thread.
#include "menu/state_slots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/digest.h"
#include "core/file_io.h"
#include "core/text_escape.h"
#include "host/save_files.h"
#include "host/state.h"
#include "menu/rewind.h"
#include "menu/state_panel.h"

StateSlot state_slots[STATE_SLOT_COUNT];
StateThumbnail state_current_thumbnail;

namespace {

StateServices services;
std::string base_path;
void (*texture_release)(SDL_Texture*);

const char* const UNAVAILABLE = "Save states are unavailable during online play";
const char* const NOT_WRITTEN = "Could not write this save slot";
const char* const NOT_READABLE = "No readable state in this slot";

void put_le32(u8* out, u32 v) {
    out[0] = static_cast<u8>(v);
    out[1] = static_cast<u8>(v >> 8);
    out[2] = static_cast<u8>(v >> 16);
    out[3] = static_cast<u8>(v >> 24);
}

u32 get_le32(const u8* in) { return in[0] | in[1] << 8 | in[2] << 16 | static_cast<u32>(in[3]) << 24; }

std::atomic<u64> bytes_read{0};
thread_local u64 bytes_read_here = 0;

void count_read(size_t n) {
    bytes_read.fetch_add(n, std::memory_order_relaxed);
    bytes_read_here += n;
}

// Reads up to size bytes at the file's position; how many came.
size_t read_some(int fd, u8* out, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    count_read(got);
    return got;
}

// The file's time and, when its ".thumb" file is of the right size and holds
// the digest of the slot's bytes, its picture. The picture is read first (a
// bounded read): a slot without one costs no reading of its state at all.
void read_slot(const std::string& path, StateSlot* slot) {
    struct stat st;
    // Through no link another user placed, as the slot's bytes are read.
    const int fd = file_open_kept(path.c_str(), UINT64_MAX, &st, nullptr, 0);
    if (fd < 0) return;
    close(fd);
    slot->exists = 1;
    struct tm local;
    const time_t when = st.st_mtime;
    if (localtime_r(&when, &local) &&
        std::strftime(slot->time_text, sizeof slot->time_text, "%Y-%m-%d %H:%M", &local) == 0)
        slot->time_text[0] = 0;
    std::vector<u8> thumb, state;
    if (st.st_size <= 0 || static_cast<u64>(st.st_size) > STATE_FILE_LIMIT) return;
    if (!state_read_file((path + ".thumb").c_str(), thumb, STATE_THUMB_FILE_SIZE) ||
        thumb.size() != STATE_THUMB_FILE_SIZE)
        return;
    if (!state_read_file(path.c_str(), state, STATE_FILE_LIMIT)) return;
    u8 sum[DIGEST_SHA1_SIZE];
    digest_sha1(state.data(), state.size(), sum);
    if (std::memcmp(sum, thumb.data(), STATE_THUMB_DIGEST_SIZE) != 0) return;
    for (int i = 0; i < STATE_THUMB_PIXELS; ++i)
        slot->thumb.pixels[i] = get_le32(&thumb[STATE_THUMB_DIGEST_SIZE + static_cast<size_t>(i) * 4]);
    slot->thumb.valid = 1;
}

int selected_slot() {
    const int i = state_panel.selected_slot;
    return i < 0 ? 0 : i >= STATE_SLOT_COUNT ? STATE_SLOT_COUNT - 1 : i;
}

}  // namespace

void state_module_start(const StateServices* given) {
    services = given ? *given : StateServices{};
    base_path = services.state_path ? services.state_path : "";
    services.state_path = nullptr;  // the module's own copy is base_path
    rewind_store_start();
}

void state_module_stop() {
    rewind_clear_history();
    rewind_store_stop();
    for (StateSlot& slot : state_slots) state_thumbnail_release(&slot.thumb);
    state_thumbnail_release(&state_current_thumbnail);
    services = StateServices{};
    base_path.clear();
    state_current_thumbnail.valid = 0;
    state_panel.panel = STATE_PANEL_CLOSED;
}

const StateServices& state_services() { return services; }

bool state_memory_available() {
    return services.save_to_memory && services.load_from_memory &&
           (!services.states_available || services.states_available());
}

i64 state_frame_counter() { return services.frame_counter ? services.frame_counter() : 0; }

void state_set_texture_release(void (*release)(SDL_Texture*)) { texture_release = release; }

void state_thumbnail_release(StateThumbnail* thumb) {
    if (!thumb || !thumb->texture) return;
    if (texture_release) texture_release(thumb->texture);
    thumb->texture = nullptr;
}

void state_thumbnail_from_frame(const u32* pixels, int width, int height) {
    if (!pixels || width < 1 || height < 1) return;
    StateThumbnail& t = state_current_thumbnail;
    for (u32& p : t.pixels) p = STATE_THUMB_BACKGROUND;
    const double scale =
        std::min(static_cast<double>(STATE_THUMB_HEIGHT) / height, static_cast<double>(STATE_THUMB_WIDTH) / width);
    int dw = static_cast<int>(width * scale), dh = static_cast<int>(height * scale);
    if (dw < 1) dw = 1;
    if (dh < 1) dh = 1;
    const int x0 = (STATE_THUMB_WIDTH - dw) / 2, y0 = (STATE_THUMB_HEIGHT - dh) / 2;
    // 64-bit products: a tall or wide picture must not wrap the source index.
    for (int y = 0; y < dh; ++y) {
        const u32* row = pixels + static_cast<i64>(y) * height / dh * width;
        u32* out = &t.pixels[(y0 + y) * STATE_THUMB_WIDTH + x0];
        for (int x = 0; x < dw; ++x) out[x] = 0xFF000000u | row[static_cast<i64>(x) * width / dw];
    }
    t.valid = 1;
}

std::string state_slot_path(int index) {
    if (index < 0 || index >= STATE_SLOT_COUNT || base_path.empty()) return "";
    const size_t slash = base_path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : base_path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? base_path : base_path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    const bool has_ext = dot != std::string::npos && dot != 0;
    char number[16];
    std::snprintf(number, sizeof number, ".slot%02d", index + 1);
    return folder + (has_ext ? name.substr(0, dot) : name) + number + (has_ext ? name.substr(dot) : "");
}

bool state_read_file(const char* path, std::vector<u8>& bytes, u64 limit) {
    bytes.clear();
    struct stat st;
    // Regular files only, opened without waiting (a FIFO at a slot's name would
    // block the game, a folder would fail halfway) and through no link another
    // user placed.
    const int fd = path ? file_open_kept(path, limit, &st, nullptr, 0) : -1;
    if (fd < 0) return false;
    bool ok = st.st_size > 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        ok = read_some(fd, bytes.data(), bytes.size()) == bytes.size();
    }
    close(fd);
    if (!ok) bytes.clear();
    return ok;
}

bool state_read_save_state(const char* path, std::vector<u8>& bytes, u64 limit, char* message, size_t message_size) {
    bytes.clear();
    auto refuse = [&](const char* why) {
        if (message && message_size) std::snprintf(message, message_size, "%s", why);
        bytes.clear();
        return false;
    };
    struct stat st;
    // Opened as every kept file is: without waiting, regular files only, and
    // through no link another user placed.
    const int fd = path ? file_open_kept(path, limit, &st, nullptr, 0) : -1;
    if (fd < 0) return refuse("cannot read the save state file");
    if (st.st_size <= 0) {
        close(fd);
        return refuse("cannot read the save state file");
    }
    // The header alone first: what cannot begin a save state costs no more
    // reading, and no room is made for the rest.
    const size_t size = static_cast<size_t>(st.st_size);
    const size_t head = std::min(size, CYC_STATE_HEADER_SIZE);
    bytes.resize(head);
    if (read_some(fd, bytes.data(), head) != head) {
        close(fd);
        return refuse("cannot read the save state file");
    }
    if (const char* why = cyc_state_header_refusal(bytes.data(), head)) {
        close(fd);
        return refuse(why);
    }
    bytes.resize(size);
    const bool whole = read_some(fd, bytes.data() + head, bytes.size() - head) == bytes.size() - head;
    close(fd);
    if (!whole) return refuse("cannot read the save state file");
    return true;
}

u64 state_bytes_read() { return bytes_read.load(std::memory_order_relaxed); }

u64 state_bytes_read_here() { return bytes_read_here; }

bool state_write_file_atomic(const char* path, const u8* bytes, size_t size, char* why, size_t why_size) {
    if (!path || !*path) {
        if (why && why_size) std::snprintf(why, why_size, "no file named");
        return false;
    }
    // The folders on the way are made by the walk that follows only the links
    // the write itself would follow; the slot is a save state like any other,
    // the writer's own file, 0600.
    return cyc_write_file_atomic(path, bytes, size, 0600 | FILE_MAKE_FOLDERS, why, why_size);
}

void state_slot_refresh(int index) {
    if (index < 0 || index >= STATE_SLOT_COUNT) return;
    StateSlot& slot = state_slots[index];
    state_thumbnail_release(&slot.thumb);
    slot.exists = 0;
    slot.time_text[0] = 0;
    std::memset(slot.thumb.pixels, 0, sizeof slot.thumb.pixels);
    slot.thumb.valid = 0;
    const std::string path = state_slot_path(index);
    if (!path.empty()) read_slot(path, &slot);
}

void state_slot_save() {
    if (!state_memory_available()) {
        state_panel_report(UNAVAILABLE);
        return;
    }
    char message[STATE_MESSAGE_SIZE] = {};
    u8* data = nullptr;
    size_t size = 0;
    if (!services.save_to_memory(&data, &size, message, sizeof message)) {
        message[sizeof message - 1] = 0;
        state_panel_report(message);
        return;
    }
    const int index = selected_slot();
    const std::string path = state_slot_path(index);
    char why[1024] = "";
    if (!data || size == 0)
        std::snprintf(why, sizeof why, "the state is empty");
    else if (size > STATE_FILE_LIMIT)
        std::snprintf(why, sizeof why, "the state is larger than %llu bytes",
                      static_cast<unsigned long long>(STATE_FILE_LIMIT));
    if (why[0] || !state_write_file_atomic(path.c_str(), data, size, why, sizeof why)) {
        std::free(data);
        // The panel has room for its one line; the reason goes to stderr.
        std::fprintf(stderr, "cannot write save slot %s: %s\n",
                     path.empty() ? "(none)" : text_escaped(path.c_str(), path.size()).c_str(),
                     text_escaped(why[0] ? why : std::strerror(EIO)).c_str());
        state_panel_report(NOT_WRITTEN);
        return;
    }
    if (state_current_thumbnail.valid) {
        std::vector<u8> thumb(STATE_THUMB_FILE_SIZE);
        static_assert(DIGEST_SHA1_SIZE == STATE_THUMB_DIGEST_SIZE);
        digest_sha1(data, size, thumb.data());
        for (int i = 0; i < STATE_THUMB_PIXELS; ++i)
            put_le32(&thumb[STATE_THUMB_DIGEST_SIZE + static_cast<size_t>(i) * 4], state_current_thumbnail.pixels[i]);
        // A picture that cannot be written only costs the slot its picture.
        state_write_file_atomic((path + ".thumb").c_str(), thumb.data(), thumb.size());
    }
    std::free(data);
    state_slot_refresh(index);
    state_panel_report("State saved");
}

void state_slot_load() {
    if (!state_memory_available()) {
        state_panel_report(UNAVAILABLE);
        return;
    }
    std::vector<u8> bytes;
    const std::string path = state_slot_path(selected_slot());
    if (path.empty() || !state_read_file(path.c_str(), bytes, STATE_FILE_LIMIT)) {
        state_panel_report(NOT_READABLE);
        return;
    }
    char message[STATE_MESSAGE_SIZE] = {};
    if (!services.load_from_memory(bytes.data(), bytes.size(), message, sizeof message)) {
        message[sizeof message - 1] = 0;
        state_panel_report(message);
        return;
    }
    rewind_clear_history();
    state_panel.panel = STATE_PANEL_CLOSED;
    state_panel_report("State loaded");
}
