// Writes a blank, formatted memory card image for the disc console: header,
// fifteen free directory entries, an empty broken-sector list and fifteen
// erased data blocks. The card appears whole or not at all.
#include "launcher/core/memcard_blank.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_io.h"

namespace {

constexpr size_t kCardSize = 131072;
constexpr size_t kFrame = 0x80;

void frame_checksum(uint8_t* frame) {
    uint8_t x = 0;
    for (size_t i = 0; i < kFrame - 1; i++) x ^= frame[i];
    frame[kFrame - 1] = x;
}

void build_image(uint8_t* img) {
    memset(img, 0xFF, kCardSize);
    memset(img, 0x00, 64 * kFrame);
    img[0] = 'M';
    img[1] = 'C';
    frame_checksum(img);
    for (int f = 1; f <= 15; f++) {
        uint8_t* fr = img + f * kFrame;
        fr[0] = 0xA0;
        fr[8] = 0xFF;
        fr[9] = 0xFF;
        frame_checksum(fr);
    }
    for (int f = 16; f <= 35; f++) {
        uint8_t* fr = img + f * kFrame;
        memset(fr, 0xFF, 4);
        fr[8] = 0xFF;
        fr[9] = 0xFF;
        frame_checksum(fr);
    }
    memcpy(img + 63 * kFrame, img, kFrame);
}

}  // namespace

int memcard_create_blank(const char* path) {
    if (!path || !*path) return -1;
    uint8_t* img = static_cast<uint8_t*>(malloc(kCardSize));
    if (!img) return -1;
    build_image(img);

    // A half-written card would later read as damaged, so the image goes to a
    // file without a name in the card's folder first and is named only when
    // complete. A name anything already stands at (a card, a link, a folder),
    // also one that appears meanwhile, is refused, which keeps the create
    // exclusive.
    int rc = -1;
    FileTarget t;
    if (file_target_find(path, &t, nullptr, 0)) {
        const int fd = t.exists || t.links > 0 ? -1 : file_fresh_begin_at(t.folder_fd);
        if (fd >= 0) {
            // The file is made owner-only; a card is an ordinary file, never
            // writable by the group or others.
            mode_t mask = umask(0);
            umask(mask);
            const bool ok = fchmod(fd, 0644 & ~mask) == 0 && file_write_all(fd, img, kCardSize);
            if (ok) {
                if (file_fresh_name_at(t.folder_fd, fd, t.name.c_str(), false)) rc = 0;
            } else {
                file_fresh_drop_at(t.folder_fd, fd);
            }
        }
        close(t.folder_fd);
    }
    free(img);
    return rc;
}
