// Who may drive the game: the owner of the peer's socket, asked of the kernel
// for that one socket (an IPv4 one, an IPv6 one at a mapped address, one whose
// program has closed it, another user's); the server closing unanswered a
// connection whose owner cannot be told or is another user, taking one
// connection from the backlog per poll, and saying a flood of refusals in a
// few lines.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/other_user.h"
#include "tests/window/control_port_rig.h"
#include "tests/window/other_clients.h"
#include "window/tcp/tcp_server.h"

using nlohmann::json;
using port_rig::Client;
using port_rig::count_calls;
using port_rig::Server;

namespace {

// A listener, a client connected to it and the accepted end; -1s when not had.
struct Connection {
    int listener = -1, client = -1, accepted = -1;
    ~Connection() {
        for (int fd : {listener, client, accepted})
            if (fd >= 0) close(fd);
    }
    int port() const {
        sockaddr_in a{};
        socklen_t size = sizeof a;
        return getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size) == 0 ? ntohs(a.sin_port) : 0;
    }
};

bool listen_on_loopback(Connection* c) {
    c->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return c->listener >= 0 && bind(c->listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
           listen(c->listener, 4) == 0;
}

bool connect_pair(Connection* c, bool client_v6) {
    if (!listen_on_loopback(c)) return false;
    const int port = c->port();
    if (client_v6) {
        c->client = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 b{};
        b.sin6_family = AF_INET6;
        b.sin6_port = htons(static_cast<uint16_t>(port));
        if (c->client < 0 || inet_pton(AF_INET6, "::ffff:127.0.0.1", &b.sin6_addr) != 1 ||
            connect(c->client, reinterpret_cast<sockaddr*>(&b), sizeof b) != 0)
            return false;
    } else {
        c->client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (c->client < 0 || connect(c->client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    }
    c->accepted = accept(c->listener, nullptr, nullptr);
    return c->accepted >= 0;
}

}  // namespace

TEST(ControlPortOwner, ThePeersOwnerFromTheKernel) {
    {
        Connection c;
        ASSERT_TRUE(connect_pair(&c, false));
        EXPECT_EQ(tcp_peer_owner(c.accepted), static_cast<long>(geteuid())) << "an IPv4 socket of this user";
        // The peer's program closes its socket: it lingers, owned by nobody.
        close(c.client);
        c.client = -1;
        EXPECT_EQ(tcp_peer_owner(c.accepted), -1) << "a socket its program closed";
        EXPECT_EQ(tcp_peer_owner(c.listener), -1) << "a socket with no peer";
    }
    Connection mapped;
    if (connect_pair(&mapped, true)) {
        EXPECT_EQ(tcp_peer_owner(mapped.accepted), static_cast<long>(geteuid())) << "an IPv6 socket, mapped address";
    } else {
        std::printf("no IPv6 sockets here: the mapped-address case was not run\n");
    }
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    EXPECT_EQ(tcp_peer_owner(pipe_fds[0]), -1) << "no socket at all";
    close(pipe_fds[0]);
    close(pipe_fds[1]);

    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    Connection theirs;
    ASSERT_TRUE(listen_on_loopback(&theirs));
    pid_t child = -1;
    ASSERT_TRUE(other_clients::hold_as_connected(other, theirs.port(), 1, &child));
    theirs.accepted = accept(theirs.listener, nullptr, nullptr);
    ASSERT_GE(theirs.accepted, 0);
    EXPECT_EQ(tcp_peer_owner(theirs.accepted), static_cast<long>(other.uid)) << "another user's socket";
    close(theirs.accepted);
    theirs.accepted = -1;
    EXPECT_EQ(other_clients::child_result(child), 0);
}

// A connection whose owner cannot be told is refused: here the client's
// program sent a request and closed its socket before the server took the
// connection. The request is never run, and the line says why, not counting
// it as another user's client.
TEST(ControlPortOwner, AConnectionWhoseOwnerCannotBeToldIsClosedUnanswered) {
    Server s;
    ASSERT_TRUE(s.listen_counting());
    {
        Client gone(s.port());
        ASSERT_TRUE(gone.ok());
        ASSERT_TRUE(gone.send("{\"cmd\":\"count\",\"id\":1}\n"));
    }
    count_calls = 0;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) tcp_poll();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_calls, 0) << "the request of a client whose user cannot be told was run";
    EXPECT_NE(err.find("[cyc tcp] a client was refused: it closed before the game took its connection, so the user "
                       "it runs as cannot be told (a client keeps its connection open until the reply comes)\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("other users"), std::string::npos) << err;
    Client next(s.port());
    EXPECT_EQ(next.ask(R"({"cmd":"count","id":2})")["id"], 2);
    EXPECT_EQ(count_calls, 1);
}

// Another user's connections wait in the backlog while this user's client is
// served; once it leaves, the server takes one connection a poll and closes
// another user's unanswered.
TEST(ControlPortOwner, AnotherUsersConnectionsAreTakenOneAPollAndClosed) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    Server s;
    ASSERT_TRUE(s.listen_counting());
    auto own = std::make_unique<Client>(s.port());
    ASSERT_TRUE(own->ok());
    ASSERT_EQ(own->ask(R"({"cmd":"count","id":1})")["id"], 1);
    // Two connections, all the backlog of one takes, held open by their program.
    pid_t child = -1;
    ASSERT_TRUE(other_clients::hold_as_connected(other, s.port(), 2, &child));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 20; ++i) tcp_poll();
    EXPECT_EQ(own->ask(R"({"cmd":"count","id":2})")["id"], 2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(other_clients::refusals_said(err), 0u) << "taken while a client is connected\n" << err;
    own.reset();
    // The polls after this user's client left: the first that takes a
    // connection takes one, the other stays in the backlog. The close says any
    // refusal left unsaid, and ends the other connection.
    std::string taken;
    for (int i = 0; i < 100 && taken.empty(); ++i) {
        testing::internal::CaptureStderr();
        tcp_poll();
        taken = testing::internal::GetCapturedStderr();
    }
    const std::string line = "[cyc tcp] a client of user " + std::to_string(other.uid) + " was refused: only user " +
                             std::to_string(geteuid()) + ", who runs the game, may drive it\n";
    EXPECT_EQ(taken, line);
    testing::internal::CaptureStderr();
    tcp_close();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "") << "more than one connection taken in a poll";
    EXPECT_EQ(other_clients::child_result(child), 0) << "a connection of another user was answered or left open";
}

