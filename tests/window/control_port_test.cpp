// The control port's server and protocol on a real loopback socket, polled
// between sends and reads: request names and ids, unanswered blank lines, long
// lines cut and handled, one client at a time and the next served once it
// leaves, the full command table, help order, the loopback-only listener, HTTP
// clients dropped unanswered, every reply reaching a client that reads late,
// a client that ends its side still answered; the JSON readers and quoting;
// the port choice.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/control_client.h"
#include "tests/window/control_port_rig.h"
#include "window/tcp/tcp_server.h"

using nlohmann::json;
using port_rig::Client;
using port_rig::Server;

namespace {

void reply_pong(void*, i32 id, const char*) { tcp_reply_ok(id, "\"pong\":true"); }
void reply_quit(void*, i32 id, const char*) { tcp_reply_ok(id, "\"quit\":true"); }
void reply_length(void*, i32 id, const char* line) {
    char fields[64];
    std::snprintf(fields, sizeof fields, "\"length\":%zu", std::strlen(line));
    tcp_reply_ok(id, fields);
}
void reply_big(void*, i32 id, const char*) {
    static const std::string hex = "\"hex\":\"" + std::string(8192, 'A') + "\"";
    tcp_reply_ok(id, hex.c_str());
}

// ping, quit and echo (the line's length) served.
bool serve_basics(Server& s) {
    tcp_register("ping", "liveness", reply_pong);
    tcp_register("quit", nullptr, reply_quit);
    tcp_register("echo", "the line's length", reply_length);
    return s.listen();
}

}  // namespace

TEST(ControlPort, RequestNamesAndIds) {
    Server s;
    static const std::string long_name(TCP_NAME_SIZE - 1, 'n');
    tcp_register(long_name.c_str(), "a name of the longest kind", reply_quit);
    ASSERT_TRUE(serve_basics(s));
    Client c(s.port());
    ASSERT_TRUE(c.ok());
    struct Case {
        std::string line;
        int id;
        const char* served;  // "pong", "quit" or null for the unknown-command error
    };
    const Case cases[] = {
        {R"({"cmd":"ping","id":7})", 7, "pong"},
        {"ping", 0, "pong"},
        {R"({ "cmd" :	"ping" , "id" :	9 })", 9, "pong"},
        {R"({"id":5,"cmd":"nosuch"})", 5, nullptr},
        {"PING", 0, nullptr},                                  // names are case-sensitive
        {R"({"cmd":"p\ing","id":3})", 3, "pong"},              // a backslash gives the character after it
        {R"({"cmd":"ping","cmd":"quit","id":6})", 6, "pong"},  // the first match
        // The line is not parsed: the first quoted key followed by a colon
        // counts, inside another value too; an escaped quote closes no key.
        {R"({"inner":{"cmd":"quit"},"cmd":"ping","id":4})", 4, "quit"},
        {R"({"note":"say "cmd":"quit" twice","cmd":"ping"})", 0, "quit"},
        {R"({"note":"\"cmd\":\"quit\"","cmd":"ping","id":2})", 2, "pong"},
        {R"({"x":"cmd","idx":5,"cmd":"ping","id":1})", 1, "pong"},
        {R"({"cmd":"ping","id":3)", 3, "pong"},  // no closing brace
        // Without a text cmd the whole line, cut to 63 characters, is the name.
        {R"({"cmd":5,"id":8})", 8, nullptr},
        {long_name + "and more", 0, "quit"},
        {R"({"cmd":")" + long_name + R"(more","id":12})", 12, "quit"},
    };
    for (const Case& k : cases) {
        const json r = c.ask(k.line);
        ASSERT_TRUE(r.is_object()) << k.line;
        EXPECT_EQ(r["id"], k.id) << k.line;
        EXPECT_EQ(r["ok"], k.served != nullptr) << k.line;
        if (k.served) {
            EXPECT_TRUE(r.contains(k.served)) << k.line << " " << r.dump();
        } else
            EXPECT_EQ(r["err"], "unknown command (try help)") << k.line;
    }
    // The id: one leading quote skipped, a number in decimal, 0x hexadecimal
    // or 0 octal as far as its digits go, its low 32 bits; 0 without a digit.
    struct Id {
        const char* id;
        long long served_as;
    };
    // clang-format off
    const Id ids[] = {
        {"\"12\"", 12},       {"0x10", 16},          {"010", 8},           {"\"010\"", 8},
        {"\"x\"", 0},         {"x", 0},              {"-1", -1},           {"4294967297", 1},
        {"\"4294967297\"", 1}, {"2147483648", -2147483648LL}, {"-2147483649", 2147483647},
        {"0x100000007", 7},   {"2.5", 2},            {"12abc", 12},        {"\" 12\"", 12},
        {"09", 0},            {"0b101", 0},          {"null", 0},          {"99999999999999999999", -1},
    };
    // clang-format on
    for (const Id& k : ids) {
        const std::string line = std::string(R"({"cmd":"ping","id":)") + k.id + "}";
        const json r = c.ask(line);
        EXPECT_EQ(r["id"], k.served_as) << line;
        EXPECT_EQ(r["pong"], true) << line;
    }
}

