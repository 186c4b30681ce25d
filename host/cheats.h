// Cheats: RAM bytes changed once (POKE) or every frame (HOLD, HOLD_MAX,
// HOLD_MIN), optionally only while another byte meets a condition; commands
// run at once or from a schedule sorted by frame, and every byte a cheat
// writes is recorded and reported so that a replay reproduces it.
#pragma once
#include <cstddef>

#include "core/types.h"

enum CheatKind : i32 {
    CHEAT_POKE = 0,
    CHEAT_HOLD = 1,
    CHEAT_HOLD_MAX = 2,
    CHEAT_HOLD_MIN = 3,
    CHEAT_UNHOLD = 4,
    CHEAT_UNHOLD_ALL = 5,
};

enum CheatOp : i32 {
    CHEAT_IF_EQ = 0,
    CHEAT_IF_NE = 1,
    CHEAT_IF_LT = 2,
    CHEAT_IF_LE = 3,
    CHEAT_IF_GT = 4,
    CHEAT_IF_GE = 5,
    CHEAT_IF_AND = 6,   // the masked bits are not all zero
    CHEAT_IF_NAND = 7,  // the masked bits are all zero
};

// One command; also the record of an active hold.
struct CheatCommand {
    i32 kind;
    u16 first;
    u16 last;  // inclusive; 0xFFFF for UNHOLD ALL
    u8 value;
    u8 has_if;
    i32 if_op;
    u16 if_address;
    u8 if_value;
};

struct CheatScheduleEntry {
    i64 frame;
    CheatCommand command;
};

constexpr int CHEAT_MAX_HOLDS = 256;

using CheatWriteObserver = void (*)(u16 address, u8 value);
// Called after every byte a cheat writes (the replay recorder installs it).
extern CheatWriteObserver cheat_write_observer;

bool cheat_parse(const char* text, CheatCommand* out, char* message, size_t message_size);
bool cheat_execute(const CheatCommand* command);
bool cheat_schedule(i64 frame, const CheatCommand* command);
void cheat_frame(i64 frame);
void cheat_schedule_skip_to(i64 frame);
int cheat_hold_count();
// The hold at `index` in table order, or null.
const CheatCommand* cheat_hold(int index);
void cheat_list_text(char* buffer, size_t size);
void cheat_reset();
