// Identifying the chosen content: which bytes are hashed, the verdict against
// what the host expects (digests, known dumps, archives) with its label and
// message, and the files that cannot be judged at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "content_scratch.h"
#include "core/digest.h"
#include "launcher/core/content.h"

namespace {

// The tests write files with known bytes, identify them through a model and compare digests,
// verdict, label and message. Expected digests come from the same digest functions, run over the
// part of the file that should count, so what is tested is the choice of bytes and the judgement,
// not the hashing. Host expectations enter through the descriptor, by pointer, before the model is
// built. Several tests reuse one model for many files, so every identification must replace all
// that the last one left.
std::string sha256_hex(const u8* p, size_t n) {
    u8 d[32];
    digest_sha256(p, n, d);
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (u8 b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Needs a size of at least four, because the signature overwrites the first bytes of the counting
// pattern.
Bytes with_nes_header(size_t size) {
    Bytes b = counting_bytes(size, 7);
    std::memcpy(b.data(), "NES\x1A", 4);
    return b;
}

// Copies the label out of a local buffer, so the result can be compared as a string.
std::string label(const LauncherModel& m) {
    char buf[64];
    zui_verdict_label(&m, buf, sizeof buf);
    return buf;
}

}  // namespace

using ContentIdentity = ContentScratch;

TEST_F(ContentIdentity, HashesSkipTheHeader) {
    struct Case {
        const char* what;
        Bytes bytes;
        // Bytes left out at the front of the hash. 40,976 is 40,960 plus 16 and 41,472 is 40,960
        // plus 512, so the first two cases both leave 40,960 bytes of content.
        size_t skip;
    };
    Bytes copier = counting_bytes(41472, 3);
    copier[0] = 'N';  // not an iNES header
    const Case cases[] = {
        {"iNES header, 40,976 bytes", with_nes_header(40976), 16},
        {"copier header, 41,472 bytes", copier, 512},
        {"iNES header wins over a copier-sized file", with_nes_header(41472), 16},
        {"no header", counting_bytes(40960), 0},
        {"16 bytes starting NES is all content", with_nes_header(16), 0},
    };
    ZindelLauncherCGameDesc desc{};
    auto m = model(desc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file, so a result kept by path would show up as a stale
        // digest.
        std::string file = put("rom.nes", c.bytes);
        zui_identify_content(m.get(), file.c_str());
        const u8* body = c.bytes.data() + c.skip;
        size_t n = c.bytes.size() - c.skip;
        EXPECT_EQ(m->sha256_hex, sha256_hex(body, n));
        // Eight hex digits and the terminator. The CRC is in upper case, while sha256_hex writes
        // lower case.
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08X", digest_crc32(body, n));
        EXPECT_STREQ(m->crc32_hex, crc);
        u8 sha1[20];
        char sha1_text[41];
        digest_sha1(body, n, sha1);
        digest_sha1_hex(sha1, sha1_text);
        EXPECT_STREQ(m->sha1_hex, sha1_text);
        EXPECT_STREQ(m->file_name, "rom.nes");
        // The descriptor expects nothing, so a readable file can only be unverified.
        EXPECT_EQ(m->verdict, CONTENT_UNVERIFIED);
    }
    // Belongs to the last case: 16 bytes round down to zero in both units.
    EXPECT_STREQ(m->size_text, "0.00 MB (0 Mbit)");
}

TEST_F(ContentIdentity, VerdictsAndMessages) {
    const Bytes good = with_nes_header(40976);
    // Taken past the 16-byte header, since a host lists the digest of the content and not of the
    // file.
    u8 good_sha256[32];
    digest_sha256(good.data() + 16, good.size() - 16, good_sha256);
    const std::string good_hex = sha256_hex(good.data() + 16, good.size() - 16);
    u8 good_sha1[20];
    char good_sha1_hex[41];
    digest_sha1(good.data() + 16, good.size() - 16, good_sha1);
    digest_sha1_hex(good_sha1, good_sha1_hex);
    const Bytes other = counting_bytes(5000, 1);
    Bytes zip = counting_bytes(300);
    // The four bytes that open a ZIP entry are enough; the rest need not form an archive.
    std::memcpy(zip.data(), "PK\x03\x04", 4);

    // Both rows match the good file, the first by SHA-1 and the second by SHA-256. The fifth field
    // marks a supported dump, and the supported row must win although it comes later.
    const ZindelLauncherCKnownDump rows[] = {
        {"Kestrova (Proto)", nullptr, good_sha1_hex, nullptr, 0, nullptr},
        {"Kestrova (World)", good_hex.c_str(), nullptr, nullptr, 1, nullptr},
    };
    // Only the unsupported row matches the good file here. The supported one carries a made-up
    // SHA-1, so it can only be named as the dump that is needed.
    const ZindelLauncherCKnownDump bad_row[] = {
        {"Kestrova (Beta)", nullptr, good_sha1_hex, nullptr, 0, "Betas crash in level 3."},
        {"Kestrova (World)", nullptr, "00112233445566778899aabbccddeeff00112233", nullptr, 1, nullptr},
    };
    // Several rows share this text; it contains the title that the loop puts into each descriptor.
    const std::string not_recognised =
        "This file matches no known dump: it may be another revision or region, a hack, a translation or a bad "
        "dump. Kestrova needs the ROM it was built from (SHA-256 " +
        good_hex + ").";

    struct Case {
        const char* what;
        const Bytes* bytes;
        // The setups store pointers to locals of this test, which stay alive until the loop has
        // ended.
        std::function<void(ZindelLauncherCGameDesc&)> setup;
        // Read together with label: 1 is verified, 2 not verified, 3 the wrong dump, 4 not
        // recognised and 5 an archive.
        int verdict;
        std::string label;
        std::string message;
        std::string identified_as;
    };
    const Case cases[] = {
        {"expected SHA-256 matches", &good,
         [&](ZindelLauncherCGameDesc& d) {
             d.expected_sha256 = good_sha256;
             d.expected_sha256_count = 1;
         },
         1, "ROM verified", "", ""},
        {"expected SHA-256 differs", &other,
         [&](ZindelLauncherCGameDesc& d) {
             d.expected_sha256 = good_sha256;
             d.expected_sha256_count = 1;
         },
         4, "ROM not recognized", not_recognised, ""},
        {"mismatch with a hint", &other,
         [&](ZindelLauncherCGameDesc& d) {
             d.expected_sha256 = good_sha256;
             d.expected_sha256_count = 1;
             d.identify_hint = "Use your own cartridge dump.";
         },
         4, "ROM not recognized", not_recognised + " Use your own cartridge dump.", ""},
        {"CRC and SHA-256 must both match", &good,
         [&](ZindelLauncherCGameDesc& d) {
             d.expected_sha256 = good_sha256;
             d.expected_sha256_count = 1;
             d.has_expected_crc32 = 1;
             d.expected_crc32 = 0x12345678;
         },
         4, "ROM not recognized", "", ""},
        {"ZIP archive", &zip,
         [&](ZindelLauncherCGameDesc& d) {
             d.expected_sha256 = good_sha256;
             d.expected_sha256_count = 1;
         },
         5, "Archive, not a ROM",
         "This is a ZIP archive, not a ROM. Extract it first, then select the ROM file that was inside.", ""},
        {"nothing expected", &other, [](ZindelLauncherCGameDesc&) {}, 2, "ROM not verified", "", ""},
        {"unsupported then supported row", &good,
         [&](ZindelLauncherCGameDesc& d) {
             d.known_dumps = rows;
             d.known_dump_count = 2;
         },
         1, "ROM verified", "", "Kestrova (World)"},
        {"only an unsupported row matches", &good,
         [&](ZindelLauncherCGameDesc& d) {
             // With an unsupported match the message names what the file is, then what is needed,
             // and ends with the row's own note.
             d.known_dumps = bad_row;
             d.known_dump_count = 2;
             d.content_noun = "Cartridge";
         },
         3, "Wrong Cartridge",
         "This is Kestrova (Beta). Kestrova needs Kestrova (World) (SHA-1 "
         "00112233445566778899aabbccddeeff00112233). Betas crash in level 3.",
         "Kestrova (Beta)"},
        {"a supported row that does not match", &other,
         [&](ZindelLauncherCGameDesc& d) {
             // Starting at the second element drops the Beta row and leaves the supported row as
             // the only one.
             d.known_dumps = bad_row + 1;
             d.known_dump_count = 1;
         },
         4, "ROM not recognized",
         "This file matches no known dump: it may be another revision or region, a hack, a translation or a bad "
         "dump. Kestrova needs Kestrova (World) (SHA-1 00112233445566778899aabbccddeeff00112233).",
         ""},
        {"the host names the unknown file", &other,
         [&](ZindelLauncherCGameDesc& d) {
             d.expected_sha256 = good_sha256;
             d.expected_sha256_count = 1;
             // The lambda captures nothing, so it converts to the plain function pointer of the
             // descriptor. It gets the size of the content, 5000 here as the file has no header,
             // and its sentence takes the place of the general guess about revisions and hacks.
             d.describe_unknown = [](void*, const uint8_t*, size_t size, char* out, int32_t) -> int32_t {
                 std::snprintf(out, 256, "A %zu-byte demo.", size);
                 return 1;
             };
         },
         4, "ROM not recognized",
         "This file matches no known dump. A 5000-byte demo. Kestrova needs the ROM it was built from (SHA-256 " +
             good_hex + ").",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZindelLauncherCGameDesc desc{};
        desc.title = "Kestrova";
        c.setup(desc);
        auto m = model(desc);
        std::string file = put("content.bin", *c.bytes);
        zui_identify_content(m.get(), file.c_str());
        EXPECT_EQ(m->verdict, c.verdict);
        EXPECT_EQ(label(*m), c.label);
        // An empty message with verdict 4 means that the text is not compared, as in the CRC case.
        // For any other verdict an empty message is itself the expected result.
        if (c.verdict != 4 || !c.message.empty()) {
            EXPECT_EQ(m->identity_message, c.message);
        }
        EXPECT_EQ(m->identified_as, c.identified_as);
        // A file that is refused still becomes the selected content; only the verdict tells it
        // from a good one.
        EXPECT_TRUE(m->content_selected);
        EXPECT_EQ(zui_rom_verified(m.get()), c.verdict == 1);
    }
}

TEST_F(ContentIdentity, FilesThatCannotBeJudged) {
    put("empty.nes", Bytes{});
    // A sparse file one byte over the whole-file limit: refused before any read.
    std::string big = path("huge.nes");
    int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Growing the file by ftruncate gives it its length without writing the data. The cast comes
    // before the addition, so the sum is made in the type that ftruncate takes.
    ASSERT_EQ(ftruncate(fd, off_t(ZUI_WHOLE_FILE_CAP) + 1), 0);
    close(fd);
    struct Case {
        std::string file;
        const char* message;
        // The huge file still shows its size, as that is known without reading: 1024 MB times 8 is
        // 8192 Mbit. An empty or absent file shows "--".
        const char* size_text;
    };
    const Case cases[] = {
        {path("empty.nes"), "This file is empty.", "--"},
        {path("gone.nes"), "This file could not be opened. It may have been moved or deleted.", "--"},
        {big, "This file could not be read.", "1024.00 MB (8192 Mbit)"},
    };
    ZindelLauncherCGameDesc desc{};
    // The model is shared, so the "--" of one case cannot be left over from the huge file, nor its
    // size from the cases before.
    auto m = model(desc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        zui_identify_content(m.get(), c.file.c_str());
        EXPECT_EQ(m->verdict, CONTENT_UNREADABLE);
        EXPECT_STREQ(m->identity_message, c.message);
        EXPECT_STREQ(m->size_text, c.size_text);
        EXPECT_EQ(label(*m), "ROM unreadable");
    }
    // A null path clears the selection. That is a state of its own, with the verdict none and not
    // unreadable.
    zui_identify_content(m.get(), nullptr);
    EXPECT_FALSE(m->content_selected);
    EXPECT_EQ(m->verdict, CONTENT_NONE);
    EXPECT_STREQ(m->file_name, "(none)");
    EXPECT_STREQ(m->size_text, "--");
    EXPECT_EQ(label(*m), "No ROM loaded");
}

TEST_F(ContentIdentity, ReportAndLockedContent) {
    const Bytes rom = with_nes_header(40976);
    u8 expected[32];
    digest_sha256(rom.data() + 16, rom.size() - 16, expected);
    ZindelLauncherCGameDesc desc{};
    desc.title = "Kestrova";
    desc.expected_sha256 = expected;
    desc.expected_sha256_count = 1;
    std::string file = put("k.nes", rom);
    auto m = model(desc);
    zui_identify_content(m.get(), file.c_str());
    char report[2048];
    int n = zui_identity_report(m.get(), report, sizeof report);
    std::string hex = m->sha256_hex;
    // The digest appears twice because the file is the required one: once as what was found and
    // once as what the host expects.
    std::string want = "Kestrova: ROM verified\nFile: " + file + "\nSHA-256: " + hex + "\nSHA-1: " + m->sha1_hex +
                       "\nCRC32: " + m->crc32_hex + "\nRequired: the ROM it was built from (SHA-256 " + hex + ")\n";
    EXPECT_EQ(report, want);
    // The returned length leaves out the terminator.
    EXPECT_EQ(n, int(want.size()));
    EXPECT_TRUE(zui_expectations_configured(m.get()));

    // A host that locks the content ignores any other path.
    m->content_locked = 1;
    // This file exists and would fail the SHA-256 check, so a path and verdict that stay the same
    // show that it was not looked at.
    std::string other = put("other.nes", counting_bytes(100));
    zui_identify_content(m.get(), other.c_str());
    EXPECT_EQ(std::string(m->content_path), file);
    EXPECT_EQ(m->verdict, CONTENT_VERIFIED);
}

// Content given at start that is there but no file (a folder, a FIFO) is what
// the launcher names, unreadable, not the remembered selection put in its
// place; a given path that is not there gives way to the remembered one.
TEST_F(ContentIdentity, GivenContentThatIsNoFileIsNamedUnreadable) {
    const std::string remembered = put("remembered.nes", with_nes_header(40976));
    // rom.cfg holds the remembered path as one line ended by a newline; it has to be there before
    // a model is built.
    put("rom.cfg", remembered + "\n");
    const std::string folder = path("folder.nes"), fifo = path("pipe.nes");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        std::string given;
        std::string chosen;
        int verdict;
        const char* message;
    };
    // The remembered ROM ends up unverified, not verified, because this descriptor sets no
    // expected digest.
    const Case cases[] = {
        {folder, folder, CONTENT_UNREADABLE, "This file could not be read."},
        {fifo, fifo, CONTENT_UNREADABLE, "This file could not be read."},  // looked at, no writer awaited
        {path("missing.nes"), remembered, CONTENT_UNVERIFIED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        ZindelLauncherCGameDesc desc{};
        desc.console_id = "nes";
        auto m = std::make_unique<LauncherModel>();
        // Calls the initialiser directly, since the given content is its last argument and must be
        // in place from the start.
        zui_model_init(m.get(), nullptr, &desc, c.given.c_str());
        EXPECT_STREQ(m->content_path, c.chosen.c_str());
        // A folder or FIFO is selected too, so the user sees the path that was given together with
        // the reason it cannot be used.
        EXPECT_TRUE(m->content_selected);
        EXPECT_EQ(m->verdict, c.verdict);
        EXPECT_STREQ(m->identity_message, c.message);
        if (c.verdict == CONTENT_UNREADABLE) {
            EXPECT_STREQ(m->size_text, "--");
            EXPECT_EQ(label(*m), "ROM unreadable");
        }
    }
}
