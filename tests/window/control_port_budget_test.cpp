// What one poll of the control port spends: requests are run only within its
// time and byte budget and the rest is left for the next poll, work for the
// port done outside a poll and a command's time past the budget are paid by
// the polls that follow, and a line that fills a poll's bytes to the last one
// leaves the next for the next poll.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/window/control_port_rig.h"
#include "window/tcp/tcp_server.h"

using nlohmann::json;
using port_rig::Client;
using port_rig::count_calls;
using port_rig::Server;

namespace {

int slow_calls = 0;

// Takes a millisecond of the poll's time.
void reply_slowly(void*, i32 id, const char*) {
    ++slow_calls;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < until) {}
    tcp_reply_ok(id, nullptr);
}

using Clock = std::chrono::steady_clock;

Clock::time_point deadline() { return Clock::now() + std::chrono::milliseconds(port_rig::kReplyWaitMs); }

// Reads every reply line that has arrived (a few milliseconds' wait); how many.
int drain_lines(Client& c, std::string* pending, std::vector<int>* ids = nullptr) {
    int lines = 0;
    std::string line;
    while (kt::read_line_from(c.fd(), pending, &line, 5)) {
        ++lines;
        if (ids) {
            const json r = json::parse(line, nullptr, false);
            ids->push_back(r.is_object() && r["id"].is_number() ? r["id"].get<int>() : -1);
        }
    }
    return lines;
}

}  // namespace

TEST(ControlPortBudget, APollRunsRequestsForItsTimeAndLeavesTheRest) {
    Server s;
    tcp_register("slow", "a millisecond", reply_slowly);
    ASSERT_TRUE(s.listen());
    Client c(s.port());
    ASSERT_TRUE(c.ok());
    // 100 requests in one write, as a script that asks for 100 screenshots at once.
    std::string burst;
    for (int i = 1; i <= 100; ++i) burst += "{\"cmd\":\"slow\",\"id\":" + std::to_string(i) + "}\n";
    ASSERT_TRUE(c.send(burst));
    // The first poll that runs any of them stops when its time is spent.
    slow_calls = 0;
    const auto until = deadline();
    while (slow_calls == 0 && Clock::now() < until) tcp_poll();
    const int first_poll = slow_calls;
    EXPECT_GE(first_poll, 1);
    EXPECT_LE(first_poll, TCP_POLL_BUDGET_US / 1000 + 1) << "one poll ran past its time";
    // The rest is answered by the polls that follow, in order.
    std::string pending;
    std::vector<int> ids;
    drain_lines(c, &pending, &ids);
    while (ids.size() < 100 && Clock::now() < until) {
        tcp_poll();
        drain_lines(c, &pending, &ids);
    }
    ASSERT_EQ(ids.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ids[i], i + 1);
}

TEST(ControlPortBudget, WorkOutsideThePollIsPaidFromItsBudget) {
    Server s;
    ASSERT_TRUE(s.listen_counting());
    Client c(s.port());
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.ask(R"({"cmd":"count","id":0})")["id"], 0);  // accepted and served
    std::string burst;
    for (int i = 1; i <= 20; ++i) burst += "{\"cmd\":\"count\",\"id\":" + std::to_string(i) + "}\n";
    ASSERT_TRUE(c.send(burst));
    usleep(20000);
    // Three polls' worth spent elsewhere (a screenshot's read-back and write):
    // the next three polls run nothing, those after them what came.
    port_rig::pay_the_budget();
    tcp_charge_poll(3 * TCP_POLL_BUDGET_US);
    EXPECT_FALSE(tcp_poll_budget_left());
    count_calls = 0;
    for (int i = 0; i < 3; ++i) tcp_poll();
    EXPECT_EQ(count_calls, 0) << "a poll ran requests while it paid for work done outside";
    // The debt paid, the polls run what came.
    const auto until = deadline();
    while (count_calls < 20 && Clock::now() < until) tcp_poll();
    EXPECT_EQ(count_calls, 20);
}

