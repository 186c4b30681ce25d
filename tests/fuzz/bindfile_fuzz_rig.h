// Shared by the binding-file fuzz targets: a scratch folder made once per
// process (in memory where the system offers it, since every write is synced)
// and whole-file helpers.
#pragma once
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bindfile_fuzz {

inline const std::string& scratch() {
    // Kept alive past static destruction: the clean-up at exit still needs it.
    static const std::string* dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp ? tmp : "/tmp");
        auto* made = new std::string(base + "/bindfile-fuzz-XXXXXX");
        if (!mkdtemp(made->data())) std::abort();
        std::atexit([] {
            // Only our own folder and the names the targets use.
            for (const char* name : {"a.ini", "b.ini", "keybinds.ini"}) unlink((scratch() + "/" + name).c_str());
            rmdir(scratch().c_str());
        });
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
