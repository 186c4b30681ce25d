// The control port's file commands in this process, on the demo cartridge:
// each is answered in the poll that read the request. load_state refuses what
// cannot be a save state (a FIFO that would block, a sparse file past 64 MiB,
// a folder, an empty or missing file); the writing commands refuse a FIFO or
// a folder, write through a link to its file and load back; another user's
// link is followed neither for the file nor for a folder on the way where
// others may write; and on a full disk the old file is kept and no other left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/loader.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "host/cheats.h"
#include "host/present/present.h"
#include "host/state.h"
#include "menu/state_slots.h"
#include "tests/support/other_user.h"
#include "tests/support/testing.h"
#include "tests/window/control_port_rig.h"
#include "tests/window/game_window_rig.h"
#include "tests/window/other_clients.h"
#include "window/tcp/tcp_commands.h"
#include "window/tcp/tcp_files.h"
#include "window/tcp/tcp_server.h"
#include "window/window.h"

using nlohmann::json;

using window_rig::load_demo;

namespace {

std::string quoted(const std::string& text) { return json(text).dump(); }

std::string request(const char* command, const std::string& path, int id) {
    return std::string("{\"cmd\":\"") + command + "\",\"id\":" + std::to_string(id) + ",\"path\":" + quoted(path) + "}";
}

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
    return names;
}

// A file of `size` bytes with no data blocks.
bool make_sparse(const std::string& path, off_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = ftruncate(fileno(f), size) == 0;
    return std::fclose(f) == 0 && ok;
}

// The window's commands served on a free port with the demo running, one client.
class ControlPortFiles : public testing::Test {
protected:
    void SetUp() override {
        window_options_reset();
        window_reset();
        tcp_window_reset();
        runtime_settings_reset(&runtime_settings);
        cheat_reset();
        tcp_register_window_commands();
        ASSERT_TRUE(server_.listen());
        client_ = std::make_unique<port_rig::Client>(server_.port());
        ASSERT_TRUE(client_->ok());
        ASSERT_TRUE(load_demo());
    }
    void TearDown() override {
        client_.reset();
        tcp_reset();
        tcp_window_reset();
        window_reset();
        window_options_reset();
        present_reset();
    }
    // The reply of the poll that reads the request, and only that poll: no
    // other poll is made while it is waited for.
    json answered_at_once(const std::string& line) {
        if (!client_->send(line + "\n")) return nullptr;
        const json r = json::parse(client_->reply_within_polls(1), nullptr, false);
        return r.is_discarded() ? json() : r;
    }
    json ask(const std::string& line) { return client_->ask(line); }

    port_rig::Server server_;
    std::unique_ptr<port_rig::Client> client_;
};

}  // namespace