TEST(ControlPort, BlankLinesAreNotAnswered) {
    Server s;
    ASSERT_TRUE(serve_basics(s));
    Client c(s.port());
    ASSERT_TRUE(c.send("   \r\n"));
    EXPECT_TRUE(c.unanswered_for_polls(10)) << "a line of blanks and a carriage return was answered";
    ASSERT_TRUE(c.send("\r\n\n  \r\r\n \r \n"));
    const json r = c.ask(R"({"cmd":"ping","id":1})");
    EXPECT_EQ(r["id"], 1) << "a blank line was answered";
}

// One client at a time: a second connection is not served while the first
// is connected, however many polls go by; once the first leaves (with half a
// line, which is not joined to the next client's), the second is answered.
TEST(ControlPort, OneClientAtATime) {
    Server s;
    ASSERT_TRUE(serve_basics(s));
    Client first(s.port());
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.ask(R"({"cmd":"ping","id":1})")["id"], 1);
    Client second(s.port());
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE(second.send("{\"cmd\":\"ping\",\"id\":2}\n"));
    for (int round = 0; round < 5; ++round) {
        EXPECT_TRUE(second.unanswered_for_polls(20)) << "served while the first client is connected";
        EXPECT_EQ(first.ask(R"({"cmd":"ping","id":3})")["id"], 3) << "the first client is still served";
    }
    ASSERT_TRUE(first.send("{\"cmd\":\"qu"));
    EXPECT_TRUE(first.unanswered_for_polls(5));
    first.close_now();
    const json r = port_rig::parse_reply(second.reply(), "the second client's ping");
    EXPECT_EQ(r["id"], 2);
    EXPECT_EQ(r["pong"], true);
    EXPECT_EQ(second.ask(R"({"cmd":"ping","id":4})")["id"], 4);
}

TEST(ControlPort, FullTableAndHelpOrder) {
    Server s;
    static char names[TCP_MAX_COMMANDS][8];
    for (int i = 0; i < TCP_MAX_COMMANDS; ++i) {
        std::snprintf(names[i], sizeof names[i], "c%03d", i);
        tcp_register(names[i], i == 1 ? "say \"hi\"\n" : nullptr, reply_pong);
    }
    testing::internal::CaptureStderr();
    tcp_register("late", "one too many", reply_pong);
    ASSERT_TRUE(s.listen());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[cyc tcp] command table full: late is not served\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[cyc tcp] command table full: help is not served\n"), std::string::npos) << err;
    Client c(s.port());
    EXPECT_EQ(c.ask("late")["err"], "unknown command (try help)");
    EXPECT_EQ(c.ask("c127")["pong"], true);
}

