// The fake picker folder of the picker tests.
#include "tests/launcher/ui/pickers/fake_picker_rig.h"

#include <sys/stat.h>

#include <sstream>

namespace lt {

std::vector<PickerBox> g_picker_boxes;

namespace {

std::string fake_body() { return std::string(KESTROVA_TESTS_DIR) + "/launcher/fake_pickers/fake_picker_body"; }

void record_box(const char* title, const char* message) { g_picker_boxes.push_back({title, message}); }

}  // namespace

FakePickers::FakePickers(std::vector<std::string> programs)
    : bin_(dir_.file("bin")),
      log_(dir_.file("log")),
      path_("PATH", (dir_.path() + "/bin").c_str()),
      log_var_("KESTROVA_FAKE_PICKER_LOG", (dir_.path() + "/log").c_str()),
      session_("XDG_SESSION_DESKTOP", nullptr),
      current_("XDG_CURRENT_DESKTOP", nullptr),
      zen_("KESTROVA_FAKE_ZENITY", nullptr),
      kde_("KESTROVA_FAKE_KDIALOG", nullptr),
      any_("KESTROVA_FAKE_PICKER", nullptr),
      host_ld_("ZINDEL_HOST_LD_LIBRARY_PATH", nullptr) {
    mkdir(bin_.c_str(), 0755);
    for (const std::string& p : programs) {
        std::string file = bin_ + "/" + p;
        write_file(file, "#!/bin/sh\nexec '" + fake_body() + "' " + p + " \"$@\"\n");
        chmod(file.c_str(), 0755);
    }
    g_picker_boxes.clear();
    picker_set_message_box_hook(record_box);
}

FakePickers::~FakePickers() { picker_set_message_box_hook(nullptr); }

std::string FakePickers::runs() const {
    std::istringstream in(read_file(log_));
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("== ", 0) == 0) out += (out.empty() ? "" : ",") + line.substr(3);
    return out;
}

std::vector<std::string> FakePickers::last_lines(const std::string& prefix) const {
    std::string text = read_file(log_);
    size_t last = text.rfind("== ");
    std::istringstream in(last == std::string::npos ? std::string() : text.substr(last));
    std::string line;
    std::vector<std::string> out;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

}  // namespace lt
