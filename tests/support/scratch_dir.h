// A folder of one test's own under the system's temporary folder (or under a
// folder named): private to the user (0700), named for the process that made
// it and at random, and removed with everything in it, however the test left
// its modes, when the test is done with it; a killed run's are removed when
// the next run makes its first (see remove_dead_runs).
#pragma once
#include <string>

namespace kt {

// A folder to make scratch folders in where no folder from it up to the root
// may be changed by its group or by others (the system's temporary folder,
// sticky and open to all, is not one): TMPDIR, a folder of the build tree's or
// HOME, the first of them that is so and this user may add to. "" with the
// reason (what was tried) when none is.
std::string guarded_base(std::string* why);

// A folder to make the scratch folders of the rows other users act in (the
// ordinary player of a run as root, the other user): in a run as root, a
// place of the process's own that every user may pass through to and only
// root may change, a tmpfs mounted in a mount namespace of this process's
// own over a folder of root's under / that no test path goes through (an
// empty one where there is one; or, where no namespace can be had, a folder
// made under one and removed at exit, or by the next run when this one is
// killed), so that nothing on the machine is opened to reach it; else
// guarded_base's. Made once, on first
// use, from the main thread: the mount is seen by that thread, the threads it
// starts afterwards and the processes it forks. "" with the reason when there
// is none, or when `others_enter` (another user than this process acts in
// it) and the only folder found is closed to them: their rows are then not
// played, for the machine's sake, not failed.
std::string players_base(bool others_enter, std::string* why);
// Removes from `folder` the scratch folders and players' places of this user's
// that a process made which no longer runs (a run killed before it could
// remove them): their names hold the maker's id and start, so a process given
// the same id later is not taken for it. Nothing else there is touched, nor
// anything when this process cannot read /proc. Done for every folder the
// tests make them in (the temporary folder, the build tree's, HOME, the
// places under /) when a process makes its first scratch folder or asks for
// the players' place.
void remove_dead_runs(const std::string& folder);
// Whether every user may pass through each folder from the root down to
// `path`; false with the first folder that is closed to them.
bool open_to_pass(const std::string& path, std::string* why);
// Whether `path` is, or lies in, a scratch folder this process made and has
// not yet removed.
bool in_scratch_dir(const std::string& path);

// A folder of the test program's own for its whole run (GoogleTest's
// captured output is kept there), made as a scratch folder is and removed
// when the program exits, or by its guard when it is killed; "" when none
// could be made.
std::string run_folder();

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
