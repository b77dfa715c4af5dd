// The netplay library's diagnostic log: off unless "ggpo_log" is "true"; then
// every line goes to standard output, or to "log-<pid>.log" in the working
// folder when "ggpo_log_file" is "true", prefixed with the seconds elapsed
// since the first enabled line ("S.mmm : "). Both settings are read once.
#pragma once

#include <cstdarg>

namespace Rollback {

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogV(const char* format, va_list args);

// True when lines are written (reads the settings on first use).
bool LogEnabled();

// Tests: forgets the settings read and closes the log file, so that the next
// call reads the environment again and starts a new elapsed-time origin.
void LogResetForTesting();

}  // namespace Rollback
