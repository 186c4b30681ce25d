// One table of cases that every file the program reads or writes runs
// through: damaged, hostile and plain-but-unusual files, some of them planted
// by another local user. Each room's tests name their files (how the program
// reads and writes each, and what a whole one looks like); the cases are the
// same for all, and each is played by root and by an ordinary user (umask 002,
// the other user in its group), in a folder of the row's own whose folders
// above no one else may change, so that only what the case plants is open to
// the other user.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/other_user.h"

namespace kt {

// What a reader hands back when it took nothing from the file.
extern const char* const FILE_REFUSED;

// One kind of file, as the program itself reads and writes it.
struct FileKind {
    std::string name;  // a word for the test's name: letters, digits, '_'
    // The file's name in its folder; folders on the way ("saves/x") are made
    // by whoever makes the file.
    std::string file_name = "file";
    // Readies the process for the kind (a machine powered on, say); run first.
    std::function<void()> set_up;

    // Reading: what the program took from the file at `path`, as a short text
    // (the value read, or a digest of what was loaded); FILE_REFUSED when it
    // took nothing. Unset for a file the program only writes.
    std::function<std::string(const std::string& path)> read;
    // A file whose last line (or last byte) has no line feed after it, and
    // what reading it gives: the last value whole.
    std::string unterminated;
    std::string unterminated_read;
    // Makes `unterminated` where it needs the running program (a save state).
    std::function<std::string()> make_unterminated;
    // What reading an empty file and a file of one byte gives.
    std::string empty_read = FILE_REFUSED;
    std::string one_byte = "1";
    std::string one_byte_read = FILE_REFUSED;

    // Writing: the program writes its file at `path`; true when it says so.
    // Unset for a file the program only reads.
    std::function<bool(const std::string& path)> write;
    // Whether `bytes` are a whole file as the write makes it.
    std::function<bool(const std::string& bytes)> whole;
    // An old file longer than what the write makes, and a mark of its tail
    // that must not be left: by default a long run of one letter; a writer
    // that keeps what it does not know of the old file is given a file of its
    // own kind with a long value it replaces.
    std::string longer_old = std::string(256 * 1024, 'T');
    std::string tail_mark = "TTTTTTTTTTTTTTTT";
    // Whether the write says when it failed (one at exit says nothing).
    bool says_failure = true;
    // A writer that takes the place only of an empty file or one of its own
    // kind (`longer_old` is such a file), and leaves every other file as it
    // was, root's writes too.
    bool spares_other_files = false;
    // A file written as the run goes: new from the run's start, so a full
    // disk or a kill halfway leaves its cut new bytes, not the old file, and
    // those two cases are not played.
    bool as_it_goes = false;
    // How many writes the case of a name swapped for a link makes for each
    // player. A kind whose write is a whole run of the program takes fewer:
    // its writer is the layer's own, raced at full length by the layer's kind.
    int swap_writes = 500;
};

enum class FileCase {
    // Readers.
    LastLineWithoutLineFeed,
    Empty,
    OneByte,
    AnotherUsersFifo,
    LinkToDevZero,
    // Another user's link to a file of the player's own that the player
    // reads whole: refused, so nothing of it is read.
    AnotherUsersLinkToOwnFileInAStickyFolder,
    AnotherUsersLinkToOwnFileInAGroupFolder,
    // Writers.
    AnotherUsersWorldWritableFile,
    AnotherUsersLinkInAStickyFolder,
    AnotherUsersLinkInAGroupFolder,
    // A second name of the player's own file, in the other user's folder
    // that the player may not add to: written into, it would be written in
    // place into the player's file.
    AnotherUsersHardLinkToOwnFile,
    OwnFolderReplacedInAGroupFolder,
    AnotherUsersFifoWithNoReader,
    AnotherUsersFifoHeldOpenUnread,
    OwnLink,
    OwnDanglingLink,
    OldFileLongerThanTheNew,
    NameSwappedForALinkWhileWritten,
    FullDisk,
    KilledDuringTheWrite,
    // A writer whose file lives in folders it makes ("saves/x").
    FoldersMadeUnderUmask002,
};

struct FileCaseRow {
    const FileKind* kind;
    FileCase which;
    PlayerKind player;
};

// Every case that applies to each kind (readers' cases for a kind that is
// read, writers' for one that is written), each for both players. The kinds
// must outlive the rows.
std::vector<FileCaseRow> file_case_rows(const std::vector<FileKind>& kinds);
// "kind__Case__Player", for the test's name.
std::string file_case_row_name(const FileCaseRow& row);
// Runs one row with gtest's assertions; skips (with the reason) a row whose
// player or other user this run cannot be.
void run_file_case(const FileCaseRow& row);

struct FileCaseRowNamer {
    std::string operator()(const ::testing::TestParamInfo<FileCaseRow>& info) const {
        return file_case_row_name(info.param);
    }
};

}  // namespace kt

// A room's table: every case of every kind in `kinds` (a vector that lives as
// long as the program), as tests named ROOM/FileCases.Run/kind__Case__Player.
#define KT_FILE_CASES(ROOM, kinds)                                         \
    class FileCases : public ::testing::TestWithParam<kt::FileCaseRow> {}; \
    TEST_P(FileCases, Run) { kt::run_file_case(GetParam()); }              \
    INSTANTIATE_TEST_SUITE_P(ROOM, FileCases, ::testing::ValuesIn(kt::file_case_rows(kinds)), kt::FileCaseRowNamer{})