TEST(ControlPort, HelpListsTheTableInOrderWithHelpLast) {
    Server s;
    tcp_register("zeta", "last letter", reply_pong);
    tcp_register("alpha", "say \"hi\"\\\n", reply_pong);
    tcp_register("zeta", "a second row of a name is never served", reply_quit);
    tcp_register("mid", nullptr, reply_pong);
    ASSERT_TRUE(s.listen());
    Client c(s.port());
    const json r = c.ask("help");
    ASSERT_TRUE(r["commands"].is_array()) << r.dump();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"zeta", "last letter"},
        {"alpha", "say \"hi\"\\\n"},
        {"zeta", "a second row of a name is never served"},
        {"mid", ""},
        {"help", "list the commands"}};
    ASSERT_EQ(r["commands"].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r["commands"][i]["name"], expected[i].first) << i;
        EXPECT_EQ(r["commands"][i]["summary"], expected[i].second) << i;
    }
    EXPECT_EQ(c.ask("zeta")["pong"], true);
}

TEST(ControlPort, ListensOnLoopbackOnly) {
    Server s;
    ASSERT_TRUE(serve_basics(s));
    EXPECT_EQ(tcp_port(), s.port());
    // The kernel's own table of listening sockets: 127.0.0.1 and no other address.
    std::ifstream tcp("/proc/net/tcp");
    ASSERT_TRUE(tcp.good());
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, ":%04X", s.port());
    std::string line, found;
    while (std::getline(tcp, line)) {
        std::istringstream words(line);
        std::string slot, local, remote, state;
        words >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == wanted) found += local + " ";
    }
    EXPECT_EQ(found, std::string("0100007F") + wanted + " ");
    tcp_close();
    EXPECT_EQ(tcp_port(), 0);
}

TEST(ControlPort, HttpClientsAreDroppedUnanswered) {
    Server s;
    ASSERT_TRUE(serve_basics(s));
    const char* const firsts[] = {"GET / HTTP/1.1", "POST /x HTTP/1.1", "OPTIONS * HTTP/1.1", "PUT /y HTTP/1.0",
                                  "Host: 127.0.0.1"};
    for (const char* first : firsts) {
        Client c(s.port());
        ASSERT_TRUE(c.send(std::string(first) + "\r\n{\"cmd\":\"ping\",\"id\":1}\n"));
        testing::internal::CaptureStderr();
        size_t received = 0;
        const bool closed = c.closed_by_server(&received);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(closed) << first;
        EXPECT_EQ(received, 0u) << first;
        EXPECT_NE(err.find("[cyc tcp] a client spoke HTTP"), std::string::npos) << first;
    }
    Client after(s.port());
    EXPECT_EQ(after.ask(R"({"cmd":"ping","id":3})")["id"], 3);
}

// A line holds 8,191 characters; the rest up to its newline is dropped and
// the line is handled as cut.
TEST(ControlPort, LongLinesAreCutAndHandled) {
    Server s;
    ASSERT_TRUE(serve_basics(s));
    Client c(s.port());
    const std::string head = R"({"cmd":"echo","id":5,"pad":")", tail = R"("})";
    auto line_of = [&](size_t length) { return head + std::string(length - head.size() - tail.size(), 'x') + tail; };
    struct Case {
        std::string line;
        int length;  // what the command was handed
    };
    // clang-format off
    const Case cases[] = {
        {line_of(8191), 8191},
        {line_of(8190) + "\r", 8190},
        {line_of(8192), 8191},
        {line_of(10000), 8191},
        {line_of(8189) + "  \r\r  ", 8189},  // the cut line ends in blanks, which go too
    };
    // clang-format on
    for (const Case& k : cases) {
        const json r = c.ask(k.line);
        EXPECT_EQ(r["id"], 5) << k.line.size();
        EXPECT_EQ(r["length"], k.length) << k.line.size();
        // What follows the long line's newline is a request of its own.
        EXPECT_EQ(c.ask(R"({"cmd":"ping","id":4})")["id"], 4) << k.line.size();
    }
    // Cut before the closing quote, the name is still read.
    const std::string unclosed = R"({"id":6,"cmd":")" + std::string(10000, 'p');
    const json r = c.ask(unclosed);
    EXPECT_EQ(r["id"], 6);
    EXPECT_EQ(r["err"], "unknown command (try help)");
}

