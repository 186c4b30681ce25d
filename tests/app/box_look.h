// The "Cannot start game" box a game shows on an X server of the test's own,
// found by what the game does: the child it starts for the box, the process
// under that child that shows it, and the windows on the server's window tree.
// Never by a title, a size, a place or the program that draws it, which the
// server's fonts decide: where it has core fonts SDL draws the box itself (in
// a process it forks, partly off the screen), else it starts a dialog program
// (zenity) that draws another.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace box_look {

// A window shown on the server, and the process its client names as its own
// (_NET_WM_PID; 0 when it names none).
struct Window {
    unsigned long id = 0;
    pid_t pid = 0;
};

// "window N of process P, ...", or "none".
std::string said(const std::vector<Window>& windows);

// A client of the test's own on the server at `display`, for as long as it
// lives.
class Screen {
public:
    explicit Screen(const std::string& display);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool connected() const { return display_ != nullptr; }
    // The top-level windows mapped and viewable now: no window manager runs
    // there, and nothing but the run puts a window on it. A window going away
    // while it is looked at is passed over.
    std::vector<Window> shown() const;
    // Looks of 20 ms until no window is shown, minutes of them at most (the
    // server takes a client's windows once it reads the end of its connection,
    // a moment after its process ended); what is still shown then ("none").
    std::string clears() const;
    // Cuts off the client of each window in `windows` (XKillClient): its
    // program meets a lost server and ends, and so does whatever waits on it.
    void cut_off(const std::vector<Window>& windows) const;

private:
    void* display_ = nullptr;  // Xlib's Display, kept out of this header
};

// The box of `game` as it is now.
struct Box {
    pid_t child = 0;              // the child the game started for the box
    pid_t shows = 0;              // the process under that child (SDL's, or its dialog program)
    std::vector<Window> windows;  // what the server shows
    // Up: a window on the screen, and a process under the game's child. The
    // game shows nothing of its own on a refusal.
    bool up() const { return shows != 0 && !windows.empty(); }
    // What was seen, for a row that gives up on it.
    std::string seen() const;
};
Box look(pid_t game, const Screen& screen);

// A row where no window may come up: a process of its own (a thread would
// share its locks with the children the row forks) looks at the server from
// the watch's start until it is destroyed, notes each window shown and cuts
// off its client, so that a run held by a box it should not have shown ends
// within seconds and the row says what came.
class NoWindowWatch {
public:
    explicit NoWindowWatch(const std::string& display);
    ~NoWindowWatch();
    NoWindowWatch(const NoWindowWatch&) = delete;
    NoWindowWatch& operator=(const NoWindowWatch&) = delete;

    // Whether it looks: connected to the server and running.
    bool watching();
    // The windows seen so far ("none"), and why the watch stopped where it
    // did; taken, so that the next call says only what came after.
    std::string take_seen();

private:
    void read_said();

    pid_t looker_ = -1;
    int said_ = -1;  // the looker's lines: "ready", then "id pid" for each window
    int stop_ = -1;  // closed to end it
    bool ready_ = false;
    std::string part_;
    std::vector<Window> seen_;
};

}  // namespace box_look
