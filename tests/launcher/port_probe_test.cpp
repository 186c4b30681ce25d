// Netplay's local port probes against ports the test itself holds, and the
// endpoint texts' ports read and rewritten.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/core/port_probe.h"

namespace {

// Holds a UDP port on the wildcard address for the test's duration.
struct HeldPort {
    int fd = -1;
    explicit HeldPort(int port) {
        fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        addr.sin_port = htons(uint16_t(port));
        if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            // Closes at once and resets to -1, so held() reports the failure and the destructor
            // does not close the same number twice.
            close(fd);
            fd = -1;
        }
    }
    ~HeldPort() {
        if (fd >= 0) close(fd);
    }
    bool held() const { return fd >= 0; }
};

}  // namespace

TEST(PortProbe, ProbesRespectTheRangeAndHeldPorts) {
    // None of these may reach bind as a 16-bit port: 65536 would be cut to 0, which asks the
    // system to choose a port, and -5 would become 65531.
    EXPECT_FALSE(netplay_udp_port_free(0));
    EXPECT_FALSE(netplay_udp_port_free(65536));
    EXPECT_FALSE(netplay_udp_port_free(-5));

    // With the top ports taken (by the test, or by anyone), a search from 65530
    // ends at 65535 instead of running on past the last port.
    std::vector<std::unique_ptr<HeldPort>> top;
    // Held through pointers because a HeldPort copied while the vector grows would have its socket
    // closed by the old element's destructor. A bind that fails means someone else has the port,
    // which serves equally well.
    for (int port = 65530; port <= 65535; ++port) top.push_back(std::make_unique<HeldPort>(port));
    for (int port = 65530; port <= 65535; ++port) EXPECT_FALSE(netplay_udp_port_free(port)) << port;
    // 32 ports from 65530 would run to 65561, but just six of them exist.
    EXPECT_EQ(netplay_find_free_port(65530, 32), -1);
    top.clear();
    // Needs at least one of the six ports to be free on the machine once the test lets go.
    int found = netplay_find_free_port(65530, 32);
    EXPECT_GE(found, 65530);
    EXPECT_LE(found, 65535);
}

TEST(PortProbe, LocalBindSkipsAHeldPort) {
    char first[64];
    ASSERT_EQ(netplay_pick_local_bind(first, sizeof first), 0);
    int port = 0;
    ASSERT_EQ(std::sscanf(first, "0.0.0.0:%d", &port), 1);
    EXPECT_GE(port, 7778);
    // The accepted range is 32 ports, 7778 to 7809.
    EXPECT_LE(port, 7809);

    HeldPort hold(port);
    ASSERT_TRUE(hold.held());
    char next[64];
    ASSERT_EQ(netplay_pick_local_bind(next, sizeof next), 0);
    int next_port = 0;
    ASSERT_EQ(std::sscanf(next, "0.0.0.0:%d", &next_port), 1);
    // The search goes upwards, so with the first choice held the next one must lie above it.
    EXPECT_GT(next_port, port);
    EXPECT_LE(next_port, 7809);

    char small[15];
    std::memcpy(small, "untouched", 10);
    EXPECT_EQ(netplay_pick_local_bind(small, sizeof small), -1);
    EXPECT_STREQ(small, "untouched");
    EXPECT_EQ(netplay_pick_local_bind(nullptr, 64), -1);
}

TEST(PortProbe, EndpointPorts) {
    struct Read {
        const char* text;
        int port;
    };
    // clang-format off
    const Read reads[] = {
        {nullptr, 7777},        {"", 7777},          {"host", 7777},      {"host:", 7777},
        {"host:80000", 7777},   {"host:0", 7777},    {"host:abc", 7777},  {"host:7780", 7780},
        {":9000", 9000},        {"[::1]:4000", 4000}, {"a:b:65535", 65535},
    };
    // clang-format on
    for (const Read& r : reads) EXPECT_EQ(netplay_endpoint_port(r.text), r.port) << (r.text ? r.text : "(null)");

    struct Write {
        const char* before;
        size_t size;
        int port;
        int result;
        const char* after;
    };
    // An empty host becomes 0.0.0.0. A bad port or a result that does not fit returns -1 with the
    // text unchanged.
    const Write writes[] = {
        {"", 64, 7780, 0, "0.0.0.0:7780"},         {"lobby.example", 64, 7781, 0, "lobby.example:7781"},
        {"host:1234", 64, 4321, 0, "host:4321"},   {":1234", 64, 80, 0, "0.0.0.0:80"},
        {"[::1]:7777", 64, 7790, 0, "[::1]:7790"}, {"host:1", 64, 80000, -1, "host:1"},
        {"host:1", 64, 0, -1, "host:1"},           {"host:1", 3, 80, -1, "host:1"},
        {"host:1", 9, 12345, -1, "host:1"},  // "host:12345" needs 11 bytes: left as it was
        {"host:1", 11, 12345, 0, "host:12345"},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(std::string(w.before) + " -> " + std::to_string(w.port));
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s", w.before);
        // The size passed may be smaller than the real 64-byte buffer, so the text can still be
        // read in full after a refusal.
        EXPECT_EQ(netplay_set_endpoint_port(buf, w.size, w.port), w.result);
        EXPECT_STREQ(buf, w.after);
    }
    EXPECT_EQ(netplay_set_endpoint_port(nullptr, 64, 80), -1);
    // A host longer than 63 characters is cut to 63.
    std::string text = std::string(70, 'h') + ":1";
    char big[128];
    std::snprintf(big, sizeof big, "%s", text.c_str());
    EXPECT_EQ(netplay_set_endpoint_port(big, sizeof big, 99), 0);
    EXPECT_EQ(std::string(big), std::string(63, 'h') + ":99");
}
