// libFuzzer target for the launcher's debug script (TVQ_SCRIPT): any text is
// split into at most 64 commands, and every command runs, first the window's
// ones before a model exists and then all of them on a launcher model. What
// reaches the window stays in the ranges the commands promise.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "launcher/core/console_profiles.h"
#include "launcher/core/debug_script.h"
#include "launcher/core/launcher_model.h"

namespace {

void resize(void*, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) std::abort();
}
void click(void*, float, float) {}
bool key(void*, const char* name) {
    if (!name) std::abort();
    return name[0] == 'a';
}
void text(void*, const char* typed) {
    if (!typed || std::strlen(typed) > DBG_SCRIPT_EVENT_TEXT) std::abort();
}
void shot(void*, const char* path) {
    if (!path) std::abort();
}
void pad_button(void*, int32_t button) {
    if (button < 0 || button > 31) std::abort();
}
void pad_axis(void*, int32_t axis, int32_t value) {
    if (axis < 0 || axis > 5 || value < -32768 || value > 32767) std::abort();
}

const DbgScriptHost kHost = {nullptr, resize, click, key, text, shot, pad_button, pad_axis};

void check_state() {
    const DebugScript& s = dbg_script_state();
    if (s.count < 0 || s.count > DBG_SCRIPT_COMMANDS || s.next < 0 || s.next > s.count || s.wait < 0) std::abort();
    if (std::memchr(s.text, '\0', sizeof s.text) == nullptr || std::memchr(s.typed, '\0', sizeof s.typed) == nullptr)
        std::abort();
    for (int i = 0; i < s.count; ++i)
        if (s.commands[i] < s.text || s.commands[i] >= s.text + sizeof s.text || !s.commands[i][0]) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No content import is started from here.
    dbg_script_arm_import = nullptr;
    const std::string script(reinterpret_cast<const char*>(data), size);
    dbg_script_load(script.c_str());
    check_state();
    // The first frames run before the launcher's model exists.
    for (int frame = 0; frame < 8 && dbg_script_active(); ++frame) {
        if (dbg_script_tick_early_with(&kHost)) break;
        check_state();
    }
    std::unique_ptr<LauncherModel> m(new LauncherModel{});
    m->profile = launcher_profile_by_id("nes");
    for (int step = 0; step < 2 * DBG_SCRIPT_COMMANDS + 8; ++step) {
        if (dbg_script_run_step(&kHost, m.get())) break;
        check_state();
    }
    dbg_script_load(nullptr);
    return 0;
}
