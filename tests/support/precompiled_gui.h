// The shared test headers, and SDL's and Dear ImGui's (whose internal header,
// like SDL's, pulls in the processor's intrinsics), compiled once for the
// test programs of the game window and the launcher window.
#pragma once

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "tests/support/precompiled.h"
