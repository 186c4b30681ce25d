// The game window's own control-port commands and the window's side of the
// port: choosing and opening it at start, and the UI screenshot a command asks
// for, completed once the window has drawn its next picture.
#pragma once
#include "core/types.h"

// The 21 window commands, in the order help lists them.
void tcp_register_window_commands();
// Start of the window: picks the port (--tcp, TARVIK_CYC_TCP, debug.ini beside
// the executable), registers the window's, the chat and the game's commands
// and listens, saying so on stdout (or why not on stderr). False when a port
// was chosen and did not open.
bool tcp_window_start();
// Whether the window's start will open a control port, the port chosen as
// there; nothing is said.
bool tcp_window_port_chosen();
// After the window drew a picture (overlay included): writes a pending UI
// screenshot and answers it while the client that asked is still connected.
void tcp_window_drawn();
// Forgets a pending UI screenshot (a fresh run in the same process).
void tcp_window_reset();
