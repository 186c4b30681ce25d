// A PATH folder holding the test stand-ins for zenity and kdialog (scripts in
// tests/launcher/fake_pickers), their log, and the desktop variables cleared,
// so a test decides which programs exist and how they answer.
#pragma once
#include <gtest/gtest.h>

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

private:
    TempDir dir_;
    std::string bin_;
    std::string log_;
    EnvVar path_, log_var_, session_, current_, zen_, kde_, any_, host_ld_;
};

}  // namespace lt