// A client that sends 1,000 requests at once and reads only later gets every
// reply, in order: the server waits on a full socket rather than letting go.
// The client reads on a thread of its own while the poll waits to send.
TEST(ControlPort, EveryReplyReachesAClientThatReadsLate) {
    Server s;
    tcp_register("big", "8 KB of reply", reply_big);
    ASSERT_TRUE(s.listen());
    Client c(s.port(), 4096);
    ASSERT_TRUE(c.ok());
    ASSERT_EQ(c.ask(R"({"cmd":"big","id":0})")["id"], 0);
    constexpr int kRequests = 1000;
    std::string burst;
    for (int i = 1; i <= kRequests; ++i) burst += "{\"cmd\":\"big\",\"id\":" + std::to_string(i) + "}\n";
    ASSERT_TRUE(c.send(burst));
    std::vector<int> ids;
    std::thread reader([&] {
        // Late: the server has filled the socket by then and waits on it.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::string pending, line;
        while (ids.size() < static_cast<size_t>(kRequests) &&
               kt::read_line_from(c.fd(), &pending, &line, port_rig::kReplyWaitMs)) {
            const json r = json::parse(line, nullptr, false);
            ids.push_back(r.is_object() && r["id"].is_number() ? r["id"].get<int>() : -1);
        }
        // Ends a poll that would wait on this client for ever.
        if (ids.size() < static_cast<size_t>(kRequests)) shutdown(c.fd(), SHUT_RDWR);
    });
    tcp_poll();  // all 1,000 in one poll, each reply sent whole
    reader.join();
    ASSERT_EQ(ids.size(), static_cast<size_t>(kRequests));
    for (int i = 0; i < kRequests; ++i) EXPECT_EQ(ids[i], i + 1) << i;
    EXPECT_EQ(c.ask(R"({"cmd":"big","id":1001})")["id"], 1001) << "the client was let go";
}

// A client that sends its request and then ends its side of the connection
// gets its reply: before the server took the connection, or after.
TEST(ControlPort, AClientThatHalfClosesGetsItsReply) {
    Server s;
    ASSERT_TRUE(serve_basics(s));
    for (const bool taken_first : {false, true}) {
        Client c(s.port());
        ASSERT_TRUE(c.ok());
        if (taken_first) {
            ASSERT_EQ(c.ask(R"({"cmd":"ping","id":1})")["id"], 1);
        }
        ASSERT_TRUE(c.send("{\"cmd\":\"ping\",\"id\":2}\n"));
        ASSERT_EQ(shutdown(c.fd(), SHUT_WR), 0);
        const json r = port_rig::parse_reply(c.reply(), taken_first ? "a taken client's ping" : "a new client's ping");
        EXPECT_EQ(r["id"], 2);
        EXPECT_EQ(r["pong"], true);
        EXPECT_TRUE(c.closed_by_server()) << "the server kept a client that ended its side";
    }
}

TEST(ControlPort, ReplyTextsAreQuoted) {
    Server s;
    static void (*const error_reply)(void*, i32, const char*) = [](void*, i32 id, const char*) {
        tcp_reply_error(id, "a \"quoted\" \\ path\nwith\x01\x1f\x7f control bytes, \xc3\xa9 and a stray \xff byte");
    };
    tcp_register("fail", nullptr, error_reply);
    ASSERT_TRUE(s.listen());
    Client c(s.port());
    ASSERT_TRUE(c.send("{\"cmd\":\"fail\",\"id\":2}\n"));
    // Bytes from 0x7F up go as they are.
    EXPECT_EQ(c.reply(),
              "{\"id\":2,\"ok\":false,\"err\":\"a \\\"quoted\\\" \\\\ path\\nwith\\u0001\\u001f\x7f control "
              "bytes, \xc3\xa9 and a stray \xff byte\"}");
}

