// Outside text shown in a message: a file's values, link texts and names read
// from files reach the terminal only with their control bytes written out, so
// no file can move the cursor, retitle the window or clear the screen.
#pragma once
#include <cstddef>
#include <string>

// The text with every control byte (C0, DEL and the C1 controls, raw or
// UTF-8 encoded) and every byte that is no part of a whole UTF-8 character
// written as "\xNN"; everything else as it is. Null reads as "".
std::string text_escaped(const char* text);
std::string text_escaped(const char* text, size_t length);
