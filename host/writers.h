// The three small file writers of the headless outputs and the screenshots: PNG
// pictures in stored deflate blocks (no compression library), the 44-byte header
// of a 16-bit mono WAV file, and the frame log of raw machine memories.
#pragma once
#include <cstddef>
#include <cstdio>

#include "core/types.h"

// Width x height 32-bit pixels, row by row from the top; red in bits 16-23.
// False with the reason in `why`.
bool png_write_rgb(const char* path, const u32* pixels, int width, int height, char* why = nullptr,
                   size_t why_size = 0);
// The same PNG file's bytes in a new buffer (the caller frees it with std::free);
// null when the size is out of range or memory runs out.
u8* png_encode_rgb(const u32* pixels, int width, int height, size_t* size);
void png_write_chunk(FILE* file, const char* type, const u8* data, u32 length);

constexpr size_t WAV_HEADER_SIZE = 44;
// The size fields of a WAV whose length is not known when its header is
// written (one streamed into a pipe): their largest value, as recorders
// writing to a pipe give them.
constexpr u32 WAV_STREAM_SIZE = 0xFFFFFFFFu;

// Seeks to the start, writes the header for `samples` samples and seeks to
// the end of those samples, so it serves at creation (0 samples) and at the
// finish; a regular file longer than that is cut there. False with errno set
// when a seek or a write failed; a failed seek writes nothing.
bool wav_write_header(FILE* file, i32 rate, u32 samples);
// Writes the one header of a streamed WAV where the stream stands: nothing is
// written after its samples. False when the write failed.
bool wav_write_stream_header(FILE* file, i32 rate);
// Whether the file can take its header again at the end: a file at its start
// that writes where it was sought to. Not a pipe, FIFO, terminal or socket,
// nor a descriptor opened for appending.
bool wav_can_rewind(FILE* file);
// Samples that still fit under the 32-bit size fields after `written` samples.
u32 wav_room(u32 written);

constexpr u32 FRAME_LOG_VERSION = 2;
constexpr size_t FRAME_LOG_HEADER = 36;

// Magic and version at the start of a new log; false on a write error.
bool frame_log_write_header(FILE* file);
// Appends one record of the machine's memories for frame `frame`.
bool frame_log_write_record(FILE* file, i64 frame);

// The hook for the scanline-240 timing: writes the current frame's record when
// it lies in the range handed over by the headless loop.
void frame_log_hook_setup(FILE* file, i64 first, i64 last);
void frame_log_hook_frame(i64 frame);
void frame_log_vblank_hook();
// False once a record written by the hook failed.
bool frame_log_hook_ok();
// What the first failed record met (an errno value); 0 while none failed.
int frame_log_hook_error();
