// Feeds one byte string to Tovarin's readers of its stored files: the file
// index, the account file, the preferences, a course file (as an account's
// course and as a course at a path), the calendar events, the state file
// and the view file. Used by the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// The input's first line names the file ("list_of_files.txt",
// "account.info", "preferences.info", "course", "calendar.events",
// "state.info", "view.info"); the rest is its content. An input whose first line names
// none goes whole to the reader its first byte picks. Needs a running
// tovarin (started headless in a save area of its own): the file is
// written there and read by the application's own scripts, which must
// never raise an error on it. Returns the number of the readers' results
// that were kept (records made, rows or entries read).
int FuzzAppFilesOnce(const uint8_t* data, size_t size);
