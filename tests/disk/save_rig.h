// Helpers for the disk-save tests: a disk program loaded with its save context
// filled the way the start-up does, and a scratch folder for save files.
#pragma once
#include <cstdlib>
#include <string>

#include "disk/fds_save.h"
#include "tests/disk/disk_rig.h"
#include "tests/support/scratch_dir.h"

namespace save_rig {

using disk_rig::Bytes;

// Keeps the image alive for the context, which points into it.
struct Program {
    Bytes image;
    std::string save_path;
    std::string export_path;
};

inline bool start(Program& p, const DiskLoadOptions& o) {
    if (!disk_rig::load(p.image, o)) return false;
    disk_save_context_reset();
    DiskSaveContext& c = disk_save_ctx;
    c.image = p.image.data();
    c.image_size = p.image.size();
    c.options = o;
    if (!fds_image_layout(p.image.data(), p.image.size(), &o, &c.probe)) return false;
    c.identity = fds_image_identity(&c.probe);
    c.save_path = p.save_path.empty() ? nullptr : p.save_path.c_str();
    c.export_path = p.export_path.empty() ? nullptr : p.export_path.c_str();
    c.saved_changes = fds_change_count();
    return true;
}

// Changes one byte of a side's current stream.
inline void poke(u32 side, u32 at, u8 value) {
    Bytes s = disk_rig::side_stream(side);
    s[at] = value;
    fds_side_replace(side, s.data(), static_cast<u32>(s.size()));
}

}  // namespace save_rig
