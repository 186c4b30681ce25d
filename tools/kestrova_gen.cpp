// kestrova-gen: translates a cartridge's program into one native translation
// unit. Entry points come from the vectors and from miss logs written by the
// runtime's --miss-log (or any file of the same lines).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/gen_program.h"

namespace {

// Returns false only when the file can't be opened; an empty file gives an empty string and still
// counts as success. Binary mode keeps image bytes from being altered by newline translation.
bool read_file(const std::string& path, std::string* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    *out = s.str();
    return true;
}

// Splits at '/' only: "roms/demo.bin" gives "demo.bin", and a path without a slash comes back
// whole.
std::string base_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int usage() {
    std::fputs(
        "usage: kestrova-gen IMAGE --out FILE.cpp [--entries FILE]... [--name NAME] [--title TITLE] "
        "[--symbol SYMBOL]\n",
        stderr);
    return 2;
}

}  // namespace

// Control runs in one line: parse the options, read the image, gather entry points from each
// entries file, translate, then write. Each failure exits with 2, and since the output is touched
// last, a failed translation leaves an earlier output file as it was.
int main(int argc, char** argv) {
    std::string image_path, out_path;
    std::vector<std::string> entry_paths;
    GenOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        // Captures i by reference, so taking a value also moves the loop past it. The next word is
        // taken as it is, even if it starts with '-'; false means the command line ended first.
        auto value = [&](std::string* into) {
            if (i + 1 >= argc) return false;
            *into = argv[++i];
            return true;
        };
        std::string v;
        if (word == "--out") {
            if (!value(&out_path)) return usage();
        } else if (word == "--entries") {
            if (!value(&v)) return usage();
            entry_paths.push_back(v);
        } else if (word == "--name") {
            if (!value(&options.program_name)) return usage();
        } else if (word == "--title") {
            if (!value(&options.game_title)) return usage();
        } else if (word == "--symbol") {
            // Only the first bare word is the image. A second one, an unknown option or an empty
            // word falls through to the usage message.
            if (!value(&options.symbol)) return usage();
        } else if (!word.empty() && word[0] != '-' && image_path.empty()) {
            image_path = word;
        } else {
            return usage();
        }
    }
    if (image_path.empty() || out_path.empty()) return usage();

    std::string image_text;
    if (!read_file(image_path, &image_text)) {
        std::fprintf(stderr, "kestrova-gen: cannot read %s\n", image_path.c_str());
        return 2;
    }
    std::vector<u8> image(image_text.begin(), image_text.end());
    std::vector<GenEntry> entries;
    // Base names keep directories out of the generated header: "in/demo.bin" with "logs/a.txt" is
    // noted as "demo.bin and a.txt".
    options.source_note = base_name(image_path);
    for (const std::string& p : entry_paths) {
        std::string text, error;
        if (!read_file(p, &text)) {
            std::fprintf(stderr, "kestrova-gen: cannot read %s\n", p.c_str());
            return 2;
        }
        if (!gen_parse_entries(text, &entries, &error)) {
            std::fprintf(stderr, "kestrova-gen: %s: %s\n", p.c_str(), error.c_str());
            return 2;
        }
        options.source_note += " and " + base_name(p);
    }
    std::string unit, error;
    if (!gen_program(image, entries, options, &unit, &error)) {
        std::fprintf(stderr, "kestrova-gen: %s: %s\n", image_path.c_str(), error.c_str());
        return 2;
    }
    // Written beside the target and renamed over it, so a write that fails partway never leaves a
    // truncated unit under the real name. The inner block closes the stream before the rename.
    std::string tmp = out_path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << unit;
        // One test covers both a failed open and a failed write, because the stream keeps its
        // error state until here.
        if (!f.flush()) {
            std::fprintf(stderr, "kestrova-gen: cannot write %s\n", tmp.c_str());
            return 2;
        }
    }
    if (std::rename(tmp.c_str(), out_path.c_str()) != 0) {
        std::fprintf(stderr, "kestrova-gen: cannot write %s\n", out_path.c_str());
        std::remove(tmp.c_str());
        return 2;
    }
    return 0;
}
