// Each file a run reads or writes in a place of its own: two outputs that
// reach one file, pipe or FIFO would mix their bytes, or one would put its
// file in place of the one the other writes into; an output that reaches
// standard error while the run's report goes there would take its lines
// among its bytes; an output over a file the run reads (its content, a
// script, its settings file) would lose the player's file. Such a run is
// refused before it starts.
#pragma once
#include "app/options.h"

// The window's own files for the content in force, as its start-up found
// them; each null where the run keeps none.
struct WindowPlaces {
    const char* battery_save;   // saves/<stem>.sav beside the program
    const char* disk_save;      // saves/<stem>.fdssave
    const char* quick_state;    // the F5 state
    const char* settings_bios;  // the disk BIOS config.ini names
    const char* settings;       // the settings file (config.ini, or --config's name)
};

struct PlacesVerdict {
    bool apart = true;
    // The exit dump shares its place with another file of the run: it must
    // not be written at exit, whatever else ends the run.
    bool exit_dump_clashes = false;
};

// Whether every file the command line and the environment name has a place
// of its own: each option of the runtime's, the window's and the game's
// tables and each variable whose row says it names a file (app/options.cpp,
// game/options.cpp), by the role the row gives it (each picture a numbered
// series will make among the outputs, and, in the window, the names of the
// replay recordings in their folders); with `window`, the window's own saves
// and files count as well, its settings file among them. No output, save or
// settings file may reach another's place or a file the run reads. Not
// apart, with one line for each two that share one (or an output and
// standard error, where `lines_to_stderr` says the report goes) said on
// stderr, naming both; also where a series is given a name at which no
// numbered files can stand beside it (a descriptor, a device, a FIFO or a
// socket), or names that do not fit. An exit dump that leads to the window's settings file, where that
// is a file (by any name, one of the run's descriptors among them), is given
// up with a line, the run going on as it would.
PlacesVerdict output_places_check(const RunOptions& o, const char* exit_dump, bool lines_to_stderr,
                                  const WindowPlaces* window = nullptr);
