// Script lines read whole: the one reader of every script the player writes,
// so a long line means the same to each of them.
#include "host/script_lines.h"

#include "core/text_escape.h"

ScriptLineReader script_lines_begin(FILE* file) {
    ScriptLineReader r = {};
    r.file = file;
    return r;
}

ScriptLineRead script_lines_next(ScriptLineReader* r) {
    size_t n = 0;
    bool any = false, over = false, carriage = false;
    auto keep = [&](char c) {
        if (n < SCRIPT_LINE_MAX)
            r->text[n++] = c;
        else
            over = true;
    };
    bool ended = false;  // past a NUL byte
    int c;
    while ((c = std::getc(r->file)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (ended) continue;
        // A carriage return is the line's end only where the line ends after it.
        if (carriage) keep('\r');
        carriage = c == '\r';
        if (c == '\0')
            ended = true;
        else if (!carriage)
            keep(static_cast<char>(c));
    }
    if (!any) return SCRIPT_LINE_END;
    ++r->number;
    r->length = over ? 0 : n;
    r->text[r->length] = '\0';
    return over ? SCRIPT_LINE_TOO_LONG : SCRIPT_LINE_READ;
}

std::string script_line_too_long_said(const char* path, int number) {
    return text_escaped(path) + ":" + std::to_string(number) + ": line longer than " + std::to_string(SCRIPT_LINE_MAX) +
           " characters";
}