// A command that takes longer than a poll's budget completes, and what it took
// beyond the budget is paid by the polls after it, which run nothing: the
// request after it waits at least that many polls.
TEST(ControlPortBudget, ASlowCommandIsPaidByThePollsAfterIt) {
    Server s;
    static void (*const slow_20ms)(void*, i32, const char*) = [](void*, i32 id, const char*) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        while (std::chrono::steady_clock::now() < until) {}
        tcp_reply_ok(id, nullptr);
    };
    tcp_register("slow", "twenty milliseconds", slow_20ms);
    ASSERT_TRUE(s.listen_counting());
    Client c(s.port());
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.ask(R"({"cmd":"count","id":0})")["id"], 0);
    ASSERT_TRUE(c.send("{\"cmd\":\"slow\",\"id\":1}\n{\"cmd\":\"count\",\"id\":2}\n"));
    const json slow = port_rig::parse_reply(c.reply(), "the slow command");
    EXPECT_EQ(slow["id"], 1);
    count_calls = 0;
    int polls = 0;
    const auto until = deadline();
    while (count_calls == 0 && Clock::now() < until) {
        tcp_poll();
        ++polls;
    }
    EXPECT_EQ(count_calls, 1);
    // 20 ms less the slow poll's own 4 ms: four polls' budgets owed.
    EXPECT_GE(polls, (20000 - TCP_POLL_BUDGET_US) / TCP_POLL_BUDGET_US + 1) << "the slow command was not paid for";
    EXPECT_EQ(port_rig::parse_reply(c.reply(), "the request after it")["id"], 2);
}

TEST(ControlPortBudget, APollTakesABoundedNumberOfBytes) {
    Server s;
    ASSERT_TRUE(s.listen_counting());
    Client c(s.port());
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.ask(R"({"cmd":"count","id":0})")["id"], 0);
    // 400 lines of 100 bytes in one write.
    const std::string line = "{\"cmd\":\"count\",\"pad\":\"" + std::string(100 - 25, 'x') + "\"}\n";
    ASSERT_EQ(line.size(), 100u);
    std::string burst;
    for (int i = 0; i < 400; ++i) burst += line;
    ASSERT_TRUE(c.send(burst));
    count_calls = 0;
    const auto until = deadline();
    while (count_calls == 0 && Clock::now() < until) tcp_poll();
    EXPECT_GE(count_calls, 1);
    EXPECT_LE(count_calls, static_cast<int>(TCP_POLL_BYTES / line.size())) << "one poll took more than its bytes";
    std::string pending;
    int answered = drain_lines(c, &pending);
    while (answered < 400 && Clock::now() < until) {
        tcp_poll();
        answered += drain_lines(c, &pending);
    }
    EXPECT_EQ(answered, 400);
}

// A poll's bytes end at TCP_POLL_BYTES even when it has time for more: a line
// that ends exactly there is answered, the line after it waits for the next
// poll. (A poll may end sooner when its time is spent, so it is tried a few
// times: the cap never gives more.)
TEST(ControlPortBudget, APollEndsAtItsByteCap) {
    Server s;
    ASSERT_TRUE(s.listen_counting());
    Client c(s.port());
    ASSERT_TRUE(c.ok());
    ASSERT_EQ(c.ask(R"({"cmd":"count","id":1})")["id"], 1);
    // A long line (cut, then answered) that fills the poll's bytes to the last
    // one, then a request.
    const std::string share = std::string(TCP_POLL_BYTES - 1, 'x') + "\n";
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(c.send(share + "{\"cmd\":\"count\",\"id\":2}\n"));
        const json first = port_rig::parse_reply(c.reply(), "the long line");
        EXPECT_EQ(first["err"], "unknown command (try help)");
        EXPECT_TRUE(c.unanswered_for_polls(0)) << "round " << round << ": a poll read past its bytes";
        EXPECT_EQ(port_rig::parse_reply(c.reply(), "the request after it")["id"], 2);
    }
}
