// Helpers of the window's start-up tests: a scratch folder, small content files,
// environment variables set for one test, and the scripted launcher's record.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"
#include "launcher/core/launcher_records.h"
#include "tests/support/run_main.h"
#include "tests/support/scratch_dir.h"

namespace startup_rig {

// A fresh folder under the system's temporary folder, removed with its contents.
using ScratchDir = kt::ScratchDir;

void write_text(const std::string& path, const std::string& text);
// "" when the file cannot be read.
std::string read_text(const std::string& path);
bool exists(const std::string& path);
// A cartridge that loops at $C000, and a disk image that needs the BIOS.
void write_cartridge(const std::string& path);
void write_disk_image(const std::string& path);

// Sets (or, with null, unsets) an environment variable until destroyed.
class EnvVar {
public:
    EnvVar(const char* name, const char* value);
    ~EnvVar();

private:
    std::string name_;
    bool had_;
    std::string old_;
};

// A compositor's socket, which an error box's display needs: a Unix socket
// listening at `path` while this lives. Nothing is ever accepted; a display
// check's connection waits in its queue.
class ListeningSocket {
public:
    explicit ListeningSocket(const std::string& path);
    ~ListeningSocket();
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    bool ok() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;
};

// runtime_main in this process; stdout and stderr captured.
using RunResult = kt::RunResult;
RunResult run_main(const std::vector<std::string>& args);

}  // namespace startup_rig

// The scripted launcher the window tests link in place of the real one.
namespace fake_launcher {

struct Call {
    std::string title;
    LauncherSettings settings;     // as handed in
    ZindelLauncherCGameDesc desc;  // copied at the call; its texts point into the bridge's storage
    std::string unused;
    std::string content;
    int content_out_size;
    int embedded;
    bool config_existed;
    std::string config_text;  // config.ini as it was when the launcher ran
};

struct Script {
    int result = 0;
    std::string content_out;        // copied to the output buffer when not empty
    bool fill_content_out = false;  // fill the whole output buffer without a NUL
    void (*edit)(LauncherSettings*) = nullptr;
};

void reset();
Script& script();
const std::vector<Call>& calls();

}  // namespace fake_launcher
