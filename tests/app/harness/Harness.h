// The application test harness: starts `tovarin` headless in this process on
// the packed bundle file, applies a JSON fixture and returns the dump it asks
// for as JSON text.
//
// A fixture: {"tz": "UTC0", "clock": microseconds, "globals": {name: value},
//             "steps": n, "dump": {"globals": [names], "instances": [object names]}}
// Globals are set after the first frames (the start room has run), steps are
// frames run afterwards, and the dump lists each named global's value (null
// when it is not set) and how many instances of each named object exist. The clock is fixed and moves only as frames
// sleep.
#pragma once

#include <stdexcept>
#include <string>

class HarnessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Harness_Run(const std::string& fixtureJson);
