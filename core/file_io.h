// The program's files: every reader and writer finds its file by one walk with
// one link rule, and picks its verb by what it promises.
//
// Which verb each kind of file takes:
// - Reading a file, whole or as lines (config.ini, launcher-window.ini, binding
//   files, battery and disk saves, save states and slots, content and the disk
//   BIOS, input scripts, window input scripts, light-gun schedules, virtual-pad
//   files, network settings, the netplay ".status"): file_read_whole or
//   file_read_stream; file_open_kept where the reader takes part of the file
//   first (a state's header). Regular files only, under a size cap, never
//   waiting on a FIFO, every byte kept.
// - Writing a file the player keeps (config.ini, launcher-window.ini, binding
//   files, battery and disk saves, states from the command line, the port and
//   the menu's slots, F12 and port screenshots and other pictures, the port's
//   ring dumps, network settings, the netplay ".status", the
//   launcher's remembered files):
//   cyc_write_file_atomic. The file afterwards holds its old bytes or exactly
//   the new ones, and is the writer's own.
// - Writing a file the player keeps again where the run was given it as one
//   of its descriptors (config.ini by `--config /dev/stdout` on a file opened
//   `1<>`): file_descriptor_read_from and file_descriptor_write_over. The
//   file afterwards holds its old bytes or exactly the new ones from the
//   writer's place on; nothing is renamed, and a crash midway is not covered.
// - Writing into what stands at a name where that is no regular file (the
//   exit ring dump into a FIFO the player reads, a device, standard error):
//   file_write_into; an output written whole that may go to either (the
//   headless run's dumps and lists): file_write_output; the exit ring dump,
//   which takes the place of no file anyone keeps: file_write_output_sparing.
// - Writing a file as the run goes (traces, logs, a WAV, the headless run's
//   outputs, the pacing log): file_create_out, or file_create_out_stream for
//   a stdio stream; file_can_write asks beforehand, creating nothing.
// - Every output written into a regular file in place (file_write_into,
//   file_write_output and file_create_out into the player's file in a folder
//   that takes no new one, or into one of the run's descriptors: standard
//   output opened `1<>` on a longer file, at its start or from an offset)
//   ends where its own bytes end: the layer cuts the file where the output's
//   first byte goes as it opens it, so no writer has to. A descriptor that
//   appends, a pipe, a FIFO, a device or a socket is never cut; a cut that
//   fails is a failed write, said with its reason.
// - Creating the program's own files in a folder it holds open: a file
//   written as it goes (replay segments) with file_create_fresh_at; a file
//   named only once whole (checkpoints) with file_fresh_begin_at and
//   file_fresh_name_at; one written at once (sidecars) with
//   cyc_write_file_atomic_at.
//
// Every folder the layer makes is 0755 less the umask, and every file it
// makes is writable by its owner alone, whatever the umask allows.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "core/types.h"

// The largest settings or binding file read: anything bigger is no such file.
constexpr u64 FILE_SETTINGS_LIMIT = 1u << 20;

