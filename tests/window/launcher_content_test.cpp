// The content verdicts and PLAY of both programs for one table of files, from
// the description the launcher bridge hands the launcher: the game build names
// the image it was made for (the demo cartridge), the interpreter build
// expects nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/digest.h"
#include "host/program_info.h"
#include "launcher/core/content.h"
#include "launcher/core/jobs.h"
#include "launcher/core/launcher_model.h"
#include "tests/window/startup_rig.h"
#include "window/launcher_bridge.h"
#include "window/settings.h"

namespace {

using startup_rig::ScratchDir;
using startup_rig::write_text;

// The digest the game build carries: the demo cartridge after its header.
std::string demo_digest(const std::string& image) {
    const u8* p = reinterpret_cast<const u8*>(image.data());
    // The header length comes from the launcher's own helper, so the digest covers just the bytes
    // behind it. The size below is unsigned, so it relies on the skip never exceeding the image.
    size_t skip = zui_content_header_size(p, image.size());
    u8 d[DIGEST_SHA256_SIZE];
    digest_sha256(p + skip, image.size() - skip, d);
    // Each byte writes two digits and a null. The next pair overwrites that null, and the last one
    // lands in the extra element.
    char hex[2 * DIGEST_SHA256_SIZE + 1];
    for (size_t i = 0; i < DIGEST_SHA256_SIZE; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return hex;
}

struct Outcome {
    int verdict;
    bool play;
};

TEST(ContentIdentityBuilds, VerdictsAndPlayForATableOfFiles) {
    const std::string demo = startup_rig::read_text(KESTROVA_DEMO_CART);
    ASSERT_GT(demo.size(), 16u);
    const std::string digest = demo_digest(demo);
    ScratchDir dir;
    std::string other = demo;
    // One flipped bit leaves the length as it was, so only the content can tell this file from the
    // demo.
    other[other.size() / 2] = char(other[other.size() / 2] ^ 0x01);
    // The length is given because the literal holds null bytes; without it the string would end
    // after six. The header declares two 16 KiB program banks and one 8 KiB character bank, 40960
    // bytes, but only 1000 follow it.
    std::string cut("NES\x1a\x02\x01\x00\x00", 8);
    cut.resize(16 + 1000, '\0');
    write_text(dir.file("kestrova.nes"), demo);
    write_text(dir.file("other.nes"), other);
    write_text(dir.file("notes.nes"), "This is a text file, not a game.\n");
    write_text(dir.file("cut.nes"), cut);
    // The signature and some filler are enough for the archive verdict; no readable archive is
    // needed.
    write_text(dir.file("game.zip"), std::string("PK\x03\x04", 4) + std::string(300, 'z'));
    write_text(dir.file("empty.nes"), "");

    // One row holds the expectations for both builds. missing.nes is never written, so its row
    // covers a path without a file. For the archive the verdict is the same in both builds and
    // only PLAY differs.
    struct Case {
        const char* file;
        Outcome game;
        Outcome interp;
    };
    // clang-format off
    const Case cases[] = {
        {"kestrova.nes", {CONTENT_VERIFIED, true},    {CONTENT_UNVERIFIED, true}},
        {"other.nes",    {CONTENT_UNKNOWN, false},    {CONTENT_UNVERIFIED, true}},
        {"notes.nes",    {CONTENT_UNKNOWN, false},    {CONTENT_UNVERIFIED, true}},
        {"cut.nes",      {CONTENT_UNKNOWN, false},    {CONTENT_UNVERIFIED, true}},
        {"game.zip",     {CONTENT_ARCHIVE, false},    {CONTENT_ARCHIVE, true}},
        {"empty.nes",    {CONTENT_UNREADABLE, false}, {CONTENT_UNREADABLE, false}},
        {"missing.nes",  {CONTENT_NONE, false},       {CONTENT_NONE, false}},
    };
    // Indexed by the verdict value, so the order must follow the CONTENT_ constants. No row
    // expects "Wrong ROM", but its slot keeps the later labels in place.
    const char* const labels[] = {"No ROM loaded", "ROM verified", "ROM not verified", "Wrong ROM",
                                  "ROM not recognized", "Archive, not a ROM", "ROM unreadable"};
    // clang-format on
    const char* const saved = runtime_supported_image_sha256;
    // A null digest stands for the interpreter build. The cast gives both list elements one type,
    // which the loop needs to deduce it.
    for (const char* build_digest : {digest.c_str(), static_cast<const char*>(nullptr)}) {
        runtime_supported_image_sha256 = build_digest;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(build_digest ? "game" : "interp") + " build, " + c.file);
            const Outcome& want = build_digest ? c.game : c.interp;
            // Clearing the record per case makes the count of one call below belong to this file
            // alone.
            fake_launcher::reset();
            RuntimeSettings settings;
            runtime_settings_reset(&settings);
            const std::string path = dir.file(c.file);
            const char* content = path.c_str();
            run_launcher_from_game(&settings, dir.file("config.ini").c_str(), nullptr, &content, false, nullptr,
                                   nullptr);
            // Fatal, since the next line reads the first recorded call.
            ASSERT_EQ(fake_launcher::calls().size(), 1u);
            const ZindelLauncherCGameDesc& desc = fake_launcher::calls()[0].desc;
            auto m = std::make_unique<LauncherModel>();
            LauncherSettings launcher_settings{};
            zui_model_init(m.get(), &launcher_settings, &desc, path.c_str());
            EXPECT_EQ(m->verdict, want.verdict);
            EXPECT_EQ(zui_play_ready(m.get()), want.play);
            char label[64];
            zui_verdict_label(m.get(), label, sizeof label);
            EXPECT_STREQ(label, labels[want.verdict]);
            // Only rows of the game build expect this verdict, so the digest in the message is the
            // one set above.
            if (want.verdict == CONTENT_UNKNOWN) {
                const std::string message =
                    "This file matches no known dump: it may be another revision or region, a hack, a translation "
                    "or a bad dump. " +
                    std::string(desc.title) + " needs the ROM it was built from (SHA-256 " + digest + ").";
                EXPECT_EQ(m->identity_message, message);
            }
            if (want.verdict == CONTENT_UNVERIFIED) {
                EXPECT_STREQ(m->identity_message, "");
            }
        }
    }
    // The last pass left null here; later tests in this process get the earlier value back.
    runtime_supported_image_sha256 = saved;
}

}  // namespace
