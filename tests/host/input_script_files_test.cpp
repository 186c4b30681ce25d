// Input scripts and light-gun schedules are outside files read whole: only a
// regular file of at most INPUT_SCRIPT_FILE_LIMIT bytes is taken. Anything
// else is refused at once, never waited on (a FIFO no one
// writes) or read without end (a device), whoever put it at the name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "host/input_script.h"
#include "tests/host/host_rig.h"
#include "tests/support/other_user.h"

namespace {

TEST(InputScriptFiles, WhatIsNoScriptFileIsRefusedAtOnce) {
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {{"another user's FIFO", "not a regular file"},
                          {"a link to /dev/zero", "not a regular file"},
                          {"a folder", "Is a directory"},
                          {"a file past the limit", "larger than 67108864 bytes"}};
    kt::OtherUser other;
    std::string why;
    const bool can_switch = kt::other_user(&other, &why);
    for (const Case& c : cases) {
        const bool fifo = c.name == std::string("another user's FIFO");
        if (fifo && !can_switch) continue;
        SCOPED_TRACE(c.name);
        host_rig::ScratchDir dir;
        const std::string shared = dir.file("shared");
        ASSERT_TRUE(kt::make_shared_folder(shared));
        const std::string path = shared + "/input.txt";
        if (fifo) {
            ASSERT_TRUE(kt::as_user(other, [&] { return mkfifo(path.c_str(), 0666) == 0; }));
        } else if (c.reason[0] == 'n') {
            ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
        } else if (c.reason[0] == 'I') {
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        } else {
            // Sparse: one byte past the limit takes no room on the disk.
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(ftruncate(fd, static_cast<off_t>(INPUT_SCRIPT_FILE_LIMIT + 1)), 0);
            close(fd);
        }
        input_script_reset();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(input_script_load(path.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read " + path + "\n");
        EXPECT_EQ(input_script_step_count(), 0u);
        char message[512] = "";
        EXPECT_FALSE(zapper_script_load(path.c_str(), 0, message, sizeof message));
        EXPECT_EQ(std::string(message), "cannot read Zapper input " + path + "\n");
    }
    if (!can_switch) GTEST_SKIP() << "another user's FIFO not tried: " << why;
}

}  // namespace
