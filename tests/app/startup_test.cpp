// The start-up sequence without a generated program: content loading and its
// failure, the save-path refusals, battery saves across two runs, the region and
// alignment checks, options whose subsystem is absent, and the window hand-over
// of a build without a window.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/audio_out.h"
#include "core/machine.h"
#include "tests/app/app_rig.h"
#include "tests/host/host_rig.h"

namespace {

using host_rig::run_main;
using host_rig::RunResult;

// Gives each test a scratch folder with a freshly written battery-backed image at rom_. A test
// passes command-line arguments to run_main, then checks the exit code, the captured output and
// the files left in the folder. Some also read core state that is still there after run_main
// returns.
class HostStartup : public testing::Test {
protected:
    void SetUp() override { host_rig::write_bytes(rom_, host_rig::looping_image(host_rig::battery_spec())); }
    // Must stay declared before rom_ and save_: members are initialised in declaration order, and
    // both paths are built from it.
    host_rig::ScratchDir dir_;
    std::string rom_ = dir_.file("game.nes");
    // Only a path. SetUp does not create the file, so a test that finds it without having written
    // it knows that the run did.
    std::string save_ = dir_.file("game.sav");
};

// The first line of a successful headless run. The tests look for it with rfind at position 0,
// which can match only at the very start of the output.
const char kPpuLine[] = "ppu: implementation=LLE (build-fixed)\n";

// The first run starts without a save file and must create one of full length. The second starts
// from bytes the test put there, which shows that the file is loaded as well as written.
TEST_F(HostStartup, HeadlessRunKeepsItsBatterySaveAcrossRuns) {
    RunResult first = run_main({rom_, "--frames", "3", "--save-file", save_});
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out.rfind(kPpuLine, 0), 0u) << first.out;
    EXPECT_NE(first.out.find("\nmode=interp-only frames=3 "), std::string::npos) << first.out;
    std::vector<u8> saved = host_rig::read_bytes(save_);
    ASSERT_EQ(saved.size(), 8192u);

    std::vector<u8> mine(8192);
    // The cast keeps the low byte, so i = 37 gives 259 - 256 = 3. As 7 is odd, all 256 values
    // occur before the pattern repeats, and a cleared or shifted save would not compare equal.
    for (size_t i = 0; i < mine.size(); ++i) mine[i] = static_cast<u8>(i * 7);
    host_rig::write_bytes(save_, mine);
    RunResult second = run_main({rom_, "--frames", "1", "--save-file", save_});
    ASSERT_EQ(second.code, 0) << second.err;
    // The program never writes its RAM, so the loaded bytes come back out.
    EXPECT_EQ(host_rig::read_bytes(save_), mine);
}

