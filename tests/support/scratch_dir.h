// A folder of one test's own under the system's temporary folder: private to
// the user (0700), named at random, and removed with everything in it, however
// the test left its modes, when the test is done with it.
#pragma once
#include <string>

namespace kt {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // "" (and the test failed) when no folder could be made.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace kt
