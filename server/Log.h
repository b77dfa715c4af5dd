// The service's log: one line per event on standard error, with a UTC time.
// Callers never pass request bodies or credentials to it.
#pragma once

#include <string_view>

namespace tovarin::server {

// Queues the line for a writer thread, so that a slow standard error (a full
// pipe) never holds up the thread that logs; past a bound, lines are dropped
// and counted.
void logLine(std::string_view text);

// Waits until every line queued so far is written (shutdown, tests).
void flushLog();

}  // namespace tovarin::server
