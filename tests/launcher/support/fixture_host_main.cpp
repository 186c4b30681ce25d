// launcher_fixture_host: runs launcher_run on a named fixture description, as
// a host game would, and prints what came back as key=value lines.
//   launcher_fixture_host --config FOLDER/config.ini [--fixture NAME]
//       [--content PATH] [--out-size N] [--embedded] [--test-backend]
//       [--action N [--action-frame F]] [--expect-sha256 HEX] [--boxart PATH]
//       [--artwork DIR] [--disc-serial TEXT] [--frame-marks PATH]
// --expect-sha256 gives the description the digest of the supported content;
// --boxart names the box-art picture (a missing file leaves none); --artwork
// is the cover folder and --disc-serial the serial every disc reports.
// --test-backend runs the tests' frame-loop stand-in (its backdrop and the
// debug script) in place of the launcher's screens. --frame-marks PATH adds
// one byte to PATH for every frame whose script tick runs, so that a test
// outside counts the launcher's frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/launcher_entry.h"
#include "launcher/ui/dashboard/dashboard.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/shell/frame_loop.h"
#include "launcher/ui/shell/launcher_run.h"
#include "tests/launcher/support/fixtures.h"
#include "tests/launcher/support/test_backend.h"

namespace {

std::string g_disc_serial;

int32_t identify_with_serial(const char*, ZindelLauncherCDiscIdentity* out) {
    std::memset(out, 0, sizeof *out);
    std::snprintf(out->serial, sizeof out->serial, "%s", g_disc_serial.c_str());
    out->recognised = 1;
    out->acceptance = 1;
    return 1;
}

bool parse_sha256(const char* hex, uint8_t out[32]) {
    if (std::strlen(hex) != 64) return false;
    for (int i = 0; i < 32; ++i) {
        unsigned v = 0;
        if (std::sscanf(hex + 2 * i, "%2x", &v) != 1) return false;
        out[i] = uint8_t(v);
    }
    return true;
}

FILE* g_frame_marks = nullptr;

void marked_script_tick(void* ctx, LauncherPlatform* p, LauncherModel* m) {
    std::fputc('.', g_frame_marks);
    std::fflush(g_frame_marks);
    frame_loop_default_services().script_tick(ctx, p, m);
}

}  // namespace

int main(int argc, char** argv) {
    static uint8_t sha256[32];
    bool have_sha256 = false;
    std::string boxart, artwork;
    std::string config, fixture = "nes", content;
    bool have_content = false, embedded = false;
    int out_size = 1024;
    // clang-format off
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--config" && more) config = argv[++i];
        else if (a == "--fixture" && more) fixture = argv[++i];
        else if (a == "--content" && more) { content = argv[++i]; have_content = true; }
        else if (a == "--out-size" && more) out_size = std::atoi(argv[++i]);
        else if (a == "--embedded") embedded = true;
        else if (a == "--test-backend") lt::use_test_backend();
        else if (a == "--action" && more) { lt::test_backend().action = std::atoi(argv[++i]); if (lt::test_backend().action_frame < 0) lt::test_backend().action_frame = 1; }
        else if (a == "--action-frame" && more) lt::test_backend().action_frame = std::atoi(argv[++i]);
        else if (a == "--expect-sha256" && more && parse_sha256(argv[i + 1], sha256)) { have_sha256 = true; ++i; }
        else if (a == "--boxart" && more) boxart = argv[++i];
        else if (a == "--artwork" && more) artwork = argv[++i];
        else if (a == "--disc-serial" && more) g_disc_serial = argv[++i];
        else if (a == "--frame-marks" && more) { g_frame_marks = std::fopen(argv[++i], "wb"); if (!g_frame_marks) return 2; }
        else {
            std::fprintf(stderr, "launcher_fixture_host: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    // clang-format on
    std::string folder = ".";
    if (size_t slash = config.rfind('/'); slash != std::string::npos) folder = config.substr(0, slash);
    bool found = false;
    const ZindelLauncherCGameDesc* desc = lt::fixture_desc(fixture, folder, &found);
    if (!found) {
        std::fprintf(stderr, "launcher_fixture_host: no fixture named %s\n", fixture.c_str());
        return 2;
    }
    ZindelLauncherCGameDesc changed;
    if (desc && (have_sha256 || !g_disc_serial.empty() || !artwork.empty())) {
        changed = *desc;
        if (!artwork.empty()) changed.artwork_dir = artwork.c_str();
        if (have_sha256) {
            changed.expected_sha256 = sha256;
            changed.expected_sha256_count = 1;
        }
        if (!g_disc_serial.empty()) changed.identify_disc = identify_with_serial;
        desc = &changed;
    }
    if (!boxart.empty()) launcher_shell().boxart_path = boxart.c_str();
    LauncherSettings settings = lt::fixture_settings();
    std::vector<char> out(size_t(out_size > 0 ? out_size : 1), '\0');
    launcher_set_embedded(embedded ? 1 : 0);
    FrameLoopServices marked = frame_loop_default_services();
    if (g_frame_marks) {
        marked.script_tick = marked_script_tick;
        frame_loop_use_services(&marked);
    }
    int result = launcher_run("Fixture - Launcher", &settings, desc, ".", have_content ? content.c_str() : nullptr,
                              out_size > 0 ? out.data() : nullptr, out_size);
    char restart[512] = "";
    launcher_restart_target(restart, sizeof restart);
    std::printf("result=%d\ncontent=%s\nrestart=%s\nsdl_up=%d\n", result, out_size > 0 ? out.data() : "", restart,
                SDL_WasInit(SDL_INIT_VIDEO) != 0 ? 1 : 0);
    std::fputs(lt::settings_lines(settings).c_str(), stdout);
    return 0;
}
