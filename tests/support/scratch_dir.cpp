// The tests' scratch folder: made by mkdtemp, so no other user sees into it and
// two tests running at once never share one.
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace kt {

namespace {

namespace fs = std::filesystem;

// A test may leave a folder it made unreadable or unwritable (to show a refusal);
// the owner's rights come back before the removal, links are not followed.
void open_up(const fs::path& dir) {
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    chmod(dir.c_str(), (st.st_mode & 07777) | S_IRWXU);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) open_up(it->path());
}

// The first folder from `path` up to the root that its group or others may
// change, "" when none is.
std::string open_folder_above(const std::string& path) {
    for (fs::path at = path;; at = at.parent_path()) {
        struct stat st;
        if (stat(at.c_str(), &st) != 0) return at.string() + " (cannot be looked at)";
        if (st.st_mode & (S_IWGRP | S_IWOTH)) return at.string();
        if (at == at.root_path() || at.empty()) return "";
    }
}

}  // namespace

std::string guarded_base(std::string* why) {
    std::vector<std::string> tried;
    std::error_code ec;
    const char* tmp = getenv("TMPDIR");
    const char* home = getenv("HOME");
    const std::string build = std::string(KESTROVA_TESTS_BUILD_DIR) + "/scratch";
    if (geteuid() == 0 || access(KESTROVA_TESTS_BUILD_DIR, W_OK) == 0) {
        mkdir(build.c_str(), 0755);
    }
    for (const std::string& candidate :
         {std::string(tmp ? tmp : ""), build, std::string(home ? home : "")}) {
        if (candidate.empty()) continue;
        const fs::path real = fs::canonical(candidate, ec);
        if (ec || !fs::is_directory(real, ec) || access(real.c_str(), W_OK | X_OK) != 0) {
            tried.push_back(candidate + ": no folder this user may add to");
            continue;
        }
        const std::string open = open_folder_above(real.string());
        if (!open.empty()) {
            tried.push_back(candidate + ": " + open + " may be changed by its group or by others");
            continue;
        }
        return real.string();
    }
    *why = "no folder to run in whose folders above may not be changed by others:";
    for (const std::string& t : tried) *why += "\n  " + t;
    return "";
}

ScratchDir::ScratchDir() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    make(tmp.string());
}

ScratchDir::ScratchDir(const std::string& under) {
    if (under.empty())
        ADD_FAILURE() << "no folder to make a scratch folder under";
    else
        make(under);
}

void ScratchDir::make(const std::string& under) {
    std::string pattern = under + "/kestrova-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()))
        path_ = buf.data();
    else
        ADD_FAILURE() << "cannot make a scratch folder under " << under;
}

ScratchDir::~ScratchDir() {
    if (path_.empty()) return;
    open_up(path_);
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (ec) ADD_FAILURE() << "cannot remove " << path_ << ": " << ec.message();
}

}  // namespace kt
