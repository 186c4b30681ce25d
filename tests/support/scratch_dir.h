// A folder of one test's own: private to the user (0700), named at random,
// and removed with everything in it, however the test left its modes, when
// the test is done with it. It lies in the run folder (tests/support/
// run_facts.h) the process holds in the base it was made under, which goes
// when the process exits, or with the guard when it is killed, or at a later
// run's sweep of that base once its lock is free.
#pragma once
#include <cstddef>
#include <string>

namespace kt {

// A folder to make scratch folders in that no one but root and this user may
// change, nor any folder above it (kt::kept_from_others: a sticky folder
// above, as the system's temporary folder is, may be open to all; the base
// itself is written to by no one else): TMPDIR, the build tree's scratch
// folder or HOME, the first of them that is so and this user may add to. ""
// with the reason (what was tried) when none is.
std::string guarded_base(std::string* why);

// A folder to make the scratch folders of the rows other users act in (the
// ordinary player of a run as root, the other user): in a run as root, a
// place of the process's own that every user may pass through to and only
// root may change, a tmpfs mounted in a mount namespace of this process's
// own over a folder of root's under / that no test path goes through (an
// empty one where there is one; or, where no namespace can be had, a run
// folder of the process's (0755) made in one), so that nothing on the machine
// is opened to reach it; else guarded_base's. Made once, on first
// use, from the main thread: the mount is seen by that thread, the threads it
// starts afterwards and the processes it forks. "" with the reason when there
// is none, or when `others_enter` (another user than this process acts in
// it) and the only folder found is closed to them: their rows are then not
// played, for the machine's sake, not failed.
std::string players_base(bool others_enter, std::string* why);
// A base for the scratch folder of a row that hands a program a file it must
// reach by name where a name's length is bounded, as a unix socket's is (its
// address holds 107 bytes): the first of the run's bases, kept from others
// (the default base, the guarded base, the system's temporary folder), in
// which a scratch folder's path leaves `name_bytes` for a name below it. ""
// with the reason (each base tried, and how long a path it gives) when none
// does: the row is then not played.
std::string socket_base(size_t name_bytes, std::string* why);
// Removes from `folder` the run folders of this user's, and their locks,
// whose lock is free (a run killed before it and its guard could remove
// them); a live run's, one whose lock cannot be judged, another user's and
// whatever else is there stay. Done in a base when the process makes its run
// folder there.
void remove_dead_runs(const std::string& folder);
// Whether `path` is, or lies in, a scratch folder this process made and has
// not yet removed.
bool in_scratch_dir(const std::string& path);

// The process's run folder in the base its scratch folders go to by default
// (kt::default_run_base: TEST_TMPDIR, which ctest hands each test program in
// the build tree, else TMPDIR, else the system's temporary folder): made on
// first use, the base swept first; a process forked from its maker makes its
// own inside it. Removed when the process exits, or by its guard when it is
// killed; "" when none could be made (a base refused included), with the
// reason in `why` when given; what was said of the base (a TEST_TMPDIR passed
// over) in `said`.
std::string run_folder(std::string* why = nullptr, std::string* said = nullptr);

class ScratchDir {
public:
    // In run_folder()'s base.
    ScratchDir();
    // Under `under` ("": no folder, and the test failed): in the process's
    // run folder there, or in `under` itself where it lies in one.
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
