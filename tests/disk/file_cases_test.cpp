// The disk save through the table of cases: written by the disk save's own
// writer, read as the start-up reads it (the file whole, then its check
// against the image).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/loader.h"
#include "tests/disk/save_rig.h"
#include "tests/support/file_cases.h"

using namespace disk_rig;
using namespace save_rig;

namespace {

// The disk program the cases run on, with one changed side to save.
void start_program() {
    static Program program{two_side_image(), "", ""};
    ASSERT_TRUE(start(program, options(0)));
    poke(1, 4000, 0x5A);
}

std::string saved_bytes() {
    std::vector<u8> out;
    u32 count = 0;
    EXPECT_TRUE(disk_save_build(&out, &count));
    return std::string(out.begin(), out.end());
}

const std::vector<kt::FileKind>& kinds() {
    static const std::vector<kt::FileKind> list = [] {
        kt::FileKind save;
        save.name = "disk_save";
        save.file_name = "game.fdssave";
        save.set_up = start_program;
        save.read = [](const std::string& path) {
            size_t size = 0;
            bool missing = false;
            u8* bytes = file_read_whole(path.c_str(), &size, &missing, CYC_CONTENT_FILE_LIMIT);
            if (!bytes) return std::string(kt::FILE_REFUSED);
            const i32 verdict = disk_save_load(bytes, size, &disk_save_ctx.identity, false, nullptr, nullptr);
            std::free(bytes);
            return std::string(verdict == DISK_SAVE_ACCEPTED ? "accepted" : disk_save_verdict_text(verdict));
        };
        // Its last bytes are the file's check value: a reader that drops one
        // finds the file cut.
        save.make_unterminated = saved_bytes;
        save.unterminated_read = "accepted";
        save.empty_read = "corrupt or truncated";
        save.one_byte_read = "corrupt or truncated";
        save.write = [](const std::string& path) {
            disk_save_ctx.save_path = path.c_str();
            disk_save_ctx.saved_changes = ~u64{0};  // the change is still to be saved
            const bool ok = disk_save_write(DISK_SAVE_EXIT);
            disk_save_ctx.save_path = nullptr;
            return ok;
        };
        save.whole = [](const std::string& bytes) { return bytes == saved_bytes(); };
        return std::vector<kt::FileKind>{save};
    }();
    return list;
}

KT_FILE_CASES(Disk, kinds());

}  // namespace
