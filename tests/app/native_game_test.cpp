// The game build `kestrova`: its committed native unit is what the translator
// writes for the demo cartridge today; it starts on the demo by default and
// refuses any other image; and its native runs give the same hash lines, dumps,
// picture and sound as runs on the interpreter, with spans and without them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/host/host_rig.h"

#include "tests/support/child_start.h"
#include "tests/support/sanitizer.h"

namespace {

// Thousands of frames in the normal build; the sanitizer build runs the same
// comparison over fewer.
constexpr int kFrames = kt::kUnderSanitizer ? 300 : 2000;

// A child that has been started but not waited for. Keeping start and finish apart lets several
// runs go on at once. A pid of -1 means there is no child, and `finish` then reports code -1.
struct Proc {
    pid_t pid = -1;
    std::string out_path, err_path;
};

// Starts an executable with its output in files of `dir`; `tag` names them.
Proc start(const host_rig::ScratchDir& dir, const std::string& tag, const std::string& exe,
           const std::vector<std::string>& args) {
    Proc p;
    p.out_path = dir.file(tag + ".stdout");
    p.err_path = dir.file(tag + ".stderr");
    std::vector<std::string> words = {exe};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into the strings of `words`, so `words` must be complete before they are
    // taken and must not change until the exec. The closing null pointer is how execv finds the
    // end of the list.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // As with fork, zero is returned in the child, which goes on in the block below, while the
    // parent gets the pid and returns at once.
    p.pid = kt::start_child();
    if (p.pid == 0) {
        int o = open(p.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(p.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // `_exit` leaves without running exit handlers or flushing stdio buffers inherited from
        // the test process, which would otherwise act twice. The parent sees 127 when the files
        // cannot be opened.
        if (o < 0 || e < 0) _exit(127);
        dup2(o, 1);
        dup2(e, 2);
        // Returns only on failure, so the next line reports a program that could not be started.
        // There is no search along PATH: `exe` has to be a path.
        execv(argv[0], argv.data());
        _exit(127);
    }
    return p;
}

// Copies by range, so zero bytes are kept and the result also serves to compare pictures, sound
// and state files.
std::string text_of(const std::string& path) {
    std::vector<u8> b = host_rig::read_bytes(path);
    return std::string(b.begin(), b.end());
}

// Waits first and reads the output files afterwards, when the child has finished writing. The code
// stays -1 if there was no child, the wait failed or a signal ended it. Call it once per child,
// since a second wait finds nothing to collect.
host_rig::RunResult finish(const Proc& p) {
    int status = 0;
    host_rig::RunResult r{-1, "", ""};
    if (p.pid > 0 && waitpid(p.pid, &status, 0) == p.pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
    r.out = text_of(p.out_path);
    r.err = text_of(p.err_path);
    return r;
}

// The tag is fixed, so a second run in the same directory overwrites the first one's output; the
// result holds its own copy of the text.
host_rig::RunResult run_game(const host_rig::ScratchDir& dir, const std::vector<std::string>& args) {
    return finish(start(dir, "game", KESTROVA_EXE, args));
}

// The number after `key` in the statistics.
double stat(const std::string& out, const std::string& key) {
    // Gives -1 for a missing key, and 0 when no number follows it, so a check for more than 0
    // fails in both cases.
    size_t at = out.find(key);
    if (at == std::string::npos) return -1;
    return std::strtod(out.c_str() + at + key.size(), nullptr);
}

// The percentage on the statistics line.
double native_share(const std::string& out) {
    size_t at = out.find("native_cycles=");
    if (at == std::string::npos) return -1;
    // Looks for the bracket only after the key, then steps over the space and the bracket:
    // "native_cycles=950 (95.0%)" gives 95.0.
    size_t open = out.find(" (", at);
    return open == std::string::npos ? -1 : std::strtod(out.c_str() + open + 2, nullptr);
}

// The same hash as the PRG check uses, worked out here independently over `count` bytes from
// `from`. The range must lie within `bytes`.
u32 fnv1a(const std::vector<u8>& bytes, size_t from, size_t count) {
    u32 h = 0x811C9DC5u;
    for (size_t i = from; i < from + count; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

// Runs the translator afresh with the committed entries file and compares its output byte for byte
// with the committed unit.
TEST(NativeGame, CommittedUnitIsTheTranslatorsOutputForTheDemo) {
    host_rig::ScratchDir dir;
    const std::string unit = dir.file("kestrova_demo_program.cpp");
    const std::string src = KESTROVA_SOURCE_DIR "/generated/";
    host_rig::RunResult r = finish(start(
        dir, "gen", KESTROVA_GEN_EXE, {KESTROVA_DEMO_CART, "--entries", src + "kestrova-demo.entries", "--out", unit}));
    ASSERT_EQ(r.code, 0) << r.err;
    // A difference means the demo or the translator changed without
    // `cmake --build <build> --target regenerate-demo-program`.
    EXPECT_TRUE(text_of(unit) == text_of(src + "kestrova_demo_program.cpp"));
}

TEST(NativeGame, NativeRunsMatchTheInterpreterAndMostlyRunNatively) {
    host_rig::ScratchDir dir;
    const std::string script = dir.file("play.txt");
    {
        // Frames count from 0, so the short sanitizer run ends at frame 299 and reaches the steps
        // only up to 230 and 260. The normal run plays the whole list.
        const std::string lines =
            "20 START\n24 -\n40 RIGHT\n80 RIGHT A\n95 RIGHT\n140 RIGHT B\n170 RIGHT B A\n190 RIGHT\n230 LEFT\n"
            "260 RIGHT A\n300 SELECT\n304 RIGHT\n400 SELECT\n404 RIGHT B\n500 START\n504 -\n540 START\n"
            "544 RIGHT A\n700 RIGHT\n900 LEFT B\n1000 RIGHT A\n1400 RIGHT\n1800 RIGHT B A\n1950 -\n";
        host_rig::write_bytes(script, std::vector<u8>(lines.begin(), lines.end()));
    }
    const std::string frames = std::to_string(kFrames), last = std::to_string(kFrames - 1);
    // Builds the arguments of one run. The tag keeps the output files of the three runs apart, as
    // they share a directory and run at the same time. State and memory are dumped at the last
    // frame, where any earlier difference has had the most time to spread.
    auto args = [&](const std::string& tag, bool hashes, bool interp) {
        std::vector<std::string> a = {"--frames", frames, "--input", script};
        a.insert(a.end(), {"--screenshot", dir.file(tag + ".png"), "--wav-out", dir.file(tag + ".wav")});
        a.insert(a.end(), {"--state-frame", last, "--state-out", dir.file(tag + ".state")});
        a.insert(a.end(), {"--mem-frame", last, "--mem-out", dir.file(tag + ".mem")});
        if (hashes) a.insert(a.end(), {"--hash-out", dir.file(tag + ".hash")});
        if (interp) a.push_back("--interp-only");
        return a;
    };
    // The hash lines switch tracing on, which keeps spans off; the third run has
    // spans on.
    Proc native = start(dir, "native", KESTROVA_EXE, args("native", true, false));
    Proc interp = start(dir, "interp", KESTROVA_EXE, args("interp", true, true));
    Proc spans = start(dir, "spans", KESTROVA_EXE, args("spans", false, false));
    // The three children were started before the first wait, so they run side by side.
    host_rig::RunResult rn = finish(native), ri = finish(interp), rs = finish(spans);
    // Fatal, because after a failed run the dump files may be missing and the comparisons below
    // would mean nothing.
    ASSERT_EQ(rn.code, 0) << rn.err;
    ASSERT_EQ(ri.code, 0) << ri.err;
    ASSERT_EQ(rs.code, 0) << rs.err;

    // Confirms that the reference run really was interpreted. The space after the frame count
    // stops 2000 from matching a longer number such as 20000.
    EXPECT_NE(ri.out.find("mode=interp-only frames=" + frames + " "), std::string::npos) << ri.out;
    // Two missing or empty hash files would compare as equal, so one of them has to be shown to
    // have content.
    EXPECT_FALSE(text_of(dir.file("native.hash")).empty());
    for (const char* ext : {".hash", ".png", ".wav", ".state", ".mem"}) {
        EXPECT_TRUE(text_of(dir.file(std::string("native") + ext)) == text_of(dir.file(std::string("interp") + ext)))
            << "native and interpreted " << ext << " differ";
    }
    // The spans run writes no hash file, so that one is left out. As the native run already equals
    // the interpreted one, equality here ties the spans run to the interpreter as well.
    for (const char* ext : {".png", ".wav", ".state", ".mem"}) {
        EXPECT_TRUE(text_of(dir.file(std::string("spans") + ext)) == text_of(dir.file(std::string("native") + ext)))
            << "runs with and without spans: " << ext << " differs";
    }

    const std::string& out = rs.out;
    EXPECT_NE(out.find("mode=native frames=" + frames + " "), std::string::npos) << out;
    // Equal output would also come from a build that fell back to the interpreter throughout. The
    // share of native cycles and the counts above 0 show that native code and spans were in fact
    // used.
    EXPECT_GT(native_share(out), 90.0) << out;
    EXPECT_GT(stat(out, "native_intervals: cycles="), 0) << out;
    EXPECT_GT(stat(out, "sprite_output_spans: spans="), 0) << out;
    EXPECT_GT(stat(out, "apu_event_spans: spans="), 0) << out;
}

TEST(NativeGame, DemoIsTheDefaultContent) {
    host_rig::ScratchDir dir;
    // No image is named, so the run can succeed only if the game finds the demo by itself.
    host_rig::RunResult r = run_game(dir, {"--frames", "2"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("mode=native frames=2 "), std::string::npos) << r.out;
}

TEST(NativeGame, OtherImagesAreRefused) {
    host_rig::ScratchDir dir;
    std::vector<u8> demo = host_rig::read_bytes(KESTROVA_DEMO_CART);
    // 16 header bytes and 32 KB of PRG: the changed byte and both hashed ranges below need at
    // least this much.
    ASSERT_GT(demo.size(), 16u + 32768u);
    std::vector<u8> changed = demo;
    // Offset 16 + 0x1234 = 4676 lies inside the PRG. The header is untouched, so the metadata
    // still matches and the PRG hash has to catch the single flipped bit.
    changed[16 + 0x1234] ^= 0x01;
    const std::string changed_path = dir.file("changed.nes");
    host_rig::write_bytes(changed_path, changed);
    char prg_message[160];
    std::snprintf(prg_message, sizeof prg_message,
                  "PRG ROM does not match the ROM 'game': this is not the ROM the program was generated from "
                  "(hash %08X, expected %08X)\n",
                  fnv1a(changed, 16, 32768), fnv1a(demo, 16, 32768));
    const std::string metadata = "Cartridge metadata differs from the compiled program; regenerate native code\n";

    struct Case {
        std::string image;
        std::string message;
    };
    // The other two images are refused on their metadata, and since stderr is compared whole, no
    // hash message may follow it.
    const Case cases[] = {
        {changed_path, prg_message},
        {KESTROVA_TESTROMS_DIR "/blargg_collection/scrolltest/scroll.nes", metadata},
        {KESTROVA_TESTROMS_DIR "/nestest/nestest.nes", metadata},
    };
    for (const Case& c : cases) {
        host_rig::RunResult r = run_game(dir, {c.image, "--frames", "1"});
        EXPECT_EQ(r.code, 2) << c.image;
        EXPECT_EQ(r.err, c.message) << c.image;
        EXPECT_EQ(r.out, "") << c.image;
    }
}

}  // namespace