// The link rule. A link, for the file or for any folder on the way, is
// followed when it is this process's user's own; another user's link only when
// it belongs to the owner of its folder or to root, and no folder on the walk
// up to it can be written by its group or by others (so no one else can have
// put it there, or put the folder that holds it in place of one of ours). A
// refusal says which of the two it was. Nothing is opened
// before the walk has looked at each part, and the open folders are held, so no
// part can be swapped for a link behind the walk.
//
// `folder_fd` is the open folder the file's `name` is in (opened for paths
// only; the caller closes it); `exists` says whether the name is there, and `st`
// describes it (never a link).
struct FileTarget {
    int folder_fd = -1;
    std::string folder;
    std::string name;
    bool exists = false;
    struct stat st = {};
    int links = 0;              // how many links stood for the file itself
    bool link_refused = false;  // failed on a link it may not follow
    // The name is one of the system's links to what a process holds open
    // (/proc/<pid>/fd/N, where /dev/stderr leads): its text is no path to
    // walk (a pipe, a socket, a deleted file), and only an open through the
    // link reaches it.
    bool open_file_link = false;
    // Which of this process's own descriptors such a link is, where it is one
    // (/dev/stderr, /dev/fd/N, /proc/self/fd/N): written through that
    // descriptor, never opened again. -1 otherwise. Only a descriptor the
    // process held when it started is found so; a name for one it opened
    // later (its own WAV, its trace) is refused by the walk.
    int own_descriptor = -1;
    // Whether a folder on the walk to the name may be changed by its group or
    // by others: what stands at the name may then be anyone's choice.
    bool exposed = false;
    // Whether a link of another user (neither this user nor root) was
    // followed on the way, and whose: what it leads to was their choice.
    bool others_link = false;
    uid_t others_link_owner = 0;
};
bool file_target_find(const char* path, FileTarget* out, char* why, size_t why_size);
// The same, making each missing folder on the way (as mkdir does) where the
// walk stands: never through a link the walk would not follow.
bool file_target_make(const char* path, FileTarget* out, char* why, size_t why_size);
// The walk to the last name of `path`, which is looked at as itself (a link
// there is not followed): false where the folder it is in cannot be reached,
// with errno set and the reason in `why`.
bool file_name_find(const char* path, FileTarget* out, char* why = nullptr, size_t why_size = 0);
// Makes the folder at `path` and each missing folder on the way to it (as
// mkdir -p does, 0755 less the umask), under the link rule, the folder's own
// name included; true when the folder is there afterwards.
bool file_folder_make(const char* path, char* why = nullptr, size_t why_size = 0);
// The names in the folder at `path` ("" for the working folder), when it is
// still the folder a walk found as device `dev`, inode `ino`; false (nothing
// in `names`) when it cannot be read or another folder stands there now.
bool file_folder_names(const char* path, dev_t dev, ino_t ino, std::vector<std::string>* names);
// Removes the name at `path` (a file, or a link as itself: never what it
// leads to), found by the walk up to its folder. True when nothing stands
// there afterwards (also when nothing stood there before); a folder is not
// removed.
bool file_remove(const char* path, char* why = nullptr, size_t why_size = 0);
// Notes the descriptors this process holds now as those it started with: the
// only ones a name of the process's own (/dev/stderr, /dev/fd/N,
// /proc/self/fd/N) may reach. Done as the program is loaded, before anything
// opens a file; again only where a fresh start is played (a test's child).
void file_note_start_descriptors();
// The path a found file is shown by: its folder as the walk saw it, and its name.
std::string file_target_path(const FileTarget& t);
// Whether a folder's entry is the temporary ("NAME.tmp-PID-N") that a writer
// of the file NAME left when it died (no process PID is running); NAME is
// handed back in `name`. Only the name is judged: whose file it is, is the
// caller's to look at.
bool file_dead_temporary(const char* entry, std::string* name = nullptr);

// Opens a file for reading through the walk, without waiting (a FIFO would
// block), regular files of at most `limit` bytes only. -1 on refusal with errno
// set (ENOENT when missing, EISDIR for a folder, EINVAL for another kind, EFBIG
// when too large, EACCES for a link not followed) and the reason in `why`.
int file_open_kept(const char* path, u64 limit, struct stat* st, char* why = nullptr, size_t why_size = 0);
// Reads a whole file (as file_open_kept takes it) into a new buffer the caller
// frees; null on failure, with *missing set when the file does not exist and
// the reason in `why`.
u8* file_read_whole(const char* path, size_t* size, bool* missing, u64 limit = FILE_SETTINGS_LIMIT, char* why = nullptr,
                    size_t why_size = 0);
// The same as a stream over the bytes read, every one of them, which fclose
// frees: for the readers that take a file line by line. Null as that fails.
FILE* file_read_stream(const char* path, bool* missing, u64 limit = FILE_SETTINGS_LIMIT, char* why = nullptr,
                       size_t why_size = 0);

// The mode word of cyc_write_file_atomic: the permission bits of a file made
// afresh, and these choices.
enum : unsigned {
    // An old file that is this user's own keeps its permission bits and, where
    // this process may give it, its group.
    FILE_KEEP_OWN_MODE = 1u << 12,
    // Missing folders on the way are made (where the walk stands).
    FILE_MAKE_FOLDERS = 1u << 13,
    // The bits less the process's file-creation mask, as an open that
    // creates the file would make it.
    FILE_LESS_UMASK = 1u << 14,
};
// Writes `length` bytes so that `path` afterwards holds either its old contents
// or exactly the new ones: a temporary in the found file's folder (exclusive,
// never through a link), fsync, rename over the name. The file is found by the
// walk, so the player's own link is followed (a dangling one makes its target)
// and another user's is refused; what is written is this process's own file,
// whatever stood there. A failed write leaves the old file whole and no
// temporary. Refusals are written to `why`; what stands at the name and is no
// regular file is refused ("not a regular file"), never opened.
bool cyc_write_file_atomic(const char* path, const void* data, size_t length, unsigned mode = 0600, char* why = nullptr,
                           size_t why_size = 0);
