// A terminal a test holds, raw, so that what a run writes there comes out as
// it was written: its other side is `path()`, for the run to write to.
#pragma once
#include <string>

namespace kt {

class Terminal {
public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    // False when no terminal could be had (then nothing else is done).
    bool ready() const { return ready_; }
    const std::string& path() const { return path_; }
    // What has come out so far, added to `text`; read as the run goes, so
    // that a full terminal never holds the run up.
    void read_into(std::string* text);
    // What has come out so far, dropped.
    void drain();

private:
    int master_ = -1;
    int side_ = -1;
    std::string path_;
    bool ready_ = false;
};

}  // namespace kt
