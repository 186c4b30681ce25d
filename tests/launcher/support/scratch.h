// Small helpers of the launcher's window tests: a temporary folder removed
// with its contents, environment variables set for one scope, whole files.
#pragma once
#include <string>

#include "tests/support/scratch_dir.h"

namespace lt {

// A fresh folder under the system's temporary folder, removed with its contents.
using TempDir = kt::ScratchDir;

// Sets (or, with null, unsets) a variable until the end of the scope.
class EnvVar {
public:
    EnvVar(const char* name, const char* value);
    ~EnvVar();
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    std::string name_;
    bool had_;
    std::string old_;
};

void write_file(const std::string& path, const std::string& bytes);
// "" when the file cannot be read.
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// The headless set-up every launcher window test runs under: the offscreen
// video driver (EGL on Mesa's software renderer), a hidden window and a fixed
// usable desktop of 1920 x 1080.
void use_headless_video();

}  // namespace lt
