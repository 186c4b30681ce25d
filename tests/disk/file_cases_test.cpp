// The disk add-on's files through the table of cases: the disk save, written
// by its own writer and read as the start-up reads it (the file whole, then
// its check against the image); the BIOS and its sidecar, read by the BIOS
// check.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/crc32.h"
#include "core/file_io.h"
#include "core/loader.h"
#include "disk/fds.h"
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

std::string hex(u32 value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::string crc_of(const std::string& bytes) {
    return hex(crc32_update(0, reinterpret_cast<const u8*>(bytes.data()), bytes.size()));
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

        // What the check measured: the size and CRC-32 of every byte read.
        kt::FileKind bios;
        bios.name = "disk_bios";
        bios.file_name = "bios.rom";
        bios.read = [](const std::string& path) {
            FdsBiosCheck r;
            if (fds_bios_check_file(path.c_str(), 0, false, &r) == FDS_BIOS_UNREADABLE)
                return std::string(kt::FILE_REFUSED);
            return std::to_string(r.size) + " " + hex(r.crc32);
        };
        bios.unterminated = std::string(8191, '\0') + "\x5A";
        bios.unterminated_read = "8192 " + crc_of(bios.unterminated);
        bios.empty_read = "0 00000000";
        bios.one_byte_read = "1 " + crc_of(bios.one_byte);

        // The expectation it declares for the BIOS beside it.
        kt::FileKind sidecar;
        sidecar.name = "bios_sidecar";
        sidecar.file_name = "bios.toml";
        sidecar.read = [](const std::string& path) {
            const std::string rom = path.substr(0, path.size() - 5) + ".rom";
            u32 size = FDS_BIOS_SIZE;
            const u32 crc = fds_bios_sidecar_read(rom.c_str(), &size);
            if (crc == FDS_BIOS_CRC32 && size == FDS_BIOS_SIZE) return std::string(kt::FILE_REFUSED);
            return hex(crc) + " " + std::to_string(size);
        };
        sidecar.unterminated = "size = 8192\ncrc32 = 0x1234ABCD";
        sidecar.unterminated_read = "1234ABCD 8192";
        return std::vector<kt::FileKind>{save, bios, sidecar};
    }();
    return list;
}

KT_FILE_CASES(Disk, kinds());

}  // namespace
