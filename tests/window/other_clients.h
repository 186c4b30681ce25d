// Clients of the control port run as another local user (`nobody`, in child
// processes of a test run as root): one that sends a request and tells what
// came of it, a few that connect and hold on, and a flood of connections with
// many idle ones beside it. Also the count of refusals the server said.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

#include "tests/support/other_user.h"

namespace other_clients {

// What came of a child's request.
enum ChildResult { CLOSED_UNANSWERED = 0, ANSWERED = 1, NO_END = 2, NO_CONNECTION = 3, NO_USER = 4 };

// A child as `user` that connects (through an IPv6 socket when asked), sends a
// ping and waits for a reply byte or the end of the connection; it exits with
// a ChildResult.
pid_t request_as(const kt::OtherUser& user, int port, bool v6);
// A child as `user` that opens `count` connections (at most 64), writes a byte
// to `ready` once all are connected, and keeps each until the server ends it;
// it exits with the number that were answered or never ended.
pid_t hold_as(const kt::OtherUser& user, int port, int count, int ready);
// hold_as, waited for (up to kt::kWaitMs) until it says every connection is
// made; false when it did not. *child is the child's id either way (-1 when
// none was started).
bool hold_as_connected(const kt::OtherUser& user, int port, int count, pid_t* child);
// Waits for a child, calling `meanwhile` (a poll of an in-process server, or
// nothing) between looks; its exit code, -1 when it did not end in time (it
// is then killed).
int child_result(pid_t pid, const std::function<void()>& meanwhile = nullptr);

// A flood as another user: `in_flight` non-blocking connects to the port at
// any time, each one made again as soon as the server ends it, beside `idle`
// connections held open to a listener of the child's own (rows in the
// kernel's socket tables). Runs until stop().
class Flood {
public:
    Flood(const kt::OtherUser& user, int port, int in_flight, int idle);
    ~Flood();
    bool started() const { return pid_ > 0; }
    // Whether the idle connections are open and the flood runs (waits for it).
    bool running();
    struct Result {
        long connections = 0;  // ended by the server
        long answered = 0;     // of which any byte came back
        bool ok = false;       // the child reported
    };
    Result stop();

private:
    pid_t pid_ = -1;
    int stop_ = -1;    // closed to stop the child
    int report_ = -1;  // the child's ready byte, then its counts
    bool ready_ = false;
};

// How many refusals of other users' clients the server said in `err`: those
// said in full and those counted in the summary lines.
size_t refusals_said(const std::string& err);

// A child as another user that swaps two names of its own with
// RENAME_EXCHANGE over and over (a regular file and a link, a folder and a
// link), so that whatever the game looks at a name may have changed before it
// opens it. Killed and waited for when destroyed.
class Swapper {
public:
    Swapper(const kt::OtherUser& user, const std::string& a, const std::string& b);
    ~Swapper();
    // Whether the child runs and has swapped the names at least once (waits
    // for that, up to kt::kWaitMs).
    bool swapping();

private:
    pid_t pid_ = -1;
    std::string first_;
};

}  // namespace other_clients
