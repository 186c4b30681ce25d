// The control port's file work, off the frame loop: pictures, save states and
// event-ring dumps written through a temporary name and a rename, save states
// read whole, on one worker thread. The frame loop hands over a copy of what
// is written and takes the result at a later poll, where its reply goes out.
#pragma once
#include <cstddef>
#include <vector>

#include "core/types.h"

constexpr size_t TCP_FILE_PATH_SIZE = 1024;   // paths of up to 1,023 characters
constexpr size_t TCP_FILE_LIMIT = 64u << 20;  // 64 MiB, as a save-state slot
constexpr size_t TCP_FILE_MESSAGE_SIZE = 160;

enum TcpFileKind : u8 {
    TCP_FILE_PNG,    // pixels: width x height words to a PNG file
    TCP_FILE_WRITE,  // bytes as they are
    TCP_FILE_READ,   // bytes: a whole regular file of 1..TCP_FILE_LIMIT bytes
};

struct TcpFileJob {
    TcpFileKind kind;
    u64 client;  // the client that asked (tcp_client_serial)
    i32 id;
    i64 frame;   // the frame counter at the request
    bool holds;  // the client's further requests wait for this one's answer
    int width, height;
    char path[TCP_FILE_PATH_SIZE];   // where the file goes or comes from
    char shown[TCP_FILE_PATH_SIZE];  // the path as the request gave it
    std::vector<u32> pixels;
    std::vector<u8> bytes;
    bool ok;
    char message[TCP_FILE_MESSAGE_SIZE];  // why not, when not ok
    // Runs on the frame loop at the poll after the work, sends the reply.
    void (*done)(TcpFileJob* job);
};

// What a path offers before any work is queued: 1 usable (the path to use in
// *out), 0 refused with the reason in message.
// Writing: a missing file, a regular file, or a link to one that this user or
// the owner of a folder no other user may write to placed (the link's target is
// written, so the link stays); anything else is refused at once, another user's
// link with a message naming it.
bool tcp_file_write_target(const char* path, char* out, size_t size, char* message, size_t message_size);
// Reading: a regular file of 1..TCP_FILE_LIMIT bytes, links as for writing.
bool tcp_file_read_target(const char* path, char* message, size_t message_size);

// Queues the job (its vectors are taken over); false when every place is taken.
bool tcp_file_submit(TcpFileJob* job);
// Delivers the finished jobs in the order they were queued (each job's done).
void tcp_files_finish();
// Waits for every job, delivers them and ends the worker (the port closes).
void tcp_files_stop();
