// The list of test ROMs expected to fail, shared by the suite runner and the
// accuracy-test cartridge's own run: which ROM, at which clock alignments, why.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace kt {

struct KnownFailure {
    unsigned alignments = 0;  // bit n: expected to fail at alignment n
    std::string reason;
};

// Parses the list's text: a row is path, a tab, the alignments ("all" or a
// comma-separated list of 0-3), a tab and the reason; blank lines and lines
// starting with '#' are skipped. A row that does not parse is named in *errors
// (one entry per row) and left out.
std::map<std::string, KnownFailure> parse_known_failures(const std::string& text, std::vector<std::string>* errors);

// The project's list (tests/host/testrom_known_failures.tsv).
std::map<std::string, KnownFailure> load_known_failures(std::vector<std::string>* errors);

// How a verdict at one alignment reads against the list: the note to print
// after it, and whether the run must fail because of it (a failure not listed
// at that alignment).
struct KnownVerdict {
    std::string note;
    bool regression = false;
    bool known = false;       // failed, and listed at this alignment
    bool now_passes = false;  // passed, though listed at this alignment
};
// Where a ROM runs from: the copy under _nes20_prgram8k/ that declares the
// program RAM its header leaves out, when the collection has one, else the ROM.
std::string testrom_run_path(const std::string& path);

KnownVerdict judge_verdict(const std::map<std::string, KnownFailure>& known, const std::string& path,
                           unsigned alignment, bool passed);

}  // namespace kt
