// A card service for tests: two in-memory drafts over a map of "card files",
// with generations, dirty flags, refusal of stale generations, scripted
// failures, withheld records and records that claim more than a card holds.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "launcher/mods/card_service.h"

struct TestCardSave {
    std::string name;
    uint32_t blocks = 1;
    uint32_t frames = 1;
    uint32_t colour[3] = {};  // non-zero: icon frame f is filled with colour[f]
};

struct TestCardDraft {
    bool loaded = false;
    std::string path;
    bool dirty = false;
    bool writable = true;
    bool structure_valid = true;
    bool damaged = false;  // loaded, yet not read as a valid card
    uint64_t generation = 0;
    std::vector<TestCardSave> saves;
};

struct TestCardService {
    std::map<std::string, std::vector<TestCardSave>> files;  // card files on "disk"
    TestCardDraft drafts[2];
    struct Sent {
        CardRequest request;
        std::string path;
    };
    std::vector<Sent> sent;
    std::string backup[2];
    std::string fail_next;                // non-empty: the next request fails with this text
    bool fail_next_unterminated = false;  // the next failure fills the whole buffer
    bool withhold_record[2] = {};
    bool hostile = false;  // records claim 2^32 blocks, 9 frames, 1000 saves
    bool refuse_create = false;
    int creates = 0;
    int destroys = 0;

    CardServiceOps ops;
    TestCardService();
    ~TestCardService();

    // Internal: the record storage handed out by get_record.
    CardRecord records[2];
    std::vector<CardSaveInfo> infos[2];
    std::vector<std::string> names[2];
};
