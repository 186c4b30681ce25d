// The players the user ignores or blocks in the netplay lobbies, keyed by the
// lobby service's account id and kept in moderation.ini beside the executable.
// One process-wide list, main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

enum ModerationState : int32_t {
    MODERATION_NONE = 0,
    MODERATION_IGNORED = 1,
    MODERATION_BLOCKED = 2,
};

constexpr int MODERATION_MAX_ENTRIES = 512;
constexpr size_t MODERATION_HEADER_SIZE = 561;

struct ModerationEntry {
    char account_id[40];  // at most 39 characters
    char name[64];        // a label only, never matched
    int32_t state;        // ModerationState
};

// (Re)loads the list from <folder>/moderation.ini ("." for null); a missing
// or unreadable file gives an empty list.
void moderation_load(const char* folder);
int32_t moderation_state(const char* account_id);
bool moderation_is_listed(const char* account_id);
bool moderation_is_blocked(const char* account_id);
// Adds, updates or (state 0) removes an entry and saves the file. Ids come
// from the lobby service: one that could not be read back as the same entry
// (control bytes, '=', surrounding blanks, a leading '[', '#' or ';') is
// refused; control bytes in a name become blanks.
void moderation_set(const char* account_id, const char* name, int32_t state);
int32_t moderation_count();
// 1 with the entry's id, name (each cut to its buffer) and state; 0 for an
// index outside the list.
int32_t moderation_entry(int32_t index, char* id, size_t id_size, char* name, size_t name_size, int32_t* state);
// The length of every blocked id joined with ';'; as much of it as fits whole
// ids is written into the buffer.
size_t moderation_blocked_ids(char* buf, size_t size);
// 0, or -1 before the first load or when the file cannot be written.
int32_t moderation_save();
