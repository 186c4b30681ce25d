// Which console family a menu's `console` text names, by its first characters;
// the menu's front ends pick their colours by it.
#pragma once

enum RuntimeMenuConsole {
    RUNTIME_MENU_CONSOLE_OTHER = 0,  // anything else (for example "snes"), or none
    RUNTIME_MENU_CONSOLE_PSX,
    RUNTIME_MENU_CONSOLE_GBA,
    RUNTIME_MENU_CONSOLE_GBC,
    RUNTIME_MENU_CONSOLE_GB,
    RUNTIME_MENU_CONSOLE_GENESIS,
    RUNTIME_MENU_CONSOLE_N64,
    RUNTIME_MENU_CONSOLE_NES,
    RUNTIME_MENU_CONSOLE_NDS,
};

// Letters compare in either case, digits exactly; the first rule that matches wins.
RuntimeMenuConsole runtime_menu_console_family(const char* console);
