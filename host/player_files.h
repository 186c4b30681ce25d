// The files the player's programs keep beside their executables, in a build
// tree's app/ folder: the settings (config.ini, and a broken one set aside as
// config.ini.bad, config.ini.bad.1, ...), the launcher's and the bindings'
// files, the saves (saves/), the replays (diagnostics/), mods/, and F12's
// numbered pictures. `make clean` keeps every name this list holds and removes
// the rest of a tree: scripts/clean-build.sh reads the quoted names between
// the two marks below, one a line, so that what the programs keep and what a
// clean keeps are one list. A '#' in a name stands for a number (one or more
// digits), and the programs make those names with numbered_name.
#pragma once

#include <string>

// player-files:begin
inline constexpr const char* kPlayerFiles[] = {
    "config.ini",
    "config.ini.bad",
    "config.ini.bad.#",
    "launcher-window.ini",
    "rom.cfg",
    "disc.cfg",
    "bios.cfg",
    "keybinds.ini",
    "input.ini",
    "input.cfg",
    "settings.ini",
    "runtime_prefs.ini",
    "debug.ini",
    "saves",
    "diagnostics",
    "mods",
    "cyc_shot_#.png",
};
// player-files:end

// The name a broken file is set aside under: "<name>.bad" for the first,
// then "<name>.bad.1", "<name>.bad.2", ...
inline constexpr char kSetAsideSuffix[] = ".bad";
// F12's pictures, numbered from 0 with at least four digits.
inline constexpr char kShotFamily[] = "cyc_shot_#.png";

// `family` with its '#' replaced by `number`, written with at least `digits`
// digits (zeros in front).
inline std::string numbered_name(const char* family, unsigned number, unsigned digits = 1) {
    std::string text = std::to_string(number);
    if (text.size() < digits) text.insert(0, digits - text.size(), '0');
    std::string name = family;
    const size_t at = name.find('#');
    return at == std::string::npos ? name : name.replace(at, 1, text);
}

// The name `name` is set aside under at its `n`th try (0: the first).
inline std::string set_aside_name(const std::string& name, unsigned n) {
    const std::string first = name + kSetAsideSuffix;
    return n == 0 ? first : numbered_name((first + ".#").c_str(), n);
}