TEST(ControlPort, StringReader) {
    struct Case {
        const char* line;
        size_t size;
        bool ok;
        const char* text;  // "untouched" when nothing was written
    };
    const Case cases[] = {
        {R"({"s":"a\"b\\c\/d\ne\tf"})", 64, true, "a\"b\\c/d\netf"},
        {R"({"s":"\u00e9"})", 64, true, "u00e9"},
        {"{\"s\":\"\xc3\xa9 raw\"}", 64, true, "\xc3\xa9 raw"},
        {"{\"s\" \t: \t\"spaced\"}", 64, true, "spaced"},
        {R"({"ss":"a","s":"b"})", 64, true, "b"},
        {R"({"s":"abc"})", 4, true, "abc"},
        {R"({"s":"abcd"})", 4, true, "abc"},  // cut, still read
        {R"({"s":"a\nb"})", 3, true, "a\n"},
        {R"({"s":"abc"})", 1, true, ""},
        {R"({"s":"unclosed)", 64, true, "unclosed"},
        {R"({"s":"ends\)", 64, true, "ends\\"},  // a backslash at the very end stays
        {R"({"s":""})", 64, true, ""},
        // The first quoted key followed by a colon, wherever it stands.
        {R"({"t":"say "s":"inner" twice","s":"outer"})", 64, true, "inner"},
        {R"({"o":{"s":"nested"},"s":"outer"})", 64, true, "nested"},
        {R"({"t":"\"s\":\"x\"","s":"outer"})", 64, true, "outer"},
        {R"({"s":5})", 64, false, "untouched"},
        {R"({"s": true})", 64, false, "untouched"},
        {R"({"t":"s"})", 64, false, "untouched"},
        {R"({"s" "x"})", 64, false, "untouched"},
        {R"({"s":"a"})", 0, false, "untouched"},
    };
    for (const Case& k : cases) {
        char out[64] = "untouched";
        EXPECT_EQ(tcp_json_string(k.line, "s", out, k.size), k.ok) << k.line;
        EXPECT_STREQ(out, k.text) << k.line;
    }
    EXPECT_EQ(tcp_json_find("ping", "cmd"), nullptr);
    EXPECT_STREQ(tcp_json_find(R"({"a" :  7})", "a"), "7}");
}