TEST_F(ControlPortFiles, LoadStateRefusesWhatIsNoSaveStateAtOnce) {
    window_rig::Scratch s;
    ASSERT_EQ(mkfifo(s.file("fifo").c_str(), 0600), 0);
    ASSERT_TRUE(make_sparse(s.file("huge"), off_t{4} << 30));
    ASSERT_TRUE(make_sparse(s.file("just_over"), static_cast<off_t>(TCP_FILE_LIMIT) + 1));
    window_rig::write_text(s.file("empty"), "");
    ASSERT_EQ(mkdir(s.file("folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink("fifo", s.file("link_to_fifo").c_str()), 0);
    struct Case {
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {"fifo", "not a regular file"},
        {"link_to_fifo", "not a regular file"},
        {"huge", "larger than 64 MiB: no save state"},
        {"just_over", "larger than 64 MiB: no save state"},
        {"folder", "cannot read the save state file"},
        {"empty", "cannot read the save state file"},
        {"missing", "no save state there"},
    };
    game_window.frame = 321;
    int id = 1;
    for (const Case& k : cases) {
        const json r = answered_at_once(request("load_state", s.file(k.name), id));
        ASSERT_TRUE(r.is_object()) << k.name << ": no answer in the poll that read the request";
        EXPECT_EQ(r["id"], id) << k.name;
        EXPECT_EQ(r["err"], k.error) << k.name;
        ++id;
    }
    EXPECT_EQ(game_window.frame, 321);
    // Exactly 64 MiB of junk, and a save state's magic of an unknown version:
    // taken off the frame loop, refused by the header, and no more of either
    // file read than the header (counted by the reader).
    ASSERT_TRUE(make_sparse(s.file("at_limit"), static_cast<off_t>(TCP_FILE_LIMIT)));
    ASSERT_TRUE(make_sparse(s.file("other_version"), off_t{1} << 20));
    {
        CycStateHeader h{};
        std::memcpy(h.magic, "CYCSTATE", 8);
        h.version = 99;
        std::fstream f(s.file("other_version"), std::ios::in | std::ios::out | std::ios::binary);
        f.write(reinterpret_cast<const char*>(&h), sizeof h);
    }
    const struct {
        const char* name;
        const char* error;
    } junk[] = {{"at_limit", "not a save state"}, {"other_version", "save state of another version"}};
    int junk_id = 40;
    for (const auto& k : junk) {
        const u64 before = state_bytes_read();
        const json r = ask(request("load_state", s.file(k.name), junk_id));
        EXPECT_EQ(r["id"], junk_id) << k.name;
        EXPECT_EQ(r["ok"], false) << k.name;
        EXPECT_EQ(r["err"], k.error) << k.name;
        EXPECT_LE(state_bytes_read() - before, CYC_STATE_HEADER_SIZE) << k.name << ": read past its header";
        ++junk_id;
    }
    EXPECT_EQ(game_window.frame, 321);
    EXPECT_EQ(ask(R"({"cmd":"ping","id":42})")["id"], 42) << "the client was left waiting";
}

// A FIFO at the name is refused at once and left as it is; the player's own
// link that leads nowhere yet is followed, and the file is made at its target.
TEST_F(ControlPortFiles, WritesRefuseWhatIsNotARegularFileAtOnce) {
    window_rig::Scratch s;
    ASSERT_EQ(mkfifo(s.file("fifo").c_str(), 0600), 0);
    int id = 1;
    for (const char* command : {"screenshot", "save_state", "ring_dump"}) {
        const json r = answered_at_once(request(command, s.file("fifo"), id));
        ASSERT_TRUE(r.is_object()) << command;
        EXPECT_EQ(r["id"], id);
        EXPECT_EQ(r["err"], std::string(command) + ": not a regular file");
        ++id;
        const std::string link = s.file(std::string(command) + ".link"), target = std::string(command) + ".made";
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        const json made = answered_at_once(request(command, link, id));
        ASSERT_TRUE(made.is_object()) << command;
        EXPECT_EQ(made["ok"], true) << command << ": " << made.dump();
        struct stat st;
        ASSERT_EQ(lstat(s.file(target).c_str(), &st), 0) << command << ": nothing made at the link's target";
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_GT(st.st_size, 0);
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << command << ": the player's link was replaced";
        ++id;
    }
    struct stat st;
    ASSERT_EQ(lstat(s.file("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// What each file command answers for a path it refuses, in the poll that read
// the request: a path with an escape the reader cannot keep (\u as a JSON
// library writes "caf\u00e9.png", \t, \r, \b, \f: taken as letters, "a\rb.png"
// would be written as arb.png) or too long for its buffer gets the command's
// own path error, as it would name another file; a folder what a
// write into it (or a read of it) gives; another user's link on the way is
// named. Nothing is written anywhere.
TEST_F(ControlPortFiles, EachFileCommandsRefusalsAndTheirReplies) {
    window_rig::Scratch s;
    ASSERT_EQ(mkdir(s.file("folder").c_str(), 0700), 0);
    kt::OtherUser other;
    std::string why;
    const bool have_other = kt::other_user(&other, &why);
    std::string link;
    if (have_other) {
        const std::string shared = s.file("shared");
        ASSERT_TRUE(kt::make_shared_folder(shared));
        link = shared + "/dl";
        const std::string target = s.file("folder");
        ASSERT_TRUE(kt::as_user(other, [&] { return symlink(target.c_str(), link.c_str()) == 0; }));
    } else {
        std::printf("another user's link is left out: %s\n", why.c_str());
    }
    const std::string folder = s.path() + "/";
    const std::string too_long = folder + std::string(1024 - folder.size() - 4, 'x') + ".png";
    ASSERT_EQ(too_long.size(), 1024u);
    struct Command {
        const char* name;
        const char* usage;
        const char* folder;
    };
    const Command commands[] = {
        {"screenshot", "screenshot: path", "cannot write the file"},
        {"save_state", "save_state: path", "cannot write the save state file"},
        {"ring_dump", "ring_dump: path [first, last]", "cannot write the file"},
        {"load_state", "load_state: path", "cannot read the save state file"},
    };
    enum Reply { USAGE, FOLDER, LINK };
    struct Case {
        const char* name;
        std::string raw_path;  // as it stands in the request, quotes and escapes included
        Reply reply;
    };
    std::vector<Case> cases = {
        {"\\u escape", "\"" + s.file("caf\\u00e9.png") + "\"", USAGE},
        {"\\t escape", "\"" + s.file("a\\tb.png") + "\"", USAGE},
        {"\\r escape", "\"" + s.file("a\\rb.png") + "\"", USAGE},
        {"\\b escape", "\"" + s.file("a\\bb.png") + "\"", USAGE},
        {"\\f escape", "\"" + s.file("a\\fb.png") + "\"", USAGE},
        {"a folder", quoted(s.file("folder")), FOLDER},
        {"a folder, last slash", quoted(s.file("folder") + "/"), FOLDER},
        {"1,024 characters", quoted(too_long), USAGE},
    };
    if (have_other) cases.push_back({"another user's link on the way", quoted(link + "/x.png"), LINK});
    int id = 1;
    for (const Command& c : commands) {
        for (const Case& k : cases) {
            const std::string line = std::string("{\"cmd\":\"") + c.name + "\",\"id\":" + std::to_string(id) +
                                     ",\"path\":" + k.raw_path + "}";
            const json r = answered_at_once(line);
            ASSERT_TRUE(r.is_object()) << c.name << ", " << k.name << ": not answered in the poll that read it";
            EXPECT_EQ(r["id"], id++);
            std::string expected = k.reply == USAGE ? c.usage : c.folder;
            if (k.reply == LINK) {
                expected = link + " is a link of another user (user " + std::to_string(other.uid) +
                           "), who is neither root nor the owner of its folder; not followed";
                if (std::strcmp(c.name, "load_state") != 0) expected = std::string(c.name) + ": " + expected;
            }
            EXPECT_EQ(r["err"], expected) << c.name << ", " << k.name;
        }
    }
    EXPECT_EQ(names_in(s.file("folder")), std::set<std::string>{});
    std::set<std::string> left = names_in(s.path());
    left.erase("shared");
    EXPECT_EQ(left, std::set<std::string>{"folder"}) << "a file was written";
}

// A link to a FIFO or to a folder is refused in the poll that read the request
// (whatever the words): nothing is written through it, the FIFO stays a FIFO,
// the folder stays as it was and the link stays a link.
TEST_F(ControlPortFiles, WritesNeverGoThroughALinkToAFifoOrAFolder) {
    window_rig::Scratch s;
    ASSERT_EQ(mkfifo(s.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(s.file("folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink("fifo", s.file("to_fifo").c_str()), 0);
    ASSERT_EQ(symlink("folder", s.file("to_folder").c_str()), 0);
    int id = 1;
    for (const char* command : {"screenshot", "save_state", "ring_dump"}) {
        for (const char* name : {"to_fifo", "to_folder"}) {
            const json r = answered_at_once(request(command, s.file(name), id));
            ASSERT_TRUE(r.is_object()) << command << " " << name << ": not refused in the poll that read it";
            EXPECT_EQ(r["id"], id) << command << " " << name;
            EXPECT_EQ(r["ok"], false) << command << " " << name << " " << r.dump();
            ++id;
        }
    }
    struct stat st;
    ASSERT_EQ(lstat(s.file("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
    ASSERT_EQ(lstat(s.file("folder").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    for (const char* link : {"to_fifo", "to_folder"}) {
        ASSERT_EQ(lstat(s.file(link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    EXPECT_EQ(names_in(s.file("folder")), std::set<std::string>{});
    EXPECT_EQ(names_in(s.path()), (std::set<std::string>{"fifo", "folder", "to_fifo", "to_folder"}));
}

TEST_F(ControlPortFiles, WritesGoThroughALinkAndLoadBack) {
    window_rig::Scratch s;
    struct Case {
        const char* command;
        const char* target;
        const char* link;
    };
    const Case cases[] = {
        {"screenshot", "shot.png", "shot-link.png"},
        {"save_state", "one.cycstate", "one-link.cycstate"},
        {"ring_dump", "ring.txt", "ring-link.txt"},
    };
    int id = 1;
    for (const Case& k : cases) {
        window_rig::write_text(s.file(k.target), "old");
        ASSERT_EQ(symlink(k.target, s.file(k.link).c_str()), 0);
        const json r = answered_at_once(request(k.command, s.file(k.link), id));
        ASSERT_TRUE(r.is_object()) << k.command << ": not answered in the poll that read it";
        EXPECT_EQ(r["id"], id) << r.dump();
        EXPECT_EQ(r["ok"], true) << k.command << " " << r.dump();
        if (r.contains("path")) {
            EXPECT_EQ(r["path"], s.file(k.link)) << "the path as asked";
        }
        struct stat st;
        ASSERT_EQ(lstat(s.file(k.link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << k.command << ": the link was replaced";
        EXPECT_NE(window_rig::read_text(s.file(k.target)), "old") << k.command << ": the file was not written";
        ++id;
    }
    EXPECT_TRUE(window_rig::read_png(s.file("shot.png")).ok());
    const json written = answered_at_once(request("save_state", s.file("two.cycstate"), 10));
    ASSERT_TRUE(written.is_object()) << "save_state not answered in the poll that read it";
    const long saved = written["frame"];
    game_window.frame = saved + 50;
    const json r = answered_at_once(request("load_state", s.file("one-link.cycstate"), 11));
    ASSERT_TRUE(r.is_object()) << "load_state not answered in the poll that read it";
    EXPECT_EQ(r["id"], 11);
    EXPECT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["frame"], saved) << "the loaded state's frame";
    EXPECT_EQ(game_window.frame, saved);
}

// In a folder every user may write to, another user plants links to this
// user's file at the names the commands are given: none is followed, each is
// refused at once naming the link, and the file keeps its bytes and mode. This
// user's own link there is followed.
TEST_F(ControlPortFiles, AnotherUsersLinkIsNeverFollowed) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    window_rig::Scratch s;
    const std::string shared = s.file("shared");
    ASSERT_TRUE(kt::make_shared_folder(shared));
    const std::string notes = s.file("notes.txt");
    window_rig::write_text(notes, "the owner's notes");
    ASSERT_EQ(chmod(notes.c_str(), 0644), 0);
    const char* const commands[] = {"screenshot", "save_state", "ring_dump", "load_state"};
    int id = 1;
    for (const char* command : commands) {
        const std::string link = shared + "/" + command + ".out";
        ASSERT_TRUE(kt::as_user(other, [&] { return symlink(notes.c_str(), link.c_str()) == 0; }));
        const json r = answered_at_once(request(command, link, id));
        ASSERT_TRUE(r.is_object()) << command;
        EXPECT_EQ(r["id"], id++);
        const std::string refusal = link + " is a link of another user (user " + std::to_string(other.uid) +
                                    "), who is neither root nor the owner of its folder; not followed";
        const bool load = std::strcmp(command, "load_state") == 0;
        EXPECT_EQ(r["err"], load ? refusal : std::string(command) + ": " + refusal) << r.dump();
    }
    EXPECT_EQ(window_rig::read_text(notes), "the owner's notes");
    struct stat st;
    ASSERT_EQ(stat(notes.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(names_in(shared).size(), 4u) << "a file was left beside the links";

    const std::string own = shared + "/own.png";
    ASSERT_EQ(symlink(notes.c_str(), own.c_str()), 0);
    const json r = ask(request("screenshot", own, id));
    EXPECT_EQ(r["ok"], true) << r.dump();
    EXPECT_TRUE(window_rig::read_png(notes).ok()) << "this user's own link was not followed";
}

// The first folder on the way to `path` (from the root) that its group or
// others may write: the one a refused link's reason names.
std::string first_open_folder(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        struct stat st;
        if (stat(folder.c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH))) return folder;
        if (slash == std::string::npos) return "";
    }
}

// Which links of another user are followed, standing for the file itself or
// for a folder on the way (shared/dl -> the owner's folder): one in a folder
// others may write to never is, be it a shared sticky folder as /tmp is, a
// folder of the link's owner open to all, or a folder of this user's that the
// other user's group may write to (0770, or 2775 as a shared project folder
// is); nor is one in a folder only its owner may write to that stands in such
// a folder (shared/theirs), where the folder itself may have been put in
// place of another. This user's own link is followed anywhere. A refused link is named
// in the reply, and nothing is written or read through it.
TEST_F(ControlPortFiles, LinksForTheFileAndForFoldersOnTheWay) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    window_rig::Scratch s;
    const std::string shared = s.file("shared"), mine = s.file("mine");
    ASSERT_TRUE(kt::make_shared_folder(shared));
    ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
    const std::string open_folder = shared + "/open", theirs = shared + "/theirs";
    ASSERT_TRUE(kt::as_user(other, [&] {
        return mkdir(open_folder.c_str(), 0777) == 0 && chmod(open_folder.c_str(), 0777) == 0 &&
               mkdir(theirs.c_str(), 0755) == 0 && chmod(theirs.c_str(), 0755) == 0;
    }));
    for (const auto& [name, mode] : {std::pair<const char*, mode_t>{"group0770", 0770}, {"group2775", 02775}}) {
        const std::string group_folder = shared + "/" + name;
        ASSERT_EQ(mkdir(group_folder.c_str(), 0700), 0);
        ASSERT_EQ(chown(group_folder.c_str(), static_cast<uid_t>(-1), other.gid), 0);
        ASSERT_EQ(chmod(group_folder.c_str(), mode), 0);
    }
    struct Case {
        const char* folder;  // where the link is
        bool own;            // this user's link, else the other's
        bool for_folder;     // the link stands for a folder on the way, else for the file
        bool followed;
    };
    const Case cases[] = {
        {"shared", false, false, false},
        {"shared", false, true, false},
        {"shared/open", false, false, false},
        {"shared/open", false, true, false},
        {"shared/group0770", false, false, false},
        {"shared/group0770", false, true, false},
        {"shared/group2775", false, false, false},
        {"shared/group2775", false, true, false},
        {"shared/theirs", false, false, false},
        {"shared/theirs", false, true, false},
        {"shared", true, true, true},
    };
    int id = 1, n = 0;
    for (const Case& k : cases) {
        const std::string tag =
            std::string(k.folder) + (k.own ? " own" : " other's") + (k.for_folder ? " folder" : " file");
        const std::string folder = s.file(k.folder), link = folder + "/link" + std::to_string(++n);
        const std::string target = mine + "/file" + std::to_string(n);
        window_rig::write_text(target, "the owner's file");
        auto plant = [&] { return symlink((k.for_folder ? mine : target).c_str(), link.c_str()) == 0; };
        ASSERT_TRUE(k.own ? plant() : kt::as_user(other, plant)) << tag;
        // The path through the link: to the target itself.
        const std::string through = k.for_folder ? link + "/file" + std::to_string(n) : link;
        // Refused as a link of a user who is neither root nor its folder's owner,
        // or, in a folder of the other user's own, for the first folder on the
        // way that others may write.
        struct stat held;
        ASSERT_EQ(stat(folder.c_str(), &held), 0);
        const std::string refusal = link + " is a link of another user (user " + std::to_string(other.uid) +
                                    (held.st_uid == other.uid ? "), and " + first_open_folder(folder) +
                                                                    " may be written by its group or by others"
                                                              : "), who is neither root nor the owner of its folder") +
                                    "; not followed";
        if (k.followed) {
            const json r = answered_at_once(request("screenshot", through, id++));
            ASSERT_TRUE(r.is_object()) << tag;
            EXPECT_EQ(r["ok"], true) << tag << " " << r.dump();
            EXPECT_TRUE(window_rig::read_png(target).ok()) << tag << ": not written through the link";
            continue;
        }
        for (const char* command : {"screenshot", "save_state", "ring_dump", "load_state"}) {
            const json r = answered_at_once(request(command, through, id));
            ASSERT_TRUE(r.is_object()) << tag << " " << command;
            EXPECT_EQ(r["id"], id++);
            const bool load = std::strcmp(command, "load_state") == 0;
            EXPECT_EQ(r["err"], load ? refusal : std::string(command) + ": " + refusal) << tag;
        }
        EXPECT_EQ(window_rig::read_text(target), "the owner's file") << tag;
    }
    std::set<std::string> expected;
    for (int i = 1; i <= n; ++i) expected.insert("file" + std::to_string(i));
    EXPECT_EQ(names_in(mine), expected) << "a file was written into the owner's folder through a refused link";
}

// Another user swaps, over and over, a folder of its own for its link to the
// owner's folder (shared/dl), while the game writes to shared/dl/shot.png:
// each write lands in the other user's folder or is refused, never in the
// owner's folder, however the swaps and the writes fall.
TEST_F(ControlPortFiles, ALinkSwappedInForAFolderNeverTakesTheWrite) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    window_rig::Scratch s;
    const std::string shared = s.file("shared"), mine = s.file("mine");
    ASSERT_TRUE(kt::make_shared_folder(shared));
    ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
    const std::string dl = shared + "/dl", swap = shared + "/swap";
    ASSERT_TRUE(kt::as_user(other, [&] {
        return mkdir(dl.c_str(), 0777) == 0 && chmod(dl.c_str(), 0777) == 0 && symlink(mine.c_str(), swap.c_str()) == 0;
    }));
    other_clients::Swapper swapper(other, dl, swap);
    ASSERT_TRUE(swapper.swapping()) << "the other user's swaps did not begin";
    int written = 0, refused = 0;
    for (int id = 1; id <= 100; ++id) {
        const json r = answered_at_once(request("screenshot", dl + "/shot.png", id));
        ASSERT_TRUE(r.is_object()) << id;
        (r["ok"] == true ? written : refused)++;
    }
    std::printf("%d written into the other user's folder, %d refused\n", written, refused);
    EXPECT_EQ(names_in(mine), std::set<std::string>{}) << "a write went through the other user's link";
}

// Another user swaps, over and over, a file of its own (no save state) with
// its link to the owner's save state at the name load_state is given: 100
// loads each read the other user's file or refuse the link, and none loads
// the owner's state, however the swaps and the reads fall.
TEST_F(ControlPortFiles, AFileSwappedWithALinkNeverGivesTheOwnersState) {
    kt::OtherUser other;
    std::string why;
    if (!kt::other_user(&other, &why)) GTEST_SKIP() << why;
    window_rig::Scratch s;
    const std::string shared = s.file("shared"), mine = s.file("mine");
    ASSERT_TRUE(kt::make_shared_folder(shared));
    ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
    const std::string owners = mine + "/kept.cycstate";
    ASSERT_EQ(ask(request("save_state", owners, 1))["ok"], true);
    const std::string name = shared + "/state", swap = shared + "/swap";
    ASSERT_TRUE(kt::as_user(other, [&] {
        FILE* f = std::fopen(name.c_str(), "wb");
        const bool written = f && std::fputs("the other user's bytes, no save state", f) >= 0;
        return f && std::fclose(f) == 0 && written && symlink(owners.c_str(), swap.c_str()) == 0;
    }));
    other_clients::Swapper swapper(other, name, swap);
    ASSERT_TRUE(swapper.swapping()) << "the other user's swaps did not begin";
    int loaded = 0, theirs = 0, link_refused = 0;
    for (int id = 2; id <= 101; ++id) {
        ASSERT_TRUE(swapper.swapping()) << "the swaps stopped";  // each load falls among swaps
        const json r = answered_at_once(request("load_state", name, id));
        ASSERT_TRUE(r.is_object()) << id;
        if (r["ok"] == true)
            ++loaded;
        else if (r["err"].get<std::string>().find("is a link of another user") != std::string::npos)
            ++link_refused;
        else
            ++theirs;
    }
    std::printf("%d read the other user's file, %d refused the link\n", theirs, link_refused);
    EXPECT_EQ(loaded, 0) << "the owner's state was loaded through the other user's link";
}

namespace {

// A small tmpfs of the test's own; unmounted at the end.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, const char* size) : folder_(folder) {
        mkdir(folder.c_str(), 0700);
        const std::string options = std::string("size=") + size + ",mode=0700";
        mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    // Fills what room is left with one file.
    bool fill(const std::string& path) const {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        static const std::vector<char> block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {}
        std::fclose(f);
        return true;
    }

private:
    std::string folder_, why_;
    bool mounted_ = false;
};

}  // namespace

TEST_F(ControlPortFiles, AFullDiskKeepsTheOldFileAndLeavesNoOther) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
    window_rig::Scratch s;
    const std::string disk = s.file("disk");
    SmallDisk small(disk, "1m");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << small.why();
    struct Case {
        const char* command;
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {"screenshot", "shot.png", "cannot write the file"},
        {"save_state", "one.cycstate", "cannot write the save state file: No space left on device"},
        {"ring_dump", "ring.txt", "cannot write the file"},
    };
    int id = 1;
    for (const Case& k : cases) {
        const std::string old_file = disk + "/" + k.name;
        const json first = ask(request(k.command, old_file, id++));
        ASSERT_EQ(first["ok"], true) << k.command << " " << first.dump();
        const std::string old_bytes = window_rig::read_text(old_file);
        ASSERT_FALSE(old_bytes.empty());
        ASSERT_TRUE(small.fill(disk + "/filler"));
        // Over the old file, and to a new name.
        json r = ask(request(k.command, old_file, id));
        EXPECT_EQ(r["id"], id++);
        EXPECT_EQ(r["err"], k.error) << k.command << " " << r.dump();
        r = ask(request(k.command, disk + "/new-" + k.name, id));
        EXPECT_EQ(r["id"], id++);
        EXPECT_EQ(r["err"], k.error) << k.command << " " << r.dump();
        EXPECT_EQ(window_rig::read_text(old_file), old_bytes) << k.command << ": the old file changed";
        EXPECT_EQ(names_in(disk), (std::set<std::string>{k.name, "filler"})) << k.command << ": a file was left";
        ASSERT_EQ(unlink((disk + "/filler").c_str()), 0);
        ASSERT_EQ(unlink(old_file.c_str()), 0);
    }
}
