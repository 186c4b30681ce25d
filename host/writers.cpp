// PNG, WAV and frame-log writers. The PNG writer keeps the pixels uncompressed in
// stored deflate blocks: bigger files, but no library and one pass over the data.
#include "host/writers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cart/cart.h"
#include "core/crc32.h"
#include "core/file_io.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "disk/fds.h"

namespace {

void put_be32(u8* p, u32 v) {
    p[0] = static_cast<u8>(v >> 24);
    p[1] = static_cast<u8>(v >> 16);
    p[2] = static_cast<u8>(v >> 8);
    p[3] = static_cast<u8>(v);
}

void put_le32(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}

void put_le16(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}

constexpr size_t STORED_BLOCK_MAX = 65535;

}  // namespace

void png_write_chunk(FILE* file, const char* type, const u8* data, u32 length) {
    u8 word[4];
    put_be32(word, length);
    std::fwrite(word, 1, 4, file);
    std::fwrite(type, 1, 4, file);
    if (length) std::fwrite(data, 1, length, file);
    u32 crc = crc32_update(0, type, 4);
    if (length) crc = crc32_update(crc, data, length);
    put_be32(word, crc);
    std::fwrite(word, 1, 4, file);
}

u8* png_encode_rgb(const u32* pixels, int width, int height, size_t* size) {
    if (!pixels || width <= 0 || height <= 0 || !size) return nullptr;
    const size_t row = 1 + 3 * static_cast<size_t>(width);
    const size_t raw_size = row * static_cast<size_t>(height);
    const size_t blocks = raw_size / STORED_BLOCK_MAX + 1;
    const size_t z_size = 2 + raw_size + 5 * blocks + 4;
    if (z_size > 0xFFFFFFFFu) return nullptr;  // one IDAT chunk holds it all
    // Signature, IHDR (25 bytes), the IDAT chunk around the stream, IEND (12 bytes).
    const size_t file_size = 8 + 25 + 12 + z_size + 12;
    u8* file = static_cast<u8*>(std::malloc(file_size));
    if (!file) return nullptr;
    static const u8 signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::memcpy(file, signature, 8);
    u8* ihdr = file + 8;
    put_be32(ihdr, 13);
    std::memcpy(ihdr + 4, "IHDR", 4);
    put_be32(ihdr + 8, static_cast<u32>(width));
    put_be32(ihdr + 12, static_cast<u32>(height));
    ihdr[16] = 8;
    ihdr[17] = 2;
    ihdr[18] = ihdr[19] = ihdr[20] = 0;
    put_be32(ihdr + 21, crc32_update(0, ihdr + 4, 17));

    u8* idat = ihdr + 25;
    std::memcpy(idat + 4, "IDAT", 4);
    u8* z = idat + 8;
    u8* o = z;
    *o++ = 0x78;
    *o++ = 0x01;
    // The rows go straight into the stored blocks; a block may end inside a row.
    u32 s1 = 1, s2 = 0;
    size_t done = 0;
    int y = 0, x = -1;  // x -1: the row's filter byte comes next
    int channel = 0;
    do {
        size_t n = raw_size - done;
        if (n > STORED_BLOCK_MAX) n = STORED_BLOCK_MAX;
        *o++ = done + n == raw_size ? 1 : 0;
        put_le16(o, static_cast<u32>(n));
        put_le16(o + 2, static_cast<u32>(~n & 0xFFFF));
        o += 4;
        for (size_t i = 0; i < n; ++i) {
            u8 b;
            if (x < 0) {
                b = 0;
                x = 0;
                channel = 0;
            } else {
                const u32 p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
                b = static_cast<u8>(p >> (16 - 8 * channel));
                if (++channel == 3) {
                    channel = 0;
                    if (++x == width) {
                        x = -1;
                        ++y;
                    }
                }
            }
            *o++ = b;
            s1 += b;
            s2 += s1;
            // Reduced well before 32 bits can overflow (5,552 steps is the bound).
            if ((i & 4095) == 4095) {
                s1 %= 65521;
                s2 %= 65521;
            }
        }
        s1 %= 65521;
        s2 %= 65521;
        done += n;
    } while (done < raw_size);
    put_be32(o, s2 << 16 | s1);
    o += 4;
    const u32 z_length = static_cast<u32>(o - z);  // z_size counts one block too many at exact multiples
    put_be32(idat, z_length);
    put_be32(o, crc32_update(0, idat + 4, 4 + static_cast<size_t>(z_length)));
    o += 4;
    put_be32(o, 0);
    std::memcpy(o + 4, "IEND", 4);
    put_be32(o + 8, crc32_update(0, o + 4, 4));
    o += 12;
    *size = static_cast<size_t>(o - file);
    return file;
}

