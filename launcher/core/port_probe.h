// Local UDP port probes for netplay (bind a wildcard IPv4 socket, close it at
// once) and the port of an endpoint text "host:port". A probe only shows that
// the port was free at that moment. Any thread.
#pragma once
#include <cstddef>

constexpr int NETPLAY_DEFAULT_PORT = 7777;
constexpr int NETPLAY_LOCAL_BIND_FIRST = 7778;
constexpr int NETPLAY_LOCAL_BIND_LAST = 7809;

bool netplay_udp_port_free(int port);
// The first free port from `start` upwards within `tries` probes, never past
// 65535; -1 when none.
int netplay_find_free_port(int start, int tries);
// 0 after writing "0.0.0.0:<port>" with the first free port of 7778..7809;
// -1 when none is free or the text does not fit.
int netplay_pick_local_bind(char* buf, size_t size);
// The port after the last ':', or 7777.
int netplay_endpoint_port(const char* endpoint);
// Rewrites the endpoint as "<host>:<port>" in place; 0, or -1 with the buffer
// left unchanged.
int netplay_set_endpoint_port(char* endpoint, size_t size, int port);
