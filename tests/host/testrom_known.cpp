// Reads the known-failures list and weighs a test ROM's verdict against it, so
// that the suite runner and the accuracy-test cartridge's run report alike.
#include "tests/host/testrom_known.h"

#include <fstream>
#include <sstream>

namespace kt {

namespace {

// "all" or "0,2,3" -> bit mask; 0 when the field does not parse.
unsigned parse_alignments(const std::string& field) {
    if (field == "all") return 0xF;
    unsigned mask = 0;
    bool want_digit = true;
    for (char c : field) {
        if (want_digit && c >= '0' && c <= '3') {
            const unsigned bit = 1u << (c - '0');
            if (mask & bit) return 0;
            mask |= bit;
            want_digit = false;
        } else if (!want_digit && c == ',') {
            want_digit = true;
        } else {
            return 0;
        }
    }
    return want_digit ? 0 : mask;
}

}  // namespace

std::map<std::string, KnownFailure> parse_known_failures(const std::string& text, std::vector<std::string>* errors) {
    std::map<std::string, KnownFailure> known;
    std::stringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t t1 = line.find('\t');
        const size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        std::string problem;
        unsigned mask = 0;
        if (t2 == std::string::npos) {
            problem = "needs three tab-separated fields (path, alignments, reason)";
        } else if (t1 == 0 || t2 + 1 >= line.size()) {
            problem = "has an empty path or reason";
        } else if ((mask = parse_alignments(line.substr(t1 + 1, t2 - t1 - 1))) == 0) {
            problem = "has alignments that are neither \"all\" nor a list of 0-3 such as \"0,2,3\"";
        } else if (known.count(line.substr(0, t1))) {
            problem = "lists a ROM that an earlier line already lists";
        }
        if (!problem.empty()) {
            if (errors) errors->push_back("line " + std::to_string(number) + " " + problem);
            continue;
        }
        known[line.substr(0, t1)] = KnownFailure{mask, line.substr(t2 + 1)};
    }
    return known;
}

std::map<std::string, KnownFailure> load_known_failures(std::vector<std::string>* errors) {
    std::string path = KESTROVA_TESTS_DIR;
    path.append("/host/testrom_known_failures.tsv");
    std::ifstream f(path);
    if (!f) {
        if (errors) errors->push_back("cannot read " + path);
        return {};
    }
    std::stringstream text;
    text << f.rdbuf();
    return parse_known_failures(text.str(), errors);
}

KnownVerdict judge_verdict(const std::map<std::string, KnownFailure>& known, const std::string& path,
                           unsigned alignment, bool passed) {
    KnownVerdict v;
    auto k = known.find(path);
    const bool listed = k != known.end() && (k->second.alignments >> alignment & 1) != 0;
    if (passed) {
        if (listed) {
            v.now_passes = true;
            v.note = "  (listed as a known failure at alignment " + std::to_string(alignment) + ": remove it there)";
        }
    } else if (listed) {
        v.known = true;
        v.note = "  (known: " + k->second.reason + ")";
    } else {
        v.regression = true;
    }
    return v;
}

std::string testrom_run_path(const std::string& path) {
    const std::string copy = "_nes20_prgram8k/" + path;
    // The copy is there only for some ROMs: look without reporting it missing.
    std::string full = KESTROVA_TESTROMS_DIR;
    full.append("/").append(copy);
    return std::ifstream(full).good() ? copy : path;
}

}  // namespace kt