TEST(ControlPortOwner, AFloodOfRefusalsWritesALineASecond) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    Server s;
    ASSERT_TRUE(s.listen_counting());
    constexpr int kFlood = 320;
    testing::internal::CaptureStderr();
    const auto began = std::chrono::steady_clock::now();
    size_t refused = 0;
    for (int done = 0; done < kFlood; done += 2) {
        const pid_t child = other_clients::hold_as(other, s.port(), 2, -1);
        ASSERT_EQ(other_clients::child_result(child, [] { tcp_poll(); }), 0);
        refused += 2;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // This user's client is served after the flood.
    Client own(s.port());
    EXPECT_EQ(own.ask(R"({"cmd":"count","id":3})")["id"], 3);
    tcp_close();  // says what is still unsaid
    const std::string err = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = err.find("[cyc tcp]"); at != std::string::npos; at = err.find("[cyc tcp]", at + 1)) ++lines;
    EXPECT_EQ(other_clients::refusals_said(err), refused) << err;
    // The first in full, then a line for each second begun, and the last count at the close.
    EXPECT_LE(lines, static_cast<size_t>(seconds) + 3) << seconds << " s\n" << err;
    // Far fewer lines than refusals, where the flood came faster than that
    // (how fast is the machine's): a machine slow enough to refuse less than
    // four a second may write a line for each second begun.
    if (seconds + 3 < refused / 4) {
        EXPECT_LT(lines, refused / 4) << seconds << " s\n" << err;
    }
}
