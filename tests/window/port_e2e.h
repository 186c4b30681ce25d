// Helpers for driving the game build over its control port in the window's
// end-to-end tests: requests parsed as JSON, bounded waits for a condition,
// the demo's zero-page variables by name and a few frames let pass.
#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/control_client.h"

namespace port_e2e {

using nlohmann::json;

// The reply parsed; an empty object (and a test failure) when none came.
json ask(kt::ControlClient& c, const std::string& line);
// Asks until the reply satisfies the condition (at most `tries` requests, a
// frame apart); the last reply.
json ask_until(kt::ControlClient& c, const std::string& line, const std::function<bool(const json&)>& done,
               int tries = 300);
// Lets a few frames pass, so that held inputs are let go.
void settle(kt::ControlClient& c, long frames = 6);
// A zero-page variable of the demo from its debug symbols; -1 when missing.
int demo_symbol(const std::string& name);
std::string read_byte(int address);

}  // namespace port_e2e
