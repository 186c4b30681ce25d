// Shared by the binding-file fuzz targets: a scratch folder made once per
// process in its run folder (in the base the test runner hands it, one of the
// run's bases that the sweeps and the machine check know) and whole-file
// helpers.
#pragma once
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/run_folder.h"

namespace bindfile_fuzz {

inline const std::string& scratch() {
    // Kept alive past static destruction: the run folder's removal at exit
    // takes it with it.
    static const std::string* dir = [] {
        auto* made = new std::string(fuzz_run::folder() + "/bindfile-XXXXXX");
        if (!mkdtemp(made->data())) std::abort();
        return made;
    }();
    return *dir;
}

inline std::string path(const char* name) { return scratch() + "/" + name; }

inline void write_file(const std::string& p, const unsigned char* data, size_t size) {
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

inline std::string read_file(const std::string& p) {
    std::string text;
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

}  // namespace bindfile_fuzz
