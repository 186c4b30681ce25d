// The twelve save-state slots with their 192 x 108 pictures, the files behind
// them (the state bytes and a ".thumb" picture tied to them by SHA-1), and the
// start and end of the save-state and rewind module. No SDL here: textures are
// the overlay's, made on first draw and given back through a release hook.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "core/types.h"

struct SDL_Texture;

constexpr int STATE_SLOT_COUNT = 12;
constexpr int STATE_THUMB_WIDTH = 192;
constexpr int STATE_THUMB_HEIGHT = 108;
constexpr int STATE_THUMB_PIXELS = STATE_THUMB_WIDTH * STATE_THUMB_HEIGHT;  // 20,736
constexpr size_t STATE_THUMB_PIXEL_BYTES = STATE_THUMB_PIXELS * 4;          // 82,944
constexpr size_t STATE_THUMB_DIGEST_SIZE = 20;
constexpr size_t STATE_THUMB_FILE_SIZE = STATE_THUMB_DIGEST_SIZE + STATE_THUMB_PIXEL_BYTES;  // 82,964
constexpr u64 STATE_FILE_LIMIT = 67108864;  // 64 MiB: one slot file, one rewind snapshot
constexpr u32 STATE_THUMB_BACKGROUND = 0xFF111722;
constexpr size_t STATE_MESSAGE_SIZE = 256;  // the services' error texts too
static_assert(STATE_THUMB_FILE_SIZE == 82964);

struct StateThumbnail {
    u32 pixels[STATE_THUMB_PIXELS];  // 0xAARRGGBB, alpha always 0xFF, top row first
    SDL_Texture* texture;            // the overlay's, made on first draw
    u8 valid;
};

struct StateSlot {
    u8 exists;           // the slot file is a regular file
    char time_text[32];  // "%Y-%m-%d %H:%M" local time; empty when unknown
    StateThumbnail thumb;
};

// What the module uses of the window: the matching members of its host block.
// A null frame counter counts as frame 0; a null availability test as "yes".
struct StateServices {
    i64 (*frame_counter)();
    const char* state_path;  // the quick state file; the slots sit beside it
    bool (*save_to_memory)(u8** data, size_t* size, char* message, size_t message_size);
    bool (*load_from_memory)(const u8* data, size_t size, char* message, size_t message_size);
    bool (*states_available)();
    double seconds_per_frame;
};

extern StateSlot state_slots[STATE_SLOT_COUNT];
extern StateThumbnail state_current_thumbnail;

// Copies the services and the base path, and makes the rewind store.
void state_module_start(const StateServices* services);
// Drops the rewind history and its store, gives every texture back, forgets the
// services and closes the panel.
void state_module_stop();
const StateServices& state_services();
// Both memory services present and states available now.
bool state_memory_available();
i64 state_frame_counter();

// The overlay's texture release; without one textures are only forgotten.
void state_set_texture_release(void (*release)(SDL_Texture* texture));
void state_thumbnail_release(StateThumbnail* thumb);

// Reduces a packed picture (stride = width) into the current thumbnail.
void state_thumbnail_from_frame(const u32* pixels, int width, int height);
// "<folder>/<stem>.slotNN<extension>" beside the quick state file; "" for an
// index outside 0..11 or when there is no quick state path.
std::string state_slot_path(int index);
// A whole regular file of 1..limit bytes; anything else (a folder, a FIFO, a
// missing or oversized file, a short read) is false.
bool state_read_file(const char* path, std::vector<u8>& bytes, u64 limit);
// A save state read header first: a file whose first bytes cannot begin a
// save state is refused (the reason in message) before the rest is read.
bool state_read_save_state(const char* path, std::vector<u8>& bytes, u64 limit, char* message, size_t message_size);
// Bytes the readers above and the slot refresh took from files since start:
// in every thread, or in the calling thread only.
u64 state_bytes_read();
u64 state_bytes_read_here();
// Creates the folders, then replaces the file in one step; on failure the old
// file stays, no temporary is left behind and the reason is in `why`.
bool state_write_file_atomic(const char* path, const u8* bytes, size_t size, char* why = nullptr, size_t why_size = 0);
// Reads the slot's file, time and picture again, now, on the calling thread.
void state_slot_refresh(int index);
// Save into and load from the slot the panel has selected.
void state_slot_save();
void state_slot_load();
