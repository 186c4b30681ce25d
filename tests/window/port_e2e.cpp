// Helpers for the window's end-to-end control-port tests (see port_e2e.h).
#include "tests/window/port_e2e.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "host/game_module.h"
#include "window/overlay/cyc_ui.h"

namespace port_e2e {

std::vector<std::string> menu_path_to_row(const char* page_name, const char* key) {
    WindowHostCallbacks host{};
    host.settings = &runtime_settings;
    host.game = game_module_get();
    host.title = "Kestrova";
    runtime_settings_reset(&runtime_settings);
    RuntimeMenu* menu = cyc_ui_build_menu(&host);
    std::vector<std::string> path;
    if (!menu) return path;
    runtime_menu_open(menu);
    auto go = [&](const char* name, int code) {
        runtime_menu_input(menu, code, 1, 0);
        path.push_back(name);
    };
    char where[128] = "";
    for (int page = 0; page < 16; ++page) {
        go("accept", RUNTIME_MENU_NAV_ACCEPT);
        runtime_menu_breadcrumb(menu, where, sizeof where);
        if (std::strcmp(where, page_name) == 0) break;
        go("back", RUNTIME_MENU_NAV_BACK);
        go("down", RUNTIME_MENU_NAV_DOWN);
    }
    bool found = false;
    for (int row = 0; row < 32 && !found; ++row) {
        char name[64];
        const RuntimeMenuItem* item = runtime_menu_row_item(menu, runtime_menu_selection(menu), name, sizeof name);
        found = item && item->key && std::strcmp(item->key, key) == 0;
        if (!found) go("down", RUNTIME_MENU_NAV_DOWN);
    }
    cyc_ui_destroy_menu();
    if (!found) path.clear();
    return path;
}

std::vector<std::string> menu_path_to_vsync_row() { return menu_path_to_row("Graphics", "cyc.vsync"); }

json ask(kt::ControlClient& c, const std::string& line) {
    const std::string reply = c.request(line);
    json r = json::parse(reply, nullptr, false);
    if (r.is_discarded() || !r.is_object()) {
        const std::string message =
            reply.empty() ? "no reply to " + line + " within " + std::to_string(kt::kWaitMs / 1000) + " s: " + c.why()
                          : "no JSON reply to " + line + ": \"" + reply + "\"";
        ADD_FAILURE() << message;
        throw kt::NoReply(message);
    }
    return r;
}

json ask_until(kt::ControlClient& c, const std::string& line, const std::function<bool(const json&)>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kt::kWaitMs);
    json r;
    do {
        r = ask(c, line);
        if (done(r)) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    } while (std::chrono::steady_clock::now() < until);
    ADD_FAILURE() << "never: " << line << " last " << r.dump();
    return r;
}

void settle(kt::ControlClient& c, long frames) {
    const json first = ask(c, R"({"cmd":"ping"})");
    if (!first["frame"].is_number()) return;
    const long now = first["frame"];
    ask_until(c, R"({"cmd":"ping"})", [&](const json& j) { return j["frame"].get<long>() > now + frames; });
}

void let_passes_go(kt::ControlClient& c, int passes) {
    for (int i = 0; i <= passes; ++i) {
        ask(c, R"({"cmd":"ping"})");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int demo_symbol(const std::string& name) {
    std::string dbg = KESTROVA_DEMO_CART;
    dbg.replace(dbg.size() - 4, 4, ".dbg");
    std::ifstream f(dbg);
    std::string line;
    // A line of the debug file: sym<space>id=...,name="NAME",addrsize=zeropage,...,val=0xHEX,...
    const std::string named = "name=\"" + name + "\",addrsize=zeropage,";
    while (std::getline(f, line)) {
        if (line.rfind("sym", 0) != 0 || line.size() < 4 || !std::isspace(static_cast<unsigned char>(line[3])))
            continue;
        size_t at = line.find(named, 4);
        if (at == std::string::npos) continue;
        size_t val = line.rfind("val=0x");
        if (val == std::string::npos || val < at + named.size() ||
            !std::isxdigit(static_cast<unsigned char>(line[val + 6])))
            continue;
        return std::stoi(line.substr(val + 6), nullptr, 16);
    }
    return -1;
}

std::string read_byte(int address) { return R"({"cmd":"read_ram","len":1,"addr":)" + std::to_string(address) + "}"; }

void wait_until_the_title_listens(kt::ControlClient& c) {
    const int frames = demo_symbol("frame_count");
    ASSERT_GE(frames, 0) << "the demo's frame_count is missing from its symbols";
    // Its memory holds what power-on left until the demo clears it, while it
    // waits out its first two vertical blanks (window frames 0-2); from then on
    // frame_count moves once a frame and wraps at 256, and is read while it is
    // still small.
    ask_until(c, R"({"cmd":"ping"})", [](const json& j) { return j["frame"].get<long>() >= 3; });
    ask_until(c, read_byte(frames),
              [](const json& j) { return std::stoi(j["hex"].get<std::string>(), nullptr, 16) >= 2; });
}

void on_display(kt::ControlClient& c, const std::string& display) {
    c.show_window();
    c.add_env("SDL_VIDEODRIVER", "x11");
    c.add_env("DISPLAY", display);
    c.add_env("SDL_RENDER_DRIVER", "software");
}

}  // namespace port_e2e
