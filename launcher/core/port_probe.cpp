// Netplay's local port probes and endpoint texts. A probe binds an IPv4 UDP
// socket to 0.0.0.0 and the port, with no socket option, and closes it again;
// the lobby code binds the port it chose itself later.
#include "launcher/core/port_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool valid_port(long port) { return port >= 1 && port <= 65535; }

}  // namespace

bool netplay_udp_port_free(int port) {
    if (!valid_port(port)) return false;
    int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(uint16_t(port));
    bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return bound;
}

int netplay_find_free_port(int start, int tries) {
    if (!valid_port(start)) start = NETPLAY_DEFAULT_PORT;
    if (tries < 1) tries = 32;
    for (long port = start; port < long(start) + tries && port <= 65535; ++port)
        if (netplay_udp_port_free(int(port))) return int(port);
    return -1;
}

int netplay_pick_local_bind(char* buf, size_t size) {
    for (int port = NETPLAY_LOCAL_BIND_FIRST; port <= NETPLAY_LOCAL_BIND_LAST; ++port) {
        if (!netplay_udp_port_free(port)) continue;
        if (!buf || size < 16) return -1;
        int n = std::snprintf(buf, size, "0.0.0.0:%d", port);
        return n > 0 && size_t(n) < size ? 0 : -1;
    }
    return -1;
}

int netplay_endpoint_port(const char* endpoint) {
    if (!endpoint || !*endpoint) return NETPLAY_DEFAULT_PORT;
    const char* colon = std::strrchr(endpoint, ':');
    if (!colon || !colon[1]) return NETPLAY_DEFAULT_PORT;
    char* end = nullptr;
    long port = std::strtol(colon + 1, &end, 10);
    if (end == colon + 1 || !valid_port(port)) return NETPLAY_DEFAULT_PORT;
    return int(port);
}

int netplay_set_endpoint_port(char* endpoint, size_t size, int port) {
    if (!endpoint || size < 4 || !valid_port(port)) return -1;
    char host[64];
    const char* colon = std::strrchr(endpoint, ':');
    size_t host_len = colon ? size_t(colon - endpoint) : std::strlen(endpoint);
    if (host_len > sizeof host - 1) host_len = sizeof host - 1;
    std::memcpy(host, endpoint, host_len);
    host[host_len] = '\0';
    char text[96];
    int n = std::snprintf(text, sizeof text, "%s:%d", host[0] ? host : "0.0.0.0", port);
    // A text that does not fit is not written at all: a cut endpoint names another port.
    if (n < 0 || size_t(n) >= size) return -1;
    std::memcpy(endpoint, text, size_t(n) + 1);
    return 0;
}
