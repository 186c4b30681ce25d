// Helpers of the window's start-up tests and the scripted launcher: it records
// each call with what the launcher would have seen, edits the settings as a
// user would, picks content and returns the result it was told to.
#include "tests/window/startup_rig.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/runtime.h"
#include "game/game_module.h"
#include "host/game_module.h"
#include "tests/support/run_main.h"
#include "tests/support/testing.h"
#include "tests/support/unix_socket.h"
#include "window/launcher_bridge.h"

namespace startup_rig {

void write_text(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string read_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void write_cartridge(const std::string& path) {
    kt::InesSpec spec;
    spec.prg_16k = 1;
    const std::vector<u8> img = kt::looping_image(spec);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(img.data()), static_cast<std::streamsize>(img.size()));
}

void write_disk_image(const std::string& path) {
    std::vector<u8> disk(65500, 0);
    disk[0] = 0x01;
    const char mark[] = "*NINTENDO-HVC*";
    std::memcpy(disk.data() + 1, mark, 14);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(disk.data()), static_cast<std::streamsize>(disk.size()));
}

EnvVar::EnvVar(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (old) old_ = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

EnvVar::~EnvVar() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ListeningSocket::ListeningSocket(const std::string& path) : path_(path) {
    fd_ = kt::bind_unix_socket(path, true);
}

ListeningSocket::~ListeningSocket() {
    if (fd_ < 0) return;
    close(fd_);
    unlink(path_.c_str());
}

RunResult run_main(const std::vector<std::string>& args) { return kt::run_main(runtime_main, args); }

}  // namespace startup_rig

namespace fake_launcher {

namespace {
Script g_script;
std::vector<Call> g_calls;
int g_embedded;
}  // namespace

void reset() {
    g_script = Script{};
    g_calls.clear();
    g_embedded = 0;
}

Script& script() { return g_script; }
const std::vector<Call>& calls() { return g_calls; }

}  // namespace fake_launcher

namespace {

int fake_launcher_run(void*, const char* title, LauncherSettings* settings, const ZindelLauncherCGameDesc* desc,
                      const char* unused, const char* content_path, char* content_out, int content_out_size) {
    using namespace fake_launcher;
    Call c{};
    c.title = title ? title : "";
    if (settings) c.settings = *settings;
    if (desc) c.desc = *desc;
    c.unused = unused ? unused : "";
    c.content = content_path ? content_path : "";
    c.content_out_size = content_out_size;
    c.embedded = g_embedded;
    c.config_existed = desc && desc->config_path && startup_rig::exists(desc->config_path);
    if (c.config_existed) c.config_text = startup_rig::read_text(desc->config_path);
    g_calls.push_back(c);
    if (settings && g_script.edit) g_script.edit(settings);
    if (content_out && content_out_size > 0) {
        if (g_script.fill_content_out) {
            std::memset(content_out, 'x', static_cast<size_t>(content_out_size));
        } else if (!g_script.content_out.empty()) {
            std::snprintf(content_out, static_cast<size_t>(content_out_size), "%s", g_script.content_out.c_str());
        }
    }
    return g_script.result;
}

void fake_launcher_set_embedded(void*, int embedded) { fake_launcher::g_embedded = embedded; }

// Every run of the window in these tests meets the scripted launcher, and the
// pieces of start-up they call on their own the game layer's module.
const LauncherEntryOps kFakeLauncher = {nullptr, fake_launcher_run, fake_launcher_set_embedded};
const bool kFakeLauncherInstalled = (launcher_entry_install(&kFakeLauncher), true);
const bool kGameModuleInstalled = (game_module_install(game_module_interface()), true);

}  // namespace
