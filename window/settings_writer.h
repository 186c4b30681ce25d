// Settings writes off the frame loop: the frame loop builds the settings text
// and hands it over; one worker writes config.ini (reading the old file, the
// write and its sync), and a text handed over while another waits replaces it,
// so a burst of changes costs one or two writes.
#pragma once
#include <string>

#include "core/types.h"

// The file work of one write (config_ini_write_text); tests put a counting
// stand-in in its place. Null restores it.
using SettingsFileWrite = bool (*)(const char* path, const std::string& text);
void settings_writer_set_file_write(SettingsFileWrite write);

// Hands the settings as they are now to the worker for the window's settings
// file; a ticket for settings_write_outcome. 0 when this run writes no
// settings file, or the text could not be built (then *failed is set).
u64 settings_write_queue(bool* failed);
// 0 while the write that takes the ticket's settings has not ended; 1 when
// the file holds them (or newer ones); -1 when the last write failed.
int settings_write_outcome(u64 ticket);
// Waits for every write handed over (the end of the run, a test).
void settings_writer_flush();
// Flushes and ends the worker.
void settings_writer_stop();
