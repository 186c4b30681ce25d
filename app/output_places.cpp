// Where each output of the run leads, found by the file layer's walk as its
// writer will find it, and compared before anything is written: by what
// stands there (its device and inode, so that every name for one file, pipe
// or FIFO is one place), or, for a file not made yet, by the folder it will
// be made in and its name there. A numbered series is every name it will
// make: the names of its folder that fit its pattern, and the names others
// give that do.
#include "app/output_places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/text_escape.h"
#include "host/replay.h"
#include "host/screenshot.h"

namespace {

enum class Role {
    Output,    // a one-shot output or one written as the run goes
    Save,      // read at the start and written at the end: never the same as an output
    ExitDump,  // written at exit, after every line of the run: standard error may take it
    Input,     // read, never written: no output may take its place
    Settings,  // the window's settings file, written whole at each save: the exit dump keeps off it
};

struct Place {
    std::string said;  // as the refusal names it: "--screenshot shot.png"
    std::string path;  // the name as given
    Role role = Role::Output;
    bool battery = false;  // a battery save: two of them are told apart by their own check
    bool content = false;  // the content: a save there has a refusal of its own
    int pair = 0;          // an input and the output that writes it back by design share a number
    int series = 0;        // the series a picture belongs to (1 and up), 0 none
    bool found = false;    // a name the walk cannot follow is left to the output's own refusal
    bool exists = false;
    dev_t dev = 0;  // what stands at the name, or the folder a new file is made in
    ino_t ino = 0;
    std::string fresh;  // the new file's name in that folder; "" where something stands
    mode_t mode = 0;
    int descriptor = -1;     // the run's own descriptor the name is for (/dev/stdout), -1 none
    bool held_open = false;  // a name for what a process holds open (/proc/N/fd/M)
    dev_t folder_dev = 0;    // the folder the name was found in, and the name there
    ino_t folder_ino = 0;
    std::string name;
};

Place locate(std::string said, const char* path, Role role) {
    Place p;
    p.said = std::move(said);
    p.path = path;
    p.role = role;
    FileTarget t;
    if (!file_target_find(path, &t, nullptr, 0)) return p;
    struct stat folder;
    const bool folder_known = fstat(t.folder_fd, &folder) == 0;
    if (t.exists) {
        p.exists = true;
        p.dev = t.st.st_dev;
        p.ino = t.st.st_ino;
        p.mode = t.st.st_mode;
        p.found = true;
    } else if (folder_known) {
        p.dev = folder.st_dev;
        p.ino = folder.st_ino;
        p.fresh = t.name;
        p.found = true;
    }
    if (folder_known) {
        p.folder_dev = folder.st_dev;
        p.folder_ino = folder.st_ino;
        p.name = t.name;
    }
    p.descriptor = t.own_descriptor;
    p.held_open = t.open_file_link;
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
    if (S_ISCHR(p.mode) || S_ISBLK(p.mode)) return "a device";
    if (S_ISDIR(p.mode)) return "a folder";
    return "one file";
}

// A numbered series: its pictures are "<prefix>_<frame>" and the extension,
// made in one folder, for the frames it numbers.
struct Series {
    int id = 0;
    const char* option = nullptr;  // "--screenshot"
    std::string said;              // "--screenshot s.png --shot-every 30"
    const char* base = nullptr;
    std::string folder_text;  // the names' folder as the path gives it ("" the working folder), with its '/'
    std::string prefix, ext;
    i64 every = 0;
    i64 last = -1;           // the last frame it may number; -1: it makes none
    bool any_frame = false;  // the window numbers whatever frame it has reached
    bool found = false;      // the folder, as the walk finds it
    dev_t dev = 0;
    ino_t ino = 0;
};

// The frame a picture's name stands for in `s`, or -1 when the series never
// makes that name: five digits at least, no leading zero past them.
i64 numbered_frame(const Series& s, const std::string& name) {
    const size_t head = s.prefix.size() + 1;
    if (name.size() < head + 5 + s.ext.size() || name.compare(0, s.prefix.size(), s.prefix) != 0 ||
        name[s.prefix.size()] != '_' || name.compare(name.size() - s.ext.size(), s.ext.size(), s.ext) != 0)
        return -1;
    const std::string digits = name.substr(head, name.size() - head - s.ext.size());
    if (digits.size() > 19 || (digits.size() > 5 && digits[0] == '0')) return -1;
    i64 k = 0;
    for (char c : digits) {
        if (c < '0' || c > '9' || k > (INT64_MAX - (c - '0')) / 10) return -1;
        k = k * 10 + (c - '0');
    }
    if (k > s.last) return -1;
    return s.any_frame || k % s.every == 0 ? k : -1;
}

Series series_of(int id, const char* option, const char* every_option, const char* base, i64 every, i64 last,
                 bool any_frame) {
    Series s;
    s.id = id;
    s.option = option;
    s.said = std::string(option) + " " + base + " " + every_option + " " + std::to_string(every);
    s.base = base;
    s.every = every;
    s.last = last;
    s.any_frame = any_frame;
    char first[SCREENSHOT_NAME_CAP];
    if (!screenshot_numbered_name(base, 0, first, sizeof first)) return s;
    const std::string name0 = first;
    const size_t slash = name0.rfind('/');
    s.folder_text = slash == std::string::npos ? "" : name0.substr(0, slash + 1);
    const std::string file0 = name0.substr(s.folder_text.size());
    const char* cut = base;
    for (const char* p = base; *p; ++p)
        if (*p == '/' || *p == '\\') cut = p + 1;
    const char* dot = std::strrchr(cut, '.');
    s.ext = dot ? dot : ".png";
    s.prefix = file0.substr(0, file0.size() - s.ext.size() - 6);
    // The folder the names are made in: a link at the first name is the
    // writer's to follow, and is looked at with the folder's other names.
    FileTarget t;
    if (!file_name_find(first, &t)) return s;
    struct stat folder;
    if (fstat(t.folder_fd, &folder) == 0) {
        s.found = true;
        s.dev = folder.st_dev;
        s.ino = folder.st_ino;
    }
    close(t.folder_fd);
    return s;
}

// Why a series cannot be made beside `base`, "" when it can: numbered files
// stand only beside a file's name, never beside a descriptor, a device, a
// FIFO or a socket (their folder is /dev, /proc or one where no picture
// belongs).
std::string series_refusal(const Series& s, i64 last_frame) {
    char numbered[SCREENSHOT_NAME_CAP];
    char first[SCREENSHOT_NAME_CAP];
    if (!screenshot_numbered_name(s.base, last_frame, numbered, sizeof numbered))
        return s.said + ": the numbered names do not fit " + std::to_string(sizeof numbered) + " bytes";
    screenshot_numbered_name(s.base, 0, first, sizeof first);
    const Place p = locate("", s.base, Role::Output);
    if (!p.found) return "";
    std::string what;
    if (p.descriptor >= 0)
        what = "this run's descriptor " + std::to_string(p.descriptor);
    else if (p.held_open)
        what = "a name for what a process holds open";
    else if (p.exists && (S_ISCHR(p.mode) || S_ISBLK(p.mode)))
        what = "a device";
    else if (p.exists && S_ISFIFO(p.mode))
        what = "a pipe or FIFO";
    else if (p.exists && S_ISSOCK(p.mode))
        what = "a socket";
    else
        return "";
    return s.said + ": a series is made as numbered files beside the name it is given (" + first + "), and " + s.base +
           " is " + what + ", not a file's name; give the series a file's name";
}

// The place of each picture `s` will write over a name that stands in its
// folder now: a link there is followed by the writer, so it leads where the
// walk leads.
void series_standing(const Series& s, std::vector<Place>* places) {
    if (!s.found || s.last < 0) return;
    std::vector<std::string> names;
    if (!file_folder_names(s.folder_text.c_str(), s.dev, s.ino, &names)) return;
    for (const std::string& name : names) {
        if (numbered_frame(s, name) < 0) continue;
        const std::string path = s.folder_text + name;
        Place p = locate(s.said + " (its picture " + path + ")", path.c_str(), Role::Output);
        p.series = s.id;
        places->push_back(std::move(p));
    }
}

// Whether the run reads what stands at the place.
bool read_by_run(const Place& p) { return p.role == Role::Input || p.role == Role::Settings; }

// Names both, the output first where the other is what the run reads.
void say_clash(const Place& a, const Place& b) {
    const bool read = read_by_run(a) || read_by_run(b);
    const Place& first = read_by_run(a) ? b : a;
    const Place& second = read_by_run(a) ? a : b;
    std::fprintf(stderr, "%s and %s lead to one place (%s)%s: each needs a place of its own\n",
                 text_escaped(first.said.c_str()).c_str(), text_escaped(second.said.c_str()).c_str(), kind(a),
                 read ? ", which the run reads" : "");
}

// Whether the two may share a place by design.
bool may_share(const Place& a, const Place& b) {
    if (a.series && a.series == b.series) return true;
    // The two saves are told apart by their own check, which names them so.
    if (a.battery && b.battery) return true;
    if (a.role == Role::Input && b.role == Role::Input) return true;
    // A state loaded and saved again, a patch imported and exported again:
    // the later write is the point.
    if (a.pair && a.pair == b.pair) return true;
    // A save at the content is refused in the content's own words.
    if ((a.content && b.role == Role::Save) || (b.content && a.role == Role::Save)) return true;
    return false;
}

}  // namespace