// After a kept write of `path` failed, which changed nothing there: what the
// player is told of the name, found as the writer finds it (the player's own
// link at the name followed to what it leads to). "previous file retained"
// where a file stands there, "what stands there is left as it is" for anything
// else (a folder, a FIFO), "there was no previous file" where nothing does (a
// dangling link's missing file, or its missing folder); null where the walk
// cannot tell (a link it does not follow).
const char* file_kept_note(const char* path);
// Says on stderr that a save could not be written: "cannot write WHAT PATH;
// NOTE: WHY", with file_kept_note's word for what stands at the name.
void file_say_save_unwritten(const char* what, const char* path, const char* why);
// The refusals to read a file that a run's start said (the settings file,
// the binding file beside the program): the launcher's readers of the same
// file, which meet the same refusal, leave it unsaid: one file, one line. A
// start forgets those of the start before it.
void file_start_refusals_forget();
void file_start_refusal_note(const char* path, int error);
bool file_start_refusal_noted(const char* path, int error);

// Writes `length` bytes into what stands at a path, as "w" opens it (truncated,
// made 0644 less the umask when missing; a FIFO or a device included), once the
// walk has found it, and never waits to open: a FIFO nobody reads gets nothing
// (ENXIO), nor one whose reader has gone (EPIPE, not SIGPIPE), nor a socket
// (EOPNOTSUPP: it cannot be opened as a file); a regular file
// a process holds open (standard error sent to a file) takes them at its end.
// A name that leads to one of this process's own descriptors (/dev/stderr,
// /dev/fd/N) is written through that descriptor, not opened again. A link
// put at the name after the walk is refused, not followed. Only what is this
// user's own is written into (or root's, where no folder on the way is open to
// others, as /dev/null is, or what this process holds open): another user's
// FIFO, device or file is refused, and so is a regular file with more than
// one name (the other may be another user's link to the player's file).
// False with errno set and the reason in `why`.
bool file_write_into(const char* path, const void* data, size_t length, char* why = nullptr, size_t why_size = 0);

// An output written whole at one moment (a dump, a list): put in place as
// cyc_write_file_atomic puts a kept file (same `mode` word), or, where what
// stands at the name is no file to replace (a FIFO the player reads, a device,
// standard output) or is the player's own file that it may write in a folder
// that takes no new file, written into it as file_write_into writes. One walk.
// A file written in place has one name only (another name, another user's
// link in a folder of theirs, is refused, as is another user's file there),
// and takes the mode word's bits unless FILE_KEEP_OWN_MODE keeps its own.
bool file_write_output(const char* path, const void* data, size_t length, unsigned mode, char* why = nullptr,
                       size_t why_size = 0);

// Whether an output written whole at `path` (file_write_output) takes the
// place of a regular file named by its path: the one place a log merged
// across runs reads the earlier runs' counts from. False where the output
// goes into what stands at the name instead (a FIFO, a device, a socket, or
// a name for what a process holds open: standard output by any of its
// names, be it a pipe, a terminal or a file opened for appending), which
// then takes this run's bytes alone and is never read. True also where
// nothing stands there yet or the walk cannot tell: the reader then finds
// nothing, or says why.
bool file_output_replaces(const char* path);

// Whether what file_create_out would do at `path` can be done, creating and
// changing nothing: the walk, what stands at the name, and a folder this user
// may add to (or the user's own file it may write). False with errno set and
// the reason in `why`.
bool file_can_write(const char* path, char* why = nullptr, size_t why_size = 0);
// Opens a file the program writes as it runs, found by the walk (the player's
// own link followed, another user's refused) and never waiting. A regular file
// at the name, or none, is replaced by a new file of this process's own (mode
// 0644 less the umask; the bits and group of an old file of this user's own)
// that holds nothing yet; what is no regular file (a FIFO
// the player reads, a device, standard output), and the player's own file
// that it may write in a folder that takes no new file (and that has no
// other name), is written into as file_write_into would. A descriptor open
// for writing, or -1 with errno set and the reason in `why`.
int file_create_out(const char* path, char* why = nullptr, size_t why_size = 0);
// The same as a stdio stream ("wb"); null as that fails.
FILE* file_create_out_stream(const char* path, char* why = nullptr, size_t why_size = 0);

