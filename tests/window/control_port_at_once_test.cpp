// Every complete request is handled in the poll that reads it: requests sent
// together are answered together, whatever one of them costs, and a slow
// command leaves nothing owed to the polls after it. Counted in polls.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/window/control_port_rig.h"
#include "window/tcp/tcp_server.h"

using nlohmann::json;
using port_rig::Client;
using port_rig::count_calls;
using port_rig::Server;

namespace {

// Half a second of the frame loop, as a large screenshot written and synced.
void reply_slowly(void*, i32 id, const char*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    tcp_reply_ok(id, "\"slow\":true");
}

// A slow command and the counted one, a client taken and served once.
class ControlPortAtOnce : public testing::Test {
protected:
    void SetUp() override {
        tcp_register("slow", "half a second", reply_slowly);
        ASSERT_TRUE(server_.listen_counting());
        client = std::make_unique<Client>(server_.port());
        ASSERT_TRUE(client->ok());
        ASSERT_EQ(client->ask(R"({"cmd":"count","id":0})")["id"], 0);
    }
    void TearDown() override { client.reset(); }
    Server server_;
    std::unique_ptr<Client> client;
};

}  // namespace

// Three requests in one write, the slow one between two others: one poll runs
// all three, and their replies come in order with no other poll made.
TEST_F(ControlPortAtOnce, RequestsSentTogetherAreAnsweredInOnePoll) {
    ASSERT_TRUE(
        client->send("{\"cmd\":\"count\",\"id\":1}\n{\"cmd\":\"slow\",\"id\":2}\n{\"cmd\":\"count\",\"id\":3}\n"));
    count_calls = 0;
    tcp_poll();
    EXPECT_EQ(count_calls, 2) << "a request waited for a later poll";
    for (int id = 1; id <= 3; ++id)
        EXPECT_EQ(port_rig::parse_reply(client->reply_within_polls(0), "request " + std::to_string(id))["id"], id);
}

// After a command that took half a second, the next request is answered by
// the next poll: nothing of its time is paid by the polls that follow.
TEST_F(ControlPortAtOnce, ARequestAfterASlowCommandIsAnsweredInTheNextPoll) {
    EXPECT_EQ(client->ask(R"({"cmd":"slow","id":1})")["slow"], true);
    for (int id = 2; id <= 4; ++id) {
        ASSERT_TRUE(client->send("{\"cmd\":\"count\",\"id\":" + std::to_string(id) + "}\n"));
        const json r = port_rig::parse_reply(client->reply_within_polls(1), "the request after the slow one");
        EXPECT_EQ(r["id"], id);
    }
}