bool png_write_rgb(const char* path, const u32* pixels, int width, int height, char* why, size_t why_size) {
    if (!path) return false;
    size_t size = 0;
    u8* bytes = png_encode_rgb(pixels, width, height, &size);
    if (!bytes) {
        // The pictures are of the machine's or the presenter's sizes, which
        // fit: only memory can have run out.
        if (why && why_size) std::snprintf(why, why_size, "%s", std::strerror(ENOMEM));
        return false;
    }
    // A picture the player keeps: through their link, with its mode; or into
    // what of theirs stands at the name and is no file to replace (a FIFO,
    // standard output), or their own file in a folder that takes no new one.
    const bool ok = file_write_output(path, bytes, size, 0600 | FILE_KEEP_OWN_MODE, why, why_size);
    std::free(bytes);
    return ok;
}

namespace {

void wav_header(u8* h, i32 rate, u32 riff_size, u32 data_size) {
    std::memcpy(h, "RIFF", 4);
    put_le32(h + 4, riff_size);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_le32(h + 16, 16);
    put_le16(h + 20, 1);
    put_le16(h + 22, 1);
    put_le32(h + 24, static_cast<u32>(rate));
    put_le32(h + 28, 2u * static_cast<u32>(rate));
    put_le16(h + 32, 2);
    put_le16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put_le32(h + 40, data_size);
}

}  // namespace

bool wav_write_header(FILE* file, i32 rate, u32 samples) {
    u8 h[WAV_HEADER_SIZE];
    wav_header(h, rate, 36u + 2u * samples, 2u * samples);
    // A header that cannot be put at the start is not written at all: after
    // the samples it would be a second header, no part of the sound.
    int error = 0;
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file) != sizeof h)
        error = errno ? errno : EIO;
    // Back to the end of the samples, where the next ones go.
    const off_t end = static_cast<off_t>(WAV_HEADER_SIZE) + 2 * static_cast<off_t>(samples);
    if (std::fseek(file, static_cast<long>(end), SEEK_SET) != 0 && !error) error = errno ? errno : EIO;
    errno = error;
    return error == 0;
}

bool wav_write_stream_header(FILE* file, i32 rate) {
    u8 h[WAV_HEADER_SIZE];
    wav_header(h, rate, WAV_STREAM_SIZE, WAV_STREAM_SIZE);
    return std::fwrite(h, 1, sizeof h, file) == sizeof h;
}

bool wav_can_rewind(FILE* file) {
    const int fd = fileno(file);
    const int status = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
    // Writes to a descriptor opened for appending go to its end wherever it
    // was sought to; a pipe, a FIFO, a terminal or a socket seeks nowhere;
    // a file begun by other bytes (standard output sent to a file after
    // another program's lines) would have them overwritten.
    if (status == -1 || (status & O_APPEND)) return false;
    return lseek(fd, 0, SEEK_CUR) == 0 && std::ftell(file) == 0;
}

u32 wav_room(u32 written) {
    // The RIFF size 36 + 2n is the first field to overflow.
    const u32 limit = (0xFFFFFFFFu - 36u) / 2u;
    return written >= limit ? 0 : limit - written;
}

