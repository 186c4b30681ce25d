// The lines of the scripts a player writes (input scripts, light-gun
// schedules, virtual-pad scripts): each read whole, its line end taken off. A
// line longer than a script line may be is refused by every reader alike,
// never cut into pieces that would each read as a line of their own.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// The most characters a script line holds, its line end ("\n" or "\r\n") not counted.
constexpr size_t SCRIPT_LINE_MAX = 255;

struct ScriptLineReader {
    FILE* file;
    int number;                      // the file's line read last, from 1
    char text[SCRIPT_LINE_MAX + 1];  // its characters, without the line end
    size_t length;                   // how many
};

enum ScriptLineRead { SCRIPT_LINE_READ, SCRIPT_LINE_END, SCRIPT_LINE_TOO_LONG };

// A reader at the start of `file`.
ScriptLineReader script_lines_begin(FILE* file);
// The next line: READ with its text; TOO_LONG for a line of more than
// SCRIPT_LINE_MAX characters (read to its end, its text not kept); END when
// the file has no more. A last line without a line feed is a line; a
// carriage return is part of the line end only before the line feed or the
// file's end. A NUL byte ends the line's text, as it ends every reader's
// string: what follows it up to the line feed is neither kept nor counted
// (a run of zero bytes reads as a blank line).
ScriptLineRead script_lines_next(ScriptLineReader* r);
// What every reader says of a line too long: "PATH:N: line longer than 255
// characters", the path with its control bytes written out, no line end.
std::string script_line_too_long_said(const char* path, int number);
