// Helpers for driving the game build over its control port in the window's
// end-to-end tests: requests parsed as JSON, bounded waits for a condition,
// the demo's zero-page variables by name and a few frames let pass.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/control_client.h"

namespace port_e2e {

using nlohmann::json;

// The reply parsed. One that does not come (or is no JSON object) fails the
// test with the request named and ends it (kt::NoReply).
json ask(kt::ControlClient& c, const std::string& line);
// Asks until the reply satisfies the condition (for up to kt::kWaitMs, a
// frame apart); the last reply.
json ask_until(kt::ControlClient& c, const std::string& line, const std::function<bool(const json&)>& done);
// Lets a few frames pass, so that held inputs are let go.
void settle(kt::ControlClient& c, long frames = 6);
// Lets `passes` passes of the frame loop go by, frames or not (the menu may be
// open): one ping a pass. A poll reads until nothing more is waiting, so a
// ping sent the moment the last reply came could still be run in the same
// pass; each is sent a few milliseconds after, when that poll has ended.
void let_passes_go(kt::ControlClient& c, int passes = 6);
// The in-game menu's navigation ("accept", "back", "down") from its page list
// to the row of that key on that page, found on the same menu built in this
// process for a cartridge game without a light gun; empty when there is no
// such row. The VSync row's is the Graphics page's "cyc.vsync".
std::vector<std::string> menu_path_to_row(const char* page_name, const char* key);
std::vector<std::string> menu_path_to_vsync_row();
// A zero-page variable of the demo from its debug symbols; -1 when missing.
int demo_symbol(const std::string& name);
std::string read_byte(int address);
// Waits, counted in the demo's own frames, until its title takes a press: it
// reads its pad once a frame from the first frame its interrupt handler ran,
// so from the second of those on a press held for a single frame starts the
// game. Keys typed before then may fall in frames that read no pad at all.
void wait_until_the_title_listens(kt::ControlClient& c);
// The game's window shown on the X server `display`, drawn by the software
// renderer, whose output reads back on that server.
void on_display(kt::ControlClient& c, const std::string& display);

}  // namespace port_e2e
