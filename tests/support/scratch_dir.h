// A folder of one test's own under the system's temporary folder (or under a
// folder named): private to the user (0700), named at random, and removed with
// everything in it, however the test left its modes, when the test is done with
// it.
#pragma once
#include <string>

namespace kt {

// A folder to make scratch folders in where no folder from it up to the root
// may be changed by its group or by others (the system's temporary folder,
// sticky and open to all, is not one): TMPDIR, a folder of the build tree's or
// HOME, the first of them that is so and this user may add to. "" with the
// reason (what was tried) when none is.
std::string guarded_base(std::string* why);

class ScratchDir {
public:
    ScratchDir();
    // Under `under` ("": no folder, and the test failed).
    explicit ScratchDir(const std::string& under);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // "" (and the test failed) when no folder could be made.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    void make(const std::string& under);
    std::string path_;
};

}  // namespace kt
