// A driver for the game window's control port: starts the game build on a free
// loopback port under SDL's dummy drivers (scratch config.ini, no launcher, no
// replay recording), waits for its listening line, sends request lines and
// reads reply lines with a deadline, and ends the game with quit. A wait on the
// game itself (its start, its end) lasts while it works (kt::ChildWait); a wait
// for a reply is bounded by kWaitMs; a game still running when the driver goes
// is ended by its id.
#pragma once
#include <netinet/in.h>
#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kt {

// How long a test waits for what it expects (a reply, a file, a frame) before
// it fails: minutes, for a two-core machine shared with other work, under the
// sanitizers.
constexpr int kWaitMs = 300000;

// Thrown by a helper once it reported that a reply it needed did not come (or
// was no JSON object): ends the test there.
struct NoReply : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// 127.0.0.1:port as a socket address (port 0: any free port, to bind).
sockaddr_in loopback_address(int port);
// A free TCP port on 127.0.0.1 at the moment of asking; 0 when none.
int free_loopback_port();
// A connected socket to 127.0.0.1:port, -1 when it could not be had in time.
// receive_buffer > 0 asks for that small a receive buffer before connecting.
int loopback_connect(int port, int limit_ms = kWaitMs, int receive_buffer = 0);
// Reads one line (without its newline) from fd, keeping what follows in
// `pending`; false when the connection ended or nothing came in time.
bool read_line_from(int fd, std::string* pending, std::string* line, int limit_ms);

class ControlClient {
public:
    // exe: the game build; folder: its working folder, where its config.ini,
    // stdout and stderr files go.
    ControlClient(std::string exe, std::string folder);
    ~ControlClient();
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    void add_env(const std::string& key, const std::string& value) { env_.emplace_back(key, value); }
    void add_args(const std::vector<std::string>& args) { args_.insert(args_.end(), args.begin(), args.end()); }
    // Starts the window shown (it can then take the keyboard's focus).
    void show_window() { hidden_ = false; }

    // Starts the game with --tcp on a free port (a few tries when another
    // program takes the port first) and connects unless told not to.
    bool start(bool connect_now = true);
    // Starts the game as configured (no --tcp added) and waits for it to listen
    // on `port`; false when it says it cannot, or exits, or stops working first.
    bool start_expecting(int port);
    // Runs the game as configured to its end (give it --exit-after); its exit code.
    int run();
    bool connect(int limit_ms = kWaitMs);
    void disconnect();

    bool send(const std::string& line);  // the line and a newline
    bool send_raw(const std::string& bytes);
    // The next reply line; "" when none came in time.
    std::string read_line(int limit_ms = kWaitMs);
    std::string request(const std::string& line, int limit_ms = kWaitMs);
    // quit, then the exit code (-1 when the game had to be ended).
    int quit();
    int wait_exit();

    int port() const { return port_; }
    int fd() const { return fd_; }
    pid_t pid() const { return pid_; }
    std::string out() const;
    std::string err() const;
    const std::string& why() const { return why_; }

private:
    bool launch(const std::vector<std::string>& extra);
    // 1 listening, 0 cannot listen or exited, -1 given up (it stopped working).
    int wait_listening(int port);
    void end_child();

    std::string exe_, folder_, out_path_, err_path_, why_, pending_;
    std::vector<std::string> args_;
    std::vector<std::pair<std::string, std::string>> env_;
    pid_t pid_ = -1;
    int fd_ = -1;
    int port_ = 0;
    int exit_code_ = -1;
    bool hidden_ = true;
};

}  // namespace kt
