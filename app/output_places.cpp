// Where each output of the run leads, found by the file layer's walk as its
// writer will find it, and compared before anything is written: by what
// stands there (its device and inode, so that every name for one file, pipe
// or FIFO is one place), or, for a file not made yet, by the folder it will
// be made in and its name there.
#include "app/output_places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/text_escape.h"

namespace {

enum class Role {
    Output,    // a one-shot output or one written as the run goes
    Save,      // read at the start and written at the end: never the same as an output
    ExitDump,  // written at exit, after every line of the run: standard error may take it
};

struct Place {
    std::string said;  // as the refusal names it: "--screenshot shot.png"
    Role role = Role::Output;
    bool found = false;  // a name the walk cannot follow is left to the output's own refusal
    bool exists = false;
    dev_t dev = 0;  // what stands at the name, or the folder a new file is made in
    ino_t ino = 0;
    std::string fresh;  // the new file's name in that folder; "" where something stands
    mode_t mode = 0;
    int descriptor = -1;  // the run's own descriptor the name is for (/dev/stdout), -1 none
};

Place locate(std::string said, const char* path, Role role) {
    Place p;
    p.said = std::move(said);
    p.role = role;
    FileTarget t;
    if (!file_target_find(path, &t, nullptr, 0)) return p;
    struct stat folder;
    if (t.exists) {
        p.exists = true;
        p.dev = t.st.st_dev;
        p.ino = t.st.st_ino;
        p.mode = t.st.st_mode;
        p.found = true;
    } else if (fstat(t.folder_fd, &folder) == 0) {
        p.dev = folder.st_dev;
        p.ino = folder.st_ino;
        p.fresh = t.name;
        p.found = true;
    }
    p.descriptor = t.own_descriptor;
    close(t.folder_fd);
    return p;
}

// A terminal or a device such as /dev/null is shared by unrelated writers
// and keeps no bytes a program reads back as a file: two outputs meet there
// only where both name it by one of the run's own descriptors.
bool shared_device(const Place& p) { return p.exists && S_ISCHR(p.mode); }

bool same(const Place& a, const Place& b) {
    if (!a.found || !b.found || a.dev != b.dev || a.ino != b.ino || a.fresh != b.fresh) return false;
    return !shared_device(a) || (a.descriptor >= 0 && b.descriptor >= 0);
}

const char* kind(const Place& p) {
    if (!p.exists) return "a new file";
    if (S_ISREG(p.mode)) return "a file";
    if (S_ISFIFO(p.mode)) return "a pipe or FIFO";
    if (S_ISSOCK(p.mode)) return "a socket";
    if (S_ISCHR(p.mode)) return "a device";
    if (S_ISDIR(p.mode)) return "a folder";
    return "one file";
}

}  // namespace

bool output_places_apart(const RunOptions& o, const char* exit_dump, bool lines_to_stderr) {
    std::vector<Place> places;
    RunOutput named[RUN_OUTPUT_COUNT];
    run_options_outputs(o, named);
    for (const auto& n : named)
        if (n.path && *n.path) places.push_back(locate(std::string(n.option) + " " + n.path, n.path, Role::Output));
    for (size_t i = 0; i < o.save_state_count; ++i) {
        const ScheduledSaveState& s = o.save_states[i];
        if (s.file && *s.file)
            places.push_back(locate("--save-state " + std::to_string(s.frame) + ":" + s.file, s.file, Role::Output));
    }
    if (exit_dump && *exit_dump)
        places.push_back(locate(std::string("TARVIK_CYC_RING_DUMP=") + exit_dump, exit_dump, Role::ExitDump));
    if (!o.no_save) {
        if (o.save_path && *o.save_path)
            places.push_back(locate(std::string("--save-file ") + o.save_path, o.save_path, Role::Save));
        if (o.datach_save_path && *o.datach_save_path)
            places.push_back(
                locate(std::string("--datach-save-file ") + o.datach_save_path, o.datach_save_path, Role::Save));
    }

    bool apart = true;
    for (size_t i = 0; i < places.size(); ++i) {
        for (size_t j = i + 1; j < places.size(); ++j) {
            // The two saves are told apart by their own check, which names them so.
            if (places[i].role == Role::Save && places[j].role == Role::Save) continue;
            if (!same(places[i], places[j])) continue;
            std::fprintf(stderr, "%s and %s lead to one place (%s): each needs a place of its own\n",
                         text_escaped(places[i].said.c_str()).c_str(), text_escaped(places[j].said.c_str()).c_str(),
                         kind(places[i]));
            apart = false;
        }
    }
    // Standard error takes the run's report where an output holds standard
    // output (also when the two are one file). A terminal or a device takes
    // it beside any output, as every program's are; the exit dump comes after
    // the last of its lines.
    struct stat err;
    if (lines_to_stderr && fstat(STDERR_FILENO, &err) == 0 && !S_ISCHR(err.st_mode)) {
        for (const Place& p : places) {
            if (p.role != Role::Output || !p.found || !p.exists || p.dev != err.st_dev || p.ino != err.st_ino) continue;
            std::fprintf(stderr,
                         "%s and standard error lead to one place (%s), where the run's own lines go: each needs a "
                         "place of its own\n",
                         text_escaped(p.said.c_str()).c_str(), kind(p));
            apart = false;
        }
    }
    return apart;
}