bool frame_log_write_header(FILE* file) {
    u8 version[4];
    put_le32(version, FRAME_LOG_VERSION);
    return std::fwrite("CYCFRAME", 1, 8, file) == 8 && std::fwrite(version, 1, 4, file) == 4;
}

bool frame_log_write_record(FILE* file, i64 frame) {
    u32 ciram_size = 0, prg_ram_size = 0, chr_ram_size = 0;
    const u8* ciram = cyc_ciram(&ciram_size);
    const u8* prg_ram = cyc_prg_ram(&prg_ram_size);
    const u8* chr_ram = cyc_chr_ram(&chr_ram_size);
    if (!prg_ram) prg_ram_size = 0;
    if (!chr_ram) chr_ram_size = 0;
    u8 disk_sound[FDS_AUDIO_EXPORT_SIZE];
    const u32 disk_sound_size = cyc_cart.board == BOARD_FDS ? static_cast<u32>(fds_audio_export(disk_sound)) : 0;
    u8 h[FRAME_LOG_HEADER];
    put_le32(h, static_cast<u32>(frame));
    u64 cycles = cyc_cpu_cycles();
    put_le32(h + 4, static_cast<u32>(cycles));
    put_le32(h + 8, static_cast<u32>(cycles >> 32));
    put_le32(h + 12, 2048);
    put_le32(h + 16, ciram_size);
    put_le32(h + 20, prg_ram_size);
    put_le32(h + 24, chr_ram_size);
    put_le32(h + 28, PPU_WIDTH * PPU_HEIGHT * 2);
    put_le32(h + 32, disk_sound_size);
    bool ok = std::fwrite(h, 1, sizeof h, file) == sizeof h;
    ok = ok && std::fwrite(cyc_palette_ram(), 1, 32, file) == 32;
    ok = ok && std::fwrite(cyc_oam(), 1, 256, file) == 256;
    ok = ok && std::fwrite(cyc_ram(), 1, 2048, file) == 2048;
    ok = ok && std::fwrite(ciram, 1, ciram_size, file) == ciram_size;
    if (prg_ram_size) ok = ok && std::fwrite(prg_ram, 1, prg_ram_size, file) == prg_ram_size;
    if (chr_ram_size) ok = ok && std::fwrite(chr_ram, 1, chr_ram_size, file) == chr_ram_size;
    static u8 cells[PPU_WIDTH * PPU_HEIGHT * 2];
    const u16* fb = cyc_frame_buffer();
    for (int i = 0; i < PPU_WIDTH * PPU_HEIGHT; ++i) put_le16(cells + 2 * i, fb[i]);
    ok = ok && std::fwrite(cells, 1, sizeof cells, file) == sizeof cells;
    if (disk_sound_size) ok = ok && std::fwrite(disk_sound, 1, disk_sound_size, file) == disk_sound_size;
    return ok;
}

namespace {

struct FrameLogHook {
    FILE* file;
    i64 first, last, frame;
    bool ok;
    int error;  // what the first failed record met, taken as it failed
};
FrameLogHook frame_log_hook = {nullptr, 0, -1, 0, true, 0};

}  // namespace

void frame_log_hook_setup(FILE* file, i64 first, i64 last) {
    frame_log_hook.file = file;
    frame_log_hook.first = first;
    frame_log_hook.last = last;
    frame_log_hook.frame = 0;
    frame_log_hook.ok = true;
    frame_log_hook.error = 0;
}

void frame_log_hook_frame(i64 frame) { frame_log_hook.frame = frame; }

void frame_log_vblank_hook() {
    FrameLogHook& h = frame_log_hook;
    if (!h.file || h.frame < h.first || (h.last >= 0 && h.frame > h.last)) return;
    errno = 0;
    if (!frame_log_write_record(h.file, h.frame) && h.ok) {
        h.ok = false;
        h.error = errno ? errno : EIO;
    }
}

bool frame_log_hook_ok() { return frame_log_hook.ok; }
int frame_log_hook_error() { return frame_log_hook.error; }
