// The application test harness: starts `tovarin` headless in this process on
// the packed bundle file, applies a JSON fixture and returns the dump it asks
// for as JSON text.
//
// A fixture: {"tz": "UTC0", "clock": microseconds, "debug": false,
//             "globals": {name: value}, "steps": n,
//             "dump": {"globals": [names], "instances": [object names]}}
// "debug": true runs as a data file packed for debugging (`debug_mode` true).
// Globals are set after the first frames (the start room has run), steps are
// frames run afterwards, and the dump lists each named global's value (null
// when it is not set; arrays as JSON arrays) and how many instances of each named object exist. The clock is fixed and
// moves only as frames sleep.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

class HarnessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `during`, when given, runs in the running program after the steps and
// before the dump (scripts called there see the room and globals as they
// are); it may run more frames through the function it is handed.
using HarnessFrames = std::function<void(int64_t frames)>;
using HarnessDuring = std::function<void(const HarnessFrames& frames)>;
std::string Harness_Run(const std::string& fixtureJson, const HarnessDuring& during = {});
