// The tests' scratch folder: made by mkdtemp, so no other user sees into it and
// two tests running at once never share one.
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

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

}  // namespace

ScratchDir::ScratchDir() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    std::string pattern = (tmp / "kestrova-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()))
        path_ = buf.data();
    else
        ADD_FAILURE() << "cannot make a scratch folder under " << tmp;
}

ScratchDir::~ScratchDir() {
    if (path_.empty()) return;
    open_up(path_);
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (ec) ADD_FAILURE() << "cannot remove " << path_ << ": " << ec.message();
}

}  // namespace kt
