// Input scripts and light-gun schedules are outside files read whole: only a
// regular file of at most INPUT_SCRIPT_FILE_LIMIT bytes is taken, and one of
// any size up to it is read to its last line. Anything else is refused at
// once, never waited on (a FIFO no one writes) or read without end (a
// device), whoever put it at the name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/input_script.h"
#include "tests/host/host_rig.h"
#include "tests/support/other_user.h"

namespace {

// Each refusal names its reason: the player learns what stands at the name.
TEST(InputScriptFiles, WhatIsNoScriptFileIsRefusedAtOnceWithItsReason) {
    enum Kind { FIFO, LINK, DEVICE_LINK, FOLDER, PAST_LIMIT };
    struct Case {
        const char* name;
        Kind kind;
        const char* reason;  // null: another user's link, named with its owner
    };
    const Case cases[] = {{"another user's FIFO", FIFO, "not a regular file"},
                          {"another user's link", LINK, nullptr},
                          {"a link to /dev/zero", DEVICE_LINK, "not a regular file"},
                          {"a folder", FOLDER, "Is a directory"},
                          {"a file past the limit", PAST_LIMIT, "larger than 67108864 bytes"}};
    kt::OtherUser other;
    std::string why;
    const bool can_switch = kt::other_user(&other, &why);
    for (const Case& c : cases) {
        if ((c.kind == FIFO || c.kind == LINK) && !can_switch) continue;
        SCOPED_TRACE(c.name);
        host_rig::ScratchDir dir;
        const std::string shared = dir.file("shared");
        ASSERT_TRUE(kt::make_shared_folder(shared));
        const std::string path = shared + "/input.txt";
        std::string reason = c.reason ? c.reason : "";
        if (c.kind == FIFO) {
            ASSERT_TRUE(kt::as_user(other, [&] { return mkfifo(path.c_str(), 0666) == 0; }));
        } else if (c.kind == LINK) {
            // To a script of the player's own, which the link must not lend.
            const std::string own = dir.file("own.txt");
            host_rig::write_bytes(own, std::vector<u8>{'1', ' ', 'A', '\n'});
            ASSERT_TRUE(kt::as_user(other, [&] { return symlink(own.c_str(), path.c_str()) == 0; }));
            reason = path + " is a link of another user (user " + std::to_string(other.uid) +
                     "), who is neither root nor the owner of its folder; not followed";
        } else if (c.kind == DEVICE_LINK) {
            ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
        } else if (c.kind == FOLDER) {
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
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read " + path + ": " + reason + "\n");
        EXPECT_EQ(input_script_step_count(), 0u);
        char message[512] = "";
        EXPECT_FALSE(zapper_script_load(path.c_str(), 0, message, sizeof message));
        EXPECT_EQ(std::string(message), "cannot read Zapper input " + path + ": " + reason + "\n");
    }
    if (!can_switch) GTEST_SKIP() << "another user's FIFO and link not tried: " << why;
}

// A file of exactly `size` bytes: lines (`line` of 0, 1, ...) over its first
// `dense` bytes, a hole of zero bytes (which both readers pass over) and the
// next line ending the file, after a newline of its own that ends the hole.
// The number of lines, the last one counted.
size_t write_script(const std::string& path, u64 size, u64 dense, std::string (*line)(int)) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    int lines = 0;
    u64 used = 0;
    for (;;) {
        const std::string next = line(lines), after = "\n" + line(lines + 1);
        if (used + next.size() > dense || used + next.size() + after.size() > size) break;
        std::fputs(next.c_str(), f);
        used += next.size();
        ++lines;
    }
    const std::string last = "\n" + line(lines);
    const bool ok =
        std::fseek(f, static_cast<long>(size - last.size()), SEEK_SET) == 0 && std::fputs(last.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok ? static_cast<size_t>(lines) + 1 : 0;
}

std::string script_line(int frame) { return std::to_string(frame) + " A+B\n"; }
std::string zapper_line(int frame) { return std::to_string(frame) + " 128 120 1\n"; }

// A script just over 1 MiB (an hour of input that changes every frame is a
// few MiB) and one of the limit itself are read whole by both readers: every
// step taken, the last line's too.
TEST(InputScriptFiles, FilesUpToTheLimitAreReadWhole) {
    struct Case {
        const char* name;
        u64 size;
        u64 dense;  // the bytes of steps before the hole
    };
    const Case cases[] = {
        {"just over 1 MiB", (u64{1} << 20) + 1, (u64{1} << 20) + 1},
        {"the limit", INPUT_SCRIPT_FILE_LIMIT, u64{64} << 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_rig::ScratchDir dir;
        const std::string script = dir.file("input.txt"), zapper = dir.file("zapper.txt");
        const size_t steps = write_script(script, c.size, c.dense, script_line);
        const size_t shots = write_script(zapper, c.size, c.dense, zapper_line);
        ASSERT_GT(steps, 1u);
        ASSERT_GT(shots, 1u);
        struct stat st;
        ASSERT_EQ(stat(script.c_str(), &st), 0);
        ASSERT_EQ(static_cast<u64>(st.st_size), c.size);
        ASSERT_EQ(stat(zapper.c_str(), &st), 0);
        ASSERT_EQ(static_cast<u64>(st.st_size), c.size);

        input_script_reset();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool loaded = input_script_load(script.c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(loaded);
        EXPECT_EQ(out,
                  "input: " + std::to_string(steps) + " steps, 0 disk events, 0 cheat commands from " + script + "\n");
        ASSERT_EQ(input_script_step_count(), steps);
        const InputScriptStep& last = input_script_steps()[steps - 1];
        EXPECT_EQ(last.frame, static_cast<i64>(steps - 1));
        EXPECT_EQ(last.buttons, 0xC0);
        input_script_reset();

        char message[512] = "";
        EXPECT_TRUE(zapper_script_load(zapper.c_str(), 0, message, sizeof message)) << message;
        EXPECT_EQ(zapper_script_step_count(), shots);
        zapper_script_free();
    }
}

}  // namespace