TEST(ControlPort, NumberAndFlagReaders) {
    struct IntCase {
        const char* value;
        bool ok;
        i64 number;
    };
    // clang-format off
    const IntCase ints[] = {
        {"12", true, 12},          {"\"12\"", true, 12},        {"0x10", true, 16},        {"\"0X1f\"", true, 31},
        {"010", true, 8},          {"\"010\"", true, 8},        {"09", true, 0},           {"-5", true, -5},
        {"-0x10", true, -16},      {"+7", true, 7},             {"1.5", true, 1},          {"1e3", true, 1},
        {"12abc", true, 12},       {"\" 12\"", true, 12},       {"0x", true, 0},           {"0b101", true, 0},
        {"4294967297", true, 4294967297LL},
        {"9223372036854775807", true, INT64_MAX},  {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", true, INT64_MAX},  {"-9223372036854775809", true, INT64_MIN},
        {"\"x\"", false, 0},       {"x", false, 0},             {"\"\"", false, 0},        {"\"\"12\"", false, 0},
        {"-", false, 0},           {"true", false, 0},          {"null", false, 0},
    };
    // clang-format on
    for (const IntCase& k : ints) {
        const std::string line = std::string("{\"n\":") + k.value + "}";
        i64 out = -77;
        EXPECT_EQ(tcp_json_int(line.c_str(), "n", &out), k.ok) << line;
        EXPECT_EQ(out, k.ok ? k.number : -77) << line;
    }
    i64 n = 0;
    EXPECT_FALSE(tcp_json_int(R"({"m":1})", "n", &n));
    struct BoolCase {
        const char* value;
        bool ok;
        u8 flag;
    };
    // clang-format off
    const BoolCase flags[] = {
        {"true", true, 1},   {"false", true, 0},  {"1", true, 1},      {"0", true, 0},     {"10", true, 1},
        {"0.5", true, 0},    {"truex", true, 1},  {"falsey", true, 0}, {"\"true\"", false, 0},
        {"TRUE", false, 0},  {"yes", false, 0},   {"null", false, 0},  {"", false, 0},
    };
    // clang-format on
    for (const BoolCase& k : flags) {
        const std::string line = std::string("{\"b\":") + k.value + "}";
        u8 out = 9;
        EXPECT_EQ(tcp_json_bool(line.c_str(), "b", &out), k.ok) << line;
        EXPECT_EQ(out, k.ok ? k.flag : 9) << line;
    }
}

TEST(ControlPort, QuotingIntoAFixedBuffer) {
    struct Case {
        const char* text;
        size_t size;
        const char* quoted;
    };
    const Case cases[] = {
        {"a\"b\\c", 64, R"("a\"b\\c")"},
        {"line\nnext", 64, R"("line\nnext")"},
        {"\x01\x1f\t\r", 64, R"("\u0001\u001f\u0009\u000d")"},
        {nullptr, 64, R"("")"},
        {"\xc3\xa9\xff\x7f", 64, "\"\xc3\xa9\xff\x7f\""},  // the rest as it is
        // Input stops once fewer than 8 bytes of room would remain.
        {"abcdefghij", 12, R"("abcd")"},
        {"abcdefghij", 9, R"("a")"},
        {"abcdefghij", 8, R"("")"},
        {"\x01xyz", 9, R"("\u0001")"},
        {"abc", 3, R"("")"},
        {"abc", 2, ""},
        {"abc", 1, ""},
    };
    for (const Case& k : cases) {
        char out[64];
        tcp_json_quote(k.text, out, k.size);
        EXPECT_STREQ(out, k.quoted) << (k.text ? k.text : "(null)") << " size " << k.size;
        tcp_json_quote_n(k.text, out, k.size);
        EXPECT_STREQ(out, k.quoted) << (k.text ? k.text : "(null)") << " size " << k.size;
    }
    char untouched[2] = {'x', 0};
    tcp_json_quote("abc", untouched, 0);
    tcp_json_quote_n("abc", untouched, 0);
    EXPECT_STREQ(untouched, "x");
}

TEST(ControlPort, PortChoice) {
    struct Case {
        i64 option;  // --tcp; 0 when not given
        const char* env;
        bool debug_ini;
        int port;
        bool warned;
    };
    const Case cases[] = {
        {5000, "6000", true, 5000, false},
        {0, "6000", true, 6000, false},
        {0, "", true, 4370, false},
        {0, nullptr, true, 4370, false},
        {0, nullptr, false, 0, false},
        {0, "0", true, 4370, false},
        {0, "abc", true, 4370, false},  // no number counts as 0, and nothing is said
        {0, "12ab", false, 12, false},
        {0, " 80", false, 80, false},
        {0, "-5", true, 0, false},  // below 1: no port, whatever else says
        {-1, "6000", true, 0, false},
        {0, "65535", false, 65535, false},
        // Past the last port: no port from that source, said on stderr.
        {0, "65536", true, 4370, true},
        {0, "65536", false, 0, true},
        {0, "99999999999999999999", false, 0, true},
        {70000, "6000", false, 6000, true},
    };
    for (const Case& k : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(tcp_choose_port(k.option, k.env, k.debug_ini), k.port)
            << k.option << " " << (k.env ? k.env : "(none)");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("is not a port (1-65535); it is ignored") != std::string::npos, k.warned)
            << k.option << " " << (k.env ? k.env : "(none)") << err;
    }
}
