// What the core calls back in the run layer: the error report's context
// (event, object, room, time line), its user-interface steps, and the
// shut-down an unhandled exception runs. Installed once at start-up.
#pragma once

#include <string>

void Run_Link();
// The first lines of an error report for the running event (what
// describeContext gives the core): the time-line moment, the room creation
// code or the event and object the error happened in.
std::string Run_DescribeErrorContext(int actionNumber, const char* message);