// No --save-file is given, so game.sav must not appear beside the image by itself. The error
// output must be empty too, not just the exit code zero.
TEST_F(HostStartup, HeadlessRunWithoutSaveFileWritesNothing) {
    RunResult r = run_main({rom_, "--headless", "--frames", "1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(host_rig::exists(save_));
}

// The three bytes must survive unchanged: --no-save has to skip both the length check at the start
// and the write at the end, even though --save-file names the file.
TEST_F(HostStartup, NoSaveReadsAndWritesNothing) {
    host_rig::write_bytes(save_, {1, 2, 3});  // would be refused as the wrong length
    RunResult r = run_main({rom_, "--frames", "1", "--save-file", save_, "--no-save"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(host_rig::read_bytes(save_), (std::vector<u8>{1, 2, 3}));
}

TEST_F(HostStartup, SaveFilesMustNotNameTheContent) {
    const std::vector<u8> before = host_rig::read_bytes(rom_);
    // The second case spells the same file with "/./" in its path, so comparing the two path
    // strings would not be enough to refuse it. In each case args[4] is the save path, which
    // labels a failure.
    const std::vector<std::vector<std::string>> cases = {
        {rom_, "--frames", "1", "--save-file", rom_},
        {rom_, "--frames", "1", "--save-file", dir_.path() + "/./game.nes"},
        {rom_, "--frames", "1", "--datach-save-file", rom_},
    };
    for (const auto& args : cases) {
        RunResult r = run_main(args);
        EXPECT_EQ(r.code, 2) << args[4];
        EXPECT_EQ(r.err, "save files must be different from the ROM image\n") << args[4];
        EXPECT_EQ(r.out, "");
    }
    // Read again after all the refusals, to show that none of them came after a write to the
    // image.
    EXPECT_EQ(host_rig::read_bytes(rom_), before);
    // A save in a folder that is not there is no name of the content: its
    // own reason is said.
    RunResult nowhere = run_main({rom_, "--frames", "1", "--save-file", dir_.file("nowhere/x.sav")});
    EXPECT_EQ(nowhere.code, 2);
    EXPECT_EQ(nowhere.err, "save file " + dir_.file("nowhere/x.sav") + ": its folder " + dir_.file("nowhere") +
                               " is missing: " + std::strerror(ENOENT) + "\n");

    // Neither path names the image here, so the refusal comes from the two save options naming one
    // file between them.
    RunResult same = run_main({rom_, "--frames", "1", "--save-file", save_, "--datach-save-file", save_});
    EXPECT_EQ(same.code, 2);
    EXPECT_EQ(same.err, "cartridge and Datach saves must use different files\n");
}

// The save is one byte short of 8192. The empty standard output shows that the run stopped before
// the ppu line, and the file must keep its 8191 bytes rather than be padded or replaced.
TEST_F(HostStartup, BadSaveStopsTheRunBeforePowerOn) {
    host_rig::write_bytes(save_, std::vector<u8>(8191, 0));
    RunResult r = run_main({rom_, "--frames", "1", "--save-file", save_});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "invalid save " + save_ + ": expected exactly 8192 bytes\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(host_rig::read_bytes(save_).size(), 8191u);
}

TEST_F(HostStartup, ContentThatIsNoImage) {
    host_rig::write_bytes(dir_.file("notes.txt"), std::vector<u8>(300, 'x'));
    const std::string absent = dir_.file("absent.nes");
    // Each reason is what comes before the common last line. A file that opens but holds no image
    // adds nothing, while a file that cannot be opened is first reported with its path and the
    // system's reason.
    const std::pair<std::string, std::string> cases[] = {
        {dir_.file("notes.txt"), ""},
        {absent, "cannot open " + absent + ": No such file or directory\n"},
    };
    for (const auto& [path, reason] : cases) {
        RunResult r = run_main({path, "--frames", "1"});
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, reason + "cannot load selected ROM (invalid or unsupported cartridge)\n");
    }
}

TEST_F(HostStartup, DiskImagesNeedABios) {
    std::vector<u8> disk(65500, 0);
    disk[0] = 0x01;
    const char mark[] = "*NINTENDO-HVC*";
    // Copies 14 characters to offsets 1 to 14, leaving out the terminating null of the array.
    // Together with the 0x01 at offset 0 this is enough for the file to be taken as a disk image,
    // as the message about the missing BIOS shows.
    std::copy(mark, mark + 14, disk.begin() + 1);
    std::string path = dir_.file("disk.fds");
    host_rig::write_bytes(path, disk);
    RunResult r = run_main({path, "--frames", "1"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, path +
                         " needs the Famicom Disk System BIOS, and none is selected.\nTo provide it, give "
                         "--fds-bios FILE, or build with game.toml [fds] bios (the window reads [FDS] Bios in "
                         "its config.ini; headless runs do not).\n");
}

// The same value 4 is refused without --region and accepted with pal, so the upper limit depends
// on the region. The -1 case tests the lower end.
TEST_F(HostStartup, AlignmentLimitFollowsTheRegion) {
    RunResult ntsc = run_main({rom_, "--frames", "1", "--align", "4"});
    EXPECT_EQ(ntsc.code, 2);
    EXPECT_EQ(ntsc.err, "--align: 0..3 for this region\n");
    RunResult negative = run_main({rom_, "--frames", "1", "--align", "-1"});
    EXPECT_EQ(negative.err, "--align: 0..3 for this region\n");
    RunResult pal = run_main({rom_, "--frames", "1", "--align", "4", "--region", "pal"});
    EXPECT_EQ(pal.code, 0) << pal.err;
    // Reads the core's state after the run has returned, so the PAL run has to be the last one
    // before this line.
    EXPECT_EQ(cyc_region_now(), 1);
}

TEST_F(HostStartup, ExtraScanlinesNeedMmc1OrMmc3) {
    RunResult mmc1 = run_main({rom_, "--frames", "1", "--extra-scanlines", "20"});
    EXPECT_EQ(mmc1.code, 0) << mmc1.err;
    // Has to be checked before the next run_main call, which may change this setting in the core.
    EXPECT_EQ(cyc_extra_scanlines(), 20);

    // A default spec gives a cartridge that is neither MMC1 nor MMC3. It is refused with 20 extra
    // lines but runs with 0, so the option being present is not by itself an error.
    kt::InesSpec nrom;
    std::string plain = dir_.file("plain.nes");
    host_rig::write_bytes(plain, host_rig::looping_image(nrom));
    RunResult other = run_main({plain, "--frames", "1", "--extra-scanlines", "20"});
    EXPECT_EQ(other.code, 2);
    EXPECT_EQ(other.err, "--extra-scanlines requires an MMC1 or MMC3 cartridge\n");
    RunResult zero = run_main({plain, "--frames", "1", "--extra-scanlines", "0"});
    EXPECT_EQ(zero.code, 0) << zero.err;
}

TEST_F(HostStartup, ConsoleTypeAndZapperPort) {
    RunResult r = run_main({rom_, "--frames", "1", "--console", "famicom", "--zapper-port", "2"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The console type and the zapper port are read from the core after the run, which shows that
    // the options reached it and were not merely accepted by the parser.
    EXPECT_EQ(cyc_audio.chosen_type, 2);
    ZapperInfo z;
    cyc_zapper_state(&z);
    EXPECT_EQ(z.port, 2u);
}

TEST_F(HostStartup, GameOptionsAreCheckedWhenTheModuleStarts) {
    // Overscan takes four numbers. This case gives three, and the next has a letter after the
    // fourth, so reading the leading digits "4" and ignoring the rest would not pass.
    RunResult bad = run_main({rom_, "--frames", "1", "--overscan", "1,2,3"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.err, "--overscan: invalid value 1,2,3\n");
    RunResult letter = run_main({rom_, "--frames", "1", "--overscan", "1,2,3,4a"});
    EXPECT_EQ(letter.err, "--overscan: invalid value 1,2,3,4a\n");
    RunResult rate = run_main({rom_, "--frames", "1", "--present-rate", "1001"});
    EXPECT_EQ(rate.err, "--present-rate: invalid value 1001\n");
    RunResult good = run_main({rom_, "--frames", "1", "--overscan", "0,0,0,0", "--present-rate", "120"});
    EXPECT_EQ(good.code, 0) << good.err;
}

// The geometry 1,426,1280,720 is refused without --replay-exact and accepted with it. Changing
// only 426 to 427 makes it invalid again, so each refusal has a single cause.
TEST_F(HostStartup, ReplayPresentationOptions) {
    RunResult view = run_main({rom_, "--frames", "1", "--replay-exact", "--replay-view", "0"});
    EXPECT_EQ(view.code, 2);
    EXPECT_EQ(view.err, "--replay-view: unavailable view mode\n");
    RunResult inexact = run_main({rom_, "--frames", "1", "--replay-video", "1,426,1280,720"});
    EXPECT_EQ(inexact.code, 2);
    EXPECT_EQ(inexact.err, "--replay-video: invalid geometry\n");
    RunResult odd = run_main({rom_, "--frames", "1", "--replay-exact", "--replay-video", "1,427,1280,720"});
    EXPECT_EQ(odd.err, "--replay-video: invalid geometry\n");
    RunResult good = run_main({rom_, "--frames", "1", "--replay-exact", "--replay-video", "1,426,1280,720"});
    EXPECT_EQ(good.code, 0) << good.err;
}

// The window's input script is read before the window opens: one that cannot
// be read ends the run, and nothing is saved.
TEST_F(HostStartup, WindowInputScriptMustBeReadable) {
    // The settings path becomes game.sav.ini in the scratch folder, which keeps the run away from
    // a user's own settings. The message is searched for rather than compared whole, so other
    // lines may come before it.
    RunResult r = run_main({rom_, "--save-file", save_, "--config", save_ + ".ini", "--window-input", "in.txt"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("cannot read in.txt: No such file or directory\n"), std::string::npos) << r.err;
    EXPECT_FALSE(host_rig::exists(save_));
}

// The game's own cartridge has no barcode reader, so even a well-formed code is refused.
TEST_F(HostStartup, BarcodeNeedsTheDatachBoard) {
    // The checksum of the 13-digit code holds: its first twelve digits, weighted 1 and 3 in turn,
    // give 24 + 3 * 34 = 126, and the last digit 4 brings that to 130. The first case is therefore
    // refused for the cartridge alone.
    const std::vector<std::vector<std::string>> cases = {
        {"--barcode", "4901234567894"},
        {"--barcode", "4901234567894", "--barcode-frame", "-1"},
        {"--barcode", "49012345", "--barcode-module-cycles", "0"},
    };
    for (const auto& extra : cases) {
        std::vector<std::string> args = {rom_, "--frames", "1", "--save-file", save_};
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult r = run_main(args);
        EXPECT_EQ(r.code, 2) << extra.size();
        EXPECT_EQ(r.err,
                  "barcode requires Datach, 8/12/13 digits with valid checksum, and a positive module duration\n");
    }
    // Checked after all the cases, so none of the refused runs may have written the save it was
    // given.
    EXPECT_FALSE(host_rig::exists(save_));
}

// The missing subsystem is a notice, not an error: the run still exits with 0, and the notice must
// be the whole error output.
TEST_F(HostStartup, ModsRootInAHeadlessRunIsOnlyNoted) {
    RunResult r = run_main({rom_, "--frames", "1", "--mods-root", dir_.path()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "[mods] this program is built without mod support; " + dir_.path() + " is not read\n");
}

// The window cases read and write a settings file of their own, skip the
// launcher, as a player's first start with TARVIK_NO_LAUNCHER set would, and
// run one hidden frame on the headless video and sound drivers (a sound
// server's client would leave its files in the user's home).
class WindowCase {
public:
    // Sets variables for the whole test process, so the object must stay alive until the last run
    // that depends on them. The settings file itself is not created here.
    explicit WindowCase(const host_rig::ScratchDir& dir) : config(dir.file("config.ini")) {
        setenv("TARVIK_NO_LAUNCHER", "1", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // Removes the variables so that later tests in the same process do not inherit them.
    ~WindowCase() {
        unsetenv("TARVIK_NO_LAUNCHER");
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
    }
    // Works on its own copy of the list and appends the window options, so the caller's arguments
    // keep their places in front. The pushed pointers are copied into strings.
    std::vector<std::string> args(std::vector<std::string> a) const {
        for (const char* w : {"--config", config.c_str(), "--hidden", "--exit-after", "1"}) a.push_back(w);
        return a;
    }
    const std::string config;
};

// Only the start of the notice, since the mods folder that follows depends on where the program
// runs.
const char kModsNotice[] = "[mods] this program is built without mod support; ";

// The settings file does not exist beforehand, so finding the WindowScale line in it shows that
// the run created it. The exit code is only required not to be 2, the code for a refused start.
TEST_F(HostStartup, WindowModeStartsWithItsOwnSettingsFile) {
    WindowCase w(dir_);
    RunResult r = run_main(w.args({rom_, "--no-save"}));
    EXPECT_NE(r.code, 2) << r.err;
    EXPECT_EQ(r.out.find("[launcher]"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.rfind(kModsNotice, 0), 0u) << r.err;
    std::vector<u8> config = host_rig::read_bytes(w.config);
    EXPECT_NE(std::string(config.begin(), config.end()).find("\nWindowScale = 3\n"), std::string::npos);

    // Built without w.args, which would add --exit-after 1 and so supply the very limit whose
    // absence is tested.
    RunResult uncapped = run_main({rom_, "--no-save", "--uncapped", "--config", w.config});
    EXPECT_EQ(uncapped.code, 2);
    // "is not read" ends the mods notice, so the match also fixes the order: the notice first,
    // then the refusal.
    EXPECT_NE(uncapped.err.find("is not read\n--uncapped requires a positive --exit-after frame limit\n"),
              std::string::npos)
        << uncapped.err;
}

TEST_F(HostStartup, WindowModeStillWritesTheSaveAtTheEnd) {
    WindowCase w(dir_);
    RunResult r = run_main(w.args({rom_, "--save-file", save_}));
    EXPECT_NE(r.code, 2) << r.err;
    EXPECT_EQ(host_rig::read_bytes(save_).size(), 8192u);
}

// Repeats the headless checks through run_exe instead of run_main, to cover the built program as
// well.
TEST_F(HostStartup, TheExecutableRunsAHeadlessCartridge) {
    RunResult r = host_rig::run_exe({rom_, "--frames", "5", "--save-file", save_});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind(kPpuLine, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nmode=interp-only frames=5 "), std::string::npos) << r.out;
    EXPECT_EQ(host_rig::read_bytes(save_).size(), 8192u);
}

}  // namespace

// A state saved at frame 40 and loaded into a fresh run continues with the same
// hash lines as the run that never stopped; a scheduled save that cannot be
// written ends the run with exit 2 at that frame.
TEST_F(HostStartup, ScheduledAndLoadedSaveStatesContinueTheRun) {
    const std::string state = dir_.file("at40.state");
    const std::string straight = dir_.file("straight.txt");
    const std::string resumed = dir_.file("resumed.txt");
    RunResult a = run_main({rom_, "--frames", "60", "--save-state", "40:" + state, "--hash-out", straight});
    ASSERT_EQ(a.code, 0) << a.err;
    EXPECT_NE(a.out.find("state: saved " + state + " after frame 40\n"), std::string::npos);
    RunResult b = run_main({rom_, "--frames", "60", "--load-state", state, "--hash-out", resumed});
    ASSERT_EQ(b.code, 0) << b.err;

    // Returns the text from the line that begins with the given words, or an empty string if there
    // is none. The newline in front of the search text keeps "41 " from matching inside "141 ".
    auto lines_from = [](const std::vector<u8>& bytes, const std::string& first) {
        std::string text(bytes.begin(), bytes.end());
        size_t at = text.find("\n" + first);
        return at == std::string::npos ? std::string() : text.substr(at + 1);
    };
    // The state is saved after frame 40, so the first line both runs can share is that of frame
    // 41.
    std::string tail_a = lines_from(host_rig::read_bytes(straight), "41 ");
    const std::vector<u8> resumed_bytes = host_rig::read_bytes(resumed);
    std::string tail_b(resumed_bytes.begin(), resumed_bytes.end());
    ASSERT_FALSE(tail_a.empty());
    // The resumed log must begin at frame 41 at once; starting again at frame 0 or repeating frame
    // 40 fails here.
    EXPECT_EQ(tail_b.rfind("41 ", 0), 0u) << tail_b.substr(0, 80);
    // The trace digest restarts with the run, so compare from the memory hash on.
    auto strip_trace = [](const std::string& text) {
        std::string out;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            std::string line = text.substr(pos, end - pos);
            size_t mem = line.find(" mem=");
            // Keeps the frame number and everything from " mem=" on: "41 x=1 mem=2" becomes "41
            // mem=2". A line without that field keeps only its number.
            out += line.substr(0, line.find(' ')) + (mem == std::string::npos ? "" : line.substr(mem)) + "\n";
            // A last line without a newline has end equal to npos; moving pos to the end of the
            // text then stops the loop.
            pos = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    };
    EXPECT_EQ(strip_trace(tail_b), strip_trace(tail_a));

    // The folder does not exist, so the save due at frame 5 fails. Only the start of the message
    // is compared, because a reason follows it.
    RunResult bad = run_main({rom_, "--frames", "10", "--save-state", "5:" + dir_.file("missing/x.state")});
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.err.rfind("--save-state " + dir_.file("missing/x.state") + ": ", 0), 0u) << bad.err;
    RunResult refused = run_main({rom_, "--frames", "1", "--load-state", dir_.file("absent.state")});
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.err.rfind("--load-state " + dir_.file("absent.state") + ": ", 0), 0u) << refused.err;
}
