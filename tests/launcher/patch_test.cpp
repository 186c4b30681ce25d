// ROM patches: IPS, IPS32 and BPS tables built by a small encoder here, the
// preparation before play with each of its refusals and its cache name, and
// the MSU-1 copy beside the content.
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include "content_scratch.h"
#include "core/digest.h"
#include "launcher/core/content.h"
#include "launcher/core/patch.h"

namespace {

void add(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
void add(Bytes& b, const Bytes& s) { b.insert(b.end(), s.begin(), s.end()); }

// Writes the low n bytes of v, highest byte first, as IPS stores its offsets and sizes. With n =
// 3, 0x000028 becomes 00 00 28; bits above the n bytes are dropped.
void be(Bytes& b, u64 v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(u8(v >> (8 * i)));
}

void le32(Bytes& b, u32 v) {
    for (int i = 0; i < 4; ++i) b.push_back(u8(v >> (8 * i)));
}

// IPS records; width 3 or 4.
struct Ips {
    Bytes b;
    int width;
    explicit Ips(int w) : width(w) { add(b, w == 3 ? "PATCH" : "IPS32"); }
    // Offset, two-byte size, then the data. The data must hold 1 to 65535 bytes: an empty one
    // would write size 0, which marks a run record, and a larger one would lose its high bits.
    Ips& rec(u64 offset, const Bytes& data) {
        be(b, offset, width);
        be(b, data.size(), 2);
        add(b, data);
        return *this;
    }
    // A zero size announces a run: the 16-bit count and the one fill byte follow in place of data,
    // so run(8, 4, 0x55) with width 3 gives 00 00 08 00 00 00 04 55.
    Ips& run(u64 offset, u16 n, u8 fill) {
        be(b, offset, width);
        be(b, 0, 2);
        be(b, n, 2);
        b.push_back(fill);
        return *this;
    }
    // Adds the end marker to a copy, so the builder stays open. Tests that need a patch with no
    // marker take b directly.
    Bytes end() const {
        Bytes out = b;
        add(out, width == 3 ? "EOF" : "EEOF");
        return out;
    }
};

// The BPS number form: seven bits per byte, lowest first, with 0x80 set on the last byte. The
// decrement after each continued byte gives a value one encoding alone: 127 is FF, and 128 leaves
// v = 1 after the shift, writes 00, drops v to 0 and ends with 80.
void num(Bytes& b, u64 v) {
    for (;;) {
        u8 x = v & 0x7F;
        v >>= 7;
        if (v == 0) {
            b.push_back(0x80 | x);
            return;
        }
        b.push_back(x);
        --v;
    }
}

// Gathers BPS commands in cmds; build() wraps them with header and footer. Nothing here checks
// that the commands produce the target, so the tests can build patches that are well sealed but
// wrong inside.
struct Bps {
    Bytes cmds;
    Bps& source_read(u64 n) { return command(0, n); }
    Bps& target_read(const Bytes& data) {
        command(1, data.size());
        add(cmds, data);
        return *this;
    }
    // The offset is relative to where the previous source copy ended, and starts at 0. Its sign
    // goes in the lowest bit with the magnitude above it: -8 is stored as (8 << 1) | 1 = 17.
    Bps& source_copy(u64 n, i64 rel) {
        command(2, n);
        num(cmds, (u64(rel < 0 ? -rel : rel) << 1) | (rel < 0));
        return *this;
    }
    // Encoded like source_copy, but the offset moves a separate position inside the output written
    // so far.
    Bps& target_copy(u64 n, i64 rel) {
        command(3, n);
        num(cmds, (u64(rel < 0 ? -rel : rel) << 1) | (rel < 0));
        return *this;
    }
    // Length minus one sits above a two-bit action, so source_read(8) is (7 << 2) | 0 = 28, the
    // single byte 9C. n must be at least 1, because 0 would wrap round to a huge length.
    Bps& command(int action, u64 n) {
        num(cmds, ((n - 1) << 2) | u64(action));
        return *this;
    }
    // declared_source and target_crc default to the true values.
    Bytes build(const Bytes& src, u64 target_size, u32 target_crc, i64 declared_source = -1) const {
        Bytes p;
        add(p, "BPS1");
        num(p, declared_source < 0 ? src.size() : u64(declared_source));
        num(p, target_size);
        // Metadata length, followed by its three bytes; a reader has to skip them to reach the
        // first command.
        num(p, 3);
        add(p, "m=1");
        add(p, cmds);
        le32(p, digest_crc32(src.data(), src.size()));
        le32(p, target_crc);
        // The last CRC covers everything before it, the source and target CRCs included, so it has
        // to be computed after both are appended. A false size or target CRC passed in is
        // therefore sealed by a correct patch CRC, and the refusal must come from the false value
        // itself.
        le32(p, digest_crc32(p.data(), p.size()));
        return p;
    }
    Bytes build(const Bytes& src, const Bytes& target) const {
        return build(src, target.size(), digest_crc32(target.data(), target.size()));
    }
};

struct Applied {
    bool ok;
    Bytes out;
};

// Runs patch_apply and copies its malloc'd output into a vector. A refusal yields empty bytes,
// which is why the failing table cases expect {}.
Applied apply_patch(const Bytes& src, const Bytes& patch, u64 cap = PATCH_OUTPUT_CAP) {
    u8* out = nullptr;
    size_t size = 0;
    bool ok = patch_apply(src.data(), src.size(), patch.data(), patch.size(), &out, &size, cap);
    Applied r{ok, ok ? Bytes(out, out + size) : Bytes{}};
    // After the copy above, the buffer is released on both paths; out starts null, and free
    // accepts null.
    std::free(out);
    return r;
}

// Overwrites data at offset at in a copy of b. When the data ends past b, the copy first grows
// with zeros, which is also the image expected from a patch record that lies beyond the source.
Bytes with(Bytes b, size_t at, const Bytes& data) {
    if (b.size() < at + data.size()) b.resize(at + data.size(), 0);
    std::copy(data.begin(), data.end(), b.begin() + long(at));
    return b;
}

std::string sha1_hex(const Bytes& b) {
    u8 d[20];
    char hex[41];
    digest_sha1(b.data(), b.size(), d);
    digest_sha1_hex(d, hex);
    return hex;
}

}  // namespace

TEST(RomPatch, Kinds) {
    struct Case {
        std::string bytes;
        int kind;
    };
    // The leading magic decides, and bytes after it do not matter. A magic one byte short is
    // unknown, and so is UPS.
    const Case cases[] = {{"PATCHxx", PATCH_IPS},  {"IPS32", PATCH_IPS32}, {"BPS1", PATCH_BPS},
                          {"PATC", PATCH_UNKNOWN}, {"BPS", PATCH_UNKNOWN}, {"UPS1xxxx", PATCH_UNKNOWN}};
    for (const Case& c : cases)
        EXPECT_EQ(patch_kind(reinterpret_cast<const u8*>(c.bytes.data()), c.bytes.size()), c.kind) << c.bytes;
}

TEST(RomPatch, IpsTable) {
    const Bytes src = counting_bytes(32);
    // A record that promises 8 bytes at offset 4 and delivers two.
    Bytes cut = Ips(3).b;
    be(cut, 4, 3);
    be(cut, 8, 2);
    add(cut, Bytes{1, 2});
    // Stops after the first of the two size bytes.
    Bytes cut_size = Ips(3).b;
    be(cut_size, 4, 3);
    cut_size.push_back(0);
    Bytes after_eof = Ips(3).rec(0, {0xAA}).end();
    add(after_eof, "junk after the end");
    struct Case {
        const char* what;
        Bytes patch;
        bool ok;
        Bytes out;
        u64 cap;
    };
    // The source is 32 bytes, so a record at 40 leaves bytes 32 to 39 as zeros. The limit is
    // inclusive: a 64-byte run fits a cap of 64, while one byte at 0x01000000 needs 0x01000001
    // bytes and fails a cap of 0x01000000. A missing EOF is tolerated after a whole record, but
    // not when the header stands alone.
    const Case cases[] = {
        {"header and EOF only", Ips(3).end(), true, src, PATCH_OUTPUT_CAP},
        {"header alone is too short", Ips(3).b, false, {}, PATCH_OUTPUT_CAP},
        {"data and run records", Ips(3).rec(2, {0xAA, 0xBB}).run(8, 4, 0x55).end(), true,
         with(with(src, 2, {0xAA, 0xBB}), 8, {0x55, 0x55, 0x55, 0x55}), PATCH_OUTPUT_CAP},
        {"grows with a zero gap", Ips(3).rec(40, {1, 2, 3}).end(), true, with(src, 40, {1, 2, 3}), PATCH_OUTPUT_CAP},
        {"missing EOF after a whole record", Ips(3).rec(0, {9}).b, true, with(src, 0, {9}), PATCH_OUTPUT_CAP},
        {"record cut inside its data", cut, false, {}, PATCH_OUTPUT_CAP},
        {"record cut inside its size", cut_size, false, {}, PATCH_OUTPUT_CAP},
        {"bytes after EOF ignored", after_eof, true, with(src, 0, {0xAA}), PATCH_OUTPUT_CAP},
        {"IPS32 header and EEOF", Ips(4).end(), true, src, PATCH_OUTPUT_CAP},
        {"IPS32 record past 16 MiB", Ips(4).rec(0x01000000, {0xEE}).end(), true, with(src, 0x01000000, {0xEE}),
         PATCH_OUTPUT_CAP},
        {"IPS32 image over the limit", Ips(4).rec(0x01000000, {0xEE}).end(), false, {}, 0x01000000},
        {"IPS32 offset near 4 GiB", Ips(4).rec(0xFFFFFFF0, {0xEE}).end(), false, {}, PATCH_OUTPUT_CAP},
        {"run to the exact limit", Ips(3).run(0, 64, 1).end(), true, Bytes(64, 1), 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Applied r = apply_patch(src, c.patch, c.cap);
        EXPECT_EQ(r.ok, c.ok);
        // Compared inside EXPECT_TRUE, so a mismatch does not print the bytes; one of these images
        // is over 16 MiB.
        EXPECT_TRUE(r.out == c.out);
    }
    // An empty source starts from an empty image.
    u8* out = nullptr;
    size_t size = 0;
    // The run starts at 2 with no source below it, so bytes 0 and 1 must be zero and the image
    // ends at 2 + 3 = 5 bytes.
    Bytes p = Ips(3).run(2, 3, 7).end();
    ASSERT_TRUE(ips_apply(nullptr, 0, p.data(), p.size(), &out, &size));
    EXPECT_TRUE(Bytes(out, out + size) == (Bytes{0, 0, 7, 7, 7}));
    std::free(out);
}

TEST(RomPatch, BpsTable) {
    const Bytes src = counting_bytes(32);
    // The target is 25 bytes: source 0 to 7, XYZ, source 4 to 11, then six Qs.
    Bytes target(src.begin(), src.begin() + 8);
    add(target, "XYZ");
    target.insert(target.end(), src.begin() + 4, src.begin() + 12);
    add(target, "QQQQQQ");
    Bps all;
    // Traced against the target: bytes 0 to 7 are read from the source, 8 to 10 are literal, 11 to
    // 18 are copied from source offset 4, and 19 is a literal Q. The last copy starts at output
    // offset 19 and fills 20 to 24, so it reads bytes it has itself just written.
    all.source_read(8).target_read({'X', 'Y', 'Z'}).source_copy(8, 4).target_read({'Q'}).target_copy(5, 19);
    Bytes good = all.build(src, target);
    Bps trailing = all;
    // The byte 80 decodes to 0, a source read of length 1, which would write byte 26 of a 25-byte
    // target.
    trailing.cmds.push_back(0x80);  // a command more than the target needs
    Bps short_cmds;
    short_cmds.source_read(8);
    Bytes bad_footer = good;
    // Changes just the stored patch CRC; the content it covers stays intact.
    bad_footer[bad_footer.size() - 1] ^= 1;
    Bps backwards;
    // The lengths add up to the 8-byte target built below, so the fault lies in the offset alone:
    // the source position would go from 0 to -8.
    backwards.source_read(4).source_copy(4, -8);

    struct Case {
        const char* what;
        Bytes src;
        Bytes patch;
        bool ok;
        Bytes out;
    };
    const Case cases[] = {
        {"every command", src, good, true, target},
        {"source CRC differs", counting_bytes(32, 1), good, false, {}},
        {"declared source size differs",
         src,
         all.build(src, target.size(), digest_crc32(target.data(), target.size()), 31),
         false,
         {}},
        {"commands go on past the target", src, trailing.build(src, target), false, {}},
        {"commands end before the target", src, short_cmds.build(src, target), false, {}},
        {"target CRC differs", src, all.build(src, target.size(), 0x12345678), false, {}},
        {"patch CRC differs", src, bad_footer, false, {}},
        {"source copy before the start", src, backwards.build(src, Bytes(8, 0)), false, {}},
        {"target far over the limit", src, Bps().build(src, u64(1) << 40, 0), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Applied r = apply_patch(c.src, c.patch);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_TRUE(r.out == c.out);
    }

    // A target copy from the byte just written repeats it.
    Bps run;
    // One literal A, then seven bytes copied from output offset 0. The copy has to go byte by
    // byte, since a block copy would read positions that are not written yet.
    run.target_read({'A'}).target_copy(7, 0);
    Bytes rle(8, 'A');
    Applied r = apply_patch(src, run.build(src, rle));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.out == rle);

    // The checked form wants the magic and more than 18 bytes; the plain one
    // reads the numbers wherever it is told.
    u8* out = nullptr;
    size_t size = 0;
    Bytes renamed = good;
    renamed[0] = 'X';
    EXPECT_FALSE(bps_apply_checked(src.data(), src.size(), renamed.data(), renamed.size(), &out, &size));
    EXPECT_FALSE(bps_apply(src.data(), src.size(), good.data(), 10, &out, &size));
    // Refused calls leave the caller's pointer null, so there is nothing to free here.
    EXPECT_EQ(out, nullptr);
}

// Fixture with a ROM, an IPS patch for it and the expected result. Members initialise in
// declaration order, so rom must stay above patched, which is built from it.
class RomPatchPrepare : public ContentScratch {
public:
    Bytes rom = counting_bytes(4096, 5);
    Bytes patch = Ips(3).rec(16, {'K', 'S', 'T'}).end();
    Bytes patched = with(rom, 16, {'K', 'S', 'T'});
    // Owns the folder text that the description points into. Callers may pass the c_str() of a
    // temporary, which is gone once prepared_model returns.
    std::string cache_dir;
    std::string expected_sha1;

    // Writes both files, describes the ROM by its SHA-256, identifies it and then selects the
    // patch. The returned model is ready for zui_prepare_patched_rom, and since both files are
    // rewritten on each call, a loop can damage them between turns.
    std::unique_ptr<LauncherModel> prepared_model(const std::string& rom_name, const char* cache) {
        std::string file = put(rom_name, rom);
        std::string patch_file = put("fix.ips", patch);
        cache_dir = cache;
        ZindelLauncherCGameDesc d{};
        u8 sha256[32];
        digest_sha256(rom.data(), rom.size(), sha256);
        // Static because the description keeps a pointer to the hash, and a local array would be
        // gone when this function returns.
        static u8 kept[32];
        std::copy(sha256, sha256 + 32, kept);
        d.expected_sha256 = kept;
        d.expected_sha256_count = 1;
        d.patch_option = 1;
        d.patch_cache_dir = cache_dir.c_str();
        d.patch_aux = expected_sha1.empty() ? nullptr : expected_sha1.c_str();
        auto m = model(d);
        zui_identify_content(m.get(), file.c_str());
        zui_set_patch_file(m.get(), patch_file.c_str());
        return m;
    }
};

TEST_F(RomPatchPrepare, CacheNames) {
    std::filesystem::create_directories(path("cache"));
    struct Case {
        const char* rom;
        const char* cache;
        const char* ext;
    };
    const std::string slash = path("cache") + "/";
    const std::string plain = path("cache");
    // A trailing slash on the folder must not double up in the name. An overlong or absent
    // extension becomes .rom.
    const Case cases[] = {
        {"game.nes", plain.c_str(), ".nes"},
        {"game.nes", slash.c_str(), ".nes"},
        {"game.verylongextension", plain.c_str(), ".rom"},
        {"game", plain.c_str(), ".rom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rom) + " in " + c.cache);
        auto m = prepared_model(c.rom, c.cache);
        ASSERT_EQ(m->verdict, CONTENT_VERIFIED);
        ASSERT_TRUE(zui_prepare_patched_rom(m.get()));
        // The name joins the ROM's SHA-1, a dash, the patch's SHA-1 and the extension. The first
        // two cases share one name, as do the last two, and the folder is not emptied between
        // them, so preparing over an existing cache file must succeed as well.
        std::string name = path("cache") + "/" + m->sha1_hex + "-" + sha1_hex(patch) + c.ext;
        EXPECT_EQ(std::string(m->patched_rom_path), name);
        EXPECT_TRUE(read(name) == patched);
        EXPECT_FALSE(exists(name + ".tmp"));
        EXPECT_EQ(std::string(m->patched_sha1), sha1_hex(patched));
        EXPECT_EQ(std::string(m->settings.patched_sha1_text), sha1_hex(patched));
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", digest_crc32(patched.data(), patched.size()));
        EXPECT_STREQ(m->settings.patched_crc32_text, crc);
        // The source path keeps naming the unpatched ROM, while the effective path checked below
        // moves to the cache file.
        EXPECT_EQ(std::string(m->settings.patch_source_path), path(c.rom));
        EXPECT_STREQ(m->patch_status, "Patch prepared and checksum-verified.");
        EXPECT_EQ(std::string(zui_effective_rom_path(m.get())), name);
    }
}

TEST_F(RomPatchPrepare, RefusalsInOrder) {
    std::filesystem::create_directories(path("cache"));
    const std::string cache = path("cache");
    struct Case {
        const char* what;
        std::function<void(RomPatchPrepare&, LauncherModel&)> setup;
        const char* status;
    };
    // Every setup spoils one thing in an otherwise good model, so the status must name that fault.
    const Case cases[] = {
        {"unverified source", [](RomPatchPrepare&, LauncherModel& m) { m.verdict = CONTENT_UNKNOWN; },
         "The source ROM must verify before applying a patch."},
        {"no cache folder", [](RomPatchPrepare&, LauncherModel& m) { m.patch_cache_dir = ""; },
         "Patch file or cache directory is unavailable."},
        {"patch file gone", [](RomPatchPrepare& t, LauncherModel&) { std::filesystem::remove(t.path("fix.ips")); },
         "Could not read the source ROM or patch file."},
        {"patch for another ROM",
         [](RomPatchPrepare& t, LauncherModel&) { t.put("fix.ips", std::string("not a patch")); },
         "Patch rejected: wrong source, invalid data, or checksum failure."},
        {"other patch release",
         [](RomPatchPrepare&, LauncherModel& m) { m.patch_expected_sha1 = "0000000000000000000000000000000000000000"; },
         "This executable was built for a different patch release."},
        {"cache name too long",
         [](RomPatchPrepare& t, LauncherModel& m) {
             // Static, since the model keeps the pointer after this lambda returns and the
             // preparation runs later.
             static std::string deep;
             // The folder name has 480 characters, and a slash, two 40-digit hashes, a dash and
             // .nes add 86, making 566 before the scratch path is counted. The folder is never
             // created, yet the length is what gets reported.
             deep = t.path(std::string(480, 'd'));
             m.patch_cache_dir = deep.c_str();
         },
         "The patched-ROM cache path is too long."},
        {"cache folder missing",
         [](RomPatchPrepare& t, LauncherModel& m) {
             static std::string gone;
             gone = t.path("no-such-folder");
             m.patch_cache_dir = gone.c_str();
         },
         "Could not write the patched-ROM cache."},
        {"a folder holds the cache name",
         [](RomPatchPrepare& t, LauncherModel& m) {
             std::string name = t.path("cache") + "/" + m.sha1_hex + "-" + sha1_hex(t.patch) + ".nes";
             // put() takes a path relative to the scratch folder, so the folder and its slash are
             // cut off. The file inside makes the cache name a folder that is not empty, which a
             // rename cannot replace.
             t.put(name.substr(t.dir.size() + 1) + "/inside", std::string("x"));
         },
         "Could not publish the patched-ROM cache."},
        // Never replaced by the image, never waited on.
        {"a FIFO holds the cache name",
         [](RomPatchPrepare& t, LauncherModel& m) {
             std::string name = t.path("cache") + "/" + m.sha1_hex + "-" + sha1_hex(t.patch) + ".nes";
             // A plain open of a FIFO blocks until its other end is opened, so touching this one
             // carelessly would hang the test.
             ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
         },
         "Could not publish the patched-ROM cache."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = prepared_model("game.nes", cache.c_str());
        // A marker from a supposed earlier success; a refusal must leave it as it is.
        std::snprintf(m->patched_rom_path, sizeof m->patched_rom_path, "earlier");
        c.setup(*this, *m);
        EXPECT_FALSE(zui_prepare_patched_rom(m.get()));
        EXPECT_STREQ(m->patch_status, c.status);
        EXPECT_STREQ(m->patched_rom_path, "earlier");
        // No temporary or half-written image may remain. The folder and FIFO put there by the
        // setups are not regular files, so they pass.
        for (const auto& e : std::filesystem::directory_iterator(path("cache")))
            EXPECT_FALSE(e.is_regular_file()) << "left behind: " << e.path();
        // The last two cases use the same name, so mkfifo would fail if the folder from the turn
        // before were still there.
        std::filesystem::remove_all(path("cache"));
        std::filesystem::create_directories(path("cache"));
    }
}

// The cache folder is not created in this test: with the patch off or not offered, preparation
// succeeds without an image and records the plain ROM as the source.
TEST_F(RomPatchPrepare, PanelOperationsAndUnpatchedPlay) {
    auto m = prepared_model("game.nes", path("cache").c_str());
    EXPECT_EQ(m->settings.patch_enabled, 1);
    zui_toggle_patch(m.get());
    EXPECT_EQ(m->settings.patch_enabled, 0);
    EXPECT_TRUE(zui_prepare_patched_rom(m.get()));  // disabled: play unpatched
    EXPECT_EQ(std::string(m->settings.patch_source_path), path("game.nes"));
    EXPECT_STREQ(m->patched_rom_path, "");

    zui_clear_patch(m.get());
    EXPECT_STREQ(m->settings.patch_path, "");
    // With no patch selected the toggle refuses to switch on and says why.
    zui_toggle_patch(m.get());
    EXPECT_EQ(m->settings.patch_enabled, 0);
    EXPECT_STREQ(m->patch_status, "Select a patch file first.");

    m->patch_offered = 0;
    zui_set_patch_file(m.get(), "ignored.ips");
    EXPECT_STREQ(m->settings.patch_path, "");
    // Sets the flag directly, as a stale setting could; a game that offers no patches still plays
    // unpatched.
    m->settings.patch_enabled = 1;
    EXPECT_TRUE(zui_prepare_patched_rom(m.get()));
    EXPECT_EQ(std::string(m->settings.patch_source_path), path("game.nes"));
}

// Here the ROM is recognised by CRC32. Making the copy puts .msu1 before the extension in the
// ROM's own folder, moves content_path to the new file and withdraws the offer.
TEST_F(RomPatchPrepare, Msu1CopyBesideTheContent) {
    std::string file = put("roms/game.sfc", rom);
    std::string msu = put("msu1.ips", patch);
    ZindelLauncherCGameDesc d{};
    d.has_expected_crc32 = 1;
    d.expected_crc32 = digest_crc32(rom.data(), rom.size());
    d.msu1_option = 1;
    d.msu1_patch = msu.c_str();
    auto m = model(d);
    zui_identify_content(m.get(), file.c_str());
    ASSERT_TRUE(m->msu1_offer_visible);
    zui_make_msu1_rom(m.get());
    std::string out = path("roms/game.msu1.sfc");
    EXPECT_TRUE(read(out) == patched);
    EXPECT_EQ(std::string(m->content_path), out);
    EXPECT_TRUE(m->msu1_offer_skipped);
    EXPECT_FALSE(m->msu1_offer_visible);
}