// The program's own files in a folder it holds open (`folder_fd`), which no
// rename or link swapped in later can redirect: `name` afterwards holds exactly
// the new bytes (mode 0600), or what it held before.
bool cyc_write_file_atomic_at(int folder_fd, const char* name, const void* data, size_t length);
// Creates `name` afresh in `folder_fd` and returns a descriptor open for
// writing, or -1 with errno set: made under a new temporary name beside it
// (exclusively, never through a link, mode 0600) and then renamed to `name`, so
// whatever stood at that name, a link included, is replaced: never followed,
// never truncated. For a file that may be seen while it is written.
int file_create_fresh_at(int folder_fd, const char* name);
// A file in `folder_fd` that has no name until it is whole: begin hands back a
// descriptor open for writing (mode 0600) to a file nobody can reach by name,
// and name_at syncs it, gives it `name` (replacing whatever stood there,
// never through a link) and closes it; on failure the bytes are gone and
// `name` as it was. A writer that dies in between leaves nothing behind.
// Without `replace`, naming fails (EEXIST) where anything stands at `name`.
int file_fresh_begin_at(int folder_fd);
bool file_fresh_name_at(int folder_fd, int fd, const char* name, bool replace = true);
// Gives up a file begun and not named: closed, and nothing of it left.
void file_fresh_drop_at(int folder_fd, int fd);
// Writes all `length` bytes to `fd`, short writes continued; false with errno
// set as the write failed.
bool file_write_all(int fd, const void* data, size_t length);
// A regular file the run was given as one of its own descriptors (`t`, as the
// walk found it, own_descriptor set) that a writer fills with one whole text
// from a place of its own to the file's end, and fills again there: the
// settings file named `--config /dev/stdout` on a file opened `1<>`.
//
// What the file holds from `at` to its end, at most `limit` bytes (EFBIG past
// them): read through the descriptor where it was opened for reading too, else
// through the process's own link to it (`path`), opened for reading as a
// reader opens it, which the system allows only where this user may read the
// file. False with errno set and the reason in `why`.
bool file_descriptor_read_from(const char* path, const FileTarget& t, off_t at, u64 limit, std::string* bytes,
                               char* why = nullptr, size_t why_size = 0);
// The same as a stream over the bytes read, which fclose frees: for a reader
// that takes the file line by line. Null as the read fails.
FILE* file_descriptor_stream_from(const char* path, const FileTarget& t, off_t at, u64 limit, char* why = nullptr,
                                  size_t why_size = 0);
// Whether such a descriptor can take bytes at a place of the writer's
// choosing: open for writing, and not for appending (each write of that
// descriptor goes to the file's end, wherever it is asked to go). False with
// errno set and the reason in `why`.
bool file_descriptor_writes_in_place(const FileTarget& t, char* why = nullptr, size_t why_size = 0);
// Puts `length` bytes at `at` in place of `old` (what file_descriptor_read_from
// gave) and ends the file where they end: afterwards the file holds all of
// them, or what it held. Room is made before any byte is written (the
// process's file-size limit, then the blocks, taken beforehand where the file
// system gives them, else asked of its free space); a write or a cut that
// fails after that puts the old bytes back. Written at those places, never
// where the descriptor stands, which stays where it was.
bool file_descriptor_write_over(const FileTarget& t, off_t at, const std::string& old, const void* data, size_t length,
                                char* why = nullptr, size_t why_size = 0);
// An output the program makes of its own accord (the exit ring dump), which
// takes the place of nothing anyone keeps: it goes to a new name (made there
// whole, and never over something put at the name meanwhile), into what is no
// regular file as file_write_output writes there (a FIFO, a device, one of
// this process's own descriptors, whatever that leads to), and into a regular
// file only where the file is empty or begins with `mark` (an earlier output
// of the same kind). The file is judged through the descriptor its new bytes
// then go through, so nothing can be put in its place between the look and
// the write; it is written in place, and it must be this user's own, with one
// name (another user's, or one with a second name, is refused as
// file_write_into refuses it). Any other file is left byte for byte: false
// with errno EEXIST and the reason in `why`, which calls the output `what`.
bool file_write_output_sparing(const char* path, const void* data, size_t length, unsigned mode, const char* mark,
                               const char* what, char* why = nullptr, size_t why_size = 0);
