// A PATH folder holding the test stand-ins for zenity and kdialog (scripts in
// tests/launcher/fake_pickers), their log, and the desktop variables cleared,
// so a test decides which programs exist and how they answer.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "launcher/ui/pickers/desktop_picker.h"
#include "tests/launcher/support/scratch.h"

namespace lt {

struct PickerBox {
    std::string title;
    std::string message;
};
extern std::vector<PickerBox> g_picker_boxes;

class FakePickers {
public:
    // `programs`: any of "zenity", "kdialog".
    explicit FakePickers(std::vector<std::string> programs);
    ~FakePickers();
    const std::string& bin() const { return bin_; }
    // Which programs ran, in order, e.g. "kdialog,zenity".
    std::string runs() const;
    // The lines of the last run that start with `prefix` (prefix removed).
    std::vector<std::string> last_lines(const std::string& prefix) const;
    std::string log() const { return read_file(log_); }
    // The file whose presence keeps the program of "leaves" and "deaf-leaves"
    // holding on.
    std::string hold() const { return log_ + ".hold"; }

private:
    TempDir dir_;
    std::string bin_;
    std::string log_;
    EnvVar path_, log_var_, session_, current_, zen_, kde_, any_, host_ld_;
};

// How a pick went while the test played the game around it.
struct PlayedPick {
    PickerResult result = 0;
    std::string err;               // what the pick said on standard error
    pid_t picker = 0, child = 0;   // the picker, and the child it named
    pid_t holder = 0;              // the program that held the picker's output
    std::vector<std::string> got;  // the end signals the picker noted ("counts")
    // "" when the picker (and its child) ended as they should; else what was
    // left a minute's looks after the signal, or after the picker's start
    // when no signal was played, or why no signal was played.
    std::string left;
};

// What the test plays while the pick runs.
struct GamePlay {
    // The end signal the game notes (as its handler does) once the picker's
    // record is whole; 0: none, the picker ends by itself.
    int signal = 0;
    bool child = false;          // first the picker names its child ("deaf")
    bool output_closed = false;  // first the game has closed its end of the picker's output ("closed")
    // The picker leaves a program of its holding its output ("leaves",
    // "deaf-leaves"): the pick comes back while it still holds it, once the
    // picker is gone, and the test lets it go only then.
    bool holder = false;
};

// Runs `pick` while a thread of the test plays `play`: the picker's end
// (and its child's) comes at once, or a few seconds after the signal where
// it ignores it, and the pick's return at once after that, whatever the
// picker's program still holds; what is left kt::kPromptEndLooks looks after
// is killed (the holder let go) and said in `left`. The signal is caught, as the game catches it, while the
// pick runs (one the runner left ignored would stay ignored in the picker).
PlayedPick pick_while_playing(const FakePickers& fake, const GamePlay& play, const std::function<PickerResult()>& pick);

// The descriptors this process has open now.
int open_descriptors();

}  // namespace lt
