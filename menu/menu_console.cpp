// Console family of a menu by the first characters of its `console` text.
#include "menu/menu_console.h"

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `text` begins with `prefix`, letters in either case (prefix in lower case).
bool starts_with(const char* text, const char* prefix) {
    for (; *prefix; prefix++, text++) {
        if (!*text || lower(*text) != *prefix) return false;
    }
    return true;
}

}  // namespace

RuntimeMenuConsole runtime_menu_console_family(const char* console) {
    if (!console) return RUNTIME_MENU_CONSOLE_OTHER;
    if (starts_with(console, "ps")) return RUNTIME_MENU_CONSOLE_PSX;
    if (starts_with(console, "gba")) return RUNTIME_MENU_CONSOLE_GBA;
    if (starts_with(console, "gbc")) return RUNTIME_MENU_CONSOLE_GBC;
    if (starts_with(console, "gb")) return RUNTIME_MENU_CONSOLE_GB;
    if (starts_with(console, "ge")) return RUNTIME_MENU_CONSOLE_GENESIS;
    if (starts_with(console, "n64")) return RUNTIME_MENU_CONSOLE_N64;
    if (starts_with(console, "nes")) return RUNTIME_MENU_CONSOLE_NES;
    if (starts_with(console, "nds")) return RUNTIME_MENU_CONSOLE_NDS;
    return RUNTIME_MENU_CONSOLE_OTHER;
}