PlacesVerdict output_places_check(const RunOptions& o, const char* exit_dump, bool lines_to_stderr,
                                  const WindowPlaces* window) {
    PlacesVerdict verdict;
    const bool headless = o.headless;
    enum { kPairState = 1, kPairIps = 2 };

    // The series, and the frames each numbers: a headless run the multiples
    // of its interval up to its last frame, the window any frame it reaches.
    std::vector<Series> series;
    const bool frame_limited = !o.acccoin || o.frames_given;
    auto last_multiple = [&](i64 every) -> i64 {
        if (!frame_limited) return INT64_MAX / every * every;
        return o.frames >= 1 ? (o.frames - 1) / every * every : -1;
    };
    if (headless && o.screenshot && o.shot_every > 0)
        series.push_back(series_of(static_cast<int>(series.size()) + 1, "--screenshot", "--shot-every", o.screenshot,
                                   o.shot_every, last_multiple(o.shot_every), false));
    if (o.present_out && o.present_every > 0)
        series.push_back(series_of(static_cast<int>(series.size()) + 1, "--present-out", "--present-every",
                                   o.present_out, o.present_every,
                                   headless ? last_multiple(o.present_every) : INT64_MAX, !headless));
    for (const Series& s : series) {
        const std::string why = series_refusal(s, s.last < 0 ? 0 : s.last);
        if (why.empty()) continue;
        std::fprintf(stderr, "%s\n", text_escaped(why.c_str()).c_str());
        verdict.apart = false;
    }
    // The places are compared all the same: an exit dump at a save's place
    // is given up whatever else refuses the run.

    std::vector<Place> places;
    // What the run only reads, where it stands as a file now: what is not
    // there yet, or no file, its reader refuses in its own words.
    auto input = [&](std::string said, const char* path, bool content, int pair) {
        if (!path || !*path) return;
        Place p = locate(std::move(said), path, Role::Input);
        if (!p.exists || !S_ISREG(p.mode)) return;
        p.content = content;
        p.pair = pair;
        places.push_back(std::move(p));
    };
    auto save = [&](std::string said, const char* path, bool battery) {
        if (!path || !*path) return;
        Place p = locate(std::move(said), path, Role::Save);
        p.battery = battery;
        places.push_back(std::move(p));
    };
    // The settings file where it is a file: what is no file (a pipe, a
    // terminal) is not written as one.
    auto settings = [&](std::string said, const char* path) {
        Place p = locate(std::move(said), path, Role::Settings);
        if (!p.exists || S_ISREG(p.mode)) places.push_back(std::move(p));
    };

    // Every file the command line and the environment name, each by the
    // role its table row gives it.
    auto take = [&](const RunFile& f) {
        const std::string option = f.option;
        const char* path = f.path.c_str();
        if (f.at_exit) {
            places.push_back(locate(f.said, path, Role::ExitDump));
            return;
        }
        switch (f.role) {
        case FileRole::Written: {
            // The window writes its pictures as a series alone, never one at its name.
            if (!headless && option == "--present-out") break;
            Place p = locate(f.said, path, Role::Output);
            if (option == "--fds-export-ips") p.pair = kPairIps;
            if (option == "--save-state") p.pair = kPairState;
            for (const Series& s : series)
                if (option == s.option) p.series = s.id;
            places.push_back(std::move(p));
            break;
        }
        case FileRole::Read:
            input(f.said, path, false,
                  option == "--load-state"       ? kPairState
                  : option == "--fds-import-ips" ? kPairIps
                                                 : 0);
            break;
        case FileRole::Both:
            // The settings file is read and written whole; any other such
            // file is a save, which --no-save leaves alone.
            if (option == "--config")
                settings(f.said, path);
            else if (!o.no_save)
                save(f.said, path, true);
            break;
        case FileRole::None:
        case FileRole::Folder: break;
        }
    };
    std::vector<RunFile> named, variables;
    run_options_files(o, &named);
    run_variable_files(!headless, exit_dump, &variables);
    // The outputs first, then what the environment names, the saves and
    // what is read: a refusal names them in that order.
    for (const RunFile& f : named)
        if (f.role == FileRole::Written) take(f);
    for (const Series& s : series) series_standing(s, &places);
    for (const RunFile& f : variables) take(f);
    for (const RunFile& f : named)
        if (f.role == FileRole::Both) take(f);
    if (window) {
        if (window->battery_save)
            save(std::string("the battery save ") + window->battery_save, window->battery_save, true);
        if (window->disk_save) save(std::string("the disk save ") + window->disk_save, window->disk_save, true);
        if (window->quick_state)
            save(std::string("the quick state ") + window->quick_state, window->quick_state, false);
    }
    if (o.content_path) input(std::string("the content ") + o.content_path, o.content_path, true, 0);
    for (const RunFile& f : named)
        if (f.role == FileRole::Read) take(f);
    if (window && window->settings_bios)
        input(std::string("the disk BIOS of config.ini ") + window->settings_bios, window->settings_bios, false, 0);
    // The window's settings file where --config did not name it.
    if (window && !o.config && window->settings && *window->settings)
        settings(std::string("the settings file ") + window->settings, window->settings);

    auto clash = [&](const Place& a, const Place& b) {
        say_clash(a, b);
        verdict.apart = false;
        if (a.role == Role::ExitDump || b.role == Role::ExitDump) verdict.exit_dump_clashes = true;
    };
    for (size_t i = 0; i < places.size(); ++i) {
        for (size_t j = i + 1; j < places.size(); ++j) {
            const Place &a = places[i], &b = places[j];
            if (a.role == Role::Settings || b.role == Role::Settings) {
                if (!same(a, b) || (a.role == Role::Settings && b.role == Role::Settings)) continue;
                if (a.role == Role::ExitDump || b.role == Role::ExitDump) {
                    // The dump would land in the settings file, after the
                    // settings or in their place: it is given up, as it is
                    // where it finds a file it did not write.
                    const Place& settings = a.role == Role::Settings ? a : b;
                    std::fprintf(stderr,
                                 "[cyc ring] exit dump not written to %s: it leads to this run's settings file, %s\n",
                                 text_escaped(exit_dump).c_str(), text_escaped(settings.path.c_str()).c_str());
                    verdict.exit_dump_clashes = true;
                    continue;
                }
                // The settings are read, and written whole again at each
                // save: anything else there takes their place, or they its.
                clash(a, b);
                continue;
            }
            if (may_share(a, b) || !same(a, b)) continue;
            clash(a, b);
        }
    }
    // The window's replay recording makes its files in the first of its
    // folders it can, under names of its own, and removes an earlier
    // recording's there: a file of the run's at such a name in any of them
    // is the recording's to write over or remove.
    if (!headless) {
        for (const std::string& folder : replay_folder_choices()) {
            FileTarget t;
            if (!file_name_find((folder + "/recording").c_str(), &t)) continue;
            struct stat st;
            const bool known = fstat(t.folder_fd, &st) == 0;
            close(t.folder_fd);
            if (!known) continue;
            for (const Place& p : places) {
                if (!p.found || p.folder_dev != st.st_dev || p.folder_ino != st.st_ino ||
                    !replay_recording_file(p.name.c_str()))
                    continue;
                std::fprintf(stderr,
                             "%s and the replay recordings in %s lead to one place (%s), which a recording writes or "
                             "removes: each needs a place of its own\n",
                             text_escaped(p.said.c_str()).c_str(), text_escaped(folder.c_str()).c_str(), kind(p));
                verdict.apart = false;
                if (p.role == Role::ExitDump) verdict.exit_dump_clashes = true;
            }
        }
    }
    // A name not made yet that a series will make: the two would take
    // turns at one file. Names that stand now were looked at above.
    for (const Series& s : series) {
        if (!s.found) continue;
        for (const Place& p : places) {
            if (p.series == s.id || !p.found || p.exists || p.folder_dev != s.dev || p.folder_ino != s.ino ||
                numbered_frame(s, p.name) < 0)
                continue;
            Place picture = p;
            picture.said = s.said + " (its picture " + s.folder_text + p.name + ")";
            picture.role = Role::Output;
            picture.series = s.id;
            picture.battery = picture.content = false;
            picture.pair = 0;
            if (!may_share(picture, p)) clash(picture, p);
        }
    }
    // Two series of one pattern in one folder make their first picture at one name.
    for (size_t i = 0; i < series.size(); ++i) {
        for (size_t j = i + 1; j < series.size(); ++j) {
            const Series &a = series[i], &b = series[j];
            if (!a.found || !b.found || a.dev != b.dev || a.ino != b.ino || a.prefix != b.prefix || a.ext != b.ext ||
                a.last < 0 || b.last < 0)
                continue;
            std::fprintf(stderr, "%s and %s lead to one place (their pictures %s_*%s): each needs a place of its own\n",
                         text_escaped(a.said.c_str()).c_str(), text_escaped(b.said.c_str()).c_str(),
                         text_escaped((a.folder_text + a.prefix).c_str()).c_str(), text_escaped(a.ext.c_str()).c_str());
            verdict.apart = false;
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
            verdict.apart = false;
        }
    }
    return verdict;
}
